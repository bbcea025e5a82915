/*
 * Drives a child process through three pipes and turns its standard output into timed lines.
 * Commands go out through send, and reading happens in pump, which drains output and error text
 * together so that neither pipe fills up and blocks the child. The waiting methods differ in the
 * predicate and deadline they hand to pump. They share checked_, so a line offered to one wait is
 * not offered to the next. A descriptor of -1 means closed.
 */
#include "e2e/session.hpp"

#include "e2e/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

EngineSession::EngineSession(const std::string& program, const std::vector<std::string>& args) {
    const SpawnedProcess child = spawnProcess(program, args);
    pid_ = child.pid;
    in_ = child.in;
    out_ = child.out;
    errFd_ = child.err;
}

EngineSession::~EngineSession() {
    if (in_ >= 0) close(in_);
    // Skipped once waitExit has reaped the child, since its pid may by then belong to another
    // process. Otherwise waitpid after the kill keeps a zombie from being left behind.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    if (out_ >= 0) close(out_);
    if (errFd_ >= 0) close(errFd_);
}

void EngineSession::send(const std::string& line) {
    if (in_ < 0) return;
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        // A pipe may take just part of the text, so the loop resumes at done. An error other than
        // EINTR drops the rest silently.
        const ssize_t w = write(in_, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        done += static_cast<size_t>(w);
    }
}

void EngineSession::closeInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

bool EngineSession::pump(Clock::time_point deadline, const std::function<bool(const std::string&)>& pred,
                         bool& matched) {
    matched = false;
    // Lines left over from an earlier read come first, so a reply that has already arrived matches
    // even with no time left.
    while (checked_ < lines_.size()) {
        if (pred && pred(lines_[checked_++].text)) {
            matched = true;
            return true;
        }
    }
    while (out_ >= 0 || errFd_ >= 0) {
        // Truncated to whole milliseconds: with 0.9 ms left the count is 0 and the wait ends.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return true;
        pollfd fds[2];
        int n = 0, outIdx = -1, errIdx = -1;
        if (out_ >= 0) { fds[n] = {out_, POLLIN, 0}; outIdx = n++; }
        if (errFd_ >= 0) { fds[n] = {errFd_, POLLIN, 0}; errIdx = n++; }
        if (poll(fds, n, static_cast<int>(left)) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        char buf[65536];
        // A hangup also leads to read, which delivers what is still buffered before returning 0 at
        // the end.
        if (errIdx >= 0 && (fds[errIdx].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t r = read(errFd_, buf, sizeof buf);
            if (r > 0) err_.append(buf, static_cast<size_t>(r));
            else { close(errFd_); errFd_ = -1; }
        }
        if (outIdx >= 0 && (fds[outIdx].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t r = read(out_, buf, sizeof buf);
            if (r <= 0) {
                close(out_);
                out_ = -1;
                continue;
            }
            partial_.append(buf, static_cast<size_t>(r));
            const auto now = Clock::now();
            // A read can end in mid-line: "info de" stays in partial_ until "pth 3\n" completes
            // it. Lines completed by one read share one time stamp.
            for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
                lines_.push_back({partial_.substr(0, nl), now});
                partial_.erase(0, nl + 1);
            }
            while (checked_ < lines_.size()) {
                if (pred && pred(lines_[checked_++].text)) {
                    matched = true;
                    // Later lines of the same read stay unchecked for the next call.
                    return true;
                }
            }
        }
    }
    return out_ >= 0;
}

bool EngineSession::waitFor(const std::function<bool(const std::string&)>& pred, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    bool matched = false;
    pump(deadline, pred, matched);
    return matched;
}

bool EngineSession::waitForPrefix(const std::string& prefix, double seconds) {
    return waitFor([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, seconds);
}

void EngineSession::collect(double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    bool matched = false;
    // Refusing each line keeps pump reading until the deadline, and also marks the lines as
    // checked, so a later waitFor won't see them.
    pump(deadline, [](const std::string&) { return false; }, matched);
}

int EngineSession::waitExit(double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    bool matched = false;
    pump(deadline, [](const std::string&) { return false; }, matched);
    // A last line without a newline would otherwise be missing from lines_.
    if (!partial_.empty()) {
        lines_.push_back({partial_, Clock::now()});
        partial_.clear();
    }
    // Reading and reaping share one deadline, so time spent in pump shortens this loop.
    while (Clock::now() < deadline) {
        const pid_t r = waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
        }
        usleep(10000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    exited_ = true;
    return -2;
}

std::vector<std::string> EngineSession::texts() const {
    std::vector<std::string> t;
    for (const auto& l : lines_) t.push_back(l.text);
    return t;
}

std::string EngineSession::transcript() const {
    std::string t;
    for (const auto& l : lines_) t += l.text + "\n";
    return t;
}
