#!/usr/bin/python3
"""Feeds a terminal byte stream (UTF-8, as the door writes to the sysop's
terminal) to pyte, a real terminal emulator, and prints what a person would
see: one line of text per row, then a line "--", then one line of colour
codes per row (two characters a cell: foreground and background in ANSI
order, 0-7 dark and 8-f bright, "." the default; pyte shows no blinking), then the cursor as "x y" (0-based).

Usage: render_screen.py COLUMNS ROWS < bytes
"""
import sys

import pyte

CODES = {
    "default": ".", "black": "0", "red": "1", "green": "2", "brown": "3",
    "yellow": "3", "blue": "4", "magenta": "5", "cyan": "6", "white": "7",
    "brightblack": "8", "brightred": "9", "brightgreen": "a", "brightbrown": "b",
    "brightyellow": "b", "brightblue": "c", "brightmagenta": "d", "brightcyan": "e",
    "brightwhite": "f",
}


def main():
    columns, rows = int(sys.argv[1]), int(sys.argv[2])
    screen = pyte.Screen(columns, rows)
    stream = pyte.ByteStream(screen)
    stream.feed(sys.stdin.buffer.read())
    out = []
    for y in range(rows):
        out.append("".join(screen.buffer[y][x].data for x in range(columns)).rstrip())
    out.append("--")
    for y in range(rows):
        cells = []
        for x in range(columns):
            c = screen.buffer[y][x]
            fg = c.fg
            if c.bold and fg in CODES and not fg.startswith("bright") and fg != "default":
                fg = "bright" + fg  # pyte shows 90-97 and bold as bold plus the colour
            cells.append(CODES.get(fg, "?") + CODES.get(c.bg, "?"))
        out.append("".join(cells))
    out.append("%d %d" % (screen.cursor.x, screen.cursor.y))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
