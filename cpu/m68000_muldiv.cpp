// Integer multiply and divide of the 68000 family: the word forms of every model with the 68000's
// operand-dependent timing, and the long forms of the 68020 models.
#include "cpu/m68000_ops.h"

namespace m68k {

uint32_t divuCycles68000(uint32_t dividend, uint32_t divisor)
{
    // A quotient over 16 bits shows at once in the upper half: 0x00020000 / 2 would be 0x10000.
    // The check also ensures that the remainder starts below the divisor.
    if ((dividend >> 16) >= divisor)
        return 10;
    uint32_t count = 38;
    uint32_t rem = dividend;
    const uint32_t hd = divisor << 16;
    // Replays a shift-and-subtract division to time it. A step costs nothing extra when a 1 is
    // shifted out, 1 when the subtraction succeeds without it, and 2 when it fails. The count is
    // in units of two cycles, so results run from 76 to 136.
    for (int i = 0; i < 15; ++i) {
        const bool top = rem & 0x80000000u;
        rem <<= 1;
        if (top) {
            rem -= hd;
        } else {
            count += 2;
            if (rem >= hd) {
                rem -= hd;
                count -= 1;
            }
        }
    }
    return 2 * count;
}

uint32_t divsCycles68000(int32_t dividend, int16_t divisor)
{
    const uint32_t neg = dividend < 0 ? 1 : 0;
    // Negating as unsigned keeps 0x80000000 well defined; its magnitude is the same bit pattern.
    const uint32_t ad = neg ? 0u - static_cast<uint32_t>(dividend) : static_cast<uint32_t>(dividend);
    const uint32_t av = divisor < 0 ? static_cast<uint32_t>(-static_cast<int32_t>(divisor)) : divisor;
    if ((ad >> 16) >= av)
        return 16 + 2 * neg;
    const uint32_t q = ad / av;
    uint32_t base = divisor < 0 ? 61 + neg : neg ? 63 : 60;
    // Each 0 in bits 15-1 of the quotient's magnitude adds two cycles; bit 0 does not count. For
    // 100 / 10 the quotient 10 has 13 such zeros, giving 2 * (60 + 13) = 146.
    for (int b = 15; b >= 1; --b)
        if (!((q >> b) & 1))
            ++base;
    return 2 * base;
}

// The divisor must not be zero; divL traps that case first. In ext, bits 14-12 select Dq, bits 2-0
// Dr, bit 11 signed division and bit 10 a 64-bit dividend with Dr as its upper half.
uint32_t divideLong(mc68000::m68k_cpu_core& r, uint32_t ext, uint32_t divisor)
{
    r.c_flag = 0;
    uint32_t& dq = r.dr[(ext >> 12) & 7];
    uint32_t& dr = r.dr[ext & 7];
    const bool wide = ext & 0x400;
    uint32_t quot, rem;
    if (ext & 0x800) {
        const int64_t s = static_cast<int32_t>(divisor);
        const int64_t dividend = wide ? static_cast<int64_t>((static_cast<uint64_t>(dr) << 32) | dq)
                                      : static_cast<int64_t>(static_cast<int32_t>(dq));
        // This quotient does not fit in int64_t, and the division itself would be undefined in
        // C++, so it is caught beforehand.
        if (s == -1 && dividend == INT64_MIN) {
            r.v_flag = 1;
            return 78;
        }
        const int64_t q = dividend / s;
        // On overflow V is set while Dq, Dr, N and Z keep their old values.
        if (q < INT32_MIN || q > INT32_MAX) {
            r.v_flag = 1;
            return 78;
        }
        quot = static_cast<uint32_t>(q);
        rem = static_cast<uint32_t>(dividend % s);
    } else {
        const uint64_t dividend = wide ? (static_cast<uint64_t>(dr) << 32) | dq : dq;
        const uint64_t q = dividend / divisor;
        // Can be true for a 64-bit dividend only, since a 32-bit one never gives a larger
        // quotient.
        if (q > 0xFFFFFFFFu) {
            r.v_flag = 1;
            return 78;
        }
        quot = static_cast<uint32_t>(q);
        rem = static_cast<uint32_t>(dividend % divisor);
    }
    // The remainder first, so that with Dr = Dq only the quotient remains.
    dr = rem;
    dq = quot;
    r.n_flag = quot & 0x80000000u;
    r.not_z_flag = quot;
    r.v_flag = 0;
    return 78;
}

namespace {

template <Ea M> void muluW(mc68000& c)
{
    const uint32_t s = readEa<M, 2>(c);
    auto& r = c.m68k_cpu;
    uint32_t& d = r.dr[regX(c)];
    // The largest product, 0xFFFF * 0xFFFF = 0xFFFE0001, fits in 32 bits, so V is always cleared.
    const uint32_t p = (d & 0xFFFF) * s;
    d = p;
    r.n_flag = p & 0x80000000u;
    r.not_z_flag = p;
    r.v_flag = r.c_flag = 0;
    // The 68000 takes two cycles per 1 bit of the source: 0x00FF costs 38 + 16 = 54 before the
    // address time.
    c.num_clks += (is68000(c) ? 38 + 2 * std::popcount(s) : 54) + eaTime(M, 2);
}

template <Ea M> void mulsW(mc68000& c)
{
    const uint32_t s = readEa<M, 2>(c);
    auto& r = c.m68k_cpu;
    uint32_t& d = r.dr[regX(c)];
    const uint32_t p = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(d)) *
                                             static_cast<int32_t>(static_cast<int16_t>(s)));
    d = p;
    r.n_flag = p & 0x80000000u;
    r.not_z_flag = p;
    r.v_flag = r.c_flag = 0;
    // Counts the places where neighbouring source bits differ, with a 0 assumed below bit 0.
    // 0xFFFF has one such place and costs 40; 0x5555 has 16 and costs 70.
    const uint32_t ones = std::popcount((s ^ (s << 1)) & 0xFFFF);
    c.num_clks += (is68000(c) ? 38 + 2 * ones : 54) + eaTime(M, 2);
}

template <Ea M> void divuW(mc68000& c)
{
    const uint32_t s = readEa<M, 2>(c);
    auto& r = c.m68k_cpu;
    r.c_flag = 0;
    // Zero divide takes vector 5 with C cleared and the data register unchanged.
    if (s == 0)
        return c.takeTrapOrInterrupt(5);
    uint32_t& d = r.dr[regX(c)];
    // Must be computed before d is overwritten, since the time depends on the dividend.
    const uint32_t cycles = is68000(c) ? divuCycles68000(d, s) : 140;
    const uint32_t q = d / s;
    if (q > 0xFFFF) {
        r.v_flag = 1;
    } else {
        const uint32_t rem = d % s;
        // Remainder in the upper half, quotient in the lower: 100007 / 10 gives 0x00072710.
        d = rem << 16 | q;
        r.n_flag = q & 0x8000;
        r.not_z_flag = q;
        r.v_flag = 0;
    }
    c.num_clks += cycles + eaTime(M, 2);
}

template <Ea M> void divsW(mc68000& c)
{
    const uint32_t s = readEa<M, 2>(c);
    auto& r = c.m68k_cpu;
    r.c_flag = 0;
    if (s == 0)
        return c.takeTrapOrInterrupt(5);
    uint32_t& d = r.dr[regX(c)];
    const int16_t divisor = static_cast<int16_t>(s);
    const uint32_t cycles = is68000(c) ? divsCycles68000(static_cast<int32_t>(d), divisor) : 158;
    // In 64 bits, so that 0x80000000 / -1 is an ordinary overflow.
    const int64_t dividend = static_cast<int32_t>(d);
    const int64_t q = dividend / divisor;
    // The quotient must survive the cut to 16 signed bits; otherwise V is set and the register, N
    // and Z stay as they were.
    if (q != static_cast<int16_t>(q)) {
        r.v_flag = 1;
    } else {
        // C++ division truncates toward zero, so the remainder takes the dividend's sign: -7 / 2
        // gives -3 and -1, stored as 0xFFFFFFFD.
        const int64_t rem = dividend % divisor;
        d = (static_cast<uint32_t>(rem) & 0xFFFF) << 16 | (static_cast<uint32_t>(q) & 0xFFFF);
        r.n_flag = static_cast<uint32_t>(q) & 0x8000;
        r.not_z_flag = static_cast<uint32_t>(q) & 0xFFFF;
        r.v_flag = 0;
    }
    c.num_clks += cycles + eaTime(M, 2);
}

template <Ea M> void mulL(mc68000& c)
{
    if (!has68020(c))
        return c.takeException(4);
    // This word precedes the operand's own extension words, so it must be fetched before readEa.
    const uint32_t ext = c.fetchImmediate16();
    const uint32_t s = readEa<M, 4>(c);
    auto& r = c.m68k_cpu;
    uint32_t& dl = r.dr[(ext >> 12) & 7];
    uint64_t p;
    bool fits;
    if (ext & 0x800) {
        const int64_t sp = static_cast<int64_t>(static_cast<int32_t>(dl)) * static_cast<int32_t>(s);
        p = static_cast<uint64_t>(sp);
        // True when the upper half is just the sign extension of the lower.
        fits = sp == static_cast<int32_t>(sp);
    } else {
        p = static_cast<uint64_t>(dl) * s;
        fits = (p >> 32) == 0;
    }
    // The low half goes first, so if both fields name the same register the high half remains.
    dl = static_cast<uint32_t>(p);
    if (ext & 0x400) {
        r.dr[ext & 7] = static_cast<uint32_t>(p >> 32);
        r.n_flag = static_cast<uint32_t>(p >> 63);
        r.not_z_flag = p != 0;
        r.v_flag = 0;
    } else {
        r.n_flag = static_cast<uint32_t>(p) & 0x80000000u;
        r.not_z_flag = static_cast<uint32_t>(p);
        // The 32-bit form reports a lost upper half through V: unsigned 0x10000 * 0x10000 leaves 0
        // with Z and V both set.
        r.v_flag = !fits;
    }
    r.c_flag = 0;
    c.num_clks += 43 + eaTime(M, 4);
}

template <Ea M> void divL(mc68000& c)
{
    if (!has68020(c))
        return c.takeException(4);
    const uint32_t ext = c.fetchImmediate16();
    const uint32_t s = readEa<M, 4>(c);
    if (s == 0) {
        c.m68k_cpu.c_flag = 0;
        return c.takeTrapOrInterrupt(5);
    }
    c.num_clks += divideLong(c.m68k_cpu, ext, s) + eaTime(M, 4);
}

constexpr std::array<Ea, 11> kSources = {Dn, Ai, Pi, Pd, Di, Ix, Aw, Al, Pcdi, Pcix, Imm};

} // namespace

void addMulDivRows(Rows& l)
{
    forEachMode<kSources>([&]<Ea M>() {
        addEaRow(l, &divuW<M>, 0xF1F8, 0x80C0, M);
        addEaRow(l, &divsW<M>, 0xF1F8, 0x81C0, M);
        addEaRow(l, &muluW<M>, 0xF1F8, 0xC0C0, M);
        addEaRow(l, &mulsW<M>, 0xF1F8, 0xC1C0, M);
        // The long forms name their data registers in the extension word, so bits 11-9 belong to
        // the opcode and the mask covers them.
        addEaRow(l, &mulL<M>, 0xFFF8, 0x4C00, M);
        addEaRow(l, &divL<M>, 0xFFF8, 0x4C40, M);
    });
}

} // namespace m68k
