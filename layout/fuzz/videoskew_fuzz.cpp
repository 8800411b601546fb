// Property bytes of a video component from anywhere: the skew reader must never crash or
// overflow, whatever tags and values the record holds.
#include "layout/videoskew.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tamb::LayoutRecord record;
    record.type = 15;
    record.props.assign(data, data + size);
    tamb::RecTags tags;
    record.decode(tags);
    (void)tamb::videoSkew(tags, true);
    (void)tamb::videoSkew(tags, false);
    return 0;
}
