/*
 * Drains in-memory text through the line reader and checks which lines come out, how their arrival
 * times run and where reading stops; the command-word split is tested alone at the end.
 */
#include "usi/lineReader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "search/timeManagement.hpp"

namespace {

std::vector<std::string> readAll(std::istream& in) {
    const int64_t before = steadyClockMs();
    USI::LineReader reader(in);
    std::vector<std::string> lines;
    std::string line;
    int64_t arrivedAt = 0, previous = 0;
    while (reader.next(line, arrivedAt)) {
        // `previous` starts at 0, so the first arrival time is really held by `before`, read ahead
        // of the reader's construction.
        EXPECT_GE(arrivedAt, previous);
        EXPECT_GE(arrivedAt, before);
        EXPECT_LE(arrivedAt, steadyClockMs());
        previous = arrivedAt;
        lines.push_back(line);
    }
    return lines;
}

TEST(LineReader, HandsOverEveryLineInOrderUntilTheEnd) {
    std::istringstream in("usi\n\n   \nposition startpos\ngo depth 1");
    EXPECT_EQ(readAll(in), (std::vector<std::string>{"usi", "", "   ", "position startpos", "go depth 1"}));
}

TEST(LineReader, ReadsNothingAfterQuit) {
    std::istringstream in("stop\n  quit now\nusi\n");
    EXPECT_EQ(readAll(in), (std::vector<std::string>{"stop", "  quit now"}));
    // The reader must leave the stream just behind the quit line, so a plain getline still finds
    // the next one.
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "usi");
}

TEST(LineReader, CommandWordIsTheFirstWord) {
    for (const auto& [line, word] : std::vector<std::pair<std::string, std::string>>{
             {"go btime 0", "go"}, {"  \tquit", "quit"}, {"", ""}, {"   ", ""}, {"quitter", "quitter"}})
        EXPECT_EQ(USI::commandWord(line), word) << line;
}

}  // namespace
