#pragma once

// What every fuzz target shares: the engine's start-up, a scratch directory of
// its own for files made from the input, and a check that stops the run with
// a message the fuzzer keeps beside the crashing input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// Builds the engine's tables once per process, with one search thread.
void startEngineOnce();

// A directory that belongs to this process alone, made on first use.
const std::string& scratchDir();

// Writes bytes to a file, replacing it; aborts when the file cannot be written.
void writeFile(const std::string& path, const uint8_t* data, size_t size);

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
    std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::fuzz::fail(#cond, __FILE__, __LINE__))
