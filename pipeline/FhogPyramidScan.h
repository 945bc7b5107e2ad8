#pragma once

#include <opencv2/core.hpp>

#include <functional>
#include <vector>

// The costly half of the HOG frontal face detector: the feature pyramid of a picture and every filter's
// scores on every level. It is compiled twice from one source: once as it is, and once for AVX2 with
// its own copy of dlib's code (in its own namespace, so that nothing of the two builds is shared), used
// when the processor has AVX2. Both compute the same numbers: dlib's vector code does the same
// single-precision operations lane by lane at either width, and nothing is fused into multiply-adds.

// What the scan needs of the detector, copied out of dlib's detector object once.
struct FhogScanSetup
{
    unsigned long cellSize = 8, windowWidth = 0, windowHeight = 0, boxWidth = 0, boxHeight = 0;
    unsigned long minLayerWidth = 0, minLayerHeight = 0, maxLevels = 0;

    struct Matrix
    {
        long rows = 0, cols = 0;
        std::vector<float> values; // row by row
    };

    // One filter of the detector as dlib's filter bank holds it: a full filter per feature plane and
    // the separable approximations of each.
    struct Filterbank
    {
        std::vector<Matrix> filters;
        std::vector<std::vector<std::vector<float>>> rowFilters, colFilters;
    };

    std::vector<Filterbank> banks;
    std::vector<double> thresholds; // one per bank: the score a window needs to count
};

// A window that scored at least its filter's threshold, in picture coordinates (inclusive corners).
struct ScoredWindow
{
    double score = 0.0;
    long left = 0, top = 0, right = 0, bottom = 0;

    bool operator== (const ScoredWindow& other) const
    {
        return score == other.score && left == other.left && top == other.top && right == other.right
               && bottom == other.bottom;
    }
};

// Per pyramid level (the picture itself first), per filter: the windows in the order dlib finds them.
using PyramidScores = std::vector<std::vector<std::vector<ScoredWindow>>>;

// Scans the pyramid of a CV_8UC3 picture, the large levels on the calling thread and the small ones on
// a helper thread for pictures large enough to be worth it. shouldStop is asked on the calling thread
// between levels; false is returned when it said stop, true when every level was scanned.
namespace FhogScanPortable
{
bool scanPyramid (const cv::Mat& rgb, const FhogScanSetup& setup, const std::function<bool()>& shouldStop,
                  PyramidScores& scores);
}

namespace FhogScanAvx2
{
bool scanPyramid (const cv::Mat& rgb, const FhogScanSetup& setup, const std::function<bool()>& shouldStop,
                  PyramidScores& scores);
}

// Whether this processor (and system) runs AVX2 code.
bool processorHasAvx2();

// The AVX2 build where the processor has it, the portable one otherwise.
bool scanPyramid (const cv::Mat& rgb, const FhogScanSetup& setup, const std::function<bool()>& shouldStop,
                  PyramidScores& scores);
