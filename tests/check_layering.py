#!/usr/bin/env python3
"""Fails on any include that goes up the layer order, or across to another
folder of the same rank.

host -> src -> engine -> third-party: engine includes nothing of src or host,
src nothing of host. Inside src, util is at the bottom and app (with the
native entry points above it) at the top; the subsystems in between may use
the script host and the utilities but no layer above their own. Inside
engine, base is the floor; io and the platform glue (sdk, jni) stand on it,
audio and render on io, the scene tree on render, skeletons on the scene
tree, and the script host, which binds all of them, at the top. Folders of
one rank do not include each other either.
"""
import os
import re
import sys

INNER_RANK = {
    "src": {
        "util": 0,
        "script": 1,
        "update": 2, "ai": 2, "net": 2, "effects": 2, "platform": 2,
        "ui": 3,
        "app": 4,
        "jni": 5,
    },
    "engine": {
        "base": 0,
        "io": 1, "sdk": 1, "jni": 1,
        "audio": 2, "render": 2,
        "scene": 3,
        "spine": 4,
        "script": 5,
    },
}
TOP_RANK = {"engine": 0, "src": 1, "host": 2}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def rank(path):
    """(top-level rank, folder, rank inside the top level) of a repository path, or None."""
    parts = path.split("/")
    if parts[0] not in TOP_RANK:
        return None
    inner = INNER_RANK.get(parts[0])
    if inner is None or len(parts) < 3:
        return TOP_RANK[parts[0]], None, None
    if parts[1] not in inner:
        raise SystemExit("%s: folder %s/%s has no place in the layer order of this check" % (path, parts[0], parts[1]))
    return TOP_RANK[parts[0]], parts[1], inner[parts[1]]


def crossing(mine, theirs):
    """Why an include from `mine` to `theirs` is not allowed, or None."""
    if theirs[0] != mine[0]:
        return "a layer above it" if theirs[0] > mine[0] else None
    if mine[2] is None or theirs[2] is None:
        return None
    if theirs[2] > mine[2]:
        return "a layer above it"
    if theirs[2] == mine[2] and theirs[1] != mine[1]:
        return "a folder of its own rank"
    return None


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
                    why = crossing(mine, theirs)
                    if why:
                        faults.append("%s includes %s, %s" % (path, included, why))
    for fault in sorted(faults):
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
