#!/usr/bin/env python3
"""What `vantor new` makes, and the annotation file it points a language
server at: the new folder runs (a tap moves its picture, the back key ends
it), its .luarc.json names a library folder that holds this vantor's
annotations (left out of its package), a second `vantor new` of the same
folder and names that would write elsewhere are refused, a write that fails
leaves nothing behind, the folder's name is the game's title, the annotation file compiles as Lua and carries the page's
optional parameters, callback signatures, alternative forms and the tolua
table, and the docs' examples and the samples call the engine as it allows.

    check_new_game.py --vantor VANTOR --annotations docs/vantor-api.lua --work DIR
"""
import argparse
import glob
import json
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import annotated_calls  # noqa: E402

# (function, a line that its annotation must hold): one case per rule of the generator.
ANNOTATION_CASES = [
    ("Node:addChild", "---@param child Node"),                       # required: an object to check
    ("Node:addChild", "---@param z? integer"),                       # "(z 0 and tag -1 by default)"
    ("Node:removeChild", "---@param cleanup? boolean"),              # "cleanup (true by default)"
    ("engine.showStats", "---@param shown? boolean"),                # "(boolean, default true)"
    ("Random_Seed", "---@param seed? number"),                       # a module's argument may be left out
    ("Trace_Assert", "---@param message string"),                    # ... unless it is required
    ("engine.onKey", "---@param fn? fun(event: string, key: string)|nil"),
    ("engine.scheduleScript", "---@param fn fun(dt: number)"),
    ("Node:setAnchorPoint", "---@overload fun(self: Node, point: Point)"),
    ("MoveTo:create", "---@overload fun(self: MoveTo, duration: number, point: Point): ActionInterval"),
    ("tolua.cast", "---@param class string"),
]


def annotation_of(text, name):
    """The comment lines just above `function NAME(`."""
    m = re.search(r"((?:^---.*\n)+)^function %s\(" % re.escape(name), text, re.M)
    return m.group(1) if m else None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--vantor", required=True)
    p.add_argument("--annotations", required=True)
    p.add_argument("--work", required=True)
    a = p.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    env = dict(os.environ, DISPLAY="", WAYLAND_DISPLAY="")
    faults = []

    def run(*args, **kw):
        return subprocess.run([a.vantor] + list(args), cwd=a.work, env=env, capture_output=True, text=True,
                              timeout=120, **kw)

    version = run("--version")
    if version.returncode != 0 or not re.match(r"^vantor \d+\.\d+\.\d+$", version.stdout.strip()):
        faults.append("vantor --version: %d %r" % (version.returncode, version.stdout))

    made = run("new", "tapper")
    if made.returncode != 0:
        faults.append("vantor new: status %d: %s" % (made.returncode, made.stderr))
    again = run("new", "tapper")
    if again.returncode != 2 or "already there" not in again.stderr:
        faults.append("a second vantor new of the folder: status %d: %s" % (again.returncode, again.stderr))

    # Names that would write outside the folder named: refused, with nothing written.
    os.makedirs(os.path.join(a.work, "elsewhere"))
    os.symlink("elsewhere", os.path.join(a.work, "link"))
    open(os.path.join(a.work, "a-file"), "w").close()
    for name, reason in [("..", "goes up with '..'"), ("../vantor-new-escaped", "goes up with '..'"),
                         ("games/tapper", "the folder 'games' for 'games/tapper' is not there"),
                         ("link", "already there"), ("a-file", "already there")]:
        refused = run("new", name)
        if refused.returncode != 2 or reason not in refused.stderr:
            faults.append("vantor new %s: status %d: %s" % (name, refused.returncode, refused.stderr))
    # A write that fails half way (here at a limit on the size of files) leaves nothing behind.
    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (16384, 16384))
    cut = run("new", "cut", preexec_fn=small_files)
    if cut.returncode != 1 or "cannot write the files of 'cut'" not in cut.stderr:
        faults.append("vantor new at a file size limit: status %d: %s" % (cut.returncode, cut.stderr))
    left = sorted(os.listdir(a.work)) + os.listdir(os.path.join(a.work, "elsewhere"))
    if left != ["a-file", "elsewhere", "link", "tapper"] or os.path.getsize(os.path.join(a.work, "a-file")) \
            or os.path.exists(os.path.join(a.work, "..", "vantor-new-escaped")):
        faults.append("refused names left files: %s" % left)

    # The folder's name is the game's title, whatever its characters.
    odd = "odd\x019"
    run("new", odd)
    odd_run = run("run", odd, "--writable", "w-odd", "--frames", "2")
    if odd + ": started" not in odd_run.stdout.split("\n"):
        faults.append("the title of %r: %r %s" % (odd, odd_run.stdout, odd_run.stderr))

    game = os.path.join(a.work, "tapper")
    with open(os.path.join(a.work, "taps.txt"), "w") as f:
        f.write("3 began 0 200 600\n4 ended 0 200 600\n40 key down back\n41 key up back\n")
    shot = os.path.join(a.work, "shot.png")
    played = run("run", "tapper", "--writable", "w", "--dt", "0.033", "--frames", "100", "--input", "taps.txt",
                 "--screenshot", "30:" + shot, "--stop-on-error")
    if played.returncode != 0 or not re.search(r"^tapper: started$", played.stdout, re.M) \
            or "[LUA ERROR]" in played.stderr:
        faults.append("the new game: status %d\n%s%s" % (played.returncode, played.stdout, played.stderr))
    else:
        # The picture glided to the tap (frame pixels from the top left) and left the middle.
        def rgb(x, y):
            out = subprocess.run(["convert", shot, "-crop", "1x1+%d+%d" % (x, y), "+repage", "-depth", "8",
                                  "rgb:-"], capture_output=True, check=True).stdout
            return tuple(out[:3])
        at_tap, middle = rgb(200, 600), rgb(667, 375)
        if not (at_tap[0] > 200 and at_tap[2] < 160) or middle != (30, 40, 70):
            faults.append("the picture is not where the tap was: %s at the tap, %s in the middle" % (at_tap, middle))

    # Its package holds the game, not the language server's files.
    packed = run("pack", "tapper", "-o", "tapper.zip")
    names = zipfile.ZipFile(os.path.join(a.work, "tapper.zip")).namelist() if packed.returncode == 0 else []
    if "assets/script/main.lua" not in names or any("luarc" in n or ".vantor" in n for n in names):
        faults.append("vantor pack of the new game: status %d, entries %s" % (packed.returncode, names))

    try:
        with open(os.path.join(game, ".luarc.json")) as f:
            luarc = json.load(f)
        libraries = luarc["workspace.library"]
        found = [os.path.join(game, lib, "vantor-api.lua") for lib in libraries]
        if luarc.get("runtime.version") != "LuaJIT" or not any(os.path.isfile(path) for path in found):
            faults.append(".luarc.json names no folder with the annotations: %r" % luarc)
        elif open(next(p for p in found if os.path.isfile(p))).read() != open(a.annotations).read():
            faults.append("the new game's annotations are not docs/vantor-api.lua")
    except (OSError, ValueError, KeyError) as e:
        faults.append(".luarc.json: %s" % e)

    # The annotation file is Lua that LuaJIT compiles.
    checker = os.path.join(a.work, "compile")
    os.makedirs(os.path.join(checker, "script"))
    with open(os.path.join(checker, "script", "update.lua"), "w") as f:
        f.write("local chunk, err = loadfile(os.getenv('ANNOTATIONS'))\n"
                "print(chunk and 'compiled' or ('not Lua: ' .. tostring(err)))\nExitGame()\n")
    compiled = subprocess.run([a.vantor, "run", checker, "--writable", os.path.join(a.work, "cw"), "--frames", "2"],
                              env=dict(env, ANNOTATIONS=os.path.abspath(a.annotations)), capture_output=True,
                              text=True, timeout=120)
    if "compiled" not in compiled.stdout.split():
        faults.append("the annotations do not compile: %s%s" % (compiled.stdout, compiled.stderr))

    text = open(a.annotations).read()
    for name, line in ANNOTATION_CASES:
        block = annotation_of(text, name)
        if block is None or line not in block.split("\n"):
            faults.append("%s: no line %r in\n%s" % (name, line, block))
    if not re.search(r"^---@class tolua$", text, re.M):
        faults.append("the tolua table is not declared")
    # The docs' examples and the samples call the engine as the annotations allow.
    root = os.path.dirname(os.path.dirname(os.path.abspath(a.annotations)))
    faults += annotated_calls.faults_of(text, sorted(glob.glob(os.path.join(root, "docs", "*.md"))) +
                                        sorted(glob.glob(os.path.join(root, "samples", "**", "*.lua"), recursive=True)))

    for fault in faults:
        print("FAIL " + fault)
    print("PASS" if not faults else "%d faults" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
