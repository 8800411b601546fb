// Bounds checks of the 68000 family: CHK.W, and the 68020's CHK.L, CMP2 and CHK2.
#include "cpu/m68000_ops.h"

namespace m68k {
namespace {

template <int Sz> constexpr int32_t asSigned(uint32_t v)
{
    // Casting through int16_t drops the upper half of the register, so 0x0001FFFF is checked as
    // -1.
    if constexpr (Sz == 2)
        return static_cast<int16_t>(v);
    else
        return static_cast<int32_t>(v);
}

template <int Sz, Ea M> void chk(mc68000& c)
{
    if (Sz == 4 && !has68020(c))
        return c.takeException(4);
    auto& r = c.m68k_cpu;
    const int32_t v = asSigned<Sz>(r.dr[regX(c)]);
    const int32_t bound = asSigned<Sz>(readEa<M, Sz>(c));
    // The negative test comes first, so a negative bound with a negative register sets N.
    if (v < 0) {
        // N tells the trap handler which limit failed: 1 for below zero, 0 for above the bound. It
        // is set before the trap is raised.
        r.n_flag = 1;
        return c.takeTrapOrInterrupt(6);
    }
    if (v > bound) {
        r.n_flag = 0;
        return c.takeTrapOrInterrupt(6);
    }
    c.num_clks += (Sz == 2 ? 10 : 8) + eaTime(M, 2);
}

template <int Sz, Ea M> void cmp2(mc68000& c)
{
    if (!has68020(c))
        return c.takeException(4);
    auto& r = c.m68k_cpu;
    // The extension word precedes any extension words of the operand, so it is read before
    // eaAddress.
    const uint32_t ext = c.fetchImmediate16();
    const bool address = ext & 0x8000;
    uint32_t value = c.m68k_cpu_dar[address ? 1 : 0][(ext >> 12) & 7];
    const uint32_t at = eaAddress<M, Sz>(c);
    uint32_t lower = readMem<Sz>(c, at);
    uint32_t upper = readMem<Sz>(c, at + Sz);
    if constexpr (Sz != 4) {
        // An address register is compared in full, so the bounds are sign-extended to 32 bits: a
        // byte bound of 0xF0 becomes 0xFFFFFFF0. A data register is cut down to the operand size
        // instead, and the bounds stay as read.
        if (address) {
            lower = Sz == 1 ? sext8(lower) : sext16(lower);
            upper = Sz == 1 ? sext8(upper) : sext16(upper);
        } else {
            value &= kMask<Sz>;
        }
    }
    r.not_z_flag = (value == lower || value == upper) ? 0 : 1;
    const bool out = value < lower || value > upper;
    r.c_flag = out;
    c.num_clks += (Sz == 4 ? 22 : 18) + eaTime(M, 2);
    // Bit 11 separates CHK2, which traps, from CMP2, which stops at the flags. Flags and cycles
    // are settled before the trap.
    if (out && (ext & 0x800))
        c.takeTrapOrInterrupt(6);
}

constexpr std::array<Ea, 11> kChkModes = {Dn, Ai, Pi, Pd, Di, Ix, Aw, Al, Pcdi, Pcix, Imm};

} // namespace

void addBoundsRows(Rows& l)
{
    forEachMode<kChkModes>([&]<Ea M>() {
        addEaRow(l, &chk<2, M>, 0xF1F8, 0x4180, M);
        addEaRow(l, &chk<4, M>, 0xF1F8, 0x4100, M);
    });
    forEachMode<kControl>([&]<Ea M>() {
        addEaRow(l, &cmp2<1, M>, 0xFFF8, 0x00C0, M);
        addEaRow(l, &cmp2<2, M>, 0xFFF8, 0x02C0, M);
        addEaRow(l, &cmp2<4, M>, 0xFFF8, 0x04C0, M);
    });
}

} // namespace m68k
