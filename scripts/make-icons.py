#!/usr/bin/env python3
"""Draws the tool's icon and the connect status lights as PNG files (standard library only).

The icon is a dark green square with "KOVI" in red capitals above "40XX" in yellow, set in a
blocky 3 x 5 pixel font. The status lights are round red, yellow and green lamps.
Run from the repository root: scripts/make-icons.py  (writes resources/icons/).
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "icons")

GLYPHS = {
    "K": ["1.1", "1.1", "11.", "1.1", "1.1"],
    "O": ["111", "1.1", "1.1", "1.1", "111"],
    "V": ["1.1", "1.1", "1.1", "1.1", ".1."],
    "I": ["111", ".1.", ".1.", ".1.", "111"],
    "4": ["1.1", "1.1", "111", "..1", "..1"],
    "0": ["111", "1.1", "1.1", "1.1", "111"],
    "X": ["1.1", "1.1", ".1.", "1.1", "1.1"],
}

GREEN = (0, 92, 40, 255)
EDGE = (0, 60, 26, 255)
RED = (232, 36, 36, 255)
YELLOW = (255, 214, 0, 255)
GRID = 17  # the icon is drawn on a 17 x 17 grid of blocks, scaled to each size


def write_png(path, width, height, pixels):
    raw = b"".join(
        b"\x00" + b"".join(bytes(pixels[y * width + x]) for x in range(width)) for y in range(height)
    )

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon_grid():
    grid = [[GREEN] * GRID for _ in range(GRID)]
    for i in range(GRID):
        grid[0][i] = grid[GRID - 1][i] = grid[i][0] = grid[i][GRID - 1] = EDGE

    def put(text, top, colour):
        x = 1
        for ch in text:
            for r, row in enumerate(GLYPHS[ch]):
                for c, bit in enumerate(row):
                    if bit == "1":
                        grid[top + r][x + c] = colour
            x += 4

    put("KOVI", 2, RED)
    put("40XX", 9, YELLOW)
    return grid


def draw_icon(size):
    grid = icon_grid()
    pixels = []
    for y in range(size):
        for x in range(size):
            pixels.append(grid[y * GRID // size][x * GRID // size])
    write_png(os.path.join(OUT, f"qmx40xx-{size}.png"), size, size, pixels)


def draw_light(name, colour, size):
    samples = 4
    centre = size / 2.0
    radius = size * 0.42
    pixels = []
    for y in range(size):
        for x in range(size):
            cover = 0
            shade = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    px = x + (sx + 0.5) / samples
                    py = y + (sy + 0.5) / samples
                    d = math.hypot(px - centre, py - centre)
                    if d <= radius:
                        cover += 1
                        # a soft highlight towards the upper left
                        hd = math.hypot(px - centre * 0.75, py - centre * 0.7) / radius
                        shade += max(0.0, 0.45 - hd * 0.45)
            if cover == 0:
                pixels.append((0, 0, 0, 0))
                continue
            n = samples * samples
            light = shade / cover
            r, g, b = (min(255, int(c + (255 - c) * light)) for c in colour)
            edge_dark = 0.8 if cover < n else 1.0
            pixels.append((int(r * edge_dark), int(g * edge_dark), int(b * edge_dark), int(255 * cover / n)))
    suffix = "" if size == 16 else "@2x"
    write_png(os.path.join(OUT, f"status-{name}{suffix}.png"), size, size, pixels)


def main():
    os.makedirs(OUT, exist_ok=True)
    for size in (16, 24, 32, 48, 64, 128, 256):
        draw_icon(size)
    for name, colour in (("red", (210, 30, 30)), ("yellow", (235, 190, 0)), ("green", (30, 170, 50))):
        draw_light(name, colour, 16)
        draw_light(name, colour, 32)


if __name__ == "__main__":
    main()
