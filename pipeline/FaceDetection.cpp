#include "pipeline/FaceDetection.h"

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>

#include <cmath>

juce::Rectangle<int> faceRegionForDetection (long left, long top, long right, long bottom, int imageWidth,
                                             int imageHeight)
{
    const long detectionWidth = std::max (0L, right - left + 1);
    const long detectionHeight = std::max (0L, bottom - top + 1);

    // The square follows the detection's height only; its width just places the centre.
    const double side = 1.6 * (double) detectionHeight;
    const int size = (int) side;
    const long centreX = left + detectionWidth / 2;
    const long centreY = top + detectionHeight / 2;

    const int x = std::max (0, (int) std::trunc ((double) centreX - side / 2.0));
    const int y = std::max (0, (int) std::trunc ((double) centreY - side / 2.0));
    const int width = x + size <= imageWidth ? size : imageWidth - x;
    const int height = y + size <= imageHeight ? size : imageHeight - y;
    return { x, y, width, height };
}

std::vector<juce::Rectangle<int>> findFaceRegions (const cv::Mat& rgb)
{
    if (rgb.empty() || rgb.data == nullptr || rgb.dims == 0 || rgb.type() != CV_8UC3)
        return {};

    // The bytes are wrapped as they are (red first): the HOG features take the strongest gradient of
    // the three channels, so their order does not change what is found.
    const dlib::cv_image<dlib::bgr_pixel> picture (rgb);

    // Built on every call from dlib's built-in data, as the detector object is not thread-safe to share.
    auto detector = dlib::get_frontal_face_detector();
    const std::vector<dlib::rectangle> detections = detector (picture);

    std::vector<juce::Rectangle<int>> regions;
    regions.reserve (detections.size());
    for (const auto& d : detections)
        regions.push_back (faceRegionForDetection (d.left(), d.top(), d.right(), d.bottom(), rgb.cols, rgb.rows));
    return regions;
}
