#include "cpu/z80.h"

#include "cpu/z80tables.h"

using namespace z80tables;

namespace {
constexpr uint8_t SF = z80cpu::SF, ZF = z80cpu::ZF, HF = z80cpu::HF, VF = z80cpu::VF, NF = z80cpu::NF,
                  CF = z80cpu::CF;
constexpr uint8_t XYF = 0x28;
} // namespace

z80cpu::z80cpu()
{
    Z80_IPeriod = Z80_ICount = 50000;
    for (int v = 0; v < 256; ++v) {
        ZSTable[v] = static_cast<uint8_t>((v & 0x80) | (v == 0 ? ZF : 0));
        PTable[v] = parityEven(v) ? VF : 0;
        ZSPTable[v] = ZSTable[v] | PTable[v];
    }
    for (int v = 0; v < 256; ++v) {
        ZSTable[256 + v] = ZSTable[v] | CF;
        PTable[256 + v] = PTable[v] | CF;
        ZSPTable[256 + v] = ZSPTable[v] | CF;
    }
}

void z80cpu::reset()
{
    regs = Z80_Regs{};
    regs.SP = 0xF000;
    WZ = 0;
    Q = QT = 0;
    Z80_IRQ = -1;
    Z80_IPeriod = Z80_ICount = 20000;
}

// ---- small helpers ----

uint8_t z80cpu::reg8(int r) const
{
    switch (r) {
    case 0: return static_cast<uint8_t>(regs.BC >> 8);
    case 1: return static_cast<uint8_t>(regs.BC);
    case 2: return static_cast<uint8_t>(regs.DE >> 8);
    case 3: return static_cast<uint8_t>(regs.DE);
    case 4: return static_cast<uint8_t>(regs.HL >> 8);
    case 5: return static_cast<uint8_t>(regs.HL);
    default: return A();
    }
}

void z80cpu::setReg8(int r, uint32_t v)
{
    v &= 0xFF;
    switch (r) {
    case 0: regs.BC = (regs.BC & 0xFF) | (v << 8); break;
    case 1: regs.BC = (regs.BC & 0xFF00) | v; break;
    case 2: regs.DE = (regs.DE & 0xFF) | (v << 8); break;
    case 3: regs.DE = (regs.DE & 0xFF00) | v; break;
    case 4: regs.HL = (regs.HL & 0xFF) | (v << 8); break;
    case 5: regs.HL = (regs.HL & 0xFF00) | v; break;
    default: setA(v); break;
    }
}

inline uint16_t z80cpu::fetchByte()
{
    uint16_t v = static_cast<uint16_t>(fetchOpcode(static_cast<uint16_t>(regs.PC)));
    regs.PC = (regs.PC + 1) & 0xFFFF;
    return v;
}

inline uint16_t z80cpu::fetchWord()
{
    uint16_t lo = fetchByte();
    return static_cast<uint16_t>(lo | (fetchByte() << 8));
}

inline uint16_t z80cpu::readWord(uint16_t a)
{
    uint16_t lo = static_cast<uint16_t>(read(a));
    return static_cast<uint16_t>(lo | (read(static_cast<uint16_t>(a + 1)) << 8));
}

inline void z80cpu::writeWord(uint16_t a, uint32_t v)
{
    write(a, static_cast<uint8_t>(v));
    write(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
}

inline void z80cpu::push(uint32_t v)
{
    regs.SP = (regs.SP - 2) & 0xFFFF;
    writeStack(static_cast<uint16_t>(regs.SP), static_cast<uint8_t>(v));
    writeStack(static_cast<uint16_t>(regs.SP + 1), static_cast<uint8_t>(v >> 8));
}

inline uint16_t z80cpu::pop()
{
    uint16_t lo = static_cast<uint16_t>(fetchOpcode(static_cast<uint16_t>(regs.SP)));
    uint16_t hi = static_cast<uint16_t>(fetchOpcode(static_cast<uint16_t>(regs.SP + 1)));
    regs.SP = (regs.SP + 2) & 0xFFFF;
    return static_cast<uint16_t>(lo | (hi << 8));
}

inline void z80cpu::add8(uint8_t v, int carry)
{
    uint32_t a = A();
    uint32_t r = a + v + static_cast<uint32_t>(carry);
    uint32_t f = ZSTable[r & 0xFF] | (r & XYF) | ((a ^ v ^ r) & HF) | (((a ^ ~v) & (a ^ r) & 0x80) >> 5) |
                 ((r >> 8) & CF);
    setA(r);
    setFlags(f);
}

inline void z80cpu::sub8(uint8_t v, int carry)
{
    uint32_t a = A();
    uint32_t r = a - v - static_cast<uint32_t>(carry);
    uint32_t f = ZSTable[r & 0xFF] | (r & XYF) | ((a ^ v ^ r) & HF) | (((a ^ v) & (a ^ r) & 0x80) >> 5) | NF |
                 ((r >> 8) & CF);
    setA(r);
    setFlags(f);
}

inline void z80cpu::cp8(uint8_t v)
{
    uint32_t a = A();
    uint32_t r = a - v;
    // X and Y come from the operand: the NMOS part latches them from the data bus.
    setFlags(ZSTable[r & 0xFF] | (v & XYF) | ((a ^ v ^ r) & HF) | (((a ^ v) & (a ^ r) & 0x80) >> 5) | NF |
             ((r >> 8) & CF));
}

inline void z80cpu::and8(uint8_t v)
{
    uint8_t r = A() & v;
    setA(r);
    setFlags(ZSPTable[r] | (r & XYF) | HF);
}

inline void z80cpu::xor8(uint8_t v)
{
    uint8_t r = A() ^ v;
    setA(r);
    setFlags(ZSPTable[r] | (r & XYF));
}

inline void z80cpu::or8(uint8_t v)
{
    uint8_t r = A() | v;
    setA(r);
    setFlags(ZSPTable[r] | (r & XYF));
}

inline void z80cpu::alu(int op, uint8_t v)
{
    switch (op) {
    case 0: add8(v, 0); break;
    case 1: add8(v, F() & CF); break;
    case 2: sub8(v, 0); break;
    case 3: sub8(v, F() & CF); break;
    case 4: and8(v); break;
    case 5: xor8(v); break;
    case 6: or8(v); break;
    default: cp8(v); break;
    }
}

inline uint8_t z80cpu::inc8(uint8_t v)
{
    uint8_t r = static_cast<uint8_t>(v + 1);
    setFlags((F() & CF) | ZSTable[r] | (r & XYF) | ((r & 0x0F) == 0 ? HF : 0) | (r == 0x80 ? VF : 0));
    return r;
}

inline uint8_t z80cpu::dec8(uint8_t v)
{
    uint8_t r = static_cast<uint8_t>(v - 1);
    setFlags((F() & CF) | ZSTable[r] | (r & XYF) | ((v & 0x0F) == 0 ? HF : 0) | (v == 0x80 ? VF : 0) | NF);
    return r;
}

inline uint32_t z80cpu::add16(uint32_t a, uint32_t b)
{
    uint32_t r = a + b;
    WZ = (a + 1) & 0xFFFF;
    setFlags((F() & (SF | ZF | VF)) | ((r >> 8) & XYF) | (((a ^ b ^ r) >> 8) & HF) | ((r >> 16) & CF));
    return r & 0xFFFF;
}

inline void z80cpu::adc16(uint32_t v)
{
    uint32_t hl = regs.HL;
    uint32_t r = hl + v + (F() & CF);
    WZ = (hl + 1) & 0xFFFF;
    setFlags(((r >> 8) & (SF | XYF)) | ((r & 0xFFFF) == 0 ? ZF : 0) | (((hl ^ v ^ r) >> 8) & HF) |
             (((hl ^ ~v) & (hl ^ r) & 0x8000) >> 13) | ((r >> 16) & CF));
    regs.HL = r & 0xFFFF;
}

inline void z80cpu::sbc16(uint32_t v)
{
    uint32_t hl = regs.HL;
    uint32_t r = hl - v - (F() & CF);
    WZ = (hl + 1) & 0xFFFF;
    setFlags(((r >> 8) & (SF | XYF)) | ((r & 0xFFFF) == 0 ? ZF : 0) | (((hl ^ v ^ r) >> 8) & HF) |
             (((hl ^ v) & (hl ^ r) & 0x8000) >> 13) | NF | ((r >> 16) & CF));
    regs.HL = r & 0xFFFF;
}

// CB rotates and shifts by the operation field (bits 5-3).
inline uint8_t z80cpu::rot(int op, uint8_t v)
{
    uint32_t r = 0, c = 0;
    switch (op) {
    case 0:
        r = (v << 1) | (v >> 7);
        c = v >> 7;
        break;
    case 1:
        r = (v >> 1) | (v << 7);
        c = v & 1;
        break;
    case 2:
        r = (v << 1) | (F() & CF);
        c = v >> 7;
        break;
    case 3:
        r = (v >> 1) | ((F() & CF) << 7);
        c = v & 1;
        break;
    case 4:
        r = v << 1;
        c = v >> 7;
        break;
    case 5:
        r = (v >> 1) | (v & 0x80);
        c = v & 1;
        break;
    case 6:
        r = (v << 1) | 1;
        c = v >> 7;
        break;
    default:
        r = v >> 1;
        c = v & 1;
        break;
    }
    r &= 0xFF;
    setFlags(ZSPTable[r] | (r & XYF) | c);
    return static_cast<uint8_t>(r);
}

inline void z80cpu::bit(int n, uint8_t v, uint8_t xy)
{
    uint32_t f = (F() & CF) | HF | (xy & XYF);
    if (!(v & (1u << n)))
        f |= ZF | VF;
    else if (n == 7)
        f |= SF;
    setFlags(f);
}

// ---- block instructions ----

void z80cpu::blockLd(int dir, bool repeat)
{
    uint8_t v = static_cast<uint8_t>(read(static_cast<uint16_t>(regs.HL)));
    write(static_cast<uint16_t>(regs.DE), v);
    regs.BC = (regs.BC - 1) & 0xFFFF;
    regs.DE = (regs.DE + dir) & 0xFFFF;
    regs.HL = (regs.HL + dir) & 0xFFFF;
    uint32_t n = (v + A()) & 0xFF;
    uint32_t f = (F() & (SF | ZF | CF)) | ((n << 4) & 0x20) | (n & 0x08) | (regs.BC ? VF : 0);
    if (repeat && regs.BC) {
        Z80_ICount -= 5;
        regs.PC = (regs.PC - 2) & 0xFFFF;
        WZ = (regs.PC + 1) & 0xFFFF;
        f = (f & ~XYF) | ((regs.PC >> 8) & XYF);
    }
    setFlags(f);
}

void z80cpu::blockCp(int dir, bool repeat)
{
    uint8_t v = static_cast<uint8_t>(read(static_cast<uint16_t>(regs.HL)));
    regs.HL = (regs.HL + dir) & 0xFFFF;
    regs.BC = (regs.BC - 1) & 0xFFFF;
    WZ = (WZ + dir) & 0xFFFF;
    uint32_t a = A();
    uint32_t r = (a - v) & 0xFF;
    uint32_t h = (a ^ v ^ r) & HF;
    uint32_t n = (r - (h >> 4)) & 0xFF;
    uint32_t f = (F() & CF) | ZSTable[r] | h | NF | (regs.BC ? VF : 0) | ((n << 4) & 0x20) | (n & 0x08);
    if (repeat && regs.BC && r) {
        Z80_ICount -= 5;
        regs.PC = (regs.PC - 2) & 0xFFFF;
        WZ = (regs.PC + 1) & 0xFFFF;
        f = (f & ~XYF) | ((regs.PC >> 8) & XYF);
    }
    setFlags(f);
}

// The repeat step of INIR/INDR/OTIR/OTDR: the extra cycles run the flag logic once more with B.
void z80cpu::blockIoRepeat(uint8_t value)
{
    Z80_ICount -= 5;
    regs.PC = (regs.PC - 2) & 0xFFFF;
    uint32_t b = regs.BC >> 8;
    uint32_t f = (F() & ~XYF) | ((regs.PC >> 8) & XYF);
    if (f & CF) {
        uint32_t t;
        if (value & 0x80) {
            f = (f & ~HF) | ((b & 0x0F) == 0x0 ? HF : 0);
            t = (b - 1) & 7;
        } else {
            f = (f & ~HF) | ((b & 0x0F) == 0xF ? HF : 0);
            t = (b + 1) & 7;
        }
        if (!PTable[t])
            f ^= VF;
    } else if (!PTable[b & 7]) {
        f ^= VF;
    }
    setFlags(f);
}

void z80cpu::blockIn(int dir, bool repeat)
{
    uint8_t v = static_cast<uint8_t>(in(static_cast<uint16_t>(regs.BC)));
    WZ = (regs.BC + dir) & 0xFFFF;
    uint32_t c = regs.BC & 0xFF;
    regs.BC = (regs.BC - 0x100) & 0xFFFF;
    write(static_cast<uint16_t>(regs.HL), v);
    regs.HL = (regs.HL + dir) & 0xFFFF;
    IOV = v;
    uint32_t k = v + ((c + dir) & 0xFF);
    uint32_t b = regs.BC >> 8;
    setFlags(ZSTable[b] | (b & XYF) | ((v >> 6) & NF) | (k > 255 ? (HF | CF) : 0) | PTable[(k & 7) ^ b]);
    if (repeat && b)
        blockIoRepeat(v);
}

void z80cpu::blockOut(int dir, bool repeat)
{
    uint8_t v = static_cast<uint8_t>(read(static_cast<uint16_t>(regs.HL)));
    regs.BC = (regs.BC - 0x100) & 0xFFFF;
    WZ = (regs.BC + dir) & 0xFFFF;
    out(static_cast<uint16_t>(regs.BC), v);
    regs.HL = (regs.HL + dir) & 0xFFFF;
    IOV = v;
    uint32_t k = v + (regs.HL & 0xFF);
    uint32_t b = regs.BC >> 8;
    setFlags(ZSTable[b] | (b & XYF) | ((v >> 6) & NF) | (k > 255 ? (HF | CF) : 0) | PTable[(k & 7) ^ b]);
    if (repeat && b)
        blockIoRepeat(v);
}

// ---- execution ----

int z80cpu::execute()
{
    int32_t c0 = Z80_ICount;
    Z80_Running = 1;
    runInstruction();
    acceptInterrupt(pendingInterrupt());
    int32_t c1 = Z80_ICount;
    if (c1 <= 0)
        Z80_ICount = c1 + Z80_IPeriod;
    return c0 - c1;
}

void z80cpu::acceptInterrupt(int v)
{
    if (v == -1)
        return;
    if (v != -2 && regs.IFF1 == 0)
        return;
    regs.R++;
    regs.IFF1 = 0;
    if (regs.HALT == 1) {
        regs.PC = (regs.PC + 1) & 0xFFFF;
        regs.HALT = 0;
    }
    if (v == -2) {
        push(regs.PC);
        Z80_ICount -= 11;
        regs.PC = WZ = 0x0066;
        return;
    }
    regs.IFF2 = 0;
    if (regs.IM == 2) {
        push(regs.PC);
        uint16_t a = static_cast<uint16_t>((regs.I << 8) + (v & 0xFF));
        Z80_ICount -= 19;
        regs.PC = WZ = readWord(a);
        return;
    }
    if (regs.IM == 1) {
        Z80_ICount -= kMain[0xFF] + 2;
        opMain<0xFF>();
        return;
    }
    int kind = (v >> 16) & 0xFF;
    if (kind == 0xC3) {
        Z80_ICount -= 12;
        regs.PC = WZ = static_cast<uint32_t>(v) & 0xFFFF;
    } else if (kind == 0xCD) {
        push(regs.PC);
        Z80_ICount -= 19;
        regs.PC = WZ = static_cast<uint32_t>(v) & 0xFFFF;
    } else {
        int op = v & 0xFF;
        Z80_ICount -= kMain[op] + 2;
        // The data bus supplies one opcode; its operands still come from memory at PC.
        switch (op) {
#define Z80_CASE(n)                                                                                          \
    case n:                                                                                                  \
        opMain<n>();                                                                                         \
        break;
#define Z80_CASE4(n) Z80_CASE(n) Z80_CASE(n + 1) Z80_CASE(n + 2) Z80_CASE(n + 3)
#define Z80_CASE16(n) Z80_CASE4(n) Z80_CASE4(n + 4) Z80_CASE4(n + 8) Z80_CASE4(n + 12)
#define Z80_CASE64(n) Z80_CASE16(n) Z80_CASE16(n + 16) Z80_CASE16(n + 32) Z80_CASE16(n + 48)
            Z80_CASE64(0x00) Z80_CASE64(0x40) Z80_CASE64(0x80) Z80_CASE64(0xC0)
        }
        WZ = regs.PC;
    }
}

void z80cpu::runInstruction()
{
    Q = QT;
    regs.R++;
    QT = F() & XYF;
    uint8_t op = static_cast<uint8_t>(fetchByte());
    Z80_ICount -= kMain[op];
    switch (op) {
        Z80_CASE64(0x00) Z80_CASE64(0x40) Z80_CASE64(0x80) Z80_CASE64(0xC0)
    }
}

template <int Op> void z80cpu::opMain()
{
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    auto pair = [this]() -> uint32_t& {
        if constexpr (p == 0)
            return regs.BC;
        else if constexpr (p == 1)
            return regs.DE;
        else if constexpr (p == 2)
            return regs.HL;
        else
            return regs.SP;
    };
    auto cond = [this]() -> bool {
        uint8_t f = F();
        switch (y) {
        case 0: return !(f & ZF);
        case 1: return f & ZF;
        case 2: return !(f & CF);
        case 3: return f & CF;
        case 4: return !(f & VF);
        case 5: return f & VF;
        case 6: return !(f & SF);
        default: return f & SF;
        }
    };

    if constexpr (x == 1) {
        if constexpr (Op == 0x76) { // HALT: re-runs itself until an interrupt moves PC past it
            regs.HALT = 1;
            regs.PC = (regs.PC - 1) & 0xFFFF;
        } else if constexpr (z == 6) {
            setReg8(y, static_cast<uint8_t>(read(static_cast<uint16_t>(regs.HL))));
        } else if constexpr (y == 6) {
            write(static_cast<uint16_t>(regs.HL), reg8(z));
        } else {
            setReg8(y, reg8(z));
        }
    } else if constexpr (x == 2) {
        if constexpr (z == 6)
            alu(y, static_cast<uint8_t>(read(static_cast<uint16_t>(regs.HL))));
        else
            alu(y, reg8(z));
    } else if constexpr (x == 0) {
        if constexpr (z == 0) {
            if constexpr (y == 0) {
                // NOP
            } else if constexpr (y == 1) {
                std::swap(regs.AF, regs.AF2);
            } else if constexpr (y == 2) {
                int8_t d = static_cast<int8_t>(fetchByte());
                regs.BC = (regs.BC - 0x100) & 0xFFFF;
                if (regs.BC >> 8) {
                    Z80_ICount -= 5;
                    regs.PC = WZ = (regs.PC + d) & 0xFFFF;
                }
            } else {
                int8_t d = static_cast<int8_t>(fetchByte());
                bool take = true;
                if constexpr (y >= 4) {
                    uint8_t f = F();
                    switch (y) {
                    case 4: take = !(f & ZF); break;
                    case 5: take = f & ZF; break;
                    case 6: take = !(f & CF); break;
                    default: take = f & CF; break;
                    }
                }
                if (take) {
                    Z80_ICount -= 5;
                    regs.PC = WZ = (regs.PC + d) & 0xFFFF;
                }
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0)
                pair() = fetchWord();
            else
                regs.HL = add16(regs.HL, pair());
        } else if constexpr (z == 2) {
            if constexpr (Op == 0x02 || Op == 0x12) {
                uint32_t a = (Op == 0x02) ? regs.BC : regs.DE;
                write(static_cast<uint16_t>(a), A());
                WZ = (static_cast<uint32_t>(A()) << 8) | ((a + 1) & 0xFF);
            } else if constexpr (Op == 0x0A || Op == 0x1A) {
                uint32_t a = (Op == 0x0A) ? regs.BC : regs.DE;
                setA(static_cast<uint32_t>(read(static_cast<uint16_t>(a))));
                WZ = (a + 1) & 0xFFFF;
            } else if constexpr (Op == 0x22) {
                uint16_t a = fetchWord();
                writeWord(a, regs.HL);
                WZ = (a + 1u) & 0xFFFF;
            } else if constexpr (Op == 0x2A) {
                uint16_t a = fetchWord();
                regs.HL = readWord(a);
                WZ = (a + 1u) & 0xFFFF;
            } else if constexpr (Op == 0x32) {
                uint16_t a = fetchWord();
                write(a, A());
                WZ = (static_cast<uint32_t>(A()) << 8) | ((a + 1u) & 0xFF);
            } else {
                uint16_t a = fetchWord();
                setA(static_cast<uint32_t>(read(a)));
                WZ = (a + 1u) & 0xFFFF;
            }
        } else if constexpr (z == 3) {
            if constexpr (q == 0)
                pair() = (pair() + 1) & 0xFFFF;
            else
                pair() = (pair() - 1) & 0xFFFF;
        } else if constexpr (z == 4 || z == 5) {
            if constexpr (y == 6) {
                uint16_t a = static_cast<uint16_t>(regs.HL);
                uint8_t v = static_cast<uint8_t>(read(a));
                write(a, z == 4 ? inc8(v) : dec8(v));
            } else {
                setReg8(y, z == 4 ? inc8(reg8(y)) : dec8(reg8(y)));
            }
        } else if constexpr (z == 6) {
            uint8_t n = static_cast<uint8_t>(fetchByte());
            if constexpr (y == 6)
                write(static_cast<uint16_t>(regs.HL), n);
            else
                setReg8(y, n);
        } else {
            uint32_t a = A(), f = F();
            if constexpr (y == 0) { // RLCA
                a = ((a << 1) | (a >> 7)) & 0xFF;
                setA(a);
                setFlags((f & (SF | ZF | VF)) | (a & XYF) | (a & CF));
            } else if constexpr (y == 1) { // RRCA
                uint32_t c = a & 1;
                a = ((a >> 1) | (a << 7)) & 0xFF;
                setA(a);
                setFlags((f & (SF | ZF | VF)) | (a & XYF) | c);
            } else if constexpr (y == 2) { // RLA
                uint32_t c = a >> 7;
                a = ((a << 1) | (f & CF)) & 0xFF;
                setA(a);
                setFlags((f & (SF | ZF | VF)) | (a & XYF) | c);
            } else if constexpr (y == 3) { // RRA
                uint32_t c = a & 1;
                a = ((a >> 1) | ((f & CF) << 7)) & 0xFF;
                setA(a);
                setFlags((f & (SF | ZF | VF)) | (a & XYF) | c);
            } else if constexpr (y == 4) { // DAA
                uint32_t idx = a | ((f & CF) << 8) | ((f & HF) << 5) | ((f & NF) << 9);
                regs.AF = kDaa[idx];
                QT = 0;
            } else if constexpr (y == 5) { // CPL
                a ^= 0xFF;
                setA(a);
                setFlags((f & (SF | ZF | VF | CF)) | HF | NF | (a & XYF));
            } else if constexpr (y == 6) { // SCF
                setFlags((f & (0xC5 | (Q & XYF))) | (a & XYF) | CF);
            } else { // CCF
                setFlags(((f & (0xC5 | (Q & XYF))) | ((f & CF) << 4) | (a & XYF)) ^ CF);
            }
        }
    } else {                    // x == 3
        if constexpr (z == 0) { // RET cc
            if (cond()) {
                Z80_ICount -= 6;
                regs.PC = WZ = pop();
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0) {
                if constexpr (p == 3)
                    regs.AF = pop();
                else
                    pair() = pop();
            } else if constexpr (p == 0) { // RET
                Z80_ICount -= 6;
                regs.PC = WZ = pop();
            } else if constexpr (p == 1) { // EXX
                std::swap(regs.BC, regs.BC2);
                std::swap(regs.DE, regs.DE2);
                std::swap(regs.HL, regs.HL2);
            } else if constexpr (p == 2) {
                regs.PC = regs.HL;
            } else {
                regs.SP = regs.HL;
            }
        } else if constexpr (z == 2) { // JP cc,nn reads its operand high byte first
            uint16_t hi = static_cast<uint16_t>(fetchOpcode(static_cast<uint16_t>(regs.PC + 1)));
            uint16_t lo = static_cast<uint16_t>(fetchOpcode(static_cast<uint16_t>(regs.PC)));
            regs.PC = (regs.PC + 2) & 0xFFFF;
            WZ = static_cast<uint32_t>(lo | (hi << 8));
            if (cond())
                regs.PC = WZ;
        } else if constexpr (z == 3) {
            if constexpr (y == 0) {
                regs.PC = WZ = fetchWord();
            } else if constexpr (y == 1) {
                opCB();
            } else if constexpr (y == 2) {
                uint8_t n = static_cast<uint8_t>(fetchByte());
                uint32_t a = A();
                out(static_cast<uint16_t>((a << 8) | n), static_cast<uint8_t>(a));
                WZ = (a << 8) | ((n + 1u) & 0xFF);
            } else if constexpr (y == 3) {
                uint8_t n = static_cast<uint8_t>(fetchByte());
                uint32_t port = (static_cast<uint32_t>(A()) << 8) | n;
                setA(static_cast<uint32_t>(in(static_cast<uint16_t>(port))));
                WZ = (port + 1) & 0xFFFF;
            } else if constexpr (y == 4) { // EX (SP),HL
                uint16_t sp = static_cast<uint16_t>(regs.SP);
                uint16_t v = readWord(sp);
                writeWord(sp, regs.HL);
                regs.HL = WZ = v;
            } else if constexpr (y == 5) {
                std::swap(regs.DE, regs.HL);
            } else if constexpr (y == 6) {
                regs.IFF1 = regs.IFF2 = 0;
            } else { // EI: the next instruction always runs before a maskable interrupt
                regs.IFF2 = 1;
                if (regs.IFF1 == 0) {
                    regs.IFF1 = 1;
                    runInstruction();
                    acceptInterrupt(Z80_IRQ);
                }
            }
        } else if constexpr (z == 4) { // CALL cc,nn
            if (cond()) {
                WZ = fetchWord();
                Z80_ICount -= 7;
                push(regs.PC);
                regs.PC = WZ;
            } else {
                uint16_t hi = static_cast<uint16_t>(fetchOpcode(static_cast<uint16_t>(regs.PC + 1)));
                uint16_t lo = static_cast<uint16_t>(fetchOpcode(static_cast<uint16_t>(regs.PC)));
                regs.PC = (regs.PC + 2) & 0xFFFF;
                WZ = static_cast<uint32_t>(lo | (hi << 8));
            }
        } else if constexpr (z == 5) {
            if constexpr (q == 0) {
                push(p == 3 ? regs.AF : pair());
            } else if constexpr (p == 0) { // CALL nn
                WZ = fetchWord();
                Z80_ICount -= 7;
                push(regs.PC);
                regs.PC = WZ;
            } else if constexpr (p == 1) {
                opXY<false>();
            } else if constexpr (p == 2) {
                opED();
            } else {
                opXY<true>();
            }
        } else if constexpr (z == 6) {
            alu(y, static_cast<uint8_t>(fetchByte()));
        } else { // RST
            push(regs.PC);
            regs.PC = WZ = y * 8;
        }
    }
}

void z80cpu::opCB()
{
    Q = QT;
    regs.R++;
    QT = F() & XYF;
    uint8_t op = static_cast<uint8_t>(fetchByte());
    Z80_ICount -= kCB[op];
    int r = op & 7, y = (op >> 3) & 7;
    if (r == 6) {
        uint16_t a = static_cast<uint16_t>(regs.HL);
        uint8_t v = static_cast<uint8_t>(read(a));
        switch (op >> 6) {
        case 0: write(a, rot(y, v)); break;
        case 1: bit(y, v, static_cast<uint8_t>(WZ >> 8)); break;
        case 2: write(a, static_cast<uint8_t>(v & ~(1u << y))); break;
        default: write(a, static_cast<uint8_t>(v | (1u << y))); break;
        }
        return;
    }
    uint8_t v = reg8(r);
    switch (op >> 6) {
    case 0: setReg8(r, rot(y, v)); break;
    case 1: bit(y, v, v); break;
    case 2: setReg8(r, v & ~(1u << y)); break;
    default: setReg8(r, v | (1u << y)); break;
    }
}

void z80cpu::opED()
{
    Q = QT;
    regs.R++;
    QT = F() & XYF;
    uint8_t op = static_cast<uint8_t>(fetchByte());
    Z80_ICount -= kED[op];
    if (op >= 0x40 && op < 0x80) {
        int y = (op >> 3) & 7;
        uint32_t* pairs[4] = {&regs.BC, &regs.DE, &regs.HL, &regs.SP};
        uint32_t& rp = *pairs[y >> 1];
        switch (op & 7) {
        case 0: { // IN r,(C); ED 70 only sets the flags
            uint8_t v = static_cast<uint8_t>(in(static_cast<uint16_t>(regs.BC)));
            WZ = (regs.BC + 1) & 0xFFFF;
            if (y != 6)
                setReg8(y, v);
            setFlags((F() & CF) | ZSPTable[v] | (v & XYF));
            return;
        }
        case 1:
            out(static_cast<uint16_t>(regs.BC), y == 6 ? 0 : reg8(y));
            WZ = (regs.BC + 1) & 0xFFFF;
            return;
        case 2:
            if (y & 1)
                adc16(rp);
            else
                sbc16(rp);
            return;
        case 3: {
            uint16_t a = fetchWord();
            if (y & 1)
                rp = readWord(a);
            else
                writeWord(a, rp);
            WZ = (a + 1u) & 0xFFFF;
            return;
        }
        case 4: { // NEG
            uint8_t v = A();
            setA(0);
            sub8(v, 0);
            return;
        }
        case 5:
            Z80_ICount -= 6;
            if (y & 1) {
                onReti();
            } else {
                regs.IFF1 = regs.IFF2;
                onRetn();
            }
            regs.PC = WZ = pop();
            return;
        case 6: {
            static constexpr uint8_t kModes[8] = {0, 0, 1, 2, 0, 0, 1, 2};
            regs.IM = kModes[y];
            return;
        }
        default:
            switch (y) {
            case 0: regs.I = A(); break;
            case 1: regs.R = regs.R_2 = A(); break;
            case 2:
            case 3: {
                uint8_t v = y == 2 ? static_cast<uint8_t>(regs.I)
                                   : static_cast<uint8_t>((regs.R_2 & 0x80) | (regs.R & 0x7F));
                setA(v);
                setFlags((F() & CF) | ZSTable[v] | (v & XYF) | (regs.IFF2 ? VF : 0));
                break;
            }
            case 4:
            case 5: {
                uint16_t a = static_cast<uint16_t>(regs.HL);
                uint8_t m = static_cast<uint8_t>(read(a));
                uint8_t acc = A();
                if (y == 4) { // RRD
                    write(a, static_cast<uint8_t>((acc << 4) | (m >> 4)));
                    acc = static_cast<uint8_t>((acc & 0xF0) | (m & 0x0F));
                } else { // RLD
                    write(a, static_cast<uint8_t>((m << 4) | (acc & 0x0F)));
                    acc = static_cast<uint8_t>((acc & 0xF0) | (m >> 4));
                }
                setA(acc);
                setFlags((F() & CF) | ZSPTable[acc] | (acc & XYF));
                WZ = (a + 1u) & 0xFFFF;
                break;
            }
            default: break; // ED 77, ED 7F
            }
            return;
        }
    }
    switch (op) {
    case 0xA0: blockLd(1, false); break;
    case 0xA1: blockCp(1, false); break;
    case 0xA2: blockIn(1, false); break;
    case 0xA3: blockOut(1, false); break;
    case 0xA8: blockLd(-1, false); break;
    case 0xA9: blockCp(-1, false); break;
    case 0xAA: blockIn(-1, false); break;
    case 0xAB: blockOut(-1, false); break;
    case 0xB0: blockLd(1, true); break;
    case 0xB1: blockCp(1, true); break;
    case 0xB2: blockIn(1, true); break;
    case 0xB3: blockOut(1, true); break;
    case 0xB8: blockLd(-1, true); break;
    case 0xB9: blockCp(-1, true); break;
    case 0xBA: blockIn(-1, true); break;
    case 0xBB: blockOut(-1, true); break;
    case 0xFE: patch(regs); break;
    default: break;
    }
}

template <bool UseIY> void z80cpu::opXY()
{
    Q = QT;
    regs.R++;
    QT = F() & XYF;
    uint8_t op = static_cast<uint8_t>(fetchByte());
    if (!hasIndexForm(op)) {
        // The prefix alone is the whole step; the opcode runs unprefixed on the next one.
        Z80_ICount -= 4;
        regs.PC = (regs.PC - 1) & 0xFFFF;
        return;
    }
    Z80_ICount -= kXY[op];
    uint32_t& xy = UseIY ? regs.IY : regs.IX;
    auto disp = [&]() {
        int8_t d = static_cast<int8_t>(fetchByte());
        WZ = (xy + d) & 0xFFFF;
        return static_cast<uint16_t>(WZ);
    };
    // Register field with H and L replaced by the index halves.
    auto get = [&](int r) -> uint8_t {
        if (r == 4)
            return static_cast<uint8_t>(xy >> 8);
        if (r == 5)
            return static_cast<uint8_t>(xy);
        return reg8(r);
    };
    auto set = [&](int r, uint32_t v) {
        v &= 0xFF;
        if (r == 4)
            xy = (xy & 0xFF) | (v << 8);
        else if (r == 5)
            xy = (xy & 0xFF00) | v;
        else
            setReg8(r, v);
    };
    int y = (op >> 3) & 7, z = op & 7;
    if (op >= 0x40 && op < 0x80) {
        if (z == 6) {
            setReg8(y, static_cast<uint8_t>(read(disp())));
        } else if (y == 6) {
            write(disp(), reg8(z));
        } else {
            set(y, get(z));
        }
        return;
    }
    if (op >= 0x80 && op < 0xC0) {
        alu(y, z == 6 ? static_cast<uint8_t>(read(disp())) : get(z));
        return;
    }
    switch (op) {
    case 0x09: xy = add16(xy, regs.BC); break;
    case 0x19: xy = add16(xy, regs.DE); break;
    case 0x29: xy = add16(xy, xy); break;
    case 0x39: xy = add16(xy, regs.SP); break;
    case 0x21: xy = fetchWord(); break;
    case 0x22: {
        uint16_t a = fetchWord();
        writeWord(a, xy);
        WZ = (a + 1u) & 0xFFFF;
        break;
    }
    case 0x2A: {
        uint16_t a = fetchWord();
        xy = readWord(a);
        WZ = (a + 1u) & 0xFFFF;
        break;
    }
    case 0x23: xy = (xy + 1) & 0xFFFF; break;
    case 0x2B: xy = (xy - 1) & 0xFFFF; break;
    case 0x24: set(4, inc8(get(4))); break;
    case 0x25: set(4, dec8(get(4))); break;
    case 0x2C: set(5, inc8(get(5))); break;
    case 0x2D: set(5, dec8(get(5))); break;
    case 0x26: set(4, fetchByte()); break;
    case 0x2E: set(5, fetchByte()); break;
    case 0x34: {
        uint16_t a = disp();
        write(a, inc8(static_cast<uint8_t>(read(a))));
        break;
    }
    case 0x35: {
        uint16_t a = disp();
        write(a, dec8(static_cast<uint8_t>(read(a))));
        break;
    }
    case 0x36: {
        uint16_t a = disp();
        write(a, static_cast<uint8_t>(fetchByte()));
        break;
    }
    case 0xCB: opXYCB<UseIY>(); break;
    case 0xE1: xy = pop(); break;
    case 0xE5: push(xy); break;
    case 0xE3: {
        uint16_t sp = static_cast<uint16_t>(regs.SP);
        uint16_t v = readWord(sp);
        writeWord(sp, xy);
        xy = WZ = v;
        break;
    }
    case 0xE9: regs.PC = xy; break;
    case 0xF9: regs.SP = xy; break;
    default: break;
    }
}

template <bool UseIY> void z80cpu::opXYCB()
{
    uint8_t op = static_cast<uint8_t>(fetchOpcode(static_cast<uint16_t>(regs.PC + 1)));
    Z80_ICount -= kXYCB[op];
    uint32_t xy = UseIY ? regs.IY : regs.IX;
    int8_t d = static_cast<int8_t>(fetchByte());
    uint16_t a = static_cast<uint16_t>((xy + d) & 0xFFFF);
    WZ = a;
    uint8_t v = static_cast<uint8_t>(read(a));
    int y = (op >> 3) & 7, r = op & 7;
    uint8_t res;
    switch (op >> 6) {
    case 0: res = rot(y, v); break;
    case 1:
        bit(y, v, static_cast<uint8_t>(WZ >> 8));
        regs.PC = (regs.PC + 1) & 0xFFFF;
        return;
    case 2: res = static_cast<uint8_t>(v & ~(1u << y)); break;
    default: res = static_cast<uint8_t>(v | (1u << y)); break;
    }
    write(a, res);
    if (r != 6)
        setReg8(r, res);
    regs.PC = (regs.PC + 1) & 0xFFFF;
}

template void z80cpu::opXY<false>();
template void z80cpu::opXY<true>();
