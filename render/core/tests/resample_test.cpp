// Weight tables of the resampling filters, worked by hand from the kernel formulas.
#include "render/core/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

int sum(const WeightList& l)
{
    return std::accumulate(l.begin(), l.end(), 0, [](int s, const WeightEntry& e) { return s + e.weight; });
}

TEST(Kernels, RadiiAndValues)
{
    const int radii[] = {1, 1, 1, 1, 2, 3, 2};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(kernelRadius(k), radii[k]) << "kernel " << k;

    struct Case {
        int kernel;
        float x;
        float value;
    };
    const Case cases[] = {
        {0, 0.5f, 1.0f},     {0, -0.5f, 0.0f},     {0, 0.51f, 0.0f},    {1, -1.0f, 0.0f},
        {1, -0.25f, 0.75f},  {2, 0.25f, 0.75f},    {1, 1.0f, 0.0f},     {3, 0.0f, 1.0f},
        {3, 0.5f, 0.5f},     {3, 1.0f, 0.0f},      {4, 0.0f, 2.0f / 3}, {4, 1.0f, 1.0f / 6},
        {4, 2.0f, 0.0f},     {5, 0.0f, 1.0f},      {5, 1.0f, 0.0f},     {5, 3.0f, 0.0f},
        {6, 0.0f, 8.0f / 9}, {6, 1.0f, 1.0f / 18}, {6, 2.0f, 0.0f},     {9, 1.0f, 1.0f / 18},
        {-1, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(kernelValue(c.kernel, c.x), c.value, 1e-6) << "kernel " << c.kernel << " at " << c.x;
    // The Lanczos and Mitchell kernels dip below zero near their edges.
    EXPECT_LT(kernelValue(5, 1.5f), 0.0f);
    EXPECT_LT(kernelValue(6, 1.5f), 0.0f);
}

TEST(KernelWeights, OnePixelSourceAndEmptyRanges)
{
    const auto one = buildKernelWeights(0, 4, 0, 4, 5, 6, 3);
    ASSERT_EQ(one.size(), 4u);
    for (const auto& l : one)
        EXPECT_EQ(l, (WeightList{{5, 256}}));
    EXPECT_TRUE(buildKernelWeights(0, 4, 0, 4, 3, 3, 2).empty());
    EXPECT_TRUE(buildKernelWeights(0, 4, 2, 2, 0, 3, 2).empty());
    EXPECT_TRUE(buildKernelWeights(0, 4, 3, 1, 0, 3, 2).empty());
    // A destination of no width over a 4-pixel source: one list on the middle pixel.
    EXPECT_EQ(buildKernelWeights(0, 0, 0, 1, 0, 4, 2), (std::vector<WeightList>{{{2, 256}}}));
}

TEST(KernelWeights, LinearEnlargeTwoToFour)
{
    // Centres -0.25, 0.25, 0.75, 1.25; positions before and after the source fold onto its edges.
    const std::vector<WeightList> want = {
        {{0, 64}, {0, 192}},
        {{0, 192}, {1, 64}},
        {{0, 64}, {1, 192}},
        {{1, 192}, {1, 64}},
    };
    EXPECT_EQ(buildKernelWeights(0, 4, 0, 4, 0, 2, 1), want);
    // A clip picks the same lists out of the whole extent.
    EXPECT_EQ(buildKernelWeights(0, 4, 2, 4, 0, 2, 2), (std::vector<WeightList>{want[2], want[3]}));
}

TEST(KernelWeights, EnlargeWithWiderKernels)
{
    struct Case {
        const char* name;
        int kernel;
        std::vector<WeightList> want;
    };
    // Cosine at distances 0.25 / 0.75: 0.8536 * 256 = 218.5 rounds to 219, 0.1464 * 256 = 37.49
    // to 37. The spline's 1 + 81 + 157 + 18 = 257
    // sheds the excess at entry (4 - 1) / 2; the Mitchell and Lanczos lists carry negative lobes.
    const Case cases[] = {
        {"cosine", 3, {{{0, 37}, {0, 219}}, {{0, 219}, {1, 37}}, {{0, 37}, {1, 219}}, {{1, 219}, {1, 37}}}},
        {"spline",
         4,
         {{{0, 1}, {0, 80}, {0, 157}, {1, 18}},
          {{0, 18}, {0, 156}, {1, 81}, {1, 1}},
          {{0, 1}, {0, 80}, {1, 157}, {1, 18}},
          {{0, 18}, {1, 156}, {1, 81}, {1, 1}}}},
        {"mitchell",
         6,
         {{{0, -4}, {0, 66}, {0, 200}, {1, -6}},
          {{0, -6}, {0, 200}, {1, 66}, {1, -4}},
          {{0, -4}, {0, 66}, {1, 200}, {1, -6}},
          {{0, -6}, {1, 200}, {1, 66}, {1, -4}}}},
        {"lanczos",
         5,
         {{{0, 2}, {0, -17}, {0, 69}, {0, 228}, {1, -34}, {1, 8}},
          {{0, 8}, {0, -34}, {0, 228}, {1, 69}, {1, -17}, {1, 2}},
          {{0, 2}, {0, -17}, {0, 69}, {1, 228}, {1, -34}, {1, 8}},
          {{0, 8}, {0, -34}, {1, 228}, {1, 69}, {1, -17}, {1, 2}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = buildKernelWeights(0, 4, 0, 4, 0, 2, c.kernel);
        EXPECT_EQ(got, c.want);
        for (const auto& l : got)
            EXPECT_EQ(sum(l), 256);
    }
}

TEST(KernelWeights, BoxShrinkTenToOne)
{
    // Ten entries of round(25.6) = 26 sum to 260; entry (10 - 1) / 2 = 4 carries the -4.
    const auto got = buildKernelWeights(0, 1, 0, 1, 0, 10, 0);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(got[0][i].index, i);
        EXPECT_EQ(got[0][i].weight, i == 4 ? 22 : 26);
    }
}

TEST(KernelWeights, RoundingHalvesToEven)
{
    // Shrinking 4 to 1 with the box kernel: each weight is 256 * 0.25 = 64 exactly. Shrinking 8 to 1
    // gives 32 each. Shrinking 512 to 1 gives 0.5 per pixel, which rounds to 0 (even), so the
    // list stays empty and falls back to the pixel under the centre.
    EXPECT_EQ(buildKernelWeights(0, 1, 0, 1, 0, 4, 0)[0], (WeightList{{0, 64}, {1, 64}, {2, 64}, {3, 64}}));
    EXPECT_EQ(buildKernelWeights(0, 1, 0, 1, 0, 512, 0)[0], (WeightList{{255, 256}}));
    // 2.5 rounds to 2 and 3.5 to 4: shrinking 1024 to 10 with the box kernel gives each list
    // weights of 256 * 10 / 1024 = 2.5 -> 2, sum 102 or so, corrected on the middle entry.
    const auto l = buildKernelWeights(0, 10, 0, 1, 0, 1024, 0)[0];
    for (std::size_t i = 0; i < l.size(); ++i)
        if (i != (l.size() - 1) / 2)
            EXPECT_EQ(l[i].weight, 2);
    EXPECT_EQ(sum(l), 256);
    EXPECT_EQ(std::nearbyint(2.5f), 2.0f);
    EXPECT_EQ(std::nearbyint(3.5f), 4.0f);
}

TEST(LinearWeights, EnlargeTwoToFour)
{
    EXPECT_EQ(linearWeights(0, 4, 0, 4, 0, 2, 2),
              (std::vector<WeightEntry>{{0, 256}, {0, 192}, {0, 64}, {0, 0}}));
    // Inside a larger source only the image edges clamp: the first position 1.75 reaches into
    // column 1, and the range's last column moves onto the one before it with weight 0.
    EXPECT_EQ(linearWeights(0, 4, 0, 4, 2, 4, 10),
              (std::vector<WeightEntry>{{1, 64}, {2, 192}, {2, 64}, {2, 0}}));
}

} // namespace
