#!/usr/bin/env python3
"""Runs the effect sprite sample, takes its screenshot and checks the colour
of one point of the face in the cells whose effect has a closed form: the
plain sprite, the finished add-colour, grey and multiply fades."""
import os
import struct
import subprocess
import sys
import zlib

vantor, game, work = sys.argv[1:4]
os.makedirs(work, exist_ok=True)
shot = os.path.join(work, "effects.png")
if os.path.exists(shot):
    os.remove(shot)
r = subprocess.run([vantor, "run", game, "--writable", os.path.join(work, "writable"), "--size", "1334x750",
                    "--dt", "0.033", "--frames", "90", "--screenshot", "89:" + shot, "--timeout", "60", "--headless"],
                   capture_output=True, text=True)
if r.returncode != 0 or "effects: 12 sprites, 8 with effects" not in r.stdout:
    sys.stderr.write(r.stdout + r.stderr)
    sys.exit("the sample did not run as expected (status %d)" % r.returncode)


def read_png(path):
    data = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "plain 8-bit RGB(A) expected"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 4 if colour == 6 else 3
    raw, stride = zlib.decompress(idat), width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return lambda x, y: tuple(rows[y][x * channels:x * channels + 3])


pixel = read_png(shot)
# The grid is 6 x 2 cells over the 667 x 375 points of the design size (2
# pixels a point, and a picture pixel half a point); a sprite is scaled 1.4
# about the cell's centre, 14 points up. The sampled point is on the face's
# left cheek, 15 picture pixels left of the centre and 4 up.
face = (235, 170, 60)
def cheek(column, row):
    cx = 667 / 6 * (column + 0.5)
    cy = 375 / 2 * (row + 0.5) - 14
    return int(round(cx * 2 - 15 * 1.4)), int(round(cy * 2 - 4 * 1.4))

grey = round(0.299 * 235 + 0.587 * 170 + 0.114 * 60)
screen = lambda c, a: round(255 * (1 - (1 - c / 255) * (1 - a / 255)))
expected = {
    "plain": (0, 0, face),
    "add": (2, 0, tuple(screen(c, a) for c, a in zip(face, (255, 60, 40)))),
    "grey": (3, 0, (grey, grey, grey)),
    "multiply": (4, 0, tuple(round(c * m / 255) for c, m in zip(face, (80, 170, 255)))),
}
failed = False
for name, (column, row, want) in expected.items():
    got = pixel(*cheek(column, row))
    if any(abs(g - w) > 3 for g, w in zip(got, want)):
        print("FAIL %s: got %s, want %s" % (name, got, want))
        failed = True
print("FAIL" if failed else "PASS")
sys.exit(1 if failed else 0)
