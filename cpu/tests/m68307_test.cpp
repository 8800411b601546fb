// The 68307 processor: system registers and window, chip selects, the SIM's ports and interrupt
// gate, the timers and watchdog, the UART transmitter and the MBUS master.
#include "cpu/tests/m68307_board.h"

#include <gtest/gtest.h>

using namespace m68307test;

namespace {

// Drives a 68307 through its register window and compares the state of the modules with the bus
// log and hook records of the board. Most tests start from windowBoard307, which places the window
// so that offsets from this base reach the modules. Time then moves in one of two ways: the timer
// tests call timer.clock directly, while the interrupt, UART and MBUS tests execute instructions,
// usually a branch to itself, and let the modules advance with them.
constexpr uint32_t kWin307 = 0x00FFF000;

// Clears the log after placing the window, so that a test sees only its own accesses. The low 12
// bits of the word are address bits 23 to 12, which is how 0x0FFF gives $FFF000.
std::unique_ptr<Board307> windowBoard307()
{
    auto b = makeBoard307();
    b->write16(0xF2, 0x0FFF); // window at $FFF000, no function code kept off
    b->log.clear();
    return b;
}

// Goes through the bus write path, so the side effects of a register write take place. Here t is 1
// or 2, the timer's number.
void tmrWrite(Board307& b, int t, uint32_t reg, uint16_t v)
{
    b.write16(kWin307 + timer307::block(t) + reg, v);
}

} // namespace

TEST(Mc68307System, RegistersAndWindow)
{
    auto b = makeBoard307();
    EXPECT_EQ(b->read16(0xF2), 0xBFFF);
    EXPECT_EQ(b->read16(0xF4), 0x0007);
    EXPECT_EQ(b->read16(0xF6), 0xF010);
    EXPECT_TRUE(b->log.empty()) << "system registers are on the chip";
    // The same address belongs to the window once $F2 is written below; until then the read must
    // show up in the log.
    b->read16(0xFFF024);
    EXPECT_EQ(b->log.size(), 1u) << "without an MBAR every other address reaches the board";

    // Bit 12 is the only difference from the word windowBoard307 writes. It turns amask to 7,
    // after which user data accesses miss the modules.
    b->write16(0xF2, 0x1FFF);
    EXPECT_EQ(b->mbar, 0x00FFF000u);
    EXPECT_EQ(b->amask, 7u);
    EXPECT_EQ(b->read16(0xF2), 0x1FFF);
    b->write16(kWin307 + sim_module::kPicr, 0x1234);
    EXPECT_EQ(b->sim.reg(sim_module::kPicr), 0x1234) << "supervisor data reaches the modules";
    b->log.clear();
    b->setSupervisorMaster(0, 0);
    b->read16(kWin307 + sim_module::kPicr);
    ASSERT_EQ(b->log.size(), 1u) << "user data reaches the board";
    EXPECT_EQ(b->log[0].address, kWin307 + sim_module::kPicr);
    b->setSupervisorMaster(1, 0);

    // Long writes: $F2 loads the window from the low half and copies it to SCR's low half.
    b->write32(0xF2, 0xAAAA0ABC);
    EXPECT_EQ(b->mbar, 0x00ABC000u);
    EXPECT_EQ(b->amask, 0u);
    // The raw word still holds the value of the earlier 16-bit write, as the long write changes
    // only the decoded base and mask.
    EXPECT_EQ(b->mbar_real, 0x1FFF);
    // The upper half 0x0007 survives from reset, and 0x0ABC replaces 0xF010.
    EXPECT_EQ(b->scr, 0x00070ABCu);
    b->write32(0xF4, 0x12345678);
    EXPECT_EQ(b->scr, 0x12345678u);
    b->write16(0xF4, 0xCAFE);
    EXPECT_EQ(b->scr, 0xCAFE5678u);
    b->write8(0xF7, 0xFF);
    EXPECT_EQ(b->scr, 0xCAFE5678u) << "byte writes are dropped";
    EXPECT_EQ(b->read32(0xF4), 0u);
    EXPECT_EQ(b->read8(0xF3), 0u);
}

TEST(Mc68307System, ChipSelectsAfterResetAndReprogrammed)
{
    auto b = windowBoard307();
    EXPECT_EQ(b->chipSelect(0x000100, 5), 1u);
    EXPECT_EQ(b->chipSelect(0x002000, 5), 0u);
    // CS0 off, CS1 64 KB at $200000, CS2 16 KB at 0; CS3 keeps its reset block.
    b->write16(kWin307 + 0x40, 0xC000);
    // Bit 0 enables the select. The remaining 0x0400 shifted left by 11 is $200000, and the mask
    // 0x1FE0 shifted the same way is $FF0000, a block of 64 KB.
    b->write16(kWin307 + 0x44, 0x0401);
    b->write16(kWin307 + 0x46, 0x1FE0);
    b->write16(kWin307 + 0x48, 0x0001);
    b->write16(kWin307 + 0x4A, 0x1FF8);
    struct Case {
        uint32_t address, cs;
    };
    // Selects are numbered from 1, with 0 for no match, so CS1 answers as 2. The addresses sit at
    // the last byte of a block and at the first one behind it.
    const Case cases[] = {{0x000100, 3}, {0x003FFF, 3}, {0x004000, 0}, {0x200000, 2},
                          {0x20FFFF, 2}, {0x210000, 0}, {0xA00100, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address);
        EXPECT_EQ(b->chipSelect(c.address, 5), c.cs);
    }
    b->log.clear();
    b->write8(0x200010, 1);
    ASSERT_EQ(b->log.size(), 1u);
    EXPECT_EQ(b->log[0].cs, 2u);
}

TEST(Mc68307Sim, PortsAndTheirHooks)
{
    auto b = windowBoard307();
    b->write16(kWin307 + 0x14, 0x0050);
    EXPECT_TRUE(b->hooks.empty()) << "a word write of $14 calls nothing";
    // The hook gets the changed bits first: the silent word write left 0x50 in the latch, and 0x50
    // ^ 0x5A is 0x0A.
    b->write8(kWin307 + 0x15, 0x5A);
    ASSERT_EQ(b->hooks.size(), 1u);
    EXPECT_EQ(b->hooks[0], (Hook307{'A', 0x000A, 0x005A, 0, 0}));
    b->hooks.clear();
    b->write16(kWin307 + 0x1A, 0x8001);
    ASSERT_EQ(b->hooks.size(), 1u);
    EXPECT_EQ(b->hooks[0], (Hook307{'B', 0x8001, 0x8001, 0, 0}));
    b->hooks.clear();
    b->write8(kWin307 + 0x1B, 0x03);
    EXPECT_TRUE(b->hooks.empty()) << "port B is written through its high byte";

    b->write16(kWin307 + 0x16, 0x0000);
    b->write16(kWin307 + 0x18, 0x00F0);
    b->write16(kWin307 + 0x1A, 0x00A0);
    b->sim.setPortBInput(0x0005);
    EXPECT_EQ(b->read16(kWin307 + 0x1A), 0x00A5);
    b->write16(kWin307 + 0x16, 0x00C0); // two output lines given to their peripheral
    b->sim.setPortBInput(0x0045);
    EXPECT_EQ(b->read16(kWin307 + 0x1A), 0x0065);
    EXPECT_EQ(b->read8(kWin307 + 0x1B), 0xA0) << "byte reads give the latch";
    b->write16(kWin307 + 0x24, 0x1234);
    EXPECT_STREQ(b->sim.message.data(), "PICR programmed with 1234");
}

TEST(Mc68307Sim, NoPeripheralInterruptBeforePivr)
{
    auto b = windowBoard307();
    // Supervisor mode with interrupt mask 0, so level 5 is held back by the SIM alone. With the
    // branch to itself, the PC moves only when an interrupt is taken.
    b->setSr(0x2000);
    b->code({0x60FE}); // BRA *
    b->write16(kWin307 + sim_module::kPicr, 0x5000);
    tmrWrite(*b, 1, timer307::kTrr, 10);
    tmrWrite(*b, 1, timer307::kTmr, 0x0013); // reference interrupt, system clock, run
    b->run(2000);
    EXPECT_EQ(b->pc(), kCode307);
    EXPECT_TRUE(b->timer.reg8(1, timer307::kTer) & 2);
    b->write16(kWin307 + sim_module::kPivr, 0x0040);
    b->run(1);
    EXPECT_EQ(b->pc(), kCode307) << "a word write keys its side effects by its first byte, $26";
    b->write8(kWin307 + 0x27, 0x40);
    b->run(1);
    // Timer 1 adds 0x0A to the 0x40 written to PIVR, and the new mask of 5 is the top digit of
    // PICR.
    EXPECT_EQ(b->pc(), handler307(0x4A));
    EXPECT_EQ(b->m68k_cpu.int_mask, 5u);
}

TEST(Mc68307Sim, InterruptLevelsAndVectors)
{
    struct Case {
        const char* name;
        uint16_t picr;
        uint32_t vector; // 0: nothing taken
    };
    // Each hex digit of PICR is the level of one source, and level 0 keeps it silent. The timers
    // and the MBUS add 0x0A, 0x0B and 0x0D to the PIVR base 0x40; the UART supplies its own vector
    // from uivr.
    const Case cases[] = {
        {"timer 1", 0x3000, 0x4A}, {"timer 2", 0x0300, 0x4B}, {"UART", 0x0030, 0x77},
        {"MBUS", 0x0003, 0x4D},    {"level 0", 0x0000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = windowBoard307();
        b->setSr(0x2000);
        b->code({0x4E71, 0x4E71});
        b->write8(kWin307 + sim_module::kPivr + 1, 0x40);
        b->write16(kWin307 + sim_module::kPicr, c.picr);
        // Every source asks; only the one with a level is taken.
        b->timer.setReg(1, timer307::kTmr, 0x0010);
        b->timer.setReg(2, timer307::kTmr, 0x0010);
        // The event bits go straight into the register image, since a bus write of 1 to them would
        // clear them.
        m68340img::put8(b->timer.timer, timer307::index(0x129), 0x02);
        m68340img::put8(b->timer.timer, timer307::index(0x139), 0x02);
        b->uart.uivr = 0x77;
        b->uart.uisr = 1;
        b->uart.uimr = 1;
        b->mbus.mbcr = 0x40;
        b->mbus.mbsr = 0x02;
        b->execute();
        // One step ends at the handler if the interrupt is taken, otherwise behind the first NOP.
        EXPECT_EQ(b->pc(), c.vector ? handler307(c.vector) : kCode307 + 2);
    }
}

TEST(Mc68307Sim, WindowEdges)
{
    auto b = windowBoard307();
    // The SIM image is 80 bytes, $50, and a long at $4E would end at $52. The copy shows that not
    // even the half that fits is stored.
    const std::array<uint8_t, 80> before = b->sim.sim;
    b->write32(kWin307 + 0x4E, 0xFFFFFFFF);
    EXPECT_EQ(b->sim.sim, before) << "a long write at $4E would run past the image";
    struct Case {
        const char* name;
        uint32_t offset;
        int size;
    };
    const Case cases[] = {{"after the SIM", 0x050, 2}, {"unused", 0x200, 4},
                          {"UART word", 0x106, 2},     {"long over the timers", 0x13E, 4},
                          {"MBUS word", 0x148, 2},     {"top", 0xFFC, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t a = kWin307 + c.offset;
        EXPECT_EQ(c.size == 2 ? b->read16(a) : b->read32(a), 0u);
        if (c.size == 2)
            b->write16(a, 0xFFFF);
        else
            b->write32(a, 0xFFFFFFFF);
    }
    // The window swallows these accesses: reads give 0, writes vanish, and neither is passed on to
    // the board.
    EXPECT_TRUE(b->log.empty());
    EXPECT_EQ(b->timer.readWord(0x13E), 0u);
    // An empty receiver reads what its FIFO holds and stays empty.
    EXPECT_EQ(b->read8(kWin307 + 0x107), 0u);
    EXPECT_EQ(b->uart.usr & 1, 0);
    EXPECT_EQ(b->uart.rxCount, 0);
}

TEST(Mc68307Timer, ReferenceAndRestart)
{
    struct Case {
        const char* name;
        uint16_t tmr;
        uint64_t cycles;
        uint16_t tcn;
        bool event;
    };
    // The high byte of TMR plus 1 is the divisor, so 0x04 gives one count per 5 clocks and 500
    // clocks reach the reference of 100. Bit 3 restarts from 0 there: 995 clocks are 199 counts,
    // which leaves 99. Bit 0 clear stops the counter.
    const Case cases[] = {
        {"reaches the reference", 0x0403, 500, 100, true}, {"not yet", 0x0403, 495, 99, false},
        {"keeps counting", 0x0403, 600, 120, true},        {"restart", 0x040B, 500, 0, true},
        {"restart, later", 0x040B, 995, 99, true},         {"stopped", 0x0402, 500, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = windowBoard307();
        tmrWrite(*b, 2, timer307::kTrr, 100);
        tmrWrite(*b, 2, timer307::kTmr, c.tmr);
        for (uint64_t k = 0; k < c.cycles / 5; ++k)
            b->timer.clock(5);
        EXPECT_EQ(b->timer.reg(2, timer307::kTcn), c.tcn);
        EXPECT_EQ((b->timer.reg8(2, timer307::kTer) & 2) != 0, c.event);
    }
}

TEST(Mc68307Timer, DividedClockCarriesAcrossInstructions)
{
    auto b = windowBoard307();
    tmrWrite(*b, 1, timer307::kTmr, 0x0005); // divide by 1, system clock / 16, run
    // No single call reaches the 16 clocks of a count, so the remainder must be kept between
    // calls: 80 clocks give 5 counts, 81 still 5, and 96 give 6.
    for (int k = 0; k < 8; ++k)
        b->timer.clock(10);
    EXPECT_EQ(b->timer.reg(1, timer307::kTcn), 5u);
    b->timer.clock(1);
    EXPECT_EQ(b->timer.reg(1, timer307::kTcn), 5u);
    b->timer.clock(15);
    EXPECT_EQ(b->timer.reg(1, timer307::kTcn), 6u);
}

TEST(Mc68307Timer, RegisterWrites)
{
    auto b = windowBoard307();
    m68340img::put8(b->timer.timer, timer307::index(0x129), 0x03);
    b->write8(kWin307 + 0x129, 0x02);
    EXPECT_EQ(b->timer.reg8(1, timer307::kTer), 0x01) << "only the reference event is cleared";
    // The low byte of this word lands on $129, where writing a 1 clears the remaining event bit.
    b->write16(kWin307 + 0x128, 0x0001);
    EXPECT_EQ(b->timer.reg8(1, timer307::kTer), 0x00);

    tmrWrite(*b, 1, timer307::kTrr, 50);
    tmrWrite(*b, 1, timer307::kTmr, 0x0003);
    // Moves the counter off 0 while staying below the reference of 50, so that the clear that
    // follows can be seen.
    b->timer.clock(20);
    tmrWrite(*b, 1, timer307::kTcn, 0x1234);
    EXPECT_EQ(b->timer.reg(1, timer307::kTcn), 0u) << "any write clears the counter";
    tmrWrite(*b, 1, timer307::kTmr, 0xFF02); // run clear: the timer is held in reset
    EXPECT_EQ(b->timer.reg(1, timer307::kTmr), 0u);
    EXPECT_EQ(b->timer.reg(1, timer307::kTrr), 0xFFFF);
    // The divisor still follows the written high byte, 0xFF + 1 = 256, although TMR itself reads
    // 0.
    EXPECT_EQ(b->timer.pre[1], 256u);
}

TEST(Mc68307Timer, WatchdogCountsInTimerOneWcn)
{
    auto b = windowBoard307();
    tmrWrite(*b, 1, timer307::kWcn, 0);
    tmrWrite(*b, 1, timer307::kWrr, (3 << 1) | 1); // reference 3, enabled
    // Each call of 4112 clocks moves the count by one, so the reference of 3 is met on the third
    // call and not before.
    for (int k = 0; k < 2; ++k)
        b->timer.clock(16 * 257);
    EXPECT_EQ(b->timer.reg(1, timer307::kWcn), 2u);
    EXPECT_FALSE(b->timer.wdFired);
    EXPECT_EQ(b->timer.reg(2, timer307::kWcn), 0xFFFF) << "timer 2's word is left alone";
    b->timer.clock(16 * 257);
    EXPECT_EQ(b->timer.reg(1, timer307::kWcn), 3u);
    EXPECT_TRUE(b->timer.wdFired);
    tmrWrite(*b, 1, timer307::kWrr, 0);
    // Writing WRR puts the count back to 0xFFFF, whatever it had reached.
    EXPECT_EQ(b->timer.reg(1, timer307::kWcn), 0xFFFF);
}

TEST(Mc68307Uart, TransmitterPacesCharacters)
{
    auto b = windowBoard307();
    b->code({0x60FE});
    b->write8(kWin307 + 0x107, 0x41);
    b->run(200);
    EXPECT_TRUE(b->hooks.empty()) << "written while the transmitter is off: lost";
    b->write8(kWin307 + 0x105, 0x04); // transmitter on
    EXPECT_TRUE(b->uart.usr & 0x04);
    b->write8(kWin307 + 0x107, 0x42);
    // The check comes before each step, so the character must appear on exactly the 17th
    // instruction. Calling execute() directly leaves b->cycles alone, so the pace is measured in
    // instructions here.
    for (int k = 1; k <= 17; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(b->hooks.empty());
        b->execute();
    }
    ASSERT_EQ(b->hooks.size(), 1u);
    EXPECT_EQ(b->hooks[0].a, 0x42u);
    EXPECT_TRUE(b->uart.usr & 0x08) << "TxEMT";

    // A character written while the one before is still being sent does not replace it.
    b->hooks.clear();
    b->write8(kWin307 + 0x107, 0x43);
    b->execute();
    b->write8(kWin307 + 0x107, 0x44);
    // Two characters at 17 instructions each need about 34, so 40 steps let both out.
    for (int k = 0; k < 40; ++k)
        b->execute();
    ASSERT_EQ(b->hooks.size(), 2u);
    EXPECT_EQ(b->hooks[0].a, 0x43u);
    EXPECT_EQ(b->hooks[1].a, 0x44u);
    // Entry 0 is 0x42, so the character lost while the transmitter was off was not logged either.
    EXPECT_EQ(b->uart.txLog[0], 0x42);
    EXPECT_EQ(b->uart.txLog[2], 0x44);

    // Mode registers: the pointer moves to UMR2 after the first access; command 1 resets it.
    b->write8(kWin307 + 0x105, 0x10);
    b->write8(kWin307 + 0x101, 0x13);
    b->write8(kWin307 + 0x101, 0x07);
    EXPECT_EQ(b->uart.umr1, 0x13);
    EXPECT_EQ(b->uart.umr2, 0x07);
}

TEST(Mc68307Mbus, WriteTransfer)
{
    auto b = windowBoard307();
    b->code({0x60FE});
    b->write8(kWin307 + 0x145, 0xB0); // enable, master, transmit
    b->write8(kWin307 + 0x149, 0xA0); // address byte, write
    EXPECT_EQ(b->mbus.mbsr & 0x21, 0x21);
    b->run(5000);
    // State 3 follows a write address and state 4 a read address, as ReadTransfer shows. No hook
    // is called for the address byte, which is why only two are expected at the end.
    EXPECT_EQ(b->mbus.z20state, 3);
    EXPECT_TRUE(b->mbus.mbsr & 0x80);
    b->write8(kWin307 + 0x149, 0x11);
    const uint64_t first = b->cycles;
    b->run(5000);
    b->write8(kWin307 + 0x149, 0x22);
    b->run(5000);
    b->write8(kWin307 + 0x145, 0x80); // stop
    ASSERT_EQ(b->hooks.size(), 2u);
    EXPECT_EQ(b->hooks[0].kind, 'W');
    EXPECT_EQ(b->hooks[0].a, 0xA0u);
    // The index starts at the address byte, 0xA0, and goes up by one with each data byte.
    EXPECT_EQ(b->hooks[0].b, 0xA0u);
    EXPECT_EQ(b->hooks[0].c, 0x11u);
    EXPECT_EQ(b->hooks[1].b, 0xA1u);
    EXPECT_EQ(b->hooks[1].c, 0x22u);
    // The hook runs inside execute(), before run() adds that instruction's cycles, so its stamp
    // can be one 10-cycle branch short of 5000.
    EXPECT_GE(b->hooks[0].cycle - first, 4990u);
    EXPECT_NEAR(static_cast<double>(b->hooks[1].cycle - b->hooks[0].cycle), 5000.0, 12.0);
    EXPECT_EQ(b->mbus.z20state, 0);
    EXPECT_EQ(b->mbus.mbsr & 0x20, 0) << "bus released";
}

TEST(Mc68307Mbus, ReadTransfer)
{
    auto b = windowBoard307();
    b->code({0x60FE});
    b->mbusData = {0x5A, 0xC3, 0x0F};
    b->write8(kWin307 + 0x145, 0xB0);
    b->write8(kWin307 + 0x149, 0xA1); // address byte, read
    b->run(5000);
    EXPECT_EQ(b->mbus.z20state, 4);
    // Drops the transmit bit 0x10 and keeps enable and master, which turns the transfer round
    // without a stop.
    b->write8(kWin307 + 0x145, 0xA0); // receive
    b->read8(kWin307 + 0x149);        // dummy read starts the first byte
    std::vector<uint8_t> got;
    for (int k = 0; k < 3; ++k) {
        // Each read returns the byte just received and starts the next one, so the transfer needs
        // its full time before the next read.
        b->run(5000);
        got.push_back(b->read8(kWin307 + 0x149));
    }
    EXPECT_EQ(got, (std::vector<uint8_t>{0x5A, 0xC3, 0x0F}));
    ASSERT_GE(b->hooks.size(), 3u);
    // The hook gets the device with the read bit removed, 0xA0 for 0xA1. Its own cycle is copied
    // into the expected value, so the time is not compared.
    EXPECT_EQ(b->hooks[0], (Hook307{'R', 0xA0, 0xA0, 0x5A, b->hooks[0].cycle}));
    EXPECT_EQ(b->hooks[2].b, 0xA2u);
    // Interrupt and arbitration-lost bits clear by writing zeros.
    b->write8(kWin307 + 0x147, 0x00);
    EXPECT_EQ(b->mbus.mbsr & 0x12, 0);
}
