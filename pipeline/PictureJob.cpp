#include "pipeline/PictureJob.h"

#include "pipeline/FaceDetection.h"
#include "pipeline/ImageConversion.h"
#include "pipeline/SmoothTone.h"

ProcessedPicture processPicture (const juce::Image& source, const CompositeSettings& settings,
                                 const juce::Path& watermarkPath)
{
    ProcessedPicture processed;
    if (! source.isValid())
        return processed;

    cv::Mat rgb = imageToRgbMat (source);
    processed.faceRects = findFaceRegions (rgb);

    const cv::Mat smoothed = computeSmoothed (rgb);
    rgb.release();
    processed.smoothedImage = source.createCopy();
    rgbMatToImage (smoothed, processed.smoothedImage);

    const cv::Mat toned = computeToned (smoothed);
    processed.tonedImage = source.createCopy();
    rgbMatToImage (toned, processed.tonedImage);

    processed.resultImage = compositePicture (source, processed.smoothedImage, processed.tonedImage, settings,
                                              watermarkPath, processed.faceRects);
    return processed;
}
