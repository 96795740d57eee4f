#!/usr/bin/env python3
"""Seeded random input for the game program and the deck editor in real windows on an X
server (Xvfb), every input through XTest: clicks, double clicks, right clicks, drags, wheel
turns, keys, typed text and pauses, on one of the programs' main screens at a time; in the
duels also what a player does with their boxes: cards of the hand dragged onto the own castle
or its neighbour, mana taken from the castle, now and then a few turns played until a card
opens the targeting box, and then input on the box: double clicks on its creatures, card and
spell list, clicks that close the views they open, its Help; double clicks on the duel
window's creatures, cards and spell list too; and among them what comes from outside: the
desktop's close requests (WM_DELETE_WINDOW, now and then within a second and a half of a
click), the server stopped and started again, a browser program that fails late, and the X
server stopped under a program.

A finding is a program that ends with a crash, a sanitizer report or a status it has no
reason for; one that lives on more than a few seconds after its X server went, or ends then
without saying so with the status of a missing display; and one whose window shows no change
for 10 s of input while its process lives. Its output, the input that came before it and a
picture of the screen shortly before are kept in OUTDIR, and the program is started again.
A program that ends well (its own Exit, a close), or that has wandered off the screen for a
while, is started again and walked back.

  x11_monkey.py BINDIR OUTDIR [--screens splash,contents,lobby,duel,training,editor,duel-ends,minimise]
                [--seconds N] [--seed N] [--calm]

Each screen gets N seconds (default 60). The lobby has a second player, on an Xvfb of its
own, driven the same way; so has the duel, where alice challenges bob whenever both are in
the lobby and they meet in the deck chooser, half the time choosing their decks there at once.
--calm leaves out what comes from outside. duel-ends and minimise (never by default) run under
a window manager: a lobby duel whose set-up loses one program (close, SIGKILL, its X server)
while the other's boxes stack and are answered in every order; a training and a lobby duel
minimised (F12, Ctrl+M, the menu), also over Help's picture or a box, and brought back once
from the taskbar, where a window not NORMAL, or black for 3 s, is a finding too.
Ends with 0 when nothing was found, 1 with findings, 77 without Xvfb."""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_desktop  # noqa: E402
import x11_duel  # noqa: E402
import x11_walk  # noqa: E402
from x11_walk import CASTLE, END_TURN, MENU, NEXT_SQUARE, Failed, wait_for, x11, xtst  # noqa: E402

SCREENS = ["splash", "contents", "lobby", "duel", "training", "editor"]
# Screens under a window manager, each display with an openbox of its own; never among the
# default screens, for they are long.
DESKTOP_SCREENS = ["duel-ends", "minimise"]
# Output that tells of a fault, whatever the exit status.
REPORT = re.compile(r"AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:|"
                    r"Segmentation fault|double free|stack smashing")
# How the programs end well: their Exit, and the deck editor's Escape (18).
ENDS_WELL = {"orvalis": (0,), "cardwright": (0, 18)}
# How long a program may show another screen than its own before it is walked back.
OFF_SCREEN_SECONDS = 30
TRAINING_LOOK = [((720, 540), (178, 34, 34))]  # END TURN
KEYS = ["a", "e", "q", "z", "1", "7", "space", "Return", "Escape", "Tab", "BackSpace", "Delete", "Left", "Right",
        "Up", "Down", "Home", "End", "Page_Up", "Page_Down", "F1", "F12", "period", "minus", "KP_Enter"]
CHORDS = [("Control_L", "a"), ("Control_L", "c"), ("Control_L", "v"), ("Control_L", "x"), ("Shift_L", "Tab"),
          ("Alt_L", "F4"), ("Shift_L", "Home")]
TEXT = "abcdefghijklmnopqrstuvwxyzABCXYZ0123456789 _-.,!?~#@:;'\"\\/"
# Where a screen's work is, clicked now and then: the lobby's users, Challenge, the
# challenger's and the challenged player's Yes, the deck chooser's first deck and OK, the
# duel's END TURN.
LOBBY_HOT_POINTS = [(46, 101), (121, 101), (151, 515), (328, 339), (328, 398), (388, 181), (528, 456), (740, 550)]
# A training duel's: END TURN, the own castle and its neighbour.
HOT_POINTS = {"lobby": LOBBY_HOT_POINTS, "duel": LOBBY_HOT_POINTS, "training": [END_TURN, CASTLE, NEXT_SQUARE]}
# What opens a view (a creature's, a card's) on a double click: in the targeting box, centred
# on the window, its creatures, its card and its spell list's entries; in the duel window its
# creature bar, the hand's cards and its spell list's entries.
BOX_VIEWS = ([(x11_duel.BOX_CREATURE[0], x11_duel.BOX_CREATURE[1] + 88 * i) for i in range(4)] +
             [x11_duel.BOX_CARD] + [(340, 458 + 15 * i) for i in range(3)])
DUEL_VIEWS = [(168, 216 + 88 * i) for i in range(4)] + x11_duel.HAND + [(120, 532 + 15 * i) for i in range(3)]
# The castle bar's mana boxes: its recruit dropped on one of the castle's kinds is mana, without
# which no card opens the targeting box. The strip shows the other kinds on its dark ground.
MANA_BOXES = [(586 + 39 * i, 584) for i in range(6)]
MANA_STRIP = (16, 16, 24)
# The weights of the kinds of action; the duels have theirs besides.
KINDS = {"click": 34, "double": 8, "right": 4, "drag": 8, "wheel": 3, "key": 20, "chord": 3, "text": 8, "pause": 12}
DUEL_KINDS = {"card drag": 4, "view double": 4, "mana": 3, "to the box": 6}
# While the targeting box is up: what a player does there (its views, its Help, which starts the
# browser program that may fail late) beside the usual input.
BOX_KINDS = {"box double": 10, "view close": 5, "box help": 2, "click": 6, "key": 4, "pause": 3}
# How many actions the box gets once it is up, and how many turns a player plays to get it.
BOX_ACTIONS, BOX_TURNS = 40, 10
# The targeting box, centred: its red Cancel and blue Help; the middle, where its views show.
BOX_LOOK = [((480, 480), (131, 49, 41)), ((480, 430), (57, 98, 131))]
BOX_HELP = (517, 445)
BOX_MIDDLE = (400, 300)
# The lobby's chat display, which its boxes leave uncovered.
LOBBY_LOOK = [((638, 216), (205, 156, 32))]
# A window that shows nothing new for this long while input goes to it takes no input.
DEAF_SECONDS = 10
# A program whose X server went ends within a second; the rest is a busy machine's.
DISPLAY_GONE_SECONDS = 3
NO_DISPLAY = 3
# Chances, for each action, of what comes from outside.
CLOSE_CHANCE, CLOSE_AFTER_CLICK_CHANCE = 0.004, 0.04
SERVER_STOP_CHANCE = 0.003
DISPLAY_STOP_CHANCE = 0.002
# The duel's set-up with one player's program ended: the moments (in the duel's first seconds
# most often, where the server's verdict comes), the ways, and how long the
# other player's boxes may stay unanswered (now and then past the set-up's time-out of 120 s).
ENDS_MOMENTS = ["challenge", "accept", "chooser", "decks", "duel", "duel", "duel"]
ENDS_WAYS = ["close", "kill", "display"]
LONG_HOLD, LONG_HOLD_CHANCE = (125, 140), 0.4
HELP_CHANCE = 0.8
CHOOSER_HELP = (270, 456)
CLOSE_SECONDS = 10
# The game's boxes, centred: a small one (382 x 124) and a large one (382 x 240), of the
# same width, so that every box covers the small one's place; their OK buttons. Over a large
# box, a small one leaves its parchment in sight above and below, and its own gold frame
# shows on that parchment.
BOX_AREA = (209, 238, 591, 362)
SMALL_OK, LARGE_OK = (499, 339), (490, 398)
ABOVE_SMALL, SMALL_TOP = (215, 205), (300, 239)
# Answers to the boxes in every order: the top box's keys and button, the lower box's button,
# clicks beside the top box (on the lower one's parchment, and off both).
ANSWERS = ["Return", "Escape", "top OK", "lower OK", "beside", "off"]
# The duel menu's Minimise, below its Concede.
MENU_MINIMISE = (401, 258)
# The ways to minimise, and how often one comes among the other input.
MINIMISE_KINDS = {"F12": 4, "ctrl+M": 3, "menu": 3, "help": 5, "box help": 1}
MINIMISE_CHANCE = 0.2
# A window counts as black when nearly all of a grid over it is; a finding when it stays so.
BLACK_SHARE, BLACK_SECONDS = 0.97, 3
RESTORE_SECONDS = 10


class Monkey:
    """Random input on one X screen, confined mostly to the program's 800 x 600 window."""

    def __init__(self, screen, rng, events, hot_points=(), duel=False):
        self.s, self.rng, self.events, self.hot = screen, rng, events, list(hot_points)
        self.kinds = dict(KINDS, **(DUEL_KINDS if duel else {}))
        self.box_actions = 0  # actions left for the targeting box that is up
        self.began = time.time()

    def note(self, what):
        self.events.write("%8.2f %s\n" % (time.time() - self.began, what))
        self.events.flush()

    def point(self):
        where = self.rng.random()
        hot = 0.2 if self.hot else 0.0
        if where < hot:
            return self.near(self.rng.choice(self.hot))
        if where < hot + 0.1:  # anywhere on the screen, around the window too
            return self.rng.randrange(self.s.w) - self.s.ox, self.rng.randrange(self.s.h) - self.s.oy
        if where < hot + 0.35:  # the middle, where pictures and boxes open
            return self.rng.randrange(200, 600), self.rng.randrange(150, 450)
        return self.rng.randrange(800), self.rng.randrange(600)

    def near(self, point):
        return point[0] + self.rng.randrange(-3, 4), point[1] + self.rng.randrange(-3, 4)

    def move(self, x, y):
        xtst.XTestFakeMotionEvent(self.s.d, -1, self.s.ox + x, self.s.oy + y, 0)

    def button(self, number, down):
        xtst.XTestFakeButtonEvent(self.s.d, number, 1 if down else 0, 0)

    def key(self, name, down):
        code = x11.XKeysymToKeycode(self.s.d, x11.XStringToKeysym(name.encode()))
        if code:
            xtst.XTestFakeKeyEvent(self.s.d, code, 1 if down else 0, 0)

    def sync(self, pause=0.0):
        x11.XSync(self.s.d, 0)
        if pause:
            time.sleep(pause)

    def press(self, x, y, number=1, times=1):
        self.move(x, y)
        self.sync(0.02 + 0.1 * self.rng.random())
        for _ in range(times):
            self.button(number, True)
            self.sync(0.01 + 0.12 * self.rng.random())
            self.button(number, False)
            self.sync(0.02)

    def drag(self, x0, y0, x1, y1, steps=None):
        """A drag in random steps, let go at once; or, with steps, a player's drag, let go
        where it ends once the program has followed it there."""
        self.move(x0, y0)
        self.sync(0.05)
        self.button(1, True)
        self.sync(0.05 + 0.2 * self.rng.random())
        count = steps or self.rng.randrange(1, 8)
        for i in range(1, count + 1):
            self.move(x0 + (x1 - x0) * i // count, y0 + (y1 - y0) * i // count)
            self.sync(0.03)
        if steps:
            self.sync(0.3)
        self.button(1, False)
        self.sync()

    def mana(self):
        """The castle's bar; its first recruit onto a mana box, one of the castle's kinds when
        the bar shows them (a blind choice seldom keeps one); the bar closed by the board."""
        self.note("mana: the castle %d %d" % CASTLE)
        self.press(*CASTLE)
        self.sync(1.0)
        picture = self.s.grab()
        own = [(x, y) for x, y in MANA_BOXES
               if x11_walk.unlike(self.s.pixel(picture, x - 12, y - 8), MANA_STRIP, 8)]
        x, y = self.near(self.rng.choice(own or MANA_BOXES))
        self.note("mana: the recruit onto %d %d" % (x, y))
        self.drag(*x11_duel.FIRST_RECRUIT, x, y, 8)
        self.sync(0.3)
        self.press(*x11_duel.BOARD_EMPTY)

    def to_the_box(self):
        """Plays as a player who wants the targeting box: mana each turn, the hand's cards onto
        the castle one after the other, and END TURN, for a few turns or until a card opens
        the box; the next actions are then the box's."""
        for turn in range(BOX_TURNS):
            self.mana()
            for card in x11_duel.HAND:
                self.note("to the box: card drag %d %d" % card)
                self.drag(*card, *CASTLE, 8)
                self.sync(1.0)
                if self.s.looks(self.s.grab(), BOX_LOOK, 30):
                    self.note("the targeting box is up")
                    self.box_actions = BOX_ACTIONS
                    return
            self.note("to the box: END TURN")
            self.press(*END_TURN)
            self.sync(4.0)

    def step(self):
        r = self.rng.random
        kinds = BOX_KINDS if self.box_actions > 0 else self.kinds
        self.box_actions -= self.box_actions > 0
        kind = self.rng.choices(list(kinds), list(kinds.values()))[0]
        if kind in ("click", "double", "right"):
            x, y = self.point()
            self.note("%s %d %d" % (kind, x, y))
            self.press(x, y, 3 if kind == "right" else 1, 2 if kind == "double" else 1)
        elif kind == "drag":
            (x0, y0), (x1, y1) = self.point(), self.point()
            self.note("drag %d %d %d %d" % (x0, y0, x1, y1))
            self.drag(x0, y0, x1, y1)
        elif kind == "card drag":
            x0, y0 = self.near(self.rng.choice(x11_duel.HAND))
            x1, y1 = self.near(self.rng.choice([CASTLE, NEXT_SQUARE]))
            self.note("card drag %d %d %d %d" % (x0, y0, x1, y1))
            # Steps enough for the board to take it as a drag of the card.
            self.drag(x0, y0, x1, y1, 8)
            if r() < 0.5:
                # A card that can be paid for opens the targeting box: looked into at once.
                self.sync(0.5 + r())
                x, y = self.near(self.rng.choice(BOX_VIEWS))
                self.note("box double %d %d" % (x, y))
                self.press(x, y, 1, 2)
        elif kind == "view double":
            x, y = self.near(self.rng.choice(BOX_VIEWS + DUEL_VIEWS))
            self.note("view double %d %d" % (x, y))
            self.press(x, y, 1, 2)
        elif kind == "mana":
            self.mana()
        elif kind == "to the box":
            self.to_the_box()
        elif kind == "box double":
            x, y = self.near(self.rng.choice(BOX_VIEWS))
            self.note("box double %d %d" % (x, y))
            self.press(x, y, 1, 2)
        elif kind in ("view close", "box help"):
            x, y = self.near(BOX_MIDDLE if kind == "view close" else BOX_HELP)
            self.note("%s %d %d" % (kind, x, y))
            self.press(x, y)
        elif kind == "wheel":
            x, y = self.point()
            up = r() < 0.5
            self.note("wheel %d %d %s" % (x, y, "up" if up else "down"))
            self.move(x, y)
            for _ in range(self.rng.randrange(1, 4)):
                self.button(4 if up else 5, True)
                self.button(4 if up else 5, False)
            self.sync()
        elif kind == "key":
            name = self.rng.choice(KEYS)
            self.note("key " + name)
            self.key(name, True)
            self.sync(0.01)
            self.key(name, False)
            self.sync()
        elif kind == "chord":
            held, name = self.rng.choice(CHORDS)
            self.note("chord %s+%s" % (held, name))
            self.key(held, True)
            self.key(name, True)
            self.key(name, False)
            self.key(held, False)
            self.sync()
        elif kind == "text":
            text = "".join(self.rng.choice(TEXT) for _ in range(self.rng.randrange(1, 12)))
            self.note("text %r" % text)
            try:
                self.s.type(text)
            except Failed:
                pass  # a character without a key of its own on this keyboard
        else:
            pause = 0.2 + 1.8 * r()
            self.note("pause %.2f" % pause)
            time.sleep(pause)
        time.sleep(0.03 + 0.25 * r())
        return kind


class Placed(x11_desktop.Desktop):
    """A program's window under the window manager, on the side's screen: finding it sets
    where the screen's window points count from."""

    def __init__(self, s, process):
        self.s, self.program, self.window, self.outdir, self.count = s, process, None, None, 0

    def black(self):
        """True when nearly all of a grid over the window's client area, of what is on the
        screen, is black."""
        picture = self.s.grab()
        grid = [self.s.pixel(picture, x, y) for x in range(10, 800, 20) for y in range(10, 600, 20)]
        seen = [colour for colour in grid if colour is not None]
        dark = sum(1 for colour in seen if max(colour) < 20)
        return bool(seen) and dark >= BLACK_SHARE * len(seen)


def box_area(s, picture):
    """The pixels where the game's boxes show, or None when no box is up."""
    if not s.looks(picture, [((220, 300), x11_desktop.PARCHMENT)], 40):
        return None
    left, top, right, bottom = BOX_AREA
    return b"".join(picture[3 * ((s.oy + y) * s.w + s.ox + left):3 * ((s.oy + y) * s.w + s.ox + right)]
                    for y in range(top, bottom))


def small_over_large(s, picture):
    """A small box over a large one: the large one's parchment above the small one's gold
    frame."""
    return (s.looks(picture, [(ABOVE_SMALL, x11_desktop.PARCHMENT)], 40) and
            not s.looks(picture, [(SMALL_TOP, x11_desktop.PARCHMENT)], 40) and
            s.looks(picture, [((220, 300), x11_desktop.PARCHMENT)], 40))


class Program:
    """One program of the run: its process, output and per-user folder."""

    def __init__(self, run, name, display, args, folder, player):
        self.run, self.name, self.display, self.args, self.folder = run, name, display, args, folder
        self.player = player
        self.home = folder
        self.process = None
        self.output = None
        self.starts = 0
        self.placed = None

    def start(self, web):
        self.starts += 1
        # A per-user folder of its own at each start: what an earlier start typed is not
        # remembered into the walk.
        self.home = "%s_%d" % (self.folder, self.starts)
        os.makedirs(os.path.join(self.home, "Cache"))
        # A training game reads the spell costs from the cache a login leaves behind.
        seed = os.path.join(self.run.bindir, "..", "share", "orvalis", "server")
        shutil.copy(os.path.join(seed, "costs.txt"), os.path.join(self.home, "Cache", "default.qmsc"))
        # A deck to duel with, of the player's own cards.
        x11_duel.write_deck(seed, self.player, os.path.join(self.home, "Decks", self.player, "Monkey.dck"))
        path = self.home + "_output.txt"
        self.output = open(path, "w")
        env = self.run.environment(self.display, self.home, web)
        self.process = subprocess.Popen([os.path.join(self.run.bindir, self.name)] + self.args, env=env,
                                        stdout=self.output, stderr=subprocess.STDOUT)

    def label(self):
        return os.path.basename(self.folder)

    def ended(self):
        return self.process is not None and self.process.poll() is not None

    def stop(self):
        """Ends the program and every program it started (the deck editor from Build Deck)."""
        if self.process is None:
            return
        x11_walk.stop(self.process)
        # The deck editor it started lives in a session of its own: found by the folder.
        for pid in self.started():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.output.close()

    def started(self):
        """The processes that run with this program's per-user folder."""
        mark = ("ORVALIS_HOME=" + self.home).encode()
        found = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open("/proc/%s/environ" % entry, "rb") as f:
                        if mark in f.read().split(b"\0"):
                            found.append(int(entry))
                except OSError:
                    pass
        return found

    def report(self):
        """What the program's output tells of a fault (also of the programs it started), or
        None."""
        if not self.output.closed:
            self.output.flush()
        with open(self.output.name, errors="replace") as f:
            text = f.read()
        found = REPORT.search(text)
        status = self.process.poll()
        if found or (status is not None and status not in ENDS_WELL[self.name] + (-signal.SIGTERM, -signal.SIGKILL)):
            return "status %s: %s" % (status, found.group(0) if found else "no report")
        return None


class Run:
    def __init__(self, args):
        self.bindir, self.outdir = args.bindir, args.outdir
        self.seconds, self.seed = args.seconds, args.seed
        self.findings = []
        self.screen = None
        self.displays = []
        self.server = None
        self.web = x11_walk.dead_address()
        with open(os.path.join(self.bindir, "..", "share", "orvalis", "server", "demo_password.txt")) as f:
            self.password = next(line.strip() for line in f if line.strip() and not line.startswith("*"))
        self.suppressions = os.path.join(self.outdir, "system_leaks.supp")
        with open(self.suppressions, "w") as f:
            f.write("".join("leak:%s\n" % lib for lib in x11_walk.SYSTEM_LEAKS))
        # A browser program that ends after up to 7 s, with a failure half the time; always,
        # while the set-up's end is driven, so that its box stacks with the others.
        self.browser = os.path.join(self.outdir, "browser")
        self.browser_fails = os.path.join(self.outdir, "browser-fails")
        with open(self.browser, "w") as f:
            f.write("#!/bin/sh\nn=$(od -An -N1 -tu1 /dev/urandom | tr -d ' ')\nsleep $((n %% 8))\n"
                    "[ -e '%s' ] && exit 1\nexit $((n %% 2))\n" % self.browser_fails)
        os.chmod(self.browser, 0o755)
        self.calm = args.calm
        self.rng = random.Random("%d-outside" % self.seed)
        self.ports = x11_walk.free_ports(3)
        self.server_back = None  # when a stopped server starts again
        self.challenged = 0.0
        self.desktops = []  # displays with a window manager: (display, Xvfb, screen)
        self.wms = {}
        self.stacked = self.minimised = 0
        self.minimised_over = {}

    def environment(self, display, home, web):
        lsan = os.environ.get("LSAN_OPTIONS", "")
        return dict(os.environ, DISPLAY=display, ORVALIS_HOME=home, ORVALIS_VIDEO="sdl", ORVALIS_WEB_SERVER=web,
                    ORVALIS_SECRETS="memory", ORVALIS_BROWSER=self.browser,
                    SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"),
                    LSAN_OPTIONS=(lsan + ":" if lsan else "") + "suppressions=" + self.suppressions)

    def display(self, index):
        displays = self.desktops if self.screen in DESKTOP_SCREENS else self.displays
        while len(displays) <= index:
            displays.append(self.new_display(displays is self.desktops))
        return displays[index]

    def new_display(self, desktop=False):
        display, xvfb = x11_walk.xvfb_or_skip()
        s = x11_walk.Screen(display)
        if desktop:
            self.wms[display] = x11_walk.start_window_manager(s)
        return display, xvfb, s

    def ensure_server(self):
        if self.server is None:
            seed = os.path.join(self.bindir, "..", "share", "orvalis", "server")
            self.server, self.web = x11_walk.start_server(self.bindir, os.path.join(self.outdir, "server"), seed,
                                                         self.outdir, ports=self.ports)

    # ---- the walks to each screen ----

    def looks(self, s, screen):
        picture = s.grab()
        if screen == "splash":
            return s.looks(picture, x11_walk.SPLASH_LOOK) or s.looks(picture, x11_walk.LOGIN_LOOK)
        if screen == "duel":
            # The duel window also while its END TURN waits for the opponent's.
            return (any(s.looks(picture, look, 60) for look in (LOBBY_LOOK, x11_duel.CHOOSER, TRAINING_LOOK)) or
                    s.looks(picture, x11_duel.END_TURN_OFF))
        look = {"contents": x11_walk.CONTENTS_LOOK, "lobby": LOBBY_LOOK, "training": TRAINING_LOOK,
                "editor": x11_walk.EDITOR_LOOK}[screen]
        return s.looks(picture, look, 60)

    def walk(self, program, s, name):
        def wait_screen(what, look, slack=24):
            wait_for(what, lambda: not program.ended() and self.place(program) and s.looks(s.grab(), look, slack), 60)
            time.sleep(0.5)

        if self.screen == "editor":
            x11_walk.walk_into_editor(s, name, self.password, lambda step: None, wait_screen)
        elif self.screen == "training" or "--training" in program.args:
            wait_screen("the duel window", TRAINING_LOOK, 60)
        elif self.screen == "splash":
            wait_screen("the splash screen", x11_walk.SPLASH_LOOK)
        elif self.screen == "contents":
            x11_walk.walk_to_contents(s, name, self.password, lambda step: None, wait_screen)
        else:
            x11_walk.walk_into_lobby(s, name, self.password, lambda step: None, wait_screen)

    def start(self, program, s, name):
        """Starts the program and walks it to the run's screen; False when it did not get
        there (the reason is a finding when the program failed)."""
        program.start(self.web)
        program.placed = Placed(s, program.process) if self.screen in DESKTOP_SCREENS else None
        try:
            self.place(program)
            self.walk(program, s, name)
            return True
        except Failed as e:
            self.check(program, "walk: %s" % e)
            program.stop()
            return False

    @staticmethod
    def place(program):
        """Under a window manager, looks up where it put the program's window (it frames the
        window anew when the duel window takes the border away). True, or Failed when the
        program ended."""
        if program.placed:
            program.placed.find_window()
        return True

    def check(self, program, why):
        report = program.report()
        if report:
            self.finding(program, "%s (%s)" % (report, why))

    def finding(self, program, what):
        line = "%s: %s: %s; output %s" % (self.screen, program.label(), what, program.output.name)
        print("FINDING " + line, flush=True)
        self.findings.append(line)

    def restart(self, side, why):
        """Ends a side's program, keeps what it left as a finding, and walks it back afresh."""
        side["program"].stop()
        self.check(side["program"], why)
        self.start(side["program"], side["s"], side["name"])
        side["there"] = side["changed"] = time.time()
        side["since_change"] = 0

    # ---- what comes from outside ----

    def close_request(self, side):
        side["monkey"].note("close request")
        side["closed"] = time.time()
        side["s"].close_request(side["program"].process.pid)

    def stop_server(self, sides):
        how = self.rng.choice(["term", "kill"])
        for side in sides:
            side["monkey"].note("server stopped (%s)" % how)
        if how == "kill":
            self.server.kill()
            self.server.wait()
        else:
            x11_walk.stop(self.server)
        self.server = None
        self.server_back = time.time() + 2 + 10 * self.rng.random()

    def server_again(self, sides):
        self.server_back = None
        for side in sides:
            side["monkey"].note("server started again")
        self.ensure_server()

    def stop_display(self, sides, side):
        """The side's X server goes: its program ends at once, saying so, with the status of
        a missing display; a new X server takes its place. A program that a close request
        just before was ending may end well instead, without a word."""
        program = side["program"]
        side["monkey"].note("X server stopped")
        displays = self.desktops if self.screen in DESKTOP_SCREENS else self.displays
        index = [i for i, d in enumerate(displays) if d[0] == program.display][0]
        closing = time.time() - side.get("closed", 0.0) < DISPLAY_GONE_SECONDS
        # The old screen's connection is dead: it is never used again, nor closed.
        x11_walk.stop(displays[index][1])
        x11_walk.stop(self.wms.pop(program.display, None))
        gone = time.time()
        try:
            status = program.process.wait(DISPLAY_GONE_SECONDS)
            program.output.flush()
            with open(program.output.name, errors="replace") as f:
                said = sum(1 for line in f if "went away" in line)
            if (status, said) != (NO_DISPLAY, 1) and not (closing and (status, said) == (0, 0)):
                self.finding(program, "status %s and %d lines %.1f s after its X server went" %
                             (status, said, time.time() - gone))
        except subprocess.TimeoutExpired:
            self.finding(program, "still running %d s after its X server went" % DISPLAY_GONE_SECONDS)
        program.stop()
        displays[index] = self.new_display(displays is self.desktops)
        display, _, s = displays[index]
        for other in sides:
            if other["program"].display == program.display:
                other["program"].display = display
                other["s"] = other["monkey"].s = s
        self.start(program, s, side["name"])
        side["there"] = side["changed"] = time.time()
        side["since_change"] = 0

    def outside(self, sides, side, kind):
        """Now and then something from outside, after the side's action of this kind."""
        r = self.rng.random()
        if kind in ("click", "double") and self.rng.random() < CLOSE_AFTER_CLICK_CHANCE:
            time.sleep(1.5 * self.rng.random())
            self.close_request(side)
        elif r < CLOSE_CHANCE:
            self.close_request(side)
        elif r < CLOSE_CHANCE + DISPLAY_STOP_CHANCE:
            self.stop_display(sides, side)
        elif r < CLOSE_CHANCE + DISPLAY_STOP_CHANCE + SERVER_STOP_CHANCE and self.server is not None:
            self.stop_server(sides)

    def deaf(self, side, picture):
        """True when the side's window has shown nothing new for DEAF_SECONDS of input, nor
        after Escape and Return, which every box and dialog answers, nor after a click on each
        point of a grid over the window, where every screen has something to press. A window
        that is not shown at all (minimised by F12, with no desktop to bring it back) is left
        to the walk back."""
        now = time.time()
        digest = hash(picture)
        if digest != side["digest"]:
            side["digest"], side["changed"], side["since_change"] = digest, now, 0
            return False
        if now - side["changed"] <= DEAF_SECONDS or side["since_change"] < 5:
            return False
        monkey, s = side["monkey"], side["s"]
        grid = [s.pixel(picture, x, y) for x in (100, 400, 700) for y in (100, 300, 500)]
        if all(colour == (0, 0, 0) for colour in grid if colour is not None):
            return False
        monkey.note("no change for %.0f s of input: Escape, Return, then clicks on a grid" % (now - side["changed"]))
        # The grid's last row lies on the screens' bottom rows of buttons (the duel's MENU, the
        # lobby's Return and its shop buttons, the contents' Exit).
        probes = [("key", "Escape"), ("key", "Return")] + [("click", (x, y)) for y in (100, 300, 545, 586)
                                                            for x in (100, 300, 500, 740)]
        for kind, what in probes:
            if kind == "key":
                monkey.key(what, True)
                monkey.key(what, False)
                monkey.sync()
            else:
                s.click(*what)
            time.sleep(1.0)
            if side["program"].ended() or hash(s.grab()) != digest:
                side["changed"], side["since_change"] = time.time(), 0
                return False
        return True

    def challenge(self, sides, choose=False):
        """In the duel run, alice challenges bob whenever both are in the lobby, and bob accepts:
        they meet in the deck chooser, and half the time (or always, with choose) both choose
        their deck there (else the chooser is left to the random input, which seldom gets both
        into the duel window). A challenge that does not come about is left to the random
        input."""
        now = time.time()
        if now - self.challenged < 30:
            return
        if not all(side["s"].looks(side["s"].grab(), LOBBY_LOOK) for side in sides):
            self.challenged = now - 25  # looked again in 5 s
            return
        self.challenged = now
        alice, bob = sides
        for user in (x11_duel.FIRST_USER, x11_duel.SECOND_USER):
            alice["monkey"].note("challenge: the user at %d %d" % user)
            alice["s"].click(*user)
            alice["s"].click(*x11_duel.CHALLENGE)
            time.sleep(1)
            if alice["s"].looks(alice["s"].grab(), x11_duel.QUESTION):
                alice["s"].click(*x11_duel.YES)
                break
            alice["s"].type("\x1b")
        end = time.time() + 10
        while time.time() < end:
            if bob["s"].looks(bob["s"].grab(), x11_duel.CHALLENGED):
                bob["monkey"].note("challenge accepted")
                bob["s"].click(*x11_duel.CHALLENGED_YES)
                break
            time.sleep(0.5)
        else:
            return
        if not choose and self.rng.random() < 0.5:
            return
        choosing = list(sides)
        end = time.time() + 10
        while choosing and time.time() < end:
            for side in list(choosing):
                if side["s"].looks(side["s"].grab(), x11_duel.CHOOSER):
                    side["monkey"].note("deck chosen")
                    side["s"].click(*x11_duel.DECK_LINE)
                    side["s"].click(*x11_duel.DECK_OK)
                    choosing.remove(side)
            time.sleep(0.5)

    # ---- a duel's set-up with one player's program ended ----

    def shows(self, side, look, slack=24):
        program = side["program"]
        try:
            return not program.ended() and self.place(program) and side["s"].looks(side["s"].grab(), look, slack)
        except Failed:
            return False

    def await_look(self, side, look, seconds):
        try:
            wait_for("a screen", lambda: side["program"].ended() or self.shows(side, look), seconds)
        except Failed:
            return False
        return not side["program"].ended()

    def duel_ends(self, sides):
        """One duel set-up: alice challenges bob, and at a moment of the set-up one of them
        (the leaver) is ended by a close request, SIGKILL or the end of its X server, the
        other having now and then asked for Help (the browser program that may fail late)
        and the leaver now and then having conceded. The other player's boxes then stack (the
        server's verdict, the set-up's time-out after 120 s, the concession, the browser's
        failure); they are left up for a while, and answered in every order. The number of
        actions."""
        for side in sides:
            if not self.await_look(side, LOBBY_LOOK, 5):
                side["monkey"].note("walked back")
                self.restart(side, "walked back")
        if not all(self.await_look(side, LOBBY_LOOK, 30) for side in sides):
            return 0
        alice, bob = sides
        rng = self.rng
        leaver, stayer = rng.sample(sides, 2)
        moment, way = rng.choice(ENDS_MOMENTS), rng.choice(ENDS_WAYS)
        concede, helps = moment == "duel" and rng.random() < 0.3, rng.random() < HELP_CHANCE
        for side in sides:
            side["monkey"].note("set-up: %s leaves %s by %s%s%s" % (leaver["name"], moment, way,
                                                                   ", conceding" if concede else "",
                                                                   "; %s asks for Help" % stayer["name"] if helps else ""))
        reached = self.set_up(alice, bob, leaver, stayer, moment, concede)
        # The browser program of a Help fails late: its box may come over the boxes the
        # leaver's end brings, or under them.
        if helps and self.await_look(stayer, x11_duel.END_TURN_ON, 30 if moment == "duel" else 0):
            stayer["monkey"].note("Help: MENU, its Help")
            stayer["s"].click(*MENU)
            time.sleep(0.5)
            stayer["s"].click(*x11_desktop.MENU_HELP)
        elif helps and self.shows(stayer, x11_duel.CHOOSER):
            stayer["monkey"].note("Help: the deck chooser's")
            stayer["s"].click(*CHOOSER_HELP)
        time.sleep((4 if moment == "duel" else 2) * rng.random())
        leaver["monkey"].note("ended (%s, after %s)" % (way, reached))
        if way == "display":
            self.stop_display(sides, leaver)
        else:
            if way == "close":
                self.close_request(leaver)
            else:
                leaver["program"].process.kill()
        actions = 1 + self.answer_boxes(stayer)
        if way != "display":
            program = leaver["program"]
            try:
                program.process.wait(CLOSE_SECONDS)
            except subprocess.TimeoutExpired:
                leaver["monkey"].note("still running %d s after the close request: killed" % CLOSE_SECONDS)
                program.process.kill()
            self.restart(leaver, "ended by the driver (%s)" % way)
        if stayer["program"].ended():
            stayer["monkey"].note("program ended (%s)" % stayer["program"].process.returncode)
            self.restart(stayer, "after its boxes")
        return actions

    def set_up(self, alice, bob, leaver, stayer, moment, concede):
        """The set-up's steps up to the moment: the last one reached."""
        s = alice["s"]
        # bob is the first icon of alice's user list when he came in last, else the second.
        for user in (x11_duel.FIRST_USER, x11_duel.SECOND_USER):
            self.place(alice["program"])
            s.click(*user)
            s.click(*x11_duel.CHALLENGE)
            if self.await_look(alice, x11_duel.QUESTION, 5):
                break
            s.type("\x1b")
        else:
            return "no challenge"
        alice["monkey"].note("challenge")
        s.click(*x11_duel.YES)
        if moment == "challenge":
            return moment
        if not self.await_look(bob, x11_duel.CHALLENGED, 15):
            return "challenge"
        bob["monkey"].note("challenge accepted")
        bob["s"].click(*x11_duel.CHALLENGED_YES)
        if moment == "accept":
            return moment
        if not all(self.await_look(side, x11_duel.CHOOSER, 30) for side in (alice, bob)):
            return "accept"
        choosers = self.rng.sample([alice, bob], 2)
        if moment == "chooser":
            # The player who stays has chosen already, or has not.
            choosers = [stayer] if self.rng.random() < 0.5 else []
        for side in choosers:
            time.sleep(2 * self.rng.random())
            side["monkey"].note("deck chosen")
            side["s"].click(*x11_duel.DECK_LINE)
            side["s"].click(*x11_duel.DECK_OK)
        if moment in ("chooser", "decks"):
            return moment
        if not self.await_look(leaver, x11_duel.END_TURN_ON, 60):
            return "decks"
        if concede:
            leaver["monkey"].note("concede: MENU, Concede, Yes")
            leaver["s"].click(*MENU)
            leaver["s"].click(*x11_walk.CONCEDE)
            if self.await_look(leaver, x11_duel.QUESTION, 5):
                leaver["s"].click(*x11_walk.YES)
        return moment

    def answer_boxes(self, side):
        """Leaves the side's boxes up for a while, now and then past the set-up's time-out,
        then answers them in every order until none has been up for a few seconds. Counts
        the times two or more were up at once: a small box seen over a large one, or a box
        that gave way to another without an answer, or to another one on an answer. The
        number of answers."""
        program, monkey, s, rng = side["program"], side["monkey"], side["s"], self.rng
        hold = rng.uniform(*LONG_HOLD) if rng.random() < LONG_HOLD_CHANCE else 15 * rng.random()
        monkey.note("boxes left up for %.0f s" % hold)
        began = time.time()
        last, answered, stacked, answers, clear_since = None, False, False, 0, None
        while not program.ended() and time.time() - began < hold + 120:
            try:
                self.place(program)
                picture = s.grab()
            except Failed:
                break
            area = box_area(s, picture)
            if area is not None and last is not None and area != last or small_over_large(s, picture):
                if not stacked:
                    self.stacked += 1
                    monkey.note("boxes stacked%s" % (" (after an answer)" if answered else ""))
                    s.shot(os.path.join(self.outdir, "%s_stacked_%d.png" % (self.screen, self.stacked)))
                stacked = True
            elif area is None:
                stacked = False
            last, answered = area, False
            if area is None:
                clear_since = clear_since or time.time()
                if time.time() - began > hold and time.time() - clear_since > 6:
                    break
                time.sleep(1.0)
                continue
            clear_since = None
            if time.time() - began < hold:
                time.sleep(1.0)
                continue
            answer = rng.choice(ANSWERS)
            monkey.note("answer: " + answer)
            side["shots"] += 1
            s.shot(os.path.join(self.outdir, "%s_%s_last_%d.png" % (self.screen, side["name"], side["shots"] % 2)))
            if answer in ("Return", "Escape"):
                monkey.key(answer, True)
                monkey.key(answer, False)
                monkey.sync()
            else:
                large = s.looks(picture, [(ABOVE_SMALL, x11_desktop.PARCHMENT)], 40)
                top_ok = SMALL_OK if small_over_large(s, picture) or not large else LARGE_OK
                s.click(*{"top OK": top_ok, "lower OK": LARGE_OK if top_ok == SMALL_OK else SMALL_OK,
                          "beside": ABOVE_SMALL, "off": (60, 60)}[answer])
            answered = True
            answers += 1
            time.sleep(0.5 + 1.5 * rng.random())
        return answers

    # ---- minimised and brought back from the taskbar ----

    def minimise(self, side):
        """F12, Ctrl+M or the duel menu's Minimise, now and then while the Connecting picture
        of a Help is up (the menu's, or the targeting box's), or a box; then the window is
        watched, and brought back once from the taskbar when the window manager iconified
        it."""
        monkey, s, rng = side["monkey"], side["s"], side["rng"]
        kind = rng.choices(list(MINIMISE_KINDS), list(MINIMISE_KINDS.values()))[0]
        over = "box" if box_area(s, s.grab()) is not None or monkey.box_actions > 0 else None
        # The box's Help while the random input has the box up; else the menu's.
        if kind == "box help" and monkey.box_actions > 0:
            monkey.note("minimise: the targeting box's Help")
            monkey.press(*BOX_HELP)
            over = "picture"
        elif kind in ("help", "box help"):
            monkey.note("minimise: MENU, its Help")
            s.click(*MENU)
            time.sleep(0.3 + 0.7 * rng.random())
            s.click(*x11_desktop.MENU_HELP)
            over = "picture"
        if over == "picture":
            # The picture is up for 3 s.
            time.sleep(2.5 * rng.random())
            kind = rng.choice(["F12", "ctrl+M", "menu"])
        monkey.note("minimise: %s%s" % (kind, " over a " + over if over else ""))
        if kind == "F12":
            monkey.key("F12", True)
            monkey.key("F12", False)
        elif kind == "ctrl+M":
            monkey.key("Control_L", True)
            monkey.key("m", True)
            monkey.key("m", False)
            monkey.key("Control_L", False)
        else:
            s.click(*MENU)
            time.sleep(0.3 + 0.7 * rng.random())
            s.click(*MENU_MINIMISE)
        monkey.sync()
        self.minimised += 1
        self.minimised_over[over] = self.minimised_over.get(over, 0) + 1
        self.after_minimise(side)
        return "minimise"

    def black_finding(self, side, what):
        side["monkey"].note("finding: " + what)
        path = os.path.join(self.outdir, "%s_%s_black_%d.png" % (self.screen, side["name"], len(self.findings)))
        side["s"].shot(path)
        self.finding(side["program"], "%s; picture %s" % (what, path))
        self.restart(side, "black")

    def watch(self, side, seconds, until_iconic):
        """Watches the window for some seconds: the window manager's state and whether it
        shows black. The state when it went iconic (with until_iconic), or a finding's text."""
        program = side["program"]
        placed = program.placed
        black_since = None
        end = time.time() + seconds
        while time.time() < end and not program.ended():
            state = placed.wm_state()
            if state == x11_desktop.ICONIC and until_iconic:
                return "iconic"
            if state is None:  # between two frames of the window manager
                time.sleep(0.3)
                continue
            if state != x11_desktop.NORMAL:
                return "the window manager's state %s, not NORMAL" % state
            try:
                placed.find_window()
            except Failed:
                return None
            if placed.black():
                black_since = black_since or time.time()
                if time.time() - black_since > BLACK_SECONDS:
                    return "its window NORMAL but black for %.1f s" % (time.time() - black_since)
            else:
                black_since = None
            time.sleep(0.3)
        return None

    def after_minimise(self, side):
        """A minimise that the window manager carried out is undone from the taskbar; one that
        left the window NORMAL must not leave it black (the program minimised inside only)."""
        what = self.watch(side, BLACK_SECONDS + 3, True)
        if what == "iconic":
            self.restore(side)
        elif what and not side["program"].ended():
            self.black_finding(side, what + " after a minimise")

    def restore(self, side):
        """One restore from the taskbar: the window is NORMAL, and shows, for good."""
        program, monkey = side["program"], side["monkey"]
        monkey.note("restore from the taskbar")
        program.placed.activate()
        try:
            wait_for("NORMAL", lambda: program.ended() or program.placed.wm_state() == x11_desktop.NORMAL,
                     RESTORE_SECONDS)
        except Failed:
            self.black_finding(side, "its window not NORMAL %d s after one restore (%s)" %
                               (RESTORE_SECONDS, program.placed.wm_state()))
            return
        what = self.watch(side, BLACK_SECONDS + 3, False)
        if what and not program.ended():
            self.black_finding(side, what + " after one restore")

    def run_screen(self, screen):
        self.screen = screen
        if screen == "duel-ends":
            open(self.browser_fails, "w").close()
        elif os.path.exists(self.browser_fails):
            os.remove(self.browser_fails)
        # (name, player, training duel): the minimise run has a training duel beside the lobby's.
        players = [("alice", "alice", screen == "training")]
        if screen in ("lobby", "duel", "duel-ends", "minimise"):
            players.append(("bob", "bob", False))
        if screen == "minimise":
            players.insert(0, ("trainee", "alice", True))
        if screen != "training":
            self.ensure_server()
        sides = []
        for shown, (name, player, training) in enumerate(players):
            display, _, s = self.display(shown)
            home = os.path.join(self.outdir, "%s_%s" % (screen, name))
            binary = "cardwright" if screen == "editor" else "orvalis"
            args = ["--training"] if training else []
            events = open(os.path.join(self.outdir, "%s_%s_events.txt" % (screen, name)), "w")
            rng = random.Random("%d-%s-%s" % (self.seed, screen, name))
            duel = screen in ("duel", "training", "minimise")
            hot = HOT_POINTS["training" if training else "duel"] if duel else HOT_POINTS.get(screen, ())
            sides.append({"name": player, "s": s, "program": Program(self, binary, display, args, home, player),
                          "monkey": Monkey(s, rng, events, hot, duel=duel), "events": events,
                          "training": training, "rng": rng,
                          "there": time.time(), "shot": 0.0, "shots": 0, "looked": 0.0, "digest": None,
                          "changed": time.time(), "since_change": 0})
        for side in sides:
            self.start(side["program"], side["s"], side["name"])
        end = time.time() + self.seconds
        actions = 0
        while screen == "duel-ends" and time.time() < end:
            actions += self.duel_ends(sides)
        while screen != "duel-ends" and time.time() < end:
            if self.server_back is not None and time.time() > self.server_back:
                self.server_again(sides)
            if screen == "duel":
                self.challenge(sides)
            if screen == "minimise":
                self.challenge(sides[1:], choose=True)
            for side in sides:
                program, s, monkey = side["program"], side["s"], side["monkey"]
                if program.ended():
                    monkey.note("program ended (%s)" % program.process.returncode)
                    self.restart(side, "after %d actions" % actions)
                    continue
                now = time.time()
                if now - side["looked"] > 2:
                    side["looked"] = now
                    try:
                        self.place(program)
                    except Failed:
                        continue  # it ended meanwhile
                    picture = s.grab()
                    if self.deaf(side, picture):
                        monkey.note("no answer")
                        s.shot(os.path.join(self.outdir, "%s_%s_deaf_%d.png" % (screen, side["name"],
                                                                                   len(self.findings))))
                        self.finding(program, "its window showed nothing new for %.0f s of input" %
                                     (now - side["changed"]))
                        self.restart(side, "deaf")
                        continue
                if now - side["shot"] > 5:
                    # A picture every few seconds: the last one before a crash is kept.
                    side["shot"] = now
                    side["shots"] += 1
                    s.shot(os.path.join(self.outdir, "%s_%s_last_%d.png" % (screen, side["name"],
                                                                                side["shots"] % 2)))
                    if self.looks(s, "training" if side["training"] else "duel" if screen == "minimise" else screen):
                        side["there"] = now
                    elif now - side["there"] > OFF_SCREEN_SECONDS:
                        monkey.note("walked back")
                        self.restart(side, "walked back")
                        continue
                # Only over a duel window shown: one still loading may show black a while.
                if (screen == "minimise" and side["rng"].random() < MINIMISE_CHANCE and
                        (s.looks(s.grab(), TRAINING_LOOK, 60) or s.looks(s.grab(), x11_duel.END_TURN_OFF))):
                    kind = self.minimise(side)
                else:
                    kind = monkey.step()
                if screen == "minimise" and not program.ended() and program.placed.wm_state() == x11_desktop.ICONIC:
                    self.restore(side)  # the random input's own F12
                side["since_change"] += kind != "pause"
                actions += 1
                if not self.calm and screen not in DESKTOP_SCREENS:
                    self.outside(sides, side, kind)
        for side in sides:
            side["program"].stop()
            self.check(side["program"], "at the end of the run")
            side["events"].close()
        print("%s: %d actions in %d s, %d starts" % (screen, actions, self.seconds,
                                                   sum(side["program"].starts for side in sides)), flush=True)
        if screen in DESKTOP_SCREENS:
            print("%s: boxes stacked %d times, %d minimises (%s)" %
                  (screen, self.stacked, self.minimised,
                   ", ".join("%d over a %s" % (n, k) for k, n in self.minimised_over.items() if k)), flush=True)

    def close(self):
        x11_walk.stop(self.server)
        for display, xvfb, s in self.displays + self.desktops:
            s.close()
            x11_walk.stop(self.wms.get(display))
            x11_walk.stop(xvfb)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("bindir")
    parser.add_argument("outdir")
    parser.add_argument("--screens", default=",".join(SCREENS))
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--calm", action="store_true", help="no close requests, server or X server stops")
    args = parser.parse_args()
    args.bindir, args.outdir = os.path.abspath(args.bindir), os.path.abspath(args.outdir)
    shutil.rmtree(args.outdir, ignore_errors=True)
    os.makedirs(args.outdir)
    screens = [s for s in args.screens.split(",") if s]
    for s in screens:
        if s not in SCREENS + DESKTOP_SCREENS:
            raise SystemExit("no screen %r (%s)" % (s, ", ".join(SCREENS + DESKTOP_SCREENS)))
    run = Run(args)
    try:
        for screen in screens:
            run.run_screen(screen)
    finally:
        run.close()
    if run.findings:
        raise SystemExit("%d findings:\n%s" % (len(run.findings), "\n".join(run.findings)))
    print("no findings; seed %d, %d s a screen" % (args.seed, args.seconds))


if __name__ == "__main__":
    main()
