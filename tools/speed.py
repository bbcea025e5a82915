#!/usr/bin/env python3
"""Measures the engine's search speed: nodes per second on one thread and on
more, over the positions of benchmark.sfen, each searched for a fixed time.

Usage: tools/speed.py ENGINE [--threads 1,8] [--movetime MS] [--positions FILE]

For each thread count every position is searched with "go movetime"; the
figure is the sum of the nodes over the sum of the times of the last "info"
line of each search.  The speed-up is the ratio to the first thread count.
"""

import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def search(engine, threads, hash_mb, position, movetime):
    script = ("setoption name Threads value %d\nsetoption name USI_Hash value %d\nisready\nusinewgame\n"
              "position %s\ngo movetime %d\n" % (threads, hash_mb, position, movetime))
    p = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    p.stdin.write(script)
    p.stdin.flush()
    nodes = time_ms = 0
    for line in p.stdout:
        words = line.split()
        if words[:1] == ["info"] and "nodes" in words and "time" in words:
            nodes = int(words[words.index("nodes") + 1])
            time_ms = int(words[words.index("time") + 1])
        if words[:1] == ["bestmove"]:
            break
    p.stdin.write("quit\n")
    p.stdin.close()
    p.wait()
    return nodes, time_ms


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine")
    parser.add_argument("--threads", default="1,8")
    parser.add_argument("--movetime", type=int, default=5000)
    parser.add_argument("--hash", type=int, default=256)
    parser.add_argument("--positions", default=os.path.join(HERE, "..", "benchmark.sfen"))
    args = parser.parse_args()
    with open(args.positions) as f:
        positions = [l.strip() for l in f if l.strip()]

    first = None
    for threads in (int(t) for t in args.threads.split(",")):
        nodes = time_ms = 0
        for position in positions:
            n, t = search(args.engine, threads, args.hash, position, args.movetime)
            nodes += n
            time_ms += t
        nps = nodes * 1000 // max(1, time_ms)
        first = first or nps
        print("threads %3d: %12d nodes in %7d ms, %10d nodes per second, speed-up %.2f" %
              (threads, nodes, time_ms, nps, nps / first), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
