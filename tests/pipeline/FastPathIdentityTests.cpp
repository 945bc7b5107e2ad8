// The fast loading job and slider blend against the library path they replace: every byte and every
// detection must be the same.

#include "pipeline/Compositing.h"
#include "pipeline/FaceDetection.h"
#include "pipeline/ImageConversion.h"
#include "pipeline/PictureJob.h"
#include "pipeline/SmoothTone.h"

#include "PipelineTestPictures.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using namespace PipelineTestPictures;

// Uniform noise in every byte with no blur, reproducible from the seed, so neighbouring pixels
// share no structure.
cv::Mat randomMat (int rows, int cols, std::uint64_t seed)
{
    cv::Mat m (rows, cols, CV_8UC3);
    cv::RNG rng (seed);
    rng.fill (m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

cv::Mat fixtureMat (const char* name)
{
    return imageToRgbMat (juce::ImageFileFormat::loadFrom (fixture (name)));
}

// Sizes whose rows end at every kind of position of the library's vector loops: single pixels, single
// rows and columns, odd widths, and widths for which many rows follow the tables' part.
const cv::Size awkwardSizes[] { { 1, 1 }, { 1, 9 }, { 9, 1 }, { 2, 3 }, { 7, 5 }, { 31, 17 }, { 64, 3 },
                                { 255, 2 }, { 257, 11 }, { 101, 99 }, { 333, 271 } };

// The tone table must give, for each input byte, the byte the library's own sequence of steps
// gives at whatever position that byte sits in a row.
TEST (FastPathIdentity, ToneTableMatchesTheLibraryStepsAtEveryLoopPosition)
{
    // Every value at every position of runs of 1 to 80 elements: the library's vector lanes and its
    // scalar tail (the in-place log runs its tail in scalar code) must give the table's byte.
    const auto& table = toneCurveTable();
    int mismatches = 0;
    // Runs of 32 or more elements take every shift from 0 to 255, so each value reaches each
    // position. Shorter runs take only every seventh shift.
    for (int length = 1; length <= 80; ++length)
        for (int shift = 0; shift < 256; shift += (length >= 32 ? 1 : 7))
        {
            cv::Mat plane (1, length, CV_8UC3);
            for (int i = 0; i < length; ++i)
            {
                const auto v = (uchar) ((i + shift) & 255);
                // The three channels differ so that neighbouring lanes hold different values: v =
                // 100 gives (100, 155, 44), since 300 wraps to 44 in a byte.
                plane.at<cv::Vec3b> (0, i) = cv::Vec3b (v, (uchar) (255 - v), (uchar) (v * 3));
            }
            const auto toned = computeTonedReference (plane);
            for (int i = 0; i < length; ++i)
                for (int c = 0; c < 3; ++c)
                    mismatches += toned.at<cv::Vec3b> (0, i)[c] != table[plane.at<cv::Vec3b> (0, i)[c]];
        }
    EXPECT_EQ (mismatches, 0);
}

TEST (FastPathIdentity, TonedAndDetailBlendEqualTheLibraryOnAwkwardSizesAndRandomContent)
{
    std::uint64_t seed = 11;
    for (const auto& size : awkwardSizes)
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        // The seed is incremented before each use, so the source and the blurred picture never
        // share noise. The first size uses seeds 12 and 13.
        const auto source = randomMat (size.height, size.width, ++seed);
        const auto blurred = randomMat (size.height, size.width, ++seed);
        EXPECT_TRUE (sameMat (computeToned (source), computeTonedReference (source)));
        EXPECT_TRUE (sameMat (blendDetail (source, blurred), blendDetailReference (source, blurred)));
    }

    // A large picture: the table's rows and the library's tail rows meet far from the start.
    const auto large = randomMat (1003, 1999, 99);
    const auto largeBlur = randomMat (1003, 1999, 100);
    EXPECT_TRUE (sameMat (computeToned (large), computeTonedReference (large)));
    EXPECT_TRUE (sameMat (blendDetail (large, largeBlur), blendDetailReference (large, largeBlur)));

    // Every (source, blurred difference) pair at least once, in vector lanes and in the tail rows.
    cv::Mat everySource (257, 256, CV_8UC3), everyBlur (257, 256, CV_8UC3);
    for (int y = 0; y < 257; ++y)
        for (int x = 0; x < 256; ++x)
        {
            everySource.at<cv::Vec3b> (y, x) = cv::Vec3b ((uchar) y, (uchar) x, (uchar) (x + y));
            everyBlur.at<cv::Vec3b> (y, x) = cv::Vec3b ((uchar) x, (uchar) y, (uchar) (x ^ y));
        }
    EXPECT_TRUE (sameMat (blendDetail (everySource, everyBlur), blendDetailReference (everySource, everyBlur)));
}

TEST (FastPathIdentity, SmoothedAndTonedEqualTheLibraryPath)
{
    std::vector<cv::Mat> pictures { fixtureMat ("astronaut.png"), fixtureMat ("messi5.jpg"), fixtureMat ("fruits.jpg") };
    // Each awkward size gets its own seed, from width * 1000 + height.
    for (const auto& size : awkwardSizes)
        pictures.push_back (randomMat (size.height, size.width, (std::uint64_t) (size.width * 1000 + size.height)));
    pictures.push_back (imageToRgbMat (generated (97, 61)));

    for (const auto& rgb : pictures)
    {
        SCOPED_TRACE (juce::String (rgb.cols) + " x " + juce::String (rgb.rows));
        ASSERT_FALSE (rgb.empty());
        const auto smoothed = computeSmoothed (rgb);
        const auto reference = computeSmoothedReference (rgb);
        EXPECT_TRUE (sameMat (smoothed, reference));
        // The toned pictures are built on each path's own smoothed picture, so the whole chain is
        // compared, not only the last step.
        EXPECT_TRUE (sameMat (computeToned (smoothed), computeTonedReference (reference)));
    }
}

// The astronaut several times in one picture, at different scales, so that detections come from
// several pyramid levels and both threads of the split detection.
cv::Mat severalFaces (int width, int height)
{
    // Copies of the astronaut are laid left to right along the top edge of a flat grey canvas.
    // Each copy is cut to the width still free and to the canvas height.
    const auto astronaut = fixtureMat ("astronaut.png");
    cv::Mat canvas (height, width, CV_8UC3, cv::Scalar (90, 110, 130));
    const double scales[] { 1.6, 1.0, 0.5, 0.3 };
    int x = 0;
    for (const double scale : scales)
    {
        cv::Mat tile;
        cv::resize (astronaut, tile, cv::Size(), scale, scale, cv::INTER_AREA);
        const int w = std::min (tile.cols, width - x), h = std::min (tile.rows, height);
        // The loop stops once the canvas is full, so the smaller copies may not appear at all.
        if (w <= 0)
            break;
        tile (cv::Rect (0, 0, w, h)).copyTo (canvas (cv::Rect (x, 0, w, h)));
        x += w;
    }
    return canvas;
}

TEST (FastPathIdentity, DetectionsEqualTheDetectorsOwnCallOperator)
{
    std::vector<cv::Mat> pictures { fixtureMat ("astronaut.png"), fixtureMat ("messi5.jpg"), fixtureMat ("fruits.jpg"),
                                    severalFaces (1900, 820), severalFaces (1301, 777) };
    cv::Mat tiled;
    // Four copies of the same face in a 2 x 2 grid.
    cv::repeat (fixtureMat ("astronaut.png"), 2, 2, tiled);
    pictures.push_back (tiled);
    cv::Mat scaledUp;
    cv::resize (fixtureMat ("astronaut.png"), scaledUp, cv::Size (1531, 1087), 0, 0, cv::INTER_CUBIC);
    pictures.push_back (scaledUp);
    for (const auto& size : awkwardSizes)
        pictures.push_back (randomMat (size.height, size.width, 7));
    // A large noise picture, so that pictures without faces are also covered at a size that is
    // actually scanned.
    pictures.push_back (randomMat (700, 900, 8));

    bool sawSeveralFaces = false;
    for (const auto& rgb : pictures)
    {
        SCOPED_TRACE (juce::String (rgb.cols) + " x " + juce::String (rgb.rows));
        const auto fast = detectFaceRectangles (rgb);
        const auto reference = detectFaceRectanglesReference (rgb);
        EXPECT_EQ (fast, reference);
        // The portable scan is always checked. The AVX2 scan is checked only where the processor
        // can run it.
        EXPECT_EQ (detectFaceRectanglesWith (rgb, &FhogScanPortable::scanPyramid), reference);
        if (processorHasAvx2())
        {
            EXPECT_EQ (detectFaceRectanglesWith (rgb, &FhogScanAvx2::scanPyramid), reference);
        }
        // At least one picture must give three or more reference faces, so that the multi-face
        // path is really tested.
        sawSeveralFaces = sawSeveralFaces || reference.size() >= 3;
        // The regions must be exactly the reference rectangles mapped for this picture's size.
        EXPECT_EQ (findFaceRegions (rgb), faceRegionsFor (reference, rgb.cols, rgb.rows));
    }
    EXPECT_TRUE (sawSeveralFaces);
    EXPECT_TRUE (detectFaceRectangles (cv::Mat()).empty());
}

// With every threshold far below any score, the scan reports every window of every level and filter:
// the two builds of the scan must agree on each window's score to the last bit, not just on the faces.
TEST (FastPathIdentity, BothBuildsOfThePyramidScanScoreEveryWindowAlike)
{
    if (! processorHasAvx2())
        GTEST_SKIP() << "this processor has no AVX2";

    // With every threshold at -1e30, no window's score can fall below it, so each one is kept.
    auto everyWindow = frontalFaceScanSetup();
    for (auto& threshold : everyWindow.thresholds)
        threshold = -1.0e30;

    std::vector<cv::Mat> pictures { fixtureMat ("astronaut.png"), fixtureMat ("messi5.jpg"), randomMat (331, 402, 9),
                                    randomMat (40, 1500, 10), randomMat (1500, 40, 11) };
    for (const auto& size : awkwardSizes)
        pictures.push_back (randomMat (size.height, size.width, 12));

    size_t windows = 0;
    for (const auto& rgb : pictures)
    {
        SCOPED_TRACE (juce::String (rgb.cols) + " x " + juce::String (rgb.rows));
        PyramidScores portable, wide;
        EXPECT_TRUE (FhogScanPortable::scanPyramid (rgb, everyWindow, {}, portable));
        EXPECT_TRUE (FhogScanAvx2::scanPyramid (rgb, everyWindow, {}, wide));
        // The two results are compared whole, level by level and filter by filter, with the
        // scores' own equality.
        EXPECT_TRUE (portable == wide);
        for (const auto& level : portable)
            for (const auto& filter : level)
                windows += filter.size();
    }
    // The count of windows across all pictures shows that the comparison covered a large body of
    // scores and not empty results.
    EXPECT_GT (windows, 100000u);
}

TEST (FastPathIdentity, DerivedAndProcessedPicturesEqualTheLibraryPath)
{
    for (const auto& picture : { juce::ImageFileFormat::loadFrom (fixture ("astronaut.png")), generated (45, 1),
                                 generated (1, 30, juce::Image::ARGB), generated (211, 143, juce::Image::ARGB) })
    {
        SCOPED_TRACE (juce::String (picture.getWidth()) + " x " + juce::String (picture.getHeight()));
        const auto rgb = imageToRgbMat (picture);
        // derivePictures must finish and give the same faces, smoothed picture and toned picture
        // as the reference.
        const auto fast = derivePictures (rgb);
        const auto reference = derivePicturesReference (rgb);
        EXPECT_TRUE (fast.complete);
        EXPECT_EQ (fast.faceRects, reference.faceRects);
        EXPECT_TRUE (sameMat (fast.smoothed, reference.smoothed));
        EXPECT_TRUE (sameMat (fast.toned, reference.toned));

        const CompositeSettings settings { 0.7f, 0.4f, true, false };
        const auto mark = juce::Path();
        // The same picture is processed with the last argument false and then true. Both runs must
        // give the same faces and the same colour bytes in every output.
        const auto a = processPicture (picture, settings, mark, false);
        const auto b = processPicture (picture, settings, mark, true);
        EXPECT_EQ (a.faceRects, b.faceRects);
        EXPECT_TRUE (sameColourBytes (a.smoothedImage, b.smoothedImage));
        EXPECT_TRUE (sameColourBytes (a.tonedImage, b.tonedImage));
        EXPECT_TRUE (sameColourBytes (a.resultImage, b.resultImage));
    }
}

// A phone photo's size: the astronaut scaled to 4000 x 3000 with a band of random content. Under
// AddressSanitizer the library path alone takes minutes; the Release run checks this picture.
TEST (FastPathIdentity, TwelveMegapixelPictureEqualsTheLibraryPath)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "too slow under AddressSanitizer";
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
    GTEST_SKIP() << "too slow under AddressSanitizer";
 #endif
#endif
    cv::Mat rgb;
    // The astronaut is scaled to 4000 x 3000, and then rows 2800 to 2999 are overwritten with
    // noise.
    cv::resize (fixtureMat ("astronaut.png"), rgb, cv::Size (4000, 3000), 0, 0, cv::INTER_CUBIC);
    randomMat (200, 4000, 13).copyTo (rgb (cv::Rect (0, 2800, 4000, 200)));

    const auto fast = derivePictures (rgb);
    const auto reference = derivePicturesReference (rgb);
    EXPECT_TRUE (fast.complete);
    // The reference must find a face, or the face comparison would prove nothing.
    EXPECT_FALSE (reference.faceRects.empty());
    EXPECT_EQ (fast.faceRects, reference.faceRects);
    EXPECT_TRUE (sameMat (fast.smoothed, reference.smoothed));
    EXPECT_TRUE (sameMat (fast.toned, reference.toned));

    const auto detections = detectFaceRectanglesReference (rgb);
    // The detector is also compared on its own, outside derivePictures, for both the default scan
    // and the portable scan.
    EXPECT_EQ (detectFaceRectangles (rgb), detections);
    EXPECT_EQ (detectFaceRectanglesWith (rgb, &FhogScanPortable::scanPyramid), detections);
}

TEST (FastPathIdentity, DerivePicturesCanBeAbandoned)
{
    const auto rgb = randomMat (600, 800, 5);
    std::atomic<int> asked { 0 };
    // The callback first asks to stop on its third call, since the counts 1 and 2 are not above 2.
    // An abandoned run must report that it is incomplete and hand back nothing.
    const auto derived = derivePictures (rgb, [&] { return ++asked > 2; });
    EXPECT_FALSE (derived.complete);
    EXPECT_TRUE (derived.smoothed.empty() && derived.toned.empty() && derived.faceRects.empty());

    // An empty matrix counts as complete and gives empty results, with no call to ask.
    const auto empty = derivePictures (cv::Mat());
    EXPECT_TRUE (empty.complete);
    EXPECT_TRUE (empty.smoothed.empty());
}

// Pictures holding every (u, m) pair in their first two colour bytes, with many v.
struct BlendInputs
{
    // The inputs of the blend: u and m are the two pictures weighted by the first factor, and v is
    // the picture weighted by the second.
    juce::Image u, m, v;
};

BlendInputs everyPair (juce::Image::PixelFormat format, int width = 256, int height = 256)
{
    BlendInputs in { juce::Image (format, width, height, false), juce::Image (format, width, height, false),
                     juce::Image (format, width, height, false) };
    const juce::Image::BitmapData u (in.u, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData m (in.m, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData v (in.v, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < u.pixelStride; ++c)
            {
                // Coordinates wrap at 256, so pictures wider or taller than 256 repeat the
                // pattern.
                const int X = x & 255, Y = y & 255;
                // There is one row of values per channel, and the fourth row is reached only with
                // 4-byte pixels. For example, X = 3 and Y = 5 give channel 0 the values u 3, m 5,
                // v 26.
                const int values[][3] { { X, Y, (X * 7 + Y) & 255 }, { Y, X, (X * 13) & 255 }, { (X + Y) & 255, X ^ Y, Y }, { X, 255 - X, Y } };
                u.getPixelPointer (x, y)[c] = (juce::uint8) values[c][0];
                m.getPixelPointer (x, y)[c] = (juce::uint8) values[c][1];
                v.getPixelPointer (x, y)[c] = (juce::uint8) values[c][2];
            }
    return in;
}

// The formula written out once more, in the order the blend documents.
juce::uint8 formula (int u, int m, int v, float b, float a)
{
    // For u = 100, m = 200, v = 50, b = 0.5 and a = 0.2, the first term is (100 + 50) * 0.8 = 120.
    // Adding 50 * 0.2 gives 130.
    const float w = ((float) m * b + (float) u * (1.0f - b)) * (1.0f - a) + (float) v * a;
    // The result is clamped to 0 to 255 and then cut toward zero, so 254.9 gives 254.
    return w < 0.0f ? 0 : (w > 255.0f ? 255 : (juce::uint8) w);
}

TEST (FastPathIdentity, BlendEqualsTheScalarFormulaForEveryPairAndManyWeights)
{
    std::vector<float> weights;
    for (int k = 0; k <= 10; ++k)
        weights.push_back ((float) k / 10.0f); // what the sliders give at whole steps
    // Weights between the slider's steps, including a tiny one and one that is computed rather
    // than written out.
    for (const float w : { 0.123f, 0.4999f, 0.55f, 0.999f, 1.0e-7f, (float) 7.3 / 10.0f })
        weights.push_back (w);

    for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
    {
        const auto in = everyPair (format);
        // Both outputs are reused across every pair of weights, so each blend must overwrite all
        // of its bytes.
        juce::Image fast (format, 256, 256, true), reference (format, 256, 256, true);
        for (const float b : weights)
            for (const float a : weights)
            {
                blendPicturesInto (in.u, in.m, in.v, fast, b, a);
                blendPicturesReference (in.u, in.m, in.v, reference, b, a);
                const juce::Image::BitmapData f (fast, juce::Image::BitmapData::readOnly);
                const juce::Image::BitmapData r (reference, juce::Image::BitmapData::readOnly);
                const juce::Image::BitmapData u (in.u, juce::Image::BitmapData::readOnly);
                const juce::Image::BitmapData m (in.m, juce::Image::BitmapData::readOnly);
                const juce::Image::BitmapData v (in.v, juce::Image::BitmapData::readOnly);
                int mismatches = 0;
                for (int y = 0; y < 256; ++y)
                    for (int x = 0; x < 256; ++x)
                        for (int c = 0; c < f.pixelStride; ++c)
                        {
                            // In ARGB pictures, the alpha byte must always come out as 255,
                            // whatever the inputs hold there.
                            const bool alpha = format == juce::Image::ARGB && c == (int) juce::PixelARGB::indexA;
                            const auto expected = alpha ? (juce::uint8) 255
                                                        : formula (u.getPixelPointer (x, y)[c], m.getPixelPointer (x, y)[c],
                                                                   v.getPixelPointer (x, y)[c], b, a);
                            mismatches += f.getPixelPointer (x, y)[c] != expected;
                            mismatches += r.getPixelPointer (x, y)[c] != expected;
                            // blendByte is checked on colour bytes only, against the same formula.
                            if (! alpha)
                                mismatches += blendByte (u.getPixelPointer (x, y)[c], m.getPixelPointer (x, y)[c],
                                                         v.getPixelPointer (x, y)[c], b, a) != expected;
                        }
                // ASSERT stops the test at the first pair of weights that fails, so one fault does
                // not flood the output.
                ASSERT_EQ (mismatches, 0) << "format " << (int) format << " smooth " << b << " tone " << a;
            }
    }
}

// Only the pixel bytes of each line are compared, so line padding is ignored. The line count and
// width are taken from a.
bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (da.width * da.pixelStride)) != 0)
            return false;
    return true;
}

TEST (FastPathIdentity, WholePictureBlendsEqualTheScalarPathAtAwkwardSizes)
{
    // Odd widths leave row tails after the vector steps; the large ones are split between two threads.
    const std::pair<int, int> sizes[] { { 1, 1 }, { 1, 40 }, { 40, 1 }, { 5, 3 }, { 37, 23 }, { 613, 300 }, { 1001, 517 } };
    for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
        for (const auto& [w, h] : sizes)
        {
            SCOPED_TRACE (juce::String (w) + " x " + juce::String (h) + " format " + juce::String ((int) format));
            const auto in = everyPair (format, w, h);
            juce::Image fast (format, w, h, true), reference (format, w, h, true);
            // 3.0 and -1.5 lie outside the sliders' range and push the sums past both clamps. For
            // example, u = 0, m = 255, v = 0 gives 765 * 2.5 = 1912.5, which becomes 255.
            for (const auto& [b, a] : { std::pair { 0.3f, 0.6f }, std::pair { 1.0f, 1.0f }, std::pair { 0.0f, 0.0f },
                                        std::pair { 0.55f, 0.05f }, std::pair { 3.0f, -1.5f } })
            {
                blendPicturesInto (in.u, in.m, in.v, fast, b, a);
                blendPicturesReference (in.u, in.m, in.v, reference, b, a);
                EXPECT_TRUE (sameBytes (fast, reference)) << b << " " << a;
            }
        }
}

TEST (FastPathIdentity, CompositeReusesAResultNobodyElseHolds)
{
    const auto source = generated (120, 80);
    const auto smoothed = generated (120, 80).rescaled (120, 80);
    auto toned = source.createCopy();
    // An orange block makes the toned picture differ from the source, so the blend has something
    // to show.
    toned.clear ({ 10, 10, 50, 30 }, juce::Colours::orange);
    const std::vector<juce::Rectangle<int>> faces { { 5, 5, 40, 40 } };

    juce::Image result;
    compositePictureInto (result, source, smoothed, toned, { 0.5f, 0.5f, true, false }, {}, faces);
    // The address of the pixels is kept to check later whether the next composite reuses them.
    const auto* firstPixels = result.getPixelData();
    EXPECT_TRUE (sameBytes (result, compositePicture (source, smoothed, toned, { 0.5f, 0.5f, true, false }, {}, faces)));

    // Only holder: the same pixels are overwritten with the new blend.
    compositePictureInto (result, source, smoothed, toned, { 0.2f, 0.9f, false, false }, {}, faces);
    // Reuse is shown by the same pixel address, and correctness by matching a freshly built
    // composite.
    EXPECT_EQ (result.getPixelData(), firstPixels);
    EXPECT_TRUE (sameBytes (result, compositePicture (source, smoothed, toned, { 0.2f, 0.9f, false, false }, {}, faces)));

    // A view keeps a copy: the result gets new pixels and the copy stays as it was.
    const auto heldByAView = result;
    const auto before = heldByAView.createCopy();
    compositePictureInto (result, source, smoothed, toned, { 0.9f, 0.1f, false, false }, {}, faces);
    EXPECT_NE (result.getPixelData(), heldByAView.getPixelData());
    EXPECT_TRUE (sameBytes (heldByAView, before));
    EXPECT_TRUE (sameBytes (result, compositePicture (source, smoothed, toned, { 0.9f, 0.1f, false, false }, {}, faces)));

    // A result of another size or format is never reused.
    EXPECT_FALSE (resultCanBeReused (juce::Image (juce::Image::ARGB, 120, 80, false), source));
    EXPECT_FALSE (resultCanBeReused (juce::Image (juce::Image::RGB, 121, 80, false), source));
}
} // namespace
