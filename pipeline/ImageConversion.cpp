/*
 * Converts pictures between the framework's juce::Image and OpenCV CV_8UC3 matrices whose bytes
 * run red, green, blue, and makes new pictures whose pixel memory is hinted toward 2 MB pages.
 * fillRgbMat reads each row through a read-only BitmapData: ARGB and RGB pixels are read directly,
 * and any other format goes through getPixelColour. rgbMatToImage writes the same way in reverse,
 * always fully opaque. convertSourceToMat first asks createOnLargePages for a matrix of the
 * source's size; when that matrix passes matFitsPicture, fillRgbMat keeps its memory. copyPicture
 * builds on newPictureLike and copies row by row.
 */
#include "pipeline/ImageConversion.h"

#include "app/WorkspaceState.h"
#include "pipeline/DomainTransformFilter.h"

#include <cstdint>
#include <cstring>

#if defined(__linux__)
 #include <sys/mman.h>
#endif

namespace
{
// Decides whether a matrix is reused. Any mismatch means a new one, even a 1080 x 1920 matrix for
// a 1920 x 1080 picture, where rows and columns are swapped.
bool matFitsPicture (const cv::Mat& matrix, int width, int height)
{
    return matrix.dims == 2 && matrix.rows == height && matrix.cols == width && matrix.type() == CV_8UC3
           && matrix.data != nullptr;
}
} // namespace

void fillRgbMat (const juce::Image& image, cv::Mat& rgb)
{
    const int width = image.isValid() ? image.getWidth() : 0;
    const int height = image.isValid() ? image.getHeight() : 0;

    if (! matFitsPicture (rgb, width, height))
    {
        // OpenCV takes rows first, so height comes before width.
        const int sizes[] { height, width };
        rgb.create (2, sizes, CV_8UC3);
    }

    // A null picture stops here with the 0 x 0 matrix just made, and no pixel data is locked.
    if (width == 0 || height == 0)
        return;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < height; ++y)
    {
        auto* out = rgb.ptr<uint8_t> (y);
        const auto* in = pixels.getLinePointer (y);

        // The format is fixed for the whole picture, so every row takes the same branch.
        switch (image.getFormat())
        {
            case juce::Image::ARGB:
                // getUnpremultiplied() is what Image::getPixelAt reports: the straight colour, and
                // black for a fully transparent pixel.
                for (int x = 0; x < width; ++x, in += pixels.pixelStride, out += 3)
                {
                    const auto pixel = reinterpret_cast<const juce::PixelARGB*> (in)->getUnpremultiplied();
                    out[0] = pixel.getRed();
                    out[1] = pixel.getGreen();
                    out[2] = pixel.getBlue();
                }
                break;

            case juce::Image::RGB:
                for (int x = 0; x < width; ++x, in += pixels.pixelStride, out += 3)
                {
                    const auto* pixel = reinterpret_cast<const juce::PixelRGB*> (in);
                    out[0] = pixel->getRed();
                    out[1] = pixel->getGreen();
                    out[2] = pixel->getBlue();
                }
                break;

            case juce::Image::SingleChannel:
            case juce::Image::UnknownFormat:
            default:
                // Per-pixel lookup works for any format; here in is not advanced, because the
                // pixel is found from x and y.
                for (int x = 0; x < width; ++x, out += 3)
                {
                    const auto colour = pixels.getPixelColour (x, y);
                    out[0] = colour.getRed();
                    out[1] = colour.getGreen();
                    out[2] = colour.getBlue();
                }
                break;
        }
    }
}

cv::Mat imageToRgbMat (const juce::Image& image)
{
    cv::Mat rgb;
    fillRgbMat (image, rgb);
    return rgb;
}

void rgbMatToImage (const cv::Mat& rgb, juce::Image& image)
{
    if (! image.isValid())
        return;

    // A debug build stops on a mismatch; otherwise the picture is left as it was.
    jassert (rgb.type() == CV_8UC3 && rgb.rows == image.getHeight() && rgb.cols == image.getWidth());
    if (rgb.type() != CV_8UC3 || rgb.rows != image.getHeight() || rgb.cols != image.getWidth())
        return;

    const int width = image.getWidth();
    const int height = image.getHeight();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < height; ++y)
    {
        const auto* in = rgb.ptr<uint8_t> (y);
        auto* out = pixels.getLinePointer (y);

        switch (image.getFormat())
        {
            case juce::Image::ARGB:
                for (int x = 0; x < width; ++x, in += 3, out += pixels.pixelStride)
                    reinterpret_cast<juce::PixelARGB*> (out)->setARGB (255, in[0], in[1], in[2]);
                break;

            case juce::Image::RGB:
                for (int x = 0; x < width; ++x, in += 3, out += pixels.pixelStride)
                    reinterpret_cast<juce::PixelRGB*> (out)->setARGB (255, in[0], in[1], in[2]);
                break;

            case juce::Image::SingleChannel:
            case juce::Image::UnknownFormat:
            default:
                for (int x = 0; x < width; ++x, in += 3)
                    pixels.setPixelColour (x, y, juce::Colour (in[0], in[1], in[2]));
                break;
        }
    }
}

void convertSourceToMat()
{
    // For a null source nothing is prepared, and fillRgbMat then leaves sourceMat empty.
    if (workspace.sourceImage.isValid())
        createOnLargePages (workspace.sourceMat, workspace.sourceImage.getHeight(), workspace.sourceImage.getWidth(), CV_8UC3);
    fillRgbMat (workspace.sourceImage, workspace.sourceMat);
}

void matToImage (const cv::Mat& matrix, juce::Image& image)
{
    rgbMatToImage (matrix, image);
}

juce::Image newPictureLike (const juce::Image& source)
{
    if (! source.isValid())
        return {};

    juce::Image picture (source.getFormat(), source.getWidth(), source.getHeight(), false);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only the whole 2 MB pages inside the (still untouched) pixel memory; a hint the system may ignore.
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
    constexpr std::uintptr_t hugePage = std::uintptr_t (2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t> (data.data);
    const auto end = begin + (std::uintptr_t) data.lineStride * (std::uintptr_t) data.height;
    // Rounds the start up and the end down to 2 MB boundaries. For example, memory from 3 MB to
    // 9.5 MB gives 4 MB to 8 MB, two whole pages. A buffer without a whole aligned page gives last
    // no greater than first, and madvise is not called.
    const auto first = (begin + hugePage - 1) & ~(hugePage - 1);
    const auto last = end & ~(hugePage - 1);
    if (last > first)
        ::madvise (reinterpret_cast<void*> (first), last - first, MADV_HUGEPAGE);
#endif
    return picture;
}

juce::Image copyPicture (const juce::Image& source)
{
    auto copy = newPictureLike (source);
    if (! copy.isValid())
        return copy;

    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (copy, juce::Image::BitmapData::writeOnly);
    // Only the pixels of each row are copied, not the padding up to lineStride. Both pictures
    // share format and width, so the byte counts match.
    const auto rowBytes = (size_t) from.width * (size_t) from.pixelStride;
    for (int y = 0; y < from.height; ++y)
        std::memcpy (to.getLinePointer (y), from.getLinePointer (y), rowBytes);
    return copy;
}
