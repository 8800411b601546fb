// Any sequence of bus and I2C accesses a SCORPION5 program may make: the board's map, its I/O
// registers, both video chips and their queue, the VFD lines and the I2C devices keep every index
// inside its array and every count in its range, whatever the addresses, widths and values say.
#include <cstdint>
#include <memory>

#include "base/machineglobals.h"
#include "drivers/fuzz/romimagesplit.h"
#include "drivers/tscorpion5.h"

namespace {

uint32_t bytesAt(const uint8_t* p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MachineGlobalsStore store(false);
    static MachineGlobals table = [] {
        MachineGlobals t;
        MachineGlobals::bindContext(t, store);
        return t;
    }();
    static auto d = [] {
        auto drv = std::make_unique<TSCORPION5_20>("", "", nullptr, table);
        drv->board.ygvSize = {64, 48, 48, 64};
        return drv;
    }();
    SCORPION5_20& b = d->board;
    d->hard_reset();
    // The chip selects as the board's programs place them: CS1-3 at their numbers' 16 MB.
    b.sim.csProgrammed = 1;
    b.sim.cs[0].mask = 0xFF000000;
    for (uint32_t cs = 1; cs <= 3; ++cs) {
        b.sim.cs[cs].base = cs << 24;
        b.sim.cs[cs].mask = 0xFF000000;
        b.sim.cs[cs].en = 1;
    }
    // Operations of nine bytes: what (kind and width), chip select, 24-bit offset, 32-bit value.
    for (size_t at = 0; at + 9 <= size; at += 9) {
        const uint8_t* op = data + at;
        const uint32_t cs = op[1] % 9;
        const uint32_t address = (cs << 24) + bytesAt(op + 2, 3);
        const uint32_t value = bytesAt(op + 5, 4);
        switch (op[0] % 10) {
        case 0: b.busReadData8(address, cs); break;
        case 1: b.busReadData16(address, cs); break;
        case 2: b.busReadData32(address, cs); break;
        case 3: b.busWrite8(address, static_cast<uint8_t>(value), cs); break;
        case 4: b.busWrite16(address, static_cast<uint16_t>(value), cs); break;
        case 5: b.busWrite32(address, value, cs); break;
        case 6:
            b.mbusWriteData(static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value));
            break;
        case 7: {
            uint8_t out = 0;
            b.mbusReadData(static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), out);
            break;
        }
        case 8: b.mbusStop(static_cast<uint8_t>(value >> 24), 0); break;
        default: b.clockDevices(value & 0xFFFF); break;
        }
        romfuzz::check(b.ram.size() == SCORPION5_20::kRamBytes);
        romfuzz::check(b.videoQueue.rd >= 0 && b.videoQueue.rd < Z20YgvVideoQueue::kSize);
        romfuzz::check(b.videoQueue.wr >= 0 && b.videoQueue.wr < Z20YgvVideoQueue::kSize);
        romfuzz::check(b.i2c.rgbCount <= Z20Scorpion5I2C::kRgbBytes);
        romfuzz::check(b.strobe >= 0 && b.strobe < 16);
        romfuzz::check(b.betcom.cursor >= 0 && b.betcom.cursor < 16);
        romfuzz::check(b.betcom.historyHead >= 0 && b.betcom.historyHead < Z20BetcomVfd::kHistory);
        romfuzz::check(b.rng.idx <= 8);
    }
    int chip = 0, w = 0, h = 0;
    const uint32_t* px = nullptr;
    while (b.takeFrame(chip, px, w, h))
        romfuzz::check(chip == 0 || chip == 1);
    return 0;
}
