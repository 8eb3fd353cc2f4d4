#!/usr/bin/env python3
"""Draws the sample game's skeleton character and writes its three files:
hero.png (the atlas page), hero.atlas (the text atlas) and hero.json (the
skeleton with its skins and animations).

    scripts/make_skeleton_character.py [OUTPUT_DIR]   (default samples/hello/spine)

Everything is generated here: simple shapes drawn pixel by pixel. The head
is stored with its transparent border stripped and the arms are stored turned
90 degrees, so the sample shows both atlas features.
"""
import json
import math
import os
import struct
import sys
import zlib

SKIN = (240, 200, 160, 255)
HAIR = (90, 50, 20, 255)
BLUE = (50, 90, 200, 255)
RED = (200, 50, 50, 255)
DARK = (40, 40, 60, 255)
CLEAR = (0, 0, 0, 0)


def rect(w, h, colour, border=None):
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            edge = border and (x == 0 or y == 0 or x == w - 1 or y == h - 1)
            row.append(border if edge else colour)
        rows.append(row)
    return rows


def head(size):
    """A face in a square with a one-pixel clear border, hair on top, two eyes."""
    rows = []
    c = (size - 1) / 2
    r = size / 2 - 1.5
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x - c, y - c)
            colour = CLEAR
            if d <= r:
                colour = HAIR if y < c - r * 0.4 else SKIN
                if abs(y - c) <= 1 and (abs(x - (c - r * 0.4)) <= 1 or abs(x - (c + r * 0.4)) <= 1):
                    colour = DARK
            row.append(colour)
        rows.append(row)
    return rows


def strip(rows):
    """Removes clear rows and columns at the edges; returns the packed image and
    the offsets (left, bottom) and original size."""
    h, w = len(rows), len(rows[0])
    used = [(x, y) for y in range(h) for x in range(w) if rows[y][x][3]]
    x0 = min(x for x, _ in used)
    x1 = max(x for x, _ in used)
    y0 = min(y for _, y in used)
    y1 = max(y for _, y in used)
    packed = [row[x0:x1 + 1] for row in rows[y0:y1 + 1]]
    return packed, (x0, h - 1 - y1, w, h)


def turned(rows):
    """The image turned 90 degrees counter-clockwise: its top goes to the left."""
    h, w = len(rows), len(rows[0])
    return [[rows[x][w - 1 - y] for x in range(h)] for y in range(w)]


def write_png(path, rows):
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    default = os.path.join(os.path.dirname(__file__), "..", "samples", "hello", "spine")
    out = sys.argv[1] if len(sys.argv) > 1 else default
    os.makedirs(out, exist_ok=True)

    # name -> (upright image, rotated, offsets or None)
    head_packed, head_offsets = strip(head(20))
    images = [
        ("head", head_packed, False, head_offsets),
        ("torso-blue", rect(14, 22, BLUE, DARK), False, None),
        ("torso-red", rect(14, 22, RED, DARK), False, None),
        ("arm", rect(5, 16, SKIN, DARK), True, None),
        ("leg", rect(6, 18, DARK), False, None),
    ]
    page_w, page_h = 128, 32
    page = [[CLEAR] * page_w for _ in range(page_h)]
    lines = ["hero.png", "size: %d, %d" % (page_w, page_h), "format: RGBA8888", "filter: Linear, Linear",
             "repeat: none", "pma: false"]
    x = 1
    for name, rows, rotate, offsets in images:
        stored = turned(rows) if rotate else rows
        for yy, row in enumerate(stored):
            for xx, px in enumerate(row):
                page[1 + yy][x + xx] = px
        w, h = len(rows[0]), len(rows)
        lines.append(name)
        lines.append("  bounds: %d, 1, %d, %d" % (x, w, h))
        if offsets:
            lines.append("  offsets: %d, %d, %d, %d" % offsets)
        if rotate:
            lines.append("  rotate: 90")
        x += len(stored[0]) + 1
    write_png(os.path.join(out, "hero.png"), page)
    with open(os.path.join(out, "hero.atlas"), "w") as f:
        f.write("\n".join(lines) + "\n")

    def region(path, w, h, y=0.0, x=0.0):
        a = {"path": path, "width": w, "height": h}
        if y:
            a["y"] = y
        if x:
            a["x"] = x
        return a

    skeleton = {
        "skeleton": {"spine": "4.2.00", "x": -12, "y": 0, "width": 24, "height": 80},
        "bones": [
            {"name": "root"},
            {"name": "hip", "parent": "root", "y": 18},
            {"name": "torso", "parent": "hip"},
            {"name": "head", "parent": "torso", "y": 30},
            {"name": "arm-back", "parent": "torso", "x": -8, "y": 19},
            {"name": "arm-front", "parent": "torso", "x": 8, "y": 19},
            {"name": "leg-back", "parent": "hip", "x": -3},
            {"name": "leg-front", "parent": "hip", "x": 3},
        ],
        "slots": [
            {"name": "leg-back", "bone": "leg-back", "attachment": "leg", "color": "c0c0c0ff"},
            {"name": "arm-back", "bone": "arm-back", "attachment": "arm", "color": "c0c0c0ff"},
            {"name": "leg-front", "bone": "leg-front", "attachment": "leg"},
            {"name": "torso", "bone": "torso", "attachment": "torso"},
            {"name": "head", "bone": "head", "attachment": "head"},
            {"name": "arm-front", "bone": "arm-front", "attachment": "arm"},
        ],
        "skins": [
            {"name": "default", "attachments": {
                "leg-back": {"leg": region("leg", 6, 18, y=-8)},
                "leg-front": {"leg": region("leg", 6, 18, y=-8)},
                "arm-back": {"arm": region("arm", 5, 16, y=-7)},
                "arm-front": {"arm": region("arm", 5, 16, y=-7)},
                "torso": {"torso": region("torso-blue", 14, 22, y=10)},
                "head": {"head": region("head", 20, 20, y=0)},
            }},
            {"name": "red", "attachments": {"torso": {"torso": region("torso-red", 14, 22, y=10)}}},
        ],
        "events": {"soundeffect_step": {}},
        "animations": {
            # 1 s of breathing, eased.
            "idle": {"bones": {
                "torso": {"scaley": [{"curve": [0.25, 1, 0.25, 1.04]}, {"time": 0.5, "value": 1.04,
                                      "curve": [0.75, 1.04, 0.75, 1]}, {"time": 1, "value": 1}]},
                "head": {"rotate": [{"value": -3}, {"time": 0.5, "value": 3}, {"time": 1, "value": -3}]},
            }},
            # 0.5 s of walking: legs and arms swing, the hip bobs, a step sound twice.
            "walk": {
                "bones": {
                    "leg-back": {"rotate": [{"value": 25}, {"time": 0.25, "value": -25}, {"time": 0.5, "value": 25}]},
                    "leg-front": {"rotate": [{"value": -25}, {"time": 0.25, "value": 25}, {"time": 0.5, "value": -25}]},
                    "arm-back": {"rotate": [{"value": -20}, {"time": 0.25, "value": 20}, {"time": 0.5, "value": -20}]},
                    "arm-front": {"rotate": [{"value": 20}, {"time": 0.25, "value": -20}, {"time": 0.5, "value": 20}]},
                    "hip": {"translatey": [{"value": 0}, {"time": 0.125, "value": 2}, {"time": 0.25, "value": 0},
                                           {"time": 0.375, "value": 2}, {"time": 0.5, "value": 0}]},
                },
                "events": [{"time": 0.25, "name": "soundeffect_step"}, {"time": 0.5, "name": "soundeffect_step"}],
            },
            # 1.25 s: the front arm goes up, waves twice and comes down.
            "wave": {"bones": {"arm-front": {"rotate": [
                {"curve": [0.125, 0, 0.25, 150]}, {"time": 0.375, "value": 150},
                {"time": 0.5625, "value": 120}, {"time": 0.75, "value": 150}, {"time": 0.9375, "value": 120},
                {"time": 1.25, "value": 0}]}}},
        },
    }
    with open(os.path.join(out, "hero.json"), "w") as f:
        json.dump(skeleton, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
