#pragma once

// Our layer over the platform thread call.  Search threads recurse deeply and
// every node frame holds whole move lists, so they get an explicit stack size
// instead of the platform default.

#include <cstddef>
#include <pthread.h>

// Measured frames (g++ 12, -O3, and about the same under the sanitizers):
// an alpha-beta node about 6.5 KB (its move picker holds a 594-entry list), a
// quiescence node about 6 KB, the iterative-deepening driver about 11 KB.
// 128 plies with up to four frames per ply (re-entered nodes, a quiescence
// call at the same ply) need about 3.5 MB; 16 MiB leaves a fourfold margin.
// Only the pages a search touches are ever committed.
constexpr size_t SearchThreadStackSize = size_t(16) << 20;

class NativeThread {
public:
    using Body = void (*)(void*);

    NativeThread() = default;
    NativeThread(const NativeThread&) = delete;
    NativeThread& operator=(const NativeThread&) = delete;

    // Runs body(arg) on a new thread with the given stack size.  Returns the
    // platform's error number (0 on success); nothing runs on failure.
    int start(Body body, void* arg, size_t stackSize);
    // Waits for the thread started last to end.
    void join();

private:
    pthread_t handle_{};
    bool joinable_ = false;
};

// Ends the program after a thread could not be created: a search without its
// threads cannot run.  The message names the platform's reason.
[[noreturn]] void failThreadCreation(int error);
