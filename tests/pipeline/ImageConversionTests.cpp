/*
 * Checks conversions between JUCE pictures and OpenCV matrices. imageToRgbMat yields an 8-bit
 * three-channel matrix in red, green, blue order, with rows for y and columns for x, and drops
 * alpha after unpremultiplying. rgbMatToImage writes the pixels back as opaque. convertSourceToMat
 * fills the shared workspace.sourceMat and reuses its buffer when the size still fits, and
 * copyPicture makes an independent copy.
 */
#include "pipeline/ImageConversion.h"

#include "app/WorkspaceState.h"

#include <gtest/gtest.h>

namespace
{
TEST (ImageConversion, BytesAreRedGreenBlueInRowsAndColumns)
{
    juce::Image image (juce::Image::RGB, 3, 2, true);
    image.setPixelAt (0, 0, juce::Colour (255, 0, 0));
    image.setPixelAt (2, 1, juce::Colour (10, 20, 30));

    const auto rgb = imageToRgbMat (image);
    ASSERT_EQ (rgb.type(), CV_8UC3);
    ASSERT_EQ (rgb.rows, 2);
    ASSERT_EQ (rgb.cols, 3);
    // at (row, col) takes y first, so (1, 2) is the pixel set at x 2, y 1; the channel order is
    // RGB, not OpenCV's usual BGR.
    EXPECT_EQ (rgb.at<cv::Vec3b> (0, 0), cv::Vec3b (255, 0, 0));
    EXPECT_EQ (rgb.at<cv::Vec3b> (1, 2), cv::Vec3b (10, 20, 30));
    EXPECT_EQ (rgb.at<cv::Vec3b> (1, 0), cv::Vec3b (0, 0, 0));
}

TEST (ImageConversion, TransparencyIsUnpremultipliedAndDropped)
{
    juce::Image image (juce::Image::ARGB, 3, 1, true);
    image.setPixelAt (0, 0, juce::Colour ((juce::uint8) 200, 100, 50, (juce::uint8) 255));
    image.setPixelAt (1, 0, juce::Colour ((juce::uint8) 200, 100, 50, (juce::uint8) 128));
    image.setPixelAt (2, 0, juce::Colour ((juce::uint8) 200, 100, 50, (juce::uint8) 0));

    const auto rgb = imageToRgbMat (image);
    EXPECT_EQ (rgb.at<cv::Vec3b> (0, 0), cv::Vec3b (200, 100, 50));
    // What the framework reports for the half-transparent pixel is the reference.
    const auto half = image.getPixelAt (1, 0);
    // The framework stores premultiplied pixels, so alpha 128 rounds the colour. The matrix must
    // match what getPixelAt unpremultiplies to, which lies within 2 of 200.
    EXPECT_EQ (rgb.at<cv::Vec3b> (0, 1), cv::Vec3b (half.getRed(), half.getGreen(), half.getBlue()));
    EXPECT_NEAR (rgb.at<cv::Vec3b> (0, 1)[0], 200, 2);
    // Alpha 0 leaves no colour to recover, so the pixel becomes black.
    EXPECT_EQ (rgb.at<cv::Vec3b> (0, 2), cv::Vec3b (0, 0, 0));
}

TEST (ImageConversion, NullPictureGivesEmptyMatrix)
{
    EXPECT_TRUE (imageToRgbMat (juce::Image()).empty());
}

TEST (ImageConversion, WorkspaceMatrixIsReusedWhenItFits)
{
    workspace.sourceImage = juce::Image (juce::Image::RGB, 40, 30, true);
    // The matrix is released so that the first conversion has to allocate.
    workspace.sourceMat.release();
    convertSourceToMat();
    const auto* firstData = workspace.sourceMat.data;
    ASSERT_NE (firstData, nullptr);

    workspace.sourceImage.setPixelAt (5, 6, juce::Colour (1, 2, 3));
    convertSourceToMat();
    // At the same 40 x 30 size the buffer is reused, yet it is refreshed with the new pixel.
    EXPECT_EQ (workspace.sourceMat.data, firstData);
    EXPECT_EQ (workspace.sourceMat.at<cv::Vec3b> (6, 5), cv::Vec3b (1, 2, 3));

    workspace.sourceImage = juce::Image (juce::Image::RGB, 20, 30, true);
    // A narrower picture cannot reuse the buffer, so the matrix takes the new width.
    convertSourceToMat();
    EXPECT_EQ (workspace.sourceMat.cols, 20);

    workspace.sourceImage = {};
    convertSourceToMat();
    EXPECT_TRUE (workspace.sourceMat.empty());
    // The matrix is dropped so the shared workspace carries none into other tests.
    workspace.sourceMat.release();
}

TEST (ImageConversion, MatrixBackToPictureIsOpaqueInEitherFormat)
{
    cv::Mat rgb (2, 2, CV_8UC3, cv::Scalar (0, 0, 0));
    rgb.at<cv::Vec3b> (1, 0) = cv::Vec3b (255, 128, 7);

    for (auto format : { juce::Image::RGB, juce::Image::ARGB })
    {
        juce::Image image (format, 2, 2, true); // transparent black to start with
        rgbMatToImage (rgb, image);
        EXPECT_EQ (image.getPixelAt (0, 1), juce::Colour (255, 128, 7));
        EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0, 0, 0));
        // The target began fully transparent, so alpha 255 shows that each written pixel is made
        // opaque.
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 255);
        EXPECT_TRUE (imageToRgbMat (image).at<cv::Vec3b> (1, 0) == rgb.at<cv::Vec3b> (1, 0));
    }
}

TEST (ImageConversion, CopyPictureIsAnIndependentEqualPictureInEveryFormat)
{
    for (auto format : { juce::Image::RGB, juce::Image::ARGB, juce::Image::SingleChannel })
    {
        juce::Image picture (format, 5, 3, true);
        picture.setPixelAt (4, 2, juce::Colour ((juce::uint8) 9, 80, 200, (juce::uint8) 128));
        picture.setPixelAt (0, 0, juce::Colours::white);

        auto copy = copyPicture (picture);
        ASSERT_EQ (copy.getBounds(), picture.getBounds());
        ASSERT_EQ (copy.getFormat(), format);
        // The copy has separate pixel storage, which is checked again below by painting the copy.
        EXPECT_NE (copy.getPixelData(), picture.getPixelData());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ (copy.getPixelAt (x, y), picture.getPixelAt (x, y)) << format << " " << x << "," << y;

        copy.setPixelAt (0, 0, juce::Colours::black);
        // withAlpha gives the expected colour whatever alpha the format kept, so one check serves
        // all three formats.
        EXPECT_EQ (picture.getPixelAt (0, 0), juce::Colours::white.withAlpha (picture.getPixelAt (0, 0).getAlpha()));
    }

    EXPECT_TRUE (copyPicture (juce::Image()).isNull());
}
} // namespace
