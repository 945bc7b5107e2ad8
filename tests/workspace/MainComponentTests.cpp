/*
 * Checks the workspace's MainComponent through its getters and the shared global workspace: its
 * start-up state, switching between views, zoom and pan shared by the two compare views, and face
 * boxes. Each test gets a fresh component from the WorkspaceTest fixture, which resets the
 * workspace before and after each test, so state set here does not carry into the next test.
 * Handlers are called directly with synthetic mouse events. Queued work is waited for with
 * pumpUntil, and pictures are compared by content with samePixels.
 */
#include "pipeline/LoadingJob.h"
#include "resources/Resources.h"
#include "tests/workspace/WorkspaceTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace WorkspaceTestSupport;

class MainComponentTest : public WorkspaceTest
{
};

TEST_F (MainComponentTest, StartsInCompareModeWithTheSamplePortrait)
{
    // The fixture starts in compare mode, so only the two side-by-side views are visible and
    // viewMode is 1. Switching compare off later gives 0.
    EXPECT_FALSE (main->getSingleImageView().isVisible());
    EXPECT_TRUE (main->getSourceImageView().isVisible());
    EXPECT_TRUE (main->getResultImageView().isVisible());
    EXPECT_EQ (workspace.viewMode, 1);

    EXPECT_TRUE (left().getCompareToggle().getToggleState());
    EXPECT_TRUE (left().getWatermarkToggle().getToggleState());
    EXPECT_FALSE (right().getLocateFacesButton().getToggleState());
    EXPECT_TRUE (left().isEnabled());
    EXPECT_TRUE (right().getLocateFacesButton().isEnabled());

    // Both sliders start at their maximum of 10. The workspace holds that as an amount of 1.0 once
    // their notifications have run.
    for (auto* slider : { &left().getSmoothSlider(), &left().getToneSlider() })
    {
        EXPECT_EQ (slider->getValue(), 10.0);
        EXPECT_EQ (slider->getMaximum(), 10.0); // at its right end
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_FALSE (slider->isScrollWheelEnabled());
    }

    // The start-up picture is decoded from the embedded sample and compared by pixels. No OpenCV
    // matrix exists for it yet, but the smoothed and toned pictures already have its size.
    ASSERT_TRUE (workspace.sourceImage.isValid());
    const auto sample = LustraResources::samplePortrait();
    EXPECT_TRUE (samePixels (workspace.sourceImage, juce::ImageFileFormat::loadFrom (sample.data, sample.size)));
    EXPECT_TRUE (workspace.sourceMat.empty());
    EXPECT_EQ (workspace.smoothedImage.getBounds(), workspace.sourceImage.getBounds());
    EXPECT_EQ (workspace.tonedImage.getBounds(), workspace.sourceImage.getBounds());

    // Until the sliders' queued notifications run, the result is the portrait itself.
    EXPECT_EQ (workspace.resultImage, workspace.sourceImage);
    EXPECT_TRUE (samePixels (main->getSourceImageView().getImage(), workspace.sourceImage));

    // The sample has one clearly visible face, listed as one row.
    EXPECT_EQ (workspace.faceThumbnails.size(), 1u);
    EXPECT_EQ (workspace.faceRects.size(), 1u);
    EXPECT_EQ (right().getFaceList().getListBox().getModel()->getNumRows(), 1);

    // What the application does after building the window; then the queued notifications composite.
    workspace.watermarkPath = LustraResources::loadPath (LustraResources::mark());
    // Waits up to five seconds of message-loop dispatch for the queued slider notifications to
    // replace the result. It then checks that both result-showing views hold it in full.
    EXPECT_TRUE (pumpUntil ([] { return workspace.resultImage != workspace.sourceImage; }, 5000));
    EXPECT_TRUE (samePixels (main->getResultImageView().getFullImage(), workspace.resultImage));
    EXPECT_TRUE (samePixels (main->getSingleImageView().getFullImage(), workspace.resultImage));
    EXPECT_EQ (workspace.smoothAmount, 1.0f);
    EXPECT_EQ (workspace.toneAmount, 1.0f);
}

TEST_F (MainComponentTest, SwitchingViewsIsIdempotent)
{
    main->showSingleView();
    main->showSingleView();
    EXPECT_TRUE (main->getSingleImageView().isVisible());
    EXPECT_FALSE (main->getSourceImageView().isVisible());
    EXPECT_FALSE (main->getResultImageView().isVisible());

    main->showCompareViews();
    EXPECT_FALSE (main->getSingleImageView().isVisible());
    EXPECT_TRUE (main->getResultImageView().isVisible());
}

// The two compare views share one zoom area, workspace.sharedZoomArea, so a wheel or drag on
// either view updates both. The single view keeps its own zoom.
TEST_F (MainComponentTest, CompareViewsZoomAndPanTogether)
{
    auto& source = main->getSourceImageView();
    auto& result = main->getResultImageView();
    auto& single = main->getSingleImageView();
    const auto width = workspace.sourceImage.getWidth();

    result.mouseWheelMove (mouseEventAt (result, { 50.0f, 50.0f }), wheel (0.46875f));
    EXPECT_EQ (source.getZoomFactor(), 0.46875f);
    EXPECT_EQ (result.getZoomFactor(), 0.46875f);
    EXPECT_EQ (source.getVisibleArea(), result.getVisibleArea());
    EXPECT_EQ (single.getZoomFactor(), 0.0f);
    const auto zoomed = workspace.sharedZoomArea;
    // The test expects the area's left edge at 0.45 × 0.46875 × width, truncated. For a picture
    // 1000 pixels wide, 210.9 truncates to 210.
    EXPECT_EQ (zoomed.getX(), (int) (0.45 * 0.46875 * width));
    EXPECT_EQ (source.getImage().getBounds(), zoomed.withZeroOrigin());

    // A 10-pixel drag on the right-hand view moves both regions by 10 picture pixels.
    result.mouseDown (mouseEventAt (result, { 100.0f, 100.0f }));
    result.mouseDrag (mouseEventAt (result, { 110.0f, 100.0f }));
    EXPECT_EQ (workspace.sharedZoomArea.getX(), zoomed.getX() - 10);
    EXPECT_EQ (source.getVisibleArea(), result.getVisibleArea());
    EXPECT_EQ (source.getImage().getBounds(), result.getImage().getBounds());

    // Compare off: the single view shows the whole result, the zoom area is cleared.
    left().getCompareToggle().setToggleState (false, juce::sendNotificationSync);
    // A synchronous notification switches to single mode at once. It also empties the shared area
    // and puts the source view's last mouse position back at the origin.
    EXPECT_EQ (workspace.viewMode, 0);
    EXPECT_TRUE (single.isVisible());
    EXPECT_FALSE (source.isVisible());
    EXPECT_FALSE (result.isVisible());
    EXPECT_TRUE (workspace.sharedZoomArea.isEmpty());
    EXPECT_EQ (single.getImage().getBounds(), workspace.resultImage.getBounds());
    EXPECT_EQ (source.getLastMousePosition(), juce::Point<int>());

    // In single mode the compare views are left alone.
    const auto sourceArea = source.getVisibleArea();
    single.mouseWheelMove (mouseEventAt (single, { 50.0f, 50.0f }), wheel (0.2f));
    EXPECT_EQ (single.getZoomFactor(), 0.2f);
    EXPECT_EQ (source.getZoomFactor(), 0.46875f);
    EXPECT_EQ (source.getVisibleArea(), sourceArea);

    // Back to compare: whole pictures, and the next drag jumps to the earlier area moved by the drag.
    left().getCompareToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (workspace.viewMode, 1);
    EXPECT_TRUE (workspace.sharedZoomArea.isEmpty());
    EXPECT_EQ (source.getImage().getBounds(), workspace.sourceImage.getBounds());
    // The last mouse position was left at the origin, so a drag to x = 5 counts as a 5-pixel move.
    // Added to the earlier 10, the area's left edge ends 15 pixels left of the zoomed one.
    source.mouseDrag (mouseEventAt (source, { 5.0f, 0.0f }));
    EXPECT_EQ (workspace.sharedZoomArea.getX(), zoomed.getX() - 15);
    EXPECT_EQ (source.getVisibleArea(), result.getVisibleArea());
}

// A flat grey picture with one known face rectangle and the watermark off means that any non-grey
// pixel in the result comes from a face box.
TEST_F (MainComponentTest, LocateFacesDrawsAndRemovesBoxes)
{
    // Boxes are drawn on a plain picture so that any change is theirs.
    workspace.sourceImage = solidPicture (400, 300, juce::Colours::grey);
    workspace.smoothedImage = workspace.sourceImage.createCopy();
    workspace.tonedImage = workspace.sourceImage.createCopy();
    workspace.watermarkOn = false;
    workspace.faceRects = { { 100, 100, 80, 80 } };
    // Fixes the shared random generator's seed, so any random choice made while drawing repeats on
    // every run.
    juce::Random::getSystemRandom().setSeed (42);
    workspace.sharedZoomArea = { 50, 50, 200, 200 };

    auto& button = right().getLocateFacesButton();
    button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (workspace.locateFacesOn);
    // The box spans x 100 to 180. Pixel 102 lies in its left border strip, while 140, at its
    // centre, stays grey.
    EXPECT_NE (workspace.resultImage.getPixelAt (102, 140), juce::Colours::grey); // on the left edge strip
    EXPECT_EQ (workspace.resultImage.getPixelAt (140, 140), juce::Colours::grey); // inside the box
    EXPECT_TRUE (samePixels (main->getSingleImageView().getFullImage(), workspace.resultImage));
    EXPECT_TRUE (samePixels (main->getResultImageView().getFullImage(), workspace.resultImage));
    // A zoomed view stays zoomed on the same area.
    EXPECT_EQ (main->getResultImageView().getImage().getBounds(), juce::Rectangle<int> (0, 0, 200, 200));

    button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (workspace.locateFacesOn);
    EXPECT_EQ (workspace.resultImage.getPixelAt (102, 140), juce::Colours::grey);
}
} // namespace
