#pragma once

// Our layer over the platform thread call.  Search threads recurse deeply and
// every node frame holds whole move lists, so they get an explicit stack size
// instead of the platform default.

#include <cstddef>
#include <pthread.h>

// A node frame of the alpha-beta search is about 6 KB (its move picker holds a
// 594-entry list), a quiescence frame about 5 KB; 128 plies with up to three
// frames per ply (re-entered nodes) take about 2.5 MB.  The sanitizers grow
// frames several times over.  Only the pages used are ever committed.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t SearchThreadStackSize = size_t(64) << 20;
#else
constexpr size_t SearchThreadStackSize = size_t(16) << 20;
#endif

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
