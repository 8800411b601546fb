// Any sequence of window and system-register accesses, port inputs, MBUS reads and instructions
// must keep the 68307's modules inside their images and buffers.
#include "cpu/mc68307.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

class FuzzBoard307 final : public mc68307 {
public:
    std::array<uint8_t, 0x10000> mem{};
    uint8_t mbusByte = 0;
    uint8_t busReadProgram8(uint32_t a, uint32_t) override { return mem[a & 0xFFFF]; }
    uint16_t busReadProgram16(uint32_t a, uint32_t) override { return r16(a); }
    uint32_t busReadProgram32(uint32_t a, uint32_t) override { return r16(a) << 16 | r16(a + 2); }
    uint16_t busReadOpcode16(uint32_t a, uint32_t) override { return r16(a); }
    void busWrite8(uint32_t a, uint8_t v, uint32_t) override { mem[a & 0xFFFF] = v; }
    void busWrite16(uint32_t a, uint16_t v, uint32_t) override
    {
        mem[a & 0xFFFF] = static_cast<uint8_t>(v >> 8);
        mem[(a + 1) & 0xFFFF] = static_cast<uint8_t>(v);
    }
    void busWrite32(uint32_t a, uint32_t v, uint32_t cs) override
    {
        busWrite16(a, static_cast<uint16_t>(v >> 16), cs);
        busWrite16(a + 2, static_cast<uint16_t>(v), cs);
    }
    uint8_t busReadData8(uint32_t a, uint32_t) override { return mem[a & 0xFFFF]; }
    uint16_t busReadData16(uint32_t a, uint32_t) override { return r16(a); }
    uint32_t busReadData32(uint32_t a, uint32_t) override { return r16(a) << 16 | r16(a + 2); }
    uint8_t mbusRead(uint8_t, uint8_t) override { return mbusByte; }

private:
    uint32_t r16(uint32_t a) const
    {
        return static_cast<uint32_t>(mem[a & 0xFFFF] << 8 | mem[(a + 1) & 0xFFFF]);
    }
};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzBoard307* board = new FuzzBoard307;
    auto& b = *board;
    b.mem.fill(0);
    b.mem[2] = 0x01; // SSP $100
    b.mem[7] = 0x40; // PC $40
    b.reset();
    b.write16(0xF2, 0x0FFF);
    size_t i = 0;
    auto next = [&]() -> uint32_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        const uint32_t op = next();
        const uint32_t offset = (next() << 8 | next()) & 0xFFF;
        const uint32_t v = next() << 24 | next() << 16 | next() << 8 | next();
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
        check(b.uart.rxCount <= 3);
        check(b.timer.pre[0] >= 1 && b.timer.pre[1] >= 1);
    }
    return 0;
}
