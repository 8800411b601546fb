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
    // A rebuild derives in place when it can: it must give what a read of the written stream gives.
    {
        tamb::Layout rebuilt = layout;
        tamb::Layout read;
        const bool reads = tamb::parseZ20(rebuilt.encode(), read);
        rebuilt.rebuild();
        if (reads &&
            (rebuilt.records.size() != read.records.size() || rebuilt.tail != read.tail ||
             rebuilt.headerRaw != read.headerRaw || rebuilt.labels.size() != read.labels.size() ||
             rebuilt.lampDetails.size() != read.lampDetails.size() ||
             rebuilt.buttons.size() != read.buttons.size() || rebuilt.reels.size() != read.reels.size() ||
             rebuilt.discReels.size() != read.discReels.size() || rebuilt.headerIntMap != read.headerIntMap ||
             rebuilt.width != read.width || rebuilt.height != read.height ||
             !(rebuilt.backgroundPicture == read.backgroundPicture)))
            std::abort();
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
