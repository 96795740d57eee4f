#!/usr/bin/env python3
"""Boxes that open by themselves while a dialog waits for the player, in real windows on X
servers, every input through XTest. A box over a dialog holds the program until it is
answered, so it must stay in sight and take the keys, wherever the player clicks.

The deck editor, on a desktop with a window manager (openbox), in its window with a title bar:
alice asks for Help (the browser program fails late), and its "Connecting"
picture shows over the editor; in Delete a Deck she asks for its Help, whose picture shows over
the dialog while Escape still closes the dialog; then she opens Load Deck. The browsers' two
boxes open over "Edit a Deck", one over the other, each in the program's own look. A click on
the dialog beside them leaves the boxes on top; Return answers each, and the dialog's Cancel
closes the dialog.

The game program: alice asks for the lobby's Help (the browser program fails late), then
challenges bob; in the deck chooser bob asks for its Help, whose "Connecting" picture shows
over the chooser; while both choose their deck the browser's box opens over alice's deck
chooser, and later the game server stops and "Lost the connection to the game server." opens
over it. Each time a click on the chooser beside the box leaves the box on top and Return
answers it; after the second, with the server back, alice is in the lobby again.

  x11_boxes.py BINDIR OUTDIR

Pictures of each step and the programs' folders go to OUTDIR. Without Xvfb or openbox the
walk is skipped (exit 77)."""
import os
import shutil
import subprocess
import sys
import time

# The source tree stays as it is: no bytecode beside the helpers.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_duel  # noqa: E402
import x11_walk  # noqa: E402
from x11_walk import Failed, wait_for  # noqa: E402

STEP_SECONDS = 30
# The deck editor (see x11_editor.py): its Help and Load Deck, and "Edit a Deck" with its
# title above where the box opens and its Cancel below.
EDITOR_HELP, EDITOR_LOAD_DECK = (606, 579), (191, 581)
EDIT_A_DECK_TITLE, EDIT_A_DECK_CANCEL = (390, 142), (400, 456)
EDIT_A_DECK = [((180, 120), (238, 222, 180)), ((500, 448), (57, 106, 49))]
# Delete a Deck: its button in the editor, and its Help where the chooser has its own.
EDITOR_DELETE_DECK = (444, 581)
DELETE_A_DECK = [((180, 120), (238, 222, 180)), ((500, 448), (150, 40, 40))]
# The game's box, of either size, over either dialog: its parchment where both dialogs show
# a white list.
BOX = [((220, 250), (230, 210, 160)), ((220, 300), (230, 210, 160))]
# Where the standard box, smaller, would show its grey face over the game's box.
BOX_FACE = [((400, 260), (230, 210, 160))]
# The standard box's grey face, at either point of BOX.
GREY_BOX = [[(point, (197, 197, 197))] for point, _ in BOX]
# The lobby's Help, and a point of the deck chooser above where the box opens.
LOBBY_HELP = (369, 514)
CHOOSER_ABOVE_BOX = (388, 150)
CHOOSER_HELP = (270, 456)
# The "Connecting" picture, centred on the window: its dark face where the chooser has its list.
CONNECTING = [((270, 230), (41, 41, 74)), ((260, 300), (32, 32, 65))]


class Opener:
    """A browser program that fails late: it waits until it is let go, then ends with 1."""

    def __init__(self, outdir):
        self.go = os.path.join(outdir, "browser_may_fail")
        self.path = os.path.join(outdir, "browser")
        with open(self.path, "w") as f:
            f.write("#!/bin/sh\ni=0\nwhile [ ! -e '%s' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
                    "exit 1\n" % self.go)
        os.chmod(self.path, 0o755)

    def hold(self):
        if os.path.exists(self.go):
            os.remove(self.go)

    def fail(self):
        open(self.go, "w").close()


def grey_box(p):
    return any(p.shows(look) for look in GREY_BOX)


def box_holds(p, what, beside, boxes=1):
    """The box is up over a dialog: a click on the dialog beside it leaves it on top, and Return
    answers it. Boxes stacked over each other each have the program's own look."""
    # A box in either look: one in the wrong look fails below, named for its face.
    wait_for("%s: %s" % (p.name, what), lambda: p.shows(BOX) or grey_box(p), STEP_SECONDS)
    p.settle()
    p.shot("box")
    p.screen.click(*beside)
    time.sleep(1)
    p.shot("box_after_a_click_beside_it")
    if not p.shows(BOX) and not grey_box(p):
        raise Failed("%s: a click beside the box hid it" % p.name)
    for n in range(1, boxes + 1):
        if grey_box(p):
            raise Failed("%s: box %d of %d is the standard grey box, not the program's own" % (p.name, n, boxes))
        if not p.shows(BOX_FACE):
            raise Failed("%s: box %d of %d is not in the program's own look" % (p.name, n, boxes))
        p.screen.type("\n")
        if n < boxes:
            time.sleep(1)
            p.shot("box_%d_answered" % n)
    wait_for(p.name + ": the box answered", lambda: not p.shows(BOX), STEP_SECONDS)
    p.settle()


def editor(bindir, outdir, seed, web, password, display, opener):
    folder = os.path.join(outdir, "editor")
    os.makedirs(folder)
    p = x11_duel.Player("alice", "", display, os.path.join(folder, "alice"), folder)
    # On a desktop with a window manager, which gives the deck editor's window its title bar.
    wm = x11_walk.start_window_manager(p.screen)
    try:
        p.start(bindir, web, ORVALIS_BROWSER=opener.path, program="cardwright")
        x11_walk.walk_into_editor(p.screen, "alice", password, p.shot, p.wait_screen)
        opener.hold()
        p.screen.click(*EDITOR_HELP)
        # The picture shows while the click is handled; 2 s leave a busy machine its margin.
        p.wait_screen("the Connecting picture over the deck editor", CONNECTING, 2)
        p.shot("connecting_over_the_editor")
        wait_for("the picture gone by itself", lambda: not p.shows(CONNECTING), 5)
        p.screen.click(*EDITOR_DELETE_DECK)
        p.wait_screen("Delete a Deck", DELETE_A_DECK)
        p.screen.click(*CHOOSER_HELP)
        p.wait_screen("the Connecting picture over Delete a Deck", CONNECTING, 2)
        p.shot("connecting_over_delete_a_deck")
        p.screen.type("\x1b")
        wait_for("Escape closing Delete a Deck under the picture", lambda: not p.shows(DELETE_A_DECK[1:]), 5)
        wait_for("the picture gone by itself", lambda: not p.shows(CONNECTING), 5)
        p.screen.click(*EDITOR_LOAD_DECK)
        p.wait_screen("Edit a Deck", EDIT_A_DECK)
        p.shot("edit_a_deck")
        opener.fail()
        box_holds(p, "the browser's boxes over Edit a Deck", EDIT_A_DECK_TITLE, boxes=2)
        if not p.shows(EDIT_A_DECK):
            raise Failed("Edit a Deck went with the box")
        p.screen.click(*EDIT_A_DECK_CANCEL)
        p.wait_screen("the deck editor again", x11_walk.EDITOR_LOOK)
        wait_for("Edit a Deck closed", lambda: not p.shows(EDIT_A_DECK), STEP_SECONDS)
        p.shot("editor_again")
    except Failed:
        x11_duel.last_pictures([p])
        raise
    finally:
        p.close()
        x11_walk.stop(wm)


def duel(bindir, outdir, seed, password, displays, opener):
    data = os.path.join(outdir, "server")
    ports = x11_walk.free_ports(3)
    extra = ["--challenge-seconds", "60"]
    server, web = x11_walk.start_server(bindir, data, seed, outdir, extra, ports)
    players = []
    try:
        for (name, peer), display in zip((("alice", "bob"), ("bob", "alice")), displays):
            home = os.path.join(outdir, name)
            x11_duel.write_deck(seed, name, os.path.join(home, "Decks", name, x11_duel.DECK + ".dck"))
            players.append(x11_duel.Player(name, peer, display, home, outdir))
        for p in players:
            p.start(bindir, web, ORVALIS_BROWSER=opener.path)
        alice, bob = players
        for p in players:
            x11_walk.walk_into_lobby(p.screen, p.name, password, p.shot, p.wait_screen)
            p.wait_log("the own entry into the lobby", x11_duel.joined(p.name))
        alice.wait_screen("both players in the user list", x11_duel.BOTH_USERS)
        opener.hold()
        alice.screen.click(*LOBBY_HELP)
        time.sleep(3.5)  # the "Connecting" picture goes by itself
        alice.shot("lobby_after_help")
        x11_duel.challenge(alice, bob)
        for p in players:
            p.wait_screen("the deck chooser", x11_duel.CHOOSER)
            p.shot("deck_chooser")
        bob.screen.click(*CHOOSER_HELP)
        bob.wait_screen("the Connecting picture over the deck chooser", CONNECTING, 5)
        bob.shot("connecting_over_the_chooser")

        opener.fail()
        box_holds(alice, "the browser's box over the deck chooser", CHOOSER_ABOVE_BOX)
        box_holds(bob, "the browser's box over bob's deck chooser", CHOOSER_ABOVE_BOX)
        if not alice.shows(x11_duel.CHOOSER):
            raise Failed("the deck chooser went with the box")
        alice.shot("chooser_again")

        x11_walk.stop(server)
        server = None
        alice.wait_screen("the lost game server's box", BOX)
        server, _ = x11_walk.start_server(bindir, data, seed, outdir, extra, ports)
        box_holds(alice, "the lost game server's box over the deck chooser", CHOOSER_ABOVE_BOX)
        alice.wait_lobby_again(0)
        alice.shot("lobby_again")
    except Failed:
        x11_duel.last_pictures(players)
        raise
    finally:
        for p in players:
            p.close()
        x11_walk.stop(server)


def main():
    bindir, outdir, seed, password = x11_walk.walk_arguments(sys.argv, __doc__)
    xvfbs = []
    try:
        for _ in range(2):
            xvfbs.append(x11_walk.xvfb_or_skip())
        opener = Opener(outdir)
        server, web = x11_walk.start_server(bindir, os.path.join(outdir, "editor_server"), seed, outdir)
        try:
            editor(bindir, outdir, seed, web, password, xvfbs[0][0], opener)
        finally:
            x11_walk.stop(server)
        duel(bindir, outdir, seed, password, [d for d, _ in xvfbs], opener)
        print("boxes walk done; pictures in " + outdir)
    except Failed as e:
        raise SystemExit("boxes walk: %s; pictures in %s" % (e, outdir))
    finally:
        for _, proc in xvfbs:
            x11_walk.stop(proc)


if __name__ == "__main__":
    main()
