"""Runs the real Lustra binary on a private Xvfb screen and looks at it as a user would.

Used by the app-level tests: start the program, wait for its window, read the window's title and
geometry from the window system, take screenshots and read their pixels, click and type with xdotool.
Every wait is bounded and polls a condition; nothing relies on a fixed sleep alone.
"""
import os
import shutil
import subprocess
import tempfile
import time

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

    def screenshot(self, name="screen"):
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, f"{name}.png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return Picture(path)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class Picture:
    """A screenshot's pixels, read through ImageMagick as binary PPM."""

    def __init__(self, path):
        self.path = path
        data = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout
        parts = data.split(maxsplit=4)
        assert parts[0] == b"P6"
        self.width, self.height = int(parts[1]), int(parts[2])
        self.pixels = parts[4][: self.width * self.height * 3]

    def rgb(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def hex(self, x, y):
        return "%02x%02x%02x" % self.rgb(x, y)

    def count(self, rgb, box):
        x0, y0, x1, y1 = box
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if self.rgb(x, y) == rgb)


class App:
    """One running Lustra process on a screen."""

    TITLE = "Lustra Beta 1.4.2 [Corvel AI Department]"

    def __init__(self, screen, *args):
        self.screen = screen
        self.process = subprocess.Popen([BINARY, *args], env=screen.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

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
        info = self.screen.run("xwininfo", "-id", self.window)
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])

    def click(self, x, y, button=1):
        self.screen.run("xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button))

    def wait_for_exit(self, timeout=10.0):
        return self.process.wait(timeout=timeout)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
