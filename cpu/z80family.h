#pragma once
// Instruction handlers of the Z80 family, written once for z80cpu and Z20Z180 and included only
// by their sources. A core runs them through its view, Ctx, a small copyable accessor that gives:
//   registers      AF() BC() DE() HL() IX() IY() SP() PC() AF2() BC2() DE2() HL2(), as uint32_t&
//   flags          setFlags(f): F alone (the NMOS Z80 also notes that the flags were written);
//                  zs(v): S and Z of a byte (S, Z, X, Y and parity: z80tables::kResultP)
//   bus            fetchByte() fetchWord() read(a) write(a, v) readWord(a) writeWord(a, v) push(v)
//                  pop() in(port) out(port, v); fetchJumpWord() for an operand JP cc and a CALL
//                  not taken read (the Z80 takes the high byte first)
//   cycles         spend(n); tables kCBCycles kEDCycles kXYCycles; the extra cycles of taken
//                  branches kJr kJrCc kDjnz kRetCc kRet kCallCc kCall
//   the hidden     setWZ(v) wz(): the Z80's internal address latch (X and Y of some flags show it)
//   registers      setEA(a): the Z180's effective address of the last memory operand
//   flag quirks    kCpXYFromOperand, kWordXY (X and Y of 16-bit arithmetic), qXY() (the Z80's
//                  X and Y as SCF and CCF see them), memoryBitXY(v) for BIT n,(HL)
//   control        nextOpcode() after a prefix; halt(); enableInterrupts(); disableInterrupts();
//                  endInterrupt(reti); I() setI(v) R() setR(v) iff2() setIM(m);
//                  repeatBlock(f) steps PC back over a repeating block instruction and gives F;
//                  droppedPrefix(op) for DD/FD before an opcode with no index form;
//                  fetchIndexedCB() fetches the displacement and opcode of DD CB / FD CB and
//                  spends their cycles, endIndexedCB() finishes it;
//                  edExtension(op) runs the core's own ED opcodes (true when it took op),
//                  edOther(op) an ED opcode neither defines; blockIn and blockOut;
//                  kInlinePages puts every handler and the CB, DD, FD and ED pages into the
//                  opcode switch; without it the compiler chooses, and the pages are calls.
#include "cpu/z80tables.h"

#include <cstdint>
#include <utility>

// Z80FAMILY_INLINE forces a function into its caller when optimising: z80cpu's step keeps PC and
// its cycles in registers only while everything it reaches is inlined. Unoptimised builds (the
// sanitizer builds) leave the choice to the compiler, which then compiles the cores in a fraction
// of the time and memory.
#if defined(__OPTIMIZE__)
#define Z80FAMILY_INLINE [[gnu::always_inline]] inline
#else
#define Z80FAMILY_INLINE inline
#endif

namespace z80family {

inline constexpr uint8_t SF = 0x80, ZF = 0x40, HF = 0x10, VF = 0x04, NF = 0x02, CF = 0x01, XYF = 0x28;

// Displacement and opcode of a DD CB d op / FD CB d op instruction.
struct IndexedOp {
    int8_t disp;
    uint8_t op;
};

// ---- registers ----

template <class Ctx> Z80FAMILY_INLINE uint8_t A(Ctx c)
{
    return static_cast<uint8_t>(c.AF() >> 8);
}

template <class Ctx> Z80FAMILY_INLINE uint8_t F(Ctx c)
{
    return static_cast<uint8_t>(c.AF());
}

template <class Ctx> Z80FAMILY_INLINE void setA(Ctx c, uint32_t v)
{
    c.AF() = (c.AF() & 0xFF) | ((v & 0xFF) << 8);
}

// r is the 3-bit register field of an opcode; 6, the memory operand, is never passed.
template <class Ctx> Z80FAMILY_INLINE uint8_t reg8(Ctx c, int r)
{
    switch (r) {
    case 0: return static_cast<uint8_t>(c.BC() >> 8);
    case 1: return static_cast<uint8_t>(c.BC());
    case 2: return static_cast<uint8_t>(c.DE() >> 8);
    case 3: return static_cast<uint8_t>(c.DE());
    case 4: return static_cast<uint8_t>(c.HL() >> 8);
    case 5: return static_cast<uint8_t>(c.HL());
    default: return A(c);
    }
}

template <class Ctx> Z80FAMILY_INLINE void setReg8(Ctx c, int r, uint32_t v)
{
    v &= 0xFF;
    switch (r) {
    case 0: c.BC() = (c.BC() & 0xFF) | (v << 8); break;
    case 1: c.BC() = (c.BC() & 0xFF00) | v; break;
    case 2: c.DE() = (c.DE() & 0xFF) | (v << 8); break;
    case 3: c.DE() = (c.DE() & 0xFF00) | v; break;
    case 4: c.HL() = (c.HL() & 0xFF) | (v << 8); break;
    case 5: c.HL() = (c.HL() & 0xFF00) | v; break;
    default: setA(c, v); break;
    }
}

// ---- arithmetic and logic ----

// Bit n of a ^ v ^ r is the carry (or borrow) into bit n of r = a + v (or a - v): H is bit 4,
// C bit 8, and V the carry into bit 7 differing from the carry out of it.
Z80FAMILY_INLINE uint32_t halfOverflow(uint32_t a, uint32_t v, uint32_t r)
{
    uint32_t x = a ^ v ^ r;
    return (x & HF) | (((x >> 5) ^ (x >> 6)) & VF);
}

template <class Ctx> Z80FAMILY_INLINE void add8(Ctx c, uint8_t v, uint32_t carry)
{
    uint32_t a = A(c);
    uint32_t r = a + v + carry;
    setA(c, r);
    c.setFlags(z80tables::kResult9[r] | halfOverflow(a, v, r));
}

template <class Ctx> Z80FAMILY_INLINE void sub8(Ctx c, uint8_t v, uint32_t carry)
{
    uint32_t a = A(c);
    uint32_t r = (a - v - carry) & 0x1FF;
    setA(c, r);
    c.setFlags(z80tables::kResult9[r] | halfOverflow(a, v, r) | NF);
}

template <class Ctx> Z80FAMILY_INLINE void cp8(Ctx c, uint8_t v)
{
    uint32_t a = A(c);
    uint32_t r = (a - v) & 0x1FF;
    uint32_t f = z80tables::kResult9[r] | halfOverflow(a, v, r) | NF;
    if constexpr (Ctx::kCpXYFromOperand)
        f = (f & ~XYF) | (v & XYF);
    c.setFlags(f);
}

// AND, XOR and OR: op is 4, 5 or 6 of the ALU field.
template <class Ctx> Z80FAMILY_INLINE void logic8(Ctx c, int op, uint8_t v)
{
    uint8_t a = A(c);
    uint8_t r = op == 4 ? (a & v) : op == 5 ? (a ^ v) : (a | v);
    setA(c, r);
    c.setFlags(z80tables::kResultP[r] | (op == 4 ? HF : 0));
}

// The ALU field (bits 5-3) of ADD, ADC, SUB, SBC, AND, XOR, OR and CP.
template <class Ctx> Z80FAMILY_INLINE void alu(Ctx c, int op, uint8_t v)
{
    switch (op) {
    case 0: add8(c, v, 0); break;
    case 1: add8(c, v, F(c) & CF); break;
    case 2: sub8(c, v, 0); break;
    case 3: sub8(c, v, F(c) & CF); break;
    case 7: cp8(c, v); break;
    default: logic8(c, op, v); break;
    }
}

template <class Ctx> Z80FAMILY_INLINE uint8_t inc8(Ctx c, uint8_t v)
{
    uint8_t r = static_cast<uint8_t>(v + 1);
    c.setFlags((F(c) & CF) | c.zs(r) | (r & XYF) | ((r & 0x0F) == 0 ? HF : 0) | (r == 0x80 ? VF : 0));
    return r;
}

template <class Ctx> Z80FAMILY_INLINE uint8_t dec8(Ctx c, uint8_t v)
{
    uint8_t r = static_cast<uint8_t>(v - 1);
    c.setFlags((F(c) & CF) | c.zs(r) | (r & XYF) | ((v & 0x0F) == 0 ? HF : 0) | (v == 0x80 ? VF : 0) | NF);
    return r;
}

template <class Ctx> Z80FAMILY_INLINE uint32_t add16(Ctx c, uint32_t a, uint32_t b)
{
    uint32_t r = a + b;
    c.setWZ((a + 1) & 0xFFFF);
    c.setFlags((F(c) & (SF | ZF | VF)) | ((r >> 8) & Ctx::kWordXY) | (((a ^ b ^ r) >> 8) & HF) |
               ((r >> 16) & CF));
    return r & 0xFFFF;
}

template <class Ctx> Z80FAMILY_INLINE void adc16(Ctx c, uint32_t v)
{
    uint32_t hl = c.HL();
    uint32_t r = hl + v + (F(c) & CF);
    c.setWZ((hl + 1) & 0xFFFF);
    c.setFlags(((r >> 8) & (SF | Ctx::kWordXY)) | ((r & 0xFFFF) == 0 ? ZF : 0) | (((hl ^ v ^ r) >> 8) & HF) |
               (((hl ^ ~v) & (hl ^ r) & 0x8000) >> 13) | ((r >> 16) & CF));
    c.HL() = r & 0xFFFF;
}

template <class Ctx> Z80FAMILY_INLINE void sbc16(Ctx c, uint32_t v)
{
    uint32_t hl = c.HL();
    uint32_t r = hl - v - (F(c) & CF);
    c.setWZ((hl + 1) & 0xFFFF);
    c.setFlags(((r >> 8) & (SF | Ctx::kWordXY)) | ((r & 0xFFFF) == 0 ? ZF : 0) | (((hl ^ v ^ r) >> 8) & HF) |
               (((hl ^ v) & (hl ^ r) & 0x8000) >> 13) | NF | ((r >> 16) & CF));
    c.HL() = r & 0xFFFF;
}

// CB rotates and shifts by the operation field (bits 5-3).
template <class Ctx> Z80FAMILY_INLINE uint8_t rot(Ctx c, int op, uint8_t v)
{
    uint32_t r = 0, carry = 0;
    switch (op) {
    case 0:
        r = (v << 1) | (v >> 7);
        carry = v >> 7;
        break;
    case 1:
        r = (v >> 1) | (v << 7);
        carry = v & 1;
        break;
    case 2:
        r = (v << 1) | (F(c) & CF);
        carry = v >> 7;
        break;
    case 3:
        r = (v >> 1) | ((F(c) & CF) << 7);
        carry = v & 1;
        break;
    case 4:
        r = v << 1;
        carry = v >> 7;
        break;
    case 5:
        r = (v >> 1) | (v & 0x80);
        carry = v & 1;
        break;
    case 6:
        r = (v << 1) | 1;
        carry = v >> 7;
        break;
    default:
        r = v >> 1;
        carry = v & 1;
        break;
    }
    r &= 0xFF;
    c.setFlags(z80tables::kResultP[r] | carry);
    return static_cast<uint8_t>(r);
}

// BIT n: X and Y come from xy, which is not always the tested byte.
template <class Ctx> Z80FAMILY_INLINE void bit(Ctx c, int n, uint8_t v, uint8_t xy)
{
    uint32_t f = (F(c) & CF) | HF | (xy & XYF);
    if (!(v & (1u << n)))
        f |= ZF | VF;
    else if (n == 7)
        f |= SF;
    c.setFlags(f);
}

// ---- block instructions ----

template <class Ctx> Z80FAMILY_INLINE void blockLd(Ctx c, int dir, bool repeat)
{
    uint8_t v = c.read(static_cast<uint16_t>(c.HL()));
    c.write(static_cast<uint16_t>(c.DE()), v);
    c.BC() = (c.BC() - 1) & 0xFFFF;
    c.DE() = (c.DE() + dir) & 0xFFFF;
    c.HL() = (c.HL() + dir) & 0xFFFF;
    uint32_t n = (v + A(c)) & 0xFF;
    uint32_t f = (F(c) & (SF | ZF | CF)) | ((n << 4) & 0x20) | (n & 0x08) | (c.BC() ? VF : 0);
    if (repeat && c.BC())
        f = c.repeatBlock(f);
    c.setFlags(f);
}

template <class Ctx> Z80FAMILY_INLINE void blockCp(Ctx c, int dir, bool repeat)
{
    uint8_t v = c.read(static_cast<uint16_t>(c.HL()));
    c.HL() = (c.HL() + dir) & 0xFFFF;
    c.BC() = (c.BC() - 1) & 0xFFFF;
    c.setWZ((c.wz() + dir) & 0xFFFF);
    uint32_t a = A(c);
    uint32_t r = (a - v) & 0xFF;
    uint32_t h = (a ^ v ^ r) & HF;
    uint32_t n = (r - (h >> 4)) & 0xFF;
    uint32_t f = (F(c) & CF) | c.zs(r) | h | NF | (c.BC() ? VF : 0) | ((n << 4) & 0x20) | (n & 0x08);
    if (repeat && c.BC() && r)
        f = c.repeatBlock(f);
    c.setFlags(f);
}

// ---- opcode pages ----

// Condition field cc: NZ, Z, NC, C, PO, PE, P, M.
template <class Ctx> Z80FAMILY_INLINE bool condition(Ctx c, int cc)
{
    uint8_t f = F(c);
    switch (cc) {
    case 0: return !(f & ZF);
    case 1: return f & ZF;
    case 2: return !(f & CF);
    case 3: return f & CF;
    case 4: return !(f & VF);
    case 5: return f & VF;
    case 6: return !(f & SF);
    default: return f & SF;
    }
}

// A core that asks for it (Ctx::kInlinePages) gets every handler and prefix page inlined into its
// opcode switch: one that keeps state in locals of its step must not let the view's address out.
// Otherwise the compiler chooses for the handlers, and the pages are calls of their own.
template <class Ctx> [[gnu::always_inline]] void cb(Ctx c);
template <class Ctx> Z80FAMILY_INLINE void ed(Ctx c);
template <bool UseIY, class Ctx> [[gnu::always_inline]] void xy(Ctx c);
template <class Ctx> [[gnu::noinline]] void cbCall(Ctx c);
template <class Ctx> [[gnu::noinline]] void edCall(Ctx c);
template <bool UseIY, class Ctx> [[gnu::noinline]] void xyCall(Ctx c);

// Register pair field p: BC, DE, HL, SP.
template <int P, class Ctx> Z80FAMILY_INLINE uint32_t& regPair(Ctx c)
{
    if constexpr (P == 0)
        return c.BC();
    else if constexpr (P == 1)
        return c.DE();
    else if constexpr (P == 2)
        return c.HL();
    else
        return c.SP();
}

// One unprefixed opcode, its fields compile-time constants: unprefixedInline always goes into
// the caller, unprefixed as the compiler sees fit.
template <int Op, class Ctx> Z80FAMILY_INLINE void unprefixedInline(Ctx c)
{
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    uint32_t& pc = c.PC();

    if constexpr (x == 1) {
        if constexpr (Op == 0x76) { // HALT: re-runs itself until an interrupt moves PC past it
            c.halt();
            pc = (pc - 1) & 0xFFFF;
        } else if constexpr (z == 6) {
            setReg8(c, y, c.read(static_cast<uint16_t>(c.HL())));
        } else if constexpr (y == 6) {
            c.write(static_cast<uint16_t>(c.HL()), reg8(c, z));
        } else {
            setReg8(c, y, reg8(c, z));
        }
    } else if constexpr (x == 2) {
        if constexpr (z == 6)
            alu(c, y, c.read(static_cast<uint16_t>(c.HL())));
        else
            alu(c, y, reg8(c, z));
    } else if constexpr (x == 0) {
        if constexpr (z == 0) {
            if constexpr (y == 0) {
                // NOP
            } else if constexpr (y == 1) {
                std::swap(c.AF(), c.AF2());
            } else if constexpr (y == 2) { // DJNZ
                int8_t d = static_cast<int8_t>(c.fetchByte());
                c.BC() = (c.BC() - 0x100) & 0xFFFF;
                if (c.BC() >> 8) {
                    c.spend(Ctx::kDjnz);
                    pc = (pc + d) & 0xFFFF;
                    c.setWZ(pc);
                }
            } else { // JR, JR cc
                int8_t d = static_cast<int8_t>(c.fetchByte());
                if (y == 3 || condition(c, y - 4)) {
                    c.spend(y == 3 ? Ctx::kJr : Ctx::kJrCc);
                    pc = (pc + d) & 0xFFFF;
                    c.setWZ(pc);
                }
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0)
                regPair<p>(c) = c.fetchWord();
            else
                c.HL() = add16(c, c.HL(), regPair<p>(c));
        } else if constexpr (z == 2) {
            if constexpr (Op == 0x02 || Op == 0x12) {
                uint32_t a = (Op == 0x02) ? c.BC() : c.DE();
                c.write(static_cast<uint16_t>(a), A(c));
                c.setWZ((static_cast<uint32_t>(A(c)) << 8) | ((a + 1) & 0xFF));
            } else if constexpr (Op == 0x0A || Op == 0x1A) {
                uint32_t a = (Op == 0x0A) ? c.BC() : c.DE();
                setA(c, c.read(static_cast<uint16_t>(a)));
                c.setWZ((a + 1) & 0xFFFF);
            } else {
                uint16_t a = c.fetchWord();
                c.setEA(a);
                if constexpr (Op == 0x22) {
                    c.writeWord(a, c.HL());
                    c.setWZ((a + 1u) & 0xFFFF);
                } else if constexpr (Op == 0x2A) {
                    c.HL() = c.readWord(a);
                    c.setWZ((a + 1u) & 0xFFFF);
                } else if constexpr (Op == 0x32) {
                    c.write(a, A(c));
                    c.setWZ((static_cast<uint32_t>(A(c)) << 8) | ((a + 1u) & 0xFF));
                } else {
                    setA(c, c.read(a));
                    c.setWZ((a + 1u) & 0xFFFF);
                }
            }
        } else if constexpr (z == 3) {
            if constexpr (q == 0)
                regPair<p>(c) = (regPair<p>(c) + 1) & 0xFFFF;
            else
                regPair<p>(c) = (regPair<p>(c) - 1) & 0xFFFF;
        } else if constexpr (z == 4 || z == 5) {
            if constexpr (y == 6) {
                uint16_t a = static_cast<uint16_t>(c.HL());
                uint8_t v = c.read(a);
                c.write(a, z == 4 ? inc8(c, v) : dec8(c, v));
            } else {
                setReg8(c, y, z == 4 ? inc8(c, reg8(c, y)) : dec8(c, reg8(c, y)));
            }
        } else if constexpr (z == 6) {
            uint8_t n = c.fetchByte();
            if constexpr (y == 6)
                c.write(static_cast<uint16_t>(c.HL()), n);
            else
                setReg8(c, y, n);
        } else {
            uint32_t a = A(c), f = F(c);
            if constexpr (y == 0) { // RLCA
                a = ((a << 1) | (a >> 7)) & 0xFF;
                setA(c, a);
                c.setFlags((f & (SF | ZF | VF)) | (a & XYF) | (a & CF));
            } else if constexpr (y == 1) { // RRCA
                uint32_t carry = a & 1;
                a = ((a >> 1) | (a << 7)) & 0xFF;
                setA(c, a);
                c.setFlags((f & (SF | ZF | VF)) | (a & XYF) | carry);
            } else if constexpr (y == 2) { // RLA
                uint32_t carry = a >> 7;
                a = ((a << 1) | (f & CF)) & 0xFF;
                setA(c, a);
                c.setFlags((f & (SF | ZF | VF)) | (a & XYF) | carry);
            } else if constexpr (y == 3) { // RRA
                uint32_t carry = a & 1;
                a = ((a >> 1) | ((f & CF) << 7)) & 0xFF;
                setA(c, a);
                c.setFlags((f & (SF | ZF | VF)) | (a & XYF) | carry);
            } else if constexpr (y == 4) { // DAA
                uint16_t r = z80tables::kDaa[a | ((f & CF) << 8) | ((f & HF) << 5) | ((f & NF) << 9)];
                setA(c, r >> 8);
                c.setFlags(r);
            } else if constexpr (y == 5) { // CPL
                a ^= 0xFF;
                setA(c, a);
                c.setFlags((f & (SF | ZF | VF | CF)) | HF | NF | (a & XYF));
            } else if constexpr (y == 6) { // SCF
                c.setFlags((f & (SF | ZF | VF | CF | c.qXY())) | (a & XYF) | CF);
            } else { // CCF
                c.setFlags(((f & (SF | ZF | VF | CF | c.qXY())) | ((f & CF) << 4) | (a & XYF)) ^ CF);
            }
        }
    } else {                    // x == 3
        if constexpr (z == 0) { // RET cc
            if (condition(c, y)) {
                c.spend(Ctx::kRetCc);
                pc = c.pop();
                c.setWZ(pc);
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0) {
                if constexpr (p == 3)
                    c.AF() = c.pop();
                else
                    regPair<p>(c) = c.pop();
            } else if constexpr (p == 0) { // RET
                c.spend(Ctx::kRet);
                pc = c.pop();
                c.setWZ(pc);
            } else if constexpr (p == 1) { // EXX
                std::swap(c.BC(), c.BC2());
                std::swap(c.DE(), c.DE2());
                std::swap(c.HL(), c.HL2());
            } else if constexpr (p == 2) {
                pc = c.HL();
            } else {
                c.SP() = c.HL();
            }
        } else if constexpr (z == 2) { // JP cc,nn
            uint32_t a = c.fetchJumpWord();
            c.setWZ(a);
            if (condition(c, y))
                pc = a;
        } else if constexpr (z == 3) {
            if constexpr (y == 0) {
                pc = c.fetchWord();
                c.setWZ(pc);
            } else if constexpr (y == 1) {
                if constexpr (Ctx::kInlinePages)
                    cb(c);
                else
                    cbCall(c);
            } else if constexpr (y == 2) {
                uint8_t n = c.fetchByte();
                uint32_t a = A(c);
                c.out(static_cast<uint16_t>((a << 8) | n), static_cast<uint8_t>(a));
                c.setWZ((a << 8) | ((n + 1u) & 0xFF));
            } else if constexpr (y == 3) {
                uint8_t n = c.fetchByte();
                uint32_t port = (static_cast<uint32_t>(A(c)) << 8) | n;
                setA(c, c.in(static_cast<uint16_t>(port)));
                c.setWZ((port + 1) & 0xFFFF);
            } else if constexpr (y == 4) { // EX (SP),HL
                uint16_t sp = static_cast<uint16_t>(c.SP());
                uint16_t v = c.readWord(sp);
                c.writeWord(sp, c.HL());
                c.HL() = v;
                c.setWZ(v);
            } else if constexpr (y == 5) {
                std::swap(c.DE(), c.HL());
            } else if constexpr (y == 6) {
                c.disableInterrupts();
            } else {
                c.enableInterrupts();
            }
        } else if constexpr (z == 4) { // CALL cc,nn
            if (condition(c, y)) {
                uint16_t a = c.fetchWord();
                c.setWZ(a);
                c.setEA(a);
                c.spend(Ctx::kCallCc);
                c.push(pc);
                pc = a;
            } else {
                c.setWZ(c.fetchJumpWord());
            }
        } else if constexpr (z == 5) {
            if constexpr (q == 0) {
                c.push(p == 3 ? c.AF() : regPair<p>(c));
            } else if constexpr (p == 0) { // CALL nn
                uint16_t a = c.fetchWord();
                c.setWZ(a);
                c.setEA(a);
                c.spend(Ctx::kCall);
                c.push(pc);
                pc = a;
            } else if constexpr (p == 1) {
                if constexpr (Ctx::kInlinePages)
                    xy<false>(c);
                else
                    xyCall<false>(c);
            } else if constexpr (p == 2) {
                if constexpr (Ctx::kInlinePages)
                    ed(c);
                else
                    edCall(c);
            } else {
                if constexpr (Ctx::kInlinePages)
                    xy<true>(c);
                else
                    xyCall<true>(c);
            }
        } else if constexpr (z == 6) {
            alu(c, y, c.fetchByte());
        } else { // RST
            c.push(pc);
            pc = y * 8;
            c.setWZ(pc);
        }
    }
}

template <int Op, class Ctx> inline void unprefixed(Ctx c)
{
    unprefixedInline<Op>(c);
}

// The handler of a case of the switch: inline for a core that asks for it (kInlinePages).
template <int Op, class Ctx> Z80FAMILY_INLINE void unprefixedCase(Ctx c)
{
    if constexpr (Ctx::kInlinePages)
        unprefixedInline<Op>(c);
    else
        unprefixed<Op>(c);
}

// The 256 case labels of a switch on an unprefixed opcode, each running its handler on ctx. The
// cores put them straight into the switch of their step: GCC inlines far fewer handlers into a
// switch that reaches it through an inlined function.
#define Z80FAMILY_CASE(ctx, n)                                                                               \
    case n: z80family::unprefixedCase<n>(ctx); break;
// Fans a case macro CASE(ctx, n) out over the 256 values of an opcode byte.
#define Z80FAMILY_FAN4(CASE, ctx, n) CASE(ctx, n) CASE(ctx, n + 1) CASE(ctx, n + 2) CASE(ctx, n + 3)
#define Z80FAMILY_FAN16(CASE, ctx, n)                                                                        \
    Z80FAMILY_FAN4(CASE, ctx, n)                                                                             \
    Z80FAMILY_FAN4(CASE, ctx, n + 4) Z80FAMILY_FAN4(CASE, ctx, n + 8) Z80FAMILY_FAN4(CASE, ctx, n + 12)
#define Z80FAMILY_FAN64(CASE, ctx, n)                                                                        \
    Z80FAMILY_FAN16(CASE, ctx, n)                                                                            \
    Z80FAMILY_FAN16(CASE, ctx, n + 16) Z80FAMILY_FAN16(CASE, ctx, n + 32) Z80FAMILY_FAN16(CASE, ctx, n + 48)
#define Z80FAMILY_FAN256(CASE, ctx)                                                                          \
    Z80FAMILY_FAN64(CASE, ctx, 0x00)                                                                         \
    Z80FAMILY_FAN64(CASE, ctx, 0x40) Z80FAMILY_FAN64(CASE, ctx, 0x80) Z80FAMILY_FAN64(CASE, ctx, 0xC0)
#define Z80FAMILY_UNPREFIXED_CASES(ctx) Z80FAMILY_FAN256(Z80FAMILY_CASE, ctx)

// Runs the unprefixed opcode op; its table cycles are the caller's.
template <class Ctx> void execute(Ctx c, uint8_t op)
{
    switch (op) {
        Z80FAMILY_UNPREFIXED_CASES(c)
    }
}

// One CB opcode, its fields compile-time constants.
template <int Op, class Ctx> [[gnu::always_inline]] inline void cbOp(Ctx c)
{
    constexpr int r = Op & 7, y = (Op >> 3) & 7, x = Op >> 6;
    if constexpr (r == 6) {
        uint16_t a = static_cast<uint16_t>(c.HL());
        uint8_t v = c.read(a);
        if constexpr (x == 0)
            c.write(a, rot(c, y, v));
        else if constexpr (x == 1)
            bit(c, y, v, c.memoryBitXY(v));
        else if constexpr (x == 2)
            c.write(a, static_cast<uint8_t>(v & ~(1u << y)));
        else
            c.write(a, static_cast<uint8_t>(v | (1u << y)));
    } else {
        uint8_t v = reg8(c, r);
        if constexpr (x == 0)
            setReg8(c, r, rot(c, y, v));
        else if constexpr (x == 1)
            bit(c, y, v, v);
        else if constexpr (x == 2)
            setReg8(c, r, v & ~(1u << y));
        else
            setReg8(c, r, v | (1u << y));
    }
}

#define Z80FAMILY_CB_CASE(ctx, n)                                                                            \
    case n:                                                                                                  \
        ctx.spend(Ctx::kCBCycles[n]);                                                                        \
        cbOp<n>(ctx);                                                                                        \
        break;

template <class Ctx> Z80FAMILY_INLINE void cb(Ctx c)
{
    uint8_t op = c.nextOpcode();
    switch (op) {
        Z80FAMILY_FAN256(Z80FAMILY_CB_CASE, c)
    }
}

#undef Z80FAMILY_CB_CASE

template <class Ctx> inline void ed(Ctx c)
{
    uint8_t op = c.nextOpcode();
    c.spend(Ctx::kEDCycles[op]);
    if (c.edExtension(op))
        return;
    if (op >= 0x40 && op < 0x80) {
        int y = (op >> 3) & 7;
        uint32_t* pairs[4] = {&c.BC(), &c.DE(), &c.HL(), &c.SP()};
        uint32_t& rp = *pairs[y >> 1];
        switch (op & 7) {
        case 0: { // IN r,(C); ED 70 only sets the flags
            uint8_t v = c.in(static_cast<uint16_t>(c.BC()));
            c.setWZ((c.BC() + 1) & 0xFFFF);
            if (y != 6)
                setReg8(c, y, v);
            c.setFlags((F(c) & CF) | z80tables::kResultP[v]);
            return;
        }
        case 1:
            c.out(static_cast<uint16_t>(c.BC()), y == 6 ? 0 : reg8(c, y));
            c.setWZ((c.BC() + 1) & 0xFFFF);
            return;
        case 2:
            if (y & 1)
                adc16(c, rp);
            else
                sbc16(c, rp);
            return;
        case 3: {
            uint16_t a = c.fetchWord();
            c.setEA(a);
            if (y & 1)
                rp = c.readWord(a);
            else
                c.writeWord(a, rp);
            c.setWZ((a + 1u) & 0xFFFF);
            return;
        }
        case 4: { // NEG
            uint8_t v = A(c);
            setA(c, 0);
            sub8(c, v, 0);
            return;
        }
        case 5: // RETN, RETI
            c.spend(Ctx::kRet);
            c.endInterrupt(y & 1);
            c.PC() = c.pop();
            c.setWZ(c.PC());
            return;
        case 6: {
            static constexpr uint8_t kModes[8] = {0, 0, 1, 2, 0, 0, 1, 2};
            c.setIM(kModes[y]);
            return;
        }
        default:
            switch (y) {
            case 0: c.setI(A(c)); return;
            case 1: c.setR(A(c)); return;
            case 2:
            case 3: {
                uint8_t v = y == 2 ? c.I() : c.R();
                setA(c, v);
                c.setFlags((F(c) & CF) | c.zs(v) | (v & XYF) | (c.iff2() ? VF : 0));
                return;
            }
            case 4:
            case 5: {
                uint16_t a = static_cast<uint16_t>(c.HL());
                uint8_t m = c.read(a);
                uint8_t acc = A(c);
                if (y == 4) { // RRD
                    c.write(a, static_cast<uint8_t>((acc << 4) | (m >> 4)));
                    acc = static_cast<uint8_t>((acc & 0xF0) | (m & 0x0F));
                } else { // RLD
                    c.write(a, static_cast<uint8_t>((m << 4) | (acc & 0x0F)));
                    acc = static_cast<uint8_t>((acc & 0xF0) | (m >> 4));
                }
                setA(c, acc);
                c.setFlags((F(c) & CF) | z80tables::kResultP[acc]);
                c.setWZ((a + 1u) & 0xFFFF);
                return;
            }
            default: c.edOther(op); return; // ED 77, ED 7F
            }
        }
    }
    switch (op) {
    case 0xA0: blockLd(c, 1, false); break;
    case 0xA1: blockCp(c, 1, false); break;
    case 0xA2: c.blockIn(1, false); break;
    case 0xA3: c.blockOut(1, false); break;
    case 0xA8: blockLd(c, -1, false); break;
    case 0xA9: blockCp(c, -1, false); break;
    case 0xAA: c.blockIn(-1, false); break;
    case 0xAB: c.blockOut(-1, false); break;
    case 0xB0: blockLd(c, 1, true); break;
    case 0xB1: blockCp(c, 1, true); break;
    case 0xB2: c.blockIn(1, true); break;
    case 0xB3: c.blockOut(1, true); break;
    case 0xB8: blockLd(c, -1, true); break;
    case 0xB9: blockCp(c, -1, true); break;
    case 0xBA: c.blockIn(-1, true); break;
    case 0xBB: c.blockOut(-1, true); break;
    default: c.edOther(op); break;
    }
}

// DD CB d op / FD CB d op on (xy + d); the undocumented forms also copy the result to a register.
template <class Ctx> Z80FAMILY_INLINE void indexedCB(Ctx c, uint32_t xy)
{
    IndexedOp i = c.fetchIndexedCB();
    uint16_t a = static_cast<uint16_t>((xy + i.disp) & 0xFFFF);
    c.setWZ(a);
    c.setEA(a);
    uint8_t v = c.read(a);
    int y = (i.op >> 3) & 7, r = i.op & 7;
    uint8_t res;
    switch (i.op >> 6) {
    case 0: res = rot(c, y, v); break;
    case 1:
        bit(c, y, v, static_cast<uint8_t>(a >> 8));
        c.endIndexedCB();
        return;
    case 2: res = static_cast<uint8_t>(v & ~(1u << y)); break;
    default: res = static_cast<uint8_t>(v | (1u << y)); break;
    }
    c.write(a, res);
    if (r != 6)
        setReg8(c, r, res);
    c.endIndexedCB();
}

// (idx + d) for the displacement byte that follows.
template <class Ctx> Z80FAMILY_INLINE uint16_t indexAddress(Ctx c, uint32_t idx)
{
    int8_t d = static_cast<int8_t>(c.fetchByte());
    uint16_t a = static_cast<uint16_t>((idx + d) & 0xFFFF);
    c.setWZ(a);
    c.setEA(a);
    return a;
}

// Register field r with H and L replaced by the halves of idx.
template <class Ctx> Z80FAMILY_INLINE uint8_t indexReg8(Ctx c, uint32_t idx, int r)
{
    if (r == 4)
        return static_cast<uint8_t>(idx >> 8);
    if (r == 5)
        return static_cast<uint8_t>(idx);
    return reg8(c, r);
}

template <class Ctx> Z80FAMILY_INLINE void setIndexReg8(Ctx c, uint32_t& idx, int r, uint32_t v)
{
    v &= 0xFF;
    if (r == 4)
        idx = (idx & 0xFF) | (v << 8);
    else if (r == 5)
        idx = (idx & 0xFF00) | v;
    else
        setReg8(c, r, v);
}

// One DD/FD opcode with an index form, its fields compile-time constants.
template <int Op, bool UseIY, class Ctx> [[gnu::always_inline]] inline void xyOp(Ctx c)
{
    constexpr uint8_t op = Op;
    uint32_t& idx = UseIY ? c.IY() : c.IX();
    constexpr int y = (op >> 3) & 7, z = op & 7;
    if (op >= 0x40 && op < 0x80) {
        if (z == 6)
            setReg8(c, y, c.read(indexAddress(c, idx)));
        else if (y == 6)
            c.write(indexAddress(c, idx), reg8(c, z));
        else
            setIndexReg8(c, idx, y, indexReg8(c, idx, z));
        return;
    }
    if (op >= 0x80 && op < 0xC0) {
        alu(c, y, z == 6 ? c.read(indexAddress(c, idx)) : indexReg8(c, idx, z));
        return;
    }
    switch (op) {
    case 0x09: idx = add16(c, idx, c.BC()); break;
    case 0x19: idx = add16(c, idx, c.DE()); break;
    case 0x29: idx = add16(c, idx, idx); break;
    case 0x39: idx = add16(c, idx, c.SP()); break;
    case 0x21: idx = c.fetchWord(); break;
    case 0x22: {
        uint16_t a = c.fetchWord();
        c.setEA(a);
        c.writeWord(a, idx);
        c.setWZ((a + 1u) & 0xFFFF);
        break;
    }
    case 0x2A: {
        uint16_t a = c.fetchWord();
        c.setEA(a);
        idx = c.readWord(a);
        c.setWZ((a + 1u) & 0xFFFF);
        break;
    }
    case 0x23: idx = (idx + 1) & 0xFFFF; break;
    case 0x2B: idx = (idx - 1) & 0xFFFF; break;
    case 0x24: setIndexReg8(c, idx, 4, inc8(c, indexReg8(c, idx, 4))); break;
    case 0x25: setIndexReg8(c, idx, 4, dec8(c, indexReg8(c, idx, 4))); break;
    case 0x2C: setIndexReg8(c, idx, 5, inc8(c, indexReg8(c, idx, 5))); break;
    case 0x2D: setIndexReg8(c, idx, 5, dec8(c, indexReg8(c, idx, 5))); break;
    case 0x26: setIndexReg8(c, idx, 4, c.fetchByte()); break;
    case 0x2E: setIndexReg8(c, idx, 5, c.fetchByte()); break;
    case 0x34: {
        uint16_t a = indexAddress(c, idx);
        c.write(a, inc8(c, c.read(a)));
        break;
    }
    case 0x35: {
        uint16_t a = indexAddress(c, idx);
        c.write(a, dec8(c, c.read(a)));
        break;
    }
    case 0x36: {
        uint16_t a = indexAddress(c, idx);
        c.write(a, c.fetchByte());
        break;
    }
    case 0xCB: indexedCB(c, idx); break;
    case 0xE1: idx = c.pop(); break;
    case 0xE5: c.push(idx); break;
    case 0xE3: {
        uint16_t sp = static_cast<uint16_t>(c.SP());
        uint16_t v = c.readWord(sp);
        c.writeWord(sp, idx);
        idx = v;
        c.setWZ(v);
        break;
    }
    case 0xE9: c.PC() = idx; break;
    case 0xF9: c.SP() = idx; break;
    default: break;
    }
}

#define Z80FAMILY_XY_CASE(ctx, n)                                                                            \
    case n:                                                                                                  \
        if constexpr (z80tables::hasIndexForm(n)) {                                                          \
            ctx.spend(Ctx::kXYCycles[n]);                                                                    \
            xyOp<n, UseIY>(ctx);                                                                             \
        } else {                                                                                             \
            ctx.droppedPrefix(n);                                                                            \
        }                                                                                                    \
        break;

template <bool UseIY, class Ctx> inline void xy(Ctx c)
{
    uint8_t op = c.nextOpcode();
    switch (op) {
        Z80FAMILY_FAN256(Z80FAMILY_XY_CASE, c)
    }
}

#undef Z80FAMILY_XY_CASE

template <class Ctx> void cbCall(Ctx c)
{
    cb(c);
}

template <class Ctx> void edCall(Ctx c)
{
    ed(c);
}

template <bool UseIY, class Ctx> void xyCall(Ctx c)
{
    xy<UseIY>(c);
}

} // namespace z80family
