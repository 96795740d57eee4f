#!/usr/bin/env python3
"""A training duel in a real window on an X server with a window manager (openbox), every
input through XTest, what the desktop does through the window manager:

- a group's drag on the board is under way when a box opens (the browser program that the
  menu's Help started fails meanwhile): the player lets go and answers the box, and then the
  mouse moves over the board without the group's picture following it;
- F12 minimises the program, and one restore from the desktop (the taskbar's activation)
  brings it back for good;
- F12, Ctrl+M and the menu's Minimise while the "Connecting" picture of a Help is up: the
  whole program goes to the taskbar, the picture with it, and once the picture has gone by
  itself one restore brings the duel back, not a black window.

  x11_desktop.py BINDIR OUTDIR

BINDIR holds orvalis; its installation data is found beside it (../share/orvalis). Pictures
of each step and the player's folder go to OUTDIR. Without Xvfb or openbox the walk is
skipped (exit 77)."""
import os
import shutil
import subprocess
import sys
import time

# The source tree stays as it is: no bytecode beside the helpers.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_walk  # noqa: E402
from x11_walk import CASTLE, MENU, NEXT_SQUARE, Failed, area_change, log_text, wait_for, x11, xtst  # noqa: E402

STEP_SECONDS = 30
MENU_HELP = (401, 314)
MENU_OPEN = [((401, 231), (115, 41, 32))]   # the menu's Concede
END_TURN_ON = [((720, 540), (178, 34, 34))]
# Where the mouse goes after the box: a square of the board far from the drag.
FAR = (640, 300)
# The game's box that says the browser program failed, centred: its parchment.
PARCHMENT = (230, 213, 164)
BOX_FACE = [((220, 300), PARCHMENT), ((220, 380), PARCHMENT)]
NORMAL, ICONIC = 1, 3
MENU_MINIMISE = (401, 258)
# The "Connecting" picture that a Help shows, centred on the window: it holds the menu for a
# second, then goes by itself 3 s later.
PICTURE_FIRST_SECOND = 1
CONNECTING_SECONDS = 3


class Desktop:
    def __init__(self, display, outdir):
        self.s = x11_walk.Screen(display)
        self.outdir = outdir
        self.program = None
        self.count = 0
        self.window = None

    def alive(self):
        if self.program.poll() is not None:
            raise Failed("the program ended (%d)" % self.program.returncode)
        return True

    def shot(self, step):
        self.alive()
        self.count += 1
        return self.s.shot(os.path.join(self.outdir, "desktop_%02d_%s.png" % (self.count, step)))

    def shows(self, look):
        return self.alive() and self.s.looks(self.s.grab(), look, 40)

    def wait_screen(self, what, look):
        # The window manager frames the window anew when the program takes its border away
        # (the duel window has none): where its client area is, is looked up each time.
        wait_for(what, lambda: self.find_window() is None and self.shows(look), STEP_SECONDS)
        time.sleep(0.5)
        self.find_window()

    def find_window(self):
        """The program's window and where the window manager put it: window points count from
        its client area."""
        def follow():
            self.window = self.s.follow(self.program.pid) if self.alive() else None
            return self.window is not None
        wait_for("the program's window", follow, STEP_SECONDS)

    def wm_state(self):
        """NORMAL or ICONIC as the window manager says (WM_STATE), or None."""
        return self.s.property(self.window, "WM_STATE")

    def activate(self):
        """What a taskbar does when its button is pressed: asks the window manager to bring
        the window up (_NET_ACTIVE_WINDOW, from a pager)."""
        self.s.ask_window_manager(self.window, "_NET_ACTIVE_WINDOW", 2)

    def key(self, name):
        code = x11.XKeysymToKeycode(self.s.d, x11.XStringToKeysym(name.encode()))
        xtst.XTestFakeKeyEvent(self.s.d, code, 1, 0)
        xtst.XTestFakeKeyEvent(self.s.d, code, 0, 0)
        x11.XSync(self.s.d, 0)

    def chord(self, held, name):
        """A key pressed while another is held, as a player holds it: for a moment."""
        first, key = [x11.XKeysymToKeycode(self.s.d, x11.XStringToKeysym(k.encode())) for k in (held, name)]
        xtst.XTestFakeKeyEvent(self.s.d, first, 1, 0)
        x11.XSync(self.s.d, 0)
        time.sleep(0.1)
        xtst.XTestFakeKeyEvent(self.s.d, key, 1, 0)
        xtst.XTestFakeKeyEvent(self.s.d, key, 0, 0)
        x11.XSync(self.s.d, 0)
        time.sleep(0.1)
        xtst.XTestFakeKeyEvent(self.s.d, first, 0, 0)
        x11.XSync(self.s.d, 0)

    def move(self, x, y):
        xtst.XTestFakeMotionEvent(self.s.d, -1, self.s.ox + x, self.s.oy + y, 0)
        x11.XSync(self.s.d, 0)
        time.sleep(0.05)

    def button(self, down):
        xtst.XTestFakeButtonEvent(self.s.d, 1, 1 if down else 0, 0)
        x11.XSync(self.s.d, 0)
        time.sleep(0.15)


def open_help(d):
    """The menu's Help: the "Connecting" picture shows over the menu, and the menu closes once
    the picture has been up for a second."""
    d.s.click(*MENU)
    d.wait_screen("the menu", MENU_OPEN)
    d.s.click(*MENU_HELP)
    wait_for("the menu closed", lambda: not d.shows(MENU_OPEN), STEP_SECONDS)
    time.sleep(PICTURE_FIRST_SECOND + 0.3)


def drag_cut_by_a_box(d, fail_now):
    """The menu's Help starts the browser program; a drag of the castle's group is held when
    the program fails and its box opens. Once the box is answered, the drag is over: the
    group's picture does not follow the mouse over the board."""
    d.s.click(*MENU)
    d.wait_screen("the menu", MENU_OPEN)
    open_help(d)
    start = d.shot("before_the_drag")
    d.move(*CASTLE)
    d.button(True)
    try:
        for i in range(1, 6):
            d.move(CASTLE[0] + (NEXT_SQUARE[0] - CASTLE[0]) * i // 5,
                   CASTLE[1] + (NEXT_SQUARE[1] - CASTLE[1]) * i // 5)
        time.sleep(0.5)
        held = d.shot("drag_held")
        if area_change(d.s, start, held, NEXT_SQUARE) < 200:
            raise Failed("the drag's picture did not show")
        with open(fail_now, "w"):
            pass
        d.wait_screen("the box of the failed browser program", BOX_FACE)
        d.shot("box")
    finally:
        d.button(False)
    d.key("Return")
    wait_for("the box answered", lambda: not d.shows(BOX_FACE), STEP_SECONDS)
    time.sleep(0.5)
    answered = d.shot("box_answered")
    for i in range(1, 6):
        d.move(NEXT_SQUARE[0] + (FAR[0] - NEXT_SQUARE[0]) * i // 5, NEXT_SQUARE[1] + (FAR[1] - NEXT_SQUARE[1]) * i // 5)
    time.sleep(0.7)
    moved = d.shot("mouse_moved")
    if area_change(d.s, answered, moved, FAR) > 100:
        raise Failed("the drag's picture follows the mouse after the box")


def restore_once(d):
    """F12 minimises the program; one activation from the taskbar brings it back, and it
    stays."""
    d.key("F12")
    wait_for("the window minimised", lambda: d.alive() and d.wm_state() == ICONIC, STEP_SECONDS)
    d.activate()
    wait_for("the window back", lambda: d.alive() and d.wm_state() == NORMAL, STEP_SECONDS)
    end = time.time() + 3
    while time.time() < end:
        if d.wm_state() != NORMAL:
            raise Failed("the window went back to the taskbar after one restore")
        time.sleep(0.1)
    d.wait_screen("the duel window shown again", END_TURN_ON)
    d.shot("restored")


def minimised_with_a_picture(d, fail_now, how):
    """A Help's "Connecting" picture is up (the browser program has not answered yet) when the
    player minimises the program: it goes to the taskbar whole, and one restore after the
    picture has gone brings back the duel."""
    if os.path.exists(fail_now):
        os.remove(fail_now)
    open_help(d)
    d.shot("picture_" + how)
    if how == "menu":
        d.s.click(*MENU)
        d.wait_screen("the menu over the picture", MENU_OPEN)
        d.s.click(*MENU_MINIMISE)
    elif how == "ctrl_m":
        d.chord("Control_L", "m")
    else:
        d.key("F12")
    wait_for("the window minimised", lambda: d.alive() and d.wm_state() == ICONIC, CONNECTING_SECONDS)
    time.sleep(CONNECTING_SECONDS + 0.5)
    if d.wm_state() != ICONIC:
        raise Failed("the window came back when the picture went")
    d.activate()
    wait_for("the window back", lambda: d.alive() and d.wm_state() == NORMAL, STEP_SECONDS)
    d.wait_screen("the duel window after one restore", END_TURN_ON)
    d.shot("restored_" + how)
    # The browser program fails now; its box is answered.
    with open(fail_now, "w"):
        pass
    d.wait_screen("the box of the failed browser program", BOX_FACE)
    d.key("Return")
    wait_for("the box answered", lambda: not d.shows(BOX_FACE), STEP_SECONDS)
    d.wait_screen("the duel window", END_TURN_ON)


def main():
    bindir, outdir, _, _ = x11_walk.walk_arguments(sys.argv, __doc__)
    display, xvfb = x11_walk.xvfb_or_skip()
    wm = program = None
    home = os.path.join(outdir, "player")
    try:
        d = Desktop(display, outdir)
        wm = x11_walk.start_window_manager(d.s)
        # A training game reads the spell costs from the cache a login leaves behind.
        os.makedirs(os.path.join(home, "Cache"))
        shutil.copy(os.path.join(bindir, "..", "share", "orvalis", "server", "costs.txt"),
                    os.path.join(home, "Cache", "default.qmsc"))
        # A browser program that fails when the walk says so.
        fail_now = os.path.join(outdir, "fail-now")
        browser = os.path.join(outdir, "browser")
        with open(browser, "w") as f:
            f.write("#!/bin/sh\nwhile [ ! -e '%s' ]; do sleep 0.1; done\nexit 1\n" % fail_now)
        os.chmod(browser, 0o755)
        env = dict(os.environ, DISPLAY=display, ORVALIS_HOME=home, ORVALIS_VIDEO="sdl", ORVALIS_BROWSER=browser,
                   ORVALIS_WEB_SERVER=x11_walk.dead_address(),
                   SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
        with open(os.path.join(outdir, "output.txt"), "w") as output:
            program = subprocess.Popen([os.path.join(bindir, "orvalis"), "--training"], env=env, stdout=output,
                                       stderr=subprocess.STDOUT)
        d.program = program
        d.find_window()
        wait_for("the window managed", lambda: d.alive() and d.wm_state() == NORMAL, STEP_SECONDS)
        d.wait_screen("the duel window", END_TURN_ON)
        d.shot("duel")
        failures = []
        # Each part is tried, whatever became of the other.
        for name, part in (("the drag cut by a box", lambda: drag_cut_by_a_box(d, fail_now)),
                           ("one restore", lambda: restore_once(d)),
                           ("F12 over a picture", lambda: minimised_with_a_picture(d, fail_now, "f12")),
                           ("Ctrl+M over a picture", lambda: minimised_with_a_picture(d, fail_now, "ctrl_m")),
                           ("the menu's Minimise over a picture",
                            lambda: minimised_with_a_picture(d, fail_now, "menu"))):
            try:
                part()
            except Failed as e:
                d.shot("failed")
                failures.append("%s: %s" % (name, e))
        if "GLITCH" in log_text(home):
            failures.append("the log holds a GLITCH line")
        if failures:
            raise Failed("; ".join(failures))
        print("desktop walk done; pictures in " + outdir)
    except Failed as e:
        raise SystemExit("desktop walk: %s; pictures in %s" % (e, outdir))
    finally:
        x11_walk.stop(program)
        x11_walk.stop(wm)
        x11_walk.stop(xvfb)


if __name__ == "__main__":
    main()
