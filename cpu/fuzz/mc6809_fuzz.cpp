// Random programs and interrupt calls must keep the 6809 core inside its 16-bit registers, its
// cycle counts in range and its disassembly inside the line buffer, whatever the bytes; and the
// core compiled against a board must run them as the core's own virtual execute does.
#include "cpu/mc6809.h"
#include "cpu/mc6809_exec.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class FuzzBoard : public Z20M6809 {
public:
    uint8_t read(uint16_t address) override { return mem[address]; }
    void write(uint16_t address, uint8_t value) override { mem[address] = value; }
    std::array<uint8_t, 0x10000> mem{};
};
class TypedFuzzBoard final : public FuzzBoard {
public:
    int32_t execute() override { return executeOn(*this); }
};
class VirtualFuzzBoard final : public FuzzBoard {};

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

void start(FuzzBoard& b, const uint8_t* data, size_t size)
{
    // The input tiles the whole address space, so vectors and code are input too.
    for (size_t i = 0; i < b.mem.size(); ++i)
        b.mem[i] = data[i % size];
    b.dd = b.x = b.y = b.u = b.s = b.dp = b.ea = 0;
    b.cc = data[0];
    b.int_state = 0;
    b.irq_state[0] = b.irq_state[1] = b.irq_state[2] = 0;
    b.irqCarry = 0;
    b.reset();
}

// Interrupt calls driven by the input, on both paths.
void interrupt(FuzzBoard& b, uint8_t pick)
{
    if ((pick & 0x0F) == 0x01) {
        b.irq_state[pick >> 6 == 3 ? 2 : pick >> 6] = 1;
        b.checkInterrupts();
        b.irq_state[0] = b.irq_state[1] = b.irq_state[2] = 0;
    } else if ((pick & 0x0F) == 0x02) {
        b.takeInterrupt(pick >> 4);
    }
}

void checkSame(const FuzzBoard& a, const FuzzBoard& b)
{
    check(a.pc == b.pc && a.dd == b.dd && a.dp == b.dp && a.x == b.x && a.y == b.y && a.u == b.u &&
          a.s == b.s && a.cc == b.cc && a.ireg == b.ireg && a.ea == b.ea && a.int_state == b.int_state &&
          a.cycles == b.cycles && a.irqCarry == b.irqCarry);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static TypedFuzzBoard b;
    static VirtualFuzzBoard v;
    start(b, data, size);
    start(v, data, size);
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
        check(v.execute() == cycles);
        checkRegisters(b);

        const uint8_t pick = data[(static_cast<size_t>(step) * 7 + 1) % size];
        interrupt(b, pick);
        interrupt(v, pick);
        checkRegisters(b);
        checkSame(b, v);
        check(b.irqCarry >= 0 && b.irqCarry <= 19 * 2000);
    }
    check(b.mem == v.mem);
    return 0;
}
