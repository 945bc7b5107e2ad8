#include "pipeline/LoadingJob.h"

#include "app/BackgroundJob.h"
#include "app/Notices.h"
#include "app/WorkspaceState.h"
#include "pipeline/Compositing.h"
#include "pipeline/FaceDetection.h"
#include "pipeline/FaceListComponent.h"
#include "pipeline/ImageConversion.h"
#include "pipeline/ImageFiles.h"
#include "pipeline/PictureJob.h"
#include "pipeline/SmoothTone.h"
#include "view/ZoomedImageComponent.h"
#include "workspace/LeftComponentsSidePanel.h"

namespace
{
void setControlsEnabled (bool enabled)
{
    if (workspace.leftPanel != nullptr)
        workspace.leftPanel->setEnabled (enabled);
    if (workspace.locateFacesToggle != nullptr)
        workspace.locateFacesToggle->setEnabled (enabled);
}

// Takes the captions off the result views and shows them the current result. Call with the
// message-manager lock held (or on the message thread).
void showResultInResultViews()
{
    for (auto* view : { workspace.singleView, workspace.compareResultView })
        if (view != nullptr)
            view->stopProcessing();

    setFullImageOfViews (workspace.resultImage, { workspace.singleView, workspace.compareResultView });
}
} // namespace

void chooseImageToOpen()
{
    if (isLoadingJobBusy())
        return;

    // Without a Pictures folder the framework's own dialog would start in its parent with "Pictures"
    // typed as the file name; the home folder is the better start then.
    auto startFolder = juce::File::getSpecialLocation (juce::File::userPicturesDirectory);
    if (! startFolder.isDirectory())
        startFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Asks for the platform's dialog; without one installed the framework shows its own.
    juce::FileChooser chooser ("Please select the image you want to load...", startFolder, "*.jpg;*.png", true);

    if (! chooser.browseForFileToOpen())
        return;

    const auto chosen = chooser.getResult();
    if (chosen.getFullPathName().isNotEmpty() && chosen.existsAsFile())
        openImageFile (chosen.getFullPathName());
}

bool isLoadingJobBusy()
{
    // The job's thread outlives processingBusy by its last step (enabling the controls); a new job
    // cannot start before that thread has ended.
    return workspace.processingBusy.load() || loadingJob().isRunning();
}

void openImageFile (juce::String path)
{
    if (isLoadingJobBusy())
        return;

    setControlsEnabled (false);

    auto picture = loadPictureFile (juce::File (path));

    if (! picture.isValid())
    {
        setControlsEnabled (true);
        showNotice ("Invalid Image", "This is an invalid image. :(", NoticeIcon::none);
        return;
    }

    workspace.sourceImage = picture;

    if (auto* panel = workspace.leftPanel)
    {
        // Their handlers run later and find the job busy; the weights are reset right here.
        panel->getSmoothSlider().setValue (10.0, juce::sendNotificationAsync);
        panel->getToneSlider().setValue (10.0, juce::sendNotificationAsync);
    }

    workspace.smoothAmount = 1.0f;
    workspace.toneAmount = 1.0f;

    // The list keeps its old row count, painted empty, until detection refreshes it.
    clearFaceThumbnails();
    if (workspace.faceList != nullptr)
        workspace.faceList->repaint();

    workspace.tonedImage = copyPicture (workspace.sourceImage);
    workspace.resultImage = copyPicture (workspace.sourceImage);
    workspace.smoothedImage = copyPicture (workspace.sourceImage);
    workspace.spareResultImage = {}; // the last picture's; its memory is better free during the job

    if (auto* view = workspace.compareSourceView)
    {
        view->setFullImage (workspace.sourceImage);
        view->resetZoom();
    }

    if (workspace.locateFacesToggle != nullptr)
        workspace.locateFacesToggle->setToggleState (false, juce::dontSendNotification);
    workspace.locateFacesOn = false;

    for (auto* view : { workspace.singleView, workspace.compareResultView })
        if (view != nullptr)
            view->startProcessing();

    workspace.processingBusy.exchange (true);

    if (! loadingJob().start (runImageJob))
    {
        // No thread could be started: give the workspace back as it would be after a failed job.
        workspace.processingBusy.exchange (false);
        showResultInResultViews();
        setControlsEnabled (true);
    }
}

void runImageJob()
{
    convertSourceToMat();

    // Faces and both filtered pictures are derived together: detection runs on other threads while the
    // edge-preserving filter runs, with the same regions and bytes as one step after the other.
    DerivedPictures derived;

    storeFilteredPictures ([&derived] (cv::Mat& smoothed, cv::Mat& toned)
                           {
                               derived = derivePictures (workspace.sourceMat, &BackgroundJob::shouldStop);
                               workspace.sourceMat.release();

                               if (! derived.complete)
                                   return false;

                               installFaces (std::move (derived.faceRects));
                               smoothed = std::move (derived.smoothed);
                               toned = std::move (derived.toned);
                               return true;
                           });

    // When the job is stopped at quit, the steps left are skipped; it must not stay "busy" either.
    workspace.sourceMat.release();
    workspace.processingBusy.exchange (false);

    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
    if (lock.lockWasGained())
        setControlsEnabled (true);
}

void clearFaceThumbnails()
{
    workspace.faceThumbnails.clear();
}

void detectFaces()
{
    if (workspace.sourceMat.empty())
        return;

    std::vector<juce::Rectangle<int>> regions;
    try
    {
        regions = findFaceRegions (workspace.sourceMat);
    }
    catch (const std::exception&)
    {
        // A picture whose faces cannot be searched simply has none listed; the filters still run.
        regions.clear();
    }

    installFaces (std::move (regions));
}

void installFaces (std::vector<juce::Rectangle<int>> regions)
{
    std::vector<juce::Image> crops;
    crops.reserve (regions.size());
    for (const auto& region : regions)
        crops.push_back (workspace.sourceImage.getClippedImage (region));

    // The lists are read by painting and compositing on the message thread. The lock gives up when
    // the job is told to stop (at quit), and then nothing is handed over.
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
    if (! lock.lockWasGained())
        return;

    workspace.faceThumbnails = std::move (crops);
    workspace.faceRects = std::move (regions);

    if (workspace.faceList != nullptr)
        workspace.faceList->refresh();
}

void runSmoothAndTone()
{
    storeFilteredPictures ([] (cv::Mat& smoothed, cv::Mat& toned)
                           {
                               smoothed = computeSmoothed (workspace.sourceMat);
                               workspace.sourceMat.release();
                               toned = computeToned (smoothed);
                               return true;
                           });
}

void storeFilteredPictures (const std::function<bool (cv::Mat& smoothed, cv::Mat& toned)>& derive)
{
    workspace.processingBusy.exchange (true);

    const auto format = workspace.sourceImage.getFormat();
    if (! workspace.sourceImage.isValid() || (format != juce::Image::RGB && format != juce::Image::ARGB))
    {
        // Nothing to filter; the views must not be left showing their captions all the same.
        const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
        if (lock.lockWasGained())
            showResultInResultViews();

        workspace.processingBusy.exchange (false);
        return;
    }

    bool failed = false;
    try
    {
        cv::Mat smoothedMat, tonedMat;

        if (derive (smoothedMat, tonedMat) && ! BackgroundJob::shouldStop())
        {
            // Every pixel is overwritten, so the pictures start blank rather than as copies.
            auto smoothed = newPictureLike (workspace.sourceImage);
            matToImage (smoothedMat, smoothed);
            smoothedMat.release();
            workspace.smoothedImage = smoothed;

            auto toned = newPictureLike (workspace.sourceImage);
            matToImage (tonedMat, toned);
            tonedMat.release();
            workspace.tonedImage = toned;

            finishProcessing();
        }
    }
    catch (const std::exception&)
    {
        // Typically memory running out on a huge picture. The result stays the unprocessed picture,
        // the controls come back and the user is told.
        failed = true;
    }

    workspace.sourceMat.release();

    if (failed)
    {
        workspace.smoothedImage = copyPicture (workspace.sourceImage);
        workspace.tonedImage = copyPicture (workspace.sourceImage);
        workspace.resultImage = copyPicture (workspace.sourceImage);

        const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
        if (lock.lockWasGained())
        {
            showResultInResultViews();
            juce::MessageManager::callAsync ([] {
                showNotice ("Processing Failed", "This picture could not be retouched. :(", NoticeIcon::none);
            });
        }
    }

    workspace.processingBusy.exchange (false);
}

void finishProcessing()
{
    compositeResult();

    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
    if (lock.lockWasGained())
        showResultInResultViews();
}
