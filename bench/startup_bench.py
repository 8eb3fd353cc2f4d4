#!/usr/bin/env python3
"""Start-up time, from process start to the first presented frame: the sample
game headless and in a window, and an empty LÖVE game (Debian's love) in a
window, all in the same run on one Xvfb server that this script starts.

    bench/startup_bench.py [--vantor build/host/vantor] [--runs 15] [--baseline OTHER_VANTOR]

Each run is timed from just before the process is started until its mark
line ("first frame presented") is read; the runs of the kinds alternate,
and the medians and their ratios to LÖVE's are printed. "programs compiled"
is the headless start without the GL programs an earlier run kept. --baseline adds
another build's headless run (e.g. the previous commit's) to the same
alternation, for a before/after in one run.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MARK = "first frame presented"


def start_xvfb():
    read, write = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        sys.exit("Xvfb did not start")
    return proc, ":" + number


def time_to_mark(cmd, env):
    """Seconds from the start of the process to its mark line (standard output or error)."""
    t0 = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
    try:
        for line in proc.stdout:
            if MARK in line:
                return time.perf_counter() - t0
        raise SystemExit("no '%s' from %s (status %s)" % (MARK, " ".join(cmd), proc.wait()))
    finally:
        proc.kill()
        proc.wait()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--vantor", default=os.path.join(ROOT, "build", "host", "vantor"))
    p.add_argument("--game", default=os.path.join(ROOT, "samples", "hello"))
    p.add_argument("--love", default=shutil.which("love") or "love")
    p.add_argument("--runs", type=int, default=15)
    p.add_argument("--baseline", help="another vantor binary, timed headless in the same run")
    a = p.parse_args()

    xvfb, display = start_xvfb()
    writable = tempfile.mkdtemp(prefix="vantor-startup-")
    # The same start with no program kept from an earlier run: a file where
    # the programs folder would be.
    compiling = tempfile.mkdtemp(prefix="vantor-startup-")
    open(os.path.join(compiling, "programs"), "w").close()
    # No sound device here: both engines get the same silent driver.
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    def run(binary, folder):
        return [binary, "run", a.game, "--writable", folder, "-v", "--frames", "2"]

    kinds = {
        "vantor headless": run(a.vantor, writable) + ["--headless"],
        "vantor headless, programs compiled": run(a.vantor, compiling) + ["--headless"],
        "vantor window": run(a.vantor, writable),
        "love window (empty game)": [a.love, os.path.join(HERE, "love-empty")],
    }
    if a.baseline:
        kinds["baseline headless"] = run(a.baseline, writable) + ["--headless"]
    times = {k: [] for k in kinds}
    try:
        for cmd in kinds.values():  # warm the file cache and the shader caches
            time_to_mark(cmd, env)
        for _ in range(a.runs):
            for kind, cmd in kinds.items():
                times[kind].append(time_to_mark(cmd, env))
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(writable, ignore_errors=True)
        shutil.rmtree(compiling, ignore_errors=True)

    love = statistics.median(times["love window (empty game)"])
    print("start to first presented frame, median of %d runs (ratio to LÖVE; below 1 is faster):" % a.runs)
    for kind, values in times.items():
        m = statistics.median(values)
        print("  %-36s %7.1f ms   %.2f" % (kind, m * 1000, m / love))


if __name__ == "__main__":
    main()
