#include "evaluation/evaluater.hpp"

#include <cstdio>

#include "board/regularFile.hpp"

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

// One bulk read of at most `size` bytes: a short file fills only the leading
// bytes, a longer one is read no further than the table.  Anything but a
// regular file (a FIFO would block) is a file that cannot be opened.
bool readTable(const std::string& dir, const char* name, void* table, size_t size) {
    std::FILE* f = openRegularFile(filePath(dir, name));
    if (!f) return false;
    // The host is little-endian like the files: no conversion needed.
    (void)std::fread(table, 1, size, f);
    std::fclose(f);
    return true;
}

}  // namespace

bool Evaluater::readSynthesized(const std::string& dir) {
    return readTable(dir, "KPP_synthesized.bin", KPP, sizeof(KPP)) &&
           readTable(dir, "KKP_synthesized.bin", KKP, sizeof(KKP)) &&
           readTable(dir, "KK_synthesized.bin", KK, sizeof(KK));
}
