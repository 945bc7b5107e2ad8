/*
 * Runs saveResultTo against a real temporary folder and checks what lands on disk. The file name's
 * extension chooses PNG or JPEG, other extensions and targets that cannot be replaced fail with a
 * notice gathered by the recorder, and a busy job or an empty workspace writes nothing. Each test
 * starts from a reset workspace holding a 64 by 48 orange source with a separate copy as the
 * result, and the folder is deleted afterwards. The written format is judged by the file's leading
 * signature bytes, not by its name.
 */
#include "pipeline/Saving.h"
#include "tests/workspace/WorkspaceTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace WorkspaceTestSupport;

// The format a file's signature shows; nothing also stands for a missing or unrecognised file.
enum class Written
{
    nothing,
    png,
    jpeg
};

Written formatOf (const juce::File& file)
{
    // A missing file counts as nothing, so a check can expect that no file was written.
    if (! file.existsAsFile())
        return Written::nothing;

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* b = static_cast<const unsigned char*> (bytes.getData());
    // The size guards keep the byte reads in range: the PNG signature begins 0x89 'P' 'N' 'G', and
    // a JPEG begins with the start-of-image marker FF D8 followed by FF.
    if (bytes.getSize() > 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
        return Written::png;
    if (bytes.getSize() > 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff)
        return Written::jpeg;
    return Written::nothing;
}

class Saving : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetWorkspace();
        // createTempFile only picks an unused name; the directory is made on it next.
        folder = juce::File::createTempFile ("lustra-save");
        ASSERT_TRUE (folder.createDirectory());
        workspace.sourceImage = solidPicture (64, 48, juce::Colours::orange);
        // createCopy gives the result its own pixels, apart from the source's.
        workspace.resultImage = workspace.sourceImage.createCopy();
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        resetWorkspace();
    }

    juce::File folder;
    NoticeRecorder recorder;
};

TEST_F (Saving, TheExtensionChoosesTheFormat)
{
    struct Case
    {
        const char* typed;
        const char* written;
        Written format;
    };
    // Without an extension ".JPG" is appended, the extension keeps the case it was typed in, and a
    // dot in a folder name does not count as an extension.
    const Case cases[] {
        { "portrait", "portrait.JPG", Written::jpeg },
        { "portrait.png", "portrait.png", Written::png },
        { "portrait.Png", "portrait.Png", Written::png },
        { "portrait.PNG", "portrait.PNG", Written::png },
        { "portrait.jpg", "portrait.jpg", Written::jpeg },
        { "portrait.jpeg", "portrait.jpeg", Written::jpeg },
        { "my.photos/portrait", "my.photos/portrait.JPG", Written::jpeg },
    };

    for (const auto& c : cases)
    {
        // Each case gets its own folder, so the file count below is per case; '/' is replaced to
        // keep the folder name one component, e.g. "my.photos/portrait" becomes
        // "my.photos_portrait-case".
        const auto caseFolder = folder.getChildFile (juce::String (c.typed).replaceCharacter ('/', '_') + "-case");
        // Only the last case needs this, to create the nested "my.photos" folder; elsewhere the
        // parent is the case folder itself.
        caseFolder.getChildFile (c.typed).getParentDirectory().createDirectory();

        const auto result = saveResultTo (caseFolder.getChildFile (c.typed));
        EXPECT_TRUE (result.wasOk()) << c.typed << ": " << result.getErrorMessage();
        EXPECT_EQ (formatOf (caseFolder.getChildFile (c.written)), c.format) << c.typed;

        // Exactly one file, under exactly that name.
        const auto files = caseFolder.findChildFiles (juce::File::findFiles, true);
        // The recursive search for files only would also catch a leftover temporary or a second
        // name.
        ASSERT_EQ (files.size(), 1) << c.typed;
        EXPECT_EQ (files[0].getFileName(), caseFolder.getChildFile (c.written).getFileName()) << c.typed;
    }
    EXPECT_TRUE (recorder.notices.empty());

    // A saved PNG holds the result's bytes.
    const auto saved = juce::ImageFileFormat::loadFrom (folder.getChildFile ("portrait.png-case/portrait.png"));
    // The loaded PNG is converted to RGB so that the comparison does not depend on the pixel
    // format the loader returns.
    EXPECT_TRUE (samePixels (saved.convertedToFormat (juce::Image::RGB), workspace.resultImage));
}

TEST_F (Saving, OtherExtensionsWriteNothingAndSaySo)
{
    for (const auto* name : { "portrait.bmp", "portrait.gif" })
    {
        EXPECT_TRUE (saveResultTo (folder.getChildFile (name)).failed()) << name;
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
    }
    // Counting files and folders shows that not even a temporary was left behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // One notice per failed call; only the first is checked in detail.
    ASSERT_EQ (recorder.notices.size(), 2u);
    EXPECT_EQ (recorder.notices[0].first, SaveNotice::title);
    EXPECT_EQ (recorder.notices[0].second, SaveNotice::unsupportedExtension);
}

TEST_F (Saving, AnExistingFileIsReplacedOnlyByACompleteNewOne)
{
    const auto target = folder.getChildFile ("portrait.png");
    // The target exists beforehand with text in it, so a PNG signature afterwards proves it was
    // replaced.
    ASSERT_TRUE (target.replaceWithText ("the old picture"));

    EXPECT_TRUE (saveResultTo (target).wasOk());
    EXPECT_EQ (formatOf (target), Written::png);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // no temporary left

    // A target that cannot be replaced (a folder with something in it): the notice, and nothing lost.
    const auto blocked = folder.getChildFile ("blocked.png");
    // A non-empty folder under the target's name cannot be replaced by a file.
    ASSERT_TRUE (blocked.createDirectory());
    ASSERT_TRUE (blocked.getChildFile ("keep.txt").replaceWithText ("keep me"));

    EXPECT_TRUE (saveResultTo (blocked).failed());
    ASSERT_EQ (recorder.notices.size(), 1u);
    EXPECT_EQ (recorder.notices[0].first, SaveNotice::title);
    EXPECT_EQ (recorder.notices[0].second, SaveNotice::writeFailed (blocked));
    EXPECT_EQ (blocked.getChildFile ("keep.txt").loadFileAsString(), "keep me");
    // Two entries: the earlier portrait.png and the blocked folder, both untouched.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    EXPECT_EQ (formatOf (target), Written::png);
}

TEST_F (Saving, NoPictureOrABusyJobTouchesNoFile)
{
    const auto target = folder.getChildFile ("portrait.png");

    // While a job is busy the save fails; the empty notices below show this failure and the one
    // with no pictures stay silent.
    workspace.processingBusy = true;
    EXPECT_TRUE (saveResultTo (target).failed());
    workspace.processingBusy = false;

    workspace.resultImage = {};
    workspace.sourceImage = {};
    EXPECT_TRUE (saveResultTo (target).failed());

    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (recorder.notices.empty());

    // Without a result yet, the source is what gets saved.
    workspace.sourceImage = solidPicture (8, 8, juce::Colours::green);
    // The result was emptied above, so only the new green source can have been written.
    EXPECT_TRUE (saveResultTo (target).wasOk());
    EXPECT_EQ (formatOf (target), Written::png);
}
} // namespace
