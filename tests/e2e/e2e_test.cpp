// End-to-end USI sessions run against a built engine executable, whose path
// is the first argument.  To add a session, add a row to one of the tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/process.hpp"

namespace {

std::string g_engine;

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
        Session{"usi_from_stdin", {}, "usi\nquit\n", Match::InOrder,
                {"id name QUELLBRIM 1.24", "id author Quellbrim developers", "", "usiok"}},
        Session{"usi_from_arguments", {"usi"}, "", Match::InOrder,
                {"id name QUELLBRIM 1.24", "id author Quellbrim developers", "", "usiok"}},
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
                {"readyok"}}),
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

class PositionCommands : public ::testing::TestWithParam<Session> {};
TEST_P(PositionCommands, Session) { checkSession(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Board, PositionCommands,
    ::testing::Values(
        Session{"key_at_start", {}, "key\n", Match::Exact, {"16732684942872435170"}},
        Session{"key_from_arguments", {"key"}, "", Match::Exact, {"16732684942872435170"}},
        Session{"d_at_start", {}, "d\n", Match::Exact, StartPositionPrint}),
    [](const ::testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

// The identification reply: head, options (later), usiok, and exactly one empty line.
TEST(UsiReply, HeadAndTail) {
    const ProcessResult r = runProcess(g_engine, {}, "usi\n");
    ASSERT_FALSE(r.timedOut);
    const auto out = splitLines(r.out);
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 3), UsiReplyHead);
    EXPECT_EQ(out.back(), "usiok");
    int empty = 0;
    for (const auto& l : out) empty += l.empty();
    EXPECT_EQ(empty, 1);
    for (size_t i = 3; i + 1 < out.size(); ++i) EXPECT_EQ(out[i].rfind("option name ", 0), 0u) << out[i];
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: %s <engine-executable>\n", argv[0]);
        return 2;
    }
    g_engine = argv[1];
    return RUN_ALL_TESTS();
}
