#!/usr/bin/env python3
"""Walks the game program in a real window on an X server (Xvfb): input comes from the X
server through XTest, pictures of the screen are taken with XGetImage. Used by hand:

  x11_walk.py DISPLAY OUTDIR name password

The program must be running on DISPLAY at the splash screen; its main window is expected
at the screen's centre (no window manager under Xvfb)."""
import ctypes
import ctypes.util
import struct
import sys
import time
import zlib

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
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
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    def __init__(self, name, width=1024, height=768):
        self.d = x11.XOpenDisplay(name.encode())
        if not self.d:
            raise SystemExit("cannot open display " + name)
        self.root = x11.XDefaultRootWindow(self.d)
        self.w, self.h = width, height
        # The program's 800 x 600 window, centred.
        self.ox, self.oy = (width - 800) // 2, (height - 600) // 2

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

    def type(self, text):
        for ch in text:
            sym = {" ": "space", "\n": "Return", "-": "minus", "_": "underscore", ".": "period"}.get(ch, ch)
            shift = ch.isupper() or ch == "_"
            code = x11.XKeysymToKeycode(self.d, x11.XStringToKeysym(sym.encode()))
            shift_code = x11.XKeysymToKeycode(self.d, x11.XStringToKeysym(b"Shift_L"))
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
        img = ctypes.cast(x11.XGetImage(self.d, self.root, 0, 0, self.w, self.h, 0xFFFFFFFF, 2),
                          ctypes.POINTER(XImage)).contents
        raw = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        out = bytearray()
        for y in range(img.height):
            row = raw[y * img.bytes_per_line:(y + 1) * img.bytes_per_line]
            for x in range(img.width):
                b, g, r = row[4 * x], row[4 * x + 1], row[4 * x + 2]
                out += bytes((r, g, b))
        return bytes(out)

    def pixel(self, picture, x, y):
        """The colour at a window point of a picture from grab()."""
        at = 3 * ((self.oy + y) * self.w + self.ox + x)
        return tuple(picture[at:at + 3])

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


def main():
    display, outdir, name, password = sys.argv[1:5]
    s = Screen(display)
    time.sleep(2)
    s.shot(outdir + "/x11_1_splash.png")
    s.click(612 + 80, 260 + 40)      # LOGIN
    time.sleep(1.5)
    s.click(615 + 78, 54 + 12)       # the login field
    s.type(name)
    s.click(615 + 78, 133 + 12)      # the password field
    s.type(password)
    s.click(615 + 78, 212 + 20)      # the billboard
    s.type(name + " plays any time")
    s.shot(outdir + "/x11_2_login.png")
    s.click(613 + 80, 349 + 23)      # CONTINUE
    time.sleep(2)
    s.shot(outdir + "/x11_3_contents.png")
    s.click(612 + 94, 115 + 26)      # DUEL
    time.sleep(4)
    s.shot(outdir + "/x11_4_lobby.png")


if __name__ == "__main__":
    main()
