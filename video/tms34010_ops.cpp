/*
 * Executes the processor's general instructions and builds the table that routes opcodes to them.
 * A caller takes the table from decodeTable(), indexes it with the upper twelve bits of an opcode,
 * and calls the handler found there with the device and the opcode. Handlers share no state but
 * the device: they work directly on m_regs, m_st, m_pc and the cycle budget m_icount. While a
 * handler runs, m_pc already points past the opcode at any operand words, so a handler that only
 * peeks at them must move m_pc over them itself. Addresses count bits, so a 16-bit word is 16
 * units.
 */
#include "video/tms34010.h"

#include <bit>

// The general instructions: arithmetic, logic, shifts, multiply and divide, moves, XY
// arithmetic, status and program control. Each handler decodes only its own register fields.

namespace {

using Dev = tms340x0_device;

constexpr uint32_t N = Dev::ST_N;
constexpr uint32_t C = Dev::ST_C;
constexpr uint32_t Z = Dev::ST_Z;
constexpr uint32_t V = Dev::ST_V;
// Equals what opTrap's formula gives for trap 30: 0xFFFFFFE0 - 32 * 30 = 0xFFFFFC20.
constexpr uint32_t kIllegalVector = 0xFFFFFC20u;

// The result is a live reference into m_regs. Source and destination may be the same register, so
// handlers that still need an old value after writing copy it first.
inline uint32_t& rd(Dev& cpu, uint16_t op)
{
    return cpu.m_regs[Dev::regIndex(op & 0xF, op)];
}
// The source number sits in bits 5 to 8, while the register file comes from the same opcode as for
// Rd, so both operands are in one file.
inline uint32_t& rs(Dev& cpu, uint16_t op)
{
    return cpu.m_regs[Dev::regIndex((op >> 5) & 0xF, op)];
}
// Register number r of the opcode's file (for the pairs of multiply and divide).
inline uint32_t& reg(Dev& cpu, uint16_t op, unsigned r)
{
    return cpu.m_regs[Dev::regIndex(r & 0xF, op)];
}
// The five bits overlap the source register field, so an opcode is read through this or through
// rs(), depending on its form.
inline int kField(uint16_t op)
{
    return (op >> 5) & 0x1F;
}
// The sign bit of the value is used directly as the N flag, which works because N is the top bit
// of the status register.
inline uint32_t nz(uint32_t v)
{
    return (v & 0x80000000u) | (v == 0 ? Z : 0);
}
inline void setNzOnly(Dev& cpu, uint32_t v)
{
    cpu.m_st = (cpu.m_st & ~(N | Z)) | nz(v);
}
inline void setZOnly(Dev& cpu, uint32_t v)
{
    cpu.m_st = (cpu.m_st & ~Z) | (v == 0 ? Z : 0);
}
inline void setNzClearV(Dev& cpu, uint32_t v)
{
    cpu.m_st = (cpu.m_st & ~(N | Z | V)) | nz(v);
}
// Carry is found by unsigned wrap-around: the sum is below an operand only if it passed 2^32.
// Overflow needs operands of equal sign and a result of the other sign. For 0x7FFFFFFF + 1 the
// result 0x80000000 gives N and V but no C.
inline uint32_t addFlags(uint32_t a, uint32_t b, uint32_t r)
{
    return nz(r) | (r < a ? C : 0) | ((~(a ^ b) & (a ^ r)) >> 31 ? V : 0);
}
// C is a borrow here, set when a < b unsigned. Overflow needs operands of different sign and a
// result whose sign differs from a. For 3 - 5 the result is 0xFFFFFFFE with N and C set and V
// clear.
inline uint32_t subFlags(uint32_t a, uint32_t b, uint32_t r)
{
    return nz(r) | (a < b ? C : 0) | (((a ^ b) & (a ^ r)) >> 31 ? V : 0);
}
// The flags argument must hold nothing but these four bits, because it is ORed in unmasked and
// would otherwise disturb the field sizes or the interrupt enable.
inline void setNzcv(Dev& cpu, uint32_t flags)
{
    cpu.m_st = (cpu.m_st & ~(N | Z | C | V)) | flags;
}
inline int16_t xOf(uint32_t v)
{
    return int16_t(v & 0xFFFF);
}
inline int16_t yOf(uint32_t v)
{
    return int16_t(v >> 16);
}
// X is masked so that a negative value does not spill its sign bits into the Y half; the shift
// drops the excess bits of Y by itself.
inline uint32_t xy(int x, int y)
{
    return (uint32_t(y) << 16) | (uint32_t(x) & 0xFFFF);
}

// Register-register arithmetic and logic.
void opAdd(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const uint32_t a = d, b = rs(cpu, op), r = a + b;
    d = r;
    setNzcv(cpu, addFlags(a, b, r));
    cpu.m_icount -= 1;
}
void opAddc(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const uint32_t a = d, b = rs(cpu, op), cin = (cpu.m_st & C) ? 1 : 0;
    const uint32_t partial = a + b, r = partial + cin;
    d = r;
    const uint32_t v = (~(a ^ b) & (a ^ r)) >> 31;
    setNzcv(cpu, nz(r) | (partial < a ? C : 0) | (v ? V : 0));
    cpu.m_icount -= 1;
}
void opSub(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const uint32_t a = d, b = rs(cpu, op), r = a - b;
    d = r;
    setNzcv(cpu, subFlags(a, b, r));
    cpu.m_icount -= 1;
}
void opSubb(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const uint32_t a = d, b = rs(cpu, op), cin = (cpu.m_st & C) ? 1 : 0;
    const uint32_t r = a - b - cin;
    d = r;
    const uint32_t v = ((a ^ b) & (a ^ r)) >> 31;
    setNzcv(cpu, nz(r) | (a < b ? C : 0) | (v ? V : 0));
    cpu.m_icount -= 1;
}
// Computes the flags of a subtraction without storing the result, so that a conditional jump can
// follow.
void opCmp(Dev& cpu, uint16_t op)
{
    const uint32_t a = rd(cpu, op), b = rs(cpu, op);
    setNzcv(cpu, subFlags(a, b, a - b));
    cpu.m_icount -= 1;
}
// The bit number is taken modulo 32, which also keeps the C++ shift defined. Z is set when the
// tested bit is 0.
void opBtstR(Dev& cpu, uint16_t op)
{
    setZOnly(cpu, rd(cpu, op) & (1u << (rs(cpu, op) & 31)));
    cpu.m_icount -= 2;
}
void opAnd(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    d &= rs(cpu, op);
    setZOnly(cpu, d);
    cpu.m_icount -= 1;
}
void opAndn(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    d &= ~rs(cpu, op);
    setZOnly(cpu, d);
    cpu.m_icount -= 1;
}
void opOr(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    d |= rs(cpu, op);
    setZOnly(cpu, d);
    cpu.m_icount -= 1;
}
void opXor(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    d ^= rs(cpu, op);
    setZOnly(cpu, d);
    cpu.m_icount -= 1;
}
// Counts the zeros above the highest set bit: 0x00010000 gives 15. Both 0 and 0x80000000 give a
// result of 0, so Z is taken from the source and tells the two apart.
void opLmo(Dev& cpu, uint16_t op)
{
    const uint32_t s = rs(cpu, op);
    rd(cpu, op) = s ? uint32_t(std::countl_zero(s)) : 0;
    setZOnly(cpu, s);
    cpu.m_icount -= 1;
}
void opMove(Dev& cpu, uint16_t op)
{
    const uint32_t v = rs(cpu, op);
    rd(cpu, op) = v;
    setNzClearV(cpu, v);
    cpu.m_icount -= 1;
}
// Flipping bit 4 of the opcode selects the other register file for the destination, while the
// source still uses the file the opcode names.
void opMoveCross(Dev& cpu, uint16_t op)
{
    const uint32_t v = rs(cpu, op);
    cpu.m_regs[Dev::regIndex(op & 0xF, op ^ 0x10)] = v;
    setNzClearV(cpu, v);
    cpu.m_icount -= 1;
}

// Constant forms: a field of 0 means 32.
inline uint32_t kOrThirtyTwo(uint16_t op)
{
    const uint32_t k = uint32_t(kField(op));
    return k ? k : 32;
}
// The constant is 1 to 32 and so positive; overflow is possible only from a non-negative value to
// a negative one, which is all that ~a & r tests.
void opAddk(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const uint32_t a = d, k = kOrThirtyTwo(op), r = a + k;
    d = r;
    setNzcv(cpu, nz(r) | (r < a ? C : 0) | ((~a & r) >> 31 ? V : 0));
    cpu.m_icount -= 1;
}
// Mirror image of opAddk: subtracting a positive constant overflows only when a negative value
// becomes non-negative.
void opSubk(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const uint32_t a = d, k = kOrThirtyTwo(op), r = a - k;
    d = r;
    setNzcv(cpu, nz(r) | (a < k ? C : 0) | ((a & ~r) >> 31 ? V : 0));
    cpu.m_icount -= 1;
}
// Loads 1 to 32 and leaves the flags alone. Zero cannot be loaded this way because a field of 0
// stands for 32.
void opMovk(Dev& cpu, uint16_t op)
{
    rd(cpu, op) = kOrThirtyTwo(op);
    cpu.m_icount -= 1;
}
// The opcode holds the bit number inverted, so a field of 31 tests bit 0 and a field of 0 tests
// bit 31.
void opBtstK(Dev& cpu, uint16_t op)
{
    setZOnly(cpu, rd(cpu, op) & (1u << (31 - kField(op))));
    cpu.m_icount -= 1;
}

// Shifts: Field chooses where the count comes from (the constant or the low bits of Rs).
template <bool FromRegister> int shiftField(Dev& cpu, uint16_t op)
{
    if constexpr (FromRegister)
        return int(rs(cpu, op) & 31);
    else
        return kField(op);
}
// Left shift that also reports a lost sign in V. With n = 1 and 0x40000000 the top two bits are
// 01, neither all clear nor all set, so V is set and the result is 0x80000000.
template <bool R> void opSla(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const int n = shiftField<R>(cpu, op);
    const uint32_t a = d;
    uint32_t flags = 0;
    // A count of 0 must skip the block, since a >> 32 is undefined in C++; C and V then end up
    // clear.
    if (n > 0) {
        // The last bit pushed out is bit 32 - n of the old value, so it has to be read before d
        // changes.
        flags |= (a >> (32 - n)) & 1 ? C : 0;
        // The top n + 1 bits must all equal the sign for the sign to survive the shift.
        const uint32_t top = a >> (31 - n);
        // A mask of n + 1 ones; for n = 31 the shift 2u << 31 wraps to 0 and the subtraction
        // yields the full 32 ones.
        const uint32_t all = (2u << n) - 1u;
        if (top != 0 && top != all)
            flags |= V;
        d = a << n;
    }
    cpu.m_st = (cpu.m_st & ~(N | C | Z | V)) | flags | nz(d);
    cpu.m_icount -= 3;
}
// Differs from opSla in its flags: N and V keep their earlier values and only C and Z are
// replaced.
template <bool R> void opSll(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const int n = shiftField<R>(cpu, op);
    uint32_t flags = 0;
    if (n > 0) {
        flags |= (d >> (32 - n)) & 1 ? C : 0;
        d <<= n;
    }
    cpu.m_st = (cpu.m_st & ~(C | Z)) | flags | (d == 0 ? Z : 0);
    cpu.m_icount -= 1;
}
// Right shifts carry their count negated modulo 32, so a field of 31 shifts by 1 and a field of 0
// shifts by nothing. The signed shift copies the sign downwards: 0x80000000 by 4 gives 0xF8000000.
template <bool R> void opSra(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const int n = (32 - shiftField<R>(cpu, op)) & 31;
    uint32_t flags = 0;
    if (n > 0) {
        // The last bit shifted out on the right is bit n - 1 of the old value.
        flags |= (d >> (n - 1)) & 1 ? C : 0;
        d = uint32_t(int32_t(d) >> n);
    }
    cpu.m_st = (cpu.m_st & ~(N | C | Z)) | flags | nz(d);
    cpu.m_icount -= 1;
}
// Takes the same negated count as opSra but fills with zeros, and leaves N and V as they were.
template <bool R> void opSrl(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const int n = (32 - shiftField<R>(cpu, op)) & 31;
    uint32_t flags = 0;
    if (n > 0) {
        flags |= (d >> (n - 1)) & 1 ? C : 0;
        d >>= n;
    }
    cpu.m_st = (cpu.m_st & ~(C | Z)) | flags | (d == 0 ? Z : 0);
    cpu.m_icount -= 1;
}
// C receives the last bit carried round, which also lands in bit 0 of the result. A count of 0
// clears C.
template <bool R> void opRl(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const int n = shiftField<R>(cpu, op);
    uint32_t flags = 0;
    if (n > 0) {
        flags |= (d >> (32 - n)) & 1 ? C : 0;
        d = std::rotl(d, n);
    }
    cpu.m_st = (cpu.m_st & ~(C | Z)) | flags | (d == 0 ? Z : 0);
    cpu.m_icount -= 1;
}

// Multiply and divide: a pair is Rd (high) and Rd + 1, or (Rd OR 1) for the products.
inline int fs1(const Dev& cpu)
{
    const int f = int((cpu.m_st >> 6) & 31);
    return f ? f : 32;
}
void opMpys(Dev& cpu, uint16_t op)
{
    const int bits = fs1(cpu);
    int32_t m = int32_t(rs(cpu, op));
    // Shifting up and arithmetically back down sign-extends the low bits: with a field size of 16,
    // 0x0000FFFF becomes -1. A width of 32 needs no change.
    if (bits < 32)
        m = int32_t(uint32_t(m) << (32 - bits)) >> (32 - bits);
    const int64_t p = int64_t(m) * int32_t(rd(cpu, op));
    cpu.m_st = (cpu.m_st & ~(N | Z)) | (p < 0 ? N : 0) | (p == 0 ? Z : 0);
    // The order of the two writes matters for an odd Rd. There (Rd OR 1) is Rd itself, so the low
    // word overwrites the high word and only the low 32 bits remain; for an even Rd such as 2 the
    // high word is in 2 and the low word in 3.
    rd(cpu, op) = uint32_t(uint64_t(p) >> 32);
    reg(cpu, op, (op & 0xF) | 1) = uint32_t(p);
    cpu.m_icount -= 20;
}
// Unsigned counterpart of opMpys: the Rs operand is masked to the field size instead of
// sign-extended, and N is left alone. The high word is again stored first so that an odd Rd ends
// up with the low word.
void opMpyu(Dev& cpu, uint16_t op)
{
    const int bits = fs1(cpu);
    uint32_t m = rs(cpu, op);
    if (bits < 32)
        m &= (1u << bits) - 1u;
    const uint64_t p = uint64_t(m) * rd(cpu, op);
    cpu.m_st = (cpu.m_st & ~Z) | (p == 0 ? Z : 0);
    rd(cpu, op) = uint32_t(p >> 32);
    reg(cpu, op, (op & 0xF) | 1) = uint32_t(p);
    cpu.m_icount -= 21;
}
// An even Rd divides the 64-bit pair and stores the quotient in Rd and the remainder in Rd + 1; an
// odd Rd divides 32 bits and drops the remainder. C++ truncates towards zero, so -7 by 2 gives -3
// and remainder -1. On failure V alone of N, Z and V is set and the registers stay unchanged.
void opDivs(Dev& cpu, uint16_t op)
{
    cpu.m_st &= ~(N | Z | V);
    // The divisor is copied before anything is stored, because Rs may be one of the registers that
    // receive the results.
    const int32_t divisor = int32_t(rs(cpu, op));
    uint32_t& d = rd(cpu, op);
    if ((op & 1) == 0) {
        cpu.m_icount -= 40;
        uint32_t& lowReg = reg(cpu, op, (op & 0xF) + 1);
        const int64_t dividend = int64_t((uint64_t(d) << 32) | lowReg);
        // The dividend -2^63 by -1 has no 64-bit quotient: out of range like any other.
        if (divisor == 0 || (dividend == INT64_MIN && divisor == -1)) {
            cpu.m_st |= V;
            return;
        }
        const int64_t q = dividend / divisor;
        // The quotient must fit a signed 32-bit register. A dividend of 2^32 by 2 gives 2^31, one
        // too large, so V is set and the pair is kept.
        if (q < INT32_MIN || q > INT32_MAX) {
            cpu.m_st |= V;
            return;
        }
        d = uint32_t(int32_t(q));
        lowReg = uint32_t(int32_t(dividend % divisor));
        cpu.m_st |= nz(d);
        return;
    }
    cpu.m_icount -= 39;
    // 0x80000000 by -1 has no 32-bit quotient: set V and keep Rd, as the pair form does.
    if (divisor == 0 || (d == 0x80000000u && divisor == -1)) {
        cpu.m_st |= V;
        return;
    }
    d = uint32_t(int32_t(d) / divisor);
    cpu.m_st |= nz(d);
}
// Unsigned division with the same even and odd forms as opDivs. A quotient above 32 bits can arise
// only from the pair form: Rd = 1, Rd + 1 = 0 and divisor 1 gives 2^32, which sets V and keeps
// both registers.
void opDivu(Dev& cpu, uint16_t op)
{
    cpu.m_st &= ~(Z | V);
    const uint32_t divisor = rs(cpu, op);
    uint32_t& d = rd(cpu, op);
    cpu.m_icount -= 37;
    if (divisor == 0) {
        cpu.m_st |= V;
        return;
    }
    if ((op & 1) == 0) {
        uint32_t& lowReg = reg(cpu, op, (op & 0xF) + 1);
        const uint64_t dividend = (uint64_t(d) << 32) | lowReg;
        const uint64_t q = dividend / divisor;
        if (q > 0xFFFFFFFFu) {
            cpu.m_st |= V;
            return;
        }
        d = uint32_t(q);
        lowReg = uint32_t(dividend % divisor);
    } else {
        d /= divisor;
    }
    cpu.m_st |= d == 0 ? Z : 0;
}
// Works on 32 bits whether Rd is even or odd. The remainder takes the sign of the dividend, so -7
// by 2 leaves -1.
void opMods(Dev& cpu, uint16_t op)
{
    cpu.m_st &= ~(N | Z | V);
    cpu.m_icount -= 40;
    const int32_t divisor = int32_t(rs(cpu, op));
    uint32_t& d = rd(cpu, op);
    // Besides zero, the most negative value by -1 must be caught before the % operator, where C++
    // leaves it undefined.
    if (divisor == 0 || (d == 0x80000000u && divisor == -1)) {
        cpu.m_st |= V;
        return;
    }
    d = uint32_t(int32_t(d) % divisor);
    cpu.m_st |= nz(d);
}
void opModu(Dev& cpu, uint16_t op)
{
    cpu.m_st &= ~(Z | V);
    cpu.m_icount -= 35;
    const uint32_t divisor = rs(cpu, op);
    uint32_t& d = rd(cpu, op);
    if (divisor == 0) {
        cpu.m_st |= V;
        return;
    }
    d %= divisor;
    cpu.m_st |= d == 0 ? Z : 0;
}

// XY arithmetic: the halves are separate signed 16-bit values.
void opAddxy(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const uint32_t s = rs(cpu, op);
    const int x = int16_t(xOf(d) + xOf(s)), y = int16_t(yOf(d) + yOf(s));
    d = xy(x, y);
    setNzcv(cpu, (x == 0 ? N : 0) | (y & 0x8000 ? C : 0) | (y == 0 ? Z : 0) | (x & 0x8000 ? V : 0));
    cpu.m_icount -= 1;
}
void opSubxy(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const uint32_t s = rs(cpu, op);
    // All four halves are copied out first, so the flags and the result both use the old
    // destination.
    const int dx = xOf(d), dy = yOf(d), sx = xOf(s), sy = yOf(s);
    setNzcv(cpu, (dx == sx ? N : 0) | (dy < sy ? C : 0) | (dy == sy ? Z : 0) | (dx < sx ? V : 0));
    d = xy(dx - sx, dy - sy);
    cpu.m_icount -= 1;
}
// Here C and V are bit 15 of the 16-bit differences, whereas opSubxy compares the signed halves. N
// and Z report equal X and equal Y in both.
void opCmpxy(Dev& cpu, uint16_t op)
{
    const uint32_t d = rd(cpu, op), s = rs(cpu, op);
    const int dx = xOf(d), dy = yOf(d), sx = xOf(s), sy = yOf(s);
    setNzcv(cpu, (dx == sx ? N : 0) | ((dy - sy) & 0x8000 ? C : 0) | (dy == sy ? Z : 0) |
                     ((dx - sx) & 0x8000 ? V : 0));
    cpu.m_icount -= 1;
}
// Classifies a point against the window whose corners are in B5 and B6, both inclusive. Each side
// has its own bit, so a point left of and above the window gives 0x20 | 0x80 = 0xA0. A point
// inside gives 0, and V is set for any other.
void opCpw(Dev& cpu, uint16_t op)
{
    const uint32_t s = rs(cpu, op), wstart = cpu.regB(5), wend = cpu.regB(6);
    uint32_t code = 0;
    if (xOf(s) < xOf(wstart))
        code |= 0x20;
    if (xOf(s) > xOf(wend))
        code |= 0x40;
    if (yOf(s) < yOf(wstart))
        code |= 0x80;
    if (yOf(s) > yOf(wend))
        code |= 0x100;
    rd(cpu, op) = code;
    cpu.m_st = (cpu.m_st & ~V) | (code ? V : 0);
    cpu.m_icount -= 1;
}
// Turns an XY pair into a linear bit address: Y times the pitch m_convdp, plus X scaled by the
// pixel size, plus the base in B4. With a pitch of 0x1000, a shift of 3, a base of 0, Y = 2 and X
// = 3 the result is 0x2018. Sign extension and unsigned wrap-around make negative coordinates
// subtract correctly.
void opCvxyl(Dev& cpu, uint16_t op)
{
    const uint32_t s = rs(cpu, op);
    const uint32_t y = uint32_t(int32_t(yOf(s))), x = uint32_t(int32_t(xOf(s)));
    rd(cpu, op) = y * cpu.m_convdp + (x << cpu.m_pixelshift) + cpu.regB(4);
    cpu.m_icount -= 3;
}
// Replaces only the X half of Rd and touches no flags; opMovy does the same for the Y half.
void opMovx(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    d = (d & 0xFFFF0000u) | (rs(cpu, op) & 0xFFFF);
    cpu.m_icount -= 1;
}
void opMovy(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    d = (d & 0xFFFF) | (rs(cpu, op) & 0xFFFF0000u);
    cpu.m_icount -= 1;
}

// Single-register instructions.
void opRev(Dev& cpu, uint16_t op)
{
    rd(cpu, op) = 8;
    cpu.m_icount -= 1;
}
// Swaps a register with the program counter, which gives a call without using the stack: Rd
// receives the address of the next instruction. The old register value is saved first, and its low
// four bits are dropped because instructions start on word boundaries.
void opExgpc(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const uint32_t old = d;
    d = cpu.m_pc;
    cpu.m_pc = old & ~0xFu;
    cpu.m_icount -= 2;
}
void opGetpc(Dev& cpu, uint16_t op)
{
    rd(cpu, op) = cpu.m_pc;
    cpu.m_icount -= 1;
}
void opJump(Dev& cpu, uint16_t op)
{
    cpu.m_pc = rd(cpu, op) & ~0xFu;
    cpu.m_icount -= 2;
}
void opGetst(Dev& cpu, uint16_t op)
{
    rd(cpu, op) = cpu.m_st;
    cpu.m_icount -= 1;
}
// Replaces the whole status register, including the interrupt enable and both field descriptors.
// The interrupt check has to follow the store so that it sees the new enable bit.
void opPutst(Dev& cpu, uint16_t op)
{
    cpu.m_st = rd(cpu, op);
    cpu.m_icount -= 3;
    cpu.checkInterrupt();
}
// Flags describe 0 - a rather than the stored result, so an input of 5 sets N although Rd keeps 5.
// Rd is written only if the negated value is positive; 0x80000000 negates to itself, stays in
// place and sets V.
void opAbs(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const uint32_t a = d, r = 0u - a;
    cpu.m_st = (cpu.m_st & ~(N | Z | V)) | (r & N) | (a == 0 ? Z : 0) | (a == 0x80000000u ? V : 0);
    if (int32_t(r) > 0)
        d = r;
    cpu.m_icount -= 1;
}
// Flags are those of 0 - a: any non-zero value borrows and sets C, and only 0x80000000 overflows.
void opNeg(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const uint32_t a = d;
    d = 0u - a;
    setNzcv(cpu, (d & N) | (a == 0 ? Z : 0) | (a == 0x80000000u ? V : 0) | (a != 0 ? C : 0));
    cpu.m_icount -= 1;
}
void opNegb(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const uint32_t t = d + ((cpu.m_st & C) ? 1 : 0);
    d = 0u - t;
    setNzcv(cpu, (d & N) | (t == 0 ? Z : 0) | (t == 0x80000000u ? V : 0) | (t != 0 ? C : 0));
    cpu.m_icount -= 1;
}
void opNot(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    d = ~d;
    setZOnly(cpu, d);
    cpu.m_icount -= 1;
}
// Field 0 has its size in status bits 0 to 4 and field 1 in bits 6 to 10. A result of 0 stands for
// 32 bits, and the extend handlers then leave the register as it is.
template <int Field> int fieldSize(const Dev& cpu)
{
    return int((cpu.m_st >> (Field * 6)) & 31);
}
// With a size of 8, 0x80 becomes 0xFFFFFF80. Whatever lay above the field is discarded by the left
// shift. The guard on n also avoids an undefined shift by 32.
template <int Field> void opSext(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const int n = fieldSize<Field>(cpu);
    if (n)
        d = uint32_t(int32_t(d << (32 - n)) >> (32 - n));
    setNzOnly(cpu, d);
    cpu.m_icount -= 3;
}
template <int Field> void opZext(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const int n = fieldSize<Field>(cpu);
    if (n)
        d &= (1u << n) - 1u;
    setZOnly(cpu, d);
    cpu.m_icount -= 1;
}
// Exchanges all six bits of a field descriptor: the five size bits and the one above them. Rd ends
// up with the old descriptor alone, its upper 26 bits cleared.
template <int Field> void opExgf(Dev& cpu, uint16_t op)
{
    uint32_t& d = rd(cpu, op);
    const int shift = Field * 6;
    const uint32_t old = d;
    d = (cpu.m_st >> shift) & 0x3F;
    cpu.m_st = (cpu.m_st & ~(0x3Fu << shift)) | ((old & 0x3F) << shift);
    cpu.m_icount -= 1;
}

// Status and no-operand instructions.
void opEmu(Dev& cpu, uint16_t)
{
    cpu.m_icount -= 6;
}
// The interrupt check comes after the new status is in place, since the popped value may enable
// interrupts.
void opPopst(Dev& cpu, uint16_t)
{
    cpu.m_st = cpu.pop();
    cpu.m_icount -= 8;
    cpu.checkInterrupt();
}
void opPushst(Dev& cpu, uint16_t)
{
    cpu.push(cpu.m_st);
    cpu.m_icount -= 2;
}
void opClrc(Dev& cpu, uint16_t)
{
    cpu.m_st &= ~C;
    cpu.m_icount -= 1;
}
void opDint(Dev& cpu, uint16_t)
{
    cpu.m_st &= ~Dev::ST_IE;
    cpu.m_icount -= 3;
}
// Checks at once, so an interrupt that was pending while disabled need not wait for another event.
void opEint(Dev& cpu, uint16_t)
{
    cpu.m_st |= Dev::ST_IE;
    cpu.m_icount -= 3;
    cpu.checkInterrupt();
}
void opSetc(Dev& cpu, uint16_t)
{
    cpu.m_st |= C;
    cpu.m_icount -= 1;
}
// The six low opcode bits are the new descriptor itself, which is why this instruction takes up 64
// opcodes in the table.
void opSetf0(Dev& cpu, uint16_t op)
{
    cpu.m_st = (cpu.m_st & ~0x3Fu) | (op & 0x3F);
    cpu.m_icount -= 1;
}
void opSetf1(Dev& cpu, uint16_t op)
{
    cpu.m_st = (cpu.m_st & ~0xFC0u) | ((op & 0x3Fu) << 6);
    cpu.m_icount -= 2;
}

// Immediate forms. CMPI, ANDI and SUBI take their operand complemented.
inline uint32_t iw(Dev& cpu)
{
    return uint32_t(int32_t(int16_t(cpu.fetchImmediateWord())));
}
template <bool Long> uint32_t immediate(Dev& cpu)
{
    if constexpr (Long)
        return cpu.fetchLong();
    else
        return iw(cpu);
}
template <bool Long> void opMovi(Dev& cpu, uint16_t op)
{
    const uint32_t v = immediate<Long>(cpu);
    rd(cpu, op) = v;
    setNzClearV(cpu, v);
    cpu.m_icount -= Long ? 3 : 2;
}
template <bool Long> void opAddi(Dev& cpu, uint16_t op)
{
    const uint32_t b = immediate<Long>(cpu);
    uint32_t& d = rd(cpu, op);
    const uint32_t a = d, r = a + b;
    d = r;
    setNzcv(cpu, addFlags(a, b, r));
    cpu.m_icount -= Long ? 3 : 2;
}
// Undoing the complement comes after the sign extension: the word 0xFFFB extends to 0xFFFFFFFB and
// inverts to 4, so the register is compared with 4.
template <bool Long> void opCmpi(Dev& cpu, uint16_t op)
{
    const uint32_t b = ~immediate<Long>(cpu);
    const uint32_t a = rd(cpu, op);
    setNzcv(cpu, subFlags(a, b, a - b));
    cpu.m_icount -= Long ? 3 : 2;
}
template <bool Long> void opSubi(Dev& cpu, uint16_t op)
{
    const uint32_t b = ~immediate<Long>(cpu);
    uint32_t& d = rd(cpu, op);
    const uint32_t a = d, r = a - b;
    d = r;
    setNzcv(cpu, subFlags(a, b, r));
    cpu.m_icount -= Long ? 3 : 2;
}
// The operand in the instruction stream is the inverted mask, so its set bits are the ones cleared
// in Rd.
void opAndi(Dev& cpu, uint16_t op)
{
    const uint32_t b = cpu.fetchLong();
    uint32_t& d = rd(cpu, op);
    d &= ~b;
    setZOnly(cpu, d);
    cpu.m_icount -= 3;
}
void opOri(Dev& cpu, uint16_t op)
{
    const uint32_t b = cpu.fetchLong();
    uint32_t& d = rd(cpu, op);
    d |= b;
    setZOnly(cpu, d);
    cpu.m_icount -= 3;
}
void opXori(Dev& cpu, uint16_t op)
{
    const uint32_t b = cpu.fetchLong();
    uint32_t& d = rd(cpu, op);
    d ^= b;
    setZOnly(cpu, d);
    cpu.m_icount -= 3;
}

// Program control.
void opCall(Dev& cpu, uint16_t op)
{
    cpu.push(cpu.m_pc);
    cpu.m_pc = rd(cpu, op) & ~0xFu;
    cpu.m_icount -= 3;
}
// The displacement is only peeked at, so m_pc still points to it. Both the return address and the
// base of the jump are therefore m_pc + 16, and the signed displacement counts words.
void opCallr(Dev& cpu, uint16_t)
{
    const int32_t d = int16_t(cpu.peekWord());
    cpu.push(cpu.m_pc + 16);
    cpu.m_pc = cpu.m_pc + 16 + uint32_t(d) * 16u;
    cpu.m_icount -= 3;
}
// The absolute target fills two words, so the return address lies 32 bits on.
void opCalla(Dev& cpu, uint16_t)
{
    const uint32_t a = cpu.peekLong();
    cpu.push(cpu.m_pc + 32);
    cpu.m_pc = a & ~0xFu;
    cpu.m_icount -= 4;
}
// After the return address, drops up to 31 words of arguments from the stack: a field of 2 adds 32
// to the stack pointer.
void opRets(Dev& cpu, uint16_t op)
{
    cpu.m_pc = cpu.pop() & ~0xFu;
    cpu.sp() += 16u * (op & 0x1F);
    cpu.m_icount -= 7;
}
// Status is popped before the program counter, the reverse of the order in which opTrap pushes
// them. The interrupt check waits until both are restored, so that an interrupt taken there starts
// from the resumed program's state.
void opReti(Dev& cpu, uint16_t)
{
    cpu.m_st = cpu.pop();
    cpu.m_pc = cpu.pop() & ~0xFu;
    cpu.m_icount -= 11;
    cpu.checkInterrupt();
}
// Trap n jumps through a vector 32 bits wide that lies n entries below 0xFFFFFFE0, so trap 1 uses
// 0xFFFFFFC0. Trap 0 saves nothing on the stack, so opReti cannot return from it.
void opTrap(Dev& cpu, uint16_t op)
{
    const uint32_t n = op & 0x1F;
    if (n) {
        cpu.push(cpu.m_pc);
        cpu.push(cpu.m_st);
    }
    // The whole status is replaced, leaving field 0 with a size of 16 and the arithmetic flags
    // clear.
    cpu.m_st = 0x10;
    cpu.checkInterrupt();
    cpu.m_pc = cpu.fieldReadTable[0](cpu, 0xFFFFFFE0u - 32u * n) & ~0xFu;
    cpu.m_icount -= 16;
}
// Jumps relative to the word after the displacement. A displacement of -2 gives m_pc + 16 - 32,
// which is the loop instruction's own opcode.
inline void dsjTaken(Dev& cpu)
{
    cpu.m_pc = cpu.m_pc + 16 + uint32_t(int32_t(int16_t(cpu.peekWord()))) * 16u;
    cpu.m_icount -= 3;
}
// Steps over the displacement word, which would otherwise run as an instruction.
inline void dsjSkip(Dev& cpu)
{
    cpu.m_pc += 16;
    cpu.m_icount -= 2;
}
// Decrements before testing, so a register that starts at 0 wraps to 0xFFFFFFFF and the jump is
// taken.
void opDsj(Dev& cpu, uint16_t op)
{
    if (--rd(cpu, op) != 0)
        dsjTaken(cpu);
    else
        dsjSkip(cpu);
}
// When Z is clear the register is not decremented; only the displacement is skipped. opDsjne does
// the same for the opposite state of Z.
void opDsjeq(Dev& cpu, uint16_t op)
{
    if (cpu.m_st & Z)
        opDsj(cpu, op);
    else
        dsjSkip(cpu);
}
void opDsjne(Dev& cpu, uint16_t op)
{
    if (!(cpu.m_st & Z))
        opDsj(cpu, op);
    else
        dsjSkip(cpu);
}
// Short form with the distance in the opcode: up to 31 words, backwards if bit 10 is set. No
// operand word follows, so falling through leaves m_pc alone.
void opDsjs(Dev& cpu, uint16_t op)
{
    if (--rd(cpu, op) != 0) {
        const uint32_t step = 16u * uint32_t(kField(op));
        cpu.m_pc = (op & 0x0400) ? cpu.m_pc - step : cpu.m_pc + step;
        cpu.m_icount -= 2;
    } else {
        cpu.m_icount -= 3;
    }
}

// Tests refer to the flags a compare leaves. C is a borrow, so cases 2, 3, 8 and 9 order unsigned
// values, while cases 4 to 7 order signed ones by comparing N with V. Comparing 3 with 5 sets N
// and C, so cases 2, 4, 6 and 8 hold.
template <int Cc> bool condition(uint32_t st)
{
    const bool n = st & N, c = st & C, z = st & Z, v = st & V;
    switch (Cc) {
    case 0: return true;
    case 1: return !n && !z;
    case 2: return c || z;
    case 3: return !c && !z;
    case 4: return n != v;
    case 5: return n == v;
    case 6: return z || n != v;
    case 7: return !z && n == v;
    case 8: return c;
    case 9: return !c;
    case 10: return z;
    case 11: return !z;
    case 12: return v;
    case 13: return !v;
    case 14: return n;
    default: return !n;
    }
}
// The low opcode byte selects the form: 0x00 means a displacement word follows, 0x80 an absolute
// 32-bit address, and other values are themselves a signed distance in words. For example 0xFE
// goes back 32 bits from m_pc. A jump not taken must still step over its operand.
template <int Cc> void opJump(Dev& cpu, uint16_t op)
{
    const uint32_t d = op & 0xFF;
    const bool taken = condition<Cc>(cpu.m_st);
    if (d == 0x00) {
        if (taken) {
            cpu.m_pc = cpu.m_pc + 16 + uint32_t(int32_t(int16_t(cpu.peekWord()))) * 16u;
            cpu.m_icount -= 3;
        } else {
            cpu.m_pc += 16;
            cpu.m_icount -= 2;
        }
    } else if (d == 0x80) {
        if (taken) {
            cpu.m_pc = cpu.peekLong() & ~0xFu;
            cpu.m_icount -= 3;
        } else {
            cpu.m_pc += 32;
            cpu.m_icount -= 4;
        }
    } else if (taken) {
        cpu.m_pc += uint32_t(int32_t(int8_t(d))) * 16u;
        cpu.m_icount -= 2;
    } else {
        cpu.m_icount -= 1;
    }
}

// The table is indexed by opcode >> 4; an instruction spanning an opcode range fills every
// entry of it.
struct TableBuilder {
    std::array<Dev::OpHandler, 4096> t{};
    // Both bounds are inclusive opcodes, and the range should cover whole groups of 16, because
    // the low four bits are lost in the index.
    constexpr void fill(unsigned first, unsigned last, Dev::OpHandler h)
    {
        for (unsigned e = first >> 4; e <= (last >> 4); ++e)
            t[e] = h;
    }
    // A register-register form: 0x200 opcodes.
    constexpr void rr(unsigned base, Dev::OpHandler h) { fill(base, base + 0x1FF, h); }
    // A single-register form: Rd and R, 0x20 opcodes.
    constexpr void r1(unsigned base, Dev::OpHandler h) { fill(base, base + 0x1F, h); }
};

// Makes one instance of the conditional jump for each condition, so the condition is fixed by the
// table entry and not decoded at run time. Condition 10, for example, fills 0xCA00 to 0xCAFF.
template <std::size_t... I> constexpr void fillJumps(TableBuilder& b, std::index_sequence<I...>)
{
    (b.fill(0xC000 + I * 0x100, 0xC0FF + I * 0x100, &opJump<int(I)>), ...);
}

constexpr std::array<Dev::OpHandler, 4096> buildDecodeTable()
{
    TableBuilder b;
    // This fill over the entire range has to come first, because the later ones replace its
    // entries.
    b.fill(0x0000, 0xFFFF, &Dev::graphicsPending);

    constexpr unsigned nops[][2] = {
        {0x0000, 0x001F}, {0x0040, 0x00FF}, {0x0110, 0x011F}, {0x01D0, 0x01DF}, {0x01F0, 0x01FF},
        {0x0310, 0x031F}, {0x0330, 0x033F}, {0x0350, 0x035F}, {0x0370, 0x037F}, {0x05D0, 0x05DF},
        {0x0600, 0x06FF}, {0x07D0, 0x07DF}, {0x0950, 0x095F}, {0x0D20, 0x0D2F}, {0x0D40, 0x0D4F},
        {0x0D70, 0x0D7F}, {0x0DF0, 0x0DFF}, {0x0F10, 0x0F1F}, {0x0F30, 0x0F3F}, {0x0F50, 0x0F5F},
        {0x0F70, 0x0F7F}, {0x0F90, 0x0F9F}, {0x0FB0, 0x0FBF}, {0x0FD0, 0x0FDF}, {0x0FF0, 0x0FFF},
        {0xD420, 0xD4FF}, {0xD520, 0xD5FF}, {0xD620, 0xD6FF}, {0xD720, 0xD7FF}, {0xDF00, 0xDF0F},
        {0xDF20, 0xDF8F}, {0xDFA0, 0xDFFF}, {0xEA00, 0xEBFF}};
    for (const auto& r : nops)
        b.fill(r[0], r[1], &Dev::noOperation);
    constexpr unsigned illegal[][2] = {{0x0200, 0x02FF}, {0x0400, 0x04FF}, {0x0800, 0x08FF},
                                       {0x0A00, 0x0AFF}, {0x0C00, 0x0CFF}, {0x0E00, 0x0EFF},
                                       {0x3400, 0x37FF}, {0x7000, 0x7FFF}, {0x9E00, 0x9FFF},
                                       {0xBE00, 0xBFFF}, {0xD800, 0xDEFF}, {0xFE00, 0xFFFF}};
    for (const auto& r : illegal)
        b.fill(r[0], r[1], &Dev::illegalOpcode);

    b.rr(0x4000, &opAdd);
    b.rr(0x4200, &opAddc);
    b.rr(0x4400, &opSub);
    b.rr(0x4600, &opSubb);
    b.rr(0x4800, &opCmp);
    b.rr(0x4A00, &opBtstR);
    b.rr(0x4C00, &opMove);
    b.rr(0x4E00, &opMoveCross);
    b.rr(0x5000, &opAnd);
    b.rr(0x5200, &opAndn);
    b.rr(0x5400, &opOr);
    b.rr(0x5600, &opXor);
    b.rr(0x5800, &opDivs);
    b.rr(0x5A00, &opDivu);
    b.rr(0x5C00, &opMpys);
    b.rr(0x5E00, &opMpyu);
    b.rr(0x6000, &opSla<true>);
    b.rr(0x6200, &opSll<true>);
    b.rr(0x6400, &opSra<true>);
    b.rr(0x6600, &opSrl<true>);
    b.rr(0x6800, &opRl<true>);
    b.rr(0x6A00, &opLmo);
    b.rr(0x6C00, &opMods);
    b.rr(0x6E00, &opModu);
    b.rr(0xE000, &opAddxy);
    b.rr(0xE200, &opSubxy);
    b.rr(0xE400, &opCmpxy);
    b.rr(0xE600, &opCpw);
    b.rr(0xE800, &opCvxyl);
    b.rr(0xEC00, &opMovx);
    b.rr(0xEE00, &opMovy);

    b.fill(0x1000, 0x13FF, &opAddk);
    b.fill(0x1400, 0x17FF, &opSubk);
    b.fill(0x1800, 0x1BFF, &opMovk);
    b.fill(0x1C00, 0x1FFF, &opBtstK);
    b.fill(0x2000, 0x23FF, &opSla<false>);
    b.fill(0x2400, 0x27FF, &opSll<false>);
    b.fill(0x2800, 0x2BFF, &opSra<false>);
    b.fill(0x2C00, 0x2FFF, &opSrl<false>);
    b.fill(0x3000, 0x33FF, &opRl<false>);
    b.fill(0x3800, 0x3FFF, &opDsjs);
    fillJumps(b, std::make_index_sequence<16>());

    b.r1(0x0020, &opRev);
    b.r1(0x0120, &opExgpc);
    b.r1(0x0140, &opGetpc);
    // Converting to OpHandler picks the plain register jump here, since the template of the same
    // name cannot deduce its condition.
    b.r1(0x0160, &opJump);
    b.r1(0x0180, &opGetst);
    b.r1(0x01A0, &opPutst);
    b.r1(0x0380, &opAbs);
    b.r1(0x03A0, &opNeg);
    b.r1(0x03C0, &opNegb);
    b.r1(0x03E0, &opNot);
    b.r1(0x0500, &opSext<0>);
    b.r1(0x0700, &opSext<1>);
    b.r1(0x0520, &opZext<0>);
    b.r1(0x0720, &opZext<1>);
    b.r1(0xD500, &opExgf<0>);
    b.r1(0xD700, &opExgf<1>);
    b.r1(0x09C0, &opMovi<false>);
    b.r1(0x09E0, &opMovi<true>);
    b.r1(0x0B00, &opAddi<false>);
    b.r1(0x0B20, &opAddi<true>);
    b.r1(0x0B40, &opCmpi<false>);
    b.r1(0x0B60, &opCmpi<true>);
    b.r1(0x0B80, &opAndi);
    b.r1(0x0BA0, &opOri);
    b.r1(0x0BC0, &opXori);
    b.r1(0x0BE0, &opSubi<false>);
    b.r1(0x0D00, &opSubi<true>);
    b.r1(0x0920, &opCall);
    b.r1(0x0D80, &opDsj);
    b.r1(0x0DA0, &opDsjeq);
    b.r1(0x0DC0, &opDsjne);
    b.r1(0x0960, &opRets);
    b.r1(0x0900, &opTrap);

    b.fill(0x0100, 0x010F, &opEmu);
    b.fill(0x01C0, 0x01CF, &opPopst);
    b.fill(0x01E0, 0x01EF, &opPushst);
    b.fill(0x0300, 0x030F, &Dev::noOperation);
    b.fill(0x0320, 0x032F, &opClrc);
    b.fill(0x0360, 0x036F, &opDint);
    b.fill(0x0D60, 0x0D6F, &opEint);
    b.fill(0x0DE0, 0x0DEF, &opSetc);
    b.fill(0x0540, 0x057F, &opSetf0);
    b.fill(0x0740, 0x077F, &opSetf1);
    b.fill(0x0940, 0x094F, &opReti);
    b.fill(0x0D30, 0x0D3F, &opCallr);
    b.fill(0x0D50, 0x0D5F, &opCalla);
    return b.t;
}

// Built at compile time, so decodeTable() can return a reference at any moment without depending
// on initialisation order.
constexpr std::array<Dev::OpHandler, 4096> kDecodeTable = buildDecodeTable();

} // namespace

// Serves the opcode ranges in the nops list as well as the instruction at 0x0300; operand words
// are not consumed.
void tms340x0_device::noOperation(tms340x0_device& cpu, uint16_t)
{
    cpu.m_icount -= 1;
}

void tms340x0_device::illegalOpcode(tms340x0_device& cpu, uint16_t)
{
    cpu.takeTrap(kIllegalVector, false);
}

void tms340x0_device::graphicsPending(tms340x0_device& cpu, uint16_t)
{
    cpu.m_icount -= 1;
}

const std::array<tms340x0_device::OpHandler, 4096>& tms340x0_device::decodeTable()
{
    return kDecodeTable;
}
