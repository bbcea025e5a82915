#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// A started program with pipes to its standard input, output and error
// (all -1, pid -1 when it could not be started).  SIGPIPE is ignored from
// then on, so writing to an engine that has exited fails instead of killing
// the test.
struct SpawnedProcess {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    int err = -1;
};

SpawnedProcess spawnProcess(const std::string& program, const std::vector<std::string>& args,
                            const std::string& workingDirectory = "");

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
