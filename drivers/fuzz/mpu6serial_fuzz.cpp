// Whatever the MPU6 bring-up program sends: Barbus frames on UART0 (answered by the board and its
// reel node), ccTalk frames on the FPGA channels, writes of any width to the register files and
// the steps that follow them keep every ring, frame and reel inside its bounds.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/machineglobals.h"
#include "drivers/fuzz/romimagesplit.h"
#include "drivers/tmpu6.h"

namespace {

TMPU6& machine()
{
    static MachineGlobalsStore store(false);
    static MachineGlobals table = [] {
        MachineGlobals t;
        MachineGlobals::bindContext(t, store);
        return t;
    }();
    static std::unique_ptr<TMPU6> d = [] {
        // The responders answer only with their switches on; the board reads them when built.
        setenv("MPU6_BARBUSREPLY", "1", 1);
        setenv("MPU6_CCTALKDEV", "1", 1);
        setenv("MPU6_REELHZ", "660000", 1);
        auto m = std::make_unique<TMPU6>("", "", nullptr, table);
        // A program that branches to itself at 0x400, its stack in the internal SRAM.
        const uint8_t head[8] = {0x20, 0x01, 0xF0, 0x00, 0x00, 0x00, 0x04, 0x00};
        for (uint32_t i = 0; i < 8; ++i)
            m->board.flash[i] = head[i];
        m->board.flash[0x400] = 0x60;
        m->board.flash[0x401] = 0xFE;
        m->board.romLength = 0x402;
        m->hard_reset();
        return m;
    }();
    return *d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMPU6& d = machine();
    MPU6& b = d.board;
    constexpr uint32_t kOnChip = 0xFC000000, kFpga = 0xC0000000;
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        const uint8_t op = next();
        switch (op % 4) {
        case 0: { // a Barbus frame: its start byte, then up to 79 bytes, then the transmitter off
            const int n = next() % 80;
            b.busWrite8(kOnChip + 0x60008, 0x04, 0);
            b.busWrite8(kOnChip + 0x6000C, 0x7F, 0);
            for (int i = 0; i < n; ++i)
                b.busWrite8(kOnChip + 0x6000C, next(), 0);
            b.busWrite8(kOnChip + 0x60008, 0x08, 0);
            for (int i = 0; i < (op >> 2); ++i)
                b.busReadData8(kOnChip + 0x6000C, 0);
            break;
        }
        case 1: { // a ccTalk frame on one of the two channels
            const uint32_t base = (op & 4) ? 0x30 : 0x40;
            const int n = next() % 80;
            b.busWrite8(kFpga + base, 0x40, 0);
            for (int i = 0; i < n; ++i)
                b.busWrite8(kFpga + base + 3, next(), 0);
            b.busWrite8(kFpga + base, 0x00, 0);
            break;
        }
        case 2: { // a write of any width into either register file
            const uint32_t offset =
                static_cast<uint32_t>(next()) << 12 | static_cast<uint32_t>(next()) << 4 | (next() & 0xF);
            const uint32_t address = (op & 4) ? kFpga + (offset & 0xFFFF) : kOnChip + (offset & 0xFFFFF);
            const uint32_t value = static_cast<uint32_t>(next()) * 0x01010101u;
            switch ((op >> 3) % 3) {
            case 0: b.busWrite8(address, static_cast<uint8_t>(value), 0); break;
            case 1: b.busWrite16(address, static_cast<uint16_t>(value), 0); break;
            default: b.busWrite32(address, value, 0); break;
            }
            break;
        }
        default: // steps: the timers, interrupts and reels run over what was written
            for (int i = 0; i < 1 + (op >> 2); ++i)
                d.step();
            break;
        }
    }
    romfuzz::check(b.uart0Rx.count() <= 511 && b.uart2Rx.count() <= 63);
    romfuzz::check(b.barbusLength >= 0 && b.barbusLength <= 64);
    for (const Mpu6FpgaUartChannel& ch : b.cc)
        romfuzz::check(ch.rx.count() <= 511 && ch.txLength >= 0 && ch.txLength <= 64);
    for (const auto& ch : b.reelNode.reels)
        romfuzz::check(ch.pos == reel5::kIdle || ch.pos < reel5::kProgram);
    for (int r = 0; r < reels::kReels; ++r)
        romfuzz::check(b.reel.reelpos[static_cast<size_t>(r)] < reels::kSteps);
    // A step that an interrupt or a stray program halted is undone for the next input.
    d.state = 0;
    return 0;
}
