#!/usr/bin/env python3
"""Writes a deterministic test drawing: N closed paths of M cubic anchors each.

usage: bench/make-drawing.py PATHS ANCHORS OUT.svg [--seed S]

The paths are wavy rings on a grid, each with its own fill colour; coordinates carry
three decimals, as drawings exported from editors do. The same arguments give the same
file, byte for byte.
"""
import argparse
import math
import random


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("paths", type=int)
    ap.add_argument("anchors", type=int)
    ap.add_argument("out")
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    if a.paths < 1 or a.anchors < 2:
        ap.error("need at least one path of two anchors")
    rnd = random.Random(a.seed)
    columns = max(1, math.ceil(math.sqrt(a.paths)))
    cell = 40.0
    size = columns * cell
    k = 4.0 / 3.0 * math.tan(math.pi / (2 * a.anchors))  # handle length of a circle
    with open(a.out, "w", encoding="utf-8", newline="\n") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" '
                'viewBox="0 0 %g %g">\n' % (size, size, size, size))
        for i in range(a.paths):
            cx = (i % columns + 0.5) * cell
            cy = (i // columns + 0.5) * cell
            radius = cell * (0.25 + 0.15 * rnd.random())
            phase = rnd.random() * 2 * math.pi
            pts = []
            for j in range(a.anchors):
                t = 2 * math.pi * j / a.anchors
                r = radius * (1 + 0.12 * math.sin(5 * t + phase)) * (0.97 + 0.06 * rnd.random())
                pts.append((cx + r * math.cos(t), cy + r * math.sin(t), t, r))

            def handle(p, sign):
                x, y, t, r = p
                return (x - sign * k * r * math.sin(t), y + sign * k * r * math.cos(t))

            d = ["M %.3f,%.3f" % pts[0][:2]]
            for j in range(a.anchors):
                p, q = pts[j], pts[(j + 1) % a.anchors]
                h1, h2 = handle(p, 1), handle(q, -1)
                d.append("C %.3f,%.3f %.3f,%.3f %.3f,%.3f" % (h1 + h2 + q[:2]))
            d.append("Z")
            colour = "#%02x%02x%02x" % (rnd.randrange(256), rnd.randrange(256), rnd.randrange(256))
            f.write('<path id="p%d" style="fill:%s;stroke:#000000;stroke-width:0.5" d="%s"/>\n'
                    % (i + 1, colour, " ".join(d)))
        f.write("</svg>\n")


if __name__ == "__main__":
    main()
