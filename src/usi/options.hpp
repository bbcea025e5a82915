#pragma once

// The engine's USI options: one record per option, the name-ordered table
// `Options`, the "usi" listing and the "setoption" command.

#include <cstdint>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

namespace USI {

class Option;
using OnChange = void (*)(const Option&);

// One option.  Read it through its fields or its integer value; change it only
// by assigning a value text, so that the text is checked and the callback runs.
class Option {
public:
    // "button"; also the default constructor, so a subscript with an unknown
    // name inserts a button that does nothing.
    explicit Option(OnChange f = nullptr);
    // "string"
    explicit Option(const char* text, OnChange f = nullptr);
    // "check"
    explicit Option(bool value, OnChange f = nullptr);
    // "spin"; the value is not clamped into [min, max].
    Option(int value, int min, int max, OnChange f = nullptr);

    // Stores the text when the kind accepts it, then runs the callback;
    // a refused text changes nothing and runs nothing.
    Option& operator=(const std::string& v);

    // A spin's leading number; for the other kinds 1 for "true", else 0.
    operator int() const;

    std::string defaultText;
    std::string currentText;
    std::string typeName;
    int32_t minValue = 0;
    int32_t maxValue = 0;
    OnChange onChange = nullptr;
};

// Option names compare without regard to letter case.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

using OptionsMap = std::map<std::string, Option, CaseInsensitiveLess>;

// Registers every option of the engine with its default.
void init(OptionsMap& o);

// The "usi" listing: per option an end of line, then its "option name" line,
// in map order and always with the default value.
std::ostream& operator<<(std::ostream& os, const OptionsMap& om);

// Loads the evaluation tables from the option's directory.
void onEvalDir(const Option& o);

}  // namespace USI

extern USI::OptionsMap Options;

// Read access for engine code: never inserts.  An unknown name is a
// programming error caught by an assertion; other builds get an empty button.
const USI::Option& readOption(const std::string& name);

// Typed reads: each asserts the option's kind, so a number is never read from
// a check box or a text.
int readNumber(const std::string& name);                // a "spin"
bool readCheck(const std::string& name);                // a "check"
const std::string& readText(const std::string& name);   // a "string"

// Engine code that changes an option does it as "setoption" would (the text
// checked, the callback run), but an unknown name is an assertion, not a new
// option.
void writeOption(const std::string& name, const std::string& value);

// "setoption name <words> value <words>", the stream positioned after "setoption".
void setOption(std::istringstream& ssCmd);
