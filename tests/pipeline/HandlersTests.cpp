/*
 * Checks the handlers that react to the Smooth and Tone sliders and to the watermark toggle. The
 * fixture puts three solid 1000 x 600 pictures into the shared workspace, so each blended byte can
 * be worked out by hand, and it starts with the mark off. The slider handlers turn slider values
 * into workspace amounts, rebuild workspace.resultImage and hand it to the result and single
 * views. While workspace.processingBusy is set, the handlers must leave the amounts, the mark flag
 * and the result untouched.
 */
#include "pipeline/Handlers.h"
#include "pipeline/Compositing.h"
#include "resources/Resources.h"
#include "tests/workspace/WorkspaceTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace WorkspaceTestSupport;

// Plain pictures whose blend is easy to work out: source 100, smoothed 200, toned 50 in every byte.
class Handlers : public WorkspaceTest
{
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        pumpUntil ([] { return false; }, 20); // let the start-up notifications pass
        workspace.sourceImage = solidPicture (1000, 600, juce::Colour ((juce::uint8) 100, (juce::uint8) 100, (juce::uint8) 100));
        workspace.smoothedImage = solidPicture (1000, 600, juce::Colour ((juce::uint8) 200, (juce::uint8) 200, (juce::uint8) 200));
        workspace.tonedImage = solidPicture (1000, 600, juce::Colour ((juce::uint8) 50, (juce::uint8) 50, (juce::uint8) 50));
        workspace.watermarkPath = LustraResources::loadPath (LustraResources::mark());
        // The toggle is set without a notification, so watermarkOn is cleared by hand to keep the
        // toggle and the workspace in step.
        left().getWatermarkToggle().setToggleState (false, juce::dontSendNotification);
        workspace.watermarkOn = false;
    }

    void setSliders (double smooth, double tone)
    {
        left().getSmoothSlider().setValue (smooth, juce::dontSendNotification);
        left().getToneSlider().setValue (tone, juce::dontSendNotification);
        // The sliders were set silently, so both handlers are called directly here, smooth before
        // tone.
        onSmoothChanged();
        onToneChanged();
    }

    // Pixel (10, 10) lies outside the mark, which is why the watermark test expects it to stay at
    // the source value 100 with the mark on.
    static int resultByte() { return workspace.resultImage.getPixelAt (10, 10).getRed(); }
};

TEST_F (Handlers, SlidersReblendTheResultAndHandItToBothViews)
{
    struct Case
    {
        double smooth, tone;
        int expected;
    };
    // Expected bytes mix the source toward the smoothed picture by smooth / 10, then mix that
    // toward the toned picture by tone / 10. For 10, 5 that is 200, then halfway to 50, giving
    // 125; with tone at 10 the smooth value drops out.
    const Case cases[] {
        { 0.0, 0.0, 100 },  // the source
        { 10.0, 0.0, 200 }, // the smoothed picture
        { 5.0, 0.0, 150 },
        { 3.0, 10.0, 50 },  // full tone hides the Smooth slider
        { 10.0, 5.0, 125 },
    };

    for (const auto& c : cases)
    {
        setSliders (c.smooth, c.tone);
        // The stored amounts are the slider values scaled from 0..10 to 0..1.
        EXPECT_EQ (workspace.smoothAmount, (float) c.smooth / 10.0f);
        EXPECT_EQ (workspace.toneAmount, (float) c.tone / 10.0f);
        EXPECT_EQ (resultByte(), c.expected) << c.smooth << ", " << c.tone;
        EXPECT_TRUE (samePixels (main->getResultImageView().getFullImage(), workspace.resultImage));
        EXPECT_TRUE (samePixels (main->getSingleImageView().getFullImage(), workspace.resultImage));
    }
    // The source view is never given the result.
    EXPECT_NE (main->getSourceImageView().getFullImage().getWidth(), 1000);
}

TEST_F (Handlers, WatermarkToggleDrawsTheMark)
{
    setSliders (0.0, 0.0);
    const auto area = watermarkArea (1000, 600);
    // Counts pixels in the mark's area that are darker than the source value 100. With both
    // sliders at 0 the result is the plain source, so any such pixel is ink.
    const auto inkInArea = [area] {
        int ink = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (workspace.resultImage.getPixelAt (x, y).getRed() < 100)
                    ++ink;
        return ink;
    };
    EXPECT_EQ (inkInArea(), 0);

    left().getWatermarkToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (workspace.watermarkOn);
    EXPECT_GT (inkInArea(), 100);
    EXPECT_EQ (workspace.resultImage.getPixelAt (10, 10).getRed(), 100);

    left().getWatermarkToggle().setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (inkInArea(), 0);
}

TEST_F (Handlers, DoNothingWhileAPictureIsProcessed)
{
    setSliders (10.0, 10.0);
    const auto before = workspace.resultImage;

    workspace.processingBusy = true;
    left().getSmoothSlider().setValue (2.0, juce::sendNotificationSync);
    left().getToneSlider().setValue (2.0, juce::sendNotificationSync);
    left().getWatermarkToggle().setToggleState (true, juce::sendNotificationSync);
    workspace.processingBusy = false;

    EXPECT_EQ (workspace.smoothAmount, 1.0f);
    EXPECT_EQ (workspace.toneAmount, 1.0f);
    EXPECT_FALSE (workspace.watermarkOn);
    // juce::Image equality compares the shared pixel data, so this shows the result picture was
    // not replaced.
    EXPECT_EQ (workspace.resultImage, before); // not even rebuilt
}
} // namespace
