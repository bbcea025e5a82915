/*
 * Checks option records and the "setoption" command: which texts are accepted, what the
 * constructors store, how names are ordered and looked up, and what the listing prints. Callback
 * runs are observed through one global counter, which has to be zeroed before the assignment being
 * measured. The tests on the command work on the engine's global Options table, so their fixture
 * registers it anew before and after each test. The ReadOption test has no fixture and relies on
 * the table being filled already.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "usi/options.hpp"

namespace {

using USI::Option;

// Shared by all options built with countCall, and nothing but an explicit reset lowers it.
int g_calls = 0;
void countCall(const Option&) { ++g_calls; }

// One row: assigning `value` to a copy of `option` must leave `textAfter` as its text and
// `intAfter` as its integer reading, whether or not the value was accepted.
struct Assignment {
    const char* what;
    Option option;
    std::string value;
    bool accepted;
    std::string textAfter;
    int intAfter;
};


// Accepted texts are stored verbatim and run the callback once; refused
// texts leave the text alone and run nothing.
TEST(OptionAssignment, AcceptsOrRefuses) {
    // A spin takes the leading number of the text and range-checks that: "250ms" reads as 250, and
    // "abc" as 0, which passes in 0..10 but not in 1..10. The rows beyond 32 bits are chosen so
    // that narrowing before the check would land in range: 4294967360 is 2^32 + 64 and would wrap
    // to 64, inside 1..1048576.
    const std::vector<Assignment> cases = {
        {"string takes any text", Option("a", countCall), "x y", true, "x y", 0},
        {"string refuses empty", Option("a", countCall), "", false, "a", 0},
        {"string reads true as 1", Option("a", countCall), "true", true, "true", 1},
        {"check takes true", Option(false, countCall), "true", true, "true", 1},
        {"check takes false", Option(true, countCall), "false", true, "false", 0},
        {"check refuses other case", Option(false, countCall), "True", false, "false", 0},
        {"check refuses 1", Option(false, countCall), "1", false, "false", 0},
        {"check refuses empty", Option(true, countCall), "", false, "true", 1},
        {"button runs on empty", Option(countCall), "", true, "", 0},
        {"button runs on text, stores nothing", Option(countCall), "true", true, "", 0},
        {"spin at min", Option(5, 1, 10, countCall), "1", true, "1", 1},
        {"spin at max", Option(5, 1, 10, countCall), "10", true, "10", 10},
        {"spin below min", Option(5, 1, 10, countCall), "0", false, "5", 5},
        {"spin above max", Option(5, 1, 10, countCall), "11", false, "5", 5},
        {"spin refuses empty", Option(5, 0, 10, countCall), "", false, "5", 5},
        {"spin keeps trailing letters", Option(0, 0, 1000, countCall), "250ms", true, "250ms", 250},
        {"spin stops at a point", Option(0, 0, 1000, countCall), "12.9", true, "12.9", 12},
        {"spin text without number is 0", Option(7, 0, 10, countCall), "abc", true, "abc", 0},
        {"spin text without number refused when 0 is out", Option(7, 1, 10, countCall), "abc", false, "7", 7},
        {"spin sign and leading zeros", Option(0, -100, 100, countCall), "-0000000000000000042", true,
         "-0000000000000000042", -42},
        {"spin plus sign", Option(0, 0, 100, countCall), "+42", true, "+42", 42},
        {"spin sign without digits is 0", Option(5, -10, 10, countCall), "-x", true, "-x", 0},
        {"spin 32-bit max", Option(0, 0, 2147483647, countCall), "2147483647", true, "2147483647", 2147483647},
        {"spin 32-bit min", Option(0, -2147483647 - 1, 0, countCall), "-2147483648", true, "-2147483648",
         -2147483647 - 1},
        // Beyond 32 bits: refused, not wrapped into range.
        {"spin just above 32 bits", Option(0, 0, 2147483647, countCall), "2147483648", false, "0", 0},
        {"spin just below 32 bits", Option(0, -2147483647 - 1, 0, countCall), "-2147483649", false, "0", 0},
        {"spin 2^32 + 64", Option(64, 1, 1048576, countCall), "4294967360", false, "64", 64},
        {"spin -(2^32) + 1", Option(1, 1, 10, countCall), "-4294967295", false, "1", 1},
        {"spin huge", Option(3, -10, 10, countCall), "99999999999999999999999", false, "3", 3},
    };
    for (const auto& c : cases) {
        // A copy is assigned to, so the row keeps its untouched defaultText for the last
        // comparison.
        Option o = c.option;
        g_calls = 0;
        o = c.value;
        EXPECT_EQ(g_calls, c.accepted ? 1 : 0) << c.what;
        // Text and call count are what expose a wrapped value: in the 2^32 + 64 row the default is
        // 64 too, so the integer would look right either way.
        EXPECT_EQ(o.currentText, c.textAfter) << c.what;
        EXPECT_EQ(int(o), c.intAfter) << c.what;
        EXPECT_EQ(o.defaultText, c.option.defaultText) << c.what;
    }
}

// The argument types alone pick the kind: text makes a string, a bool a check, three integers a
// spin.
TEST(OptionConstruction, KindsAndDefaults) {
    const Option s("dir/x");
    EXPECT_EQ(s.typeName, "string");
    EXPECT_EQ(s.defaultText, "dir/x");
    const Option c(true);
    EXPECT_EQ(c.typeName, "check");
    EXPECT_EQ(c.defaultText, "true");
    EXPECT_EQ(int(c), 1);
    // The spin constructor keeps an out-of-range value.
    const Option sp(200, 1, 128);
    EXPECT_EQ(sp.typeName, "spin");
    EXPECT_EQ(sp.currentText, "200");
    EXPECT_EQ(int(sp), 200);
    EXPECT_EQ(sp.minValue, 1);
    EXPECT_EQ(sp.maxValue, 128);

    // A subscript with an unknown name inserts a button without callback.
    USI::OptionsMap m;
    // The missing key gets a default-constructed record, so the checks below describe an option
    // built from no arguments.
    Option& b = m["anything"];
    EXPECT_EQ(b.typeName, "button");
    EXPECT_EQ(b.defaultText, "");
    EXPECT_EQ(b.onChange, nullptr);
    EXPECT_EQ(b.minValue, 0);
    EXPECT_EQ(b.maxValue, 0);
}

// Names that are not less in either direction count as the same key, which is how a map with this
// order finds "USI_Hash" under "usi_hash". An empty name is not less than itself, as a strict
// order requires.
TEST(CaseInsensitiveLess, Ordering) {
    const USI::CaseInsensitiveLess less;
    EXPECT_TRUE(less("apple", "Banana"));
    EXPECT_TRUE(less("Apple", "banana"));
    EXPECT_FALSE(less("banana", "Apple"));
    EXPECT_FALSE(less("USI_Hash", "usi_hash"));
    EXPECT_FALSE(less("usi_hash", "USI_Hash"));
    EXPECT_TRUE(less("Min", "min_x"));  // prefix is less
    EXPECT_FALSE(less("MIN_X", "min"));
    // This pins folding to lower case. The names first differ at '_' against 'i', codes 95 and
    // 105; folded to upper case it would be 95 against 73 and the order would turn round.
    EXPECT_TRUE(less("Min_Book_Score", "Minimum_Thinking_Time"));  // '_' before letters
    EXPECT_TRUE(less("MultiPV", "nodestime"));
    EXPECT_FALSE(less("", ""));
    EXPECT_TRUE(less("", "a"));
}

// "setoption" against the engine's own table; each case starts from the defaults.
class SetOption : public ::testing::Test {
protected:
    void SetUp() override { USI::init(Options); }
    void TearDown() override { USI::init(Options); }

    // The table as registered, but every option counting its callback runs.
    static void initCounting() {
        // The order matters: registering puts back the defaults and the engine's own callbacks,
        // the loop then replaces those callbacks, and the counter is zeroed last. The engine's
        // callbacks therefore don't run on the case values.
        USI::init(Options);
        for (auto& entry : Options) entry.second.onChange = countCall;
        g_calls = 0;
    }

    // Hands the text to setOption as the rest of a command line and returns what was written to
    // std::cout. The old buffer has to go back before `captured` is destroyed, or std::cout would
    // keep writing to a dead one.
    static std::string run(const std::string& args) {
        std::ostringstream captured;
        std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
        std::istringstream ss(args);
        setOption(ss);
        std::cout.rdbuf(old);
        return captured.str();
    }
};

TEST_F(SetOption, NamesValuesAndRefusals) {
    struct Case {
        std::string args;  // the line after "setoption"
        std::string option;
        std::string textAfter;
        bool callbackRuns;  // accepted: the option's callback runs once
    };
    // The first word is skipped whatever it says. Words up to the first "value" make the name and
    // the rest the value, both joined by single blanks: "my   book.bin" becomes "my book.bin", and
    // "a value b" keeps its second "value". The Threads default is read from the table that SetUp
    // has just registered.
    const std::vector<Case> cases = {
        {"name usi_hash value 128", "USI_Hash", "128", true},
        {"name USI_HASH value 1", "USI_Hash", "1", true},
        {"name USI_Hash value 0", "USI_Hash", "64", false},
        {"name USI_Hash value 1048577", "USI_Hash", "64", false},
        {"name USI_Hash value 4294967360", "USI_Hash", "64", false},
        {"name USI_Hash value 1048576", "USI_Hash", "1048576", true},
        {"name USI_Hash", "USI_Hash", "64", false},
        // A button runs with no value (the protocol's form) and with any value.
        {"name Clear_Hash", "Clear_Hash", "", true},
        {"name clear_hash value now please", "Clear_Hash", "", true},
        {"name OwnBook", "OwnBook", "false", false},
        {"name OwnBook value True", "OwnBook", "false", false},
        {"name OwnBook value true", "OwnBook", "true", true},
        {"name Book_File value my   book.bin", "Book_File", "my book.bin", true},
        {"name Book_File value a value b", "Book_File", "a value b", true},
        {"name Book_File value", "Book_File", "book/20150503/book.bin", false},
        {"name Byoyomi_Margin value 250ms", "Byoyomi_Margin", "250ms", true},
        {"name Byoyomi_Margin value soon", "Byoyomi_Margin", "soon", true},
        {"name MultiPV value soon", "MultiPV", "1", false},
        {"name Contempt value -100", "Contempt", "-100", true},
        {"name Contempt value -101", "Contempt", "0", false},
        {"whatever Threads value 3", "Threads", "3", true},
        {"name Threads value 129", "Threads", readOption("Threads").defaultText, false},
        {"  name   NODESTIME   value   77  ", "nodestime", "77", true},
    };
    for (const auto& c : cases) {
        // Without a fresh table for each row, the accepted USI_Hash value 1 would still be there
        // when the next row, refusing 0, expects the default 64.
        initCounting();
        // A refused value is silent just like an accepted one; a reply is printed for unknown
        // names, as the next test shows.
        EXPECT_EQ(run(c.args), "") << c.args;
        const auto it = Options.find(c.option);
        // Stops here if the name is missing, because the lines below dereference the iterator.
        ASSERT_NE(it, Options.end());
        EXPECT_EQ(it->first, c.option) << "registered name kept";
        EXPECT_EQ(it->second.currentText, c.textAfter) << c.args;
        EXPECT_EQ(g_calls, c.callbackRuns ? 1 : 0) << c.args;
    }
    // Lookups in another letter case added no second entry. The count of 21 is repeated in two
    // later tests, so registering or dropping an option means changing all three.
    EXPECT_EQ(Options.size(), 21u);
}

TEST_F(SetOption, UnknownNames) {
    // The reply shows the name as it was looked up, with runs of blanks reduced to one. With no
    // name given, the reply ends right after the blank behind the colon.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"name NoSuch value 1", "No such option: NoSuch\n"},
        {"name Two  Words value 1", "No such option: Two Words\n"},
        {"name  Eval Dir  value x", "No such option: Eval Dir\n"},
        {"name USI_Hashx value 8", "No such option: USI_Hashx\n"},
        {"", "No such option: \n"},
        {"name", "No such option: \n"},
    };
    for (const auto& [args, reply] : cases) EXPECT_EQ(run(args), reply) << args;
    // A failed lookup inserts nothing.
    EXPECT_EQ(Options.size(), 21u);
}

// The listing shows defaults whatever has been set since.
TEST_F(SetOption, ListingShowsDefaults) {
    // The table is fresh from SetUp here, so this first listing is the reference for the defaults.
    std::ostringstream before;
    before << Options;
    run("name USI_Hash value 256");
    run("name Book_File value other.bin");
    run("name OwnBook value true");
    std::ostringstream after;
    after << Options;
    EXPECT_EQ(before.str(), after.str());
    EXPECT_NE(after.str().find("\noption name USI_Hash type spin default 64 min 1 max 1048576"), std::string::npos);
    // The newline at the end of the searched text matters: it proves that a button is listed
    // without a default and, in the next check, that a check option has no range.
    EXPECT_NE(after.str().find("\noption name Clear_Hash type button\n"), std::string::npos);
    EXPECT_NE(after.str().find("\noption name OwnBook type check default false\n"), std::string::npos);
    // Proves that the assignment took effect; otherwise the two listings could match simply
    // because nothing was set.
    EXPECT_EQ(int(readOption("USI_Hash")), 256);
}

// Engine code reads through readOption: a misspelt name is a programming
// error that checking builds stop on, other builds read an empty button, and
// neither adds the name to the "usi" listing.
TEST(ReadOption, MisspeltNameLeavesTheListing) {
    // This style runs the test binary afresh for the child process instead of carrying on in a
    // fork, which would hold just the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the engine's threads are running
    const auto listing = [] {
        std::ostringstream os;
        os << Options;
        return os.str();
    };
    const std::string before = listing();
    // With NDEBUG defined the block simply runs in this process and its two checks count. Without
    // it, the block must die in a child process with the given message.
    EXPECT_DEBUG_DEATH(
        {
            const USI::Option& o = readOption("Thread");
            EXPECT_EQ(o.typeName, "button");
            EXPECT_EQ(o.currentText, "");
        },
        "unknown option name");
    // Where the block ran in this process, a lookup that inserted the misspelt name would show up
    // here.
    EXPECT_EQ(listing(), before);
    size_t lines = 0;
    // Counts the entries by their opening text; searching on from `at + 1` steps past the match
    // just found, so the loop moves forward and ends.
    for (size_t at = before.find("\noption name "); at != std::string::npos; at = before.find("\noption name ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 21u);
    // Known names, in any letter case, read the registered record.
    EXPECT_EQ(&readOption("threads"), &Options.find("Threads")->second);
}

}  // namespace
