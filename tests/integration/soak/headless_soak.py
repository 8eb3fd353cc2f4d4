#!/usr/bin/env python3
"""The headless host over many frames of the sample game: its peak resident
memory after a long run must stay within a small margin of a short run's, so
memory is flat frame after frame."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def peak_mb(vantor, game, writable, frames):
    shutil.rmtree(writable, ignore_errors=True)
    command = [vantor, "run", game, "--writable", writable, "--dt", "0.033", "--size", "320x180",
               "--frames", str(frames)]
    with tempfile.TemporaryFile() as err:
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=err)
        _, status, usage = os.wait4(process.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            err.seek(0)
            sys.exit("FAIL: %s ended with %d\n%s" % (" ".join(command), os.waitstatus_to_exitcode(status),
                                                   err.read().decode(errors="replace")[-3000:]))
    return usage.ru_maxrss / 1024.0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--vantor", required=True)
    p.add_argument("--game", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--frames", type=int, default=100000)
    # A driver that queues every frame's commands grows about 7 KB a frame.
    p.add_argument("--margin-mb", type=float, default=24)
    a = p.parse_args()
    writable = os.path.join(a.work, "writable")
    short = peak_mb(a.vantor, a.game, writable, 1000)
    long = peak_mb(a.vantor, a.game, writable, a.frames)
    print("peak after 1000 frames: %.1f MB, after %d frames: %.1f MB" % (short, a.frames, long))
    if long > short + a.margin_mb:
        print("FAIL: memory grew by %.1f MB over %d frames" % (long - short, a.frames - 1000))
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
