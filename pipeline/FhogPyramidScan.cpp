#include "pipeline/FhogPyramidScan.h"

#include <dlib/image_processing/scan_fhog_pyramid.h>
#include <dlib/opencv/cv_image.h>
#include <dlib/revision.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

static_assert (DLIB_MAJOR_VERSION == 19 && DLIB_MINOR_VERSION == 24,
               "the pyramid scan follows dlib 19.24's detector internals: check it against the new version");

#define LUSTRA_FHOG_SCAN_NAMESPACE FhogScanPortable
#include "pipeline/FhogPyramidScanBody.h"
#undef LUSTRA_FHOG_SCAN_NAMESPACE

bool processorHasAvx2()
{
#if defined(__x86_64__) && defined(__GNUC__)
    // Checks the operating system's support for the wide registers as well as the instructions.
    static const bool hasAvx2 = []
    {
        __builtin_cpu_init(); // in case this runs before the compiler's own start-up code has
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return hasAvx2;
#else
    return false;
#endif
}

bool scanPyramid (const cv::Mat& rgb, const FhogScanSetup& setup, const std::function<bool()>& shouldStop,
                  PyramidScores& scores)
{
    if (processorHasAvx2())
        return FhogScanAvx2::scanPyramid (rgb, setup, shouldStop, scores);
    return FhogScanPortable::scanPyramid (rgb, setup, shouldStop, scores);
}
