#include "pipeline/DomainTransformFilter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

#if defined(__linux__)
 #include <sys/mman.h>
#endif

// The recursive domain-transform filter (Gastal and Oliveira) as OpenCV 4.6 computes it, bit for bit:
// the picture scaled to floats by 1/255, one L1 edge distance over the three channels per direction,
// three iterations of a left-to-right then right-to-left recursion along every row and then along
// every column, and the rounded, saturated conversion back to bytes. Every pixel goes through the
// library's float operations in the library's order; only the order in which independent pixels
// are visited differs. The file is compiled without floating-point contraction so that no
// multiply-add is fused.
//
// Where the speed comes from: the library transposes the whole float picture twice per iteration,
// allocates several full-size matrices per pass and walks rows one value at a time. Here one float
// picture is filtered in place: rows four at a time, so that their independent recursions overlap;
// columns in wide strips, each strip row one contiguous run updated four pixels per SSE step; both
// shared between two threads. The edge distances are computed from the 8-bit source when needed,
// and a small memo returns the very same powf (a, d) for a distance seen before, which spares most
// of the calls on real pictures.

namespace
{
constexpr int iterationCount = 3;
constexpr int rowsPerGroup = 4;       // independent row recursions interleaved
constexpr int stripsPerWorker = 4;    // column strips of the vertical passes, for load balance
constexpr int minStripPixels = 64;
constexpr int minPixelsForThreads = 1 << 16;

// powf (base, d) remembered for recently seen d: the same inputs give the same float, so the memo
// cannot change a result. 0 marks an empty slot; d is always at least 1 here.
class PowerMemo
{
public:
    void reset (float newBase)
    {
        base = newBase;
        for (auto& slot : slots)
            slot.key = 0;
    }

    float operator() (float d)
    {
        std::uint32_t key;
        std::memcpy (&key, &d, sizeof key);
        auto& slot = slots[(key * 2654435761u) >> (32 - slotBits)];

        if (slot.key != key)
        {
            slot.key = key;
            // Called exactly as the library calls it: the float pow of libm, not a double one.
            slot.value = ::powf (base, d);
        }

        return slot.value;
    }

private:
    static constexpr int slotBits = 12;
    struct Slot
    {
        std::uint32_t key = 0;
        float value = 0.0f;
    };
    std::array<Slot, (1 << slotBits)> slots {};
    float base = 1.0f;
};

// Large float buffers sit on 2 MB pages where the system allows it. The column passes step from
// row to row, several small pages apart at phone-photo widths: with 4 kB pages nearly every step
// would miss the TLB, and the first touch of every 4 kB would fault.
struct FloatDeleter
{
    void operator() (float* p) const { std::free (p); }
};

using FloatBuffer = std::unique_ptr<float[], FloatDeleter>;

FloatBuffer allocateFloats (size_t count)
{
    constexpr size_t hugePage = size_t (2) << 20;
    constexpr size_t cacheLine = 64;
    const size_t wanted = std::max (count * sizeof (float), cacheLine);
    const size_t alignment = wanted >= hugePage ? hugePage : cacheLine;
    const size_t bytes = (wanted + alignment - 1) / alignment * alignment;

    auto* p = static_cast<float*> (std::aligned_alloc (alignment, bytes));
    if (p == nullptr)
        throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (alignment == hugePage)
        ::madvise (p, bytes, MADV_HUGEPAGE);   // only a hint: without it the pages stay small
#endif
    return FloatBuffer (p);
}

// Gives a newly created destination matrix the same large pages. Its bytes are written only in the
// last pass, a strip at a time, so with small pages that pass would also pay thousands of first-touch
// faults. Matrices allocated here are freed by it when their last reference goes.
class LargePageMatAllocator final : public cv::MatAllocator
{
public:
    cv::UMatData* allocate (int dims, const int* sizes, int type, void* data0, size_t* step,
                            cv::AccessFlag, cv::UMatUsageFlags) const override
    {
        size_t total = CV_ELEM_SIZE (type);
        for (int i = dims - 1; i >= 0; --i)
        {
            if (step != nullptr)
            {
                if (data0 != nullptr && step[i] != cv::Mat::AUTO_STEP)
                    total = std::max (total, step[i]);
                else
                    step[i] = total;
            }
            total *= (size_t) sizes[i];
        }

        auto* u = new cv::UMatData (this);
        u->size = total;
        if (data0 != nullptr)
        {
            u->data = u->origdata = static_cast<uchar*> (data0);
            u->flags |= cv::UMatData::USER_ALLOCATED;
        }
        else
        {
            u->data = u->origdata = reinterpret_cast<uchar*> (allocateFloats ((total + sizeof (float) - 1) / sizeof (float)).release());
        }
        return u;
    }

    bool allocate (cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override { return u != nullptr; }

    void deallocate (cv::UMatData* u) const override
    {
        if (u == nullptr)
            return;
        if ((u->flags & cv::UMatData::USER_ALLOCATED) == 0)
            std::free (u->origdata);
        delete u;
    }

    // Never destroyed: matrices made by it may outlive any static object.
    static cv::MatAllocator* instance()
    {
        static auto* allocator = new LargePageMatAllocator();
        return allocator;
    }
};

struct WorkerBuffers
{
    PowerMemo power;
    std::vector<float> rowWeights;    // rowsPerGroup rows of width weights
    FloatBuffer stripWeights;         // one strip's column weights, kept for its upward sweep
};

class Filter
{
public:
    Filter (const cv::Mat& source, cv::Mat& result, float sigmaS, float sigmaR)
        : src (source), dst (result), height (source.rows), width (source.cols),
          ratio (sigmaS / sigmaR), sigmaSpatial (sigmaS)
    {
        const auto scale = (float) (1.0 / 255.0);
        for (int v = 0; v < 256; ++v)
            scaled[(size_t) v] = (float) v * scale;

        const auto pixels = (size_t) height * (size_t) width;
        workerCount = pixels >= (size_t) minPixelsForThreads && std::thread::hardware_concurrency() > 1 ? 2 : 1;
        // Not value-initialised: every float is written from the source before it is read.
        values = allocateFloats (pixels * 3);
        const int strips = workerCount * stripsPerWorker;
        stripWidth = std::max (minStripPixels, (width + strips - 1) / strips);
        workers.resize ((size_t) workerCount);

        // A worker sweeps one strip down and back up before it takes the next, so it needs the weights
        // of one strip only, not of the whole picture: less new memory for the system to clear.
        for (auto& w : workers)
        {
            w.rowWeights.resize ((size_t) rowsPerGroup * (size_t) width);
            w.stripWeights = allocateFloats ((size_t) std::min (stripWidth, width) * (size_t) height);
        }
    }

    bool run (const std::function<bool()>& shouldStop)
    {
        const int rowGroups = (height + rowsPerGroup - 1) / rowsPerGroup;
        const int strips = (width + stripWidth - 1) / stripWidth;

        for (int iteration = 0; iteration < iterationCount; ++iteration)
        {
            // sigma_H of this iteration and the feedback coefficient, in the library's precisions.
            const auto sigmaH = (float) (sigmaSpatial * std::sqrt (3.0) * std::pow (2.0, (iterationCount - (iteration + 1)))
                                         / std::sqrt (std::pow (4.0, iterationCount) - 1));
            const auto a = (float) std::exp ((-1.0 * std::sqrt (2.0)) / sigmaH);
            const bool first = iteration == 0;
            const bool last = iteration == iterationCount - 1;

            for (auto& w : workers)
                w.power.reset (a);

            if (! share (rowGroups, shouldStop, [&] (int group, WorkerBuffers& buffers)
                         { filterRowGroup (group * rowsPerGroup, buffers, first); }))
                return false;

            // The memo stays valid for the columns: same coefficient a.
            if (! share (strips, shouldStop, [&] (int strip, WorkerBuffers& buffers)
                         { filterStrip (strip * stripWidth, buffers, last); }))
                return false;
        }

        return true;
    }

private:
    const cv::Mat& src;
    cv::Mat& dst;
    const int height, width;
    const float ratio;          // sigma_s / sigma_r in single precision, as the library forms it
    const float sigmaSpatial;
    std::array<float, 256> scaled {};
    FloatBuffer values;  // the picture as floats, three per pixel, rows packed
    std::vector<WorkerBuffers> workers;
    int workerCount = 1;
    int stripWidth = minStripPixels;

    float* valueRow (int y) { return values.get() + (size_t) y * (size_t) width * 3; }

    // The domain-transform derivative between two neighbouring pixels: 1 + sigma_s / sigma_r times
    // the sum of the three absolute channel differences, added in channel order from 0.
    float derivative (const std::uint8_t* p, const std::uint8_t* q) const
    {
        float sum = 0.0f;
        sum = sum + std::abs (scaled[q[0]] - scaled[p[0]]);
        sum = sum + std::abs (scaled[q[1]] - scaled[p[1]]);
        sum = sum + std::abs (scaled[q[2]] - scaled[p[2]]);
        const float term = ratio * sum;
        return 1.0f + term;
    }

    // Runs work (index, buffers) for every index below count on the worker threads, asking
    // shouldStop on this thread between items. Returns false when it was stopped.
    template <typename Work>
    bool share (int count, const std::function<bool()>& shouldStop, Work&& work)
    {
        std::atomic<int> next { 0 };
        std::atomic<bool> stopped { false };

        auto loop = [&] (WorkerBuffers& buffers, bool asks)
        {
            for (;;)
            {
                if (stopped.load (std::memory_order_relaxed))
                    return;

                if (asks && shouldStop && shouldStop())
                {
                    stopped = true;
                    return;
                }

                const int index = next.fetch_add (1);
                if (index >= count)
                    return;

                work (index, buffers);
            }
        };

        if (workerCount > 1 && count > 1)
        {
            std::thread helper ([&] { loop (workers[1], false); });
            loop (workers[0], true);
            helper.join();
        }
        else
        {
            loop (workers[0], true);
        }

        return ! stopped.load();
    }

    void filterRowGroup (int firstRow, WorkerBuffers& buffers, bool first)
    {
        const int count = std::min (rowsPerGroup, height - firstRow);
        float* rows[rowsPerGroup] {};
        const float* weights[rowsPerGroup] {};

        for (int g = 0; g < count; ++g)
        {
            const int y = firstRow + g;
            const auto* pixels = src.ptr<std::uint8_t> (y);
            float* row = valueRow (y);

            if (first)
                for (int x = 0; x < width * 3; ++x)
                    row[x] = scaled[pixels[x]];

            float* w = buffers.rowWeights.data() + (size_t) g * (size_t) width;
            for (int x = 1; x < width; ++x)
                w[x] = buffers.power (derivative (pixels + 3 * (x - 1), pixels + 3 * x));

            rows[g] = row;
            weights[g] = w;
        }

        switch (count)
        {
            case 4:  recurseRows<4> (rows, weights); break;
            case 3:  recurseRows<3> (rows, weights); break;
            case 2:  recurseRows<2> (rows, weights); break;
            default: recurseRows<1> (rows, weights); break;
        }
    }

    // value[x] += (value[x - 1] - value[x]) * w[x] left to right, then
    // value[x] += (value[x + 1] - value[x]) * w[x + 1] right to left, on Rows rows at once.
    template <int Rows>
    void recurseRows (float* const* rows, const float* const* weights) const
    {
        float carry[Rows][3];

        for (int g = 0; g < Rows; ++g)
            for (int c = 0; c < 3; ++c)
                carry[g][c] = rows[g][c];

        for (int x = 1; x < width; ++x)
            for (int g = 0; g < Rows; ++g)
            {
                const float w = weights[g][x];
                float* v = rows[g] + 3 * x;

                for (int c = 0; c < 3; ++c)
                {
                    const float updated = v[c] + (carry[g][c] - v[c]) * w;
                    v[c] = updated;
                    carry[g][c] = updated;
                }
            }

        for (int g = 0; g < Rows; ++g)
            for (int c = 0; c < 3; ++c)
                carry[g][c] = rows[g][3 * (width - 1) + c];

        for (int x = width - 2; x >= 0; --x)
            for (int g = 0; g < Rows; ++g)
            {
                const float w = weights[g][x + 1];
                float* v = rows[g] + 3 * x;

                for (int c = 0; c < 3; ++c)
                {
                    const float updated = v[c] + (carry[g][c] - v[c]) * w;
                    v[c] = updated;
                    carry[g][c] = updated;
                }
            }
    }

    // The same two sweeps down and up the columns firstColumn .. firstColumn + stripWidth - 1. Each
    // row of the strip is one long contiguous run of floats, so memory is read as streams and the
    // update is vectorised across columns.
    void filterStrip (int firstColumn, WorkerBuffers& buffers, bool last)
    {
        const int pixels = std::min (stripWidth, width - firstColumn);
        const size_t offset = (size_t) firstColumn * 3;

        for (int y = 1; y < height; ++y)
        {
            const auto* above = src.ptr<std::uint8_t> (y - 1) + offset;
            const auto* here = src.ptr<std::uint8_t> (y) + offset;
            float* w = buffers.stripWeights.get() + (size_t) y * (size_t) pixels;

            for (int x = 0; x < pixels; ++x)
                w[x] = buffers.power (derivative (above + 3 * x, here + 3 * x));

            blendTowards (valueRow (y) + offset, valueRow (y - 1) + offset, w, pixels);
        }

        if (last)
            storeBytes (valueRow (height - 1) + offset, dst.ptr<std::uint8_t> (height - 1) + offset, pixels * 3);

        for (int y = height - 2; y >= 0; --y)
        {
            blendTowards (valueRow (y) + offset, valueRow (y + 1) + offset,
                          buffers.stripWeights.get() + (size_t) (y + 1) * (size_t) pixels, pixels);

            // Row y is final once the last upward sweep has passed it.
            if (last)
                storeBytes (valueRow (y) + offset, dst.ptr<std::uint8_t> (y) + offset, pixels * 3);
        }
    }

    // value += (neighbour - value) * weight of its pixel, for the three channels of count pixels.
    static void blendTowards (float* __restrict value, const float* __restrict neighbour,
                              const float* __restrict weight, int count)
    {
        int x = 0;
#if defined(__SSE2__)
        // Written out so that it is vectorised whatever the optimisation level: four pixels, twelve
        // floats, with the same three single-precision operations per value as the scalar loop.
        const auto step = [] (float* v, const float* n, __m128 w)
        {
            const __m128 current = _mm_loadu_ps (v);
            const __m128 difference = _mm_sub_ps (_mm_loadu_ps (n), current);
            _mm_storeu_ps (v, _mm_add_ps (current, _mm_mul_ps (difference, w)));
        };

        for (; x + 4 <= count; x += 4)
        {
            const __m128 w = _mm_loadu_ps (weight + x);   // w0 w1 w2 w3
            float* v = value + 3 * x;
            const float* n = neighbour + 3 * x;
            step (v, n, _mm_shuffle_ps (w, w, _MM_SHUFFLE (1, 0, 0, 0)));       // w0 w0 w0 w1
            step (v + 4, n + 4, _mm_shuffle_ps (w, w, _MM_SHUFFLE (2, 2, 1, 1))); // w1 w1 w2 w2
            step (v + 8, n + 8, _mm_shuffle_ps (w, w, _MM_SHUFFLE (3, 3, 3, 2))); // w2 w3 w3 w3
        }
#endif
        for (; x < count; ++x)
            for (int c = 3 * x; c < 3 * x + 3; ++c)
                value[c] = value[c] + (neighbour[c] - value[c]) * weight[x];
    }

    // value * 255 rounded to nearest (ties to even) and saturated, as the library's final conversion.
    static void storeBytes (const float* in, std::uint8_t* out, int count)
    {
        int i = 0;
#if defined(__SSE2__)
        const __m128 scale = _mm_set1_ps (255.0f);
        for (; i + 16 <= count; i += 16)
        {
            const __m128i a = _mm_cvtps_epi32 (_mm_mul_ps (_mm_loadu_ps (in + i), scale));
            const __m128i b = _mm_cvtps_epi32 (_mm_mul_ps (_mm_loadu_ps (in + i + 4), scale));
            const __m128i c = _mm_cvtps_epi32 (_mm_mul_ps (_mm_loadu_ps (in + i + 8), scale));
            const __m128i d = _mm_cvtps_epi32 (_mm_mul_ps (_mm_loadu_ps (in + i + 12), scale));
            const __m128i bytes = _mm_packus_epi16 (_mm_packs_epi32 (a, b), _mm_packs_epi32 (c, d));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), bytes);
        }
#endif
        for (; i < count; ++i)
            out[i] = cv::saturate_cast<std::uint8_t> (in[i] * 255.0f);
    }
};
} // namespace

bool recursiveEdgePreservingFilter (const cv::Mat& src, cv::Mat& dst, float sigmaS, float sigmaR,
                                    const std::function<bool()>& shouldStop)
{
    CV_Assert (! src.empty() && src.type() == CV_8UC3);

    // Holds the source's pixels even if dst is src and create below replaces its buffer; when dst
    // keeps sharing them, the passes still never write a pixel that is read again afterwards.
    const cv::Mat source = src;
    if (dst.size() != source.size() || dst.type() != CV_8UC3)
    {
        dst.release();
        dst.allocator = LargePageMatAllocator::instance();
    }
    dst.create (source.size(), CV_8UC3);

    Filter filter (source, dst, sigmaS, sigmaR);
    return filter.run (shouldStop);
}

cv::MatAllocator* largePageMatAllocator()
{
    return LargePageMatAllocator::instance();
}

void createOnLargePages (cv::Mat& m, int rows, int cols, int type)
{
    if (m.dims == 2 && m.rows == rows && m.cols == cols && m.type() == type && m.data != nullptr)
        return;
    m.release();
    m.allocator = LargePageMatAllocator::instance();
    m.create (rows, cols, type);
}
