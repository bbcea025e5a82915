#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "board/generateMoves.hpp"
#include "board/position.hpp"
#include "evaluation/evaluate.hpp"
#include "evaluation/evaluater.hpp"
#include "search/searchRecords.hpp"
#include "support/boardText.hpp"
#include "support/mix.hpp"
#include "support/positionFrom.hpp"

namespace {

using Search::Stack;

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

// Any values at all: asymmetric, nonzero diagonal, KKP not colour-symmetric.
EvalPair16 kppLawless(uint64_t salt, Square k, KppIndex a, KppIndex b) {
    const uint64_t h = mix(salt ^ ((uint64_t(k) * 1548 + a) * 1548 + b));
    return {static_cast<int16_t>(h), static_cast<int16_t>(h >> 16)};
}
EvalPair kkpLawless(uint64_t salt, Square bk, Square wk, KppIndex f) {
    const uint64_t h = mix(~salt ^ ((uint64_t(bk) * 81 + wk) * 1548 + f));
    return {static_cast<int32_t>(h), static_cast<int32_t>(h >> 32)};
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
    // A static evaluation is never a mate score: at most 32343 either way.
    return std::clamp(v / 32, -32343, 32343);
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
class EvalTables : public ::testing::Test {
protected:
    void SetUp() override {
        for (Square bk = 0; bk < SquareCount; ++bk)
            for (Square wk = 0; wk < SquareCount; ++wk) {
                const uint64_t h = mix(salt * 31 + uint64_t(bk) * 81 + wk);
                Evaluater::KK[bk][wk] = {static_cast<int32_t>(h), static_cast<int32_t>(h >> 32)};
            }
    }
    void TearDown() override {
        for (int row : kppRows)
            std::memset(Evaluater::KPP[row / KppIndexCount][row % KppIndexCount], 0, sizeof(Evaluater::KPP[0][0]));
        for (int row : kkpRows)
            std::memset(Evaluater::KKP[row / SquareCount][row % SquareCount], 0, sizeof(Evaluater::KKP[0][0]));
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
                for (KppIndex b : all)
                    Evaluater::KPP[k][a][b] = lawless ? kppLawless(salt, k, a, b) : kppValue(salt, k, a, b);
            }
        for (auto [x, y] : {std::pair<Square, Square>(bk, wk), std::pair<Square, Square>(80 - wk, 80 - bk)}) {
            kkpRows.insert(x * SquareCount + y);
            for (KppIndex a : all)
                Evaluater::KKP[x][y][a] = lawless ? kkpLawless(salt, x, y, a) : kkpValue(salt, x, y, a);
        }
        noteCached(pos);
    }
    // The test may leave an entry for pos in the cache.
    void noteCached(const Position& pos) { cachedKeys.insert(pos.getKey() >> 1); }

    uint64_t salt = 0x5eed;
    bool lawless = false;  // tables without the symmetries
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

// Whatever the entries hold, the score is an ordinary one: at most 32343
// (one below the smallest mate score) either way, exact inside that range.
// Where the sum leaves int32 only the bound is asked for.
TEST(Evaluate, ExtremeEntriesGiveOrdinaryScores) {
    Position black = positionFrom("4k4/9/9/9/9/9/9/9/4K4 b - 1");
    Position white = positionFrom("4k4/9/9/9/9/9/9/9/4K4 w - 1");
    constexpr Score Any = 99999;  // only the bound is checked
    struct Case {
        int32_t board, turn;
        Score blackToMove, whiteToMove;
    };
    const Case cases[] = {
        {32 * 32343, 0, 32343, -32343},
        {32 * 32344, 0, 32343, -32343},
        {-32 * 32344 - 31, 0, -32343, 32343},
        {0, 32 * 40000, 32343, 32343},
        {INT32_MAX, 0, 32343, -32343},
        {INT32_MIN + 1, 0, -32343, 32343},
        {0, INT32_MIN, -32343, -32343},
        {INT32_MIN, 0, -32343, Any},
        {INT32_MAX, INT32_MAX, Any, 0},
        {0x40404040, 0x40404040, Any, 0},  // every byte 0x40
    };
    const Square bk = black.kingSquareOf(Black), wk = black.kingSquareOf(White);
    for (const Case& c : cases) {
        Evaluater::KK[bk][wk] = {c.board, c.turn};
        for (auto [pos, want] : {std::pair<Position*, Score>(&black, c.blackToMove), {&white, c.whiteToMove}}) {
            dropEntry(*pos);
            const Score s = evaluateFresh(*pos);
            EXPECT_LE(std::abs(s), 32343) << c.board << " " << c.turn;
            if (want != Any) {
                EXPECT_EQ(s, want) << c.board << " " << c.turn;
            }
        }
    }
    Evaluater::KK[bk][wk] = {0, 0};
    dropEntry(black);

    // Pair entries at their int16 limits over a full board, every KKP entry at
    // an int32 limit: sums far beyond the bound, scores within it.
    Position full = positionFrom("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    const Features f = featuresOf(full);
    const Square fbk = full.kingSquareOf(Black), fwk = full.kingSquareOf(White);
    for (const int16_t v : {int16_t(32767), int16_t(-32768)}) {
        for (KppIndex a : f.black)
            for (KppIndex b : f.black) Evaluater::KPP[fbk][a][b] = {v, v};
        for (KppIndex a : f.white)
            for (KppIndex b : f.white) Evaluater::KPP[80 - fwk][a][b] = {v, v};
        for (KppIndex a : f.black) Evaluater::KKP[fbk][fwk][a] = {v > 0 ? INT32_MAX : INT32_MIN, 0};
        dropEntry(full);
        EXPECT_LE(std::abs(evaluateFresh(full)), 32343) << v;
    }
    for (KppIndex a : f.black) std::memset(Evaluater::KPP[fbk][a], 0, sizeof(Evaluater::KPP[0][0]));
    for (KppIndex a : f.white) std::memset(Evaluater::KPP[80 - fwk][a], 0, sizeof(Evaluater::KPP[0][0]));
    std::memset(Evaluater::KKP[fbk][fwk], 0, sizeof(Evaluater::KKP[0][0]));
    dropEntry(full);
}

// The record comes first, then a cache entry whose words xor to the key, then
// a computation; an entry that fails the check is computed over and rewritten.
TEST_F(EvalTables, CacheEntryIsUsedOnlyWhenItsCheckWordMatches) {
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


// Threads that write and read one entry at once: a reader gets one writer's
// parts whole or computes its own, never a mix of two writes.
TEST_F(EvalTables, MixedWritesAreNeverUsed) {
    Position pos = positionFrom("ln1g3nl/1r1sk1g2/p1ppppspp/1p4p2/7P1/2P6/PPSPPPP1P/2G4R1/LN2KGSNL b Bb 1");
    fill(pos);
    dropEntry(pos);
    const Key key = pos.getKey() >> 1;
    const Score real = referenceScore(referenceParts(pos), Black);
    // Two consistent entries whose every word differs: 100 and -50 pawns.
    const uint64_t a[3] = {packed(3200 * 90, 1), packed(2, 3), packed(4, 5)};
    const uint64_t b[3] = {packed(-1600 * 90, 6), packed(7, 8), packed(9, 10)};
    const Score scoreA = (3200 * 90 - 2 + 4 + 1 + 3 + 5) / 32, scoreB = (-1600 * 90 - 7 + 9 + 6 + 8 + 10) / 32;

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            const uint64_t* w = i % 2 ? a : b;
            setEntry(pos, w[0], w[1], w[2], key ^ w[0] ^ w[1] ^ w[2]);
        }
        done = true;
    });
    auto read = [&](int& unexpected) {
        Position mine(pos);
        for (int i = 0; i < 20000 || !done; ++i) {
            FreshNode n;
            const Score s = Search::evaluate(mine, n.node());
            unexpected += s != scoreA && s != scoreB && s != real;
        }
    };
    int unexpected[2] = {0, 0};
    std::thread reader(read, std::ref(unexpected[0]));
    read(unexpected[1]);
    writer.join();
    reader.join();
    EXPECT_EQ(unexpected[0] + unexpected[1], 0);
}

// Fixed numbers for fixed tables: both builds must produce exactly these.
TEST_F(EvalTables, BothBuildsScoreTheSame) {
    struct Case {
        const char* sfen;
        Score score;
        int32_t part0Board;
    };
    const Case cases[] = {
        // The sums of these random tables lie far beyond the mate scores
        // (-16226031, -35659225 and 55593228 unbounded).
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", -32343, -181849},
        {"ln1g3nl/1r1sk1g2/p1ppppspp/1p4p2/7P1/2P6/PPSPPPP1P/2G4R1/LN2KGSNL w Bb 1", -32343, -328545},
        {"3gkg3/9/3ppp3/9/9/9/3PPP3/9/3GKG3 b RBrb 1", 32343, -1408188},
    };
    for (const Case& c : cases) {
        Position pos = positionFrom(c.sfen);
        fill(pos);
        dropEntry(pos);
        FreshNode n;
        const Score score = Search::evaluate(pos, n.node());
        EXPECT_EQ(score, c.score) << c.sfen;
        EXPECT_EQ(n.record().parts[0].board, c.part0Board) << c.sfen;
    }
}

// ---- Lines of moves ----

// The engine's legal moves: random lines may take any of them, pawn drops
// that check included.
std::vector<Move> legalMoves(const Position& pos) {
    ExtMove list[MoveListCapacity];
    const ExtMove* end = generateMoves<AllLegal>(list, pos);
    std::vector<Move> moves;
    for (const ExtMove* e = list; e != end; ++e) moves.push_back(e->move);
    return moves;
}

// A random legal move, king moves and captures favoured; NoMove when there is none.
Move randomMove(const Position& pos, std::mt19937_64& rng) {
    const std::vector<Move> moves = legalMoves(pos);
    if (moves.empty()) return NoMove;
    std::vector<Move> kings, captures;
    for (Move m : moves) {
        if (!m.isDrop() && m.movedType() == King) kings.push_back(m);
        if (m.isCapture()) captures.push_back(m);
    }
    const unsigned pick = rng() % 10;
    const std::vector<Move>& from =
        pick < 3 && !kings.empty() ? kings : pick < 6 && !captures.empty() ? captures : moves;
    return from[rng() % from.size()];
}

// The roads an incremental update can take, counted to show each was walked.
enum Road { QuietRoad, CaptureRoad, DropRoad, PromotionRoad, BlackKingRoad, BlackKingCaptureRoad,
            WhiteKingRoad, WhiteKingCaptureRoad, NullRoad, RoadCount };

const char* const RoadNames[RoadCount] = {"quiet", "capture", "drop", "promotion", "Black king",
                                          "Black king capture", "White king", "White king capture", "null"};

std::vector<std::string> lineStarts() {
    return {
        DefaultStartPositionSFEN,
        "ln1g3nl/1r1sk1g2/p1ppppspp/1p4p2/7P1/2P6/PPSPPPP1P/2G4R1/LN2KGSNL b Bb 1",
        "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1",
        // Fewer than 38 pieces: empty slots take part with feature 0.
        "3gkg3/9/3ppp3/9/9/9/3PPP3/9/3GKG3 b RBrb 1",
    };
}

class EvalLines : public EvalTables {
protected:
    static constexpr int MaxPlies = 80;

    // Before a position is first evaluated, any entry left by other code goes.
    void prepare(const Position& pos, const Features* before) {
        if (!cachedKeys.count(pos.getKey() >> 1)) dropEntry(pos);
        fill(pos, before);
    }

    // Checks the record that ss holds for pos against the definition, the
    // full computation and the cache, and returns its score.
    Score check(Position& pos, Stack* ss, const std::string& where) {
        const Score score = Search::evaluate(pos, ss);
        const RefParts ref = referenceParts(pos);
        expectParts(ss->evalComponents, ref, where);
        EXPECT_EQ(score, referenceScore(ref, pos.turn())) << where;
        FreshNode full;
        Search::computeEvalComponents(pos, full.node());
        expectParts(full.record(), ref, where + " (full)");
        FreshNode cached;
        EXPECT_EQ(Search::evaluate(pos, cached.node()), score) << where << " (cached)";
        expectParts(cached.record(), ref, where + " (cached)");
        return score;
    }

    // Plays a random line from sfen, favouring king moves and captures, with
    // null moves now and then, checking every ply; then takes it all back.
    void walk(const std::string& sfen, std::mt19937_64& rng) {
        Position pos = positionFrom(sfen);
        Stack stack[MaxPlies + 2];
        std::memset(static_cast<void*>(stack), 0, sizeof(stack));
        for (Stack& s : stack) s.evalComponents.markNotComputed();
        StateInfo states[MaxPlies];
        std::vector<Move> played;
        Stack* ss = &stack[1];
        prepare(pos, nullptr);
        check(pos, ss, sfen + " root");

        for (int ply = 0; ply < MaxPlies; ++ply) {
            const std::string where = sfen + " ply " + std::to_string(ply + 1);
            const Features before = featuresOf(pos);
            const EvalComponents parent = ss->evalComponents;
            Stack* child = ss + 1;
            const bool lastWasNull = !played.empty() && played.back() == NullMove;
            if (!pos.inCheck() && !lastWasNull && rng() % 8 == 0) {
                pos.doNullMove<true>(states[ply]);
                ss->currentMove = NullMove;
                played.push_back(NullMove);
                prepare(pos, &before);
                // Without a copied record the child still reads its parent's parts.
                child->evalComponents.markNotComputed();
                Search::computeEvalComponents(pos, child);
                expectParts(child->evalComponents, referenceParts(pos), where + " null, not copied");
                // What the search does: copy the record across the null move.
                child->evalComponents = parent;
                check(pos, child, where + " null");
                ++roads[NullRoad];
                ss = child;
                continue;
            }
            const Move m = randomMove(pos, rng);
            if (m == NoMove) break;
            const Color us = pos.turn();
            pos.doMove(m, states[ply]);
            ss->currentMove = m;
            played.push_back(m);
            child->evalComponents.markNotComputed();
            prepare(pos, &before);
            const bool fresh = !cacheHit(pos);
            check(pos, child, where + " " + m.toUSI());
            if (fresh) ++roads[roadOf(m, us)];
            if (!m.isDrop() && m.movedType() == King && !m.isCapture()) {
                // The other king's pair sum is carried over unchanged.
                const int other = us == Black ? 1 : 0;
                EXPECT_EQ(child->evalComponents.parts[other].board, parent.parts[other].board) << where;
                EXPECT_EQ(child->evalComponents.parts[other].turn, parent.parts[other].turn) << where;
            }
            ss = child;
        }
        for (int ply = static_cast<int>(played.size()) - 1; ply >= 0; --ply) {
            if (played[ply] == NullMove) pos.doNullMove<false>(states[ply]);
            else pos.undoMove(played[ply]);
        }
        FreshNode root;
        EXPECT_EQ(Search::evaluate(pos, root.node()), referenceScore(referenceParts(pos), pos.turn())) << sfen;
    }

    static bool cacheHit(const Position& pos) {
        EvalCacheEntry& e = cacheEntryOf(pos);
        return (e.words[0] ^ e.words[1] ^ e.words[2] ^ e.words[3]) == (pos.getKey() >> 1);
    }
    static Road roadOf(Move m, Color us) {
        if (m.isDrop()) return DropRoad;
        if (m.movedType() == King) {
            if (us == Black) return m.isCapture() ? BlackKingCaptureRoad : BlackKingRoad;
            return m.isCapture() ? WhiteKingCaptureRoad : WhiteKingRoad;
        }
        if (m.isPromotion()) return PromotionRoad;
        return m.isCapture() ? CaptureRoad : QuietRoad;
    }

    int roads[RoadCount] = {};
};

// Along random lines the incremental parts equal the full computation and the
// parts summed from their definition at every ply, and the cache returns them.
TEST_F(EvalLines, IncrementalEqualsFullAndCachedAlongRandomLines) {
    std::mt19937_64 rng(20240601);
    for (int round = 0; round < 6; ++round)
        for (const std::string& sfen : lineStarts()) walk(sfen, rng);
    for (int r = 0; r < RoadCount; ++r) EXPECT_GT(roads[r], 0) << RoadNames[r];
}

// Two move orders to one position: the second finds the entry the first wrote.
TEST_F(EvalLines, TranspositionsShareTheCacheEntry) {
    const std::vector<std::string> a = {"7g7f", "3c3d", "2g2f", "8c8d", "8h2b+", "3a2b"};
    const std::vector<std::string> b = {"2g2f", "8c8d", "7g7f", "3c3d", "8h2b+", "3a2b"};
    Position pa = positionFrom(DefaultStartPositionSFEN), pb = positionFrom(DefaultStartPositionSFEN);
    StateInfo sa[6], sb[6];
    Stack stack[8];
    std::memset(static_cast<void*>(stack), 0, sizeof(stack));
    stack[0].evalComponents.markNotComputed();
    stack[1].evalComponents.markNotComputed();
    prepare(pa, nullptr);
    Search::evaluate(pa, &stack[1]);
    for (size_t i = 0; i < a.size(); ++i) {
        const Features before = featuresOf(pa);
        const Move m = usiMove(pa, a[i]);
        pa.doMove(m, sa[i]);
        stack[1 + i].currentMove = m;
        stack[2 + i].evalComponents.markNotComputed();
        prepare(pa, &before);
        Search::evaluate(pa, &stack[2 + i]);
    }
    for (size_t i = 0; i < b.size(); ++i) {
        const Move m = usiMove(pb, b[i]);
        pb.doMove(m, sb[i]);
    }
    ASSERT_EQ(pb.getKey(), pa.getKey());
    ASSERT_TRUE(cacheHit(pb));
    FreshNode n;
    EXPECT_EQ(Search::evaluate(pb, n.node()), referenceScore(referenceParts(pb), pb.turn()));
    expectParts(n.record(), referenceParts(pb), "transposed");
}


// ---- The roads by their formulas, for tables of any content ----

// Parts summed in 64 bits and compared modulo 2^32.
struct Sums {
    int64_t v[3][2] = {};
};
template <typename Entry>
void add(int64_t* to, const Entry& e, int64_t sign = 1) {
    to[0] += sign * e.board;
    to[1] += sign * e.turn;
}
// Every pair of slots, the later slot's feature first.
void addAllPairs(int64_t* to, Square k, const int32_t* list) {
    for (int i = 1; i < NonKingPieceCount; ++i)
        for (int j = 0; j < i; ++j) add(to, Evaluater::KPP[k][list[i]][list[j]]);
}
void addRow(int64_t* to, Square k, KppIndex f, const int32_t* list, int64_t sign) {
    for (int j = 0; j < NonKingPieceCount; ++j) add(to, Evaluater::KPP[k][f][list[j]], sign);
}
struct SlotChange {
    int slot;
    KppIndex now, before;
};
// One king's change for one or two changed slots (the captured piece second),
// with the old values written into a copy of the list as the formula has it.
void addDelta(int64_t* to, Square k, const int32_t* list, const std::vector<SlotChange>& ch) {
    int32_t old[NonKingPieceCount];
    std::copy(list, list + NonKingPieceCount, old);
    for (auto c = ch.rbegin(); c != ch.rend(); ++c) old[c->slot] = c->before;
    for (const SlotChange& c : ch) addRow(to, k, c.now, list, 1);
    for (const SlotChange& c : ch) addRow(to, k, c.before, old, -1);
    if (ch.size() == 2) {
        add(to, Evaluater::KPP[k][ch[0].now][ch[1].now], -1);
        add(to, Evaluater::KPP[k][ch[0].before][ch[1].before]);
    }
}
Sums literalFull(const Position& pos) {
    const EvalList& l = pos.getEvalList();
    const Square bk = pos.kingSquareOf(Black), wk = pos.kingSquareOf(White);
    Sums r;
    addAllPairs(r.v[0], bk, l.blackView);
    addAllPairs(r.v[1], 80 - wk, l.whiteView);
    add(r.v[2], Evaluater::KK[bk][wk]);
    for (int i = 0; i < NonKingPieceCount; ++i) add(r.v[2], Evaluater::KKP[bk][wk][l.blackView[i]]);
    r.v[2][0] += int64_t(pos.material()) * 32;
    return r;
}
// The road the last move takes from the parent's parts.
Sums literalRoad(const Position& pos, const EvalComponents& parent, Move last) {
    const EvalList& l = pos.getEvalList();
    const EvalListChanges& ec = pos.state()->evalChanges;
    const Square bk = pos.kingSquareOf(Black), wk = pos.kingSquareOf(White);
    const bool king = last.movedType() == King;
    std::vector<SlotChange> chB, chW;
    for (int i = king ? 1 : 0; i < static_cast<int>(ec.changeCount); ++i) {
        const EvalListChange& c = ec.changes[i];
        chB.push_back({ec.changedSlots[i], c.newBlackView, c.oldBlackView});
        chW.push_back({ec.changedSlots[i], c.newWhiteView, c.oldWhiteView});
    }
    Sums r;
    for (int i = 0; i < 3; ++i) r.v[i][0] = parent.parts[i].board, r.v[i][1] = parent.parts[i].turn;
    if (king && pos.turn() == White) {
        const Sums full = literalFull(pos);
        std::copy(&full.v[0][0], &full.v[0][0] + 2, r.v[0]);
        std::copy(&full.v[2][0], &full.v[2][0] + 2, r.v[2]);
        addDelta(r.v[1], 80 - wk, l.whiteView, chW);
    } else if (king) {
        r.v[1][0] = r.v[1][1] = 0;
        addAllPairs(r.v[1], 80 - wk, l.whiteView);
        r.v[2][0] = Evaluater::KK[bk][wk].board + int64_t(pos.material()) * 32;
        r.v[2][1] = Evaluater::KK[bk][wk].turn;
        for (int i = 0; i < NonKingPieceCount; ++i) {
            const EvalPair e = Evaluater::KKP[80 - wk][80 - bk][l.whiteView[i]];
            r.v[2][0] -= e.board;
            r.v[2][1] += e.turn;
        }
        addDelta(r.v[0], bk, l.blackView, chB);
    } else {
        addDelta(r.v[0], bk, l.blackView, chB);
        addDelta(r.v[1], 80 - wk, l.whiteView, chW);
        for (const SlotChange& c : chB) {
            add(r.v[2], Evaluater::KKP[bk][wk][c.now]);
            add(r.v[2], Evaluater::KKP[bk][wk][c.before], -1);
        }
        r.v[2][0] += (int64_t(pos.material()) - pos.state()->previous->material) * 32;
    }
    return r;
}
bool sameParts(const EvalComponents& ec, const Sums& r) {
    for (int i = 0; i < 3; ++i)
        if (static_cast<uint32_t>(ec.parts[i].board) != static_cast<uint32_t>(r.v[i][0]) ||
            static_cast<uint32_t>(ec.parts[i].turn) != static_cast<uint32_t>(r.v[i][1]))
            return false;
    return true;
}

// With tables that lack the symmetries (asymmetric KPP with a nonzero
// diagonal, KKP not colour-symmetric) every road still yields exactly what its
// formula says, old values put into the list and all; such tables only make
// the roads disagree with each other.
TEST_F(EvalLines, RoadsFollowTheirFormulasWhateverTheTables) {
    lawless = true;
    std::mt19937_64 rng(77);
    int disagreeWithFull = 0;
    for (int round = 0; round < 3; ++round)
        for (const std::string& sfen : lineStarts()) {
            Position pos = positionFrom(sfen);
            Stack stack[MaxPlies + 2];
            std::memset(static_cast<void*>(stack), 0, sizeof(stack));
            for (Stack& s : stack) s.evalComponents.markNotComputed();
            StateInfo states[MaxPlies];
            Stack* ss = &stack[1];
            fill(pos);
            Search::computeEvalComponents(pos, ss);
            EXPECT_TRUE(sameParts(ss->evalComponents, literalFull(pos))) << sfen;
            for (int ply = 0; ply < MaxPlies / 2; ++ply) {
                const Move m = randomMove(pos, rng);
                if (m == NoMove) break;
                const Features before = featuresOf(pos);
                const Color us = pos.turn();
                pos.doMove(m, states[ply]);
                ss->currentMove = m;
                fill(pos, &before);
                Search::computeEvalComponents(pos, ss + 1);
                EXPECT_TRUE(sameParts(ss[1].evalComponents, literalRoad(pos, ss->evalComponents, m)))
                    << sfen << " ply " << ply + 1 << " " << m.toUSI();
                disagreeWithFull += !sameParts(ss[1].evalComponents, literalFull(pos));
                ++roads[roadOf(m, us)];
                ++ss;
            }
        }
    for (int r = 0; r < NullRoad; ++r) EXPECT_GT(roads[r], 0) << RoadNames[r];
    EXPECT_GT(disagreeWithFull, 0);  // the tables do break the symmetries
}

// Records that cannot be updated along a move are computed in full: a parent
// whose move is unknown, a position without the state before the move.
TEST_F(EvalTables, UnusableParentsTakeTheFullComputation) {
    Position pos = positionFrom(DefaultStartPositionSFEN);
    const Features before = featuresOf(pos);
    Stack ss[2];
    std::memset(static_cast<void*>(ss), 0, sizeof(ss));
    ss[0].evalComponents.parts[0] = {12345, 678};  // computed, but not this position's parent
    ss[0].currentMove = usiMove(pos, "7g7f");
    ss[1].evalComponents.markNotComputed();
    fill(pos);
    Search::computeEvalComponents(pos, &ss[1]);
    expectParts(ss[1].evalComponents, referenceParts(pos), "no previous state");

    StateInfo st;
    pos.doMove(ss[0].currentMove, st);
    fill(pos, &before);
    ss[0].currentMove = NoMove;
    ss[1].evalComponents.markNotComputed();
    Search::computeEvalComponents(pos, &ss[1]);
    expectParts(ss[1].evalComponents, referenceParts(pos), "no move");
}

}  // namespace
