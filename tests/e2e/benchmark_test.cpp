// "bench": every line of "benchmark.sfen" in the working folder is echoed,
// set and searched with "byoyomi 10000"; here the margin cuts each search to
// 100 ms.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/engine.hpp"
#include "e2e/process.hpp"
#include "support/referenceBookKey.hpp"
#include "support/scratchDirectory.hpp"

namespace {

namespace fs = std::filesystem;

// The margin is subtracted from the byoyomi, so 10000 - 9900 leaves 100 ms per search. It has to
// be sent before the bench command.
const std::string ShortSearches = "setoption name Byoyomi_Margin value 9900\n";
// Black mates with G*5b and nothing else mates at once.
const std::string MateLine = "sfen 4k4/9/4P4/9/9/9/9/9/4K4 b G 1";

class Benchmark : public ::testing::Test {
protected:
    // The temporary stream is closed at the end of the statement, so the text is completely
    // written before an engine is started.
    void putPositions(const std::string& text) const { std::ofstream(dir_ / "benchmark.sfen") << text; }

    std::vector<std::string> run(const std::vector<std::string>& args, const std::string& input) const {
        // The engine runs with the scratch folder as its working folder, which is where it looks
        // for the benchmark and book files. The limit of 120 seconds turns a hanging engine into a
        // failed test.
        const ProcessResult r = runProcess(g_engine, args, input, 120.0, dir_.string());
        EXPECT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return splitLines(r.out);
    }

    // Has to stay above dir_, which is initialised from it: members are built in the order of
    // their declaration.
    ScratchDirectory scratch_{"benchmark_e2e_"};
    const fs::path dir_ = scratch_.path();
};

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The output cut at each echoed line: what each position's search printed.
std::vector<std::vector<std::string>> searchesAfter(const std::vector<std::string>& out,
                                                    const std::vector<std::string>& echoes) {
    std::vector<std::vector<std::string>> parts;
    // The position in the output is kept from one echo to the next, so the echoes have to appear
    // in the given order and equal lines are matched one after another.
    size_t at = 0;
    for (const std::string& echo : echoes) {
        while (at < out.size() && out[at] != echo) ++at;
        EXPECT_LT(at, out.size()) << "no echo of \"" << echo << "\"";
        // A missing echo ends the cut early with fewer parts, so callers check the number of parts
        // before they index into them.
        if (at == out.size()) return parts;
        parts.emplace_back();
        // The test looks at the line before the current one, so the bestmove line itself is still
        // stored and ends the part. Lines after it are skipped while looking for the next echo.
        for (++at; at < out.size() && !startsWith(out[at - 1], "bestmove "); ++at) parts.back().push_back(out[at]);
    }
    return parts;
}

TEST_F(Benchmark, EachLineEchoedThenSearchedInOrder) {
    const std::vector<std::string> lines = {"startpos", MateLine, "startpos moves 7g7f"};
    putPositions(lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n");
    // A book that knows the start position: "bench" turns the book off, and it stays off.
    std::string record;
    const uint64_t key = referenceBook::bookKey("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    // The key is written byte by byte with the lowest byte first, which does not depend on the
    // byte order of the machine.
    for (int i = 0; i < 8; ++i) record += static_cast<char>(key >> (8 * i));
    // The length is given because the text contains zero bytes, at which a plain string
    // constructor would stop. With the key this makes a record of 16 bytes.
    record += std::string("\x3b\x1e\x01\x00\x00\x00\x00\x00", 8);  // 7g7f, count 1, score 0
    std::ofstream(dir_ / "book.bin", std::ios::binary) << record;
    const auto out = run({}, ShortSearches + "setoption name OwnBook value true\nsetoption name Book_File value book.bin\n"
                                     "bench\nposition startpos\ngo byoyomi 10000\n");
    // Three searches belong to the benchmark and the fourth to the go command after it. That last
    // one starts from the position in the book, so it shows whether the book stayed off.
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return startsWith(l, "bestmove "); }),
              4);
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return startsWith(l, "info score "); }),
              0)
        << "a book move was played";
    const auto parts = searchesAfter(out, lines);
    ASSERT_EQ(parts.size(), 3u);
    for (size_t i = 0; i < parts.size(); ++i) {
        const auto& p = parts[i];
        // Five lines are the least that keeps the four checked by index apart from the closing
        // bestmove.
        ASSERT_GE(p.size(), 5u) << lines[i];
        EXPECT_EQ(p[0], "info string optimum_search_time = 100") << lines[i];
        EXPECT_EQ(p[1], "info string maximum_search_time = 100") << lines[i];
        EXPECT_EQ(p[2], "info string book_ply 256") << lines[i];
        EXPECT_TRUE(startsWith(p[3], "info depth ")) << p[3];
        EXPECT_TRUE(startsWith(p.back(), "bestmove ")) << lines[i];
    }
    EXPECT_TRUE(startsWith(parts[1].back(), "bestmove G*5b")) << parts[1].back();
}

// The mating move tells the positions apart: G*5b after the empty line shows that the earlier
// position was kept, and another move after startpos shows that it was replaced.
TEST_F(Benchmark, EmptyLineSearchesThePreviousPositionAgain) {
    putPositions(MateLine + "\n\nstartpos\n");
    const auto out = run({}, ShortSearches + "bench\n");
    const auto parts = searchesAfter(out, {MateLine, "", "startpos"});
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_TRUE(startsWith(parts[0].back(), "bestmove G*5b")) << parts[0].back();
    EXPECT_TRUE(startsWith(parts[1].back(), "bestmove G*5b")) << parts[1].back();
    EXPECT_FALSE(startsWith(parts[2].back(), "bestmove G*5b")) << parts[2].back();
}

TEST_F(Benchmark, MissingFilePrintsNothingAndTheEngineServesOn) {
    // The whole output is compared, so an error message or a stray bestmove would fail the test as
    // well.
    EXPECT_EQ(run({}, ShortSearches + "bench\nisready\n"), (std::vector<std::string>{"readyok"}));
}

TEST_F(Benchmark, FromTheCommandLine) {
    // No margin can be set first, so the one position is mated: answered
    // at once, without its ten-second search.
    const std::string mated = "sfen 4k4/9/9/9/9/9/4p4/4g4/4K4 b - 1";
    putPositions(mated + "\n");
    // With bench as an argument the engine needs no input and has to end by itself, since run also
    // checks the exit status.
    const auto out = run({"bench"}, "");
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], mated);
    EXPECT_EQ(out.back(), "bestmove resign");
}

TEST_F(Benchmark, EndsAnUnboundedSearchFirst) {
    putPositions(MateLine + "\n");
    // Neither search ends on its own, so the bestmove counted before the echo can come only from
    // bench stopping it. If bench waited instead, the run would hit its time limit.
    for (const char* go : {"go infinite", "go ponder btime 1000 wtime 1000 byoyomi 1000"}) {
        const auto out = run({}, ShortSearches + "position startpos\n" + go + "\nbench\n");
        const auto echo = std::find(out.begin(), out.end(), MateLine);
        ASSERT_NE(echo, out.end()) << go;
        // The stopped search's bestmove, then the benchmark's one search.
        EXPECT_EQ(std::count_if(out.begin(), echo, [](const std::string& l) { return startsWith(l, "bestmove "); }), 1)
            << go;
        EXPECT_TRUE(startsWith(out.back(), "bestmove G*5b")) << out.back();
    }
}

}  // namespace
