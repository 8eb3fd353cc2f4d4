#!/usr/bin/env python3
"""Fails on any include that goes up the layer order.

host -> src -> engine -> third-party: engine includes nothing of src or host,
src nothing of host. Inside src, util is at the bottom and app (with the
native entry points above it) at the top; the subsystems in between may use
the script host and the utilities but no layer above their own.
"""
import os
import re
import sys

SRC_RANK = {
    "util": 0,
    "script": 1,
    "update": 2, "ai": 2, "net": 2, "effects": 2, "platform": 2,
    "ui": 3,
    "app": 4,
    "jni": 5,
}
TOP_RANK = {"engine": 0, "src": 1, "host": 2}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def rank(path):
    """(top-level rank, rank inside src) of a repository path, or None."""
    parts = path.split("/")
    if parts[0] not in TOP_RANK:
        return None
    inner = SRC_RANK.get(parts[1], None) if parts[0] == "src" and len(parts) > 2 else None
    if parts[0] == "src" and len(parts) > 2 and inner is None:
        raise SystemExit("%s: folder src/%s has no place in the layer order of this check" % (path, parts[1]))
    return TOP_RANK[parts[0]], inner


def main(root):
    faults = []
    for top in TOP_RANK:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                with open(os.path.join(root, path), errors="replace") as f:
                    text = f.read()
                mine = rank(path)
                for included in INCLUDE.findall(text):
                    theirs = rank(included)
                    if theirs is None:
                        continue
                    if theirs[0] > mine[0] or (theirs[0] == mine[0] == 1 and theirs[1] > mine[1]):
                        faults.append("%s includes %s, a layer above it" % (path, included))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
