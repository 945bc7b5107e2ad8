// Placeholders so that the workspace builds before the image pipeline lands. Deleted by the pipeline.
#include "pipeline/Compositing.h"
#include "pipeline/FaceDetection.h"
#include "pipeline/ImageConversion.h"
#include "pipeline/ImageFiles.h"
#include "pipeline/SmoothTone.h"
#include "app/WorkspaceState.h"

// Returns an empty matrix for every picture.
cv::Mat imageToRgbMat (const juce::Image&) { return {}; }
void rgbMatToImage (const cv::Mat&, juce::Image&) {}
// Leaves workspace.sourceMat as it was, so runImageJob passes whatever it held to derivePictures.
void convertSourceToMat() {}
void matToImage (const cv::Mat&, juce::Image&) {}
juce::Rectangle<int> faceRegionForDetection (long, long, long, long, int, int) { return {}; }
std::vector<juce::Rectangle<int>> findFaceRegions (const cv::Mat&) { return {}; }
// clone gives an independent deep copy, so the smoothed and toned matrices carry the source's
// bytes unchanged.
cv::Mat computeSmoothed (const cv::Mat& rgb) { return rgb.clone(); }
cv::Mat computeToned (const cv::Mat& smoothed) { return smoothed.clone(); }
unsigned char toneCurveValue (unsigned char value) { return value; }
// Always the first byte, whatever the other bytes and both weights.
unsigned char blendByte (unsigned char u, unsigned char, unsigned char, float, float) { return u; }
void blendPictures (const juce::Image&, const juce::Image&, const juce::Image&, juce::Image&, float, float) {}
juce::Rectangle<int> watermarkArea (int, int) { return {}; }
juce::Image compositePicture (const juce::Image& source, const juce::Image&, const juce::Image&,
                              const CompositeSettings&, const juce::Path&, const std::vector<juce::Rectangle<int>>&)
{
    // A separate copy, so later changes to the result never touch the source.
    return source.createCopy();
}
void compositeResult() { workspace.resultImage = workspace.sourceImage.createCopy(); }
// Reads straight through the image cache and never writes *reason; a file the cache cannot decode
// gives a null image.
juce::Image loadPictureFile (const juce::File& file, juce::String*) { return juce::ImageCache::getFromFile (file); }
juce::Image loadPictureData (const void* data, size_t size, juce::int64, juce::String*)
{
    // The pixel limit and reason are ignored.
    return juce::ImageFileFormat::loadFrom (data, size);
}
// Every name resolves to itself as PNG, so saveResult never finds a different target to ask about.
SaveTarget resolveSaveTarget (const juce::File& chosen) { return { chosen, PictureFormat::png }; }
juce::Result writePictureFile (const juce::Image&, const juce::File&, PictureFormat)
{
    // Every write fails, so saveResultTo always shows the write-failed notice.
    return juce::Result::fail ("not built yet");
}
