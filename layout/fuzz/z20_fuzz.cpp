// A z20 stream from anywhere must never crash the reader, and whatever it reads must write back
// byte for byte; every record it keeps must survive the edit path (decode, encode, rebuild).
#include "layout/layout.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tamb::Layout layout;
    tamb::parseZ20(data, size, layout);
    if (!layout.headerRaw.empty()) {
        const tamb::Bytes back = layout.encode();
        if (back.size() != size || (size && std::memcmp(back.data(), data, size) != 0))
            std::abort();
    }
    for (const auto& record : layout.records) {
        tamb::RecTags tags;
        if (record.decode(tags)) {
            // Tags that were read must always be accepted back.
            if (!tamb::encodeRecord(tags))
                std::abort();
        }
        tamb::ScreenHeader header;
        record.toScreenHeader(header);
    }
    std::vector<std::pair<std::uint32_t, tamb::Bytes>> entries;
    tamb::splitHeader(layout.headerRaw, entries);
    const std::size_t records = layout.records.size();
    layout.orderRecords();
    if (layout.records.size() != records)
        std::abort();
    layout.headerStrings(67);
    layout.setHeaderInt(1000, 1);
    layout.rebuild();
    if (layout.records.size() != records)
        std::abort();
    return 0;
}
