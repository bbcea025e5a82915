#pragma once

#include <sstream>
#include <string>

#include "usi/options.hpp"

// Runs one "setoption" command line (the words after "setoption").
inline void setOptionLine(const std::string& args) {
    std::istringstream ss(args);
    setOption(ss);
}

// Puts an option back to its default through "setoption", callback included.
inline void restoreOptionDefault(const std::string& name) {
    setOptionLine("name " + name + " value " + readOption(name).defaultText);
}
