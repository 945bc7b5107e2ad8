"""Journeys: the sliders and toggles, and zooming and panning the compare views."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xvfb_app import (COMPARE, LOCATE_FACES, RESULT_VIEW, SINGLE_VIEW, SMOOTH_SLIDER, SOURCE_VIEW,  # noqa: E402
                      TONE_SLIDER, WATERMARK, WORKSPACE_GROUND, JourneyTest, Picture, fitted, on_screen,
                      picture_size, wait_for)

SAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "sample_portrait.jpg")
SAMPLE_FACE = (84, 56, 140, 140)  # where the detector finds the sample's face (lustra-batch --json)
WHEEL_STEP = 50 / 256  # the zoom factor one notch of an X11 wheel adds


def picture_box(size, view):
    """The screen box a view draws a whole picture of this size into, less its blended edge pixels."""
    px, py, scale = fitted(*size, view)
    return (round(px) + 1, round(py) + 1, round(px + size[0] * scale) - 1, round(py + size[1] * scale) - 1)


def expected_view(path, crop, box):
    """A picture's region, scaled as a view scales it to fit the given screen box."""
    x, y, w, h = crop
    data = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-resize",
                           f"{box[2] - box[0]}x{box[3] - box[1]}!", "-depth", "8", "ppm:-"],
                          check=True, capture_output=True).stdout
    return Picture(data=data)


def mean_difference(shot, box, expected):
    pixels = shot.region(box)
    return sum(abs(a - b) for a, b in zip(pixels, expected.pixels)) / len(pixels)


def slider_thumb_at_right(slider):
    (x, y), width, height = slider
    return x + width - 12, y + height // 2


class AdjustJourney(JourneyTest):
    def plain_result(self, app):
        """Watermark off and both sliders dragged to their left ends: the result is the source itself."""
        shot = self.stable(RESULT_VIEW)
        app.click(*WATERMARK)
        shot = self.changed(shot, RESULT_VIEW, what="the watermark to go")
        # At Tone 10 the toned picture hides Smooth, so Tone goes first.
        for slider in (TONE_SLIDER, SMOOTH_SLIDER):
            start = slider_thumb_at_right(slider)
            self.screen.drag(start, (slider[0][0] - 30, start[1]))
            shot = self.changed(shot, RESULT_VIEW, what="the slider's effect")
        return self.wait_for_same(RESULT_VIEW, reference_box=SOURCE_VIEW,
                                  what="Smooth 0 and Tone 0 to show the source itself")

    def test_sliders_watermark_locate_faces_and_compare(self):
        app = self.start()
        shot = self.plain_result(app)

        # Locate Faces draws a box round the face: only along the face's edges, inside its rectangle.
        app.click(*LOCATE_FACES)
        boxed = self.changed(shot, RESULT_VIEW, what="the face box")
        boxed = self.stable(RESULT_VIEW)
        size = picture_size(SAMPLE)
        face = on_screen(SAMPLE_FACE, fitted(*size, RESULT_VIEW))
        changes = [(RESULT_VIEW[0] + x, RESULT_VIEW[1] + y) for x, y in shot.differing(boxed, RESULT_VIEW, tolerance=3)]
        self.assertGreater(len(changes), 4 * 100, "an outline round the face")
        for x, y in changes:
            inside = face[0] - 1 <= x <= face[2] and face[1] - 1 <= y <= face[3]
            band = min(x - face[0], face[2] - x, y - face[1], face[3] - y) <= 7.5 * fitted(*size, RESULT_VIEW)[2] + 2
            self.assertTrue(inside and band, f"change at {(x, y)} is not on the face's outline {face}")
        self.assertSamePicture(boxed, shot, SOURCE_VIEW, msg="the source view has no boxes")

        app.click(*LOCATE_FACES)
        self.wait_for_same(RESULT_VIEW, shot, what="Locate Faces off to remove the box")

        # Compare off: one view across the whole centre shows the result, where the strip was.
        app.click(*COMPARE)
        box = picture_box(size, SINGLE_VIEW)
        whole = expected_view(SAMPLE, (0, 0, *size), box)
        single = wait_for(lambda: (lambda s: s if mean_difference(s, box, whole) < 10 else None)(self.screen.grab()),
                          timeout=20, what="the single view with the whole picture, scaled to fit")
        middle = (box[1] + box[3]) // 2
        self.assertNotEqual(single.rgb(SOURCE_VIEW[2], middle), WORKSPACE_GROUND, "no strip between views")

        app.click(*COMPARE)
        self.wait_for_same(SINGLE_VIEW, shot, what="Compare on to show both views again")

    def test_wheel_zooms_and_drag_pans_both_compare_views(self):
        app = self.start()
        self.plain_result(app)
        size = picture_size(SAMPLE)
        source_box = picture_box(size, SOURCE_VIEW)
        result_box = picture_box(size, RESULT_VIEW)

        def region(zoom, pan_x=0):
            x = max(0.0, 0.45 * zoom * size[0] - pan_x)
            return int(x), int(0.45 * zoom * size[1]), int((1 - zoom) * size[0]), int((1 - zoom) * size[1])

        # Two notches over the source view zoom both views to the same region (a fixed one: the zoom
        # goes towards a point a little up and left of the centre).
        self.screen.wheel((SOURCE_VIEW[0] + SOURCE_VIEW[2]) // 2, 400, clicks=2)
        zoom = 2 * WHEEL_STEP

        def zoomed_to(crop):
            expected = expected_view(SAMPLE, crop, source_box)

            def both_show_it():
                grabbed = self.screen.grab()
                near = [mean_difference(grabbed, box, expected) < 10 for box in (source_box, result_box)]
                return grabbed if all(near) else None

            return both_show_it

        wait_for(zoomed_to(region(zoom)), timeout=20, what=f"both views zoomed to {region(zoom)}")
        self.wait_for_same(SOURCE_VIEW, reference_box=RESULT_VIEW, what="both views to show the same region")

        # Dragging the result view 40 pixels to the right moves both regions 40 picture pixels left.
        centre = ((RESULT_VIEW[0] + RESULT_VIEW[2]) // 2, 400)
        self.screen.drag(centre, (centre[0] + 40, centre[1]))
        wait_for(zoomed_to(region(zoom, pan_x=40)), timeout=20, what=f"both views panned to {region(zoom, 40)}")
        self.wait_for_same(SOURCE_VIEW, reference_box=RESULT_VIEW, what="both views to pan together")


if __name__ == "__main__":
    unittest.main()
