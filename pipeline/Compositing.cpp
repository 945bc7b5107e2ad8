/*
 * Blends a source picture with its smoothed and toned versions into a result picture, then draws
 * the watermark and face boxes on top. compositeResult takes the workspace's pictures,
 * recycleResultPixels and compositePictureInto decide whether the result's pixels are overwritten
 * or replaced, and blendPicturesInto checks that the shapes match, picks a row blender (AVX2, SSE2
 * or scalar) and may split the rows between two threads. Each blender, and
 * blendPicturesReference's plain loop, computes every colour byte through the same arithmetic as
 * blendWithWeights, so their outputs match byte for byte. drawMarks then paints into the finished
 * blend.
 */
#include "pipeline/Compositing.h"

#include "app/WorkspaceState.h"
#include "pipeline/ImageConversion.h"

#include <cmath>
#include <thread>
#include <utility>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 // Defined on any x86 build only so that the avx2-targeted functions are compiled; whether they
 // run is decided by the CPU check in fastestRowBlender.
 #define LUSTRA_BLEND_AVX2 1
#endif

// Built with -ffp-contract=off: the blend's multiplies and adds must stay separate single-precision
// operations, or fused multiply-adds would change some truncated bytes.

namespace
{
// The four factors b, 1 - b, a and 1 - a, formed once per blend so that no byte repeats the
// subtractions.
struct BlendWeights
{
    float smooth, keepSource, tone, keepSmoothMix;
};

// Example: u = 100, m = 200, v = 51, b = 0.5, a = 0.25 gives (100 + 50) * 0.75 = 112.5, plus
// 12.75, so w = 125.25 and the byte is 125.
inline unsigned char blendWithWeights (unsigned char u, unsigned char m, unsigned char v, const BlendWeights& k)
{
    const float w = ((float) m * k.smooth + (float) u * k.keepSource) * k.keepSmoothMix + (float) v * k.tone;
    // Reachable when an amount lies outside 0..1: toneAmount 2 makes keepSmoothMix -1, which can
    // push w below zero or above 255.
    if (w < 0.0f)
        return 0;
    if (w > 255.0f)
        return 255;
    return (unsigned char) w; // truncation toward zero, not rounding
}

// The amounts are not clamped here; any float passes through, and only the final byte is clamped.
BlendWeights weightsFor (float smoothAmount, float toneAmount)
{
    return { smoothAmount, 1.0f - smoothAmount, toneAmount, 1.0f - toneAmount };
}

// An invalid picture never matches, so a null smoothed or toned picture fails every shape check.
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

    // Each row is fetched through getLinePointer because a row's stride may exceed its width *
    // pixelStride bytes, so the picture is not one flat run.
    for (int y = 0; y < out.height; ++y)
    {
        const auto* uRow = u.getLinePointer (y);
        const auto* mRow = m.getLinePointer (y);
        const auto* vRow = v.getLinePointer (y);
        auto* outRow = out.getLinePointer (y);

        for (int i = 0; i < rowBytes; ++i)
            outRow[i] = blendWithWeights (uRow[i], mRow[i], vRow[i], k);

        // alphaIndex is -1 for RGB pictures, so only ARGB rows have their alpha bytes overwritten.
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

namespace
{
// The vector blends below compute every colour byte with the same single-precision operations as
// blendWithWeights, in the same order: u, m and v converted exactly to floats, m * b and u * (1 - b)
// added, times (1 - a), plus v * a, each product and sum rounded on its own (SSE and AVX have
// separate multiply and add instructions, and no fused multiply-add is used or enabled). The float
// is then truncated toward zero (cvttps) and narrowed with saturation, which clamps to 0..255 as the
// scalar code does for any w of magnitude below 2^31; vectorWeightsFit keeps the weights where w
// stays far below that.
bool vectorWeightsFit (float smoothAmount, float toneAmount)
{
    // With both amounts in -2..2 every weight lies within -2..3, so |w| stays under (255 * 2 + 255
    // * 3) * 3 + 255 * 2 = 4335, far below 2^31, and truncation then saturation clamps exactly as
    // the scalar code does.
    return std::abs (smoothAmount) <= 2.0f && std::abs (toneAmount) <= 2.0f;
}

// Points at BitmapData objects on blendPicturesInto's stack; both threads read the same job and
// write disjoint row ranges.
struct RowJob
{
    const juce::Image::BitmapData* u;
    const juce::Image::BitmapData* m;
    const juce::Image::BitmapData* v;
    const juce::Image::BitmapData* out;
    int alphaIndex; // -1 for RGB
    BlendWeights k;
};

// Scalar blend of bytes from .. to - 1; the vector blenders use it for a row's leftover bytes and
// the scalar blender for whole rows.
inline void blendTail (const juce::uint8* u, const juce::uint8* m, const juce::uint8* v, juce::uint8* out, int from,
                       int to, const RowJob& job)
{
    for (int i = from; i < to; ++i)
        out[i] = blendWithWeights (u[i], m[i], v[i], job.k);
}

inline void makeOpaque (juce::uint8* out, int rowBytes, const RowJob& job)
{
    if (job.alphaIndex >= 0)
        for (int i = job.alphaIndex; i < rowBytes; i += job.out->pixelStride)
            out[i] = 255;
}

#if defined(__SSE2__)
// Sixteen bytes per step, widened to four groups of four 32-bit lanes; each lane goes through the
// same float operations as blendWithWeights.
void blendRowsSse2 (const RowJob& job, int firstRow, int endRow)
{
    const int rowBytes = job.out->width * job.out->pixelStride;
    const __m128 b = _mm_set1_ps (job.k.smooth), kb = _mm_set1_ps (job.k.keepSource);
    const __m128 a = _mm_set1_ps (job.k.tone), ka = _mm_set1_ps (job.k.keepSmoothMix);
    const __m128i zero = _mm_setzero_si128();
    // With four-byte ARGB pixels and i a multiple of 16, each 32-bit lane holds exactly one pixel,
    // so OR-ing 0xff at byte alphaIndex of every lane makes every alpha byte opaque; RGB gets an
    // all-zero mask.
    const __m128i alpha = job.alphaIndex >= 0 ? _mm_set1_epi32 ((int) (0xffu << (8 * job.alphaIndex))) : zero;

    const auto mix = [&] (__m128i u32, __m128i m32, __m128i v32)
    {
        const __m128 smoothMix = _mm_add_ps (_mm_mul_ps (_mm_cvtepi32_ps (m32), b), _mm_mul_ps (_mm_cvtepi32_ps (u32), kb));
        return _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (smoothMix, ka), _mm_mul_ps (_mm_cvtepi32_ps (v32), a)));
    };

    for (int y = firstRow; y < endRow; ++y)
    {
        const auto* u = job.u->getLinePointer (y);
        const auto* m = job.m->getLinePointer (y);
        const auto* v = job.v->getLinePointer (y);
        auto* out = job.out->getLinePointer (y);

        int i = 0;
        for (; i + 16 <= rowBytes; i += 16)
        {
            const __m128i u8 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (u + i));
            const __m128i m8 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (m + i));
            const __m128i v8 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (v + i));
            // Zero-unpacking widens bytes 0..7 and 8..15 to 16 bits; the 16-bit unpacks below then
            // give w0..w3 the bytes 0..3, 4..7, 8..11 and 12..15.
            const __m128i uLo = _mm_unpacklo_epi8 (u8, zero), uHi = _mm_unpackhi_epi8 (u8, zero);
            const __m128i mLo = _mm_unpacklo_epi8 (m8, zero), mHi = _mm_unpackhi_epi8 (m8, zero);
            const __m128i vLo = _mm_unpacklo_epi8 (v8, zero), vHi = _mm_unpackhi_epi8 (v8, zero);

            const __m128i w0 = mix (_mm_unpacklo_epi16 (uLo, zero), _mm_unpacklo_epi16 (mLo, zero), _mm_unpacklo_epi16 (vLo, zero));
            const __m128i w1 = mix (_mm_unpackhi_epi16 (uLo, zero), _mm_unpackhi_epi16 (mLo, zero), _mm_unpackhi_epi16 (vLo, zero));
            const __m128i w2 = mix (_mm_unpacklo_epi16 (uHi, zero), _mm_unpacklo_epi16 (mHi, zero), _mm_unpacklo_epi16 (vHi, zero));
            const __m128i w3 = mix (_mm_unpackhi_epi16 (uHi, zero), _mm_unpackhi_epi16 (mHi, zero), _mm_unpackhi_epi16 (vHi, zero));

            // packs_epi32 saturates to the 16-bit range and packus_epi16 to 0..255, so for example
            // -3 becomes 0 and 300 becomes 255, with bytes kept in their order.
            const __m128i bytes = _mm_packus_epi16 (_mm_packs_epi32 (w0, w1), _mm_packs_epi32 (w2, w3));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), _mm_or_si128 (bytes, alpha));
        }

        blendTail (u, m, v, out, i, rowBytes, job);
        // When the row ended exactly on a 16-byte step the mask has already set every alpha byte,
        // so the makeOpaque pass is skipped.
        if (i < rowBytes)
            makeOpaque (out, rowBytes, job); // only the tail's alpha bytes are not yet set
    }
}
#endif

#if defined(LUSTRA_BLEND_AVX2)
// Zero-extends eight bytes to 32-bit integers and converts them to floats, exactly, since every
// value is at most 255.
__attribute__ ((target ("avx2"))) inline __m256 loadEightAsFloats (const juce::uint8* p)
{
    return _mm256_cvtepi32_ps (_mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p))));
}

__attribute__ ((target ("avx2"))) void blendRowsAvx2 (const RowJob& job, int firstRow, int endRow)
{
    const int rowBytes = job.out->width * job.out->pixelStride;
    const __m256 b = _mm256_set1_ps (job.k.smooth), kb = _mm256_set1_ps (job.k.keepSource);
    const __m256 a = _mm256_set1_ps (job.k.tone), ka = _mm256_set1_ps (job.k.keepSmoothMix);
    const __m256i alpha = job.alphaIndex >= 0 ? _mm256_set1_epi32 ((int) (0xffu << (8 * job.alphaIndex)))
                                              : _mm256_setzero_si256();
    // After the lane-wise packs the eight 32-bit elements hold w0 to w3 low halves then w0 to w3
    // high halves; indices 0, 4, 1, 5, 2, 6, 3, 7 restore w0lo w0hi w1lo w1hi and so on.
    const __m256i order = _mm256_setr_epi32 (0, 4, 1, 5, 2, 6, 3, 7);

    for (int y = firstRow; y < endRow; ++y)
    {
        const auto* u = job.u->getLinePointer (y);
        const auto* m = job.m->getLinePointer (y);
        const auto* v = job.v->getLinePointer (y);
        auto* out = job.out->getLinePointer (y);

        int i = 0;
        // Thirty-two bytes per step, four groups of eight; 32 is a multiple of the four-byte ARGB
        // pixel, so the alpha mask stays aligned with the pixels.
        for (; i + 32 <= rowBytes; i += 32)
        {
            __m256i w[4];
            for (int g = 0; g < 4; ++g)
            {
                const __m256 smoothMix = _mm256_add_ps (_mm256_mul_ps (loadEightAsFloats (m + i + 8 * g), b),
                                                        _mm256_mul_ps (loadEightAsFloats (u + i + 8 * g), kb));
                w[g] = _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (smoothMix, ka), _mm256_mul_ps (loadEightAsFloats (v + i + 8 * g), a)));
            }
            // packs and packus work within 128-bit lanes; the permute puts the four groups back in order.
            const __m256i bytes = _mm256_permutevar8x32_epi32 (
                _mm256_packus_epi16 (_mm256_packs_epi32 (w[0], w[1]), _mm256_packs_epi32 (w[2], w[3])), order);
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + i), _mm256_or_si256 (bytes, alpha));
        }

        blendTail (u, m, v, out, i, rowBytes, job);
        if (i < rowBytes)
            makeOpaque (out, rowBytes, job);
    }
}
#endif

// Used where no vector path is compiled and whenever vectorWeightsFit rejects the amounts.
void blendRowsScalar (const RowJob& job, int firstRow, int endRow)
{
    const int rowBytes = job.out->width * job.out->pixelStride;
    for (int y = firstRow; y < endRow; ++y)
    {
        auto* out = job.out->getLinePointer (y);
        blendTail (job.u->getLinePointer (y), job.m->getLinePointer (y), job.v->getLinePointer (y), out, 0, rowBytes, job);
        makeOpaque (out, rowBytes, job);
    }
}

using RowBlender = void (*) (const RowJob&, int, int);

// Consulted once per process through the static at its call site; on builds without SSE2 the
// scalar blender is the only choice.
RowBlender fastestRowBlender()
{
#if defined(LUSTRA_BLEND_AVX2)
    if (__builtin_cpu_supports ("avx2"))
        return blendRowsAvx2;
#endif
#if defined(__SSE2__)
    return blendRowsSse2;
#else
    return blendRowsScalar;
#endif
}

// Below this many pixels a second thread costs more than it saves.
constexpr int minPixelsForTwoThreads = 1 << 17;

// A mismatch stops debug builds at the assertion; in release builds the blend is skipped and
// result keeps its old pixels.
bool canBlend (const juce::Image& source, const juce::Image& smoothed, const juce::Image& toned, const juce::Image& result)
{
    if (! samePictureShape (source, smoothed) || ! samePictureShape (source, toned) || ! samePictureShape (source, result))
    {
        jassertfalse;
        return false;
    }
    return true;
}
} // namespace

void blendPicturesInto (const juce::Image& source, const juce::Image& smoothed, const juce::Image& toned,
                        juce::Image& result, float smoothAmount, float toneAmount)
{
    if (! canBlend (source, smoothed, toned, result))
        return;

    // The pixel pointers in these BitmapData objects stay valid while they live, which covers the
    // helper thread until the join.
    const juce::Image::BitmapData u (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData m (smoothed, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData v (toned, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::readWrite);

    // Only the source's format is checked; canBlend has already required all four pictures to
    // share it.
    const bool hasAlpha = source.getFormat() == juce::Image::ARGB;
    const RowJob job { &u, &m, &v, &out, hasAlpha ? (int) juce::PixelARGB::indexA : -1,
                       weightsFor (smoothAmount, toneAmount) };
    static const RowBlender fastest = fastestRowBlender();
    // Amounts beyond ±2 go through the scalar code, whose clamping holds for any w.
    const RowBlender blender = vectorWeightsFit (smoothAmount, toneAmount) ? fastest : blendRowsScalar;

    const int height = out.height;
    // 1 << 17 is 131072 pixels: a 400 x 300 picture (120000) is blended on one thread, and a
    // single row cannot be split.
    if ((juce::int64) out.width * height < minPixelsForTwoThreads || height < 2)
    {
        blender (job, 0, height);
        return;
    }

    // Two halves, one on a second thread: the blend is bound by memory traffic, which one core
    // alone does not saturate.
    const int split = height / 2;
    // Example for height 3000: the helper takes rows 1500..2999 while this thread does 0..1499;
    // the lambda captures by reference, so the join must come before the locals go.
    std::thread helper ([&] { blender (job, split, height); });
    blender (job, 0, split);
    helper.join();
}

// Same shape checks and alpha handling as blendPicturesInto, but always one thread through
// blendRows.
void blendPicturesReference (const juce::Image& source, const juce::Image& smoothed, const juce::Image& toned,
                             juce::Image& result, float smoothAmount, float toneAmount)
{
    if (! canBlend (source, smoothed, toned, result))
        return;

    const juce::Image::BitmapData u (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData m (smoothed, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData v (toned, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::readWrite);

    const bool hasAlpha = source.getFormat() == juce::Image::ARGB;
    blendRows (u, m, v, out, hasAlpha ? (int) juce::PixelARGB::indexA : -1, weightsFor (smoothAmount, toneAmount));
}

// Example: 4000 x 3000 (landscape) gives x 3615, y 2700, 370 x 300; 3000 x 4000 gives x 2415, y
// 3600, 570 x 400. Square pictures take the portrait branch, and a narrow picture's negative width
// becomes 0.
juce::Rectangle<int> watermarkArea (int width, int height)
{
    const bool landscape = width > height;
    const int x = landscape ? (9 * width) / 10 + 15 : (4 * width) / 5 + 15;
    const int y = (9 * height) / 10;
    const int areaWidth = landscape ? width / 10 - 30 : width / 5 - 30;
    const int areaHeight = height / 10;
    return { x, y, std::max (0, areaWidth), std::max (0, areaHeight) };
}

namespace
{
void drawMarks (juce::Image& result, const CompositeSettings& settings, const juce::Path& watermarkPath,
                const std::vector<juce::Rectangle<int>>& faceRects)
{
    // Returns before a Graphics is made when there is nothing to draw.
    if (! settings.watermarkOn && ! (settings.locateFacesOn && ! faceRects.empty()))
        return;

    juce::Graphics g (result); // its initial fill is opaque black: the watermark's colour

    if (settings.watermarkOn)
    {
        const auto area = watermarkArea (result.getWidth(), result.getHeight()).toFloat();
        // Scales the path to fit the area keeping its proportions, centred in it.
        g.fillPath (watermarkPath, watermarkPath.getTransformToScaleToFit (area, true, juce::Justification::centred));
    }

    if (settings.locateFacesOn)
    {
        // Every box gets its own random colour, so repeated composites of the same picture differ
        // in these pixels only.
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
}
} // namespace

juce::Image compositePicture (const juce::Image& source, const juce::Image& smoothed, const juce::Image& toned,
                              const CompositeSettings& settings, const juce::Path& watermarkPath,
                              const std::vector<juce::Rectangle<int>>& faceRects)
{
    // Starts empty, so compositePictureInto can never reuse it and always writes into new pixels.
    juce::Image result;
    compositePictureInto (result, source, smoothed, toned, settings, watermarkPath, faceRects);
    return result;
}

// A reference count of 1 means only this juce::Image holds the pixels, so nobody else sees them
// change.
bool resultCanBeReused (const juce::Image& result, const juce::Image& source)
{
    return result.isValid() && source.isValid() && result.getWidth() == source.getWidth()
           && result.getHeight() == source.getHeight() && result.getFormat() == source.getFormat()
           && result.getReferenceCount() == 1;
}

void compositePictureInto (juce::Image& result, const juce::Image& source, const juce::Image& smoothed,
                           const juce::Image& toned, const CompositeSettings& settings,
                           const juce::Path& watermarkPath, const std::vector<juce::Rectangle<int>>& faceRects)
{
    // An invalid source clears result rather than leaving an old picture there.
    if (! source.isValid())
    {
        result = {};
        return;
    }

    // When smoothed or toned does not match the source, for example before those pictures exist,
    // the result is a plain copy of the source.
    const bool blendable = samePictureShape (source, smoothed) && samePictureShape (source, toned);

    // A result nobody else holds is overwritten in place: the blend writes every byte of every pixel.
    // Otherwise a new picture is made, so that a holder of the old one never sees it change.
    if (! resultCanBeReused (result, source))
        result = blendable ? newPictureLike (source) : copyPicture (source);
    else if (! blendable)
        result = copyPicture (source);

    if (blendable)
        blendPicturesInto (source, smoothed, toned, result, settings.smoothAmount, settings.toneAmount);

    // Marks are drawn on the blend or the copy alike.
    drawMarks (result, settings, watermarkPath, faceRects);
}

// Example: views hold result R1 and spare holds R0, which nobody else holds: the swap lets R0 be
// overwritten and spare keeps R1. If spare is also shared, spare takes R1, so result keeps a
// shared reference and compositePictureInto makes a new picture.
void recycleResultPixels (juce::Image& result, juce::Image& spare, const juce::Image& source)
{
    if (resultCanBeReused (result, source))
        return;

    if (resultCanBeReused (spare, source))
        std::swap (result, spare);
    else
        spare = result;
}

// With no source picture the previous result is left unchanged rather than cleared.
void compositeResult()
{
    if (workspace.sourceImage.isNull())
        return;

    recycleResultPixels (workspace.resultImage, workspace.spareResultImage, workspace.sourceImage);

    const CompositeSettings settings { workspace.smoothAmount, workspace.toneAmount, workspace.watermarkOn,
                                       workspace.locateFacesOn };
    compositePictureInto (workspace.resultImage, workspace.sourceImage, workspace.smoothedImage,
                          workspace.tonedImage, settings, workspace.watermarkPath, workspace.faceRects);
}
