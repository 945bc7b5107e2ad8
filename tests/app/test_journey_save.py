"""Journey: saving the result through the Save entry and its file dialog, as PNG, as JPEG and without
an extension, over an existing file, and into a folder nobody can write to."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from xvfb_app import (BINARY, RESULT_VIEW, SAVE, SAVE_TITLE, SINGLE_VIEW, JourneyTest, Picture,  # noqa: E402
                      fitted, picture_size, wait_for)

SAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "sample_portrait.jpg")
BATCH = os.environ.get("LUSTRA_BATCH_BINARY", os.path.join(os.path.dirname(BINARY), "tools", "lustra-batch"))
PNG_MAGIC = b"\x89PNG\r\n\x1a\n"
JPEG_MAGIC = b"\xff\xd8\xff"


def read(path):
    with open(path, "rb") as f:
        return f.read()


class SaveJourney(JourneyTest):
    def save_as(self, app, path):
        self.screen.click_for_window(SAVE, SAVE_TITLE)
        self.screen.choose_file(SAVE_TITLE, path)

    def wait_for_file(self, path, magic):
        """Waits until a complete picture file is there (the app writes beside it, then renames)."""
        return wait_for(lambda: os.path.exists(path) and read(path).startswith(magic), timeout=20,
                        what=f"{path} to be written")

    def test_save_png_jpeg_no_extension_overwrite_and_unwritable_folder(self):
        app = self.start()
        shown = self.stable(RESULT_VIEW)
        size = picture_size(SAMPLE)

        # PNG: exactly what the batch command makes of the same picture at the same settings (default
        # sliders, watermark on), and what the result view shows, scaled.
        png = os.path.join(self.folder, "result.png")
        self.save_as(app, png)
        self.wait_for_file(png, PNG_MAGIC)
        self.screen.wait_until_closed(SAVE_TITLE)
        expected = os.path.join(self.folder, "expected.png")
        subprocess.run([BATCH, SAMPLE, "-o", expected], check=True, capture_output=True)
        saved = Picture(png)
        self.assertEqual((saved.width, saved.height), size)
        self.assertEqual(saved.pixels, Picture(expected).pixels, "the PNG holds the result exactly")
        px, py, scale = fitted(*size, RESULT_VIEW)
        box = (round(px) + 1, round(py) + 1, round(px + size[0] * scale) - 1, round(py + size[1] * scale) - 1)
        on_screen = subprocess.run(["convert", png, "-resize", f"{box[2] - box[0]}x{box[3] - box[1]}!", "-depth",
                                    "8", "ppm:-"], check=True, capture_output=True).stdout
        pixels = shown.region(box)
        difference = sum(abs(a - b) for a, b in zip(pixels, Picture(data=on_screen).pixels)) / len(pixels)
        self.assertLess(difference, 6, "the PNG is the picture the result view shows")

        # JPEG, and a name without extension, which gets ".JPG".
        jpeg = os.path.join(self.folder, "result.jpg")
        self.save_as(app, jpeg)
        self.wait_for_file(jpeg, JPEG_MAGIC)
        bare = os.path.join(self.folder, "portrait")
        self.save_as(app, bare)
        self.wait_for_file(bare + ".JPG", JPEG_MAGIC)
        self.assertFalse(os.path.exists(bare), "nothing is written under the bare name")
        for path in (jpeg, bare + ".JPG"):
            decoded = Picture(path)
            self.assertEqual((decoded.width, decoded.height), size, path)
            difference = sum(abs(a - b) for a, b in zip(decoded.pixels, saved.pixels)) / len(saved.pixels)
            self.assertLess(difference, 4, f"{path} is the result, JPEG-compressed")

        # Over an existing, larger file: after the dialog's question, the file is the new picture
        # alone, byte for byte the PNG written before.
        existing = os.path.join(self.folder, "existing.png")
        with open(existing, "wb") as out:
            out.write(PNG_MAGIC + bytes(range(256)) * 8192)
        self.save_as(app, existing)
        self.screen.press_return_in("File already exists")
        wait_for(lambda: read(existing) == read(png), timeout=20, what="the existing file to be replaced")

        # A folder that cannot be written to, even by root (tests run as root in CI, where file
        # permissions do not stop writing): /proc. The failure is told; the app goes on as before.
        self.save_as(app, "/proc/lustra-journey.png")
        self.screen.click_ok("Image Not Saved")
        self.assertFalse(os.path.exists("/proc/lustra-journey.png"))
        self.assertIsNone(app.process.poll())
        self.wait_for_same(SINGLE_VIEW, shown, what="the workspace unchanged")
        self.assertEqual(read(existing), read(png), "earlier files are untouched")
        self.assertEqual(sorted(os.listdir(self.folder)),
                         sorted(["existing.png", "expected.png", "portrait.JPG", "result.jpg", "result.png"]),
                         "no partial files are left behind")


if __name__ == "__main__":
    unittest.main()
