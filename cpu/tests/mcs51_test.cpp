/*
 * Checks the 8051 core with hand-assembled machine code and directly planted register values. A
 * board derived from the core supplies program memory, external memory and port pins. A test fills
 * them, steps instructions through execute or run, or advances timers and the serial port alone
 * through clockPeripherals, and then reads iram, sfr and pc. Setup usually pokes the sfr array;
 * where the act of writing matters, as for SBUF, it goes through writeSfr or an instruction.
 */
#include "cpu/mcs51.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// A board with 64 KiB of program memory, settable port pins and a log of port writes.
class Mcs51Board final : public Z20Mcs51 {
public:
    std::vector<uint8_t> rom = std::vector<uint8_t>(65536, 0);
    std::vector<uint8_t> xram = std::vector<uint8_t>(65536, 0);
    uint8_t pins[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<std::pair<int, uint8_t>> portWrites;

    explicit Mcs51Board(std::initializer_list<uint8_t> code = {}, uint16_t at = 0)
    {
        load(code, at);
        reset();
        // Reset writes 0xFF to the four ports; dropping those entries leaves only the writes of
        // the program under test.
        portWrites.clear();
    }
    void load(std::initializer_list<uint8_t> code, uint16_t at)
    {
        for (uint8_t b : code)
            rom[at++] = b;
    }
    uint8_t readCode(uint16_t a) override { return rom[a]; }
    uint8_t readPort(int p) override { return pins[p]; }
    void writePort(int p, uint8_t v) override { portWrites.emplace_back(p, v); }
    uint8_t readExternal(uint16_t a) override { return xram[a]; }
    void writeExternal(uint16_t a, uint8_t v) override { xram[a] = v; }

    int run(int instructions)
    {
        int cycles = 0;
        for (int i = 0; i < instructions; ++i)
            cycles += execute();
        return cycles;
    }
    uint8_t a() const { return sfr[ACC]; }
    uint8_t psw() const { return sfr[PSW]; }
};

} // namespace

TEST(Mcs51Core, ResetState)
{
    Mcs51Board b;
    b.portWrites.clear();
    b.reset();
    EXPECT_EQ(b.pc, 0);
    EXPECT_EQ(b.sfr[Z20Mcs51::SP], 7);
    EXPECT_EQ(b.portWrites,
              (std::vector<std::pair<int, uint8_t>>{{3, 0xFF}, {2, 0xFF}, {1, 0xFF}, {0, 0xFF}}));
    for (uint8_t p : {Z20Mcs51::P0, Z20Mcs51::P1, Z20Mcs51::P2, Z20Mcs51::P3})
        EXPECT_EQ(b.readSfr(p), 0xFF);
}

TEST(Mcs51Core, CycleTable)
{
    struct Case {
        uint8_t op;
        int cycles;
    };
    // Direction and operands matter, not just the operation: MOV C,bit (0xA2) takes 1 cycle but
    // MOV bit,C (0x92) takes 2, and ORL dir,A (0x42) takes 1 but ORL dir,#imm (0x43) takes 2. The
    // reserved opcode 0xA5 counts as 1.
    const Case cases[] = {{0x00, 1}, {0xA5, 1}, {0x84, 4}, {0xA4, 4}, {0x02, 2}, {0x12, 2},
                          {0x85, 2}, {0x75, 2}, {0x74, 1}, {0xE5, 1}, {0x88, 2}, {0xA8, 2},
                          {0xD8, 2}, {0xB8, 2}, {0x22, 2}, {0xE0, 2}, {0xC0, 2}, {0x92, 2},
                          {0xA2, 1}, {0xB2, 1}, {0x43, 2}, {0x42, 1}, {0x73, 2}, {0xD5, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        Mcs51Board b({c.op, 0x00, 0x00});
        // Moves the stack of the LCALL, RET and PUSH cases away from the register bank below 0x08.
        b.sfr[Z20Mcs51::SP] = 0x30;
        EXPECT_EQ(b.execute(), c.cycles);
    }
}

TEST(Mcs51Core, ArithmeticFlags)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        int steps;
        uint8_t a, b, cy, ac, ov;
    };
    // In the first row 0x8F + 0x81 = 0x110 leaves 0x10 with carry; F + 1 sets the aux carry, and
    // two negative operands with a positive sum set OV. The product 0x50 * 0xA0 = 0x3200 exceeds
    // 0xFF, so OV is set and B gets 0x32. The zero divisor row sets carry first to show that DIV
    // clears it. For DA, 0x38 + 0x45 = 0x7D becomes 0x83, and 0x9A becomes 0x00 with carry.
    const std::vector<Case> cases = {
        {"add carry and aux", {0x74, 0x8F, 0x24, 0x81}, 2, 0x10, 0, 1, 1, 1},
        {"add overflow", {0x74, 0x7F, 0x24, 0x01}, 2, 0x80, 0, 0, 1, 1},
        {"addc with carry", {0xD3, 0x74, 0x01, 0x34, 0x01}, 3, 0x03, 0, 0, 0, 0},
        {"subb borrow", {0xC3, 0x74, 0x10, 0x94, 0x20}, 3, 0xF0, 0, 1, 0, 0},
        {"subb overflow", {0xC3, 0x74, 0x80, 0x94, 0x01}, 3, 0x7F, 0, 0, 1, 1},
        {"mul overflow", {0x74, 0x50, 0x75, 0xF0, 0xA0, 0xA4}, 3, 0x00, 0x32, 0, 0, 1},
        {"div", {0x74, 0xFB, 0x75, 0xF0, 0x12, 0x84}, 3, 13, 17, 0, 0, 0},
        {"div by zero", {0x74, 0x33, 0x75, 0xF0, 0x00, 0xD3, 0x84}, 4, 0x33, 0, 0, 0, 1},
        {"da after add", {0x74, 0x38, 0x24, 0x45, 0xD4}, 3, 0x83, 0, 0, 0, 0},
        {"da carry", {0x74, 0x99, 0x24, 0x01, 0xD4}, 3, 0x00, 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mcs51Board b;
        for (size_t i = 0; i < c.code.size(); ++i)
            b.rom[i] = c.code[i];
        b.run(c.steps);
        EXPECT_EQ(b.a(), c.a);
        if (c.name == std::string("mul overflow") || c.name == std::string("div")) {
            EXPECT_EQ(b.sfr[Z20Mcs51::B], c.b);
        }
        EXPECT_EQ((b.psw() >> 7) & 1, c.cy);
        EXPECT_EQ((b.psw() >> 6) & 1, c.ac);
        EXPECT_EQ((b.psw() >> 2) & 1, c.ov);
    }
}

TEST(Mcs51Core, ParityAndIndirectLimits)
{
    Mcs51Board b({0x74, 0x01, 0xA2, 0xD0}); // MOV A,#1; MOV C,P
    b.run(2);
    EXPECT_EQ(b.psw() & 0x80, 0x80);

    Mcs51Board r({0x78, 0x90, 0xE6, 0x74, 0x55, 0xF6}); // MOV R0,#90h; MOV A,@R0; MOV A,#55h; MOV @R0,A
    // Planted beyond the 128 bytes this board implements: a read that reached the array would give
    // 0x12, not 0xFF, and a write would replace it.
    r.iram[0x90] = 0x12;
    r.run(2);
    EXPECT_EQ(r.a(), 0xFF);
    r.run(2);
    EXPECT_EQ(r.iram[0x90], 0x12);
}

TEST(Mcs51Core, PortsReadLatchOnReadModifyWrite)
{
    Mcs51Board b({0x53, 0x90, 0x0F, 0xE5, 0x90}); // ANL P1,#0Fh; MOV A,P1
    // Pins and latch now differ. ANL must start from the latch, 0xFF & 0x0F = 0x0F, where the pins
    // would give 0x00; the plain MOV afterwards must see the pins.
    b.pins[1] = 0x00;
    b.run(1);
    ASSERT_FALSE(b.portWrites.empty());
    EXPECT_EQ(b.portWrites.back(), std::make_pair(1, uint8_t(0x0F)));
    b.run(1);
    EXPECT_EQ(b.a(), 0x00);
}

TEST(Mcs51Core, UnimplementedSfrReadsFF)
{
    Mcs51Board b({0xE5, 0xA2, 0x75, 0xC5, 0x12}); // MOV A,0A2h; MOV 0C5h,#12h
    b.run(2);
    EXPECT_EQ(b.a(), 0xFF);
    EXPECT_EQ(b.sfr[0xC5], 0);
}

TEST(Mcs51Core, InterruptPriorities)
{
    // Both INT0 and timer 0 pending: the lower source wins at equal level, IP.PT0 reverses it.
    for (bool pt0 : {false, true}) {
        SCOPED_TRACE(pt0);
        Mcs51Board b;
        b.rom[0x03] = 0x32; // RETI
        b.rom[0x0B] = 0x32;
        b.sfr[Z20Mcs51::IE] = 0x83;
        b.writeSfr(Z20Mcs51::IP, pt0 ? 0x02 : 0x00);
        b.sfr[Z20Mcs51::TCON] = 0x23; // IE0 (edge-triggered) and TF0
        b.sfr[Z20Mcs51::SP] = 0x30;
        b.execute();
        // The entry runs the first instruction of the routine (RETI) in the same step.
        int first = b.iram[0x31] | b.iram[0x32] << 8;
        // The entry pushes the return address low byte first, at 0x31 and then 0x32; 0 means that
        // no instruction of the main program ran before it.
        EXPECT_EQ(first, 0);
        // Taking the timer interrupt clears TF0, so the flag tells which source went first.
        EXPECT_EQ(b.sfr[Z20Mcs51::TCON] & 0x20, pt0 ? 0 : 0x20);
        // RETI has already ended the first routine, so the other source is taken in this step.
        b.execute();
        EXPECT_EQ(b.sfr[Z20Mcs51::TCON] & 0x20, 0);
    }
}

TEST(Mcs51Core, WaitForInt0LoopIsSkipped)
{
    for (bool int0 : {true, false}) {
        SCOPED_TRACE(int0);
        Mcs51Board b;
        // The three bytes are JB P3.2 with displacement -3, from 0x103 back to 0x100: a loop on
        // itself while INT0 reads high, as all pins do here.
        b.rom[0x100] = 0x20;
        b.rom[0x101] = 0xB2;
        b.rom[0x102] = 0xFD;
        b.pc = 0x100;
        b.sfr[Z20Mcs51::SP] = 0x30;
        b.sfr[Z20Mcs51::IE] = int0 ? 0x81 : 0x82;
        b.sfr[Z20Mcs51::TCON] = int0 ? 0x02 : 0x20;
        b.execute();
        // An INT0 entry must return behind the loop, at 0x103, whereas a timer 0 entry returns to
        // 0x100 so that the waiting goes on.
        EXPECT_EQ(b.iram[0x31] | b.iram[0x32] << 8, int0 ? 0x103 : 0x100);
    }
}

TEST(Mcs51Core, IdleAndRetiWithoutInterrupt)
{
    Mcs51Board b;
    b.features = Z20Mcs51::FPowerMgmt;
    b.sfr[Z20Mcs51::PCON] = 0x01;
    EXPECT_EQ(b.execute(), 1);
    EXPECT_EQ(b.execute(), 1);
    EXPECT_EQ(b.pc, 0);
    b.sfr[Z20Mcs51::IE] = 0x82;
    b.sfr[Z20Mcs51::TCON] = 0x20;
    b.execute();
    EXPECT_EQ(b.sfr[Z20Mcs51::PCON] & 1, 0);

    Mcs51Board p;
    p.features = Z20Mcs51::FPowerMgmt;
    p.sfr[Z20Mcs51::PCON] = 0x02;
    // Power-down reports 0 cycles, unlike idle with its 1, so a caller that loops until some cycle
    // total is reached must handle this case.
    EXPECT_EQ(p.execute(), 0);

    Mcs51Board r({0x32});
    r.iram[0x08] = 0x12;
    r.iram[0x09] = 0x34;
    r.sfr[Z20Mcs51::SP] = 0x09;
    r.execute();
    // RETI pops the high byte from 0x09 first and then the low byte from 0x08. With no interrupt
    // in service the priority level must stay at -1 rather than drop below it.
    EXPECT_EQ(r.pc, 0x3412);
    EXPECT_EQ(r.curIrqPrio, -1);
}

TEST(Mcs51Timers, EdgeCases)
{
    struct Case {
        const char* name;
        uint8_t tmod, tl0, th0;
        int cycles;
        uint8_t wantTl, wantTh;
        bool tf0;
    };
    // Mode 1 counts 0xFFFE up by 2 to 0x0000 and sets TF0. Mode 2 reloads TL0 from TH0 when 0xFF
    // overflows. Mode 0 uses the low five bits of TL0: 31 + 1 carries into TH0, the upper three
    // bits come back as 0, and TF0 stays clear because TH0 only went from 0 to 1.
    const Case cases[] = {
        {"mode 1 wraps", 0x01, 0xFE, 0xFF, 2, 0x00, 0x00, true},
        {"mode 2 reloads", 0x02, 0xFF, 0xF0, 1, 0xF0, 0xF0, true},
        {"mode 0 drops upper TL bits", 0x00, 0xFF, 0x00, 1, 0x00, 0x01, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mcs51Board b;
        b.sfr[Z20Mcs51::TMOD] = c.tmod;
        b.sfr[Z20Mcs51::TL0] = c.tl0;
        b.sfr[Z20Mcs51::TH0] = c.th0;
        b.sfr[Z20Mcs51::TCON] = 0x10;
        b.clockPeripherals(c.cycles);
        EXPECT_EQ(b.sfr[Z20Mcs51::TL0], c.wantTl);
        EXPECT_EQ(b.sfr[Z20Mcs51::TH0], c.wantTh);
        EXPECT_EQ((b.sfr[Z20Mcs51::TCON] & 0x20) != 0, c.tf0);
    }

    // GATE0 with IT0 = 0: counts only while INT0 is held high.
    Mcs51Board g;
    g.sfr[Z20Mcs51::TMOD] = 0x09;
    g.sfr[Z20Mcs51::TCON] = 0x10;
    g.clockPeripherals(5);
    EXPECT_EQ(g.sfr[Z20Mcs51::TL0], 0);
    g.setInputLine(0, 1);
    g.clockPeripherals(5);
    EXPECT_EQ(g.sfr[Z20Mcs51::TL0], 5);
    g.setInputLine(0, 0);
    g.clockPeripherals(5);
    EXPECT_EQ(g.sfr[Z20Mcs51::TL0], 5);

    // Timer 0 in mode 3 with TR1: TH0 counts machine cycles into TF1.
    Mcs51Board m3;
    m3.sfr[Z20Mcs51::TMOD] = 0x03;
    m3.sfr[Z20Mcs51::TH0] = 0xFE;
    // Only TR1 is set, which is what runs TH0 in mode 3.
    m3.sfr[Z20Mcs51::TCON] = 0x40;
    m3.clockPeripherals(2);
    EXPECT_EQ(m3.sfr[Z20Mcs51::TH0], 0);
    EXPECT_TRUE(m3.sfr[Z20Mcs51::TCON] & 0x80);
}

TEST(Mcs51Serial, Transmission)
{
    struct Case {
        const char* name;
        bool smod;
        int lo, hi;
    };
    // Reload 0xFD overflows timer 1 every 3 cycles. At SMOD 0 a bit takes 32 overflows, 96 cycles,
    // so a ten-bit frame takes 960; SMOD 1 halves that to 480. The limits allow 30 cycles either
    // way.
    for (const Case c :
         {Case{"mode 1 at SMOD 0", false, 930, 990}, Case{"mode 1 at SMOD 1", true, 450, 510}}) {
        SCOPED_TRACE(c.name);
        Mcs51Board b;
        b.sfr[Z20Mcs51::TMOD] = 0x20;
        b.sfr[Z20Mcs51::TH1] = 0xFD;
        b.sfr[Z20Mcs51::TL1] = 0xFD;
        b.sfr[Z20Mcs51::TCON] = 0x40;
        b.sfr[Z20Mcs51::SCON] = 0x40;
        b.sfr[Z20Mcs51::PCON] = c.smod ? 0x80 : 0;
        // Goes through writeSfr, since it is the act of writing SBUF that starts a transmission.
        b.writeSfr(Z20Mcs51::SBUF, 0x41);
        int cycles = 0;
        while (!(b.sfr[Z20Mcs51::SCON] & 0x02) && cycles < 5000) {
            b.clockPeripherals(1);
            ++cycles;
        }
        EXPECT_GE(cycles, c.lo);
        EXPECT_LE(cycles, c.hi);
        EXPECT_EQ(b.txDone, 1);
        EXPECT_EQ(b.uartOut, 0x41);
    }

    // Mode 0: 8 machine cycles counting those of the writing instruction.
    Mcs51Board m0({0x75, 0x99, 0x5A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    int cycles = 0;
    // The MOV to SBUF takes 2 cycles and six NOPs make up the rest, 2 + 6 = 8.
    while (!(m0.sfr[Z20Mcs51::SCON] & 0x02) && cycles < 100)
        cycles += m0.execute();
    EXPECT_EQ(cycles, 8);
    EXPECT_EQ(m0.txDone, 1);
}

TEST(Mcs51Serial, Reception)
{
    Mcs51Board b;
    b.sfr[Z20Mcs51::SCON] = 0x00; // mode 0, REN off
    b.rxByte = 0x77;
    b.rxPending = 1;
    b.clockPeripherals(4);
    EXPECT_EQ(b.rxPending, 1);
    b.sfr[Z20Mcs51::SCON] = 0x10;
    b.clockPeripherals(1);
    EXPECT_EQ(b.rxPending, 0);
    EXPECT_EQ(b.sfr[Z20Mcs51::SBUF], 0x77);
    EXPECT_TRUE(b.sfr[Z20Mcs51::SCON] & 0x01);

    // Mode 3 with SM2: only bytes with the ninth bit set raise RI.
    for (uint8_t ninth : {0, 1}) {
        SCOPED_TRACE(ninth);
        Mcs51Board m;
        m.sfr[Z20Mcs51::TMOD] = 0x20;
        m.sfr[Z20Mcs51::TH1] = 0xFF;
        m.sfr[Z20Mcs51::TL1] = 0xFF;
        m.sfr[Z20Mcs51::TCON] = 0x40;
        m.sfr[Z20Mcs51::SCON] = 0xF0;
        m.rxByte = 0x31;
        m.bit9 = ninth;
        m.rxPending = 1;
        // Reload 0xFF overflows each cycle, so a bit lasts 32 cycles and an eleven-bit frame 352.
        // The limit of 40 demands the waiting byte long before a full frame time.
        for (int i = 0; i < 40 && m.rxPending; ++i)
            m.clockPeripherals(1);
        EXPECT_EQ(m.rxPending, 0);
        // SBUF receives the byte either way; with SM2 set only RI depends on the ninth bit, which
        // also lands in RB8.
        EXPECT_EQ(m.sfr[Z20Mcs51::SBUF], 0x31);
        EXPECT_EQ(m.sfr[Z20Mcs51::SCON] & 0x01, ninth);
        EXPECT_EQ((m.sfr[Z20Mcs51::SCON] >> 2) & 1, ninth);
    }
}

TEST(Mcs51Lines, EdgeTriggeredInt0)
{
    Mcs51Board b;
    b.sfr[Z20Mcs51::TCON] = 0x01; // IT0
    b.setInputLine(0, 1);
    EXPECT_TRUE(b.sfr[Z20Mcs51::TCON] & 0x02);
    b.sfr[Z20Mcs51::TCON] &= static_cast<uint8_t>(~0x02);
    // Repeating the level is no edge, so the cleared flag must stay clear.
    b.setInputLine(0, 1);
    EXPECT_FALSE(b.sfr[Z20Mcs51::TCON] & 0x02);
    b.setInputLine(0, 0);
    b.setInputLine(0, 5);
    EXPECT_TRUE(b.sfr[Z20Mcs51::TCON] & 0x02);
    b.setInputLine(9, 1); // no such line
    b.setInputLine(-1, 1);
}

TEST(Mcs51Disassembler, GoldenLines)
{
    struct Case {
        uint16_t features;
        uint16_t at;
        std::vector<uint8_t> code;
        const char* line;
        int len;
    };
    // Targets count from the next instruction and wrap at 16 bits: SJMP at 0 with 0x80 gives 2 -
    // 128 = 0xFF82. ACALL at 0x07FE takes its 2 KiB page from 0x0800, hence $0823. MOV dir,dir
    // stores the source first, so 90 a0 reads p2,p1. Feature bits choose the names: bit 0xAC is es
    // with none and es0 with 0x17.
    const std::vector<Case> cases = {
        {0, 0x0000, {0x75, 0xA8, 0x85}, "00000000  75 a8 85       mov   ie,#$85", 3},
        {0, 0x0000, {0xD2, 0xAF}, "00000000  d2 af          setb  ea", 2},
        {0, 0x0000, {0xC2, 0x00}, "00000000  c2 00          clr   $20.0", 2},
        {0, 0x0000, {0xC2, 0x7F}, "00000000  c2 7f          clr   $2F.7", 2},
        {0, 0x0000, {0xC2, 0xE3}, "00000000  c2 e3          clr   acc.3", 2},
        {0, 0x0000, {0x85, 0x90, 0xA0}, "00000000  85 90 a0       mov   p2,p1", 3},
        {0, 0x0100, {0x80, 0xFE}, "00000100  80 fe          sjmp  $0100", 2},
        {0, 0x0000, {0x80, 0x80}, "00000000  80 80          sjmp  $FF82", 2},
        {0, 0x07FE, {0x11, 0x23}, "000007FE  11 23          acall $0823", 2},
        {0, 0x0000, {0xE5, 0x30}, "00000000  e5 30          mov   a,$30", 2},
        {0, 0x0000, {0xE5, 0x05}, "00000000  e5 05          mov   a,rb0r5", 2},
        {0, 0x0000, {0xD4}, "00000000  d4             da   a", 1},
        {0, 0x0000, {0xA5}, "00000000  a5             ill/rsv", 1},
        {0, 0x0000, {0xB6, 0x12, 0x03}, "00000000  b6 12 03       cjne  @r0,#$12,$0006", 3},
        {0, 0x0000, {0x90, 0x12, 0x34}, "00000000  90 12 34       mov   dptr,#$1234", 3},
        {0, 0x0000, {0xE3}, "00000000  e3             movx  a,@r1", 1},
        {0x17, 0x0000, {0xE5, 0x86}, "00000000  e5 86          mov   a,dps", 2},
        {0x17, 0x0000, {0xD2, 0xAC}, "00000000  d2 ac          setb  es0", 2},
        {0x07, 0x0000, {0xD2, 0xAD}, "00000000  d2 ad          setb  et2", 2},
        {0, 0x0000, {0xE5, 0x86}, "00000000  e5 86          mov   a,$86", 2},
        {0, 0x0000, {0xD2, 0xAC}, "00000000  d2 ac          setb  es", 2},
        {0, 0x0000, {0xD2, 0xAD}, "00000000  d2 ad          setb  ie.5", 2},
        {0x08, 0x0000, {0xE5, 0xD8}, "00000000  e5 d8          mov   a,i2cfg", 2},
        {0x08, 0x0000, {0xD2, 0xDA}, "00000000  d2 da          setb  i2cfg.2", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Mcs51Board b;
        b.features = c.features;
        for (size_t i = 0; i < c.code.size(); ++i)
            b.rom[c.at + i] = c.code[i];
        std::string text;
        EXPECT_EQ(b.disassemble(c.at, text), c.len);
        EXPECT_EQ(text, c.line);
    }
    // Every opcode disassembles to a bounded line.
    Mcs51Board all;
    for (int op = 0; op < 256; ++op) {
        all.rom[0] = static_cast<uint8_t>(op);
        std::string text;
        int len = all.disassemble(0, text);
        EXPECT_GE(len, 1);
        EXPECT_LE(len, 3);
        EXPECT_LT(text.size(), 80u);
    }
}

TEST(Mcs51Core, RegisterBanksFollowPswBits)
{
    // SETB RS0; MOV R0,#99h; SETB RS1; MOV R7,#77h
    Mcs51Board b({0xD2, 0xD3, 0x78, 0x99, 0xD2, 0xD4, 0x7F, 0x77});
    b.run(4);
    // RS0 alone selects bank 1, whose R0 is at 0x08; both bits select bank 3, whose R7 is at 0x18
    // + 7 = 0x1F. R0 of bank 0 must stay untouched.
    EXPECT_EQ(b.iram[0x08], 0x99);
    EXPECT_EQ(b.iram[0x1F], 0x77);
    EXPECT_EQ(b.iram[0x00], 0x00);
}
