#!/usr/bin/env python3
"""Runs a test game through `vantor run` and checks what it printed.

The game folder is copied into a fresh work folder together with the check
helpers of lib/, so a test may change its copy (--file, --remove) freely.
A run passes when vantor exits with the expected status, standard output has
"PASS" and no "FAIL", standard error has no script error, every --expect
pattern is found in standard output and the --expect-stderr and
--reject-stderr patterns hold for standard error.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import threading


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--vantor", required=True)
    p.add_argument("--game", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--runs", type=int, default=1, help="starts with the same writable folder")
    p.add_argument("--frames", default="300")
    p.add_argument("--file", action="append", default=[], help="NAME=TEXT written into the game copy")
    p.add_argument("--remove", action="append", default=[], help="file removed from the game copy")
    p.add_argument("--fifo", action="append", default=[], help="FIFO made in the game copy under this name")
    p.add_argument("--writable-mode", help="octal mode of a writable folder made before the run")
    p.add_argument("--pack", action="store_true", help="run the game as a zip made by vantor pack")
    p.add_argument("--expect", action="append", default=[], help="regex that standard output must match")
    p.add_argument("--expect-stderr", action="append", default=[],
                   help="regex that standard error must match (the engine log and a script's io.stderr, in order)")
    p.add_argument("--reject-stderr", action="append", default=[], help="regex that standard error must not match")
    p.add_argument("--expect-png", action="append", default=[], help="PNG file the run must leave in the work folder")
    p.add_argument("--expect-pixel", action="append", default=[],
                   help="FILE:X:Y:RRGGBB, a pixel (origin top left) of a PNG the run leaves in the work folder")
    p.add_argument("--expect-status", type=int, default=0)
    p.add_argument("--no-pass", action="store_true", help="do not require PASS (status-only tests)")
    p.add_argument("--allow-script-errors", action="store_true")
    p.add_argument("--forbid-config-value", action="append", default=[],
                   help="FILE:KEY of the game copy whose value (a secret) must not appear, whole or in part, "
                        "on standard output, standard error or in the log folder")
    p.add_argument("--stop-when", help="regex: end the run once a line of standard output matches it; "
                   "the run then counts as ended with the expected status")
    p.add_argument("vantor_args", nargs="*", help="more options for vantor run, after --")
    a = p.parse_args()

    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    if not os.path.isdir(a.game):
        return run(a, a.game)
    game = os.path.join(a.work, "game")
    shutil.copytree(a.game, game)
    lib = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib")
    os.makedirs(os.path.join(game, "script"), exist_ok=True)
    for name in os.listdir(lib):
        shutil.copy(os.path.join(lib, name), os.path.join(game, "script", name))
    for spec in a.file:
        name, _, text = spec.partition("=")
        path = os.path.join(game, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text.encode().decode("unicode_escape"))
    for name in a.remove:
        os.remove(os.path.join(game, name))
    for name in a.fifo:
        os.mkfifo(os.path.join(game, name))

    a.secrets = [config_value(game, entry) for entry in a.forbid_config_value]
    package = game
    if a.pack:
        package = os.path.join(a.work, "game.zip")
        subprocess.run([a.vantor, "pack", game, "-o", package], check=True)
    return run(a, package)


def config_value(game, entry):
    name, _, key = entry.partition(":")
    with open(os.path.join(game, name)) as f:
        for line in f:
            k, sep, v = line.strip().partition("=")
            if sep and k.strip() == key:
                return v.strip()
    raise SystemExit("no %s in %s" % (key, name))


def leaks(secret, texts):
    """True when the secret or any 16-character piece of it is in a text."""
    pieces = {secret[i:i + 16] for i in range(0, max(1, len(secret) - 15))}
    return any(piece in text for text in texts for piece in pieces)


def log_texts(writable):
    folder = os.path.join(writable, "log")
    if not os.path.isdir(folder):
        return []
    texts = []
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), errors="replace") as f:
            texts.append(f.read())
    return texts


def run(a, package):
    writable = os.path.join(a.work, "writable")
    if a.writable_mode:
        os.makedirs(writable)
        os.chmod(writable, int(a.writable_mode, 8))
    ok = True
    for run in range(1, a.runs + 1):
        cmd = [a.vantor, "run", package, "--writable", writable, "--dt", "0.033",
               "--frames", a.frames, "--timeout", "60"] + a.vantor_args
        env = dict(os.environ, VANTOR_TEST_RUN=str(run))
        r = execute(cmd, env, a.stop_when, a.expect_status)
        sys.stdout.write(r.stdout)
        sys.stderr.write(r.stderr)
        def failed(why):
            print("run %d: %s" % (run, why))
            return False
        if r.returncode != a.expect_status:
            ok = failed("exit status %d, expected %d" % (r.returncode, a.expect_status))
        if not a.no_pass and not re.search(r"^PASS$", r.stdout, re.M):
            ok = failed("no PASS line")
        if re.search(r"^FAIL", r.stdout, re.M):
            ok = failed("a check failed")
        if not a.allow_script_errors and "[LUA ERROR]" in r.stderr:
            ok = failed("a script error was reported")
        if "on the stack where it promised" in r.stderr:
            ok = failed("a native function broke its stack promise")
        for pattern in a.expect:
            if not re.search(pattern, r.stdout, re.M):
                ok = failed("output does not match %r" % pattern)
        for secret in getattr(a, "secrets", []):
            if leaks(secret, [r.stdout, r.stderr] + log_texts(writable)):
                ok = failed("a configured secret appeared in the output or the log")
        for pattern in a.expect_stderr:
            if not re.search(pattern, r.stderr, re.M):
                ok = failed("standard error does not match %r" % pattern)
        for pattern in a.reject_stderr:
            if re.search(pattern, r.stderr, re.M):
                ok = failed("standard error matches %r" % pattern)
        for name in a.expect_png:
            path = os.path.join(a.work, name)
            with open(path, "rb") if os.path.exists(path) else open(os.devnull, "rb") as f:
                if f.read(8) != b"\x89PNG\r\n\x1a\n":
                    ok = failed("no PNG file %s" % path)
        for spec in a.expect_pixel:
            name, x, y, want = spec.split(":")
            got = pixel(os.path.join(a.work, name), int(x), int(y))
            if got != want.lower():
                ok = failed("pixel %s,%s of %s is %s, expected %s" % (x, y, name, got, want))
    return 0 if ok else 1


def pixel(path, x, y):
    """The RGB hex of one pixel, read through ImageMagick; None without the file."""
    if not os.path.exists(path):
        return None
    rgb = subprocess.run(["convert", path, "-crop", "1x1+%d+%d" % (x, y), "+repage", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    return rgb[:3].hex()


def execute(cmd, env, stop_when, stopped_status):
    if not stop_when:
        return subprocess.run(cmd, capture_output=True, text=True, env=env)
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    err = []
    reader = threading.Thread(target=lambda: err.append(proc.stderr.read()))
    reader.start()
    out = []
    stopped = False
    for line in proc.stdout:
        out.append(line)
        if re.search(stop_when, line):
            proc.terminate()
            stopped = True
            break
    out.append(proc.stdout.read())
    proc.wait()
    reader.join()
    status = stopped_status if stopped else proc.returncode
    return subprocess.CompletedProcess(cmd, status, "".join(out), "".join(err))


if __name__ == "__main__":
    sys.exit(main())
