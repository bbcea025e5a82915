#!/usr/bin/env python3
"""Self-play match driver.

Plays games between two engine processes the way a match server does ("usi",
"setoption", "isready", "usinewgame", "position startpos moves ...", "go" with
the clocks, "gameover", "quit"), with pondering ("go ponder", then
"ponderhit" or "stop") in the games that ask for it, and checks every game:

- every bestmove is a legal move of the position: a third engine process, the
  referee, replays the game with the move appended, and its "key" must change
  (the "position" command stops silently at an illegal move);
- with --check-lines, also every move of every "pv" line and every ponder
  move, pondered searches included: the referee replays the searched position
  with the line, and with the line short of its last move, and the two keys
  must differ (the replay stops at the first illegal move of the line);
- no move takes longer than the clock allows plus a tolerance;
- every "go" gets exactly one "bestmove", and the engines print nothing but
  protocol lines on standard output and nothing at all on standard error;
- every game ends: resignation, declaration, repetition or the ply cap;
- the engines exit with status 0 after "quit".

A broken rule raises MatchError; the exit status is then 1.  Standard library
only, so it runs wherever Python 3 does.
"""

import argparse
import collections
import json
import queue
import random
import subprocess
import sys
import threading
import time

# Replies an engine may write on standard output.
PROTOCOL_PREFIXES = ("id name ", "id author ", "option name ", "usiok", "readyok", "info ", "bestmove ")

# Short opening lines, so that games of one match do not all repeat one another.
OPENINGS = [
    [],
    ["7g7f", "3c3d"],
    ["2g2f", "8c8d"],
    ["7g7f", "8c8d", "2g2f"],
    ["5g5f", "3c3d", "2h5h"],
    ["7g7f", "3c3d", "8h2b+", "3a2b"],
    ["2g2f", "3c3d", "7g7f", "4c4d"],
    ["7g7f", "3c3d", "6g6f", "8c8d", "7i6h"],
    ["1g1f", "9c9d", "9g9f", "1c1d"],
    ["7g7f", "3c3d", "2g2f", "4c4d", "2f2e", "2b3c"],
]


class MatchError(Exception):
    pass


class Engine:
    """One engine process with a reader thread per output stream."""

    def __init__(self, path, label, env=None):
        self.label = label
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=env)
        self.lines = queue.Queue()
        self.stderr = []
        self.transcript = collections.deque(maxlen=60)
        self.gos = 0
        self.bestmoves = 0
        self.pondering = None  # the ponder move of a running "go ponder"
        self.searched = []  # the moves of the position of the running search
        self.pv_lines = []  # its "info ... pv" lines so far; a "go" starts anew
        threading.Thread(target=self._read_stdout, daemon=True).start()
        threading.Thread(target=self._read_stderr, daemon=True).start()

    def _read_stdout(self):
        for raw in self.proc.stdout:
            self.lines.put((time.monotonic(), raw.decode("utf-8", "replace").rstrip("\r\n")))
        self.lines.put((time.monotonic(), None))

    def _read_stderr(self):
        for raw in self.proc.stderr:
            self.stderr.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def fail(self, message):
        raise MatchError("%s: %s\nlast exchanges:\n  %s" % (self.label, message, "\n  ".join(self.transcript)))

    def send(self, line):
        self.transcript.append("> " + line)
        if line.split()[:1] == ["go"]:
            self.gos += 1
            self.pv_lines = []
        try:
            self.proc.stdin.write((line + "\n").encode())
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            self.fail("cannot write %r: the engine has gone" % line)
        return time.monotonic()

    def read(self, deadline, allow=None):
        """The next output line and the time it arrived; fails at the deadline."""
        try:
            arrived, line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
        except queue.Empty:
            self.fail("no answer in time (hang?)")
        if line is None:
            self.fail("the engine exited (status %s)" % self.proc.poll())
        self.transcript.append("< " + line[:200])
        if line.startswith("bestmove "):
            self.bestmoves += 1
        if line.startswith("info ") and " pv " in line:
            self.pv_lines.append(line)
        if not (line == "" or line.startswith(PROTOCOL_PREFIXES) or (allow and allow(line))):
            self.fail("unexpected output line %r" % line)
        return arrived, line

    def wait_for(self, prefix, timeout, allow=None):
        deadline = time.monotonic() + timeout
        while True:
            arrived, line = self.read(deadline, allow)
            if line.startswith(prefix):
                return arrived, line

    def handshake(self, options):
        self.send("usi")
        self.wait_for("usiok", 10)
        for name, value in options:
            self.send("setoption name %s value %s" % (name, value))
        self.send("isready")
        self.wait_for("readyok", 30)

    def quit(self):
        self.send("quit")
        try:
            status = self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.fail("did not exit after quit")
        # Whatever is still on its way out must be protocol text too.
        while True:
            try:
                _, line = self.lines.get(timeout=5)
            except queue.Empty:
                self.fail("output not closed after exit")
            if line is None:
                break
            self.transcript.append("< " + line[:200])
            if line.startswith("bestmove "):
                self.bestmoves += 1
            if not (line == "" or line.startswith(PROTOCOL_PREFIXES)):
                self.fail("unexpected output line %r" % line)
        if status != 0:
            self.fail("exit status %d" % status)
        time.sleep(0.05)  # let the standard-error reader finish
        if self.stderr:
            self.fail("wrote to standard error:\n  " + "\n  ".join(self.stderr[:40]))
        if self.gos != self.bestmoves:
            self.fail("%d go commands but %d bestmove replies" % (self.gos, self.bestmoves))


class Referee:
    """An engine process used only to replay positions and read their keys."""

    def __init__(self, path, env=None):
        self.engine = Engine(path, "referee", env)
        self.engine.handshake([("Threads", 1), ("USI_Hash", 1)])

    def key(self, moves):
        self.engine.send("position startpos moves " + " ".join(moves) if moves else "position startpos")
        self.engine.send("key")
        _, line = self.engine.wait_for("", 10, allow=str.isdigit)
        if not line.isdigit():
            self.engine.fail("key reply %r" % line)
        return line

    def check_lines(self, engine, bestmove_line):
        """Fails unless every pv line and the bestmove with its ponder move of
        the search that just answered are legal from its position."""
        lines = [l.split(" pv ", 1)[1].split() for l in engine.pv_lines]
        words = bestmove_line.split()
        if len(words) >= 2 and words[1] not in ("resign", "win"):
            lines.append(words[1:2] + (words[3:4] if len(words) >= 4 and words[2] == "ponder" else []))
        for line in {tuple(l) for l in lines if l}:
            if self.key(engine.searched + list(line)) == self.key(engine.searched + list(line[:-1])):
                engine.fail("illegal move in %r after: %s" % (" ".join(line), " ".join(engine.searched)))


class Clock:
    """The match server's clocks: main time per side, then byoyomi or increments."""

    def __init__(self, main_ms, byoyomi_ms, inc_ms):
        self.left = [main_ms, main_ms]
        self.byoyomi = byoyomi_ms
        self.inc = inc_ms

    def allowed(self, side):
        return self.left[side] + (self.byoyomi if self.inc == 0 else 0)

    def spend(self, side, elapsed_ms):
        self.left[side] = max(0, self.left[side] - elapsed_ms) + self.inc

    def go_args(self):
        args = "btime %d wtime %d" % (self.left[0], self.left[1])
        if self.inc:
            return args + " binc %d winc %d" % (self.inc, self.inc)
        return args + " byoyomi %d" % self.byoyomi


class Stats:
    def __init__(self):
        self.results = collections.Counter()
        self.games = 0
        self.moves = 0
        self.slowest = None  # (elapsed - allowed, elapsed, allowed, where)
        self.margins = []  # elapsed - allowed of every move, ms
        self.ponderhits = 0
        self.ponder_stops = 0

    def note_move(self, elapsed, allowed, where):
        self.moves += 1
        margin = elapsed - allowed
        self.margins.append(margin)
        if self.slowest is None or margin > self.slowest[0]:
            self.slowest = (margin, elapsed, allowed, where)


def play_game(number, engines, referee, args, stats, rng):
    """One game; engines[0] plays Black.  Returns the result text."""
    ponder = args.ponder_every > 0 and number % args.ponder_every == args.ponder_every - 1
    clock = Clock(args.main_time, args.byoyomi, args.inc)
    for e in engines:
        e.send("setoption name USI_Ponder value %s" % ("true" if ponder else "false"))
        e.send("isready")
        e.wait_for("readyok", 30)
        e.send("usinewgame")

    moves = list(OPENINGS[rng.randrange(len(OPENINGS))] if args.openings else [])
    keys = [referee.key([])]
    for m in moves:
        keys.append(referee.key(moves[:len(keys)]))
        if keys[-1] == keys[-2]:
            referee.engine.fail("opening move %s is not legal" % m)
    seen = collections.Counter(keys)
    result = None

    def answered(e, bestmove_line):
        if args.check_lines:
            referee.check_lines(e, bestmove_line)

    while result is None:
        side = len(moves) % 2
        e = engines[side]
        where = "game %d ply %d (%s)" % (number + 1, len(moves) + 1, e.label)
        allowed = clock.allowed(side)
        started = None
        if e.pondering is not None:
            if moves and moves[-1] == e.pondering:
                started = e.send("ponderhit")
                stats.ponderhits += 1
                where += ", ponderhit"
            else:
                e.send("stop")
                answered(e, e.wait_for("bestmove ", args.tolerance / 1000 + 10)[1])
                stats.ponder_stops += 1
            e.pondering = None
        if started is None:
            e.send("position startpos moves " + " ".join(moves) if moves else "position startpos")
            e.searched = list(moves)
            started = e.send("go " + clock.go_args())
        arrived, line = e.wait_for("bestmove ", (allowed + args.tolerance) / 1000 + 10)
        elapsed = int((arrived - started) * 1000)
        stats.note_move(elapsed, allowed, where)
        if elapsed > allowed + args.tolerance:
            e.fail("%s: move took %d ms, allowed %d ms + %d ms tolerance" % (where, elapsed, allowed, args.tolerance))
        clock.spend(side, elapsed)
        answered(e, line)

        words = line.split()
        move = words[1] if len(words) > 1 else ""
        if move == "resign":
            result = ("white" if side == 0 else "black", "resign")
            break
        if move == "win":
            result = ("black" if side == 0 else "white", "declaration")
            break
        key = referee.key(moves + [move])
        if key == keys[-1]:
            e.fail("%s: bestmove %r is not a legal move after: %s" % (where, move, " ".join(moves)))
        moves.append(move)
        keys.append(key)
        seen[key] += 1
        if seen[key] >= 4:
            result = ("draw", "repetition")
        elif len(moves) >= args.ply_cap:
            result = ("draw", "ply cap")
        elif ponder and len(words) >= 4 and words[2] == "ponder":
            e.pondering = words[3]
            e.searched = moves + [words[3]]
            e.send("position startpos moves " + " ".join(e.searched))
            e.send("go ponder " + clock.go_args())

    winner, reason = result
    for side, e in enumerate(engines):
        colour = "black" if side == 0 else "white"
        e.send("gameover " + ("draw" if winner == "draw" else "win" if winner == colour else "lose"))
        if e.pondering is not None:
            # "gameover" ends a ponder search like "stop": its one bestmove follows.
            answered(e, e.wait_for("bestmove ", args.tolerance / 1000 + 10)[1])
            e.pondering = None
    stats.games += 1
    stats.results["%s (%s)" % (winner, reason)] += 1
    return "%s by %s after %d plies%s" % (winner, reason, len(moves), ", ponder" if ponder else "")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine", nargs="+", help="engine executable (one, or one per side)")
    parser.add_argument("--games", type=int, default=2)
    parser.add_argument("--main-time", type=int, default=0, help="main time per side, ms")
    parser.add_argument("--byoyomi", type=int, default=100, help="byoyomi per move, ms")
    parser.add_argument("--inc", type=int, default=0, help="increment per move, ms (replaces byoyomi)")
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--hash", type=int, default=16, help="USI_Hash in MiB")
    parser.add_argument("--ply-cap", type=int, default=256)
    parser.add_argument("--ponder-every", type=int, default=2, help="ponder in every n-th game; 0 never")
    parser.add_argument("--tolerance", type=int, default=300, help="ms a move may exceed its allowed time")
    parser.add_argument("--option", action="append", default=[], help="extra option NAME=VALUE for both engines")
    parser.add_argument("--no-openings", dest="openings", action="store_false")
    parser.add_argument("--check-lines", action="store_true", help="referee every pv line and ponder move too")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--quiet", action="store_true")
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()

    paths = args.engine if len(args.engine) > 1 else args.engine * 2
    rng = random.Random(args.seed)
    options = [("USI_Hash", args.hash), ("Threads", args.threads)]
    options += [tuple(o.split("=", 1)) for o in args.option]
    stats = Stats()
    engines = []
    try:
        referee = Referee(paths[0])
        engines = [Engine(p, "engine %d (%s)" % (i + 1, p)) for i, p in enumerate(paths)]
        for e in engines:
            e.handshake(options)
        for n in range(args.games):
            # Colours alternate from game to game.
            order = engines if n % 2 == 0 else engines[::-1]
            summary = play_game(n, order, referee, args, stats, rng)
            if not args.quiet:
                print("game %d: %s" % (n + 1, summary), flush=True)
        for e in engines:
            e.quit()
        referee.engine.quit()
    except MatchError as err:
        print("MATCH FAILED: %s" % err, file=sys.stderr)
        for e in engines:
            if e.proc.poll() is None:
                e.proc.kill()
        return 1

    print("games %d, moves %d, ponderhits %d, ponder stops %d" %
          (stats.games, stats.moves, stats.ponderhits, stats.ponder_stops))
    print("results: " + ", ".join("%s %d" % kv for kv in sorted(stats.results.items())))
    if stats.slowest:
        margin, elapsed, allowed, where = stats.slowest
        print("slowest against its allowance: %d ms of %d ms allowed (%+d ms), %s" % (elapsed, allowed, margin, where))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"games": stats.games, "moves": stats.moves, "results": dict(stats.results),
                       "ponderhits": stats.ponderhits, "ponder_stops": stats.ponder_stops,
                       "slowest": list(stats.slowest) if stats.slowest else None, "margins": stats.margins}, f)
    return 0


if __name__ == "__main__":
    sys.exit(main())
