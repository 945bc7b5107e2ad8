#include "pipeline/SmoothTone.h"

#include "pipeline/DomainTransformFilter.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <array>
#include <cmath>
#include <numeric>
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

// The 30 % blend as the library evaluates the expression: the detail term is materialised as a
// saturated 8-bit matrix (one addWeighted), then 70 % of the source is added (a second one).
cv::Mat blendDetailExpression (const cv::Mat& rgb, const cv::Mat& blurred)
{
    return rgb * (double) sourceOpacity + (rgb + 2.0 * blurred - cv::Scalar (256, 0, 0, 0)) * (double) detailOpacity;
}

// Why tables give the library's bytes: each step above and each step of the tone curve computes an
// element from the elements at the same position alone, so the result is a function of the input
// bytes (one for the tone curve, two for the blend), which a table made by running the very same
// steps on every possible input holds. The library walks a continuous matrix as one run of elements:
// wide vector steps, then a scalar loop for the last few, whose float arithmetic may round
// differently (fused multiply-adds in one, not in the other). The tables are made from runs that are
// a whole number of vector steps, so they hold the vector results; they are used on the leading rows
// of a picture, which are a multiple of 256 elements and so lie where the library's own run uses its
// vector steps as well. The remaining rows go through the library's steps themselves: starting at a
// multiple of 256 elements, their run is split into the same vector steps and scalar tail as the end
// of the whole picture's run.
constexpr int elementsPerVectorRun = 256;

int rowsBeforeTail (const cv::Mat& m, int elementsPerRow)
{
    const int step = elementsPerVectorRun / std::gcd (elementsPerRow, elementsPerVectorRun);
    return m.rows - m.rows % step;
}

struct DetailTable
{
    std::vector<unsigned char> values; // index: source byte * 256 + blurred difference byte
    bool usable = false;
};

const DetailTable& detailTable()
{
    static const DetailTable table = []
    {
        cv::Mat source (1, 65536, CV_8UC3), blurred (1, 65536, CV_8UC3);
        for (int i = 0; i < 65536; ++i)
        {
            const auto u = (uchar) (i >> 8), h = (uchar) (i & 255);
            source.at<cv::Vec3b> (0, i) = cv::Vec3b (u, u, u);
            blurred.at<cv::Vec3b> (0, i) = cv::Vec3b (h, h, h);
        }
        const cv::Mat out = blendDetailExpression (source, blurred);

        DetailTable t;
        t.values.resize (65536);
        t.usable = true;
        for (int i = 0; i < 65536; ++i)
        {
            const auto& p = out.at<cv::Vec3b> (0, i);
            t.values[(size_t) i] = p[0];
            t.usable = t.usable && p[1] == p[0] && p[2] == p[0]; // the three channels are treated alike
        }
        return t;
    }();
    return table;
}
} // namespace

cv::Mat blendDetailReference (const cv::Mat& rgb, const cv::Mat& blurredDifference)
{
    return blendDetailExpression (rgb, blurredDifference);
}

cv::Mat blendDetail (const cv::Mat& rgb, const cv::Mat& blurredDifference)
{
    cv::Mat smoothed;
    blendDetailInto (rgb, blurredDifference, smoothed);
    return smoothed;
}

void blendDetailInto (const cv::Mat& rgb, const cv::Mat& blurredDifference, cv::Mat& smoothed)
{
    const auto& table = detailTable();
    if (! table.usable || ! rgb.isContinuous() || ! blurredDifference.isContinuous() || rgb.type() != CV_8UC3
        || blurredDifference.type() != CV_8UC3 || rgb.size() != blurredDifference.size() || rgb.empty())
    {
        smoothed = blendDetailExpression (rgb, blurredDifference);
        return;
    }

    // Every element is read before it is written, so smoothed may be blurredDifference itself.
    smoothed.create (rgb.size(), CV_8UC3);
    const int bodyRows = rowsBeforeTail (rgb, rgb.cols * 3);
    const auto* values = table.values.data();
    for (int y = 0; y < bodyRows; ++y)
    {
        const auto* u = rgb.ptr<uchar> (y);
        const auto* h = blurredDifference.ptr<uchar> (y);
        auto* out = smoothed.ptr<uchar> (y);
        for (int i = 0; i < rgb.cols * 3; ++i)
            out[i] = values[((unsigned) u[i] << 8) | h[i]];
    }

    if (bodyRows < rgb.rows)
        blendDetailExpression (rgb.rowRange (bodyRows, rgb.rows), blurredDifference.rowRange (bodyRows, rgb.rows))
            .copyTo (smoothed.rowRange (bodyRows, rgb.rows));
}

void edgePreservingFilterReference (const cv::Mat& src, cv::Mat& dst)
{
    cv::edgePreservingFilter (src, dst, cv::RECURS_FILTER, sigmaSpatial, sigmaRange);
}

void applyEdgePreservingFilter (const cv::Mat& src, cv::Mat& dst)
{
    recursiveEdgePreservingFilter (src, dst, sigmaSpatial, sigmaRange);
}

bool applyEdgePreservingFilter (const cv::Mat& src, cv::Mat& dst, const std::function<bool()>& shouldStop)
{
    return recursiveEdgePreservingFilter (src, dst, sigmaSpatial, sigmaRange, shouldStop);
}

cv::Mat smoothFromFiltered (const cv::Mat& rgb, cv::Mat highPass)
{
    // The same steps as the reference, with the blur written to a second matrix rather than in place
    // (the library would copy its source first) and the blend's table pass writing over the blur.
    highPass = highPass - rgb + cv::Scalar (128, 0, 0, 0);
    cv::Mat blurred;
    createOnLargePages (blurred, rgb.rows, rgb.cols, CV_8UC3);
    cv::GaussianBlur (highPass, blurred, cv::Size (7, 7), 1.0, 0.0, cv::BORDER_DEFAULT);
    highPass.release();
    blendDetailInto (rgb, blurred, blurred);
    return blurred;
}

cv::Mat smoothFromFilteredReference (const cv::Mat& rgb, cv::Mat highPass)
{
    highPass = highPass - rgb + cv::Scalar (128, 0, 0, 0);
    cv::GaussianBlur (highPass, highPass, cv::Size (7, 7), 1.0, 0.0, cv::BORDER_DEFAULT);
    return blendDetailReference (rgb, highPass);
}

cv::Mat computeSmoothed (const cv::Mat& rgb, const std::function<bool()>& shouldStop)
{
    if (rgb.empty())
        return {};

    cv::Mat filtered;
    if (! applyEdgePreservingFilter (rgb, filtered, shouldStop))
        return {};
    return smoothFromFiltered (rgb, std::move (filtered));
}

cv::Mat computeSmoothedReference (const cv::Mat& rgb)
{
    if (rgb.empty())
        return {};

    cv::Mat filtered;
    edgePreservingFilterReference (rgb, filtered);
    return smoothFromFilteredReference (rgb, std::move (filtered));
}

cv::Mat computeTonedReference (const cv::Mat& smoothed)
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

const std::array<unsigned char, 256>& toneCurveTable()
{
    static const auto table = []
    {
        cv::Mat ramp (1, 256, CV_8U);
        for (int i = 0; i < 256; ++i)
            ramp.at<uchar> (0, i) = (uchar) i;

        applyToneCurveInPlace (ramp);
        std::array<unsigned char, 256> values {};
        for (int i = 0; i < 256; ++i)
            values[(size_t) i] = ramp.at<uchar> (0, i);
        return values;
    }();
    return table;
}

cv::Mat computeToned (const cv::Mat& smoothed)
{
    if (smoothed.empty())
        return {};

    if (! smoothed.isContinuous() || smoothed.type() != CV_8UC3)
        return computeTonedReference (smoothed);

    // The planes the reference steps work on are one channel each: their rows hold cols elements.
    const auto& table = toneCurveTable();
    const cv::Mat lookUp (1, 256, CV_8U, const_cast<unsigned char*> (table.data()));
    cv::Mat toned;
    createOnLargePages (toned, smoothed.rows, smoothed.cols, CV_8UC3);
    const int bodyRows = rowsBeforeTail (smoothed, smoothed.cols);
    if (bodyRows > 0)
    {
        cv::Mat body = toned.rowRange (0, bodyRows);
        cv::LUT (smoothed.rowRange (0, bodyRows), lookUp, body);
    }
    if (bodyRows < smoothed.rows)
        computeTonedReference (smoothed.rowRange (bodyRows, smoothed.rows)).copyTo (toned.rowRange (bodyRows, smoothed.rows));
    return toned;
}

unsigned char toneCurveValue (unsigned char value)
{
    return toneCurveTable()[value];
}
