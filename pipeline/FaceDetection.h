#pragma once

#include "pipeline/FhogPyramidScan.h"

#include <juce_graphics/juce_graphics.h>
#include <opencv2/core.hpp>

#include <functional>
#include <vector>

// Pure: the square region round one detection (inclusive corners left, top, right, bottom), its side
// 1.6 times the detection's height, clamped to a picture of the given size.
juce::Rectangle<int> faceRegionForDetection (long left, long top, long right, long bottom, int imageWidth,
                                             int imageHeight);

// One detection of the HOG frontal face detector, as the detector reports it.
struct FaceDetection
{
    long left = 0, top = 0, right = 0, bottom = 0; // inclusive corners
    double confidence = 0.0;
    unsigned long weightIndex = 0; // which of the detector's five filters found it

    bool operator== (const FaceDetection& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom
               && confidence == other.confidence && weightIndex == other.weightIndex;
    }
};

// Pure: the HOG frontal face detector run on a CV_8UC3 matrix, without up-sampling and at threshold 0:
// the detections most confident first. An empty matrix gives none.
//
// The detector's own steps (feature pyramid, five filters per level, sort, non-maximum suppression)
// with the pyramid levels shared between the calling thread and one helper thread, and the pyramid
// scanned by the AVX2 build of the scan where the processor has it: the same detections in the same
// order as detectFaceRectanglesReference. shouldStop is asked on the calling
// thread between levels; once it returns true the work is abandoned and nothing is returned.
std::vector<FaceDetection> detectFaceRectangles (const cv::Mat& rgb, const std::function<bool()>& shouldStop = {});

// What the pyramid scan needs of the frontal face detector, copied out of it once.
const FhogScanSetup& frontalFaceScanSetup();

// Pure: the same detections with the pyramid scanned by the given build of the scan (FhogPyramidScan.h),
// for comparing the builds.
using PyramidScanner = bool (*) (const cv::Mat&, const FhogScanSetup&, const std::function<bool()>&, PyramidScores&);
std::vector<FaceDetection> detectFaceRectanglesWith (const cv::Mat& rgb, PyramidScanner scanner,
                                                     const std::function<bool()>& shouldStop = {});

// Pure: the same through the detector object's call operator on one thread: the reference.
std::vector<FaceDetection> detectFaceRectanglesReference (const cv::Mat& rgb);

// Pure: the face regions of a CV_8UC3 matrix in the detector's order (most confident first), from
// detectFaceRectangles. An empty matrix gives no faces.
std::vector<juce::Rectangle<int>> findFaceRegions (const cv::Mat& rgb, const std::function<bool()>& shouldStop = {});

// The straightforward way: a detector built anew from dlib's data and run once on one thread.
std::vector<juce::Rectangle<int>> findFaceRegionsReference (const cv::Mat& rgb);

// Pure: the regions of a list of detections in a picture of the given size.
std::vector<juce::Rectangle<int>> faceRegionsFor (const std::vector<FaceDetection>& detections, int imageWidth,
                                                  int imageHeight);
