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

  x11_monkey.py BINDIR OUTDIR [--screens splash,contents,lobby,duel,training,editor]
                [--seconds N] [--seed N] [--calm]

Each screen gets N seconds (default 60). The lobby has a second player, on an Xvfb of its
own, driven the same way; so has the duel, where alice challenges bob whenever both are in
the lobby and they meet in the deck chooser, half the time choosing their decks there at once.
--calm leaves out what comes from outside.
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
import x11_duel  # noqa: E402
import x11_walk  # noqa: E402
from x11_walk import CASTLE, END_TURN, NEXT_SQUARE, Failed, wait_for, x11, xtst  # noqa: E402

SCREENS = ["splash", "contents", "lobby", "duel", "training", "editor"]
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
               if not x11_walk.near(self.s.pixel(picture, x - 12, y - 8), MANA_STRIP, 8)]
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


class Program:
    """One program of the run: its process, output and per-user folder."""

    def __init__(self, run, name, display, args, folder, player):
        self.run, self.name, self.display, self.args, self.folder = run, name, display, args, folder
        self.player = player
        self.home = folder
        self.process = None
        self.output = None
        self.starts = 0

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
        # A browser program that ends after up to 7 s, with a failure half the time.
        self.browser = os.path.join(self.outdir, "browser")
        with open(self.browser, "w") as f:
            f.write("#!/bin/sh\nn=$(od -An -N1 -tu1 /dev/urandom | tr -d ' ')\nsleep $((n % 8))\nexit $((n % 2))\n")
        os.chmod(self.browser, 0o755)
        self.calm = args.calm
        self.rng = random.Random("%d-outside" % self.seed)
        self.ports = x11_walk.free_ports(3)
        self.server_back = None  # when a stopped server starts again
        self.challenged = 0.0

    def environment(self, display, home, web):
        lsan = os.environ.get("LSAN_OPTIONS", "")
        return dict(os.environ, DISPLAY=display, ORVALIS_HOME=home, ORVALIS_VIDEO="sdl", ORVALIS_WEB_SERVER=web,
                    ORVALIS_SECRETS="memory", ORVALIS_BROWSER=self.browser,
                    SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"),
                    LSAN_OPTIONS=(lsan + ":" if lsan else "") + "suppressions=" + self.suppressions)

    def display(self, index):
        while len(self.displays) <= index:
            self.displays.append(self.new_display())
        return self.displays[index]

    @staticmethod
    def new_display():
        display, xvfb = x11_walk.xvfb_or_skip()
        return display, xvfb, x11_walk.Screen(display)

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
            wait_for(what, lambda: not program.ended() and s.looks(s.grab(), look, slack), 60)
            time.sleep(0.5)

        if self.screen == "editor":
            x11_walk.walk_into_editor(s, name, self.password, lambda step: None, wait_screen)
        elif self.screen == "training":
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
        try:
            self.walk(program, s, name)
            return True
        except Failed as e:
            self.check(program, "walk: %s" % e)
            program.stop()
            return False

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
        index = [i for i, d in enumerate(self.displays) if d[0] == program.display][0]
        closing = time.time() - side.get("closed", 0.0) < DISPLAY_GONE_SECONDS
        # The old screen's connection is dead: it is never used again, nor closed.
        x11_walk.stop(self.displays[index][1])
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
        self.displays[index] = self.new_display()
        display, _, s = self.displays[index]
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
        if all(s.pixel(picture, x, y) == (0, 0, 0) for x in (100, 400, 700) for y in (100, 300, 500)):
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

    def challenge(self, sides):
        """In the duel run, alice challenges bob whenever both are in the lobby, and bob accepts:
        they meet in the deck chooser, and half the time both choose their deck there (else the
        chooser is left to the random input, which seldom gets both into the duel window). A
        challenge that does not come about is left to the random input."""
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
        if self.rng.random() < 0.5:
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

    def run_screen(self, screen):
        self.screen = screen
        players = [("alice", 0)] + ([("bob", 1)] if screen in ("lobby", "duel") else [])
        if screen != "training":
            self.ensure_server()
        sides = []
        for name, shown in players:
            display, _, s = self.display(shown)
            home = os.path.join(self.outdir, "%s_%s" % (screen, name))
            binary = "cardwright" if screen == "editor" else "orvalis"
            args = ["--training"] if screen == "training" else []
            events = open(os.path.join(self.outdir, "%s_%s_events.txt" % (screen, name)), "w")
            rng = random.Random("%d-%s-%s" % (self.seed, screen, name))
            sides.append({"name": name, "s": s, "program": Program(self, binary, display, args, home, name),
                          "monkey": Monkey(s, rng, events, HOT_POINTS.get(screen, ()),
                                           duel=screen in ("duel", "training")), "events": events,
                          "there": time.time(), "shot": 0.0, "shots": 0, "looked": 0.0, "digest": None,
                          "changed": time.time(), "since_change": 0})
        for side in sides:
            self.start(side["program"], side["s"], side["name"])
        end = time.time() + self.seconds
        actions = 0
        while time.time() < end:
            if self.server_back is not None and time.time() > self.server_back:
                self.server_again(sides)
            if screen == "duel":
                self.challenge(sides)
            for side in sides:
                program, s, monkey = side["program"], side["s"], side["monkey"]
                if program.ended():
                    monkey.note("program ended (%s)" % program.process.returncode)
                    self.restart(side, "after %d actions" % actions)
                    continue
                now = time.time()
                if now - side["looked"] > 2:
                    side["looked"] = now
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
                    if self.looks(s, screen):
                        side["there"] = now
                    elif now - side["there"] > OFF_SCREEN_SECONDS:
                        monkey.note("walked back")
                        self.restart(side, "walked back")
                        continue
                kind = monkey.step()
                side["since_change"] += kind != "pause"
                actions += 1
                if not self.calm:
                    self.outside(sides, side, kind)
        for side in sides:
            side["program"].stop()
            self.check(side["program"], "at the end of the run")
            side["events"].close()
        print("%s: %d actions in %d s, %d starts" % (screen, actions, self.seconds,
                                                   sum(side["program"].starts for side in sides)), flush=True)

    def close(self):
        x11_walk.stop(self.server)
        for _, xvfb, s in self.displays:
            s.close()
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
        if s not in SCREENS:
            raise SystemExit("no screen %r (%s)" % (s, ", ".join(SCREENS)))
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
