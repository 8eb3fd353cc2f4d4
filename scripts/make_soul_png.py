#!/usr/bin/env python3
"""Writes the noise picture "soul.png" that the distorting sprite effects sample.

The picture tiles seamlessly (it is sampled with repeat wrap, so its sides are
powers of two): its colour direction steers the distortion and its blue
channel the strength of the cyan tint. The output is the same on every run.

    scripts/make_soul_png.py OUT.png [--size 128]
    scripts/make_soul_png.py OUT.png --flat R,G,B [--size 4]   (one colour, for tests)
"""
import argparse
import math
import struct
import sys
import zlib


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def noise(size):
    # Sums of whole-period waves tile exactly; fixed phases keep it reproducible.
    waves = [(1, 2, 0.3, 0.5), (3, 1, 1.7, 0.3), (2, 5, 4.1, 0.2), (7, 3, 2.9, 0.12), (5, 8, 0.7, 0.08)]
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            u, v = 2 * math.pi * x / size, 2 * math.pi * y / size
            channels = []
            for c in range(3):
                s = sum(a * math.sin(fx * u + fy * v + p + 2.1 * c) for fx, fy, p, a in waves)
                channels.append(max(0, min(255, int(round(128 + 100 * s)))))
            row.extend(channels)
        rows.append(row)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out")
    parser.add_argument("--size", type=int)
    parser.add_argument("--flat", help="R,G,B: a picture of one colour")
    args = parser.parse_args()
    size = args.size or (4 if args.flat else 128)
    if size < 1 or size & (size - 1):
        sys.exit("make_soul_png: --size must be a power of two")
    if args.flat:
        colour = [int(c) for c in args.flat.split(",")]
        if len(colour) != 3 or any(c < 0 or c > 255 for c in colour):
            sys.exit("make_soul_png: --flat takes three numbers 0..255")
        rows = [colour * size for _ in range(size)]
    else:
        rows = noise(size)
    with open(args.out, "wb") as f:
        f.write(png(size, size, rows))


if __name__ == "__main__":
    main()
