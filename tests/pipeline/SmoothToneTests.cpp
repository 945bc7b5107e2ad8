#include "pipeline/Compositing.h"
#include "pipeline/ImageConversion.h"
#include "pipeline/PictureJob.h"
#include "pipeline/SmoothTone.h"

#include "PipelineTestPictures.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace PipelineTestPictures;

// An independent implementation of the smoothing and the tone curve. It spells out each step as the
// OpenCV primitive that computes it (OpenCV's vector code decides the rounding of its float arithmetic,
// so only its own primitives reproduce it), and integer steps as plain loops: a change in the order of
// the production code's matrix expressions, a constant in double instead of single precision, or a
// missing saturation point shows up as a byte difference.
cv::Mat independentSmoothed (const cv::Mat& source)
{
    cv::Mat filtered;
    cv::edgePreservingFilter (source, filtered, 1, 40.0f, 0.2f);

    // filtered - source + 128 on every channel, saturated: exact integer arithmetic.
    cv::Mat difference (source.size(), CV_8UC3);
    for (int y = 0; y < source.rows; ++y)
        for (int x = 0; x < source.cols; ++x)
            for (int c = 0; c < 3; ++c)
                difference.at<cv::Vec3b> (y, x)[c] = cv::saturate_cast<uchar> (
                    (int) filtered.at<cv::Vec3b> (y, x)[c] - (int) source.at<cv::Vec3b> (y, x)[c] + 128);

    cv::Mat blurred;
    cv::GaussianBlur (difference, blurred, cv::Size (7, 7), 1.0, 1.0, cv::BORDER_REFLECT_101);

    // 30 % of (source + 2 * blurred - 256), saturated to bytes; then 70 % of the source added, saturated.
    const double detail = (double) 0.3f;
    const double keep = (double) (1.0f - 0.3f);
    cv::Mat detailTerm;
    cv::addWeighted (blurred, 2.0 * detail, source, detail, -256.0 * detail, detailTerm);
    cv::Mat smoothed;
    cv::addWeighted (source, keep, detailTerm, 1.0, 0.0, smoothed);
    return smoothed;
}

cv::Mat independentToned (const cv::Mat& smoothed)
{
    const double logOfBase = (double) std::log (3.5f);
    EXPECT_DOUBLE_EQ (logOfBase, 1.2527629137039185);

    cv::Mat flat = smoothed.reshape (1); // all channels alike, as one plane
    cv::Mat values;
    flat.convertTo (values, CV_32F);
    values.convertTo (values, CV_32F, 1.0 / 255.0);
    values.convertTo (values, CV_32F, 2.5, 1.0);
    cv::log (values, values);
    values.convertTo (values, CV_32F, 1.0 / logOfBase);
    values.convertTo (values, CV_32F, 255.0);
    cv::Mat toned;
    values.convertTo (toned, CV_8U);
    return toned.reshape (3).clone();
}

TEST (SmoothTone, ToneCurveValues)
{
    const std::pair<int, int> cases[] { { 0, 0 }, { 64, 99 }, { 128, 166 }, { 200, 221 }, { 255, 255 } };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (toneCurveValue ((unsigned char) in), out) << in;

    // Never more than rounding away from 255 * ln (1 + 2.5 x / 255) / ln 3.5, and never darker.
    for (int x = 0; x < 256; ++x)
    {
        const double exact = 255.0 * std::log (1.0 + 2.5 * x / 255.0) / std::log (3.5);
        EXPECT_LE (std::abs (toneCurveValue ((unsigned char) x) - exact), 0.5 + 1e-3) << x;
        EXPECT_GE (toneCurveValue ((unsigned char) x), x) << x;
    }
}

TEST (SmoothTone, SmoothedAndTonedEqualAnIndependentImplementation)
{
    const auto astronaut = juce::ImageFileFormat::loadFrom (fixture ("astronaut.png"));
    ASSERT_TRUE (astronaut.isValid());

    const juce::Image pictures[] { astronaut, generated (1, 1), generated (7, 3), generated (65, 33),
                                   generated (40, 90, juce::Image::ARGB) };
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (juce::String (picture.getWidth()) + " x " + juce::String (picture.getHeight()));
        const auto source = imageToRgbMat (picture);

        const auto smoothed = computeSmoothed (source);
        const auto expectedSmoothed = independentSmoothed (source);
        EXPECT_TRUE (sameMat (smoothed, expectedSmoothed));
        EXPECT_TRUE (sameMat (computeSmoothedReference (source), expectedSmoothed));

        const auto toned = computeToned (smoothed);
        EXPECT_TRUE (sameMat (toned, independentToned (expectedSmoothed)));

        // The curve depends on the byte alone, wherever it lies in the picture.
        cv::Mat lookUp (1, 256, CV_8U);
        for (int i = 0; i < 256; ++i)
            lookUp.at<uchar> (i) = toneCurveValue ((unsigned char) i);
        cv::Mat viaTable;
        cv::LUT (smoothed, lookUp, viaTable);
        EXPECT_TRUE (sameMat (toned, viaTable));
    }
}

TEST (SmoothTone, SmoothingClipsTheDetailTermBeforeAddingTheSource)
{
    // A dark flat picture next to a bright block: near the edge the detail term goes negative and must
    // be clipped to 0 before 70 % of the source is added, which a single weighted sum would not do.
    cv::Mat source (24, 24, CV_8UC3, cv::Scalar (10, 10, 10));
    source (cv::Rect (12, 0, 12, 24)).setTo (cv::Scalar (250, 250, 250));
    const auto smoothed = computeSmoothed (source);
    EXPECT_TRUE (sameMat (smoothed, independentSmoothed (source)));

    for (int y = 0; y < source.rows; ++y)
        for (int x = 0; x < source.cols; ++x)
            EXPECT_GE (smoothed.at<cv::Vec3b> (y, x)[0], cv::saturate_cast<uchar> (0.7f * source.at<cv::Vec3b> (y, x)[0]) - 1);
}

TEST (SmoothTone, EmptyInputGivesEmptyOutput)
{
    EXPECT_TRUE (computeSmoothed (cv::Mat()).empty());
    EXPECT_TRUE (computeToned (cv::Mat()).empty());
}

TEST (SmoothTone, ProcessedPicturesKeepTheSourceShapeAndAreOpaque)
{
    auto withHole = generated (30, 20, juce::Image::ARGB);
    withHole.setPixelAt (3, 3, juce::Colours::transparentBlack);

    const auto processed = processPicture (withHole, { 1.0f, 1.0f, false, false }, {});
    for (const auto* image : { &processed.smoothedImage, &processed.tonedImage, &processed.resultImage })
    {
        EXPECT_EQ (image->getFormat(), juce::Image::ARGB);
        EXPECT_EQ (image->getBounds(), withHole.getBounds());
        EXPECT_EQ (image->getPixelAt (3, 3).getAlpha(), 255);
    }

    const auto smoothed = computeSmoothed (imageToRgbMat (withHole));
    EXPECT_TRUE (sameMat (imageToRgbMat (processed.smoothedImage), smoothed));
    EXPECT_TRUE (sameMat (imageToRgbMat (processed.tonedImage), computeToned (smoothed)));
    // At the default sliders, without watermark and boxes, the result is the toned picture.
    EXPECT_TRUE (sameColourBytes (processed.resultImage, processed.tonedImage));
}
} // namespace
