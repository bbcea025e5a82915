#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "board/position.hpp"
#include "support/fifo.hpp"
#include "support/positionFrom.hpp"
#include "support/usiOption.hpp"
#include "usi/book.hpp"
#include "usi/options.hpp"

namespace {

namespace fs = std::filesystem;

// The key tables as a fresh generator with the book's seed yields them, drawn
// in the book's documented order; nothing of the engine is used.
struct ReferenceTables {
    uint64_t piece[31][81];
    uint64_t hand[7][19];
    uint64_t turn;
    uint64_t nextDraw;  // what the generator gives after the tables
};

const ReferenceTables& reference() {
    static const ReferenceTables t = [] {
        ReferenceTables r{};
        std::mt19937_64 g(5489);
        for (int p = 0; p < 31; ++p)
            for (int sq = 0; sq < 81; ++sq) r.piece[p][sq] = g();
        for (int hp = 0; hp < 7; ++hp)
            for (int n = 0; n < 19; ++n) r.hand[hp][n] = g();
        r.turn = g();
        r.nextDraw = g();
        return r;
    }();
    return t;
}

const std::string StartSfen = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";
// The start position after 7g7f 3c3d, Black to move.
const std::string AfterTwoMovesSfen = "lnsgkgsnl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL b - 3";

// 15 stored bits of a move.
uint16_t bits(uint32_t from, uint32_t to, bool promote = false) {
    return static_cast<uint16_t>(to | (from << 7) | (promote ? 0x4000u : 0u));
}

// The start position's squares: Square = file index * 9 + rank index.
constexpr uint32_t sq(int file, char rank) { return static_cast<uint32_t>((file - 1) * 9 + (rank - 'a')); }

TEST(BookKeys, TablesFollowTheFixedSeedInOrder) {
    const ReferenceTables& r = reference();
    // Built once at start-up; building them again must not move the keys.
    Book::init();
    EXPECT_EQ(Book::ZobPiece[0][0], 14514284786278117030ull);  // first MT19937-64 output for seed 5489
    for (int p = 0; p < 31; ++p)
        for (int s = 0; s < 81; ++s) ASSERT_EQ(Book::ZobPiece[p][s], r.piece[p][s]) << p << " " << s;
    for (int hp = 0; hp < 7; ++hp)
        for (int n = 0; n < 19; ++n) ASSERT_EQ(Book::ZobHand[hp][n], r.hand[hp][n]) << hp << " " << n;
    EXPECT_EQ(Book::ZobTurn, r.turn);
    // Exactly 2645 numbers were drawn: the book's generator goes on where the reference stopped.
    MT64bit next = Book::mt64bit_;
    EXPECT_EQ(next.random(), r.nextDraw);
}

TEST(BookKeys, StartPositionKeyFromItsPieces) {
    // The start position laid out by hand, each rank from file 9 to file 1;
    // letters as in SFEN, upper case Black (codes 1..8), lower case White (17..24).
    const char* const ranks[9] = {"lnsgkgsnl", ".r.....b.", "ppppppppp", ".........", ".........",
                                  ".........", "PPPPPPPPP", ".B.....R.", "LNSGKGSNL"};
    const std::string letters = "PLNSBRGK";
    const ReferenceTables& r = reference();
    uint64_t expected = 0;
    int pieces = 0;
    for (int rank = 0; rank < 9; ++rank) {
        for (int i = 0; i < 9; ++i) {
            const char c = ranks[rank][i];
            if (c == '.') continue;
            const bool white = c >= 'a';
            const int code = static_cast<int>(letters.find(static_cast<char>(white ? c - 'a' + 'A' : c))) + 1 +
                             (white ? 16 : 0);
            const int square = (8 - i) * 9 + rank;
            expected ^= r.piece[code][square];
            ++pieces;
        }
    }
    for (int hp = 0; hp < 7; ++hp) expected ^= r.hand[hp][0];  // empty hand of the side to move
    ASSERT_EQ(pieces, 40);
    EXPECT_EQ(Book::bookKey(positionFrom(StartSfen)), expected);
}

TEST(BookKeys, TurnAndHandsEnterAsDefined) {
    const ReferenceTables& r = reference();
    // Black's pawn on 1g is missing; it lies in a hand or nowhere.
    const std::string board = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPP1/1B5R1/LNSGKGSNL";
    const uint64_t bNone = Book::bookKey(positionFrom(board + " b - 1"));
    const uint64_t bBlack = Book::bookKey(positionFrom(board + " b P 1"));
    const uint64_t bWhite = Book::bookKey(positionFrom(board + " b p 1"));
    const uint64_t wNone = Book::bookKey(positionFrom(board + " w - 1"));
    const uint64_t wBlack = Book::bookKey(positionFrom(board + " w P 1"));
    const uint64_t wWhite = Book::bookKey(positionFrom(board + " w p 1"));

    EXPECT_EQ(wNone, bNone ^ r.turn);
    // The hand of the side not to move is not part of the key.
    EXPECT_EQ(bWhite, bNone);
    EXPECT_EQ(wBlack, wNone);
    // One pawn in the mover's hand swaps the pawn column 0 for column 1.
    EXPECT_EQ(bBlack, bNone ^ r.hand[0][0] ^ r.hand[0][1]);
    EXPECT_EQ(wWhite, wNone ^ r.hand[0][0] ^ r.hand[0][1]);
}

TEST(BookEntryFormat, SixteenLittleEndianBytes) {
    const BookEntry e{0x0102030405060708ull, 0x1234, 0xabcd, -2};
    unsigned char b[BookEntrySize];
    encodeBookEntry(e, b);
    const unsigned char expected[16] = {8, 7, 6, 5, 4, 3, 2, 1, 0x34, 0x12, 0xcd, 0xab, 0xfe, 0xff, 0xff, 0xff};
    EXPECT_TRUE(std::equal(b, b + 16, expected));
    const BookEntry d = decodeBookEntry(b);
    EXPECT_EQ(d.key, e.key);
    EXPECT_EQ(d.move, e.move);
    EXPECT_EQ(d.count, e.count);
    EXPECT_EQ(d.score, e.score);
}

struct RestoreCase {
    const char* what;
    std::string sfen;
    uint16_t stored;
    uint32_t expected;  // full move word; 0 when the bits cannot be a move here
};

TEST(BookMove, RestoresTheFullMoveWord) {
    const std::string dragon = "4k4/9/4g4/9/4+R4/9/9/9/4K4 b - 1";  // Black dragon 5e, White gold 5c
    const std::string whiteToMove = "lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 2";
    const std::vector<RestoreCase> cases = {
        {"pawn push", StartSfen, bits(sq(7, 'g'), sq(7, 'f')), 73275},
        {"promoting capture", AfterTwoMovesSfen, bits(sq(8, 'h'), sq(2, 'b'), true), 5595914},
        {"pawn drop", StartSfen, bits(81, sq(5, 'e')), 10408},
        {"drop ignores a promotion bit", StartSfen, bits(81, sq(5, 'e'), true), 10408},
        {"gold drop", StartSfen, bits(87, sq(5, 'e')), (87u << 7) | 40u},
        {"bit 15 is not part of the move", StartSfen, static_cast<uint16_t>(bits(sq(7, 'g'), sq(7, 'f')) | 0x8000),
         73275},
        {"origin 80 is square 9i", StartSfen, bits(80, sq(9, 'h')), 79u | (80u << 7) | (2u << 16)},
        {"dragon without promotion", dragon, bits(sq(5, 'e'), sq(5, 'b')), 37u | (40u << 7) | (14u << 16)},
        {"dragon captures gold", dragon, bits(sq(5, 'e'), sq(5, 'c')),
         38u | (40u << 7) | (14u << 16) | (7u << 20)},
        {"white pawn", whiteToMove, bits(sq(3, 'c'), sq(3, 'd')), 21u | (20u << 7) | (1u << 16)},
        // Bits that cannot be a move of the side to move.
        {"destination 81", StartSfen, bits(sq(7, 'g'), 81), 0},
        {"destination 127", StartSfen, bits(81, 127), 0},
        {"king drop", StartSfen, bits(88, sq(5, 'e')), 0},
        {"origin 127", StartSfen, bits(127, sq(5, 'e')), 0},
        {"empty origin", StartSfen, bits(sq(5, 'e'), sq(5, 'd')), 0},
        {"opponent's piece", StartSfen, bits(sq(3, 'c'), sq(3, 'd')), 0},
        {"opponent's piece, white to move", whiteToMove, bits(sq(7, 'f'), sq(7, 'e')), 0},
    };
    for (const RestoreCase& c : cases)
        EXPECT_EQ(Book::restoreMove(positionFrom(c.sfen), c.stored).value(), c.expected) << c.what;
}

// ---------------------------------------------------------------- probing

struct Rec {
    uint64_t key;
    uint16_t move;
    uint16_t count;
    int32_t score;
};

// The on-disk bytes of a record, written here without the engine's encoder.
std::string bytesOf(const Rec& r) {
    std::string s;
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(r.key >> (8 * i)));
    for (int i = 0; i < 2; ++i) s.push_back(static_cast<char>(r.move >> (8 * i)));
    for (int i = 0; i < 2; ++i) s.push_back(static_cast<char>(r.count >> (8 * i)));
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(static_cast<uint32_t>(r.score) >> (8 * i)));
    return s;
}

std::string bytesOf(const std::vector<Rec>& recs) {
    std::string s;
    for (const Rec& r : recs) s += bytesOf(r);
    return s;
}

const uint16_t P7g7f = bits(sq(7, 'g'), sq(7, 'f'));
const uint16_t P2g2f = bits(sq(2, 'g'), sq(2, 'f'));
const uint16_t P5g5f = bits(sq(5, 'g'), sq(5, 'f'));
constexpr uint32_t W7g7f = 73275;
constexpr uint32_t W2g2f = 14u | (15u << 7) | (1u << 16);
constexpr uint32_t W5g5f = 41u | (42u << 7) | (1u << 16);

class BookProbe : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() /
               ("book_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(rd()));
        fs::create_directories(dir_);
        savedMinScore_ = readOption("Min_Book_Score").currentText;
        start_ = positionFrom(StartSfen);
        key_ = Book::bookKey(start_);
        book_.rng.seed(20240601);
    }
    void TearDown() override {
        setOptionLine("name Min_Book_Score value " + savedMinScore_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    void setMinScore(const std::string& v) {
        setOptionLine("name Min_Book_Score value " + v);
        ASSERT_EQ(readOption("Min_Book_Score").currentText, v);
    }

    // Probes the start position the way the game driver does, with the
    // "Min_Book_Score" option's value.
    std::pair<Move, Score> probeStart(const std::string& path, bool pickBest) {
        return book_.probe(start_, path, pickBest, readNumber("Min_Book_Score"));
    }

    // How often each move word (0 for NoMove) came back over n probes, and the scores seen per move.
    std::map<uint32_t, int> tally(const std::string& path, bool pickBest, int n,
                                  std::map<uint32_t, Score>* scores = nullptr) {
        std::map<uint32_t, int> seen;
        for (int i = 0; i < n; ++i) {
            const auto [m, s] = probeStart(path, pickBest);
            ++seen[m.value()];
            if (scores) (*scores)[m.value()] = s;
        }
        return seen;
    }

    fs::path dir_;
    std::string savedMinScore_;
    Position start_;
    uint64_t key_ = 0;
    Book book_;
};

TEST_F(BookProbe, FirstPassingRecordIsCertainAndLowScoresNeverChosen) {
    const std::string path = write("b.bin", bytesOf({{key_, P7g7f, 10, 50}, {key_, P2g2f, 5, -300}}));
    setMinScore("-180");
    std::map<uint32_t, Score> scores;
    const auto seen = tally(path, false, 200, &scores);
    EXPECT_EQ(seen, (std::map<uint32_t, int>{{W7g7f, 200}}));
    EXPECT_EQ(scores[W7g7f], 50);
}

TEST_F(BookProbe, MinBookScoreFilters) {
    const std::string path = write("b.bin", bytesOf({{key_, P7g7f, 10, 50}, {key_, P2g2f, 5, -300}}));
    struct Case {
        const char* minScore;
        bool secondAppears;
        bool nothing;
    };
    for (const Case& c : {Case{"50", false, false}, Case{"51", false, true}, Case{"-300", true, false},
                          Case{"-32601", true, false}, Case{"32601", false, true}}) {
        setMinScore(c.minScore);
        std::map<uint32_t, Score> scores;
        const auto seen = tally(path, false, 300, &scores);
        if (c.nothing) {
            EXPECT_EQ(seen, (std::map<uint32_t, int>{{0, 300}})) << c.minScore;
            EXPECT_EQ(scores[0], 0) << c.minScore;
            continue;
        }
        EXPECT_EQ(seen.count(0), 0u) << c.minScore;
        EXPECT_EQ(seen.count(W2g2f) != 0, c.secondAppears) << c.minScore;
        if (c.secondAppears) {
            // 5 of 15: about a third.
            EXPECT_GT(seen.at(W2g2f), 60) << c.minScore;
            EXPECT_LT(seen.at(W2g2f), 140) << c.minScore;
            EXPECT_EQ(scores[W2g2f], -300);
        }
    }
}

TEST_F(BookProbe, WeightedChoiceFollowsCounts) {
    setMinScore("-180");
    const int n = 4000;
    // Counts 3 and 1: the first about three times in four.
    auto seen = tally(write("a.bin", bytesOf({{key_, P7g7f, 3, 0}, {key_, P2g2f, 1, 0}})), false, n);
    EXPECT_EQ(seen[W7g7f] + seen[W2g2f], n);
    EXPECT_NEAR(seen[W7g7f] / double(n), 0.75, 0.05);

    // Counts 1, 1, 2 in ascending order: a quarter, a quarter, a half.
    seen = tally(write("b.bin", bytesOf({{key_, P7g7f, 1, 0}, {key_, P2g2f, 1, 0}, {key_, P5g5f, 2, 0}})), false, n);
    EXPECT_NEAR(seen[W7g7f] / double(n), 0.25, 0.05);
    EXPECT_NEAR(seen[W2g2f] / double(n), 0.25, 0.05);
    EXPECT_NEAR(seen[W5g5f] / double(n), 0.50, 0.05);

    // A record refused by its score still counts: the one after it wins only half the time.
    seen = tally(write("c.bin", bytesOf({{key_, P7g7f, 4, -1000}, {key_, P2g2f, 4, 0}})), false, n);
    EXPECT_EQ(seen.count(W7g7f), 0u);
    EXPECT_NEAR(seen[W2g2f] / double(n), 0.5, 0.05);
    EXPECT_NEAR(seen[0] / double(n), 0.5, 0.05);

    // With pickBest the largest count, when first, is taken, but a later
    // smaller record still replaces it by the random test: 1 in 4 here.
    seen = tally(write("d.bin", bytesOf({{key_, P7g7f, 3, 0}, {key_, P2g2f, 1, 0}})), true, n);
    EXPECT_EQ(seen[W7g7f] + seen[W2g2f], n);
    EXPECT_NEAR(seen[W2g2f] / double(n), 0.25, 0.05);
}

TEST_F(BookProbe, PickBestTakesTheLargestCountReachedLast) {
    setMinScore("-180");
    struct Case {
        const char* what;
        std::vector<Rec> recs;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"tie: the later of the two", {{key_, P7g7f, 9, 0}, {key_, P2g2f, 9, 0}}, W2g2f},
        {"largest count last", {{key_, P7g7f, 4, 0}, {key_, P2g2f, 9, 0}}, W2g2f},
        {"a tie refused by its score", {{key_, P7g7f, 9, 10}, {key_, P2g2f, 9, -500}}, W7g7f},
        {"single record", {{key_, P5g5f, 1, 0}}, W5g5f},
    };
    int file = 0;
    for (const Case& c : cases) {
        const auto seen = tally(write(std::to_string(file++) + ".bin", bytesOf(c.recs)), true, 100);
        EXPECT_EQ(seen, (std::map<uint32_t, int>{{c.expected, 100}})) << c.what;
    }
}

TEST_F(BookProbe, LowerBoundFindsTheKeyAnywhereInTheFile) {
    setMinScore("-180");
    ASSERT_GT(key_, 1000u);
    ASSERT_LT(key_, UINT64_MAX - 1000u);
    std::mt19937_64 g(7);
    int file = 0;
    for (const int n : {0, 1, 2, 3, 4, 5, 8, 9, 33}) {
        for (int below = 0; below <= n; ++below) {
            for (const int own : {0, 1, 2}) {
                std::vector<Rec> recs;
                for (int i = 0; i < n; ++i) {
                    const uint64_t k = i < below ? g() % key_ : key_ + 1 + g() % (UINT64_MAX - key_);
                    recs.push_back({k, P5g5f, 7, 0});
                }
                // The position's own records: 7g7f then 2g2f, equal counts, so pickBest gives 2g2f.
                if (own >= 1) recs.push_back({key_, P7g7f, 3, 0});
                if (own >= 2) recs.push_back({key_, P2g2f, 3, 0});
                std::stable_sort(recs.begin(), recs.end(), [](const Rec& a, const Rec& b) { return a.key < b.key; });
                const std::string path = write(std::to_string(file++) + ".bin", bytesOf(recs));
                const uint32_t expected = own == 0 ? 0 : own == 1 ? W7g7f : W2g2f;
                // Twice: the second probe follows one that may have read to the end of the file.
                for (int round = 0; round < 2; ++round) {
                    const auto [m, s] = probeStart(path, true);
                    ASSERT_EQ(m.value(), expected) << "n " << n << " below " << below << " own " << own;
                    EXPECT_EQ(s, 0);
                }
                EXPECT_EQ(book_.entryCount, static_cast<uint64_t>(n + own));
            }
        }
    }
}

TEST_F(BookProbe, SwitchesFilesByName) {
    setMinScore("-180");
    const std::string a = write("a.bin", bytesOf({{key_, P7g7f, 1, 11}}));
    const std::string b = write("b.bin", bytesOf({{key_, P2g2f, 1, 22}, {key_ + 1, P5g5f, 1, 0}}));
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(probeStart(a, false), std::make_pair(Move(W7g7f), Score(11)));
        EXPECT_EQ(book_.openFileName, a);
        EXPECT_EQ(book_.entryCount, 1u);
        EXPECT_EQ(probeStart(b, false), std::make_pair(Move(W2g2f), Score(22)));
        EXPECT_EQ(book_.entryCount, 2u);
    }
}

TEST_F(BookProbe, MissingAndEmptyFiles) {
    setMinScore("-180");
    // Nothing open and no name: nothing is found, nothing is opened.
    EXPECT_EQ(probeStart("", false), std::make_pair(NoMove, Score(0)));

    const std::string missing = (dir_ / "later.bin").string();
    EXPECT_EQ(probeStart(missing, false), std::make_pair(NoMove, Score(32602)));
    EXPECT_EQ(book_.openFileName, "");
    // Every probe tries again, so a file that appears is used.
    write("later.bin", bytesOf({{key_, P7g7f, 2, 5}}));
    EXPECT_EQ(probeStart(missing, false), std::make_pair(Move(W7g7f), Score(5)));

    const std::string empty = write("empty.bin", "");
    EXPECT_EQ(probeStart(empty, false), std::make_pair(NoMove, Score(0)));
    EXPECT_EQ(book_.openFileName, empty);
    EXPECT_EQ(book_.entryCount, 0u);

    // A failed open after a good one leaves nothing open.
    EXPECT_EQ(probeStart(missing + ".gone", false), std::make_pair(NoMove, Score(32602)));
    EXPECT_EQ(book_.entryCount, 0u);
    EXPECT_EQ(probeStart("", false), std::make_pair(NoMove, Score(0)));
}

// Only regular files are books.  A FIFO would block the open until a writer
// came, a directory opens with a meaningless size; each is a missing file: no
// move at once, nothing kept open, and the next probe tries again.
TEST_F(BookProbe, FifoAndDirectoryCountAsMissing) {
    setMinScore("-180");
    const std::string fifo = (dir_ / "fifo.bin").string();
    ASSERT_TRUE(makeFifo(fifo));
    const std::string folder = (dir_ / "folder.bin").string();
    fs::create_directory(folder);
    for (const std::string& name : {fifo, folder}) {
        std::pair<Move, Score> result(Move(1), 0);
        EXPECT_TRUE(finishesWithin(10.0, fifo, [&] { result = probeStart(name, false); })) << name;
        EXPECT_EQ(result, std::make_pair(NoMove, Score(32602))) << name;
        EXPECT_EQ(book_.openFileName, "") << name;
    }
    const std::string good = write("good.bin", bytesOf({{key_, P7g7f, 2, 5}}));
    EXPECT_EQ(probeStart(good, false), std::make_pair(Move(W7g7f), Score(5)));
}

TEST_F(BookProbe, TrailingPartialRecordIsNeverRead) {
    setMinScore("-180");
    const std::string partial = bytesOf(Rec{key_, P2g2f, 60000, 0}).substr(0, 15);
    // Only a partial record of the key: nothing.
    std::string path = write("p0.bin", partial);
    EXPECT_EQ(probeStart(path, true), std::make_pair(NoMove, Score(0)));
    EXPECT_EQ(book_.entryCount, 0u);
    for (const int fillers : {0, 1, 2, 5}) {
        std::vector<Rec> recs;
        for (int i = 0; i < fillers; ++i) recs.push_back({key_ - 100 + static_cast<uint64_t>(i), P5g5f, 9, 0});
        recs.push_back({key_, P7g7f, 1, 3});
        path = write("p" + std::to_string(fillers + 1) + ".bin", bytesOf(recs) + partial);
        const auto seen = tally(path, true, 50);
        EXPECT_EQ(seen, (std::map<uint32_t, int>{{W7g7f, 50}})) << fillers;
        EXPECT_EQ(book_.entryCount, static_cast<uint64_t>(fillers + 1));
    }
}

TEST_F(BookProbe, DamagedRecordsAreSkipped) {
    setMinScore("-180");
    // Each damaged record comes first with a large count; were it counted, the
    // good record after it would almost never be chosen (nor taken by pickBest).
    struct Case {
        const char* what;
        Rec bad;
    };
    const std::vector<Case> cases = {
        {"zero count", {key_, P2g2f, 0, 0}},
        {"destination 81", {key_, bits(sq(7, 'g'), 81), 60000, 0}},
        {"destination 127", {key_, bits(81, 127), 60000, 0}},
        {"king drop", {key_, bits(88, sq(5, 'e')), 60000, 0}},
        {"origin 127", {key_, bits(127, sq(5, 'e')), 60000, 0}},
        {"empty origin", {key_, bits(sq(5, 'e'), sq(5, 'd')), 60000, 0}},
        {"opponent's piece", {key_, bits(sq(3, 'c'), sq(3, 'd')), 60000, 0}},
    };
    int file = 0;
    for (const Case& c : cases) {
        const std::string path = write(std::to_string(file++) + ".bin", bytesOf({c.bad, {key_, P7g7f, 1, 8}}));
        for (const bool pickBest : {false, true}) {
            std::map<uint32_t, Score> scores;
            EXPECT_EQ(tally(path, pickBest, 50, &scores), (std::map<uint32_t, int>{{W7g7f, 50}}))
                << c.what << " pickBest " << pickBest;
            EXPECT_EQ(scores[W7g7f], 8);
        }
        // The damaged record alone gives nothing.
        const std::string alone = write(std::to_string(file++) + ".bin", bytesOf(c.bad));
        for (const bool pickBest : {false, true})
            EXPECT_EQ(probeStart(alone, pickBest), std::make_pair(NoMove, Score(0))) << c.what;
    }
    // Only zero counts ahead of a good record, with pickBest: the good one is still taken.
    const std::string zeros = write("zeros.bin", bytesOf({{key_, P2g2f, 0, 0}, {key_, P5g5f, 0, 0}, {key_, P7g7f, 2, 1}}));
    EXPECT_EQ(tally(zeros, true, 20), (std::map<uint32_t, int>{{W7g7f, 20}}));
}

TEST_F(BookProbe, ReplacedFileIsReopenedOnceNoted) {
    setMinScore("-180");
    const std::string path = write("book.bin", bytesOf({{key_, P7g7f, 1, 11}}));
    EXPECT_EQ(probeStart(path, false), std::make_pair(Move(W7g7f), Score(11)));
    // Replaced the way the book maker does it: a new file renamed over the
    // old one, which the open stream goes on reading until told.
    const std::string fresh = write("fresh.bin", bytesOf({{key_ - 1, P5g5f, 1, 0}, {key_, P2g2f, 1, 22}}));
    fs::rename(fresh, path);
    Book::noteFileRewritten();
    EXPECT_EQ(probeStart(path, false), std::make_pair(Move(W2g2f), Score(22)));
    EXPECT_EQ(book_.entryCount, 2u);
    // Only once: later probes keep the file open.
    EXPECT_EQ(probeStart(path, false), std::make_pair(Move(W2g2f), Score(22)));

    // With no book named, nothing is read from the file held before.
    Book::noteFileRewritten();
    EXPECT_EQ(probeStart("", false), std::make_pair(NoMove, Score(0)));
}

TEST(BookOpenDeathTest, UnreadableSizeEndsTheProcess) {
    // A file that opens but cannot be sought to its end.
    const char* const name = "/proc/self/status";
    {
        std::ifstream f(name, std::ios::binary);
        if (!f.is_open()) GTEST_SKIP() << "no " << name;
        f.seekg(0, std::ios::end);
        if (f.good() && f.tellg() >= 0) GTEST_SKIP() << name << " reports a size here";
    }
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            Book book;
            book.probe(positionFrom(StartSfen), name, false, readNumber("Min_Book_Score"));
        },
        ::testing::ExitedWithCode(1), "Failed to open book file /proc/self/status\n");
}

}  // namespace
