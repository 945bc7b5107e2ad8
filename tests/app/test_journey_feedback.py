"""Journey: feedback sent to a local capture server, a bad e-mail address refused, and the notice when
the server cannot be reached."""
import base64
import json
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xvfb_app import FEEDBACK, JourneyTest, Picture, wait_for  # noqa: E402

CAPTURE_SERVER = os.path.join(os.path.dirname(__file__), "..", "feedback", "capture_server.py")
DIALOG_TITLE = "Please Send the feedback."


def read_text(path):
    with open(path) as f:
        return f.read()


class FeedbackJourney(JourneyTest):
    def setUp(self):
        super().setUp()
        self.port_file = os.path.join(self.folder, "port")
        self.record_file = os.path.join(self.folder, "requests.jsonl")
        self.server = subprocess.Popen([sys.executable, CAPTURE_SERVER, self.port_file, self.record_file, "200"])
        self.port = int(wait_for(lambda: os.path.exists(self.port_file) and read_text(self.port_file),
                                 timeout=10, what="the capture server"))

    def tearDown(self):
        if self.server.poll() is None:
            self.server.kill()
            self.server.wait(timeout=10)
        super().tearDown()

    def open_dialog(self, app):
        """Opens the feedback dialog; returns the centres of its three fields and its Send button."""
        window = self.screen.click_for_window(FEEDBACK, DIALOG_TITLE)
        x, y, w, h = self.screen.geometry(window)
        # The dialog's body, 600 high, fills 80 % of the box's width from 10 % in, above a 10-pixel
        # margin. Its rows: e-mail 5 %, name 5 %, text 25 %, screenshot toggle, preview, buttons 10 %;
        # in each field row the label takes the first tenth.
        left, width, top = x + w // 10, w * 8 // 10, y + h - 10 - 600
        field_x = left + width // 10 + (width - width // 10) // 2
        return {"email": (field_x, top + 15), "name": (field_x, top + 45), "text": (field_x, top + 135),
                "send": (left + width // 4, top + 570)}

    def fill(self, places, email, name, text):
        for field, value in (("email", email), ("name", name), ("text", text)):
            self.screen.click(*places[field])
            self.screen.key("ctrl+a")
            self.screen.type(value)

    def requests(self):
        if not os.path.exists(self.record_file):
            return []
        with open(self.record_file) as records:
            return [json.loads(line) for line in records if line.strip()]

    def test_bad_address_refused_good_one_sent_with_screenshot_and_server_down_told(self):
        app = self.start(env={"LUSTRA_FEEDBACK_HOST": f"127.0.0.1:{self.port}"})
        window = self.screen.geometry(app.window)

        places = self.open_dialog(app)
        self.fill(places, "ada.example.org", "Ada", "Lovely pictures.")
        self.screen.click(*places["send"])
        self.screen.click_ok("Invalid Email")
        self.assertTrue(self.screen.windows_named(DIALOG_TITLE), "the dialog stays open")
        self.assertEqual(self.requests(), [], "nothing is sent")

        self.fill(places, "ada@example.org", "Ada", "Lovely pictures.")
        self.screen.click(*places["send"])
        self.screen.wait_until_closed(DIALOG_TITLE)
        request = wait_for(lambda: self.requests(), timeout=20, what="the feedback request")[0]

        self.assertEqual(request["method"], "POST")
        self.assertRegex(request["path"], r"^/api/2/apps/[0-9a-f]{32}/feedback$")
        content_type = dict((k.lower(), v) for k, v in request["headers"])["content-type"]
        self.assertTrue(re.match(r"multipart/form-data; boundary=[0-9a-f]+$", content_type), content_type)
        parts = request["parts"]
        self.assertEqual([p["name"] for p in parts], ["text", "name", "email", "attachment0"])
        values = [base64.b64decode(p["data"]).decode() for p in parts[:3]]
        self.assertEqual(values, ["Lovely pictures.", "Ada", "ada@example.org"])
        attachment = parts[3]
        self.assertEqual((attachment["filename"], attachment["contentType"]), ("screenshot-1.jpg", "image/jpeg"))
        jpeg = base64.b64decode(attachment["data"])
        self.assertTrue(jpeg.startswith(b"\xff\xd8\xff"), "a JPEG")
        screenshot = os.path.join(self.folder, "screenshot.jpg")
        with open(screenshot, "wb") as out:
            out.write(jpeg)
        decoded = Picture(screenshot)
        self.assertEqual((decoded.width, decoded.height), window[2:], "a picture of the whole window")

        # With the server gone the request cannot be delivered, and the user is told so.
        self.server.kill()
        self.server.wait(timeout=10)
        places = self.open_dialog(app)
        self.assertEqual(self.screen.windows_named("Feedback Not Sent"), [], "the delivered one was not reported")
        self.fill(places, "ada@example.org", "Ada", "Are you there?")
        self.screen.click(*places["send"])
        self.screen.click_ok("Feedback Not Sent")
        self.assertEqual(len(self.requests()), 1)
        self.assertIsNone(app.process.poll())


if __name__ == "__main__":
    unittest.main()
