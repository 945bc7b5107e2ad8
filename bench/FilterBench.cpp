// The edge-preserving filter of the smoothing step: OpenCV's cv::edgePreservingFilter (the library
// path, kept as the reference) against recursiveEdgePreservingFilter, at about half a megapixel and
// at 12 megapixels (4000 x 3000), both made from the astronaut fixture with cv::resize.
//
// Besides the times, each benchmark reports:
//   identical   1 when the fast filter's bytes equal the library's on that picture (sanity check);
//   peak_MB     the resident-memory high-water mark that one run adds, measured in a fork()ed child
//               (VmHWM after the run minus VmRSS before it), so the parent's history does not count.

#include "bench/ProcessMemory.h"
#include "pipeline/DomainTransformFilter.h"
#include "pipeline/ImageConversion.h"

#include <juce_graphics/juce_graphics.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr float sigmaS = 40.0f;
constexpr float sigmaR = 0.2f;

cv::Mat loadAstronaut()
{
    return imageToRgbMat (juce::ImageFileFormat::loadFrom (juce::File (LUSTRA_FIXTURES_DIR).getChildFile ("astronaut.png")));
}

const cv::Mat& portrait (int width, int height)
{
    static std::map<std::pair<int, int>, cv::Mat> cache;
    auto& picture = cache[{ width, height }];
    if (picture.empty())
    {
        static const cv::Mat astronaut = loadAstronaut();
        if (! astronaut.empty())
            cv::resize (astronaut, picture, cv::Size (width, height), 0.0, 0.0, cv::INTER_CUBIC);
    }
    return picture;
}

void libraryFilter (const cv::Mat& src, cv::Mat& dst)
{
    cv::edgePreservingFilter (src, dst, cv::RECURS_FILTER, sigmaS, sigmaR);
}

void fastFilter (const cv::Mat& src, cv::Mat& dst)
{
    recursiveEdgePreservingFilter (src, dst, sigmaS, sigmaR);
}

// The library's result for a size: kept from the library benchmark, computed if that did not run.
cv::Mat& reference (int width, int height)
{
    static std::map<std::pair<int, int>, cv::Mat> cache;
    return cache[{ width, height }];
}

// Runs filter once in a child process and returns the resident memory it added at its peak, in MB.
double peakMegabytesOfOneRun (void (*filter) (const cv::Mat&, cv::Mat&), const cv::Mat& src)
{
    int channel[2];
    if (::pipe (channel) != 0)
        return -1.0;

    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close (channel[0]);
        const long before = statusKilobytes ("VmRSS:");
        cv::Mat dst;
        filter (src, dst);
        const long peak = statusKilobytes ("VmHWM:");
        const double megabytes = (double) (peak - before) / 1024.0;
        [[maybe_unused]] const auto written = ::write (channel[1], &megabytes, sizeof megabytes);
        ::_exit (0);
    }

    ::close (channel[1]);
    double megabytes = -1.0;
    if (child > 0)
    {
        if (::read (channel[0], &megabytes, sizeof megabytes) != (ssize_t) sizeof megabytes)
            megabytes = -1.0;
        ::waitpid (child, nullptr, 0);
    }
    ::close (channel[0]);
    return megabytes;
}

void runFilterBenchmark (benchmark::State& state, void (*filter) (const cv::Mat&, cv::Mat&))
{
    const int width = (int) state.range (0);
    const int height = (int) state.range (1);
    const auto& src = portrait (width, height);
    if (src.empty())
    {
        state.SkipWithError ("astronaut.png could not be decoded");
        return;
    }

    // Peak memory once per filter and size, in a child, so the parent's own history does not count.
    static std::map<std::tuple<void*, int, int>, double> peaks;
    const auto key = std::make_tuple ((void*) filter, width, height);
    if (peaks.count (key) == 0)
        peaks[key] = peakMegabytesOfOneRun (filter, src);

    cv::Mat dst;
    for (auto _ : state)
    {
        filter (src, dst);
        benchmark::DoNotOptimize (dst.data);
    }

    auto& expected = reference (width, height);
    if (filter == libraryFilter)
        expected = dst.clone();
    else if (expected.empty())
        libraryFilter (src, expected);

    const bool identical = dst.size() == expected.size() && cv::norm (dst, expected, cv::NORM_INF) == 0.0;

    state.counters["identical"] = identical ? 1.0 : 0.0;
    state.counters["peak_MB"] = peaks[key];
    state.counters["MPixel"] = (double) width * height / 1.0e6;
    state.SetItemsProcessed (state.iterations() * (int64_t) width * height);
}

void BM_EdgePreservingLibrary (benchmark::State& state) { runFilterBenchmark (state, libraryFilter); }
void BM_EdgePreservingFast (benchmark::State& state) { runFilterBenchmark (state, fastFilter); }
} // namespace

// 816 x 612 is about half a megapixel; 4000 x 3000 is a 12-megapixel phone photo.
BENCHMARK (BM_EdgePreservingLibrary)->Args ({ 816, 612 })->Args ({ 4000, 3000 })
    ->Unit (benchmark::kMillisecond)->UseRealTime()->Repetitions (3)->ReportAggregatesOnly (true);
BENCHMARK (BM_EdgePreservingFast)->Args ({ 816, 612 })->Args ({ 4000, 3000 })
    ->Unit (benchmark::kMillisecond)->UseRealTime()->Repetitions (3)->ReportAggregatesOnly (true);
