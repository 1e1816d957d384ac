#!/usr/bin/env python3
"""Draws the pointers that ship with the program: the hand pointer (HAND-M.CUR) and the pointer
shown while a list entry is dragged (drag.ico). The program's icon is packaging/com.quillfen.Delimora.svg.

    scripts/draw-pointers.py            # rewrites the files in src/app/beside
"""
import pathlib
import struct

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


def main():
    beside = ROOT / "src" / "app" / "beside"
    hand = grid(HAND, top=0)
    tip_y = next(y for y, row in enumerate(hand) if any(p != CLEAR for p in row))
    tip_x = next(x for x, p in enumerate(hand[tip_y]) if p != CLEAR)
    (beside / "HAND-M.CUR").write_bytes(icon_file(hand, 2, (tip_x, tip_y)))
    (beside / "drag.ico").write_bytes(icon_file(grid(DRAG, top=4), 1))


if __name__ == "__main__":
    main()
