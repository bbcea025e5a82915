#pragma once

// Binding of search threads to processor groups (NUMA nodes) on machines with
// many threads.  The system's processor query and affinity calls are looked up
// at run time; where they are absent every thread stays unbound.  The parts
// that only interpret the query's answer are pure functions over a buffer.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace WinProcGroup {

struct ProcessorCounts {
    int nodes = 0;
    int cores = 0;
    int threads = 0;  // logical processors
};

// Counts the variable-length processor records of a query answer: each has its
// relationship in the 32-bit field at offset 0 (1 a NUMA node, 0 a core) and
// its size in the 32-bit field at offset 4; a core's flags byte at offset 8 is
// 1 for two logical processors.  The walk stops at a record of size 0 or one
// reaching past length.
ProcessorCounts countProcessorRecords(const uint8_t* buffer, size_t length);

// Group number of every thread index: the cores spread evenly over the nodes,
// then the extra logical processors round-robin.  Empty when nodes is 0.
std::vector<int> groupList(const ProcessorCounts& counts);

// The system query: with a null buffer it is expected to fail and report the
// length needed; with a buffer of that length it fills it.  Returns success.
using ProcessorQuery = bool (*)(uint8_t* buffer, uint32_t& length);

// Group of thread idx from the answer of query, or -1.
int groupFromQuery(size_t idx, ProcessorQuery query);

// Processor group of thread idx, or -1.
int get_group(size_t idx);
// Binds the calling thread to the group of idx when the pool is large enough.
void bindThisThread(size_t idx);

}  // namespace WinProcGroup
