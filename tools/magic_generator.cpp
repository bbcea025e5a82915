// Finds the rook and bishop multipliers of the magic lookups and prints them
// as the two C++ tables that src/board/magics.cpp holds.
//
// The index of a lookup is ((occupied & blockMask).merge() * magic) >> shift,
// the merge being words[0] | words[1].  A multiplier is accepted when no two
// subsets of the block mask whose attack sets differ share an index.  The
// shifts are fixed: 64 minus the block-mask size, except the rook on squares
// 17 and 53, whose blocks have a 14-bit index range.  Square 0 keeps the
// multipliers the engine has always used.
//
// Usage: magic_generator [seed]   (the output depends only on the seed)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "board/bitboard.hpp"
#include "board/sliderRays.hpp"

namespace {

struct SquareProblem {
    std::vector<uint64_t> keys;      // merged occupancy word of each subset
    std::vector<Bitboard> attacks;   // attack set of each subset
    int shift;
};

SquareProblem makeProblem(Square s, const Bitboard& mask, int shift, const Square (&deltas)[4]) {
    std::vector<Square> squares;
    for (Bitboard b = mask; b.isAny();) squares.push_back(b.pop());
    const int n = static_cast<int>(squares.size());
    SquareProblem p;
    p.shift = shift;
    for (int i = 0; i < (1 << n); ++i) {
        Bitboard occ;
        for (int j = 0; j < n; ++j)
            if (i & (1 << j)) occ.set(squares[j]);
        p.keys.push_back(occ.merge());
        p.attacks.push_back(slidingAttack(s, occ, deltas));
    }
    return p;
}

// Epoch-stamped table so a failed try costs no clearing.
struct Checker {
    std::vector<uint32_t> stamp;
    std::vector<Bitboard> value;
    uint32_t epoch = 0;

    bool works(const SquareProblem& p, uint64_t magic) {
        const size_t size = size_t(1) << (64 - p.shift);
        if (stamp.size() < size) {
            stamp.assign(size, 0);
            value.assign(size, Bitboard());
            epoch = 0;
        }
        ++epoch;
        for (size_t i = 0; i < p.keys.size(); ++i) {
            const uint64_t index = (p.keys[i] * magic) >> p.shift;
            if (stamp[index] != epoch) {
                stamp[index] = epoch;
                value[index] = p.attacks[i];
            } else if (value[index] != p.attacks[i]) {
                return false;
            }
        }
        return true;
    }
};

uint64_t findMagic(const SquareProblem& p, uint64_t mergedMask, std::mt19937_64& rng, Checker& checker) {
    for (;;) {
        const uint64_t magic = rng() & rng() & rng();
        // The top bits of the product must be well filled or the index range goes unused.
        if (popCount64((mergedMask * magic) >> 54) < 5) continue;
        if (checker.works(p, magic)) return magic;
    }
}

void printTable(const char* name, const uint64_t (&magics)[SquareCount]) {
    std::printf("const uint64_t %s[SquareCount] = {\n", name);
    for (int f = 0; f < 9; ++f) {
        std::printf("   ");
        for (int r = 0; r < 9; ++r) std::printf(" 0x%016llxULL,", static_cast<unsigned long long>(magics[f * 9 + r]));
        std::printf("\n");
    }
    std::printf("};\n");
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 0) : 20240601;
    std::mt19937_64 rng(seed);
    Checker checker;
    uint64_t rook[SquareCount], bishop[SquareCount];

    for (Square s = 0; s < SquareCount; ++s) {
        const Bitboard rm = makeRookBlockMask(s), bm = makeBishopBlockMask(s);
        const int rookShift = (s == 17 || s == 53) ? 50 : 64 - rm.popCount();
        const SquareProblem rp = makeProblem(s, rm, rookShift, RookDeltas);
        const SquareProblem bp = makeProblem(s, bm, 64 - bm.popCount(), BishopDeltas);
        if (s == 0) {
            rook[0] = 0x140000400809300ULL;
            bishop[0] = 0x20101042c8200428ULL;
            if (!checker.works(rp, rook[0]) || !checker.works(bp, bishop[0])) {
                std::fprintf(stderr, "the fixed multipliers of square 0 collide\n");
                return 1;
            }
        } else {
            rook[s] = findMagic(rp, rm.merge(), rng, checker);
            bishop[s] = findMagic(bp, bm.merge(), rng, checker);
        }
        std::fprintf(stderr, "square %d done\n", s);
    }
    printTable("RookMagic", rook);
    std::printf("\n");
    printTable("BishopMagic", bishop);
    return 0;
}
