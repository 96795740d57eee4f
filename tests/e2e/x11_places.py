#!/usr/bin/env python3
"""Where both programs' windows lie on the desktop under each window manager (openbox, icewm,
fluxbox, jwm, xfwm4, metacity), each on an Xvfb of its own, all at once:

- the game program alone on a 1024 x 768 desktop: its client area at the centre, unframed;
- the deck editor started while the game program's window is up: framed, with its title bar,
  centred (its client area or its frame's corner), not a step of the game program's cascade;
- on 800 x 600 and 640 x 480 desktops the deck editor, and on 800 x 600 the game program alone
  and started over the logged-in deck editor: at the desktop's corner, unframed, with nothing
  drawn over it (a panel, another window), the game program's within 20 s.

The deck editor is started as the game program's Build Deck starts it (the player's name, the
password on an inherited pipe) and its download question answered with a click. Each row that
fails prints what it found and what it wanted, with a picture in OUTDIR.

  x11_places.py BINDIR OUTDIR

BINDIR holds orvalis, cardwright and orvalis-server-test; the installation data is found beside
it (../share/orvalis). A window manager that is not installed is skipped; without Xvfb the
check is skipped (exit 77)."""
import ctypes
import multiprocessing
import os
import shutil
import subprocess
import sys
import time
import traceback

# The source tree stays as it is: no bytecode beside the helpers.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_walk  # noqa: E402
from x11_walk import Failed, near, wait_for, x11  # noqa: E402

x11.XGetAtomName.restype = ctypes.c_void_p
x11.XGetAtomName.argtypes = [ctypes.c_void_p, ctypes.c_ulong]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("io_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
INPUT_OUTPUT, VIEWABLE = 1, 2

TITLE = "Orvalis Cardwright"
# The question the deck editor asks when the game program starts it for a player without a
# downloaded collection (a box centred on its window): its green Yes and its parchment.
QUESTION_LOOK = [((308, 391), (57, 106, 49)), ((228, 216), (238, 222, 172))]
QUESTION_YES = (328, 398)
# How long a program may take to show its screen, and its window then to reach its place.
SHOW_SECONDS = 30
PLACE_SECONDS = 5
# The game program started over the deck editor comes up on top within this.
ON_TOP_SECONDS = 20
# A place counts once the window has kept it this long.
HELD_SECONDS = 1


def children(s, window):
    """(parent, children bottom to top) of a window, (None, []) once it is gone."""
    root, parent, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
    kids = ctypes.POINTER(ctypes.c_ulong)()
    if not x11.XQueryTree(s.d, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids),
                          ctypes.byref(count)):
        return None, []
    found = [kids[i] for i in range(count.value)]
    if kids:
        x11.XFree(kids)
    return parent.value, found


def attributes(s, window):
    a = XWindowAttributes()
    return a if x11.XGetWindowAttributes(s.d, window, ctypes.byref(a)) else None


def rect(a):
    """A window's rectangle on its parent, borders included: (x, y, width, height)."""
    return a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width


def name_of(s, window, depth=0):
    """The title of a window or of the first titled one inside it (a frame's client)."""
    title = s.title(window)
    if title or depth == 2:
        return title
    for kid in children(s, window)[1]:
        title = name_of(s, kid, depth + 1)
        if title:
            return title
    return None


def looks(s, points):
    """True when each (window point, colour) is on the screen in that colour: a pixel each,
    read from the root window as it shows."""
    for (x, y), colour in points:
        sx, sy = s.ox + x, s.oy + y
        if not (0 <= sx < s.w and 0 <= sy < s.h):
            return False
        handle = x11.XGetImage(s.d, s.root, sx, sy, 1, 1, 0xFFFFFFFF, 2)
        if not handle:
            return False
        img = ctypes.cast(handle, ctypes.POINTER(x11_walk.XImage)).contents
        b, g, r = img.data[0], img.data[1], img.data[2]
        x11.XDestroyImage(handle)
        if not near((r, g, b), colour, 24):
            return False
    return True


class Place:
    """Where the window manager put a program's window, as the desktop shows it."""

    def __init__(self, s, pid):
        self.window = s.follow(pid)
        self.client = self.frame = self.top = None
        self.state, self.over, self.title = [], [], None
        if self.window is None:
            return
        a = attributes(s, self.window)
        top = self.window
        while True:
            parent, _ = children(s, top)
            if parent is None or parent == s.root:
                break
            top = parent
        ta = attributes(s, top)
        if a is None or ta is None or parent is None:
            self.window = None
            return
        self.client = (s.ox, s.oy, a.width, a.height)
        self.top = rect(ta)
        self.frame = s.properties(self.window, "_NET_FRAME_EXTENTS", 4)
        self.title = s.title(self.window)
        for atom in s.properties(self.window, "_NET_WM_STATE", 16):
            text = x11.XGetAtomName(s.d, atom)
            if text:
                self.state.append(ctypes.string_at(text).decode().replace("_NET_WM_STATE_", ""))
                x11.XFree(text)
        # What is drawn above the window over its part of the screen: the root's children above
        # its top-level window in the stacking order.
        x, y, w, h = self.client
        x0, y0, x1, y1 = max(x, 0), max(y, 0), min(x + w, s.w), min(y + h, s.h)
        stack = children(s, s.root)[1]
        for other in stack[stack.index(top) + 1:] if top in stack else []:
            oa = attributes(s, other)
            if not oa or oa.map_state != VIEWABLE or oa.io_class != INPUT_OUTPUT:
                continue
            ox, oy, ow, oh = rect(oa)
            if ox < x1 and ox + ow > x0 and oy < y1 and oy + oh > y0:
                self.over.append("%s at %d,%d %dx%d" % (name_of(s, other) or hex(other), ox, oy, ow, oh))

    def unframed(self):
        return self.frame in ([], [0, 0, 0, 0]) and self.top == self.client

    def title_bar(self):
        return (self.frame + [0, 0, 0])[2] > 0 and self.top[1] < self.client[1]

    def __str__(self):
        if self.window is None:
            return "no window"
        return ("client %d,%d %dx%d, top-level %d,%d %dx%d, frame extents %s, state %s, title %r" %
                (self.client + self.top + (self.frame, " ".join(self.state) or "-", self.title)) +
                (", under " + "; ".join(self.over) if self.over else ""))


def centre(s):
    return (s.w - 800) // 2, (s.h - 600) // 2


def centred_unframed(s, p):
    return [] if p.client[:2] == centre(s) and p.unframed() else ["client at %d,%d unframed" % centre(s)]


def centred_with_title_bar(s, p):
    wanted = []
    if not p.title_bar():
        wanted.append("a title bar")
    if p.title != TITLE:
        wanted.append("the title %r" % TITLE)
    if centre(s) not in (p.client[:2], p.top[:2]):
        wanted.append("client or frame corner at %d,%d" % centre(s))
    return wanted


def at_corner_on_top(s, p):
    return [] if p.client[:2] == (0, 0) and p.unframed() and not p.over else \
        ["client at 0,0 unframed, nothing over it"]


def at_corner_on_top_in_sight(s, p):
    return at_corner_on_top(s, p) or ([] if looks(s, x11_walk.SPLASH_LOOK) else ["its splash screen in sight"])


WINDOW_SHOWS = ("its window", lambda s, p: True)
SPLASH_SHOWS = ("its splash screen", lambda s, p: looks(s, x11_walk.SPLASH_LOOK))
EDITOR_SHOWS = ("its main window", lambda s, p: p.title == TITLE)

# Each desktop's rows in turn: the program started (over the ones still up, or alone), what
# tells that it shows itself, where its window must then be, and within how many seconds.
DESKTOPS = [
    ((1024, 768), [("orvalis", "alone", SPLASH_SHOWS, centred_unframed, PLACE_SECONDS),
                   ("cardwright", "over", EDITOR_SHOWS, centred_with_title_bar, PLACE_SECONDS)]),
    ((800, 600), [("orvalis", "alone", SPLASH_SHOWS, at_corner_on_top, PLACE_SECONDS),
                  ("cardwright", "alone", EDITOR_SHOWS, at_corner_on_top, PLACE_SECONDS),
                  ("orvalis", "over", WINDOW_SHOWS, at_corner_on_top_in_sight, ON_TOP_SECONDS)]),
    ((640, 480), [("cardwright", "alone", EDITOR_SHOWS, at_corner_on_top, PLACE_SECONDS)]),
]


def place_of(s, program, shows, wanted, seconds):
    """Waits for the program's window to show itself and then, within `seconds`, to keep for
    HELD_SECONDS a place that `wanted` finds nothing against: [] then, else what was wanted and
    the place found last. A slow start is no fault of the place: the program gets SHOW_SECONDS
    to show itself."""
    deadline = time.time() + SHOW_SECONDS
    shown = held = None
    while True:
        p = Place(s, program.pid)
        if program.poll() is not None:
            missing = ["its window (the program ended: %d)" % program.returncode]
        elif p.window is None:
            missing = ["its window"]
        elif not shows[1](s, p):
            missing = ["%s shown" % shows[0]]
        else:
            missing = wanted(s, p)
            if shown is None:
                shown = time.time()
                deadline = shown + seconds
        now = time.time()
        held = None if missing else held or now
        if held and now - held >= HELD_SECONDS:
            return []
        if now >= deadline:
            return missing + ["found " + str(p)]
        time.sleep(0.1)


def check(args):
    """The rows of one window manager, on desktops of its own: the number that failed."""
    wm, bindir, outdir, web, password = args
    failed = 0
    for (width, height), rows in DESKTOPS:
        size = "%dx%d" % (width, height)
        home = os.path.join(outdir, wm, size)
        os.makedirs(home)
        started = x11_walk.start_xvfb(width, height)
        if not started:
            print("FAILED %s on %s: the Xvfb did not start" % (wm, size), flush=True)
            failed += len(rows)
            continue
        s = x11_walk.Screen(started[0], width, height)
        manager, up = None, []
        try:
            manager = x11_walk.start_window_manager(s, wm)
            for i, (name, how, shows, wanted, seconds) in enumerate(rows):
                what = "%s %s %s on %s" % (wm, name, how if how == "alone" else "over " + up[-1][0], size)
                if how == "alone":
                    for _, program in up:
                        x11_walk.stop(program)
                    up = []
                program = start(s, bindir, home, name, web, password)
                up.append((name, program))
                problems = [] if name == "orvalis" else answer_download_question(s, program)
                problems = problems or place_of(s, program, shows, wanted, seconds)
                if problems:
                    failed += 1
                    picture = os.path.join(outdir, "%s_%s_%d_%s.png" % (wm, size, i + 1, name))
                    s.shot(picture)
                    print("FAILED %s: wanted %s; picture %s" % (what, "; ".join(problems), picture), flush=True)
                else:
                    print("ok     %s" % what, flush=True)
        except Exception as e:
            # This desktop's failure: the other window managers' rows go on.
            failed += 1
            print("FAILED %s on %s: %s" % (wm, size, e if isinstance(e, Failed) else traceback.format_exc()),
                  flush=True)
        finally:
            for _, program in up:
                x11_walk.stop(program)
            s.close()
            # The window manager ends with its display, and a session bus started for it (xfwm4,
            # metacity) with the window manager: ended first, it would leave the bus behind.
            x11_walk.stop(started[1])
            if manager:
                try:
                    manager.wait(10)
                except subprocess.TimeoutExpired:
                    x11_walk.stop(manager)
    return failed


def start(s, bindir, home, name, web, password):
    """The game program, or the deck editor as the game program's Build Deck starts it: the
    player's name, the password on an inherited pipe."""
    env = dict(os.environ, DISPLAY=s.name, ORVALIS_HOME=home, ORVALIS_VIDEO="sdl", ORVALIS_WEB_SERVER=web,
               ORVALIS_SECRETS="memory", ORVALIS_BROWSER="/bin/true",
               SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
    args, kept = [os.path.join(bindir, name)], ()
    if name == "cardwright":
        read, write = os.pipe()
        os.write(write, password.encode())
        os.close(write)
        env["ORVALIS_SECRET_FD"] = str(read)
        args.append("alice")
        kept = (read,)
    with open(os.path.join(home, name + "_output.txt"), "a") as out:
        program = subprocess.Popen(args, env=env, stdout=out, stderr=subprocess.STDOUT, pass_fds=kept)
    for fd in kept:
        os.close(fd)
    return program


def answer_download_question(s, program):
    """Yes to the deck editor's question whether to download the collection: [] once it is
    clicked, else what was missing."""
    try:
        wait_for("the deck editor's download question",
                 lambda: program.poll() is None and s.follow(program.pid) is not None and looks(s, QUESTION_LOOK),
                 SHOW_SECONDS)
    except Failed:
        return ["its download question shown", "found " + str(Place(s, program.pid))]
    s.click(*QUESTION_YES)
    return []


def main():
    bindir, outdir, seed, password = x11_walk.walk_arguments(sys.argv, __doc__)
    if not shutil.which("Xvfb"):
        print("Xvfb is missing: skipped")
        sys.exit(x11_walk.SKIP)
    # The window managers keep their settings and caches below HOME: a folder of the run's
    # own, where fluxbox finds the overlay that keeps its style from setting a wallpaper (its
    # setter fails with a box on top of every window).
    os.environ["HOME"] = os.path.join(outdir, "home")
    os.makedirs(os.path.join(outdir, "home", ".fluxbox"))
    with open(os.path.join(outdir, "home", ".fluxbox", "overlay"), "w") as f:
        f.write("background: none\n")
    managers = []
    for wm, command in x11_walk.WINDOW_MANAGERS.items():
        if shutil.which(wm) and shutil.which(command[0]):
            managers.append(wm)
        else:
            print("%s is not installed: skipped" % wm)
    if not managers:
        sys.exit(x11_walk.SKIP)
    server, web = x11_walk.start_server(bindir, os.path.join(outdir, "server"), seed, outdir)
    try:
        with multiprocessing.get_context("fork").Pool(len(managers)) as pool:
            results = pool.map(check, [(wm, bindir, outdir, web, password) for wm in managers])
    finally:
        x11_walk.stop(server)
    failed = sum(results)
    if failed:
        raise SystemExit("%d rows failed; pictures in %s" % (failed, outdir))
    print("every window in its place")


if __name__ == "__main__":
    main()
