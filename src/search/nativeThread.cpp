/*
 * Starts and joins threads through pthreads: start passes the body and its argument in a heap
 * record that runBody unpacks on the new thread, and join does nothing unless a started thread is
 * still unjoined.
 */
#include "search/nativeThread.hpp"

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

struct StartRecord {
    NativeThread::Body body;
    void* arg;
};

void* runBody(void* p) {
    const StartRecord record = *static_cast<StartRecord*>(p);
    delete static_cast<StartRecord*>(p);
    record.body(record.arg);
    return nullptr;
}

}  // namespace

int NativeThread::start(Body body, void* arg, size_t stackSize) {
    pthread_attr_t attr;
    int error = pthread_attr_init(&attr);
    if (error != 0) return error;
    error = pthread_attr_setstacksize(&attr, stackSize);
    if (error == 0) {
        // On the heap because start may return before the new thread reads it; runBody frees it,
        // or start does when creation fails.
        auto* record = new StartRecord{body, arg};
        error = pthread_create(&handle_, &attr, runBody, record);
        if (error == 0)
            joinable_ = true;
        else
            delete record;
    }
    pthread_attr_destroy(&attr);
    return error;
}

void NativeThread::join() {
    if (!joinable_) return;
    pthread_join(handle_, nullptr);
    joinable_ = false;
}

void failThreadCreation(int error) {
    std::cerr << "Error: could not create a search thread: " << std::strerror(error) << std::endl;
    std::exit(EXIT_FAILURE);
}
