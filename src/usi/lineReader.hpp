#pragma once

// Standard input read on a thread of its own, each line stamped with the
// time it arrived.  A GUI starts its clock when it writes "go"; when the
// command loop is still busy with an earlier command ("usinewgame" clearing a
// large table), the search is timed from the arrival, not from the moment the
// loop gets to it.  Lines are handed over in the order they came.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <istream>
#include <mutex>
#include <string>
#include <thread>

namespace USI {

// The first blank-separated word of a line, empty when it has none.
std::string commandWord(const std::string& line);

class LineReader {
public:
    // Starts reading the stream.  Reading ends after a line whose command
    // word is "quit", or at the end of the input.
    explicit LineReader(std::istream& in);
    // Waits for the reading to end: call it only once "quit" or the end of
    // the input has been handed over.
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line and its arrival on the steady clock (ms); false at the
    // end of the input.
    bool next(std::string& line, int64_t& arrivedAt);

private:
    struct Received {
        std::string text;
        int64_t arrivedAt;
    };
    void run(std::istream& in);

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Received> lines_;  // under mutex_
    bool ended_ = false;          // under mutex_: no line follows those queued
    std::thread thread_;
};

}  // namespace USI
