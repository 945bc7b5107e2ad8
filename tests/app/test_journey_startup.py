"""Journeys: what a new user sees on starting Lustra, and the About box."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xvfb_app import (ABOUT, LEFT_PANEL, RESULT_VIEW, RIGHT_PANEL, SINGLE_VIEW, SOURCE_VIEW, WATERMARK, App,  # noqa: E402
                      JourneyTest, PANEL_GROUND, WORKSPACE_GROUND, fitted, on_screen, picture_size,
                      watermark_area)

SAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "sample_portrait.jpg")


class StartUpJourney(JourneyTest):
    def test_window_panels_views_sample_and_watermark(self):
        app = self.start()
        self.assertEqual(app.title(), App.TITLE)
        self.assertEqual(app.geometry(), (160, 90, 1000, 800))
        shot = self.stable(RESULT_VIEW)

        # Where the sample is drawn: scaled to the view's width, centred vertically.
        width, height = picture_size(SAMPLE)
        source_at = fitted(width, height, SOURCE_VIEW)
        result_at = fitted(width, height, RESULT_VIEW)
        top = int(source_at[1]) + 2
        bottom = int(source_at[1] + height * source_at[2]) - 2
        middle = (top + bottom) // 2

        # Across the middle of the picture: left panel, 5-pixel strip, source view, 2-pixel strip,
        # result view, 5-pixel strip, right panel.
        row = [shot.rgb(x, middle) for x in range(LEFT_PANEL[0], RIGHT_PANEL[2])]
        left = LEFT_PANEL[2] - LEFT_PANEL[0]
        views = [(SOURCE_VIEW[0] - LEFT_PANEL[0], SOURCE_VIEW[2] - LEFT_PANEL[0]),
                 (RESULT_VIEW[0] - LEFT_PANEL[0], RESULT_VIEW[2] - LEFT_PANEL[0])]
        self.assertEqual(row[0:25], [PANEL_GROUND] * 25, "left panel, left of its controls")
        self.assertEqual(shot.count(PANEL_GROUND, (LEFT_PANEL[0], LEFT_PANEL[3] - 30, *LEFT_PANEL[2:])),
                         180 * 30, "left panel, below its controls")
        self.assertEqual(row[left:views[0][0]], [WORKSPACE_GROUND] * 5, "strip left of the views")
        self.assertNotIn(WORKSPACE_GROUND, row[views[0][0] + 1:views[0][1] - 1], "the picture fills the source view")
        self.assertEqual(row[views[0][1]:views[1][0]], [WORKSPACE_GROUND] * 2, "strip between the views")
        self.assertNotIn(WORKSPACE_GROUND, row[views[1][0] + 1:views[1][1] - 1], "the picture fills the result view")
        self.assertEqual(row[views[1][1]:views[1][1] + 5], [WORKSPACE_GROUND] * 5, "strip right of the views")
        self.assertEqual(row[views[1][1] + 5:], [PANEL_GROUND] * 180, "right panel")

        # Above and below the picture only the views' ground shows.
        for view in (SOURCE_VIEW, RESULT_VIEW):
            self.assertEqual(shot.count(WORKSPACE_GROUND, (view[0], view[1], view[2], top - 4)),
                             (view[2] - view[0]) * (top - 4 - view[1]), "ground above the picture")
            self.assertEqual(shot.count(WORKSPACE_GROUND, (view[0], bottom + 4, view[2], view[3])),
                             (view[2] - view[0]) * (view[3] - bottom - 4), "ground below the picture")

        # Both views show the sample at the same place; the result is retouched, so they differ.
        self.assertNotEqual(shot.region((SOURCE_VIEW[0], top, SOURCE_VIEW[2], bottom)),
                            shot.region((RESULT_VIEW[0], top, RESULT_VIEW[2], bottom)))

        # The watermark: with Watermark off the result view changes only inside the mark's area, and
        # there it was darker, as a black mark is.
        app.click(*WATERMARK)
        off = self.changed(shot, RESULT_VIEW, what="the result without the watermark")
        off = self.stable(RESULT_VIEW)
        area = on_screen(watermark_area(width, height), result_at)
        changes = shot.differing(off, RESULT_VIEW, tolerance=3)
        self.assertGreater(len(changes), 30, "the mark covers some pixels")
        for x, y in changes:
            sx, sy = RESULT_VIEW[0] + x, RESULT_VIEW[1] + y
            self.assertTrue(area[0] - 1 <= sx <= area[2] and area[1] - 1 <= sy <= area[3],
                            f"change at {(sx, sy)} outside the watermark area {area}")
        darker = sum(1 for x, y in changes
                     if sum(shot.rgb(RESULT_VIEW[0] + x, RESULT_VIEW[1] + y))
                     < sum(off.rgb(RESULT_VIEW[0] + x, RESULT_VIEW[1] + y)))
        self.assertGreater(darker, len(changes) * 0.9, "the mark is dark")
        self.assertSamePicture(off, shot, SOURCE_VIEW, msg="the source view is untouched")

        # Watermark on again brings back exactly the first result.
        app.click(*WATERMARK)
        self.wait_for_same(RESULT_VIEW, shot, what="the first result back, with its watermark")


class AboutJourney(JourneyTest):
    def test_about_opens_and_ok_closes_it(self):
        app = self.start()
        before = self.stable(RESULT_VIEW)
        box = self.screen.click_for_window(ABOUT, "About")
        x, y, w, h = self.screen.geometry(box)
        shot = self.screen.grab()
        # The box's own dark ground, and the notice's text in it.
        self.assertEqual(shot.rgb(x + w // 2, y + h - 8), PANEL_GROUND)
        self.assertNotEqual(shot.region((x + 80, y + 60, x + w - 80, y + 200)),
                            bytes(PANEL_GROUND) * ((w - 160) * 140), "the notice is written in the box")

        # OK sits centred under the notice.
        self.screen.click(x + w // 2, y + h - 30)
        self.screen.wait_until_closed("About")
        self.assertIsNone(app.process.poll())
        self.wait_for_same(SINGLE_VIEW, before, what="the workspace as it was")


if __name__ == "__main__":
    unittest.main()
