#pragma once

#include <juce_graphics/juce_graphics.h>

// The largest picture Lustra opens; larger ones are refused like undecodable files.
inline constexpr juce::int64 maximumPicturePixels = 100'000'000;

// Reads a picture file through the framework's image cache, after checking from its header that it is
// a picture of a size Lustra can process. A null image means "not a picture Lustra can open"; the
// reason, if asked for, goes into *reason.
juce::Image loadPictureFile (const juce::File& file, juce::String* reason = nullptr);

// Same check for bytes already in memory (used by the fuzzer and the batch command).
juce::Image loadPictureData (const void* data, size_t size, juce::int64 pixelLimit = maximumPicturePixels,
                             juce::String* reason = nullptr);

// The reasons loadPictureFile and loadPictureData give.
namespace PictureReasons
{
inline const char* const notAPicture = "not a picture Lustra can open";
inline const char* const damaged = "damaged or incomplete picture";
} // namespace PictureReasons

enum class PictureFormat
{
    png,
    jpeg,
    unsupported
};

// What a picture file's header says, read without decoding any pixel.
struct PictureHeader
{
    enum class Kind
    {
        none,
        png,
        jpeg,
        gif
    };

    Kind kind = Kind::none;
    juce::int64 width = 0;  // for a GIF: the larger of the screen's and the first image's width
    juce::int64 height = 0; // likewise
};

// Pure: the format, recognised by content as the framework's decoders do, and the size its header
// claims. Kind::none when the bytes are none of PNG, JPEG or GIF or the header is cut short.
PictureHeader readPictureHeader (const void* data, size_t size);

// Pure: decodes the whole picture with the codec's own error handling, keeping no pixels, and reports
// whether it decodes cleanly to the end. The framework's decoders do not survive every damaged file, so
// they only ever see data that passed this check.
bool pictureDecodesCleanly (const void* data, size_t size, PictureHeader::Kind kind);

struct SaveTarget
{
    juce::File file;      // where the picture goes (".JPG" appended when the name had no extension)
    PictureFormat format; // unsupported: nothing may be written
};

// Pure: the file and format for a name chosen in the save dialog (".PNG", ".JPG", ".JPEG", upper-cased).
SaveTarget resolveSaveTarget (const juce::File& chosen);

// Writes the picture completely to a temporary file beside the target, then moves it over the target:
// an existing file is replaced only by a complete new one, and nothing partial is left on failure.
// JPEG quality is 85. The failure message starts "cannot write <path>".
juce::Result writePictureFile (const juce::Image& picture, const juce::File& target, PictureFormat format);
