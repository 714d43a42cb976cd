#!/usr/bin/env python3
"""Writes app/win32/add-dhl-docs.ico, the window's icon in the Windows
programs: the parcel that ui/WindowIcon.cpp paints for the Qt window, as a
16-colour picture at 32 x 32 and at 16 x 16. Run it again after a change of
that picture:  scripts/make-window-icon.py"""
import os
import struct

# The 16 colours of the standard palette, in their usual order.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, RED, BROWN, YELLOW = 0, 1, 3, 11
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


def parcel():
    pixels = [[CLEAR] * 32 for _ in range(32)]
    # A rectangle drawn with a pen covers width + 1 by height + 1 pixels.
    rect(pixels, 3, 8, 26, 21, BLACK)
    rect(pixels, 4, 9, 24, 19, YELLOW)
    outlined_polygon(pixels, [(3, 8), (9, 3), (31, 3), (28, 8)], BROWN)   # the lid
    outlined_polygon(pixels, [(28, 8), (31, 3), (31, 23), (28, 28)], BROWN)  # the side
    rect(pixels, 4, 15, 24, 3, RED)   # the tape
    rect(pixels, 14, 9, 3, 19, RED)
    return pixels


def halved(pixels):
    """Each 2 x 2 block becomes one pixel: the tape wins, then an outline, then the most common colour."""
    small = [[CLEAR] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            block = [pixels[2 * y + j][2 * x + i] for j in (0, 1) for i in (0, 1)]
            drawn = [c for c in block if c is not CLEAR]
            if len(drawn) < 2:
                continue
            if RED in drawn:
                small[y][x] = RED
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
    big = parcel()
    images = [icon_image(big), icon_image(halved(big))]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for image, size in zip(images, (32, 16)):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "win32", "add-dhl-docs.ico")
    with open(target, "wb") as f:
        f.write(out + b"".join(images))


main()
