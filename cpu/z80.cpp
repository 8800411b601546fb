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

// The shared handlers' view of a z80cpu: the NMOS part, with its WZ latch and the Q latch of
// the flags, cycles counted down in Z80_ICount, and every bus access through the board.
struct z80cpu::Ops {
    z80cpu& cpu;

    static constexpr bool kCpXYFromOperand = true; // latched from the data bus
    static constexpr uint32_t kWordXY = XYF;
    // Cycles a taken branch adds to its table cost.
    static constexpr int32_t kJr = 5, kJrCc = 5, kDjnz = 5, kRetCc = 6, kRet = 6, kCallCc = 7, kCall = 7;
    static constexpr const CycleTable& kCBCycles = kCB;
    static constexpr const CycleTable& kEDCycles = kED;
    static constexpr const CycleTable& kXYCycles = kXY;

    uint32_t& AF() const { return cpu.regs.AF; }
    uint32_t& BC() const { return cpu.regs.BC; }
    uint32_t& DE() const { return cpu.regs.DE; }
    uint32_t& HL() const { return cpu.regs.HL; }
    uint32_t& IX() const { return cpu.regs.IX; }
    uint32_t& IY() const { return cpu.regs.IY; }
    uint32_t& SP() const { return cpu.regs.SP; }
    uint32_t& PC() const { return cpu.regs.PC; }
    uint32_t& AF2() const { return cpu.regs.AF2; }
    uint32_t& BC2() const { return cpu.regs.BC2; }
    uint32_t& DE2() const { return cpu.regs.DE2; }
    uint32_t& HL2() const { return cpu.regs.HL2; }
    uint8_t F() const { return static_cast<uint8_t>(cpu.regs.AF); }
    uint8_t zs(uint32_t v) const { return cpu.ZSTable[v]; }
    uint8_t zsp(uint32_t v) const { return cpu.ZSPTable[v]; }
    uint8_t parity(uint32_t v) const { return cpu.PTable[v]; }
    void setFlags(uint32_t f) const
    {
        cpu.regs.AF = (cpu.regs.AF & 0xFF00) | (f & 0xFF);
        cpu.QT = 0;
    }

    // Words are put together from the board's values as it gives them.
    [[gnu::always_inline]] uint8_t fetchByte() const { return static_cast<uint8_t>(fetchRaw()); }
    [[gnu::always_inline]] uint16_t fetchRaw() const
    {
        uint16_t v = static_cast<uint16_t>(cpu.fetchOpcode(static_cast<uint16_t>(cpu.regs.PC)));
        cpu.regs.PC = (cpu.regs.PC + 1) & 0xFFFF;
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
        uint16_t hi = static_cast<uint16_t>(cpu.fetchOpcode(static_cast<uint16_t>(cpu.regs.PC + 1)));
        uint16_t lo = static_cast<uint16_t>(cpu.fetchOpcode(static_cast<uint16_t>(cpu.regs.PC)));
        cpu.regs.PC = (cpu.regs.PC + 2) & 0xFFFF;
        return static_cast<uint32_t>(lo | (hi << 8));
    }
    uint8_t read(uint16_t a) const { return static_cast<uint8_t>(cpu.read(a)); }
    void write(uint16_t a, uint8_t v) const { cpu.write(a, v); }
    [[gnu::always_inline]] uint16_t readWord(uint16_t a) const
    {
        uint16_t lo = static_cast<uint16_t>(cpu.read(a));
        return static_cast<uint16_t>(lo | (cpu.read(static_cast<uint16_t>(a + 1)) << 8));
    }
    [[gnu::always_inline]] void writeWord(uint16_t a, uint32_t v) const
    {
        cpu.write(a, static_cast<uint8_t>(v));
        cpu.write(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
    }
    [[gnu::always_inline]] void push(uint32_t v) const
    {
        uint32_t& sp = cpu.regs.SP;
        sp = (sp - 2) & 0xFFFF;
        cpu.writeStack(static_cast<uint16_t>(sp), static_cast<uint8_t>(v));
        cpu.writeStack(static_cast<uint16_t>(sp + 1), static_cast<uint8_t>(v >> 8));
    }
    [[gnu::always_inline]] uint16_t pop() const
    {
        uint32_t& sp = cpu.regs.SP;
        uint16_t lo = static_cast<uint16_t>(cpu.fetchOpcode(static_cast<uint16_t>(sp)));
        uint16_t hi = static_cast<uint16_t>(cpu.fetchOpcode(static_cast<uint16_t>(sp + 1)));
        sp = (sp + 2) & 0xFFFF;
        return static_cast<uint16_t>(lo | (hi << 8));
    }
    uint8_t in(uint16_t port) const { return static_cast<uint8_t>(cpu.in(port)); }
    void out(uint16_t port, uint8_t v) const { cpu.out(port, v); }

    void spend(int32_t n) const { cpu.Z80_ICount -= n; }
    void setWZ(uint32_t v) const { cpu.WZ = v; }
    uint32_t wz() const { return cpu.WZ; }
    void setEA(uint32_t) const {}
    // SCF and CCF take X and Y from A alone only when the previous instruction wrote the flags.
    uint32_t qXY() const { return cpu.Q & XYF; }
    uint8_t memoryBitXY(uint8_t) const { return static_cast<uint8_t>(cpu.WZ >> 8); }

    [[gnu::always_inline]] uint8_t nextOpcode() const
    {
        cpu.Q = cpu.QT;
        cpu.regs.R++;
        cpu.QT = F() & XYF;
        return fetchByte();
    }
    void halt() const { cpu.regs.HALT = 1; }
    // The instruction after EI always runs before a maskable interrupt.
    void enableInterrupts() const
    {
        cpu.regs.IFF2 = 1;
        if (cpu.regs.IFF1 == 0) {
            cpu.regs.IFF1 = 1;
            cpu.runInstruction();
            cpu.acceptInterrupt(cpu.Z80_IRQ);
        }
    }
    void disableInterrupts() const { cpu.regs.IFF1 = cpu.regs.IFF2 = 0; }
    void endInterrupt(bool reti) const
    {
        if (reti) {
            cpu.onReti();
        } else {
            cpu.regs.IFF1 = cpu.regs.IFF2;
            cpu.onRetn();
        }
    }
    uint8_t I() const { return static_cast<uint8_t>(cpu.regs.I); }
    void setI(uint8_t v) const { cpu.regs.I = v; }
    uint8_t R() const { return static_cast<uint8_t>((cpu.regs.R_2 & 0x80) | (cpu.regs.R & 0x7F)); }
    void setR(uint8_t v) const { cpu.regs.R = cpu.regs.R_2 = v; }
    bool iff2() const { return cpu.regs.IFF2 != 0; }
    void setIM(uint8_t m) const { cpu.regs.IM = m; }

    uint32_t repeatBlock(uint32_t f) const
    {
        cpu.Z80_ICount -= 5;
        cpu.regs.PC = (cpu.regs.PC - 2) & 0xFFFF;
        cpu.WZ = (cpu.regs.PC + 1) & 0xFFFF;
        return (f & ~XYF) | ((cpu.regs.PC >> 8) & XYF);
    }
    // The prefix alone is the whole step; the opcode runs unprefixed on the next one.
    void droppedPrefix(uint8_t) const
    {
        cpu.Z80_ICount -= 4;
        cpu.regs.PC = (cpu.regs.PC - 1) & 0xFFFF;
    }
    // The opcode of DD CB d op is read ahead of the displacement; PC passes it at the end.
    z80family::IndexedOp fetchIndexedCB() const
    {
        uint8_t op = static_cast<uint8_t>(cpu.fetchOpcode(static_cast<uint16_t>(cpu.regs.PC + 1)));
        cpu.Z80_ICount -= kXYCB[op];
        int8_t d = static_cast<int8_t>(fetchByte());
        return {d, op};
    }
    void endIndexedCB() const { cpu.regs.PC = (cpu.regs.PC + 1) & 0xFFFF; }
    static constexpr bool edExtension(uint8_t) { return false; }
    void edOther(uint8_t op) const
    {
        if (op == 0xFE)
            cpu.patch(cpu.regs);
    }
    void blockIn(int dir, bool repeat) const;
    void blockOut(int dir, bool repeat) const;
    void blockIoRepeat(uint8_t value) const;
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
void z80cpu::Ops::blockIoRepeat(uint8_t value) const
{
    cpu.Z80_ICount -= 5;
    cpu.regs.PC = (cpu.regs.PC - 2) & 0xFFFF;
    uint32_t b = cpu.regs.BC >> 8;
    uint32_t f = (F() & ~XYF) | ((cpu.regs.PC >> 8) & XYF);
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

void z80cpu::Ops::blockIn(int dir, bool repeat) const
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

void z80cpu::Ops::blockOut(int dir, bool repeat) const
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

// One instruction, inlined into execute; the instruction after EI runs through runInstruction.
[[gnu::always_inline]] inline void z80cpu::step()
{
    Ops c{*this};
    Q = QT;
    regs.R++;
    QT = c.F() & XYF;
    uint8_t op = c.fetchByte();
    Z80_ICount -= kMain[op];
    switch (op) {
        Z80FAMILY_UNPREFIXED_CASES(c)
    }
}

void z80cpu::runInstruction()
{
    step();
}

int z80cpu::execute()
{
    int32_t c0 = Z80_ICount;
    Z80_Running = 1;
    step();
    if (int request = pendingInterrupt(); request != -1)
        acceptInterrupt(request);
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
    Ops c{*this};
    regs.R++;
    regs.IFF1 = 0;
    if (regs.HALT == 1) {
        regs.PC = (regs.PC + 1) & 0xFFFF;
        regs.HALT = 0;
    }
    if (v == -2) {
        c.push(regs.PC);
        Z80_ICount -= 11;
        regs.PC = WZ = 0x0066;
        return;
    }
    regs.IFF2 = 0;
    if (regs.IM == 2) {
        c.push(regs.PC);
        uint16_t a = static_cast<uint16_t>((regs.I << 8) + (v & 0xFF));
        Z80_ICount -= 19;
        regs.PC = WZ = c.readWord(a);
        return;
    }
    if (regs.IM == 1) {
        Z80_ICount -= kMain[0xFF] + 2;
        z80family::unprefixed<0xFF>(c);
        return;
    }
    int kind = (v >> 16) & 0xFF;
    if (kind == 0xC3) {
        Z80_ICount -= 12;
        regs.PC = WZ = static_cast<uint32_t>(v) & 0xFFFF;
    } else if (kind == 0xCD) {
        c.push(regs.PC);
        Z80_ICount -= 19;
        regs.PC = WZ = static_cast<uint32_t>(v) & 0xFFFF;
    } else {
        int op = v & 0xFF;
        Z80_ICount -= kMain[op] + 2;
        // The data bus supplies one opcode; its operands still come from memory at PC.
        z80family::execute(c, static_cast<uint8_t>(op));
        WZ = regs.PC;
    }
}
