// Single-bit operations of the 68000 family: BTST, BCHG, BCLR and BSET with the bit number in a data
// register or in an immediate word.
#include "cpu/m68000_ops.h"

namespace m68k {
namespace {

// The numeric values matter: addOperation shifts them left by six to form opcode bits 6-7, so Chg
// gives 0x40, Clr 0x80 and Set 0xC0. Reordering the list would attach handlers to the wrong
// opcodes.
enum class Bit { Tst, Chg, Clr, Set };

template <Bit O> constexpr uint32_t apply(uint32_t v, uint32_t mask)
{
    if constexpr (O == Bit::Chg)
        return v ^ mask;
    else if constexpr (O == Bit::Clr)
        return v & ~mask;
    else if constexpr (O == Bit::Set)
        return v | mask;
    else
        return v;
}

// Register destinations: the 68000 is two cycles quicker on bits 0-15 of the changing forms.
template <Bit O, bool Static> constexpr uint32_t registerCycles(bool m68000, uint32_t bit)
{
    const uint32_t base = O == Bit::Tst ? 6 : O == Bit::Clr ? 10 : 8;
    const uint32_t total = base + (Static ? 4 : 0);
    // The bit number arrives unreduced, and testing bit 4 alone is enough because the register
    // form counts modulo 32. Number 35 means bit 3, so an immediate BCLR with it costs 10 + 4 - 2
    // = 12 cycles on a 68000.
    if (O != Bit::Tst && m68000 && (bit & 16) == 0)
        return total - 2;
    return total;
}

template <Bit O, bool Static, Ea M> void bitOp(mc68000& c)
{
    auto& r = c.m68k_cpu;
    // An immediate bit number comes straight after the opcode, so it has to be fetched before
    // eaAddress takes the extension words of the operand.
    const uint32_t bit = Static ? c.fetchImmediate8() : r.dr[regX(c)];
    if constexpr (M == Dn) {
        uint32_t& d = r.dr[regY(c)];
        const uint32_t mask = 1u << (bit & 31);
        // Z reports the bit as it was before the change. d is a reference into the register file,
        // so this has to come before the assignment below.
        r.not_z_flag = d & mask;
        d = apply<O>(d, mask);
        c.num_clks += registerCycles<O, Static>(is68000(c), bit);
    } else if constexpr (M == Imm) {
        const uint32_t v = c.fetchImmediate8();
        r.not_z_flag = v & (1u << (bit & 7));
        c.num_clks += is68000(c) ? 10 : 8;
    } else {
        const uint32_t a = eaAddress<M, 1>(c);
        const uint32_t v = c.read8(a);
        // Memory operands are bytes and the number wraps modulo 8: bit number 10 tests bit 2.
        const uint32_t mask = 1u << (bit & 7);
        r.not_z_flag = v & mask;
        if constexpr (O != Bit::Tst)
            c.write8(a, static_cast<uint8_t>(apply<O>(v, mask)));
        const uint32_t base = O == Bit::Tst ? (Static ? 8 : 4) : (Static ? 12 : 8);
        c.num_clks += base + eaTime(M, 1);
    }
}

constexpr std::array<Ea, 13> kTestDynamic = {Dn, Ai, Pi, Pd, Di, Ix, Aw, Al, Pcdi, Pcix, Imm, Pi7, Pd7};
constexpr std::array<Ea, 12> kTestStatic = {Dn, Ai, Pi, Pd, Di, Ix, Aw, Al, Pcdi, Pcix, Pi7, Pd7};
constexpr std::array<Ea, 10> kChange = {Dn, Ai, Pi, Pd, Di, Ix, Aw, Al, Pi7, Pd7};

template <Bit O, auto Modes> void addOperation(Rows& l)
{
    const uint32_t op = static_cast<uint32_t>(O) << 6;
    forEachMode<Modes>([&]<Ea M>() {
        if constexpr (!(M == Imm))
            addEaRow(l, &bitOp<O, true, M>, 0xFFF8, 0x0800 | op, M);
    });
    // Mask 0xF1F8 leaves bits 9-11 open for the register holding the bit number; the immediate
    // form fixes them at 0x0800.
    forEachMode<Modes>([&]<Ea M>() { addEaRow(l, &bitOp<O, false, M>, 0xF1F8, 0x0100 | op, M); });
}

} // namespace

void addBitRows(Rows& l)
{
    // BTST # has no immediate destination; the dynamic BTST has.
    forEachMode<kTestStatic>([&]<Ea M>() { addEaRow(l, &bitOp<Bit::Tst, true, M>, 0xFFF8, 0x0800, M); });
    forEachMode<kTestDynamic>([&]<Ea M>() { addEaRow(l, &bitOp<Bit::Tst, false, M>, 0xF1F8, 0x0100, M); });
    addOperation<Bit::Chg, kChange>(l);
    addOperation<Bit::Clr, kChange>(l);
    addOperation<Bit::Set, kChange>(l);
}

} // namespace m68k
