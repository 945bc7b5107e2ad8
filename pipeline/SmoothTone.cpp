#include "pipeline/SmoothTone.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <array>
#include <cmath>
#include <vector>

// The constants are single-precision values widened to double, and every matrix expression keeps the
// order in which it is written: OpenCV materialises the 30 % term as a saturated 8-bit matrix before
// the 70 % source is added, and results are compared byte for byte with pictures made by earlier
// versions, so none of this may be folded into one weighted sum.
namespace
{
constexpr float sigmaSpatial = 40.0f;
constexpr float sigmaRange = 0.2f;
constexpr float detailOpacity = 0.3f;
constexpr float sourceOpacity = 1.0f - detailOpacity;

void applyToneCurveInPlace (cv::Mat& plane)
{
    static const double logOfBase = (double) std::log (3.5f);

    plane.convertTo (plane, CV_32F, 1.0, 0.0);
    plane = plane / 255.0;
    plane = plane * 2.5 + cv::Scalar (1.0);
    cv::log (plane, plane);
    plane = plane / logOfBase;
    plane = plane * 255.0;
    plane.convertTo (plane, CV_8U, 1.0, 0.0);
}
} // namespace

void edgePreservingFilterReference (const cv::Mat& src, cv::Mat& dst)
{
    cv::edgePreservingFilter (src, dst, cv::RECURS_FILTER, sigmaSpatial, sigmaRange);
}

void applyEdgePreservingFilter (const cv::Mat& src, cv::Mat& dst)
{
    edgePreservingFilterReference (src, dst);
}

cv::Mat smoothFromFiltered (const cv::Mat& rgb, cv::Mat highPass)
{
    highPass = highPass - rgb + cv::Scalar (128, 0, 0, 0);
    cv::GaussianBlur (highPass, highPass, cv::Size (7, 7), 1.0, 0.0, cv::BORDER_DEFAULT);

    cv::Mat smoothed = rgb * (double) sourceOpacity
                       + (rgb + 2.0 * highPass - cv::Scalar (256, 0, 0, 0)) * (double) detailOpacity;
    return smoothed;
}

cv::Mat computeSmoothed (const cv::Mat& rgb)
{
    if (rgb.empty())
        return {};

    cv::Mat filtered;
    applyEdgePreservingFilter (rgb, filtered);
    return smoothFromFiltered (rgb, std::move (filtered));
}

cv::Mat computeSmoothedReference (const cv::Mat& rgb)
{
    if (rgb.empty())
        return {};

    cv::Mat filtered;
    edgePreservingFilterReference (rgb, filtered);
    return smoothFromFiltered (rgb, std::move (filtered));
}

cv::Mat computeToned (const cv::Mat& smoothed)
{
    if (smoothed.empty())
        return {};

    std::vector<cv::Mat> planes;
    cv::split (smoothed, planes);

    for (size_t i = 0; i < 3; ++i)
        applyToneCurveInPlace (planes[i]);

    cv::Mat toned;
    cv::merge (planes, toned);
    return toned;
}

unsigned char toneCurveValue (unsigned char value)
{
    static const auto table = []
    {
        cv::Mat ramp (1, 256, CV_8UC3);
        for (int i = 0; i < 256; ++i)
            ramp.at<cv::Vec3b> (0, i) = cv::Vec3b ((uint8_t) i, (uint8_t) i, (uint8_t) i);

        const auto toned = computeToned (ramp);
        std::array<unsigned char, 256> values {};
        for (int i = 0; i < 256; ++i)
            values[(size_t) i] = toned.at<cv::Vec3b> (0, i)[0];
        return values;
    }();

    return table[value];
}
