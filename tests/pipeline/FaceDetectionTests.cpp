/*
 * Tests how a detection's corners become a square face region in the picture, and that
 * findFaceRegions gives one region for each dlib frontal-face detection, in the detector's own
 * order. Each region is mapped through faceRegionForDetection. A picture without faces and an
 * empty matrix both give no regions.
 */
#include "pipeline/FaceDetection.h"
#include "pipeline/ImageConversion.h"

#include "PipelineTestPictures.h"

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>

#include <gtest/gtest.h>

namespace
{
TEST (FaceDetection, RegionOfADetection)
{
    // The detection's corners as the detector reports them, and the region expected in a 1000 x
    // 800 picture.
    struct Case
    {
        long left, top, right, bottom;
        juce::Rectangle<int> expected;
    };
    // The side is 1.6 times the detection's height: 80 rows give 128, and 81 give 129.6, which is
    // cut to 129. Near the left or top, the square is moved to 0 and keeps its side. Past the
    // right or bottom it is cut, so a region starting at x 926 is 1000 - 926 = 74 wide.
    const Case cases[] {
        { 100, 120, 179, 199, { 76, 96, 128, 128 } },
        { 100, 120, 199, 199, { 86, 96, 128, 128 } },  // the square follows the height
        { 100, 120, 180, 200, { 75, 95, 129, 129 } },  // side 129.6 is truncated
        { 10, 5, 89, 84, { 0, 0, 128, 128 } },         // clamped at the corner, not shortened
        { -20, -10, 59, 69, { 0, 0, 128, 128 } },      // partly outside
        { 950, 100, 1029, 179, { 926, 76, 74, 128 } }, // shortened at the right edge
        { 100, 750, 179, 829, { 76, 726, 128, 74 } },  // and at the bottom edge
        { 1100, 900, 1179, 979, { 1076, 876, -76, -76 } }, // outside: kept, with no area
    };
    for (const auto& c : cases)
        EXPECT_EQ (faceRegionForDetection (c.left, c.top, c.right, c.bottom, 1000, 800), c.expected)
            << c.left << ", " << c.top << ", " << c.right << ", " << c.bottom;
}

TEST (FaceDetection, RegionsAreTheDetectorsDetectionsInItsOrder)
{
    const auto picture = juce::ImageFileFormat::loadFrom (PipelineTestPictures::fixture ("astronaut.png"));
    ASSERT_TRUE (picture.isValid());
    const auto rgb = imageToRgbMat (picture);

    auto detector = dlib::get_frontal_face_detector();
    const auto detections = detector (dlib::cv_image<dlib::bgr_pixel> (rgb));
    // The astronaut holds exactly one face, so the loop below compares something.
    ASSERT_EQ (detections.size(), 1u);

    const auto regions = findFaceRegions (rgb);
    ASSERT_EQ (regions.size(), detections.size());
    for (size_t i = 0; i < regions.size(); ++i)
        EXPECT_EQ (regions[i], faceRegionForDetection (detections[i].left(), detections[i].top(),
                                                       detections[i].right(), detections[i].bottom(), rgb.cols,
                                                       rgb.rows));
}

TEST (FaceDetection, NoFacesInFruitsOrInAnEmptyMatrix)
{
    const auto fruits = juce::ImageFileFormat::loadFrom (PipelineTestPictures::fixture ("fruits.jpg"));
    EXPECT_TRUE (findFaceRegions (imageToRgbMat (fruits)).empty());
    EXPECT_TRUE (findFaceRegions (cv::Mat()).empty());
}
} // namespace
