// The 6800 and HD6303 instruction sets. One template serves both models and both stacking
// orders: its switch is built once per model and order, so the HD6303 additions and the order
// checks fold away at compile time, and opcodes without an operation in a model fall through to
// nothing.
#include "cpu/mc6800.h"

#include <array>

namespace {

constexpr uint8_t C = mc6800::CC_C, V = mc6800::CC_V, Z = mc6800::CC_Z, N = mc6800::CC_N, I = mc6800::CC_I,
                  H = mc6800::CC_H;

// N and Z of each 8-bit result: one load instead of a test, a set and two shifts per result.
constexpr std::array<uint8_t, 256> kNz8 = [] {
    std::array<uint8_t, 256> t{};
    // Entry 0x00 holds Z, entries 0x80-0xFF hold N, and the others are zero.
    for (unsigned r = 0; r < 256; ++r)
        t[r] = static_cast<uint8_t>(((r & 0x80) ? N : 0) | (r == 0 ? Z : 0));
    return t;
}();

inline uint8_t nz8(unsigned r)
{
    // The mask lets callers pass a result that still has its carry or borrow bits: 0 - 1 is
    // 0xFFFFFFFF and looks up entry 0xFF.
    return kNz8[r & 0xFF];
}
inline uint8_t nz16(unsigned r)
{
    // Masked to 16 bits for the same reason: a sum of 0x10000 counts as zero.
    return static_cast<uint8_t>(((r & 0x8000) ? N : 0) | ((r & 0xFFFF) == 0 ? Z : 0));
}

} // namespace

// One opcode with its row, operation and addressing mode known at compile time, so that the
// switches below fold to the one handler of that opcode.
// pc is the program counter as the operand fetches leave it: board reads never move it, so it
// need not be read back from regs after each of them, but it is stored before each one, where a
// bus watch reports it.
template <bool Hd, bool Z20, int Op> [[gnu::always_inline]] inline void mc6800::executeOp()
{
    uint32_t pc = regs.pc;
    constexpr uint8_t op = Op;
    constexpr bool hd = Hd;
    // Hides the run-time member of the same name, so the tests below are settled at compile time.
    constexpr uint8_t z20Core = Z20;
    uint8_t& cc = regs.cc;
    auto fetch8 = [&]() -> uint8_t {
        // pc is not masked here and may reach 0x10000; the cast at each read turns that into
        // address 0x0000.
        const uint32_t at = pc;
        pc = at + 1;
        regs.pc = pc;
        return read(static_cast<uint16_t>(at));
    };
    auto fetch16 = [&]() -> uint16_t {
        const uint16_t p = static_cast<uint16_t>(pc);
        uint8_t hi, lo;
        // Bytes 0x12 0x34 give 0x1234 in either order. The order matters only to the board, which
        // sees the two reads one after the other.
        if constexpr (Z20) {
            hi = read(p);
            lo = read(static_cast<uint16_t>(p + 1));
        } else {
            lo = read(static_cast<uint16_t>(p + 1));
            hi = read(p);
        }
        pc = (pc + 2) & 0xFFFF;
        regs.pc = pc;
        return static_cast<uint16_t>(hi << 8 | lo);
    };
    // Stack and 16-bit operand accesses, here so that they inline (the interrupt entry's
    // stacking keeps the members of mc6800.cpp).
    auto push8 = [&](uint8_t v) {
        write(static_cast<uint16_t>(regs.s), v);
        regs.s = (regs.s - 1) & 0xFFFF;
    };
    auto pull8 = [&]() -> uint8_t {
        regs.s = (regs.s + 1) & 0xFFFF;
        return read(static_cast<uint16_t>(regs.s));
    };
    auto pull16 = [&]() -> uint16_t {
        uint8_t hi = pull8();
        uint8_t lo = pull8();
        return static_cast<uint16_t>(hi << 8 | lo);
    };
    // High byte first, and the cast wraps the second address from 0xFFFF to 0x0000.
    auto read16 = [&](uint16_t at) -> uint16_t {
        uint8_t hi = read(at);
        uint8_t lo = read(static_cast<uint16_t>(at + 1));
        return static_cast<uint16_t>(hi << 8 | lo);
    };
    auto write16 = [&](uint16_t at, uint16_t v) {
        write(at, static_cast<uint8_t>(v >> 8));
        write(static_cast<uint16_t>(at + 1), static_cast<uint8_t>(v));
    };
    // Both orders leave the low byte at S and the high byte at S-1; only the write order differs.
    auto push16 = [&](uint16_t v) {
        if constexpr (Z20) {
            write(static_cast<uint16_t>(regs.s - 1), static_cast<uint8_t>(v >> 8));
            write(static_cast<uint16_t>(regs.s), static_cast<uint8_t>(v));
            regs.s = (regs.s - 2) & 0xFFFF;
        } else {
            push8(static_cast<uint8_t>(v));
            push8(static_cast<uint8_t>(v >> 8));
        }
    };
    // mask names the flags an operation defines, and the others keep their value. value must stay
    // within mask, because a bit outside it would be set but not cleared by the next result.
    auto setFlags = [&cc](uint8_t mask, uint8_t value) { cc = static_cast<uint8_t>((cc & ~mask) | value); };

    // Shared arithmetic on an 8-bit accumulator value; returns the result.
    auto sub8 = [&](unsigned a, unsigned m, unsigned c) {
        // The unsigned difference goes below zero on a borrow, which sets bit 8 and so C. V is set
        // when the operands differ in sign and the result's sign differs from a: 0x80 - 0x01 =
        // 0x7F sets V but not C. H is left alone.
        unsigned r = a - m - c;
        setFlags(N | Z | V | C,
                 static_cast<uint8_t>(nz8(r) | (((a ^ m) & (a ^ r) & 0x80) ? V : 0) | ((r & 0x100) ? C : 0)));
        return static_cast<uint8_t>(r);
    };
    auto add8 = [&](unsigned a, unsigned m, unsigned c) {
        // H is the carry into bit 4, recovered by XOR of operands and sum. 0x7F + 0x01 = 0x80 sets
        // H, N and V: both operands are positive and the result is negative.
        unsigned r = a + m + c;
        setFlags(H | N | Z | V | C,
                 static_cast<uint8_t>(((a ^ m ^ r) & 0x10 ? H : 0) | nz8(r) |
                                      ((~(a ^ m) & (a ^ r) & 0x80) ? V : 0) | ((r & 0x100) ? C : 0)));
        return static_cast<uint8_t>(r);
    };
    auto logic8 = [&](unsigned r) {
        // Clears V and leaves C, so loads, stores and logic between the bytes of a multi-byte sum
        // do not disturb the carry.
        setFlags(N | Z | V, nz8(r));
        return static_cast<uint8_t>(r);
    };
    auto add16 = [&](unsigned a, unsigned m) {
        // Bit 16 of the sum is the carry: 0x8000 + 0x8000 = 0x10000 stores 0x0000 and sets Z, V
        // and C. H is not affected.
        unsigned r = a + m;
        setFlags(N | Z | V | C, static_cast<uint8_t>(nz16(r) | ((~(a ^ m) & (a ^ r) & 0x8000) ? V : 0) |
                                                     ((r & 0x10000) ? C : 0)));
        return static_cast<uint16_t>(r);
    };
    auto sub16 = [&](unsigned a, unsigned m, bool setCarry) {
        unsigned r = a - m;
        // Without setCarry, C stays out of the mask and keeps its earlier value, as the 6800 form
        // of CPX needs.
        uint8_t mask = static_cast<uint8_t>(N | Z | V | (setCarry ? C : 0));
        setFlags(mask, static_cast<uint8_t>(nz16(r) | (((a ^ m) & (a ^ r) & 0x8000) ? V : 0) |
                                            ((setCarry && (r & 0x10000)) ? C : 0)));
        return static_cast<uint16_t>(r);
    };
    auto load16 = [&](unsigned v) {
        setFlags(N | Z | V, nz16(v));
        return static_cast<uint16_t>(v);
    };
    // The read-modify-write group of rows 4-7 (low nibble selects the operation).
    auto rmwOp = [&](int sub, uint8_t m) -> uint8_t {
        unsigned r;
        switch (sub) {
        case 0x0: // NEG
            // Subtracting from zero borrows for every operand except 0, hence C. Only 0x80 has no
            // positive counterpart; it stays 0x80 and sets V.
            r = (0u - m) & 0xFF;
            setFlags(N | Z | V | C, static_cast<uint8_t>(nz8(r) | (r == 0x80 ? V : 0) | (m != 0 ? C : 0)));
            return static_cast<uint8_t>(r);
        case 0x3: // COM
            r = ~m & 0xFFu;
            // C is set and V cleared whatever the operand.
            setFlags(N | Z | V | C, static_cast<uint8_t>(nz8(r) | C));
            return static_cast<uint8_t>(r);
        case 0x4: { // LSR
            r = m >> 1;
            uint8_t c = (m & 1) ? C : 0;
            // A zero enters at the top, so N is clear and V, which is N xor C, equals C.
            setFlags(N | Z | V | C, static_cast<uint8_t>((r == 0 ? Z : 0) | c | (c ? V : 0)));
            return static_cast<uint8_t>(r);
        }
        case 0x6: { // ROR
            // The old carry is used before setFlags replaces it. Operand 0x01 with C set gives
            // 0x80 and a new C; N and C agree, so V is clear.
            r = (m >> 1) | ((cc & C) ? 0x80 : 0);
            uint8_t c = (m & 1) ? C : 0;
            uint8_t f = static_cast<uint8_t>(nz8(r) | c);
            setFlags(N | Z | V | C, static_cast<uint8_t>(f | (((f & N) != 0) != (c != 0) ? V : 0)));
            return static_cast<uint8_t>(r);
        }
        case 0x7: { // ASR
            // Bit 7 is copied back to keep the sign: 0x81 becomes 0xC0 with C set.
            r = (m >> 1) | (m & 0x80);
            uint8_t c = (m & 1) ? C : 0;
            uint8_t f = static_cast<uint8_t>(nz8(r) | c);
            setFlags(N | Z | V | C, static_cast<uint8_t>(f | (((f & N) != 0) != (c != 0) ? V : 0)));
            return static_cast<uint8_t>(r);
        }
        case 0x8: { // ASL
            // V reports a change of sign: 0x40 becomes 0x80 with N set and C clear, so V is set.
            r = (m << 1) & 0xFF;
            uint8_t c = (m & 0x80) ? C : 0;
            uint8_t f = static_cast<uint8_t>(nz8(r) | c);
            setFlags(N | Z | V | C, static_cast<uint8_t>(f | (((f & N) != 0) != (c != 0) ? V : 0)));
            return static_cast<uint8_t>(r);
        }
        case 0x9: { // ROL
            // Operand 0x80 with C clear gives 0x00, sets C and Z, and sets V because N and C
            // differ.
            r = ((m << 1) | ((cc & C) ? 1 : 0)) & 0xFF;
            uint8_t c = (m & 0x80) ? C : 0;
            uint8_t f = static_cast<uint8_t>(nz8(r) | c);
            setFlags(N | Z | V | C, static_cast<uint8_t>(f | (((f & N) != 0) != (c != 0) ? V : 0)));
            return static_cast<uint8_t>(r);
        }
        case 0xA: // DEC
            r = (m - 1u) & 0xFF;
            // C is not in the mask, so a loop can count with DEC or INC while carrying between
            // bytes. V marks the step from 0x80 to 0x7F.
            setFlags(N | Z | V, static_cast<uint8_t>(nz8(r) | (r == 0x7F ? V : 0)));
            return static_cast<uint8_t>(r);
        case 0xC: // INC
            r = (m + 1u) & 0xFF;
            setFlags(N | Z | V, static_cast<uint8_t>(nz8(r) | (r == 0x80 ? V : 0)));
            return static_cast<uint8_t>(r);
        case 0xD: // TST
            // Also clears V and C. The operand comes back unchanged, and callers skip the
            // write-back.
            setFlags(N | Z | V | C, nz8(m));
            return m;
        case 0xF: // CLR
            setFlags(N | Z | V | C, Z);
            return 0;
        default: return m;
        }
    };
    auto branch = [&](bool taken) {
        // The offset is fetched even when the branch is not taken, so that pc moves past it. It
        // counts from the byte after the offset: a branch at 0x0100 with offset 0xFE has pc =
        // 0x0102 and returns to 0x0100.
        int8_t off = static_cast<int8_t>(fetch8());
        if (taken)
            regs.pc = (pc + static_cast<uint32_t>(off)) & 0xFFFF;
    };
    auto x16 = [&] { return static_cast<uint16_t>(regs.x); };
    auto d16 = [&] { return static_cast<uint16_t>(regs.d); };

    constexpr int row = op >> 4, sub = op & 0x0F;
    switch (row) {
    case 0x0:
        switch (op) {
        case 0x04: // LSRD
            if (hd) {
                unsigned d = d16();
                uint8_t c = (d & 1) ? C : 0;
                regs.d = d >> 1;
                // N is 0 after a right shift, so V equals C, as in the 8-bit LSR.
                setFlags(N | Z | V | C, static_cast<uint8_t>((regs.d == 0 ? Z : 0) | c | (c ? V : 0)));
            }
            return;
        case 0x05: // ASLD
            if (hd) {
                unsigned d = d16();
                uint8_t c = (d & 0x8000) ? C : 0;
                regs.d = (d << 1) & 0xFFFF;
                uint8_t f = static_cast<uint8_t>(nz16(regs.d) | c);
                setFlags(N | Z | V | C, static_cast<uint8_t>(f | (((f & N) != 0) != (c != 0) ? V : 0)));
            }
            return;
        case 0x06: // TAP
            // The second-generation core drops the upper two bits of A; the other keeps all eight.
            cc = z20Core ? static_cast<uint8_t>(a() & 0x3F) : a();
            // The new CC may have cleared I, so a waiting interrupt is taken now. With z20Core
            // set, that is left to the board.
            if (!z20Core)
                checkInterrupts();
            return;
        case 0x07: setA(cc); return;
        case 0x08:
            // Only Z follows the index register, so a loop on X has to test for zero and not for
            // sign.
            regs.x = (regs.x + 1) & 0xFFFF;
            setFlags(Z, regs.x == 0 ? Z : 0);
            return;
        case 0x09:
            regs.x = (regs.x - 1) & 0xFFFF;
            setFlags(Z, regs.x == 0 ? Z : 0);
            return;
        case 0x0A: cc &= static_cast<uint8_t>(~V); return;
        case 0x0B: cc |= V; return;
        case 0x0C: cc &= static_cast<uint8_t>(~C); return;
        case 0x0D: cc |= C; return;
        case 0x0E:
            cc &= static_cast<uint8_t>(~I);
            if (!z20Core)
                checkInterrupts();
            return;
        case 0x0F: cc |= I; return;
        default: return;
        }
    case 0x1:
        switch (op) {
        case 0x10: setA(sub8(a(), b(), 0)); return;
        // The difference is dropped; only the flags are wanted.
        case 0x11: sub8(a(), b(), 0); return;
        case 0x16:
            setB(a());
            logic8(b());
            return;
        case 0x17:
            setA(b());
            logic8(a());
            return;
        case 0x18: // XGDX
            if (hd) {
                uint32_t t = regs.x;
                regs.x = regs.d;
                regs.d = t;
            }
            return;
        case 0x19: { // DAA
            unsigned av = a(), lo = av & 0x0F, corr = 0;
            // Adds 6 to each decimal digit that overflowed. 0x45 + 0x38 leaves 0x7D in A; the low
            // digit is above 9, so 0x06 is added and A becomes 0x83.
            if (lo > 9 || (cc & H))
                corr |= 0x06;
            // The first test covers a high digit of 9 that the low digit's correction will push to
            // 10: 0x9A needs 0x66 and becomes 0x00 with C set.
            if ((av >= 0x90 && lo > 9) || (av >> 4) > 9 || (cc & C))
                corr |= 0x60;
            unsigned r = av + corr;
            // A carry already set stays set, so the addition before it still counts.
            setFlags(N | Z | V | C, static_cast<uint8_t>(nz8(r) | ((cc & C) || (r & 0x100) ? C : 0)));
            setA(static_cast<uint8_t>(r));
            return;
        }
        case 0x1B: setA(add8(a(), b(), 0)); return;
        default: return;
        }
    case 0x2: {
        // Conditions come in pairs: each odd code is the negation of the even one before it.
        // Signed order is n != v for less: comparing 0x80 with 0x01 gives N = 0 and V = 1, so -128
        // counts as below 1.
        const bool c = cc & C, z = cc & Z, n = cc & N, v = cc & V;
        bool taken = false;
        switch (sub) {
        case 0x0: taken = true; break;
        case 0x1: taken = false; break;
        case 0x2: taken = !c && !z; break;
        case 0x3: taken = c || z; break;
        case 0x4: taken = !c; break;
        case 0x5: taken = c; break;
        case 0x6: taken = !z; break;
        case 0x7: taken = z; break;
        case 0x8: taken = !v; break;
        case 0x9: taken = v; break;
        case 0xA: taken = !n; break;
        case 0xB: taken = n; break;
        case 0xC: taken = n == v; break;
        case 0xD: taken = n != v; break;
        case 0xE: taken = !z && n == v; break;
        default: taken = z || n != v; break;
        }
        branch(taken);
        return;
    }
    case 0x3:
        switch (op) {
        // S points one below the last byte pushed, so X gets S + 1 and addresses that byte
        // directly. The transfer back at 0x35 subtracts 1 again. Neither touches the flags.
        case 0x30: regs.x = (regs.s + 1) & 0xFFFF; return;
        case 0x31: regs.s = (regs.s + 1) & 0xFFFF; return;
        case 0x32: setA(pull8()); return;
        case 0x33: setB(pull8()); return;
        case 0x34: regs.s = (regs.s - 1) & 0xFFFF; return;
        case 0x35: regs.s = (regs.x - 1) & 0xFFFF; return;
        case 0x36: push8(a()); return;
        case 0x37: push8(b()); return;
        case 0x38:
            if (hd)
                regs.x = pull16();
            return;
        case 0x39: regs.pc = pull16(); return;
        case 0x3A:
            if (hd)
                regs.x = (regs.x + b()) & 0xFFFF;
            return;
        case 0x3B: // RTI
            // Reverse order of stackAll: CC, B, A, X, then PC.
            cc = pull8();
            setB(pull8());
            setA(pull8());
            regs.x = pull16();
            regs.pc = pull16();
            // SWI and the Z20M6800 entry do not raise this count, so an RTI can arrive with it at
            // zero.
            if (regs.irq_depth > 0)
                --regs.irq_depth;
            // Must wait until PC is back. The restored CC may allow an interrupt, and entering it
            // earlier would stack half-restored registers.
            if (!z20Core)
                checkInterrupts();
            return;
        case 0x3C:
            if (hd)
                push16(x16());
            return;
        case 0x3D: // MUL
            if (hd) {
                // Both factors are read before D is overwritten. C is bit 7 of the low byte, so
                // adding it to A rounds the product to its high byte: 0x10 * 0x18 = 0x0180 sets C,
                // and A goes from 1 to 2.
                regs.d = static_cast<uint32_t>(a()) * b();
                setFlags(C, (regs.d & 0x80) ? C : 0);
            }
            return;
        case 0x3E: // WAI
            // Marks the registers as stacked, so interrupt entry skips its own stacking and step()
            // idles until an entry clears the bit.
            regs.wai_state |= 0x08;
            stackAll();
            // The stacked PC already points past WAI, so RTI continues there. Here the live PC
            // moves back onto the opcode while waiting; otherwise an interrupt that is already due
            // is entered at once.
            if (z20Core)
                regs.pc = (regs.pc - 1) & 0xFFFF;
            else
                checkInterrupts();
            return;
        case 0x3F: { // SWI
            stackAll();
            cc |= I;
            uint8_t hi = read(0xFFFA);
            uint8_t lo = read(0xFFFB);
            regs.pc = static_cast<uint32_t>(hi << 8 | lo);
            return;
        }
        default: return;
        }
    case 0x4:
    case 0x5: {
        // These codes have no accumulator operation and leave registers and flags untouched.
        if (sub == 0x1 || sub == 0x2 || sub == 0x5 || sub == 0xB || sub == 0xE)
            return;
        uint8_t m = row == 4 ? a() : b();
        uint8_t r = rmwOp(sub, m);
        // TST changes only flags.
        if (sub != 0xD) {
            if (row == 4)
                setA(r);
            else
                setB(r);
        }
        return;
    }
    case 0x6:
    case 0x7: {
        if (sub == 0x1 || sub == 0x2 || sub == 0x5 || sub == 0xB) { // AIM, OIM, EIM, TIM
            if (!hd)
                return;
            // The immediate comes before the address byte in the instruction, so it has to be
            // fetched first.
            uint8_t imm = fetch8();
            uint16_t ea = row == 6 ? static_cast<uint16_t>(regs.x + fetch8()) : fetch8();
            uint8_t m = read(ea);
            // C is left as it was, because logic8 covers only N, Z and V. TIM computes the same
            // AND as AIM but does not store it.
            uint8_t r = sub == 0x1 || sub == 0xB ? (m & imm) : sub == 0x2 ? (m | imm) : (m ^ imm);
            logic8(r);
            if (sub != 0xB)
                write(ea, r);
            return;
        }
        // The index offset is an unsigned byte, 0 to 255, and the sum wraps at 16 bits.
        uint16_t ea = row == 6 ? static_cast<uint16_t>(regs.x + fetch8()) : fetch16();
        if (sub == 0xE) { // JMP
            regs.pc = ea;
            return;
        }
        if (sub == 0xF) { // CLR writes without reading
            rmwOp(0xF, 0);
            write(ea, 0);
            return;
        }
        uint8_t m = read(ea);
        uint8_t r = rmwOp(sub, m);
        // TST must not write, since a write to a device register could have an effect of its own.
        if (sub != 0xD)
            write(ea, r);
        return;
    }
    default: break;
    }

    // Rows 8-F: accumulator and 16-bit register operations in four addressing modes.
    constexpr int mode = row & 3; // 0 immediate, 1 direct, 2 indexed, 3 extended
    // Rows 8-B work on A and rows C-F on B. For the 16-bit codes the same bit separates pairs such
    // as LDS and LDX.
    constexpr bool accB = row >= 0xC;
    auto ea = [&]() -> uint16_t {
        // Immediate mode does not get here: operands and stores test for it first. Direct mode
        // reaches addresses 0x00 to 0xFF with its single byte.
        switch (mode) {
        case 1: return fetch8();
        case 2: return static_cast<uint16_t>(regs.x + fetch8());
        default: return fetch16();
        }
    };
    auto operand8 = [&]() -> uint8_t { return mode == 0 ? fetch8() : read(ea()); };
    auto operand16 = [&]() -> uint16_t { return mode == 0 ? fetch16() : read16(ea()); };

    switch (sub) {
    case 0x0:
    case 0x1:
    case 0x2: {
        uint8_t m = operand8();
        uint8_t acc = accB ? b() : a();
        // CC_C is bit 0, so the masked flag is already the 0 or 1 to subtract. Code 0x1 is the
        // compare and drops the result.
        uint8_t r = sub8(acc, m, sub == 0x2 ? (cc & C) : 0);
        if (sub != 0x1) {
            if (accB)
                setB(r);
            else
                setA(r);
        }
        return;
    }
    case 0x3: // SUBD / ADDD
        if (accB) {
            if (hd)
                regs.d = add16(d16(), operand16());
        } else if (hd || (op == 0x83 && z20Core)) {
            // A 6800 with second-generation stacking also runs the immediate form, 0x83. Where the
            // operation does not exist, no operand is fetched, and the next byte runs as an
            // opcode.
            regs.d = sub16(d16(), operand16(), true);
        }
        return;
    case 0x4:
    case 0x5:
    case 0x8:
    case 0xA:
    case 0x6: {
        uint8_t m = operand8();
        uint8_t acc = accB ? b() : a();
        // Code 0x5 is the bit test: it ANDs like 0x4 but keeps only the flags. Code 0x6 is the
        // load and ignores the old accumulator.
        uint8_t r = sub == 0x4 || sub == 0x5 ? (acc & m)
                    : sub == 0x8             ? (acc ^ m)
                    : sub == 0xA             ? (acc | m)
                                             : m;
        logic8(r);
        if (sub != 0x5) {
            if (accB)
                setB(r);
            else
                setA(r);
        }
        return;
    }
    case 0x7: { // STA; the immediate form overwrites the byte after the opcode
        uint8_t acc = accB ? b() : a();
        uint16_t addr = mode == 0 ? static_cast<uint16_t>(pc) : ea();
        // regs.pc must be past the operand before the write, because a write that reaches
        // writeInternalReg can enter an interrupt, and that stacks regs.pc.
        if (mode == 0)
            regs.pc = pc = (pc + 1) & 0xFFFF;
        write(addr, acc);
        logic8(acc);
        return;
    }
    case 0x9:
    case 0xB: {
        uint8_t m = operand8();
        uint8_t acc = accB ? b() : a();
        // As with subtraction, the carry flag serves directly as the 0 or 1 to add.
        uint8_t r = add8(acc, m, sub == 0x9 ? (cc & C) : 0);
        if (accB)
            setB(r);
        else
            setA(r);
        return;
    }
    case 0xC:
        if (!accB) { // CPX
            // Only the HD6303 form changes C. The difference is dropped in both.
            sub16(x16(), operand16(), hd);
        } else if (hd) { // LDD
            regs.d = load16(operand16());
        } else if (op == 0xFC) { // the 6800's undocumented add to X
            regs.x = add16(x16(), read16(fetch16()));
        }
        return;
    case 0xD:
        if (!accB) { // BSR / JSR
            if (mode == 0) {
                // The offset is fetched first so that the pushed return address lies past it.
                int8_t off = static_cast<int8_t>(fetch8());
                push16(static_cast<uint16_t>(pc));
                // The pushes go through the board, which may have moved the program counter.
                regs.pc = (regs.pc + static_cast<uint32_t>(off)) & 0xFFFF;
            } else {
                // ea() moves pc beyond the operand, so it must run before the push: an extended
                // JSR at 0x1000 pushes 0x1003.
                uint16_t target = ea();
                push16(static_cast<uint16_t>(pc));
                regs.pc = target;
            }
        } else if (hd) { // STD; the immediate form overwrites the two bytes after the opcode
            uint16_t addr = mode == 0 ? static_cast<uint16_t>(pc) : ea();
            // PC moves past both operand bytes before the writes, for the same reason as in STA.
            if (mode == 0)
                regs.pc = pc = (pc + 2) & 0xFFFF;
            write(addr, a());
            write(static_cast<uint16_t>(addr + 1), b());
            // Used for its flags alone; D does not change.
            load16(d16());
        }
        return;
    case 0xE: // LDS / LDX
        if (accB)
            regs.x = load16(operand16());
        else
            regs.s = load16(operand16());
        return;
    case 0xF: { // STS / STX; the immediate form overwrites the two bytes after the opcode
        // Rows 8-B store S and rows C-F store X.
        uint16_t v = accB ? x16() : static_cast<uint16_t>(regs.s);
        uint16_t addr = mode == 0 ? static_cast<uint16_t>(pc) : ea();
        if (mode == 0)
            regs.pc = pc = (pc + 2) & 0xFFFF;
        write16(addr, v);
        load16(v);
        return;
    }
    default: return;
    }
}

// The opcode is a template argument and must be a constant, so each of the 256 cases is written
// out by these macros.
#define MC6800_CASE(n)                                                                                       \
    case n:                                                                                                  \
        executeOp<Hd, Z20, n>();                                                                             \
        break;
// Each level repeats the one below at constant offsets, so four uses of the 64-case macro cover
// 0x00 to 0xFF without a duplicate label.
#define MC6800_CASE4(n) MC6800_CASE(n) MC6800_CASE(n + 1) MC6800_CASE(n + 2) MC6800_CASE(n + 3)
#define MC6800_CASE16(n) MC6800_CASE4(n) MC6800_CASE4(n + 4) MC6800_CASE4(n + 8) MC6800_CASE4(n + 12)
#define MC6800_CASE64(n) MC6800_CASE16(n) MC6800_CASE16(n + 16) MC6800_CASE16(n + 32) MC6800_CASE16(n + 48)

template <bool Hd, bool Z20> int32_t mc6800::step()
{
    // The counter only leaves its low 16 bits when an instruction carries it past 0xFFFF.
    if (regs.counter > 0xFFFF) [[unlikely]]
        normaliseCounter();
    else
        recomputeNextEvent();
    // Cycles left by an interrupt entered between two steps. They advance the counter but are not
    // part of the returned count.
    if (regs.extra_cycles) [[unlikely]] {
        chargeCycles(regs.extra_cycles);
        regs.extra_cycles = 0;
    }
    uint8_t op;
    int32_t cycles;
    // A waiting processor fetches nothing and is charged as a NOP, opcode 0x01. This lasts until
    // takeInterrupt clears the bit.
    if (regs.wai_state & 0x08) [[unlikely]] {
        op = 0x01;
        // A waiting processor's counter keeps running, so a program that waits for its own
        // timer interrupt wakes up.
        cycles = regs.cycles[op];
        chargeCycles(cycles);
    } else {
        uint32_t pc = regs.pc;
        // Keeps the address of the current opcode, since regs.pc moves on during the operand
        // fetches.
        regs.ppc = pc;
        op = read(static_cast<uint16_t>(pc));
        regs.pc = (pc + 1) & 0xFFFF;
        // One switch per model and stacking order, so each case is that opcode's handler with
        // the model and order checks folded away.
        switch (op) {
            MC6800_CASE64(0x00)
            MC6800_CASE64(0x40)
            MC6800_CASE64(0x80)
            MC6800_CASE64(0xC0)
        }
        // The model's cycle table is constant: one read serves the charge and the result.
        cycles = regs.cycles[op];
        // Charged after the operation, so a timer interrupt that falls due here stacks the
        // finished registers and the address of the next instruction.
        chargeCycles(cycles);
    }
    // Covers interrupts entered during this instruction or by the charge just made.
    if (regs.extra_cycles) [[unlikely]] {
        chargeCycles(regs.extra_cycles);
        regs.extra_cycles = 0;
    }
    return cycles;
}

int32_t mc6800::execute()
{
    // Picks one of four compiled variants from two run-time fields. Any non-zero subtype selects
    // the HD6303 set, and regs.cycles has to point to the table of the same model, because step()
    // does not check it.
    if (m6800_subtype != 0)
        return z20Core ? step<true, true>() : step<true, false>();
    return z20Core ? step<false, true>() : step<false, false>();
}

#undef MC6800_CASE64
#undef MC6800_CASE16
#undef MC6800_CASE4
#undef MC6800_CASE
