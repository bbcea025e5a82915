// Fuzz target: a game-record file for the book maker ("b"), as a user may
// hand it over: headers, moves lines, line ends of any kind, broken moves.
// The book maker replays the games and searches every new winner's move; the
// file it writes must be a sound book: whole records, keys ascending, the
// counts of one key from largest to smallest, every count at least one, no
// score beyond a mate in one.  "OwnBook" is on with an old book that knows
// the position after 7g7f: its move must never stand in for a search.  A run
// that ends without writing leaves the old book byte for byte.
//
// The searches run "go byoyomi 1000"; a byoyomi margin of 999 leaves each
// of them a millisecond, so that one run stays short.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.hpp"
#include "fuzzSupport.hpp"
#include "search/thread.hpp"
#include "usi/book.hpp"
#include "usi/bookMaker.hpp"
#include "usi/options.hpp"

namespace {

std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One record for the position after 7g7f: 3c3d with a score no search gives.
std::vector<unsigned char> oldBook() {
    Position pos;
    FUZZ_CHECK(pos.set("lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 2", Threads.main()));
    unsigned char bytes[BookEntrySize];
    encodeBookEntry(BookEntry{Book::bookKey(pos), 2581, 1, 12345}, bytes);
    return std::vector<unsigned char>(bytes, bytes + BookEntrySize);
}

void checkBookFile(const std::string& path) {
    const std::vector<unsigned char> bytes = fileBytes(path);
    FUZZ_CHECK(!bytes.empty());
    FUZZ_CHECK(bytes.size() % BookEntrySize == 0);
    BookEntry previous{};
    for (size_t i = 0; i < bytes.size(); i += BookEntrySize) {
        unsigned char record[BookEntrySize];
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(i + BookEntrySize), record);
        const BookEntry e = decodeBookEntry(record);
        FUZZ_CHECK(e.count >= 1);
        FUZZ_CHECK((e.move & 0x8000) == 0);
        FUZZ_CHECK(-(MateScore - 1) <= e.score && e.score <= MateScore - 1);
        if (i > 0) {
            FUZZ_CHECK(previous.key <= e.key);
            FUZZ_CHECK(previous.key != e.key || previous.count >= e.count);
        }
        previous = e;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startEngineOnce();
    // "book.bin" is written to the working directory.
    if (chdir(fuzz::scratchDir().c_str()) != 0) fuzz::fail("cannot enter the scratch directory", __FILE__, __LINE__);
    std::istringstream margin("name Byoyomi_Margin value 999");
    setOption(margin);
    std::istringstream hash("name USI_Hash value 1");
    setOption(hash);
    std::istringstream own("name OwnBook value true");
    setOption(own);
    std::istringstream bookFile("name Book_File value book.bin");
    setOption(bookFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<unsigned char> old = oldBook();
    fuzz::writeFile("book.bin", old.data(), old.size());
    fuzz::writeFile("games.txt", data, size);
    std::istringstream command("games.txt");
    std::ostringstream out;
    std::streambuf* const saved = std::cout.rdbuf(out.rdbuf());
    makeBook(command);
    std::cout.rdbuf(saved);
    FUZZ_CHECK(readOption("OwnBook").currentText == "true");
    if (out.str().size() >= 21 && out.str().compare(out.str().size() - 21, 21, "book making was done\n") == 0)
        checkBookFile("book.bin");
    else
        FUZZ_CHECK(fileBytes("book.bin") == old);
    return 0;
}
