// Each stage of the image pipeline at about 0.5 and 12 megapixels, and a memcpy of the bytes the blend
// moves, the floor the blend is measured against. Pictures are the astronaut portrait scaled up.

#include "pipeline/Compositing.h"
#include "pipeline/FaceDetection.h"
#include "pipeline/ImageConversion.h"
#include "pipeline/ImageFiles.h"
#include "pipeline/SmoothTone.h"
#include "resources/Resources.h"

#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>

namespace
{
// Square sides: 708 x 708 is 0.50 megapixels, 3464 x 3464 is 12.0.
constexpr int smallSide = 708;
constexpr int largeSide = 3464;

// The inputs for one side: the scaled RGB picture and its smoothed and toned results, each as a
// cv::Mat and as a juce::Image. Timed loops then start from ready stage outputs instead of
// computing the earlier stages.
struct Pictures
{
    cv::Mat rgb, smoothedMat, tonedMat;
    juce::Image source, smoothed, toned;
};

// Builds each side's pictures on its first request and caches them in a function-local static map.
// Later calls return the same reference, which stays valid because std::map never moves its nodes
// on emplace. Every benchmark calls this before its loop, so loading and computing the stages are
// never timed.
const Pictures& picturesOfSide (int side)
{
    static std::map<int, Pictures> cache;
    auto found = cache.find (side);
    if (found != cache.end())
        return found->second;

    const auto astronaut = juce::ImageFileFormat::loadFrom (juce::File (LUSTRA_FIXTURES_DIR).getChildFile ("astronaut.png"));
    Pictures p;
    // Cubic scaling straight to side x side, whatever the file's own proportions are.
    cv::resize (imageToRgbMat (astronaut), p.rgb, cv::Size (side, side), 0, 0, cv::INTER_CUBIC);
    p.source = juce::Image (juce::Image::RGB, side, side, false);
    rgbMatToImage (p.rgb, p.source);
    p.smoothedMat = computeSmoothed (p.rgb);
    p.tonedMat = computeToned (p.smoothedMat);
    // A copy of the source gives an image of the same size and format for rgbMatToImage to write
    // the smoothed pixels into; the toned image is made the same way.
    p.smoothed = p.source.createCopy();
    rgbMatToImage (p.smoothedMat, p.smoothed);
    p.toned = p.source.createCopy();
    rgbMatToImage (p.tonedMat, p.toned);
    return cache.emplace (side, std::move (p)).first->second;
}

// Stride times height, so any row padding is counted. For example, a 708-wide RGB image with a
// stride of 2124 gives 2124 x 708 = 1,503,792 bytes.
juce::int64 imageBytes (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return (juce::int64) data.lineStride * data.height;
}

void setPixels (benchmark::State& state, int side)
{
    // Reported in megapixels, e.g. 708 x 708 / 1e6 = 0.501264.
    state.counters["MP"] = (double) side * side / 1e6;
}

void BM_ConvertToMat (benchmark::State& state)
{
    const auto& p = picturesOfSide ((int) state.range (0));
    // Declared outside the loop, so every iteration refills the same Mat rather than a new one.
    cv::Mat rgb;
    for (auto _ : state)
    {
        fillRgbMat (p.source, rgb);
        benchmark::DoNotOptimize (rgb.data);
    }
    setPixels (state, (int) state.range (0));
}

void BM_MatToImage (benchmark::State& state)
{
    const auto& p = picturesOfSide ((int) state.range (0));
    auto image = p.source.createCopy();
    for (auto _ : state)
        rgbMatToImage (p.tonedMat, image);
    setPixels (state, (int) state.range (0));
}

void BM_FaceDetection (benchmark::State& state)
{
    const auto& p = picturesOfSide ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (findFaceRegions (p.rgb));
    setPixels (state, (int) state.range (0));
}

// The detection with the pyramid scan's portable build (argument 0) or its AVX2 build (1).
void BM_FaceDetectionScanBuild (benchmark::State& state)
{
    // Checked before any picture is built. The return is needed so that the timed loop never runs
    // on a processor without AVX2.
    if (state.range (1) == 1 && ! processorHasAvx2())
    {
        state.SkipWithError ("this processor has no AVX2");
        return;
    }
    const auto& p = picturesOfSide ((int) state.range (0));
    // The scan build is chosen once, outside the timed loop.
    const auto scanner = state.range (1) == 1 ? &FhogScanAvx2::scanPyramid : &FhogScanPortable::scanPyramid;
    for (auto _ : state)
        benchmark::DoNotOptimize (detectFaceRectanglesWith (p.rgb, scanner));
    setPixels (state, (int) state.range (0));
}

void BM_FaceDetectionReference (benchmark::State& state)
{
    const auto& p = picturesOfSide ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (findFaceRegionsReference (p.rgb));
    setPixels (state, (int) state.range (0));
}

void BM_SmoothingStage (benchmark::State& state)
{
    const auto& p = picturesOfSide ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (computeSmoothed (p.rgb).data);
    setPixels (state, (int) state.range (0));
}

void BM_EdgePreservingFilterOnly (benchmark::State& state)
{
    const auto& p = picturesOfSide ((int) state.range (0));
    cv::Mat filtered;
    for (auto _ : state)
        edgePreservingFilterReference (p.rgb, filtered);
    setPixels (state, (int) state.range (0));
}

// The steps after the filter: difference, blur, 30 % blend.
void BM_SmoothingTail (benchmark::State& state)
{
    const auto& p = picturesOfSide ((int) state.range (0));
    cv::Mat filtered;
    // The filter runs once, untimed; each iteration times only the steps after it.
    applyEdgePreservingFilter (p.rgb, filtered);
    for (auto _ : state)
    {
        // The tail is handed the filtered Mat by move, so each iteration needs a fresh copy. It is
        // cloned while timing is paused so that the copy's cost is not counted.
        state.PauseTiming();
        cv::Mat scratch = filtered.clone();
        state.ResumeTiming();
        benchmark::DoNotOptimize (smoothFromFiltered (p.rgb, std::move (scratch)).data);
    }
    setPixels (state, (int) state.range (0));
}

void BM_ToneStageReference (benchmark::State& state)
{
    const auto& p = picturesOfSide ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (computeTonedReference (p.smoothedMat).data);
    setPixels (state, (int) state.range (0));
}

void BM_ToneStage (benchmark::State& state)
{
    const auto& p = picturesOfSide ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (computeToned (p.smoothedMat).data);
    setPixels (state, (int) state.range (0));
}

void BM_Blend (benchmark::State& state)
{
    const auto& p = picturesOfSide ((int) state.range (0));
    // Allocated once; the blend writes into it on every iteration.
    auto result = p.source.createCopy();
    for (auto _ : state)
        blendPicturesInto (p.source, p.smoothed, p.toned, result, 0.55f, 0.35f);
    // Three pictures read, one written.
    state.SetBytesProcessed (state.iterations() * 4 * imageBytes (p.source));
    // Four times the picture's bytes per iteration, the figure the memcpy baseline below
    // reproduces.
    setPixels (state, (int) state.range (0));
}

void BM_MemcpyOfBlendBytes (benchmark::State& state)
{
    const auto& p = picturesOfSide ((int) state.range (0));
    // Copying twice the picture's bytes reads and writes as many bytes as the blend does.
    const auto bytes = (size_t) (2 * imageBytes (p.source));
    // Constructing the vectors writes every byte, so both buffers are touched before timing
    // starts.
    std::vector<char> from (bytes, 1), to (bytes, 0);
    for (auto _ : state)
    {
        std::memcpy (to.data(), from.data(), bytes);
        // Nothing ever reads `to`, so the clobber keeps the copy from being optimised away.
        benchmark::ClobberMemory();
    }
    // 2 x bytes = 4 x imageBytes per iteration, matching the blend's count: bytes are read once
    // and written once.
    state.SetBytesProcessed (state.iterations() * 2 * (juce::int64) bytes);
    setPixels (state, (int) state.range (0));
}

void BM_Watermark (benchmark::State& state)
{
    const auto& p = picturesOfSide ((int) state.range (0));
    const auto mark = LustraResources::loadPath (LustraResources::mark());
    // The mark is drawn onto a private copy, not the cached toned picture. The fills pile up on
    // that one image across iterations.
    auto image = p.toned.createCopy();
    const auto area = watermarkArea (image.getWidth(), image.getHeight()).toFloat();
    for (auto _ : state)
    {
        // The Graphics is constructed inside the loop, so its setup is timed along with the fill.
        juce::Graphics g (image);
        g.fillPath (mark, mark.getTransformToScaleToFit (area, true, juce::Justification::centred));
    }
    setPixels (state, (int) state.range (0));
}

void BM_CompositeWithWatermark (benchmark::State& state)
{
    const auto& p = picturesOfSide ((int) state.range (0));
    const auto mark = LustraResources::loadPath (LustraResources::mark());
    for (auto _ : state)
        benchmark::DoNotOptimize (compositePicture (p.source, p.smoothed, p.toned, { 0.55f, 0.35f, true, false }, mark, {}));
    setPixels (state, (int) state.range (0));
}

template <PictureFormat format>
void BM_WriteFile (benchmark::State& state)
{
    const auto& p = picturesOfSide ((int) state.range (0));
    // Every iteration overwrites the same temporary file.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile (format == PictureFormat::png ? "lustra-bench.png" : "lustra-bench.jpg");
    for (auto _ : state)
        if (writePictureFile (p.toned, file, format).failed())
            state.SkipWithError ("cannot write");
    // The size of the last write is recorded before the file is deleted.
    state.counters["bytes"] = (double) file.getSize();
    file.deleteFile();
    setPixels (state, (int) state.range (0));
}

void sizes (benchmark::internal::Benchmark* b)
{
    // Runs each benchmark at both sides in milliseconds of wall-clock time, so work done on other
    // threads counts.
    b->Arg (smallSide)->Arg (largeSide)->Unit (benchmark::kMillisecond)->UseRealTime();
}
} // namespace

BENCHMARK (BM_ConvertToMat)->Apply (sizes);
BENCHMARK (BM_MatToImage)->Apply (sizes);
BENCHMARK (BM_FaceDetection)->Apply (sizes);
BENCHMARK (BM_FaceDetectionReference)->Apply (sizes);
// Only the large side, with the portable build (0) and the AVX2 build (1), five repetitions each.
// Only the aggregates across repetitions are reported.
BENCHMARK (BM_FaceDetectionScanBuild)->ArgsProduct ({ { largeSide }, { 0, 1 } })->Unit (benchmark::kMillisecond)->UseRealTime()
    ->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_SmoothingStage)->Apply (sizes);
BENCHMARK (BM_SmoothingTail)->Apply (sizes);
BENCHMARK (BM_EdgePreservingFilterOnly)->Apply (sizes);
BENCHMARK (BM_ToneStage)->Apply (sizes);
BENCHMARK (BM_ToneStageReference)->Apply (sizes);
BENCHMARK (BM_Blend)->Apply (sizes);
BENCHMARK (BM_MemcpyOfBlendBytes)->Apply (sizes);
BENCHMARK (BM_Watermark)->Apply (sizes);
BENCHMARK (BM_CompositeWithWatermark)->Apply (sizes);
// One instantiation per format, each at both sides.
BENCHMARK_TEMPLATE (BM_WriteFile, PictureFormat::png)->Apply (sizes);
BENCHMARK_TEMPLATE (BM_WriteFile, PictureFormat::jpeg)->Apply (sizes);
