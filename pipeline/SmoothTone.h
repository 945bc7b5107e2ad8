#pragma once

#include <opencv2/core.hpp>

// Pure: the skin-smoothed picture of a CV_8UC3 matrix (edge-preserving filter, blurred detail
// difference added back at 30 % opacity), in the same channel order as the input.
cv::Mat computeSmoothed (const cv::Mat& rgb);

// Pure: the logarithmic brightening curve applied to every channel of a CV_8UC3 matrix.
cv::Mat computeToned (const cv::Mat& smoothed);

// Pure: one channel value through the tone curve, as computeToned computes it.
unsigned char toneCurveValue (unsigned char value);

// The edge-preserving filter the smoothing starts from: OpenCV's recursive filter with sigma_s 40 and
// sigma_r 0.2. It is the one slow step of the pipeline and is kept as the reference a faster exact
// filter is checked against.
void edgePreservingFilterReference (const cv::Mat& src, cv::Mat& dst);

// The filter computeSmoothed uses; today the reference.
void applyEdgePreservingFilter (const cv::Mat& src, cv::Mat& dst);

// Pure: the smoothing steps that follow the filter: the detail difference (filtered - source + 128),
// its 7 x 7 Gaussian blur, and the 30 % blend back into the source. filtered is used as scratch.
cv::Mat smoothFromFiltered (const cv::Mat& rgb, cv::Mat filtered);

// computeSmoothed with the reference filter, whatever applyEdgePreservingFilter uses.
cv::Mat computeSmoothedReference (const cv::Mat& rgb);
