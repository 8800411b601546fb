// Decimal arithmetic of the 68000 family: ABCD, SBCD and NBCD, and the 68020's PACK and UNPK.
#include "cpu/m68000_ops.h"

namespace m68k {
namespace {

// Adds, subtracts, negates and repacks two-digit decimal bytes, from registers or from memory
// through predecremented addresses. The digit routines take X in, hand carry or borrow back in
// both C and X, and only ever clear Z, so a long number is worked byte by byte from its low end
// with Z set and X chosen beforehand. PACK and UNPK leave the flags alone and refuse to run before
// the 68020.
inline uint32_t xBit(const mc68000& c)
{
    return c.m68k_cpu.x_flag ? 1 : 0;
}

// Digits above 9 are not rejected; they run through the same corrections as the chip's adder.
inline uint32_t abcd(mc68000& c, uint32_t s, uint32_t d)
{
    auto& r = c.m68k_cpu;
    uint32_t lo = xBit(c) + (s & 0x0F) + (d & 0x0F);
    // Adding 6 pushes a digit past 9 into the next one: 0x27 + 0x35 gives a low sum of 12,
    // corrected to 0x12, and a total of 0x62.
    if (lo > 9)
        lo += 6;
    uint32_t t = lo + (s & 0xF0) + (d & 0xF0);
    const bool carry = t > 0x99;
    // Drops the hundred: 0x75 + 0x48 reaches 0xC3, which becomes 0x23 with carry, for 123.
    if (carry)
        t -= 0xA0;
    t &= 0xFF;
    r.c_flag = r.x_flag = carry;
    r.n_flag = t & 0x80;
    if (t)
        r.not_z_flag = 1;
    return t;
}

inline uint32_t sbcd(mc68000& c, uint32_t s, uint32_t d)
{
    auto& r = c.m68k_cpu;
    uint32_t lo = (d & 0x0F) - (s & 0x0F) - xBit(c);
    // The subtraction is unsigned, so a digit below zero wraps to a huge value and passes this
    // test. For 0x42 - 0x17 the low part is -5, corrected to -11, and 0x30 - 11 is 0x25.
    if (lo > 9)
        lo -= 6;
    uint32_t t = lo + (d & 0xF0) - (s & 0xF0);
    const bool borrow = t > 0x99;
    // A total below zero also wraps past 0x99. 0x12 - 0x30 is -30, and adding 0xA0 gives 0x82 with
    // borrow, which is 12 - 30 + 100.
    if (borrow)
        t += 0xA0;
    t &= 0xFF;
    r.c_flag = r.x_flag = borrow;
    r.n_flag = t & 0x80;
    if (t)
        r.not_z_flag = 1;
    return t;
}

template <bool Add> void bcdRegister(mc68000& c)
{
    auto& r = c.m68k_cpu;
    const uint32_t s = r.dr[regY(c)] & 0xFF;
    const uint32_t x = regX(c);
    const uint32_t d = r.dr[x] & 0xFF;
    setDn<1>(c, x, Add ? abcd(c, s, d) : sbcd(c, s, d));
    c.num_clks += 6;
}

inline uint32_t predecrement(mc68000& c, uint32_t n, uint32_t step)
{
    uint32_t& a = c.m68k_cpu.ar[n];
    // A7 moves two bytes for each byte taken, which keeps the stack pointer even.
    a -= n == 7 ? 2 * step : step;
    return a;
}

template <bool Add> void bcdMemory(mc68000& c)
{
    const uint32_t s = c.read8(predecrement(c, regY(c), 1));
    // Stepped only after the source is read, so the same register in both places yields two
    // neighbouring operands.
    const uint32_t at = predecrement(c, regX(c), 1);
    const uint32_t d = c.read8(at);
    c.write8(at, static_cast<uint8_t>(Add ? abcd(c, s, d) : sbcd(c, s, d)));
    c.num_clks += 18;
}

template <Ea M> void nbcd(mc68000& c)
{
    auto& r = c.m68k_cpu;
    uint32_t at = 0;
    uint32_t s;
    if constexpr (M == Dn) {
        s = r.dr[regY(c)] & 0xFF;
    } else {
        at = eaAddress<M, 1>(c);
        s = c.read8(at);
    }
    // 0x9A is 100 written with a low digit of ten. 0x25 gives 0x75 at once; 0x30 gives 0x6A, whose
    // low digit of ten is carried below to make 0x70.
    uint32_t t = (0x9A - s - xBit(c)) & 0xFF;
    // For valid digits this means an operand of zero with X clear. The result equals the operand,
    // so nothing is stored and Z is kept.
    if (t == 0x9A) {
        r.c_flag = r.x_flag = 0;
    } else {
        if ((t & 0x0F) == 0x0A)
            t = ((t & 0xF0) + 0x10) & 0xFF;
        if constexpr (M == Dn)
            setDn<1>(c, regY(c), t);
        else
            c.write8(at, static_cast<uint8_t>(t));
        if (t)
            r.not_z_flag = 1;
        r.c_flag = r.x_flag = 1;
    }
    c.num_clks += M == Dn ? 6 : 8 + eaTime(M, 1);
}

template <bool Memory> void pack(mc68000& c)
{
    // Vector 4 is the illegal-instruction exception, raised before the adjustment word is fetched.
    if (!has68020(c))
        return c.takeException(4);
    auto& r = c.m68k_cpu;
    if constexpr (!Memory) {
        const uint32_t v = r.dr[regY(c)] + c.fetchImmediate16();
        // Keeps bits 11-8 and 3-0 of the adjusted pair: the ASCII digits 0x3235 with an adjustment
        // of 0 pack to 0x25.
        setDn<1>(c, regX(c), ((v >> 4) & 0xF0) | (v & 0x0F));
        c.num_clks += 6;
    } else {
        const uint32_t y = regY(c);
        uint32_t pair;
        if (y == 7) {
            // A7 stays word-aligned: the two digits are the first and third bytes of a long.
            r.ar[7] -= 4;
            const uint32_t l = c.read32(r.ar[7]);
            pair = ((l >> 16) & 0xFF00) | ((l >> 8) & 0xFF);
        } else {
            r.ar[y] -= 2;
            pair = c.read16(r.ar[y]);
        }
        const uint32_t v = pair + c.fetchImmediate16();
        c.write8(predecrement(c, regX(c), 1), static_cast<uint8_t>(((v >> 4) & 0xF0) | (v & 0x0F)));
        c.num_clks += 13;
    }
}

template <bool Memory> void unpk(mc68000& c)
{
    if (!has68020(c))
        return c.takeException(4);
    auto& r = c.m68k_cpu;
    if constexpr (!Memory) {
        const uint32_t p = r.dr[regY(c)] & 0xFF;
        // Spreads the digits over two bytes before adjusting: 0x25 becomes 0x0205, and adding
        // 0x3030 gives ASCII 0x3235. A carry out of 16 bits is dropped.
        const uint32_t v = ((((p & 0xF0) << 4) | (p & 0x0F)) + c.fetchImmediate16()) & 0xFFFF;
        setDn<2>(c, regX(c), v);
        c.num_clks += 8;
    } else {
        const uint32_t p = c.read8(predecrement(c, regY(c), 1));
        const uint32_t v = ((((p & 0xF0) << 4) | (p & 0x0F)) + c.fetchImmediate16()) & 0xFFFF;
        const uint32_t x = regX(c);
        // The low byte goes first because the address runs downward, which leaves the high byte at
        // the lower address.
        c.write8(predecrement(c, x, 1), static_cast<uint8_t>(v));
        c.write8(predecrement(c, x, 1), static_cast<uint8_t>(v >> 8));
        c.num_clks += 13;
    }
}

// The register form, the memory form with any An, and the memory forms with A7 as source, as
// destination and as both, which step A7 by 2.
void addPairRows(Rows& l, uint32_t base, m68k_handler reg, m68k_handler mem)
{
    addRow(l, reg, 0xF1F8, base);
    // The memory rows share one handler, as predecrement checks for A7 itself, so it does not
    // matter which of the overlapping rows is chosen.
    addRow(l, mem, 0xF1F8, base | 0x08);
    addRow(l, mem, 0xF1FF, base | 0x0F);
    addRow(l, mem, 0xFFF8, base | 0x0E08);
    addRow(l, mem, 0xFFFF, base | 0x0E0F);
}

// Every entry but Dn is read and written back through eaAddress, so only writable memory modes
// belong here.
constexpr std::array<Ea, 10> kNbcdModes = {Dn, Ai, Pi, Pd, Di, Ix, Aw, Al, Pi7, Pd7};

} // namespace

void addBcdRows(Rows& l)
{
    addPairRows(l, 0x8100, &bcdRegister<false>, &bcdMemory<false>);
    addPairRows(l, 0x8140, &pack<false>, &pack<true>);
    addPairRows(l, 0x8180, &unpk<false>, &unpk<true>);
    addPairRows(l, 0xC100, &bcdRegister<true>, &bcdMemory<true>);
    forEachMode<kNbcdModes>([&]<Ea M>() { addEaRow(l, &nbcd<M>, 0xFFF8, 0x4800, M); });
}

} // namespace m68k
