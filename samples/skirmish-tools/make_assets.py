#!/usr/bin/env python3
"""Draws every picture and synthesises every sound of the skirmish sample.

    make_assets.py OUT_DIR

Writes OUT_DIR/pictures/*.png (with the sprite sheet pictures/sheet.json), OUT_DIR/sounds/*.wav (plus the UI sound that
the engine plays for list taps under OUT_DIR/SoundEffect/) and the random
table OUT_DIR/data/random.bin (256 32-bit little-endian numbers) that the
battle draws its spawn rows from, the same on every device. Everything
is computed here from shapes and waveforms with a fixed seed, so two runs give
the same bytes.
"""
import json
import math
import os
import random
import struct
import sys
import wave
import zlib


class Canvas:
    """A picture of w x h points drawn at SCALE pixels a point: the game runs
    at a content scale of 2, so its pictures are drawn at twice their size in
    points. Shape coordinates are points, y downwards."""
    SCALE = 2

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w * self.SCALE, h * self.SCALE
        self.px = [list(fill) for _ in range(self.w * self.h)]

    def blend(self, x, y, c, cover=1.0):
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        d = self.px[y * self.w + x]
        a = c[3] / 255.0 * min(cover, 1.0)
        out_a = a + d[3] / 255.0 * (1 - a)
        if out_a <= 0:
            return
        for i in range(3):
            d[i] = int(round((c[i] * a + d[i] * d[3] / 255.0 * (1 - a)) / out_a))
        d[3] = int(round(out_a * 255))

    def rect(self, x0, y0, x1, y1, c):
        x0, y0, x1, y1 = (int(v * self.SCALE) for v in (x0, y0, x1, y1))
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.blend(x, y, c)

    def disc(self, cx, cy, r, c):
        cx, cy, r = (v * self.SCALE for v in (cx, cy, r))
        # Edge pixels get partial cover, so circles are smooth.
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                self.blend(x, y, c, r - d + 0.5)

    def rounded(self, x0, y0, x1, y1, r, c):
        x0, y0, x1, y1, r = (int(v * self.SCALE) for v in (x0, y0, x1, y1, r))
        for y in range(y0, y1):
            for x in range(x0, x1):
                dx = max(x0 + r - x - 0.5, 0, x + 0.5 - (x1 - r))
                dy = max(y0 + r - y - 0.5, 0, y + 0.5 - (y1 - r))
                self.blend(x, y, c, r - math.hypot(dx, dy) + 0.5)

    def polygon(self, points, c):
        points = [(x * self.SCALE, y * self.SCALE) for x, y in points]
        ys = [p[1] for p in points]
        for y in range(max(0, int(min(ys))), min(self.h, int(max(ys)) + 1)):
            cross = []
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay <= y + 0.5 < by) or (by <= y + 0.5 < ay):
                    cross.append(ax + (y + 0.5 - ay) * (bx - ax) / (by - ay))
            cross.sort()
            for a, b in zip(cross[::2], cross[1::2]):
                for x in range(int(round(a)), int(round(b))):
                    self.blend(x, y, c)

    def png(self, path):
        raw = b"".join(b"\0" + bytes(v for p in self.px[y * self.w:(y + 1) * self.w] for v in p)
                       for y in range(self.h))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def grass(rng):
    c = Canvas(32, 32, (74, 140, 64, 255))
    for _ in range(40):
        x, y = rng.randrange(32), rng.randrange(30)
        shade = rng.choice([(92, 160, 74, 255), (62, 122, 54, 255)])
        c.rect(x, y, x + 1, y + 3, shade)
    return c


def rock():
    c = Canvas(32, 32)
    c.rounded(1, 3, 31, 31, 6, (70, 70, 78, 255))
    c.rounded(3, 1, 29, 27, 6, (128, 128, 138, 255))
    c.disc(11, 9, 4, (160, 160, 170, 255))
    return c


def tower():
    c = Canvas(48, 64)
    c.rect(6, 16, 42, 64, (150, 120, 90, 255))
    for x in range(6, 42, 9):
        c.rect(x, 8, x + 5, 16, (150, 120, 90, 255))
    c.rect(20, 40, 28, 64, (70, 50, 30, 255))
    c.rect(6, 16, 42, 20, (120, 95, 70, 255))
    return c


def card():
    c = Canvas(160, 200)
    c.rounded(0, 0, 160, 200, 14, (255, 255, 255, 255))
    c.rounded(6, 6, 154, 194, 10, (225, 225, 225, 255))
    return c


def spark_on(c, ox, oy, grow=1.0, alpha=255):
    pts = []
    for i in range(16):
        r = (23 if i % 2 == 0 else 9) * grow
        a = math.pi * 2 * i / 16
        pts.append((ox + 24 + r * math.cos(a), oy + 24 + r * math.sin(a)))
    c.polygon(pts, (255, 220, 90, alpha))
    c.disc(ox + 24, oy + 24, 7 * grow, (255, 255, 230, alpha))


def spark():
    c = Canvas(48, 48)
    spark_on(c, 0, 0)
    return c


def sheet():
    """A sprite sheet: four frames of a spark bursting (48 points square each)
    and a button (120 x 40), with its JSON frame list in pixels."""
    c = Canvas(4 * 48 + 120, 48)
    frames = {}
    for i in range(4):
        spark_on(c, i * 48, 0, 0.55 + 0.15 * i, 255 - 50 * i)
        frames["spark_%d.png" % (i + 1)] = (i * 48, 0, 48, 48)
    c.rounded(192, 4, 312, 44, 10, (60, 120, 200, 255))
    c.rounded(194, 6, 310, 40, 8, (90, 150, 230, 255))
    frames["button.png"] = (192, 4, 120, 40)
    s = Canvas.SCALE
    listing = {"frames": {name: {"frame": {"x": x * s, "y": y * s, "w": w * s, "h": h * s}, "rotated": False,
                                 "trimmed": False} for name, (x, y, w, h) in sorted(frames.items())},
               "meta": {"image": "sheet.png", "size": {"w": c.w, "h": c.h}, "scale": "1"}}
    return c, listing


def shadow():
    # The same size as the ring, which a follow sprite lays over it.
    c = Canvas(36, 16)
    for i in range(6):
        # Concentric ellipses, darker inside.
        k = 1 - i / 6
        c.polygon([(18 + 14 * k * math.cos(a / 16 * math.pi * 2), 8 + 6 * k * math.sin(a / 16 * math.pi * 2))
                   for a in range(16)], (0, 0, 0, 40))
    return c


def ring():
    c = Canvas(36, 16)
    outer = [(18 + 17 * math.cos(a / 24 * math.pi * 2), 8 + 7.5 * math.sin(a / 24 * math.pi * 2)) for a in range(24)]
    c.polygon(outer, (255, 210, 60, 230))
    inner = Canvas(36, 16)
    inner.polygon([(18 + 13 * math.cos(a / 24 * math.pi * 2), 8 + 4.5 * math.sin(a / 24 * math.pi * 2))
                   for a in range(24)], (255, 255, 255, 255))
    for i, p in enumerate(inner.px):
        if p[3] > 128:
            c.px[i] = [0, 0, 0, 0]
    return c


def edge():
    """The letterbox bars' picture: dark diagonal stripes."""
    c = Canvas(32, 32, (16, 18, 30, 255))
    for k in range(-32, 32, 8):
        c.polygon([(k, 32), (k + 4, 32), (k + 36, 0), (k + 32, 0)], (30, 34, 54, 255))
    return c


def tone(path, parts, rate=22050):
    """parts: (seconds, start Hz, end Hz, volume, noise share) played in turn."""
    rng = random.Random(7)
    frames = bytearray()
    for seconds, f0, f1, volume, noise in parts:
        n = int(seconds * rate)
        phase = 0.0
        for i in range(n):
            t = i / n
            phase += 2 * math.pi * (f0 + (f1 - f0) * t) / rate
            envelope = min(1.0, i / (0.005 * rate)) * (1 - t) ** 2
            v = (1 - noise) * math.sin(phase) + noise * (rng.random() * 2 - 1)
            frames += struct.pack("<h", int(32767 * volume * envelope * v))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def main():
    out = sys.argv[1]
    for sub in ("pictures", "sounds", "SoundEffect", "data"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    rng = random.Random(2026)
    pictures = {
        "grass": grass(rng), "rock": rock(), "tower": tower(), "card": card(), "spark": spark(),
        "shadow": shadow(), "ring": ring(), "edge": edge(),
    }
    for name, canvas in pictures.items():
        canvas.png(os.path.join(out, "pictures", name + ".png"))
    canvas, listing = sheet()
    canvas.png(os.path.join(out, "pictures", "sheet.png"))
    with open(os.path.join(out, "pictures", "sheet.json"), "w") as f:
        json.dump(listing, f, indent=1, sort_keys=True)
    table = random.Random(375)
    with open(os.path.join(out, "data", "random.bin"), "wb") as f:
        f.write(b"".join(struct.pack("<i", table.randrange(1 << 30)) for _ in range(256)))
    tone(os.path.join(out, "sounds", "hit.wav"), [(0.18, 220, 60, 0.8, 0.6)])
    tone(os.path.join(out, "sounds", "wave.wav"), [(0.15, 440, 440, 0.5, 0), (0.3, 660, 660, 0.5, 0)])
    tone(os.path.join(out, "sounds", "win.wav"), [(0.12, 523, 523, 0.5, 0), (0.12, 659, 659, 0.5, 0),
                                                    (0.4, 784, 784, 0.5, 0)])
    # The background music: a short tune that loops.
    notes = [392, 440, 494, 523, 494, 440, 392, 330, 349, 392, 440, 392, 349, 330, 294, 330]
    tone(os.path.join(out, "sounds", "theme.wav"), [(0.25, f, f, 0.25, 0) for f in notes])
    tone(os.path.join(out, "SoundEffect", "uplan1.wav"), [(0.06, 900, 700, 0.4, 0)])


if __name__ == "__main__":
    main()
