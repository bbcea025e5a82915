// Fuzz target: a game-record file for the book maker ("b"), as a user may
// hand it over: headers, moves lines, line ends of any kind, broken moves.
// The book maker replays the games and searches every new winner's move; the
// file it writes must be a sound book: whole records, keys ascending, the
// counts of one key from largest to smallest, every count at least one.
//
// The searches run "go byoyomi 1000"; a byoyomi margin of 999 leaves each
// of them a millisecond, so that one run stays short.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fuzzSupport.hpp"
#include "usi/book.hpp"
#include "usi/bookMaker.hpp"
#include "usi/options.hpp"

namespace {

void checkBookFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // no book: header only, or nothing to write
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FUZZ_CHECK(bytes.size() % BookEntrySize == 0);
    BookEntry previous{};
    for (size_t i = 0; i < bytes.size(); i += BookEntrySize) {
        unsigned char record[BookEntrySize];
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(i + BookEntrySize), record);
        const BookEntry e = decodeBookEntry(record);
        FUZZ_CHECK(e.count >= 1);
        FUZZ_CHECK((e.move & 0x8000) == 0);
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::remove("book.bin");
    fuzz::writeFile("games.txt", data, size);
    std::istringstream command("games.txt");
    makeBook(command);
    checkBookFile("book.bin");
    return 0;
}
