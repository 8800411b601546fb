// Any sequence of program accesses to the PLUTO6 FPGA window and the card, under every
// bitstream, with the serial devices on ports of the input's choosing: reads and writes stay
// inside the register file, the lamp and LED records and the reels, the card's buffer position
// stays inside its sector and no serial queue grows past its cap.
#include <cstdint>
#include <memory>

#include "base/machineglobals.h"
#include "drivers/fuzz/romimagesplit.h"
#include "drivers/tpluto6.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MachineGlobalsStore store(false);
    static MachineGlobals table = [] {
        MachineGlobals t;
        MachineGlobals::bindContext(t, store);
        return t;
    }();
    if (size < 2)
        return 0;
    auto d = std::make_unique<TPluto6>("", "", nullptr, table);
    PLUTO6& b = d->board;
    b.fpgaMap = data[0] % 10;
    b.reelsFitted = data[1] % 7;
    b.segMap.assign(data, data + std::min<size_t>(size, 90));
    b.pulseHopperOut = 33;
    b.ticketMotorOut = 60;
    b.ata.disk.assign(4 * 512 + data[1], 0x11);
    b.attachCcTalk(data[1] & 3, data[1] >> 2 & 7);
    b.touchPort = data[0] >> 4 & 7;
    b.rngPort = data[1] >> 5 & 7;
    b.reflexRngPort = (data[0] + data[1]) & 7;
    b.datapakPort = (data[0] ^ data[1]) & 7;
    d->hard_reset();
    // Records of four bytes: kind, index high, index low, value.
    for (size_t at = 2; at + 4 <= size; at += 4) {
        const uint32_t index = static_cast<uint32_t>(data[at + 1] << 8 | data[at + 2]) & 0x3FFF;
        const uint8_t v = data[at + 3];
        switch (data[at] & 7) {
        case 0: b.busWrite8(0x20000000 + index, v, 255); break;
        case 1: (void)b.busReadData8(0x20000000 + index, 255); break;
        case 2: b.busWrite8(0x12000000 + (index & 0x1F), v, 255); break;
        case 3: (void)b.busReadData16(0x12000000, 255); break;
        case 4: b.busWrite16(0x12000000, static_cast<uint16_t>(v * 0x101), 255); break;
        case 5: b.service(static_cast<uint32_t>(v) * 64); break;
        case 6: (void)b.busReadData32(0x12000000, 255); break;
        default: b.pulseLine(v & 63, v); break;
        }
        romfuzz::check(b.ata.bufPos >= 0 && b.ata.bufPos <= Pluto6Ata::kSector);
        for (const Pluto6FpgaUart& u : b.fpUart)
            romfuzz::check(u.rx.bytes.size() <= Pluto6ByteQueue::kCap);
        romfuzz::check(b.dotVfd.col >= 0 && b.dotVfd.col < Samsung96L08::kColumns);
        romfuzz::check(b.dotVfd.scrollN >= 0 && b.dotVfd.scrollN <= Samsung96L08::kScrollQueue);
    }
    return 0;
}
