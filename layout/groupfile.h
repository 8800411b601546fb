#pragma once
// The payload of a component group file (".grp"): the group's bounding rectangle, a 32-bit
// top-down picture of it and the component records. The container around it is container.h's.
#include "layout/rectags.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamb {

// Payloads shorter than this hold no group: the rectangle and a picture header.
constexpr std::size_t kGroupHeaderSize = 70;

struct GroupPayload {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Where the records start, from the picture's own width and height fields; 0 when the
    // picture claims more bytes than the payload holds.
    std::uint64_t recordsOffset = 0;
    // Records with their run-time fields zero, in file order.
    std::vector<LayoutRecord> records;
};

// False for a payload shorter than kGroupHeaderSize. The walk ends at a length word below 8 or
// a record running past the end; the records before it are kept.
bool parseGroupPayload(const Bytes& payload, GroupPayload& out);

// left, top, left + width, top + height as int32 little-endian.
Bytes groupRectBytes(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
// The BMP header of a width x height top-down 32-bit picture (54 bytes).
Bytes groupPictureHeader(std::int32_t width, std::int32_t height);
// u32 type, u32 length (properties + 8), the property bytes.
void appendGroupRecord(Bytes& out, const LayoutRecord& record);

} // namespace tamb
