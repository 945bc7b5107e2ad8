#include "pipeline/Compositing.h"

#include "app/WorkspaceState.h"

// Built with -ffp-contract=off: the blend's multiplies and adds must stay separate single-precision
// operations, or fused multiply-adds would change some truncated bytes.

namespace
{
struct BlendWeights
{
    float smooth, keepSource, tone, keepSmoothMix;
};

inline unsigned char blendWithWeights (unsigned char u, unsigned char m, unsigned char v, const BlendWeights& k)
{
    const float w = ((float) m * k.smooth + (float) u * k.keepSource) * k.keepSmoothMix + (float) v * k.tone;
    if (w < 0.0f)
        return 0;
    if (w > 255.0f)
        return 255;
    return (unsigned char) w; // truncation toward zero, not rounding
}

BlendWeights weightsFor (float smoothAmount, float toneAmount)
{
    return { smoothAmount, 1.0f - smoothAmount, toneAmount, 1.0f - toneAmount };
}

bool samePictureShape (const juce::Image& a, const juce::Image& b)
{
    return a.isValid() && b.isValid() && a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
           && a.getFormat() == b.getFormat();
}

void blendRows (const juce::Image::BitmapData& u, const juce::Image::BitmapData& m,
                const juce::Image::BitmapData& v, const juce::Image::BitmapData& out, int alphaIndex,
                const BlendWeights& k)
{
    // Every byte of a row is blended alike as one flat run (which the compiler can vectorise); an
    // alpha byte is then made opaque.
    const int rowBytes = out.width * out.pixelStride;

    for (int y = 0; y < out.height; ++y)
    {
        const auto* uRow = u.getLinePointer (y);
        const auto* mRow = m.getLinePointer (y);
        const auto* vRow = v.getLinePointer (y);
        auto* outRow = out.getLinePointer (y);

        for (int i = 0; i < rowBytes; ++i)
            outRow[i] = blendWithWeights (uRow[i], mRow[i], vRow[i], k);

        if (alphaIndex >= 0)
            for (int i = alphaIndex; i < rowBytes; i += out.pixelStride)
                outRow[i] = 255;
    }
}
} // namespace

unsigned char blendByte (unsigned char u, unsigned char m, unsigned char v, float smoothAmount, float toneAmount)
{
    return blendWithWeights (u, m, v, weightsFor (smoothAmount, toneAmount));
}

void blendPictures (const juce::Image& source, const juce::Image& smoothed, const juce::Image& toned,
                    juce::Image& result, float smoothAmount, float toneAmount)
{
    if (! samePictureShape (source, smoothed) || ! samePictureShape (source, toned)
        || ! samePictureShape (source, result))
    {
        jassertfalse;
        return;
    }

    const juce::Image::BitmapData u (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData m (smoothed, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData v (toned, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::readWrite);

    const auto k = weightsFor (smoothAmount, toneAmount);
    const bool hasAlpha = source.getFormat() == juce::Image::ARGB;
    blendRows (u, m, v, out, hasAlpha ? (int) juce::PixelARGB::indexA : -1, k);
}

juce::Rectangle<int> watermarkArea (int width, int height)
{
    const bool landscape = width > height;
    const int x = landscape ? (9 * width) / 10 + 15 : (4 * width) / 5 + 15;
    const int y = (9 * height) / 10;
    const int areaWidth = landscape ? width / 10 - 30 : width / 5 - 30;
    const int areaHeight = height / 10;
    return { x, y, std::max (0, areaWidth), std::max (0, areaHeight) };
}

juce::Image compositePicture (const juce::Image& source, const juce::Image& smoothed, const juce::Image& toned,
                              const CompositeSettings& settings, const juce::Path& watermarkPath,
                              const std::vector<juce::Rectangle<int>>& faceRects)
{
    if (! source.isValid())
        return {};

    auto result = source.createCopy();

    if (samePictureShape (source, smoothed) && samePictureShape (source, toned))
        blendPictures (source, smoothed, toned, result, settings.smoothAmount, settings.toneAmount);

    juce::Graphics g (result); // its initial fill is opaque black: the watermark's colour

    if (settings.watermarkOn)
    {
        const auto area = watermarkArea (result.getWidth(), result.getHeight()).toFloat();
        g.fillPath (watermarkPath, watermarkPath.getTransformToScaleToFit (area, true, juce::Justification::centred));
    }

    if (settings.locateFacesOn)
    {
        auto& random = juce::Random::getSystemRandom();
        for (const auto& face : faceRects)
        {
            const auto blue = (juce::uint8) random.nextInt (256);
            const auto green = (juce::uint8) random.nextInt (256);
            const auto red = (juce::uint8) random.nextInt (256);
            g.setColour (juce::Colour (red, green, blue));
            g.drawRect (face.toFloat(), 7.5f);
        }
    }

    return result;
}

void compositeResult()
{
    if (workspace.sourceImage.isNull())
        return;

    const CompositeSettings settings { workspace.smoothAmount, workspace.toneAmount, workspace.watermarkOn,
                                       workspace.locateFacesOn };
    workspace.resultImage = compositePicture (workspace.sourceImage, workspace.smoothedImage,
                                              workspace.tonedImage, settings, workspace.watermarkPath,
                                              workspace.faceRects);
}
