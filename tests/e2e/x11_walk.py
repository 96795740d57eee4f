#!/usr/bin/env python3
"""Walks the game program in a real window on an X server (Xvfb): input comes from the X
server through XTest, pictures of the screen are taken with XGetImage. Also the helpers the
other X11 walks share. Used by hand:

  x11_walk.py DISPLAY OUTDIR name password

The program must be running on DISPLAY at the splash screen; its main window is expected
at the screen's centre (no window manager under Xvfb)."""
import ctypes
import os
import re
import select
import shutil
import socket
import struct
import subprocess
import sys
import time
import zlib

try:
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
except OSError as e:
    # Every walk is skipped (77) without the X client libraries.
    print("the X client libraries are missing (%s): skipped" % e)
    sys.exit(77)
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                   ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(ctypes.c_ulong)]
x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
# A window can go between finding it and asking about it (its program ends, the window manager
# frames it anew): the request fails and says so in its result, where Xlib's own handler would
# end the walk.
_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
x11.XSetErrorHandler(ctypes.cast(_X_ERROR_HANDLER, ctypes.c_void_p))


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33

SKIP = 77

# For a sanitizer build: what system libraries (display, sound, bus, fonts) keep for the life
# of the process is not ours to mend; the same list the test binaries carry.
SYSTEM_LEAKS = ["libfontconfig", "libSDL2", "libX11", "libxcb", "libdbus", "libasound", "libpulse", "libglib",
                "libgobject", "libgio", "libsecret"]

# Window points of the first screens (the main window's client area).
SPLASH_LOGIN = (692, 300)
LOGIN_NAME, LOGIN_PASSWORD, LOGIN_BILLBOARD = (693, 66), (693, 145), (693, 232)
LOGIN_CONTINUE = (693, 372)
CONTENTS_DUEL = (706, 141)
# The duel window.
CASTLE = (472, 481)         # the centre of the own castle's square
NEXT_SQUARE = (512, 461)    # its neighbour toward the foe on the right
END_TURN = (740, 550)
MENU = (740, 586)
CONCEDE = (401, 231)        # first button of the menu
YES = (328, 339)            # a one-line question's Yes
# What tells the screens apart: solid colours where nothing else of the road has them.
SPLASH_LOOK = [((692, 299), (57, 90, 148))]                               # blue Log In
LOGIN_LOOK = [((620, 372), (57, 106, 49))]                                # green Continue
CONTENTS_LOOK = [((692, 61), (123, 82, 41)), ((692, 141), (148, 41, 41))]  # Build Deck, Duel
LOBBY_LOOK = [((638, 216), (205, 156, 32)), ((500, 300), (205, 156, 32))]  # the chat display
# The deck editor's login dialog (centred on the screen) and its window's green Save Deck.
EDITOR_NAME = (385, 258)
EDITOR_LOGIN_LOOK = [((288, 366), (195, 195, 195))]  # the dialog's grey face below the check box
EDITOR_LOOK = [((300, 575), (57, 106, 49))]


class Failed(Exception):
    """A step of a walk that did not come about."""


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    def __init__(self, name, width=1024, height=768):
        self.name = name
        self.d = x11.XOpenDisplay(name.encode())
        if not self.d:
            raise Failed("cannot open display " + name)
        self.root = x11.XDefaultRootWindow(self.d)
        self.w, self.h = width, height
        # The program's 800 x 600 window, centred.
        self.ox, self.oy = (width - 800) // 2, (height - 600) // 2

    def close(self):
        if self.d:
            x11.XCloseDisplay(self.d)
            self.d = None

    def windows_of(self, pid, window=None, depth=0):
        """The X windows of the process (by their _NET_WM_PID), also below a window manager's
        frames."""
        window = self.root if window is None else window
        root, parent, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
        children = ctypes.POINTER(ctypes.c_ulong)()
        if not x11.XQueryTree(self.d, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                              ctypes.byref(count)):
            return []
        found = []
        kids = [children[i] for i in range(count.value)]
        if children:
            x11.XFree(children)
        for kid in kids:
            if self.property(kid, "_NET_WM_PID") == pid:
                found.append(kid)
            if depth < 2:
                found += self.windows_of(pid, kid, depth + 1)
        return found

    def property(self, window, name):
        """The first number of a window's 32-bit property, or None without it."""
        values = self.properties(window, name, 1)
        return values[0] if values else None

    def properties(self, window, name, count):
        """Up to `count` numbers of a window's 32-bit property ([] without it)."""
        atom = x11.XInternAtom(self.d, name.encode(), 0)
        kind, form, items, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if x11.XGetWindowProperty(self.d, window, atom, 0, count, 0, 0, ctypes.byref(kind), ctypes.byref(form),
                                  ctypes.byref(items), ctypes.byref(after), ctypes.byref(data)) != 0 or not data:
            return []
        numbers = ctypes.cast(data, ctypes.POINTER(ctypes.c_long))
        values = [numbers[i] for i in range(items.value)] if form.value == 32 else []
        x11.XFree(data)
        return values

    def title(self, window):
        """The window's title (WM_NAME), or None."""
        name = ctypes.c_char_p()
        if not x11.XFetchName(self.d, window, ctypes.byref(name)) or not name.value:
            return None
        text = name.value.decode(errors="replace")
        x11.XFree(ctypes.cast(name, ctypes.c_void_p))
        return text

    def follow(self, pid):
        """The process's first window, or None; window points count from its client area from
        now on, wherever a window manager put it."""
        windows = self.windows_of(pid)
        if not windows:
            return None
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        x11.XTranslateCoordinates(self.d, windows[0], self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                  ctypes.byref(child))
        self.ox, self.oy = x.value, y.value
        return windows[0]

    def client_message(self, window, kind, first, to=None, mask=0):
        """Sends a 32-bit client message about a window (to the window itself, or to `to`)."""
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(self.d, kind.encode(), 0)
        event.xclient.format = 32
        event.xclient.l[0] = first
        x11.XSendEvent(self.d, window if to is None else to, 0, mask, ctypes.byref(event))

    def close_request(self, pid):
        """Asks the process's windows to close as the desktop's window manager does (a
        WM_DELETE_WINDOW client message). The number of windows asked."""
        windows = self.windows_of(pid)
        for w in windows:
            self.client_message(w, "WM_PROTOCOLS", x11.XInternAtom(self.d, b"WM_DELETE_WINDOW", 0))
        x11.XSync(self.d, 0)
        return len(windows)

    def ask_window_manager(self, window, kind, first=0):
        """Asks the window manager, as a taskbar or a title bar does, to act on a window: a
        client message about it to the root window."""
        substructure = (1 << 19) | (1 << 20)
        self.client_message(window, kind, first, to=self.root, mask=substructure)
        x11.XSync(self.d, 0)

    def click(self, x, y):
        xtst.XTestFakeMotionEvent(self.d, -1, self.ox + x, self.oy + y, 0)
        x11.XSync(self.d, 0)
        time.sleep(0.1)
        xtst.XTestFakeButtonEvent(self.d, 1, 1, 0)
        x11.XSync(self.d, 0)
        time.sleep(0.05)
        xtst.XTestFakeButtonEvent(self.d, 1, 0, 0)
        x11.XSync(self.d, 0)
        time.sleep(0.3)

    def double_click(self, x, y):
        xtst.XTestFakeMotionEvent(self.d, -1, self.ox + x, self.oy + y, 0)
        x11.XSync(self.d, 0)
        time.sleep(0.05)
        for _ in range(2):
            xtst.XTestFakeButtonEvent(self.d, 1, 1, 0)
            xtst.XTestFakeButtonEvent(self.d, 1, 0, 0)
            x11.XSync(self.d, 0)
            time.sleep(0.04)
        time.sleep(0.15)

    def type(self, text):
        shift_code = x11.XKeysymToKeycode(self.d, x11.XStringToKeysym(b"Shift_L"))
        for ch in text:
            sym = {" ": "space", "\n": "Return", "\t": "Tab", "\x1b": "Escape", "-": "minus", "_": "underscore",
                   ".": "period"}.get(ch, ch)
            shift = ch.isupper() or ch == "_"
            code = x11.XKeysymToKeycode(self.d, x11.XStringToKeysym(sym.encode()))
            if not code:
                # Not the character itself: the text may be a password.
                raise Failed("a character of the text has no key")
            if shift:
                xtst.XTestFakeKeyEvent(self.d, shift_code, 1, 0)
            xtst.XTestFakeKeyEvent(self.d, code, 1, 0)
            xtst.XTestFakeKeyEvent(self.d, code, 0, 0)
            if shift:
                xtst.XTestFakeKeyEvent(self.d, shift_code, 0, 0)
            x11.XSync(self.d, 0)
            time.sleep(0.03)

    def drag(self, x0, y0, x1, y1, steps=10):
        """Presses at one window point, moves in steps to another and releases there."""
        xtst.XTestFakeMotionEvent(self.d, -1, self.ox + x0, self.oy + y0, 0)
        x11.XSync(self.d, 0)
        time.sleep(0.2)
        xtst.XTestFakeButtonEvent(self.d, 1, 1, 0)
        x11.XSync(self.d, 0)
        time.sleep(0.15)
        for i in range(1, steps + 1):
            xtst.XTestFakeMotionEvent(self.d, -1, self.ox + x0 + (x1 - x0) * i // steps,
                                      self.oy + y0 + (y1 - y0) * i // steps, 0)
            x11.XSync(self.d, 0)
            time.sleep(0.05)
        time.sleep(0.3)
        xtst.XTestFakeButtonEvent(self.d, 1, 0, 0)
        x11.XSync(self.d, 0)
        time.sleep(0.5)

    def grab(self):
        """The whole screen as rows of RGB bytes."""
        x11.XSync(self.d, 0)
        handle = x11.XGetImage(self.d, self.root, 0, 0, self.w, self.h, 0xFFFFFFFF, 2)
        if not handle:
            raise Failed("the screen could not be read")
        img = ctypes.cast(handle, ctypes.POINTER(XImage)).contents
        try:
            raw = ctypes.string_at(img.data, img.bytes_per_line * img.height)
            if img.bits_per_pixel != 32:
                raise Failed("a screen of %d bits a pixel" % img.bits_per_pixel)
            if img.bytes_per_line != 4 * self.w:
                raw = b"".join(raw[y * img.bytes_per_line:y * img.bytes_per_line + 4 * self.w]
                               for y in range(self.h))
            out = bytearray(3 * self.w * self.h)
            out[0::3], out[1::3], out[2::3] = raw[2::4], raw[1::4], raw[0::4]
            return bytes(out)
        finally:
            x11.XDestroyImage(handle)

    def pixel(self, picture, x, y):
        """The colour at a window point of a picture from grab(), or None where the point is
        off the screen (a window on its way to or from the taskbar may be partly off it)."""
        sx, sy = self.ox + x, self.oy + y
        if not (0 <= sx < self.w and 0 <= sy < self.h):
            return None
        at = 3 * (sy * self.w + sx)
        return tuple(picture[at:at + 3])

    def looks(self, picture, points, slack=24):
        """True when every (window point, colour) of `points` is in the picture."""
        return all(near(self.pixel(picture, x, y), colour, slack) for (x, y), colour in points)

    def shot(self, path):
        """Saves the screen as a PNG picture and returns it as grab() does."""
        out = self.grab()
        rows = b"".join(b"\0" + out[y * self.w * 3:(y + 1) * self.w * 3] for y in range(self.h))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(rows, 6)))
            f.write(chunk(b"IEND", b""))
        return out


def near(colour, want, slack=40):
    """True when both colours are there and each channel is within `slack`."""
    return colour is not None and want is not None and all(abs(a - b) <= slack for a, b in zip(colour, want))


def unlike(colour, want, slack=40):
    """True when both colours are there and a channel is further than `slack` apart: a point
    off the screen is neither near nor unlike."""
    return colour is not None and want is not None and not near(colour, want, slack)


def area_change(s, before, after, centre, half=30):
    """How many pixels of the square around a window point differ between two pictures."""
    cx, cy = centre
    changed = 0
    for y in range(cy - half, cy + half):
        for x in range(cx - half, cx + half):
            if s.pixel(before, x, y) != s.pixel(after, x, y):
                changed += 1
    return changed


def wait_for(what, test, seconds):
    end = time.time() + seconds
    while True:
        if test():
            return
        if time.time() >= end:
            raise Failed("timed out waiting for " + what)
        time.sleep(0.2)


def start_xvfb(width=1024, height=768):
    """A private Xvfb on a display it finds free itself: (display name, process), or None
    when there is no Xvfb or it does not start."""
    if not shutil.which("Xvfb"):
        return None
    rfd, wfd = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "%dx%dx24" % (width, height),
                             "-nolisten", "tcp"], pass_fds=(wfd,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(wfd)
    number = b""
    end = time.time() + 15
    while not number.endswith(b"\n") and time.time() < end:
        if select.select([rfd], [], [], 0.2)[0]:
            part = os.read(rfd, 16)
            if not part:
                break
            number += part
    os.close(rfd)
    if not number.strip().isdigit():
        proc.kill()
        proc.wait()
        return None
    return ":" + number.strip().decode(), proc


def xvfb_or_skip():
    """start_xvfb's (display name, process); without Xvfb the walk is skipped (exit 77)."""
    started = start_xvfb()
    if not started:
        print("Xvfb is missing or does not start: skipped")
        sys.exit(SKIP)
    return started


# The window managers the walks run under, and how each starts without a session of its own:
# xfwm4 and metacity need a session bus (a bus of their own, which ends with them) and run
# without their compositors.
WINDOW_MANAGERS = {"openbox": ["openbox", "--sm-disable"], "icewm": ["icewm"], "fluxbox": ["fluxbox"],
                   "jwm": ["jwm"],
                   "xfwm4": ["dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"],
                   "metacity": ["dbus-run-session", "--", "metacity", "--compositor=none", "--sm-disable"]}


def start_window_manager(s, name="openbox"):
    """A window manager on the Screen's display, up before the programs as on a real desktop;
    without it the walk is skipped (exit 77)."""
    if not shutil.which(name):
        print("%s is missing: skipped" % name)
        sys.exit(SKIP)
    wm = subprocess.Popen(WINDOW_MANAGERS[name], env=dict(os.environ, DISPLAY=s.name),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for("the window manager",
                 lambda: wm.poll() is None and s.property(s.root, "_NET_SUPPORTING_WM_CHECK") is not None, 30)
        wait_for("the window manager to manage a window", lambda: wm.poll() is None and manages_a_window(s), 60)
    except Failed:
        stop(wm)
        raise
    return wm


def manages_a_window(s, seconds=1):
    """Whether the window manager manages (WM_STATE) a window of the walk's own, mapped now,
    within `seconds`. Named on the root window, a window manager may still be starting, and
    one starting on a busy machine (openbox) can leave a window mapped then unmanaged and
    unmapped for good: a program started then would never show."""
    probe = x11.XCreateSimpleWindow(s.d, s.root, 0, 0, 8, 8, 0, 0, 0)
    x11.XMapWindow(s.d, probe)
    x11.XSync(s.d, 0)
    try:
        end = time.time() + seconds
        while s.property(probe, "WM_STATE") is None:
            if time.time() >= end:
                return False
            time.sleep(0.05)
        return True
    finally:
        x11.XDestroyWindow(s.d, probe)
        x11.XSync(s.d, 0)


def stop(proc, seconds=10):
    """Ends a child: SIGTERM, then SIGKILL when it does not end in time."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(seconds)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def walk_arguments(argv, doc):
    """BINDIR and OUTDIR of a walk's command line (OUTDIR made empty), the server's seed
    beside BINDIR and the demo accounts' password: (bindir, outdir, seed, password)."""
    if len(argv) < 3:
        raise SystemExit(doc)
    bindir, outdir = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    shutil.rmtree(outdir, ignore_errors=True)
    os.makedirs(outdir)
    seed = os.path.join(bindir, "..", "share", "orvalis", "server")
    with open(os.path.join(seed, "demo_password.txt")) as f:
        password = next(line.strip() for line in f if line.strip() and not line.startswith("*"))
    return bindir, outdir, seed, password


_DEAD = []


def dead_address():
    """"127.0.0.1:<port>" of a loopback port this script keeps bound, and never listening, while
    it runs: a program aimed there is refused, and never reaches a default port where a
    player's own server may run."""
    if not _DEAD:
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind(("127.0.0.1", 0))
        _DEAD.append(s)
    return "127.0.0.1:%d" % _DEAD[0].getsockname()[1]


def free_ports(count):
    """Loopback ports free a moment ago, for a server that must come back on the same ones."""
    held = []
    for _ in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind(("127.0.0.1", 0))
        held.append(s)
    ports = [s.getsockname()[1] for s in held]
    for s in held:
        s.close()
    return ports


def start_server(bindir, data, seed, outdir, extra=(), ports=(0, 0, 0)):
    """The reference server on loopback ports (web, lobby, game; 0: free ones), its output in
    OUTDIR/server_output.txt (appended to): (process, "127.0.0.1:<web port>")."""
    output = os.path.join(outdir, "server_output.txt")
    with open(output, "a") as out:
        start = out.tell()
        server = subprocess.Popen([os.path.join(bindir, "orvalis-server-test"), "--port", str(ports[0]),
                                   "--lobby-port", str(ports[1]), "--game-port", str(ports[2]), "--data", data,
                                   "--seed", seed] + list(extra), stdout=out, stderr=subprocess.STDOUT)
    port = []

    def listening():
        if server.poll() is not None:
            raise Failed("the server ended (%d); see %s" % (server.returncode, output))
        with open(output) as f:
            f.seek(start)
            m = re.search(r"web on \S+ port (\d+)", f.read())
        if m:
            port.append(m.group(1))
        return bool(port)

    try:
        # A new store hashes each demo password first: slow on a busy machine.
        wait_for("the server's web port", listening, 150)
    except Failed:
        stop(server)
        raise
    return server, "127.0.0.1:" + port[0]


def log_text(home):
    """The program's logs in its per-user folder, oldest first."""
    text = ""
    names = [n for n in os.listdir(home) if n.startswith("orvalis_log") and n.endswith(".txt")]
    for name in sorted(names, key=lambda n: (len(n), n)):
        with open(os.path.join(home, name), errors="replace") as f:
            text += f.read()
    return text


def walk_to_contents(s, name, password, shot, wait_screen):
    """From the splash screen to the contents screen by clicks and typing. shot(step) takes a
    picture; wait_screen(what, look) waits until the screen shows the colours of `look`."""
    wait_screen("the splash screen", SPLASH_LOOK)
    shot("splash")
    s.click(*SPLASH_LOGIN)
    wait_screen("the login screen", LOGIN_LOOK)
    s.click(*LOGIN_NAME)
    s.type(name)
    s.click(*LOGIN_PASSWORD)
    s.type(password)
    s.click(*LOGIN_BILLBOARD)
    s.type(name + " plays any time")
    shot("login")
    s.click(*LOGIN_CONTINUE)
    wait_screen("the contents screen", CONTENTS_LOOK)
    shot("contents")


def walk_into_editor(s, name, password, shot, wait_screen):
    """From the deck editor's login dialog into its window; the collection downloads on the
    way. As a player types it: the name, Tab, the password, then Tab (to the check box, which
    stays as it is) and Return."""
    wait_screen("the deck editor's login", EDITOR_LOGIN_LOOK)
    shot("editor_login")
    s.click(*EDITOR_NAME)
    s.type(name + "\t" + password + "\t\n")
    wait_screen("the deck editor", EDITOR_LOOK)
    shot("editor")


def walk_into_lobby(s, name, password, shot, wait_screen):
    """From the splash screen through the contents screen into the lobby."""
    walk_to_contents(s, name, password, shot, wait_screen)
    s.click(*CONTENTS_DUEL)
    wait_screen("the lobby", LOBBY_LOOK)
    shot("lobby")


def main():
    display, outdir, name, password = sys.argv[1:5]
    s = Screen(display)
    count = [0]

    def shot(step):
        count[0] += 1
        s.shot(os.path.join(outdir, "x11_%d_%s.png" % (count[0], step)))

    def wait_screen(what, look):
        wait_for(what, lambda: s.looks(s.grab(), look), 30)
        time.sleep(0.5)

    walk_into_lobby(s, name, password, shot, wait_screen)


if __name__ == "__main__":
    main()
