// The loading job at 12 megapixels (4000 x 3000, the astronaut portrait scaled up), the fast path
// (derivePictures) against the library path (derivePicturesReference) in the same run, and the
// slider step's blend against a memcpy of the same bytes. Each reports medians of several runs taken
// alternately, so that the shared machine's noise falls on both alike, and:
//   ratio            library median / fast median
//   peak_MB_*        resident-memory high-water mark one job adds, measured in a fork()ed child
//                    (VmHWM after the job minus VmRSS before it; ru_maxrss of the child as well)
//   identical        1 when the smoothed, toned and result pictures and the face regions are equal

#include "bench/ProcessMemory.h"
#include "pipeline/Compositing.h"
#include "pipeline/FaceDetection.h"
#include "pipeline/ImageConversion.h"
#include "pipeline/PictureJob.h"
#include "pipeline/SmoothTone.h"
#include "resources/Resources.h"

#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Reads steady_clock, which never goes backwards, in milliseconds; only differences between two
// readings are used.
double nowMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The vector is taken by copy because it is sorted. An even count averages the middle two, so {4,
// 1, 3, 2} gives 2.5, and an empty list gives 0.
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

// The picture is built on the first call and shared by every benchmark after that; the cubic
// resize and the conversions run only once.
const juce::Image& portrait12MP()
{
    static const juce::Image picture = []
    {
        const auto astronaut = juce::ImageFileFormat::loadFrom (juce::File (LUSTRA_FIXTURES_DIR).getChildFile ("astronaut.png"));
        cv::Mat large;
        cv::resize (imageToRgbMat (astronaut), large, cv::Size (4000, 3000), 0, 0, cv::INTER_CUBIC);
        // The image is created without clearing, because rgbMatToImage() writes its pixels next.
        juce::Image image (juce::Image::RGB, 4000, 3000, false);
        rgbMatToImage (large, image);
        return image;
    }();
    return picture;
}

// The values stay at -1 whenever a measurement could not be made or read back.
struct Peak
{
    double addedMB = -1.0;   // VmHWM after minus VmRSS before
    double maxrssMB = -1.0;  // the child's ru_maxrss, which includes what it shares with the parent
};

// Runs job once in a child process and reports its resident-memory peak.
template <typename Job>
Peak peakOfOneRun (Job&& job)
{
    // The pipe carries the child's Peak back to the parent as raw bytes.
    int channel[2];
    if (::pipe (channel) != 0)
        return {};

    const pid_t child = ::fork();
    // The child uses _exit, so no static destructors or exit handlers run on its copy of the
    // parent's state.
    if (child == 0)
    {
        ::close (channel[0]);
        // The resident size before the job is taken in the child, so the pages it inherited from
        // the parent are subtracted.
        const long before = statusKilobytes ("VmRSS:");
        job();
        Peak peak;
        peak.addedMB = (double) (statusKilobytes ("VmHWM:") - before) / 1024.0;
        rusage usage {};
        ::getrusage (RUSAGE_SELF, &usage);
        // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MB.
        peak.maxrssMB = (double) usage.ru_maxrss / 1024.0;
        [[maybe_unused]] const auto written = ::write (channel[1], &peak, sizeof peak);
        ::_exit (0);
    }

    ::close (channel[1]);
    Peak peak;
    // If fork() failed (child is -1), nothing is read or waited for, and the -1 defaults are
    // returned.
    if (child > 0)
    {
        // A short read, such as from a child that died before writing, falls back to the -1
        // defaults; waitpid then reaps the child.
        if (::read (channel[0], &peak, sizeof peak) != (ssize_t) sizeof peak)
            peak = {};
        ::waitpid (child, nullptr, 0);
    }
    ::close (channel[0]);
    return peak;
}

// Sizes and types must match. Two empty mats count as equal without calling norm, and an infinity
// norm of 0 means every element is equal.
bool sameMat (const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && (a.empty() || cv::norm (a, b, cv::NORM_INF) == 0.0);
}

// Rows are compared over width x pixelStride bytes only, so any padding past a row's pixels within
// the line stride is ignored.
bool sameImageBytes (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (da.width * da.pixelStride)) != 0)
            return false;
    return true;
}

// The loading job from the decoded picture to the result handed to the views: conversion, derived
// pictures, the two framework images and the composite (watermark on, as at start).
ProcessedPicture loadingJob (const juce::Image& source, const juce::Path& mark, bool reference)
{
    // The four values equal the workspace's defaults for smoothAmount, toneAmount, watermarkOn and
    // locateFacesOn, in that order.
    return processPicture (source, { 1.0f, 1.0f, true, false }, mark, reference);
}

// With Args {3, 7} each round i runs the fast job while i < 7 and the library job while i < 3, so
// the first three rounds alternate and the last four are fast only.
void BM_LoadingJob12MP_FastVsLibrary (benchmark::State& state)
{
    const auto& source = portrait12MP();
    const auto mark = LustraResources::loadPath (LustraResources::mark());
    const int libraryRuns = (int) state.range (0);
    const int fastRuns = (int) state.range (1);

    std::vector<double> libraryMs, fastMs;
    bool identical = true;
    for (auto _ : state)
    {
        ProcessedPicture library, fast;
        for (int i = 0; i < std::max (libraryRuns, fastRuns); ++i)
        {
            if (i < fastRuns)
            {
                const double start = nowMs();
                fast = loadingJob (source, mark, false);
                fastMs.push_back (nowMs() - start);
            }
            if (i < libraryRuns)
            {
                const double start = nowMs();
                library = loadingJob (source, mark, true);
                libraryMs.push_back (nowMs() - start);
            }
        }
        // Only the last result of each path is compared.
        identical = fast.faceRects == library.faceRects && sameImageBytes (fast.smoothedImage, library.smoothedImage)
                    && sameImageBytes (fast.tonedImage, library.tonedImage)
                    && sameImageBytes (fast.resultImage, library.resultImage);
        state.counters["faces"] = (double) fast.faceRects.size();
    }

    // Memory is measured after the timing and in children, so the timed runs do not raise the peak
    // that is reported.
    const auto libraryPeak = peakOfOneRun ([&] { benchmark::DoNotOptimize (loadingJob (source, mark, true).resultImage); });
    const auto fastPeak = peakOfOneRun ([&] { benchmark::DoNotOptimize (loadingJob (source, mark, false).resultImage); });

    state.counters["library_ms"] = median (libraryMs);
    state.counters["fast_ms"] = median (fastMs);
    // A ratio above 1 means the fast path is quicker; for example, 900 ms against 300 ms gives 3.
    state.counters["ratio"] = median (libraryMs) / median (fastMs);
    state.counters["peak_MB_library"] = libraryPeak.addedMB;
    state.counters["peak_MB_fast"] = fastPeak.addedMB;
    // This ratio runs the other way, fast over library, so a value below 1 means the fast job
    // needs less memory.
    state.counters["peak_ratio"] = fastPeak.addedMB / libraryPeak.addedMB;
    state.counters["maxrss_MB_library"] = libraryPeak.maxrssMB;
    state.counters["maxrss_MB_fast"] = fastPeak.maxrssMB;
    state.counters["identical"] = identical ? 1.0 : 0.0;
}

// The derived pictures only (no conversion, framework images or composite), each path's stages.
void BM_DerivePictures12MP_FastVsLibrary (benchmark::State& state)
{
    // The conversion runs once, outside every timed span.
    cv::Mat rgb = imageToRgbMat (portrait12MP());
    std::vector<double> libraryMs, fastMs, detectFastMs, detectLibraryMs;
    bool identical = true;
    for (auto _ : state)
    {
        DerivedPictures fast, library;
        // Each of three rounds times the fast derivation and both face detectors separately; the
        // library derivation runs once after them.
        for (int i = 0; i < 3; ++i)
        {
            double start = nowMs();
            fast = derivePictures (rgb);
            fastMs.push_back (nowMs() - start);
            start = nowMs();
            benchmark::DoNotOptimize (findFaceRegions (rgb));
            detectFastMs.push_back (nowMs() - start);
            start = nowMs();
            benchmark::DoNotOptimize (findFaceRegionsReference (rgb));
            detectLibraryMs.push_back (nowMs() - start);
        }
        double start = nowMs();
        library = derivePicturesReference (rgb);
        libraryMs.push_back (nowMs() - start);
        // The result is overwritten on each iteration, so only the last iteration's comparison is
        // reported.
        identical = fast.faceRects == library.faceRects && sameMat (fast.smoothed, library.smoothed)
                    && sameMat (fast.toned, library.toned);
    }
    state.counters["library_ms"] = median (libraryMs);
    state.counters["fast_ms"] = median (fastMs);
    state.counters["ratio"] = median (libraryMs) / median (fastMs);
    state.counters["detect_fast_ms"] = median (detectFastMs);
    state.counters["detect_library_ms"] = median (detectLibraryMs);
    state.counters["identical"] = identical ? 1.0 : 0.0;
}
} // namespace

// Iterations(1) makes each body run once; the medians come from the runs recorded inside it.
BENCHMARK (BM_LoadingJob12MP_FastVsLibrary)->Args ({ 3, 7 })->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_DerivePictures12MP_FastVsLibrary)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

namespace
{
// The fast loading job alone, for profiling.
void BM_LoadingJob12MP_Fast (benchmark::State& state)
{
    const auto& source = portrait12MP();
    const auto mark = LustraResources::loadPath (LustraResources::mark());
    for (auto _ : state)
        benchmark::DoNotOptimize (loadingJob (source, mark, false).resultImage);
}
} // namespace

// Five repetitions, and only their aggregates, such as mean and median, are reported.
BENCHMARK (BM_LoadingJob12MP_Fast)->Unit (benchmark::kMillisecond)->UseRealTime()->Repetitions (5)->ReportAggregatesOnly (true);

namespace
{
// The slider step's blend at 12 MP against memcpy of the same bytes (3 pictures read and 1 written
// = copying 2 pictures' bytes), taken alternately in the same run.
void BM_Blend12MP_VsMemcpy (benchmark::State& state)
{
    // Argument 0 measures RGB pictures and 1 measures ARGB ones.
    const auto format = state.range (0) == 0 ? juce::Image::RGB : juce::Image::ARGB;
    const auto& portrait = portrait12MP();
    const auto source = portrait.convertedToFormat (format);
    auto smoothed = source.createCopy(), toned = source.createCopy();
    {
        // The derived mats are scoped so they are freed before the timing starts.
        const auto derived = derivePictures (imageToRgbMat (portrait));
        rgbMatToImage (derived.smoothed, smoothed);
        rgbMatToImage (derived.toned, toned);
    }
    juce::Image result (format, source.getWidth(), source.getHeight(), false);
    juce::Image reference (format, source.getWidth(), source.getHeight(), false);

    juce::int64 pictureBytes;
    {
        const juce::Image::BitmapData d (source, juce::Image::BitmapData::readOnly);
        // lineStride x height counts any padding at the end of each line, the same bytes the blend
        // walks over.
        pictureBytes = (juce::int64) d.lineStride * d.height;
    }
    const auto copyBytes = (size_t) (2 * pictureBytes);
    std::vector<char> from (copyBytes, 1), to (copyBytes, 0);

    std::vector<double> blendMs, memcpyMs;
    for (auto _ : state)
    {
        for (int i = 0; i < 31; ++i)
        {
            // i runs from 0 to 30, so smooth cycles 0.0 to 1.0 in steps of 0.1 while tone jumps;
            // for example, i = 4 gives smooth 0.4 and tone (12 % 11) / 10 = 0.1.
            const float smooth = (float) (i % 11) / 10.0f, tone = (float) ((i * 3) % 11) / 10.0f;
            double start = nowMs();
            blendPicturesInto (source, smoothed, toned, result, smooth, tone);
            blendMs.push_back (nowMs() - start);

            start = nowMs();
            std::memcpy (to.data(), from.data(), copyBytes);
            // ClobberMemory keeps the copy from being optimised away.
            benchmark::ClobberMemory();
            memcpyMs.push_back (nowMs() - start);
        }
    }

    // One blend at fixed amounts, run outside the timing, is checked byte for byte against the
    // reference blend.
    blendPicturesInto (source, smoothed, toned, result, 0.55f, 0.35f);
    blendPicturesReference (source, smoothed, toned, reference, 0.55f, 0.35f);

    // The blend reads three pictures and writes one, and the memcpy reads and writes two, so both
    // move four pictures of traffic. Bytes per ms / 1e6 gives GB/s: 144e6 bytes in 20 ms is 7.2
    // GB/s.
    const double bytesMoved = 4.0 * (double) pictureBytes;
    state.counters["blend_ms"] = median (blendMs);
    state.counters["memcpy_ms"] = median (memcpyMs);
    state.counters["blend_GBps"] = bytesMoved / median (blendMs) / 1.0e6;
    state.counters["memcpy_GBps"] = bytesMoved / median (memcpyMs) / 1.0e6;
    // 100 means the blend is as fast as memcpy, and lower values mean it is slower.
    state.counters["percent_of_memcpy"] = 100.0 * median (memcpyMs) / median (blendMs);
    state.counters["identical"] = sameImageBytes (result, reference) ? 1.0 : 0.0;
}

// The tone and smoothing stages after the filter at 12 MP, fast against library, same run.
void BM_ToneAndSmoothingTail12MP_FastVsLibrary (benchmark::State& state)
{
    const cv::Mat rgb = imageToRgbMat (portrait12MP());
    cv::Mat filtered;
    // The edge-preserving filter runs once outside the loop; only the stages after it are timed.
    applyEdgePreservingFilter (rgb, filtered);
    // A clone is passed so that filtered stays unchanged for the rounds below.
    const cv::Mat smoothed = smoothFromFiltered (rgb, filtered.clone());

    std::vector<double> toneFast, toneLibrary, tailFast, tailLibrary;
    bool identical = true;
    for (auto _ : state)
        for (int i = 0; i < 5; ++i)
        {
            double start = nowMs();
            const auto a = computeToned (smoothed);
            toneFast.push_back (nowMs() - start);
            start = nowMs();
            const auto b = computeTonedReference (smoothed);
            toneLibrary.push_back (nowMs() - start);

            // Each call gets its own fresh copy, made before its timed span, because the functions
            // are handed the matrix to use.
            cv::Mat scratch1 = filtered.clone(), scratch2 = filtered.clone();
            start = nowMs();
            const auto c = smoothFromFiltered (rgb, std::move (scratch1));
            tailFast.push_back (nowMs() - start);
            start = nowMs();
            const auto d = smoothFromFilteredReference (rgb, std::move (scratch2));
            tailLibrary.push_back (nowMs() - start);
            // Once a round differs, identical stays false for the rest of the loop.
            identical = identical && sameMat (a, b) && sameMat (c, d);
        }
    state.counters["tone_fast_ms"] = median (toneFast);
    state.counters["tone_library_ms"] = median (toneLibrary);
    state.counters["tail_fast_ms"] = median (tailFast);
    state.counters["tail_library_ms"] = median (tailLibrary);
    state.counters["identical"] = identical ? 1.0 : 0.0;
}
} // namespace

// Each blend format runs as its own benchmark, with one iteration and 31 timed rounds inside it.
BENCHMARK (BM_Blend12MP_VsMemcpy)->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ToneAndSmoothingTail12MP_FastVsLibrary)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
