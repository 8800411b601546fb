/*
 * Reads the width first, then walks the type tags once and returns a single skew in pixels, 0 when
 * no usable tag is present.
 */
#include "layout/videoskew.h"

#include <algorithm>
#include <limits>

namespace tamb {

std::int32_t videoSkew(const RecTags& record, bool left)
{
    const std::int64_t c = tagInt(record.typeTags, 4, 0);
    const int scaledTag = left ? 2 : 3;
    const int pixelTag = left ? 5 : 6;
    std::int32_t result = 0;
    for (const RecTagEntry& e : record.typeTags) {
        if (e.value.size() < 4)
            continue;
        const std::int64_t v = readLeI32(e.value.data());
        if (e.tag == pixelTag) {
            result = static_cast<std::int32_t>(v);
        } else if (e.tag == scaledTag && c != 0) {
            // In 64 bits: a stored value times 504 does not fit 32.
            const std::int64_t s = v * 504 / c;
            // With c at 1, a stored 10000000 scales to 5040000000, which is held at 2147483647
            // because the cast would lose bits.
            result = static_cast<std::int32_t>(std::clamp<std::int64_t>(
                s, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        }
    }
    return result;
}

} // namespace tamb
