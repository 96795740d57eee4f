#!/usr/bin/env python3
"""Two players duel through the server, each game program in a real window on an X server
of its own, every input through XTest: the reference server on free loopback ports; alice
and bob log in by typing, meet in the lobby, alice says hello and bob's chat shows it, alice
challenges bob from the user list, bob accepts in the question, both choose their deck in
the chooser, alice drops a recruit on her castle's bar and sees it pending on the creature
bar before END TURN, bob takes his castle's mana, each moves a group and ends the turn; they
play on until bob can pay for a card of his hand and casts it on his group (through the
targeting box, where a double click on a creature and one on the card show their views over
the box, and a click closes each), and alice's screen shows bob's card when the turn resolves; alice types a
line in the duel's chat and both duel windows show it; they play on until a card of bob's opens
the targeting box again, and he leaves it up while alice concedes by MENU -> Concede -> Yes;
both see the result (bob's picture whole, also seconds after it opened, though his box was up)
and come back into the lobby, then leave by Return and Exit. A picture
of each screen of each program goes to OUTDIR; the players' folders (logs) stay there too.

  x11_duel.py BINDIR OUTDIR

BINDIR holds orvalis and orvalis-server-test; the installation data is found beside it
(../share/orvalis). Without Xvfb the walk is skipped (exit 77)."""
import collections
import os
import re
import shutil
import struct
import subprocess
import sys
import time

# The source tree stays as it is: no bytecode beside the helpers.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_walk  # noqa: E402
from x11_walk import CASTLE, CONCEDE, END_TURN, MENU, NEXT_SQUARE, YES, Failed, area_change  # noqa: E402

DECK = "Road Deck"

# Window points of the lobby, the questions, the deck chooser and the results.
FIRST_USER = (46, 101)       # the user list's first icon: the one who came in last
SECOND_USER = (121, 101)
CHAT_INPUT = (635, 465)
CHALLENGE = (151, 515)
CHALLENGED_YES = (328, 398)  # the two-line question of a challenge
DECK_LINE = (388, 181)       # the chooser's first deck
DECK_OK = (528, 456)
CONCEDED_OK = (499, 339)
FIRST_RECRUIT = (605, 425)   # the castle bar's first recruit button
WARRIOR_SLOT = (600, 546)
PENDING_CELL = (53, 216)     # the creature bar's fifth cell: the castle's group has four
BOARD_EMPTY = (300, 260)     # a point of the board that closes a side panel
# The castle bar's mana boxes of bob's house (his deck's: Mystery and Strife).
MANA_BOXES = {"mystery": (703, 584), "strife": (586, 584)}
HAND = [(288 + 114 * i, 81) for i in range(5)]   # the middles of the hand's five cards
# The targeting box, centred on the window: the card's copy, the first creature of its bar,
# its words "Choose a target" and its Cancel button.
BOX_CARD = (518, 159)
BOX_CREATURE = (381, 135)
BOX_LABEL = (521, 271)
BOX_CANCEL = (517, 495)
# The middle of the box, where a view opened from it shows, and a click closes that view.
BOX_MIDDLE = (400, 300)
RESULT = (400, 300)          # anywhere on the result picture
LOBBY_RETURN = (430, 515)
CONTENTS_EXIT = (692, 538)

ICON = (230, 123, 41)
GOLD = (205, 156, 32)
GREEN = (57, 106, 49)
PARCHMENT = (230, 213, 164)
BOTH_USERS = [(FIRST_USER, ICON), (SECOND_USER, ICON)]
CHALLENGE_ON = [((20, 515), (205, 189, 98))]
QUESTION = [((300, 339), GREEN), ((220, 300), PARCHMENT)]
CHALLENGED = [((300, 398), GREEN), ((220, 300), PARCHMENT)]
CHOOSER = [((480, 456), GREEN), (DECK_LINE, (0, 0, 131))]
END_TURN_ON = [((720, 540), (148, 41, 41))]
END_TURN_OFF = [((720, 540), (74, 16, 16))]
CASTLE_BAR = [((580, 540), (140, 57, 49))]   # the castle bar's warrior slot
MENU_OPEN = [(CONCEDE, (115, 41, 32))]
CONCEDED = [((445, 339), (123, 82, 41)), ((220, 300), PARCHMENT)]
# The result pictures: their skies, and the band that says "Click to continue".
LOST = [((400, 20), (49, 32, 90)), ((400, 575), (24, 24, 16))]
CARD_TEXT_PANEL = (238, 226, 190)   # the text panel of a card's big look
WON = [((400, 20), (74, 115, 197)), ((400, 575), (24, 24, 16))]

STEP_SECONDS = 30
# Long enough for a picture placed anew after its first second to show it.
RESULT_SETTLES = 2.5
BEGAN = time.time()


def write_deck(seed, player, path):
    """A deck of the player's own collection, the cheapest cards first, as the deck editor
    saves it."""
    costs = {}
    with open(os.path.join(seed, "costs.txt")) as f:
        for line in f:
            if line.strip() and not line.startswith("*"):
                card, first, _, house = (int(x) for x in line.split(":"))
                costs[card] = (first, house)
    cards = []
    with open(os.path.join(seed, "collections", player + ".txt")) as f:
        for line in f:
            if line.strip() and not line.startswith("*"):
                card, copies = (int(x) for x in line.split(":"))
                cards += [card] * copies
    cards = sorted(cards, key=lambda c: (costs.get(c, (99, 0))[0], c))[:40]
    house = collections.Counter(costs[c][1] for c in cards if c in costs).most_common(1)[0][0]

    def text(t):
        t = t.encode()
        return (bytes([len(t)]) if len(t) < 0xFF else b"\xff" + struct.pack("<H", len(t))) + t

    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(struct.pack("<i", 10) + text(DECK) + struct.pack("<iii", 0, house, len(cards)) +
                text("".join("%d\t" % c for c in cards)))


class Player:
    def __init__(self, name, peer, display, home, outdir):
        self.name, self.peer, self.home, self.outdir = name, peer, home, outdir
        self.display = display
        self.screen = x11_walk.Screen(display)
        self.program = None
        self.output = None
        self.pictures = []

    def start(self, bindir, web, program="orvalis", **extra_env):
        suppressions = os.path.join(self.outdir, "system_leaks.supp")
        with open(suppressions, "w") as f:
            f.write("".join("leak:%s\n" % lib for lib in x11_walk.SYSTEM_LEAKS))
        lsan = os.environ.get("LSAN_OPTIONS", "")
        # The password stays in the process: no desktop keyring is asked or written.
        env = dict(os.environ, DISPLAY=self.display, ORVALIS_HOME=self.home, ORVALIS_VIDEO="sdl",
                   ORVALIS_WEB_SERVER=web, ORVALIS_SECRETS="memory",
                   SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"),
                   LSAN_OPTIONS=(lsan + ":" if lsan else "") + "suppressions=" + suppressions, **extra_env)
        self.output = open(os.path.join(self.outdir, self.name + "_output.txt"), "w")
        self.program = subprocess.Popen([os.path.join(bindir, program)], env=env, stdout=self.output,
                                        stderr=subprocess.STDOUT)

    def close(self):
        """Ends the program and lets go of the screen."""
        if self.program:
            x11_walk.stop(self.program)
        if self.output:
            self.output.close()
        self.screen.close()

    def alive(self):
        if self.program.poll() is not None:
            raise Failed("%s's program ended (%d); see %s" % (self.name, self.program.returncode, self.output.name))
        return True

    def shot(self, step):
        self.alive()
        path = os.path.join(self.outdir, "%s_%02d_%s.png" % (self.name, len(self.pictures) + 1, step))
        self.pictures.append(path)
        print("%6.1f s  %s" % (time.time() - BEGAN, os.path.basename(path)), flush=True)
        return self.screen.shot(path)

    def shows(self, look):
        self.alive()
        # Window points count from the program's client area, wherever a window manager put it.
        self.screen.follow(self.program.pid)
        return self.screen.looks(self.screen.grab(), look)

    def wait_screen(self, what, look, seconds=STEP_SECONDS):
        x11_walk.wait_for("%s: %s" % (self.name, what), lambda: self.shows(look), seconds)
        self.settle()

    def settle(self, seconds=2.0):
        """Waits until the screen stops changing (an animation may never stop: then no more
        than `seconds`)."""
        end = time.time() + seconds
        last = self.screen.grab()
        while time.time() < end:
            time.sleep(0.15)
            now = self.screen.grab()
            if now == last:
                return
            last = now

    def log(self):
        return x11_walk.log_text(self.home)

    def wait_lobby_again(self, timed_out_before):
        """Waits for the lobby after the duel. A login slower than the program's first attempt
        allows (a busy machine) brings its time-out's box, then its question whether to try
        again: answered OK (Return) and Yes, as a player would."""
        answered = timed_out_before

        def there():
            nonlocal answered
            if self.shows(x11_walk.LOBBY_LOOK):
                return True
            timed_out = len(re.findall(LOBBY_TIMED_OUT, self.log()))
            if timed_out > answered:
                answered = timed_out
                time.sleep(1.0)  # the box opens right after the line
                self.screen.type("\n")
                self.wait_screen("the question whether to try again", QUESTION)
                self.shot("try_again")
                self.screen.click(*YES)
            return False

        x11_walk.wait_for("%s: the lobby again" % self.name, there, 2 * STEP_SECONDS)
        self.settle()

    def wait_log(self, what, pattern, count=1, seconds=STEP_SECONDS):
        x11_walk.wait_for("%s: %s" % (self.name, what),
                          lambda: self.alive() and len(re.findall(pattern, self.log())) >= count, seconds)

    def chat_ink(self):
        """Pixels of the chat display's first line that are not its background."""
        picture = self.screen.grab()
        return sum(1 for y in range(12, 28) for x in range(487, 640)
                   if x11_walk.unlike(self.screen.pixel(picture, x, y), GOLD, 30))


# What the program logs when a login attempt runs out of time.
LOBBY_TIMED_OUT = r"Timed out while connecting to server"

# The duel window's chat: the input line and the pane above it.
DUEL_CHAT_INPUT = (450, 587)
DUEL_CHAT_PANE = (236, 533, 660, 569)


def duel_chat_change(p, before):
    """Pixels of the duel window's chat pane that differ from the earlier picture."""
    now = p.screen.grab()
    left, top, right, bottom = DUEL_CHAT_PANE
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if x11_walk.unlike(p.screen.pixel(now, x, y), p.screen.pixel(before, x, y), 30))


def duel_chat(alice, bob):
    """alice types a line into the duel window's chat input; it shows in both duel windows'
    chat panes, and the game channel carried it once."""
    players = (alice, bob)
    before = [p.screen.grab() for p in players]
    alice.screen.click(*DUEL_CHAT_INPUT)
    alice.screen.type("good game bob\n")
    for p, picture in zip(players, before):
        x11_walk.wait_for(p.name + ": the duel chat line shown",
                          lambda: p.alive() and duel_chat_change(p, picture) >= 40, STEP_SECONDS)
        p.settle()
        p.shot("duel_chat")
    sent = re.findall(r"SendLine sent \d+ chars of: PRIVMSG #g\S+ :G_4_", alice.log())
    if len(sent) != 1:
        raise Failed("alice's duel chat line went %d times" % len(sent))


def joined(name, channel="#Unranked"):
    return r":%s!\S+ JOIN %s" % (re.escape(name), channel)


def recruit_before_end_turn(p):
    """The player opens the own castle's bar and drops its first recruit on the warrior slot:
    before END TURN the creature bar shows the pending recruit in the cell after the members;
    the bar closes again with a click on the board."""
    p.screen.click(*CASTLE)
    p.wait_screen("the castle's bar", CASTLE_BAR)
    before = p.shot("castle_bar")
    p.screen.drag(*FIRST_RECRUIT, *WARRIOR_SLOT)
    p.settle()
    pending = p.shot("recruit_pending")
    if area_change(p.screen, before, pending, PENDING_CELL) < 200:
        raise Failed(p.name + ": the dropped recruit is not shown on the creature bar")
    p.screen.click(*BOARD_EMPTY)
    p.wait_screen("the castle's bar closed", END_TURN_ON)


def take_mana(p, kind):
    """The player opens the own castle's bar and drops its first recruit on the mana box of
    the kind; the bar closes again with a click on the board. True when the log says so."""
    p.screen.click(*CASTLE)
    p.wait_screen("the castle's bar", CASTLE_BAR)
    p.screen.drag(*FIRST_RECRUIT, *MANA_BOXES[kind])
    p.settle()
    p.shot("mana_" + kind)
    p.screen.click(*BOARD_EMPTY)
    p.wait_screen("the castle's bar closed", END_TURN_ON)


def casts(p):
    return len(re.findall(r"Casting [^\n]*: owner playing card", p.log()))


def cast_a_card(p, target):
    """The player drags the cards of the hand one after the other onto the own group at the
    target; a card that can be paid for opens the targeting box, where its copy goes onto the
    group's first creature. True when a card was cast."""
    for card in HAND:
        before = p.screen.grab()
        cast = casts(p)
        p.screen.drag(*card, *target)
        p.settle()
        if area_change(p.screen, before, p.screen.grab(), BOX_LABEL) < 200:
            continue   # refused: not enough mana, or no target for it there
        p.shot("targeting_box")
        views_over_the_box(p)
        p.screen.drag(*BOX_CARD, *BOX_CREATURE)
        p.settle()
        if casts(p) > cast:
            p.wait_screen("the targeting box closed", END_TURN_ON)
            p.shot("card_cast")
            return True
        p.screen.click(*BOX_CANCEL)
        p.wait_screen("the targeting box closed", END_TURN_ON)
    return False


def box_left_open(alice, bob, turn):
    """Turns are played until one of bob's cards opens the targeting box again, on his castle
    or on his group beside it; the box is left up. The next turn's number."""
    for kind in ("mystery", "strife", "mystery", "strife"):
        take_mana(bob, kind)
        for target in (CASTLE, NEXT_SQUARE):
            for card in HAND:
                before = bob.screen.grab()
                bob.screen.drag(*card, *target)
                bob.settle()
                if area_change(bob.screen, before, bob.screen.grab(), BOX_LABEL) >= 200:
                    bob.shot("targeting_box_left_open")
                    return turn
        for p in (alice, bob):
            p.screen.click(*END_TURN)
        for p in (alice, bob):
            p.wait_log("turn %d played" % turn, r"COMPLETED spells, moves, and combat +for turn %d" % turn)
            p.wait_screen("END TURN open for the next turn", END_TURN_ON)
            p.settle()
        turn += 1
    raise Failed("bob opened no targeting box again")


def views_over_the_box(p):
    """While the targeting box is up, a double click on a creature of its bar shows that
    creature's detail view over the box at once, and one on the box's card the card's
    information panel; a click closes each, and the box is there again as it was."""
    box = p.screen.grab()

    def shown(what):
        x11_walk.wait_for(p.name + ": the " + what + " over the targeting box",
                          lambda: p.alive() and area_change(p.screen, box, p.screen.grab(), BOX_MIDDLE) >= 1500, 5)
        p.settle()
        p.shot(what.replace(" ", "_"))

    def closed(what):
        p.screen.click(*BOX_MIDDLE)
        x11_walk.wait_for(p.name + ": the targeting box again after the " + what,
                          lambda: p.alive() and area_change(p.screen, box, p.screen.grab(), BOX_MIDDLE) < 50, 5)

    p.screen.double_click(*BOX_CREATURE)
    shown("creature view")
    closed("creature view")
    p.screen.double_click(*BOX_CARD)
    shown("information panel")
    if card_panel_ink(p) < 1500:
        raise Failed(p.name + ": the information panel does not show the card's big look")
    closed("information panel")


def card_panel_ink(p):
    """Pixels (of every third row and column) in the colour of a big card's text panel."""
    picture = p.screen.grab()
    return sum(1 for y in range(0, 600, 3) for x in range(0, 800, 3)
               if x11_walk.near(p.screen.pixel(picture, x, y), CARD_TEXT_PANEL, 12))


def opponents_card_shown(p):
    """The turn resolves on the player's computer with the opponent's card: shown in the big
    look until the player lets it go (Escape)."""
    x11_walk.wait_for(p.name + ": the opponent's card shown at resolution",
                      lambda: p.alive() and card_panel_ink(p) >= 1500, STEP_SECONDS)
    p.settle()
    p.shot("opponents_card")
    if not p.shows(END_TURN_OFF):
        raise Failed(p.name + ": the turn went on under the opponent's card")
    p.screen.type("\x1b")


def challenge(alice, bob):
    """alice, who came into the lobby first, challenges bob from her user list; bob accepts."""
    alice.screen.click(*FIRST_USER)
    alice.wait_screen("the challenge button for the selected user", CHALLENGE_ON)
    alice.shot("bob_selected")
    alice.screen.click(*CHALLENGE)
    alice.wait_screen("the question whether to challenge", QUESTION)
    alice.shot("challenge_question")
    alice.screen.click(*YES)
    alice.wait_log("the challenge sent to bob", r"PRIVMSG #Unranked :CHAL_bob\b")
    bob.wait_screen("the challenge question", CHALLENGED)
    bob.shot("challenged")
    bob.screen.click(*CHALLENGED_YES)


def walk(alice, bob, password):
    players = (alice, bob)
    # One after the other: alice is in the lobby before bob comes, so bob is the first icon
    # of her user list.
    for p in players:
        x11_walk.walk_into_lobby(p.screen, p.name, password, p.shot, p.wait_screen)
        p.wait_log("the own entry into the lobby", joined(p.name))
    for p in players:
        p.wait_screen("both players in the user list", BOTH_USERS)
        p.shot("lobby_both")

    alice.screen.click(*CHAT_INPUT)
    alice.screen.type("hello bob\n")
    bob.wait_log("alice's chat line", r"PRIVMSG #Unranked :CHAT_hello_bob")
    for p in players:
        x11_walk.wait_for(p.name + ": the chat line shown", lambda: p.alive() and p.chat_ink() >= 40, STEP_SECONDS)
        p.settle()
        p.shot("chat")

    challenge(alice, bob)
    for p in players:
        p.wait_screen("the deck chooser", CHOOSER)
        p.shot("deck_chooser")
        p.screen.click(*DECK_LINE)
        p.screen.click(*DECK_OK)
    for p in players:
        p.wait_screen("the duel window", END_TURN_ON)
        # The peer is in the duel once its greeting has come.
        p.wait_log("the peer in the duel", r":%s!\S+ PRIVMSG #\S+ :G_\d+_\d+__Connected\+to\+%s" % (p.peer, p.peer))
        p.settle()
    recruit_before_end_turn(alice)
    # bob takes a mana of his castle: a card of one Mystery may be paid for at once.
    take_mana(bob, "mystery")
    cast = cast_a_card(bob, CASTLE)
    starts = [p.shot("duel") for p in players]

    # Each moves its castle's group a square and ends the turn.
    for p, start in zip(players, starts):
        p.screen.drag(*CASTLE, *NEXT_SQUARE)
        ordered = p.shot("move_ordered")
        # The order's arrow starts on the castle's square under the group's picture: only its
        # head shows beside the group (some 160 pixels).
        if area_change(p.screen, start, ordered, CASTLE) < 100:
            raise Failed(p.name + ": the drag left no mark on the board")
        p.screen.click(*END_TURN)
        if p is alice:
            # Shut until bob's orders have come as well.
            p.wait_screen("END TURN shut until the turn is played", END_TURN_OFF)
            p.shot("turn_ended")
    if cast:
        opponents_card_shown(alice)
    for p, start in zip(players, starts):
        p.wait_log("the first turn played", r"COMPLETED spells, moves, and combat +for turn 0")
        p.wait_screen("END TURN open for the next turn", END_TURN_ON)
        x11_walk.wait_for(p.name + ": the group on its new square",
                          lambda: p.alive() and area_change(p.screen, start, p.screen.grab(),
                                                            (NEXT_SQUARE[0], NEXT_SQUARE[1] - 20)) >= 200,
                          STEP_SECONDS)
        p.settle()
        p.shot("turn_played")

    # Play on until bob casts: his castle offers its next recruit every second turn, and with
    # it the mana of the other kind, which pays for any of his cheapest cards.
    turn = 1
    while not cast:
        if turn > 3:
            raise Failed("bob cast no card in %d turns" % turn)
        if turn == 2:
            take_mana(bob, "strife")
            cast = cast_a_card(bob, NEXT_SQUARE)
        for p in players:
            p.screen.click(*END_TURN)
        if cast:
            opponents_card_shown(alice)
        for p in players:
            p.wait_log("turn %d played" % turn, r"COMPLETED spells, moves, and combat +for turn %d" % turn)
            p.wait_screen("END TURN open for the next turn", END_TURN_ON)
        turn += 1
    for p in players:
        p.settle()
        p.shot("card_played")

    duel_chat(alice, bob)

    # bob opens the targeting box again and leaves it up while alice concedes.
    turn = box_left_open(alice, bob, turn)

    alice.screen.click(*MENU)
    alice.wait_screen("the menu", MENU_OPEN)
    alice.shot("menu")
    alice.screen.click(*CONCEDE)
    alice.wait_screen("the question whether to concede", QUESTION)
    alice.shot("concede_question")
    alice.screen.click(*YES)
    alice.wait_screen("the lost duel's picture", LOST)
    alice.shot("lost")
    bob.wait_screen("the word that alice has conceded", CONCEDED)
    bob.shot("alice_conceded")
    bob.screen.click(*CONCEDED_OK)
    bob.wait_screen("the won duel's picture", WON)
    bob.shot("won")
    # The picture stays whole where it opened, whatever box was up when the duel ended.
    time.sleep(RESULT_SETTLES)
    bob.shot("won_later")
    if not bob.shows(WON):
        raise Failed("bob: the won duel's picture moved off the window after it opened")
    alice.wait_log("the lost duel", r"Local player has lost")
    bob.wait_log("the won duel", r"Local player has won")

    timed_out = {p.name: len(re.findall(LOBBY_TIMED_OUT, p.log())) for p in players}
    for p in players:
        p.screen.click(*RESULT)
    for p in players:
        p.wait_lobby_again(timed_out[p.name])
        p.wait_log("the entry into the lobby again", joined(p.name), count=2)
    for p in players:
        p.wait_screen("both players in the user list again", BOTH_USERS)
        p.shot("lobby_again")

    for p in players:
        p.screen.click(*LOBBY_RETURN)
        p.wait_screen("the contents screen again", x11_walk.CONTENTS_LOOK)
        p.screen.click(*CONTENTS_EXIT)
    for p in players:
        try:
            p.program.wait(15)
        except subprocess.TimeoutExpired:
            raise Failed(p.name + ": Exit did not end the program")
        if p.program.returncode != 0:
            raise Failed("%s's program ended with %d" % (p.name, p.program.returncode))


def last_pictures(players):
    """After a failure: a last picture of each player's screen, and where its files are."""
    for p in players:
        try:
            p.shot("failed")
        except Exception:
            pass
        print("%s: pictures %s; log folder %s; output %s" %
              (p.name, " ".join(os.path.basename(x) for x in p.pictures), p.home, p.output.name if p.output else "-"))


def check_files(p, password):
    """No glitch in the logs, and the password in no file of the player's folder."""
    if "GLITCH" in p.log():
        raise Failed(p.name + "'s log holds a GLITCH line")
    for folder, _, names in os.walk(p.home):
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                if password.encode() in f.read():
                    raise Failed("%s's file %s holds the password" % (p.name, os.path.join(folder, name)))


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    bindir, outdir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(outdir, ignore_errors=True)
    os.makedirs(outdir)
    seed = os.path.join(bindir, "..", "share", "orvalis", "server")
    with open(os.path.join(seed, "demo_password.txt")) as f:
        password = next(line.strip() for line in f if line.strip() and not line.startswith("*"))

    xvfbs, players, server = [], [], None
    try:
        for _ in range(2):
            xvfbs.append(x11_walk.xvfb_or_skip())
        server, web = x11_walk.start_server(bindir, os.path.join(outdir, "server"), seed, outdir,
                                            ["--challenge-seconds", "60"])
        for (name, peer), (display, _) in zip((("alice", "bob"), ("bob", "alice")), xvfbs):
            home = os.path.join(outdir, name)
            write_deck(seed, name, os.path.join(home, "Decks", name, DECK + ".dck"))
            players.append(Player(name, peer, display, home, outdir))
        for p in players:
            p.start(bindir, web)
        walk(*players, password)
        for p in players:
            check_files(p, password)
        server.terminate()
        try:
            server.wait(15)
        except subprocess.TimeoutExpired:
            raise Failed("the server did not end on SIGTERM")
        server_output = os.path.join(outdir, "server_output.txt")
        if server.returncode != 0:
            raise Failed("the server ended with %d; see %s" % (server.returncode, server_output))
        with open(server_output) as f:
            if not re.search(r"duel \d+ won \(bob\)", f.read()):
                raise Failed("the server did not record bob's win; see " + server_output)
        print("x11 duel walk done in %.1f s; pictures and logs in %s" % (time.time() - BEGAN, outdir))
    except Exception as e:
        what = str(e) if isinstance(e, Failed) else "%s: %s" % (type(e).__name__, e)
        print("x11 duel walk FAILED after %.1f s at: %s" % (time.time() - BEGAN, what))
        last_pictures(players)
        print("pictures and logs stay in " + outdir)
        sys.exit(1)
    finally:
        for p in players:
            p.close()
        x11_walk.stop(server)
        for _, proc in xvfbs:
            x11_walk.stop(proc)


if __name__ == "__main__":
    main()
