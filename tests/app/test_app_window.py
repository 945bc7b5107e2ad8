"""The real application in a real window: title, placement, look, quitting, several instances."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xvfb_app import App, Screen, test_failed, wait_for  # noqa: E402


class MainWindowTest(unittest.TestCase):
    def setUp(self):
        self.screen = Screen(1600, 900)
        self.apps = []

    def tearDown(self):
        if test_failed(self):
            self.screen.screenshot(f"failure-{self.id()}")
        for app in self.apps:
            app.kill()
        self.screen.close()

    def start(self):
        app = App(self.screen)
        self.apps.append(app)
        app.wait_for_window()
        return app

    def test_window_title_place_size_and_colours(self):
        app = self.start()
        self.assertEqual(app.title(), App.TITLE)
        self.assertEqual(app.geometry(), (160, 90, 1000, 800))

        # The title bar (26 pixels) is drawn in 0xff050505 with the title in wheat at brightness 0.7;
        # below it the workspace ground shows.
        def title_bar_painted():
            shot = self.screen.screenshot("startup")
            return shot if shot.hex(170, 92) == "050505" else None

        shot = wait_for(title_bar_painted, what="the title bar")
        self.assertGreater(shot.count((0xb2, 0xa2, 0x82), (560, 90, 760, 116)), 20, "title text in 0xffb2a282")
        self.assertEqual(shot.hex(600, 150), "282828")  # above the compare views

    def test_close_button_ends_the_process_with_status_zero(self):
        app = self.start()
        wait_for(lambda: self.screen.screenshot("before-close").hex(170, 92) == "050505", what="first paint")
        # The close button is the rightmost of the title bar's three buttons.
        app.click(160 + 1000 - 12, 90 + 13)
        self.assertEqual(app.wait_for_exit(timeout=10), 0)

    def test_two_instances_run_at_once(self):
        first = self.start()
        second = self.start()
        self.assertNotEqual(first.window, second.window)
        self.assertIsNone(first.process.poll())
        self.assertIsNone(second.process.poll())


if __name__ == "__main__":
    unittest.main()
