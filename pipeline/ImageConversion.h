#pragma once

#include <juce_graphics/juce_graphics.h>
#include <opencv2/core.hpp>

// Pure: the picture as a CV_8UC3 matrix with bytes red, green, blue; colours un-premultiplied,
// alpha dropped (a fully transparent pixel becomes 0, 0, 0). A null picture gives an empty matrix.
cv::Mat imageToRgbMat (const juce::Image& image);

// Pure: fills rgb as imageToRgbMat does, reusing its memory when it already is a CV_8UC3 matrix of the
// picture's size (the loading job converts into the same matrix picture after picture).
void fillRgbMat (const juce::Image& image, cv::Mat& rgb);

// Pure: writes every pixel of image (RGB or ARGB, the matrix's size) as the opaque colour of the
// matching CV_8UC3 red-green-blue element.
void rgbMatToImage (const cv::Mat& rgb, juce::Image& image);

// Workspace layers over the two above.
void convertSourceToMat();                                 // workspace.sourceImage -> workspace.sourceMat, on 2 MB pages
void matToImage (const cv::Mat& matrix, juce::Image& image); // same as rgbMatToImage

// A new picture of the source's size and format whose pixels are not initialised (every pixel is to be
// written), asking the system for 2 MB pages for its pixel memory: first touching 12 megapixels in 4 kB
// pages costs more than writing them.
juce::Image newPictureLike (const juce::Image& source);

// A copy of the picture, as juce::Image::createCopy makes, in pixel memory from newPictureLike.
juce::Image copyPicture (const juce::Image& source);
