#pragma once

#include <string>
#include <vector>

// Runs a program with the given arguments, feeds it `input` on standard input
// and collects standard output.  A run longer than `timeoutSeconds` is killed
// and reported as timedOut, so a hanging engine fails its test instead of CI.
struct ProcessResult {
    std::string out;
    std::string err;
    int exitStatus = -1;  // -1 when killed by a signal
    bool timedOut = false;
};

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                         double timeoutSeconds = 60.0, const std::string& workingDirectory = "");

std::vector<std::string> splitLines(const std::string& text);
