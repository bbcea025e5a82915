#pragma once

// Sums of times, node counts and budgets that a hostile "go" or a long run
// could push past their type: computed in 64 bits and clamped into range.

#include <cstdint>
#include <limits>

template <typename T>
constexpr T saturateTo(int64_t v) {
    if (v < int64_t(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (v > int64_t(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// a + b clamped into T.
template <typename T>
constexpr T saturatedSum(int64_t a, int64_t b) {
    int64_t s = 0;
    if (__builtin_add_overflow(a, b, &s)) s = b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return saturateTo<T>(s);
}

// An unsigned count as a signed 64-bit number, clamped.
constexpr int64_t saturatedCount(uint64_t n) {
    return n > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max() : int64_t(n);
}
