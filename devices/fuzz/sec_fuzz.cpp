// Clocks arbitrary bit streams into the SEC meter unit, with pauses, both clock inputs and the
// unit's counters and names attached: frames of any length and content, bad checksums and
// unknown commands must all end in defined states.
#include "base/statushooks.h"
#include "devices/sec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Z20Sec s;
    StatusHooks hooks;
    int calls = 0;
    hooks.meterCount = [&](int, int) { ++calls; };
    hooks.secShow = [&](int, int) { ++calls; };
    hooks.secEntry = [&](int) { ++calls; };
    std::array<int32_t, Z20Sec::kCounters> counters{};
    std::array<uint8_t, Z20Sec::kCounters * Z20Sec::kNameBytes> names{};
    s.hooks = &hooks;
    s.counters = counters.data();
    s.texts = names.data();
    s.timeout = 64;
    s.reset(0);
    int32_t now = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if ((b & 0xF0) == 0xF0) {
            now += (b & 0x0F) * 16; // a pause, sometimes past the timeout
            continue;
        }
        // Each other byte is clocked in whole, most significant bit first.
        for (int bit = 7; bit >= 0; --bit) {
            const int d = (b >> bit) & 1;
            if (i & 1) {
                s.dataIn = static_cast<uint8_t>(d);
                s.clockIn(1, ++now);
                s.clockIn(0, ++now);
            } else {
                s.receiveByte(d, 1, ++now);
                s.receiveByte(d, 0, ++now);
            }
            if (s.cmdLen > Z20Sec::kFrame || s.replyIndex > Z20Sec::kFrame) {
                std::abort();
            }
        }
    }
    return calls < 0;
}
