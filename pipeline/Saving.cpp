/*
 * Saves the current result picture. saveResult asks for a name in the save dialog, asks again
 * before replacing a different file that the resolved name would hit, and then calls saveResultTo.
 * saveResultTo refuses while a loading job is busy, falls back to a copy of the source when there
 * is no result, resolves the format and writes through writePictureFile. Every failure reaches the
 * user as a notice and is also returned as a failed Result.
 */
#include "pipeline/Saving.h"

#include "app/Notices.h"
#include "app/WorkspaceState.h"
#include "pipeline/ImageFiles.h"
#include "pipeline/LoadingJob.h"

juce::String SaveNotice::writeFailed (const juce::File& target)
{
    return "The image could not be written to " + target.getFullPathName() + ".";
}

void saveResult()
{
    // The job still replaces resultImage from its own thread, so nothing is offered for saving
    // until isLoadingJobBusy is false.
    if (isLoadingJobBusy())
        return;

    juce::File chosen;
    {
        juce::FileChooser chooser ("Please input the image name you want to save...", juce::File(), "*.jpg;*.png",
                                   true, false, nullptr);

        // With true the dialog itself warns about overwriting the name as chosen; a cancelled
        // dialog returns false and nothing is saved.
        if (! chooser.browseForFileToSave (true))
            return;

        chosen = chooser.getResult();
    } // the dialog is gone before anything else is asked

    // The dialog asked about the name as typed; a name that gets ".JPG" appended may hit another file.
    const auto target = resolveSaveTarget (chosen).file;
    // For example, "portrait" resolves to "portrait.JPG"; when that file exists the user is asked
    // here, because the dialog only checked "portrait".
    if (target != chosen && target.exists()
        && ! juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "File Already Exists",
                                                 target.getFileName() + " already exists. Replace it?", "Replace",
                                                 "Cancel", nullptr, nullptr))
        return;

    // The name as chosen is passed, not target, because saveResultTo resolves it again.
    saveResultTo (chosen);
}

juce::Result saveResultTo (const juce::File& chosenFile)
{
    if (isLoadingJobBusy())
        return juce::Result::fail ("A picture is being processed.");

    // A null result becomes a copy of the source; with no source either, the next check fails.
    if (workspace.resultImage.isNull())
        workspace.resultImage = workspace.sourceImage.createCopy();

    if (workspace.resultImage.isNull())
        return juce::Result::fail ("There is no picture to save.");

    const auto target = resolveSaveTarget (chosenFile);

    if (target.format == PictureFormat::unsupported)
    {
        showNotice (SaveNotice::title, SaveNotice::unsupportedExtension, NoticeIcon::none);
        return juce::Result::fail (SaveNotice::unsupportedExtension);
    }

    const auto written = writePictureFile (workspace.resultImage, target.file, target.format);

    // The Result is returned unchanged, keeping writePictureFile's message, while the notice names
    // the target file in its own words.
    if (written.failed())
        showNotice (SaveNotice::title, SaveNotice::writeFailed (target.file), NoticeIcon::none);

    return written;
}
