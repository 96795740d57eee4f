#!/usr/bin/env python3
"""The lobby and the deck editor in real windows on an X server, every input through XTest:
the reference server on free loopback ports; alice walks into the lobby and types a chat
line; then the deck editor starts, alice logs in in its dialog, the collection downloads
behind the connections picture, thirty cards go into the deck by double clicks, and the
deck is saved through the house dialog. A picture of each step goes to OUTDIR.

  x11_editor.py BINDIR OUTDIR

BINDIR holds orvalis, cardwright and orvalis-server-test; the installation data is found beside
it (../share/orvalis). Without Xvfb the walk is skipped (exit 77)."""
import os
import subprocess
import sys
import time

# The source tree stays as it is: no bytecode beside the helpers.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_walk  # noqa: E402
from x11_walk import Failed, near, start_server, wait_for, x11, xtst  # noqa: E402

STEP_SECONDS = 30
TOP_TEN = (706, 379)
CHAT_INPUT = (635, 465)
CHAT_LINE = "good luck to all"
GOLD_INK = (255, 215, 50)
FIRST_SLOT = (61, 170)
SAVE_DECK = (318, 581)
# The house dialog (800 x 610, centred): the name edit, War, OK.
HOUSE_NAME, HOUSE_WAR, HOUSE_OK = (671, 502), (583, 150), (672, 540)
SAVED_OK = (499, 338)
DECK = "Walk Deck"


def press(s, keysym, times=1):
    code = x11.XKeysymToKeycode(s.d, x11.XStringToKeysym(keysym.encode()))
    for _ in range(times):
        xtst.XTestFakeKeyEvent(s.d, code, 1, 0)
        xtst.XTestFakeKeyEvent(s.d, code, 0, 0)
        x11.XSync(s.d, 0)
        time.sleep(0.02)


def main():
    bindir, outdir, seed, password = x11_walk.walk_arguments(sys.argv, __doc__)
    display, xvfb = x11_walk.xvfb_or_skip()
    home = os.path.join(outdir, "alice")
    os.makedirs(home)
    server, programs, outputs = None, [], []
    count = [0]
    s = x11_walk.Screen(display)

    def shot(step):
        for p in programs:
            if p.poll() is not None:
                raise Failed("a program ended (%d)" % p.returncode)
        count[0] += 1
        path = os.path.join(outdir, "editor_walk_%02d_%s.png" % (count[0], step))
        print(os.path.basename(path), flush=True)
        return s.shot(path)

    def wait_screen(what, look, seconds=STEP_SECONDS):
        wait_for(what, lambda: s.looks(s.grab(), look), seconds)
        time.sleep(0.5)

    def start(name, args):
        env = dict(os.environ, DISPLAY=display, ORVALIS_HOME=home, ORVALIS_VIDEO="sdl", ORVALIS_WEB_SERVER=web,
                   ORVALIS_SECRETS="memory", ORVALIS_BROWSER="/bin/true",
                   SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
        out = open(os.path.join(outdir, name + "_output.txt"), "w")
        outputs.append(out)
        programs.append(subprocess.Popen([os.path.join(bindir, name)] + args, env=env, stdout=out,
                                         stderr=subprocess.STDOUT))
        return programs[-1]

    try:
        server, web = start_server(bindir, os.path.join(outdir, "server"), seed, outdir)
        # On the way, Top Ten's "Connecting" picture is clicked in its first second, while it
        # shows itself: it closes, and the program goes on. Then the lobby with a chat line
        # typed and not yet sent.
        game = start("orvalis", [])
        x11_walk.walk_to_contents(s, "alice", password, shot, wait_screen)
        s.click(*TOP_TEN)  # the click itself takes 0.45 s
        s.click(400, 300)
        time.sleep(2)
        wait_screen("the contents screen after the picture", x11_walk.CONTENTS_LOOK)
        shot("contents_after_the_picture")
        s.click(*x11_walk.CONTENTS_DUEL)
        wait_screen("the lobby", x11_walk.LOBBY_LOOK)
        shot("lobby")
        s.click(*CHAT_INPUT)
        s.type(CHAT_LINE)
        time.sleep(0.5)
        picture = shot("lobby_chat_typed")
        gold = sum(1 for y in range(440, 460) for x in range(488, 620)
                   if near(s.pixel(picture, x, y), GOLD_INK, 50))
        if gold < 20:
            raise Failed("the typed chat line is not gold on the input (%d pixels)" % gold)
        x11_walk.stop(game)
        programs.remove(game)

        # The deck editor: its login, the download, a deck of thirty, the save.
        start("cardwright", [])
        x11_walk.walk_into_editor(s, "alice", password, shot, wait_screen)
        # Enough cards for all four of the deck's columns.
        for _ in range(75):
            s.double_click(*FIRST_SLOT)
        shot("editor_deck")
        s.click(*SAVE_DECK)
        time.sleep(1)
        shot("editor_house")
        s.click(*HOUSE_WAR)
        s.click(*HOUSE_NAME)
        # The name the deck had ("No description") goes first.
        press(s, "End")
        press(s, "BackSpace", 20)
        s.type(DECK)
        shot("editor_house_named")
        s.click(*HOUSE_OK)
        time.sleep(1)
        shot("editor_saved_box")
        s.click(*SAVED_OK)
        time.sleep(0.7)
        shot("editor_after_save")
        deck = os.path.join(home, "decks", "alice", DECK + ".dck")
        found = [os.path.join(r, f) for r, _, fs in os.walk(home) for f in fs if f.lower() == DECK.lower() + ".dck"]
        if not found:
            raise Failed("no deck file " + deck)
        print("saved " + found[0])
        print("walk done; pictures in " + outdir)
    except Failed as e:
        try:
            shot("failed")
        except Exception:
            pass
        raise SystemExit("editor walk: %s; pictures in %s" % (e, outdir))
    finally:
        for p in programs:
            x11_walk.stop(p)
        x11_walk.stop(server)
        for out in outputs:
            out.close()
        s.close()
        x11_walk.stop(xvfb)


if __name__ == "__main__":
    main()
