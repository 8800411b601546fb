// The 68340 processor: chip-select decode from reset, the module base register and its access
// mask, the window's edges, the CPU32 opcode table and the order of module interrupts.
#include "cpu/tests/m68340_board.h"

#include <gtest/gtest.h>

using namespace m68340test;

namespace {

// The tests put the module window here by loading kWin | 1 into the MBAR: the low bit makes it
// valid and mbar then reads back as kWin alone.
constexpr uint32_t kWin = 0x00FFF000;

// Window offsets of some registers.
constexpr uint32_t kCsMask = 0x40, kCsBase = 0x44;

// Each chip select has a mask and a base register, and the pairs lie 8 bytes apart, so n = 3 gives
// 0x58 and 0x5C. The writes go through the window, so the MBAR must be loaded first. The mask goes
// in before the base because the base's low bit makes the select valid.
void programChipSelect(Board340& b, int n, uint32_t base, uint32_t mask)
{
    b.write32(kWin + kCsMask + 8 * n, mask);
    b.write32(kWin + kCsBase + 8 * n, base);
}

} // namespace

TEST(Mc68340Core, BootsThroughChipSelectZeroBeforeItIsValid)
{
    // makeBoard340() would clear the log after its own reset. This board is built by hand so that
    // the two vector reads of the reset stay in it.
    Board340 b;
    b.put32(0, kStack340);
    b.put32(4, kCode340);
    b.code({0x4E71, 0x1039, 0x00AB, 0xCDEF}); // NOP; MOVE.B $ABCDEF,D0
    b.reset();
    ASSERT_GE(b.log.size(), 2u);
    EXPECT_EQ(b.log[0].address, 0u);
    // The reported number is the chip select plus one, so 1 stands for chip select 0 and 0 means
    // that none decoded the address.
    EXPECT_EQ(b.log[0].cs, 1u);
    EXPECT_EQ(b.log[0].fc, 5u);
    EXPECT_EQ(b.log[1].address, 4u);
    EXPECT_EQ(b.log[1].cs, 1u);
    EXPECT_EQ(b.m68k_cpu.ar[7], kStack340);
    EXPECT_EQ(b.pc(), kCode340);
    EXPECT_EQ(b.m68k_cpu.mode, mc68000::kModelCpu32);
    b.log.clear();
    b.execute();
    b.execute();
    for (const auto& a : b.log) {
        SCOPED_TRACE(a.address);
        EXPECT_EQ(a.cs, 1u);
    }
    const auto reads = b.accesses('R');
    // The two address words after the MOVE.B opcode must not count as data, so only the operand at
    // $ABCDEF is left here.
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].address, 0x00ABCDEFu);
    EXPECT_EQ(reads[0].fc, 5u);
}

TEST(Mc68340Core, MbarLoadsOnlyThroughCpuSpace)
{
    auto b = makeBoard340();
    loadMbar(*b, kWin | 1, 6);
    EXPECT_FALSE(b->mbar_valid);
    // get32 looks into the board's RAM without a bus cycle. With DFC 6 the MOVES.L is a plain
    // write that lands there and leaves the MBAR alone.
    EXPECT_EQ(b->get32(mc68340::kMbarAddress), kWin | 1) << "an ordinary bus write";

    b->log.clear();
    loadMbar(*b, kWin | 1, 7);
    EXPECT_TRUE(b->accesses('W').empty());
    EXPECT_TRUE(b->mbar_valid);
    EXPECT_EQ(b->mbar, kWin);
    EXPECT_EQ(b->amask, 0u);
    // The MBAR cannot be read back: $3FF00 is an ordinary bus address.
    b->log.clear();
    b->read32(mc68340::kMbarAddress);
    EXPECT_EQ(b->accesses('R').size(), 1u);
}

// A function code masked in the MBAR passes by the window and reaches the board's RAM. Each case
// writes a register as supervisor, reads the address as user, then reads it as supervisor again.
TEST(Mc68340Core, AccessMaskKeepsFunctionCodesOffTheWindow)
{
    struct Case {
        const char* name;
        uint32_t mbarValue;
        uint32_t amask;
        bool userReachesBoard;
    };
    // Bit n of amask stands for function code n. MBAR bit 2 gives 0x2, which is 1 << 1 for user
    // data. MBAR bit 9 covers codes 8 to 15 at once, hence 0xFF00, and leaves user data inside the
    // window.
    const Case cases[] = {
        {"no mask", kWin | 1, 0, false},
        {"user data masked", kWin | 1 | 0x4, 0x2, true},
        {"bit 9 masks 8-15", kWin | 1 | 0x200, 0xFF00, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = makeBoard340();
        loadMbar(*b, c.mbarValue);
        EXPECT_EQ(b->amask, c.amask);
        b->write8(kWin + 0x13, 0x5A); // DDRA, supervisor
        EXPECT_EQ(b->sim40.reg8(0x13), 0x5A);
        b->log.clear();
        // In user mode the data read carries function code 1 in place of 5.
        b->setSupervisorMaster(0, 0);
        b->read8(kWin + 0x13);
        EXPECT_EQ(b->accesses('R').size(), c.userReachesBoard ? 1u : 0u);
        // Masking user data must not cost the supervisor its access: the register still answers
        // and nothing is logged.
        b->setSupervisorMaster(1, 0);
        b->log.clear();
        EXPECT_EQ(b->read8(kWin + 0x13), 0x5A);
        EXPECT_TRUE(b->accesses('R').empty());
    }
}

TEST(Mc68340Core, ChipSelectDecode)
{
    auto b = makeBoard340();
    loadMbar(*b, kWin | 1);
    EXPECT_EQ(b->chipSelect(0x00123456, 5), 1u) << "before chip select 0 is valid";
    programChipSelect(*b, 1, 0x00200000, 0x000FFFF0);        // not valid
    programChipSelect(*b, 2, 0x00300001, 0x000FFFF0);        // 1 MB at $300000, any FC
    // Base bits 4-7 hold the function code to match and the same mask bits say which of them to
    // ignore. Here the code is 5 and the mask has zeros there, so only 5 matches. The 0xFF00
    // ignores address bits 8-15, which makes 64 KB. The 0x000FFFF0 of the other selects ignores
    // bits 8-19 and the whole function code.
    programChipSelect(*b, 3, 0x00400001 | 0x50, 0x0000FF00); // 64 KB at $400000, supervisor data only
    // Once chip select 0 is valid it stops answering for every address, so $100000 now decodes to
    // 0.
    programChipSelect(*b, 0, 0x00000001, 0x000FFFF0);        // 1 MB boot ROM
    struct Case {
        uint32_t address, fc, cs;
    };
    // $200010 lies in the range of select 1, which is not valid. $1000000 must not wrap to 0,
    // where it would hit chip select 0.
    const Case cases[] = {
        {0x00000000, 6, 1}, {0x000FFFFF, 5, 1}, {0x00100000, 5, 0}, {0x00200010, 5, 0},
        {0x00300000, 5, 3}, {0x003FFFFF, 1, 3}, {0x00400000, 5, 4}, {0x0040FFFF, 5, 4},
        {0x00400000, 1, 0}, {0x00410000, 5, 0}, {0x01000000, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << " fc " << c.fc);
        EXPECT_EQ(b->chipSelect(c.address, c.fc), c.cs);
    }
    b->log.clear();
    b->write16(0x00300000, 0x1234);
    ASSERT_EQ(b->log.size(), 1u);
    EXPECT_EQ(b->log[0].cs, 3u);
    EXPECT_EQ(b->log[0].fc, 5u);
}

TEST(Mc68340Core, WindowEdgesReadZeroAndNeverRunPastAModule)
{
    auto b = makeBoard340();
    loadMbar(*b, kWin | 1);
    // A waiting byte makes stray serial accesses visible, since a real read of the receive buffer
    // at 0x713 would take it out.
    b->serial.receiveA(0x41);
    struct Case {
        const char* name;
        uint32_t offset;
        int size;
    };
    // The long at 0x05E covers 0x5E to 0x61 and so crosses the SIM40's end at 0x60. The whole
    // access reads zero, not just the half beyond the module.
    const Case cases[] = {
        {"between modules", 0x100, 4},         {"after the SIM40", 0x060, 1},
        {"long over the SIM40 end", 0x05E, 4}, {"serial word", 0x712, 2},
        {"long over the DMA end", 0x7BE, 4},   {"top of the window", 0xFFE, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t a = kWin + c.offset;
        const uint32_t v = c.size == 1 ? b->read8(a) : c.size == 2 ? b->read16(a) : b->read32(a);
        EXPECT_EQ(v, 0u);
        // All ones are written back at the same size, so a write that leaked into a module would
        // leave set bits behind.
        if (c.size == 1)
            b->write8(a, 0xFF);
        else if (c.size == 2)
            b->write16(a, 0xFFFF);
        else
            b->write32(a, 0xFFFFFFFF);
    }
    EXPECT_TRUE(b->log.empty()) << "no window access reaches the board";
    // 0x5E is the low half of chip select 3's base register at 0x5C. Had the long been accepted in
    // part, it would hold 0xFFFF.
    EXPECT_EQ(b->sim40.reg16(0x5E), 0u);
    EXPECT_EQ(b->dma.reg16(0, dma_module::kBtc + 2), 0u);
    EXPECT_EQ(b->serial.fifo_countA, 1) << "the serial word write changed nothing";
    // The peek has to come before the read, because the read empties the FIFO.
    EXPECT_EQ(b->peek8(kWin + 0x713), 0x41);
    EXPECT_EQ(b->serial.fifo_countA, 1) << "peeking pops no FIFO";
    EXPECT_EQ(b->read8(kWin + 0x713), 0x41);
    EXPECT_EQ(b->serial.fifo_countA, 0);
}

// The low 12 bits of the extension word name the control register: 0x002 is refused with vector 4
// and 0x801 is accepted.
TEST(Mc68340Core, MovecAllowsOnlyCpu32ControlRegisters)
{
    auto b = makeBoard340();
    b->code({0x4E7A, 0x0002}); // MOVEC CACR,D0
    b->execute();
    EXPECT_EQ(b->pc(), handler340(4));
    // The exception frame starts with the status register word, so the stacked PC is found 2 bytes
    // above the stack pointer.
    EXPECT_EQ(b->get32(b->a(7) + 2), kCode340) << "stacked at the instruction";
    const auto reads = b->accesses('R');
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads[0].address, kCode340 + 2) << "the extension word is looked at as data";
    EXPECT_TRUE(b->accesses('P').empty()) << "nothing fetched past the opcode";

    b = makeBoard340();
    b->m68k_cpu.vbr = 0;
    b->d(0) = 0;
    b->code({0x4E7A, 0x0801}); // MOVEC VBR,D0
    b->execute();
    EXPECT_EQ(b->pc(), kCode340 + 4);

    // The opcode and the refused register are the same as in the first part, yet the result is
    // vector 8 and not 4: privilege is checked before the register number.
    b = makeBoard340();
    b->setSupervisorMaster(0, 0);
    b->a(7) = 0x8000;
    b->code({0x4E7A, 0x0002});
    b->execute();
    EXPECT_EQ(b->pc(), handler340(8)) << "user mode: privilege violation";
}

TEST(Mc68340Core, PatchedOpcodeTable)
{
    auto b = makeBoard340();
    struct Case {
        const char* name;
        uint16_t op;
        m68k_handler expected;
    };
    const Case cases[] = {
        {"BFTST", 0xE8C0, &m68kIllegal},
        {"CAS.W", 0x0CD0, &m68kIllegal},
        {"CAS2.L", 0x0EFC, &m68kIllegal},
        {"CALLM", 0x06D0, &m68kIllegal},
        {"PACK", 0x8148, &m68kIllegal},
        {"UNPK", 0x8188, &m68kIllegal},
        {"cpGEN", 0xF200, &m68kLine1111},
        {"PMOVE", 0xF010, &m68kLine1111},
        {"LPSTOP", 0xF800, &mc68340::lpstopTbl},
        {"TBLU", 0xF83F, &mc68340::lpstopTbl},
        {"F840", 0xF840, &m68kLine1111},
        {"MOVEC Rc", 0x4E7A, &mc68340::movecRead},
        {"MOVEC Rn", 0x4E7B, &mc68340::movecWrite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(b->opcode_table[c.op], c.expected);
    }
    // The rest of the table is the shared one.
    EXPECT_EQ(b->opcode_table[0x4E71], m68kSharedOpcodeTable()[0x4E71]);
    // CMPI.L at 0x0C80 sits just below the CAS.W encodings from 0x0CC0 on, so a patch that ignored
    // the size bits would overwrite it.
    EXPECT_EQ(b->opcode_table[0x0C80], m68kSharedOpcodeTable()[0x0C80]) << "CMPI.L is not CAS";
}

TEST(Mc68340Core, EveryOpcodeRunsOnThePatchedTable)
{
    auto b = makeBoard340();
    // The log would otherwise grow through the whole loop.
    b->logging = false;
    loadMbar(*b, kWin | 1);
    for (uint32_t op = 0; op < 0x10000; ++op) {
        // An earlier STOP would keep the processor from running the next opcode.
        b->m68k_cpu.stopped = 0;
        // Back to supervisor mode, with the interrupt mask at 7.
        b->setSr(0x2700);
        b->a(7) = kStack340;
        // Stops at 6 because A7 was just set as the stack pointer. The address registers get
        // 0x2000 to 0x2600, clear of the code and the vectors. The product wraps at 32 bits and
        // gives each opcode different but repeatable data.
        for (int i = 0; i < 7; ++i) {
            b->a(i) = 0x2000 + 0x100 * static_cast<uint32_t>(i);
            b->d(i) = op * 0x9E3779B9u + static_cast<uint32_t>(i);
        }
        // The vectors are rewritten at address 0, so the PC checks hold only with a zero VBR.
        b->m68k_cpu.vbr = 0;
        // Extension words point at scratch RAM, and whatever an opcode wrote over the vectors is
        // put back.
        b->code({static_cast<uint16_t>(op), 0x3000, 0x3000, 0x3000, 0x3000});
        for (uint32_t v = 2; v < 64; ++v)
            b->put32(v * 4, handler340(v));
        b->setPc(kCode340);
        b->execute();
        // The expected trap comes from the table itself, so this check follows whatever the table
        // assigns.
        const auto h = b->opcode_table[op];
        if (h == &m68kIllegal)
            ASSERT_EQ(b->pc(), handler340(4)) << std::hex << op;
        else if (h == &m68kLine1111)
            ASSERT_EQ(b->pc(), handler340(11)) << std::hex << op;
    }
    EXPECT_TRUE(b->mbar_valid);
}

// The RESET instruction clears working registers of the timer, serial and DMA modules but keeps
// each MCR, the SIM40 registers and the MBAR.
TEST(Mc68340Core, ResetInstructionKeepsModuleConfiguration)
{
    auto b = makeBoard340();
    loadMbar(*b, kWin | 1);
    b->write16(kWin + 0x600, 0x1234); // timer 1 MCR
    b->write16(kWin + 0x606, 0x8205); // timer 1 CR
    b->write8(kWin + 0x700, 0x12);    // serial MCR high
    b->write16(kWin + 0x780, 0x5678); // DMA channel 1 MCR
    b->write16(kWin + 0x22, 0x0540);  // PICR
    b->sim40.interrupt = true;
    b->code({0x4E70}); // RESET
    b->execute();
    EXPECT_EQ(b->read16(kWin + 0x600), 0x1234);
    EXPECT_EQ(b->read16(kWin + 0x606), 0u);
    EXPECT_EQ(b->timer.reg(1, timer_module::kSr), 0x00FF);
    // The byte write went to the high half of the MCR, so 0x12 shows up as 0x1200.
    EXPECT_EQ(b->serial.mcr, 0x1200);
    EXPECT_EQ(b->read16(kWin + 0x780), 0x5678);
    EXPECT_EQ(b->read16(kWin + 0x784), 0x000F);
    EXPECT_EQ(b->read8(kWin + 0x07), 0x02) << "reset status";
    EXPECT_EQ(b->read16(kWin + 0x22), 0x0540) << "SIM40 registers stay";
    // The pending PIT request is dropped although the PICR that configures it stays.
    EXPECT_FALSE(b->sim40.interrupt);
    EXPECT_TRUE(b->mbar_valid);
}

TEST(Mc68340Core, ModuleInterruptsInOrder)
{
    enum Source { kTimer0 = 1, kTimer1 = 2, kPit = 4, kDma0 = 8, kDma1 = 16, kSerial = 32 };
    struct Case {
        const char* name;
        int sources;
        uint32_t vector;
    };
    // All sources ask at level 4, so only the fixed order decides. Each row leaves out the winner
    // of the row before, and the vector tells which source was taken.
    const Case cases[] = {
        {"timer 0 first", kTimer0 | kTimer1 | kPit | kDma0 | kDma1 | kSerial, 0x40},
        {"then timer 1", kTimer1 | kPit | kDma0 | kDma1 | kSerial, 0x41},
        {"then the PIT", kPit | kDma0 | kDma1 | kSerial, 0x42},
        {"then DMA 0", kDma0 | kDma1 | kSerial, 0x43},
        {"then DMA 1", kDma1 | kSerial, 0x44},
        {"serial last", kSerial, 0x45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = makeBoard340();
        // Supervisor mode with mask 0, so that level 4 gets through.
        b->setSr(0x2000);
        if (c.sources & kTimer0) {
            // The high byte is the level and the low byte the vector: 0x0440 is level 4, vector
            // 0x40. The MBAR is not loaded in this test, so the modules are set directly and not
            // through the window.
            b->timer.setReg(0, timer_module::kIr, 0x0440);
            b->timer.setReg(0, timer_module::kSr, 0x8000);
        }
        if (c.sources & kTimer1) {
            b->timer.setReg(1, timer_module::kIr, 0x0441);
            b->timer.setReg(1, timer_module::kSr, 0x8000);
        }
        if (c.sources & kPit) {
            // The SIM40 image is stored backwards, offset n at index 95 - n. The PICR at offset
            // 0x22 is therefore reached at index 61.
            m68340img::put16(b->sim40.sim40, 95 - 0x22, 0x0442);
            b->sim40.interrupt = true;
        }
        for (int ch = 0; ch < 2; ++ch) {
            if (c.sources & (ch == 0 ? kDma0 : kDma1)) {
                b->dma.setReg16(ch, dma_module::kIntr, 0x0443 + ch);
                b->dma.setReg16(ch, dma_module::kCcr, 0x4000);
                b->dma.setReg8(ch, dma_module::kCsr, 0xC0);
            }
        }
        if (c.sources & kSerial) {
            b->serial.ilr = 4;
            b->serial.ivr = 0x45;
            b->serial.isr = 0x02;
            b->serial.ier = 0x02;
        }
        b->code({0x4E71});
        // One call runs the NOP and enters the interrupt, which leaves the PC on the handler's RTE
        // before it executes.
        b->execute();
        EXPECT_EQ(b->pc(), handler340(c.vector));
        EXPECT_EQ(b->m68k_cpu.int_mask, 4u);
        // Taking the PIT interrupt clears its flag. In the first two rows a timer wins and the
        // flag stays set; in the rows after 0x42 it was never raised.
        EXPECT_EQ(b->sim40.interrupt, (c.sources & kPit) != 0 && c.vector != 0x42)
            << "a refused PIT request stays pending";
    }
}

// Text that is not wholly a number gives the default, while a number out of range gives the nearer
// limit, even one with too many digits for an integer. A leading blank already counts as bad text.
TEST(Mc68340Core, SwitchNumbersAreParsedStrictlyAndClamped)
{
    struct Case {
        const char* text;
        int expected;
    };
    // PLUTO5_SERPACE's range: 1-255, default 100.
    const Case cases[] = {
        {"42", 42}, {"+7", 7},      {"0", 1},     {"-5", 1},     {"300", 255}, {"99999999999999999999", 255},
        {"", 100},  {"12abc", 100}, {" 12", 100}, {"0x20", 100}, {"1e3", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(m68340ParseSwitchNumber(c.text, 100, 1, 255), c.expected);
    }
    EXPECT_EQ(m68340ParseSwitchNumber(nullptr, 100, 1, 255), 100);
}
