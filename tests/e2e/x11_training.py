#!/usr/bin/env python3
"""Plays a training duel in a real window on an X server, input only through XTest:
the own castle's group is dragged one square, END TURN, a card of the hand is dragged onto
the board, then MENU -> Concede -> Yes must bring back the splash screen. A picture of
each step goes to OUTDIR.

  x11_training.py BINDIR OUTDIR [DISPLAY]

BINDIR holds orvalis; its installation data is found beside it (../share/orvalis). Without
DISPLAY a private Xvfb is started; without Xvfb the walk is skipped (exit 77)."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

# The source tree stays as it is: no bytecode beside the helpers.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_walk  # noqa: E402
from x11_walk import (CASTLE, CONCEDE, END_TURN, MENU, NEXT_SQUARE, YES, area_change,  # noqa: E402
                      log_text, near, wait_for)

EXIT = (692, 520)           # the splash screen's Exit


def first_card():
    return 233 + 55, 6 + 75


def walk(s, home, outdir, program):
    def alive():
        if program.poll() is not None:
            raise SystemExit("the program ended (%d)" % program.returncode)
        return True

    def shot(name):
        alive()
        return s.shot(os.path.join(outdir, name))

    # The duel window: END TURN's red at the lower right.
    wait_for("the duel window", lambda: alive() and near(s.pixel(s.grab(), 720, 540), (178, 34, 34), 60), 30)
    time.sleep(1)
    start = shot("training_1_duel.png")

    s.drag(*CASTLE, *NEXT_SQUARE)
    ordered = shot("training_2_move_ordered.png")
    s.click(*END_TURN)
    wait_for("the first turn to resolve",
             lambda: alive() and "COMPLETED spells, moves, and combat  for turn 0" in log_text(home), 20)
    wait_for("the group on its new square",
             lambda: alive() and area_change(s, start, s.grab(), (NEXT_SQUARE[0], NEXT_SQUARE[1] - 20)) >= 200, 15)
    time.sleep(0.5)
    shot("training_3_after_turn.png")
    if ordered == start:
        raise SystemExit("the drag left no mark on the board")

    s.drag(*first_card(), *CASTLE)
    shot("training_4_card_dragged.png")

    s.click(*MENU)
    time.sleep(0.7)
    shot("training_5_menu.png")
    s.click(*CONCEDE)
    time.sleep(0.7)
    shot("training_6_question.png")
    s.click(*YES)
    # The splash screen: the blue Log In button.
    wait_for("the splash screen", lambda: alive() and near(s.pixel(s.grab(), 692, 299), (50, 90, 160), 50), 15)
    time.sleep(0.5)
    shot("training_7_splash.png")
    s.click(*EXIT)
    try:
        program.wait(10)
    except subprocess.TimeoutExpired:
        raise SystemExit("Exit on the splash screen did not end the program")
    if "GLITCH" in log_text(home):
        raise SystemExit("the log holds a GLITCH line")


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    bindir, outdir = sys.argv[1], sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    xvfb = None
    display = sys.argv[3] if len(sys.argv) > 3 else None
    if not display:
        display, xvfb = x11_walk.xvfb_or_skip()
    home = tempfile.mkdtemp(prefix="orvalis-x11-")
    program = None
    try:
        # A training game reads the spell costs from the cache a login leaves behind; the
        # reference server's own table stands in for it.
        os.makedirs(os.path.join(home, "Cache"))
        shutil.copy(os.path.join(bindir, "..", "share", "orvalis", "server", "costs.txt"),
                    os.path.join(home, "Cache", "default.qmsc"))
        # No server: a download the program tries is refused at once.
        env = dict(os.environ, DISPLAY=display, ORVALIS_HOME=home, ORVALIS_VIDEO="sdl",
                   ORVALIS_WEB_SERVER=x11_walk.dead_address(),
                   SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
        program = subprocess.Popen([os.path.join(bindir, "orvalis"), "--training"], env=env)
        walk(x11_walk.Screen(display), home, outdir, program)
        print("training walk done; pictures in " + outdir)
    except x11_walk.Failed as e:
        raise SystemExit("training walk: %s; pictures in %s" % (e, outdir))
    finally:
        if program and program.poll() is None:
            program.kill()
            program.wait()
        x11_walk.stop(xvfb)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
