// Fuzz target: a whole session of the command loop, read from standard input
// as the engine reads it.  The input is the session text with three changes
// that keep one run short and the same for the same input: commands that
// spend seconds ("s", "bench", "b") or change the machine-sized resources
// ("USI_Hash", "Threads") or the files read ("Eval_Dir", "Book_File") are
// left out, and every "go" is followed by a "stop".  The options start from
// their defaults on every run.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "fuzzSupport.hpp"
#include "usi/options.hpp"
#include "usi/usi.hpp"

namespace {

bool mentions(std::string line, const char* name) {
    std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
    return line.find(name) != std::string::npos;
}

std::string sessionOf(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string session, line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "s" || command == "bench" || command == "b") continue;
        if (command == "setoption" && (mentions(line, "usi_hash") || mentions(line, "threads") ||
                                       mentions(line, "eval_dir") || mentions(line, "book_file")))
            continue;
        session += line + "\n";
        if (command == "go") session += "stop\n";
    }
    return session;
}

void setOptionText(const char* text) {
    std::istringstream line(text);
    setOption(line);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startEngineOnce();
    setOptionText("name USI_Hash value 1");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    USI::init(Options);
    // The pool keeps its one thread; the option must say so too.
    setOptionText("name Threads value 1");
    setOptionText("name USI_Hash value 1");

    std::istringstream session(sessionOf(data, size));
    std::streambuf* const console = std::cin.rdbuf(session.rdbuf());
    char program[] = "shogi-engine";
    char* argv[] = {program, nullptr};
    USI::loop(1, argv);
    std::cin.rdbuf(console);
    std::cin.clear();
    return 0;
}
