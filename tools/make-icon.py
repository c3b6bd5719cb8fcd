#!/usr/bin/env python3
"""Draws memobar's application icon and writes it as resources/MAINICON.png.

The icon is a 32x32 palette image in the 16 standard VGA colours, fully
opaque: a white sheet outlined in black on a cyan ground, grey hatching
across its top, a blue shadow along its right edge and its lower right
corner folded over in yellow.

Only the standard library is used, so the icon can be redrawn anywhere:

    python3 tools/make-icon.py [OUTPUT.png]
"""

import os
import struct
import sys
import zlib

SIZE = 32

# The 16 VGA colours in their usual order; pixels hold indices into this table.
PALETTE = [
    (0x00, 0x00, 0x00),  # black
    (0x80, 0x00, 0x00),  # maroon
    (0x00, 0x80, 0x00),  # green
    (0x80, 0x80, 0x00),  # olive
    (0x00, 0x00, 0x80),  # navy
    (0x80, 0x00, 0x80),  # purple
    (0x00, 0x80, 0x80),  # teal
    (0xC0, 0xC0, 0xC0),  # silver
    (0x80, 0x80, 0x80),  # grey
    (0xFF, 0x00, 0x00),  # red
    (0x00, 0xFF, 0x00),  # lime
    (0xFF, 0xFF, 0x00),  # yellow
    (0x00, 0x00, 0xFF),  # blue
    (0xFF, 0x00, 0xFF),  # fuchsia
    (0x00, 0xFF, 0xFF),  # aqua (cyan)
    (0xFF, 0xFF, 0xFF),  # white
]
BLACK, GREY, YELLOW, BLUE, CYAN, WHITE = 0, 8, 11, 12, 14, 15

# The sheet, edges included.
LEFT, TOP, RIGHT, BOTTOM = 5, 2, 24, 28
# Side of the folded corner: the fold runs along the diagonal x + y == FOLD_LINE.
FOLD = 7
FOLD_LINE = RIGHT + BOTTOM - FOLD
# Rows of the hatched band below the top edge.
HATCH_TOP, HATCH_BOTTOM = TOP + 2, TOP + 7
# Offset of the shadow from the sheet.
SHADOW_DX, SHADOW_DY = 2, 2


def on_sheet(x, y):
    """True for the pixels the sheet covers once its corner is folded away."""
    return LEFT <= x <= RIGHT and TOP <= y <= BOTTOM and x + y <= FOLD_LINE


def on_flap(x, y):
    """True for the folded-over corner, which lies on the sheet itself."""
    return x >= RIGHT - FOLD and y >= BOTTOM - FOLD and x + y <= FOLD_LINE


def colour_at(x, y):
    if on_flap(x, y):
        edge = x == RIGHT - FOLD or y == BOTTOM - FOLD or x + y == FOLD_LINE
        return BLACK if edge else YELLOW
    if on_sheet(x, y):
        edge = (x in (LEFT, RIGHT) or y in (TOP, BOTTOM)
                or x + y == FOLD_LINE)
        if edge:
            return BLACK
        if HATCH_TOP <= y <= HATCH_BOTTOM and (x + y) % 4 == 0:
            return GREY
        return WHITE
    # The shadow falls to the right of the sheet only, not below it.
    if y <= BOTTOM and on_sheet(x - SHADOW_DX, y - SHADOW_DY):
        return BLUE
    return CYAN


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(
        ">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(rows):
    """Encodes rows of palette indices as a 4-bit palette PNG."""
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter type: none
        for i in range(0, len(row), 2):
            raw.append(row[i] << 4 | row[i + 1])
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 4, 3, 0, 0, 0)
    palette = bytes(c for rgb in PALETTE for c in rgb)
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", header)
            + png_chunk(b"PLTE", palette)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + png_chunk(b"IEND", b""))


def main():
    if len(sys.argv) > 2:
        sys.exit("usage: make-icon.py [OUTPUT.png]")
    if len(sys.argv) == 2:
        output = sys.argv[1]
    else:
        here = os.path.dirname(os.path.abspath(__file__))
        output = os.path.join(here, os.pardir, "resources", "MAINICON.png")
    rows = [[colour_at(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(output, "wb") as f:
        f.write(encode_png(rows))


if __name__ == "__main__":
    main()
