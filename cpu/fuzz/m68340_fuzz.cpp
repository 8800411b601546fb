// Any sequence of window accesses, received bytes, reply frames and module clocks must keep the
// 68340's modules inside their buffers: FIFO counts, link and reply positions, collected lengths.
#include "cpu/mc68340.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class FuzzBoard340 final : public mc68340 {
public:
    std::array<uint8_t, 0x10000> mem{};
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

constexpr uint32_t kFuzzWindow = 0x00FFF000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzBoard340* board = [] {
        auto* b = new FuzzBoard340;
        return b;
    }();
    auto& b = *board;
    b.mem.fill(0);
    b.mem[2] = 0x01; // SSP $100
    b.mem[7] = 0x40; // PC $40: zeros, ORI.B #0,D0 forever
    b.reset();
    b.m68k_cpu.dfc = 7;
    b.writeNoFc32(mc68340::kMbarAddress, 7, kFuzzWindow | 1);
    size_t i = 0;
    auto next = [&]() -> uint32_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        const uint32_t op = next();
        const uint32_t offset = (next() << 8 | next()) & 0x7FF;
        const uint32_t v = next() << 24 | next() << 16 | next() << 8 | next();
        switch (op % 12) {
        case 0: b.write8(kFuzzWindow + offset, static_cast<uint8_t>(v)); break;
        case 1: b.write16(kFuzzWindow + offset, static_cast<uint16_t>(v)); break;
        case 2: b.write32(kFuzzWindow + offset, v); break;
        case 3: b.read8(kFuzzWindow + offset); break;
        case 4: b.read32(kFuzzWindow + offset); break;
        case 5: b.serial.receiveA(static_cast<uint8_t>(v)); break;
        case 6: b.serial.queueReceiveA(static_cast<uint8_t>(v)); break;
        case 7: b.serial.receiveB(static_cast<uint8_t>(v)); break;
        case 8: {
            uint8_t frame[80];
            const int n = static_cast<int>(v % 80);
            for (int k = 0; k < n; ++k)
                frame[k] = static_cast<uint8_t>(next());
            if (v & 0x100)
                b.serial.sendReplyA(frame, n);
            else
                b.serial.setReplyA(frame, n);
            break;
        }
        case 9: {
            // A transmitted burst for the responder.
            const int n = static_cast<int>(v % 61);
            for (int k = 0; k < n; ++k)
                b.serial.bufferA[static_cast<size_t>(k)] = static_cast<uint8_t>(next());
            b.serial.lenA = static_cast<uint8_t>(n);
            break;
        }
        case 10:
            for (uint32_t k = 0; k < (v & 0x3F); ++k)
                b.execute();
            break;
        default: b.timer.externalClock(static_cast<int>(v & 1), v >> 1 & 0xFFFF); break;
        }
        const auto& s = b.serial;
        check(s.fifo_countA <= 3 && s.fifo_countB <= 3);
        check(s.send_countA + s.send_posA <= serial_module::kBuffer + 1);
        check(s.linkWrA < serial_module::kBuffer && s.linkRdA < serial_module::kBuffer);
        check(s.buffposA <= serial_module::kBuffer && s.lenA <= serial_module::kBuffer);
    }
    return 0;
}
