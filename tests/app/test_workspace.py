"""The workspace as a new user first sees it: panels, the sample portrait side by side, its face listed."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xvfb_app import App, Screen, test_failed, wait_for  # noqa: E402

# The window's content starts below its 26-pixel title bar at (160, 90) on a 1600 x 900 screen.
CONTENT_X, CONTENT_Y = 160, 90 + 26


def at(x, y):
    return CONTENT_X + x, CONTENT_Y + y


class WorkspaceTest(unittest.TestCase):
    def setUp(self):
        self.screen = Screen(1600, 900)
        self.app = App(self.screen)
        self.app.wait_for_window()

    def tearDown(self):
        if test_failed(self):
            self.screen.screenshot(f"failure-{self.id()}")
        self.app.kill()
        self.screen.close()

    def test_start_up_shows_the_sample_in_both_compare_views_and_its_face(self):
        def face_listed():
            shot = self.screen.screenshot("workspace-startup")
            # The first face row is 180 x 180 below the 100-pixel toggle box; its circle's centre.
            painted = shot.hex(*at(5, 760)) == "1e1e1e"
            return shot if painted and shot.hex(*at(820 + 90, 100 + 90)) not in ("1e1e1e", "000000") else None

        shot = wait_for(face_listed, timeout=30, what="the sample's face in the face list")

        self.assertEqual(shot.hex(*at(5, 760)), "1e1e1e", "left panel ground")
        self.assertEqual(shot.hex(*at(825, 760)), "1e1e1e", "right panel ground below the face")
        self.assertEqual(shot.hex(*at(820 + 15, 100 + 15)), "1e1e1e", "outside the face's circle")
        self.assertEqual(shot.hex(*at(182, 400)), "282828", "strip between the left panel and the views")
        self.assertEqual(shot.hex(*at(499, 400)), "282828", "strip between the compare views")

        # Both compare views show the portrait at the same place, and they differ: one is retouched.
        source = [shot.rgb(*at(185 + 157, y)) for y in range(250, 550, 10)]
        result = [shot.rgb(*at(501 + 157, y)) for y in range(250, 550, 10)]
        self.assertTrue(all(p != (0x28, 0x28, 0x28) for p in source + result), "pictures fill the views' centres")
        self.assertNotEqual(source, result)

        # The menu texts are in the idle wheat; the headers in the darker one.
        self.assertGreater(shot.count((0xb2, 0xa2, 0x82), (*at(65, 170), *at(150, 205))), 5, "Open")
        self.assertGreater(shot.count((0x80, 0x74, 0x5d), (*at(30, 130), *at(150, 170))), 3, "Image header")


if __name__ == "__main__":
    unittest.main()
