// End-to-end USI sessions run against a built engine executable, whose path
// is the first argument.  To add a session, add a row to one of the tables.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/engine.hpp"
#include "e2e/process.hpp"
#include "e2e/session.hpp"
#include "support/scratchDirectory.hpp"

namespace {

enum class Match {
    Exact,    // the whole output is exactly these lines
    InOrder,  // these lines appear in this order, other lines may stand between
};

struct Session {
    const char* name;
    std::vector<std::string> args;  // command-line arguments (none: read stdin)
    std::string input;              // standard input
    Match match;
    std::vector<std::string> lines;
};

void PrintTo(const Session& s, std::ostream* os) { *os << s.name; }

void checkSession(const Session& s) {
    const ProcessResult r = runProcess(g_engine, s.args, s.input);
    ASSERT_FALSE(r.timedOut) << "engine hung; output so far:\n" << r.out;
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const auto out = splitLines(r.out);
    if (s.match == Match::Exact) {
        EXPECT_EQ(out, s.lines) << "output:\n" << r.out;
        return;
    }
    size_t at = 0;
    for (const auto& want : s.lines) {
        while (at < out.size() && out[at] != want) ++at;
        ASSERT_LT(at, out.size()) << "missing line \"" << want << "\" in order; output:\n" << r.out;
        ++at;
    }
}

const std::vector<std::string> UsiReplyHead = {"id name QUELLBRIM 1.24", "id author Quellbrim developers", ""};

class CommandLoop : public ::testing::TestWithParam<Session> {};
TEST_P(CommandLoop, Session) { checkSession(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Loop, CommandLoop,
    ::testing::Values(
        // Arguments form one command; lines on stdin are never read.
        Session{"arguments_run_once", {"isready"}, "usi\n", Match::Exact, {"readyok"}},
        Session{"isready", {}, "isready\n", Match::Exact, {"readyok"}},
        Session{"end_of_input_is_quit", {}, "isready", Match::Exact, {"readyok"}},
        Session{"quit_with_words_quits", {}, "quit now please\nisready\n", Match::Exact, {}},
        Session{"nothing_after_quit", {}, "isready\nquit\nisready\n", Match::Exact, {"readyok"}},
        Session{"empty_and_blank_lines", {}, "\n   \nisready\n", Match::Exact,
                {"unknown command: ", "unknown command:    ", "readyok"}},
        Session{"case_sensitive_and_verbatim", {}, "USI\n  foo bar  \nIsReady\n", Match::Exact,
                {"unknown command: USI", "unknown command:   foo bar  ", "unknown command: IsReady"}},
        Session{"unknown_from_arguments", {"hello", "world"}, "", Match::Exact, {"unknown command: hello world "}},
        Session{"stop_without_search_is_silent", {}, "stop\nponderhit\ngameover x\nisready\n", Match::Exact,
                {"readyok"}},
        // New games, pool resizes and table clears answer nothing and leave the loop running.
        // The clears run on a modest pool: clearing 128 threads' tables commits about 3 GB,
        // several times that under ThreadSanitizer, while the other tests run beside it.
        Session{"new_game_threads_and_clear_hash", {},
                "usinewgame\nsetoption name Threads value 4\nsetoption name Threads value 1\nusinewgame\n"
                "setoption name threads value 128\nsetoption name Threads value 8\nsetoption name Clear_Hash\n"
                "setoption name Threads value 2\nusinewgame\nisready\n",
                Match::Exact, {"readyok"}}),
    [](const ::testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

const std::vector<std::string> StartPositionPrint = {
    "'  9  8  7  6  5  4  3  2  1",
    "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY",
    "P2 * -HI *  *  *  *  * -KA * ",
    "P3-FU-FU-FU-FU-FU-FU-FU-FU-FU",
    "P4 *  *  *  *  *  *  *  *  * ",
    "P5 *  *  *  *  *  *  *  *  * ",
    "P6 *  *  *  *  *  *  *  *  * ",
    "P7+FU+FU+FU+FU+FU+FU+FU+FU+FU",
    "P8 * +KA *  *  *  *  * +HI * ",
    "P9+KY+KE+GI+KI+OU+KI+GI+KE+KY",
    "+",
    "",
    "key = 16732684942872435170",
};

const std::string StartKey = "16732684942872435170";
const std::string AfterPawnMoveKey = "5638302659320595477";  // after 7g7f

class PositionCommands : public ::testing::TestWithParam<Session> {};
TEST_P(PositionCommands, Session) { checkSession(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Board, PositionCommands,
    ::testing::Values(
        Session{"key_at_start", {}, "key\n", Match::Exact, {"16732684942872435170"}},
        Session{"key_from_arguments", {"key"}, "", Match::Exact, {"16732684942872435170"}},
        Session{"d_at_start", {}, "d\n", Match::Exact, StartPositionPrint},
        // The key of a position reached by moves equals that of its SFEN text.
        Session{"move_and_its_sfen_share_a_key", {},
                "position startpos moves 7g7f\nkey\n"
                "position sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 2\nkey\n",
                Match::Exact, {AfterPawnMoveKey, AfterPawnMoveKey}},
        Session{"startpos_moves_then_d", {}, "position startpos moves 7g7f 3c3d 8h2b+\nd\n", Match::Exact,
                {"'  9  8  7  6  5  4  3  2  1", "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY", "P2 * -HI *  *  *  *  * +UM * ",
                 "P3-FU-FU-FU-FU-FU-FU * -FU-FU", "P4 *  *  *  *  *  * -FU *  * ", "P5 *  *  *  *  *  *  *  *  * ",
                 "P6 *  * +FU *  *  *  *  *  * ", "P7+FU+FU * +FU+FU+FU+FU+FU+FU", "P8 *  *  *  *  *  *  * +HI * ",
                 "P9+KY+KE+GI+KI+OU+KI+GI+KE+KY", "P+00KA", "-", "", "key = 1428309654610085119"}},
        Session{"sfen_moves_then_d", {},
                "position sfen lnsgkgsnl/1r5b1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL b - 3 moves 8h2b+ 3a2b "
                "B*4e\nd\n",
                Match::Exact,
                {"'  9  8  7  6  5  4  3  2  1", "P1-KY-KE-GI-KI-OU-KI * -KE-KY", "P2 * -HI *  *  *  *  * -GI * ",
                 "P3-FU-FU-FU-FU-FU-FU * -FU-FU", "P4 *  *  *  *  *  * -FU *  * ", "P5 *  *  *  *  * +KA *  *  * ",
                 "P6 *  * +FU *  *  *  *  *  * ", "P7+FU+FU * +FU+FU+FU+FU+FU+FU", "P8 *  *  *  *  *  *  * +HI * ",
                 "P9+KY+KE+GI+KI+OU+KI+GI+KE+KY", "P-00KA", "-", "", "key = 4439108966842133695"}},
        Session{"illegal_move_ends_the_list", {}, "position startpos moves 7g7f 7g7f 3c3d\nkey\n", Match::Exact,
                {AfterPawnMoveKey}},
        Session{"refused_sfen_keeps_the_position", {},
                "position startpos moves 7g7f\nposition sfen garbage moves 3c3d\nkey\n", Match::Exact,
                {"incorrect SFEN string : garbage ", AfterPawnMoveKey}},
        // Texts that parse but describe no playable position are refused too,
        // their moves are not played, and the engine serves on the old position.
        Session{"impossible_sfen_keeps_the_position", {},
                "position startpos moves 7g7f\n"
                "position sfen 9/9/9/9/9/9/9/9/9 b - 1 moves 3c3d\nkey\n"
                "position sfen 4k4/4R4/9/9/9/9/9/9/4K4 b - 1\nkey\n"
                "position sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b K 1\nkey\n"
                "position sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b P 1\nkey\n"
                "position sfen 4k4/9/9/9/9/9/9/9/4K4 b 40p 1\nkey\nposition startpos moves 7g7f 3c3d\nd\n",
                Match::Exact,
                {"incorrect SFEN string : 9/9/9/9/9/9/9/9/9 b - 1 ", AfterPawnMoveKey,
                 "incorrect SFEN string : 4k4/4R4/9/9/9/9/9/9/4K4 b - 1 ", AfterPawnMoveKey,
                 "incorrect SFEN string : lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b K 1 ",
                 AfterPawnMoveKey,
                 "incorrect SFEN string : lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b P 1 ",
                 AfterPawnMoveKey, "incorrect SFEN string : 4k4/9/9/9/9/9/9/9/4K4 b 40p 1 ", AfterPawnMoveKey,
                 "'  9  8  7  6  5  4  3  2  1", "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY", "P2 * -HI *  *  *  *  * -KA * ",
                 "P3-FU-FU-FU-FU-FU-FU * -FU-FU", "P4 *  *  *  *  *  * -FU *  * ", "P5 *  *  *  *  *  *  *  *  * ",
                 "P6 *  * +FU *  *  *  *  *  * ", "P7+FU+FU * +FU+FU+FU+FU+FU+FU", "P8 * +KA *  *  *  *  * +HI * ",
                 "P9+KY+KE+GI+KI+OU+KI+GI+KE+KY", "+", "", "key = 1716135216749760508"}},
        Session{"garbage_move_texts", {},
                "position startpos moves K*5e\nkey\nposition startpos moves 0055OU 7g7f\nkey\n"
                "position startpos moves 7g7f+ 7g7f\nkey\nposition startpos moves \x01\xff 99999 P* ++++ 7g7f\nkey\n"
                "position startpos 7g7f 3c3d\nkey\nposition\nposition bogus 7g7f\nkey\n",
                Match::Exact, std::vector<std::string>(6, StartKey)},
        Session{"position_from_arguments", {"position", "startpos", "moves", "7g7f"}, "", Match::Exact, {}},
        // "t": the mating move in CSA text, one line, "None" without one.
        Session{"t_at_start", {"t"}, "", Match::Exact, {"None"}},
        Session{"t_drop_and_board_move", {},
                "position sfen 4k4/9/4P4/9/9/9/9/9/4K4 b G 1\nt\n"
                "position sfen 4k4/9/4PG3/9/9/9/9/9/4K4 b - 1\nt\n"
                "position sfen 4k4/9/9/9/9/9/3gp4/9/4K4 w - 1\nt\n",
                Match::Exact, {"0052KI", "4352KI", "6758KI"}},
        Session{"t_undefended_drop", {}, "position sfen 4k4/9/9/9/9/9/9/9/4K4 b G 1\nt\n", Match::Exact, {"None"}},
        Session{"t_after_moves", {}, "position sfen 3k5/9/4P4/9/9/9/9/9/4K4 w G 1 moves 6a5a\nt\n", Match::Exact,
                {"0052KI"}}),
    [](const ::testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

// The move-generation speed test: the board, two timing lines that vary from
// run to run, the length of the list and the list in CSA text.
const std::string StartPositionMovesCSA =
    "1716FU, 2726FU, 3736FU, 4746FU, 5756FU, 6766FU, 7776FU, 8786FU, 9796FU, 1918KY, 9998KY, 3938GI, 3948GI, "
    "7968GI, 7978GI, 2818HI, 2838HI, 2848HI, 2858HI, 2868HI, 2878HI, 4938KI, 4948KI, 4958KI, 6958KI, 6968KI, "
    "6978KI, 5948OU, 5958OU, 5968OU, ";

class SpeedTest : public ::testing::TestWithParam<Session> {};
TEST_P(SpeedTest, Session) { checkSession(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    MoveGeneration, SpeedTest,
    ::testing::Values(
        // In check only the evasions are timed: king moves, the gold onto the
        // rook's line, then drops between rook and king.
        Session{"s_in_check", {}, "position sfen 8k/9/9/9/4r4/5G3/9/4K4/9 b SP 1\ns\n", Match::InOrder,
                {"P5 *  *  *  * -HI *  *  *  * ", "P+00FU", "P+00GI", "num of moves = 12",
                 "5847OU, 5848OU, 5849OU, 5867OU, 5868OU, 5869OU, 4655KI, 4656KI, 0056FU, 0057FU, 0056GI, 0057GI, "}}),
    [](const ::testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

// Whether line is prefix, a decimal number and suffix.
bool isNumberLine(const std::string& line, const std::string& prefix, const std::string& suffix) {
    if (line.size() <= prefix.size() + suffix.size() || line.compare(0, prefix.size(), prefix) != 0 ||
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string number = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    return number.find_first_not_of("0123456789") == std::string::npos;
}

// The whole reply: the timing lines have their fixed words around a number,
// and the rate line appears exactly when the elapsed time is not 0.
TEST(SpeedTestReply, TimingLines) {
    const ProcessResult r = runProcess(g_engine, {"s"}, "");
    ASSERT_FALSE(r.timedOut);
    const auto out = splitLines(r.out);
    ASSERT_GE(out.size(), StartPositionPrint.size() + 3);
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + StartPositionPrint.size()), StartPositionPrint);
    std::vector<std::string> rest(out.begin() + StartPositionPrint.size(), out.end());
    ASSERT_TRUE(isNumberLine(rest[0], "elapsed = ", " [msec]")) << rest[0];
    const bool instant = rest[0] == "elapsed = 0 [msec]";
    if (!instant) {
        EXPECT_TRUE(isNumberLine(rest[1], "times/s = ", " [times/sec]")) << rest[1];
        rest.erase(rest.begin() + 1);
    }
    EXPECT_EQ(std::vector<std::string>(rest.begin() + 1, rest.end()),
              (std::vector<std::string>{"num of moves = 30", StartPositionMovesCSA}));
}

// The identification reply: head, one empty line, every option in
// case-insensitive name order with its default, usiok.
std::vector<std::string> usiReply() {
    const unsigned hw = std::thread::hardware_concurrency();
    const std::string threads = std::to_string(hw > 0 ? hw : 1u);
    std::vector<std::string> lines = UsiReplyHead;
    for (const char* l : {
             "option name Best_Book_Move type check default false",
             "option name Book_File type string default book/20150503/book.bin",
             "option name Byoyomi_Margin type spin default 0 min 0 max 2147483647",
             "option name Clear_Hash type button",
             "option name Contempt type spin default 0 min -100 max 100",
             "option name Eval_Dir type string default 20161007",
             "option name Inc_Margin type spin default 3000 min 0 max 2147483647",
             "option name Max_Book_Ply type spin default 256 min 0 max 256",
             "option name Min_Book_Ply type spin default 256 min 0 max 256",
             "option name Min_Book_Score type spin default -180 min -32601 max 32601",
             "option name Minimum_Thinking_Time type spin default 10 min 0 max 2147483647",
             "option name Move_Overhead type spin default 30 min 0 max 5000",
             "option name MultiPV type spin default 1 min 1 max 594",
             "option name nodestime type spin default 0 min 0 max 10000",
             "option name OwnBook type check default false",
             "option name PvInterval type spin default 100 min 0 max 10000",
             "option name Skill_Level type spin default 20 min 0 max 20",
             "option name Slow_Mover type spin default 89 min 10 max 1000",
         })
        lines.push_back(l);
    lines.push_back("option name Threads type spin default " + threads + " min 1 max 128");
    lines.push_back("option name USI_Hash type spin default 64 min 1 max 1048576");
    lines.push_back("option name USI_Ponder type check default false");
    lines.push_back("usiok");
    return lines;
}

TEST(UsiReply, ExactWithEveryOption) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"usi"}}) {
        const ProcessResult r = runProcess(g_engine, args, "usi\n");
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(splitLines(r.out), usiReply()) << "output:\n" << r.out;
    }
}

// "setoption": complaints for unknown names only, refusals are silent, and
// the listing keeps the defaults whatever was set.
class SetOption : public ::testing::TestWithParam<Session> {};
TEST_P(SetOption, Session) { checkSession(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Options, SetOption,
    ::testing::Values(
        Session{"name_in_any_case", {}, "setoption name usi_hash value 128\nsetoption name MULTIPV value 3\nisready\n",
                Match::Exact, {"readyok"}},
        Session{"refused_values_are_silent", {},
                "setoption name USI_Hash value 0\nsetoption name USI_Hash value 1048577\n"
                "setoption name USI_Hash value 4294967360\nsetoption name OwnBook value True\n"
                "setoption name OwnBook\nsetoption name Book_File\nsetoption name Contempt value -101\nisready\n",
                Match::Exact, {"readyok"}},
        Session{"button_with_and_without_value", {},
                "setoption name Clear_Hash\nsetoption name Clear_Hash value now please\nisready\n", Match::Exact,
                {"readyok"}},
        Session{"two_word_value_and_trailing_letters", {},
                "setoption name Book_File value my  book.bin\nsetoption name Byoyomi_Margin value 250ms\nisready\n",
                Match::Exact, {"readyok"}},
        Session{"any_word_in_place_of_name", {}, "setoption xyz OwnBook value true\nisready\n", Match::Exact,
                {"readyok"}},
        Session{"unknown_names", {},
                "setoption name NoSuch value 1\nsetoption name   Two   Words   value 1\nsetoption\n"
                "setoption name\nsetoption name USI_Hashx value 8\n",
                Match::Exact,
                {"No such option: NoSuch", "No such option: Two Words", "No such option: ", "No such option: ",
                 "No such option: USI_Hashx"}},
        Session{"eval_dir_missing_is_silent", {}, "setoption name Eval_Dir value no/such/dir\nisready\n",
                Match::Exact, {"readyok"}},
        Session{"from_arguments", {"setoption", "name", "Nope", "value", "1"}, "", Match::Exact,
                {"No such option: Nope"}}),
    [](const ::testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

TEST(SetOption, ListingKeepsDefaults) {
    const ProcessResult r = runProcess(g_engine, {},
                                       "setoption name USI_Hash value 256\nsetoption name Threads value 2\n"
                                       "setoption name OwnBook value true\nsetoption name Book_File value x y\n"
                                       "setoption name Eval_Dir value elsewhere\nusi\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(splitLines(r.out), usiReply()) << "output:\n" << r.out;
}

// A FIFO where an evaluation file should be is a missing file: neither the
// option's load nor "isready" waits for a writer, and "quit" ends the engine
// as usual.  The session's time limit turns a hang into a failure.
TEST(SpecialFiles, FifoInTheEvaluationFolder) {
    const ScratchDirectory scratch("e2e_fifo");
    ASSERT_FALSE(scratch.path().empty());
    const std::string dir = scratch.path().string();
    ASSERT_EQ(mkfifo((dir + "/KPP_synthesized.bin").c_str(), 0600), 0);
    const ProcessResult r =
        runProcess(g_engine, {}, "setoption name Eval_Dir value " + dir + "\nisready\nquit\n", 20.0);
    ASSERT_FALSE(r.timedOut) << "engine hung on the FIFO; output so far:\n" << r.out;
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(splitLines(r.out), std::vector<std::string>{"readyok"});
}

// A FIFO named "benchmark.sfen" is a missing file: "bench" prints nothing and
// returns, the engine serves on and "quit" ends it.
TEST(SpecialFiles, FifoAsTheBenchmarkFile) {
    const ScratchDirectory scratch("e2e_bench_fifo");
    ASSERT_FALSE(scratch.path().empty());
    ASSERT_EQ(mkfifo((scratch.path() / "benchmark.sfen").c_str(), 0600), 0);
    const ProcessResult r = runProcess(g_engine, {}, "bench\nisready\nquit\n", 20.0, scratch.path().string());
    ASSERT_FALSE(r.timedOut) << "engine hung on the FIFO; output so far:\n" << r.out;
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(splitLines(r.out), std::vector<std::string>{"readyok"});
}

// Writes a file of `size` zero bytes with `bytes` at `offset` (sparse where the
// system allows).
void writeSparse(const std::filesystem::path& path, uint64_t size, uint64_t offset, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    if (size > 0) {
        f.seekp(static_cast<std::streamoff>(size - 1));
        f.put('\0');
    }
    f.seekp(static_cast<std::streamoff>(offset));
    f << bytes;
}

// Only a search's lines of depth d, without the times that vary from run to run.
std::vector<std::string> depthLines(const std::vector<std::string>& lines, int d) {
    const std::regex depth("info depth " + std::to_string(d) + " .*( score .* nodes [0-9]+) nps .*( pv .*)");
    std::vector<std::string> out;
    std::smatch m;
    for (const std::string& l : lines)
        if (std::regex_match(l, m, depth)) out.push_back(m[1].str() + m[2].str());
    return out;
}

// Runs the commands, one "go" at a time until its bestmove, then quits.
std::vector<std::string> searchSessions(const std::vector<std::string>& commands) {
    EngineSession e(g_engine);
    for (const std::string& c : commands) {
        e.send(c);
        if (c.rfind("go ", 0) == 0) {
            EXPECT_TRUE(e.waitForPrefix("bestmove ", 120)) << c << ":\n" << e.transcript() << e.errors();
        }
    }
    e.send("quit");
    EXPECT_EQ(e.waitExit(60), 0) << e.errors();
    EXPECT_EQ(e.errors(), "");
    return e.texts();
}

// Evaluation files whose values lie far beyond any score (every KK byte
// 0x40, about 33 million pawns) with empty KPP and KKP files: the search runs
// its aspiration windows from depth 5 on without overflow (the sanitizer
// builds stop on one) and reports ordinary scores.
TEST(SpecialFiles, EvaluationValuesBeyondEveryScore) {
    const ScratchDirectory scratch("e2e_eval_extreme");
    ASSERT_FALSE(scratch.path().empty());
    writeSparse(scratch.path() / "KK_synthesized.bin", 0, 0, std::string(52488, '\x40'));
    writeSparse(scratch.path() / "KPP_synthesized.bin", 0, 0, "");
    writeSparse(scratch.path() / "KKP_synthesized.bin", 0, 0, "");
    for (const char* position : {"startpos", "startpos moves 7g7f"}) {
        const auto lines = searchSessions({"setoption name Threads value 1", "setoption name USI_Hash value 16",
                                           "setoption name PvInterval value 0", "setoption name Eval_Dir value " + scratch.path().string(), "isready",
                                           std::string("position ") + position, "go depth 8"});
        for (const std::string& l : lines) EXPECT_EQ(l.find(" score mate "), std::string::npos) << l;
    }
}

// A folder without the files after one with them: the engine plays exactly
// as a fresh one, node for node, also when it searched with the old tables
// first (a GUI's "usinewgame" empties the table; nothing may keep their sums).
TEST(SpecialFiles, FolderWithoutFilesPlaysAsAFreshEngine) {
    const ScratchDirectory withFiles("e2e_eval_a"), without("e2e_eval_none");
    ASSERT_FALSE(withFiles.path().empty() || without.path().empty());
    // One KKP row, the one of the start position's kings (5i, 5a), with values
    // of a few pawns; empty KPP and KK files.
    constexpr uint64_t Row = (44 * 81 + 36) * 1548 * 8;
    std::string row;
    for (uint32_t f = 0; f < 1548; ++f) {
        const int32_t board = static_cast<int32_t>((f * 7919) % 4001) * 16 - 32000;
        const int32_t turn = static_cast<int32_t>((f * 104729) % 801) - 400;
        for (int32_t v : {board, turn})
            for (int i = 0; i < 4; ++i) row += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    }
    writeSparse(withFiles.path() / "KKP_synthesized.bin", 81251424, Row, row);
    writeSparse(withFiles.path() / "KPP_synthesized.bin", 0, 0, "");
    writeSparse(withFiles.path() / "KK_synthesized.bin", 0, 0, "");

    const std::vector<std::string> setup = {"setoption name Threads value 1", "setoption name USI_Hash value 16",
                                            "setoption name PvInterval value 0"};
    const std::vector<std::string> search = {"usinewgame", "position startpos", "go depth 3", "position startpos moves 2g2f",
                                             "go depth 3"};
    auto session = [&](std::vector<std::string> before) {
        std::vector<std::string> commands = setup;
        commands.insert(commands.end(), before.begin(), before.end());
        commands.insert(commands.end(), search.begin(), search.end());
        const auto lines = searchSessions(commands);
        // The last two searches' final lines (below depth 4 every line is printed).
        const auto at3 = depthLines(lines, 3);
        return std::vector<std::string>(at3.end() - std::min<std::ptrdiff_t>(2, at3.size()), at3.end());
    };
    const auto fresh = session({"isready"});
    ASSERT_EQ(fresh.size(), 2u);
    const auto loaded = session({"setoption name Eval_Dir value " + withFiles.path().string(), "isready"});
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_NE(loaded, fresh) << "the files change nothing; the test shows nothing";
    const std::string a = withFiles.path().string(), none = without.path().string();
    for (const std::vector<std::string>& before :
         {std::vector<std::string>{"setoption name Eval_Dir value " + a, "setoption name Eval_Dir value " + none},
          std::vector<std::string>{"setoption name Eval_Dir value " + a, "isready", "position startpos",
                                   "go depth 3", "setoption name Eval_Dir value " + none, "isready"}})
        EXPECT_EQ(session(before), fresh) << before.back();
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ENGINE_E2E_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ENGINE_E2E_UNDER_SANITIZER 1
#endif
#endif

// The program's path as the shell would find it, or "".
std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(at, end - at)) / name;
        if (end > at && access(candidate.c_str(), X_OK) == 0) return candidate.string();
        at = end + 1;
    }
    return "";
}

// Under an address-space limit the search threads' memory runs out, at
// start-up or when "Threads" grows: the engine says so on standard error and
// ends with status 1, as for a table that cannot be allocated, never with an
// abort.
TEST(Memory, OutOfMemoryForThreadsIsAClearExit) {
#ifdef ENGINE_E2E_UNDER_SANITIZER
    GTEST_SKIP() << "the sanitizers' shadow memory needs far more address space";
#endif
    const std::string prlimit = onPath("prlimit");
    if (prlimit.empty()) GTEST_SKIP() << "no prlimit";
    const std::regex message("(Failed to allocate [0-9]+MB for search thread\\.|"
                             "Error: could not create a search thread: .*)\n");
    // 1.6 GB: start-up already fails with a pool of a dozen threads or more;
    // 4 GB: start-up with up to about 60 threads passes, 128 threads do not fit.
    for (const char* limit : {"--as=1638400000", "--as=4294967296"}) {
        const ProcessResult r = runProcess(prlimit, {limit, g_engine}, "setoption name Threads value 128\nisready\n", 60.0);
        ASSERT_FALSE(r.timedOut) << limit;
        EXPECT_EQ(r.exitStatus, 1) << limit << ": " << r.err;
        EXPECT_TRUE(std::regex_match(r.err, message)) << limit << ": " << r.err;
        EXPECT_EQ(r.out, "") << limit;
    }
}

}  // namespace
