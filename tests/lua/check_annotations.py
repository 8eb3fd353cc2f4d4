#!/usr/bin/env python3
"""Compares the functions of a fresh script state (globals, and the functions
of every global table: the engine's classes and modules) with those that the
annotation file docs/vantor-api.lua declares, and checks that the file is
what scripts/make_annotations.py makes of docs/script-api.md.

    check_annotations.py VANTOR GAME WRITABLE ANNOTATIONS [--without NAME]

--without drops the declaration of NAME ("Class.method" or a global) first,
as if a binding had been added without its annotation: the check must fail.
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
import make_annotations  # noqa: E402


def main():
    p = argparse.ArgumentParser()
    p.add_argument("vantor")
    p.add_argument("game")
    p.add_argument("writable")
    p.add_argument("annotations")
    p.add_argument("--without")
    a = p.parse_args()

    text = open(a.annotations, encoding="utf-8").read()
    ok = True
    if text != make_annotations.generate():
        print("%s is not what docs/script-api.md gives: run scripts/make_annotations.py" % a.annotations)
        ok = False
    declared = {m.group(1).replace(":", ".") for m in re.finditer(r"^function ([\w.:]+)\(", text, re.M)}
    if a.without:
        declared.discard(a.without)

    r = subprocess.run([a.vantor, "run", a.game, "--writable", a.writable, "--dt", "0.033", "--frames", "5",
                        "--timeout", "60"], capture_output=True, text=True)
    if r.returncode != 0 or "PASS" not in r.stdout:
        sys.stderr.write(r.stderr)
        print("vantor run exited with %d" % r.returncode)
        return 1
    actual = set(re.findall(r"^(?:GLOBAL|MEMBER) (\S+)$", r.stdout, re.M))
    for name in sorted(actual - declared):
        print("registered but not annotated: " + name)
        ok = False
    for name in sorted(declared - actual):
        print("annotated but not registered: " + name)
        ok = False
    print("%d functions registered, %d annotated" % (len(actual), len(declared)))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
