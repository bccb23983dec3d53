#!/usr/bin/env python3
"""Writes resources/runtime/logo.uxp, the branding file of the splash window.

The file is a header -- the title in cp1251, "^", three label layouts of
top, left, font size, text colour and background colour (colours as
0x00BBGGRR) -- ended by a 0 byte, followed by a 24-bit Windows bitmap of
362 x 288 pixels drawn here: a calm sky-to-meadow gradient, a low hill, a
sun, two sprigs of leaves and a white card behind the contact labels.

Usage: scripts/make_logo.py [output path]
"""

import math
import os
import struct
import sys

WIDTH, HEIGHT = 362, 288

TITLE = "Тарво"
# authorContact, supportContact, and a third record the window reads but does
# not apply: blue 8-point text on white, on the card drawn below.
LAYOUTS = [
    (40, 120, 8, 0xFF0000, 0xFFFFFF),
    (64, 136, 8, 0xFF0000, 0xFFFFFF),
    (88, 120, 8, 0xFF0000, 0xFFFFFF),
]

# Card behind the labels (left, top, right, bottom), corner radius.
CARD = (104, 30, 272, 86)
CARD_RADIUS = 8


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def blend(base, colour, alpha):
    return mix(base, colour, max(0.0, min(1.0, alpha)))


def inside_rounded(x, y, rect, r):
    left, top, right, bottom = rect
    if x < left or x >= right or y < top or y >= bottom:
        return False
    cx = min(max(x, left + r), right - 1 - r)
    cy = min(max(y, top + r), bottom - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def leaf_cover(x, y, cx, cy, length, width, angle):
    """Soft-edged coverage (0..1) of an elliptic leaf centred at cx, cy."""
    c, s = math.cos(angle), math.sin(angle)
    dx, dy = x - cx, y - cy
    u = (dx * c + dy * s) / length
    v = (-dx * s + dy * c) / width
    d = math.sqrt(u * u + v * v)
    return max(0.0, min(1.0, (1.0 - d) * max(length, width) / 1.5))


def sprig(base_x, base_y, height, lean, leaves):
    """A stem from (base_x, base_y) upward with leaves at fractions of its height."""
    parts = []
    top_x, top_y = base_x + lean, base_y - height
    parts.append(("stem", base_x, base_y, top_x, top_y))
    for frac, side, size in leaves:
        px = base_x + lean * frac
        py = base_y - height * frac
        angle = math.radians(-145 if side < 0 else -35)
        cx = px + side * size * 0.8
        cy = py - size * 0.35
        parts.append(("leaf", cx, cy, size, size * 0.38, angle))
    parts.append(("leaf", top_x, top_y - 8, 11, 4.5, math.radians(-95)))
    return parts


SPRIGS = (
    sprig(58, 236, 120, 6, [(0.25, -1, 17), (0.45, 1, 16), (0.65, -1, 14), (0.82, 1, 12)])
    + sprig(84, 240, 86, -4, [(0.3, 1, 14), (0.55, -1, 12), (0.78, 1, 10)])
    + sprig(306, 238, 100, -5, [(0.3, 1, 15), (0.52, -1, 14), (0.74, 1, 12)])
)

SKY_TOP = (236, 244, 250)
SKY_LOW = (214, 233, 238)
MEADOW = (196, 226, 200)
HILL = (150, 196, 160)
STEM = (86, 134, 96)
LEAF = (96, 160, 110)
LEAF_LIGHT = (130, 186, 136)
SUN = (250, 226, 160)
CARD_FILL = (255, 255, 255)
CARD_EDGE = (186, 206, 214)


def segment_distance(x, y, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy))


def pixel(x, y):
    t = y / (HEIGHT - 1)
    colour = mix(SKY_TOP, SKY_LOW, t / 0.62) if t < 0.62 else mix(SKY_LOW, MEADOW, (t - 0.62) / 0.38)

    # Sun with a soft halo, upper right.
    d = math.hypot(x - 300, y - 46)
    if d < 40:
        colour = blend(colour, SUN, (40 - d) / 40 * 0.45)
    if d < 20:
        colour = blend(colour, SUN, min(1.0, (20 - d) / 1.5))

    # Low hill along the bottom.
    hill = 214 + 14 * math.sin(x / WIDTH * math.pi * 1.6 + 0.4)
    if y > hill:
        colour = blend(colour, HILL, min(1.0, (y - hill) / 2.0) * 0.55)

    for part in SPRIGS:
        if part[0] == "stem":
            _, x0, y0, x1, y1 = part
            dist = segment_distance(x, y, x0, y0, x1, y1)
            if dist < 2.2:
                colour = blend(colour, STEM, min(1.0, 2.2 - dist))
        else:
            _, cx, cy, length, width, angle = part
            cover = leaf_cover(x, y, cx, cy, length, width, angle)
            if cover > 0:
                shade = mix(LEAF, LEAF_LIGHT, max(0.0, min(1.0, (cy - y) / length + 0.5)))
                colour = blend(colour, shade, cover)

    # The card behind the contact labels, with a thin edge.
    if inside_rounded(x, y, CARD, CARD_RADIUS):
        inner = (CARD[0] + 1, CARD[1] + 1, CARD[2] - 1, CARD[3] - 1)
        colour = CARD_FILL if inside_rounded(x, y, inner, CARD_RADIUS - 1) else CARD_EDGE
    return colour


def bitmap():
    row_size = (WIDTH * 3 + 3) // 4 * 4
    rows = []
    for y in range(HEIGHT - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(WIDTH):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(row_size - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return header + info + data


def branding():
    numbers = " ".join(
        f"{top} {left} {size} 0x{fg:06X} 0x{bg:06X}" for top, left, size, fg, bg in LAYOUTS
    )
    head = TITLE.encode("cp1251") + b"^" + numbers.encode("ascii") + b"\0"
    return head + bitmap()


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "runtime", "logo.uxp")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "wb") as f:
        f.write(branding())
    print(out)


if __name__ == "__main__":
    main()
