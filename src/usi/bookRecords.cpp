/*
 * Gathers the winners' moves by position key and turns them into the file that the book searches.
 * A move already known only has its count raised; sorting comes once, after the last game, and
 * writing follows it. The map iterates its keys in ascending order, which is the order a binary
 * search of the file needs, so keys are not sorted separately.
 */
#include "usi/bookRecords.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

std::optional<Color> winnerOf(const std::string& header) {
    std::istringstream words(header);
    std::string word;
    std::string winner;
    for (int i = 0; i < 5 && words >> word; ++i) winner = word;
    if (winner == "1") return Black;
    if (winner == "2") return White;
    return std::nullopt;
}

bool isBlankHeader(const std::string& header) {
    std::istringstream words(header);
    std::string word;
    return !(words >> word);
}

bool countKnownMove(BookRecords& records, uint64_t key, uint16_t move) {
    const auto it = records.find(key);
    if (it == records.end()) return false;
    bool known = false;
    for (BookEntry& e : it->second) {
        if (e.move != move) continue;
        known = true;
        // One more step from 65535 would wrap the 16-bit count to 0 and put the most played move
        // last.
        if (e.count < std::numeric_limits<uint16_t>::max()) ++e.count;
    }
    return known;
}

bool countCompare(const BookEntry& a, const BookEntry& b) { return a.count < b.count; }

void sortByCount(BookRecords& records) {
    // Reverse iterators with a smallest-first comparison leave the largest first: counts 1, 5, 3
    // become 5, 3, 1.
    for (auto& [key, entries] : records) std::sort(entries.rbegin(), entries.rend(), countCompare);
}

namespace {

// A name beside `path` that nothing holds yet.  The file is created with
// exclusive mode, so a name taken in the meantime (or a link planted there)
// is never written through.
std::FILE* createTemporaryBeside(const std::string& path, std::string& name) {
    const auto seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        name = path + ".tmp" + std::to_string((seed + attempt) % 1000000);
        std::error_code ec;
        // The status is that of the link itself, so a link whose target is gone still counts as
        // taken.
        if (fs::symlink_status(name, ec).type() != fs::file_type::not_found) continue;
        return std::fopen(name.c_str(), "wbx");
    }
    return nullptr;
}

bool writeRecords(std::FILE* f, const BookRecords& records) {
    unsigned char bytes[BookEntrySize];
    for (const auto& [key, entries] : records) {
        for (const BookEntry& e : entries) {
            encodeBookEntry(e, bytes);
            if (std::fwrite(bytes, BookEntrySize, 1, f) != 1) return false;
        }
    }
    // Buffered bytes may reach the disk only here, so a full disk can show up after every fwrite
    // has succeeded.
    return std::fflush(f) == 0 && !std::ferror(f);
}

}  // namespace

bool writeBookFile(const BookRecords& records, const std::string& path) {
    std::string temporary;
    std::FILE* f = createTemporaryBeside(path, temporary);
    if (f == nullptr) return false;
    const bool written = writeRecords(f, records);
    // Closed even after a failed write, and before the rename or removal, which some platforms
    // refuse for an open file.
    const bool closed = std::fclose(f) == 0;
    std::error_code ec;
    if (written && closed) {
        fs::rename(temporary, path, ec);
        if (!ec) return true;
    }
    fs::remove(temporary, ec);
    return false;
}
