/*
 * A reader thread stamps lines and queues them at the back, while the command loop takes them from
 * the front. One mutex guards the queue and the end flag together, and a condition variable wakes
 * the loop when either changes.
 */
#include "usi/lineReader.hpp"

#include <sstream>
#include <utility>

#include "search/timeManagement.hpp"

namespace USI {

std::string commandWord(const std::string& line) {
    std::istringstream ss(line);
    std::string word;
    ss >> word;
    return word;
}

// The thread is the last member declared, so the mutex, queue and flag exist before it touches
// them.
LineReader::LineReader(std::istream& in) : thread_([this, &in] { run(in); }) {}

LineReader::~LineReader() { thread_.join(); }

void LineReader::run(std::istream& in) {
    for (;;) {
        std::string line;
        const bool got = static_cast<bool>(std::getline(in, line));
        const int64_t now = steadyClockMs();
        // Nothing is read after "quit": the loop ends there, and the reader
        // must not wait for input that may never come.
        const bool last = !got || commandWord(line) == "quit";
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (got) lines_.push_back({std::move(line), now});
            ended_ = last;
        }
        arrived_.notify_one();
        if (last) return;
    }
}

bool LineReader::next(std::string& line, int64_t& arrivedAt) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait(lock, [this] { return !lines_.empty() || ended_; });
    // Lines still queued go out before the end is reported, so "quit" itself reaches the loop.
    if (lines_.empty()) return false;
    line = std::move(lines_.front().text);
    arrivedAt = lines_.front().arrivedAt;
    lines_.pop_front();
    return true;
}

}  // namespace USI
