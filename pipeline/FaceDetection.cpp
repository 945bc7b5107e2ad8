#include "pipeline/FaceDetection.h"

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <dlib/revision.h>

#include <algorithm>
#include <cmath>

// detectFaceRectangles finishes what the pyramid scan (FhogPyramidScan.h) starts, with the steps of
// dlib's object_detector::operator(): per filter the levels' windows sorted by score, all filters'
// detections sorted by confidence, then non-maximum suppression. Those steps are dlib's internals:
// they are read from 19.24 and checked against the detector's own call operator by the tests, so
// another version must be checked again before it is accepted here.
static_assert (DLIB_MAJOR_VERSION == 19 && DLIB_MINOR_VERSION == 24,
               "detectFaceRectangles follows dlib 19.24's detector internals: check it against the new version");

namespace
{
using FrontalDetector = dlib::frontal_face_detector;
using Scored = std::pair<double, dlib::rectangle>;

// Building the detector deserialises dlib's built-in data (about 0.3 s), so it is built once. The
// prototype is only ever read: the scan takes a plain copy of its filters, and the reference runs on a
// copy of it, because the call operator loads the picture into the detector's own scanner.
const FrontalDetector& detectorPrototype()
{
    static const FrontalDetector prototype = dlib::get_frontal_face_detector();
    return prototype;
}

} // namespace

const FhogScanSetup& frontalFaceScanSetup()
{
    static const FhogScanSetup setup = []
    {
        const auto& detector = detectorPrototype();
        const auto& scanner = detector.get_scanner();

        FhogScanSetup plain;
        plain.cellSize = scanner.get_cell_size();
        plain.windowWidth = scanner.get_fhog_window_width();
        plain.windowHeight = scanner.get_fhog_window_height();
        plain.boxWidth = plain.windowWidth - 2 * scanner.get_padding();
        plain.boxHeight = plain.windowHeight - 2 * scanner.get_padding();
        plain.minLayerWidth = scanner.get_min_pyramid_layer_width();
        plain.minLayerHeight = scanner.get_min_pyramid_layer_height();
        plain.maxLevels = scanner.get_max_pyramid_levels();

        const auto toPlain = [] (const std::vector<std::vector<dlib::matrix<float, 0, 1>>>& vectors)
        {
            std::vector<std::vector<std::vector<float>>> plainVectors (vectors.size());
            for (size_t i = 0; i < vectors.size(); ++i)
                for (const auto& v : vectors[i])
                    plainVectors[i].emplace_back (v.begin(), v.end());
            return plainVectors;
        };

        for (unsigned long i = 0; i < detector.num_detectors(); ++i)
        {
            const auto& bank = detector.get_processed_w (i).get_detect_argument();
            FhogScanSetup::Filterbank plainBank;
            for (const auto& filter : bank.filters)
            {
                FhogScanSetup::Matrix m { filter.nr(), filter.nc(), {} };
                for (long r = 0; r < filter.nr(); ++r)
                    for (long c = 0; c < filter.nc(); ++c)
                        m.values.push_back (filter (r, c));
                plainBank.filters.push_back (std::move (m));
            }
            plainBank.rowFilters = toPlain (bank.row_filters);
            plainBank.colFilters = toPlain (bank.col_filters);
            plain.banks.push_back (std::move (plainBank));
            plain.thresholds.push_back (detector.get_processed_w (i).w (scanner.get_num_dimensions()));
        }
        return plain;
    }();
    return setup;
}

namespace
{

// The rest of object_detector::operator() after the scan: per filter the levels' scores in level
// order, sorted as detect_from_fhog_pyramid sorts them; all filters' detections sorted by confidence;
// non-maximum suppression in that order.
std::vector<FaceDetection> finishDetection (const PyramidScores& levels)
{
    const auto& detector = detectorPrototype();
    const auto& thresholds = frontalFaceScanSetup().thresholds;

    std::vector<dlib::rect_detection> accumulated;
    for (size_t i = 0; i < thresholds.size(); ++i)
    {
        std::vector<Scored> scored;
        for (const auto& level : levels)
            for (const auto& w : level[i])
                scored.emplace_back (w.score, dlib::rectangle (w.left, w.top, w.right, w.bottom));
        std::sort (scored.rbegin(), scored.rend(), dlib::impl::compare_pair_rect);

        for (const auto& s : scored)
        {
            dlib::rect_detection d;
            d.detection_confidence = s.first - thresholds[i];
            d.weight_index = i;
            d.rect = s.second;
            accumulated.push_back (d);
        }
    }

    if (thresholds.size() > 1)
        std::sort (accumulated.rbegin(), accumulated.rend());

    const auto& overlaps = detector.get_overlap_tester();
    std::vector<dlib::rect_detection> kept;
    for (const auto& d : accumulated)
    {
        const bool suppressed = std::any_of (kept.begin(), kept.end(),
                                             [&] (const dlib::rect_detection& k) { return overlaps (k.rect, d.rect); });
        if (! suppressed)
            kept.push_back (d);
    }

    std::vector<FaceDetection> faces;
    for (const auto& d : kept)
        faces.push_back ({ d.rect.left(), d.rect.top(), d.rect.right(), d.rect.bottom(), d.detection_confidence,
                           d.weight_index });
    return faces;
}

bool usableMatrix (const cv::Mat& rgb)
{
    return ! rgb.empty() && rgb.data != nullptr && rgb.dims == 2 && rgb.type() == CV_8UC3;
}
} // namespace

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

std::vector<FaceDetection> detectFaceRectangles (const cv::Mat& rgb, const std::function<bool()>& shouldStop)
{
    return detectFaceRectanglesWith (rgb, &scanPyramid, shouldStop);
}

std::vector<FaceDetection> detectFaceRectanglesWith (const cv::Mat& rgb, PyramidScanner scanner,
                                                     const std::function<bool()>& shouldStop)
{
    if (! usableMatrix (rgb))
        return {};

    PyramidScores levels;
    if (! scanner (rgb, frontalFaceScanSetup(), shouldStop, levels) || (shouldStop && shouldStop()))
        return {};
    return finishDetection (levels);
}

std::vector<FaceDetection> detectFaceRectanglesReference (const cv::Mat& rgb)
{
    if (! usableMatrix (rgb))
        return {};

    const dlib::cv_image<dlib::bgr_pixel> picture (rgb);
    auto detector = detectorPrototype(); // a copy: the call operator changes the detector's scanner
    std::vector<dlib::rect_detection> detections;
    detector (picture, detections, 0.0);

    std::vector<FaceDetection> faces;
    for (const auto& d : detections)
        faces.push_back ({ d.rect.left(), d.rect.top(), d.rect.right(), d.rect.bottom(), d.detection_confidence,
                           d.weight_index });
    return faces;
}

std::vector<juce::Rectangle<int>> faceRegionsFor (const std::vector<FaceDetection>& detections, int imageWidth,
                                                  int imageHeight)
{
    std::vector<juce::Rectangle<int>> regions;
    regions.reserve (detections.size());
    for (const auto& d : detections)
        regions.push_back (faceRegionForDetection (d.left, d.top, d.right, d.bottom, imageWidth, imageHeight));
    return regions;
}

std::vector<juce::Rectangle<int>> findFaceRegions (const cv::Mat& rgb, const std::function<bool()>& shouldStop)
{
    return faceRegionsFor (detectFaceRectangles (rgb, shouldStop), rgb.cols, rgb.rows);
}

std::vector<juce::Rectangle<int>> findFaceRegionsReference (const cv::Mat& rgb)
{
    if (! usableMatrix (rgb))
        return {};

    // Built anew from dlib's data and run through its call operator, as the detector is documented.
    auto detector = dlib::get_frontal_face_detector();
    const std::vector<dlib::rectangle> detections = detector (dlib::cv_image<dlib::bgr_pixel> (rgb));

    std::vector<juce::Rectangle<int>> regions;
    for (const auto& d : detections)
        regions.push_back (faceRegionForDetection (d.left(), d.top(), d.right(), d.bottom(), rgb.cols, rgb.rows));
    return regions;
}
