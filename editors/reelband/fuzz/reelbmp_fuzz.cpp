// Band pictures and reel records from anywhere: the BMP walker never claims more bytes than it
// was given, and the record reader gives only reels of numbers 0 to 9 with a band of some area.
#include "editors/reelband/reelband.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Img32 picture;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t used = toolreel::decodeBmp(data + at, size - at, picture, nullptr);
        if (used == 0)
            break;
        if (used > size - at)
            __builtin_trap();
        at += used;
    }
    // The same bytes as the property bytes of a record of each band type.
    tamb::Bytes bytes(size);
    if (size)
        std::memcpy(bytes.data(), data, size);
    const tamb::SharedBytes props(std::move(bytes));
    std::vector<tamb::LayoutRecord> records;
    for (int type : {toolreel::kReelType, toolreel::kBandReelType, toolreel::kFlipReelType}) {
        tamb::LayoutRecord r;
        r.type = static_cast<std::uint32_t>(type);
        r.props = props;
        records.push_back(r);
    }
    for (const toolreel::ReelRecord& e : toolreel::readReelRecords(records)) {
        if (e.reelNumber < 0 || e.reelNumber > 9 || e.symbolCount < 1 || e.band.isEmpty() ||
            e.band.pixels.size() !=
                static_cast<std::size_t>(e.band.width) * static_cast<std::size_t>(e.band.height))
            __builtin_trap();
    }
    return 0;
}
