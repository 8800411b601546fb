#pragma once
// Weight tables of the separable resampling filters: for every destination pixel the source
// pixels that contribute and their weights in 1/256 units.
#include <cstdint>
#include <vector>

struct WeightEntry {
    std::int32_t index = 0;
    std::int32_t weight = 0;
    bool operator==(const WeightEntry&) const = default;
};
using WeightList = std::vector<WeightEntry>;

// Kernel value at distance x, single precision: 0 box, 1 and 2 linear, 3 cosine, 4 cubic
// B-spline, 5 three-lobe Lanczos, 6 and above Mitchell (B = C = 1/3).
float kernelValue(int kernel, float x);

// Reach of a kernel in source pixels at scale 1.
int kernelRadius(int kernel);

// One list per destination pixel of [clipStart, clipEnd); each non-empty list sums to 256.
std::vector<WeightList> buildKernelWeights(int dstStart, int dstEnd, int clipStart, int clipEnd, int srcStart,
                                           int srcEnd, int kernel);

// One entry per destination pixel of [clipStart, clipEnd): the weight belongs to `index`, the
// rest (256 - weight) to index + 1.
std::vector<WeightEntry> linearWeights(int dstStart, int dstEnd, int clipStart, int clipEnd, int srcStart,
                                       int srcEnd, int srcSize);

namespace gr32 {
inline std::vector<WeightList> buildWeights(int dstLo, int dstHi, int clipLo, int clipHi, int srcLo,
                                            int srcHi, int kind)
{
    return buildKernelWeights(dstLo, dstHi, clipLo, clipHi, srcLo, srcHi, kind);
}
inline float filterWeight(int kind, float x)
{
    return kernelValue(kind, x);
}
} // namespace gr32
