#!/usr/bin/env python3
"""Resource limits: each case is one engine session at an extreme the protocol
allows, and must end in a normal answer or a clear message on standard error,
never in a crash or a silent hang.

- "USI_Hash" at its maximum: the table is allocated, or the engine says
  "Failed to allocate ..." on standard error and exits with status 1;
- "Threads" 128, then a search;
- "MultiPV" 594 in the position with 593 legal moves, "go depth 2";
- a 10 MB line, as a move list, as an unknown command and as an option value;
- 10,000 moves in one "position" line, then a search.

Usage: limits.py ENGINE [--timeout SECONDS]
"""

import argparse
import subprocess
import sys
import threading
import time

# The position with the most legal moves known.
MOST_MOVES_SFEN = "R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1"
TEN_MB = 10 * 1024 * 1024


class CaseError(Exception):
    pass


def run(engine, script, timeout):
    """Sends the script line by line as a GUI would: after "go" it waits for
    the "bestmove", after "isready" for the "readyok", and after the last line
    for the engine to exit.  Returns the exit status and both output texts."""
    p = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = [], []
    arrived = threading.Condition()

    def pump(stream, sink):
        for raw in stream:
            with arrived:
                sink.append(raw.decode("utf-8", "replace"))
                arrived.notify_all()
        with arrived:
            sink.append(None)
            arrived.notify_all()

    readers = [threading.Thread(target=pump, args=(p.stdout, out), daemon=True),
               threading.Thread(target=pump, args=(p.stderr, err), daemon=True)]
    for r in readers:
        r.start()
    deadline = time.monotonic() + timeout

    def wait_for(reply, count):
        with arrived:
            while sum(1 for l in out if l and l.startswith(reply)) < count and None not in out:
                if not arrived.wait(timeout=max(0.0, deadline - time.monotonic())):
                    p.kill()
                    raise CaseError("no %r within %d s (hang)" % (reply, timeout))

    gos = readys = 0
    try:
        for line in script.split("\n"):
            if not line:
                continue
            p.stdin.write((line + "\n").encode())
            p.stdin.flush()
            word = line.split()[0]
            if word == "go":
                gos += 1
                wait_for("bestmove ", gos)
            elif word == "isready":
                readys += 1
                wait_for("readyok", readys)
        p.stdin.close()
    except (BrokenPipeError, OSError):
        pass  # the engine ended early; its status tells why
    try:
        status = p.wait(timeout=max(1.0, deadline - time.monotonic()))
    except subprocess.TimeoutExpired:
        p.kill()
        raise CaseError("no exit within %d s (hang)" % timeout)
    for r in readers:
        r.join()
    return status, "".join(l for l in out if l), "".join(l for l in err if l)


def lines_of(out):
    return out.splitlines()


def bestmoves(out):
    return [l.split()[1] for l in lines_of(out) if l.startswith("bestmove ")]


def expect_clean(status, out, err, gos):
    if status != 0:
        raise CaseError("exit status %d\n%s" % (status, err[-2000:]))
    if err:
        raise CaseError("standard error: %s" % err[-2000:])
    moves = bestmoves(out)
    if len(moves) != gos:
        raise CaseError("%d go, %d bestmove" % (gos, len(moves)))
    return moves


def keys(out):
    return [l for l in lines_of(out) if l.isdigit()]


def is_legal(engine, position, move, timeout):
    """The referee's rule: the move is played when the key changes."""
    played = position + (" " if " moves " in position else " moves ") + move
    _, out, _ = run(engine, "%s\nkey\n%s\nkey\nquit\n" % (position, played), timeout)
    k = keys(out)
    return len(k) == 2 and k[0] != k[1]


def case_hash_maximum(engine, timeout):
    status, out, err = run(engine, "setoption name USI_Hash value 1048576\nisready\ngo depth 1\nquit\n", timeout)
    if status == 1:
        # A sanitizer build warns of the refused allocation before the engine does.
        said = [l for l in err.splitlines() if "Sanitizer failed to allocate" not in l]
        if said != ["Failed to allocate 1048576MB for transposition table."]:
            raise CaseError("status 1 without the allocation message: %r" % err[:300])
        return "allocation refused with its message"
    expect_clean(status, out, err, 1)
    if "readyok" not in lines_of(out):
        raise CaseError("no readyok")
    return "allocated"


def case_threads_128(engine, timeout):
    script = ("setoption name Threads value 128\nisready\nposition startpos moves 7g7f\n"
              "go depth 3\ngo btime 0 wtime 0 byoyomi 300\nsetoption name Threads value 1\nisready\nquit\n")
    status, out, err = run(engine, script, timeout)
    moves = expect_clean(status, out, err, 2)
    if lines_of(out).count("readyok") != 2:
        raise CaseError("isready not answered twice")
    for m in moves:
        if not is_legal(engine, "position startpos moves 7g7f", m, timeout):
            raise CaseError("bestmove %s is not legal" % m)
    return "two searches with 128 threads"


def case_multipv_594(engine, timeout):
    position = "position sfen " + MOST_MOVES_SFEN
    script = "setoption name MultiPV value 594\nsetoption name Threads value 2\n%s\ngo depth 2\nquit\n" % position
    status, out, err = run(engine, script, timeout)
    moves = expect_clean(status, out, err, 1)
    if not is_legal(engine, position, moves[0], timeout):
        raise CaseError("bestmove %s is not legal" % moves[0])
    lines = sum(1 for l in lines_of(out) if " multipv " in l)
    return "bestmove %s, %d multipv lines" % (moves[0], lines)


def case_ten_megabyte_lines(engine, timeout):
    script = ("position startpos moves 7g7f " + "x" * TEN_MB + "\nkey\n" +
              "y" * TEN_MB + "\n" +
              "setoption name Book_File value " + "z" * TEN_MB + "\n" +
              "position startpos moves 7g7f " + "3c3d " * (TEN_MB // 5) + "\nkey\n" +
              "isready\ngo depth 2\nquit\n")
    status, out, err = run(engine, script, timeout)
    expect_clean(status, out, err, 1)
    k = keys(out)
    _, ref, _ = run(engine, "position startpos moves 7g7f\nkey\nposition startpos moves 7g7f 3c3d\nkey\nquit\n", timeout)
    if k != keys(ref):
        raise CaseError("keys %s, expected %s" % (k, keys(ref)))
    if not any(l.startswith("unknown command: yyyy") and len(l) == len("unknown command: ") + TEN_MB
               for l in lines_of(out)):
        raise CaseError("the long unknown command is not echoed whole")
    if "readyok" not in lines_of(out):
        raise CaseError("no readyok")
    return "parsed, echoed and answered"


def case_ten_thousand_moves(engine, timeout):
    # Both kings step out and back: every fourth ply is the start position again.
    cycle = "5i5h 5a5b 5h5i 5b5a "
    position = "position startpos moves " + cycle * 2500
    status, out, err = run(engine, "%s\nkey\nposition startpos\nkey\n%s\ngo depth 3\nquit\n" % (position, position),
                           timeout)
    moves = expect_clean(status, out, err, 1)
    k = keys(out)
    if len(k) != 2 or k[0] != k[1]:
        raise CaseError("after 10,000 moves the key is %s, the start position's %s" % (k[:1], k[1:]))
    if not is_legal(engine, position, moves[0], timeout):
        raise CaseError("bestmove %s is not legal" % moves[0])
    return "bestmove %s" % moves[0]


CASES = [case_hash_maximum, case_threads_128, case_multipv_594, case_ten_megabyte_lines, case_ten_thousand_moves]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine")
    parser.add_argument("--timeout", type=int, default=120, help="seconds per session")
    args = parser.parse_args()
    failed = 0
    for case in CASES:
        try:
            print("%s: %s" % (case.__name__, case(args.engine, args.timeout)), flush=True)
        except CaseError as err:
            print("%s: FAILED: %s" % (case.__name__, err), file=sys.stderr, flush=True)
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
