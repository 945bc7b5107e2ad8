#include "pipeline/PictureJob.h"

#include "pipeline/DomainTransformFilter.h"
#include "pipeline/FaceDetection.h"
#include "pipeline/ImageConversion.h"
#include "pipeline/SmoothTone.h"

#include <atomic>
#include <thread>

DerivedPictures derivePictures (const cv::Mat& rgb, const std::function<bool()>& shouldStop)
{
    DerivedPictures derived;
    if (rgb.empty())
    {
        derived.complete = true;
        return derived;
    }

    // The detector's caller thread and its helper share the two cores with the filter's two threads;
    // the detection takes longer than the filter, so it starts first. shouldStop is only ever called
    // here, on the calling thread; the detection thread sees its answer through an atomic flag.
    std::atomic<bool> abandon { false };
    std::vector<juce::Rectangle<int>> faces;
    std::thread detection ([&] { faces = findFaceRegions (rgb, [&abandon] { return abandon.load(); }); });

    const auto stopRequested = [&]
    {
        if (! abandon && shouldStop && shouldStop())
            abandon = true;
        return abandon.load();
    };

    cv::Mat smoothed = computeSmoothed (rgb, stopRequested);
    cv::Mat toned;
    if (! stopRequested())
        toned = computeToned (smoothed);

    detection.join();
    if (stopRequested())
        return derived;

    derived.faceRects = std::move (faces);
    derived.smoothed = std::move (smoothed);
    derived.toned = std::move (toned);
    derived.complete = true;
    return derived;
}

DerivedPictures derivePicturesReference (const cv::Mat& rgb)
{
    DerivedPictures derived;
    derived.faceRects = findFaceRegionsReference (rgb);
    derived.smoothed = computeSmoothedReference (rgb);
    derived.toned = computeTonedReference (derived.smoothed);
    derived.complete = true;
    return derived;
}

ProcessedPicture processPicture (const juce::Image& source, const CompositeSettings& settings,
                                 const juce::Path& watermarkPath, bool useReference)
{
    ProcessedPicture processed;
    if (! source.isValid())
        return processed;

    cv::Mat rgb;
    if (! useReference)
        createOnLargePages (rgb, source.getHeight(), source.getWidth(), CV_8UC3);
    fillRgbMat (source, rgb);
    auto derived = useReference ? derivePicturesReference (rgb) : derivePictures (rgb);
    rgb.release();
    processed.faceRects = std::move (derived.faceRects);

    // Every pixel is written by rgbMatToImage, so the pictures need not start as copies of the source.
    processed.smoothedImage = newPictureLike (source);
    rgbMatToImage (derived.smoothed, processed.smoothedImage);
    derived.smoothed.release();

    processed.tonedImage = newPictureLike (source);
    rgbMatToImage (derived.toned, processed.tonedImage);
    derived.toned.release();

    processed.resultImage = compositePicture (source, processed.smoothedImage, processed.tonedImage, settings,
                                              watermarkPath, processed.faceRects);
    return processed;
}
