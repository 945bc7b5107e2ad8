/*
 * Supplies small, repeatable inputs for the pipeline tests and compares what they produce. Fixture
 * files are read from the folder that LUSTRA_FIXTURES_DIR names, synthetic pictures are filled
 * pixel by pixel, and pictures can be encoded to PNG or JPEG bytes in memory. The two comparisons
 * test equality, by colour bytes for JUCE images and by the largest element difference for OpenCV
 * matrices.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>
#include <opencv2/core.hpp>

// Small deterministic pictures for the pipeline tests.
namespace PipelineTestPictures
{
inline juce::File fixture (const char* name)
{
    // getChildFile only builds the path, so a wrong fixture name surfaces when the file is read.
    return juce::File (LUSTRA_FIXTURES_DIR).getChildFile (name);
}

inline juce::MemoryBlock fixtureBytes (const char* name)
{
    juce::MemoryBlock bytes;
    fixture (name).loadFileAsData (bytes);
    return bytes;
}

// Soft gradients with a few hard edges, so that the edge-preserving filter has something to keep.
inline juce::Image generated (int width, int height, juce::Image::PixelFormat format = juce::Image::RGB)
{
    // The final true clears the image first, but every pixel is overwritten below anyway.
    juce::Image image (format, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The divisor max (1, width - 1) puts 255 at the last column and keeps a
            // one-pixel-wide picture from dividing by zero: width 65 gives 0 at x 0, 127 at x 32
            // and 255 at x 64.
            const auto r = (juce::uint8) ((x * 255) / std::max (1, width - 1));
            const auto g = (juce::uint8) ((y * 255) / std::max (1, height - 1));
            // Blue flips between 20 and 230 every 5 columns and every 7 rows, giving the hard
            // edges: x 0..4, y 0..6 sums to 0 (20), and x 5, y 0 sums to 1 (230).
            const auto b = (juce::uint8) (((x / 5 + y / 7) % 2) != 0 ? 230 : 20);
            image.setPixelAt (x, y, juce::Colour (r, g, b));
        }
    return image;
}

inline juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock encodeJpeg (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat jpeg;
    // At quality 0.85 the JPEG is lossy, so decoded bytes are not expected to match the source.
    jpeg.setQuality (0.85f);
    jpeg.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Every colour byte of two pictures of the same size, in red, green, blue order.
inline bool sameColourBytes (const juce::Image& a, const juce::Image& b, juce::String* firstDifference = nullptr)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
    {
        if (firstDifference != nullptr)
            *firstDifference = "sizes differ";
        return false;
    }
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            // Alpha is not compared, so an ARGB and an RGB picture with equal colours count as the
            // same.
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (p.getRed() != q.getRed() || p.getGreen() != q.getGreen() || p.getBlue() != q.getBlue())
            {
                if (firstDifference != nullptr)
                    *firstDifference = "at " + juce::String (x) + ", " + juce::String (y) + ": " + p.toDisplayString (false)
                                       + " vs " + q.toDisplayString (false);
                return false;
            }
        }
    return true;
}

inline bool sameMat (const cv::Mat& a, const cv::Mat& b)
{
    // Size and type are checked first because cv::norm needs matching arrays; NORM_INF is the
    // largest absolute element difference, so 0 means every element is equal.
    return a.size() == b.size() && a.type() == b.type() && cv::norm (a, b, cv::NORM_INF) == 0.0;
}
} // namespace PipelineTestPictures
