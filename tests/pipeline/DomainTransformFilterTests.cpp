#include "pipeline/DomainTransformFilter.h"
#include "pipeline/ImageConversion.h"

#include <juce_graphics/juce_graphics.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace
{
cv::Mat libraryFilter (const cv::Mat& src, float sigmaS = 40.0f, float sigmaR = 0.2f)
{
    cv::Mat dst;
    cv::edgePreservingFilter (src, dst, cv::RECURS_FILTER, sigmaS, sigmaR);
    return dst;
}

// Number of bytes where the two filters disagree; 0 is the only acceptable answer.
int differingBytes (const cv::Mat& src, float sigmaS = 40.0f, float sigmaR = 0.2f)
{
    cv::Mat ours;
    EXPECT_TRUE (recursiveEdgePreservingFilter (src, ours, sigmaS, sigmaR));
    const auto expected = libraryFilter (src, sigmaS, sigmaR);
    EXPECT_EQ (ours.type(), CV_8UC3);
    EXPECT_EQ (ours.size(), expected.size());
    cv::Mat diff;
    cv::compare (ours, expected, diff, cv::CMP_NE);
    return cv::countNonZero (diff.reshape (1));
}

cv::Mat randomPicture (int rows, int cols, std::uint64_t seed, double blurSigma)
{
    cv::RNG rng (seed);
    cv::Mat m (rows, cols, CV_8UC3);
    rng.fill (m, cv::RNG::UNIFORM, 0, 256);
    if (blurSigma > 0.0)
        cv::GaussianBlur (m, m, cv::Size (0, 0), blurSigma);
    return m;
}

// Decoded by the framework (OpenCV's codecs are not installed), bytes red, green, blue.
cv::Mat loadFixture (const juce::File& file)
{
    return imageToRgbMat (juce::ImageFileFormat::loadFrom (file));
}
} // namespace

TEST (DomainTransformFilter, MatchesLibraryOnEveryFixturePicture)
{
    const juce::File dir (LUSTRA_FIXTURES_DIR);
    int checked = 0;

    for (const auto& file : dir.findChildFiles (juce::File::findFiles, false, "*.png;*.jpg;*.jpeg"))
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        const auto rgb = loadFixture (file);
        ASSERT_FALSE (rgb.empty());
        EXPECT_EQ (differingBytes (rgb), 0);
        ++checked;
    }

    EXPECT_GE (checked, 3);
}

TEST (DomainTransformFilter, MatchesLibraryOnRandomPicturesOfManySizes)
{
    // Degenerate shapes, odd sizes, widths around the 64-pixel column strips, and sizes large enough
    // to be shared between two threads (65536 pixels and more).
    const int sizes[][2] = { { 1, 1 }, { 1, 2 }, { 2, 1 }, { 2, 2 }, { 1, 97 }, { 97, 1 }, { 3, 5 },
                             { 37, 53 }, { 53, 37 }, { 5, 63 }, { 9, 64 }, { 11, 65 }, { 7, 129 },
                             { 300, 257 }, { 257, 300 }, { 2, 40000 }, { 40000, 2 } };
    std::uint64_t seed = 1;

    for (const auto& size : sizes)
        for (const double blur : { 0.0, 2.0 })   // pure noise has large edges, blurred noise small ones
        {
            SCOPED_TRACE (testing::Message() << size[0] << "x" << size[1] << " blur " << blur);
            EXPECT_EQ (differingBytes (randomPicture (size[0], size[1], seed++, blur)), 0);
        }
}

TEST (DomainTransformFilter, MatchesLibraryOnFlatPicturesAndSharpEdges)
{
    std::vector<std::pair<const char*, cv::Mat>> pictures;
    for (const int v : { 0, 128, 255 })
        pictures.emplace_back ("flat", cv::Mat (31, 45, CV_8UC3, cv::Scalar (v, 255 - v, v / 2)));

    cv::Mat halves (40, 41, CV_8UC3, cv::Scalar (0, 0, 0));
    halves.colRange (20, 41).setTo (cv::Scalar (255, 255, 255));
    pictures.emplace_back ("vertical edge", halves);
    pictures.emplace_back ("horizontal edge", halves.t());

    cv::Mat checker (33, 35, CV_8UC3);
    for (int y = 0; y < checker.rows; ++y)
        for (int x = 0; x < checker.cols; ++x)
            checker.at<cv::Vec3b> (y, x) = ((x / 4 + y / 4) % 2) != 0 ? cv::Vec3b (250, 10, 200) : cv::Vec3b (5, 240, 30);
    pictures.emplace_back ("checker", checker);

    cv::Mat stripes (20, 70, CV_8UC3, cv::Scalar (30, 60, 90));
    for (int x = 0; x < stripes.cols; x += 2)
        stripes.col (x).setTo (cv::Scalar (220, 200, 180));
    pictures.emplace_back ("one-pixel stripes", stripes);

    for (const auto& [name, picture] : pictures)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (differingBytes (picture), 0);
    }
}

TEST (DomainTransformFilter, MatchesLibraryWithOtherSigmasAndOnAView)
{
    const auto picture = randomPicture (61, 83, 77, 1.5);
    EXPECT_EQ (differingBytes (picture, 60.0f, 0.4f), 0);
    EXPECT_EQ (differingBytes (picture, 10.0f, 0.05f), 0);

    // A region of a larger matrix: rows are not packed.
    const auto big = randomPicture (120, 150, 78, 1.0);
    EXPECT_EQ (differingBytes (big (cv::Rect (13, 7, 101, 90))), 0);
}

TEST (DomainTransformFilter, FiltersInPlace)
{
    const auto picture = randomPicture (90, 140, 5, 1.0);
    const auto expected = libraryFilter (picture);

    auto inPlace = picture.clone();
    ASSERT_TRUE (recursiveEdgePreservingFilter (inPlace, inPlace));
    EXPECT_EQ (cv::norm (inPlace, expected, cv::NORM_INF), 0.0);

    cv::Mat wrongType (10, 10, CV_32FC1);   // dst of another type is replaced
    ASSERT_TRUE (recursiveEdgePreservingFilter (picture, wrongType));
    EXPECT_EQ (cv::norm (wrongType, expected, cv::NORM_INF), 0.0);
}

TEST (DomainTransformFilter, RejectsWhatTheLibraryRejects)
{
    cv::Mat dst;
    EXPECT_THROW (recursiveEdgePreservingFilter (cv::Mat(), dst), cv::Exception);
    EXPECT_THROW (recursiveEdgePreservingFilter (cv::Mat (4, 4, CV_8UC1, cv::Scalar (1)), dst), cv::Exception);
    EXPECT_THROW (recursiveEdgePreservingFilter (cv::Mat (4, 4, CV_32FC3, cv::Scalar (0.5)), dst), cv::Exception);
}

TEST (DomainTransformFilter, StopsWhenAsked)
{
    const auto picture = randomPicture (400, 300, 9, 1.0);   // large enough for two threads
    cv::Mat dst;

    int asked = 0;
    EXPECT_FALSE (recursiveEdgePreservingFilter (picture, dst, 40.0f, 0.2f, [&] { ++asked; return true; }));
    EXPECT_EQ (asked, 1);   // nothing more is done, not even asked, once it said stop

    // Stopping half-way through: the rest of the work is abandoned.
    int allowed = 0;
    asked = 0;
    const auto stopAfter = [&] { ++asked; return asked > allowed; };
    allowed = 3;   // each of the six passes asks at least once
    EXPECT_FALSE (recursiveEdgePreservingFilter (picture, dst, 40.0f, 0.2f, stopAfter));
    EXPECT_EQ (asked, allowed + 1);

    // Never stopping: asked along the way and the result is the library's.
    allowed = std::numeric_limits<int>::max();
    asked = 0;
    ASSERT_TRUE (recursiveEdgePreservingFilter (picture, dst, 40.0f, 0.2f, stopAfter));
    EXPECT_GE (asked, 6);
    EXPECT_EQ (cv::norm (dst, libraryFilter (picture), cv::NORM_INF), 0.0);
}
