/*
 * Times move generation on one position by refilling the same list many times, then prints the
 * rate and the moves of the last round.
 */
#include "usi/measureGenerateMoves.hpp"

#include <cassert>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <sstream>

#include "board/generateMoves.hpp"
#include "board/position.hpp"
#include "search/syncCout.hpp"

void measureGenerateMoves(const Position& pos) {
    constexpr int Generations = 5000000;
    pos.print();

    ExtMove list[MoveListCapacity];
    for (ExtMove& m : list) m.move = NoMove;

    const auto start = std::chrono::steady_clock::now();
    ExtMove* end = list;
    if (pos.inCheck()) {
        for (int i = 0; i < Generations; ++i) end = generateMoves<Evasions>(list, pos);
    } else {
        for (int i = 0; i < Generations; ++i) {
            end = generateMoves<CapturesAndPawnPromotions>(list, pos);
            // Each generator writes from the pointer it is given and returns the new end, so
            // passing `end` on appends, while the next round starts again at `list`.
            end = generateMoves<QuietsWithoutPawnPromotions>(end, pos);
            end = generateMoves<Drops>(end, pos);
        }
    }
    const int32_t ms = static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    assert(end - list <= MoveListCapacity);

    // One block under the output lock.
    std::ostringstream out;
    out << "elapsed = " << ms << " [msec]\n";
    // 5,000,000 rounds times 1000 ms gives the constant: 2500 ms prints 2000000. A run below one
    // millisecond would divide by zero, so it prints no rate.
    if (ms != 0) out << "times/s = " << 5000000000ULL / static_cast<uint64_t>(ms) << " [times/sec]\n";
    out << "num of moves = " << end - list << "\n";
    for (const ExtMove* m = list; m != end; ++m) out << m->move.toCSA() << ", ";
    SYNCCOUT << out.str() << SYNCENDL;
}
