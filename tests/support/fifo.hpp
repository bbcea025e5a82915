#pragma once

// Named pipes for tests of code that must never wait on one.  Opening a FIFO
// for reading blocks until a writer comes; finishesWithin releases such a
// reader after the time limit, so a hang fails the test instead of stalling
// the whole run.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

inline bool makeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

// Runs f on its own thread; true when it returned within `seconds`.  Past the
// limit, the writing end of the FIFO is opened and closed until f returns, so
// a reader stuck in open (or read) sees end of file.
template <typename F>
bool finishesWithin(double seconds, const std::string& fifo, F&& f) {
    std::future<void> done = std::async(std::launch::async, std::forward<F>(f));
    if (done.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready) {
        done.get();
        return true;
    }
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // fails while no reader waits
        if (fd >= 0) ::close(fd);
    }
    done.get();
    return false;
}
