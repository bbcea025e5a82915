#include "search/procGroup.hpp"

#include <algorithm>

#include "search/thread.hpp"

namespace WinProcGroup {

namespace {

uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t RelationProcessorCore = 0;
constexpr uint32_t RelationNumaNode = 1;
constexpr size_t RecordHeaderSize = 8;
constexpr size_t CoreFlagsOffset = 8;

// The processor query and the affinity calls exist only in the Windows kernel
// library; this platform has neither, so every lookup fails.
ProcessorQuery findProcessorQuery() { return nullptr; }

}  // namespace

ProcessorCounts countProcessorRecords(const uint8_t* buffer, size_t length) {
    ProcessorCounts c;
    size_t offset = 0;
    while (offset + RecordHeaderSize <= length) {
        const uint8_t* record = buffer + offset;
        const size_t size = readU32(record + 4);
        if (size == 0 || size > length - offset) break;
        const uint32_t relationship = readU32(record);
        if (relationship == RelationNumaNode) {
            ++c.nodes;
        } else if (relationship == RelationProcessorCore) {
            // A core record too short for its flags cannot be read.
            if (size <= CoreFlagsOffset) break;
            ++c.cores;
            c.threads += record[CoreFlagsOffset] == 1 ? 2 : 1;
        }
        offset += size;
    }
    return c;
}

std::vector<int> groupList(const ProcessorCounts& counts) {
    std::vector<int> groups;
    if (counts.nodes <= 0) return groups;
    for (int n = 0; n < counts.nodes; ++n)
        for (int i = 0; i < counts.cores / counts.nodes; ++i) groups.push_back(n);
    for (int t = 0; t < counts.threads - counts.cores; ++t) groups.push_back(t % counts.nodes);
    return groups;
}

int groupFromQuery(size_t idx, ProcessorQuery query) {
    uint32_t length = 0;
    if (query(nullptr, length)) return -1;
    std::vector<uint8_t> buffer(length);
    if (!query(buffer.data(), length)) return -1;
    const ProcessorCounts counts = countProcessorRecords(buffer.data(), std::min<size_t>(length, buffer.size()));
    if (counts.nodes == 0) return -1;
    const std::vector<int> groups = groupList(counts);
    return idx < groups.size() ? groups[idx] : -1;
}

int get_group(size_t idx) {
    const ProcessorQuery query = findProcessorQuery();
    return query ? groupFromQuery(idx, query) : -1;
}

void bindThisThread(size_t idx) {
    // A new thread runs this before it joins the pool, so the pool holds idx
    // threads: the first eight are never bound.
    if (Threads.size() < 8) return;
    if (get_group(idx) == -1) return;
    // A group was found: the affinity calls would bind the thread to it, but
    // they are absent wherever the query is, so the thread stays unbound.
}

}  // namespace WinProcGroup
