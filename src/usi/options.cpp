/*
 * Holds the engine's options as text in one global table, with a type and range that decide which
 * new values are accepted. init fills the table; after that, setOption and writeOption both change
 * an entry through Option's assignment from a string, which checks the value, stores it and runs
 * the option's callback. Readers look an option up by name and convert its text at each call, so
 * they see the latest accepted value.
 */
#include "usi/options.hpp"

#include <cassert>
#include <cctype>
#include <cstdint>
#include <iostream>
#include <thread>

#include "evaluation/evaluater.hpp"
#include "search/searchReset.hpp"
#include "search/syncCout.hpp"
#include "search/thread.hpp"
#include "search/tt.hpp"

USI::OptionsMap Options;

const USI::Option& readOption(const std::string& name) {
    // Static, so the reference returned for an unknown name stays valid when asserts are compiled
    // out.
    static const USI::Option missing;
    const auto it = Options.find(name);
    assert(it != Options.end() && "unknown option name");
    return it == Options.end() ? missing : it->second;
}

int readNumber(const std::string& name) {
    const USI::Option& o = readOption(name);
    assert(o.typeName == "spin" && "not a number option");
    return static_cast<int>(o);
}

bool readCheck(const std::string& name) {
    const USI::Option& o = readOption(name);
    assert(o.typeName == "check" && "not a check option");
    return static_cast<int>(o) != 0;
}

const std::string& readText(const std::string& name) {
    const USI::Option& o = readOption(name);
    assert(o.typeName == "string" && "not a text option");
    return o.currentText;
}

void writeOption(const std::string& name, const std::string& value) {
    const auto it = Options.find(name);
    assert(it != Options.end() && "unknown option name");
    // This is the string assignment of Option, so a value that does not fit the type is dropped
    // silently and the callback runs as for a user's command.
    if (it != Options.end()) it->second = value;
}

namespace USI {

namespace {

// The leading decimal number of s as atoi reads it: blanks, an optional sign,
// then digits; 0 when no digit follows.  atoi would wrap a number beyond 32
// bits into range ("4294967360" to 64); here such a number is reported as not
// fitting, so the caller can refuse it.
bool leadingNumber(const std::string& s, int32_t& n) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t magnitude = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        magnitude = magnitude * 10 + (s[i] - '0');
        // Checked at every digit, so the 64-bit sum cannot overflow however long the text is. One
        // above INT32_MAX is let through because -2147483648 is a valid result.
        if (magnitude > int64_t(INT32_MAX) + 1) return false;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    // Only the positive 2147483648 is stopped here; with a minus sign it fits.
    if (value > INT32_MAX) return false;
    n = static_cast<int32_t>(value);
    return true;
}

int hardwareThreads() {
    const int n = static_cast<int>(std::thread::hardware_concurrency());
    // The library may return 0 when the number of threads is unknown.
    return n > 0 ? n : 1;
}

}  // namespace

Option::Option(OnChange f) : typeName("button"), onChange(f) {}

Option::Option(const char* text, OnChange f)
    : defaultText(text), currentText(text), typeName("string"), onChange(f) {}

Option::Option(bool value, OnChange f)
    : defaultText(value ? "true" : "false"), currentText(defaultText), typeName("check"), onChange(f) {}

Option::Option(int value, int min, int max, OnChange f)
    : defaultText(std::to_string(value)),
      currentText(defaultText),
      typeName("spin"),
      minValue(min),
      maxValue(max),
      onChange(f) {}

// A refused value leaves the old text in place and does not run the callback.
Option& Option::operator=(const std::string& v) {
    const bool button = typeName == "button";
    // Only a button may be set without a value, since pressing it carries none.
    if (!button && v.empty()) return *this;
    if (typeName == "check" && v != "true" && v != "false") return *this;
    if (typeName == "spin") {
        int32_t n;
        if (!leadingNumber(v, n) || n < minValue || n > maxValue) return *this;
    }
    if (!button) currentText = v;
    // Runs after the text is stored, because the callbacks read the new value from the option. It
    // also runs when the value is the same as before.
    if (onChange) onChange(*this);
    return *this;
}

Option::operator int() const {
    if (typeName == "spin") {
        int32_t n;
        // Every stored spin text fits: assignment refuses the others.
        return leadingNumber(currentText, n) ? n : 0;
    }
    // A check gives 1 or 0 here.
    return currentText == "true" ? 1 : 0;
}

// Names match whatever their case, so "usi_hash" finds "USI_Hash". When one name is the start of
// the other, the shorter comes first; equal lengths give false both ways, which the map takes as
// the same key.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

void onEvalDir(const Option& o) { Evaluater::readSynthesized(o.currentText); }

namespace {
// The inner cast calls Option's own conversion to int; the outer one only widens the result.
void onHashSize(const Option& o) { TT.resize(static_cast<uint64_t>(static_cast<int>(o))); }
void onClearHash(const Option&) { Search::clear(); }
void onThreads(const Option&) { Threads.readUSIOptions(); }
}  // namespace

// Each entry is assigned a whole Option, not a string, so no callback runs while the defaults are
// put in.
void init(OptionsMap& o) {
    constexpr int MaxInt = INT32_MAX;
    o["USI_Hash"] = Option(64, 1, 1048576, onHashSize);
    o["Clear_Hash"] = Option(onClearHash);
    o["Book_File"] = Option("book/20150503/book.bin");
    o["Best_Book_Move"] = Option(false);
    o["OwnBook"] = Option(false);
    o["Min_Book_Ply"] = Option(256, 0, 256);
    o["Max_Book_Ply"] = Option(256, 0, 256);
    o["Min_Book_Score"] = Option(-180, -32601, 32601);
    o["Eval_Dir"] = Option("20161007", onEvalDir);
    o["USI_Ponder"] = Option(false);
    o["Byoyomi_Margin"] = Option(0, 0, MaxInt);
    o["Inc_Margin"] = Option(3000, 0, MaxInt);
    o["MultiPV"] = Option(1, 1, 594);
    o["Skill_Level"] = Option(20, 0, 20);
    o["Slow_Mover"] = Option(89, 10, 1000);
    o["Minimum_Thinking_Time"] = Option(10, 0, MaxInt);
    // Not clamped to the maximum: a bigger machine lists a default above 128.
    o["Threads"] = Option(hardwareThreads(), 1, 128, onThreads);
    o["Move_Overhead"] = Option(30, 0, 5000);
    o["nodestime"] = Option(0, 0, 10000);
    o["PvInterval"] = Option(100, 0, 10000);
    o["Contempt"] = Option(0, -100, 100);
}

std::ostream& operator<<(std::ostream& os, const OptionsMap& om) {
    for (const auto& [name, opt] : om) {
        // Every entry begins with its own line break, so the text ends without one.
        os << "\noption name " << name << " type " << opt.typeName;
        if (opt.typeName != "button") os << " default " << opt.defaultText;
        if (opt.typeName == "spin") os << " min " << opt.minValue << " max " << opt.maxValue;
    }
    return os;
}

}  // namespace USI

void setOption(std::istringstream& ssCmd) {
    std::string token, name, value;
    ssCmd >> token;  // "name", not looked at
    // Further words up to "value" are joined with single blanks, so both a name and a value may
    // hold several words.
    ssCmd >> name;
    while (ssCmd >> token && token != "value") name += " " + token;
    ssCmd >> value;
    while (ssCmd >> token) value += " " + token;

    const auto it = Options.find(name);
    if (it == Options.end()) {
        SYNCCOUT << "No such option: " << name << SYNCENDL;
        return;
    }
    // With no "value" part the string is empty: a button still fires, and any other type keeps
    // what it had.
    it->second = value;
}
