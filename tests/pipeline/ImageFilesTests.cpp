/*
 * Tests reading and writing picture files: header sniffing, decoding under a pixel limit with a
 * reason on refusal, loading through the image cache, choosing a save format from the extension,
 * and writing files. Helpers build PNG, JPEG and GIF bytes directly with libpng, libjpeg and a
 * hand-made GIF encoder, to cover paletted, 16-bit, grey and GIF inputs. Loading must either
 * return a valid picture or refuse with a reason, and this includes cut and randomly damaged data.
 * Writing must replace a target whole and keep its permissions, and on failure it must report the
 * path and create nothing.
 */
#include "pipeline/ImageFiles.h"

#include "PipelineTestPictures.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <sys/stat.h>

#include <jpeglib.h>
#include <png.h>

namespace
{
using namespace PipelineTestPictures;

//==============================================================================
// Pictures in the formats the framework's writers do not make.

void appendToBlock (png_structp png, png_bytep data, png_size_t length)
{
    // This is libpng's write callback. The io pointer is the MemoryBlock handed to
    // png_set_write_fn, and each chunk of encoded bytes is appended to it.
    static_cast<juce::MemoryBlock*> (png_get_io_ptr (png))->append (data, length);
}

// A width x height PNG of the given colour type and bit depth; sample (x, y, channel) gives each value.
juce::MemoryBlock makePng (int width, int height, int colourType, int bitDepth,
                           const std::function<int (int, int, int)>& sample, bool withPalette = false)
{
    juce::MemoryBlock out;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);
    png_set_write_fn (png, &out, appendToBlock, nullptr);
    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, bitDepth, colourType, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    if (withPalette)
    {
        // The four entries are (i * 80, 255 - i * 60, 40), so index 2 is (160, 135, 40), the
        // colour the decoding test expects.
        for (int i = 0; i < 4; ++i)
            palette.push_back ({ (png_byte) (i * 80), (png_byte) (255 - i * 60), (png_byte) 40 });
        png_set_PLTE (png, info, palette.data(), (int) palette.size());
    }
    png_write_info (png, info);

    // Channels follow the colour type set above: 1 for palette, 3 for RGB and 4 for RGB with
    // alpha.
    const int channels = png_get_channels (png, info);
    const int bytesPerSample = bitDepth == 16 ? 2 : 1;
    // One row's bytes: for example, 6 pixels of 16-bit RGB take 6 * 3 * 2 = 36.
    std::vector<png_byte> row ((size_t) (width * channels * bytesPerSample));
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
            {
                // sample gives the raw value; for a palette picture it is the palette index.
                const int value = sample (x, y, c);
                auto* p = &row[(size_t) ((x * channels + c) * bytesPerSample)];
                if (bytesPerSample == 2)
                {
                    // PNG stores 16-bit samples big-endian, with the high byte first.
                    p[0] = (png_byte) (value >> 8);
                    p[1] = (png_byte) (value & 0xff);
                }
                else
                    p[0] = (png_byte) value;
            }
        png_write_row (png, row.data());
    }
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return out;
}

juce::MemoryBlock makeGreyJpeg (int width, int height)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest (&info, &buffer, &size);
    info.image_width = (JDIMENSION) width;
    info.image_height = (JDIMENSION) height;
    // There is one grey component, so each scanline holds one byte per pixel.
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults (&info);
    jpeg_set_quality (&info, 90, TRUE);
    jpeg_start_compress (&info, TRUE);
    std::vector<JSAMPLE> row ((size_t) width);
    // Every scanline holds the same left-to-right ramp.
    while (info.next_scanline < info.image_height)
    {
        for (int x = 0; x < width; ++x)
            row[(size_t) x] = (JSAMPLE) ((x * 255) / std::max (1, width - 1));
        JSAMPROW rows[] { row.data() };
        jpeg_write_scanlines (&info, rows, 1);
    }
    jpeg_finish_compress (&info);
    jpeg_destroy_compress (&info);
    // libjpeg allocated the output buffer and set buffer and size during compression, so the bytes
    // are copied out here before std::free releases the buffer.
    juce::MemoryBlock out (buffer, size);
    std::free (buffer);
    return out;
}

// A GIF whose LZW stream holds only literal codes (a clear code every 250 of them, so the code width
// stays 9 bits): simple, and a valid stream for any decoder.
juce::MemoryBlock makeGif (int width, int height)
{
    juce::MemoryOutputStream out;
    // The signature is followed by the logical screen width and height as little-endian 16-bit
    // values.
    out.write ("GIF89a", 6);
    out.writeShort ((short) width);
    out.writeShort ((short) height);
    out.writeByte ((char) 0xf7); // global palette of 256 colours
    // Background colour index 0 and no pixel aspect ratio.
    out.writeByte (0);
    out.writeByte (0);
    for (int i = 0; i < 256; ++i)
    {
        // Palette entry i is (i, 255 - i, i / 2), so entry 7 is (7, 248, 3).
        out.writeByte ((char) i);
        out.writeByte ((char) (255 - i));
        out.writeByte ((char) (i / 2));
    }
    // The image descriptor places the frame at 0, 0 over the whole screen; its flag byte of 0
    // means it uses the global palette.
    out.writeByte (',');
    out.writeShort (0);
    out.writeShort (0);
    out.writeShort ((short) width);
    out.writeShort ((short) height);
    out.writeByte (0);
    out.writeByte (8); // minimum code size

    // With a minimum code size of 8, code 256 is clear and 257 is end. The decoder adds a table
    // entry for each code after the first following a clear, so 250 literals add 249 entries and
    // the next free code reaches at most 507, under the 512 that would widen codes to 10 bits.
    std::vector<juce::uint8> bits;
    juce::uint32 accumulator = 0;
    int bitCount = 0;
    const auto emit = [&] (int code)
    {
        // Codes are packed least significant bit first, as GIF requires, and whole bytes leave the
        // accumulator as soon as 8 bits are ready.
        accumulator |= (juce::uint32) code << bitCount;
        bitCount += 9;
        while (bitCount >= 8)
        {
            bits.push_back ((juce::uint8) (accumulator & 0xff));
            accumulator >>= 8;
            bitCount -= 8;
        }
    };
    emit (256);
    for (int i = 0; i < width * height; ++i)
    {
        if (i > 0 && i % 250 == 0)
            emit (256);
        // Pixel i takes palette index (i * 7) % 256, so pixel 1 is index 7.
        emit ((i * 7) % 256);
    }
    emit (257);
    // This flushes the last partial byte, with its unused high bits zero.
    if (bitCount > 0)
        bits.push_back ((juce::uint8) accumulator);

    // The code stream is split into sub-blocks of at most 255 bytes, each preceded by its length.
    // A zero-length block then ends the data, and ';' ends the file.
    for (size_t pos = 0; pos < bits.size(); pos += 255)
    {
        const auto length = std::min ((size_t) 255, bits.size() - pos);
        out.writeByte ((char) length);
        out.write (bits.data() + pos, length);
    }
    out.writeByte (0);
    out.writeByte (';');
    return out.getMemoryBlock();
}

juce::MemoryBlock truncated (const juce::MemoryBlock& bytes, size_t keep)
{
    // A keep larger than the data returns the whole block.
    return juce::MemoryBlock (bytes.getData(), std::min (keep, bytes.getSize()));
}

juce::Image load (const juce::MemoryBlock& bytes, juce::String* reason = nullptr)
{
    // Loads with the default limit maximumPicturePixels.
    return loadPictureData (bytes.getData(), bytes.getSize(), maximumPicturePixels, reason);
}

//==============================================================================
TEST (ImageFiles, HeadersGiveFormatAndSizeWithoutDecoding)
{
    const auto png = encodePng (generated (31, 17));
    const auto jpeg = encodeJpeg (generated (31, 17));
    const auto gif = makeGif (31, 17);
    EXPECT_EQ (readPictureHeader (png.getData(), png.getSize()).kind, PictureHeader::Kind::png);
    EXPECT_EQ (readPictureHeader (jpeg.getData(), jpeg.getSize()).kind, PictureHeader::Kind::jpeg);
    EXPECT_EQ (readPictureHeader (gif.getData(), gif.getSize()).kind, PictureHeader::Kind::gif);
    for (const auto* bytes : { &png, &jpeg, &gif })
    {
        const auto header = readPictureHeader (bytes->getData(), bytes->getSize());
        EXPECT_EQ (header.width, 31);
        EXPECT_EQ (header.height, 17);
    }
    const char text[] = "hello, this is not a picture";
    // Text matching no known signature gives Kind::none; sizeof counts the terminating null as
    // well.
    EXPECT_EQ (readPictureHeader (text, sizeof (text)).kind, PictureHeader::Kind::none);
}

// Each input either opens as the right picture or is refused with a reason; none crashes or hangs.
TEST (ImageFiles, BadAndUnusualInputs)
{
    const auto pngBytes = encodePng (generated (40, 30));
    const auto jpegBytes = encodeJpeg (generated (40, 30));

    // A PNG whose header claims 100000 x 100000 pixels, followed by a little real data.
    auto huge = makePng (2, 2, PNG_COLOR_TYPE_RGB, 8, [] (int, int, int) { return 9; });
    // Offset 16 is the IHDR width and offset 20 its height, after the 8-byte signature and the
    // chunk's 4-byte length and 4-byte type. Both are big-endian, and 0x000186a0 is 100000.
    for (int offset : { 16, 20 })
    {
        auto* p = static_cast<juce::uint8*> (huge.getData()) + offset;
        p[0] = 0; p[1] = 0x01; p[2] = 0x86; p[3] = 0xa0; // 100000
    }

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool opens;
        const char* reasonStart;
    };
    // Eight bytes of signature leave no header to read, so that case counts as not a picture
    // rather than damaged; the huge PNG is refused by the size in its header.
    const std::vector<Case> cases {
        { "empty", {}, false, PictureReasons::notAPicture },
        { "text", juce::MemoryBlock ("just some text\n", 15), false, PictureReasons::notAPicture },
        { "truncated JPEG", truncated (jpegBytes, jpegBytes.getSize() / 2), false, PictureReasons::damaged },
        { "JPEG header only", truncated (jpegBytes, 200), false, PictureReasons::damaged },
        { "truncated PNG", truncated (pngBytes, pngBytes.getSize() / 2), false, PictureReasons::damaged },
        { "PNG signature only", truncated (pngBytes, 8), false, PictureReasons::notAPicture },
        { "huge PNG", huge, false, "too large" },
        { "1 x 1 PNG", encodePng (generated (1, 1)), true, "" },
        { "1 x 1 JPEG", encodeJpeg (generated (1, 1)), true, "" },
        { "grey JPEG", makeGreyJpeg (33, 9), true, "" },
        { "paletted PNG", makePng (6, 5, PNG_COLOR_TYPE_PALETTE, 8, [] (int x, int, int) { return x % 4; }, true), true, "" },
        { "16-bit PNG", makePng (6, 5, PNG_COLOR_TYPE_RGB, 16, [] (int x, int y, int c) { return (x * 9000 + y * 3000 + c) & 0xffff; }), true, "" },
        { "GIF", makeGif (300, 7), true, "" },
        { "truncated GIF", truncated (makeGif (300, 7), 900), false, PictureReasons::damaged },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String reason;
        const auto image = load (c.bytes, &reason);
        // The reason is printed on failure, to show why a case went the other way.
        EXPECT_EQ (image.isValid(), c.opens) << reason;
        if (! c.opens)
        {
            // The reason is checked only for refused inputs, so the empty reasonStart of the
            // opening cases is never used.
            EXPECT_TRUE (reason.startsWith (c.reasonStart)) << reason;
        }
    }
}

TEST (ImageFiles, UnusualFormatsDecodeToTheRightColours)
{
    // 16-bit samples keep their high byte.
    const auto sixteen = load (makePng (3, 1, PNG_COLOR_TYPE_RGB, 16, [] (int x, int, int c) { return (x * 80 + c) << 8 | 0x7f; }));
    ASSERT_TRUE (sixteen.isValid());
    // Each sample holds x * 80 + c in its high byte and 0x7f in its low byte, so pixel 2 reads
    // 160, 161, 162.
    EXPECT_EQ (sixteen.getPixelAt (2, 0), juce::Colour (160, 161, 162));

    const auto paletted = load (makePng (4, 1, PNG_COLOR_TYPE_PALETTE, 8, [] (int x, int, int) { return x; }, true));
    ASSERT_TRUE (paletted.isValid());
    // Index 2 looks up the palette entry (160, 135, 40).
    EXPECT_EQ (paletted.getPixelAt (2, 0), juce::Colour (160, 135, 40));

    const auto grey = load (makeGreyJpeg (33, 9));
    ASSERT_TRUE (grey.isValid());
    const auto left = grey.getPixelAt (0, 4);
    EXPECT_EQ (left.getRed(), left.getBlue());
    // A grey picture decodes with equal channels. The ramp starts at 0, and the bound of 10 allows
    // for JPEG's lossy coding.
    EXPECT_LT (left.getRed(), 10);

    // Transparency: a half-transparent pixel keeps its colour, a transparent one has none.
    const auto alpha = load (makePng (2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, [] (int x, int, int c) {
        // Channel 3 is alpha: 128 for x 0 and 0 for x 1. The colour channels are red 200 with
        // green and blue 100.
        return c == 3 ? (x == 0 ? 128 : 0) : (c == 0 ? 200 : 100);
    }));
    ASSERT_TRUE (alpha.isValid());
    EXPECT_EQ (alpha.getFormat(), juce::Image::ARGB);
    // Premultiplied storage rounds the half-transparent red, hence the tolerance.
    EXPECT_NEAR (alpha.getPixelAt (0, 0).getRed(), 200, 2);
    // A fully transparent pixel is stored as all zero bytes, colour included.
    EXPECT_EQ (alpha.getPixelAt (1, 0).getARGB(), 0u);

    const auto gif = load (makeGif (300, 7));
    ASSERT_TRUE (gif.isValid());
    EXPECT_EQ (gif.getWidth(), 300);
    EXPECT_EQ (gif.getPixelAt (1, 0), juce::Colour (7, 248, 3)); // palette entry 7
}

TEST (ImageFiles, PixelLimitRefusesBeforeDecoding)
{
    const auto bytes = encodePng (generated (20, 20));
    juce::String reason;
    // 20 x 20 is 400 pixels. A limit of 399 refuses and puts the size in the reason, while a limit
    // of 400 accepts, so the limit is inclusive.
    EXPECT_FALSE (loadPictureData (bytes.getData(), bytes.getSize(), 399, &reason).isValid());
    EXPECT_TRUE (reason.startsWith ("too large (20 x 20 pixels")) << reason;
    EXPECT_TRUE (loadPictureData (bytes.getData(), bytes.getSize(), 400, &reason).isValid());
}

// Cut and damaged copies of real pictures: each is either refused or decodes, never a signal or a hang.
TEST (ImageFiles, PixelLimitHoldsForTheGifFrameTheDecoderAllocates)
{
    // Found by the fuzzer: the decoder allocates the first image descriptor it reaches, and after a
    // graphic control extension whose first block is empty it reads on in its own way. A check that
    // walks the blocks differently passed this file while the decoder allocated a larger frame.
    const juce::File input (juce::String (LUSTRA_TESTS_DIR) + "/../fuzz/regressions/gif-graphic-control-quirk.gif");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (input.loadFileAsData (bytes));

    // The limit is 25600 pixels, and the regression file must not yield a larger picture.
    constexpr juce::int64 limit = 160 * 160;
    const auto picture = loadPictureData (bytes.getData(), bytes.getSize(), limit);
    // A refused file counts as 0 pixels, so only a decoded picture can break the limit.
    const auto pixels = picture.isValid() ? (juce::int64) picture.getWidth() * picture.getHeight() : 0;
    EXPECT_LE (pixels, limit);
}

TEST (ImageFiles, DamagedCopiesNeverCrash)
{
    const juce::MemoryBlock originals[] { fixtureBytes ("astronaut.png"), fixtureBytes ("fruits.jpg"), makeGif (120, 40) };
    // A fixed seed makes the damaged copies the same on every run.
    juce::Random random (42);

    for (const auto& original : originals)
    {
        ASSERT_GT (original.getSize(), 100u);
        for (int i = 1; i <= 12; ++i)
        {
            // The cuts fall at 1/13 to 12/13 of the file's size.
            const auto cut = truncated (original, original.getSize() * (size_t) i / 13);
            juce::String reason;
            const auto image = load (cut, &reason);
            // A picture that opens must come with no refusal reason.
            EXPECT_FALSE (image.isValid() && reason.isNotEmpty());
        }
        for (int i = 0; i < 25; ++i)
        {
            auto damaged = original;
            auto* bytes = static_cast<juce::uint8*> (damaged.getData());
            for (int j = 0; j < 4; ++j)
                bytes[(size_t) random.nextInt ((int) damaged.getSize())] = (juce::uint8) random.nextInt (256);
            juce::String reason;
            load (damaged, &reason);
        }
    }
}

TEST (ImageFiles, FilesAreReadThroughTheCache)
{
    const juce::TemporaryFile temporary (".png");
    const auto picture = generated (12, 8);
    ASSERT_TRUE (temporary.getFile().replaceWithData (encodePng (picture).getData(), encodePng (picture).getSize()));

    juce::String reason;
    const auto image = loadPictureFile (temporary.getFile(), &reason);
    ASSERT_TRUE (image.isValid()) << reason;
    EXPECT_TRUE (sameColourBytes (image, picture));
    // The cache entry under the file's 64-bit hash shares pixel data with the returned picture,
    // showing that the file was read through the image cache.
    EXPECT_EQ (juce::ImageCache::getFromHashCode (temporary.getFile().hashCode64()).getPixelData(), image.getPixelData());

    EXPECT_FALSE (loadPictureFile (juce::File ("/nonexistent/picture.png"), &reason).isValid());
    // A folder reads as no picture, and reason holds what this last call set.
    EXPECT_FALSE (loadPictureFile (juce::File::getSpecialLocation (juce::File::tempDirectory), &reason).isValid());
    EXPECT_EQ (reason, PictureReasons::notAPicture);
}

//==============================================================================
TEST (ImageFiles, SaveTargetByExtension)
{
    struct Case
    {
        const char* chosen;
        const char* written;
        PictureFormat format;
    };
    // A name without an extension gets .JPG and the jpeg format. Known extensions keep their case
    // and are matched regardless of it, while other extensions are kept but marked unsupported. A
    // dot in a folder name is not taken as an extension.
    const Case cases[] {
        { "/tmp/portrait", "/tmp/portrait.JPG", PictureFormat::jpeg },
        { "/tmp/portrait.png", "/tmp/portrait.png", PictureFormat::png },
        { "/tmp/portrait.Png", "/tmp/portrait.Png", PictureFormat::png },
        { "/tmp/portrait.PNG", "/tmp/portrait.PNG", PictureFormat::png },
        { "/tmp/portrait.jpg", "/tmp/portrait.jpg", PictureFormat::jpeg },
        { "/tmp/portrait.jpeg", "/tmp/portrait.jpeg", PictureFormat::jpeg },
        { "/tmp/portrait.bmp", "/tmp/portrait.bmp", PictureFormat::unsupported },
        { "/tmp/portrait.gif", "/tmp/portrait.gif", PictureFormat::unsupported },
        { "/tmp/my.photos/portrait", "/tmp/my.photos/portrait.JPG", PictureFormat::jpeg },
    };
    for (const auto& c : cases)
    {
        const auto target = resolveSaveTarget (juce::File (c.chosen));
        EXPECT_EQ (target.file.getFullPathName(), juce::String (c.written)) << c.chosen;
        EXPECT_EQ (target.format, c.format) << c.chosen;
    }
}

struct WriteFolder : ::testing::Test
{
    // createTempFile only names an unused path; SetUp creates the folder there, and TearDown
    // removes it with its contents.
    juce::File folder = juce::File::createTempFile ("lustra-write");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // Hidden files included: a left-over temporary file would be hidden.
    int filesInFolder() const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"); }
};

TEST_F (WriteFolder, WritesPngExactlyAndJpegAtQuality85)
{
    const auto picture = generated (50, 40);

    const auto pngFile = folder.getChildFile ("out.png");
    ASSERT_TRUE (writePictureFile (picture, pngFile, PictureFormat::png).wasOk());
    // PNG is lossless, so the reloaded colours must equal the picture's.
    EXPECT_TRUE (sameColourBytes (juce::ImageFileFormat::loadFrom (pngFile), picture));

    const auto jpegFile = folder.getChildFile ("out.jpg");
    ASSERT_TRUE (writePictureFile (picture, jpegFile, PictureFormat::jpeg).wasOk());
    juce::MemoryBlock written;
    jpegFile.loadFileAsData (written);
    // Byte equality with encodeJpeg's output ties the writer to the same encoder and settings.
    EXPECT_EQ (written, encodeJpeg (picture));

    EXPECT_EQ (filesInFolder(), 2); // no temporary file is left behind
}

TEST_F (WriteFolder, ReplacesAnExistingFileWholeAndKeepsItsPermissions)
{
    const auto target = folder.getChildFile ("portrait.png");
    ASSERT_TRUE (target.replaceWithText ("old contents"));
    // The permissions are then narrowed to owner read and write, 0600, to see whether writing
    // keeps them.
    ASSERT_TRUE (target.setExecutePermission (false));
    ::chmod (target.getFullPathName().toRawUTF8(), 0600);

    const auto picture = generated (20, 10);
    ASSERT_TRUE (writePictureFile (picture, target, PictureFormat::png).wasOk());
    EXPECT_TRUE (sameColourBytes (juce::ImageFileFormat::loadFrom (target), picture));
    struct stat info;
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    // 0777 masks off the file type bits, leaving only the permission bits to compare.
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    // A single file shows the target was replaced without anything else left beside it.
    EXPECT_EQ (filesInFolder(), 1);
}

TEST_F (WriteFolder, FailuresAreReportedAndTouchNothing)
{
    const auto existing = folder.getChildFile ("keep.png");
    ASSERT_TRUE (existing.replaceWithText ("precious"));
    const auto aFile = folder.getChildFile ("plain.txt");
    ASSERT_TRUE (aFile.replaceWithText ("x"));
    const auto picture = generated (8, 8);

    struct Case
    {
        juce::Image picture;
        juce::File target;
        PictureFormat format;
    };
    // Each case must fail without altering keep.png or creating a file.
    const Case cases[] {
        { picture, existing, PictureFormat::unsupported },     // unrecognised extension
        { {}, existing, PictureFormat::png },                  // nothing to write
        { picture, folder.getChildFile ("missing/out.png"), PictureFormat::png },
        { picture, aFile.getChildFile ("out.png"), PictureFormat::png }, // "folder" is a file
        { picture, folder, PictureFormat::png },               // a folder of that name
        { picture, juce::File ("/proc/lustra-test.png"), PictureFormat::png }, // even root cannot write here
    };
    for (const auto& c : cases)
    {
        const auto result = writePictureFile (c.picture, c.target, c.format);
        EXPECT_TRUE (result.failed()) << c.target.getFullPathName();
        // Every failure message starts with the target's full path.
        EXPECT_TRUE (result.getErrorMessage().startsWith ("cannot write " + c.target.getFullPathName() + ": "))
            << result.getErrorMessage();
    }
    EXPECT_EQ (existing.loadFileAsString(), "precious");
    // Only keep.png and plain.txt remain.
    EXPECT_EQ (filesInFolder(), 2);
    EXPECT_FALSE (juce::File ("/proc/lustra-test.png").exists());
}
} // namespace
