// Scratchpad files from anywhere: every record takes at least an index and a BMP header, so the
// walker gives no more records than the bytes could hold, and every picture it gives has pixels
// for its whole size.
#include "editors/reelband/reelband.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<toolreel::ScratchRecord> records = toolreel::readScratchRecords(data, size, nullptr);
    if (records.size() > size / 58)
        __builtin_trap();
    for (const toolreel::ScratchRecord& r : records)
        if (r.picture.pixels.size() !=
            static_cast<std::size_t>(r.picture.width) * static_cast<std::size_t>(r.picture.height))
            __builtin_trap();
    return 0;
}
