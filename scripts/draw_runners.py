#!/usr/bin/env python3
"""Draws the tray's runner frames into resources/Runners/<folder>/<name>-<i>.png.

Each figure is a few filled shapes (discs, ellipses, round-ended strokes)
posed per frame, rasterised 36 px high with 4x4 supersampling into a black
silhouette on transparency. The tray colours it while drawing. Run it again
after changing a pose; it needs nothing beyond Python.
"""

import math
import os
import struct
import sys
import zlib

H = 36
SS = 4


def png(path, width, height, alpha):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += bytes((0, 0, 0, alpha[y * width + x]))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def inside(shape, x, y):
    kind = shape[0]
    if kind == "disc":
        _, cx, cy, r = shape
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    if kind == "ellipse":
        _, cx, cy, rx, ry, angle = shape
        c, s = math.cos(-angle), math.sin(-angle)
        dx, dy = x - cx, y - cy
        u, v = dx * c - dy * s, dx * s + dy * c
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1
    if kind == "stroke":
        _, x1, y1, x2, y2, w = shape
        dx, dy = x2 - x1, y2 - y1
        length = dx * dx + dy * dy
        t = 0 if length == 0 else max(0, min(1, ((x - x1) * dx + (y - y1) * dy) / length))
        px, py = x1 + t * dx, y1 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
    if kind == "ring":
        _, cx, cy, r, w = shape
        d = math.hypot(x - cx, y - cy)
        return abs(d - r) <= w / 2
    if kind == "rect":
        _, x1, y1, x2, y2 = shape
        return x1 <= x <= x2 and y1 <= y <= y2
    if kind == "hole":
        return False
    raise ValueError(kind)


def render(shapes, width, holes=()):
    alpha = []
    for y in range(H):
        for x in range(width):
            hits = 0
            for sy in range(SS):
                for sx in range(SS):
                    px = x + (sx + 0.5) / SS
                    py = y + (sy + 0.5) / SS
                    if any(inside(h, px, py) for h in holes):
                        continue
                    if any(inside(s, px, py) for s in shapes):
                        hits += 1
            alpha.append(round(255 * hits / (SS * SS)))
    return alpha


def mirror(shapes, width):
    out = []
    for s in shapes:
        kind = s[0]
        if kind in ("disc", "ring"):
            out.append((kind, width - s[1]) + s[2:])
        elif kind == "ellipse":
            out.append(("ellipse", width - s[1], s[2], s[3], s[4], -s[5]))
        elif kind == "stroke":
            out.append(("stroke", width - s[1], s[2], width - s[3], s[4], s[5]))
        elif kind == "rect":
            out.append(("rect", width - s[3], s[2], width - s[1], s[4]))
    return out


def limb(x, y, length, angle, w):
    """A stroke from (x, y) `length` long at `angle` radians from straight down."""
    return ("stroke", x, y, x + length * math.sin(angle), y + length * math.cos(angle), w), (
        x + length * math.sin(angle), y + length * math.cos(angle))


def leg(x, y, angle, knee, w=2.6, upper=7, lower=7):
    a, (kx, ky) = limb(x, y, upper, angle, w)
    b, end = limb(kx, ky, lower, angle - knee, w)
    return [a, b], end


# ---- The figures; t runs over [0, 1) through the cycle ----

def tamsel(t):
    shapes = [("ring", 18, 18, 15, 3.2)]
    turn = t * math.pi / 3
    for k in range(6):
        a = turn + k * math.pi / 3
        x1, y1 = 18 + 14 * math.cos(a), 18 + 14 * math.sin(a)
        x2, y2 = 18 + 6 * math.cos(a + 2.1), 18 + 6 * math.sin(a + 2.1)
        shapes.append(("stroke", x1, y1, x2, y2, 2.4))
    return shapes, 36


def film(t):
    shapes = [("rect", 2, 6, 38, 30)]
    holes = []
    offset = t * 8
    for k in range(-1, 6):
        x = 3 + k * 8 + offset
        holes.append(("rect", x, 8, x + 4, 11))
        holes.append(("rect", x, 25, x + 4, 28))
    for k in range(-1, 3):
        x = 4 + k * 16 + offset * 2
        holes.append(("rect", x, 13.5, x + 12, 22.5))
    return shapes, 40, holes


def quadruped(t, body, head, neck, legs, tail, ears, width, bounce=1.0, hop=False):
    phase = 2 * math.pi * t
    lift = abs(math.sin(phase)) * bounce
    bx, by, brx, bry = body
    by -= lift
    shapes = [("ellipse", bx, by, brx, bry, 0)]
    hx, hy, hr = head
    hy -= lift
    shapes.append(("disc", hx, hy, hr))
    shapes.append(("stroke", bx + brx * 0.7, by - bry * 0.3, hx, hy, neck))
    for (ex, ey, er) in ears:
        shapes.append(("disc", ex, ey - lift, er))
    swing = 0.55 if not hop else 0.9
    for i, (lx, offset) in enumerate(legs):
        a = swing * math.sin(phase + offset)
        upper_len = 7.5 if not hop else 6
        parts, _ = leg(lx, by + bry * 0.5, a, -0.4 * abs(math.sin(phase + offset)) if i % 2 else 0.4 * max(0, math.sin(phase + offset)), 2.8, upper_len, 7 if not hop else 8)
        shapes += parts
    tx, ty, tl, ta = tail
    a = ta + 0.25 * math.sin(phase * 2)
    shapes.append(("stroke", tx, ty - lift, tx - tl * math.cos(a), ty - lift - tl * math.sin(a), 2.2))
    return shapes, width


def cat(t):
    return quadruped(t, (19, 19, 10, 4.2), (32, 13, 4), 3, [(12, 0), (15, math.pi), (23, math.pi), (26, 0)],
                     (10, 17, 10, 0.9), [(30, 9, 1.8), (34.2, 9, 1.8)], 40)


def beagle(t):
    return quadruped(t, (20, 18, 11, 5), (34, 12, 4.5), 4, [(12, 0), (15, math.pi), (25, math.pi), (28, 0)],
                     (10, 16, 8, 1.2), [(31, 14.5, 2.6)], 42)


def horse(t):
    return quadruped(t, (20, 16, 12, 5.5), (38, 8, 3.8), 4.5, [(11, 0), (14, math.pi), (26, math.pi), (29, 0)],
                     (9, 14, 9, 0.5), [(37, 4.2, 1.6)], 44, bounce=1.5)


def frog(t):
    phase = 2 * math.pi * t
    rise = max(0, math.sin(phase)) * 7
    stretch = max(0, math.sin(phase))
    shapes = [("ellipse", 18, 24 - rise, 9, 6 - stretch, -0.2 * stretch)]
    shapes.append(("disc", 24, 18 - rise, 2.8))
    shapes.append(("disc", 28, 19 - rise, 2.8))
    # Back legs fold at rest and kick out in the jump.
    hip = (11, 27 - rise)
    knee = (hip[0] + 6 - 12 * stretch, hip[1] + 5 + 2 * stretch)
    foot = (knee[0] + 6 - 6 * stretch, knee[1] + 2 * (1 - stretch))
    shapes.append(("stroke", hip[0], hip[1], knee[0], knee[1], 3))
    shapes.append(("stroke", knee[0], knee[1], foot[0], foot[1], 2.6))
    shapes.append(("stroke", 24, 28 - rise, 27 + 3 * stretch, 33 - rise * 0.5, 2.2))
    return shapes, 36


def person(t, w=2.8):
    """A walker's shapes around x 16, feet at y 34."""
    phase = 2 * math.pi * t
    shapes = [("disc", 17, 5, 3.6)]
    shapes.append(("stroke", 17, 9, 16, 20, 3.4))
    for offset in (0, math.pi):
        a = 0.5 * math.sin(phase + offset)
        parts, _ = leg(16, 20, a, 0.5 * max(0, math.sin(phase + offset + 0.6)), w, 7.5, 7)
        shapes += parts
        arm = -0.6 * math.sin(phase + offset)
        parts, _ = leg(17, 11, arm, -0.5, 2.2, 5, 5)
        shapes += parts
    return shapes


def liftbro(t):
    phase = 2 * math.pi * t
    up = (1 - math.cos(phase)) / 2  # 0 at the shoulders, 1 overhead
    bar_y = 12 - 10 * up
    shapes = [("disc", 18, 9, 3.4), ("stroke", 18, 13, 18, 23, 4)]
    shapes += [("stroke", 18, 23, 13, 29, 3), ("stroke", 13, 29, 13, 35, 2.8),
               ("stroke", 18, 23, 23, 29, 3), ("stroke", 23, 29, 23, 35, 2.8)]
    elbow_y = (bar_y + 14) / 2
    for side in (-1, 1):
        shapes.append(("stroke", 18 + side * 2, 14, 18 + side * (7 - 2 * up), elbow_y + 2 * (1 - up), 2.4))
        shapes.append(("stroke", 18 + side * (7 - 2 * up), elbow_y + 2 * (1 - up), 18 + side * 7, bar_y, 2.4))
    shapes.append(("stroke", 3, bar_y, 33, bar_y, 2))
    shapes += [("rect", 2, bar_y - 4.5, 5, bar_y + 4.5), ("rect", 31, bar_y - 4.5, 34, bar_y + 4.5)]
    return shapes, 36


def bike(t):
    turn = 2 * math.pi * t
    shapes = [("ring", 9, 27, 7, 2), ("ring", 35, 27, 7, 2)]
    for k in range(3):
        a = turn + k * 2 * math.pi / 3
        for cx in (9, 35):
            shapes.append(("stroke", cx, 27, cx + 6 * math.cos(a), 27 + 6 * math.sin(a), 1))
    # Frame: rear axle, crank, seat, head tube, front axle.
    shapes += [("stroke", 9, 27, 21, 27, 2), ("stroke", 21, 27, 17, 16, 2), ("stroke", 17, 16, 9, 27, 2),
               ("stroke", 17, 16, 31, 15, 2), ("stroke", 31, 15, 21, 27, 2), ("stroke", 31, 15, 35, 27, 2),
               ("stroke", 31, 15, 30, 11, 2)]
    # Rider: hips over the seat, hands on the bar, feet on the turning pedals.
    shapes += [("disc", 26, 4, 3.2), ("stroke", 17, 14, 25, 8, 3.4), ("stroke", 24, 9, 30, 11, 2.2)]
    for offset in (0, math.pi):
        px, py = 21 + 4 * math.cos(turn + offset), 27 + 4 * math.sin(turn + offset)
        kx, ky = (17 + px) / 2 + 3, (14 + py) / 2 - 3
        shapes += [("stroke", 17, 14, kx, ky, 2.6), ("stroke", kx, ky, px, py, 2.4)]
    return shapes, 44


def hike(t):
    shapes = person(t)
    phase = 2 * math.pi * t
    # A pack on the back and a stick planted ahead.
    shapes.append(("ellipse", 12.5, 14, 3, 4.5, 0.1))
    sx = 24 + 2 * math.sin(phase)
    shapes.append(("stroke", sx - 1, 10, sx + 1, 34, 1.6))
    shapes.append(("stroke", 17, 12, sx - 0.6, 14, 2))
    return shapes, 30


FIGURES = {
    "tamsel": (tamsel, 8),
    "film": (film, 8),
    "cat": (cat, 5),
    "beagle": (beagle, 9),
    "horse": (horse, 6),
    "frog": (frog, 5),
    "liftbro": (liftbro, 8),
    "bike": (bike, 10),
    "hike": (hike, 10),
}
# Left-facing sets of their own (the others are mirrored when shown).
OWN_LEFT = {"bikeleft": "bike", "hikeleft": "hike"}


def draw(name, figure, count, out, flip=False):
    folder = os.path.join(out, name)
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        result = figure(i / count)
        shapes, width = result[0], result[1]
        holes = result[2] if len(result) > 2 else ()
        if flip:
            shapes, holes = mirror(shapes, width), mirror(holes, width)
        png(os.path.join(folder, f"{name}-{i}.png"), width, H, render(shapes, width, holes))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "Runners")
    for name, (figure, count) in FIGURES.items():
        draw(name, figure, count, out)
    for name, source in OWN_LEFT.items():
        figure, count = FIGURES[source]
        draw(name, figure, count, out, flip=True)


if __name__ == "__main__":
    main()
