// Fuzz target: the three evaluation files.  The input names which files exist
// and holds their contents (short, empty or long files included); the engine
// loads them as "isready" does, each table must then hold its file's bytes and
// zero beyond them, and lines of play are scored along every road (full,
// incremental, cache) whatever the values, always to an ordinary score.
//
// Input: byte 0 says which files exist (bit 0 KPP, bit 1 KKP, bit 2 KK) and
// seeds the line of play; bytes 1-2 and 3-4 are the lengths (little-endian)
// of the KPP and KKP contents that follow; the rest is the KK content.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/generateMoves.hpp"
#include "board/position.hpp"
#include "evaluation/evaluate.hpp"
#include "evaluation/evaluater.hpp"
#include "fuzzSupport.hpp"
#include "search/searchRecords.hpp"
#include "search/thread.hpp"

namespace {

// The start position, and kings on low squares whose table rows lie near the
// start of the files, where short inputs reach them.
const char* const Positions[] = {
    "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
    "8K/9/8k/9/9/9/9/9/9 b RB2G2S2N2L9Prb2g2s2n2l9p 1",
    "7nK/9/6gpk/9/9/9/9/9/9 b 2P 1",
};

constexpr int Plies = 12;
// How far past a file's end the table is checked for zero bytes: beyond the
// longest input, so that an earlier input's longer file would show.
constexpr size_t CheckedBytes = 1 << 17;

uint16_t readLength(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The table holds the file's bytes (none when it is missing) and zero after them.
void checkTable(const void* table, size_t tableSize, const uint8_t* content, size_t size, bool present) {
    const uint8_t* t = static_cast<const uint8_t*>(table);
    const size_t held = present ? std::min(size, tableSize) : 0;
    FUZZ_CHECK(std::memcmp(t, content, held) == 0);
    for (size_t i = held; i < std::min(tableSize, CheckedBytes); ++i) FUZZ_CHECK(t[i] == 0);
}

bool ordinary(Score s) { return -EvalScoreLimit <= s && s <= EvalScoreLimit; }

void playLine(const char* sfen, uint32_t seed) {
    Position pos;
    FUZZ_CHECK(pos.set(sfen, Threads.main()));
    Search::Stack stack[Plies + 2];
    std::memset(static_cast<void*>(stack), 0, sizeof(stack));
    for (auto& s : stack) s.evalComponents.markNotComputed();
    StateInfo states[Plies];
    Search::Stack* ss = &stack[1];
    Search::computeEvalComponents(pos, ss);

    for (int ply = 0; ply < Plies; ++ply) {
        std::array<ExtMove, MoveListCapacity> legal;
        const ExtMove* const end = generateMoves<AllLegal>(legal.data(), pos);
        if (end == legal.data()) break;
        seed = seed * 1103515245u + 12345u;
        const Move m = legal[(seed >> 8) % static_cast<uint32_t>(end - legal.data())].move;
        pos.doMove(m, states[ply]);
        ss->currentMove = m;
        Search::Stack* child = ss + 1;
        child->evalComponents.markNotComputed();
        Search::computeEvalComponents(pos, child);

        // The roads agree only on tables with the symmetries the evaluation
        // assumes, which a file need not have: here they only must not fail.
        Search::Stack fresh[2];
        std::memset(static_cast<void*>(fresh), 0, sizeof(fresh));
        fresh[0].evalComponents.markNotComputed();
        fresh[1].evalComponents.markNotComputed();
        FUZZ_CHECK(ordinary(Search::evaluate(pos, &fresh[1])));
        FUZZ_CHECK(ordinary(evalScore(child->evalComponents, pos.turn())));
        ss = child;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startEngineOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const uint8_t present = data[0];
    size_t kppSize = std::min<size_t>(readLength(data + 1), size - 5);
    size_t kkpSize = std::min<size_t>(readLength(data + 3), size - 5 - kppSize);
    const uint8_t* kpp = data + 5;
    const uint8_t* kkp = kpp + kppSize;
    const uint8_t* kk = kkp + kkpSize;
    const size_t kkSize = size - 5 - kppSize - kkpSize;

    const std::string& dir = fuzz::scratchDir();
    const std::string names[3] = {dir + "/KPP_synthesized.bin", dir + "/KKP_synthesized.bin",
                                  dir + "/KK_synthesized.bin"};
    const uint8_t* contents[3] = {kpp, kkp, kk};
    const size_t sizes[3] = {kppSize, kkpSize, kkSize};
    for (int i = 0; i < 3; ++i) {
        if (present & (1u << i)) fuzz::writeFile(names[i], contents[i], sizes[i]);
        else std::remove(names[i].c_str());
    }

    // All three present: the load succeeds; any missing one: it fails.  No
    // wiping between inputs: the load itself must leave nothing of the last one.
    const bool loaded = Evaluater::readSynthesized(dir);
    FUZZ_CHECK(loaded == ((present & 7u) == 7u));
    const bool loadedWithSlash = Evaluater::readSynthesized(dir + "/");
    FUZZ_CHECK(loadedWithSlash == loaded);
    checkTable(Evaluater::KPP, sizeof(Evaluater::KPP), kpp, kppSize, present & 1u);
    checkTable(Evaluater::KKP, sizeof(Evaluater::KKP), kkp, kkpSize, present & 2u);
    checkTable(Evaluater::KK, sizeof(Evaluater::KK), kk, kkSize, present & 4u);

    for (const char* sfen : Positions) playLine(sfen, present);
    return 0;
}
