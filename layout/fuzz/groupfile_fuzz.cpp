// A group payload from anywhere: the reader stays inside the bytes, and what it takes out adds
// up to no more than the payload holds.
#include "layout/groupfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const tamb::Bytes payload(data, data + size);
    tamb::GroupPayload group;
    if (!tamb::parseGroupPayload(payload, group)) {
        if (size >= tamb::kGroupHeaderSize)
            std::abort();
        return 0;
    }
    std::uint64_t used = group.recordsOffset;
    for (const tamb::LayoutRecord& r : group.records)
        used += r.props.size() + 8;
    if (!group.records.empty() && used > size)
        std::abort();
    return 0;
}
