// Arbitrary bytes through the open path: decode with the size check, convert to the red-green-blue
// matrix, detect faces and run the filters on whatever decodes. A small pixel limit keeps each input
// quick; the checks themselves are the same as the app's.

#include "pipeline/FaceDetection.h"
#include "pipeline/ImageConversion.h"
#include "pipeline/ImageFiles.h"
#include "pipeline/SmoothTone.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juceInitialiser;

    constexpr juce::int64 pixelLimit = 160 * 160;
    const auto picture = loadPictureData (data, size, pixelLimit);
    if (! picture.isValid())
        return 0;

    if ((juce::int64) picture.getWidth() * picture.getHeight() > pixelLimit)
        __builtin_trap(); // the limit was not enforced

    const auto rgb = imageToRgbMat (picture);
    findFaceRegions (rgb);
    computeToned (computeSmoothed (rgb));
    return 0;
}
