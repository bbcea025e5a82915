#pragma once

// A live USI session with an engine process: commands are sent one at a
// time and the replies are awaited with timeouts, so a test can send "stop"
// or "ponderhit" in the middle of a search and time the answers.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class EngineSession {
public:
    using Clock = std::chrono::steady_clock;
    struct Line {
        std::string text;
        Clock::time_point at;  // when it was read
    };

    EngineSession(const std::string& program, const std::vector<std::string>& args = {});
    ~EngineSession();  // kills the engine if it still runs
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    void send(const std::string& line);
    // Reads until a line satisfies pred; false when the time runs out or the
    // output ends first.  Every line read is kept.
    bool waitFor(const std::function<bool(const std::string&)>& pred, double seconds);
    bool waitForPrefix(const std::string& prefix, double seconds);
    // Reads whatever arrives during the given time.
    void collect(double seconds);
    void closeInput();

    // Linux: asks for a capacity of the pipe the engine writes its standard
    // output to (the kernel rounds it up to whole pages) and returns the
    // capacity the pipe has, -1 when it could not be set.  A small pipe that
    // the session leaves unread plays a GUI that is slow to read: the
    // engine's writes block once it is full.
    int setOutputCapacity(int bytes);
    // The bytes of standard output the engine has written and the session
    // has not read yet (-1 once the output has ended).
    int unreadOutput() const;
    // Linux: waits, without reading the output, until the engine has been
    // at rest for `interval` seconds: it wrote nothing, and each thread slept
    // throughout or ran throughout without waiting, while either every thread
    // slept or one slept in a write to the full output pipe (so the output
    // cannot move on until the session reads it or sends a command).  False
    // when the time runs out or the engine has exited.
    bool waitUntilSettled(double seconds, double interval = 0.01);
    // Waits for the engine to exit, reading the rest of its output: its exit
    // status, -1 when a signal ended it, -2 when it had to be killed.
    int waitExit(double seconds);
    // After waitExit: the signal that ended the engine, 0 when it exited.
    int exitSignal() const;

    const std::vector<Line>& lines() const { return lines_; }
    std::vector<std::string> texts() const;
    std::string transcript() const;
    const std::string& errors() const { return err_; }

private:
    // Reads what is available within the time; false once the output ended.
    bool pump(Clock::time_point deadline, const std::function<bool(const std::string&)>& pred, bool& matched);

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, errFd_ = -1;
    std::string partial_, err_;
    std::vector<Line> lines_;
    size_t checked_ = 0;  // lines already offered to a waitFor
    bool exited_ = false;
    int status_ = 0;
};
