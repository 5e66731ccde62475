#!/usr/bin/env python3
"""Draws the player's icon and writes it as a Windows .ico file.

The icon is a strip of film on a navy tile with a yellow play mark, drawn
from shapes in unit coordinates so both sizes come from the same picture.
Each image is 4 bits per pixel over the 16 standard Windows colours.

Usage: make_icon.py OUTPUT.ico
"""
import struct
import sys

# The 16 colours of the standard Windows palette, as (blue, green, red).
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0x80), (0x00, 0x80, 0x00), (0x00, 0x80, 0x80),
    (0x80, 0x00, 0x00), (0x80, 0x00, 0x80), (0x80, 0x80, 0x00), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0x00, 0x00, 0xFF), (0x00, 0xFF, 0x00), (0x00, 0xFF, 0xFF),
    (0xFF, 0x00, 0x00), (0xFF, 0x00, 0xFF), (0xFF, 0xFF, 0x00), (0xFF, 0xFF, 0xFF),
]
BLACK, NAVY, GREY, YELLOW, WHITE = 0, 4, 8, 11, 15
TRANSPARENT = None

SIZES = (32, 16)


def tile_pixel(u, v):
    """The colour at (u, v) of the unit square, or TRANSPARENT."""
    # Rounded corners: cut a quarter circle of radius r from each corner.
    r = 0.18
    cx = min(max(u, r), 1 - r)
    cy = min(max(v, r), 1 - r)
    if (u - cx) ** 2 + (v - cy) ** 2 > r * r:
        return TRANSPARENT
    # Film edges with sprocket holes along the top and the bottom.
    if v < 0.2 or v > 0.8:
        in_hole = 0.06 < v < 0.14 or 0.86 < v < 0.94
        return WHITE if in_hole and (u * 5) % 1 > 0.5 else BLACK
    # The play mark: a triangle pointing right.
    if 0.35 <= u <= 0.72 and abs(v - 0.5) <= (0.72 - u) * 0.75:
        return YELLOW
    # A thin frame line between the film edge and the picture.
    if v < 0.24 or v > 0.76:
        return GREY
    return NAVY


def draw(size):
    """Rows top to bottom, each a list of colour indices or TRANSPARENT."""
    return [[tile_pixel((x + 0.5) / size, (y + 0.5) / size) for x in range(size)]
            for y in range(size)]


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def icon_image(size):
    """One icon image: header, colour table, 4-bit colour rows, 1-bit mask rows."""
    rows = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 4, 0, 0, 0, 0, 16, 0)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for b, g, r in PALETTE)
    colour_rows = b""
    mask_rows = b""
    for row in reversed(rows):  # bottom-up, as in every device-independent bitmap
        indices = [BLACK if p is TRANSPARENT else p for p in row]
        colour_rows += padded(bytes((indices[i] << 4) | indices[i + 1]
                                    for i in range(0, size, 2)))
        mask_bits = 0
        for p in row:
            mask_bits = (mask_bits << 1) | (1 if p is TRANSPARENT else 0)
        mask_rows += padded(mask_bits.to_bytes(size // 8, "big"))
    return header + colours + colour_rows + mask_rows


def icon_file(sizes):
    images = [icon_image(size) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, image in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(icon_file(SIZES))


if __name__ == "__main__":
    main()
