// Skews of an MPU4 video component from its type tags: scaled and pixel tags, their order, and
// values that do not fit.
#include "layout/videoskew.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Builds a tag whose value is four little-endian bytes, the length the scaled, width and pixel
// tags need in order to count.
tamb::RecTagEntry intTag(int tag, std::int32_t v)
{
    tamb::RecTagEntry e;
    e.tag = static_cast<std::uint8_t>(tag);
    tamb::appendLe32(e.value, static_cast<std::uint32_t>(v));
    return e;
}

} // namespace

TEST(VideoSkew, FromTypeTags)
{
    // Tags 2 and 5 give the left skew, 3 and 6 the right; tag 4 is the width that 2 and 3 are
    // scaled by.
    struct Case {
        const char* name;
        std::vector<tamb::RecTagEntry> tags;
        std::int32_t left, right;
    };
    // With width 252 the factor is 504 / 252 = 2, so 10 becomes 20 and -4 becomes -8. With width
    // 1000, 3 * 504 / 1000 = 1.512 is cut to 1. Results beyond 32 bits stop at INT_MAX or INT_MIN.
    const Case cases[] = {
        {"no type tags", {}, 0, 0},
        {"width only", {intTag(4, 252)}, 0, 0},
        {"scaled by 504 / width", {intTag(4, 252), intTag(2, 10), intTag(3, -4)}, 20, -8},
        {"scaled, truncating", {intTag(4, 1000), intTag(2, 3)}, 1, 0},
        {"pixel tags alone", {intTag(5, 7), intTag(6, 9)}, 7, 9},
        {"scaled tags need a width", {intTag(2, 10), intTag(3, 11)}, 0, 0},
        {"without width the pixel tag counts", {intTag(2, 10), intTag(5, 7)}, 7, 0},
        {"last tag wins: scaled", {intTag(4, 252), intTag(5, 7), intTag(2, 10)}, 20, 0},
        {"last tag wins: pixels", {intTag(4, 252), intTag(2, 10), intTag(5, 7)}, 7, 0},
        {"short value ignored", {intTag(4, 252), {2, {10}}, {5, {1, 2}}}, 0, 0},
        {"too large for 32 bits", {intTag(4, 1), intTag(2, INT_MAX), intTag(3, INT_MIN)}, INT_MAX, INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::RecTags rec;
        rec.type = 15;
        rec.typeTags = c.tags;
        EXPECT_EQ(tamb::videoSkew(rec, true), c.left);
        EXPECT_EQ(tamb::videoSkew(rec, false), c.right);
        // Extent 0 must agree with the left skew and extent 1 with the right.
        EXPECT_EQ(tamb::videoExtent(rec, 0), c.left);
        EXPECT_EQ(tamb::videoExtent(rec, 1), c.right);
    }
}
