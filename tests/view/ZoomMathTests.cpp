/*
 * Pins ZoomMath's pure helpers to exact numbers: wheel steps on a 1000 by 800 picture, drag pans
 * that stay inside the picture, and the caption cycle shown while processing. Floats are compared
 * with EXPECT_EQ, so every expected value is the exact float the helpers return. Areas are kept as
 * float rectangles and truncated to whole pixels only for display, which is why the pre-truncation
 * area is checked as well.
 */
#include "view/ZoomMath.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
TEST (ZoomMath, WheelStepsOnA1000By800Picture)
{
    struct Case
    {
        float zoomFactor, deltaY;
        float expectedFactor;
        bool wholePicture;
        juce::Rectangle<int> expectedRegion;
    };
    // A 0.46875 step from 0 gives the area 210.9375, 168.75, 531.25, 425, truncated to 210, 168,
    // 531, 425; a second step stops at the 0.8 cap, a further 5.0 stays there, and a factor
    // falling to 0 or below (0.8 - 0.9, 0.25 - 0.25) shows the whole picture.
    const Case cases[] {
        { 0.0f, 0.46875f, 0.46875f, false, { 210, 168, 531, 425 } },
        // The cap is a float: 199 and 159 rather than 200 and 160.
        { 0.46875f, 0.46875f, 0.8f, false, { 360, 288, 199, 159 } },
        { 0.8f, 5.0f, 0.8f, false, { 360, 288, 199, 159 } },
        { 0.8f, -0.9f, 0.0f, true, {} },
        { 0.25f, -0.25f, 0.0f, true, {} },
        { 0.0f, 0.0f, 0.0f, true, {} },
    };

    for (const auto& c : cases)
    {
        const auto step = ZoomMath::wheelZoom (c.zoomFactor, c.deltaY, 1000, 800);
        EXPECT_EQ (step.zoomFactor, c.expectedFactor) << c.zoomFactor << " + " << c.deltaY;
        EXPECT_EQ (step.showWholePicture, c.wholePicture) << c.zoomFactor << " + " << c.deltaY;
        // The region is only checked when the step does not show the whole picture.
        if (! c.wholePicture)
        {
            EXPECT_EQ (ZoomMath::truncatedRegion (step.visibleArea), c.expectedRegion) << c.zoomFactor << " + " << c.deltaY;
        }
    }

    // The pre-truncation numbers that the pan steps continue from.
    const auto first = ZoomMath::wheelZoom (0.0f, 0.46875f, 1000, 800).visibleArea;
    // Pans carry on from these fractions, so truncating here would drift the area by up to a pixel
    // per step.
    EXPECT_EQ (first, juce::Rectangle<float> (210.9375f, 168.75f, 531.25f, 425.0f));
}

TEST (ZoomMath, WheelStepOnANullPictureGivesAnEmptyRegion)
{
    // A 0 by 0 picture still counts as zoomed but yields an empty region.
    const auto step = ZoomMath::wheelZoom (0.0f, 0.5f, 0, 0);
    EXPECT_FALSE (step.showWholePicture);
    EXPECT_TRUE (ZoomMath::truncatedRegion (step.visibleArea).isEmpty());
}

TEST (ZoomMath, DragStepsStayInsideThePicture)
{
    const juce::Rectangle<float> zoomed (210.9375f, 168.75f, 531.25f, 425.0f);
    struct Case
    {
        int dx, dy;
        float expectedX, expectedY;
        juce::Point<int> shown;
    };
    // A pointer move of 10 moves the area by 10 the other way, 210.9375 to 200.9375; x is clamped
    // to 0 .. 468.75 and y to 0 .. 375.
    const Case cases[] {
        { 10, 0, 200.9375f, 168.75f, { 200, 168 } },   // the picture follows the pointer
        { 300, 0, 0.0f, 168.75f, { 0, 168 } },          // stops at the left edge
        { -300, 0, 468.75f, 168.75f, { 468, 168 } },    // stops at the right edge: 1000 - 531.25
        { 0, -300, 210.9375f, 375.0f, { 210, 375 } },   // and at the bottom: 800 - 425
        { 0, 0, 210.9375f, 168.75f, { 210, 168 } },
    };

    for (const auto& c : cases)
    {
        const auto moved = ZoomMath::dragPan (zoomed, c.dx, c.dy, 1000, 800);
        EXPECT_EQ (moved.getX(), c.expectedX) << c.dx << ", " << c.dy;
        EXPECT_EQ (moved.getY(), c.expectedY) << c.dx << ", " << c.dy;
        // Panning moves the area but never resizes it.
        EXPECT_EQ (moved.getWidth(), zoomed.getWidth());
        EXPECT_EQ (ZoomMath::truncatedRegion (moved).getPosition(), c.shown) << c.dx << ", " << c.dy;
    }
}

TEST (ZoomMath, ProcessingCaptionCyclesIn61Paints)
{
    // Each 15 frames add one dot, and frame 60 shows no dots once more, so frames 0..60 make one
    // cycle of 61.
    const std::pair<int, const char*> frames[] { { 0, "Processing" },     { 14, "Processing" },
                                                  { 15, "Processing." },   { 29, "Processing." },
                                                  { 30, "Processing.." },  { 44, "Processing.." },
                                                  { 45, "Processing..." }, { 59, "Processing..." },
                                                  { 60, "Processing" } };
    for (const auto& [frame, caption] : frames)
        EXPECT_EQ (ZoomMath::processingCaption (frame).caption, caption) << frame;

    // nextFrame goes up by one and wraps from 60 to 0.
    EXPECT_EQ (ZoomMath::processingCaption (59).nextFrame, 60);
    EXPECT_EQ (ZoomMath::processingCaption (60).nextFrame, 0);

    std::map<juce::String, int> seen;
    int frame = 0;
    // 61 paints from frame 0 end back at 0: 16 captions with no dots (frames 0..14 and 60) and 15
    // of each dotted one.
    for (int paint = 0; paint < 61; ++paint)
    {
        const auto step = ZoomMath::processingCaption (frame);
        ++seen[step.caption];
        frame = step.nextFrame;
    }
    EXPECT_EQ (frame, 0);
    EXPECT_EQ (seen["Processing"], 16);
    EXPECT_EQ (seen["Processing."], 15);
    EXPECT_EQ (seen["Processing.."], 15);
    EXPECT_EQ (seen["Processing..."], 15);
}
} // namespace
