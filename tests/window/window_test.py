#!/usr/bin/env python3
"""Runs `vantor run` in a window on an Xvfb server of its own and checks what
a developer sees and does there: the window's picture against the headless
frame, mouse and keys reaching the game's script, reloads by F5 and by
--watch, and the error screen.

    window_test.py --vantor VANTOR --game GAME --work DIR CASE
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import threading
import time

SIZE = (480, 270)  # frame pixels; small, so captures are quick
TITLE_SUFFIX = " - vantor"


class Xvfb:
    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise SystemExit("Xvfb did not start")
        self.display = ":" + number

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)


class Game:
    """One vantor process; its standard output is read line by line."""

    def __init__(self, args, display, env=None):
        e = dict(os.environ, DISPLAY=display)
        e.update(env or {})
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=e)
        self.lines = []
        self.stderr = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, args=(self.proc.stdout, self.lines), daemon=True).start()
        threading.Thread(target=self._read, args=(self.proc.stderr, self.stderr), daemon=True).start()

    def _read(self, stream, into):
        for line in stream:
            with self.cond:
                into.append(line.rstrip("\n"))
                self.cond.notify_all()

    def wait_for(self, pattern, after=0, timeout=20, stream=None):
        """The index of the first line from `after` on that matches."""
        lines = self.lines if stream is None else stream
        deadline = time.time() + timeout
        with self.cond:
            while True:
                for i in range(after, len(lines)):
                    if re.search(pattern, lines[i]):
                        return i
                left = deadline - time.time()
                if left <= 0 or self.proc.poll() is not None and not self._more(lines):
                    raise AssertionError("no line matching %r; output:\n%s\nerrors:\n%s"
                                         % (pattern, "\n".join(self.lines), "\n".join(self.stderr)))
                self.cond.wait(min(left, 0.2))

    def _more(self, lines):
        return False

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        return self.proc.wait(20)


def xdotool(display, *args):
    return subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=display), check=True,
                          capture_output=True, text=True).stdout.strip()


def window_of(display, title):
    return xdotool(display, "search", "--sync", "--name", "^" + re.escape(title) + "$").split()[0]


def rgb(path_or_bytes, display=None, window=None):
    """Raw RGB bytes of a PNG file, or of a window captured by xwd."""
    if window:
        xwd = subprocess.run(["xwd", "-silent", "-id", window], env=dict(os.environ, DISPLAY=display),
                             check=True, capture_output=True).stdout
        return subprocess.run(["convert", "xwd:-", "-depth", "8", "rgb:-"], input=xwd, check=True,
                              capture_output=True).stdout
    return subprocess.run(["convert", path_or_bytes, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout


def max_difference(a, b):
    if len(a) != len(b):
        raise AssertionError("pictures of %d and %d bytes" % (len(a), len(b)))
    return max(abs(x - y) for x, y in zip(a, b))


def wait_until(what, condition, timeout=20):
    """Polls until condition() is true; the program may run many times slower (an emulator)."""
    deadline = time.time() + timeout
    while not condition():
        if time.time() > deadline:
            raise AssertionError("timed out waiting until " + what)
        time.sleep(0.05)


BACKGROUND = (30, 110, 70)  # the game's layer colour


def presented(display, window):
    """The window's picture once a frame of the game is on it (its corner in the layer's colour)."""
    shot = []

    def drawn():
        shot[:] = [rgb(None, display, window)]
        return max(abs(c - b) for c, b in zip(shot[0][:3], BACKGROUND)) <= 2

    wait_until("a frame is presented", drawn)
    return shot[0]


def run_args(a, game, writable, *more):
    return [a.vantor, "run", game, "--writable", writable, "--size", "%dx%d" % SIZE, "--timeout", "60"] + list(more)


def case_pixels(a, x, game, title):
    """The window shows what the headless view draws, within 2/255."""
    shot = os.path.join(a.work, "headless.png")
    r = subprocess.run(run_args(a, game, os.path.join(a.work, "w-headless"), "--headless", "--dt", "0.033",
                                "--frames", "5", "--screenshot", "5:" + shot), capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    g = Game(run_args(a, game, os.path.join(a.work, "w-window")), x.display)
    try:
        g.wait_for("^ready$")
        window = window_of(x.display, title)
        expected = rgb(shot)
        presented(x.display, window)
        shown = []

        def same():
            shown[:] = [rgb(None, x.display, window)]
            return max_difference(shown[0], expected) <= 2

        try:
            wait_until("the window shows the headless frame", same, timeout=10)
        except AssertionError:
            pass
        difference = max_difference(shown[0], expected)
        print("largest channel difference window/headless: %d/255" % difference)
        assert difference <= 2, "the window's picture differs from the headless frame"
    finally:
        g.stop()


def case_input(a, x, game, title):
    """The mouse is touch 0 (began, moved, ended in design points), Escape the back key."""
    g = Game(run_args(a, game, os.path.join(a.work, "w")), x.display)
    try:
        g.wait_for("^ready$")
        window = window_of(x.display, title)
        xdotool(x.display, "windowfocus", "--sync", window)
        # The 480x270 frame shows a 666.67x375 design: 1 pixel = 375/270 points.
        xdotool(x.display, "mousemove", "--window", window, "100", "200")
        xdotool(x.display, "mousedown", "1")
        i = g.wait_for(r"^touch began 0 ")
        xdotool(x.display, "mousemove", "--window", window, "160", "150")
        j = g.wait_for(r"^touch moved 0 ", i)
        xdotool(x.display, "mouseup", "1")
        k = g.wait_for(r"^touch ended 0 ", j)
        scale = 375.0 / 270.0
        for line, (px, py) in ((g.lines[i], (100, 200)), (g.lines[k], (160, 150))):
            _, _, _, tx, ty = line.split()
            assert abs(float(tx) - px * scale) <= 1 and abs(float(ty) - (270 - py) * scale) <= 1, line
        xdotool(x.display, "key", "Escape")
        n = g.wait_for("^key pressed back$", k)
        g.wait_for("^key released back$", n)
    finally:
        g.stop()


def case_input_file(a, x, game, title):
    """--input feeds touches and keys in a window as headless; its f5 reloads as the window's F5 does."""
    script = os.path.join(a.work, "input.txt")
    with open(script, "w") as f:
        f.write("3 key down back\n4 key up back\n5 began 0 100 200\n6 ended 0 100 200\n8 key down f5\n9 key up f5\n")
    g = Game(run_args(a, game, os.path.join(a.work, "w"), "--input", script), x.display)
    try:
        first = g.wait_for("^ready$")
        i = g.wait_for("^key pressed back$", first)
        i = g.wait_for("^key released back$", i)
        i = g.wait_for(r"^touch began 0 ", i)
        i = g.wait_for(r"^touch ended 0 ", i)
        g.wait_for("^ready$", i)
        g.wait_for(r"^vantor run: reloading the scripts \(F5\)$", stream=g.stderr)
        assert not any(line.startswith("key ") and "f5" in line for line in g.lines), "f5 reached the script"
    finally:
        g.stop()


def case_resize(a, x, game, title):
    """A resized window applies the game's design resolution policy again: touches land by the new viewport."""
    g = Game(run_args(a, game, os.path.join(a.work, "w")), x.display)
    try:
        g.wait_for("^ready$")
        window = window_of(x.display, title)
        # The 480x270 frame gave a design of 666.67x375 with the no-border
        # policy; at 540x270 it fills the width and crops top and bottom.
        xdotool(x.display, "windowsize", "--sync", window, "540", "270")
        design_w, design_h = 480 * 375.0 / 270, 375.0
        scale = max(540 / design_w, 270 / design_h)
        bottom = (270 - design_h * scale) / 2
        expected = (300 / scale, (270 - 70 - bottom) / scale)
        # The game sees the new size at a frame of its own after the resize:
        # click until a touch lands there (the first clicks may still use the
        # old viewport), then the landing point must be the expected one.
        xdotool(x.display, "mousemove", "--window", window, "300", "70")
        seen = []

        def landed():
            xdotool(x.display, "mousedown", "1")
            xdotool(x.display, "mouseup", "1")
            i = g.wait_for(r"^touch ended 0 ", g.wait_for(r"^touch began 0 ", len(seen) and seen[-1] + 1))
            seen.append(i)
            _, _, _, tx, ty = g.lines[i].split()
            return abs(float(tx) - expected[0]) <= 1 and abs(float(ty) - expected[1]) <= 1

        wait_until("a touch lands by the resized viewport %s; last: %s" % (expected, g.lines[-1]), landed)
    finally:
        g.stop()


def case_reload(a, x, game, title):
    """F5 reloads the scripts, and so does an edited file under --watch; one log line names the cause."""
    script = os.path.join(game, "script", "update.lua")
    source = open(script).read()
    g = Game(run_args(a, game, os.path.join(a.work, "w"), "--watch"), x.display)
    try:
        g.wait_for("^ready$")
        window = window_of(x.display, title)
        with open(script, "w") as f:
            f.write(source.replace("text: first", "text: watched"))
        i = g.wait_for("^text: watched$")
        g.wait_for(r"^vantor run: reloading the scripts \(script/update.lua changed\)$", stream=g.stderr)
        with open(script, "w") as f:
            f.write(source.replace("text: first", "text: by key"))
        time.sleep(0.1)
        xdotool(x.display, "windowfocus", "--sync", window)
        xdotool(x.display, "key", "F5")
        g.wait_for("^text: by key$", i)
    finally:
        g.stop()
        with open(script, "w") as f:
            f.write(source)


def case_error(a, x, game, title):
    """A callback failing every frame shows the error screen over the paused game and is logged once, with its
    traceback; keys reach the game again after the reload."""
    g = Game(run_args(a, game, os.path.join(a.work, "w")), x.display)
    try:
        g.wait_for("^ready$")
        window = window_of(x.display, title)
        before = presented(x.display, window)
        xdotool(x.display, "windowfocus", "--sync", window)
        xdotool(x.display, "key", "e")
        g.wait_for("broken on purpose", stream=g.stderr)
        after = []

        def error_screen():
            after[:] = [rgb(None, x.display, window)]
            return sum(1 for p, q in zip(before, after[0]) if abs(p - q) > 16) > len(before) // 2

        try:
            wait_until("the error screen shows", error_screen, timeout=10)
        except AssertionError:
            pass
        after = after[0]
        changed = sum(1 for p, q in zip(before, after) if abs(p - q) > 16)
        print("%d of %d channel values changed by the error screen" % (changed, len(after)))
        assert changed > len(after) // 2, "no error screen"
        errors = "\n".join(g.stderr)
        assert errors.count("broken on purpose") == 1, errors
        assert "stack traceback:" in errors, errors
        # Nothing runs after the error, not even the rest of its own frame.
        assert "a callback after the error ran" not in g.lines, g.lines
        # The game stands behind the screen: the back key does not reach it.
        xdotool(x.display, "key", "Escape")
        # A reload takes the error screen away.
        xdotool(x.display, "key", "F5")
        reloaded = g.wait_for("^ready$", g.lines.index("ready") + 1)
        assert not any(line.startswith("key ") and "back" in line for line in g.lines[:reloaded]), \
            "the back key reached the paused game"
        wait_until("the error screen goes after a reload",
                   lambda: max_difference(before, rgb(None, x.display, window)) <= 2)
        xdotool(x.display, "key", "Escape")
        g.wait_for("^key pressed back$", reloaded)
    finally:
        g.stop()


def case_fit(a, x, game, title):
    """A frame larger than the screen (1334x750 on 1024x768) gets a window that fits, of the same shape; the
    game keeps the design size of the --size frame, and touches land by the smaller window's letterbox."""
    g = Game(run_args(a, game, os.path.join(a.work, "w"), "--size", "1334x750"), x.display)
    try:
        g.wait_for(r"^design 667\.00x375\.00$")
        g.wait_for("^ready$")
        g.wait_for(r"the 1334x750 window is \d+x\d+ to fit", stream=g.stderr)
        window = window_of(x.display, title)
        geometry = xdotool(x.display, "getwindowgeometry", window)
        width, height = map(int, re.search(r"Geometry: (\d+)x(\d+)", geometry).groups())
        assert width <= 1024 and height <= 768 and abs(width / height - 1334 / 750) < 0.01, geometry
        xdotool(x.display, "windowfocus", "--sync", window)
        xdotool(x.display, "mousemove", "--window", window, str(width // 2), str(height // 2))
        xdotool(x.display, "mousedown", "1")
        xdotool(x.display, "mouseup", "1")
        _, _, _, tx, ty = g.lines[g.wait_for(r"^touch began 0 ")].split()
        assert abs(float(tx) - 333.5) <= 2 and abs(float(ty) - 187.5) <= 2, (tx, ty)
    finally:
        g.stop()


CASES = {"pixels": case_pixels, "input": case_input, "input_file": case_input_file, "resize": case_resize,
         "reload": case_reload, "error": case_error, "fit": case_fit}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--vantor", required=True)
    p.add_argument("--game", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("case", choices=sorted(CASES))
    a = p.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    game = os.path.join(a.work, "game")
    shutil.copytree(a.game, game)
    x = Xvfb()
    try:
        CASES[a.case](a, x, game, "game" + TITLE_SUFFIX)
    finally:
        x.close()
    print("PASS")


if __name__ == "__main__":
    main()
