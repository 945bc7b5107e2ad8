#include "pipeline/LoadingJob.h"
#include "pipeline/Saving.h"
#include "tests/workspace/WorkspaceTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace WorkspaceTestSupport;

class Opening : public WorkspaceTest
{
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        pumpUntil ([] { return false; }, 20); // let the start-up notifications pass
    }

    bool controlsEnabled() { return left().isEnabled() && right().getLocateFacesButton().isEnabled(); }

    // Settings a user may have changed before opening another picture.
    void changeSettings()
    {
        left().getSmoothSlider().setValue (4.0, juce::sendNotificationSync);
        right().getLocateFacesButton().setToggleState (true, juce::sendNotificationSync);
        main->getResultImageView().applyWheelZoom (wheel (0.3f));
        ASSERT_EQ (workspace.smoothAmount, 0.4f);
        ASSERT_TRUE (workspace.locateFacesOn);
        ASSERT_FALSE (workspace.sharedZoomArea.isEmpty());
    }
};

TEST_F (Opening, AFileThatIsNoPictureChangesNothing)
{
    changeSettings();
    const auto source = workspace.sourceImage;
    const auto result = workspace.resultImage;
    const auto faces = workspace.faceThumbnails.size();

    const auto file = juce::File::createTempFile (".jpg");
    ASSERT_TRUE (file.replaceWithText ("This is not a picture at all."));
    openImageFile (file.getFullPathName());
    file.deleteFile();

    ASSERT_EQ (recorder.notices.size(), 1u);
    EXPECT_EQ (recorder.notices[0].first, "Invalid Image");
    EXPECT_EQ (recorder.notices[0].second, "This is an invalid image. :(");

    EXPECT_EQ (workspace.sourceImage, source);
    EXPECT_EQ (workspace.resultImage, result);
    EXPECT_EQ (workspace.faceThumbnails.size(), faces);
    EXPECT_EQ (left().getSmoothSlider().getValue(), 4.0);
    EXPECT_EQ (workspace.smoothAmount, 0.4f);
    EXPECT_TRUE (workspace.locateFacesOn);
    EXPECT_FALSE (workspace.sharedZoomArea.isEmpty());
    EXPECT_TRUE (controlsEnabled());
    EXPECT_FALSE (isLoadingJobBusy());
    EXPECT_FALSE (main->getResultImageView().isShowingProcessing());
}

TEST_F (Opening, ARealPictureIsProcessedInTheBackground)
{
    changeSettings();
    // With both sliders at 10 and no mark or boxes, the result is the toned picture.
    left().getWatermarkToggle().setToggleState (false, juce::sendNotificationSync);
    const auto astronaut = fixture ("astronaut.png");
    const auto expected = juce::ImageFileFormat::loadFrom (astronaut);
    ASSERT_TRUE (expected.isValid());

    openImageFile (astronaut.getFullPathName());

    // At once, on the message thread: the new picture in the source view, everything reset, the job
    // under way. It cannot finish while this thread does not dispatch messages.
    EXPECT_TRUE (samePixels (workspace.sourceImage, expected));
    EXPECT_TRUE (samePixels (main->getSourceImageView().getImage(), expected));
    EXPECT_TRUE (workspace.sharedZoomArea.isEmpty());
    EXPECT_EQ (left().getSmoothSlider().getValue(), 10.0);
    EXPECT_EQ (workspace.smoothAmount, 1.0f);
    EXPECT_EQ (workspace.toneAmount, 1.0f);
    EXPECT_FALSE (right().getLocateFacesButton().getToggleState());
    EXPECT_FALSE (workspace.locateFacesOn);
    EXPECT_TRUE (workspace.faceThumbnails.empty());
    EXPECT_FALSE (controlsEnabled());
    EXPECT_TRUE (main->getResultImageView().isShowingProcessing());
    EXPECT_TRUE (main->getSingleImageView().isShowingProcessing());
    EXPECT_FALSE (main->getSourceImageView().isShowingProcessing());
    EXPECT_TRUE (isLoadingJobBusy());

    // A second Open meanwhile does nothing.
    openImageFile (fixture ("fruits.jpg").getFullPathName());
    EXPECT_TRUE (samePixels (workspace.sourceImage, expected));

    ASSERT_TRUE (pumpUntil ([] { return ! isLoadingJobBusy(); }));

    EXPECT_TRUE (controlsEnabled());
    EXPECT_FALSE (main->getResultImageView().isShowingProcessing());
    EXPECT_FALSE (main->getSingleImageView().isShowingProcessing());
    EXPECT_TRUE (workspace.sourceMat.empty());
    EXPECT_EQ (workspace.resultImage.getBounds(), expected.getBounds());
    EXPECT_TRUE (samePixels (main->getResultImageView().getImage(), workspace.resultImage));
    EXPECT_TRUE (samePixels (main->getSingleImageView().getImage(), workspace.resultImage));
    EXPECT_TRUE (samePixels (workspace.resultImage, workspace.tonedImage));
    EXPECT_FALSE (samePixels (workspace.tonedImage, workspace.sourceImage)); // really filtered
    EXPECT_EQ (workspace.faceThumbnails.size(), 1u);
    EXPECT_EQ (right().getFaceList().getListBox().getModel()->getNumRows(), 1);
    EXPECT_TRUE (recorder.notices.empty());
}

TEST_F (Opening, QuittingWhileTheJobRunsEndsItCleanly)
{
    openImageFile (fixture ("astronaut.png").getFullPathName());
    ASSERT_TRUE (loadingJob().isRunning());

    // What the application's shutdown does: the job gives up waiting for this thread and returns.
    loadingJob().stop();

    EXPECT_FALSE (loadingJob().isRunning());
    EXPECT_FALSE (workspace.processingBusy.load());
    EXPECT_TRUE (workspace.sourceMat.empty());
}

TEST_F (Opening, OpenAndSaveShowNoDialogWhileTheJobRuns)
{
    workspace.processingBusy = true;
    // A modal chooser would block here and the test would never end.
    chooseImageToOpen();
    saveResult();
    workspace.processingBusy = false;
    EXPECT_TRUE (recorder.notices.empty());
}
} // namespace
