#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <functional>

// Pure: the skin-smoothed picture of a CV_8UC3 matrix (edge-preserving filter, blurred detail
// difference added back at 30 % opacity), in the same channel order as the input. shouldStop is
// asked on the calling thread now and then; once it returns true the work is abandoned and an empty
// matrix is returned.
cv::Mat computeSmoothed (const cv::Mat& rgb, const std::function<bool()>& shouldStop = {});

// Pure: the logarithmic brightening curve applied to every channel of a CV_8UC3 matrix, through the
// table below.
cv::Mat computeToned (const cv::Mat& smoothed);

// Pure: the tone curve as OpenCV's float steps compute it on the whole picture (split into planes,
// convert, divide, scale and shift, log, divide, scale, convert back, merge): the reference.
cv::Mat computeTonedReference (const cv::Mat& smoothed);

// The tone curve for every byte value, made once by running the reference steps on a plane holding
// the 256 values. Each element of those steps is computed on its own, so the table gives the same
// bytes as the steps on any picture (the tests check every value at every position of OpenCV's
// vector loops and their scalar tails).
const std::array<unsigned char, 256>& toneCurveTable();

// Pure: one channel value through the tone curve, as computeToned computes it.
unsigned char toneCurveValue (unsigned char value);

// The edge-preserving filter the smoothing starts from: OpenCV's recursive filter with sigma_s 40 and
// sigma_r 0.2. It is the one slow step of the pipeline and is kept as the reference a faster exact
// filter is checked against.
void edgePreservingFilterReference (const cv::Mat& src, cv::Mat& dst);

// The filter computeSmoothed uses: recursiveEdgePreservingFilter, the same bytes as the reference in
// a small part of its time and memory.
void applyEdgePreservingFilter (const cv::Mat& src, cv::Mat& dst);

// The same, abandoned once shouldStop (asked on the calling thread) returns true; returns false then,
// with dst unspecified.
bool applyEdgePreservingFilter (const cv::Mat& src, cv::Mat& dst, const std::function<bool()>& shouldStop);

// Pure: the smoothing steps that follow the filter: the detail difference (filtered - source + 128),
// its 7 x 7 Gaussian blur, and the 30 % blend back into the source. filtered is used as scratch.
cv::Mat smoothFromFiltered (const cv::Mat& rgb, cv::Mat filtered);

// smoothFromFiltered's steps all by the library, the reference.
cv::Mat smoothFromFilteredReference (const cv::Mat& rgb, cv::Mat filtered);

// Pure: the last smoothing step, the 30 % blend of the blurred detail difference into the source:
// by the library's matrix expression (reference), and through a table made from that expression.
cv::Mat blendDetailReference (const cv::Mat& rgb, const cv::Mat& blurredDifference);
cv::Mat blendDetail (const cv::Mat& rgb, const cv::Mat& blurredDifference);

// blendDetail into smoothed, which may be blurredDifference itself (it is then overwritten in place).
void blendDetailInto (const cv::Mat& rgb, const cv::Mat& blurredDifference, cv::Mat& smoothed);

// computeSmoothed with the reference filter and smoothFromFilteredReference: the library path.
cv::Mat computeSmoothedReference (const cv::Mat& rgb);
