// The body of the pyramid scan, included once by each of its builds (FhogPyramidScan.cpp and
// FhogPyramidScanAvx2.cpp). Each includes dlib's headers first and names the namespace the scan goes
// in as LUSTRA_FHOG_SCAN_NAMESPACE. No include guard: it is meant to be included in both files.
//
// The steps are those of dlib 19.24's object_detector::operator() and scan_fhog_pyramid
// (impl::create_fhog_pyramid, impl::detect_from_fhog_pyramid) up to the scores of each level, which
// detectFaceRectangles then sorts and suppresses as the detector does. The tests compare the result
// with the detector's own call operator.

namespace LUSTRA_FHOG_SCAN_NAMESPACE
{
namespace
{
using Pyramid = dlib::pyramid_down<6>;
using PixelImage = dlib::array2d<dlib::bgr_pixel>;
using Filterbank = dlib::scan_fhog_pyramid<Pyramid>::fhog_filterbank;

// Pictures below this size are scanned on the calling thread alone: a thread costs more than it saves.
constexpr long minPixelsForHelperThread = 400'000;

Filterbank toFilterbank (const FhogScanSetup::Filterbank& plain)
{
    Filterbank bank;
    for (const auto& filter : plain.filters)
    {
        dlib::matrix<float> m (filter.rows, filter.cols);
        for (long r = 0; r < filter.rows; ++r)
            for (long c = 0; c < filter.cols; ++c)
                m (r, c) = filter.values[(size_t) (r * filter.cols + c)];
        bank.filters.push_back (m);
    }

    const auto toVectors = [] (const std::vector<std::vector<std::vector<float>>>& plainVectors,
                               std::vector<std::vector<dlib::matrix<float, 0, 1>>>& vectors)
    {
        vectors.resize (plainVectors.size());
        for (size_t i = 0; i < plainVectors.size(); ++i)
            for (const auto& values : plainVectors[i])
            {
                dlib::matrix<float, 0, 1> v ((long) values.size());
                for (size_t k = 0; k < values.size(); ++k)
                    v ((long) k) = values[k];
                vectors[i].push_back (v);
            }
    };
    toVectors (plain.rowFilters, bank.row_filters);
    toVectors (plain.colFilters, bank.col_filters);
    return bank;
}

class LevelScanner
{
public:
    explicit LevelScanner (const FhogScanSetup& s) : setup (s)
    {
        for (const auto& bank : setup.banks)
            banks.push_back (toFilterbank (bank));
    }

    // As impl::create_fhog_pyramid counts the levels.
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
        } while (rect.width() >= setup.minLayerWidth && rect.height() >= setup.minLayerHeight
                 && levels < setup.maxLevels);
        return levels;
    }

    // The features of one level and every filter's windows scoring at least its threshold, as
    // impl::detect_from_fhog_pyramid finds them for that level (before its sort).
    template <typename Image>
    void scanLevel (const Image& picture, unsigned long level, std::vector<std::vector<ScoredWindow>>& perFilter) const
    {
        dlib::array<dlib::array2d<float>> features;
        extractor (picture, features, (int) setup.cellSize, (int) setup.windowHeight, (int) setup.windowWidth);

        dlib::array2d<float> saliency;
        Pyramid pyramid;
        perFilter.assign (banks.size(), {});

        for (size_t i = 0; i < banks.size(); ++i)
        {
            const double threshold = setup.thresholds[i] + 0.0; // the call operator's adjust_threshold is 0
            const dlib::rectangle area = dlib::impl::apply_filters_to_fhog (banks[i], features, saliency);

            for (long r = area.top(); r <= area.bottom(); ++r)
                for (long c = area.left(); c <= area.right(); ++c)
                    if (saliency[r][c] >= threshold)
                    {
                        dlib::rectangle rect = extractor.feats_to_image (
                            dlib::centered_rect (dlib::point (c, r), setup.boxWidth, setup.boxHeight),
                            (int) setup.cellSize, (int) setup.windowHeight, (int) setup.windowWidth);
                        rect = pyramid.rect_up (rect, (unsigned int) level);
                        perFilter[i].push_back ({ saliency[r][c], rect.left(), rect.top(), rect.right(), rect.bottom() });
                    }
        }
    }

private:
    const FhogScanSetup& setup;
    std::vector<Filterbank> banks;
    dlib::default_fhog_feature_extractor extractor;
};
} // namespace

bool scanPyramid (const cv::Mat& rgb, const FhogScanSetup& setup, const std::function<bool()>& shouldStop,
                  PyramidScores& scores)
{
    scores.clear();
    if (rgb.empty() || rgb.type() != CV_8UC3)
        return true;

    // The bytes are wrapped as they are (red first): the HOG features take the strongest gradient of
    // the three channels, so their order does not change what is found.
    const dlib::cv_image<dlib::bgr_pixel> picture (rgb);
    const LevelScanner scan (setup);
    const unsigned long levelTotal = scan.levelCount (picture);
    scores.assign (levelTotal, {});

    const auto stopRequested = [&shouldStop] { return shouldStop && shouldStop(); };
    const bool useHelper = levelTotal > 2 && (long) rgb.total() >= minPixelsForHelperThread;

    if (! useHelper)
    {
        // impl::create_fhog_pyramid's order: level 0 from the picture, each further level from the one before.
        PixelImage current, next;
        for (unsigned long l = 0; l < levelTotal; ++l)
        {
            if (stopRequested())
                return false;
            if (l == 0)
            {
                scan.scanLevel (picture, 0, scores[0]);
                continue;
            }
            Pyramid pyramid;
            if (l == 1)
                pyramid (picture, next);
            else
                pyramid (current, next);
            dlib::swap (current, next);
            scan.scanLevel (current, l, scores[l]);
        }
        return true;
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
            scan.scanLevel (current, l, scores[l]);
        }
    });

    bool stopped = stopRequested();
    if (! stopped)
        scan.scanLevel (picture, 0, scores[0]);

    stopped = stopped || stopRequested();
    if (stopped)
        abandon = true;

    {
        std::unique_lock<std::mutex> lock (mutex);
        levelOneMade.wait (lock, [&] { return levelOneReady.load(); });
    }
    if (! stopped)
        scan.scanLevel (levelOne, 1, scores[1]);

    helper.join();
    return ! (stopped || stopRequested());
}
} // namespace LUSTRA_FHOG_SCAN_NAMESPACE
