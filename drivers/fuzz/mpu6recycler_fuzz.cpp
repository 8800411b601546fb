// Any text as the ".rc" file of an MPU6 note recycler: a record is taken whole or not at all, and a
// record taken is written back in a form that reads as the same record.
#include <cstdint>
#include <string_view>

#include "drivers/fuzz/romimagesplit.h"
#include "drivers/tmpu6_20.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mpu6RecyclerRecord r;
    r.route = 9;
    const std::string before = r.format();
    const bool read = r.parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read) {
        romfuzz::check(r.format() == before);
        return 0;
    }
    romfuzz::check(r.notes.size() <= Mpu6RecyclerRecord::kMaxNotes);
    Mpu6RecyclerRecord again;
    romfuzz::check(again.parse(r.format()));
    romfuzz::check(again.format() == r.format());
    return 0;
}
