#!/usr/bin/env python3
"""Draws the pictures that ship with the program: the hand pointer (HAND-M.CUR), the pointer shown
while a list entry is dragged (drag.ico) and the program icon (delimora.png).

    scripts/draw-pointers.py            # rewrites the files in src/app/beside and src/mainwindow/resources
"""
import pathlib
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)

# '#' outline, '.' fill, ' ' transparent. The hand's hot spot is the tip of the raised finger.
HAND = """
      ##
     #..#
     #..#
     #..#
     #..#
     #..###
     #..#..###
     #..#..#..##
  ## #..#..#..#.#
 #..##........#.#
 #...#..........#
  #..#..........#
  #.............#
   #............#
   #...........#
    #..........#
    #.........#
     #........#
     #........#
     ##########
"""

# A double arrow with a grip: the entry moves up or down. Aims with its centre.
DRAG = """
               ##
              #..#
             #....#
            #......#
           #........#
          #####..#####
              #..#
              #..#
          ############
          #..........#
          ############
          #..........#
          ############
          #..........#
          ############
              #..#
              #..#
          #####..#####
           #........#
            #......#
             #....#
              #..#
               ##
"""


def grid(art, size=32, top=0):
    rows = [line for line in art.split("\n")[1:-1]]
    pixels = [[CLEAR] * size for _ in range(size)]
    for y, line in enumerate(rows):
        for x, ch in enumerate(line):
            if ch == "#":
                pixels[top + y][x] = BLACK
            elif ch == ".":
                pixels[top + y][x] = WHITE
    return pixels


def bitmap(pixels):
    """A 32-bit icon bitmap: header, bottom-up BGRA rows, then the AND mask."""
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask = bytearray()
    for row in reversed(pixels):
        bits = 0
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    return header + colour + bytes(mask)


def icon_file(pixels, kind, hot_spot=(0, 0)):
    data = bitmap(pixels)
    size = len(pixels)
    planes, bits = hot_spot if kind == 2 else (1, 32)
    directory = struct.pack("<HHH", 0, kind, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, planes, bits, len(data), 6 + 16)
    return directory + entry + data


def png(pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def program_icon(size=64):
    """A sheet of delimited rows with a blue tag badge: text in, XML out."""
    pixels = [[CLEAR] * size for _ in range(size)]

    def fill(x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(size, y1)):
            for x in range(max(0, x0), min(size, x1)):
                pixels[y][x] = colour

    grey = (120, 128, 140, 255)
    paper = (250, 250, 247, 255)
    blue = (32, 96, 192, 255)
    # The sheet with a folded corner.
    fill(8, 4, 48, 60, grey)
    fill(9, 5, 47, 59, paper)
    for i in range(10):
        fill(38 + i, 4, 48, 5 + i, CLEAR)
        fill(38, 4 + i, 39 + i, 5 + i, grey if i in (0, 9) else paper)
    fill(38, 13, 48, 14, grey)
    # Rows of fields.
    for row in range(6):
        y = 18 + row * 6
        fill(13, y, 22, y + 2, grey)
        fill(24, y, 33, y + 2, grey)
        fill(35, y, 42, y + 2, grey)
    # The badge with "< >".
    fill(30, 34, 62, 60, blue)
    white = (255, 255, 255, 255)
    for i in range(6):
        fill(42 - i, 41 + i, 44 - i, 42 + i, white)  # "<"
        fill(37 + i, 46 + i, 39 + i, 47 + i, white)
        fill(48 + i, 41 + i, 50 + i, 42 + i, white)  # ">"
        fill(53 - i, 46 + i, 55 - i, 47 + i, white)
    return pixels


def main():
    beside = ROOT / "src" / "app" / "beside"
    hand = grid(HAND, top=0)
    tip_y = next(y for y, row in enumerate(hand) if any(p != CLEAR for p in row))
    tip_x = next(x for x, p in enumerate(hand[tip_y]) if p != CLEAR)
    (beside / "HAND-M.CUR").write_bytes(icon_file(hand, 2, (tip_x, tip_y)))
    (beside / "drag.ico").write_bytes(icon_file(grid(DRAG, top=4), 1))
    (ROOT / "src" / "mainwindow" / "resources" / "delimora.png").write_bytes(png(program_icon()))


if __name__ == "__main__":
    main()
