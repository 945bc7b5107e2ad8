/*
 * Checks the compositing pipeline at each level. It tests the per-channel blend of source,
 * smoothed and toned values against a hand-written formula, first for single bytes and then over
 * whole pictures. It also tests where the watermark goes, how it is drawn, and how face boxes are
 * outlined. compositeResult is tested too: it reads the shared workspace's pictures and settings
 * and must replace the workspace's result image.
 */
#include "pipeline/Compositing.h"

#include "app/WorkspaceState.h"
#include "resources/Resources.h"

#include "PipelineTestPictures.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace PipelineTestPictures;

// The RGB image is created uncleared and then filled, so every pixel has the given colour.
juce::Image filledWith (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

// blendByte computes ((m * smooth + u * (1 - smooth)) * (1 - tone) + v * tone), clamps it to
// 0..255 and truncates it.
TEST (Compositing, BlendByteTable)
{
    struct Case
    {
        int u, m, v;
        float smooth, tone;
        int expected;
    };
    // Last case traced: (150 * 0.4 + 50 * 0.6) * 0.4 + 250 * 0.6 = 36 + 150 = 186.
    const Case cases[] {
        { 100, 101, 7, 0.5f, 0.0f, 100 },   // w = 100.5 is truncated, not rounded
        { 10, 200, 90, 0.0f, 0.0f, 10 },    // the source
        { 10, 200, 90, 1.0f, 0.0f, 200 },   // the smoothed picture
        { 10, 200, 90, 0.3f, 1.0f, 90 },    // tone 10 hides the smooth slider
        { 255, 255, 255, 0.7f, 0.3f, 255 }, // never above 255
        { 0, 0, 0, 0.7f, 0.3f, 0 },
        { 50, 150, 250, 0.4f, 0.6f, 186 },  // (60 + 30) * 0.4 + 150
    };
    for (const auto& c : cases)
        EXPECT_EQ (blendByte ((unsigned char) c.u, (unsigned char) c.m, (unsigned char) c.v, c.smooth, c.tone),
                   c.expected)
            << c.u << " " << c.m << " " << c.v << " " << c.smooth << " " << c.tone;
}

TEST (Compositing, BlendedPicturesEqualThePerPixelFormula)
{
    const auto source = generated (37, 23);
    // The uint8 casts wrap the coordinate products, so every channel varies across the picture.
    juce::Image toned (juce::Image::RGB, 37, 23, false);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            toned.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 11), (juce::uint8) (x * y)));
    // A copy flipped on both axes, so the source and smoothed pixels differ at nearly every
    // position.
    juce::Image smoothedDifferent (juce::Image::RGB, 37, 23, false);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            smoothedDifferent.setPixelAt (x, y, source.getPixelAt (36 - x, 22 - y));

    // Three setting pairs, including smooth 1 with tone 0, where the smoothed picture alone should
    // come through.
    for (const auto& [smooth, tone] : { std::pair { 0.3f, 0.6f }, std::pair { 0.55f, 0.05f }, std::pair { 1.0f, 0.0f } })
    {
        // Created cleared, so any pixel the blend skips would show up as a mismatch.
        juce::Image result (juce::Image::RGB, 37, 23, true);
        blendPicturesInto (source, smoothedDifferent, toned, result, smooth, tone);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
            {
                const auto u = source.getPixelAt (x, y), m = smoothedDifferent.getPixelAt (x, y), v = toned.getPixelAt (x, y);
                // Reference formula, written independently of blendByte and applied per channel.
                const auto mix = [&, smooth = smooth, tone = tone] (juce::uint8 uc, juce::uint8 mc, juce::uint8 vc)
                {
                    float w = ((float) mc * smooth + (float) uc * (1.0f - smooth)) * (1.0f - tone);
                    w = w + (float) vc * tone;
                    return (int) std::clamp (w, 0.0f, 255.0f);
                };
                const auto r = result.getPixelAt (x, y);
                // ASSERT stops at the first wrong pixel instead of reporting thousands.
                ASSERT_EQ (r.getRed(), mix (u.getRed(), m.getRed(), v.getRed())) << x << ", " << y;
                ASSERT_EQ (r.getGreen(), mix (u.getGreen(), m.getGreen(), v.getGreen())) << x << ", " << y;
                ASSERT_EQ (r.getBlue(), mix (u.getBlue(), m.getBlue(), v.getBlue())) << x << ", " << y;
            }
    }
}

TEST (Compositing, WatermarkAreaTable)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> expected;
    };
    // Rectangles are x, y, width, height. In every case the area's right edge sits 15 pixels in
    // from the picture's right edge, and its height is a tenth of the picture height, so 600 gives
    // 60 and 9 gives 0.
    const Case cases[] {
        { 1000, 600, { 915, 540, 70, 60 } },
        { 600, 1000, { 495, 900, 90, 100 } },
        { 800, 800, { 655, 720, 130, 80 } }, // square pictures follow the portrait rule
        { 300, 200, { 285, 180, 0, 20 } },   // too narrow: no width
        { 150, 150, { 135, 135, 0, 15 } },
        { 500, 9, { 465, 8, 20, 0 } },       // too low: no height
    };
    for (const auto& c : cases)
        EXPECT_EQ (watermarkArea (c.width, c.height), c.expected) << c.width << " x " << c.height;
}

TEST (Compositing, WatermarkIsBlackInsideItsAreaOnly)
{
    const auto grey = filledWith (600, 400, juce::Colour (200, 200, 200));
    const auto mark = LustraResources::loadPath (LustraResources::mark());
    // With smooth and tone both 1 and all three inputs grey, the picture stays grey, so any
    // non-grey pixel comes from the watermark.
    const auto result = compositePicture (grey, grey, grey, { 1.0f, 1.0f, true, false }, mark, {});

    const auto area = watermarkArea (600, 400);
    int black = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
        {
            const auto p = result.getPixelAt (x, y);
            // One pixel of margin around the area is allowed. Outside it every pixel must be
            // untouched, and inside it black pixels are counted.
            if (! area.expanded (1).contains (x, y))
                ASSERT_EQ (p, juce::Colour (200, 200, 200)) << x << ", " << y;
            else if (p == juce::Colours::black)
                ++black;
        }
    EXPECT_GT (black, 20);

    // Differs only in the third setting, and the output then equals the grey input exactly.
    const auto without = compositePicture (grey, grey, grey, { 1.0f, 1.0f, false, false }, mark, {});
    EXPECT_TRUE (sameColourBytes (without, grey));
}

TEST (Compositing, FaceBoxesAreSevenAndAHalfPixelStripsInOneOpaqueColourEach)
{
    const juce::Colour ground (120, 120, 120);
    const auto grey = filledWith (200, 200, ground);
    const std::vector<juce::Rectangle<int>> faces { { 20, 30, 60, 50 }, { 100, 100, 80, 80 } };

    // The colours come from the shared random generator, which must not be reseeded: the test checks
    // what holds for any colours.
    std::set<juce::uint32> coloursSeen;
    // Four runs over two faces. Each box's colour is read at its top-left corner.
    for (int run = 0; run < 4; ++run)
    {
        const auto result = compositePicture (grey, grey, grey, { 1.0f, 1.0f, false, true }, {}, faces);
        for (const auto& face : faces)
        {
            const auto colour = result.getPixelAt (face.getX(), face.getY());
            EXPECT_EQ (colour.getAlpha(), 255);
            coloursSeen.insert (colour.getARGB());
            // Points 6 in from the left and top, and 7 in from the exclusive right and bottom
            // edges, plus the last inside corner, must carry the box colour.
            const juce::Point<int> onStrip[] { { face.getX() + 6, face.getCentreY() }, { face.getRight() - 7, face.getCentreY() },
                                               { face.getCentreX(), face.getY() + 6 }, { face.getCentreX(), face.getBottom() - 7 },
                                               { face.getRight() - 1, face.getBottom() - 1 } };
            for (const auto& p : onStrip)
                EXPECT_EQ (result.getPixelAt (p.x, p.y), colour) << p.toString();

            // Points 8 in, the centre, and pixels just outside the rectangle keep the background.
            const juce::Point<int> offStrip[] { { face.getX() + 8, face.getCentreY() }, { face.getCentreX(), face.getCentreY() },
                                                { face.getX() - 1, face.getY() - 1 }, { face.getRight(), face.getBottom() } };
            for (const auto& p : offStrip)
                EXPECT_EQ (result.getPixelAt (p.x, p.y), ground) << p.toString();
        }
    }
    EXPECT_GT (coloursSeen.size(), 1u); // every composite draws new colours

    // An empty face list with boxes enabled leaves the picture unchanged.
    const auto noBoxes = compositePicture (grey, grey, grey, { 1.0f, 1.0f, false, true }, {}, {});
    EXPECT_TRUE (sameColourBytes (noBoxes, grey));
}

// Works on the shared workspace and empties its pictures again at the end.
TEST (Compositing, CompositeResultRebuildsAFreshResultFromTheWorkspace)
{
    workspace.sourceImage = filledWith (50, 40, juce::Colour (10, 20, 30));
    workspace.smoothedImage = filledWith (50, 40, juce::Colour (40, 50, 60));
    workspace.tonedImage = filledWith (50, 40, juce::Colour (70, 80, 90));
    workspace.smoothAmount = 1.0f;
    workspace.toneAmount = 0.0f;
    workspace.watermarkOn = false;
    workspace.locateFacesOn = false;

    // previous shares the old result image, so it can show that compositeResult allocates new
    // pixel data instead of drawing into it.
    const auto previous = workspace.resultImage = workspace.sourceImage.createCopy();
    compositeResult();
    EXPECT_NE (workspace.resultImage.getPixelData(), previous.getPixelData());
    // Smooth 1 with tone 0 gives the smoothed colour; tone 1 below gives the toned colour.
    EXPECT_EQ (workspace.resultImage.getPixelAt (3, 3), juce::Colour (40, 50, 60));
    EXPECT_EQ (previous.getPixelAt (3, 3), juce::Colour (10, 20, 30));

    workspace.toneAmount = 1.0f;
    compositeResult();
    EXPECT_EQ (workspace.resultImage.getPixelAt (3, 3), juce::Colour (70, 80, 90));

    // With every input empty, compositeResult leaves a null result rather than a stale picture.
    workspace.sourceImage = {};
    workspace.smoothedImage = {};
    workspace.tonedImage = {};
    workspace.resultImage = {};
    compositeResult();
    EXPECT_TRUE (workspace.resultImage.isNull());
}
} // namespace
