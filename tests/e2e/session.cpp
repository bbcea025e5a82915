/*
 * Runs a child process over three pipes: lines go to its input, and its output is split into timed
 * lines that are all kept. The waiting calls that read go through pump, which shares the
 * unfinished line, the kept lines and the index of the next line to test, so each call goes on
 * where the previous one stopped. Settling is judged without reading, from /proc samples and the
 * count of unread bytes. A descriptor of -1 means that the pipe is closed.
 */
#include "e2e/session.hpp"

#include "e2e/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

EngineSession::EngineSession(const std::string& program, const std::vector<std::string>& args) {
    const SpawnedProcess child = spawnProcess(program, args);
    pid_ = child.pid;
    in_ = child.in;
    out_ = child.out;
    errFd_ = child.err;
}

EngineSession::~EngineSession() {
    if (in_ >= 0) close(in_);
    // Once waitExit has reaped the process, its id may belong to another one, so exited_ must
    // prevent a second kill and wait.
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
        const ssize_t w = write(in_, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        // Any other error drops the rest of the line without telling the caller, who only sees
        // that no reply comes.
        if (w <= 0) return;
        done += static_cast<size_t>(w);
    }
}

void EngineSession::closeInput() {
    if (in_ >= 0) close(in_);
    // With -1, later sends do nothing and the destructor does not close the same number twice.
    in_ = -1;
}

int EngineSession::setOutputCapacity(int bytes) {
#ifdef F_SETPIPE_SZ
    // The capacity belongs to the pipe, not to one end, so setting it on the read end limits the
    // writer too.
    if (out_ < 0 || fcntl(out_, F_SETPIPE_SZ, bytes) < 0) return -1;
    return fcntl(out_, F_GETPIPE_SZ);
#else
    (void)bytes;
    return -1;
#endif
}

int EngineSession::unreadOutput() const {
    int n = 0;
    // Counts what lies in the pipe without consuming it; bytes already moved to partial_ are not
    // included.
    if (out_ < 0 || ioctl(out_, FIONREAD, &n) != 0) return -1;
    return n;
}

namespace {

struct ThreadState {
    char state = '?';              // as in /proc: 'S' sleeps, 'R' runs or may run, ...
    long long voluntary = 0;       // times it went to sleep
    long long nonvoluntary = 0;    // times it was switched out while it could run
    bool writingOutput = false;    // asleep in a write to its standard output
    // The counters reveal activity that the state alone hides: 'S' with 7 voluntary switches and
    // then 'S' with 8 means that the thread woke and slept again in between.
    bool operator==(const ThreadState& o) const {
        return state == o.state && voluntary == o.voluntary && nonvoluntary == o.nonvoluntary &&
               writingOutput == o.writingOutput;
    }
};

// The threads of a process by id; empty once it has exited.  Threads that
// have ended and not yet been reaped are left out.
std::map<int, ThreadState> threadStates(pid_t pid) {
    std::map<int, ThreadState> threads;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task/";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return threads;
    bool leaderGone = false;
    while (const dirent* entry = readdir(d)) {
        if (entry->d_name[0] == '.') continue;
        const int tid = std::atoi(entry->d_name);
        ThreadState t;
        std::ifstream status(dir + entry->d_name + "/status");
        for (std::string line; std::getline(status, line);) {
            std::istringstream words(line);
            std::string key, value;
            words >> key >> value;
            if (key == "State:" && !value.empty()) t.state = value[0];
            else if (key == "voluntary_ctxt_switches:") t.voluntary = std::atoll(value.c_str());
            else if (key == "nonvoluntary_ctxt_switches:") t.nonvoluntary = std::atoll(value.c_str());
        }
        // '?' remains when the status could not be read, as when the thread ended after its entry
        // was listed. The main thread has the process's own id; an exited process keeps it as a
        // zombie until waitpid, so the directory alone does not prove that the process lives.
        if (t.state == 'Z' || t.state == 'X' || t.state == '?') {
            leaderGone = leaderGone || tid == pid;
            continue;
        }
        if (t.state == 'S') {
            // "<number> <arguments in hex>...", or "running".
            std::ifstream syscall(dir + entry->d_name + "/syscall");
            long number = -1;
            std::string fd;
            // For "running" the number fails to parse and the flag stays false. The first argument
            // of a write is the descriptor, given in hex, so 0x1 is standard output.
            if (syscall >> number >> fd)
                t.writingOutput = (number == SYS_write || number == SYS_writev) && std::strtol(fd.c_str(), nullptr, 16) == 1;
        }
        threads[tid] = t;
    }
    closedir(d);
    if (leaderGone) threads.clear();
    return threads;
}

}  // namespace

bool EngineSession::waitUntilSettled(double seconds, double interval) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
    auto before = threadStates(pid_);
    int unread = unreadOutput();
    while (!before.empty() && Clock::now() < deadline) {
        std::this_thread::sleep_for(step);
        const auto after = threadStates(pid_);
        const int unreadAfter = unreadOutput();
        // Equal sizes plus the lookup of each id below prove that the set of threads is the same:
        // {10, 11} turning into {10, 12} passes the size test but fails on 12. An exited process
        // gives an empty sample, which differs in size and then ends the loop.
        bool settled = unreadAfter == unread && after.size() == before.size();
        bool allAsleep = true, blockedOnOutput = false;
        for (const auto& [tid, now] : after) {
            const auto then = before.find(tid);
            if (then == before.end()) {
                settled = false;
                break;
            }
            const bool slept = now.state == 'S' && now == then->second;
            // Ran throughout: it never waited in between (it may have been switched out).
            const bool ran = now.state == 'R' && then->second.state == 'R' && now.voluntary == then->second.voluntary;
            settled = settled && (slept || ran);
            allAsleep = allAsleep && slept;
            blockedOnOutput = blockedOnOutput || (slept && now.writingOutput);
        }
        // A thread that ran throughout clears allAsleep, so it is accepted only while another one
        // is blocked on the output.
        if (settled && (allAsleep || blockedOnOutput)) return true;
        before = after;
        unread = unreadAfter;
    }
    return false;
}

// The result is true for a match and for a timeout alike; only matched tells them apart.
bool EngineSession::pump(Clock::time_point deadline, const std::function<bool(const std::string&)>& pred,
                         bool& matched) {
    matched = false;
    // One read can bring several lines, and a match leaves those after it untested. If "a" and "b"
    // came together and "a" matched, the next call starts with "b" before it polls or looks at the
    // deadline.
    while (checked_ < lines_.size()) {
        if (pred && pred(lines_[checked_++].text)) {
            matched = true;
            return true;
        }
    }
    while (out_ >= 0 || errFd_ >= 0) {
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
        // A closed pipe may report only POLLHUP; the read then returns 0 and the descriptor is
        // retired, otherwise poll would return at once forever. Errors are read before output
        // because a match below returns immediately.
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
                // The loop goes on for the error pipe, which may still hold text.
                continue;
            }
            partial_.append(buf, static_cast<size_t>(r));
            const auto now = Clock::now();
            // A read may end inside a line: "readyok\nbest" stores "readyok" and leaves "best" to
            // be completed by the next read. Lines completed by one read share one time.
            for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
                lines_.push_back({partial_.substr(0, nl), now});
                partial_.erase(0, nl + 1);
            }
            while (checked_ < lines_.size()) {
                if (pred && pred(lines_[checked_++].text)) {
                    matched = true;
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
    // Searching backwards from position 0 can only match at the start of the line.
    return waitFor([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, seconds);
}

void EngineSession::collect(double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    bool matched = false;
    // The predicate rejects every line but still marks it as tested, so a later waitFor does not
    // see lines collected here.
    pump(deadline, [](const std::string&) { return false; }, matched);
}

int EngineSession::waitExit(double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    bool matched = false;
    pump(deadline, [](const std::string&) { return false; }, matched);
    // Output that ended without a newline is still kept as a last line.
    if (!partial_.empty()) {
        lines_.push_back({partial_, Clock::now()});
        partial_.clear();
    }
    // Reading and reaping share one deadline, so time spent on the pipes is not available here.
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

int EngineSession::exitSignal() const { return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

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
