// Fuzz target: the text of a "position" command after its first word, as a
// GUI or match server would send it, followed by what the engine then does
// with the position it reached: keys, material, every move list and the
// round trip of every legal move through its USI text.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "board/generateMoves.hpp"
#include "board/position.hpp"
#include "fuzzSupport.hpp"
#include "search/thread.hpp"
#include "usi/positionCommand.hpp"

namespace {

using MoveList = std::array<ExtMove, MoveListCapacity>;

size_t count(const ExtMove* begin, const ExtMove* end) { return static_cast<size_t>(end - begin); }

bool contains(const ExtMove* begin, const ExtMove* end, Move m) {
    return std::any_of(begin, end, [m](const ExtMove& e) { return e.move == m; });
}

void checkPosition(Position& pos) {
    FUZZ_CHECK(pos.getBoardKey() == pos.computeBoardKey());
    FUZZ_CHECK(pos.getHandKey() == pos.computeHandKey());
    FUZZ_CHECK(pos.material() == pos.computeMaterial());

    // The search concatenates these kinds into one list of MoveListCapacity.
    MoveList list;
    ExtMove* end;
    if (pos.inCheck()) {
        end = generateMoves<Evasions>(list.data(), pos);
    } else {
        end = generateMoves<CapturesAndPawnPromotions>(list.data(), pos);
        end = generateMoves<QuietsWithoutPawnPromotions>(end, pos);
        end = generateMoves<Drops>(end, pos);
        FUZZ_CHECK(count(list.data(), end) < MoveListCapacity);
        MoveList all;
        FUZZ_CHECK(count(all.data(), generateMoves<AllPseudoLegal>(all.data(), pos)) < MoveListCapacity);
    }
    FUZZ_CHECK(count(list.data(), end) < MoveListCapacity);

    MoveList legal;
    ExtMove* const legalEnd = generateMoves<AllLegal>(legal.data(), pos);
    const Key key = pos.getKey();
    for (const ExtMove* e = legal.data(); e != legalEnd; ++e) {
        FUZZ_CHECK(usiToMoveBody(pos, e->move.toUSI()) == e->move);
        FUZZ_CHECK(csaToMoveBody(pos, e->move.toCSA()) == e->move);
        StateInfo st{};
        pos.doMove(e->move, st);
        FUZZ_CHECK(pos.getKey() == pos.computeBoardKey() + pos.computeHandKey());
        pos.undoMove(e->move);
        FUZZ_CHECK(pos.getKey() == key);
    }

    // A mate in one is a legal move that leaves the opponent no legal reply.
    const Move mate = pos.mateMoveIn1Ply();
    FUZZ_CHECK(pos.getKey() == key);
    if (!mate.isNone()) {
        FUZZ_CHECK(contains(legal.data(), legalEnd, mate));
        StateInfo st{};
        pos.doMove(mate, st);
        MoveList replies;
        FUZZ_CHECK(pos.inCheck() && generateMoves<AllLegal>(replies.data(), pos) == replies.data());
        pos.undoMove(mate);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startEngineOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream line(std::string(reinterpret_cast<const char*>(data), size));
    Position pos;
    pos.set(DefaultStartPositionSFEN, Threads.main());
    setPosition(pos, line);
    checkPosition(pos);
    return 0;
}
