/*
 * Drives a ZoomedImageComponent on its own and checks it through its accessors and snapshots of
 * its 630 by 800 bounds. The view reads and writes the shared workspace's sharedZoomArea, so the
 * workspace is reset before and after each test. The cases cover which picture is held and how it
 * is cropped, wheel and drag steps, fitted painting on the 0xff282828 background, the processing
 * caption that advances per paint, and the way compositeResult alternates between two result
 * buffers.
 */
#include "pipeline/Compositing.h"
#include "tests/workspace/WorkspaceTestSupport.h"
#include "view/ZoomedImageComponent.h"

#include <gtest/gtest.h>

namespace
{
using namespace WorkspaceTestSupport;

// A view on its own, outside any workspace: the view mode's dispatch is not involved.
class ZoomedView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetWorkspace();
        // With 630 by 800 bounds, (315, 400) is the centre pixel the checks sample.
        view.setSize (630, 800);
    }
    void TearDown() override { resetWorkspace(); }

    // Counts the pixels of a snapshot that are (almost) the given colour.
    static int countColour (const juce::Image& snapshot, juce::Colour colour)
    {
        int count = 0;
        for (int y = 0; y < snapshot.getHeight(); ++y)
            for (int x = 0; x < snapshot.getWidth(); ++x)
            {
                const auto c = snapshot.getPixelAt (x, y);
                // A difference under 3 per channel still counts, so small rounding in drawing does
                // not lose pixels.
                if (std::abs (c.getRed() - colour.getRed()) < 3 && std::abs (c.getGreen() - colour.getGreen()) < 3
                    && std::abs (c.getBlue() - colour.getBlue()) < 3)
                    ++count;
            }
        return count;
    }

    // How wide the caption's ink spreads.
    static int inkWidth (const juce::Image& snapshot)
    {
        // left starts past the last column and right at -1, and any pixel not exactly the
        // background widens them: ink in columns 100..180 gives 81.
        int left = snapshot.getWidth(), right = -1;
        for (int y = 0; y < snapshot.getHeight(); ++y)
            for (int x = 0; x < snapshot.getWidth(); ++x)
                if (snapshot.getPixelAt (x, y) != juce::Colour (0xff282828))
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                }
        return right - left + 1;
    }

    ZoomedImageComponent view;
};

TEST_F (ZoomedView, ShowsThePictureItIsHandedAndTheSharedZoomArea)
{
    const auto picture = solidPicture (1000, 800, juce::Colours::red);
    view.setFullImage (picture);
    EXPECT_EQ (view.getFullImage().getPixelData(), picture.getPixelData()); // held, not copied
    EXPECT_EQ (view.getImage(), picture);
    EXPECT_EQ (view.createComponentSnapshot (view.getLocalBounds()).getPixelAt (315, 400), juce::Colours::red);

    view.setFullImage (solidPicture (1000, 800, juce::Colours::blue));
    EXPECT_EQ (view.createComponentSnapshot (view.getLocalBounds()).getPixelAt (315, 400), juce::Colours::blue);

    // Set before the picture is handed over, the shared area decides the crop of the new picture:
    // 531 by 425.
    workspace.sharedZoomArea = { 210, 168, 531, 425 };
    view.setFullImage (solidPicture (1000, 800, juce::Colours::green));
    EXPECT_EQ (view.getImage().getBounds(), juce::Rectangle<int> (0, 0, 531, 425));

    // resetZoom empties the shared area and shows the whole picture again.
    view.resetZoom();
    EXPECT_TRUE (workspace.sharedZoomArea.isEmpty());
    EXPECT_EQ (view.getImage().getBounds(), juce::Rectangle<int> (0, 0, 1000, 800));
}

TEST_F (ZoomedView, WheelAndDragStepsMoveTheSharedArea)
{
    view.setFullImage (solidPicture (1000, 800, juce::Colours::red));

    view.applyDragPanTo ({ 50, 50 }, true); // unzoomed: nothing happens
    EXPECT_TRUE (workspace.sharedZoomArea.isEmpty());
    // The last mouse position is not taken over while unzoomed either.
    EXPECT_EQ (view.getLastMousePosition(), juce::Point<int>());

    view.applyWheelZoom (wheel (0.46875f));
    EXPECT_EQ (view.getZoomFactor(), 0.46875f);
    // The same area as the first wheel step in ZoomMath, truncated to whole pixels.
    EXPECT_EQ (workspace.sharedZoomArea, juce::Rectangle<int> (210, 168, 531, 425));
    EXPECT_EQ (view.getImage().getWidth(), 531);

    view.setLastMousePosition ({ 100, 100 });
    // Moving the pointer 10 to the right moves the area 10 to the left: 210 to 200.
    view.applyDragPanTo ({ 110, 100 }, true);
    EXPECT_EQ (workspace.sharedZoomArea.getX(), 200);
    EXPECT_EQ (view.getLastMousePosition(), juce::Point<int> (110, 100));

    // Outside the view the position is not taken over: each event pans by the whole distance again.
    view.applyDragPanTo ({ 120, 100 }, false);
    view.applyDragPanTo ({ 120, 100 }, false);
    // Both events pan 10 from (110, 100): 200 - 10 - 10 = 180.
    EXPECT_EQ (workspace.sharedZoomArea.getX(), 180);
    EXPECT_EQ (view.getLastMousePosition(), juce::Point<int> (110, 100));

    // A wheel step forgets the pan.
    view.applyWheelZoom (wheel (0.0001f));
    view.applyWheelZoom (wheel (-0.0001f));
    // Up and down by the same tiny step rebuilds the area from the wheel alone, back at 210.
    EXPECT_EQ (workspace.sharedZoomArea.getX(), 210);

    // Dropping to zero shows the whole picture and empties the shared area.
    view.applyWheelZoom (wheel (-0.9f));
    EXPECT_EQ (view.getZoomFactor(), 0.0f);
    EXPECT_TRUE (workspace.sharedZoomArea.isEmpty());
    EXPECT_EQ (view.getImage().getWidth(), 1000);
}

TEST_F (ZoomedView, PaintsThePictureFittedOnTheBackground)
{
    view.setFullImage (solidPicture (100, 100, juce::Colours::red));
    const auto snapshot = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_EQ (snapshot.getPixelAt (315, 400), juce::Colours::red); // centre
    // The 100 by 100 picture is scaled to fit the 630 width, so y 5 lies above it and shows the
    // background.
    EXPECT_EQ (snapshot.getPixelAt (315, 5), juce::Colour (0xff282828)); // above the fitted square

    // With no picture, even after a wheel step, every one of the 630 times 800 pixels is
    // background.
    view.setFullImage ({});
    view.applyWheelZoom (wheel (0.5f));
    const auto empty = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_EQ (countColour (empty, juce::Colour (0xff282828)), 630 * 800);
}

TEST_F (ZoomedView, ProcessingCaptionReplacesThePictureAndCountsPaints)
{
    view.setFullImage (solidPicture (100, 100, juce::Colours::red));
    // startProcessing starts a 30 ms timer and the caption replaces the picture.
    view.startProcessing();
    EXPECT_TRUE (view.isShowingProcessing());
    EXPECT_TRUE (view.isWaitingTimerRunning());
    EXPECT_EQ (view.getWaitingTimerInterval(), 30);

    const auto first = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_EQ (countColour (first, juce::Colours::red), 0);
    EXPECT_GT (countColour (first, juce::Colours::wheat), 0);
    // Each paint while processing advances the frame, so the first paint leaves it at 1.
    EXPECT_EQ (view.getProcessingFrame(), 1);

    for (int paint = 1; paint < 15; ++paint)
        view.createComponentSnapshot (view.getLocalBounds());
    // After 15 paints the frame is 15, which shows "Processing.".
    EXPECT_EQ (view.getProcessingFrame(), 15);

    // "Processing." is wider than "Processing": more caption ink.
    const auto dotted = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_GT (inkWidth (dotted), inkWidth (first));

    // Paints 16..60 complete 61 in all, so the frame wraps to 0.
    for (int paint = 16; paint < 61; ++paint)
        view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_EQ (view.getProcessingFrame(), 0);

    view.createComponentSnapshot (view.getLocalBounds());
    // One more paint set the frame to 1; stopping halts the timer but keeps the frame.
    view.stopProcessing();
    EXPECT_FALSE (view.isWaitingTimerRunning());
    EXPECT_EQ (view.getProcessingFrame(), 1);

    const auto picture = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_GT (countColour (picture, juce::Colours::red), 0);
    EXPECT_EQ (countColour (picture, juce::Colours::wheat), 0);
    // Painting the picture does not advance the frame.
    EXPECT_EQ (view.getProcessingFrame(), 1);

    // The next job continues the cycle where this one stopped.
    view.startProcessing();
    view.createComponentSnapshot (view.getLocalBounds());
    // The next paint shows the caption again and moves the frame from 1 to 2.
    EXPECT_EQ (view.getProcessingFrame(), 2);
}

} // namespace

namespace
{
// Slider steps as the workspace runs them: composite, then hand the result to the view. What the view
// shows never changes before it is handed the next result, the source is never drawn into although the
// start-up result shares its pixels, and once steady the results alternate between two pictures.
TEST_F (ZoomedView, SliderStepsNeverChangeWhatTheViewShowsAndAllocateNothing)
{
    // Three solid colours make it clear which layer the result came from.
    workspace.sourceImage = solidPicture (100, 80, juce::Colours::red);
    workspace.smoothedImage = solidPicture (100, 80, juce::Colours::green);
    workspace.tonedImage = solidPicture (100, 80, juce::Colours::blue);
    workspace.watermarkOn = false;
    // As at start-up, the result shares the source's pixels.
    workspace.resultImage = workspace.sourceImage;
    view.setFullImage (workspace.resultImage);

    const auto shown = [this] { return view.createComponentSnapshot (view.getLocalBounds()).getPixelAt (315, 400); };
    const juce::Colour steps[] { juce::Colours::green, juce::Colours::blue, juce::Colours::green, juce::Colours::blue };
    std::vector<const void*> pixels;

    auto before = juce::Colours::red;
    for (const auto expected : steps)
    {
        // With the watermark off, a tone amount of 1 yields the blue toned picture and 0 the green
        // smoothed one.
        workspace.toneAmount = expected == juce::Colours::blue ? 1.0f : 0.0f;
        compositeResult();
        // Compositing alone leaves the view on its previous picture until it is handed the new
        // one.
        EXPECT_EQ (shown(), before);
        // The source stays red, so compositing never writes into the pixels it shared with the
        // start-up result.
        EXPECT_EQ (workspace.sourceImage.getPixelAt (5, 5), juce::Colours::red);

        view.setFullImage (workspace.resultImage);
        EXPECT_EQ (shown(), expected);
        // The pixel buffer's address is kept to show which buffer each step wrote into.
        pixels.push_back (workspace.resultImage.getPixelData());
        before = expected;
    }

    // Two buffers alternate: step 3 reuses step 1's and step 4 reuses step 2's, so steady steps
    // allocate nothing.
    EXPECT_NE (pixels[0], pixels[1]);
    EXPECT_EQ (pixels[2], pixels[0]);
    EXPECT_EQ (pixels[3], pixels[1]);
}
} // namespace
