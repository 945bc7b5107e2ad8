// The pyramid scan built for processors with AVX2, where dlib's vector code works on eight floats at a
// time instead of four: about 1.5 times as fast, with the same numbers (see FhogPyramidScan.h).
//
// Everything here must stay out of the rest of the program, which runs on any x86-64 processor.
// dlib's code is compiled into its own namespace (the macro below renames dlib's), so none of its
// functions is shared with the portable build. Standard and OpenCV headers are included before the
// AVX2 region, so whatever of theirs this file instantiates is portable code even where the linker
// picks this file's copy. A test (tests/tools/check_avx2_object.py) checks the object file for that.
#include "pipeline/FhogPyramidScan.h"

#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)

 // Every header dlib's headers below include from outside dlib.
 #include <algorithm>
 #include <array>
 #include <atomic>
 #include <cassert>
 #include <cctype>
 #include <chrono>
 #include <climits>
 #include <cmath>
 #include <complex>
 #include <condition_variable>
 #include <cpuid.h>
 #include <cstdint>
 #include <cstdio>
 #include <cstdlib>
 #include <cstring>
 #include <ctime>
 #include <deque>
 #include <exception>
 #include <forward_list>
 #include <fstream>
 #include <functional>
 #include <future>
 #include <immintrin.h>
 #include <iomanip>
 #include <iostream>
 #include <istream>
 #include <iterator>
 #include <limits>
 #include <list>
 #include <map>
 #include <memory>
 #include <mutex>
 #include <new>
 #include <numeric>
 #include <optional>
 #include <ostream>
 #include <queue>
 #include <set>
 #include <sstream>
 #include <stack>
 #include <stdexcept>
 #include <string>
 #include <sys/time.h>
 #include <thread>
 #include <type_traits>
 #include <unordered_map>
 #include <unordered_set>
 #include <utility>
 #include <variant>
 #include <vector>
 #include <opencv2/core/core.hpp>
 #include <opencv2/core/types_c.h>

 #pragma GCC push_options
 #pragma GCC target ("avx2")

 // dlib picks its vector code by these (the pragma does not define the compiler's own macros). Eight-
 // float vectors are AVX's; four-float vectors stay at SSE2 on purpose: with SSE3 or SSE4.1 dlib adds
 // up the four lanes of a vector in another order (horizontal adds, dot-product instructions), which
 // rounds differently from the portable build.
 #define DLIB_HAVE_SSE2
 #define DLIB_HAVE_AVX
 #define DLIB_HAVE_AVX2

 #define dlib lustra_dlib_avx2
 #include <dlib/image_processing/scan_fhog_pyramid.h>
 #include <dlib/opencv/cv_image.h>

 #define LUSTRA_FHOG_SCAN_NAMESPACE FhogScanAvx2
 #include "pipeline/FhogPyramidScanBody.h"
 #undef LUSTRA_FHOG_SCAN_NAMESPACE

 #undef dlib
 #pragma GCC pop_options

#else

// Without GCC on x86-64 the portable build does the work.
bool FhogScanAvx2::scanPyramid (const cv::Mat& rgb, const FhogScanSetup& setup,
                                const std::function<bool()>& shouldStop, PyramidScores& scores)
{
    return FhogScanPortable::scanPyramid (rgb, setup, shouldStop, scores);
}

#endif
