#!/usr/bin/env python3
"""Writes the icons drawn from packaging/icons/parcel.txt, the one description
of the parcel that ui/qt/WindowIcon.cpp paints for the Qt window:
app/win32/add-dhl-docs.ico, the window's icon in the Windows programs, a
16-colour picture at 32 x 32 and at 16 x 16; and
packaging/icons/add-dhl-docs.svg, the application's icon, that parcel eight
times larger with a document of the new service before it. Run it again
after a change of the description, then scripts/render-icons.sh for the
PNGs:  scripts/make-window-icon.py"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
# The 16 colours of the standard palette, in their usual order, by the names
# the description uses.
COLOURS = ["black", "maroon", "green", "olive", "navy", "purple", "teal", "silver", "grey", "red", "lime",
           "yellow", "blue", "fuchsia", "aqua", "white"]
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, TAPE = 0, 1
CLEAR = None


def fill_polygon(pixels, points, colour):
    """Fills the pixels whose centres lie inside the polygon."""
    for y in range(32):
        cy = y + 0.5
        xs = []
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            if (y0 <= cy < y1) or (y1 <= cy < y0):
                xs.append(x0 + (cy - y0) * (x1 - x0) / (y1 - y0))
        xs.sort()
        for a, b in zip(xs[::2], xs[1::2]):
            for x in range(32):
                if a <= x + 0.5 < b:
                    pixels[y][x] = colour


def line(pixels, x0, y0, x1, y1, colour):
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
    err = dx + dy
    while True:
        pixels[y0][x0] = colour
        if (x0, y0) == (x1, y1):
            return
        e2 = 2 * err
        if e2 >= dy:
            err += dy
            x0 += sx
        if e2 <= dx:
            err += dx
            y0 += sy


def outlined_polygon(pixels, points, colour):
    fill_polygon(pixels, points, colour)
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        line(pixels, x0, y0, x1, y1, BLACK)


def rect(pixels, x, y, w, h, colour):
    for row in range(y, y + h):
        for col in range(x, x + w):
            pixels[row][col] = colour


def description():
    """The shapes of packaging/icons/parcel.txt: (kind, colour, numbers or points)."""
    shapes = []
    path = os.path.join(ROOT, "packaging", "icons", "parcel.txt")
    with open(path) as f:
        for number, text in enumerate(f, 1):
            words = text.split("#")[0].split()
            if not words:
                continue
            kind, colour, rest = words[0], words[1] if len(words) > 1 else "", words[2:]
            if colour not in COLOURS:
                raise SystemExit(f"{path}:{number}: unknown colour '{colour}'")
            if kind in ("box", "rect") and len(rest) == 4:
                shapes.append((kind, COLOURS.index(colour), [int(n) for n in rest]))
            elif kind in ("shape", "patch") and len(rest) >= 3:
                shapes.append((kind, COLOURS.index(colour), [tuple(int(n) for n in p.split(",")) for p in rest]))
            else:
                raise SystemExit(f"{path}:{number}: not a shape: {text.strip()}")
    return shapes


def parcel(shapes):
    pixels = [[CLEAR] * 32 for _ in range(32)]
    for kind, colour, values in shapes:
        if kind == "box":
            x, y, w, h = values
            rect(pixels, x, y, w + 1, h + 1, BLACK)
            rect(pixels, x + 1, y + 1, w - 1, h - 1, colour)
        elif kind == "rect":
            rect(pixels, *values, colour)
        elif kind == "shape":
            outlined_polygon(pixels, values, colour)
        else:
            fill_polygon(pixels, values, colour)
    return pixels


def svg_parcel(shapes):
    """The parcel at 256 x 256: outlines through the pixels' centres."""
    def hex_colour(colour):
        return "#%02X%02X%02X" % PALETTE[colour]

    def points(values, at):
        return " ".join(f"{8 * x + at:g},{8 * y + at:g}" for x, y in values)

    lines = []
    for kind, colour, values in shapes:
        fill = hex_colour(colour)
        if kind == "box":
            x, y, w, h = values
            lines.append(f'<rect x="{8 * x + 4}" y="{8 * y + 4}" width="{8 * w}" height="{8 * h}" fill="{fill}" '
                         'stroke="#000000" stroke-width="6" stroke-linejoin="round"/>')
        elif kind == "rect":
            x, y, w, h = values
            lines.append(f'<rect x="{8 * x}" y="{8 * y}" width="{8 * w}" height="{8 * h}" fill="{fill}"/>')
        elif kind == "shape":
            lines.append(f'<polygon points="{points(values, 4)}" fill="{fill}" '
                         'stroke="#000000" stroke-width="6" stroke-linejoin="round"/>')
        else:
            lines.append(f'<polygon points="{points(values, 0)}" fill="{fill}"/>')
    return "\n".join("  " + line for line in lines)


# What the application's icon adds before the parcel.
DOCUMENT = """  <!-- the document, its corner folded -->
  <g stroke="#000000" stroke-width="6" stroke-linejoin="round">
    <polygon points="10,108 92,108 122,138 122,250 10,250" fill="#FFFFFF"/>
    <polygon points="92,108 92,138 122,138" fill="#C0C0C0"/>
  </g>
  <!-- a globe on it: the service goes abroad -->
  <g stroke="#000080" stroke-width="5" fill="none">
    <circle cx="50" cy="152" r="24" fill="#00FFFF"/>
    <ellipse cx="50" cy="152" rx="10" ry="24"/>
    <line x1="26" y1="152" x2="74" y2="152"/>
  </g>
  <g stroke="#808080" stroke-width="6" stroke-linecap="round">
    <line x1="26" y1="196" x2="106" y2="196"/>
    <line x1="26" y1="214" x2="106" y2="214"/>
    <line x1="26" y1="232" x2="82" y2="232"/>
  </g>
"""


def svg(shapes):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            "<!-- The application icon: the parcel of packaging/icons/parcel.txt, with a\n"
            "     document of the new service before it. Written by\n"
            "     scripts/make-window-icon.py; the PNGs: scripts/render-icons.sh -->\n"
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">\n'
            "  <!-- the parcel -->\n" + svg_parcel(shapes) + "\n" + DOCUMENT + "</svg>\n")


def halved(pixels):
    """Each 2 x 2 block becomes one pixel: the tape wins, then an outline, then the most common colour."""
    small = [[CLEAR] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            block = [pixels[2 * y + j][2 * x + i] for j in (0, 1) for i in (0, 1)]
            drawn = [c for c in block if c is not CLEAR]
            if len(drawn) < 2:
                continue
            if TAPE in drawn:
                small[y][x] = TAPE
            elif drawn.count(BLACK) >= 2:
                small[y][x] = BLACK
            else:
                small[y][x] = max(set(drawn), key=drawn.count)
    return small


def icon_image(pixels):
    """A 4-bit DIB with its AND mask, rows bottom up, as an .ico holds it."""
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    colour_rows, mask_rows = [], []
    for row in reversed(pixels):
        nibbles = [0 if c is CLEAR else c for c in row]
        data = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        colour_rows.append(data.ljust((len(data) + 3) // 4 * 4, b"\0"))
        bits = 0
        for c in row:
            bits = (bits << 1) | (c is CLEAR)
        mask = bits.to_bytes(size // 8, "big")
        mask_rows.append(mask.ljust((len(mask) + 3) // 4 * 4, b"\0"))
    return header + palette + b"".join(colour_rows) + b"".join(mask_rows)


def main():
    shapes = description()
    big = parcel(shapes)
    images = [icon_image(big), icon_image(halved(big))]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for image, size in zip(images, (32, 16)):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    with open(os.path.join(ROOT, "app", "win32", "add-dhl-docs.ico"), "wb") as f:
        f.write(out + b"".join(images))
    with open(os.path.join(ROOT, "packaging", "icons", "add-dhl-docs.svg"), "w") as f:
        f.write(svg(shapes))


main()
