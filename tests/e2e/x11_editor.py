#!/usr/bin/env python3
"""The lobby and the deck editor in real windows on a desktop with a window manager
(openbox) on an X server, every input through XTest: the reference server on free loopback
ports; alice walks into the lobby and types a chat line; then the deck editor starts, alice
logs in in its dialog (name, Tab, password, Tab, Return), the collection downloads behind
the connections picture, thirty cards go into the deck by double clicks, and the deck is
saved through the house dialog. On the way, what the desktop does with the windows: the game
program's has no title bar; the deck editor's has one, "Orvalis Cardwright", whose close asks
about the changed deck and whose minimise and restore work; once the deck is saved, the
close ends the program; F12 and a restore from the taskbar bring it back framed. Under another
window manager with a taskbar (icewm), F12 and a restore twice bring the deck editor back
framed, painted and answering, and its close still asks about the changed deck; asked to end
while on the taskbar, it comes back with its question, and No ends it. Then, on an
800 x 600 desktop, neither program's window has a title bar, and under icewm the deck editor
lies at the corner above the taskbar, its buttons on the screen. A picture of each step goes
to OUTDIR.

  x11_editor.py BINDIR OUTDIR

BINDIR holds orvalis, cardwright and orvalis-server-test; the installation data is found beside
it (../share/orvalis). Without Xvfb, openbox or icewm the walk is skipped (exit 77)."""
import os
import signal
import subprocess
import sys
import time

# The source tree stays as it is: no bytecode beside the helpers.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_walk  # noqa: E402
from x11_desktop import ICONIC, NORMAL  # noqa: E402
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
# The house dialog: its parchment left of the houses, the green of Nature. The box that says the
# deck is saved: its parchment either side of its text.
HOUSE_LOOK = [((20, 300), (222, 205, 156)), ((460, 140), (65, 139, 82))]
SAVED_LOOK = [((330, 250), (205, 172, 106)), ((480, 250), (205, 172, 106))]
DECK = "Walk Deck"
# The standard box's grey face, in the question that the close asks over the deck editor
# (centred on its window): left of its buttons, below its text.
QUESTION_LOOK = [((250, 320), (195, 195, 195)), ((540, 320), (195, 195, 195))]
QUESTION_NO = (399, 320)


def frame(s, window):
    """The window manager's frame around a window: [left, right, top, bottom]."""
    return s.properties(window, "_NET_FRAME_EXTENTS", 4)


def press(s, keysym, times=1):
    code = x11.XKeysymToKeycode(s.d, x11.XStringToKeysym(keysym.encode()))
    for _ in range(times):
        xtst.XTestFakeKeyEvent(s.d, code, 1, 0)
        xtst.XTestFakeKeyEvent(s.d, code, 0, 0)
        x11.XSync(s.d, 0)
        time.sleep(0.02)


def deck_files(home):
    return sorted(os.path.join(r, f) for r, _, fs in os.walk(home) for f in fs if f.endswith(".dck"))


def main():
    bindir, outdir, seed, password = x11_walk.walk_arguments(sys.argv, __doc__)
    display, xvfb = x11_walk.xvfb_or_skip()
    home = os.path.join(outdir, "alice")
    os.makedirs(home)
    server, programs, outputs, wms, xvfbs = None, [], [], [], []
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
        # The window manager frames the deck editor's window once its main window shows, and
        # moves it on its way back from the taskbar: where its client area is, is looked up
        # each time, and the walk goes on once the window stays in one place.
        places = []

        def shows():
            if s.follow(programs[-1].pid) is None:
                return False
            places.append((s.ox, s.oy))
            return places[-2:] == [places[-1]] * 2 and s.looks(s.grab(), look)
        wait_for(what, shows, seconds)
        time.sleep(0.5)

    def f12_and_restore(window, step):
        """F12 sends the deck editor to the taskbar; the taskbar's restore brings it back with its
        title bar, painted."""
        press(s, "F12")
        wait_for("the deck editor minimised by F12", lambda: s.property(window, "WM_STATE") == ICONIC, STEP_SECONDS)
        s.ask_window_manager(window, "_NET_ACTIVE_WINDOW", 2)
        wait_for("the deck editor restored after F12", lambda: s.property(window, "WM_STATE") == NORMAL, STEP_SECONDS)
        wait_for("the deck editor's title bar after F12", lambda: (frame(s, window) + [0, 0, 0])[2] > 0, STEP_SECONDS)
        wait_screen("the deck editor shown after F12", x11_walk.EDITOR_LOOK)
        shot(step)

    def ended(program, how):
        """The program ends, with status 0, on `how`."""
        try:
            program.wait(STEP_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failed("%s did not end the deck editor" % how)
        if program.returncode != 0:
            raise Failed("the deck editor ended with %d on %s" % (program.returncode, how))
        programs.remove(program)

    def start(name, args):
        env = dict(os.environ, DISPLAY=s.name, ORVALIS_HOME=home, ORVALIS_VIDEO="sdl", ORVALIS_WEB_SERVER=web,
                   ORVALIS_SECRETS="memory", ORVALIS_BROWSER="/bin/true",
                   SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
        out = open(os.path.join(outdir, name + "_output.txt"), "w")
        outputs.append(out)
        programs.append(subprocess.Popen([os.path.join(bindir, name)] + args, env=env, stdout=out,
                                         stderr=subprocess.STDOUT))
        return programs[-1]

    try:
        wms.append(x11_walk.start_window_manager(s))
        server, web = start_server(bindir, os.path.join(outdir, "server"), seed, outdir)
        # On the way, Top Ten's "Connecting" picture is clicked in its first second, while it
        # shows itself: it closes, and the program goes on. Then the lobby with a chat line
        # typed and not yet sent.
        game = start("orvalis", [])
        x11_walk.walk_to_contents(s, "alice", password, shot, wait_screen)
        wait_for("the game program's window managed without a title bar",
                 lambda: frame(s, s.follow(game.pid)) == [0, 0, 0, 0], STEP_SECONDS)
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

        # The deck editor: its login, the download, its title bar, a deck of thirty, the
        # desktop's close and minimise, the save.
        editor = start("cardwright", [])
        x11_walk.walk_into_editor(s, "alice", password, shot, wait_screen)
        window = s.follow(editor.pid)
        wait_for("the deck editor's title bar", lambda: (frame(s, window) + [0, 0, 0])[2] > 0, STEP_SECONDS)
        if s.title(window) != "Orvalis Cardwright":
            raise Failed("the deck editor's title bar reads %r" % s.title(window))
        wait_screen("the deck editor in its frame", x11_walk.EDITOR_LOOK)
        # Enough cards for all four of the deck's columns.
        for _ in range(75):
            s.double_click(*FIRST_SLOT)
        shot("editor_deck")
        s.ask_window_manager(window, "_NET_CLOSE_WINDOW")  # the title bar's close
        wait_screen("the question of the title bar's close", QUESTION_LOOK)
        shot("editor_close_question")
        press(s, "Escape")
        wait_for("the question answered", lambda: not s.looks(s.grab(), QUESTION_LOOK), STEP_SECONDS)
        s.ask_window_manager(window, "WM_CHANGE_STATE", ICONIC)  # the title bar's minimise
        wait_for("the deck editor minimised", lambda: s.property(window, "WM_STATE") == ICONIC, STEP_SECONDS)
        s.ask_window_manager(window, "_NET_ACTIVE_WINDOW", 2)  # the taskbar's restore
        wait_for("the deck editor restored", lambda: s.property(window, "WM_STATE") == NORMAL, STEP_SECONDS)
        wait_screen("the deck editor shown again", x11_walk.EDITOR_LOOK)
        f12_and_restore(window, "editor_after_f12")
        s.click(*SAVE_DECK)
        wait_screen("the house dialog", HOUSE_LOOK)
        shot("editor_house")
        s.click(*HOUSE_WAR)
        s.click(*HOUSE_NAME)
        # The name the deck had ("No description") goes first.
        press(s, "End")
        press(s, "BackSpace", 20)
        s.type(DECK)
        shot("editor_house_named")
        s.click(*HOUSE_OK)
        wait_screen("the box that says the deck is saved", SAVED_LOOK)
        shot("editor_saved_box")
        s.click(*SAVED_OK)
        wait_for("the box closed", lambda: not s.looks(s.grab(), SAVED_LOOK), STEP_SECONDS)
        shot("editor_after_save")
        found = deck_files(home)
        if [os.path.basename(f) for f in found] != [DECK + ".dck"]:
            raise Failed("the deck files below %s are %s, not %s" % (home, found, DECK + ".dck"))
        print("saved " + found[0])
        s.ask_window_manager(window, "_NET_CLOSE_WINDOW")
        ended(editor, "the title bar's close with the deck saved")

        def new_desktop(width, height, wm):
            started = x11_walk.start_xvfb(width, height)
            if not started:
                raise Failed("a %d x %d Xvfb did not start" % (width, height))
            xvfbs.append(started[1])
            s.close()
            screen = x11_walk.Screen(started[0], width, height)
            wms.append(x11_walk.start_window_manager(screen, wm))
            return screen

        # Under icewm: F12 and the taskbar's restore, twice, over a changed deck; the close still
        # asks, and No ends the program with the decks as they were.
        s = new_desktop(1024, 768, "icewm")
        editor = start("cardwright", [])
        x11_walk.walk_into_editor(s, "alice", password, shot, wait_screen)
        window = s.follow(editor.pid)
        wait_for("the deck editor's title bar under icewm", lambda: (frame(s, window) + [0, 0, 0])[2] > 0,
                 STEP_SECONDS)
        for _ in range(3):
            s.double_click(*FIRST_SLOT)
        for i in range(2):
            f12_and_restore(window, "icewm_after_f12_%d" % i)
        s.ask_window_manager(window, "_NET_CLOSE_WINDOW")
        wait_screen("the question of the close after F12", QUESTION_LOOK)
        shot("icewm_close_question")
        press(s, "Escape")
        wait_for("the question answered", lambda: not s.looks(s.grab(), QUESTION_LOOK), STEP_SECONDS)
        # The desktop asks the program to end while it is on the taskbar: it comes back with its
        # question.
        press(s, "F12")
        wait_for("the deck editor minimised by F12", lambda: s.property(window, "WM_STATE") == ICONIC, STEP_SECONDS)
        editor.send_signal(signal.SIGTERM)
        wait_for("the deck editor back from the taskbar with its question",
                 lambda: s.property(window, "WM_STATE") == NORMAL, 10)
        wait_screen("the question of the end asked on the taskbar", QUESTION_LOOK)
        shot("icewm_end_question")
        s.click(*QUESTION_NO)
        ended(editor, "No to the question of the end asked on the taskbar")
        if deck_files(home) != found:
            raise Failed("the deck files are %s after No, not %s" % (deck_files(home), found))

        # On a desktop of the programs' own size, neither window has a title bar.
        s = new_desktop(800, 600, "openbox")
        for name, walk in (("cardwright", lambda: x11_walk.walk_into_editor(s, "alice", password, shot,
                                                                              wait_screen)),
                           ("orvalis", lambda: wait_screen("the splash screen", x11_walk.SPLASH_LOOK))):
            program = start(name, [])
            walk()
            window = s.follow(program.pid)
            wait_for("%s on an 800 x 600 desktop managed without a title bar" % name,
                     lambda: frame(s, window) == [0, 0, 0, 0], STEP_SECONDS)
            if (s.ox, s.oy) != (0, 0):
                raise Failed("%s on an 800 x 600 desktop is at %d,%d" % (name, s.ox, s.oy))
            x11_walk.stop(program)
            programs.remove(program)
        # Under icewm, whose taskbar lies along the bottom, the deck editor lies over the whole
        # desktop: at the corner, its buttons (which the login waits for) above the taskbar.
        s = new_desktop(800, 600, "icewm")
        editor = start("cardwright", [])
        x11_walk.walk_into_editor(s, "alice", password, shot, wait_screen)
        s.follow(editor.pid)
        if (s.ox, s.oy) != (0, 0):
            raise Failed("the deck editor on an 800 x 600 desktop under icewm is at %d,%d" % (s.ox, s.oy))
        x11_walk.stop(editor)
        programs.remove(editor)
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
        for wm in wms:
            x11_walk.stop(wm)
        for x in [xvfb] + xvfbs:
            x11_walk.stop(x)


if __name__ == "__main__":
    main()
