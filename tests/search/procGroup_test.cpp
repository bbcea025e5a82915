#include "search/procGroup.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Records laid out as the system query writes them: relationship (32 bits),
// size (32 bits), then the body; a core's flags byte comes first in its body.
struct RecordBuffer {
    std::vector<uint8_t> bytes;

    static void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    RecordBuffer& record(uint32_t relationship, uint32_t size, uint8_t flags = 0) {
        const size_t at = bytes.size();
        bytes.resize(at + std::max<uint32_t>(size, 9));
        put32(bytes, at, relationship);
        put32(bytes, at + 4, size);
        bytes[at + 8] = flags;
        if (size >= 9) bytes.resize(at + size);  // a shorter record keeps nine bytes to read past it
        return *this;
    }
    RecordBuffer& node() { return record(1, 80); }
    RecordBuffer& core(bool twoThreads) { return record(0, 48, twoThreads ? 1 : 0); }
};

// Two NUMA nodes, eight cores with two logical processors each.
RecordBuffer twoNodeMachine() {
    RecordBuffer b;
    b.node();
    for (int i = 0; i < 4; ++i) b.core(true);
    b.record(2, 64);  // a cache record, skipped
    b.node();
    for (int i = 0; i < 4; ++i) b.core(true);
    b.record(3, 40);  // a package record, skipped
    return b;
}

TEST(ProcessorRecords, CountsNodesCoresAndThreads) {
    const RecordBuffer b = twoNodeMachine();
    const auto c = WinProcGroup::countProcessorRecords(b.bytes.data(), b.bytes.size());
    EXPECT_EQ(c.nodes, 2);
    EXPECT_EQ(c.cores, 8);
    EXPECT_EQ(c.threads, 16);

    RecordBuffer single;
    single.node().core(false).core(true);
    const auto s = WinProcGroup::countProcessorRecords(single.bytes.data(), single.bytes.size());
    EXPECT_EQ(s.nodes, 1);
    EXPECT_EQ(s.cores, 2);
    EXPECT_EQ(s.threads, 3);
}

TEST(ProcessorRecords, StopsAtRecordsOutsideTheBuffer) {
    RecordBuffer b;
    b.node().core(true);
    const size_t whole = b.bytes.size();
    b.core(true);

    struct Case {
        const char* what;
        size_t length;
        int nodes, cores;
    };
    const Case cases[] = {
        {"last record cut short", b.bytes.size() - 1, 1, 1},
        {"only part of a header", whole + 5, 1, 1},
        {"empty buffer", 0, 0, 0},
        {"whole buffer", b.bytes.size(), 1, 2},
    };
    for (const Case& c : cases) {
        const auto counts = WinProcGroup::countProcessorRecords(b.bytes.data(), c.length);
        EXPECT_EQ(counts.nodes, c.nodes) << c.what;
        EXPECT_EQ(counts.cores, c.cores) << c.what;
    }

    RecordBuffer zeroSize;
    zeroSize.node().record(0, 0).core(true);  // a record of size 0 ends the walk
    EXPECT_EQ(WinProcGroup::countProcessorRecords(zeroSize.bytes.data(), zeroSize.bytes.size()).cores, 0);

    RecordBuffer huge;
    huge.node().record(0, 48, 1);
    RecordBuffer::put32(huge.bytes, 84, 0xffffffffu);  // claims four gigabytes
    EXPECT_EQ(WinProcGroup::countProcessorRecords(huge.bytes.data(), huge.bytes.size()).cores, 0);

    RecordBuffer shortCore;
    shortCore.node().record(0, 8);  // no room for its flags
    EXPECT_EQ(WinProcGroup::countProcessorRecords(shortCore.bytes.data(), shortCore.bytes.size()).cores, 0);
}

TEST(GroupList, CoresSpreadOverNodesThenExtraThreadsRoundRobin) {
    EXPECT_EQ(WinProcGroup::groupList({2, 8, 16}), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(WinProcGroup::groupList({1, 4, 4}), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(WinProcGroup::groupList({3, 4, 6}), (std::vector<int>{0, 1, 2, 0, 1}));  // 4 / 3 cores per node
    EXPECT_TRUE(WinProcGroup::groupList({0, 8, 16}).empty());
}

// A stand-in for the system query answering with the two-node machine.
bool twoNodeQuery(uint8_t* buffer, uint32_t& length) {
    static const RecordBuffer b = twoNodeMachine();
    if (!buffer || length < b.bytes.size()) {
        length = static_cast<uint32_t>(b.bytes.size());
        return false;
    }
    std::copy(b.bytes.begin(), b.bytes.end(), buffer);
    length = static_cast<uint32_t>(b.bytes.size());
    return true;
}
bool alwaysSucceeds(uint8_t*, uint32_t& length) {
    length = 0;
    return true;
}
bool alwaysFails(uint8_t*, uint32_t& length) {
    length = 64;
    return false;
}

TEST(GroupFromQuery, IndexIntoTheListOrMinusOne) {
    const int expected[] = {0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(WinProcGroup::groupFromQuery(i, twoNodeQuery), expected[i]) << i;
    EXPECT_EQ(WinProcGroup::groupFromQuery(16, twoNodeQuery), -1);
    EXPECT_EQ(WinProcGroup::groupFromQuery(1000, twoNodeQuery), -1);
    // A first call that succeeds, or a second one that fails, leaves threads unbound.
    EXPECT_EQ(WinProcGroup::groupFromQuery(0, alwaysSucceeds), -1);
    EXPECT_EQ(WinProcGroup::groupFromQuery(0, alwaysFails), -1);
}

TEST(GetGroup, NoProcessorQueryHere) {
    EXPECT_EQ(WinProcGroup::get_group(0), -1);
    EXPECT_EQ(WinProcGroup::get_group(8), -1);
    WinProcGroup::bindThisThread(8);  // nothing to bind with; must simply return
}

}  // namespace
