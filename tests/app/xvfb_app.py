"""Runs the real Lustra binary on a private Xvfb screen and looks at it as a user would.

Used by the app-level tests: start the program, wait for its window, read the window's title and
geometry from the window system, take screenshots and read their pixels, click and type with xdotool.
Every wait is bounded and polls a condition; nothing relies on a fixed sleep alone.
"""
import ctypes
import ctypes.util
import os
import subprocess
import sys
import tempfile
import time
import unittest

BINARY = os.environ.get("LUSTRA_BINARY", "build/lustra")
ARTIFACTS = os.environ.get("LUSTRA_TEST_ARTIFACTS", os.path.join(tempfile.gettempdir(), "lustra-test-artifacts"))


def wait_for(condition, timeout=20.0, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class Screen:
    """A private X server of the given size."""

    def __init__(self, width=1600, height=900):
        self.width, self.height = width, height
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display)

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env, check=check, capture_output=True, text=True).stdout

    # --- the pointer and the keyboard, as a person uses them ---

    def click(self, x, y, button=1):
        self.move(x, y)
        self.run("xdotool", "click", str(button))

    def pointer(self):
        out = self.run("xdotool", "getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def move(self, x, y):
        # --sync waits for the pointer to move, and so for seconds when it is already there.
        if self.pointer() != (x, y):
            self.run("xdotool", "mousemove", "--sync", str(x), str(y))

    def drag(self, start, end, steps=8):
        """Presses at start, moves in a few steps to end (so that the program sees a drag) and releases."""
        self.move(*start)
        self.run("xdotool", "mousedown", "1")
        for i in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        self.run("xdotool", "mouseup", "1")

    def wheel(self, x, y, clicks=1):
        """Turns the wheel away from the user (positive) or towards them (negative) over (x, y)."""
        button = "4" if clicks > 0 else "5"
        self.move(x, y)
        for _ in range(abs(clicks)):
            self.run("xdotool", "click", button)

    def key(self, *keys):
        self.run("xdotool", "key", *keys)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "5", text)

    # --- top-level windows: the main window, dialogs and message boxes ---

    def windows_named(self, title):
        """Visible top-level windows whose title is exactly `title`."""
        out = self.run("xdotool", "search", "--onlyvisible", "--name", title, check=False)
        found = []
        for window in out.split():
            name = self.run("xdotool", "getwindowname", window, check=False).strip()
            if name == title:
                found.append(window)
        return found

    def wait_for_window_named(self, title, timeout=20.0):
        return wait_for(lambda: (self.windows_named(title) or [None])[0], timeout, what=f"the window {title!r}")

    def wait_until_closed(self, title, timeout=20.0):
        wait_for(lambda: not self.windows_named(title), timeout, what=f"the window {title!r} to close")

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        info = self.run("xwininfo", "-id", window)
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])

    def press_return_in(self, title):
        """Presses Return in a message box (its only or first button) and waits for it to close."""
        window = self.wait_for_window_named(title)
        x, y, w, h = self.geometry(window)
        # Without a window manager the keyboard follows the pointer: keep it over the box, off its buttons.
        self.move(x + w // 2, y + 12)
        wait_for(lambda: self._return_closes(title), timeout=10, interval=0.3, what=f"Return to close {title!r}")

    def _return_closes(self, title):
        if not self.windows_named(title):
            return True
        self.key("Return")
        try:
            self.wait_until_closed(title, timeout=1.0)
            return True
        except TimeoutError:
            return False

    def click_for_window(self, point, title, timeout=20.0):
        """Clicks a control that opens a window, and waits for that window. Under heavy load a click
        has once gone unanswered; then the screen is kept for a look and the control clicked once more."""
        self.click(*point)
        try:
            return self.wait_for_window_named(title, timeout=timeout / 2)
        except TimeoutError:
            self.screenshot(f"unanswered-click-{title[:20]}")
            print(f"no window {title!r} after a click at {point}: clicking again", file=sys.stderr)
            self.click(*point)
            return self.wait_for_window_named(title, timeout=timeout / 2)

    def click_ok(self, title):
        """Clicks the only button of a message box, and waits for the box to close. The box puts its
        buttons' bottoms at 95 % of its height, centred."""
        window = self.wait_for_window_named(title)
        x, y, w, h = self.geometry(window)
        self.click(x + w // 2, y + int(h * 0.95) - 10)
        self.wait_until_closed(title, timeout=10)

    def choose_file(self, title, path):
        """Types a full path into the file name box of the program's own file dialog and accepts it.

        Return with a path first moves the dialog to the file's folder and leaves the bare name in the
        box; the second Return accepts that name."""
        window = self.wait_for_window_named(title)
        x, y, w, h = self.geometry(window)
        self.click(x + w // 2 + 90, y + h - 64)  # the file name box, along the dialog's bottom
        self.key("ctrl+a")
        self.type(path)
        self.key("Return")
        self.key("Return")

    def grab(self):
        """A screenshot kept in memory only, for polling: read straight from the X server (a tenth of
        the time ImageMagick's import takes), or through import where libX11 cannot be loaded."""
        pixels = _x11_grab(self.display, self.width, self.height)
        if pixels is not None:
            return Picture(data=b"P6 %d %d 255\n" % (self.width, self.height) + pixels)
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env, check=True,
                              capture_output=True).stdout
        return Picture(data=data)

    def grab_box(self, box):
        """One box (x0, y0, x1, y1) of the screen as a picture of its own, straight from the X server (for
        polling often and cheaply), or None where libX11 cannot be loaded."""
        x0, y0, x1, y1 = box
        pixels = _x11_grab(self.display, x1 - x0, y1 - y0, x0, y0)
        return None if pixels is None else Picture(data=b"P6 %d %d 255\n" % (x1 - x0, y1 - y0) + pixels)

    def screenshot(self, name="screen"):
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, f"{name}.png")
        picture = self.grab()
        picture.save(path)
        picture.path = path
        return picture

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_xlib = []


def _x11_grab(display, width, height, x=0, y=0):
    """The pixels of the root window's width x height area at (x, y) as RGB bytes through libX11's
    XGetImage, or None."""
    if not _xlib:
        try:
            lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
            lib.XOpenDisplay.restype = ctypes.c_void_p
            lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
            lib.XDefaultRootWindow.restype = ctypes.c_ulong
            lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            lib.XGetImage.restype = ctypes.POINTER(_XImage)
            lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                      ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
            lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
            _xlib.append(lib)
        except OSError:
            _xlib.append(None)
    lib = _xlib[0]
    if lib is None:
        return None
    connection = lib.XOpenDisplay(display.encode())
    if not connection:
        return None
    try:
        image = lib.XGetImage(connection, lib.XDefaultRootWindow(connection), x, y, width, height,
                              0xFFFFFFFF, 2)  # all planes, ZPixmap
        if not image:
            return None
        info = image.contents
        if info.bits_per_pixel != 32 or info.byte_order != 0:  # 32-bit little-endian BGRX
            return None
        raw = ctypes.string_at(info.data, info.bytes_per_line * height)
        # What XDestroyImage does for an image XGetImage made (it is a macro, not a symbol).
        lib.XFree(info.data)
        lib.XFree(image)
        if info.bytes_per_line != width * 4:
            raw = b"".join(raw[y * info.bytes_per_line:y * info.bytes_per_line + width * 4] for y in range(height))
        rgb = bytearray(width * height * 3)
        rgb[0::3] = raw[2::4]
        rgb[1::3] = raw[1::4]
        rgb[2::3] = raw[0::4]
        return bytes(rgb)
    finally:
        lib.XCloseDisplay(connection)


def parse_ppm(data):
    """Width, height and 8-bit RGB bytes of a binary PPM; the header may hold comments, and 16-bit
    samples are cut to their high bytes."""
    assert data[:2] == b"P6", "not a binary PPM"
    fields, i = [], 2
    while len(fields) < 3:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            i = data.index(b"\n", i) + 1
            continue
        start = i
        while not data[i:i + 1].isspace():
            i += 1
        fields.append(int(data[start:i]))
    width, height, maximum = fields
    body = data[i + 1:]  # exactly one whitespace byte ends the header
    if maximum > 255:
        body = body[0:width * height * 6:2]
    return width, height, body[:width * height * 3]


class Picture:
    """A screenshot's pixels, read through ImageMagick as binary PPM."""

    def __init__(self, path=None, data=None):
        self.path = path
        if data is None:
            data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                                  capture_output=True).stdout
        self.width, self.height, self.pixels = parse_ppm(data)

    def rgb(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def hex(self, x, y):
        return "%02x%02x%02x" % self.rgb(x, y)

    def count(self, rgb, box):
        x0, y0, x1, y1 = box
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if self.rgb(x, y) == rgb)

    def region(self, box):
        """The bytes of a box (x0, y0, x1, y1), row after row: equal regions have equal pixels."""
        x0, y0, x1, y1 = box
        return b"".join(self.pixels[(y * self.width + x0) * 3:(y * self.width + x1) * 3] for y in range(y0, y1))

    def differing(self, other, box, other_box=None, tolerance=0):
        """Positions (relative to the box) where two same-sized boxes differ by more than `tolerance`
        in any channel."""
        x0, y0, x1, y1 = box
        ox, oy = (other_box or box)[:2]
        found = []
        for y in range(y1 - y0):
            mine = self.region((x0, y0 + y, x1, y0 + y + 1))
            theirs = other.region((ox, oy + y, ox + x1 - x0, oy + y + 1))
            if mine == theirs:
                continue
            for x in range(x1 - x0):
                a, b = mine[x * 3:x * 3 + 3], theirs[x * 3:x * 3 + 3]
                if any(abs(p - q) > tolerance for p, q in zip(a, b)):
                    found.append((x, y))
        return found

    def save(self, path):
        """Writes the picture as PNG (or in the format the name's extension asks for)."""
        subprocess.run(["convert", "-size", f"{self.width}x{self.height}", "-depth", "8", "rgb:-", path],
                       input=self.pixels, check=True)


class App:
    """One running Lustra process on a screen."""

    TITLE = "Lustra Beta 1.4.2 [Corvel AI Department]"

    def __init__(self, screen, *args, env=None):
        self.screen = screen
        # The program's output goes to a file, never to a pipe nobody reads (a full pipe would block it).
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen([BINARY, *args], env=dict(screen.env, **(env or {})),
                                        stdout=self.output, stderr=subprocess.STDOUT)

    def windows(self):
        out = self.screen.run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                              "--name", "Lustra", check=False)
        return [w for w in out.split() if w]

    def wait_for_window(self, timeout=30.0):
        self.window = wait_for(lambda: (self.windows() or [None])[0], timeout, what="the main window")
        return self.window

    def title(self):
        return self.screen.run("xdotool", "getwindowname", self.window).strip()

    def geometry(self):
        return self.screen.geometry(self.window)

    def click(self, x, y, button=1):
        self.screen.click(x, y, button)

    def wait_for_exit(self, timeout=10.0):
        return self.process.wait(timeout=timeout)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        self.output.close()


# --- The workspace on a 1600 x 900 screen ---------------------------------------------------------
# The main window opens at (160, 90), 1000 x 800: a 1-pixel border, the 26-pixel title bar, then the
# content, 998 x 772.
CONTENT_X, CONTENT_Y, CONTENT_W, CONTENT_H = 161, 117, 998, 772
VIEW_TOP, VIEW_BOTTOM = CONTENT_Y, CONTENT_Y + CONTENT_H
_HALF = (CONTENT_W - 370) // 2
# Left panel 180 wide, a 5-pixel strip, the source view, a 2-pixel strip, the result view, a 5-pixel
# strip, the right panel 180 wide. Boxes are (x0, y0, x1, y1) on the screen, x1 and y1 excluded.
LEFT_PANEL = (CONTENT_X, VIEW_TOP, CONTENT_X + 180, VIEW_BOTTOM)
SOURCE_VIEW = (CONTENT_X + 185, VIEW_TOP, CONTENT_X + 185 + _HALF - 1, VIEW_BOTTOM)
RESULT_VIEW = (CONTENT_X + _HALF + 186, VIEW_TOP, CONTENT_X + 2 * _HALF + 185, VIEW_BOTTOM)
SINGLE_VIEW = (CONTENT_X + 185, VIEW_TOP, CONTENT_X + CONTENT_W - 185, VIEW_BOTTOM)
RIGHT_PANEL = (CONTENT_X + CONTENT_W - 180, VIEW_TOP, CONTENT_X + CONTENT_W, VIEW_BOTTOM)
PANEL_GROUND = (0x1e, 0x1e, 0x1e)
WORKSPACE_GROUND = (0x28, 0x28, 0x28)


def at(x, y):
    """Screen position of a point given in the window's content coordinates."""
    return CONTENT_X + x, CONTENT_Y + y


# Controls, at the centres of their boxes (left panel entries are 150 x 35 from x 0; toggles from x 30).
OPEN = at(90, 187)
SAVE = at(90, 222)
COMPARE = at(80, 327)
WATERMARK = at(80, 362)
SMOOTH_SLIDER = (at(25, 485), 150, 35)
TONE_SLIDER = (at(25, 555), 150, 35)
FEEDBACK = at(90, 677)
ABOUT = at(90, 712)
LOCATE_FACES = at(CONTENT_W - 180 + 90, 50)
CLOSE_BUTTON = (160 + 1000 - 12, 90 + 13)
FIRST_FACE = at(CONTENT_W - 90, 100 + 90)  # centre of the face list's first 180 x 180 row
SECOND_FACE = at(CONTENT_W - 90, 280 + 90)

OPEN_TITLE = "Please select the image you want to load..."
SAVE_TITLE = "Please input the image name you want to save..."


def fitted(picture_width, picture_height, view):
    """Where a view draws a picture scaled to fit, proportions kept and centred: (x, y, scale) in
    screen coordinates of the picture's top-left corner."""
    x0, y0, x1, y1 = view
    scale = min((x1 - x0) / picture_width, (y1 - y0) / picture_height)
    return (x0 + ((x1 - x0) - picture_width * scale) / 2, y0 + ((y1 - y0) - picture_height * scale) / 2, scale)


def watermark_area(width, height):
    """The box the watermark is fitted into, in picture pixels: the bottom tenth, from 15 pixels right
    of the 90 % (landscape) or 80 % (portrait and square) line to 15 pixels before the right edge."""
    if width > height:
        return (9 * width) // 10 + 15, (9 * height) // 10, max(0, width // 10 - 30), max(0, height // 10)
    return (4 * width) // 5 + 15, (9 * height) // 10, max(0, width // 5 - 30), max(0, height // 10)


def on_screen(box, placement):
    """A box (x, y, width, height) in picture pixels as a screen box (x0, y0, x1, y1), rounded outwards."""
    px, py, scale = placement
    x, y, w, h = box
    return (int(px + x * scale), int(py + y * scale), int(px + (x + w) * scale + 1), int(py + (y + h) * scale + 1))


def picture_size(path):
    out = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], check=True, capture_output=True,
                         text=True).stdout
    width, height = out.split()
    return int(width), int(height)


def test_failed(test):
    """Whether a test that is tearing down has failed. (From Python 3.11 the outcome's success flag
    still reads true in tearDown; the failure is already in the result.)"""
    outcome = test._outcome
    errors = getattr(outcome, "errors", None)
    if errors is not None:  # before 3.11
        return any(error for _, error in errors)
    result = outcome.result
    return not outcome.success or any(case is test for case, _ in result.errors + result.failures)


class JourneyTest(unittest.TestCase):
    """A journey: a fresh screen, the app started as a new user starts it, a scratch folder; on failure
    the screen is kept as a screenshot in the artifacts folder."""

    def setUp(self):
        self.screen = Screen(1600, 900)
        self.apps = []
        self.scratch = tempfile.TemporaryDirectory(prefix="lustra-journey-")
        self.folder = self.scratch.name

    def tearDown(self):
        if test_failed(self):
            try:
                self.screen.screenshot(f"failure-{self.id()}")
                for number, app in enumerate(self.apps):
                    app.output.seek(0)
                    with open(os.path.join(ARTIFACTS, f"failure-{self.id()}-app{number}.log"), "wb") as log:
                        log.write(app.output.read())
            except Exception:  # the report of the failure itself matters more
                pass
        for app in self.apps:
            app.kill()
        self.screen.close()
        self.scratch.cleanup()

    def start(self, env=None):
        """Starts Lustra and waits until the sample's result is shown and its face listed."""
        app = App(self.screen, env=env)
        self.apps.append(app)
        app.wait_for_window()
        self.wait_until_idle()
        return app

    def wait_until_idle(self, timeout=60.0, what="the result and the face list"):
        def ready():
            shot = self.screen.grab()
            face = shot.rgb(*FIRST_FACE) not in (PANEL_GROUND, (0, 0, 0))
            result_differs = shot.region(SOURCE_VIEW) != shot.region(RESULT_VIEW)
            return shot if face and result_differs and not shows_caption(shot, RESULT_VIEW) else None

        return wait_for(ready, timeout, interval=0.1, what=what)

    def assertSamePicture(self, first, second, box, second_box=None, tolerance=3, msg=None):
        """Two boxes show the same picture. A repaint of part of a view may resample a scaled picture
        a little differently, so channels may differ by a few levels."""
        differing = first.differing(second, box, second_box, tolerance)
        if differing:
            self.fail(f"{msg or 'pictures differ'}: {len(differing)} pixels, the first at {differing[:5]}")

    def wait_for_same(self, box, reference=None, reference_box=None, timeout=20.0, what="the expected picture"):
        """Waits until a box shows the same picture as a box of a reference screenshot (by default the
        same box of the same screenshot, shifted to reference_box); returns the screenshot."""
        last = []

        def same():
            shot = self.screen.grab()
            last[:] = [shot]
            return shot if not shot.differing(reference or shot, box, reference_box, 3) else None

        try:
            return wait_for(same, timeout, interval=0.1, what=what)
        except TimeoutError:
            self.assertSamePicture(last[0], reference or last[0], box, reference_box, msg=f"waiting for {what}")
            raise

    def stable(self, box, timeout=20.0, what="the picture to settle"):
        """Waits until a box shows the same pixels in two screenshots in a row; returns the last one."""
        previous = [None]

        def settled():
            shot = self.screen.grab()
            pixels = shot.region(box)
            if pixels == previous[0]:
                return shot
            previous[0] = pixels
            return None

        return wait_for(settled, timeout, interval=0.1, what=what)

    def changed(self, before, box, timeout=20.0, what="the picture to change"):
        """Waits until a box differs from a screenshot taken before; returns the new screenshot."""
        old = before.region(box)

        def differs():
            shot = self.screen.grab()
            return shot if shot.region(box) != old else None

        return wait_for(differs, timeout, interval=0.05, what=what)


WHEAT = (0xf5, 0xde, 0xb3)


def caption_box(view):
    """Where a view's "Processing" caption is drawn: round the view's centre."""
    x0, y0, x1, y1 = view
    cx, cy = (x0 + x1) // 2, (y0 + y1) // 2
    return cx - 70, cy - 14, cx + 70, cy + 14


def shows_caption(shot, view):
    """The "Processing" caption: wheat text round the view's centre on the bare view ground."""
    x0, y0, x1, y1 = view
    cy = (y0 + y1) // 2
    text = shot.count(WHEAT, caption_box(view))
    ground = shot.count(WORKSPACE_GROUND, (x0, cy - 60, x1, cy - 20))
    return text > 20 and ground == (x1 - x0) * 40
