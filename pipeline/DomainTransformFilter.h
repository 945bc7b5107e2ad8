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

// The allocator the filter gives a destination it creates: large buffers on 2 MB pages where the
// system allows it. On this kind of machine first touching a fresh 12-megapixel buffer in 4 kB pages
// costs more than the arithmetic done on it, so the other large matrices of the loading job use it too.
cv::MatAllocator* largePageMatAllocator();

// Makes m a new matrix of the given size and type from largePageMatAllocator (unless it already is one
// of that size and type).
void createOnLargePages (cv::Mat& m, int rows, int cols, int type);
