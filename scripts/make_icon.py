#!/usr/bin/env python3
"""Draws the player's icon and writes it as a Windows .ico file.

The icon is a strip of film on a navy tile with a yellow play mark, drawn
from shapes in unit coordinates so every size comes from the same picture.
The player's icon is 4 bits per pixel over the 16 standard Windows colours,
at 32 and 16 pixels, since it travels in every player. With --all-sizes
(the maker's) it also has 256-colour and 32-bit images at 16, 24, 32, 48
and 256 pixels, the 32-bit ones smoothed at the edges, the 256-pixel ones
PNG-compressed as Windows Vista and later read them.

Usage: make_icon.py [--all-sizes] OUTPUT.ico
"""
import struct
import sys
import zlib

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


def mask_rows_of(rows):
    """The AND mask, bottom-up: 1 where the icon is transparent."""
    size = len(rows)
    mask = b""
    for row in reversed(rows):
        bits = 0
        for p in row:
            bits = (bits << 1) | (1 if p is TRANSPARENT else 0)
        mask += padded(bits.to_bytes((size + 7) // 8, "big"))
    return mask


def colour_of(index):
    b, g, r = PALETTE[index]
    return r, g, b


def smooth_pixels(size, samples=4):
    """Rows of (r, g, b, a), each pixel the mean of samples × samples points."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            total = [0, 0, 0]
            opaque = 0
            for sy in range(samples):
                for sx in range(samples):
                    p = tile_pixel((x + (sx + 0.5) / samples) / size,
                                   (y + (sy + 0.5) / samples) / size)
                    if p is TRANSPARENT:
                        continue
                    opaque += 1
                    for channel, value in enumerate(colour_of(p)):
                        total[channel] += value
            if opaque == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(t / opaque) for t in total)
                           + (round(255 * opaque / samples ** 2),))
        rows.append(row)
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(size, scanlines, colour_type, extra_chunks=b""):
    header = struct.pack(">IIBBBBB", size, size, 8, colour_type, 0, 0, 0)
    data = b"".join(b"\0" + line for line in scanlines)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra_chunks
            + chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b""))


def image_256_colours(size):
    """8 bits per pixel over a 256-entry table that starts with the 16 colours."""
    rows = draw(size)
    table = PALETTE + [(0, 0, 0)] * (256 - len(PALETTE))
    if size == 256:
        clear = len(PALETTE)  # the first free entry stands for transparent
        plte = b"".join(struct.pack("BBB", r, g, b) for b, g, r in table)
        trns = bytes([255] * clear + [0])
        lines = [bytes(clear if p is TRANSPARENT else p for p in row) for row in rows]
        return png(size, lines, 3, chunk(b"PLTE", plte) + chunk(b"tRNS", trns))
    indices = [[BLACK if p is TRANSPARENT else p for p in row] for row in rows]
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 8, 0, 0, 0, 0, 256, 0)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for b, g, r in table)
    pixel_rows = b"".join(padded(bytes(row)) for row in reversed(indices))
    return header + colours + pixel_rows + mask_rows_of(rows)


def image_32_bits(size):
    """Blue, green, red and alpha, smoothed at the edges."""
    pixels = smooth_pixels(size)
    if size == 256:
        return png(size, [bytes(v for p in row for v in p) for row in pixels], 6)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixel_rows = b"".join(bytes(v for r, g, b, a in row for v in (b, g, r, a))
                          for row in reversed(pixels))
    rows = [[TRANSPARENT if a == 0 else 0 for (_, _, _, a) in row] for row in pixels]
    return header + pixel_rows + mask_rows_of(rows)


def icon_file(images):
    """images: (size, colour count byte, bits per pixel, image bytes)."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, colours, bits, image in images:
        edge = 0 if size == 256 else size
        entries += struct.pack("<BBBBHHII", edge, edge, colours, 0, 1, bits, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(image for _, _, _, image in images)


ALL_SIZES = (16, 24, 32, 48, 256)


def main():
    arguments = sys.argv[1:]
    all_sizes = arguments[:1] == ["--all-sizes"]
    if all_sizes:
        arguments = arguments[1:]
    if len(arguments) != 1:
        sys.exit(__doc__)
    images = [(size, 16, 4, icon_image(size)) for size in SIZES]
    if all_sizes:
        images += [(size, 0, 8, image_256_colours(size)) for size in ALL_SIZES]
        images += [(size, 0, 32, image_32_bits(size)) for size in ALL_SIZES]
    with open(arguments[0], "wb") as out:
        out.write(icon_file(images))


if __name__ == "__main__":
    main()
