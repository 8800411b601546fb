// Any sequence of window and system-register accesses, port inputs, MBUS reads and instructions
// must keep the 68307's modules inside their images and buffers.
#include "cpu/fuzz/ram64k68k.h"
#include "cpu/mc68307.h"

#include <cstdint>

namespace {

// Extends the shared RAM board with an MBUS reply byte taken from the fuzz input, so a device's
// answer varies like any other input.
class FuzzBoard307 final : public fuzz68k::Ram64k<mc68307> {
public:
    uint8_t mbusByte = 0;
    uint8_t mbusRead(uint8_t, uint8_t) override { return mbusByte; }
};

using fuzz68k::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzBoard307* board = new FuzzBoard307;
    auto& b = *board;
    b.mem.fill(0);
    b.mem[2] = 0x01; // SSP $100
    b.mem[7] = 0x40; // PC $40
    b.reset();
    // 0x0FFF shifted up 12 bits is 0xFFF000, the base that the window accesses below add their
    // offset to.
    b.write16(0xF2, 0x0FFF);
    size_t i = 0;
    // Past the end of the input this yields 0, so a cut-off last record is completed with zeros.
    auto next = [&]() -> uint32_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        const uint32_t op = next();
        const uint32_t offset = (next() << 8 | next()) & 0xFFF;
        const uint32_t v = next() << 24 | next() << 16 | next() << 8 | next();
        // With bit 7 of op set, offset 0x123 becomes 0xF3; with it clear, 0xFFF123.
        const uint32_t a = (op & 0x80) ? 0xF0 + (offset & 0xF) : 0xFFF000 + offset;
        switch (op % 9) {
        case 0: b.write8(a, static_cast<uint8_t>(v)); break;
        case 1: b.write16(a, static_cast<uint16_t>(v)); break;
        case 2: b.write32(a, v); break;
        case 3: b.read8(a); break;
        case 4: b.read16(a); break;
        case 5: b.read32(a); break;
        case 6: b.sim.setPortBInput(static_cast<uint16_t>(v)); break;
        case 7: b.mbusByte = static_cast<uint8_t>(v); break;
        default:
            for (uint32_t k = 0; k < (v & 0x3F); ++k)
                b.execute();
            break;
        }
        // Checked after each operation, so an abort points at the operation that broke the limit.
        check(b.uart.rxCount <= 3);
        check(b.timer.pre[0] >= 1 && b.timer.pre[1] >= 1);
    }
    return 0;
}
