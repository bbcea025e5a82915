#include "evaluation/evaluater.hpp"

#include <cstdio>
#include <cstring>

#include "evaluation/evaluate.hpp"
#include "platform/regularFile.hpp"

// Static storage: zero at start and untouched pages cost no memory until a load.
EvalPair16 Evaluater::KPP[SquareCount][KppIndexCount][KppIndexCount];
EvalPair Evaluater::KKP[SquareCount][SquareCount][KppIndexCount];
EvalPair Evaluater::KK[SquareCount][SquareCount];

namespace {

// Only '/' counts as the separator, so a trailing backslash still gets one.
std::string filePath(const std::string& dir, const char* name) {
    std::string path = dir.empty() ? std::string(".") : dir;
    if (path.back() != '/') path += '/';
    return path + name;
}

// Leading bytes of each table that a load may have left nonzero.  Only the
// loader writes the tables, so the rest of each table is known to be zero and
// a load need not touch (and commit) it.
size_t g_loadedBytes[3] = {0, 0, 0};

// One bulk read of at most `size` bytes; whatever the file did not fill (all
// of the table when it cannot be opened) is zero afterwards, so nothing of an
// earlier load survives.  A longer file is read no further than the table.
// Anything but a regular file (a FIFO would block) cannot be opened.
bool readTable(const std::string& dir, const char* name, void* table, size_t size, size_t& loaded) {
    std::FILE* f = openRegularFile(filePath(dir, name));
    size_t read = 0;
    if (f) {
        // The host is little-endian like the files: no conversion needed.
        read = std::fread(table, 1, size, f);
        std::fclose(f);
    }
    if (loaded > read) std::memset(static_cast<char*>(table) + read, 0, loaded - read);
    loaded = read;
    return f != nullptr;
}

}  // namespace

bool Evaluater::readSynthesized(const std::string& dir) {
    const bool hadData = g_loadedBytes[0] + g_loadedBytes[1] + g_loadedBytes[2] != 0;
    // Every file is read, also after a missing one: each table holds its own
    // file's bytes and zero beyond them.
    const bool kpp = readTable(dir, "KPP_synthesized.bin", KPP, sizeof(KPP), g_loadedBytes[0]);
    const bool kkp = readTable(dir, "KKP_synthesized.bin", KKP, sizeof(KKP), g_loadedBytes[1]);
    const bool kk = readTable(dir, "KK_synthesized.bin", KK, sizeof(KK), g_loadedBytes[2]);
    // Cached sums of the old tables would outlive them; all-zero tables before
    // and after leave nothing to forget.
    if (hadData || g_loadedBytes[0] + g_loadedBytes[1] + g_loadedBytes[2] != 0) clearEvalCache();
    return kpp && kkp && kk;
}
