/*
 * Works out which source pixels feed a destination pixel along one axis, and how strongly, in
 * integers that add up to 256. Both builders map the destination pixel's centre back to a source
 * position. buildKernelWeights then scans as far as kernelRadius reaches and rounds kernelValue at
 * each step, while linearWeights needs just the whole and fractional parts of the position.
 */
#include "render/core/resample.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979323846f;

float sinc(float t)
{
    if (t == 0.0f)
        return 1.0f;
    const float a = kPi * t;
    return std::sin(a) / a;
}

// Nearest integer, halves to the even neighbour (the default rounding mode).
std::int32_t roundEven(float v)
{
    return static_cast<std::int32_t>(std::nearbyint(v));
}

} // namespace

float kernelValue(int kernel, float x)
{
    const float a = std::fabs(x);
    switch (kernel) {
    // Half-open, so a position midway between two pixels picks one of them: at c = 2.5, pixel 2
    // has x = 0.5 and counts, pixel 3 has x = -0.5 and does not.
    case 0: return (x > -0.5f && x <= 0.5f) ? 1.0f : 0.0f;
    case 1:
    case 2:
        if (x >= -1.0f && x < 0.0f)
            return x + 1.0f;
        if (x >= 0.0f && x < 1.0f)
            return 1.0f - x;
        return 0.0f;
    case 3: return a < 1.0f ? (std::cos(kPi * x) + 1.0f) / 2.0f : 0.0f;
    case 4:
        if (a < 1.0f)
            return 0.5f * a * a * a - a * a + 2.0f / 3.0f;
        if (a < 2.0f) {
            const float t = 2.0f - a;
            return t * t * t / 6.0f;
        }
        return 0.0f;
    case 5: return a < 3.0f ? sinc(a) * sinc(a / 3.0f) : 0.0f;
    default:
        if (kernel < 0)
            return 0.0f;
        if (a < 1.0f)
            return (7.0f * a * a * a - 12.0f * a * a + 16.0f / 3.0f) / 6.0f;
        if (a < 2.0f)
            return (12.0f * a * a - 7.0f / 3.0f * a * a * a - 20.0f * a + 32.0f / 3.0f) / 6.0f;
        return 0.0f;
    }
}

int kernelRadius(int kernel)
{
    static constexpr int kRadius[] = {1, 1, 1, 1, 2, 3, 2};
    if (kernel < 0)
        return 1;
    return kRadius[std::min(kernel, 6)];
}

std::vector<WeightList> buildKernelWeights(int dstStart, int dstEnd, int clipStart, int clipEnd, int srcStart,
                                           int srcEnd, int kernel)
{
    std::vector<WeightList> out;
    if (srcStart == srcEnd || clipEnd <= clipStart)
        return out;
    const int n = clipEnd - clipStart;
    if (srcEnd - srcStart == 1) {
        out.assign(static_cast<std::size_t>(n), WeightList{{srcStart, 256}});
        return out;
    }
    const float scale =
        static_cast<float>(static_cast<double>(dstEnd - dstStart) / static_cast<double>(srcEnd - srcStart));
    // Has to precede the division below; an empty destination span yields a single list, whatever
    // the clip length.
    if (scale == 0.0f) {
        out.push_back(WeightList{{(srcStart + srcEnd) / 2, 256}});
        return out;
    }
    const float e = 1.0f / scale;
    const int r = kernelRadius(kernel);
    const bool shrinking = scale < 1.0f;
    const float reach = shrinking ? static_cast<float>(r) * e : static_cast<float>(r);
    out.resize(static_cast<std::size_t>(n));
    for (int idx = 0; idx < n; ++idx) {
        const double k = static_cast<double>(clipStart + idx) - dstStart;
        const float c = static_cast<float>((k + 0.5) * e + srcStart - 0.5);
        const long lo = static_cast<long>(std::floor(c - reach));
        const long hi = static_cast<long>(std::ceil(c + reach));
        WeightList& list = out[static_cast<std::size_t>(idx)];
        std::int32_t sum = 0;
        for (long i = lo; i <= hi; ++i) {
            const float d = c - static_cast<float>(i);
            // Shrinking widens the kernel by e, so its height drops by scale to keep the sum near
            // 256. Reducing 4 pixels to 2 with kernel 1 puts the first c at 0.5 and gives 32, 96,
            // 96, 32 for i = -1 to 2.
            const std::int32_t w = shrinking ? roundEven(kernelValue(kernel, d * scale) * 256.0f * scale)
                                             : roundEven(kernelValue(kernel, d) * 256.0f);
            if (w == 0)
                continue;
            // Neighbours beyond the range repeat the edge pixel, so an index may occur more than
            // once in a list.
            const long clamped = std::clamp<long>(i, srcStart, srcEnd - 1);
            list.push_back({static_cast<std::int32_t>(clamped), w});
            sum += w;
        }
        if (!list.empty()) {
            // Rounding can miss 256, which would brighten or darken flat areas; the middle entry
            // absorbs the difference.
            if (sum != 256)
                list[(list.size() - 1) / 2].weight -= sum - 256;
        } else if (shrinking) {
            // Strong reductions can round every weight to 0: the box at scale 1/1000 gives 0.256.
            list.push_back({static_cast<std::int32_t>(std::floor(c)), 256});
        }
    }
    return out;
}

std::vector<WeightEntry> linearWeights(int dstStart, int dstEnd, int clipStart, int clipEnd, int srcStart,
                                       int srcEnd, int srcSize)
{
    std::vector<WeightEntry> out;
    if (clipEnd <= clipStart || dstEnd == dstStart)
        return out;
    const int n = clipEnd - clipStart;
    const float scale =
        static_cast<float>(static_cast<double>(srcEnd - srcStart) / static_cast<double>(dstEnd - dstStart));
    const float last = static_cast<float>(srcSize - 1);
    out.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        float pos = static_cast<float>((static_cast<double>(clipStart + i - dstStart) + 0.5) *
                                           static_cast<double>(scale) +
                                       (srcStart - 0.5));
        if (pos < 0.0f)
            pos = 0.0f;
        else if (pos > last)
            pos = last;
        const float fl = std::floor(pos);
        // Stretching 2 pixels to 4 puts i = 1 at pos 0.25, so o = 64 and index 0 gets 192.
        const std::int32_t o = roundEven((pos - fl) * 256.0f);
        out[static_cast<std::size_t>(i)] = {static_cast<std::int32_t>(fl), 256 - o};
    }
    // An entry on the last source pixel would send its remainder to srcEnd, past the range. Naming
    // srcEnd - 2 with weight 0 instead gives all 256 to srcEnd - 1.
    for (int i = n - 1; i >= 0; --i) {
        WeightEntry& w = out[static_cast<std::size_t>(i)];
        if (w.index != srcEnd - 1)
            break;
        w.index = srcEnd - 2;
        w.weight = 0;
    }
    return out;
}
