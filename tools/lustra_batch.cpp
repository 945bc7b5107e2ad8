// lustra-batch: retouches portraits from the command line with the same pipeline as the app.

#include "pipeline/ImageFiles.h"
#include "pipeline/PictureJob.h"
#include "resources/Resources.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <opencv2/core/utils/logger.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

#include <unistd.h>

namespace
{
// Printed unchanged by --help. The exit statuses it lists match what main returns.
constexpr const char* helpText = R"(Usage: lustra-batch [options] INPUT...

Retouches portraits with Lustra's pipeline: finds the faces, smooths the skin, tones the picture,
blends by the two slider values and adds the watermark, exactly as the app does.

  -o, --output PATH     output file (one input) or existing folder (several inputs)
      --format png|jpg  the format of the files written into a folder
                        (default: the input's own, .png or .jpg)
      --smooth N        Smooth slider value, 0 to 10 (default 10)
      --tone N          Tone slider value, 0 to 10 (default 10)
      --no-watermark    leave the watermark off (it is on by default, as in the app)
      --locate-faces    draw the face boxes
      --json            one JSON object per input, one line each, on standard output
      --reference       process with the slow library path (OpenCV's own edge-preserving
                        filter and tone steps, a freshly built face detector) instead of the
                        fast one; the output is the same, only the time differs
  -h, --help            show this text
      --version         show the version

An output file's format follows its extension: .png, .jpg or .jpeg (any letter case); a name
without extension gets .JPG appended. JPEG quality is 85. An existing file is replaced only by a
complete new picture. Pictures over 100 megapixels are refused.

Exit status: 0 when every input succeeded, 1 when any failed, 2 for a usage error.
)";

// Everything parsed from the command line. settings keeps CompositeSettings' defaults except where
// --smooth, --tone, --no-watermark or --locate-faces change it.
struct Options
{
    juce::StringArray inputs;
    juce::String output;
    juce::String format; // "", "png" or "jpg"
    CompositeSettings settings;
    bool json = false;
    bool reference = false;
};

// Thrown for any command-line mistake during parsing or planning. main prints its message with a
// hint and exits with status 2.
struct UsageError
{
    juce::String message;
};

float parseSliderValue (const juce::String& option, const juce::String& text)
{
    // Surrounding spaces are trimmed first. After that only digits with at most one dot pass, so
    // signs, exponents and inner spaces are refused.
    const auto trimmed = text.trim();
    const bool numeric = trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789.")
                         && trimmed.indexOfChar ('.') == trimmed.lastIndexOfChar ('.');
    const double value = trimmed.getDoubleValue();
    // Examples: '7.5' gives 0.75 and '10' gives 1.0. '1.2.3' fails the single-dot check, and '11'
    // fails the range.
    if (! numeric || value < 0.0 || value > 10.0)
        throw UsageError { option + " wants a number from 0 to 10, not '" + text + "'" };
    // As the app's slider handlers compute it: the value in single precision, divided by 10.
    return (float) value / 10.0f;
}

Options parseArguments (const juce::StringArray& args, bool& exitEarly)
{
    Options options;
    bool onlyInputsFollow = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Takes the next argument as this option's value and moves i past it, so the loop does not
        // read it again. Throws when the option is the last argument.
        const auto valueOf = [&] () -> juce::String
        {
            if (i + 1 >= args.size())
                throw UsageError { arg + " needs a value" };
            return args[++i];
        };

        // A lone '-', and anything after '--', is an input name even if it starts with a dash.
        if (onlyInputsFollow || ! arg.startsWith ("-") || arg == "-")
            options.inputs.add (arg);
        else if (arg == "--")
            onlyInputsFollow = true;
        else if (arg == "-h" || arg == "--help")
        {
            // Help and version return at once, before inputs and output are checked, so they
            // succeed with no other arguments.
            std::cout << helpText;
            exitEarly = true;
            return options;
        }
        else if (arg == "--version")
        {
            std::cout << "lustra-batch " << JUCE_APPLICATION_VERSION_STRING << "\n";
            exitEarly = true;
            return options;
        }
        else if (arg == "-o" || arg == "--output")
            options.output = valueOf();
        else if (arg == "--format")
        {
            // Lower-casing makes PNG and JPEG acceptable. 'jpeg' is stored as 'jpg', so later code
            // sees only two values.
            options.format = valueOf().toLowerCase();
            if (options.format == "jpeg")
                options.format = "jpg";
            if (options.format != "png" && options.format != "jpg")
                throw UsageError { "--format is png or jpg" };
        }
        else if (arg == "--smooth")
            options.settings.smoothAmount = parseSliderValue (arg, valueOf());
        else if (arg == "--tone")
            options.settings.toneAmount = parseSliderValue (arg, valueOf());
        else if (arg == "--no-watermark")
            options.settings.watermarkOn = false;
        else if (arg == "--locate-faces")
            options.settings.locateFacesOn = true;
        else if (arg == "--json")
            options.json = true;
        else if (arg == "--reference")
            options.reference = true;
        else
            throw UsageError { "unknown option " + arg };
    }

    // These are checked only after every argument has been read, so options and inputs may come in
    // any order.
    if (options.inputs.isEmpty())
        throw UsageError { "no input pictures" };
    if (options.output.isEmpty())
        throw UsageError { "no output: give -o FILE (one input) or -o FOLDER" };
    return options;
}

juce::File absoluteFile (const juce::String& path)
{
    // Relative paths resolve against the current directory. An absolute path is kept as it is.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    // The error_code form of equivalent returns false rather than throwing when a path is missing,
    // as with an output not yet written. The path comparison then decides.
    std::error_code error;
    if (std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error))
        return true;
    return a == b;
}

struct Job
{
    juce::File input;
    SaveTarget target;
    juce::String error; // set when the job is refused before it runs
};

std::vector<Job> planJobs (const Options& options)
{
    const auto output = absoluteFile (options.output);
    // The output counts as a folder only if it already exists as one. Otherwise it is a file name,
    // which is allowed with a single input only.
    const bool intoFolder = output.isDirectory();
    if (options.inputs.size() > 1 && ! intoFolder)
        throw UsageError { "with several inputs, -o must be an existing folder" };

    std::vector<Job> jobs;
    // Maps each output path to the input name that claimed it first, so later inputs aiming at the
    // same path are refused.
    std::map<juce::String, juce::String> claimedOutputs;

    for (const auto& name : options.inputs)
    {
        Job job;
        job.input = absoluteFile (name);

        if (intoFolder)
        {
            auto format = options.format;
            if (format.isEmpty())
            {
                const auto extension = job.input.getFileExtension().toLowerCase();
                // Without --format, .jpg and .jpeg inputs in any case stay JPEG and every other
                // input becomes PNG. For example, portrait.TIF is written as portrait.png.
                format = (extension == ".jpg" || extension == ".jpeg") ? "jpg" : "png";
            }
            job.target = resolveSaveTarget (
                output.getChildFile (job.input.getFileNameWithoutExtension() + "." + format));
        }
        else
        {
            job.target = resolveSaveTarget (output);
        }

        const auto outputPath = job.target.file.getFullPathName();
        // The first failing check sets the error. For example, a.png and a.jpg written into one
        // folder with --format png both target a.png, so the second is refused and the message
        // names the first.
        if (job.target.format == PictureFormat::unsupported)
            job.error = "cannot write " + outputPath + ": only .png, .jpg and .jpeg pictures can be written";
        else if (sameFile (job.input, job.target.file))
            job.error = "cannot write " + outputPath + ": it is the input itself";
        else if (claimedOutputs.count (outputPath) != 0)
            job.error = "cannot write " + outputPath + ": " + claimedOutputs[outputPath] + " writes it too";
        else
            claimedOutputs[outputPath] = name;

        // Refused jobs are kept, so each input is reported in command-line order.
        jobs.push_back (job);
    }
    return jobs;
}

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// Keeps one decimal: 12.34 × 10 = 123.4, which rounds to 123 and gives 12.3.
double roundedMs (double ms) { return std::round (ms * 10.0) / 10.0; }

class Progress
{
public:
    // The bar is drawn only when enabled and for more than one job.
    Progress (int totalToShow, bool enabled) : total (totalToShow), shown (enabled && totalToShow > 1) {}

    void update (int done, const juce::String& name)
    {
        if (! shown)
            return;
        constexpr int barWidth = 30;
        // The filled part is proportional: 2 of 5 done gives 2 × 30 / 5 = 12 hashes and 18 dashes.
        const int filled = total > 0 ? done * barWidth / total : barWidth;
        const auto bar = juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", barWidth - filled);
        // \r returns to the start of the line and \033[K erases to its end, so each update
        // overwrites the last bar.
        std::cerr << "\r\033[K[" << bar << "] " << done << "/" << total << " " << name.toStdString() << std::flush;
    }

    // Errors are printed on a line of their own, not over the bar.
    void clearLine()
    {
        if (shown)
            std::cerr << "\r\033[K";
    }

    void finish()
    {
        if (shown)
            std::cerr << "\r\033[K" << std::flush;
    }

private:
    int total;
    bool shown;
};

juce::var facesAsJson (const std::vector<juce::Rectangle<int>>& faces)
{
    juce::Array<juce::var> list;
    // Each face becomes an [x, y, width, height] array.
    for (const auto& face : faces)
        list.add (juce::Array<juce::var> { face.getX(), face.getY(), face.getWidth(), face.getHeight() });
    return list;
}

void printJson (const juce::var& object)
{
    // Written on one line and flushed, so each input's object appears as one line as soon as that
    // input is done.
    std::cout << juce::JSON::toString (object, true).toStdString() << "\n" << std::flush;
}

bool runJob (const Job& job, const Options& options, const juce::Path& watermark, Progress& progress)
{
    // Every failure goes through here. It clears the bar and writes the error to standard error,
    // and with --json it also prints an object holding only input and error. It returns false so
    // the caller records a failure.
    const auto report = [&] (const juce::String& error)
    {
        progress.clearLine();
        std::cerr << "lustra-batch: " << job.input.getFullPathName().toStdString() << ": " << error.toStdString()
                  << "\n";
        if (options.json)
        {
            // The var takes ownership of the reference-counted object.
            auto* object = new juce::DynamicObject();
            object->setProperty ("input", job.input.getFullPathName());
            object->setProperty ("error", error);
            printJson (juce::var (object));
        }
        return false;
    };

    if (job.error.isNotEmpty())
        return report (job.error);

    // Decoding, processing and writing are timed separately for the JSON 'ms' object.
    auto start = std::chrono::steady_clock::now();
    juce::String reason;
    const auto source = loadPictureFile (job.input, &reason);
    const double decodeMs = millisecondsSince (start);
    if (! source.isValid())
        return report (reason);

    start = std::chrono::steady_clock::now();
    ProcessedPicture processed;
    try
    {
        // options.reference selects the path the JSON reports as 'library'.
        processed = processPicture (source, options.settings, watermark, options.reference);
    }
    catch (const std::exception& error) // OpenCV's exceptions and running out of memory
    {
        // Released here because this return skips the release after the write.
        juce::ImageCache::releaseUnusedImages();
        // Only the first line of the exception's message is kept, so the report stays on one line.
        return report ("cannot process the picture: " + juce::String (error.what()).upToFirstOccurrenceOf ("\n", false, false));
    }
    const double jobMs = millisecondsSince (start);

    start = std::chrono::steady_clock::now();
    const auto written = writePictureFile (processed.resultImage, job.target.file, job.target.format);
    const double writeMs = millisecondsSince (start);

    // Without a message loop the cache's timer never runs: let go of the picture now.
    juce::ImageCache::releaseUnusedImages();

    // Checked after the cache release, so a failed write still lets go of the picture.
    if (written.failed())
        return report (written.getErrorMessage());

    if (options.json)
    {
        auto* ms = new juce::DynamicObject();
        ms->setProperty ("decode", roundedMs (decodeMs));
        ms->setProperty ("job", roundedMs (jobMs));
        ms->setProperty ("write", roundedMs (writeMs));

        auto* object = new juce::DynamicObject();
        object->setProperty ("input", job.input.getFullPathName());
        object->setProperty ("output", job.target.file.getFullPathName());
        object->setProperty ("width", source.getWidth());
        object->setProperty ("height", source.getHeight());
        object->setProperty ("faces", facesAsJson (processed.faceRects));
        object->setProperty ("ms", juce::var (ms));
        object->setProperty ("path", options.reference ? "library" : "fast");
        printJson (juce::var (object));
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;
    std::vector<Job> jobs;
    try
    {
        bool exitEarly = false;
        // Both parseArguments and planJobs may throw UsageError, which leads to status 2 before
        // any picture is read.
        options = parseArguments (args, exitEarly);
        if (exitEarly)
            return 0;
        jobs = planJobs (options);
    }
    catch (const UsageError& error)
    {
        std::cerr << "lustra-batch: " << error.message.toStdString() << "\nTry 'lustra-batch --help'.\n";
        return 2;
    }

    // OpenCV's notes about its own matrix expressions are not for the user.
    cv::utils::logging::setLogLevel (cv::utils::logging::LOG_LEVEL_ERROR);

    // The image codecs and Graphics need JUCE set up; no display is opened for image work.
    juce::ScopedJuceInitialiser_GUI juce;
    // Loaded once, after JUCE is initialised, and shared by every job.
    const auto watermark = LustraResources::loadPath (LustraResources::mark());

    // Progress is shown only when standard error is a terminal, so redirected output gets no
    // escape codes.
    Progress progress ((int) jobs.size(), ::isatty (STDERR_FILENO) != 0);
    bool allSucceeded = true;
    int done = 0;
    for (const auto& job : jobs)
    {
        progress.update (done, job.input.getFileName());
        // runJob is called before the && so every job runs even after a failure. Combining with
        // the earlier result keeps any failure.
        allSucceeded = runJob (job, options, watermark, progress) && allSucceeded;
        ++done;
    }
    // A last update with done equal to the total draws the full bar before finish erases it.
    progress.update (done, {});
    progress.finish();
    return allSucceeded ? 0 : 1;
}
