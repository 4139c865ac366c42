#!/usr/bin/env python3
"""Takes docs/screenshot.png: the program's window under Xvfb.

    docs/take-screenshot.py [--output NAME.png] [--screen WxH] [--wm PROGRAM]
                            [--keys KEYS] [--window TITLE]
                            [--whole-screen] BUILD_DIR [program options...]

Starts Xvfb with its frame buffer in a file (1280x1024, or --screen's size),
starts the window manager PROGRAM on it when --wm names one (openbox, say),
starts BUILD_DIR/app/tarnwick on it, waits a few seconds for the window to
settle, and writes the part of the screen the window covers as a PNG
(docs/screenshot.png, or docs/NAME.png with --output; an absolute NAME is
written where it says). --whole-screen keeps the whole screen, to show where the
window lies on it. --keys presses keys once the window has settled, as
xdotool names them, one chord after another ("alt+i h Down alt+t"; a chord
"sleep:N" waits N seconds), to open another of the program's windows;
--window TITLE keeps only the window of that title, with its frame (both
need xdotool, xwininfo and xprop). The environment passes on to the program, so
QT_SCALE_FACTOR=2 or QT_FONT_DPI=132 take a scaled picture. Only the
standard library is used.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DISPLAY = ":93"
WIDTH, HEIGHT = 1280, 1024


def read_xwd(path):
    """The frame buffer as rows of (r, g, b) bytes; Xvfb writes 32-bit ZPixmap XWD."""
    data = open(path, "rb").read()
    h = struct.unpack(">25I", data[:100])
    header_size, width, height = h[0], h[4], h[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = h[7], h[11], h[12], h[19]
    if bits_per_pixel != 32:
        sys.exit("unexpected frame buffer depth %d" % bits_per_pixel)
    offset = header_size + ncolors * 12
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * 4]
        if byte_order == 0:   # least significant byte first: B G R X
            rgb = bytearray(len(line) // 4 * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        else:
            rgb = bytearray(len(line) // 4 * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[1::4], line[2::4], line[3::4]
        rows.append(bytes(rgb))
    return width, height, rows


def crop_to_window(width, height, rows):
    """The bounding box of everything that is not the black root window."""
    top = next(y for y in range(height) if rows[y].strip(b"\0"))
    bottom = next(y for y in reversed(range(height)) if rows[y].strip(b"\0"))
    left = min((len(r) - len(r.lstrip(b"\0"))) // 3 for r in rows[top:bottom + 1] if r.strip(b"\0"))
    right = max((len(r.rstrip(b"\0")) + 2) // 3 for r in rows[top:bottom + 1])
    return [r[left * 3:right * 3] for r in rows[top:bottom + 1]], right - left, bottom - top + 1


def write_png(path, rows, width, height):
    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))
    raw = b"".join(b"\0" + r for r in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


def press_keys(keys, env):
    """Each chord to the window that has the focus, with time to answer it."""
    for chord in keys:
        if chord.startswith("sleep:"):
            time.sleep(float(chord[len("sleep:"):]))
            continue
        subprocess.run(["xdotool", "key", "--clearmodifiers", chord], env=env, check=True)
        time.sleep(0.7)
    if keys:
        time.sleep(2)


def window_box(title, env):
    """(left, top, right, bottom) of the window called title, its frame included."""
    found = subprocess.run(["xdotool", "search", "--name", "^%s$" % title], env=env, capture_output=True, text=True)
    ids = found.stdout.split()
    if not ids:
        sys.exit("no window called %s" % title)
    info = subprocess.run(["xwininfo", "-id", ids[-1]], env=env, capture_output=True, text=True, check=True).stdout
    field = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        field[key] = value.strip()
    left, top = int(field["Absolute upper-left X"]), int(field["Absolute upper-left Y"])
    right, bottom = left + int(field["Width"]), top + int(field["Height"])
    extents = subprocess.run(["xprop", "-id", ids[-1], "_NET_FRAME_EXTENTS"], env=env, capture_output=True,
                             text=True).stdout
    if "=" in extents:
        frame_left, frame_right, frame_top, frame_bottom = (int(n) for n in extents.split("=")[1].split(","))
        left, top, right, bottom = left - frame_left, top - frame_top, right + frame_right, bottom + frame_bottom
    return left, top, right, bottom


def main():
    args = sys.argv[1:]
    name = "screenshot.png"
    screen = (WIDTH, HEIGHT)
    wm = None
    whole = False
    keys = []
    window = None
    while args and args[0].startswith("--"):
        if args[0] == "--whole-screen":
            whole = True
            args = args[1:]
            continue
        if len(args) < 2:
            sys.exit(__doc__)
        if args[0] == "--output":
            name = args[1]
        elif args[0] == "--screen":
            try:
                screen = tuple(int(n) for n in args[1].lower().split("x"))
            except ValueError:
                screen = ()
            if len(screen) != 2:
                sys.exit("--screen wants WIDTHxHEIGHT, such as 1920x1080")
        elif args[0] == "--keys":
            keys = args[1].split()
        elif args[0] == "--window":
            window = args[1]
        elif args[0] == "--wm":
            wm = args[1]
            if not shutil.which(wm):
                sys.exit("window manager %s not found; install it first (apt-get install openbox, say)" % wm)
        else:
            sys.exit(__doc__)
        args = args[2:]
    if not args:
        sys.exit(__doc__)
    program = os.path.join(args[0], "app", "tarnwick")
    with tempfile.TemporaryDirectory() as fbdir:
        # No mouse pointer: it would sit in the middle of the window.
        xvfb = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "%dx%dx24" % screen, "-fbdir", fbdir, "-nocursor"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        manager = None
        try:
            time.sleep(1)
            env = dict(os.environ, DISPLAY=DISPLAY)
            env.pop("QT_QPA_PLATFORM", None)
            if wm:
                manager = subprocess.Popen([wm], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(1)
            app = subprocess.Popen([program] + args[1:], env=env)
            try:
                time.sleep(4)
                press_keys(keys, env)
                box = window_box(window, env) if window else None
                width, height, rows = read_xwd(os.path.join(fbdir, "Xvfb_screen0"))
            finally:
                app.terminate()
                app.wait(10)
        finally:
            if manager:
                manager.terminate()
                manager.wait(10)
            xvfb.terminate()
            xvfb.wait(10)
    if box:
        left, top, right, bottom = box
        left, top, right, bottom = max(0, left), max(0, top), min(width, right), min(height, bottom)
        rows, width, height = [r[left * 3:right * 3] for r in rows[top:bottom]], right - left, bottom - top
    elif not whole:
        rows, width, height = crop_to_window(width, height, rows)
    out = name if os.path.isabs(name) else os.path.join(HERE, os.path.basename(name))
    write_png(out, rows, width, height)
    print("%s: %d x %d" % (out, width, height))


if __name__ == "__main__":
    main()
