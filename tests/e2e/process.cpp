/*
 * Starts a child program over three pipes and, for a run with a fixed input, carries its whole
 * conversation to the end. runProcess builds on spawnProcess: one poll loop feeds the input and
 * drains both outputs until both reach end of file or the deadline passes, then the child is
 * reaped. The pipe ends each side does not use must be closed first, because end of file arrives
 * only when the last write end is gone.
 */
#include "e2e/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

SpawnedProcess spawnProcess(const std::string& program, const std::vector<std::string>& args,
                            const std::string& workingDirectory) {
    SpawnedProcess p;
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) return p;

    p.pid = fork();
    if (p.pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // The numbered copies must go as well: a child still holding inPipe[1] would keep its own
        // standard input from ever ending.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        // Runs in the child, so the caller's directory stays as it was; a relative program path is
        // resolved from the new one.
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    signal(SIGPIPE, SIG_IGN);
    p.in = inPipe[1];
    p.out = outPipe[0];
    p.err = errPipe[0];
    return p;
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                         double timeoutSeconds, const std::string& workingDirectory) {
    ProcessResult result;
    const SpawnedProcess child = spawnProcess(program, args, workingDirectory);
    if (child.pid < 0) return result;
    const pid_t pid = child.pid;
    // A blocking write of a large input could stall while the child itself waits for its output to
    // be read.
    fcntl(child.in, F_SETFL, O_NONBLOCK);

    size_t written = 0;
    int inFd = child.in;
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    bool outOpen = true, errOpen = true;
    char buf[65536];
    while (outOpen || errOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3];
        int n = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (outOpen) { fds[n] = {child.out, POLLIN, 0}; outIdx = n++; }
        if (errOpen) { fds[n] = {child.err, POLLIN, 0}; errIdx = n++; }
        if (inFd >= 0) { fds[n] = {inFd, POLLOUT, 0}; inIdx = n++; }
        // An interrupted poll leaves each revents at the 0 set above, so the round does nothing
        // and the time left is worked out again.
        if (poll(fds, n, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        if (outIdx >= 0 && (fds[outIdx].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t r = read(child.out, buf, sizeof buf);
            // After a hang-up, reads still return what is buffered; only then does 0 mark the end.
            if (r > 0) result.out.append(buf, static_cast<size_t>(r)); else outOpen = false;
        }
        if (errIdx >= 0 && (fds[errIdx].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t r = read(child.err, buf, sizeof buf);
            if (r > 0) result.err.append(buf, static_cast<size_t>(r)); else errOpen = false;
        }
        if (inIdx >= 0 && fds[inIdx].revents) {
            if (fds[inIdx].revents & (POLLERR | POLLHUP)) {
                close(inFd);
                inFd = -1;
            } else {
                const ssize_t w = write(inFd, input.data() + written, input.size() - written);
                // A write may be partial: if 65536 of 100000 bytes fit, the next round offers the
                // other 34464.
                if (w > 0) written += static_cast<size_t>(w);
                if (w < 0 && errno != EAGAIN) written = input.size();
                if (written >= input.size()) {
                    close(inFd);
                    inFd = -1;
                }
            }
        }
    }
    if (inFd >= 0) close(inFd);
    close(child.out);
    close(child.err);
    int status = 0;
    waitpid(pid, &status, 0);
    // A failed chdir shows up here as 126 and a failed execv as 127.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    // "a\n\nb" gives "a", "" and "b"; a final newline adds no empty line, and empty text gives
    // none.
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
