// "b <file>": game records in, "book.bin" out.  Every session runs in a
// folder of its own with one thread and searches of 10 ms, and the book is
// read back byte by byte here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/engine.hpp"
#include "e2e/process.hpp"
#include "support/referenceBookKey.hpp"
#include "support/scratchDirectory.hpp"

namespace {

namespace fs = std::filesystem;

// ShortSearches searches: "byoyomi 1000" less the margin.
const std::string ShortSearches = "setoption name Threads value 1\nsetoption name Byoyomi_Margin value 990\n";

const std::string NothingWritten = "no move was recorded: book.bin was not written";

const std::string StartSfen = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";
const std::string After7776 = "lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 2";
// 7776FU 3334FU 2726FU 8384FU, in that order or as 2726FU 8384FU 7776FU 3334FU.
const std::string AfterFour = "lnsgkgsnl/1r5b1/p1pppp1pp/1p4p2/9/2P4P1/PP1PPPP1P/1B5R1/LNSGKGSNL b - 5";

// The stored 15 bits: destination + origin * 128, squares numbered file index * 9 + rank index.
constexpr uint16_t boardMove(int fromFile, int fromRank, int toFile, int toRank) {
    return static_cast<uint16_t>((toFile - 1) * 9 + (toRank - 1) + ((fromFile - 1) * 9 + (fromRank - 1)) * 128);
}
constexpr uint16_t M7776 = boardMove(7, 7, 7, 6);
constexpr uint16_t M3334 = boardMove(3, 3, 3, 4);
constexpr uint16_t M2726 = boardMove(2, 7, 2, 6);
constexpr uint16_t M8384 = boardMove(8, 3, 8, 4);
constexpr uint16_t M2625 = boardMove(2, 6, 2, 5);
constexpr uint16_t M5756 = boardMove(5, 7, 5, 6);
static_assert(M7776 == 7739, "7g7f is stored as 7739");

struct Rec {
    uint64_t key;
    uint16_t move;
    uint16_t count;
    int32_t score;
};

class BookMaker : public ::testing::Test {
protected:
    void put(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string contents(const std::string& name) const {
        std::ifstream f(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    // Runs a session in the folder; the engine must end normally.
    std::vector<std::string> session(const std::string& input) const {
        const ProcessResult r = runProcess(g_engine, {}, input, 120.0, dir_.string());
        EXPECT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return splitLines(r.out);
    }
    std::vector<std::string> makeBook(const std::string& games) const {
        put("games.txt", games);
        return session(ShortSearches + "b games.txt\n");
    }

    // book.bin decoded here from its little-endian bytes.
    std::vector<Rec> book() const {
        const std::string bytes = contents("book.bin");
        EXPECT_EQ(bytes.size() % 16, 0u);
        const auto byte = [&](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])); };
        std::vector<Rec> recs;
        for (size_t at = 0; at + 16 <= bytes.size(); at += 16) {
            Rec r{};
            for (int i = 7; i >= 0; --i) r.key = (r.key << 8) | byte(at + i);
            r.move = static_cast<uint16_t>(byte(at + 8) | (byte(at + 9) << 8));
            r.count = static_cast<uint16_t>(byte(at + 10) | (byte(at + 11) << 8));
            uint32_t s = 0;
            for (int i = 3; i >= 0; --i) s = (s << 8) | static_cast<uint32_t>(byte(at + 12 + i));
            r.score = static_cast<int32_t>(s);
            recs.push_back(r);
        }
        return recs;
    }

    ScratchDirectory scratch_{"bookMaker_e2e_"};
    const fs::path dir_ = scratch_.path();
};

size_t countOf(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.compare(0, prefix.size(), prefix) == 0;
    }));
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// (key, move, count) of each record in file order; scores come from timed
// searches and are checked only for their range.
using Triple = std::tuple<uint64_t, uint16_t, uint16_t>;
std::vector<Triple> triples(const std::vector<Rec>& recs) {
    std::vector<Triple> t;
    for (const Rec& r : recs) {
        EXPECT_LE(r.score, 32601);
        EXPECT_GE(r.score, -32601);
        t.emplace_back(r.key, r.move, r.count);
    }
    return t;
}

TEST_F(BookMaker, StartPositionKeyFromTheRecipe) {
    EXPECT_EQ(referenceBook::bookKey(StartSfen), 17203344753176706581ull);
}

TEST_F(BookMaker, MissingFileAndHeaderOnly) {
    EXPECT_EQ(session("b no_such_file.txt\n"), (std::vector<std::string>{"I cannot open no_such_file.txt"}));
    EXPECT_EQ(session("b\n"), (std::vector<std::string>{"I cannot open "}));
    // A folder is no record file, and the old book stays.
    put("book.bin", "old book");
    EXPECT_EQ(session("b .\n"), (std::vector<std::string>{"I cannot open ."}));
    EXPECT_EQ(contents("book.bin"), "old book");
    fs::remove(dir_ / "book.bin");

    // A header without its moves line drops everything, and no book is written.
    const auto out = makeBook("g 1 x y 1\n7776FU\ng 2 x y 1");
    EXPECT_EQ(out.back(), "!!! header only !!!");
    EXPECT_EQ(countOf(out, "bestmove "), 1u);
    EXPECT_FALSE(fs::exists(dir_ / "book.bin"));
}

TEST_F(BookMaker, OneGameWonByBlack) {
    const auto out = makeBook("20240101 sente gote 1 1\n7776FU\n");
    EXPECT_EQ(out.back(), "book making was done");
    EXPECT_EQ(countOf(out, "bestmove "), 1u);
    const auto recs = book();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].key, referenceBook::bookKey(StartSfen));
    EXPECT_EQ(recs[0].move, 7739);
    EXPECT_EQ(recs[0].count, 1);
    EXPECT_LE(std::abs(recs[0].score), 32601);
}

TEST_F(BookMaker, WinnersMovesOnly) {
    struct Case {
        const char* what;
        std::string games;
        std::vector<Triple> expected;
    };
    const uint64_t after = referenceBook::bookKey(After7776);
    const std::vector<Case> cases = {
        {"White won: White's moves under White-to-move keys", "a b c d 2\n7776FU3334FU2726FU\n",
         {{after, M3334, 1}}},
        {"a header of three words names the winner last", "a b 2\n7776FU3334FU2726FU\n", {{after, M3334, 1}}},
        {"winner 0: replayed, nothing recorded", "a b c d 0\n7776FU3334FU\n", {}},
        {"no winner word", "\n7776FU3334FU\n", {}},
    };
    for (const Case& c : cases) {
        fs::remove(dir_ / "book.bin");
        const auto out = makeBook(c.games);
        EXPECT_EQ(countOf(out, "bestmove "), c.expected.size()) << c.what;
        if (c.expected.empty()) {
            // Nothing recorded: no book is written, not even an empty one.
            EXPECT_EQ(out.back(), NothingWritten) << c.what;
            EXPECT_FALSE(fs::exists(dir_ / "book.bin")) << c.what;
        } else {
            EXPECT_EQ(out.back(), "book making was done") << c.what;
            EXPECT_EQ(triples(book()), c.expected) << c.what;
        }
    }
}

// A run that records nothing leaves the old book as it was and says so,
// whatever the number of lines.
TEST_F(BookMaker, RunThatRecordsNothingKeepsTheOldBook) {
    std::string oldBook;
    for (int i = 0; i < 256; ++i) oldBook += static_cast<char>(i);
    struct Case {
        const char* what;
        std::string games;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"games without a winner", "a b c d 0\n7776FU3334FU\na b c d draw\n2726FU\n"},
        {"first move illegal", "a b c d 1\n7775FU7776FU\na b c d 2\n3334FU\n"},
        {"binary garbage, even lines", std::string("\x01\xff\x00\x80garbage\n\xfe\xfd\x00\x10\x11\x12\n", 18)},
        {"binary garbage, four lines", std::string("\x7f\n\x00\x00\n\x01 2 3 4 1\n\x90\x91\x92\x93\x94\x95\n", 22)},
    };
    for (const Case& c : cases) {
        put("book.bin", oldBook);
        const auto out = makeBook(c.games);
        ASSERT_FALSE(out.empty()) << c.what;
        EXPECT_EQ(out.back(), NothingWritten) << c.what;
        EXPECT_FALSE(contains(out, "book making was done")) << c.what;
        EXPECT_EQ(contents("book.bin"), oldBook) << c.what;
    }
}

// With "OwnBook" on and a book that knows every position the book maker
// searches, the records are the same as with the book off: every score is
// searched (with "nodestime" the searches are equal), none is the untouched
// root value or any other mate-sized score.
TEST_F(BookMaker, SearchesNeverTakeABookMove) {
    const std::string nodes = "setoption name nodestime value 100\n";
    // A book of White's replies: it knows the positions after Black's moves.
    put("white.txt", "a b c d 2\n7776FU3334FU8822UM3122GI\n");
    session(ShortSearches + nodes + "b white.txt\n");
    ASSERT_EQ(book().size(), 2u);
    fs::rename(dir_ / "book.bin", dir_ / "known.bin");

    put("games.txt", "a b c d 1\n7776FU3334FU8822UM3122GI\n");
    std::vector<std::vector<Rec>> books;
    for (const char* own : {"false", "true"}) {
        const auto out = session(ShortSearches + nodes + "setoption name OwnBook value " + own +
                                 "\nsetoption name Book_File value known.bin\nb games.txt\n");
        EXPECT_EQ(countOf(out, "info score "), 0u) << "a book move was played, OwnBook " << own;
        EXPECT_EQ(out.back(), "book making was done");
        books.push_back(book());
        ASSERT_EQ(books.back().size(), 2u) << own;
        for (const Rec& r : books.back()) EXPECT_LT(std::abs(r.score), 32344) << "OwnBook " << own;
    }
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(books[1][i].key, books[0][i].key);
        EXPECT_EQ(books[1][i].move, books[0][i].move);
        EXPECT_EQ(books[1][i].score, books[0][i].score);
    }

    // The option is back as it was: the next search plays from the book.
    const auto out = session(ShortSearches + "setoption name OwnBook value true\nsetoption name Book_File value "
                                             "known.bin\nb games.txt\nposition startpos moves 7g7f\ngo byoyomi 1000\n");
    EXPECT_EQ(countOf(out, "info score "), 1u);
    EXPECT_EQ(out.back().substr(0, 13), "bestmove 3c3d");
}

// A winner's move that mates: the reply has no legal move, so no search runs,
// and the record holds the score of a mate in one for the winner (shown as
// "mate 1"), not the untouched root value 32601 ("mate -1").
TEST_F(BookMaker, MatingMoveIsRecordedAsMateInOne) {
    // Black's dragon ends the game with 2a5a (2151RY).
    const auto out = makeBook(
        "a b c d 1\n1716FU6162KI1615FU8384FU2726FU3334FU2625FU8292HI2524FU2233KA2423TO3315KA1915KY4132KI"
        "2332TO0023FU3231TO5354FU3121TO9394FU2111TO6253KI2823RY5161OU0083KA7172GI2321RY6162OU0061KI6252OU2151RY\n");
    EXPECT_EQ(out.back(), "book making was done");
    EXPECT_TRUE(contains(out, "bestmove resign"));
    int mates = 0;
    for (const Rec& r : book()) {
        EXPECT_LE(std::abs(r.score), 32599) << r.move;
        if (r.move == boardMove(2, 1, 5, 1)) {
            EXPECT_EQ(r.score, 32599);
            ++mates;
        }
    }
    EXPECT_EQ(mates, 1);
}

TEST_F(BookMaker, RepeatedAndTransposedPositions) {
    const uint64_t start = referenceBook::bookKey(StartSfen);
    const uint64_t four = referenceBook::bookKey(AfterFour);
    // The same game twice: one search, count 2.
    auto out = makeBook("a b c d 1\n7776FU\na b c d 1\n7776FU\n");
    EXPECT_EQ(countOf(out, "bestmove "), 1u);
    EXPECT_EQ(triples(book()), (std::vector<Triple>{{start, M7776, 2}}));

    // Two move orders to one position, each game going on differently there:
    // two records under that key, every new pair searched once.
    out = makeBook("a b c d 1\n7776FU3334FU2726FU8384FU2625FU\na b c d 1\n2726FU8384FU7776FU3334FU5756FU\n");
    EXPECT_EQ(countOf(out, "bestmove "), 6u);
    std::vector<Triple> got = triples(book());
    EXPECT_EQ(got.size(), 6u);
    ASSERT_EQ(std::count_if(got.begin(), got.end(), [&](const Triple& t) { return std::get<0>(t) == four; }), 2);
    ASSERT_EQ(std::count_if(got.begin(), got.end(), [&](const Triple& t) { return std::get<0>(t) == start; }), 2);
    for (size_t i = 1; i < got.size(); ++i) EXPECT_LE(std::get<0>(got[i - 1]), std::get<0>(got[i])) << "keys ascending";
    std::sort(got.begin(), got.end());
    EXPECT_TRUE(std::binary_search(got.begin(), got.end(), Triple{four, M2625, 1}));
    EXPECT_TRUE(std::binary_search(got.begin(), got.end(), Triple{four, M5756, 1}));
    EXPECT_TRUE(std::binary_search(got.begin(), got.end(), Triple{start, M7776, 1}));
    EXPECT_TRUE(std::binary_search(got.begin(), got.end(), Triple{start, M2726, 1}));
}

TEST_F(BookMaker, LargestCountFirstAndCountsSaturate) {
    const uint64_t start = referenceBook::bookKey(StartSfen);
    makeBook("a b c d 1\n2726FU\na b c d 1\n7776FU\na b c d 1\n5756FU\na b c d 1\n7776FU\n"
             "a b c d 1\n2726FU\na b c d 1\n7776FU\n");
    EXPECT_EQ(triples(book()), (std::vector<Triple>{{start, M7776, 3}, {start, M2726, 2}, {start, M5756, 1}}));

    std::string games;
    for (int i = 0; i < 65537; ++i) games += "a b c d 1\n7776FU\n";
    const auto out = makeBook(games);
    EXPECT_EQ(countOf(out, "bestmove "), 1u);
    EXPECT_EQ(triples(book()), (std::vector<Triple>{{start, M7776, 65535}}));
}

// The board where the game stopped, then the message; earlier records stay
// and the next game is played.
TEST_F(BookMaker, IllegalMoveEndsOnlyItsGame) {
    const auto out = makeBook("a b c d 1\n7776FU3334FU7776FU2726FU\na b c d 1\n5756FU\n");
    const std::vector<std::string> board = {
        "'  9  8  7  6  5  4  3  2  1",  "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY", "P2 * -HI *  *  *  *  * -KA * ",
        "P3-FU-FU-FU-FU-FU-FU * -FU-FU", "P4 *  *  *  *  *  * -FU *  * ", "P5 *  *  *  *  *  *  *  *  * ",
        "P6 *  * +FU *  *  *  *  *  * ", "P7+FU+FU * +FU+FU+FU+FU+FU+FU", "P8 * +KA *  *  *  *  * +HI * ",
        "P9+KY+KE+GI+KI+OU+KI+GI+KE+KY", "+", "", "key = 1716135216749760508",
        "!!! Illegal move = 7776FU !!!"};
    const auto at = std::search(out.begin(), out.end(), board.begin(), board.end());
    EXPECT_NE(at, out.end()) << "no board and message";
    EXPECT_EQ(out.back(), "book making was done");
    const uint64_t start = referenceBook::bookKey(StartSfen);
    auto got = triples(book());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<Triple>{{start, M5756, 1}, {start, M7776, 1}}));  // sorted by move
}

TEST_F(BookMaker, CrlfLinesGiveTheSameRecords) {
    const std::string lf = "a b c d 1\n7776FU3334FU2726FU\na b c d 2\n5756FU8384FU\n";
    makeBook(lf);
    auto expected = triples(book());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(expected.size(), 3u);
    const uint64_t after5756 =
        referenceBook::bookKey("lnsgkgsnl/1r5b1/ppppppppp/9/9/4P4/PPPP1PPPP/1B5R1/LNSGKGSNL w - 2");
    EXPECT_EQ(std::count(expected.begin(), expected.end(), Triple{after5756, M8384, 1}), 1);

    std::string crlf;
    for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The carriage return left on each moves line is a one-character move text.
    const auto out = makeBook(crlf + "\r\n");
    EXPECT_EQ(countOf(out, "!!! Illegal move = \r !!!"), 2u);
    EXPECT_EQ(out.back(), "book making was done");
    auto got = triples(book());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

TEST_F(BookMaker, TrailingBlankLineStillWritesTheBook) {
    for (const char* ending : {"\n", "\n  \n", "\n\n\n"}) {
        fs::remove(dir_ / "book.bin");
        const auto out = makeBook(std::string("a b c d 1\n7776FU") + ending);
        EXPECT_FALSE(contains(out, "!!! header only !!!")) << '"' << ending << '"';
        EXPECT_EQ(out.back(), "book making was done");
        EXPECT_EQ(fs::file_size(dir_ / "book.bin"), 16u);
    }
}

TEST_F(BookMaker, BookThatCannotBeWrittenIsReportedAndTheOldOneKept) {
    // A folder where the book goes: it cannot be replaced.
    fs::create_directory(dir_ / "book.bin");
    auto out = makeBook("a b c d 1\n7776FU\n");
    EXPECT_EQ(out.back(), "I cannot write book.bin");
    EXPECT_FALSE(contains(out, "book making was done"));
    EXPECT_TRUE(fs::is_directory(dir_ / "book.bin"));
    fs::remove(dir_ / "book.bin");

    // A link at book.bin is replaced by the new book; what it pointed to stays.
    put("elsewhere.bin", "keep me");
    fs::create_symlink("elsewhere.bin", dir_ / "book.bin");
    out = makeBook("a b c d 1\n7776FU\n");
    EXPECT_EQ(out.back(), "book making was done");
    EXPECT_FALSE(fs::is_symlink(dir_ / "book.bin"));
    EXPECT_EQ(book().size(), 1u);
    EXPECT_EQ(contents("elsewhere.bin"), "keep me");

    // Only the old book and the games in the folder: no temporary file left.
    for (const auto& entry : fs::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "book.bin" || name == "games.txt" || name == "elsewhere.bin") << name;
    }
}

TEST_F(BookMaker, ReadOnlyFolderKeepsTheOldBook) {
    makeBook("a b c d 1\n7776FU\n");
    const std::string old = contents("book.bin");
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    if (std::ofstream(dir_ / "probe").is_open()) GTEST_SKIP() << "the folder stays writable for this user";
    const auto out = session(ShortSearches + "b games.txt\n");
    EXPECT_EQ(out.back(), "I cannot write book.bin");
    EXPECT_EQ(contents("book.bin"), old);
}

TEST_F(BookMaker, LoopPositionIsLeftAsItWas) {
    // The last game ends with Black to move; the loop's position, after 7g7f,
    // has White to move, and the search after "b" must be of that position.
    put("games.txt", "a b c d 1\n2726FU8384FU\na b c d 1\n5756FU3334FU5655FU8384FU\n");
    const auto out = session(ShortSearches + "position startpos moves 7g7f\nkey\nb games.txt\nkey\nd\ngo byoyomi 1000\n");
    ASSERT_GE(countOf(out, "bestmove "), 3u);
    EXPECT_EQ(out[0], "5638302659320595477");
    EXPECT_TRUE(contains(out, "P6 *  * +FU *  *  *  *  *  * "));
    const auto done = std::find(out.begin(), out.end(), "book making was done");
    ASSERT_NE(done, out.end());
    EXPECT_EQ(*(done + 1), "5638302659320595477");
    // Every White piece stands on ranks a to c and White has no hand.
    const std::string& last = out.back();
    ASSERT_EQ(last.compare(0, 9, "bestmove "), 0) << last;
    ASSERT_GE(last.size(), 13u);
    EXPECT_TRUE(last[10] >= 'a' && last[10] <= 'c') << last;
}

TEST_F(BookMaker, NewBookIsUsedByTheNextSearch) {
    put("g1.txt", "a b c d 1\n7776FU\n");
    put("g2.txt", "a b c d 1\n2726FU\n");
    const auto out = session(ShortSearches + "b g1.txt\nsetoption name OwnBook value true\nsetoption name Book_File value book.bin\n"
                                     "position startpos\ngo byoyomi 1000\nb g2.txt\nposition startpos\ngo byoyomi 1000\n");
    std::vector<std::string> bookLines, bestmoves;
    for (const std::string& l : out) {
        if (l.compare(0, 11, "info score ") == 0) bookLines.push_back(l);
        if (l.compare(0, 9, "bestmove ") == 0) bestmoves.push_back(l);
    }
    // Book moves come with their stored score and no search.
    ASSERT_EQ(bookLines.size(), 2u) << "output lines: " << out.size();
    EXPECT_EQ(bookLines[0].substr(bookLines[0].size() - 8), " pv 7g7f");
    EXPECT_EQ(bookLines[1].substr(bookLines[1].size() - 8), " pv 2g2f");
    ASSERT_EQ(bestmoves.size(), 4u);
    EXPECT_EQ(bestmoves[1].substr(0, 13), "bestmove 7g7f");
    EXPECT_EQ(bestmoves[3].substr(0, 13), "bestmove 2g2f");
}

TEST_F(BookMaker, EndsAnUnboundedSearchFirst) {
    // Only "stop" or "ponderhit" could end these searches; "b" stops them,
    // their bestmove comes first, then the book maker runs.
    for (const char* go : {"go infinite", "go ponder btime 1000 wtime 1000 byoyomi 1000"}) {
        const auto out = session(ShortSearches + go + "\nb no_such_file.txt\n");
        ASSERT_GE(out.size(), 2u) << go;
        EXPECT_EQ(out.back(), "I cannot open no_such_file.txt") << go;
        EXPECT_EQ(out[out.size() - 2].compare(0, 9, "bestmove "), 0) << go;
        EXPECT_EQ(countOf(out, "bestmove "), 1u) << go;
    }
}

}  // namespace
