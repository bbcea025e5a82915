#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board/position.hpp"
#include "usi/book.hpp"
#include "usi/options.hpp"

namespace {

Position startPosition() {
    Position pos;
    pos.set(DefaultStartPositionSFEN, nullptr);
    return pos;
}

// A sorted book of `n` random keys plus the start position's records, in the
// temporary directory.
std::string writeBook(size_t n, uint64_t ownKey) {
    std::mt19937_64 g(1);
    std::vector<BookEntry> entries;
    for (size_t i = 0; i < n; ++i) entries.push_back({g(), 7739, static_cast<uint16_t>(1 + i % 100), 0});
    entries.push_back({ownKey, 7739, 30, 0});  // 7g7f
    entries.push_back({ownKey, 1934, 20, 0});  // 2g2f
    std::stable_sort(entries.begin(), entries.end(), [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; });
    const std::string path = (std::filesystem::temp_directory_path() / "book_bench.bin").string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const BookEntry& e : entries) {
        unsigned char b[BookEntrySize];
        encodeBookEntry(e, b);
        out.write(reinterpret_cast<const char*>(b), BookEntrySize);
    }
    return path;
}

}  // namespace

static void BM_BookKey(benchmark::State& state) {
    const Position pos = startPosition();
    for (auto _ : state) benchmark::DoNotOptimize(Book::bookKey(pos));
}
BENCHMARK(BM_BookKey);

// One probe of the start position in a book of 2^20 records: the on-disk
// search and the reads of the position's records.
static void BM_BookProbe(benchmark::State& state) {
    const Position pos = startPosition();
    const std::string path = writeBook(static_cast<size_t>(state.range(0)), Book::bookKey(pos));
    Book book;
    for (auto _ : state) benchmark::DoNotOptimize(book.probe(pos, path, false, readNumber("Min_Book_Score")));
    std::remove(path.c_str());
}
BENCHMARK(BM_BookProbe)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
