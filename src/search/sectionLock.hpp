#pragma once

// A plain mutual-exclusion lock, the engine's own stand-in for a platform
// critical section: the thread records and the output lock are built on it.

#include <mutex>

class SectionLock {
public:
    SectionLock() = default;
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool try_lock() { return mutex_.try_lock(); }
    // For waiting on a condition variable under this lock.
    std::mutex& native() { return mutex_; }

private:
    std::mutex mutex_;
};
