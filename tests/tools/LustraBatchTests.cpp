// Runs the built lustra-batch command as a user would, without a display.

#include "pipeline/FaceDetection.h"
#include "pipeline/ImageConversion.h"
#include "pipeline/PictureJob.h"

#include "../pipeline/PipelineTestPictures.h"

#include <gtest/gtest.h>

namespace
{
using namespace PipelineTestPictures;

// The outcome of one run; exitCode stays -1 when the process could not start or was killed, while
// the checks below expect 0, 1 or 2.
struct BatchRun
{
    int exitCode = -1;
    // Standard output split into lines, with blank lines dropped.
    juce::StringArray outputLines;
    // Standard error, collected through a file because only standard output is captured from the
    // process.
    juce::String errors;
};

struct LustraBatch : ::testing::Test
{
    // createTempFile gives a fresh name; SetUp turns it into a directory.
    juce::File folder = juce::File::createTempFile ("lustra-batch");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // Builds one shell command so that standard error can be redirected to a file; env -u DISPLAY
    // removes DISPLAY, and each argument is single-quoted so a path with spaces stays one
    // argument.
    BatchRun run (const juce::StringArray& arguments) const
    {
        // The error file sits beside the folder, not inside it, so it never adds to the folder's
        // file counts; it is deleted once read.
        const auto errorFile = folder.getSiblingFile (folder.getFileName() + "-stderr.txt");
        juce::String command = "env -u DISPLAY " + juce::String (LUSTRA_BATCH_BINARY).quoted();
        for (const auto& argument : arguments)
            command << " " << argument.quoted ('\'');
        command << " 2>" << errorFile.getFullPathName().quoted();

        juce::ChildProcess process;
        BatchRun result;
        if (! process.start (juce::StringArray { "/bin/sh", "-c", command }, juce::ChildProcess::wantStdOut))
            return result;
        // All output is read before waiting, so a run that prints a lot cannot stall on a full
        // pipe.
        const auto output = process.readAllProcessOutput();
        // The limit is 120000 ms, two minutes; on timeout the process is killed and exitCode stays
        // -1.
        if (! process.waitForProcessToFinish (120000))
        {
            process.kill();
            return result;
        }
        result.exitCode = (int) process.getExitCode();
        // trimEnd drops the final newline so no empty last line is produced; removeEmptyStrings
        // drops any other blank line.
        result.outputLines = juce::StringArray::fromLines (output.trimEnd());
        result.outputLines.removeEmptyStrings();
        result.errors = errorFile.loadFileAsString();
        errorFile.deleteFile();
        return result;
    }

    // Copies a fixture under a new name, so a run can write beside it without touching the
    // fixture; a failed copy is reported but the test goes on.
    juce::File copyOf (const char* fixtureName, const juce::String& name) const
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (fixture (fixtureName).copyFileTo (file));
        return file;
    }
};

// The picture is run through processPicture with the same arguments as the tool's defaults are
// expected to use; without --json nothing is printed, and only colour bytes are compared with the
// toned picture.
TEST_F (LustraBatch, DefaultSlidersWithoutWatermarkWriteExactlyTheTonedPicture)
{
    const auto input = copyOf ("astronaut.png", "portrait.png");
    const auto output = folder.getChildFile ("out.png");
    const auto result = run ({ "--no-watermark", input.getFullPathName(), "-o", output.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;
    EXPECT_TRUE (result.outputLines.isEmpty());

    const auto source = juce::ImageFileFormat::loadFrom (input);
    const auto expected = processPicture (source, { 1.0f, 1.0f, false, false }, {});
    const auto written = juce::ImageFileFormat::loadFrom (output);
    juce::String difference;
    EXPECT_TRUE (sameColourBytes (written, expected.tonedImage, &difference)) << difference;
}

// With --json each input gets one line, in argument order, and the faces must match
// findFaceRegions run on the same decoded picture.
TEST_F (LustraBatch, JsonReportsFacesInTheDetectorsOrder)
{
    const auto portrait = copyOf ("astronaut.png", "portrait.png");
    const auto fruits = copyOf ("fruits.jpg", "fruits.jpg");
    const auto out = folder.getChildFile ("out");
    ASSERT_TRUE (out.createDirectory());

    const auto result = run ({ "--json", "--smooth", "5", "--tone", "2.5", "--locate-faces", portrait.getFullPathName(),
                               fruits.getFullPathName(), "-o", out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;
    ASSERT_EQ (result.outputLines.size(), 2);

    const auto first = juce::JSON::parse (result.outputLines[0]);
    EXPECT_EQ (first["input"].toString(), portrait.getFullPathName());
    EXPECT_EQ (first["output"].toString(), out.getChildFile ("portrait.png").getFullPathName());
    EXPECT_EQ ((int) first["width"], 512);
    EXPECT_EQ ((int) first["height"], 512);
    const auto expectedFaces = findFaceRegions (imageToRgbMat (juce::ImageFileFormat::loadFrom (portrait)));
    ASSERT_EQ (first["faces"].size(), (int) expectedFaces.size());
    ASSERT_EQ (expectedFaces.size(), 1u);
    const auto& face = first["faces"][0];
    // A face is an array of x, y, width and height, in the order the juce::Rectangle constructor
    // takes them.
    EXPECT_EQ (juce::Rectangle<int> ((int) face[0], (int) face[1], (int) face[2], (int) face[3]), expectedFaces[0]);
    for (const auto* key : { "decode", "job", "write" })
        EXPECT_GE ((double) first["ms"][key], 0.0) << key;

    const auto second = juce::JSON::parse (result.outputLines[1]);
    EXPECT_EQ (second["output"].toString(), out.getChildFile ("fruits.jpg").getFullPathName());
    // Into a folder, each output keeps its input's name and format, so fruits.jpg comes out as a
    // JPEG.
    EXPECT_EQ (second["faces"].size(), 0);
    EXPECT_TRUE (out.getChildFile ("fruits.jpg").existsAsFile());
}

// Five inputs: an empty file, text named .jpg, half a JPEG, a good PNG and a path that does not
// exist; the good one must still be processed while the run as a whole exits with 1.
TEST_F (LustraBatch, BadInputsFailAloneWithClearErrorsAndNothingWrittenOrLost)
{
    const auto good = copyOf ("astronaut.png", "good.png");
    const auto empty = folder.getChildFile ("empty.png");
    ASSERT_TRUE (empty.create());
    const auto text = folder.getChildFile ("text.jpg");
    ASSERT_TRUE (text.replaceWithText ("not a picture"));
    const auto cut = folder.getChildFile ("cut.jpg");
    const auto jpeg = fixtureBytes ("fruits.jpg");
    // Half of the JPEG's bytes start like a real JPEG but end early, so it is reported as damaged
    // rather than as not a picture.
    ASSERT_TRUE (cut.replaceWithData (jpeg.getData(), jpeg.getSize() / 2));

    const auto out = folder.getChildFile ("out");
    ASSERT_TRUE (out.createDirectory());
    // An earlier result of the damaged input must survive its failure.
    ASSERT_TRUE (out.getChildFile ("cut.jpg").replaceWithText ("earlier result"));

    const auto result = run ({ "--json", empty.getFullPathName(), text.getFullPathName(), cut.getFullPathName(),
                               good.getFullPathName(), folder.getChildFile ("missing.png").getFullPathName(), "-o",
                               out.getFullPathName() });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.errors.contains (empty.getFullPathName() + ": not a picture Lustra can open")) << result.errors;
    EXPECT_TRUE (result.errors.contains (text.getFullPathName() + ": not a picture Lustra can open")) << result.errors;
    EXPECT_TRUE (result.errors.contains (cut.getFullPathName() + ": damaged")) << result.errors;
    // Only the file name is checked for the missing input.
    EXPECT_TRUE (result.errors.contains ("missing.png: no such file")) << result.errors;

    ASSERT_EQ (result.outputLines.size(), 5);
    EXPECT_TRUE (juce::JSON::parse (result.outputLines[0])["error"].toString().isNotEmpty());
    EXPECT_TRUE (juce::JSON::parse (result.outputLines[3])["error"].isVoid());

    EXPECT_EQ (out.getChildFile ("cut.jpg").loadFileAsString(), "earlier result");
    EXPECT_TRUE (out.getChildFile ("good.png").existsAsFile());
    // Exactly two entries: the untouched earlier cut.jpg and good.png, with nothing from the
    // failed inputs.
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

TEST_F (LustraBatch, RefusesToOverwriteItsInputOrAnUnknownFormat)
{
    const auto input = copyOf ("astronaut.png", "portrait.png");
    // The modification time would change on any write to the input.
    const auto before = input.getLastModificationTime();

    auto result = run ({ input.getFullPathName(), "-o", input.getFullPathName() });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.errors.contains ("cannot write " + input.getFullPathName() + ": it is the input itself")) << result.errors;
    EXPECT_EQ (input.getLastModificationTime(), before);

    // Written into its own folder with its own format, the output would be the input again.
    result = run ({ input.getFullPathName(), "-o", folder.getFullPathName() });
    EXPECT_EQ (result.exitCode, 1);

    // An unknown extension is refused before anything is written.
    result = run ({ input.getFullPathName(), "-o", folder.getChildFile ("out.bmp").getFullPathName() });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.errors.contains ("cannot write")) << result.errors;
    EXPECT_FALSE (folder.getChildFile ("out.bmp").exists());

    // No extension: ".JPG" is appended, as in the app's save dialog.
    result = run ({ input.getFullPathName(), "-o", folder.getChildFile ("plain").getFullPathName() });
    // Exit code 0 here, against 1 for the refusals above.
    EXPECT_EQ (result.exitCode, 0) << result.errors;
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (folder.getChildFile ("plain.JPG")).isValid());
}

// Usage errors exit with 2, apart from the 1 of failed pictures, and each message starts with
// "lustra-batch: "; the cases are no arguments, no output, an unknown option, a rejected --smooth
// value, a non-numeric --tone, an unknown format, several inputs with a file output, and -o with
// no value.
TEST_F (LustraBatch, UsageErrorsExitWithTwo)
{
    const auto input = copyOf ("astronaut.png", "portrait.png");
    const juce::StringArray cases[] {
        {},
        { input.getFullPathName() },                                          // no output
        { "--frobnicate", input.getFullPathName(), "-o", "x.png" },
        { "--smooth", "11", input.getFullPathName(), "-o", "x.png" },
        { "--tone", "abc", input.getFullPathName(), "-o", "x.png" },
        { "--format", "bmp", input.getFullPathName(), "-o", "x.png" },
        { input.getFullPathName(), input.getFullPathName(), "-o", "x.png" }, // several inputs need a folder
        { "-o" },
    };
    for (const auto& arguments : cases)
    {
        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, 2) << arguments.joinIntoString (" ");
        EXPECT_TRUE (result.errors.startsWith ("lustra-batch: ")) << result.errors;
    }

    // --help prints to standard output and exits with 0.
    const auto help = run ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.outputLines.joinIntoString ("\n").contains ("--no-watermark"));
    EXPECT_EQ (run ({ "--version" }).outputLines[0], "lustra-batch 1.4.2");
}
} // namespace
