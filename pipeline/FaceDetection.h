#pragma once

#include <juce_graphics/juce_graphics.h>
#include <opencv2/core.hpp>

#include <vector>

// Pure: the square region round one detection (inclusive corners left, top, right, bottom), its side
// 1.6 times the detection's height, clamped to a picture of the given size.
juce::Rectangle<int> faceRegionForDetection (long left, long top, long right, long bottom, int imageWidth,
                                             int imageHeight);

// Pure: runs the HOG frontal face detector on a CV_8UC3 matrix and returns the face regions in the
// detector's order (most confident first). An empty matrix gives no faces.
std::vector<juce::Rectangle<int>> findFaceRegions (const cv::Mat& rgb);
