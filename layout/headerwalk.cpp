/*
 * Steps once through a caller's buffer without copying it, handing plain tags to a callback as
 * pointers into those bytes, so a HeaderTag is usable only while the buffer lives.
 */
#include "layout/headerwalk.h"

namespace tamb {

namespace {

// Reads four bytes unchecked; the caller must have made sure they are there.
std::int32_t le32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr std::int32_t kEndMarker = -1;

} // namespace

std::int32_t HeaderTag::value(std::size_t offset) const
{
    // Missing bytes add nothing: data of 0x34 0x12 gives 0x1234 at offset 0 and 0x12 at offset 1.
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(byte(offset + i)) << (8 * i);
    return static_cast<std::int32_t>(v);
}

int walkHeaderTags(const std::uint8_t* bytes, std::size_t size,
                   const std::function<void(const HeaderTag&)>& visit)
{
    const std::uint64_t n = size;
    std::uint64_t pos = 0;
    int counted = 0;
    // Each advance is checked beforehand, so pos never passes n and n - pos cannot wrap.
    while (n - pos >= 8) {
        const std::int32_t tag = le32(bytes + pos);
        if (tag == 67 || tag == 68 || tag == 69) {
            // No overall length follows a block tag; the next word is already the first block's
            // length.
            pos += 4;
            const int blocks = tag == 69 ? 4 : 8;
            for (int i = 0; i < blocks; ++i) {
                if (n - pos < 4)
                    return counted;
                const std::int32_t len = le32(bytes + pos);
                pos += 4;
                // A negative length or one past the end would read outside the bytes or loop.
                if (len < 0 || static_cast<std::uint64_t>(len) > n - pos)
                    return counted;
                pos += static_cast<std::uint64_t>(len);
            }
            continue;
        }
        const std::int32_t len = le32(bytes + pos + 4);
        if (tag == kEndMarker || len < 0 || static_cast<std::uint64_t>(len) > n - pos - 8)
            return counted;
        ++counted;
        if (visit)
            visit(HeaderTag{tag, bytes + pos + 8, static_cast<std::size_t>(len)});
        // Even an empty tag moves on by 8, so the loop ends.
        pos += 8 + static_cast<std::uint64_t>(len);
    }
    return counted;
}

} // namespace tamb
