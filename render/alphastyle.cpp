/*
 * Turns raw machine values into segment words for a whole display and works out where each
 * character position lies. The two halves are independent: cellRect() reads only the slot's layout
 * entry, while makeAlphaFrame() takes its font and bar style from that entry and the characters
 * from the caller.
 */
#include "render/alphastyle.h"

#include "render/core/alphasegments.h"

#include <algorithm>
#include <limits>

AlphaStyle::~AlphaStyle() = default;

namespace {

std::int32_t saturate(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

AlphaCellRect AlphaSlot::cellRect(int n) const
{
    const tamb::LayoutAlpha& e = entry;
    // A count of zero or less falls back to 16, which also keeps the divisions below from dividing
    // by zero.
    const std::int64_t c = e.count <= 0 ? 16 : e.count;
    AlphaCellRect r;
    r.h = e.height;
    if (e.style == 25) {
        const std::int64_t pitch = e.pitch;
        const std::int64_t x = e.reversed ? e.offset + n * pitch : e.offset + (c - 1) * pitch - n * pitch;
        r.x = saturate(x);
        r.w = e.pitch;
    } else {
        const std::int64_t m = e.reversed ? n : c - 1 - n;
        const std::int64_t x = m * e.width / c;
        r.x = saturate(x);
        // The width is the distance to the next cell's start, so rounding leaves no gaps: width
        // 100 over 3 cells gives 33, 33 and 34.
        r.w = saturate((m + 1) * e.width / c - x);
    }
    return r;
}

AlphaFrame makeAlphaFrame(const AlphaSlot& slot, const std::int32_t values[16], std::int32_t brightness)
{
    const tamb::LayoutAlpha& e = slot.entry;
    AlphaFrame f;
    f.count = e.count;
    f.brightness = brightness;
    int font = 1;
    bool split = true;
    if (e.style == 25) {
        split = e.sixteenSegment;
        if (e.font >= 0 && e.font <= 2)
            font = e.font;
    }
    auto word = [&](int code) {
        std::uint32_t w = alpha::fontWord(font, code);
        if (!split)
            w &= ~alpha::kSplitBars;
        else if (w & alpha::kSplitBars)
            w &= ~0x9u; // the whole top and bottom bars give way to their halves
        return w;
    };
    for (std::size_t i = 0; i < f.chars.size(); ++i) {
        const std::int32_t raw = values != nullptr ? values[i] : alpha::kBlankCode;
        std::uint32_t w = 0;
        // The tests run in priority order: a device word bypasses the font, then zero or a blank
        // bit wins over any character code. Otherwise 0x2E01 shows code 1 with the segments of "."
        // added.
        if (raw & alpha::kRawSegments) {
            w = alpha::remapDeviceWord(static_cast<std::uint32_t>(raw) & 0x7FFF);
        } else if (raw == 0 || (raw & alpha::kBlankBits)) {
            w = word(alpha::kBlankCode);
        } else {
            w = word(raw & 0x3F);
            const int second = (raw >> 8) & 0xFF;
            if (second == ',' || second == '.')
                w |= word(second);
        }
        f.chars[i] = {raw, static_cast<std::int32_t>(w)};
    }
    return f;
}
