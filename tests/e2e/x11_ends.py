#!/usr/bin/env python3
"""How the programs end from outside, in real windows on X servers:

- the desktop asks the deck editor to close three times over, while a deck is unsaved: it
  asks once whether to save; after Cancel it goes on and asks no more, until the desktop asks
  again, and No then ends it;
- the X server goes away under both programs, logged in on the same player's folder: each
  says so in one line and ends within seconds with the status of a display that is not there
  (3), and every file it kept in the folder is as it was.

  x11_ends.py BINDIR OUTDIR

Pictures of each step and the programs' folders go to OUTDIR. Without Xvfb the walk is
skipped (exit 77)."""
import hashlib
import os
import subprocess
import sys
import time

# The source tree stays as it is: no bytecode beside the helpers.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_duel  # noqa: E402
import x11_editor  # noqa: E402
import x11_walk  # noqa: E402
from x11_walk import Failed, wait_for  # noqa: E402

STEP_SECONDS = 30
# The deck editor's question whether to save the deck (a standard box, centred): its grey
# face and its No.
SAVE_QUESTION = [((258, 336), (192, 192, 192)), ((250, 262), (0, 0, 128))]
SAVE_QUESTION_NO = (399, 320)
# Without a display the programs end with this status (the README's).
NO_DISPLAY = 3
# A display that goes away ends each program within a second; the rest is a busy machine's.
END_SECONDS = 5


def close_requests(bindir, outdir, web, password, display):
    """Three close requests while the deck is unsaved are one question; No ends the editor."""
    folder = os.path.join(outdir, "close")
    os.makedirs(folder)
    p = x11_duel.Player("alice", "", display, os.path.join(folder, "alice"), folder)
    try:
        p.start(bindir, web, program="cardwright")
        x11_walk.walk_into_editor(p.screen, "alice", password, p.shot, p.wait_screen)
        p.screen.double_click(*x11_editor.FIRST_SLOT)
        p.settle()
        p.shot("deck_changed")
        for _ in range(3):
            if p.screen.close_request(p.program.pid) != 1:
                raise Failed("the deck editor's window was not found to ask")
            time.sleep(0.1)
        p.wait_screen("the question whether to save", SAVE_QUESTION)
        p.shot("save_question")
        p.screen.type("\x1b")
        wait_for("the question answered", lambda: not p.shows(SAVE_QUESTION), STEP_SECONDS)
        time.sleep(3)
        p.shot("after_cancel")
        if p.shows(SAVE_QUESTION):
            raise Failed("the question came again after Cancel")
        if not p.shows(x11_walk.EDITOR_LOOK):
            raise Failed("the deck editor is not shown after Cancel")
        p.screen.close_request(p.program.pid)
        p.wait_screen("the question whether to save, asked again", SAVE_QUESTION)
        p.screen.click(*SAVE_QUESTION_NO)
        try:
            status = p.program.wait(STEP_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failed("No did not end the deck editor")
        if status != 0:
            raise Failed("the deck editor ended with %d after No" % status)
    except Failed:
        x11_duel.last_pictures([p])
        raise
    finally:
        p.close()


def kept_files(home):
    """What each file of the folder holds: its digest; the logs, which only grow, by size."""
    kept = {}
    for root, _, names in os.walk(home):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                data = f.read()
            kept[path] = len(data) if "_log" in name else hashlib.sha256(data).hexdigest()
    return kept


def display_gone(bindir, outdir, web, password):
    """The X servers stop under the game program and the deck editor of one player, each on
    a display of its own."""
    folder = os.path.join(outdir, "gone")
    os.makedirs(folder)
    home = os.path.join(folder, "alice")
    x11_duel.write_deck(os.path.join(bindir, "..", "share", "orvalis", "server"), "alice",
                        os.path.join(home, "Decks", "alice", x11_duel.DECK + ".dck"))
    xvfbs, players = [], []
    try:
        for name, program in (("alice", "orvalis"), ("alice_editor", "cardwright")):
            started = x11_walk.start_xvfb()
            if not started:
                raise Failed("a second Xvfb does not start")
            xvfbs.append(started[1])
            p = x11_duel.Player(name, "", started[0], home, folder)
            players.append(p)
            p.start(bindir, web, program=program)
        game, editor = players
        x11_walk.walk_to_contents(game.screen, "alice", password, game.shot, game.wait_screen)
        x11_walk.walk_into_editor(editor.screen, "alice", password, editor.shot, editor.wait_screen)
        time.sleep(1)
        before = kept_files(home)
        # Their screens are not touched again: this process's own connections break too.
        for xvfb in xvfbs:
            x11_walk.stop(xvfb)
        stopped = time.time()
        for p in players:
            try:
                status = p.program.wait(END_SECONDS)
            except subprocess.TimeoutExpired:
                raise Failed("%s: still running %d s after its display went" % (p.name, END_SECONDS))
            print("%s ended with %d %.2f s after its display went" % (p.name, status, time.time() - stopped))
            if status != NO_DISPLAY:
                raise Failed("%s ended with %d, not %d" % (p.name, status, NO_DISPLAY))
            p.output.flush()
            with open(p.output.name, errors="replace") as f:
                said = [line for line in f if "went away" in line]
            if len(said) != 1:
                raise Failed("%s said %d times that its display went away" % (p.name, len(said)))
        after = kept_files(home)
        for path, what in before.items():
            if path not in after:
                raise Failed("%s is gone" % path)
            if isinstance(what, int) and after[path] < what or isinstance(what, str) and after[path] != what:
                raise Failed("%s changed when the display went" % path)
    finally:
        for p in players:
            if p.program.poll() is None:
                x11_walk.stop(p.program)
            p.output.close()
        for xvfb in xvfbs:
            x11_walk.stop(xvfb)


def main():
    bindir, outdir, seed, password = x11_walk.walk_arguments(sys.argv, __doc__)
    display, xvfb = x11_walk.xvfb_or_skip()
    server = None
    try:
        server, web = x11_walk.start_server(bindir, os.path.join(outdir, "server"), seed, outdir)
        close_requests(bindir, outdir, web, password, display)
        display_gone(bindir, outdir, web, password)
        print("ends walk done; pictures in " + outdir)
    except Failed as e:
        raise SystemExit("ends walk: %s; pictures in %s" % (e, outdir))
    finally:
        x11_walk.stop(server)
        x11_walk.stop(xvfb)


if __name__ == "__main__":
    main()
