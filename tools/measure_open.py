#!/usr/bin/env python3
"""How long the running app takes to show a picture's result: from the "Processing" caption appearing
in the result view to the result replacing it, for a picture opened through the Open dialog, on a
private Xvfb screen. Only the caption's small box is read from the X server, every 10 ms, so the
measuring takes little of the processor from the app.

    python3 tools/measure_open.py PICTURE [RUNS]      (LUSTRA_BINARY picks the binary; build/lustra)

A 12-megapixel test picture: convert ../shared/fixtures/astronaut.png -resize 3000x3000 -gravity center
-extent 4000x3000 /tmp/portrait12.jpg
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "app"))
from xvfb_app import OPEN, OPEN_TITLE, RESULT_VIEW, WHEAT, App, Screen, caption_box  # noqa: E402

CAPTION = caption_box(RESULT_VIEW)


def shows_caption(screen):
    """The caption's wheat text, read from its box alone."""
    box = screen.grab_box(CAPTION)
    if box is None:
        raise RuntimeError("libX11 could not be loaded")
    return box.count(WHEAT, (0, 0, box.width, box.height)) > 20


def main(picture, runs):
    screen = Screen()
    app = App(screen)
    try:
        app.wait_for_window()
        time.sleep(2)
        times = []
        for run in range(runs):
            app.click(*OPEN)
            screen.choose_file(OPEN_TITLE, os.path.abspath(picture))
            deadline = time.monotonic() + 60
            while not shows_caption(screen):
                if time.monotonic() > deadline:
                    raise TimeoutError("the caption never showed")
                time.sleep(0.01)
            shown = time.monotonic()
            while shows_caption(screen):
                if time.monotonic() > deadline:
                    raise TimeoutError("the result never showed")
                time.sleep(0.01)
            times.append(time.monotonic() - shown)
            print(f"run {run + 1}: result {times[-1]:.2f} s after the caption", flush=True)
            time.sleep(1)
        print(f"median {statistics.median(times):.2f} s over {runs} runs")
    finally:
        app.kill()
        screen.close()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 5)
