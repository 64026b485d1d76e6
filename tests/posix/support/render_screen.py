#!/usr/bin/python3
"""A long-lived screen for tests: pyte, a real terminal emulator, fed a
terminal byte stream (UTF-8, as the door writes to the sysop's terminal) a
piece at a time, showing what a person would see whenever asked.

Commands on standard input, one per line, answered on standard output:
  screen COLUMNS ROWS   a new blank screen of that size
  feed N                the next N bytes of input go to the screen
  resize COLUMNS ROWS   the terminal is resized (as a window is dragged)
  show                  prints one line of text per row (trailing blanks
                        cut), a line "--", one line of colour codes per row
                        (two characters a cell: foreground and background in
                        ANSI order, 0-7 dark and 8-f bright, "." the default;
                        pyte shows no blinking), the cursor as "x y"
                        (0-based), then a line "end"
  eightbit              from here on the input is a VT terminal's 8-bit
                        characters, not UTF-8, so SI/SO and the G0 and G1
                        sets apply (as on a VT220 or xterm in its 8-bit mode)
  state                 prints one line: the shift state (0: G0 in use, 1:
                        G1), the G0 and G1 sets by their final character ("B"
                        ASCII, "0" DEC line drawing, "U", "V"), the columns,
                        and the attributes new text gets: foreground,
                        background (as in show) and one digit each for bold,
                        italics, underscore, strikethrough and reverse; then
                        a line "end"
  answers               prints one line: what the terminal has answered since
                        the last "answers" (pyte answers cursor position
                        reports and device attributes as a real terminal
                        does), in hex, two digits a byte; then a line "end"
"""
import sys

try:
    import pyte
except ImportError:
    sys.exit("render_screen.py: Python's pyte is not installed (Debian: apt-get install python3-pyte)")

CODES = {
    "default": ".", "black": "0", "red": "1", "green": "2", "brown": "3",
    "yellow": "3", "blue": "4", "magenta": "5", "cyan": "6", "white": "7",
    "brightblack": "8", "brightred": "9", "brightgreen": "a", "brightbrown": "b",
    "brightyellow": "b", "brightblue": "c", "brightmagenta": "d", "brightcyan": "e",
    "brightwhite": "f",
}


def show(screen):
    out = []
    for y in range(screen.lines):
        out.append("".join(screen.buffer[y][x].data for x in range(screen.columns)).rstrip())
    out.append("--")
    for y in range(screen.lines):
        cells = []
        for x in range(screen.columns):
            c = screen.buffer[y][x]
            fg = c.fg
            if c.bold and fg in CODES and not fg.startswith("bright") and fg != "default":
                fg = "bright" + fg  # pyte shows 90-97 and bold as bold plus the colour
            cells.append(CODES.get(fg, "?") + CODES.get(c.bg, "?"))
        out.append("".join(cells))
    out.append("%d %d" % (screen.cursor.x, screen.cursor.y))
    out.append("end")
    return "\n".join(out) + "\n"


def charset_name(charset):
    for name, table in pyte.charsets.MAPS.items():
        if table is charset:
            return name
    return "?"


def state(screen):
    a = screen.cursor.attrs
    flags = "".join("1" if on else "0" for on in
                    (a.bold, a.italics, a.underscore, a.strikethrough, a.reverse))
    return "%d %s %s %d %s %s %s\nend\n" % (
        screen.charset, charset_name(screen.g0_charset), charset_name(screen.g1_charset),
        screen.columns, CODES.get(a.fg, "?"), CODES.get(a.bg, "?"), flags)


def new_screen(columns, rows, replies):
    screen = pyte.Screen(columns, rows)
    # What the terminal sends back to the program it runs, as it would go
    # down the line.
    screen.write_process_input = lambda data: replies.append(data.encode("utf-8"))
    return screen, pyte.ByteStream(screen)


def main():
    commands = sys.stdin.buffer
    answers = sys.stdout
    replies = []
    screen, stream = new_screen(80, 25, replies)
    for line in iter(commands.readline, b""):
        words = line.split()
        if not words:
            continue
        if words[0] == b"screen":
            screen, stream = new_screen(int(words[1]), int(words[2]), replies)
        elif words[0] == b"feed":
            stream.feed(commands.read(int(words[1])))
        elif words[0] == b"resize":
            screen.resize(lines=int(words[2]), columns=int(words[1]))
        elif words[0] == b"show":
            answers.write(show(screen))
            answers.flush()
        elif words[0] == b"eightbit":
            stream.select_other_charset("@")
        elif words[0] == b"state":
            answers.write(state(screen))
            answers.flush()
        elif words[0] == b"answers":
            answers.write(b"".join(replies).hex() + "\nend\n")
            answers.flush()
            replies.clear()


if __name__ == "__main__":
    main()
