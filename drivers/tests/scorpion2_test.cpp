// The SCORPION2 board's map, timing, interrupts and ROM placement, on machines built by the
// configure function around small programs of our own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/buswatch.h"
#include "base/testsupport/tempdir.h"
#include "drivers/romunscramble.h"
#include "drivers/tests/scorpion2rig.h"
#include "sound/core/sample.h"
#include "sound/core/z20ymz280b.h"

namespace {

using Rig = Sc2Rig<>;

// Makes a file of one repeated byte, so a probe of the ROM tells which file landed there. A failed
// ASSERT leaves only this helper; the calling test goes on.
void writeFile(const std::string& path, size_t size, uint8_t fill)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::vector<uint8_t> data(size, fill);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

} // namespace

TEST(Scorpion2Map, BankWindowAndBankRegister)
{
    Rig m;
    // Mixing both halves of the offset makes the banks differ: 0x4123 holds 0x23 ^ 0x41 = 0x62,
    // and 0x6123 holds 0x42.
    for (uint32_t i = 0; i < 0x10000; ++i)
        m.d->rom[i] = static_cast<uint8_t>(i ^ (i >> 8));
    struct Case {
        const char* name;
        uint8_t bankByte;
        uint16_t address;
        uint32_t romOffset;
    };
    // In the window the offset is bank * 0x2000 + (address - 0x6000), so bank 2 at 0x6123 gives
    // 0x4123. Only two bits of the register count: 0x07 selects bank 3.
    const Case cases[] = {
        {"bank 2 window", 2, 0x6123, 0x4123},
        {"bank 0 window", 0, 0x6123, 0x0123},
        {"0x07 leaves bank 3", 7, 0x7FFF, 0x7FFF},
        {"above the window ignores the bank", 2, 0x8123, 0x8123},
        {"below the window ignores the bank", 3, 0x4123, 0x4123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.d->writeMemory(0x2E00, c.bankByte);
        EXPECT_EQ(m.d->bank, c.bankByte & 3);
        EXPECT_EQ(m.d->readMemory(c.address), m.d->rom[c.romOffset]);
        EXPECT_EQ(m.d->peekByte(c.address), m.d->rom[c.romOffset]);
    }
}

namespace {

// The watch callback is a plain function that carries no state of its own, so its count has to
// live outside it.
uint32_t sc2WindowReads = 0;

void sc2CountWindowRead(int cpu, bool write, int, uint32_t address, uint32_t, uint32_t, bool)
{
    // Only the program's own LDB reads 0x6123 on the main processor, so the count equals the
    // number of passes through its loop.
    if (cpu == 0 && !write && address == 0x6123)
        ++sc2WindowReads;
}

} // namespace

// The program reads the bank window under each bank it selects: from the processor's direct
// pages when unwatched, through the decode (and reported) when watched; the same bytes either way.
TEST(Scorpion2Map, ProgramReadsTheBankItSelected)
{
    const char* program = R"(
        org $8000
start   lds #$1F00
        ldx #$0100
        lda #3
loop    sta $2E00
        ldb $6123
        stb ,x+
        deca
        bpl loop
done    bra done
        org $FFFE
        fdb start
)";
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched" : "unwatched");
        Sc2Rig<> m;
        m.r = asm6809::assemble(program);
        ASSERT_TRUE(m.r.ok());
        m.start(m.r.image(0x8000, 0x8000), nullptr, 0x8000);
        // The assembled image covers 0x8000 upwards only; the banked half is filled here, after
        // start, with bytes that differ from bank to bank.
        for (uint32_t i = 0; i < 0x8000; ++i)
            m.d->rom[i] = static_cast<uint8_t>(i ^ (i >> 8) ^ 0x5A);
        // The watch is shared by the whole process, so it is put back after the run or the tests
        // that follow would be watched too.
        const BusWatch saved = vorn::busWatch;
        sc2WindowReads = 0;
        if (watched) {
            vorn::busWatch.readWatch[0] = 1;
            vorn::busWatch.callback = &sc2CountWindowRead;
        }
        // Four passes of about 21 cycles and a short start fit well inside 400, so the program is
        // already sitting at its final loop.
        m.run(400);
        vorn::busWatch = saved;
        EXPECT_EQ(m.d->board.pc, m.at("done"));
        EXPECT_EQ(m.d->bank, 0);
        for (int bank = 0; bank < 4; ++bank) {
            SCOPED_TRACE(bank);
            // The program starts with bank 3 and counts down while X counts up, so bank 3 lands at
            // 0x0100 and bank 0 at 0x0103.
            EXPECT_EQ(m.d->ram[static_cast<size_t>(0x0103 - bank)],
                      m.d->rom[static_cast<size_t>(bank) * 0x2000 + 0x0123]);
        }
        // Reads through the direct pages pass the callback by, so the unwatched run counts none;
        // the watched run reports one for each bank.
        EXPECT_EQ(sc2WindowReads, watched ? 4u : 0u);
        EXPECT_EQ(m.d->board.readPages, watched ? nullptr : m.d->readPageTable.data());
    }
}

TEST(Scorpion2Map, TimerAcknowledgeOnlyAboveTheRom)
{
    // Writes from 0x8000 up clear the timer interrupt; 0x5000 and 0x7FFF, the last address of the
    // bank window, leave it standing.
    const struct {
        uint16_t address;
        uint8_t after;
    } cases[] = {{0x9000, 0}, {0x8000, 0}, {0xFFFF, 0}, {0x5000, 1}, {0x7FFF, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        Rig m;
        m.d->timerIrq = 1;
        m.d->writeMemory(c.address, 0x55);
        EXPECT_EQ(m.d->timerIrq, c.after);
    }
}

TEST(Scorpion2Map, VolumeStepsWhenControlBit2Falls)
{
    struct Case {
        const char* name;
        uint8_t startVol;
        std::vector<uint8_t> writes;
        uint8_t vol;
    };
    // Bit 3 gives the direction and a fall of bit 2 makes the step: 0x0C then 0x08 goes up, 0x04
    // then 0x00 goes down. The ends hold at 31 and 0 without wrapping.
    const Case cases[] = {
        {"up", 20, {0x0C, 0x08}, 21},
        {"up stops at 31", 31, {0x0C, 0x08}, 31},
        {"down", 20, {0x04, 0x00}, 19},
        {"down stops at 0", 0, {0x04, 0x00}, 0},
        {"0x04 twice: one fall only", 20, {0x04, 0x00, 0x00}, 19},
        {"no fall, no step", 20, {0x04, 0x04}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig m;
        m.d->vol = c.startVol;
        // Bit 0 is kept set so that bit 2 is the only one that changes from write to write.
        for (uint8_t b : c.writes)
            m.d->writeMemory(0x2324, static_cast<uint8_t>(b | 1));
        EXPECT_EQ(m.d->vol, c.vol);
        // The test sets vol behind the chip's back, so the chip's own volume is right only after a
        // real step. 21 gives 21 * 255 / 31 = 172 and 19 gives 156, rounded down.
        if (c.vol != c.startVol)
            EXPECT_EQ(m.d->engine->ymz.volume, c.vol * 255 / 31);
    }
}

TEST(Scorpion2Map, ControlLatchBlankingAndSpeechBank)
{
    Rig m;
    m.d->writeMemory(0x2324, 0x00);
    EXPECT_EQ(m.d->blank, 0);
    // Starting from 0x00 makes bit 0 rise, which starts the blanking delay; bit 1 selects the
    // upper speech bank and is kept as the value 2.
    m.d->writeMemory(0x2324, 0x03);
    EXPECT_EQ(m.d->blank, 1);
    EXPECT_EQ(m.d->blankTimer, TSCORPION2_20::kBlankDelay);
    EXPECT_EQ(m.d->sndBank1, 2);
    EXPECT_EQ(m.d->ctrl2324, 0x03);
}

TEST(Scorpion2Map, InhibitLamps)
{
    Rig m;
    auto on = [&](int n) { return m.d->lamps.lamp[static_cast<size_t>(n)].state != 0; };
    m.d->writeMemory(0x232F, 0x05);
    EXPECT_TRUE(on(256));
    EXPECT_FALSE(on(257));
    EXPECT_TRUE(on(258));
    EXPECT_EQ(m.d->lamps.lamp[256].level, 255);
    const uint32_t unread = m.d->lamps.qUnread;
    m.d->writeMemory(0x232F, 0x05);
    EXPECT_EQ(m.d->lamps.qUnread, unread) << "the same byte reports nothing";
    // 0x04 drops bit 0 and keeps bit 2, so lamp 256 goes out while 258 stays lit.
    m.d->writeMemory(0x232F, 0x04);
    EXPECT_FALSE(on(256));
    EXPECT_TRUE(on(258));
}

TEST(Scorpion2Map, PayoutTriacKeySequence)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, uint8_t>> writes;
        uint16_t triacs;
        uint8_t latch;
    };
    // Data counts only after 'W' has been written to 0x2338, and one data write uses that latch
    // up, which is why it ends at 0. The 'M' key may come before or after the data; the triacs
    // switch once both are there. Any other key turns them off again.
    const Case cases[] = {
        {"data without the W latch is ignored", {{0x2331, 'M'}, {0x2330, 0x12}}, 0, 0},
        {"W, M, data", {{0x2338, 'W'}, {0x2331, 'M'}, {0x2330, 0x12}}, 0x12, 0},
        {"W and data, then M", {{0x2338, 'W'}, {0x2330, 0x34}, {0x2331, 'M'}}, 0x34, 0},
        {"another key switches off", {{0x2338, 'W'}, {0x2331, 'M'}, {0x2330, 0x12}, {0x2331, 'X'}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig m;
        for (const auto& [a, v] : c.writes)
            m.d->writeMemory(a, v);
        EXPECT_EQ(m.d->triacBank.value, c.triacs);
        EXPECT_EQ(m.d->triac.value, c.triacs);
        EXPECT_EQ(m.d->triacLatch, c.latch);
    }
}

TEST(Scorpion2Map, MetersOnHeldForAHundredCycles)
{
    Rig m;
    m.d->board.cc |= mc6809::CC_F; // the meter FIRQ stays out of the way
    m.d->writeMemory(0x2333, 0x01);
    EXPECT_EQ(m.d->metersOn, 1);
    EXPECT_EQ(m.d->meterBank.last, 1);
    // Switching off is delayed: the flag still stands 97 cycles after this write and is gone by
    // 103.
    m.d->writeMemory(0x2333, 0x00);
    EXPECT_EQ(m.d->metersOn, 1);
    m.run(97);
    EXPECT_EQ(m.d->metersOn, 1);
    m.run(6);
    EXPECT_EQ(m.d->metersOn, 0);
}

TEST(Scorpion2Map, LampMaskColumnsForOddAndEvenStrobes)
{
    struct Case {
        const char* name;
        uint8_t strobe;
        uint16_t address;
        int mask; // index written, -1 none
    };
    // An even strobe writes index 2 * strobe plus the port's offset, so strobe 4 covers 8 to 11.
    // An odd strobe answers to the upper two ports only, and those give 2 * 5 = 10 and 11, the
    // same columns that strobe 4 reaches through them.
    const Case cases[] = {
        {"even, 0x2320: column A", 4, 0x2320, 8},     {"even, 0x2321: column B", 4, 0x2321, 9},
        {"even, 0x2322: next A", 4, 0x2322, 10},      {"even, 0x2323: next B", 4, 0x2323, 11},
        {"odd, 0x2320 ignored", 5, 0x2320, -1},       {"odd, 0x2321 ignored", 5, 0x2321, -1},
        {"odd, 0x2322: own column A", 5, 0x2322, 10}, {"odd, 0x2323: own column B", 5, 0x2323, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig m;
        m.d->strobe = c.strobe;
        m.d->writeMemory(c.address, 0x5A);
        // All 32 entries are checked, so a write that also lands in a neighbouring column is
        // caught.
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(m.d->lamps.mask[static_cast<size_t>(i)], i == c.mask ? 0x5A : 0) << i;
    }
}

TEST(Scorpion2Map, UndecodedAccessesAndPeekPoke)
{
    struct Case {
        uint16_t address;
        bool counted;
    };
    // All of these read 0; the flag separates addresses that are counted as undecoded from those
    // that answer 0 quietly.
    const Case reads[] = {{0x2600, true},  {0x2100, true},  {0x2308, true}, {0x3E00, true},
                          {0x2325, false}, {0x2900, false}, {0x3D00, false}};
    for (const Case& c : reads) {
        SCOPED_TRACE(c.address);
        Rig m;
        EXPECT_EQ(m.d->readMemory(c.address), 0);
        EXPECT_EQ(m.d->unmappedReads, c.counted ? 1u : 0u);
    }
    Rig m;
    // A real read of 0x2300 would return this 0x1F, so the 0xFF below shows that peek stayed away
    // from the switches.
    m.matrix[0] = 0x1F;
    EXPECT_EQ(m.d->peekByte(0x2300), 0xFF);
    EXPECT_EQ(m.d->peekByte(0x3C00), 0xFF);
    m.d->pokeByte(0x2300, 0x12);
    EXPECT_EQ(m.d->lamps.onBits[0], 0) << "poke never reaches a device";
    m.d->pokeByte(0x0123, 0x12);
    EXPECT_EQ(m.d->ram[0x123], 0x12);
    m.d->writeMemory(0x2600, 0x03); // the second ACIA is writable
    EXPECT_EQ(m.d->unmappedWrites, 0u);
}

TEST(Scorpion2Map, SwitchAndDipInputs)
{
    struct Case {
        const char* name;
        uint8_t m8, m9, dip1, dip2;
        int pct;
        std::array<uint8_t, 8> expect;
    };
    // Bits 0 to 4 of a row come from the matrix and bits 5 to 7 are spread from the other sources.
    // DIP1 at 0xFE has seven bits set: two appear in row 1 (0xDF), three in row 2 (0xFF) and two
    // in row 5 (0x7F). The percentage key adds bit 7 to rows 6 and 7.
    const Case cases[] = {
        {"matrix bits 0-4 only", 0, 0, 0, 0, -1, {0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F}},
        {"M8 and M9", 0x1F, 0x01, 0, 0, -1, {0xFF, 0x3F, 0x1F, 0x1F, 0x7F, 0x1F, 0x1F, 0x1F}},
        {"DIP1", 0, 0, 0xFE, 0, -1, {0x1F, 0xDF, 0xFF, 0x1F, 0x1F, 0x7F, 0x1F, 0x1F}},
        {"DIP2", 0, 0, 0, 0xFE, -1, {0x1F, 0x1F, 0x1F, 0xFF, 0x1F, 0x1F, 0x7F, 0x7F}},
        {"percentage key", 0, 0, 0, 0, 0x7F, {0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x9F, 0x9F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scorpion2Options o;
        o.percentage = c.pct;
        Rig m(o);
        for (int i = 0; i < 8; ++i)
            m.matrix[static_cast<size_t>(i)] = 0x1F;
        m.matrix[8] = c.m8;
        m.matrix[9] = c.m9;
        m.d->dip1 = c.dip1;
        m.d->dip2 = c.dip2;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(m.d->readMemory(static_cast<uint16_t>(0x2300 + i)), c.expect[static_cast<size_t>(i)])
                << i;
    }
}

TEST(Scorpion2Driver, ReelLampCells)
{
    // Each group of sixteen holds two reels of three rows, starting at 0x30. 0x34 is entry 4 of
    // the first group, so reel 1, row 1; 0x55 is entry 5 of the third, so reel 5, row 2. Entries
    // from 6 up, such as 0x36, belong to no reel.
    const struct {
        int lamp;
        bool inside;
        int reel, row;
    } cases[] = {{0x34, true, 1, 1},  {0x55, true, 5, 2},  {0x30, true, 0, 0}, {0x36, false, 0, 0},
                 {0x60, false, 0, 0}, {0x2F, false, 0, 0}, {-1, false, 0, 0}};
    Rig m;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lamp);
        // -7 is no possible answer, so a call that returns true without filling in both values is
        // noticed.
        int reel = -7, row = -7;
        EXPECT_EQ(m.d->reelLampCell(c.lamp, reel, row), c.inside);
        if (c.inside) {
            EXPECT_EQ(reel, c.reel);
            EXPECT_EQ(row, c.row);
        }
    }
}

TEST(Scorpion2Timing, TimerTickLeavesTheRemainderAndAdvancesTheStrobe)
{
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        Rig m;
        m.d->board.pc = m.at("five");
        // Taking the interrupt pushes registers, so the stack must point into RAM first.
        m.d->board.s = 0x1F00;
        m.d->board.cc &= static_cast<uint8_t>(~mc6809::CC_I);
        m.d->irqEnable = enabled ? 1 : 0;
        // The five-cycle instruction brings the count to 2050. The tick takes off 2048 and keeps
        // 2, so no time is lost from one tick to the next. The strobe wraps from 15 to 0 on the
        // same tick.
        m.d->timerAcc = 2045;
        m.d->strobe = 15;
        EXPECT_EQ(m.d->step(), 5);
        EXPECT_EQ(m.d->timerIrq, 1);
        EXPECT_EQ(m.d->timerAcc, 2);
        EXPECT_EQ(m.d->strobe, 0);
        // The tick is latched in both cases; irqEnable decides only whether the processor is
        // interrupted. Without it the program counter just moves past the three-byte instruction.
        EXPECT_EQ(m.d->irqTaken, enabled ? 1u : 0u);
        EXPECT_EQ(m.d->board.pc, enabled ? m.at("irq") : m.at("five") + 3u);
    }
}

TEST(Scorpion2Timing, MeterFirqWinsOverTheTimerIrq)
{
    Rig m;
    m.d->board.pc = m.at("idle");
    m.d->board.s = 0x1F00;
    m.d->board.cc &= static_cast<uint8_t>(~(mc6809::CC_I | mc6809::CC_F));
    m.d->irqEnable = 1;
    m.d->timerIrq = 1;
    // The meter write raises the FIRQ while the timer interrupt is already waiting, so the next
    // step finds both and has to choose.
    m.d->writeMemory(0x2333, 0x02);
    m.d->step();
    EXPECT_EQ(m.d->firqTaken, 1u);
    EXPECT_EQ(m.d->irqTaken, 0u);
    EXPECT_EQ(m.d->board.pc, m.at("firq"));
    // F is now set but I too: the IRQ waits until the handler clears I.
    m.run(200);
    EXPECT_EQ(m.d->ram[0x101], 1);
    EXPECT_EQ(m.d->ram[0x100], 0);
}

TEST(Scorpion2Timing, WatchdogArmsOnTheFirstWriteAndResetsAfterQuiet)
{
    Rig m;
    m.d->ram[0x50] = 0x77;
    // More than twice the time in which an armed watchdog would fire, with no write to 0x2332 yet.
    m.run(600000);
    EXPECT_GT(m.d->stepCount, 100000) << "not armed: no reset";
    m.d->writeMemory(0x2332, 0);
    // The limit lies between this point and 2,000 cycles further on. cycles64 starts again from 0
    // at a reset, so a small value is the proof that one took place.
    m.run(249000);
    EXPECT_GT(m.d->cycles64, 249000u);
    m.run(2000);
    EXPECT_LT(m.d->cycles64, 2000u) << "the step was reset";
    EXPECT_EQ(m.d->resetTimer, 0);
    EXPECT_EQ(m.d->ram[0x50], 0x77) << "a reset keeps RAM";

    // The reset comes at the start of the step after the one that ran out.
    Rig n;
    n.d->board.pc = n.at("four");
    // Three cycles are left and the instruction takes four, so the timer runs out within this
    // step. The step only sets resetReq; cycles64 is still running until the next step performs
    // the reset.
    n.d->resetTimer = 3;
    n.d->step();
    EXPECT_TRUE(n.d->resetReq);
    EXPECT_NE(n.d->cycles64, 0u);
    n.d->step();
    EXPECT_FALSE(n.d->resetReq);
    EXPECT_EQ(n.d->board.pc, n.at("idle")) << "reset, then the first instruction";
}

TEST(Scorpion2Timing, FmSampleEvery45Cycles)
{
    Rig m;
    // A run ends on a whole instruction and may go past the request, so the remainder is taken
    // from the cycles that really ran.
    const int64_t ran = m.run(45 * 1000 + 7);
    EXPECT_EQ(m.d->ymAcc, ran % 45);
}

TEST(Scorpion2Sound, SpeechBankFromBit7AndControlBit1)
{
    const struct {
        uint8_t ctrl, phrase;
        uint32_t base;
    } cases[] = {{0x01, 0x05, 0}, {0x01, 0x85, 0x20000}, {0x03, 0x05, 0x40000}, {0x03, 0x85, 0x60000}};
    // Bit 7 of the phrase adds 0x20000 and control bit 1 adds 0x40000, so both together give
    // 0x60000. The phrase number itself is the low six bits: 0x85 becomes 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrase);
        Rig m;
        m.d->writeMemory(0x2324, c.ctrl);
        m.d->writeMemory(0x2A00, c.phrase);
        EXPECT_EQ(m.d->upd.bankBase_, c.base);
        EXPECT_EQ(m.d->upd.fifoIn_, c.phrase & 0x3F);
        EXPECT_EQ(m.d->sndWrites, 1u);
    }
}

TEST(Scorpion2Sound, YmzStatusClearsAnEndFlagOnce)
{
    Rig m;
    Z20Ymz280b& y = m.d->engine->ymz;
    // Two voices have ended but only voice 2 has its interrupt enabled. The status read reports
    // and clears that one alone, so a second read gives 0.
    y.ended[2] = 1;
    y.ended[3] = 1;
    y.irqMask = 0x04;
    y.irqPending = 0x04;
    EXPECT_EQ(m.d->readMemory(0x3011), 0x04);
    EXPECT_EQ(y.irqPending, 0);
    EXPECT_EQ(m.d->readMemory(0x3011), 0x00);
    EXPECT_EQ(y.ended[3], 1) << "no interrupt enabled: kept";
    EXPECT_EQ(m.d->readMemory(0x3001), 0x00) << "address bits 4-7 clear: nothing";
    // Three reads so far, and the one at 0x3001 that returned nothing is counted with them.
    EXPECT_EQ(m.d->ymzAccess, 3u);
    // The ROM read port walks the sample ROM.
    const std::vector<uint8_t> rom = {0x11, 0x22, 0x33};
    y.setRom(rom.data(), rom.size());
    // Selects register 0x86 and gives it 1, so reading starts at the second ROM byte. Each read
    // moves on by one, and beyond the end the answer is 0.
    m.d->writeMemory(0x3010, 0x86);
    m.d->writeMemory(0x3011, 0x01);
    EXPECT_EQ(m.d->readMemory(0x3010), 0x22);
    EXPECT_EQ(m.d->readMemory(0x3010), 0x33);
    EXPECT_EQ(m.d->readMemory(0x3010), 0x00) << "past the ROM";
}

// Without a sampled-sound engine the program still drives the YMZ280B: each machine writes a chip
// of its own, never the process's default engine's.
TEST(Scorpion2Sound, WithoutAnEngineTheChipIsTheMachinesOwn)
{
    // These machines are made directly, without the configure function, so that no engine is
    // attached.
    TSCORPION2_20 a("a.", ".", nullptr), b("b.", ".", nullptr);
    ASSERT_EQ(a.engine, nullptr);
    Z20Ymz280b& chip = a.ymz();
    EXPECT_EQ(&a.ymz(), &chip) << "one chip for the machine's life";
    EXPECT_NE(&b.ymz(), &chip);
    EXPECT_NE(&Sample::instanceOrDefault(nullptr).ymz, &chip);
    a.writeMemory(0x3010, 0x86);
    EXPECT_EQ(chip.index, 0x86);
    EXPECT_EQ(b.ymz().index, 0) << "the other machine's chip is untouched";
}

TEST(Scorpion2Serial, DatapakRepliesReachTheAciaOnlyWithProtocol1)
{
    for (const int protocol : {0, 1, 2}) {
        SCOPED_TRACE(protocol);
        Scorpion2Options o;
        o.protocol = protocol;
        Rig m(o);
        // Two replies with no read between them: the first stays in the receive register and the
        // second can only set the overrun flag. With the other protocols neither flag appears.
        m.d->datapakReply(0x41);
        m.d->datapakReply(0x42);
        const uint8_t status = m.d->readMemory(0x2400);
        if (protocol == 1) {
            EXPECT_EQ(status & 0x01, 0x01);
            EXPECT_EQ(status & 0x20, 0x20) << "the second reply overran";
            EXPECT_EQ(m.d->readMemory(0x2500), 0x41);
        } else {
            EXPECT_EQ(status & 0x21, 0);
        }
    }
}

TEST(Scorpion2Rom, PlacementOfTheGamesFiles)
{
    testsupport::TempDir dir;
    const std::string a = dir.path() + "/a.p1", b = dir.path() + "/b.p2", c = dir.path() + "/c.p1";
    writeFile(a, 0x8000, 0xA1);
    writeFile(b, 0x8000, 0xB2);
    writeFile(c, 0x4000, 0xC3);
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::pair<uint32_t, uint8_t>> probes;
    };
    // The first file goes to the top of the ROM and the next below it: two of 32 KiB fill it with
    // A at 0x8000 and B at 0, and a single one of 16 KiB starts at 0xC000. What no file covers
    // reads 0.
    const Case cases[] = {
        {"32 KiB A then B", {a, b}, {{0x0000, 0xB2}, {0x7FFF, 0xB2}, {0x8000, 0xA1}, {0xFFFF, 0xA1}}},
        {"one 16 KiB file", {c}, {{0xBFFF, 0x00}, {0xC000, 0xC3}, {0xFFFF, 0xC3}}},
        {"missing files are skipped", {dir.path() + "/none", c}, {{0xBFFF, 0x00}, {0xC000, 0xC3}}},
    };
    // The count belongs to the process. Whether these loads add the one notice depends on whether
    // an earlier test already did, so the check allows for one more or none.
    const int before = romWiringNotices();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rig m;
        m.d->loadRoms(k.files);
        for (const auto& [at, v] : k.probes)
            EXPECT_EQ(m.d->rom[at], v) << at;
    }
    EXPECT_LE(romWiringNotices(), before + 1) << "the identity table is noted once per process";
    EXPECT_GE(romWiringNotices(), 1);
}

namespace {

struct Access {
    int cpu;
    bool write;
    uint32_t address, value;
};
// Kept outside the test because the callback is a lambda without captures and can reach only such
// storage.
std::vector<Access> sc2Watched;

} // namespace

TEST(Scorpion2Driver, BusWatchSeesBothProcessorsAndPeeksStayQuiet)
{
    const asm6809::Result r = asm6809::assemble(R"(
        org $E000
start   lds #$9F00
loop    lda $C103
        sta $9190
        bra loop
        org $FFFE
        fdb start
)");
    ASSERT_TRUE(r.ok());
    Scorpion2Options o;
    // The small program above is the second processor's; its repeated write to 0x9190 is what the
    // watch must report as processor 1.
    o.vidRomImages = {r.image(0, 0x10000)};
    Sc2Rig<TSCORPION2V> m(o);
    sc2Watched.clear();
    vorn::busWatch.callback = [](int cpu, bool write, int, uint32_t address, uint32_t value, uint32_t, bool) {
        sc2Watched.push_back({cpu, write, address, value});
    };
    vorn::busWatch.readWatch = {1, 1};
    vorn::busWatch.writeWatch = {1, 1};
    m.run(200);
    // The watch is switched off before the checks, so neither the listing below nor a later test
    // is recorded.
    vorn::busWatch.readWatch = {0, 0};
    vorn::busWatch.writeWatch = {0, 0};
    vorn::busWatch.callback = nullptr;
    bool mainRead = false, adderWrite = false;
    for (const Access& a : sc2Watched) {
        mainRead |= a.cpu == 0 && !a.write && a.address >= 0x8000;
        adderWrite |= a.cpu == 1 && a.write && a.address == 0x9190;
    }
    EXPECT_TRUE(mainRead);
    EXPECT_TRUE(adderWrite);

    // Listing code over the I/O area reads nothing of it.
    m.d->datapakReply(0x41);
    m.d->protocol = 1;
    m.d->datapakReply(0x42);
    char line[64];
    // The walk passes the ACIA's data address 0x2500, where a real read would empty the receive
    // register, and undecoded addresses such as 0x2100, where a real read would be counted.
    for (uint32_t a = 0x2000; a < 0x4000; a += 0x80)
        m.d->disassemble(a, line, sizeof line);
    EXPECT_EQ(m.d->acia1.sr & 0x01, 0x01) << "the received byte is still there";
    EXPECT_EQ(m.d->unmappedReads, 0u);
}

TEST(Scorpion2Driver, LedDigitsMirrorTheSecondDisplay)
{
    Rig m;
    m.d->writeMemory(0x2900, 0x01);
    // The point takes no digit of its own but sets bit 7 of the digit before it: '7' is 0x07 and
    // becomes 0x87, and '3' is 0x4F in the next place.
    for (const char c : std::string("7.3"))
        m.d->writeMemory(0x2F00, static_cast<uint8_t>(c));
    EXPECT_EQ(m.d->seg7[0], 0x87) << "'7' with its point";
    EXPECT_EQ(m.d->seg7[1], 0x4F);
    EXPECT_EQ(m.d->leds.segs[0], 0x87);
}

TEST(Scorpion2Driver, MissingFilesLeaveAWorkingMachine)
{
    testsupport::TempDir dir;
    const std::string missing = dir.path() + "/missing.bin";
    struct Case {
        const char* name;
        bool rom, slave, sound;
    };
    const Case cases[] = {
        {"ROM", true, false, false}, {"SLAVEROM", false, true, false}, {"Sound", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scorpion2Options o;
        if (c.slave)
            o.slaveRoms = {missing};
        if (c.sound)
            o.soundRoms = {missing};
        Rig m(o);
        if (c.rom) {
            EXPECT_EQ(m.d->loadRoms({missing}), 0u);
            EXPECT_EQ(m.d->rom[0xFFFF], 0x00) << "nothing placed";
            // The reset makes the processor fetch its vector again from the ROM that is now all
            // zero, so the run below starts without any program.
            m.d->hard_reset();
        }
        // Nothing useful may be executing, but the machine must go on stepping without its files.
        m.run(50000);
        EXPECT_FALSE(m.d->dm01.loaded);
        EXPECT_TRUE(m.d->updRom.empty());
        EXPECT_TRUE(m.w.messages.empty()) << "missing files are the loader's to report";
        EXPECT_GT(m.d->stepCount, 1000);
    }
}

TEST(Scorpion2Driver, HandshakeSwitchFromTheLayout)
{
    const struct {
        const char* name;
        int tag; // -1: no layout
        const char* line;
    } cases[] = {{"no layout", -1, "handshake switch 64"},
                 {"tag 52 at 255", 255, "handshake switch 64"},
                 {"tag 52 at 12", 12, "handshake switch 12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scorpion2Options o;
        // The message about the handshake switch needs a loaded display board, so a real program
        // image is supplied.
        o.slaveRomImages = {assembledTestProgram("dm01prog.bin")};
        // Without a layout the function stays unset. An entry of 255 means no switch, so it leads
        // to the same default of 64.
        if (c.tag >= 0)
            o.layoutTag = [&c](int tag, int fallback) { return tag == 52 ? c.tag : fallback; };
        Rig m(o);
        ASSERT_EQ(m.w.messages.size(), 1u);
        EXPECT_NE(m.w.messages[0].find(c.line), std::string::npos) << m.w.messages[0];
    }
}

TEST(Scorpion2Serial, FirstAciaSendsToTheDatapakAfterOneCharacterTime)
{
    Rig m;
    m.d->writeMemory(0x2400, 0x03); // master reset
    m.d->writeMemory(0x2400, 0x15); // divide by 16, 8 bits, 1 stop: 26 x 16 x 10 cycles a character
    m.d->writeMemory(0x2500, 0x41);
    EXPECT_EQ(m.d->readMemory(0x2400) & 0x02, 0) << "the transmit register is full";
    // One character takes 26 * 16 * 10 = 4,160 cycles, ten bits with the start bit. At 4,140
    // nothing has arrived, and at 4,180 the byte is in the datapak's buffer.
    m.run(26 * 16 * 10 - 20);
    EXPECT_EQ(m.d->datapak.count, 0);
    m.run(40);
    EXPECT_EQ(m.d->datapak.count, 1);
    EXPECT_EQ(m.d->datapak.buf[0], 0x41);
    EXPECT_EQ(m.d->readMemory(0x2400) & 0x02, 0x02);
    // The second ACIA sends to nobody.
    m.d->writeMemory(0x2600, 0x15);
    m.d->writeMemory(0x2700, 0x42);
    m.run(1000);
    EXPECT_EQ(m.d->datapak.count, 1);
}

TEST(Scorpion2Sound, VolumeOverride)
{
    const struct {
        const char* name;
        uint8_t vol, byte;
        double gain;
        // With the override on, both chips get full volume whatever vol says. Released at 20, the
        // YMZ280B gets 20 * 255 / 31 = 164 and the speech gain falls to about 0.32; released at 31
        // it equals the override. vol itself is not changed.
        int ymzVolume;
    } cases[] = {{"override", 20, 0x01, 0.5, 255},
                 {"released at 20", 20, 0x00, 20 * 255.0 / 31.0 * 0.5 / 255.0, 164},
                 {"released at 31", 31, 0x00, 0.5, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig m;
        m.d->vol = c.vol;
        m.d->writeMemory(0x2337, c.byte);
        EXPECT_DOUBLE_EQ(m.d->upd.gain_, c.gain);
        EXPECT_EQ(m.d->engine->ymz.volume, c.ymzVolume);
        EXPECT_EQ(m.d->vol, c.vol);
    }
}

TEST(Scorpion2Map, StatusByteBusyFlagAndOptos)
{
    Rig m;
    m.d->board.cc |= mc6809::CC_I | mc6809::CC_F;
    // The low six bits are the reel optos and bit 6 is the display's busy flag, so the two are
    // masked apart.
    const uint8_t optos = m.d->readMemory(0x2000) & 0x3F;
    EXPECT_EQ(optos, m.d->reels.optos & 0x3F);
    EXPECT_EQ(m.d->readMemory(0x2000) & 0xC0, 0);
    m.d->writeMemory(0x2900, 0x01);
    m.d->writeMemory(0x2800, 'A');
    EXPECT_EQ(m.d->readMemory(0x2000) & 0x40, 0x40) << "display busy";
    // Stops just short of the busy time, and the 20 cycles after that carry it past the end.
    m.run(TSCORPION2_20::kAlphaBusy - 10);
    EXPECT_EQ(m.d->readMemory(0x2000) & 0x40, 0x40);
    m.run(20);
    EXPECT_EQ(m.d->readMemory(0x2000) & 0x40, 0);
    EXPECT_EQ(m.d->alpha.shown[0] & 0xFF, 'A');
}

TEST(Scorpion2Sound, FmReachesTheSoundPull)
{
    // The silent pass shows that the level measured in the other comes from the note and not from
    // the mixer.
    for (const bool keyed : {false, true}) {
        SCOPED_TRACE(keyed);
        Rig m;
        // 0x18 in register 0x20 is key on (0x10) with block 4 (4 * 2), and 0x10 in register 0x30
        // is instrument 1 with no attenuation. The key-on comes last, so pitch and instrument are
        // already set when the note starts.
        if (keyed) {
            // Channel 0: F-number 0x40, key on at block 4, instrument 1 at full volume.
            const uint8_t regs[][2] = {{0x10, 0x40}, {0x30, 0x10}, {0x20, 0x18}};
            for (const auto& rv : regs) {
                m.d->writeMemory(0x2D00, rv[0]);
                m.d->writeMemory(0x2D01, rv[1]);
            }
        }
        // The FM chip makes one sample every 45 cycles, so this leaves about 4,400 of them to pull
        // from.
        m.run(200000);
        std::vector<float> out(1280, 0.0f);
        m.w.sound.mix(out.data(), static_cast<int>(out.size()), 64000);
        float peak = 0;
        // The peak is taken on absolute values, because a wave may swing further below zero than
        // above it.
        for (float v : out)
            peak = std::max(peak, v < 0 ? -v : v);
        if (keyed)
            EXPECT_GT(peak, 100.0f);
        else
            EXPECT_EQ(peak, 0.0f);
    }
}
