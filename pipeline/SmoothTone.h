#pragma once

#include <opencv2/core.hpp>

// Pure: the skin-smoothed picture of a CV_8UC3 matrix (edge-preserving filter, blurred detail
// difference added back at 30 % opacity), in the same channel order as the input.
cv::Mat computeSmoothed (const cv::Mat& rgb);

// Pure: the logarithmic brightening curve applied to every channel of a CV_8UC3 matrix.
cv::Mat computeToned (const cv::Mat& smoothed);

// Pure: one channel value through the tone curve, as computeToned computes it.
unsigned char toneCurveValue (unsigned char value);
