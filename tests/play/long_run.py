#!/usr/bin/env python3
"""The long self-play run: a hundred games and more under several match-server
time controls, both executables against each other, run as parallel matches,
with one summary at the end (games, results, the slowest move against its
allowed time).  Not a CI step: it takes a quarter of an hour or so.

With --byoyomi-only the matches are byoyomi games alone, 100 and 300 ms
with one to four threads: the controls where an answer has no main time to
fall back on.

Usage: long_run.py BUILD_DIR [--jobs N] [--scale F] [--byoyomi-only]
"""

import argparse
import collections
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# (games, match.py arguments): byoyomi, increments, main time then byoyomi;
# one to four threads; pondering in every second or third game.
MATCHES = [
    (16, ["--byoyomi", "100", "--threads", "1", "--ponder-every", "2"]),
    (16, ["--byoyomi", "200", "--threads", "2", "--ponder-every", "2"]),
    (16, ["--main-time", "10000", "--inc", "100", "--threads", "2", "--ponder-every", "3"]),
    (16, ["--main-time", "3000", "--inc", "200", "--option", "Inc_Margin=0", "--threads", "3", "--ponder-every", "2"]),
    (16, ["--main-time", "2000", "--byoyomi", "100", "--threads", "4", "--ponder-every", "3"]),
    (12, ["--byoyomi", "300", "--threads", "4", "--ponder-every", "2", "--option", "MultiPV=1"]),
    (12, ["--byoyomi", "100", "--threads", "2", "--ponder-every", "0", "--option", "Byoyomi_Margin=20"]),
]

BYOYOMI_MATCHES = [(13 if byoyomi == 100 else 12, ["--byoyomi", str(byoyomi), "--threads", str(threads),
                                                   "--ponder-every", "2"])
                   for byoyomi in (100, 300) for threads in (1, 2, 3, 4)]


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", help="build directory holding shogi-engine and shogi-engine-sse42")
    parser.add_argument("--jobs", type=int, default=4, help="matches run at once")
    parser.add_argument("--scale", type=float, default=1.0, help="factor on the number of games")
    parser.add_argument("--ply-cap", type=int, default=200)
    parser.add_argument("--tolerance", type=int, default=300)
    parser.add_argument("--byoyomi-only", action="store_true", help="byoyomi 100 and 300 ms, 1 to 4 threads")
    args = parser.parse_args()
    engines = [os.path.join(args.build, "shogi-engine-sse42"), os.path.join(args.build, "shogi-engine")]

    started = time.monotonic()
    pending = list(enumerate(BYOYOMI_MATCHES if args.byoyomi_only else MATCHES))
    running = []
    summaries = []
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        while pending or running:
            while pending and len(running) < args.jobs:
                n, (games, extra) = pending.pop(0)
                out = os.path.join(work, "match%d.json" % n)
                cmd = [sys.executable, os.path.join(HERE, "match.py")] + engines + [
                    "--games", str(max(1, int(games * args.scale))), "--ply-cap", str(args.ply_cap),
                    "--tolerance", str(args.tolerance), "--seed", str(n + 1), "--json", out, "--quiet"] + extra
                running.append((n, out, extra, subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)))
            time.sleep(0.5)
            for item in list(running):
                n, out, extra, proc = item
                if proc.poll() is None:
                    continue
                running.remove(item)
                text = proc.stdout.read().decode()
                print("match %d (%s):\n  %s" % (n + 1, " ".join(extra), text.strip().replace("\n", "\n  ")), flush=True)
                if proc.returncode != 0:
                    failures += 1
                elif os.path.exists(out):
                    with open(out) as f:
                        summaries.append(json.load(f))

    results = collections.Counter()
    for s in summaries:
        results.update(s["results"])
    slowest = max((s["slowest"] for s in summaries if s["slowest"]), default=None)
    print("\nall matches: %d games, %d moves, %d failed matches, %.0f s" %
          (sum(s["games"] for s in summaries), sum(s["moves"] for s in summaries), failures, time.monotonic() - started))
    print("results: " + ", ".join("%s %d" % kv for kv in sorted(results.items())))
    print("ponderhits %d, ponder stops %d" % (sum(s["ponderhits"] for s in summaries),
                                               sum(s["ponder_stops"] for s in summaries)))
    if slowest:
        print("slowest against its allowance: %d ms of %d ms allowed (%+d ms), %s" %
              (slowest[1], slowest[2], slowest[0], slowest[3]))
    margins = [m for s in summaries for m in s.get("margins", [])]
    if margins:
        print("answer against its allowance: median %+d ms, 99th percentile %+d ms, 99.9th %+d ms" %
              (percentile(margins, 50), percentile(margins, 99), percentile(margins, 99.9)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
