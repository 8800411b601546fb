#pragma once
// The two skews of an MPU4 video component: how far its top edge is shifted left and right, read
// from the record's type tags so that the renderer can keystone the board's 504-pixel frame.
#include "layout/rectags.h"

#include <cstdint>

namespace tamb {

// Left (type tags 2 and 5) or right (3 and 6) skew; the first tag of a pair is in units of the
// width in type tag 4 and is scaled to 504, the second is in pixels. The last tag present wins.
std::int32_t videoSkew(const RecTags& record, bool left);

// The same by axis: 0 the left skew, 1 the right.
inline std::int32_t videoExtent(const RecTags& record, int axis)
{
    return videoSkew(record, axis == 0);
}

} // namespace tamb
