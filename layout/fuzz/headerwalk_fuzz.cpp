// Header bytes from anywhere: the walk must stay inside them, end, and count no more tags than
// the bytes can hold.
#include "layout/headerwalk.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int seen = 0;
    const int counted = tamb::walkHeaderTags(data, size, [&](const tamb::HeaderTag& t) {
        ++seen;
        if (t.data < data || t.data + t.size > data + size)
            std::abort();
        volatile std::int32_t v = t.value(0) ^ t.value(4) ^ t.value(t.size);
        (void)v;
    });
    if (seen != counted || static_cast<size_t>(counted) > size / 8)
        std::abort();
    return 0;
}
