#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <thread>
#include <vector>

#include "board/generateMoves.hpp"
#include "board/position.hpp"
#include "search/movePicker.hpp"
#include "search/searchRecords.hpp"
#include "search/thread.hpp"
#include "search/tt.hpp"
#include "support/boardText.hpp"
#include "support/positionFrom.hpp"
#include "usi/positionCommand.hpp"

namespace {

// Keys of one cluster: the same low bits, the given tag on top.
Key keyWithTag(uint16_t tag, uint64_t cluster = 5) { return (static_cast<Key>(tag) << 48) | cluster; }

void rewindGeneration() {
    while (TT.generation() != 0) TT.newSearch();
}

class TTTest : public ::testing::Test {
protected:
    void SetUp() override {
        TT.resize(1);
        TT.clear();
        rewindGeneration();
    }
};

TEST(TTLayout, SizesFollowTheMiBCount) {
    struct Case { uint64_t mb; uint64_t clusters; };
    const Case cases[] = {{1, 32768}, {3, 65536}, {64, 2097152}, {100, 2097152}, {2, 65536}};
    for (const Case& c : cases) {
        TT.resize(c.mb);
        EXPECT_EQ(TT.clusterCount(), c.clusters) << c.mb;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(TT.firstEntry(0)) % 64, 0u) << c.mb;
    }
    TT.resize(1);
}

TEST_F(TTTest, SameSizeKeepsEntriesOtherSizeEmptiesTable) {
    bool found;
    const Key key = keyWithTag(0x1234, 77);
    TT.probe(key, found)->save(key, 100, ExactBound, 8, Move(0x1234), 50);
    TT.resize(1);
    EXPECT_TRUE(TT.probe(key, found) && found);
    TT.resize(2);
    TT.probe(key, found);
    EXPECT_FALSE(found);
    for (uint64_t i = 0; i < TT.clusterCount(); i += 997)
        for (const TranspositionEntry& e : TT.firstEntry(i)->entry) EXPECT_EQ(e.keyTag(), 0);
}

TEST_F(TTTest, ClearEmptiesAndKeepsGeneration) {
    bool found;
    for (uint16_t t = 1; t <= 3; ++t) TT.probe(keyWithTag(t, 0), found)->save(keyWithTag(t, 0), 1, LowerBound, 1, NoMove, 0);
    TT.newSearch();
    TT.probe(keyWithTag(1, 0), found)->save(keyWithTag(1, 0), 1, LowerBound, 1, NoMove, 0);
    TT.clear();
    EXPECT_EQ(TT.generation(), 4);
    TT.probe(keyWithTag(1, 0), found);
    EXPECT_FALSE(found);
    // Empty slots carry generation 0: they count as current only then.
    EXPECT_EQ(TT.hashfull(), 0);
    rewindGeneration();
    EXPECT_EQ(TT.hashfull(), 999);
}

TEST_F(TTTest, HashfullCountsCurrentEntriesOfTheFirst999) {
    TT.newSearch();
    bool found;
    // Clusters 0..332 are inspected, cluster 333 is not.
    for (uint64_t c : {0u, 100u, 332u, 333u}) TT.probe(keyWithTag(9, c), found)->save(keyWithTag(9, c), 0, UpperBound, 1, NoMove, 0);
    EXPECT_EQ(TT.hashfull(), 3);
    TT.newSearch();
    EXPECT_EQ(TT.hashfull(), 0);
    TT.probe(keyWithTag(9, 100), found);  // a hit refreshes the generation
    EXPECT_TRUE(found);
    EXPECT_EQ(TT.hashfull(), 1);
}

TEST_F(TTTest, ProbeStopsAtFirstEmptySlotAndNeverFindsTagZero) {
    bool found;
    TranspositionEntry* first = TT.probe(keyWithTag(0x10), found);
    EXPECT_FALSE(found);
    first->save(keyWithTag(0x10), 5, ExactBound, 3, NoMove, 0);
    TranspositionEntry* second = TT.probe(keyWithTag(0x20), found);
    EXPECT_FALSE(found);
    EXPECT_EQ(second, first + 1);
    // Tag 0: stored, yet its slot still reads as empty.
    second->save(keyWithTag(0), 5, ExactBound, 3, Move(0x55), 0);
    EXPECT_EQ(TT.probe(keyWithTag(0), found), second);
    EXPECT_FALSE(found);
    EXPECT_EQ(TT.probe(keyWithTag(0x10), found), first);
    EXPECT_TRUE(found);
}

// Replacement in a full cluster: worth = depth - 8 * generations of age.
TEST_F(TTTest, VictimIsLeastWorthEarliestOnTies) {
    struct Slot { int age; int depth; };
    struct Case { Slot slots[3]; int victim; };
    const Case cases[] = {
        {{{0, 10}, {2, 20}, {0, 30}}, 1},   // 10, 4, 30
        {{{2, 20}, {0, 10}, {0, 11}}, 0},   // 4, 10, 11
        {{{0, 5}, {0, 5}, {0, 5}}, 0},      // ties: the first
        {{{1, 7}, {0, -1}, {1, 7}}, 0},     // -1, -1, -1
        {{{0, 3}, {0, -6}, {3, 16}}, 2},    // 3, -6, -8
        {{{63, 127}, {0, 1}, {0, 2}}, 0},   // 63 generations: -377
        {{{64, 5}, {0, 1}, {0, 2}}, 1},     // 64 generations wrap to age 0: 5, 1, 2
    };
    int n = 0;
    for (const Case& c : cases) {
        TT.clear();
        rewindGeneration();
        const int maxAge = std::max({c.slots[0].age, c.slots[1].age, c.slots[2].age});
        // Write the oldest first, advancing the generation to each slot's age.
        for (int g = maxAge; g >= 0; --g) {
            for (int i = 0; i < 3; ++i)
                if (c.slots[i].age == g) {
                    TranspositionEntry& e = TT.firstEntry(5)->entry[i];
                    e.overwrite(keyWithTag(static_cast<uint16_t>(100 + i)), 0, ExactBound, c.slots[i].depth, NoMove, 0);
                }
            if (g > 0) TT.newSearch();
        }
        bool found;
        TranspositionEntry* v = TT.probe(keyWithTag(999), found);
        EXPECT_FALSE(found);
        EXPECT_EQ(v - TT.firstEntry(5)->entry, c.victim) << n;
        ++n;
    }
}

TEST_F(TTTest, ProbeHitRefreshesGenerationKeepsBound) {
    bool found;
    const Key key = keyWithTag(0x77);
    TT.probe(key, found)->save(key, 1, UpperBound, 4, NoMove, 0);
    TT.newSearch();
    TT.newSearch();
    TranspositionEntry* e = TT.probe(key, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(e->generationBound(), 8 | UpperBound);
}

// The store rule: one table of an existing entry, a store, and what it leaves.
TEST_F(TTTest, SaveRule) {
    struct Case {
        const char* what;
        uint16_t storeTag; int depth; BoundKind bound; uint16_t move;
        int wantDepth; uint16_t wantMove; int wantValue;
    };
    // Existing: tag 0x42, depth 10, lower bound, move 0x1111, value 7.
    const Case cases[] = {
        {"same key, no move keeps the move", 0x42, 12, LowerBound, 0, 12, 0x1111, 99},
        {"same key, deeper by 4 or more: only the move", 0x42, 6, LowerBound, 0x2222, 10, 0x2222, 7},
        {"same key, shallower without move: nothing", 0x42, 6, UpperBound, 0, 10, 0x1111, 7},
        {"same key, within 3 plies: written", 0x42, 7, UpperBound, 0, 7, 0x1111, 99},
        {"same key, exact bound is always written", 0x42, 0, ExactBound, 0, 0, 0x1111, 99},
        {"other key, no move clears the move", 0x43, -6, NoBound, 0, -6, 0, 99},
        {"other key with a move", 0x43, 1, LowerBound, 0x3333, 1, 0x3333, 99},
    };
    for (const Case& c : cases) {
        TT.clear();
        TranspositionEntry& e = TT.firstEntry(5)->entry[0];
        e.overwrite(keyWithTag(0x42), 7, LowerBound, 10, Move(0x1111), 3);
        e.save(keyWithTag(c.storeTag), 99, c.bound, c.depth, Move(c.move), 4);
        EXPECT_EQ(e.depth(), c.wantDepth) << c.what;
        EXPECT_EQ(e.move16(), c.wantMove) << c.what;
        EXPECT_EQ(e.value(), c.wantValue) << c.what;
        EXPECT_EQ(e.keyTag(), c.wantValue == 99 ? c.storeTag : 0x42) << c.what;
        EXPECT_EQ(e.bound(), c.wantValue == 99 ? c.bound : LowerBound) << c.what;
        EXPECT_EQ(e.eval(), c.wantValue == 99 ? 4 : 3) << c.what;
    }
}

TEST(TTScore, ConversionsKeepMateDistancesRelativeToTheNode) {
    struct Case { Score v; int ply; Score stored; };
    const Case cases[] = {
        {MateScore - 5, 3, MateScore - 2},   // mate two plies below the node
        {-MateScore + 4, 4, -MateScore},     // mated at this node's child
        {32344, 10, 32354}, {32343, 10, 32343}, {-32344, 10, -32354}, {-32343, 10, -32343},
        {0, 7, 0}, {ClearWinScore, 7, ClearWinScore},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scoreToTT(c.v, c.ply), c.stored) << c.v;
        EXPECT_EQ(scoreFromTT(c.stored, c.ply), c.v) << c.v;
    }
    EXPECT_EQ(scoreFromTT(UnknownScore, 9), UnknownScore);
    // Read at another node: a mate 2 plies below a ply-7 node is MateScore - 9.
    EXPECT_EQ(scoreFromTT(scoreToTT(MateScore - 5, 3), 7), MateScore - 9);
}

TEST_F(TTTest, EntryNarrowsAndSignExtendsScores) {
    bool found;
    const Key key = keyWithTag(0x99);
    const int ply = 20;
    TT.probe(key, found)->save(key, scoreToTT(-MateScore + ply, ply), ExactBound, 1, NoMove, UnknownScore);
    const TranspositionEntry* e = TT.probe(key, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(scoreFromTT(e->value(), ply), -MateScore + ply);
    EXPECT_EQ(e->eval(), UnknownScore);
    EXPECT_EQ(scoreFromTT(e->eval(), ply), UnknownScore);
}

// The low 16 bits come back as the whole move word the board implies.
TEST(TTMove, RestoresCaptureQuietPromotionAndDrop) {
    const Position pos = positionFrom("lnsgk1snl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPP1/1B5R1/LNSGKGSNL b GP 1");
    EXPECT_EQ(restoreMove(pos, 5595914 & 0xffff).value(), 5595914u);  // 8h2b+ taking the bishop
    for (const char* text : {"8h2b+", "8h2b", "2g2f", "G*5e", "P*1e", "3i3h"}) {
        const Move m = usiToMove(pos, text);
        ASSERT_FALSE(m.isNone()) << text;
        EXPECT_EQ(restoreMove(pos, static_cast<uint16_t>(m.value())), m) << text;
    }
    EXPECT_EQ(restoreMove(pos, 0), NoMove);
}

// Words no writer makes, as a torn or foreign entry may hold: restoring never
// reads off the board and yields nothing the users' tests let through.
TEST(TTMove, ForeignWordsAreRefusedByTheLegalityTests) {
    const Position pos = positionFrom("lnsgk1snl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPP1/1B5R1/LNSGKGSNL b GP 1");
    const Square sq5e = 4 * 9 + 4;
    const uint16_t words[] = {
        static_cast<uint16_t>(100 | (60 << 7)),               // destination off the board
        static_cast<uint16_t>(127 | (127 << 7)),              // everything off the board
        static_cast<uint16_t>(sq5e | ((80 + 9) << 7)),        // drop of a promoted pawn, a pawn in hand
        static_cast<uint16_t>(sq5e | ((80 + 14) << 7)),       // drop of a dragon
        static_cast<uint16_t>(sq5e | ((80 + 8) << 7)),        // drop of a king
        static_cast<uint16_t>(sq5e | ((80 + 7) << 7) | PromotionBit),  // promoted gold drop
        static_cast<uint16_t>(sq5e | (88 + 20) << 7),         // origin past every drop
        static_cast<uint16_t>(NullMove.value()),
    };
    auto accepted = [&pos](Move m) {
        return pos.moveIsPseudoLegal(m, true) && pos.pseudoLegalMoveIsLegal<false, false>(m, pos.pinnedBB());
    };
    for (uint16_t w : words) EXPECT_FALSE(accepted(restoreMove(pos, w))) << w;
    EXPECT_EQ(restoreMove(pos, static_cast<uint16_t>(makeDropMove(Gold, 40).value() | 0x8000)), NoMove);
    // Every 16-bit word: what passes is a legal move of the position (a pawn
    // drop onto a file with our pawn included: the pawn rules are tested).
    ExtMove list[MoveListCapacity];
    const ExtMove* const end = generateMoves<AllLegal>(list, pos);
    for (uint32_t w = 0; w < 0x10000; ++w) {
        const Move m = restoreMove(pos, static_cast<uint16_t>(w));
        if (!accepted(m)) continue;
        const bool listed = std::any_of(static_cast<const ExtMove*>(list), end, [m](const ExtMove& e) { return e.move == m; });
        EXPECT_TRUE(listed) << m.toUSI() << " " << w;
    }
}

// An entry of another position (matched on 16 key bits, or written by another
// thread) may hold a pawn drop that passes every test but the pawn rules.
// Neither picker nor principal variation may hand it on: the search would
// play a second pawn on a file, or score a pawn-drop mate that is no mate.
TEST(TTMove, ForeignPawnDropIsNeverPickedNorShown) {
    struct Case { const char* what; const char* sfen; const char* drop; };
    // White to move plays 9c9d; the entry of the position after it holds the drop.
    const Case cases[] = {
        {"a second pawn on file 3", "4k4/9/p8/9/6P2/9/9/9/4K4 w P 1", "P*3d"},
        // Gold on 1c guards the pawn, the lance on 2i takes 2a and 2b.
        {"a pawn drop that mates", "8k/9/p7G/9/9/9/9/9/4K2L1 w P 1", "P*1b"},
    };
    TT.resize(1);
    for (const Case& c : cases) {
        TT.clear();
        Position pos;
        ASSERT_TRUE(pos.set(c.sfen, Threads.main())) << c.what;
        const Move root = usiToMove(pos, "9c9d");
        ASSERT_FALSE(root.isNone()) << c.what;
        StateInfo st;
        pos.doMove(root, st);
        const Move drop = usiMove(pos, c.drop);
        ASSERT_TRUE(pos.moveIsPseudoLegal(drop, false)) << c.what;  // only the pawn rules refuse it
        ASSERT_FALSE(pos.moveIsPseudoLegal(drop, true)) << c.what;
        bool found;
        TT.probe(pos.getKey(), found)->save(pos.getKey(), 0, ExactBound, 5, drop, 0);
        const Move ttMove = restoreMove(pos, TT.probe(pos.getKey(), found)->move16());
        ASSERT_TRUE(found) << c.what;
        ASSERT_EQ(ttMove, drop) << c.what;

        auto returns = [&](MovePicker& mp) {
            for (Move m; !(m = mp.nextMove()).isNone();)
                if (m == drop) return true;
            return false;
        };
        Search::Stack stack[8] = {};
        MovePicker main(pos, ttMove, 3, stack + 5);
        MovePicker quiescence(pos, ttMove, 0, root.to());
        MovePicker probCut(pos, ttMove, Score(-1000));
        EXPECT_FALSE(returns(main)) << c.what;
        EXPECT_FALSE(returns(quiescence)) << c.what;
        EXPECT_FALSE(returns(probCut)) << c.what;

        pos.undoMove(root);
        Search::RootMove rm(root);
        rm.extractPVFromTT(pos);
        ASSERT_FALSE(rm.pv.empty()) << c.what;
        EXPECT_EQ(rm.pv.back().toUSI(), "9c9d") << c.what;  // ends before the drop
        EXPECT_EQ(rm.pv.size(), 1u) << c.what;
        EXPECT_FALSE(rm.extract_ponder_from_tt(pos)) << c.what;
    }
}

bool overcommitAlways() {
    std::ifstream f("/proc/sys/vm/overcommit_memory");
    int mode = 0;
    return f >> mode && mode == 1;
}

TEST(TTDeathTest, RefusedAllocationEndsTheProcess) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizer allocators report huge requests themselves";
#endif
    if (overcommitAlways()) GTEST_SKIP() << "the system grants any size of address space";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(TT.resize(1048576), ::testing::ExitedWithCode(1),
                "^Failed to allocate 1048576MB for transposition table\\.\n$");
}

// Two threads saving and probing the same clusters; a reader sees only
// values some writer stored, field by field.
TEST_F(TTTest, ConcurrentSavesAndProbes) {
    auto work = [](int id) {
        for (int i = 0; i < 200000; ++i) {
            const uint16_t tag = static_cast<uint16_t>(1 + (i * 7 + id) % 5);
            const Key key = keyWithTag(tag, static_cast<uint64_t>(i % 2));
            bool found;
            TranspositionEntry* e = TT.probe(key, found);
            if (found) {
                const int v = e->value();
                EXPECT_TRUE(v >= 0 && v < 10) << v;
            }
            e->save(key, i % 10, (i & 1) ? LowerBound : UpperBound, i % 20, Move(tag), 0);
            if (i % 1000 == 0 && id == 0) TT.newSearch();
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    for (int c = 0; c < 2; ++c)
        for (const TranspositionEntry& e : TT.firstEntry(c)->entry) EXPECT_LE(e.keyTag(), 5);
}

}  // namespace
