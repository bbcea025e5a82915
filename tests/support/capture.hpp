#pragma once

#include <iostream>
#include <sstream>
#include <string>

// Runs f with std::cout redirected and returns what it wrote.
template <typename F>
std::string captureStdout(F&& f) {
    std::ostringstream out;
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    f();
    std::cout.rdbuf(old);
    return out.str();
}
