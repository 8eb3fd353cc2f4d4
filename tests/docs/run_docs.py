#!/usr/bin/env python3
"""Runs every example of the docs, so none goes stale.

    run_docs.py --vantor VANTOR --assets SCRIPT[:FOLDER]... --work DIR DOC.md...

In each page, in order:
- a fenced block whose first line is a comment naming a file
  ("-- mygame/script/main.lua") is written to that path in the page's work
  folder;
- a fenced block right after a line "<!-- file: PATH -->" (a file whose
  format has no comments, such as a JSON layout) is written to PATH in each
  later example game of the page;
- a `sh` block runs there with bash (-e, -u, pipefail), `vantor` first on
  PATH and no display; each following "<!-- output: REGEX -->" line must
  match a line of its standard output;
- any other `lua` block is an example script: it runs as the body of a small
  game (a running scene in the global `scene`, and the files that each
  --assets generator script writes into FOLDER of the game: the skirmish
  sample's pictures, the skeleton character) for 30 frames at a fixed frame
  time.
A run passes with status 0 and no script error on standard error.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

FENCE = re.compile(r"^```(\w*)\s*$")
FILE_LINE = re.compile(r"^(?:--|#) ([\w.-]+(?:/[\w.-]+)+)\s*$")
FILE_MARK = re.compile(r"^<!-- file: ([\w.-]+(?:/[\w.-]+)*) -->\s*$")
OUTPUT = re.compile(r"^<!-- output: (.*) -->\s*$")

HARNESS = """-- Runs script/example.lua in a running scene, as a docs example expects.
scene = Scene:create()
Director:getInstance():runWithScene(scene)
require("example")
"""
# The updater runs script/main.lua when its run ends.
MAIN = "function OnBegin() end\n"


def blocks(path):
    """(language, first line number, text, output patterns, file) of every fenced block."""
    lines = open(path, encoding="utf-8").read().split("\n")
    found, i, marked = [], 0, None
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            mark = FILE_MARK.match(lines[i])
            marked = mark.group(1) if mark else (marked if not lines[i].strip() else None)
            i += 1
            continue
        start, body = i + 1, []
        i += 1
        while i < len(lines) and not lines[i].startswith("```"):
            body.append(lines[i])
            i += 1
        i += 1
        outputs = []
        while i < len(lines) and OUTPUT.match(lines[i]):
            outputs.append(OUTPUT.match(lines[i]).group(1))
            i += 1
        found.append((m.group(1), start, "\n".join(body) + "\n", outputs, marked))
        marked = None
    return found


def check(r, where, outputs=()):
    problems = []
    if r.returncode != 0:
        problems.append("exit status %d" % r.returncode)
    if "[LUA ERROR]" in r.stderr:
        problems.append("a script error")
    for pattern in outputs:
        if not re.search(pattern, r.stdout, re.M):
            problems.append("no output line matching %r" % pattern)
    if problems:
        return ["%s: %s\n--- stdout\n%s--- stderr\n%s" % (where, ", ".join(problems), r.stdout[-3000:],
                                                          r.stderr[-3000:])]
    return []


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--vantor", required=True)
    p.add_argument("--assets", action="append", required=True, help="generator script[:folder in the game]")
    p.add_argument("--work", required=True)
    p.add_argument("docs", nargs="+")
    a = p.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    bin_dir = os.path.join(a.work, "bin")
    os.makedirs(bin_dir)
    os.symlink(os.path.abspath(a.vantor), os.path.join(bin_dir, "vantor"))
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""), DISPLAY="", WAYLAND_DISPLAY="",
               HOME=os.path.join(a.work, "home"))
    assets = os.path.join(a.work, "assets")
    for spec in a.assets:
        script, _, sub = spec.partition(":")
        subprocess.run([sys.executable, script, os.path.join(assets, sub)], check=True)

    failures, ran = [], 0
    for doc in a.docs:
        name = os.path.splitext(os.path.basename(doc))[0]
        folder = os.path.join(a.work, name)
        os.makedirs(folder)
        files = {}  # the page's "<!-- file: PATH -->" blocks, for its example games
        for n, (language, line, text, outputs, marked) in enumerate(blocks(doc)):
            where = "%s:%d" % (os.path.basename(doc), line)
            first = text.split("\n", 1)[0]
            target = FILE_LINE.match(first)
            if marked:
                files[marked] = text
                print("%s %s block: file %s of the examples" % (where, language or "plain", marked))
                continue
            if target and language != "sh":
                path = os.path.join(folder, target.group(1))
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
            elif language == "sh":
                ran += 1
                r = subprocess.run(["bash", "-euo", "pipefail", "-c", text], cwd=folder, env=env,
                                   capture_output=True, text=True, timeout=240)
                failures += check(r, where, outputs)
            elif language == "lua":
                ran += 1
                game = os.path.join(folder, "example-%d" % n)
                shutil.copytree(assets, game)
                os.makedirs(os.path.join(game, "script"), exist_ok=True)
                with open(os.path.join(game, "script", "update.lua"), "w") as f:
                    f.write(HARNESS)
                with open(os.path.join(game, "script", "example.lua"), "w") as f:
                    f.write(text)
                with open(os.path.join(game, "script", "main.lua"), "w") as f:
                    f.write(MAIN)
                for name, body in files.items():
                    os.makedirs(os.path.dirname(os.path.join(game, name)), exist_ok=True)
                    with open(os.path.join(game, name), "w") as f:
                        f.write(body)
                r = subprocess.run([a.vantor, "run", game, "--writable", game + "-writable", "--dt", "0.033",
                                    "--frames", "30", "--timeout", "120"], env=env, capture_output=True, text=True,
                                   timeout=240)
                failures += check(r, where, outputs)
            print("%s %s block: %s" % (where, language or "plain", "file " + target.group(1) if target and
                                       language != "sh" else ("ran" if language in ("sh", "lua") else "text")))
    if failures:
        print("\n\n".join(failures))
        print("FAIL: %d of %d examples" % (len(failures), ran))
        return 1
    print("PASS: %d examples" % ran)
    return 0


if __name__ == "__main__":
    sys.exit(main())
