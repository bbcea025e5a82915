#!/usr/bin/env python3
"""Command storm against one engine process.

Sends, with a fixed seed and short random pauses, what a careless GUI or a
broken connection may send while searches with several threads run:
"position" (good and bad), "setoption" for every option with valid and
invalid values, "usinewgame", "isready", "go" of every kind and again while
one runs, "stop", "ponderhit", "gameover", garbage lines, and "quit" or the
end of input at a random point.  Each session checks that:

- every "isready" is answered with "readyok", and waited-for ones in time;
- every "go" gets exactly one "bestmove";
- the engine never hangs (each session has a deadline) and exits with 0;
- nothing is written to standard error (where the sanitizers report).

Unlocked complaints ("incorrect SFEN string", "No such option") may land
inside a search's line, so replies are counted in the whole output text.
"""

import argparse
import random
import subprocess
import sys
import threading
import time

LEGAL_LINE = ["7g7f", "3c3d", "2g2f", "8c8d", "2f2e", "8d8e", "6i7h", "4a3b", "2e2d", "2c2d",
              "2h2d", "P*2c", "2d2f", "8e8f", "8g8f", "8b8f"]
SFENS = [
    "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
    "ln1g3nl/1r1sk1g2/p1ppppspp/1p4p2/7P1/2P6/PPSPPPP1P/2G4R1/LN2KGSNL b Bb 1",
    "R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1",  # 593 legal moves
    "4k4/9/4P4/9/9/9/9/9/4K4 b G 1",                          # mate in one
    "8k/9/9/9/9/9/9/9/K8 b - 1",                              # kings alone
    "4k4/4G4/4P4/9/9/9/9/9/4K4 w - 1",                        # White is mated: resign
]
BAD_SFENS = ["", "xyz", "lnsgkgsnl/9/9 b - 1", "9/9/9/9/9/9/9/9/9 b - 1",
             "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL x - 1",
             "4k4/9/9/9/9/9/9/9/4K4 b 99P 1", "P3k4/9/9/9/9/9/9/9/4K4 b - 1"]

# Per option: values it accepts and values it refuses.  The sizes stay small
# so that every search of the storm ends soon; the limits have a test of their own.
OPTIONS = {
    "USI_Hash": (["1", "4", "16"], ["0", "-1", "abc", "2000000", ""]),
    "Clear_Hash": ([""], []),
    "Book_File": (["no/such/book.bin", "book.bin"], [""]),
    "Best_Book_Move": (["true", "false"], ["True", "1", ""]),
    "OwnBook": (["true", "false"], ["yes", ""]),
    "Min_Book_Ply": (["0", "10", "256"], ["-1", "257"]),
    "Max_Book_Ply": (["0", "8", "256"], ["300", "x"]),
    "Min_Book_Score": (["-180", "0", "32601"], ["-40000", "40000"]),
    "Eval_Dir": (["no-such-dir", "20161007", "/nonexistent/"], [""]),
    "USI_Ponder": (["true", "false"], ["on"]),
    "Byoyomi_Margin": (["0", "50", "250ms"], ["-1"]),
    "Inc_Margin": (["0", "100", "3000"], ["-5"]),
    "MultiPV": (["1", "2", "5", "594"], ["0", "595"]),
    "Skill_Level": (["0", "10", "20"], ["21", "-1"]),
    "Slow_Mover": (["10", "89", "1000"], ["9", "1001"]),
    "Minimum_Thinking_Time": (["0", "10", "50"], ["-1"]),
    "Threads": (["1", "2", "3", "4"], ["0", "129", "many"]),
    "Move_Overhead": (["0", "30", "100"], ["5001", "-1"]),
    "nodestime": (["0", "1", "20"], ["10001", "-3"]),
    "PvInterval": (["0", "100"], ["10001"]),
    "Contempt": (["-100", "0", "100"], ["101", "-101"]),
}


# Limits that a search never reaches: as for "infinite", a GUI sends "stop",
# and the commands that wait for a search to end would wait for ever without it.
LIMIT_ONLY_ON_PAPER = {"go nodes 99999999999999999999"}


def random_go(rng):
    """A "go" whose search ends by itself soon, or one that only "stop" ends."""
    kind = rng.randrange(13)
    if kind == 0:
        return "go depth %d" % rng.randint(1, 5)
    if kind == 1:
        return "go nodes %d" % rng.randint(1, 100000)
    if kind == 2:
        return "go movetime %d" % rng.randint(1, 200)
    if kind == 3:
        return "go btime %d wtime %d byoyomi %d" % (rng.randint(0, 500), rng.randint(0, 500), rng.randint(0, 200))
    if kind == 4:
        return "go btime %d wtime %d binc %d winc %d" % (rng.randint(0, 2000), rng.randint(0, 2000),
                                                         rng.randint(0, 100), rng.randint(0, 100))
    if kind == 5:
        return "go infinite"
    if kind == 6:
        return "go ponder btime 0 wtime 0 byoyomi %d" % rng.randint(10, 200)
    if kind == 7:
        return "go searchmoves 7g7f 2g2f 9z9z depth %d" % rng.randint(1, 4)
    if kind == 8:
        return rng.choice(["go depth x", "go btime -5 wtime -5 byoyomi -5", "go nodes 99999999999999999999",
                           "go movetime", "go byoyomi 50 movetime 20", "go depth 0 nodes 500"])
    if kind == 9:
        return "go"
    if kind == 10:
        return "go ponder infinite"
    if kind == 11:
        return rng.choice(["go mate 3", "go mate infinite", "go mate 5 movetime 100"])
    return "go btime 100 wtime 100"


def random_position(rng):
    kind = rng.randrange(6)
    if kind == 0:
        return "position startpos"
    if kind == 1:
        return "position startpos moves " + " ".join(LEGAL_LINE[:rng.randint(0, len(LEGAL_LINE))])
    if kind == 2:
        moves = LEGAL_LINE[:rng.randint(0, len(LEGAL_LINE))] + [rng.choice(["1a1a", "7g7f", "P*5e", "K*5e", "zz"])]
        return "position startpos moves " + " ".join(moves)
    if kind == 3:
        return "position sfen " + rng.choice(SFENS) + (" moves 5c5b" if rng.random() < 0.3 else "")
    if kind == 4:
        return "position sfen " + rng.choice(BAD_SFENS)
    return rng.choice(["position", "position moves 7g7f", "position startpos moves " + "7g7f 3c3d " * 3])


def random_setoption(rng):
    name = rng.choice(sorted(OPTIONS))
    good, bad = OPTIONS[name]
    value = rng.choice(bad) if bad and rng.random() < 0.4 else rng.choice(good)
    shown = name.lower() if rng.random() < 0.2 else name
    return ("setoption name %s value %s" % (shown, value)).rstrip() if value else "setoption name %s" % shown


def garbage(rng):
    kind = rng.randrange(5)
    if kind == 0:
        return ""
    if kind == 1:
        return " " * rng.randint(1, 5)
    if kind == 2:
        return "".join(chr(rng.randint(33, 126)) for _ in range(rng.randint(1, 40)))
    if kind == 3:
        return rng.choice(["USI", "Go", "stopp", "position startpos moves", "setoption", "setoption name",
                           "isready now", "quitter", "ponderhit ponderhit", "gameover lose"])
    return "x" * rng.randint(1000, 20000)


class Session:
    def __init__(self, path, label, deadline, log=None):
        self.label = label
        self.log = log
        self.deadline = deadline
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.out = []
        self.err = []
        self.lock = threading.Condition()
        self.sent = []
        self.gos = 0
        self.isreadys = 0
        threading.Thread(target=self._pump, args=(self.proc.stdout, self.out), daemon=True).start()
        threading.Thread(target=self._pump, args=(self.proc.stderr, self.err), daemon=True).start()

    def _pump(self, stream, sink):
        while True:
            chunk = stream.read1(65536)
            with self.lock:
                if not chunk:
                    sink.append(None)
                    self.lock.notify_all()
                    return
                sink.append(chunk.decode("utf-8", "replace"))
                self.lock.notify_all()

    def text(self):
        return "".join(c for c in self.out if c is not None)

    def fail(self, message):
        if self.proc.poll() is None:
            self.proc.kill()
        if self.log:
            with open(self.log, "w") as f:
                f.write("\n".join(self.sent) + "\n")
        tail = "\n".join(s[:120] for s in self.sent[-25:])
        raise RuntimeError("%s: %s\nlast commands:\n%s\nstandard error:\n%s\nend of output:\n%s" %
                           (self.label, message, tail, "".join(c for c in self.err if c)[:3000], self.text()[-2000:]))

    def send(self, line):
        self.sent.append(line)
        words = line.split()
        if words[:1] == ["go"]:
            self.gos += 1
        if words[:1] == ["isready"]:
            self.isreadys += 1
        try:
            self.proc.stdin.write((line + "\n").encode())
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            self.fail("the engine has gone (status %s)" % self.proc.poll())

    def wait_count(self, word, count):
        with self.lock:
            while self.text().count(word) < count:
                left = self.deadline - time.monotonic()
                if left <= 0 or None in self.out:
                    self.fail("waited for %d %r, got %d" % (count, word, self.text().count(word)))
                self.lock.wait(timeout=min(left, 1.0))

    def close(self, by_quit):
        if by_quit:
            self.send("quit")
        self.proc.stdin.close()
        try:
            status = self.proc.wait(timeout=max(1.0, self.deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            self.fail("no exit after %s (hang)" % ("quit" if by_quit else "end of input"))
        with self.lock:
            while None not in self.out or None not in self.err:
                self.lock.wait(timeout=1.0)
        text = self.text()
        if status != 0:
            self.fail("exit status %d" % status)
        if any(c for c in self.err if c):
            self.fail("standard error is not empty")
        if text.count("bestmove ") != self.gos:
            self.fail("%d go commands, %d bestmove replies" % (self.gos, text.count("bestmove ")))
        if text.count("readyok") != self.isreadys:
            self.fail("%d isready commands, %d readyok replies" % (self.isreadys, text.count("readyok")))


def run_session(path, number, rng, commands, seconds, log):
    s = Session(path, "session %d" % number, time.monotonic() + seconds, log)
    s.send("usi")
    s.send("setoption name Threads value %d" % rng.randint(2, 4))
    s.send("setoption name USI_Hash value 8")
    s.send("isready")
    s.wait_count("readyok", s.isreadys)
    for _ in range(commands):
        r = rng.random()
        if r < 0.22:
            line = random_go(rng)
            s.send(line)
            if line in LIMIT_ONLY_ON_PAPER:
                s.send("stop")
        elif r < 0.34:
            s.send(rng.choice(["stop", "stop", "ponderhit", "gameover win", "gameover draw"]))
        elif r < 0.48:
            s.send(random_position(rng))
        elif r < 0.62:
            s.send(random_setoption(rng))
        elif r < 0.68:
            s.send("usinewgame")
        elif r < 0.78:
            s.send("isready")
            if rng.random() < 0.3:
                s.wait_count("readyok", s.isreadys)
        elif r < 0.82:
            s.send(rng.choice(["key", "usi"]))
        else:
            s.send(garbage(rng))
        if rng.random() < 0.5:
            time.sleep(rng.random() * 0.03)
    # A search that only "stop" ends is ended by "quit" or by the end of input alike.
    s.close(by_quit=rng.random() < 0.5)
    return s


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine")
    parser.add_argument("--sessions", type=int, default=6)
    parser.add_argument("--commands", type=int, default=150, help="commands per session")
    parser.add_argument("--seconds", type=float, default=120, help="deadline per session")
    parser.add_argument("--seed", type=int, default=16)
    parser.add_argument("--log", help="write the commands of a failed session to this file")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    gos = readys = 0
    started = time.monotonic()
    try:
        for n in range(args.sessions):
            s = run_session(args.engine, n + 1, rng, args.commands, args.seconds, args.log)
            gos += s.gos
            readys += s.isreadys
    except RuntimeError as err:
        print("STORM FAILED: %s" % err, file=sys.stderr)
        return 1
    print("storm: %d sessions, %d go, %d isready, %.1f s" % (args.sessions, gos, readys, time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
