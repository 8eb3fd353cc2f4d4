#!/usr/bin/env python3
"""Plays the skirmish sample against its own server on 127.0.0.1.

    skirmish_test.py --vantor VANTOR --package ZIP --updates DIR --tools DIR --work DIR CASE

round:  a first start headless with samples/skirmish-tools/round.txt: the
        package is extracted, updated to resources version 2, level 1 is
        played and won, the score reaches the leaderboard; screenshots at
        chosen frames are checked pixel by pixel; a second start shows the
        progress kept in the local store and extracts nothing.
alone:  the same first start with only the round's tap on level 1: the
        archers alone lose the round.
window: the same package in a window on an Xvfb server: a mouse click on
        the first level card opens the battle, D outlines the rocks, Escape
        goes back and Escape on the title ends the game with status 0, with
        no script error on the way.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
from window_test import Game, Xvfb, rgb, window_of, xdotool  # noqa: E402

W, H = 1334, 750  # the default frame; the design is 667 x 375 points at scale 2


class Server:
    def __init__(self, a):
        self.proc = subprocess.Popen([sys.executable, os.path.join(a.tools, "server.py"), "--updates", a.updates,
                                      "--scores", os.path.join(a.tools, "scores.json")],
                                     stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline().strip()
        if not line.startswith("SKIRMISH_SERVER="):
            raise SystemExit("the sample's server did not start: %r" % line)
        self.url = line.split("=", 1)[1]

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)


class Picture:
    def __init__(self, path):
        self.data = rgb(path)
        if len(self.data) != W * H * 3:
            raise AssertionError("%s is not %dx%d" % (path, W, H))

    def at(self, x, y):
        """The colour at design point (x, y), origin bottom left."""
        px, py = int(x * 2), H - 1 - int(y * 2)
        i = (py * W + px) * 3
        return tuple(self.data[i:i + 3])

    def count(self, x0, y0, x1, y1, test):
        """Pixels of the design rectangle whose colour passes the test."""
        n = 0
        for y in range(int(y0), int(y1)):
            for x in range(int(x0), int(x1)):
                if test(self.at(x + 0.25, y + 0.25)):
                    n += 1
        return n


def green(c): return c[1] > c[0] + 30 and c[1] > c[2] + 30
def red(c): return c[0] > 150 and c[1] < 110 and c[2] < 100
def grey(c): return max(c) - min(c) < 20 and 90 < c[0] < 190
def blue(c): return c[2] > 180 and c[0] < 120
def bright(c): return min(c) > 190
def yellow(c): return c[0] > 200 and c[1] > 180 and c[2] < 170
def dark(c): return max(c) < 60


def near(c, want, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(c, want))


# Frame -> what it shows, and the checks on it (design points).
SHOTS = {
    8: ("the start screen", [
        ("title in yellow", lambda p: p.count(280, 250, 390, 285, yellow) > 200),
        ("the progress bar's frame", lambda p: bright(p.at(132, 103))),
    ]),
    28: ("the title after the update", [
        ("level 1's card is green", lambda p: green(p.at(140, 160))),
        ("level 2's card is grey: locked", lambda p: grey(p.at(340, 160))),
        ("the leaderboard panel", lambda p: near(p.at(460, 70), (12, 14, 26))),
        ("four scores listed", lambda p: all(p.count(480, y - 8, 620, y + 8, bright) > 20
                                             for y in (291, 255, 219, 183))),
        ("the fifth row is empty", lambda p: p.count(480, 139, 620, 155, bright) == 0),
    ]),
    300: ("the battle in wave 1", [
        ("grass", lambda p: green(p.at(600, 20))),
        ("a rock on the navigation grid's obstacle", lambda p: grey(p.at(272, 176))),
        ("raiders in red on the field", lambda p: p.count(150, 0, 667, 352, red) > 40),
        ("the HUD band", lambda p: dark(p.at(20, 365))),
    ]),
    482: ("the dialogue band between the waves, fully open", [
        ("the band darkens the grass", lambda p: dark(p.at(600, 160)) and green(p.at(600, 100))),
        ("its text", lambda p: p.count(200, 170, 460, 195, yellow) > 100),
    ]),
    960: ("the result", [
        ("Victory in green", lambda p: p.count(250, 222, 420, 250, green) > 100),
        ("the Title button", lambda p: p.count(283, 125, 383, 145, blue) > 1000),
    ]),
    1040: ("the title after the round", [
        ("five scores listed", lambda p: all(p.count(480, y - 8, 620, y + 8, bright) > 20
                                             for y in (291, 255, 219, 183, 147))),
    ]),
}


def run(a, args, env):
    r = subprocess.run(args, capture_output=True, text=True, env=dict(os.environ, **env), timeout=a.run_timeout)
    sys.stdout.write(r.stdout)
    if r.returncode != 0 or "[LUA ERROR]" in r.stderr:
        raise AssertionError("vantor run ended with %d:\n%s" % (r.returncode, r.stderr[-4000:]))
    return r.stdout


def expect(out, pattern):
    if not re.search(pattern, out, re.M):
        raise AssertionError("no line matching %r" % pattern)


def case_round(a, server):
    writable = os.path.join(a.work, "writable")
    env = {"SKIRMISH_SERVER": server.url, "DISPLAY": "", "WAYLAND_DISPLAY": ""}
    shots = []
    for frame in sorted(SHOTS):
        shots += ["--screenshot", "%d:%s" % (frame, os.path.join(a.work, "frame-%d.png" % frame))]
    out = run(a, [a.vantor, "run", a.package, "--writable", writable, "--dt", "0.033", "--wait-idle",
                  "--frames", str(max(SHOTS)), "--input", os.path.join(a.tools, "round.txt")] + shots, env)
    for pattern in [r"^skirmish: cache ready, ([0-9]+)/\1 entries copied$",
                    r"^skirmish: update ended, error 0, resources version 2$",
                    r"^skirmish: OnBegin, 3 levels,",
                    r"^skirmish: round over at frame \d+, won, score \d+, a new best$",
                    r"^skirmish: score sent$",
                    r"^skirmish: leaderboard of 5, best 410$"]:
        expect(out, pattern)
    failed = []
    for frame, (what, checks) in sorted(SHOTS.items()):
        picture = Picture(os.path.join(a.work, "frame-%d.png" % frame))
        for name, check in checks:
            if not check(picture):
                failed.append("frame %d (%s): %s" % (frame, what, name))
    if failed:
        raise AssertionError("screenshot checks failed:\n  " + "\n  ".join(failed))
    # The second start: nothing to copy or fetch, the progress is still there.
    out = run(a, [a.vantor, "run", a.package, "--writable", writable, "--dt", "0.033", "--wait-idle",
                  "--frames", "40"], env)
    expect(out, r"^skirmish: cache ready, 0/0 entries copied$")
    expect(out, r"^skirmish: title, 1 rounds played, best of level 1: [1-9]")


def case_alone(a, server):
    with open(os.path.join(a.tools, "round.txt")) as f:
        taps = [line for line in f if line.strip() and not line.startswith("#")]
    level_tap = os.path.join(a.work, "level-tap.txt")
    with open(level_tap, "w") as f:
        f.writelines(taps[:2])  # the tap on level 1's card, no strike
    env = {"SKIRMISH_SERVER": server.url, "DISPLAY": "", "WAYLAND_DISPLAY": ""}
    out = run(a, [a.vantor, "run", a.package, "--writable", os.path.join(a.work, "writable"), "--dt", "0.033",
                  "--wait-idle", "--frames", "1500", "--input", level_tap], env)
    expect(out, r"^skirmish: wave 2 of 2 at frame")
    expect(out, r"^skirmish: round over at frame \d+, lost, ")


def case_window(a, server):
    x = Xvfb()
    try:
        args = [a.vantor, "run", a.package, "--writable", os.path.join(a.work, "writable"), "--size", "480x270",
                "--timeout", "120"]
        g = Game(args, x.display, {"SKIRMISH_SERVER": server.url, "SDL_AUDIODRIVER": "dummy"})
        try:
            i = g.wait_for(r"^skirmish: scene title", timeout=60)
            window = window_of(x.display, "skirmish.zip - vantor")
            xdotool(x.display, "windowfocus", "--sync", window)
            # Level 1's card centre, design (140, 200): 270/375 pixels a point.
            scale = 270.0 / 375.0
            xdotool(x.display, "mousemove", "--window", window, str(int(140 * scale)), str(int(270 - 200 * scale)))
            xdotool(x.display, "mousedown", "1")
            xdotool(x.display, "mouseup", "1")
            j = g.wait_for(r"^skirmish: scene battle", i)
            xdotool(x.display, "key", "d")      # the rocks' outlines, on and off
            xdotool(x.display, "key", "d")
            xdotool(x.display, "key", "Escape")
            g.wait_for(r"^skirmish: scene title", j + 1)
            xdotool(x.display, "key", "Escape")
            status = g.proc.wait(30)
            errors = "\n".join(g.stderr)
            assert status == 0, "the window run ended with %d:\n%s" % (status, errors)
            assert "[LUA ERROR]" not in errors, errors
        finally:
            g.stop()
    finally:
        x.close()


def main():
    p = argparse.ArgumentParser()
    for option in ("--vantor", "--package", "--updates", "--tools", "--work"):
        p.add_argument(option, required=True)
    # Seconds one run of the round may take (more under an emulator).
    p.add_argument("--run-timeout", type=float, default=300)
    p.add_argument("case", choices=["round", "alone", "window"])
    a = p.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    server = Server(a)
    try:
        {"round": case_round, "alone": case_alone, "window": case_window}[a.case](a, server)
    finally:
        server.close()
    print("PASS")


if __name__ == "__main__":
    main()
