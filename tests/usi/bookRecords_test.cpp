#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "usi/bookRecords.hpp"

namespace {

namespace fs = std::filesystem;

TEST(BookMakerHeader, WinnerIsTheFifthWordOrTheLastOfAShorterHeader) {
    struct Case {
        const char* header;
        std::optional<Color> winner;
    };
    const std::vector<Case> cases = {
        {"game1 black white 120 1", Black},
        {"game1 black white 120 2", White},
        {"game1 black white 120 2 more words 1", White},
        {"a  b\tc d   1  ", Black},
        {"game1 black white 120 2\r", White},  // a CRLF line read in binary mode
        {"game1 black white 120 0", std::nullopt},
        {"game1 black white 120 12", std::nullopt},
        {"game1 black white 120 1x", std::nullopt},
        {"x y 2", White},
        {"1", Black},
        {"2 x", std::nullopt},
        {"", std::nullopt},
        {" \r", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(winnerOf(c.header), c.winner) << '"' << c.header << '"';

    for (const char* blank : {"", "  ", "\t", "\r"}) EXPECT_TRUE(isBlankHeader(blank)) << '"' << blank << '"';
    for (const char* words : {"0", " a", "\r1"}) EXPECT_FALSE(isBlankHeader(words)) << '"' << words << '"';
}

TEST(BookMakerRecords, KnownMovesAreCountedUpToTheLimit) {
    BookRecords records;
    // Nothing for the key: nothing is added.
    EXPECT_FALSE(countKnownMove(records, 5, 100));
    EXPECT_TRUE(records.empty());

    records[5] = {{5, 100, 1, 30}, {5, 200, 65534, -7}};
    EXPECT_FALSE(countKnownMove(records, 5, 300));  // another move of the same position
    EXPECT_FALSE(countKnownMove(records, 6, 100));  // the same move in another position
    EXPECT_EQ(records.size(), 1u);

    EXPECT_TRUE(countKnownMove(records, 5, 100));
    EXPECT_TRUE(countKnownMove(records, 5, 100));
    EXPECT_EQ(records[5][0].count, 3);
    EXPECT_EQ(records[5][0].score, 30);  // the search score stays the first one

    EXPECT_TRUE(countKnownMove(records, 5, 200));
    EXPECT_EQ(records[5][1].count, 65535);
    EXPECT_TRUE(countKnownMove(records, 5, 200));  // still known, no longer counted
    EXPECT_EQ(records[5][1].count, 65535);
}

TEST(BookMakerRecords, LargestCountFirstWithinEachKey) {
    BookRecords records;
    records[9] = {{9, 1, 2, 0}, {9, 2, 7, 0}, {9, 3, 1, 0}, {9, 4, 5, 0}};
    records[3] = {{3, 5, 1, 0}};
    sortByCount(records);
    std::vector<uint16_t> counts;
    for (const BookEntry& e : records[9]) counts.push_back(e.count);
    EXPECT_EQ(counts, (std::vector<uint16_t>{7, 5, 2, 1}));
    EXPECT_EQ(records[9][0].move, 2);
    EXPECT_EQ(records[3].size(), 1u);
    EXPECT_TRUE(countCompare({0, 0, 1, 0}, {0, 0, 2, 0}));
    EXPECT_FALSE(countCompare({0, 0, 2, 0}, {0, 0, 2, 0}));
}

class BookFileWriter : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("bookRecords_test_" + std::to_string(rd()));
        fs::create_directories(dir_);
        path_ = (dir_ / "book.bin").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }

    static std::string contents(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    static void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

    // Names in the folder other than the given ones: leftovers of a temporary file.
    std::vector<std::string> strayFiles(const std::vector<std::string>& expected) const {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) stray.push_back(name);
        }
        return stray;
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(BookFileWriter, KeysAscendingEachRecordSixteenLittleEndianBytes) {
    BookRecords records;
    // Inserted out of order; the larger key has its top bit set (unsigned order).
    records[0x8000000000000001ull] = {{0x8000000000000001ull, 0x1e3b, 2, -32601}};
    records[0x0102030405060708ull] = {{0x0102030405060708ull, 0x0aa1, 65535, 300}, {0x0102030405060708ull, 7, 1, 0}};
    ASSERT_TRUE(writeBookFile(records, path_));

    const unsigned char expected[48] = {
        8, 7, 6, 5, 4, 3, 2, 1, 0xa1, 0x0a, 0xff, 0xff, 0x2c, 0x01, 0, 0,        //
        8, 7, 6, 5, 4, 3, 2, 1, 7, 0, 1, 0, 0, 0, 0, 0,                          //
        1, 0, 0, 0, 0, 0, 0, 0x80, 0x3b, 0x1e, 2, 0, 0xa7, 0x80, 0xff, 0xff,     // -32601 = 0xffff80a7
    };
    EXPECT_EQ(contents(path_), std::string(reinterpret_cast<const char*>(expected), sizeof expected));
    EXPECT_TRUE(strayFiles({"book.bin"}).empty());

    // No records: an empty book replaces the old one.
    ASSERT_TRUE(writeBookFile(BookRecords(), path_));
    EXPECT_EQ(fs::file_size(path_), 0u);
}

TEST_F(BookFileWriter, ALinkAtTheBookIsReplacedNotFollowed) {
    const fs::path target = dir_ / "elsewhere.bin";
    put(target, "keep me");
    fs::create_symlink(target, path_);
    ASSERT_TRUE(writeBookFile({{4, {{4, 1, 1, 0}}}}, path_));
    EXPECT_FALSE(fs::is_symlink(path_));
    EXPECT_EQ(fs::file_size(path_), 16u);
    EXPECT_EQ(contents(target), "keep me");
}

TEST_F(BookFileWriter, FailureKeepsTheOldBookAndLeavesNothingBehind) {
    const BookRecords records{{4, {{4, 1, 1, 0}}}};
    // No such folder: nothing can be created.
    EXPECT_FALSE(writeBookFile(records, (dir_ / "missing" / "book.bin").string()));

    // A folder stands where the book goes: the new file cannot take its place.
    fs::create_directory(path_);
    EXPECT_FALSE(writeBookFile(records, path_));
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_TRUE(strayFiles({"book.bin"}).empty());
    fs::remove(path_);

}

TEST_F(BookFileWriter, AReadOnlyFolderKeepsTheOldBook) {
    put(path_, "old book");
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    // A privileged user may write there all the same.
    if (std::ofstream(dir_ / "probe").is_open()) GTEST_SKIP() << "the folder stays writable for this user";
    EXPECT_FALSE(writeBookFile({{4, {{4, 1, 1, 0}}}}, path_));
    EXPECT_EQ(contents(path_), "old book");
    EXPECT_TRUE(strayFiles({"book.bin"}).empty());
}

TEST_F(BookFileWriter, AFailedWriteKeepsTheOldBook) {
    // A file-size limit of 20 bytes lets the temporary file open and refuses
    // the second record, as a full disk would.  Run in a child process so the
    // limit stays there.
    put(path_, "old book");
    BookRecords records;
    for (uint64_t k = 1; k <= 3; ++k) records[k] = {{k, 1, 1, 0}};
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const auto writeUnderLimit = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 20;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::_Exit(writeBookFile(records, path_) ? 0 : 3);
    };
    EXPECT_EXIT(writeUnderLimit(), ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(contents(path_), "old book");
    EXPECT_TRUE(strayFiles({"book.bin"}).empty());
}

}  // namespace
