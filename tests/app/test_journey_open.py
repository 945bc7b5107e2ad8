"""Journeys: opening pictures through the Open entry and its file dialog, a file that is no picture,
and quitting while a large picture is still being processed."""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xvfb_app import (CLOSE_BUTTON, FIRST_FACE, OPEN, OPEN_TITLE, PANEL_GROUND, RESULT_VIEW, SINGLE_VIEW,  # noqa: E402
                      SECOND_FACE, SOURCE_VIEW, JourneyTest, Picture, fitted, shows_caption, wait_for)

# The shared test pictures sit beside the repository (../shared/fixtures from its root).
FIXTURES = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..", "..", "shared", "fixtures"))
ASTRONAUT = os.path.join(FIXTURES, "astronaut.png")


def mean_difference(shot, box, expected):
    """Mean absolute difference per channel between a screen box and a picture of the box's size."""
    pixels = shot.region(box)
    return sum(abs(a - b) for a, b in zip(pixels, expected.pixels)) / len(pixels)


def scaled(path, width, height):
    data = subprocess.run(["convert", path, "-resize", f"{width}x{height}!", "-depth", "8", "ppm:-"],
                          check=True, capture_output=True).stdout
    return Picture(data=data)


class OpenJourney(JourneyTest):
    def test_open_portrait_shows_it_then_its_result_and_face(self):
        app = self.start()
        before = self.stable(RESULT_VIEW)

        self.screen.click_for_window(OPEN, OPEN_TITLE)
        self.screen.choose_file(OPEN_TITLE, ASTRONAUT)
        self.screen.wait_until_closed(OPEN_TITLE)

        # The source view shows the new picture at once, scaled to fit: 512 x 512 in the view's width.
        px, py, scale = fitted(512, 512, SOURCE_VIEW)
        picture = (round(px) + 1, round(py) + 1, round(px + 512 * scale) - 1, round(py + 512 * scale) - 1)
        expected = scaled(ASTRONAUT, picture[2] - picture[0], picture[3] - picture[1])
        captions = []

        def source_shown():
            shot = self.screen.grab()
            captions.append(shows_caption(shot, RESULT_VIEW))
            return shot if mean_difference(shot, picture, expected) < 10 else None

        shot = wait_for(source_shown, timeout=10, what="the opened picture in the source view")
        self.assertEqual(shot.rgb(SOURCE_VIEW[0] + 150, int(py) - 20), (0x28, 0x28, 0x28),
                         "the view's ground above the square picture")

        # Then the result replaces the "Processing" caption; the face is listed, alone.
        def result_shown():
            shot = self.screen.grab()
            captions.append(shows_caption(shot, RESULT_VIEW))
            result_box = (picture[0] + RESULT_VIEW[0] - SOURCE_VIEW[0], picture[1],
                          picture[2] + RESULT_VIEW[0] - SOURCE_VIEW[0], picture[3])
            near = mean_difference(shot, result_box, expected) < 25  # retouched, but the same picture
            return shot if near and not captions[-1] and shot.region(RESULT_VIEW) != before.region(RESULT_VIEW) \
                else None

        shot = wait_for(result_shown, timeout=60, what="the result of the opened picture")
        shot = self.stable(RESULT_VIEW)
        self.assertNotEqual(shot.region(SOURCE_VIEW), shot.region(RESULT_VIEW), "the result is retouched")
        self.assertNotIn(shot.rgb(*FIRST_FACE), (PANEL_GROUND, (0, 0, 0)), "one face in the list")
        self.assertEqual(shot.rgb(FIRST_FACE[0] - 85, FIRST_FACE[1] - 85), PANEL_GROUND, "a round thumbnail")
        self.assertEqual(shot.rgb(*SECOND_FACE), PANEL_GROUND, "no second face")
        # The caption is on screen for as long as the job runs, a fraction of a second for this
        # picture: it may fall between two screenshots. The large-picture journey checks it.
        if any(captions):
            print("the Processing caption was seen", file=sys.stderr)


class InvalidFileJourney(JourneyTest):
    def test_a_file_that_is_no_picture_is_refused_and_changes_nothing(self):
        broken = os.path.join(self.folder, "holiday.jpg")
        with open(broken, "w") as out:
            out.write("This is a text file with a picture's name.\n")
        app = self.start()
        before = self.stable(RESULT_VIEW)

        self.screen.click_for_window(OPEN, OPEN_TITLE)
        self.screen.choose_file(OPEN_TITLE, broken)
        self.screen.wait_for_window_named("Invalid Image")
        self.screen.click_ok("Invalid Image")

        self.assertIsNone(app.process.poll())
        after = self.wait_for_same(SINGLE_VIEW, before, what="the pictures as they were")
        self.assertEqual(after.rgb(*FIRST_FACE), before.rgb(*FIRST_FACE), "the face list stays")


class QuitWhileProcessingJourney(JourneyTest):
    def test_quitting_during_processing_ends_the_program_at_once(self):
        large = os.path.join(self.folder, "large.jpg")
        subprocess.run(["convert", ASTRONAUT, "-resize", "4000x3000!", "-quality", "90", large], check=True)
        app = self.start()

        self.screen.click_for_window(OPEN, OPEN_TITLE)
        self.screen.choose_file(OPEN_TITLE, large)
        # Twelve megapixels keep the job busy for seconds: the result view shows the caption meanwhile.
        wait_for(lambda: shows_caption(self.screen.grab(), RESULT_VIEW), timeout=30, what="the Processing caption")

        started = time.monotonic()
        app.click(*CLOSE_BUTTON)
        self.assertEqual(app.wait_for_exit(timeout=10), 0)
        print(f"quit during processing took {time.monotonic() - started:.2f} s", file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
