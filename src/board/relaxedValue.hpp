#pragma once

#include <atomic>

// A value read by other threads while its owner writes it.  Every reader
// tolerates a stale value, so relaxed accesses suffice; the wrapper keeps the
// record copyable and lets the value be used like a plain number.
template <typename T>
class RelaxedValue {
public:
    constexpr RelaxedValue(T v = T()) noexcept : v_(v) {}
    RelaxedValue(const RelaxedValue& o) noexcept : v_(o.load()) {}
    RelaxedValue& operator=(const RelaxedValue& o) noexcept { store(o.load()); return *this; }
    RelaxedValue& operator=(T v) noexcept { store(v); return *this; }
    operator T() const noexcept { return load(); }
    T load() const noexcept { return v_.load(std::memory_order_relaxed); }
    void store(T v) noexcept { v_.store(v, std::memory_order_relaxed); }
    // Single writer: a load and a store, no read-modify-write.
    void increment() noexcept { store(load() + 1); }

private:
    std::atomic<T> v_;
};
