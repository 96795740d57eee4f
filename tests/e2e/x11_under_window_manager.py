#!/usr/bin/env python3
"""Runs a command on a desktop of its own: a private Xvfb of the given size with a window
manager up, as on a real desktop. Exits with the command's status; 77 (skipped) without Xvfb or
the window manager.

  x11_under_window_manager.py WINDOW_MANAGER WIDTHxHEIGHT COMMAND [ARGUMENT ...]"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_walk  # noqa: E402


def main():
    if len(sys.argv) < 4 or "x" not in sys.argv[2]:
        raise SystemExit(__doc__)
    name = sys.argv[1]
    width, height = (int(n) for n in sys.argv[2].split("x"))
    started = x11_walk.start_xvfb(width, height)
    if not started:
        print("Xvfb is missing or does not start: skipped")
        return x11_walk.SKIP
    display, xvfb = started
    s, wm = None, None
    try:
        s = x11_walk.Screen(display, width, height)
        wm = x11_walk.start_window_manager(s, name)
        return subprocess.call(sys.argv[3:], env=dict(os.environ, DISPLAY=display))
    finally:
        if s:
            s.close()
        # The window manager ends with its display, and a session bus started for it with the
        # window manager: ended first, it would leave the bus behind.
        x11_walk.stop(xvfb)
        if wm:
            try:
                wm.wait(10)
            except subprocess.TimeoutExpired:
                x11_walk.stop(wm)


if __name__ == "__main__":
    sys.exit(main())
