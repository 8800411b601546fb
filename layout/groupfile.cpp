// Component group payloads. Every offset and length read from the file is checked in 64 bits
// against what remains, so a hostile picture header cannot point the record walk anywhere.
#include "layout/groupfile.h"

namespace tamb {

namespace {

std::uint32_t le32(const Bytes& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

void appendLe16(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

} // namespace

bool parseGroupPayload(const Bytes& payload, GroupPayload& out)
{
    out = GroupPayload{};
    if (payload.size() < kGroupHeaderSize)
        return false;
    out.left = static_cast<std::int32_t>(le32(payload, 0));
    out.top = static_cast<std::int32_t>(le32(payload, 4));
    out.right = static_cast<std::int32_t>(le32(payload, 8));
    out.bottom = static_cast<std::int32_t>(le32(payload, 12));
    // The picture's width (at 34 of the payload) and height (at 38; negative = top-down, and
    // INT_MIN must not overflow on negation) fix where the records begin.
    const std::uint64_t w = le32(payload, 34);
    const std::int64_t h = static_cast<std::int32_t>(le32(payload, 38));
    const std::uint64_t absH = static_cast<std::uint64_t>(h < 0 ? -h : h);
    const std::uint64_t size = payload.size();
    // w and |h| are below 2^32 each, so 4 * w * |h| fits in 64 bits only when checked.
    if (w != 0 && absH > (size / 4) / w)
        return true;
    const std::uint64_t offset = kGroupHeaderSize + 4 * w * absH;
    if (offset + 8 > size)
        return true;
    out.recordsOffset = offset;
    std::uint64_t at = offset;
    while (size - at >= 8) {
        const std::uint32_t type = le32(payload, static_cast<std::size_t>(at));
        const std::uint32_t length = le32(payload, static_cast<std::size_t>(at + 4));
        if (length < 8 || length > size - at)
            break;
        LayoutRecord r;
        r.type = type;
        r.props.assign(payload.begin() + static_cast<std::ptrdiff_t>(at + 8),
                       payload.begin() + static_cast<std::ptrdiff_t>(at + length));
        out.records.push_back(std::move(r));
        at += length;
    }
    return true;
}

Bytes groupRectBytes(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height)
{
    Bytes out;
    appendLe32(out, static_cast<std::uint32_t>(left));
    appendLe32(out, static_cast<std::uint32_t>(top));
    appendLe32(out, static_cast<std::uint32_t>(left) + static_cast<std::uint32_t>(width));
    appendLe32(out, static_cast<std::uint32_t>(top) + static_cast<std::uint32_t>(height));
    return out;
}

Bytes groupPictureHeader(std::int32_t width, std::int32_t height)
{
    Bytes out;
    const std::uint32_t pixels = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 4;
    out.push_back('B');
    out.push_back('M');
    appendLe32(out, pixels + 54);
    appendLe32(out, 0);
    appendLe32(out, 54);
    appendLe32(out, 40);
    appendLe32(out, static_cast<std::uint32_t>(width));
    appendLe32(out, static_cast<std::uint32_t>(-height));
    appendLe16(out, 1);
    appendLe16(out, 32);
    appendLe32(out, 0);
    appendLe32(out, pixels);
    for (int i = 0; i < 4; ++i)
        appendLe32(out, 0);
    return out;
}

void appendGroupRecord(Bytes& out, const LayoutRecord& record)
{
    appendLe32(out, record.type);
    appendLe32(out, static_cast<std::uint32_t>(record.props.size() + 8));
    out.insert(out.end(), record.props.begin(), record.props.end());
}

} // namespace tamb
