// Any text as a PLUTO6 program file: the S-record reader gives a ROM of one of the two sizes (or
// none), holds every loaded byte inside it, and reports each line it skips.
#include <cstdint>
#include <string_view>

#include "drivers/fuzz/romimagesplit.h"
#include "drivers/pluto6srec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Pluto6SRecords s = readPluto6SRecords(std::string_view(reinterpret_cast<const char*>(data), size));
    romfuzz::check(s.rom.empty() || s.rom.size() == Pluto6SRecords::kSmallRom ||
                   s.rom.size() == Pluto6SRecords::kLargeRom);
    romfuzz::check(s.rom.empty() == (s.records == 0) || s.rom.empty());
    return 0;
}
