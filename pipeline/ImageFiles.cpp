#include "pipeline/ImageFiles.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>
#include <png.h>

namespace
{
//==============================================================================
// Headers

juce::uint32 bigEndian32 (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

int littleEndian16 (const juce::uint8* p) { return p[0] | (p[1] << 8); }
int bigEndian16 (const juce::uint8* p) { return (p[0] << 8) | p[1]; }

// The framework recognises a PNG by its first four bytes, a JPEG by its first two and a GIF by "GIF".
bool looksLikePng (const juce::uint8* d, size_t n) { return n >= 4 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G'; }
bool looksLikeJpeg (const juce::uint8* d, size_t n) { return n >= 2 && d[0] == 0xff && d[1] == 0xd8; }
bool looksLikeGif (const juce::uint8* d, size_t n) { return n >= 3 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F'; }

PictureHeader pngHeader (const juce::uint8* d, size_t n)
{
    if (n < 24 || std::memcmp (d + 12, "IHDR", 4) != 0)
        return {};
    return { PictureHeader::Kind::png, (juce::int64) bigEndian32 (d + 16), (juce::int64) bigEndian32 (d + 20) };
}

PictureHeader jpegHeader (const juce::uint8* d, size_t n)
{
    size_t pos = 2;
    while (pos + 4 <= n)
    {
        if (d[pos] != 0xff)
            return {};
        const auto marker = d[pos + 1];
        if (marker == 0xff) // fill byte
        {
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) // markers without a length
        {
            pos += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda) // end of image, or scan data before any frame header
            return {};

        const auto length = (size_t) bigEndian16 (d + pos + 2);
        const bool isFrameHeader = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8
                                   && marker != 0xcc;
        if (isFrameHeader)
        {
            if (pos + 9 > n || length < 7)
                return {};
            return { PictureHeader::Kind::jpeg, bigEndian16 (d + pos + 7), bigEndian16 (d + pos + 5) };
        }
        if (length < 2)
            return {};
        pos += 2 + length;
    }
    return {};
}

// Where the first image's LZW data starts and how large the picture the framework makes for it is,
// found by reading the blocks exactly as the framework's GIF loader reads them, quirks included: it
// allocates the picture from the first image descriptor it reaches, so any other walk of the blocks
// could check one size while the loader allocates another.
struct GifLayout
{
    int screenWidth = 0, screenHeight = 0;
    int imageWidth = 0, imageHeight = 0;
    size_t imageDataStart = 0; // the LZW minimum code size byte; 0 when there is no image
};

GifLayout gifLayout (const juce::uint8* d, size_t n)
{
    GifLayout layout;
    if (n < 13 || (std::memcmp (d, "GIF87a", 6) != 0 && std::memcmp (d, "GIF89a", 6) != 0))
        return layout;

    layout.screenWidth = littleEndian16 (d + 6);
    layout.screenHeight = littleEndian16 (d + 8);
    if (layout.screenWidth <= 0 || layout.screenHeight <= 0)
        return layout;

    // A read past the end consumes what is left, as a memory stream does.
    size_t pos = 13;
    const auto skip = [&pos, n] (size_t count)
    {
        const bool whole = pos + count <= n;
        pos = whole ? pos + count : n;
        return whole;
    };

    // One data block: its length, or -1 when the data ends first.
    const auto readDataBlock = [&]() -> int
    {
        if (pos >= n)
            return -1;
        const int length = d[pos++];
        return (length == 0 || skip ((size_t) length)) ? length : -1;
    };

    if ((d[10] & 0x80) != 0)
        skip (3 * (size_t) (2 << (d[10] & 7)));

    for (;;)
    {
        if (pos >= n)
            return layout;

        const auto block = d[pos++];
        if (block == ';')
            return layout;

        if (block == '!')
        {
            if (pos >= n)
                return layout;

            const auto type = d[pos++];
            if (type == 0xf9 && readDataBlock() < 0)
                continue; // the loader carries on after a cut-off graphic control block

            int length = 0;
            do
                length = readDataBlock();
            while (length > 0);

            if (length < 0)
                return layout;
            continue;
        }

        if (block != ',')
            continue;

        if (pos + 9 > n)
            return layout;

        layout.imageWidth = littleEndian16 (d + pos + 4);
        layout.imageHeight = littleEndian16 (d + pos + 6);
        const auto flags = d[pos + 8];
        pos += 9;
        if ((flags & 0x80) != 0)
            skip (3 * (size_t) (2 << (flags & 7)));
        layout.imageDataStart = pos < n ? pos : 0;
        return layout;
    }
}

PictureHeader gifHeader (const juce::uint8* d, size_t n)
{
    const auto layout = gifLayout (d, n);
    if (layout.imageDataStart == 0 || layout.screenWidth <= 0 || layout.screenHeight <= 0
        || layout.imageWidth <= 0 || layout.imageHeight <= 0)
        return {};
    return { PictureHeader::Kind::gif, std::max (layout.screenWidth, layout.imageWidth),
             std::max (layout.screenHeight, layout.imageHeight) };
}

//==============================================================================
// Full checks with each codec's own error handling. No C++ object with a destructor lives between a
// setjmp and its longjmp.

struct PngSource
{
    const juce::uint8* data;
    size_t size;
    size_t position;
};

void pngRead (png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*> (png_get_io_ptr (png));
    if (length > source->size - source->position)
        png_error (png, "truncated");
    std::memcpy (out, source->data + source->position, length);
    source->position += length;
}

void pngError (png_structp png, png_const_charp) { png_longjmp (png, 1); }
void pngWarning (png_structp, png_const_charp) {}

bool pngDecodesCleanly (const juce::uint8* data, size_t size)
{
    PngSource source { data, size, 0 };
    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct (png);
    png_bytep volatile row = nullptr;
    bool ok = false;

    if (info != nullptr && setjmp (png_jmpbuf (png)) == 0)
    {
        png_set_read_fn (png, &source, pngRead);
        png_read_info (png, info);

        // The same transformations as the framework's loader, so that the same code paths run.
        const auto bitDepth = png_get_bit_depth (png, info);
        const auto colourType = png_get_color_type (png, info);
        if (bitDepth == 16)
            png_set_strip_16 (png);
        if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
            png_set_expand (png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb (png);
        if (png_get_valid (png, info, PNG_INFO_tRNS))
            png_set_expand (png);
        png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);

        const int passes = png_set_interlace_handling (png);
        png_read_update_info (png, info);
        row = static_cast<png_bytep> (png_malloc (png, png_get_rowbytes (png, info)));
        const auto height = png_get_image_height (png, info);

        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row (png, row, nullptr);

        png_read_end (png, info);
        ok = true;
    }

    if (row != nullptr)
        png_free (png, row);
    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    return ok;
}

struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

struct JpegSource
{
    jpeg_source_mgr manager;
    bool ranOut = false;
};

void jpegErrorExit (j_common_ptr info) { std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1); }
void jpegSilentMessage (j_common_ptr, int) {}
void jpegSilentOutput (j_common_ptr) {}
void jpegInitSource (j_decompress_ptr) {}
void jpegTermSource (j_decompress_ptr) {}

boolean jpegFill (j_decompress_ptr info)
{
    // Out of data: note it (a truncated file is refused) and feed an end-of-image marker, as
    // libjpeg's own memory source does, so the decoder finishes instead of waiting.
    static const JOCTET endOfImage[] { 0xff, JPEG_EOI };
    auto* source = reinterpret_cast<JpegSource*> (info->src);
    source->ranOut = true;
    source->manager.next_input_byte = endOfImage;
    source->manager.bytes_in_buffer = 2;
    return TRUE;
}

void jpegSkip (j_decompress_ptr info, long count)
{
    auto* source = info->src;
    while (count > (long) source->bytes_in_buffer)
    {
        count -= (long) source->bytes_in_buffer;
        source->fill_input_buffer (info);
    }
    if (count > 0)
    {
        source->next_input_byte += count;
        source->bytes_in_buffer -= (size_t) count;
    }
}

bool jpegDecodesCleanly (const juce::uint8* data, size_t size)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    JpegSource source;

    info.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = jpegErrorExit;
    errors.manager.emit_message = jpegSilentMessage;
    errors.manager.output_message = jpegSilentOutput;

    source.manager.next_input_byte = data;
    source.manager.bytes_in_buffer = size;
    source.manager.init_source = jpegInitSource;
    source.manager.fill_input_buffer = jpegFill;
    source.manager.skip_input_data = jpegSkip;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = jpegTermSource;

    bool ok = false;
    if (setjmp (errors.jump) == 0)
    {
        jpeg_create_decompress (&info);
        info.src = &source.manager;
        jpeg_read_header (&info, TRUE);

        // As the framework asks for; a colour space libjpeg cannot turn into RGB (CMYK) fails here.
        info.out_color_space = JCS_RGB;
        // Every coefficient is still entropy-decoded, so damage is found, but little is reconstructed.
        info.scale_num = 1;
        info.scale_denom = 8;
        info.do_fancy_upsampling = FALSE;
        info.dct_method = JDCT_IFAST;

        jpeg_start_decompress (&info);
        auto rows = (*info.mem->alloc_sarray) ((j_common_ptr) &info, JPOOL_IMAGE,
                                               info.output_width * (JDIMENSION) info.output_components, 1);
        while (info.output_scanline < info.output_height)
            jpeg_read_scanlines (&info, rows, 1);
        jpeg_finish_decompress (&info);
        ok = ! source.ranOut;
    }

    jpeg_destroy_decompress (&info);
    return ok;
}

// Runs the LZW code stream of the first image as a decoder would, without keeping pixels: every code
// must be one the table can hold, and the stream must cover the whole image before it ends.
bool gifDecodesCleanly (const juce::uint8* d, size_t n)
{
    const auto layout = gifLayout (d, n);
    if (layout.imageDataStart == 0 || layout.imageWidth <= 0 || layout.imageHeight <= 0)
        return false;

    size_t pos = layout.imageDataStart;
    const int minimumCodeSize = d[pos++];
    if (minimumCodeSize < 2 || minimumCodeSize > 8)
        return false;

    // Gather the sub-blocks; a stream that is cut off before its terminating empty block is damaged.
    std::vector<juce::uint8> stream;
    for (;;)
    {
        if (pos >= n)
            return false;
        const size_t length = d[pos++];
        if (length == 0)
            break;
        if (pos + length > n)
            return false;
        stream.insert (stream.end(), d + pos, d + pos + length);
        pos += length;
    }

    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    constexpr int maximumCodes = 4096;
    std::vector<juce::int64> lengths ((size_t) maximumCodes, 1);
    const juce::int64 pixelsWanted = (juce::int64) layout.imageWidth * layout.imageHeight;
    juce::int64 pixels = 0;
    int codeSize = minimumCodeSize + 1;
    int nextCode = clearCode + 2;
    int previous = -1;
    size_t bit = 0;
    const size_t totalBits = stream.size() * 8;

    while (pixels < pixelsWanted)
    {
        if (bit + (size_t) codeSize > totalBits)
            return false;
        int code = 0;
        for (int i = 0; i < codeSize; ++i, ++bit)
            code |= ((stream[bit >> 3] >> (bit & 7)) & 1) << i;

        if (code == clearCode)
        {
            codeSize = minimumCodeSize + 1;
            nextCode = clearCode + 2;
            previous = -1;
            continue;
        }
        if (code == endCode)
            return false;

        if (previous < 0)
        {
            if (code >= clearCode)
                return false;
            pixels += 1;
            previous = code;
            continue;
        }
        if (code > nextCode || (code == nextCode && nextCode >= maximumCodes))
            return false;

        if (nextCode < maximumCodes)
        {
            lengths[(size_t) nextCode] = lengths[(size_t) previous] + 1;
            ++nextCode;
            if (nextCode == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        pixels += lengths[(size_t) code];
        previous = code;
    }
    return true;
}

juce::Image refuse (juce::String* reason, const juce::String& text)
{
    if (reason != nullptr)
        *reason = text;
    return {};
}

juce::String tooLargeReason (juce::int64 width, juce::int64 height, juce::int64 limit)
{
    return "too large (" + juce::String (width) + " x " + juce::String (height) + " pixels; Lustra opens up to "
           + juce::String (limit / 1'000'000) + " megapixels)";
}

juce::String systemError()
{
    return juce::String (std::strerror (errno));
}
} // namespace

//==============================================================================
PictureHeader readPictureHeader (const void* data, size_t size)
{
    const auto* d = static_cast<const juce::uint8*> (data);
    if (d == nullptr)
        return {};
    // The framework tries PNG, then JPEG, then GIF.
    if (looksLikePng (d, size))
        return pngHeader (d, size);
    if (looksLikeJpeg (d, size))
        return jpegHeader (d, size);
    if (looksLikeGif (d, size))
        return gifHeader (d, size);
    return {};
}

bool pictureDecodesCleanly (const void* data, size_t size, PictureHeader::Kind kind)
{
    const auto* d = static_cast<const juce::uint8*> (data);
    switch (kind)
    {
        case PictureHeader::Kind::png: return pngDecodesCleanly (d, size);
        case PictureHeader::Kind::jpeg: return jpegDecodesCleanly (d, size);
        case PictureHeader::Kind::gif: return gifDecodesCleanly (d, size);
        case PictureHeader::Kind::none: break;
    }
    return false;
}

juce::Image loadPictureData (const void* data, size_t size, juce::int64 pixelLimit, juce::String* reason)
{
    const auto header = readPictureHeader (data, size);
    if (header.kind == PictureHeader::Kind::none || header.width <= 0 || header.height <= 0)
        return refuse (reason, PictureReasons::notAPicture);

    // Refused before anything is decoded: a header may claim far more pixels than the machine holds.
    if (header.width > pixelLimit || header.height > pixelLimit || header.width * header.height > pixelLimit)
        return refuse (reason, tooLargeReason (header.width, header.height, pixelLimit));

    if (! pictureDecodesCleanly (data, size, header.kind))
        return refuse (reason, PictureReasons::damaged);

    auto image = juce::ImageFileFormat::loadFrom (data, size);
    if (! image.isValid())
        return refuse (reason, PictureReasons::notAPicture);
    return image;
}

juce::Image loadPictureFile (const juce::File& file, juce::String* reason)
{
    // The framework's image cache knows a file by its path alone: a file it still holds is not read again.
    const auto hashCode = file.hashCode64();
    auto image = juce::ImageCache::getFromHashCode (hashCode);
    if (image.isValid())
        return image;

    if (file.isDirectory())
        return refuse (reason, PictureReasons::notAPicture);
    if (! file.existsAsFile())
        return refuse (reason, "no such file");

    // A picture within the pixel limit is far smaller than this; anything larger is not read into memory.
    constexpr juce::int64 largestFileRead = (juce::int64) 1 << 31;
    if (file.getSize() > largestFileRead)
        return refuse (reason, "too large (" + juce::File::descriptionOfSizeInBytes (file.getSize()) + ")");

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return refuse (reason, "cannot read the file");

    // The bytes that were checked are the bytes decoded: the file is not read a second time.
    image = loadPictureData (bytes.getData(), bytes.getSize(), maximumPicturePixels, reason);
    if (image.isValid())
        juce::ImageCache::addImageToCache (image, hashCode);
    return image;
}

//==============================================================================
SaveTarget resolveSaveTarget (const juce::File& chosen)
{
    const auto extension = chosen.getFileExtension().toUpperCase();
    if (extension == ".PNG")
        return { chosen, PictureFormat::png };
    if (extension == ".JPG" || extension == ".JPEG")
        return { chosen, PictureFormat::jpeg };
    if (extension.isEmpty())
        return { juce::File (chosen.getFullPathName() + ".JPG"), PictureFormat::jpeg };
    return { chosen, PictureFormat::unsupported };
}

juce::Result writePictureFile (const juce::Image& picture, const juce::File& target, PictureFormat format)
{
    const auto failure = [&target] (const juce::String& why)
    { return juce::Result::fail ("cannot write " + target.getFullPathName() + ": " + why); };

    if (format == PictureFormat::unsupported)
        return failure ("only .png, .jpg and .jpeg pictures can be written");
    if (! picture.isValid())
        return failure ("there is no picture");
    if (target.isDirectory())
        return failure ("a folder of that name exists");

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        return failure ("the folder does not exist");

    // A hidden sibling of the target: the same file system, so the final rename is atomic.
    const auto temporary = folder.getNonexistentChildFile ("." + target.getFileName() + ".lustra-part", ".tmp", false);

    juce::String problem;
    {
        juce::FileOutputStream stream (temporary, 16384);
        if (stream.failedToOpen())
            return failure (stream.getStatus().getErrorMessage());

        bool written = false;
        if (format == PictureFormat::png)
        {
            juce::PNGImageFormat png;
            written = png.writeImageToStream (picture, stream);
        }
        else
        {
            juce::JPEGImageFormat jpeg;
            jpeg.setQuality (0.85f);
            written = jpeg.writeImageToStream (picture, stream);
        }

        stream.flush();
        if (! written)
            problem = "the picture could not be encoded";
        else if (stream.getStatus().failed())
            problem = stream.getStatus().getErrorMessage();
    }

    if (problem.isEmpty())
    {
        // Errors a full disk reports late surface here, before the old file is touched.
        const int descriptor = ::open (temporary.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0 || ::fsync (descriptor) != 0)
            problem = systemError();
        if (descriptor >= 0)
            ::close (descriptor);
    }

    if (problem.isEmpty())
    {
        // A replaced file keeps its permissions.
        struct stat existing;
        if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0)
            ::chmod (temporary.getFullPathName().toRawUTF8(), existing.st_mode & 07777);

        // rename() replaces the target in one step: there is never a moment without a complete file.
        if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
            problem = systemError();
    }

    if (problem.isNotEmpty())
    {
        temporary.deleteFile();
        return failure (problem);
    }
    return juce::Result::ok();
}
