#pragma once

#include "pipeline/Compositing.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Everything the loading job derives from one opened picture, computed without the workspace: what the
// batch command and the benchmarks run, step for step the same as the app's loading job.
struct ProcessedPicture
{
    std::vector<juce::Rectangle<int>> faceRects; // the detector's order
    juce::Image smoothedImage;                   // same size and format as the source, opaque
    juce::Image tonedImage;                      // likewise
    juce::Image resultImage;                     // the composite for the given settings
};

// Pure apart from the face boxes' colours: converts, detects faces, smooths and tones, composites.
ProcessedPicture processPicture (const juce::Image& source, const CompositeSettings& settings,
                                 const juce::Path& watermarkPath);
