#!/usr/bin/python3
"""Reads back what an SVG file draws in one colour, as the tests of the plot need it.

    svgpaths.py FILE.svg STYLE

STYLE is a part of the style of the paths to read, e.g. "fill:rgb(33.7%,70.6%,91.4%)"
for shapes filled in sky blue or "stroke:rgb(0%,44.7%,69.8%)" for lines stroked in
blue. For every path element whose style holds it, each subpath's bounding box is
cut to the clip paths of the element and of the groups around it (each clip taken as
its bounding box, which is exact for the rectangles the plot clips to) and printed as
one line "x0 y0 x1 y1" in page units, x0 <= x1 and y0 <= y1 (a straight line across
or along has a box without width or height); a subpath clipped away entirely, or a
lone point, prints nothing. Group and element transforms of the form matrix(...), translate(...)
and scale(...) are applied.
"""
import re
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?"


def parse_transform(text):
    m = [1.0, 0.0, 0.0, 1.0, 0.0, 0.0]
    for name, args in re.findall(r"(\w+)\s*\(([^)]*)\)", text or ""):
        v = [float(a) for a in re.findall(NUMBER, args)]
        if name == "matrix":
            t = v
        elif name == "translate":
            t = [1, 0, 0, 1, v[0], v[1] if len(v) > 1 else 0.0]
        elif name == "scale":
            t = [v[0], 0, 0, v[1] if len(v) > 1 else v[0], 0, 0]
        else:
            sys.exit("svgpaths.py: transform %s not handled" % name)
        m = compose(m, t)
    return m


def compose(m, t):
    """The matrix that applies t first, then m."""
    a, b, c, d, e, f = m
    return [a * t[0] + c * t[1], b * t[0] + d * t[1], a * t[2] + c * t[3], b * t[2] + d * t[3],
            a * t[4] + c * t[5] + e, b * t[4] + d * t[5] + f]


def apply(m, x, y):
    return m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]


def subpaths(d):
    """The points of each subpath of path data with absolute M, L, C and Z commands."""
    tokens = re.findall(r"[A-Za-z]|" + NUMBER, d)
    paths, current, command, numbers = [], [], None, []

    def flush():
        while numbers and command in "MLC":
            x, y = float(numbers.pop(0)), float(numbers.pop(0))
            current.append((x, y))

    for tok in tokens:
        if tok.isalpha():
            flush()
            if tok not in "MLCZ":
                sys.exit("svgpaths.py: path command %s not handled" % tok)
            if tok == "M" and current:
                paths.append(current)
                current = []
            command = tok
        else:
            numbers.append(tok)
    flush()
    if current:
        paths.append(current)
    # A lone move after a close (cairo writes one) encloses nothing.
    return [p for p in paths if len(p) > 1]


def box(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return [min(xs), min(ys), max(xs), max(ys)]


def cut(a, b):
    return [max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])]


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: svgpaths.py FILE.svg STYLE")
    root = ET.parse(sys.argv[1]).getroot()
    style = sys.argv[2].replace(" ", "")
    clips = {}
    for c in root.iter(SVG + "clipPath"):
        points = []
        for p in c.iter(SVG + "path"):
            m = parse_transform(p.get("transform"))
            for s in subpaths(p.get("d", "")):
                points += [apply(m, x, y) for x, y in s]
        for r in c.iter(SVG + "rect"):
            x, y = float(r.get("x", 0)), float(r.get("y", 0))
            points += [(x, y), (x + float(r.get("width")), y + float(r.get("height")))]
        clips[c.get("id")] = box(points) if points else [0, 0, 0, 0]

    def walk(element, matrix, clip):
        if element.tag in (SVG + "defs", SVG + "clipPath", SVG + "symbol", SVG + "mask"):
            return
        matrix = compose(matrix, parse_transform(element.get("transform")))
        ref = re.match(r"url\(#([^)]+)\)", element.get("clip-path", ""))
        if ref:
            c = clips[ref.group(1)]
            clip = cut(clip, box([apply(matrix, c[0], c[1]), apply(matrix, c[2], c[3])]))
        if element.tag == SVG + "path" and style in element.get("style", "").replace(" ", ""):
            for s in subpaths(element.get("d", "")):
                b = cut(box([apply(matrix, x, y) for x, y in s]), clip)
                if b[0] <= b[2] and b[1] <= b[3]:
                    print("%.4f %.4f %.4f %.4f" % tuple(b))
        for child in element:
            walk(child, matrix, clip)

    inf = float("inf")
    walk(root, [1.0, 0.0, 0.0, 1.0, 0.0, 0.0], [-inf, -inf, inf, inf])


main()
