// Fuzz target: a book file, probed the way the game driver probes it: for
// positions of an opening, with and without the best-move choice, and the
// answer looked for among the legal moves as the driver does.

#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "board/generateMoves.hpp"
#include "board/position.hpp"
#include "fuzzSupport.hpp"
#include "search/thread.hpp"
#include "usi/book.hpp"
#include "usi/options.hpp"
#include "usi/positionCommand.hpp"

namespace {

// The start position and a few plies of a common opening: books hold such positions.
const char* const ProbedPositions[] = {
    "startpos",
    "startpos moves 7g7f",
    "startpos moves 7g7f 3c3d",
    "startpos moves 7g7f 3c3d 8h2b+",
    "startpos moves 7g7f 3c3d 8h2b+ 3a2b B*4e",
};

bool isLegal(const Position& pos, Move m) {
    std::array<ExtMove, MoveListCapacity> legal;
    const ExtMove* const end = generateMoves<AllLegal>(legal.data(), pos);
    for (const ExtMove* e = legal.data(); e != end; ++e)
        if (e->move == m) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startEngineOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::scratchDir() + "/book.bin";
    fuzz::writeFile(path, data, size);

    Book book;
    for (const char* text : ProbedPositions) {
        Position pos;
        pos.set(DefaultStartPositionSFEN, Threads.main());
        std::istringstream line(text);
        setPosition(pos, line);
        for (const bool pickBest : {false, true}) {
            const auto [move, score] = book.probe(pos, path, pickBest, readNumber("Min_Book_Score"));
            FUZZ_CHECK(book.openFileName == path);
            FUZZ_CHECK(book.entryCount == size / BookEntrySize);
            if (move.isNone()) continue;
            // Whatever the file holds, the move is one of the board's own: the
            // driver compares it with the legal moves, which must not crash.
            FUZZ_CHECK(move.to() < SquareCount);
            (void)isLegal(pos, move);
            (void)score;
        }
    }
    return 0;
}
