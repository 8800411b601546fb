// Random programs and interrupt calls must keep the 6809 core inside its 16-bit registers, its
// cycle counts in range and its disassembly inside the line buffer, whatever the bytes.
#include "cpu/mc6809.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class FuzzBoard final : public Z20M6809 {
public:
    uint8_t read(uint16_t address) override { return mem[address]; }
    void write(uint16_t address, uint8_t value) override { mem[address] = value; }
    std::array<uint8_t, 0x10000> mem{};
};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkRegisters(const FuzzBoard& b)
{
    for (uint32_t r : {b.pc, b.dd, b.x, b.y, b.u, b.s, b.ea})
        check(r <= 0xFFFF);
    check((b.dp & 0xFF) == 0 && b.dp <= 0xFF00);
    check((b.int_state & ~(mc6809::WaitCwai | mc6809::WaitSync | mc6809::NmiArmed)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static FuzzBoard b;
    // The input tiles the whole address space, so vectors and code are input too.
    for (size_t i = 0; i < b.mem.size(); ++i)
        b.mem[i] = data[i % size];
    b.dd = b.x = b.y = b.u = b.s = b.dp = b.ea = 0;
    b.cc = data[0];
    b.int_state = 0;
    b.irq_state[0] = b.irq_state[1] = b.irq_state[2] = 0;
    b.irqCarry = 0;
    b.reset();
    checkRegisters(b);

    char text[mc6809::disassemblyBufferSize + 8];
    for (int step = 0; step < 2000; ++step) {
        std::memset(text, 0x55, sizeof text);
        const int length = b.disassemble(static_cast<uint16_t>(b.pc), text);
        check(length >= 1 && length <= 5);
        check(std::memchr(text, 0, mc6809::disassemblyBufferSize) != nullptr);
        check(text[mc6809::disassemblyBufferSize] == 0x55);

        const int cycles = b.execute();
        check(cycles >= 0 && cycles <= 20);
        checkRegisters(b);

        // Interrupt calls driven by the input, on both paths.
        const uint8_t pick = data[(static_cast<size_t>(step) * 7 + 1) % size];
        if ((pick & 0x0F) == 0x01) {
            b.irq_state[pick >> 6 == 3 ? 2 : pick >> 6] = 1;
            b.checkInterrupts();
            b.irq_state[0] = b.irq_state[1] = b.irq_state[2] = 0;
        } else if ((pick & 0x0F) == 0x02) {
            b.takeInterrupt(pick >> 4);
        }
        checkRegisters(b);
        check(b.irqCarry >= 0 && b.irqCarry <= 19 * 2000);
    }
    return 0;
}
