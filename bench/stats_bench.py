#!/usr/bin/env python3
"""The cost of the frame statistics: the same headless game (400 moving
sprites and a changing label) timed over 500 frames with the statistics off,
with the --stats frame log, with the overlay (engine.showStats), and with
both, in one run.

    bench/stats_bench.py [--vantor build/host/vantor] [--runs 9] [--before OTHER_VANTOR]

--before adds the same game, statistics off, on another build (one made
before the statistics were there), to show what they cost when off.

Each run is timed between the game's marks at frames 100 and 600 (start-up
left out); the kinds alternate, and the medians and their ratios to the run
with the statistics off are printed.
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def time_between_marks(cmd, env):
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
    marks = {}
    for line in proc.stdout:
        if line.startswith("mark "):
            marks[line.split()[1]] = time.perf_counter()
    status = proc.wait()
    if status != 0 or len(marks) != 2:
        raise SystemExit("%s: status %d, marks %s" % (" ".join(cmd), status, sorted(marks)))
    return marks["600"] - marks["100"]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--vantor", default=os.path.join(ROOT, "build", "host", "vantor"))
    p.add_argument("--runs", type=int, default=9)
    p.add_argument("--before", help="another vantor, timed with the statistics off")
    a = p.parse_args()
    work = tempfile.mkdtemp(prefix="vantor-stats-bench-")
    game = os.path.join(HERE, "stats_game")
    base = [a.vantor, "run", game, "--headless", "--writable", os.path.join(work, "w"), "--dt", "0.033",
            "--frames", "601"]
    log = ["--stats", os.path.join(work, "frames.csv")]
    kinds = {
        "off": (base, {}),
        "frame log (--stats)": (base + log, {}),
        "overlay (engine.showStats)": (base, {"STATS_OVERLAY": "1"}),
        "overlay and frame log": (base + log, {"STATS_OVERLAY": "1"}),
    }
    if a.before:
        kinds["off, the --before build"] = ([a.before] + base[1:], {})
    times = {kind: [] for kind in kinds}
    for _ in range(a.runs):
        for kind, (cmd, extra) in kinds.items():
            times[kind].append(time_between_marks(cmd, dict(os.environ, **extra)))
    off = statistics.median(times["off"])
    for kind, values in times.items():
        median = statistics.median(values)
        print("%-28s %7.2f ms per frame   %.3f x off" % (kind, median * 1000 / 500, median / off))


if __name__ == "__main__":
    main()
