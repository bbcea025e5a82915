#pragma once

// What the end-to-end search sessions share: reading the engine's lines
// (report form, fields, variations, best and ponder move), replaying moves
// legally on an engine of their own, and one search session from set-up to
// "quit".

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/engine.hpp"
#include "e2e/process.hpp"
#include "e2e/session.hpp"

using Clock = EngineSession::Clock;

inline const std::vector<std::string> Deterministic = {"setoption name Threads value 1", "setoption name USI_Hash value 16"};

// A middle game reached by twenty legal moves from the start position.
inline const std::string MiddleGame =
    "startpos moves 7g7f 3c3d 2g2f 4c4d 2f2e 2b3c 3i4h 3a3b 5i6h 8b4b 6h7h 5a6b 5g5f 6b7b 4i5h 7b8b 9g9f 9c9d 1g1f "
    "1c1d";

inline bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

inline bool isNumber(const std::string& s, bool signedNumber = false) {
    const size_t start = signedNumber && !s.empty() && s[0] == '-' ? 1 : 0;
    return s.size() > start && s.find_first_not_of("0123456789", start) == std::string::npos;
}
inline bool isBestmove(const std::string& s) { return startsWith(s, "bestmove "); }
inline bool isDepthLine(const std::string& s) { return startsWith(s, "info depth "); }

inline std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string t; in >> t;) w.push_back(t);
    return w;
}

// The value after a keyword of an info line.
inline std::string field(const std::string& line, const std::string& key) {
    const auto w = words(line);
    for (size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == key) return w[i + 1];
    return "";
}

// Whether the line has the report form:
//   info depth D seldepth S multipv K score (cp|mate) [-]N [lowerbound|upperbound]
//   nodes N nps N [hashfull N] time N pv MOVE...
// with single blanks between the words.
inline bool isReportLine(const std::string& line) {
    const auto w = words(line);
    std::string joined;
    for (const auto& x : w) joined += (joined.empty() ? "" : " ") + x;
    if (joined != line) return false;
    size_t i = 0;
    auto word = [&](const std::string& want) { return i < w.size() && w[i] == want ? (++i, true) : false; };
    auto number = [&](bool signedNumber = false) { return i < w.size() && isNumber(w[i], signedNumber) ? (++i, true) : false; };
    if (!(word("info") && word("depth") && number() && word("seldepth") && number() && word("multipv") && number() &&
          word("score") && (word("cp") || word("mate")) && number(true)))
        return false;
    if (!word("lowerbound")) word("upperbound");
    if (!(word("nodes") && number() && word("nps") && number())) return false;
    if (word("hashfull") && !number()) return false;
    return word("time") && number() && word("pv") && i < w.size();
}

inline std::vector<std::string> pvOf(const std::string& line) {
    const auto w = words(line);
    for (size_t i = 0; i < w.size(); ++i)
        if (w[i] == "pv") return std::vector<std::string>(w.begin() + static_cast<long>(i) + 1, w.end());
    return {};
}

// The best move and the ponder move ("" without one).
inline std::pair<std::string, std::string> bestAndPonder(const std::string& line) {
    const auto w = words(line);
    std::pair<std::string, std::string> r;
    if (w.size() >= 2) r.first = w[1];
    if (w.size() >= 4 && w[2] == "ponder") r.second = w[3];
    return r;
}

inline std::vector<std::string> matching(const std::vector<std::string>& lines, bool (*pred)(const std::string&)) {
    std::vector<std::string> r;
    for (const auto& l : lines)
        if (pred(l)) r.push_back(l);
    return r;
}

// Lines of moves checked by an engine of their own: each move must change
// the position key, which it does only when "position" accepted it as legal.
class LineChecker {
public:
    void add(const std::string& position, const std::vector<std::string>& moves, const std::string& what) {
        lines_.push_back({position, moves, what});
    }

    void check() const {
        std::string input;
        for (const auto& l : lines_) {
            std::string prefix = "position " + l.position + (l.position.find(" moves") == std::string::npos ? " moves" : "");
            input += prefix + "\nkey\n";
            for (const auto& m : l.moves) {
                prefix += " " + m;
                input += prefix + "\nkey\n";
            }
        }
        const ProcessResult r = runProcess(g_engine, {}, input);
        ASSERT_FALSE(r.timedOut);
        const auto keys = splitLines(r.out);
        size_t at = 0;
        for (const auto& l : lines_) {
            ASSERT_LT(at + l.moves.size(), keys.size()) << r.out;
            for (size_t i = 0; i < l.moves.size(); ++i)
                EXPECT_NE(keys[at + i], keys[at + i + 1])
                    << "move " << l.moves[i] << " of " << l.what << " is not legal after \"" << l.position << "\"";
            at += l.moves.size() + 1;
        }
    }

private:
    struct Entry {
        std::string position;
        std::vector<std::string> moves;
        std::string what;
    };
    std::vector<Entry> lines_;
};

// Every info line has the report's form, and every variation and the best
// move with its ponder move replay legally from the searched position.
inline void checkSearchOutput(const std::vector<std::string>& lines, const std::string& position) {
    LineChecker checker;
    for (const auto& l : lines) {
        if (isDepthLine(l) && l != "info depth 0 score mate 0") {
            EXPECT_TRUE(isReportLine(l)) << "malformed: " << l;
            checker.add(position, pvOf(l), l);
        }
        if (isBestmove(l)) {
            const auto [best, ponder] = bestAndPonder(l);
            if (best == "resign" || best == "win") continue;
            std::vector<std::string> moves = {best};
            if (!ponder.empty()) moves.push_back(ponder);
            checker.add(position, moves, l);
        }
    }
    checker.check();
}

struct SessionRun {
    std::vector<std::string> lines;
    int exitStatus;
};

// Sends the commands, then "go <go>", waits for its bestmove, then quits.
inline SessionRun searchSession(const std::vector<std::string>& setup, const std::string& position, const std::string& go,
                  double seconds = 60) {
    EngineSession e(g_engine);
    for (const auto& c : setup) e.send(c);
    e.send("position " + position);
    e.send("go " + go);
    EXPECT_TRUE(e.waitFor(isBestmove, seconds)) << "no bestmove for go " << go << ":\n" << e.transcript() << e.errors();
    e.send("quit");
    const int status = e.waitExit(30);
    EXPECT_EQ(status, 0) << e.errors();
    return {e.texts(), status};
}

inline std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
