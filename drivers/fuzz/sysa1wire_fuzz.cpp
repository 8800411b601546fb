// Any bytes the ASTRASYSA1 program may write to its FPGA, its dot-matrix display and its datapak
// port, in any order: every index stays inside its buffer and ring, whatever the command bytes,
// counts, offsets and frame lengths say.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/machineglobals.h"
#include "drivers/fuzz/romimagesplit.h"
#include "drivers/tsysa1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MachineGlobalsStore store(false);
    static MachineGlobals table = [] {
        MachineGlobals t;
        MachineGlobals::bindContext(t, store);
        return t;
    }();
    static std::vector<std::string> roms;
    static auto d = std::make_unique<TSYSA1>("", "", &roms, table);
    d->hard_reset();
    SYSA1& b = d->board;
    // Three bytes an operation: what, and two operands.
    for (size_t at = 0; at + 3 <= size; at += 3) {
        const uint8_t op = data[at], x = data[at + 1], y = data[at + 2];
        switch (op % 8) {
        case 0: d->datapakByte(x); break;
        case 1:
            d->dotAlpha.enabled = 1;
            d->dotAlpha.command(x);
            d->dotAlpha.command(y);
            break;
        case 2: b.fpgaWrite8(x & 0x3F, y); break;
        case 3: b.fpgaWrite16(0x80 | x, static_cast<uint16_t>(x << 8 | y)); break;
        case 4: b.fpgaWrite32(x & 0x3F, static_cast<uint32_t>(x) << 24 | y); break;
        case 5: b.fpgaRead8(x & 0x3F); break;
        case 6: d->fpgaVariant = x & 1; break;
        default: d->muxLamps = x & 1; break;
        }
    }
    const Z20AstraDotAlpha& dot = d->dotAlpha;
    romfuzz::check(dot.cursor >= 0 && dot.cursor < 16);
    romfuzz::check(dot.ringW >= 0 && dot.ringW < Z20AstraDotAlpha::kRing);
    romfuzz::check(d->mxW >= 0 && d->mxW < static_cast<int32_t>(d->mxRing.size()));
    romfuzz::check(d->strobeIdx >= -1 && d->strobeIdx <= 4);
    romfuzz::check(d->datapak.count <= d->datapak.buf.size());
    return 0;
}
