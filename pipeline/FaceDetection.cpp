#include "pipeline/FaceDetection.h"

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <dlib/revision.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <thread>

// detectFaceRectangles repeats the steps of dlib's object_detector::operator() and of
// scan_fhog_pyramid (impl::create_fhog_pyramid, impl::detect_from_fhog_pyramid) so that the pyramid
// levels can be shared between two threads. Those steps are dlib's internals: they are read from
// 19.24 and checked against the detector's own call operator by the tests, so another version must be
// checked again before it is accepted here.
static_assert (DLIB_MAJOR_VERSION == 19 && DLIB_MINOR_VERSION == 24,
               "detectFaceRectangles follows dlib 19.24's detector internals: check it against the new version");

namespace
{
using FrontalDetector = dlib::frontal_face_detector;
using Pyramid = dlib::pyramid_down<6>;
using PixelImage = dlib::array2d<dlib::bgr_pixel>;
using Scored = std::pair<double, dlib::rectangle>;

// Building the detector deserialises dlib's built-in data (about 0.3 s), so it is built once. The
// prototype is only ever read: the split detection below uses its const members, and the one-piece
// path runs on a copy, because the call operator loads the picture into the detector's own scanner.
const FrontalDetector& detectorPrototype()
{
    static const FrontalDetector prototype = dlib::get_frontal_face_detector();
    return prototype;
}

// Pictures below this size are scanned on the calling thread alone: a thread costs more than it saves.
constexpr long minPixelsForHelperThread = 400'000;

class PyramidScan
{
public:
    explicit PyramidScan (const FrontalDetector& d) : detector (d), scanner (d.get_scanner())
    {
        cellSize = scanner.get_cell_size();
        windowWidth = scanner.get_fhog_window_width();
        windowHeight = scanner.get_fhog_window_height();
        boxWidth = windowWidth - 2 * scanner.get_padding();
        boxHeight = windowHeight - 2 * scanner.get_padding();
        for (unsigned long i = 0; i < detector.num_detectors(); ++i)
            thresholds.push_back (detector.get_processed_w (i).w (scanner.get_num_dimensions()));
    }

    // As impl::create_fhog_pyramid counts them.
    template <typename Image>
    unsigned long levelCount (const Image& picture) const
    {
        unsigned long levels = 0;
        dlib::rectangle rect = dlib::get_rect (picture);
        Pyramid pyramid;
        do
        {
            rect = pyramid.rect_down (rect);
            ++levels;
        } while (rect.width() >= scanner.get_min_pyramid_layer_width()
                 && rect.height() >= scanner.get_min_pyramid_layer_height()
                 && levels < scanner.get_max_pyramid_levels());
        return levels;
    }

    // The features of one pyramid level and every filter's scores above its threshold, as
    // impl::detect_from_fhog_pyramid finds them for that level (before its sort).
    template <typename Image>
    void scanLevel (const Image& picture, unsigned long level, std::vector<std::vector<Scored>>& perFilter) const
    {
        dlib::array<dlib::array2d<float>> features;
        scanner.get_feature_extractor() (picture, features, (int) cellSize, (int) windowHeight, (int) windowWidth);

        const auto& extractor = scanner.get_feature_extractor();
        dlib::array2d<float> saliency;
        Pyramid pyramid;
        perFilter.assign (thresholds.size(), {});

        for (size_t i = 0; i < thresholds.size(); ++i)
        {
            const double threshold = thresholds[i] + 0.0; // the call operator's adjust_threshold is 0
            const dlib::rectangle area =
                dlib::impl::apply_filters_to_fhog (detector.get_processed_w (i).get_detect_argument(), features, saliency);

            for (long r = area.top(); r <= area.bottom(); ++r)
                for (long c = area.left(); c <= area.right(); ++c)
                    if (saliency[r][c] >= threshold)
                    {
                        dlib::rectangle rect = extractor.feats_to_image (
                            dlib::centered_rect (dlib::point (c, r), boxWidth, boxHeight), (int) cellSize,
                            (int) windowHeight, (int) windowWidth);
                        rect = pyramid.rect_up (rect, (unsigned int) level);
                        perFilter[i].push_back (std::make_pair (saliency[r][c], rect));
                    }
        }
    }

    // The rest of object_detector::operator(): per filter the levels' scores in level order, sorted as
    // detect_from_fhog_pyramid sorts them; all filters' detections sorted by confidence; non-maximum
    // suppression in that order.
    std::vector<FaceDetection> finish (const std::vector<std::vector<std::vector<Scored>>>& levels) const
    {
        std::vector<dlib::rect_detection> accumulated;
        for (size_t i = 0; i < thresholds.size(); ++i)
        {
            std::vector<Scored> scored;
            for (const auto& level : levels)
                scored.insert (scored.end(), level[i].begin(), level[i].end());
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

private:
    const FrontalDetector& detector;
    const dlib::scan_fhog_pyramid<Pyramid>& scanner;
    unsigned long cellSize = 8, windowWidth = 0, windowHeight = 0, boxWidth = 0, boxHeight = 0;
    std::vector<double> thresholds;
};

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
    if (! usableMatrix (rgb))
        return {};

    // The bytes are wrapped as they are (red first): the HOG features take the strongest gradient of
    // the three channels, so their order does not change what is found.
    const dlib::cv_image<dlib::bgr_pixel> picture (rgb);
    const PyramidScan scan (detectorPrototype());
    const unsigned long levelTotal = scan.levelCount (picture);
    std::vector<std::vector<std::vector<Scored>>> levels (levelTotal);

    const auto stopRequested = [&shouldStop] { return shouldStop && shouldStop(); };
    const bool useHelper = levelTotal > 2 && (long) rgb.total() >= minPixelsForHelperThread;

    if (! useHelper)
    {
        // impl::create_fhog_pyramid's order: level 0 from the picture, each further level from the one before.
        PixelImage current, next;
        for (unsigned long l = 0; l < levelTotal; ++l)
        {
            if (stopRequested())
                return {};
            if (l == 0)
            {
                scan.scanLevel (picture, 0, levels[0]);
                continue;
            }
            Pyramid pyramid;
            if (l == 1)
                pyramid (picture, next);
            else
                pyramid (current, next);
            dlib::swap (current, next);
            scan.scanLevel (current, l, levels[l]);
        }
        return scan.finish (levels);
    }

    // Level 0 is about 30 % of the work and level 1 about 21 %: the calling thread takes both, the
    // helper makes the smaller pictures one from the other and scans levels 2 and up. The level-1
    // picture is made first and kept until both have finished with it.
    PixelImage levelOne;
    std::atomic<bool> levelOneReady { false }, abandon { false };
    std::mutex mutex;
    std::condition_variable levelOneMade;

    std::thread helper ([&]
    {
        Pyramid pyramid;
        pyramid (picture, levelOne);
        {
            const std::lock_guard<std::mutex> lock (mutex);
            levelOneReady = true;
        }
        levelOneMade.notify_one();

        PixelImage current, next;
        for (unsigned long l = 2; l < levelTotal && ! abandon; ++l)
        {
            if (l == 2)
                pyramid (levelOne, next);
            else
                pyramid (current, next);
            dlib::swap (current, next);
            scan.scanLevel (current, l, levels[l]);
        }
    });

    bool stopped = stopRequested();
    if (! stopped)
        scan.scanLevel (picture, 0, levels[0]);

    stopped = stopped || stopRequested();
    if (stopped)
        abandon = true;

    {
        std::unique_lock<std::mutex> lock (mutex);
        levelOneMade.wait (lock, [&] { return levelOneReady.load(); });
    }
    if (! stopped)
        scan.scanLevel (levelOne, 1, levels[1]);

    helper.join();
    if (stopped || stopRequested())
        return {};
    return scan.finish (levels);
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
