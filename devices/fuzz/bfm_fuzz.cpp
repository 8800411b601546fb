// Feeds the BFM alphanumeric and dot-matrix display models arbitrary byte streams, with flash
// steps of any length mixed in: every byte value in every state must have a defined result.
#include "devices/bfmalpha.h"
#include "devices/bfmdotvfd.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto dot = std::make_unique<Z20BfmDotVfd>();
    Z20BfmAlpha z;
    BFMalpha r;
    const int32_t clock = size ? data[0] : 0;
    dot->reset(clock);
    z.reset(clock);
    z.setResetLine(1, 0);
    r.setResetLine(1);
    for (size_t i = 1; i < size; ++i) {
        const uint8_t b = data[i];
        if (b == 0x7F && i + 1 < size) {
            // An escape: the next byte picks a timing or line action.
            const uint8_t op = data[++i];
            z.flashTick(static_cast<int32_t>(op) * 1000);
            dot->flashTick(op & 0x80 ? INT32_MAX : op);
            r.flashTick();
            if (op == 0) {
                z.setResetLine(0, 1);
                z.setResetLine(1, 1);
                r.setResetLine(0);
                r.setResetLine(1);
            }
            if (op == 1) {
                dot->drainRing([](const Z20BfmDotVfd::RingEntry&) {});
            }
            continue;
        }
        dot->write(b);
        z.writeData(b);
        r.writeByte(b);
        if (z.cursor > 15 || z.last > 15 || dot->cursor > 15 || dot->ringW < 0 ||
            dot->ringW >= Z20BfmDotVfd::kRing) {
            std::abort();
        }
    }
    return 0;
}
