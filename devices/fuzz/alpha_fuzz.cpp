// Feeds both serial VFD models arbitrary byte and line streams, and loads arbitrary legacy state
// blocks into the first-generation record: nothing may crash or leave a cursor out of range.
#include "devices/alpha.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    alpha a;
    Z20AstraAlpha z;
    if (size >= static_cast<size_t>(alpha::kStateSize) && (data[0] & 1)) {
        const uint8_t* c = data;
        a.load(c);
    }
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        switch (b >> 6) {
        case 0:
            a.writeByte(static_cast<uint8_t>(b << 2));
            z.writeByte(static_cast<uint8_t>(b << 2));
            break;
        case 1:
            a.clockInVfd(b & 4, b & 2, b & 1);
            z.clockIn(b & 4, b & 2, b & 1);
            break;
        case 2:
            a.clockIn(b & 2, b & 1);
            z.resetArg = b & 8;
            if (b & 16) {
                z.commit(b & 4);
            }
            break;
        default:
            a.writeByte(b);
            z.writeByte(b);
            if (b == 0xFF) {
                a.setResetLine(0);
            }
            break;
        }
        if (a.ch_pos > 15 || z.cursor > 15 || a.clks > 7) {
            std::abort();
        }
    }
    for (int c = 0; c < alpha::kColumns; ++c) {
        a.dot(0, c);
        a.dot(1, c);
    }
    return 0;
}
