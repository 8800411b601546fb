/*
 * Builds the ladder from the top rung down: makeAwdsLadderComponents moves a running y coordinate
 * from rung 15 to rung 0 and appends lamp and digit records whose lamp numbers come from two start
 * tables. The two record builders fill in the tags, with intRange and int32Bytes turning lamp
 * numbers into tag bytes. Nothing is kept between calls, so the same x and y give the same
 * records.
 */
#include "ui/awdsladder.h"

#include <array>
#include <cstdint>

namespace awds {

namespace {

// First frame lamp and first digit-segment lamp of each rung, rung 0 first.
constexpr std::array<int, 16> kAwdsFrameStart = {1966, 1927, 1890, 1851, 1814, 1775, 1733, 1694,
                                                 1655, 1616, 1577, 1538, 1499, 1460, 1421, 1408};
// Four digits of eight lamps follow a rung's frame lamps: rung 14 has its frame at 1421 to 1427
// and its digits at 1428 to 1459. Rung 15 has no digits, so its -1 is not read.
constexpr std::array<int, 16> kAwdsDigitStart = {1973, 1934, 1895, 1858, 1819, 1782, 1740, 1701,
                                                 1662, 1623, 1584, 1545, 1506, 1467, 1428, -1};

tamb::RecTags awdsLamp(int lamp, int x, int y, int width, int height, std::uint32_t on, std::uint32_t off)
{
    tamb::RecTags t = tamb::RecTags::make(4, x, y, width, height, 0);
    tamb::setScalarTag(t.base, t.type, 28, true, 1);
    tamb::setTagInt(t.base, 56, 4);
    // Tag 56 matches the number of int32 entries in tag 57, so the two must change together.
    tamb::setTag(t.base, 57, int32Bytes({lamp, -2, -2, -2}));
    for (int tag : {4, 5, 21, 22})
        tamb::setTagInt(t.typeTags, tag, static_cast<std::int32_t>(on));
    tamb::setTagInt(t.typeTags, 6, static_cast<std::int32_t>(off));
    return t;
}

tamb::RecTags awdsDigit(int firstLamp, int x, int y, int width, int height, std::uint32_t on,
                        std::uint32_t off)
{
    tamb::RecTags t = tamb::RecTags::make(14, x, y, width, height, 63);
    tamb::setScalarTag(t.base, t.type, 28, true, 1);
    tamb::setTagInt(t.base, 56, 8);
    tamb::setTag(t.base, 57, int32Bytes(intRange(firstLamp, firstLamp + 7)));
    tamb::setTagInt(t.typeTags, 1, width / 10);
    tamb::setTagInt(t.typeTags, 2, 1);
    tamb::setTagInt(t.typeTags, 3, 8);
    tamb::setTagInt(t.typeTags, 4, 6);
    tamb::setTagInt(t.typeTags, 5, static_cast<std::int32_t>(0xFF000000u));
    tamb::setTagInt(t.typeTags, 6, static_cast<std::int32_t>(on));
    tamb::setTagInt(t.typeTags, 7, static_cast<std::int32_t>(off));
    tamb::setScalarTag(t.typeTags, t.type, 11, false, 1);
    return t;
}

} // namespace

std::vector<int> intRange(int a, int b)
{
    std::vector<int> out;
    for (int v = a; v <= b; ++v)
        out.push_back(v);
    return out;
}

tamb::Bytes int32Bytes(const std::vector<int>& values)
{
    tamb::Bytes out;
    for (int v : values)
        tamb::appendLe32(out, static_cast<std::uint32_t>(v));
    return out;
}

std::vector<tamb::RecTags> makeAwdsLadderComponents(int x, int y)
{
    constexpr std::uint32_t kBarOn = 0xFFFFFFFFu, kBarOff = 0xFF383838u;
    std::vector<tamb::RecTags> out;
    int top = y;
    for (int n = 15; n >= 0; --n) {
        const auto rung = static_cast<std::size_t>(n);
        const bool tall = n >= 6 && n <= 14;
        const int width = n >= 6 ? 176 : 152;
        const int height = tall ? 48 : 36;
        // Rungs 176 wide start 24 to the left of x and rungs 152 wide start at x, so that both end
        // at x + 152.
        const int x0 = x - width + 152;
        const int pitch = (width - 8) / 3;
        const std::uint32_t on = n >= 8 ? 0xFFFF2A14u : 0xFF2CFF4Cu;
        const std::uint32_t off = n >= 8 ? 0xFF2C0A08u : 0xFF0A2C12u;
        const int start = kAwdsFrameStart[rung];
        // The list runs clockwise from the lower left: k lamps up the left side, three along the
        // top, k down the right side, then the bottom lamps, if there are some, from right to
        // left. Rungs 2 and 4 have five lamps, which makes k 1 and a side a single bar; the others
        // have k = 2.
        std::vector<int> frame = intRange(start, start + ((n == 2 || n == 4) ? 5 : 7) - 1);
        // The bottom lamps are numbered from left to right, so they go in descending to keep the
        // list clockwise.
        if (n == 6)
            frame.insert(frame.end(), {1774, 1773, 1772});
        if (n == 0)
            frame.insert(frame.end(), {2007, 2006, 2005});
        const std::size_t k = frame.size() == 5 ? 1 : 2;
        for (std::size_t i = 0; i < 3; ++i)
            out.push_back(awdsLamp(frame[k + i], x0 + pitch * static_cast<int>(i) + 5, top, pitch - 2, 4,
                                   kBarOn, kBarOff));
        top += 4;
        const int side = height / static_cast<int>(k);
        for (std::size_t i = 0; i < k; ++i)
            out.push_back(awdsLamp(frame[i], x0, top + height - side * static_cast<int>(i + 1) + 1, 4,
                                   side - 2, kBarOn, kBarOff));
        for (std::size_t i = 0; i < k; ++i)
            out.push_back(awdsLamp(frame[k + 3 + i], x0 + width - 4, top + side * static_cast<int>(i) + 1, 4,
                                   side - 2, kBarOn, kBarOff));
        if (n == 15) {
            for (int j = 0; j < 6; ++j)
                out.push_back(
                    awdsLamp(1415 + j, x0 + 10 + 22 * j, top + 10, 16, 16, 0xFFFFF4C8u, 0xFF303028u));
        } else {
            int left = x0 + 8;
            for (int j = 0; j < 4; ++j) {
                const bool large = j < 2 && tall;
                // The digits fill the rung less 8 at either end: 46 + 46 + 34 + 34 = 160 of 176,
                // or 4 * 34 = 136 of 152.
                const int w = large ? 46 : 34, h = large ? 42 : 30;
                out.push_back(awdsDigit(kAwdsDigitStart[rung] + 8 * j, left, top + 3, w, h, on, off));
                left += w;
            }
        }
        top += height;
        if (n == 6 || n == 0) {
            for (std::size_t i = 0; i < 3; ++i) {
                tamb::RecTags bar =
                    awdsLamp(frame[2 * k + 3 + i], x0 + width - pitch * static_cast<int>(i + 1) - 3, top,
                             pitch - 2, 4, kBarOn, kBarOff);
                tamb::setScalarTag(bar.base, bar.type, 59, true, 0);
                out.push_back(bar);
            }
            top += 12;
        }
    }
    return out;
}

} // namespace awds
