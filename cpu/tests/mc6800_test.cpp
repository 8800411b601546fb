/*
 * Runs short machine-code programs on the 6800-family cores and checks registers, flags, cycles
 * and bus traffic. A board derives from the core under test and supplies read() and write() over
 * flat RAM, so tests can fill and inspect memory directly. Subtype 0 selects the 6800 model and 1
 * the HD6303 one; the second-generation core has a board of its own. A test places code and
 * vectors, has reset() load PC, then steps with execute() or calls takeInterrupt() itself.
 */
#include "cpu/mc6800.h"

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

using testsupport::TempDir;

namespace {

struct Access {
    bool write;
    uint16_t address;
    uint8_t value;
    bool operator==(const Access&) const = default;
};

// Flat 64 KiB of RAM with a log of every bus access.
template <typename Core> class Board final : public Core {
public:
    std::vector<uint8_t> mem = std::vector<uint8_t>(65536, 0);
    std::vector<Access> log;
    std::function<void(uint16_t)> onWrite;

    // The order matters: the reset vector, high byte at 0xFFFE, must be in memory before reset()
    // loads PC from it. S is set after the reset, which leaves it alone, and the log is emptied
    // last so that a test sees just its own accesses.
    explicit Board(int subtype = 0, std::initializer_list<uint8_t> code = {}, uint16_t at = 0x1000)
    {
        this->m6800_subtype = subtype;
        mem[0xFFFE] = static_cast<uint8_t>(at >> 8);
        mem[0xFFFF] = static_cast<uint8_t>(at);
        for (uint8_t b : code)
            mem[at++] = b;
        this->reset();
        this->regs.s = 0x01FF;
        log.clear();
    }
    uint8_t read(uint16_t a) override
    {
        log.push_back({false, a, mem[a]});
        return mem[a];
    }
    void write(uint16_t a, uint8_t v) override
    {
        log.push_back({true, a, v});
        mem[a] = v;
        // The hook runs after the byte is logged and stored, while the core is still inside its
        // instruction or interrupt entry, so a test can call back into the core at that point.
        if (onWrite)
            onWrite(a);
    }
    std::vector<uint16_t> writes() const
    {
        std::vector<uint16_t> w;
        for (const auto& a : log)
            if (a.write)
                w.push_back(a.address);
        return w;
    }
};

using Classic = Board<mc6800>;

struct Z20Board final : public Z20M6800 {
    std::vector<uint8_t> mem = std::vector<uint8_t>(65536, 0);
    std::vector<uint16_t> writeLog;
    uint8_t read(uint16_t a) override { return mem[a]; }
    void write(uint16_t a, uint8_t v) override
    {
        writeLog.push_back(a);
        mem[a] = v;
    }
};

} // namespace

TEST(Mc6800Core, ResetKeepsRegisters)
{
    Classic b(0, {0x01});
    b.setA(0x12);
    b.setB(0x34);
    b.regs.x = 0x5678;
    b.regs.s = 0x0123;
    b.regs.cc = 0x01;
    b.reset();
    EXPECT_EQ(b.regs.d, 0x1234u);
    EXPECT_EQ(b.regs.x, 0x5678u);
    EXPECT_EQ(b.regs.s, 0x0123u);
    EXPECT_EQ(b.regs.cc, 0x11);
    EXPECT_EQ(b.regs.pc, 0x1000u);
}

// A figure of 0 marks an opcode the model charges nothing for. The bytes 10 00 serve as the
// operand where one is taken: 0xBD becomes JSR $1000, 9 cycles on the 6800 and 6 on the HD6303.
TEST(Mc6800Core, CyclesByModel)
{
    struct Case {
        uint8_t op;
        int c6800, cHd;
    };
    for (Case c : {Case{0x00, 0, 0}, Case{0x01, 2, 1}, Case{0x1A, 0, 4}, Case{0x3F, 12, 12}, Case{0x4E, 0, 9},
                   Case{0x86, 2, 2}, Case{0xBD, 9, 6}}) {
        SCOPED_TRACE(c.op);
        Classic m(0, {c.op, 0x10, 0x00});
        EXPECT_EQ(m.execute(), c.c6800);
        Classic h(1, {c.op, 0x10, 0x00});
        EXPECT_EQ(h.execute(), c.cHd);
    }
}

// Apart from CC both cores leave the same frame, but the second generation stores PC and X as
// words, high byte first: 0x1FE, 0x1FF where the classic core goes 0x1FF, 0x1FE. The classic entry
// goes ahead although the reset has just set I.
TEST(Mc6800Core, PushOrderDiffersOnlyInWriteOrder)
{
    // Classic: PC low, PC high, X low, X high, A, B, CC at S, S-1, ...
    Classic c(0, {0x01});
    c.regs.x = 0x1234;
    c.takeInterrupt(0xFFF8);
    EXPECT_EQ(c.writes(), (std::vector<uint16_t>{0x1FF, 0x1FE, 0x1FD, 0x1FC, 0x1FB, 0x1FA, 0x1F9}));
    EXPECT_EQ(c.regs.extra_cycles, 12);

    Z20Board z;
    z.mem[0xFFFE] = 0x10;
    z.reset();
    z.regs.s = 0x1FF;
    z.regs.x = 0x1234;
    z.takeInterrupt(0xFFF8);
    EXPECT_EQ(z.writeLog, (std::vector<uint16_t>{0x1FE, 0x1FF, 0x1FC, 0x1FD, 0x1FB, 0x1FA, 0x1F9}));
    for (uint16_t a = 0x1FA; a <= 0x1FF; ++a) // CC differs: the second generation keeps bits 6-7 set
        EXPECT_EQ(z.mem[a], c.mem[a]) << a;
    EXPECT_EQ(z.irqCarry, 12);
    z.regs.cc &= static_cast<uint8_t>(~mc6800::CC_I);
    z.takeInterrupt(0xFFFC);
    EXPECT_EQ(z.irqCarry, 12); // set, not accumulated
    EXPECT_EQ(z.irqs, 1u);
    EXPECT_EQ(z.nmis, 1u);
}

// The hook asks for a second entry on each of the seven pushes. A dropped request pushes nothing,
// which also keeps the hook from calling itself without end. A single entry shows as PC 0x2000
// rather than 0x3000, and 12 cycles rather than 24.
TEST(Mc6800Core, NestedEntryFromABoardWriteIsDropped)
{
    Classic b(0, {0x01});
    b.mem[0xFFF8] = 0x20;
    b.mem[0xFFF9] = 0x00;
    b.mem[0xFFFC] = 0x30;
    b.onWrite = [&](uint16_t) { b.takeInterrupt(0xFFFC); };
    b.takeInterrupt(0xFFF8);
    EXPECT_EQ(b.regs.pc, 0x2000u);
    EXPECT_EQ(b.regs.irq_depth, 1);
    EXPECT_EQ(b.regs.extra_cycles, 12);
}

// TAP copies A into CC. The classic core takes all eight bits; the second generation keeps the low
// six: 0xFF & 0x3F = 0x3F.
TEST(Mc6800Core, TapAndTpa)
{
    Classic c(0, {0x06, 0x07});
    c.setA(0xFF);
    c.execute();
    EXPECT_EQ(c.regs.cc, 0xFF);
    Z20Board z;
    z.mem[0xFFFE] = 0x10;
    z.mem[0x1000] = 0x06;
    z.reset();
    z.setA(0xFF);
    z.execute();
    EXPECT_EQ(z.regs.cc, 0x3F);
}

// On the 6800 WAI stacks the registers itself, so waking costs 4 cycles instead of the 12 of a
// full entry, and RTI returns to 0x1001, just past the WAI.
TEST(Mc6800Core, WaitAndWake)
{
    for (int subtype : {0, 1}) {
        SCOPED_TRACE(subtype);
        Classic b(subtype, {0x3E, 0x01});
        b.mem[0xFFF8] = 0x20;
        b.mem[0x2000] = 0x3B; // RTI
        b.execute();
        EXPECT_EQ(b.regs.pc, 0x1001u);
        b.log.clear();
        EXPECT_EQ(b.execute(), subtype == 0 ? 2 : 1);
        EXPECT_TRUE(b.log.empty());
        b.takeInterrupt(0xFFF8);
        EXPECT_EQ(b.regs.extra_cycles, 4);
        EXPECT_EQ(b.regs.pc, 0x2000u);
        b.execute(); // RTI
        EXPECT_EQ(b.regs.pc, 0x1001u);
    }

    Z20Board z;
    z.mem[0xFFFE] = 0x10;
    z.mem[0x1000] = 0x3E;
    z.reset();
    z.regs.s = 0x1FF;
    z.execute();
    EXPECT_EQ(z.regs.pc, 0x1000u); // shows the WAI opcode while waiting
    z.takeInterrupt(0xFFF8);
    EXPECT_EQ(z.irqCarry, 4);
}

TEST(Mc6800Core, WaitingProgramWakesOnItsOwnTimer)
{
    // Enable the output compare interrupt, clear I and wait: the counter must keep running.
    Classic b(1, {0x0E, 0x3E, 0x20, 0xFE});
    b.mem[0xFFF4] = 0x20;
    b.mem[0x2000] = 0x20;
    b.mem[0x2001] = 0xFE;
    b.writeInternalReg(0x0B, 0x00);
    b.writeInternalReg(0x0C, 0x40);
    b.writeInternalReg(0x08, 0x08);
    int steps = 0;
    while (b.regs.pc < 0x2000 && steps < 1000) {
        b.execute();
        ++steps;
    }
    EXPECT_EQ(b.regs.pc, 0x2000u);
}

TEST(Mc6800Instructions, ModelDifferences)
{
    // CPX: C follows the borrow only in the HD6303 model.
    for (int subtype : {0, 1}) {
        // 0x1000 - 0x2000 = 0xF000 sets N on both models and borrows. CC starts at 0, so a set C
        // can come only from the compare.
        Classic b(subtype, {0x8C, 0x20, 0x00});
        b.regs.x = 0x1000;
        b.regs.cc = 0;
        b.execute();
        EXPECT_EQ(b.regs.cc & mc6800::CC_C, subtype ? mc6800::CC_C : 0) << subtype;
        EXPECT_EQ(b.regs.cc & mc6800::CC_N, mc6800::CC_N);
    }
    // 0xFC: add to X on the 6800, LDD extended on the HD6303.
    Classic m(0, {0xFC, 0x30, 0x00});
    m.mem[0x3000] = 0x01;
    m.mem[0x3001] = 0x02;
    m.regs.x = 0x1000;
    m.execute();
    EXPECT_EQ(m.regs.x, 0x1102u);
    Classic h(1, {0xFC, 0x30, 0x00});
    h.mem[0x3000] = 0x01;
    h.mem[0x3001] = 0x02;
    h.execute();
    EXPECT_EQ(h.regs.d, 0x0102u);
    // SUBD immediate on the 6800 only with the second-generation core.
    Classic noSub(0, {0x83, 0x00, 0x01});
    // PC moves on by one byte only: the model does not skip the operand of 0x83, so 00 01 would be
    // run next as opcodes.
    noSub.regs.d = 5;
    noSub.execute();
    EXPECT_EQ(noSub.regs.d, 5u);
    EXPECT_EQ(noSub.regs.pc, 0x1001u);
}

// The immediate stores write over their own operand: the 0x55 at 0x1001 becomes 0x80, and PC still
// steps past it. X and D go in high byte first.
TEST(Mc6800Instructions, StoreImmediate)
{
    Classic b(0, {0x87, 0x55, 0x01});
    b.setA(0x80);
    b.execute();
    EXPECT_EQ(b.mem[0x1001], 0x80);
    EXPECT_EQ(b.regs.pc, 0x1002u);
    EXPECT_TRUE(b.regs.cc & mc6800::CC_N);

    Classic x(0, {0xCF, 0x00, 0x00, 0x01});
    x.regs.x = 0xBEEF;
    x.execute();
    EXPECT_EQ(x.mem[0x1001], 0xBE);
    EXPECT_EQ(x.mem[0x1002], 0xEF);
    EXPECT_EQ(x.regs.pc, 0x1003u);

    Classic d(1, {0xCD, 0x00, 0x00});
    d.regs.d = 0x1234;
    d.execute();
    EXPECT_EQ(d.mem[0x1001], 0x12);
    EXPECT_EQ(d.mem[0x1002], 0x34);
}

TEST(Mc6800Instructions, ArithmeticEdges)
{
    // D carries A in its high byte, so 0x9A00 means A = 0x9A, B = 0. ccMask picks the flags a case
    // is about, and ccWant must lie within it.
    struct Case {
        const char* name;
        int subtype;
        std::vector<uint8_t> code;
        uint16_t d;
        uint8_t ccIn;
        uint16_t wantD;
        uint8_t ccMask, ccWant;
    };
    const uint8_t C = mc6800::CC_C, V = mc6800::CC_V, Z = mc6800::CC_Z, N = mc6800::CC_N, H = mc6800::CC_H;
    // DAA adds 0x66 to 0x9A and gets 0x100, so A is 0 with carry. ADDA gives 0x78 + 0x08 = 0x80: 8
    // + 8 carries out of the low digit (H) and two positive numbers make a negative one (V). LSRA
    // of 1 leaves N = 0, C = 1, and V is N xor C. MUL and INCA start with C set to tell a cleared
    // carry from a kept one.
    const std::vector<Case> cases = {
        {"daa 9A", 0, {0x19}, 0x9A00, 0, 0x0000, Z | C | V, Z | C},
        {"daa after half carry", 0, {0x19}, 0x3B00, H, 0x4100, Z | C, 0},
        {"mul 80x02", 1, {0x3D}, 0x8002, C, 0x0100, C, 0},
        {"neg 80", 0, {0x40}, 0x8000, 0, 0x8000, N | V | C | Z, N | V | C},
        {"neg 00", 0, {0x40}, 0x0000, C, 0x0000, N | V | C | Z, Z},
        {"adda half carry and overflow", 0, {0x8B, 0x08}, 0x7800, 0, 0x8000, H | N | V | C, H | N | V},
        {"suba borrow", 0, {0x80, 0x20}, 0x1000, 0, 0xF000, N | C | V, N | C},
        {"asla overflow", 0, {0x48}, 0x4000, 0, 0x8000, N | V | C, N | V},
        {"lsra clears N", 0, {0x44}, 0x0100, N, 0x0000, N | Z | C | V, Z | C | V},
        {"asra keeps bit 7", 0, {0x47}, 0x8100, 0, 0xC000, N | C, N | C},
        {"addd carry", 1, {0xC3, 0x00, 0x02}, 0xFFFF, 0, 0x0001, C | Z, C},
        {"subd overflow", 1, {0x83, 0x00, 0x01}, 0x8000, 0, 0x7FFF, V | N | C, V},
        {"lsrd", 1, {0x04}, 0x0003, 0, 0x0001, C | V, C | V},
        {"inca to 80", 0, {0x4C}, 0x7F00, C, 0x8000, N | V | C, N | V | C},
        {"deca to 7f", 0, {0x4A}, 0x8000, 0, 0x7F00, V, V},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Classic b(c.subtype);
        for (size_t i = 0; i < c.code.size(); ++i)
            b.mem[0x1000 + i] = c.code[i];
        b.regs.d = c.d;
        b.regs.cc = c.ccIn;
        b.execute();
        EXPECT_EQ(b.regs.d, c.wantD);
        EXPECT_EQ(b.regs.cc & c.ccMask, c.ccWant);
    }
}

// LDX $FF takes its low byte from 0x0100, not from 0x0000: the operand word runs on beyond the
// direct page. A wrap within the page would give 0x1200.
TEST(Mc6800Instructions, SixteenBitOperandWrapsAtDirectPageEnd)
{
    Classic b(0, {0xDE, 0xFF});
    b.mem[0x00FF] = 0x12;
    b.mem[0x0100] = 0x34;
    b.execute();
    EXPECT_EQ(b.regs.x, 0x1234u);
}

// Each instruction works on the result of the one before: 5A & 0F = 0A, 0A | 80 = 8A, 8A ^ FF =
// 75. The indexed form reaches the same byte through X, 0x3E + 2 = 0x40, and 75 & F0 = 70.
TEST(Mc6800Instructions, HitachiBitOperations)
{
    Classic b(1, {0x71, 0x0F, 0x40, 0x72, 0x80, 0x40, 0x75, 0xFF, 0x40, 0x7B, 0x00, 0x40, 0x61, 0xF0, 0x02});
    b.mem[0x40] = 0x5A;
    b.regs.x = 0x3E;
    b.execute();
    EXPECT_EQ(b.mem[0x40], 0x0A);
    b.execute();
    EXPECT_EQ(b.mem[0x40], 0x8A);
    b.execute();
    EXPECT_EQ(b.mem[0x40], 0x75);
    b.execute(); // TIM: flags only
    EXPECT_EQ(b.mem[0x40], 0x75);
    EXPECT_TRUE(b.regs.cc & mc6800::CC_Z);
    b.execute(); // AIM indexed
    EXPECT_EQ(b.mem[0x40], 0x70);
}

TEST(Mc6800Timer, CounterAndFlags)
{
    Classic b(1, {0x01, 0x01, 0x01, 0x01});
    // A write to the high byte presets the counter to 0xFFF8; the 0x12 takes effect when the low
    // byte arrives, and both load together.
    b.writeInternalReg(0x09, 0x12);
    EXPECT_EQ(b.regs.counter & 0xFFFF, 0xFFF8u);
    b.writeInternalReg(0x0A, 0x34);
    EXPECT_EQ(b.regs.counter & 0xFFFF, 0x1234u);

    // TOF raised once when the counter passes 0xFFFF; the entry's 12 cycles are charged at once.
    Classic t(1, {0x0E, 0x01});
    t.mem[0xFFF2] = 0x30;
    t.writeInternalReg(0x08, 0x04); // ETOI
    t.execute();                    // CLI
    // The NOP takes 1 cycle, so 0xFFFF becomes 0x10000 before the entry adds its 12. The stored
    // counter is wider than 16 bits, which is why the checks above mask it.
    t.regs.counter = 0xFFFF;
    t.execute();
    EXPECT_EQ(t.regs.pc, 0x3000u);
    EXPECT_TRUE(t.regs.tcsr & 0x20);
    EXPECT_EQ(t.regs.extra_cycles, 0);
    EXPECT_EQ(t.regs.counter, 0xFFFFu + 1 + 12);

    // Clearing TOF needs a TCSR read first.
    Classic f(1);
    f.regs.tcsr = 0x20;
    f.regs.pending_tcsr = 0x20;
    f.readInternalReg(0x09);
    EXPECT_TRUE(f.regs.tcsr & 0x20);
    f.readInternalReg(0x08);
    f.readInternalReg(0x09);
    EXPECT_FALSE(f.regs.tcsr & 0x20);

    // Output compare 2 is active only once its low byte was written.
    Classic o(1);
    o.writeInternalReg(0x19, 0x10);
    EXPECT_EQ(o.regs.ocr2_active, 0);
    o.writeInternalReg(0x1A, 0x00);
    EXPECT_EQ(o.regs.ocr2_active, 1);

    // Serial registers.
    o.writeInternalReg(0x13, 0x41);
    EXPECT_EQ(o.regs.sci_tx_cd, 2000);
    EXPECT_EQ(o.regs.sci_trcsr1 & 0x20, 0);
    o.regs.sci_trcsr1 |= 0x80;
    o.readInternalReg(0x12);
    EXPECT_EQ(o.regs.sci_trcsr1 & 0x80, 0);
    for (int idx : {0x04, 0x07, 0x1E, 0x40})
        EXPECT_EQ(o.readInternalReg(idx), 0) << idx;
}

TEST(Mc6800Timer, SixThousandModelNeverInterrupts)
{
    Classic b(0);
    for (int i = 0; i < 0x1000; ++i)
        b.mem[0x1000 + i] = 0x01;
    b.mem[0x2000] = 0x20;
    b.mem[0x2001] = 0xFE;
    b.regs.cc = 0;
    long cycles = 0;
    while (cycles < 70000)
        cycles += b.execute();
    EXPECT_TRUE(b.regs.tcsr & 0x60);
    EXPECT_LT(b.regs.pc, 0x3000u);
    EXPECT_EQ(b.regs.irq_depth, 0);
}

TEST(Mc6800Disassembler, GoldenLines)
{
    struct Case {
        bool hd;
        uint16_t at;
        std::vector<uint8_t> code;
        const char* line;
        int len;
    };
    // Lines are compared with their padding, including the space after CLRA. A branch target
    // counts from the next instruction and wraps at 64 KiB: at address 0, offset 0x80 is -128, and
    // 2 - 128 gives $FF82.
    const std::vector<Case> cases = {
        {false, 0xF000, {0x86, 0x12}, "F000  86 12       LDA  #12", 2},
        {false, 0xF003, {0xB6, 0x20, 0x00}, "F003  B6 20 00    LDA  $2000", 3},
        {false, 0xF006, {0x4F}, "F006  4F          CLRA ", 1},
        {false, 0x1000, {0xFC, 0x12, 0x34}, "1000    ??", 1},
        {true, 0x1000, {0xFC, 0x12, 0x34}, "1000  FC 12 34    LDD  $1234", 3},
        {true, 0x0000, {0x71, 0xFE, 0x12}, "0000  71 FE 12    AIM  #FE,12", 3},
        {true, 0x0000, {0x61, 0xFE, 0x05}, "0000  61 FE 05    AIM  #FE,[x+$05]", 3},
        {false, 0x0000, {0x20, 0xFE}, "0000  20 FE       BRA  $0000", 2},
        {false, 0x0000, {0x20, 0x80}, "0000  20 80       BRA  $FF82", 2},
        {false, 0x0000, {0x12}, "0000  12          ASX1 [s+1]", 1},
        {true, 0x0000, {0x12}, "0000  12          ASX1 [s+1]", 1},
        {true, 0x0000, {0x1A}, "0000  1A          ??   ", 1},
        {false, 0x0000, {0xCE, 0x12, 0x34}, "0000  CE 12 34    LDX  #1234", 3},
        {false, 0x0000, {0xA6, 0x05}, "0000  A6 05       LDA  [x+05]", 2},
        {false, 0x0000, {0x96, 0x12}, "0000  96 12       LDA  $0012", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<uint8_t> mem(65536, 0);
        for (size_t i = 0; i < c.code.size(); ++i)
            mem[static_cast<uint16_t>(c.at + i)] = c.code[i];
        std::string text;
        int len = disassemble6800(
            c.at, text, c.hd, [](void* u, uint16_t a) { return (*static_cast<std::vector<uint8_t>*>(u))[a]; },
            &mem);
        EXPECT_EQ(len, c.len);
        EXPECT_EQ(text, c.line);
    }
}

namespace {

// Assembles with Debian's crasm (run as a tool) into the board's memory; false when it fails.
bool assemble(const std::string& source, std::vector<uint8_t>& mem)
{
    TempDir dir;
    {
        // The inner scope closes the file, and so flushes it, before crasm reads it.
        std::ofstream out(dir.file("p.asm"));
        out << source;
    }
    std::string cmd = "cd '" + dir.path() + "' && crasm -o p.s19 p.asm >p.lst 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return false;
    std::ifstream in(dir.file("p.s19"));
    std::string line;
    bool any = false;
    while (std::getline(in, line)) {
        if (line.size() < 10 || line[0] != 'S' || line[1] != '1')
            continue;
        auto hex = [&](size_t pos) {
            return static_cast<unsigned>(std::stoul(line.substr(pos, 2), nullptr, 16));
        };
        unsigned count = hex(2), addr = hex(4) << 8 | hex(6);
        // The count covers the two address bytes and the checksum as well, so 0x13 = 19 means 16
        // data bytes. Writing i + 3 < count avoids the unsigned wrap that count - 3 would give for
        // a count below 3.
        for (unsigned i = 0; i + 3 < count; ++i)
            mem[(addr + i) & 0xFFFF] = static_cast<uint8_t>(hex(8 + 2 * i));
        any = true;
    }
    return any;
}

} // namespace

TEST(Mc6800Programs, ChecksumSortAndBcd)
{
    ZENDRY_REQUIRE_TOOLS("crasm");
    const char* source = R"(
        cpu 6800
        code
        * = $1000
start   lds  #$01ff
; 16-bit additive checksum of 64 bytes at $2000 into $0080
        ldx  #$2000
        clra
        clrb
sum     addb 0,x
        adca #0
        inx
        cpx  #$2040
        bne  sum
        staa $80
        stab $81
; bubble sort of 16 bytes at $3000
outer   clr  $90
        ldx  #$3000
inner   ldaa 0,x
        cmpa 1,x
        bls  noswap
        ldab 1,x
        stab 0,x
        staa 1,x
        inc  $90
noswap  inx
        cpx  #$300f
        bne  inner
        tst  $90
        bne  outer
; BCD sum of 8 two-digit numbers at $4000 into $a0/$a1
        clra
        clr  $a0
        ldx  #$4000
bcd     adda 0,x
        daa
        bcc  nocarry
        psha
        ldaa $a0
        adda #1
        daa
        staa $a0
        pula
nocarry inx
        cpx  #$4008
        bne  bcd
        staa $a1
done    bra  done
)";
    for (int subtype : {0, 1}) {
        SCOPED_TRACE(subtype);
        Classic b(subtype);
        ASSERT_TRUE(assemble(source, b.mem));
        b.mem[0xFFFE] = 0x10;
        b.mem[0xFFFF] = 0x00;
        // The fixed seed makes a failure repeatable and gives both models the same data. The byte
        // comes from bits 16 to 23, since the low bits of such a generator have short periods.
        uint32_t seed = 12345;
        auto rnd = [&] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<uint8_t>(seed >> 16);
        };
        unsigned expectSum = 0;
        for (int i = 0; i < 64; ++i) {
            b.mem[0x2000 + i] = rnd();
            expectSum += b.mem[0x2000 + i];
        }
        std::vector<uint8_t> sorted;
        for (int i = 0; i < 16; ++i)
            sorted.push_back(b.mem[0x3000 + i] = rnd());
        std::sort(sorted.begin(), sorted.end());
        // Each value is stored as two BCD digits, 57 as 0x57. Eight values reach at most 8 * 99 =
        // 792, so the hundreds fit one digit: a total of 437 leaves 4 at $a0 and 0x37 at $a1.
        unsigned bcdTotal = 0;
        for (int i = 0; i < 8; ++i) {
            unsigned v = rnd() % 100;
            bcdTotal += v;
            b.mem[0x4000 + i] = static_cast<uint8_t>((v / 10) << 4 | (v % 10));
        }
        b.reset();
        int guard = 0;
        // The bytes 20 FE at PC are a branch to itself, the end of the program. The guard makes a
        // runaway program end too.
        while (guard++ < 2000000) {
            uint16_t pc = static_cast<uint16_t>(b.regs.pc);
            if (b.mem[pc] == 0x20 && b.mem[pc + 1] == 0xFE)
                break;
            b.execute();
        }
        EXPECT_EQ(b.mem[0x80] << 8 | b.mem[0x81], static_cast<int>(expectSum & 0xFFFF));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(b.mem[0x3000 + i], sorted[i]) << i;
        EXPECT_EQ(b.mem[0xA0], bcdTotal / 100);
        EXPECT_EQ(b.mem[0xA1], ((bcdTotal % 100) / 10) << 4 | (bcdTotal % 10));
    }
}
