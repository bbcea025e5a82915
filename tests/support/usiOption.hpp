#pragma once

#include <sstream>
#include <string>

#include <gtest/gtest.h>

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

// Stores a text in a registered option without running its callback, for a
// test that wants only a later command to act on it.
inline void setOptionTextQuietly(const std::string& name, const std::string& text) {
    const auto it = Options.find(name);
    ASSERT_NE(it, Options.end()) << name;
    it->second.currentText = text;
}
