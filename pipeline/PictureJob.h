#pragma once

#include "pipeline/Compositing.h"

#include <juce_graphics/juce_graphics.h>
#include <opencv2/core.hpp>

#include <functional>
#include <vector>

// What the loading job derives from the converted picture before anything is handed to the views.
struct DerivedPictures
{
    std::vector<juce::Rectangle<int>> faceRects; // the detector's order
    cv::Mat smoothed;                            // CV_8UC3, the source's channel order
    cv::Mat toned;                               // likewise
    bool complete = false;                       // false when abandoned through shouldStop (all empty then)
};

// Pure: face detection, smoothing and toning of a CV_8UC3 picture, with the detection running on
// other threads while the edge-preserving filter runs: the same regions and bytes as
// derivePicturesReference. shouldStop is asked on the calling thread only; once it returns true all
// work is abandoned and the result is empty and not complete. An empty matrix gives a complete, empty
// result.
DerivedPictures derivePictures (const cv::Mat& rgb, const std::function<bool()>& shouldStop = {});

// Pure: the same the straightforward way, one step after the other with the library's filter, tone
// steps and a freshly built detector: the reference that tests and benchmarks compare against.
DerivedPictures derivePicturesReference (const cv::Mat& rgb);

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
// With useReference the library path (derivePicturesReference) is run instead, for comparison.
ProcessedPicture processPicture (const juce::Image& source, const CompositeSettings& settings,
                                 const juce::Path& watermarkPath, bool useReference = false);
