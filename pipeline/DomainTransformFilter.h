#pragma once

#include <functional>
#include <opencv2/core.hpp>

// Pure: the same bytes as cv::edgePreservingFilter (src, dst, cv::RECURS_FILTER, sigmaS, sigmaR) on a
// non-empty CV_8UC3 matrix (any channel order), computed without the library's transposes and
// temporary matrices, on up to two threads. dst may be src itself.
//
// shouldStop is asked, on the calling thread only, between rows and column strips; once it returns
// true the work is abandoned, the function returns false and dst is left unspecified. Returns true
// when dst holds the filtered picture. Throws cv::Exception for an empty or non-CV_8UC3 source, as
// the library function does.
bool recursiveEdgePreservingFilter (const cv::Mat& src, cv::Mat& dst, float sigmaS = 40.0f, float sigmaR = 0.2f,
                                    const std::function<bool()>& shouldStop = {});
