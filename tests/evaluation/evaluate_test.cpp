#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "board/position.hpp"
#include "evaluation/evaluate.hpp"
#include "evaluation/evaluater.hpp"
#include "search/searchRecords.hpp"

namespace {

using Search::Stack;

Position positionFrom(const std::string& sfen) {
    Position pos;
    EXPECT_TRUE(pos.set(sfen, nullptr)) << sfen;
    return pos;
}

EvalCacheEntry& cacheEntryOf(const Position& pos) {
    return g_evalTable[(pos.getKey() >> 1) & (EvalTableSize - 1)];
}
void setEntry(const Position& pos, uint64_t w0, uint64_t w1, uint64_t w2, uint64_t w3) {
    EvalCacheEntry& e = cacheEntryOf(pos);
    e.words[0] = w0;
    e.words[1] = w1;
    e.words[2] = w2;
    e.words[3] = w3;
}
void dropEntry(const Position& pos) { setEntry(pos, 0, 0, 0, 0); }
uint64_t packed(int32_t board, int32_t turn) {
    return static_cast<uint32_t>(board) | (static_cast<uint64_t>(static_cast<uint32_t>(turn)) << 32);
}

// A node whose parent has no computed record: the full computation or the cache.
struct FreshNode {
    Stack ss[2];
    FreshNode() {
        std::memset(static_cast<void*>(ss), 0, sizeof(ss));
        ss[0].evalComponents.markNotComputed();
        ss[1].evalComponents.markNotComputed();
    }
    Stack* node() { return &ss[1]; }
    const EvalComponents& record() const { return ss[1].evalComponents; }
};

Score evaluateFresh(Position& pos) {
    FreshNode n;
    return Search::evaluate(pos, n.node());
}

// ---- Table values with the symmetries the incremental roads rely on ----

uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// The feature of the same piece seen from the other side.
KppIndex otherView(KppIndex f) {
    if (f == 0) return 0;
    constexpr int maxCount[HandPieceCount] = {18, 4, 4, 4, 4, 2, 2};
    if (f < 90) {
        for (int c = 0; c < 2; ++c)
            for (int hp = 0; hp < HandPieceCount; ++hp) {
                const int base = kppHandArray[c][hp];
                if (base < f && f <= base + maxCount[hp]) return kppHandArray[c ^ 1][hp] + (f - base);
            }
        return f;  // a count-zero number: no piece has it
    }
    for (int p = 1; p < PieceCodeCount; ++p)
        if (kppArray[p] != 0 && kppArray[p] <= f && f < kppArray[p] + SquareCount)
            return kppArray[p ^ 16] + (SquareCount - 1) - (f - kppArray[p]);
    return f;
}

// Symmetric in the two features, zero on the diagonal, any int16.
EvalPair16 kppValue(uint64_t salt, Square k, KppIndex a, KppIndex b) {
    if (a == b) return {0, 0};
    const uint64_t h = mix(salt ^ ((uint64_t(k) * 1548 + std::min(a, b)) * 1548 + std::max(a, b)));
    return {static_cast<int16_t>(h), static_cast<int16_t>(h >> 16)};
}

// Unchanged under the colour mirror with board negated, any int32.
EvalPair kkpValue(uint64_t salt, Square bk, Square wk, KppIndex f) {
    const auto self = std::make_tuple(bk, wk, f);
    const auto mirror = std::make_tuple(80 - wk, 80 - bk, otherView(f));
    const auto canonical = std::min(self, mirror);
    const uint64_t h = mix(~salt ^ ((uint64_t(std::get<0>(canonical)) * 81 + std::get<1>(canonical)) * 1548 +
                                    std::get<2>(canonical)));
    uint32_t board = static_cast<uint32_t>(h);
    if (self == mirror) board = 0;
    else if (self != canonical) board = 0u - board;
    return {static_cast<int32_t>(board), static_cast<int32_t>(h >> 32)};
}

// Both views of every non-king piece, board and hands, padded with feature 0
// to the 38 list places; read from the board, not from the feature list.
struct Features {
    std::vector<KppIndex> black, white;
};
Features featuresOf(const Position& pos) {
    Features f;
    for (Square sq = 0; sq < SquareCount; ++sq) {
        const Piece p = pos.piece(sq);
        if (p == NoPiece || pieceToPieceType(p) == King) continue;
        f.black.push_back(kppArray[p] + sq);
        f.white.push_back(kppArray[p ^ 16] + 80 - sq);
    }
    for (Color c : {Black, White})
        for (int hp = 0; hp < HandPieceCount; ++hp)
            for (uint32_t n = 1; n <= pos.handOf(c).numOf(static_cast<HandPiece>(hp)); ++n) {
                f.black.push_back(kppHandArray[c][hp] + static_cast<int>(n));
                f.white.push_back(kppHandArray[c ^ 1][hp] + static_cast<int>(n));
            }
    f.black.resize(NonKingPieceCount, 0);
    f.white.resize(NonKingPieceCount, 0);
    return f;
}

// The parts summed straight from their definition, modulo 2^32.
struct RefParts {
    uint32_t v[3][2];
};
RefParts referenceParts(const Position& pos) {
    const Features f = featuresOf(pos);
    const Square bk = pos.kingSquareOf(Black), wk = pos.kingSquareOf(White);
    RefParts r{};
    for (int i = 0; i < NonKingPieceCount; ++i)
        for (int j = i + 1; j < NonKingPieceCount; ++j) {
            const EvalPair16 b = Evaluater::KPP[bk][f.black[i]][f.black[j]];
            const EvalPair16 w = Evaluater::KPP[80 - wk][f.white[i]][f.white[j]];
            r.v[0][0] += static_cast<uint32_t>(b.board);
            r.v[0][1] += static_cast<uint32_t>(b.turn);
            r.v[1][0] += static_cast<uint32_t>(w.board);
            r.v[1][1] += static_cast<uint32_t>(w.turn);
        }
    r.v[2][0] = static_cast<uint32_t>(Evaluater::KK[bk][wk].board) + static_cast<uint32_t>(pos.computeMaterial()) * 32;
    r.v[2][1] = static_cast<uint32_t>(Evaluater::KK[bk][wk].turn);
    for (KppIndex x : f.black) {
        r.v[2][0] += static_cast<uint32_t>(Evaluater::KKP[bk][wk][x].board);
        r.v[2][1] += static_cast<uint32_t>(Evaluater::KKP[bk][wk][x].turn);
    }
    return r;
}
Score referenceScore(const RefParts& r, Color us) {
    const uint32_t b = r.v[0][0] - r.v[1][0] + r.v[2][0];
    const uint32_t t = r.v[0][1] + r.v[1][1] + r.v[2][1];
    const int32_t v = static_cast<int32_t>((us == Black ? b : 0u - b) + t);
    return v / 32;
}
void expectParts(const EvalComponents& ec, const RefParts& r, const std::string& where) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<uint32_t>(ec.parts[i].board), r.v[i][0]) << where << " part " << i;
        EXPECT_EQ(static_cast<uint32_t>(ec.parts[i].turn), r.v[i][1]) << where << " part " << i;
    }
}

// Fills the table entries that positions read, on demand, and clears them
// and the cache entries it caused afterwards: later tests see zero tables and
// an empty cache again, and only a few pages of the 857 MB are touched.
class FilledTables : public ::testing::Test {
protected:
    void SetUp() override {
        for (Square bk = 0; bk < SquareCount; ++bk)
            for (Square wk = 0; wk < SquareCount; ++wk) {
                const uint64_t h = mix(salt * 31 + uint64_t(bk) * 81 + wk);
                Evaluater::KK[bk][wk] = {static_cast<int32_t>(h), static_cast<int32_t>(h >> 32)};
            }
    }
    void TearDown() override {
        for (int row : kppRows) std::memset(Evaluater::KPP[row / KppIndexCount][row % KppIndexCount], 0, sizeof(Evaluater::KPP[0][0]));
        for (int row : kkpRows) std::memset(Evaluater::KKP[row / SquareCount][row % SquareCount], 0, sizeof(Evaluater::KKP[0][0]));
        std::memset(Evaluater::KK, 0, sizeof(Evaluater::KK));
        for (Key k : cachedKeys) {
            EvalCacheEntry& e = g_evalTable[k & (EvalTableSize - 1)];
            for (auto& w : e.words) w = 0;
        }
    }

    // Makes every entry that evaluating pos can read hold its value; `also`
    // adds features of a neighbouring position (the one before the last move).
    void fill(const Position& pos, const Features* also = nullptr) {
        const Features f = featuresOf(pos);
        std::vector<KppIndex> all(f.black);
        all.insert(all.end(), f.white.begin(), f.white.end());
        if (also) {
            all.insert(all.end(), also->black.begin(), also->black.end());
            all.insert(all.end(), also->white.begin(), also->white.end());
        }
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        const Square bk = pos.kingSquareOf(Black), wk = pos.kingSquareOf(White);
        for (Square k : {bk, Square(80 - wk)})
            for (KppIndex a : all) {
                kppRows.insert(k * KppIndexCount + a);
                for (KppIndex b : all) Evaluater::KPP[k][a][b] = kppValue(salt, k, a, b);
            }
        for (auto [x, y] : {std::pair<Square, Square>(bk, wk), std::pair<Square, Square>(80 - wk, 80 - bk)}) {
            kkpRows.insert(x * SquareCount + y);
            for (KppIndex a : all) Evaluater::KKP[x][y][a] = kkpValue(salt, x, y, a);
        }
        noteCached(pos);
    }
    // The test may leave an entry for pos in the cache.
    void noteCached(const Position& pos) { cachedKeys.insert(pos.getKey() >> 1); }

    uint64_t salt = 0x5eed;
    std::set<int> kppRows, kkpRows;
    std::set<Key> cachedKeys;
};

// ---- Tests ----

// With all tables zero the score is the material balance for the side to move.
TEST(Evaluate, ZeroTablesGiveTheMaterialBalance) {
    struct Case {
        const char* sfen;
        Score blackView;
    };
    const Case cases[] = {
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", 0},
        {"lnsgkgsnl/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b R 1", 1980},
        {"4k4/9/9/9/9/9/9/9/4K4 b P 1", 90},
        {"4k4/9/9/9/4+B4/9/9/9/4K4 w 2p 1", 765},
        {"4k4/4+r4/9/9/9/9/9/9/4K4 b - 1", -1395},
        {"l3k4/9/9/9/9/9/9/9/4K3+L w s 1", 540 - 315 - 495},
    };
    for (const Case& c : cases) {
        Position pos = positionFrom(c.sfen);
        dropEntry(pos);
        const Score want = pos.turn() == Black ? c.blackView : -c.blackView;
        EXPECT_EQ(evaluateFresh(pos), want) << c.sfen;
        dropEntry(pos);
    }
}

// The sum is divided by 32 toward zero; board values change sign with the side
// to move, turn values do not.
TEST(Evaluate, ScaleTruncatesTowardZeroAndSignsOnlyTheBoardValue) {
    Position black = positionFrom("4k4/9/9/9/9/9/9/9/4K4 b - 1");
    Position white = positionFrom("4k4/9/9/9/9/9/9/9/4K4 w - 1");
    ASSERT_EQ(black.getKey() >> 1, white.getKey() >> 1);
    struct Case {
        int32_t board, turn;
        Score blackToMove, whiteToMove;
    };
    const Case cases[] = {
        {33, 0, 1, -1}, {-33, 0, -1, 1}, {0, -33, -1, -1}, {31, 0, 0, 0},
        {0, 64, 2, 2},  {320, 64, 12, -8}, {-31, -2, -1, 0},
    };
    const Square bk = black.kingSquareOf(Black), wk = black.kingSquareOf(White);
    for (const Case& c : cases) {
        Evaluater::KK[bk][wk] = {c.board, c.turn};
        dropEntry(black);
        EXPECT_EQ(evaluateFresh(black), c.blackToMove) << c.board << " " << c.turn;
        dropEntry(white);
        EXPECT_EQ(evaluateFresh(white), c.whiteToMove) << c.board << " " << c.turn;
    }
    Evaluater::KK[bk][wk] = {0, 0};
    dropEntry(black);
}

// The record comes first, then a cache entry whose words xor to the key, then
// a computation; an entry that fails the check is computed over and rewritten.
TEST_F(FilledTables, CacheEntryIsUsedOnlyWhenItsCheckWordMatches) {
    Position pos = positionFrom("ln1g3nl/1r1sk1g2/p1ppppspp/1p4p2/7P1/2P6/PPSPPPP1P/2G4R1/LN2KGSNL b Bb 1");
    fill(pos);
    dropEntry(pos);
    const Key key = pos.getKey() >> 1;
    const RefParts ref = referenceParts(pos);
    const Score real = referenceScore(ref, Black);

    FreshNode first;
    EXPECT_EQ(Search::evaluate(pos, first.node()), real);
    expectParts(first.record(), ref, "computed");
    EvalCacheEntry& e = cacheEntryOf(pos);
    uint64_t w[4];
    for (int i = 0; i < 4; ++i) w[i] = e.words[i];
    EXPECT_EQ(w[0] ^ w[1] ^ w[2] ^ w[3], key);
    EXPECT_EQ(w[0], packed(first.record().parts[0].board, first.record().parts[0].turn));

    // A consistent entry with other parts: the computed record ignores it,
    // a fresh record takes it (100 pawns' worth of board value).
    const uint64_t f0 = packed(3200, 0), f1 = packed(0, 0), f2 = packed(0, 32);
    setEntry(pos, f0, f1, f2, key ^ f0 ^ f1 ^ f2);
    EXPECT_EQ(Search::evaluate(pos, first.node()), real);
    FreshNode second;
    EXPECT_EQ(Search::evaluate(pos, second.node()), 101);
    EXPECT_EQ(second.record().parts[0].board, 3200);
    EXPECT_EQ(second.record().parts[2].turn, 32);

    // The other side to move shares the entry and reads it with its own signs.
    Position flipped = positionFrom("ln1g3nl/1r1sk1g2/p1ppppspp/1p4p2/7P1/2P6/PPSPPPP1P/2G4R1/LN2KGSNL w Bb 1");
    EXPECT_EQ(evaluateFresh(flipped), -99);

    // Any one word changed breaks the check: the value is computed again and
    // the entry rewritten.
    for (int broken = 0; broken < 4; ++broken) {
        setEntry(pos, f0, f1, f2, key ^ f0 ^ f1 ^ f2);
        e.words[broken] = e.words[broken] ^ (uint64_t(1) << (7 * broken + 3));
        FreshNode n;
        EXPECT_EQ(Search::evaluate(pos, n.node()), real) << broken;
        expectParts(n.record(), ref, "after a torn entry");
        for (int i = 0; i < 4; ++i) EXPECT_EQ(e.words[i], w[i]) << broken;
    }

    // An entry never written matches only key 0.
    ASSERT_NE(key, 0u);
    dropEntry(pos);
    EXPECT_EQ(evaluateFresh(flipped), referenceScore(ref, White));
}

}  // namespace
