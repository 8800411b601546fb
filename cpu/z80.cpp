#include "cpu/z80.h"

#include "cpu/z80family.h"
#include "cpu/z80tables.h"

using namespace z80tables;
using z80family::CF;
using z80family::HF;
using z80family::NF;
using z80family::VF;
using z80family::XYF;
using z80family::ZF;

// What one instruction keeps in host registers while it runs: its PC and the cycles it has
// spent. regs.PC is brought up to date before every bus operation, as boards report it with
// their bus watch; Z80_ICount and regs.PC are whole again when the instruction ends, and before
// anything else of the board (patch, onReti, onRetn, the step after EI) can look at them.
struct z80cpu::Live {
    uint32_t pc;
    int32_t cycles;
};

// The shared handlers' view of a z80cpu: the NMOS part, with its WZ latch and the Q latch of
// the flags, cycles counted down in Z80_ICount, and every bus access through the board. Every
// operation that takes the Live is inlined into the step, so that it never leaves a register.
struct z80cpu::Ops {
    z80cpu& cpu;
    Live& live;

    static constexpr bool kCpXYFromOperand = true; // latched from the data bus
    static constexpr uint32_t kWordXY = XYF;
    static constexpr bool kInlinePages = true;
    // Cycles a taken branch adds to its table cost.
    static constexpr int32_t kJr = 5, kJrCc = 5, kDjnz = 5, kRetCc = 6, kRet = 6, kCallCc = 7, kCall = 7;
    static constexpr const CycleTable& kCBCycles = kCB;
    static constexpr const CycleTable& kEDCycles = kED;
    static constexpr const CycleTable& kXYCycles = kXY;

    Z80FAMILY_INLINE uint32_t& AF() const { return cpu.regs.AF; }
    Z80FAMILY_INLINE uint32_t& BC() const { return cpu.regs.BC; }
    Z80FAMILY_INLINE uint32_t& DE() const { return cpu.regs.DE; }
    Z80FAMILY_INLINE uint32_t& HL() const { return cpu.regs.HL; }
    Z80FAMILY_INLINE uint32_t& IX() const { return cpu.regs.IX; }
    Z80FAMILY_INLINE uint32_t& IY() const { return cpu.regs.IY; }
    Z80FAMILY_INLINE uint32_t& SP() const { return cpu.regs.SP; }
    Z80FAMILY_INLINE uint32_t& PC() const { return live.pc; }
    Z80FAMILY_INLINE uint32_t& AF2() const { return cpu.regs.AF2; }
    Z80FAMILY_INLINE uint32_t& BC2() const { return cpu.regs.BC2; }
    Z80FAMILY_INLINE uint32_t& DE2() const { return cpu.regs.DE2; }
    Z80FAMILY_INLINE uint32_t& HL2() const { return cpu.regs.HL2; }
    Z80FAMILY_INLINE uint8_t F() const { return static_cast<uint8_t>(cpu.regs.AF); }
    Z80FAMILY_INLINE uint8_t zs(uint32_t v) const { return cpu.ZSTable[v]; }
    Z80FAMILY_INLINE uint8_t parity(uint32_t v) const { return cpu.PTable[v]; }
    Z80FAMILY_INLINE void setFlags(uint32_t f) const
    {
        cpu.regs.AF = (cpu.regs.AF & 0xFF00) | (f & 0xFF);
        cpu.QT = 0;
    }

    // regs.PC as the board sees it during a bus operation.
    Z80FAMILY_INLINE void showPC() const { cpu.regs.PC = live.pc; }
    // Hands PC and the cycles back to the core before the board may look at either.
    Z80FAMILY_INLINE void flush() const
    {
        cpu.regs.PC = live.pc;
        cpu.Z80_ICount -= live.cycles;
        live.cycles = 0;
    }

    // Words are put together from the board's values as it gives them.
    [[gnu::always_inline]] uint8_t fetchByte() const { return static_cast<uint8_t>(fetchRaw()); }
    [[gnu::always_inline]] uint16_t fetchRaw() const
    {
        showPC();
        uint16_t v = static_cast<uint16_t>(cpu.fetchOpcode(static_cast<uint16_t>(live.pc)));
        live.pc = (live.pc + 1) & 0xFFFF;
        return v;
    }
    [[gnu::always_inline]] uint16_t fetchWord() const
    {
        uint16_t lo = fetchRaw();
        return static_cast<uint16_t>(lo | (fetchRaw() << 8));
    }
    // JP cc,nn and a CALL cc,nn not taken read their operand high byte first.
    [[gnu::always_inline]] uint32_t fetchJumpWord() const
    {
        showPC();
        uint16_t hi = static_cast<uint16_t>(cpu.fetchOpcode(static_cast<uint16_t>(live.pc + 1)));
        showPC();
        uint16_t lo = static_cast<uint16_t>(cpu.fetchOpcode(static_cast<uint16_t>(live.pc)));
        live.pc = (live.pc + 2) & 0xFFFF;
        return static_cast<uint32_t>(lo | (hi << 8));
    }
    Z80FAMILY_INLINE uint8_t read(uint16_t a) const
    {
        showPC();
        return static_cast<uint8_t>(cpu.read(a));
    }
    Z80FAMILY_INLINE void write(uint16_t a, uint8_t v) const
    {
        showPC();
        cpu.write(a, v);
    }
    [[gnu::always_inline]] uint16_t readWord(uint16_t a) const
    {
        uint16_t lo = read(a);
        return static_cast<uint16_t>(lo | (read(static_cast<uint16_t>(a + 1)) << 8));
    }
    [[gnu::always_inline]] void writeWord(uint16_t a, uint32_t v) const
    {
        write(a, static_cast<uint8_t>(v));
        write(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
    }
    [[gnu::always_inline]] void push(uint32_t v) const
    {
        uint32_t& sp = cpu.regs.SP;
        sp = (sp - 2) & 0xFFFF;
        showPC();
        cpu.writeStack(static_cast<uint16_t>(sp), static_cast<uint8_t>(v));
        showPC();
        cpu.writeStack(static_cast<uint16_t>(sp + 1), static_cast<uint8_t>(v >> 8));
    }
    [[gnu::always_inline]] uint16_t pop() const
    {
        uint32_t& sp = cpu.regs.SP;
        showPC();
        uint16_t lo = static_cast<uint16_t>(cpu.fetchOpcode(static_cast<uint16_t>(sp)));
        showPC();
        uint16_t hi = static_cast<uint16_t>(cpu.fetchOpcode(static_cast<uint16_t>(sp + 1)));
        sp = (sp + 2) & 0xFFFF;
        return static_cast<uint16_t>(lo | (hi << 8));
    }
    Z80FAMILY_INLINE uint8_t in(uint16_t port) const
    {
        showPC();
        return static_cast<uint8_t>(cpu.in(port));
    }
    Z80FAMILY_INLINE void out(uint16_t port, uint8_t v) const
    {
        showPC();
        cpu.out(port, v);
    }

    Z80FAMILY_INLINE void spend(int32_t n) const { live.cycles += n; }
    Z80FAMILY_INLINE void setWZ(uint32_t v) const { cpu.WZ = v; }
    Z80FAMILY_INLINE uint32_t wz() const { return cpu.WZ; }
    Z80FAMILY_INLINE void setEA(uint32_t) const {}
    // SCF and CCF take X and Y from A alone only when the previous instruction wrote the flags.
    Z80FAMILY_INLINE uint32_t qXY() const { return cpu.Q & XYF; }
    Z80FAMILY_INLINE uint8_t memoryBitXY(uint8_t) const { return static_cast<uint8_t>(cpu.WZ >> 8); }

    // A prefix writes no flags and comes first in its step, so QT already holds F's X and Y:
    // the latches move on as at the start of a step with one store. (BusOps has the whole move.)
    Z80FAMILY_INLINE uint8_t nextOpcode() const
    {
        cpu.Q = cpu.QT;
        cpu.regs.R++;
        return fetchByte();
    }
    Z80FAMILY_INLINE void halt() const { cpu.regs.HALT = 1; }
    // The instruction after EI always runs before a maskable interrupt.
    Z80FAMILY_INLINE void enableInterrupts() const
    {
        cpu.regs.IFF2 = 1;
        if (cpu.regs.IFF1 == 0) {
            cpu.regs.IFF1 = 1;
            flush();
            cpu.runInstruction();
            cpu.acceptInterrupt(cpu.Z80_IRQ);
            live.pc = cpu.regs.PC;
        }
    }
    Z80FAMILY_INLINE void disableInterrupts() const { cpu.regs.IFF1 = cpu.regs.IFF2 = 0; }
    Z80FAMILY_INLINE void endInterrupt(bool reti) const
    {
        flush();
        if (reti) {
            cpu.onReti();
        } else {
            cpu.regs.IFF1 = cpu.regs.IFF2;
            cpu.onRetn();
        }
        live.pc = cpu.regs.PC;
    }
    Z80FAMILY_INLINE uint8_t I() const { return static_cast<uint8_t>(cpu.regs.I); }
    Z80FAMILY_INLINE void setI(uint8_t v) const { cpu.regs.I = v; }
    Z80FAMILY_INLINE uint8_t R() const
    {
        return static_cast<uint8_t>((cpu.regs.R_2 & 0x80) | (cpu.regs.R & 0x7F));
    }
    Z80FAMILY_INLINE void setR(uint8_t v) const { cpu.regs.R = cpu.regs.R_2 = v; }
    Z80FAMILY_INLINE bool iff2() const { return cpu.regs.IFF2 != 0; }
    Z80FAMILY_INLINE void setIM(uint8_t m) const { cpu.regs.IM = m; }

    Z80FAMILY_INLINE uint32_t repeatBlock(uint32_t f) const
    {
        live.cycles += 5;
        live.pc = (live.pc - 2) & 0xFFFF;
        cpu.WZ = (live.pc + 1) & 0xFFFF;
        return (f & ~XYF) | ((live.pc >> 8) & XYF);
    }
    // The prefix alone is the whole step; the opcode runs unprefixed on the next one.
    Z80FAMILY_INLINE void droppedPrefix(uint8_t) const
    {
        live.cycles += 4;
        live.pc = (live.pc - 1) & 0xFFFF;
    }
    // The opcode of DD CB d op is read ahead of the displacement; PC passes it at the end.
    Z80FAMILY_INLINE z80family::IndexedOp fetchIndexedCB() const
    {
        showPC();
        uint8_t op = static_cast<uint8_t>(cpu.fetchOpcode(static_cast<uint16_t>(live.pc + 1)));
        live.cycles += kXYCB[op];
        int8_t d = static_cast<int8_t>(fetchByte());
        return {d, op};
    }
    Z80FAMILY_INLINE void endIndexedCB() const { live.pc = (live.pc + 1) & 0xFFFF; }
    Z80FAMILY_INLINE static constexpr bool edExtension(uint8_t) { return false; }
    Z80FAMILY_INLINE void edOther(uint8_t op) const
    {
        if (op == 0xFE) {
            flush();
            cpu.patch(cpu.regs);
            live.pc = cpu.regs.PC;
        }
    }
    Z80FAMILY_INLINE void blockIn(int dir, bool repeat) const;
    Z80FAMILY_INLINE void blockOut(int dir, bool repeat) const;
    Z80FAMILY_INLINE void blockIoRepeat(uint8_t value) const;
};

// The view for the opcode an IM 0 interrupt puts on the data bus. That opcode comes without a
// step's fetch, so QT may not hold F's X and Y when a prefix among them fetches its second byte.
struct z80cpu::BusOps : Ops {
    Z80FAMILY_INLINE uint8_t nextOpcode() const
    {
        cpu.Q = cpu.QT;
        cpu.regs.R++;
        cpu.QT = F() & XYF;
        return fetchByte();
    }
};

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

// ---- block input and output ----

// The repeat step of INIR/INDR/OTIR/OTDR: the extra cycles run the flag logic once more with B.
inline void z80cpu::Ops::blockIoRepeat(uint8_t value) const
{
    live.cycles += 5;
    live.pc = (live.pc - 2) & 0xFFFF;
    uint32_t b = cpu.regs.BC >> 8;
    uint32_t f = (F() & ~XYF) | ((live.pc >> 8) & XYF);
    if (f & CF) {
        uint32_t t;
        if (value & 0x80) {
            f = (f & ~HF) | ((b & 0x0F) == 0x0 ? HF : 0);
            t = (b - 1) & 7;
        } else {
            f = (f & ~HF) | ((b & 0x0F) == 0xF ? HF : 0);
            t = (b + 1) & 7;
        }
        if (!parity(t))
            f ^= VF;
    } else if (!parity(b & 7)) {
        f ^= VF;
    }
    setFlags(f);
}

inline void z80cpu::Ops::blockIn(int dir, bool repeat) const
{
    uint32_t& bc = cpu.regs.BC;
    uint8_t v = in(static_cast<uint16_t>(bc));
    cpu.WZ = (bc + dir) & 0xFFFF;
    uint32_t c = bc & 0xFF;
    bc = (bc - 0x100) & 0xFFFF;
    write(static_cast<uint16_t>(cpu.regs.HL), v);
    cpu.regs.HL = (cpu.regs.HL + dir) & 0xFFFF;
    cpu.IOV = v;
    uint32_t k = v + ((c + dir) & 0xFF);
    uint32_t b = bc >> 8;
    setFlags(zs(b) | (b & XYF) | ((v >> 6) & NF) | (k > 255 ? (HF | CF) : 0) | parity((k & 7) ^ b));
    if (repeat && b)
        blockIoRepeat(v);
}

inline void z80cpu::Ops::blockOut(int dir, bool repeat) const
{
    uint32_t& bc = cpu.regs.BC;
    uint8_t v = read(static_cast<uint16_t>(cpu.regs.HL));
    bc = (bc - 0x100) & 0xFFFF;
    cpu.WZ = (bc + dir) & 0xFFFF;
    out(static_cast<uint16_t>(bc), v);
    cpu.regs.HL = (cpu.regs.HL + dir) & 0xFFFF;
    cpu.IOV = v;
    uint32_t k = v + (cpu.regs.HL & 0xFF);
    uint32_t b = bc >> 8;
    setFlags(zs(b) | (b & XYF) | ((v >> 6) & NF) | (k > 255 ? (HF | CF) : 0) | parity((k & 7) ^ b));
    if (repeat && b)
        blockIoRepeat(v);
}

// ---- execution ----

// A case of the step's switch. The table cycles are a constant of the case, so no register
// holds them across the handler's bus calls.
#define Z80_CASE(ctx, n)                                                                                     \
    case n:                                                                                                  \
        ctx.spend(kMain[n]);                                                                                 \
        z80family::unprefixedCase<n>(ctx);                                                                   \
        break;

// One instruction, inlined into execute; the instruction after EI runs through runInstruction.
[[gnu::always_inline]] inline void z80cpu::step()
{
    Live live{regs.PC, 0};
    Ops c{*this, live};
    Q = QT;
    regs.R++;
    QT = c.F() & XYF;
    uint8_t op = c.fetchByte();
    switch (op) {
        Z80FAMILY_FAN256(Z80_CASE, c)
    }
    regs.PC = live.pc;
    Z80_ICount -= live.cycles;
}

void z80cpu::runInstruction()
{
    step();
}

// Aligned to a cache line: where its hot paths fall in the lines, and with it the speed, then no
// longer moves with whatever code is linked before it (a few per cent either way).
[[gnu::aligned(64)]] int z80cpu::execute()
{
    int32_t c0 = Z80_ICount;
    Z80_Running = 1;
    step();
    if (pollInterrupts)
        if (int request = pendingInterrupt(); request != -1) [[unlikely]]
            acceptInterrupt(request);
    int32_t c1 = Z80_ICount;
    if (c1 <= 0) [[unlikely]]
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
    Live live{regs.PC, 0};
    Ops c{*this, live};
    if (v == -2) {
        c.push(live.pc);
        Z80_ICount -= 11;
        regs.PC = WZ = 0x0066;
        return;
    }
    regs.IFF2 = 0;
    if (regs.IM == 2) {
        c.push(live.pc);
        uint16_t a = static_cast<uint16_t>((regs.I << 8) + (v & 0xFF));
        Z80_ICount -= 19;
        regs.PC = WZ = c.readWord(a);
        return;
    }
    if (regs.IM == 1) {
        Z80_ICount -= kMain[0xFF] + 2;
        z80family::unprefixed<0xFF>(c);
        c.flush();
        return;
    }
    int kind = (v >> 16) & 0xFF;
    if (kind == 0xC3) {
        Z80_ICount -= 12;
        regs.PC = WZ = static_cast<uint32_t>(v) & 0xFFFF;
    } else if (kind == 0xCD) {
        c.push(live.pc);
        Z80_ICount -= 19;
        regs.PC = WZ = static_cast<uint32_t>(v) & 0xFFFF;
    } else {
        int op = v & 0xFF;
        Z80_ICount -= kMain[op] + 2;
        // The data bus supplies one opcode; its operands still come from memory at PC.
        BusOps bus{c};
        z80family::execute(bus, static_cast<uint8_t>(op));
        c.flush();
        WZ = regs.PC;
    }
}
