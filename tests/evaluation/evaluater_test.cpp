#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "evaluation/evaluate.hpp"
#include "evaluation/evaluater.hpp"
#include "support/fifo.hpp"
#include "support/usiOption.hpp"
#include "usi/options.hpp"
#include "usi/usi.hpp"

#if defined(__SANITIZE_THREAD__)
#define ENGINE_TEST_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ENGINE_TEST_UNDER_TSAN 1
#endif
#endif
#ifndef ENGINE_TEST_UNDER_TSAN
#define ENGINE_TEST_UNDER_TSAN 0
#endif

namespace {

namespace fs = std::filesystem;

// Byte offsets of the file layout, written out independently of the tables:
// last index fastest, board before turn.
constexpr uint64_t kppOffset(uint64_t k, uint64_t a, uint64_t b) { return ((k * 1548 + a) * 1548 + b) * 4; }
constexpr uint64_t kkpOffset(uint64_t bk, uint64_t wk, uint64_t f) { return ((bk * 81 + wk) * 1548 + f) * 8; }
constexpr uint64_t kkOffset(uint64_t bk, uint64_t wk) { return (bk * 81 + wk) * 8; }
constexpr uint64_t KppBytes = 776402496, KkpBytes = 81251424, KkBytes = 52488;

using Bytes = std::vector<uint8_t>;
struct Poke {
    uint64_t offset;
    Bytes bytes;
};

// Little-endian board value followed by the turn value.
Bytes pair16(int16_t board, int16_t turn) {
    const uint16_t b = static_cast<uint16_t>(board), t = static_cast<uint16_t>(turn);
    return {uint8_t(b), uint8_t(b >> 8), uint8_t(t), uint8_t(t >> 8)};
}
Bytes pair32(int32_t board, int32_t turn) {
    Bytes out;
    for (uint32_t v : {static_cast<uint32_t>(board), static_cast<uint32_t>(turn)})
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

const uint8_t* bytesOf(const void* p) { return static_cast<const uint8_t*>(p); }

// The tables are process-wide: every test records how far it may have written
// them and clears that much afterwards, so later tests in the same process see
// zero tables again without the whole 857 MB being touched.
class EvalFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "evalfilesXXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        savedCwd = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(savedCwd);
        std::memset(Evaluater::KPP, 0, touchedKpp);
        std::memset(Evaluater::KKP, 0, touchedKkp);
        std::memset(Evaluater::KK, 0, sizeof(Evaluater::KK));
        setOptionTextQuietly("Eval_Dir", readOption("Eval_Dir").defaultText);
        fs::remove_all(root);
    }

    std::string makeDir(const std::string& name) {
        const fs::path p = root / name;
        fs::create_directories(p);
        return p.string();
    }

    // A file of `size` bytes, zero (and sparse) except for the pokes.
    void writeFile(const std::string& path, uint64_t size, const std::vector<Poke>& pokes) {
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        for (const auto& p : pokes)
            ASSERT_EQ(::pwrite(fd, p.bytes.data(), p.bytes.size(), static_cast<off_t>(p.offset)),
                      static_cast<ssize_t>(p.bytes.size()));
        ::close(fd);
    }
    void fillFile(const std::string& path, uint64_t size, uint8_t byte) {
        writeFile(path, size, {{0, Bytes(size, byte)}});
    }
    // Three small files of one byte value each.
    void fillDir(const std::string& dir, uint8_t kpp, uint8_t kkp, uint8_t kk) {
        fillFile(dir + "/KPP_synthesized.bin", 64, kpp);
        fillFile(dir + "/KKP_synthesized.bin", 64, kkp);
        fillFile(dir + "/KK_synthesized.bin", 64, kk);
        touch(64, 64);
    }
    void touch(size_t kpp, size_t kkp) {
        touchedKpp = std::max(touchedKpp, kpp);
        touchedKkp = std::max(touchedKkp, kkp);
    }

    static void setEvalDir(const std::string& dir) {
        std::istringstream ss("name Eval_Dir value " + dir);
        setOption(ss);
    }

    // True when bytes [from, to) of the table all hold `byte`.
    static bool allBytes(const void* table, size_t from, size_t to, uint8_t byte) {
        for (size_t i = from; i < to; ++i)
            if (bytesOf(table)[i] != byte) return false;
        return true;
    }
    static void expectLeading(uint8_t kpp, uint8_t kkp, uint8_t kk) {
        EXPECT_TRUE(allBytes(Evaluater::KPP, 0, 64, kpp));
        EXPECT_TRUE(allBytes(Evaluater::KKP, 0, 64, kkp));
        EXPECT_TRUE(allBytes(Evaluater::KK, 0, 64, kk));
    }

    fs::path root, savedCwd;
    size_t touchedKpp = 0, touchedKkp = 0;
};

template <typename T>
size_t nonzeroEntries(const T* entries, size_t count) {
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) n += entries[i].board != 0 || entries[i].turn != 0;
    return n;
}

// Values at computed offsets come back at the matching indices, and nowhere else.
TEST_F(EvalFiles, PokedValuesLandAtTheirIndices) {
    const std::string dir = makeDir("eval");
    const uint64_t kppSize = kppOffset(2, 0, 0), kkpSize = kkpOffset(3, 0, 0);
    writeFile(dir + "/KPP_synthesized.bin", kppSize,
              {{kppOffset(0, 0, 0), pair16(-1, 2)},
               {kppOffset(0, 0, 1), pair16(3, -4)},
               {kppOffset(0, 1, 0), pair16(5, 6)},
               {kppOffset(1, 0, 0), pair16(7, 8)},
               {kppOffset(1, 2, 3), pair16(-32768, 32767)},
               {kppOffset(0, 1547, 1547), pair16(9, 0)}});
    writeFile(dir + "/KKP_synthesized.bin", kkpSize,
              {{kkpOffset(0, 0, 0), pair32(-1, -2)},
               {kkpOffset(0, 0, 1), pair32(11, 12)},
               {kkpOffset(0, 1, 0), pair32(13, 14)},
               {kkpOffset(1, 0, 0), pair32(15, 16)},
               {kkpOffset(2, 3, 4), pair32(INT32_MIN, INT32_MAX)},
               {kkpOffset(0, 80, 1547), pair32(0, 17)}});
    // -1 as board of KK[0][0] is the bytes FF FF FF FF at offset 0.
    writeFile(dir + "/KK_synthesized.bin", KkBytes,
              {{0, {0xFF, 0xFF, 0xFF, 0xFF}},
               {kkOffset(0, 1), pair32(21, 22)},
               {kkOffset(1, 0), pair32(23, 24)},
               {kkOffset(7, 3), pair32(25, -26)},
               {kkOffset(80, 80), pair32(27, 28)}});
    touch(kppSize, kkpSize);
    setEvalDir(dir);

    const auto& KPP = Evaluater::KPP;
    const auto& KKP = Evaluater::KKP;
    const auto& KK = Evaluater::KK;
    struct P16 {
        int16_t board, turn, wantBoard, wantTurn;
    };
    for (const P16& p : {P16{KPP[0][0][0].board, KPP[0][0][0].turn, -1, 2},
                         P16{KPP[0][0][1].board, KPP[0][0][1].turn, 3, -4},
                         P16{KPP[0][1][0].board, KPP[0][1][0].turn, 5, 6},
                         P16{KPP[1][0][0].board, KPP[1][0][0].turn, 7, 8},
                         P16{KPP[1][2][3].board, KPP[1][2][3].turn, -32768, 32767},
                         P16{KPP[0][1547][1547].board, KPP[0][1547][1547].turn, 9, 0}}) {
        EXPECT_EQ(p.board, p.wantBoard);
        EXPECT_EQ(p.turn, p.wantTurn);
    }
    struct P32 {
        int32_t board, turn, wantBoard, wantTurn;
    };
    for (const P32& p : {P32{KKP[0][0][0].board, KKP[0][0][0].turn, -1, -2},
                         P32{KKP[0][0][1].board, KKP[0][0][1].turn, 11, 12},
                         P32{KKP[0][1][0].board, KKP[0][1][0].turn, 13, 14},
                         P32{KKP[1][0][0].board, KKP[1][0][0].turn, 15, 16},
                         P32{KKP[2][3][4].board, KKP[2][3][4].turn, INT32_MIN, INT32_MAX},
                         P32{KKP[0][80][1547].board, KKP[0][80][1547].turn, 0, 17},
                         P32{KK[0][0].board, KK[0][0].turn, -1, 0},
                         P32{KK[0][1].board, KK[0][1].turn, 21, 22},
                         P32{KK[1][0].board, KK[1][0].turn, 23, 24},
                         P32{KK[7][3].board, KK[7][3].turn, 25, -26},
                         P32{KK[80][80].board, KK[80][80].turn, 27, 28}}) {
        EXPECT_EQ(p.board, p.wantBoard);
        EXPECT_EQ(p.turn, p.wantTurn);
    }
    // Nothing else in the part of each table that the files covered.
    EXPECT_EQ(nonzeroEntries(&KPP[0][0][0], kppSize / 4), 6u);
    EXPECT_EQ(nonzeroEntries(&KKP[0][0][0], kkpSize / 8), 6u);
    EXPECT_EQ(nonzeroEntries(&KK[0][0], KkBytes / 8), 5u);
}

// Full-size files reach the last entry of every table; bytes past a table's
// size are not read, into it or into the next table.  (Touches all 857 MB once.)
TEST_F(EvalFiles, FullSizeFilesReachTheLastEntryAndNoFurther) {
#if ENGINE_TEST_UNDER_TSAN
    // One single-threaded bulk read has no race to find, and its shadow memory
    // would cost some 4 GB per process; the other builds run it.
    GTEST_SKIP() << "not under ThreadSanitizer";
#endif
    const std::string dir = makeDir("full");
    const Bytes tail(16, 0x5A);
    writeFile(dir + "/KPP_synthesized.bin", KppBytes + tail.size(),
              {{kppOffset(0, 0, 0), pair16(1, 2)},
               {kppOffset(80, 1547, 1546), pair16(3, 4)},
               {kppOffset(80, 1547, 1547), pair16(-5, -6)},
               {KppBytes, tail}});
    writeFile(dir + "/KKP_synthesized.bin", KkpBytes + tail.size(),
              {{kkpOffset(0, 0, 0), pair32(7, 8)},
               {kkpOffset(80, 80, 1547), pair32(-9, -10)},
               {KkpBytes, tail}});
    writeFile(dir + "/KK_synthesized.bin", KkBytes + tail.size(),
              {{kkOffset(0, 0), pair32(11, 12)}, {kkOffset(80, 80), pair32(-13, -14)}, {KkBytes, tail}});
    touch(KppBytes, KkpBytes);

    EXPECT_TRUE(Evaluater::readSynthesized(dir));
    EXPECT_EQ(Evaluater::KPP[0][0][0].board, 1);
    EXPECT_EQ(Evaluater::KPP[80][1547][1546].turn, 4);
    EXPECT_EQ(Evaluater::KPP[80][1547][1547].board, -5);
    EXPECT_EQ(Evaluater::KPP[80][1547][1547].turn, -6);
    EXPECT_EQ(Evaluater::KKP[0][0][0].board, 7);
    EXPECT_EQ(Evaluater::KKP[0][0][0].turn, 8);
    EXPECT_EQ(Evaluater::KKP[80][80][1547].board, -9);
    EXPECT_EQ(Evaluater::KKP[80][80][1547].turn, -10);
    EXPECT_EQ(Evaluater::KK[0][0].board, 11);
    EXPECT_EQ(Evaluater::KK[80][80].board, -13);
    EXPECT_EQ(Evaluater::KK[80][80].turn, -14);
}

// A short file fills the leading bytes, even part of an entry; an empty file
// fills nothing.  Neither is a failure, and what they did not fill is zero:
// nothing of the earlier load is kept.
TEST_F(EvalFiles, ShortAndEmptyFilesLeaveZeroBeyondWhatTheyHold) {
    const std::string a = makeDir("a"), b = makeDir("b");
    fillDir(a, 0x11, 0x22, 0x33);
    ASSERT_TRUE(Evaluater::readSynthesized(a));
    expectLeading(0x11, 0x22, 0x33);

    fillFile(b + "/KPP_synthesized.bin", 6, 0xAA);
    fillFile(b + "/KKP_synthesized.bin", 12, 0xBB);
    fillFile(b + "/KK_synthesized.bin", 0, 0);
    EXPECT_TRUE(Evaluater::readSynthesized(b));
    EXPECT_TRUE(allBytes(Evaluater::KPP, 0, 6, 0xAA));
    EXPECT_TRUE(allBytes(Evaluater::KPP, 6, 4096, 0));
    EXPECT_TRUE(allBytes(Evaluater::KKP, 0, 12, 0xBB));
    EXPECT_TRUE(allBytes(Evaluater::KKP, 12, 4096, 0));
    EXPECT_TRUE(allBytes(Evaluater::KK, 0, sizeof(Evaluater::KK), 0));
}

// A file that cannot be opened leaves its table zero and fails the load; the
// other files are read all the same.  No table keeps an earlier load's data.
TEST_F(EvalFiles, MissingFilesAndDirectories) {
    const std::string a = makeDir("a");
    struct Case {
        const char* dir;
        int kpp, kkp, kk;  // the file's byte, or -1: no such file
        uint8_t wantKpp, wantKkp, wantKk;
    };
    const Case cases[] = {
        {"noKkp", 0x44, -1, 0x66, 0x44, 0x00, 0x66},
        {"noKpp", -1, 0x77, 0x88, 0x00, 0x77, 0x88},
        {"onlyKk", -1, -1, 0x99, 0x00, 0x00, 0x99},
        {"none", -1, -1, -1, 0x00, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        fillDir(a, 0x11, 0x22, 0x33);
        ASSERT_TRUE(Evaluater::readSynthesized(a));
        const std::string d = makeDir(c.dir);
        if (c.kpp >= 0) fillFile(d + "/KPP_synthesized.bin", 64, static_cast<uint8_t>(c.kpp));
        if (c.kkp >= 0) fillFile(d + "/KKP_synthesized.bin", 64, static_cast<uint8_t>(c.kkp));
        if (c.kk >= 0) fillFile(d + "/KK_synthesized.bin", 64, static_cast<uint8_t>(c.kk));
        EXPECT_FALSE(Evaluater::readSynthesized(d)) << c.dir;
        expectLeading(c.wantKpp, c.wantKkp, c.wantKk);
        EXPECT_TRUE(allBytes(Evaluater::KPP, 64, 4096, 0)) << c.dir;
    }

    for (const bool throughOption : {false, true}) {
        fillDir(a, 0x11, 0x22, 0x33);
        ASSERT_TRUE(Evaluater::readSynthesized(a));
        if (throughOption) setEvalDir((root / "absent").string());
        else EXPECT_FALSE(Evaluater::readSynthesized((root / "absent").string()));
        expectLeading(0x00, 0x00, 0x00);
    }

    // A directory where a file should be is a file that cannot be opened.
    fillDir(a, 0x11, 0x22, 0x33);
    ASSERT_TRUE(Evaluater::readSynthesized(a));
    const std::string dirAsFile = makeDir("dirAsFile");
    fs::create_directory(dirAsFile + "/KPP_synthesized.bin");
    fillFile(dirAsFile + "/KKP_synthesized.bin", 64, 0x12);
    fillFile(dirAsFile + "/KK_synthesized.bin", 64, 0x34);
    EXPECT_FALSE(Evaluater::readSynthesized(dirAsFile));
    expectLeading(0x00, 0x12, 0x34);
}

// Cached sums of the old tables must not outlive a load: every entry of the
// evaluation cache is empty after it.
TEST_F(EvalFiles, LoadEmptiesTheEvaluationCache) {
    const std::string a = makeDir("a");
    fillDir(a, 0x11, 0x22, 0x33);
    for (const std::string& dir : {a, (root / "absent").string()}) {
        EvalCacheEntry& first = g_evalTable[0];
        EvalCacheEntry& last = g_evalTable[EvalTableSize - 1];
        for (EvalCacheEntry* e : {&first, &last})
            for (int i = 0; i < 4; ++i) e->words[i] = 0x0123456789abcdefull + i;
        Evaluater::readSynthesized(dir);
        for (const EvalCacheEntry* e : {&first, &last})
            for (int i = 0; i < 4; ++i) EXPECT_EQ(e->words[i].load(), 0u) << dir;
    }
}

// A FIFO where a file should be would block a plain open until a writer came;
// the load returns at once and treats it as a missing file, through the option
// as well as directly.
TEST_F(EvalFiles, FifoCountsAsMissingAndNeverBlocks) {
    const std::string a = makeDir("a");
    fillDir(a, 0x11, 0x22, 0x33);
    ASSERT_TRUE(Evaluater::readSynthesized(a));

    const std::string d = makeDir("fifoKkp");
    fillFile(d + "/KPP_synthesized.bin", 64, 0x44);
    const std::string fifo = d + "/KKP_synthesized.bin";
    ASSERT_TRUE(makeFifo(fifo));
    fillFile(d + "/KK_synthesized.bin", 64, 0x66);
    bool loaded = true;
    EXPECT_TRUE(finishesWithin(10.0, fifo, [&] { loaded = Evaluater::readSynthesized(d); }));
    EXPECT_FALSE(loaded);
    expectLeading(0x44, 0x00, 0x66);

    fillDir(a, 0x11, 0x22, 0x33);
    ASSERT_TRUE(Evaluater::readSynthesized(a));
    EXPECT_TRUE(finishesWithin(10.0, fifo, [&] { setEvalDir(d); }));
    expectLeading(0x44, 0x00, 0x66);
}

// Directory texts: with or without a final "/", relative to the working
// directory, empty meaning ".", and a final backslash being part of the name.
TEST_F(EvalFiles, DirectoryTexts) {
    const std::string base = makeDir("base"), ev = makeDir("ev");
    fillDir(base, 0x01, 0x02, 0x03);
    fillDir(ev, 0x51, 0x52, 0x53);

    for (const std::string& text : {ev, ev + "/"}) {
        ASSERT_TRUE(Evaluater::readSynthesized(base));
        setEvalDir(text);
        expectLeading(0x51, 0x52, 0x53);
    }

    fs::current_path(root);
    ASSERT_TRUE(Evaluater::readSynthesized(base));
    setEvalDir("ev");
    expectLeading(0x51, 0x52, 0x53);

    fs::current_path(ev);
    ASSERT_TRUE(Evaluater::readSynthesized(base));
    EXPECT_TRUE(Evaluater::readSynthesized(""));
    expectLeading(0x51, 0x52, 0x53);
    fs::current_path(savedCwd);

    // "bs\" is a directory name of its own; its files are "bs\/KPP_synthesized.bin" etc.
    const std::string bs = makeDir("bs\\");
    fillDir(bs, 0x61, 0x62, 0x63);
    ASSERT_TRUE(Evaluater::readSynthesized(base));
    EXPECT_TRUE(Evaluater::readSynthesized((root / "bs\\").string()));
    expectLeading(0x61, 0x62, 0x63);
}

// "isready" reloads from the option's current text every time.
TEST_F(EvalFiles, IsReadyLoadsFromEvalDir) {
    const std::string ev = makeDir("ev");
    fillDir(ev, 0x71, 0x72, 0x73);
    // Set the text without the callback, so only "isready" can load it.
    setOptionTextQuietly("Eval_Dir", ev);
    expectLeading(0x00, 0x00, 0x00);

    char prog[] = "engine", cmd[] = "isready";
    char* argv[] = {prog, cmd, nullptr};
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    USI::loop(2, argv);
    std::cout.rdbuf(old);
    EXPECT_EQ(captured.str(), "readyok\n");
    expectLeading(0x71, 0x72, 0x73);

    fillDir(ev, 0x74, 0x75, 0x76);
    std::cout.rdbuf(captured.rdbuf());
    USI::loop(2, argv);
    std::cout.rdbuf(old);
    expectLeading(0x74, 0x75, 0x76);
}

}  // namespace
