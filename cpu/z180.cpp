/*
 * Runs Z180 code by handing the shared Z80-family handlers an Ops object that maps their register,
 * memory, port and timing requests onto one Z20Z180. A call to run serves a pending NMI, then
 * either executes a single step or alternates steps with DMA inside a 200-cycle budget. Each step
 * takes at most one maskable interrupt, runs an instruction unless halted, and passes the elapsed
 * cycles to the timers and serial channels. Instruction cost is the first opcode's table entry
 * plus whatever the handlers added to extra, so extra must be cleared before dispatch and read
 * after it.
 */
#include "cpu/z180.h"

#include "cpu/z80family.h"
#include "cpu/z80tables.h"

using z80family::CF;
using z80family::HF;
using z80family::NF;
using z80family::VF;
using z80family::XYF;
using z80family::ZF;

namespace {

using Table = std::array<int32_t, 256>;

// Z180 cycles of the unprefixed opcodes; CB, DD, ED and FD cost only their second table.
constexpr Table makeMain()
{
    Table t{};
    for (int op = 0; op < 256; ++op) {
        int y = (op >> 3) & 7, z = op & 7;
        int c = 4;
        // For 0x46 z is 6, a load from (HL), giving 6 cycles; for 0x70 y is 6, a store to (HL),
        // giving 7. HALT, 0x76, also lands here and gets its own value below.
        if (op >= 0x40 && op < 0x80)
            c = (z == 6) ? 6 : (y == 6) ? 7 : 4;
        else if (op >= 0x80 && op < 0xC0)
            c = (z == 6) ? 6 : 4;
        t[op] = c;
    }
    // Later entries overwrite the defaults from the loop. Conditional branches hold their untaken
    // cost: RET cc is 5 here and a taken one adds kRetCc, making 10.
    auto set = [&t](std::initializer_list<int> ops, int c) {
        for (int op : ops)
            t[op] = c;
    };
    set({0x00, 0x07, 0x0F, 0x17, 0x1F, 0x2F, 0x37, 0x3F, 0x76, 0xEB, 0xD9, 0xE9, 0xF3, 0xFB}, 3);
    set({0x04, 0x0C, 0x14, 0x1C, 0x24, 0x2C, 0x3C, 0x05, 0x0D, 0x15, 0x1D, 0x25, 0x2D, 0x3D}, 4);
    set({0x03, 0x13, 0x23, 0x33, 0x0B, 0x1B, 0x2B, 0x3B, 0x08, 0x27, 0xF9}, 4);
    set({0xC0, 0xC8, 0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8}, 5);
    set({0x06, 0x0E, 0x16, 0x1E, 0x26, 0x2E, 0x3E, 0x0A, 0x1A}, 6);
    set({0xC6, 0xCE, 0xD6, 0xDE, 0xE6, 0xEE, 0xF6, 0xFE, 0x20, 0x28, 0x30, 0x38}, 6);
    set({0xC2, 0xCA, 0xD2, 0xDA, 0xE2, 0xEA, 0xF2, 0xFA, 0xC4, 0xCC, 0xD4, 0xDC, 0xE4, 0xEC, 0xF4, 0xFC}, 6);
    set({0x02, 0x12, 0x09, 0x19, 0x29, 0x39, 0x10}, 7);
    set({0x18}, 8);
    set({0x01, 0x11, 0x21, 0x31, 0x36, 0xC1, 0xD1, 0xE1, 0xF1, 0xC3, 0xC9, 0xDB}, 9);
    set({0x34, 0x35, 0xD3}, 10);
    set({0xC5, 0xD5, 0xE5, 0xF5, 0xC7, 0xCF, 0xD7, 0xDF, 0xE7, 0xEF, 0xF7, 0xFF}, 11);
    set({0x3A}, 12);
    set({0x32}, 13);
    set({0x2A}, 15);
    set({0x22, 0xE3, 0xCD}, 16);
    set({0xCB, 0xDD, 0xED, 0xFD}, 0);
    return t;
}

// BIT is cheaper than the other groups because it writes nothing back; for (HL) that is 9 cycles
// against 13.
constexpr Table makeCB()
{
    Table t{};
    for (int op = 0; op < 256; ++op) {
        bool mem = (op & 7) == 6;
        bool isBit = op >= 0x40 && op < 0x80;
        t[op] = isBit ? (mem ? 9 : 6) : (mem ? 13 : 7);
    }
    return t;
}

constexpr Table makeED()
{
    Table t{};
    for (auto& c : t)
        c = 6;
    // Fills whole columns of the opcode grid first. The single assignments after the loop must
    // stay there, since some replace a column value, as SLP at 0x76 does with 8 over 6.
    for (int y = 0; y < 8; ++y) {
        t[y * 8 + 0] = 12;        // IN0 r,(n)
        t[y * 8 + 1] = 13;        // OUT0 (n),r
        t[y * 8 + 4] = 9;         // TST r / TST (HL)
        t[0x40 + y * 8 + 0] = 9;  // IN r,(C)
        t[0x40 + y * 8 + 1] = 10; // OUT (C),r
        t[0x40 + y * 8 + 2] = 10; // SBC/ADC HL,rr
        t[0x40 + y * 8 + 3] = y & 1 ? 18 : 19;
        t[0x40 + y * 8 + 5] = 12; // RETN, RETI
        t[0x40 + y * 8 + 6] = 6;  // IM
    }
    t[0x2C] = 10;
    t[0x44] = t[0x54] = 6;
    t[0x4C] = t[0x5C] = t[0x6C] = t[0x7C] = 17;
    t[0x64] = 9;
    t[0x74] = 12;
    t[0x76] = 8;
    t[0x47] = t[0x4F] = t[0x57] = t[0x5F] = 6;
    t[0x67] = t[0x6F] = 16;
    t[0x77] = t[0x7F] = 6;
    t[0x83] = t[0x8B] = t[0x93] = t[0x9B] = 6;
    for (int op = 0xA0; op < 0xC0; ++op)
        if ((op & 4) == 0)
            t[op] = 12;
    return t;
}

constexpr Table makeXY()
{
    Table t{};
    for (int op = 0; op < 256; ++op) {
        int y = (op >> 3) & 7, z = op & 7;
        int c = 4;
        if (op >= 0x40 && op < 0x80 && op != 0x76) {
            // H and L stand for the halves of the index register here, so DD 44 costs 9 while DD
            // 41, which touches neither, stays at 4. An operand of 6 is the indexed memory form
            // and is tested first.
            bool h = y == 4 || y == 5, l = z == 4 || z == 5;
            if (z == 6)
                c = 14;
            else if (y == 6)
                c = 15;
            else if (h || l)
                c = 9;
        } else if (op >= 0x80 && op < 0xC0) {
            c = z == 6 ? 14 : (z == 4 || z == 5) ? 9 : 4;
        }
        t[op] = c;
    }
    // The CB entry is zero because fetchIndexedCB charges the full 15 or 19 cycles once it has
    // seen the final opcode.
    auto set = [&t](std::initializer_list<int> ops, int c) {
        for (int op : ops)
            t[op] = c;
    };
    set({0x09, 0x19, 0x29, 0x39}, 10);
    set({0x21}, 12);
    set({0x22}, 19);
    set({0x2A}, 18);
    set({0x23, 0x2B, 0xF9}, 7);
    set({0x24, 0x25, 0x2C, 0x2D, 0x2E}, 9);
    set({0x26}, 15);
    set({0x34, 0x35}, 18);
    set({0x36}, 15);
    set({0xE1}, 12);
    set({0xE5}, 14);
    set({0xE3}, 19);
    set({0xE9}, 6);
    set({0xCB}, 0);
    return t;
}

constexpr Table kMain = makeMain();
constexpr Table kCB = makeCB();
constexpr Table kED = makeED();
constexpr Table kXY = makeXY();

// S, Z, X, Y and parity of a byte come from z80tables::kResultP.
struct FlagTables {
    std::array<uint8_t, 256> zs{}; // S and Z of a byte
    constexpr FlagTables()
    {
        for (int v = 0; v < 256; ++v)
            zs[v] = static_cast<uint8_t>((v & z80family::SF) | (v == 0 ? ZF : 0));
    }
};
constexpr FlagTables kFlags;

// Parity helper tables of the block I/O flags, as the Z180 produces them.
constexpr uint8_t kT1Inc[16] = {0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0};
constexpr uint8_t kT1Dec[16] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1};
// The row is the high nibble of B and the column its low nibble: B = 0x11 picks the second
// character of the second row, a 1.
constexpr const char* kT2Rows[16] = {
    "0011010011001011", "0100101100110100", "1100101100110100", "1011010011001011",
    "0100101100110100", "1011010011001011", "0011010011001011", "0100101100110100",
    "1100101100110100", "1011010011001011", "0011010011001011", "0100101100110100",
    "1011010011001011", "0100101100110100", "1100101100110100", "1011010011001011",
};
constexpr std::array<uint8_t, 256> makeT2()
{
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = static_cast<uint8_t>(kT2Rows[b >> 4][b & 15] - '0');
    return t;
}
constexpr std::array<uint8_t, 256> kT2 = makeT2();

} // namespace

// The shared handlers' view of a Z20Z180: memory through the MMU, ports through the internal
// register block, cycles added up in extra on top of the opcode's table cost, no WZ latch, and
// the Z180's own ED instructions and trap of undefined opcodes.
struct Z20Z180::Ops {
    // A reference, so the const methods below can still change the processor, and building an Ops
    // for each step copies no state.
    Z20Z180& cpu;

    static constexpr bool kCpXYFromOperand = false;
    static constexpr uint32_t kWordXY = 0; // 16-bit arithmetic clears X and Y on this part
    static constexpr bool kInlinePages = false;
    // Cycles a taken branch adds to its table cost.
    static constexpr int32_t kJr = 0, kJrCc = 2, kDjnz = 2, kRetCc = 5, kRet = 0, kCallCc = 10, kCall = 0;
    static constexpr const Table& kCBCycles = kCB;
    static constexpr const Table& kEDCycles = kED;
    static constexpr const Table& kXYCycles = kXY;

    uint32_t& AF() const { return cpu.af; }
    uint32_t& BC() const { return cpu.bc; }
    uint32_t& DE() const { return cpu.de; }
    uint32_t& HL() const { return cpu.hl; }
    uint32_t& IX() const { return cpu.ix; }
    uint32_t& IY() const { return cpu.iy; }
    uint32_t& SP() const { return cpu.sp; }
    uint32_t& PC() const { return cpu.pc; }
    uint32_t& AF2() const { return cpu.af2; }
    uint32_t& BC2() const { return cpu.bc2; }
    uint32_t& DE2() const { return cpu.de2; }
    uint32_t& HL2() const { return cpu.hl2; }
    void setFlags(uint32_t f) const { cpu.af = (cpu.af & 0xFF00) | (f & 0xFF); }
    static uint8_t zs(uint32_t v) { return kFlags.zs[v]; }

    // Logical addresses through the MMU. The fetch and memory paths are forced inline: GCC leaves
    // them out of the opcode switch otherwise, which costs the benchmark a few per cent.
    [[gnu::always_inline]] uint8_t read(uint32_t a) const
    {
        // The top four address bits choose one of 16 pages of 4 KB: 0x9123 reads mmu[9] | 0x123.
        // The OR works as an addition only while the page entries keep their low 12 bits clear.
        return cpu.readMemory(cpu.mmu[(a >> 12) & 15] | (a & 0x0FFF));
    }
    [[gnu::always_inline]] void write(uint32_t a, uint8_t v) const
    {
        cpu.writeMemory(cpu.mmu[(a >> 12) & 15] | (a & 0x0FFF), v);
    }
    uint16_t readWord(uint32_t a) const
    {
        // Each byte is translated separately, because the two may lie in different pages. A word
        // at 0xFFFF takes its high byte from 0x0000.
        return static_cast<uint16_t>(read(a & 0xFFFF) | (read((a + 1) & 0xFFFF) << 8));
    }
    void writeWord(uint32_t a, uint32_t v) const
    {
        write(a & 0xFFFF, static_cast<uint8_t>(v));
        write((a + 1) & 0xFFFF, static_cast<uint8_t>(v >> 8));
    }
    [[gnu::always_inline]] uint8_t fetchByte() const
    {
        uint8_t v = read(cpu.pc);
        cpu.pc = (cpu.pc + 1) & 0xFFFF;
        return v;
    }
    [[gnu::always_inline]] uint16_t fetchWord() const
    {
        // The low byte is read in a statement of its own: C++ does not fix the order of the
        // operands of |, and two fetches in one expression could swap the bytes.
        uint16_t lo = fetchByte();
        return static_cast<uint16_t>(lo | (fetchByte() << 8));
    }
    uint16_t fetchJumpWord() const { return fetchWord(); }
    void push(uint32_t v) const
    {
        // SP moves before the write and wraps, so a push with SP at 0 stores at 0xFFFE and 0xFFFF.
        cpu.sp = (cpu.sp - 2) & 0xFFFF;
        writeWord(cpu.sp, v);
    }
    uint16_t pop() const
    {
        uint16_t v = readWord(cpu.sp);
        cpu.sp = (cpu.sp + 2) & 0xFFFF;
        return v;
    }
    uint8_t in(uint16_t port) const { return cpu.ioIn(port); }
    void out(uint16_t port, uint8_t v) const { cpu.ioOut(port, v); }

    void spend(int32_t n) const { cpu.extra += n; }
    static void setWZ(uint32_t) {}
    static uint32_t wz() { return 0; }
    void setEA(uint32_t a) const { cpu.ea = a; }
    static uint32_t qXY() { return 0; }
    static uint8_t memoryBitXY(uint8_t v) { return v; }

    uint8_t nextOpcode() const
    {
        // Counts the refresh for an opcode byte after the first; step counts the first one itself.
        // Operands go through fetchByte and leave R alone.
        ++cpu.r;
        return fetchByte();
    }
    // The value 1 marks HALT and 2 marks SLP; leaveHalt moves PC only for 1.
    void halt() const { cpu.halt = 1; }
    // The instruction after EI runs before any interrupt is taken.
    void enableInterrupts() const
    {
        // The step running EI sets afterEI after its own interrupt test. The next step sees the
        // mark, skips the test and clears it, so the step after that is the first that can accept.
        cpu.iff1 = cpu.iff2 = 1;
        cpu.afterEI = 1;
    }
    void disableInterrupts() const { cpu.iff1 = cpu.iff2 = 0; }
    void endInterrupt(bool reti) const
    {
        // RETN restores the enable state that NMI entry saved in IFF2; RETI leaves both flip-flops
        // as they are.
        if (!reti)
            cpu.iff1 = cpu.iff2;
    }
    uint8_t I() const { return cpu.i; }
    void setI(uint8_t v) const { cpu.i = v; }
    uint8_t R() const { return static_cast<uint8_t>((cpu.r & 0x7F) | cpu.r2); }
    void setR(uint8_t v) const
    {
        // The counter may run past 7 bits because R() masks it, while bit 7 is held in r2. After
        // loading 0xFF, one more opcode fetch makes R read 0x80.
        cpu.r = v;
        cpu.r2 = v & 0x80;
    }
    bool iff2() const { return cpu.iff2 != 0; }
    void setIM(uint8_t m) const { cpu.im = m; }

    uint32_t repeatBlock(uint32_t f) const
    {
        // Moving PC back over the two opcode bytes makes the next step fetch the instruction
        // again. Each pass is therefore a separate step, and an interrupt can be taken between
        // passes with the registers consistent.
        cpu.extra += 4;
        cpu.pc = (cpu.pc - 2) & 0xFFFF;
        return f;
    }
    // The prefix is dropped: the opcode runs unprefixed, costing 4 plus its own extras.
    void droppedPrefix(uint8_t op) const
    {
        // The nested call leaves extra uncleared, so costs added by the inner opcode accumulate
        // with the 4 charged here.
        ++cpu.illegalOps;
        cpu.extra += 4;
        cpu.executeInstruction(op);
    }
    z80family::IndexedOp fetchIndexedCB() const
    {
        // The displacement comes before the opcode in this form. It is signed, so 0xFD means -3.
        int8_t d = static_cast<int8_t>(fetchByte());
        uint8_t op = fetchByte();
        bool isBit = op >= 0x40 && op < 0x80;
        cpu.extra += isBit ? 15 : 19;
        return {d, op};
    }
    static void endIndexedCB() {}
    bool edExtension(uint8_t op) const;
    void edOther(uint8_t) const { ++cpu.illegalOps; }
    void blockIn(int dir, bool repeat) const { blockIo(true, dir, repeat); }
    void blockOut(int dir, bool repeat) const { blockIo(false, dir, repeat); }
    void blockIo(bool input, int dir, bool repeat) const;
};

Z20Z180::Z20Z180() = default;

void Z20Z180::reset()
{
    pc = sp = 0;
    // A is zero and the Z flag is set.
    af = 0x0040;
    bc = de = hl = 0;
    af2 = bc2 = de2 = hl2 = 0;
    ix = iy = 0xFFFF;
    i = r = r2 = 0;
    iff1 = iff2 = 0;
    halt = 0;
    im = 0;
    prepc = 0;
    ea = 0;
    nmiState = nmiPending = 0;
    irqState.fill(0);
    intPending.fill(0);
    afterEI = 0;
    prescale = 0;
    f233 = f234 = 0;

    // Clearing must come first, as the assignments below give some registers nonzero reset values.
    io.fill(0);
    io[0x04] = 0x00;
    io[0x05] = TDRE;
    io[CNTR] = 0x07;
    io[RLDR0L] = io[RLDR0L + 1] = 0xFF;
    io[0x1E] = 0x7F;
    // Bit 0 is clear, so run takes its single-instruction path until something sets it.
    io[DSTAT] = 0x30;
    io[ITC] = 0x01;
    io[0x36] = 0xC0;
    io[CBAR] = 0xF0;
    tmdr = {0xFFFF, 0xFFFF};
    tif.fill(0);
    tmdrLatch = 0;
    tmdrValue.fill(0);
    readTcrTmdr.fill(0);
    iol = 0;
    // Called once io holds its reset values, CBAR among them.
    updateMmu();
    for (auto& ch : asci) {
        ch.cntla = 0x10;
        ch.cntlb = 0x07;
        // Both channels start with the transmit register reported empty.
        ch.stat = TDRE;
        ch.txTimer = ch.rxTimer = 0;
        ch.txPending = 0;
    }
}

void Z20Z180::setInputLine(int line, int level)
{
    if (line >= 0 && line < 3) {
        irqState[line] = level != 0;
    } else if (line == 3) {
        if (nmiState == 0 && level != 0)
            nmiPending = 1;
        nmiState = level != 0;
    }
}

// During HALT, PC still points at the opcode and must step past it, or the return address would
// lead straight back into HALT. SLP has already moved PC on, so its state 2 needs no adjustment.
void Z20Z180::leaveHalt()
{
    if (halt == 1)
        pc = (pc + 1) & 0xFFFF;
    halt = 0;
}

// Returns the cycles used, which can exceed 200 because instructions are not split. SLP zeroes
// icount and its own cost is then subtracted, so the call returns at least 200 and the caller sees
// the slice as used up.
int32_t Z20Z180::run()
{
    icount = 200;
    if (nmiPending) {
        // Must precede the push, so that the saved PC is already past a HALT.
        leaveHalt();
        // An NMI turns DMA off, which also sends this call down the single-step path below.
        io[DSTAT] &= ~0x01;
        // IFF1 is saved before it is cleared; RETN copies it back.
        iff2 = iff1;
        iff1 = 0;
        Ops{*this}.push(pc);
        pc = 0x0066;
        icount -= 11;
        nmiPending = 0;
        clockPrt(11);
    }
    if (!(io[DSTAT] & 0x01)) {
        step();
        return 200 - icount;
    }
    while (io[DSTAT] & 0x01) {
        int32_t c;
        // In this mode channel 0 may use the whole remaining budget without an instruction in
        // between. Otherwise an instruction runs first, channel 0 gets a budget of 6 cycles, and
        // channel 1 follows.
        if ((io[DSTAT] & 0x40) && (io[DMODE] & 0x02)) {
            c = runDma0(icount);
            icount -= c;
            // Timers are clocked for DMA time here, since step clocks them only for its own
            // interrupts and instructions.
            clockPrt(c);
        } else {
            step();
            c = runDma0(6);
            icount -= c;
            clockPrt(c);
            c = runDma1();
            icount -= c;
            clockPrt(c);
        }
        if (icount <= 0)
            break;
        step();
    }
    return 200 - icount;
}

void Z20Z180::step()
{
    if (iff1 && !afterEI) {
        // At most one external line is latched per step, the lowest-numbered one that is asserted
        // and enabled. They use slots 2 to 4 of intPending.
        uint8_t itc = io[ITC];
        if (irqState[0] && (itc & 1))
            intPending[2] = 1;
        else if (irqState[1] && (itc & 2))
            intPending[3] = 1;
        else if (irqState[2] && (itc & 4))
            intPending[4] = 1;
        // A lower index has higher priority. The loop stops after one acceptance, which also
        // clears IFF1, so a second pending source waits until interrupts are enabled again.
        for (int n = 0; n < 12; ++n) {
            if (intPending[n]) {
                int32_t c = acceptInterrupt(n);
                intPending[n] = 0;
                icount -= c;
                clockPrt(c);
                break;
            }
        }
    }
    afterEI = 0;
    prepc = static_cast<int32_t>(pc);
    // While halted, a step still costs 3 cycles, so timers and serial channels advance and can end
    // the wait.
    int32_t cycles = 3;
    if (!halt) {
        ++r;
        extra = 0;
        uint8_t op = Ops{*this}.fetchByte();
        executeInstruction(op);
        // The sum is taken after execution, when extra is final. A taken JR NZ costs 6 from the
        // table plus 2, making 8.
        cycles = kMain[op] + extra;
    }
    icount -= cycles;
    clockPrt(cycles);
    asci[0].clock(cycles);
    asci[1].clock(cycles);
}

int32_t Z20Z180::acceptInterrupt(int index)
{
    Ops c{*this};
    ++irqCount[index];
    // As with the NMI, this comes before PC is pushed so that execution resumes after the HALT.
    leaveHalt();
    iff1 = iff2 = 0;
    if (index == 2) {
        uint8_t ack = interruptAckByte();
        c.push(pc);
        if (im == 2) {
            // The acknowledge byte is the low half of the table address: I = 0x40 and byte 0x12
            // load PC from the word at 0x4012.
            pc = c.readWord((static_cast<uint32_t>(i) << 8) | ack);
            return 16;
        }
        // In mode 0 the byte is treated as an RST opcode, whose bits 3 to 5 are the target: 0xCF
        // goes to 0x08, 0xFF to 0x38.
        pc = im == 1 ? 0x0038 : (ack & 0x38);
        return 9;
    }
    c.push(pc);
    // These sources use the vector table whatever the interrupt mode. Entries are two bytes apart
    // and start at index 3: with IL at 0xE0, index 3 reads offset 0xE0 and index 5 reads 0xE4.
    uint32_t low = ((io[IL] & 0xE0) + 2 * index - 6) & 0xFF;
    pc = c.readWord((static_cast<uint32_t>(i) << 8) | low);
    return 16;
}

// ---- instructions ----

uint8_t Z20Z180::ioIn(uint16_t port)
{
    // The internal registers fill 64 ports at a base set by the top two bits of ICR, and the high
    // port byte must be zero. With ICR at 0x40, port 0x0045 is internal and 0x0145 is not. The
    // external read still takes place, but its value is dropped.
    if ((port & 0xFFC0) == (io[ICR] & 0xC0)) {
        readPort(port);
        return readInternal(port);
    }
    return readPort(port);
}

void Z20Z180::ioOut(uint16_t port, uint8_t value)
{
    writePort(port, value);
    // The range is tested with the old ICR, so a write that moves the block still reaches it at
    // its former address.
    if ((port & 0xFFC0) == (io[ICR] & 0xC0))
        writeInternal(port, value);
}

void Z20Z180::executeInstruction(uint8_t op)
{
    Ops c{*this};
    switch (op) {
        Z80FAMILY_UNPREFIXED_CASES(c)
    }
}

// IN0, OUT0, TST, TSTIO, MLT, SLP and OTIM/OTDM with their repeats; the undefined opcodes of the
// page below 0x40 trap.
bool Z20Z180::Ops::edExtension(uint8_t op) const
{
    using z80family::A;
    using z80family::F;
    using z80family::reg8;
    using z80family::setReg8;
    int y = (op >> 3) & 7;
    if (op < 0x40) {
        switch (op & 7) {
        case 0: { // IN0 r,(n); ED 30 sets the flags only
            uint8_t v = cpu.ioIn(fetchByte());
            // Code 6 names no register, so the byte affects just the flags, with carry preserved.
            if (y != 6)
                setReg8(*this, y, v);
            setFlags((F(*this) & CF) | z80tables::kResultP[v]);
            return true;
        }
        case 1: cpu.ioOut(fetchByte(), y == 6 ? 0 : reg8(*this, y)); return true;
        case 4: { // TST r / TST (HL)
            // An AND whose result is discarded: A stays unchanged, H is set and carry is cleared.
            uint8_t v = static_cast<uint8_t>(A(*this) & (y == 6 ? read(cpu.hl) : reg8(*this, y)));
            setFlags(z80tables::kResultP[v] | HF);
            return true;
        }
        default: ++cpu.illegalOps; return true;
        }
    }
    // Selects the column x4/xC from 0x44 to 0x7C. Codes 0x44 and 0x54 are left out and reach the
    // final return false.
    if ((op & 0xC7) == 0x44 && y != 0 && y != 2) {
        switch (y) {
        case 4: { // TST n
            uint8_t v = static_cast<uint8_t>(A(*this) & fetchByte());
            setFlags(z80tables::kResultP[v] | HF);
            return true;
        }
        case 6: { // TSTIO n
            uint8_t n = fetchByte();
            uint8_t v = static_cast<uint8_t>(cpu.ioIn(static_cast<uint16_t>(cpu.bc & 0xFF)) & n);
            setFlags((F(*this) & CF) | z80tables::kResultP[v]);
            return true;
        }
        default: { // MLT rr
            uint32_t* pairs[4] = {&cpu.bc, &cpu.de, &cpu.hl, &cpu.sp};
            // Odd y gives the pair: 0x4C has y = 1 and selects BC, 0x7C has y = 7 and selects SP.
            uint32_t& rp = *pairs[y >> 1];
            // The two halves are multiplied and replaced by the product: 0x1203 becomes 0x12 * 3 =
            // 0x0036. The largest product, 0xFE01, still fits 16 bits. Flags are untouched.
            rp = (rp >> 8) * (rp & 0xFF);
            return true;
        }
        }
    }
    if (op == 0x76) { // SLP ends the run call; later steps idle until an interrupt
        cpu.halt = 2;
        ++cpu.slpCount;
        cpu.icount = 0;
        return true;
    }
    if ((op & 0xE7) == 0x83) { // OTIM, OTDM, OTIMR, OTDMR
        int dir = (op & 0x08) ? -1 : 1;
        uint32_t& bc = cpu.bc;
        // B is counted down before the output, and the port is C with a zero high byte. Starting
        // from B = 0 wraps to 255, so a repeating form makes 256 passes.
        bc = (bc - 0x100) & 0xFFFF;
        cpu.ioOut(static_cast<uint16_t>(bc & 0xFF), read(cpu.hl));
        cpu.hl = (cpu.hl + dir) & 0xFFFF;
        // C moves along with HL but wraps within its byte, leaving B alone. With B = 2 and C =
        // 0x10, OTIMR writes ports 0x10 and 0x11.
        bc = (bc & 0xFF00) | ((bc + dir) & 0xFF);
        bool zero = (bc >> 8) == 0;
        uint32_t f = zero ? (ZF | NF) : NF;
        if ((op & 0x10) && !zero)
            f = repeatBlock(f);
        setFlags(f);
        return true;
    }
    return false;
}

void Z20Z180::Ops::blockIo(bool input, int dir, bool repeat) const
{
    uint32_t& bc = cpu.bc;
    uint8_t v;
    uint32_t c = bc & 0xFF;
    if (input) {
        // Input puts B on the upper port lines before the decrement, output after it. Starting
        // with B = 5, INI uses 5 there and OUTI uses 4.
        v = cpu.ioIn(static_cast<uint16_t>(bc));
        bc = (bc - 0x100) & 0xFFFF;
        write(cpu.hl, v);
    } else {
        v = read(cpu.hl);
        bc = (bc - 0x100) & 0xFFFF;
        cpu.ioOut(static_cast<uint16_t>(bc), v);
    }
    cpu.hl = (cpu.hl + dir) & 0xFFFF;
    uint32_t b = bc >> 8;
    // Bit 8 of this sum drives H and C. Byte 0xF0 with C = 0x10 gives 0x101 going up, setting
    // both, but 0xFF going down, clearing both. Going down with both zero gives -1, which also has
    // bit 8 set.
    int32_t k = static_cast<int32_t>(v + c) + dir;
    const uint8_t* t1 = dir > 0 ? kT1Inc : kT1Dec;
    uint32_t p = (((c ^ v) >> 2) ^ t1[(v & 3) + 4 * (c & 3)] ^ kT2[b]) & 1;
    // S, Z, X and Y come from the decremented B, and N is bit 7 of the transferred byte.
    uint32_t f = kFlags.zs[b] | (b & XYF) | ((v >> 6) & NF) | ((k >> 8) & 1 ? (HF | CF) : 0) | (p ? VF : 0);
    // B has already been decremented, so the pass that reaches zero leaves PC past the
    // instruction.
    if (repeat && b)
        f = repeatBlock(f);
    setFlags(f);
}
