/*
 * Checks the Z180 core's on-chip peripherals: address map, register masks, timer, serial channels,
 * DMA and reset values. Tests reach the registers through writeInternal and readInternal, or by
 * running a short program, then look for the effect in the board's memory, its port log or the
 * core's own fields. Time moves through run, whose returned cycles the tests add up, or through
 * clockPrt for single cycles. Reading some registers changes state, so the order of readInternal
 * calls matters; io[] shows the stored byte without that.
 */
#include "cpu/tests/z180_testboard.h"

#include <gtest/gtest.h>

namespace {

// OUT0 (reg),A with A loaded first: 3E v ED 39 reg.
std::vector<uint8_t> out0(uint8_t reg, uint8_t v)
{
    return {0x3E, v, 0xED, 0x39, reg};
}

TEST(Z180Mmu, Mapping)
{
    struct Case {
        const char* name;
        uint8_t cbar, bbr, cbr;
        uint16_t logical;
        uint32_t physical;
    };
    const Case cases[] = {
        {"common 0", 0x84, 0x10, 0x20, 0x3FFF, 0x03FFF},
        {"bank", 0x84, 0x10, 0x20, 0x4000, 0x14000},
        {"common 1", 0x84, 0x10, 0x20, 0x8123, 0x28123},
        {"all common 1", 0x00, 0x00, 0xF0, 0x1234, 0xF1234},
        {"wraps at 1 MB", 0x00, 0x00, 0xFF, 0xF000, 0x0E000},
        {"reset identity", 0xF0, 0x00, 0x00, 0xABCD, 0x0ABCD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Z180TestBoard b;
        // CBAR holds the first page of common area 1 in its high nibble and of the bank area in
        // its low one. With 0x84, page 3 stays put, page 4 gets BBR (0x04 + 0x10 = 0x14) and page
        // 8 gets CBR (0x08 + 0x20 = 0x28). The sum keeps eight bits: 0x0F + 0xFF = 0x10E becomes
        // 0x0E.
        b.writeInternal(Z20Z180::CBAR, c.cbar);
        b.writeInternal(Z20Z180::BBR, c.bbr);
        b.writeInternal(Z20Z180::CBR, c.cbr);
        EXPECT_EQ(b.mmu[c.logical >> 12] | (c.logical & 0xFFF), c.physical);
    }
}

TEST(Z180Mmu, InstructionsGoThroughTheMap)
{
    // LD A,(0x8005) with common area 1 at physical 0x28000.
    Z180TestBoard b({0x3A, 0x05, 0x80});
    b.writeInternal(Z20Z180::CBAR, 0x84);
    b.writeInternal(Z20Z180::CBR, 0x20);
    // The mapped and the unmapped address hold different bytes, so a load of 0x11 would show that
    // the operand skipped the map.
    b.mem[0x28005] = 0x5C;
    b.mem[0x08005] = 0x11;
    b.run();
    EXPECT_EQ(b.a(), 0x5C);
}

TEST(Z180Io, RelocatedBlock)
{
    Z180TestBoard b({0xED, 0x38, 0x74, 0xED, 0x38, 0x34});
    // ICR 0x40 moves the block to 0x40-0x7F: port 0x74 now reaches register 0x34, and port 0x34
    // falls outside.
    b.writeInternal(Z20Z180::ICR, 0x40);
    b.run();
    EXPECT_EQ(b.a(), 0x01); // ITC
    b.run();
    EXPECT_EQ(b.a(), 0x34 ^ 0xA5); // the board's port now
    // The board sees both reads, the internal one included; its answer for 0x74 gives way to the
    // register's value.
    ASSERT_EQ(b.ports.size(), 2u);
    EXPECT_EQ(b.ports[0].port, 0x0074);
}

TEST(Z180Io, ReadMasksAndWriteMasks)
{
    struct Case {
        uint8_t reg, write, read;
    };
    const Case cases[] = {
        {0x0A, 0xFF, 0x6F}, // CNTR: bit 7 kept (0), bit 4 reads 0
        {0x1E, 0xFF, 0x80}, // CMR
        {0x22, 0xFF, 0x0F}, // SAR0B
        {0x31, 0xFF, 0x3E}, // DMODE
        {0x33, 0xFF, 0xE0}, // IL
        {0x34, 0xFF, 0x87}, // ITC: bits 6-3 kept from reset
        {0x36, 0xFF, 0xC3}, // RCR
        {0x12, 0xFF, 0xFD}, // ASEXT0 keeps bit 1
        {0x18, 0x5A, 0x5A}, // FRC: storage
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reg);
        // Bits a write can't change show their reset value, so each row needs a fresh board.
        Z180TestBoard b;
        b.writeInternal(c.reg, c.write);
        EXPECT_EQ(b.readInternal(c.reg), c.read);
    }
}

TEST(Z180Prt, PeriodAndInterrupt)
{
    Z180TestBoard b;
    std::vector<uint8_t> prog;
    for (auto v : out0(0x0E, 9)) // RLDR0L
        prog.push_back(v);
    for (auto v : out0(0x0F, 0))
        prog.push_back(v);
    for (auto v : out0(Z20Z180::TCR, 0x01)) // start timer 0, no interrupt yet
        prog.push_back(v);
    for (size_t n = 0; n < prog.size(); ++n)
        b.mem[n] = prog[n];
    // NOPs after it.
    b.run(), b.run(), b.run(), b.run(), b.run(), b.run();
    // With the counter at 0, the next prescaler tick raises the flag. It is at most 20 cycles off,
    // plus 3 for the NOP that crosses it.
    EXPECT_EQ(b.tmdr[0], 0u);
    int cycles = 0;
    while (!b.tif[0] && cycles < 40)
        cycles += b.run();
    EXPECT_LE(cycles, 20 + 3);
    // Reading TCR twice clears the flag; it comes back every 200 cycles.
    b.readInternal(Z20Z180::TCR);
    EXPECT_EQ(b.tif[0], 1);
    b.readInternal(Z20Z180::TCR);
    EXPECT_EQ(b.tif[0], 0);
    // Cycle by cycle from here: the flag comes back every 200 cycles.
    auto cyclesToFlag = [&b] {
        int n = 0;
        while (!b.tif[0] && n < 1000) {
            b.clockPrt(1);
            ++n;
        }
        b.readInternal(Z20Z180::TCR);
        b.readInternal(Z20Z180::TCR);
        return n;
    };
    // This call starts partway through a period, so its count is dropped. It clears the flag right
    // where it rose, since the two TCR reads take no timer cycles, and the next two calls measure
    // whole periods: (9 + 1) * 20 = 200.
    cyclesToFlag();
    int first = cyclesToFlag();
    int second = cyclesToFlag();
    EXPECT_EQ(first, 200);
    EXPECT_EQ(second, 200);
}

TEST(Z180Prt, InterruptVector)
{
    Z180TestBoard b;
    b.i = 0x30;
    // The vector address is I (0x30) as high byte and IL (0x40) plus 4 for timer 0 as low byte, so
    // the handler address comes from 0x3044, low byte first.
    b.writeInternal(Z20Z180::IL, 0x40);
    b.writeInternal(0x0E, 9);
    b.writeInternal(0x0F, 0);
    b.writeInternal(Z20Z180::TCR, 0x11);
    b.mem[0x3044] = 0x00;
    b.mem[0x3045] = 0x50;
    b.iff1 = b.iff2 = 1;
    b.sp = 0x8000;
    // The step limit turns a lost interrupt into a failed check instead of a hang.
    for (int n = 0; n < 20 && b.pc < 0x5000; ++n)
        b.run();
    EXPECT_GE(b.pc, 0x5000u);
    EXPECT_EQ(b.irqCount[5], 1u);
}

TEST(Z180Prt, LatchedHighByte)
{
    Z180TestBoard b;
    b.writeInternal(Z20Z180::TCR, 0x01);
    // Two byte reads of a moving counter must give one value. The low byte is read at 0x1200, then
    // the counter drops to 0x11FF; without the latch the pair would read 0x1100. The latch serves
    // one high read, and the next one is live.
    b.tmdr[0] = 0x1200;
    EXPECT_EQ(b.readInternal(0x0C), 0x00);
    b.tmdr[0] = 0x11FF;
    EXPECT_EQ(b.readInternal(0x0D), 0x12); // the byte latched with the low read
    EXPECT_EQ(b.readInternal(0x0D), 0x11);
}

TEST(Z180Asci, Transmit)
{
    Z180TestBoard b;
    std::vector<std::pair<int, uint8_t>> sent;
    int clock = 0;
    // The callback fires inside run, before that call's cycles are added, so it records the clock
    // as it stood when the call began.
    b.asci[0].onTransmit = [&](uint8_t v) { sent.push_back({clock, v}); };
    // Before CNTLA/CNTLB are ever written the character time is 0: never delivered.
    b.asci[0].cntla = 0x30; // TE set without a register write
    b.writeInternal(0x06, 0x41);
    EXPECT_EQ(b.asci[0].txPending, 1);
    for (int n = 0; n < 10; ++n)
        clock += b.run();
    EXPECT_TRUE(sent.empty());

    Z180TestBoard t;
    t.asci[0].onTransmit = [&](uint8_t v) { sent.push_back({clock, v}); };
    t.writeInternal(0x06, 0x55); // TE clear: ignored
    EXPECT_EQ(t.asci[0].txPending, 0);
    t.writeInternal(0x02, 0x00);        // divisor 160
    t.writeInternal(0x00, 0x20 | 0x04); // TE, 8 data bits, no parity, one stop bit
    EXPECT_EQ(t.asci[0].charTime, 1440);
    t.writeInternal(0x06, 0x5A);
    EXPECT_EQ(t.readInternal(0x04) & Z20Z180::TDRE, 0);
    clock = 0;
    clock += t.run();
    // One step takes the byte out of the data register, so TDRE is set again long before the
    // character is out.
    EXPECT_NE(t.readInternal(0x04) & Z20Z180::TDRE, 0);
    while (sent.empty() && clock < 3000)
        clock += t.run();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second, 0x5A);
    EXPECT_GE(sent[0].first, 1440);
    EXPECT_LT(sent[0].first, 1440 + 3 + 3);
}

TEST(Z180Asci, OverrunLosesTheSecondByte)
{
    Z180TestBoard b;
    auto& ch = b.asci[1];
    ch.charTime = 100;
    ch.rsr = 0x31;
    // Setting rsr and rxTimer by hand stands for a character arriving: run counts the timer down
    // and hands the byte over when it runs out.
    ch.rxTimer = ch.charTime;
    while (ch.rxTimer > 0)
        b.run();
    // 0x31 is still unread, so this byte finds the data register full: the flag goes up and the
    // older byte stays.
    ch.rsr = 0x32;
    ch.rxTimer = ch.charTime;
    while (ch.rxTimer > 0)
        b.run();
    EXPECT_NE(b.readInternal(0x05) & Z20Z180::OVRN, 0);
    EXPECT_EQ(b.readInternal(0x09), 0x31);
    b.readInternal(0x01); // CNTLA1 with EFR clear
    EXPECT_EQ(b.readInternal(0x05) & Z20Z180::OVRN, 0);
}

TEST(Z180Dma, FourByteCycleStealTransfer)
{
    Z180TestBoard b;
    for (int n = 0; n < 4; ++n)
        b.mem[0x12340 + n] = static_cast<uint8_t>(0xA0 + n);
    // Source 0x12340 and destination 0x05000 are spread over three registers each, low byte first.
    b.writeInternal(Z20Z180::SAR0L, 0x40);
    b.writeInternal(Z20Z180::SAR0L + 1, 0x23);
    b.writeInternal(Z20Z180::SAR0L + 2, 0x01);
    b.writeInternal(Z20Z180::DAR0L, 0x00);
    b.writeInternal(Z20Z180::DAR0L + 1, 0x50);
    b.writeInternal(Z20Z180::DAR0L + 2, 0x00);
    b.writeInternal(Z20Z180::BCR0L, 4);
    b.writeInternal(Z20Z180::DMODE, 0x00);     // memory to memory, both incrementing, cycle steal
    b.writeInternal(Z20Z180::DSTAT, 0x44);     // DE0 with DWE0 clear, DIE0
    EXPECT_EQ(b.io[Z20Z180::DSTAT] & 0x01, 1); // DME
    b.iff1 = b.iff2 = 1;
    b.i = 0x40;
    // Channel 0 uses offset 8 in the vector table, so I = 0x40 leads to 0x4008 and the handler at
    // 0x6000.
    b.mem[0x4008] = 0x00;
    b.mem[0x4009] = 0x60;
    b.sp = 0x8000;
    int32_t cycles = b.run(); // NOPs until the allowance is used; one byte per two steps
    EXPECT_GE(cycles, 200);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(b.mem[0x5000 + n], 0xA0 + n);
    EXPECT_EQ(b.io[Z20Z180::DSTAT] & 0x40, 0); // DE0 cleared
    EXPECT_EQ(b.irqCount[7], 1u);
    EXPECT_EQ(b.io[Z20Z180::BCR0L], 0);
}

TEST(Z180Dma, TransferCountPerRunCall)
{
    Z180TestBoard b;
    b.writeInternal(Z20Z180::BCR0L, 2);
    b.writeInternal(Z20Z180::DSTAT, 0x40);
    // step, transfer, step: two NOPs and one transfer before the check.
    b.run();
    EXPECT_EQ(b.io[Z20Z180::BCR0L], 0);
}

TEST(Z180Dma, BurstRunsToTheAllowance)
{
    struct Case {
        const char* name;
        uint8_t dmode;
        int count;
        int moved; // bytes that reach the destination in the first run call
        int32_t cycles;
    };
    // A transfer costs 6 cycles and the allowance is 200: 33 transfers reach 198, so a 34th still
    // starts and ends at 204. A block that ends sooner adds at least one 3-cycle step, as in 5 * 6
    // + 3. The rows with 0 moved are also charged 6 cycles a count, and the last check expects
    // their count to reach zero.
    const Case cases[] = {
        {"burst overruns by the last transfer", 0x02, 100, 34, 204},
        {"burst ends with the block", 0x02, 5, 5, 30 + 3},
        {"memory to I/O waits for a request that never comes", 0x32, 3, 0, 18 + 3},
        {"fixed to fixed is not served", 0x2A, 2, 0, 12 + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Z180TestBoard b;
        // The pattern starts at 1, so untouched zero memory can't pass for a copied byte.
        for (int n = 0; n < 256; ++n)
            b.mem[0x20000 + n] = static_cast<uint8_t>(n + 1);
        b.writeInternal(Z20Z180::SAR0L + 2, 0x02);
        b.writeInternal(Z20Z180::DAR0L + 2, 0x03);
        b.writeInternal(Z20Z180::BCR0L, static_cast<uint8_t>(c.count));
        b.writeInternal(Z20Z180::DMODE, c.dmode);
        b.writeInternal(Z20Z180::DSTAT, 0x40);
        int32_t cycles = b.run();
        // The total is exact when transfers use up the allowance; after a shorter block ordinary
        // steps follow, so there is just a lower bound.
        if (c.count > 34)
            EXPECT_EQ(cycles, c.cycles);
        else
            EXPECT_GE(cycles, c.cycles);
        int moved = 0;
        while (moved < 256 && b.mem[0x30000 + moved] == moved + 1)
            ++moved;
        EXPECT_EQ(moved, c.moved);
        int left = b.io[Z20Z180::BCR0L] | (b.io[Z20Z180::BCR0L + 1] << 8);
        EXPECT_EQ(left, c.count > 34 ? c.count - 34 : 0);
    }
}

TEST(Z180Reset, PeripheralValues)
{
    Z180TestBoard b;
    // Both registers get values that differ from their reset state, so that reset has something to
    // undo.
    b.writeInternal(Z20Z180::TCR, 0x33);
    b.writeInternal(Z20Z180::CBAR, 0x11);
    b.reset();
    EXPECT_EQ(b.readInternal(0x00), 0x10);
    EXPECT_EQ(b.readInternal(0x02), 0x07);
    EXPECT_EQ(b.readInternal(0x05), 0x02);
    EXPECT_EQ(b.readInternal(Z20Z180::CNTR), 0x07);
    EXPECT_EQ(b.readInternal(0x0E), 0xFF);
    EXPECT_EQ(b.readInternal(0x1E), 0x00); // stored 0x7F, read through the bit-7 mask
    EXPECT_EQ(b.readInternal(Z20Z180::DSTAT), 0x30);
    EXPECT_EQ(b.readInternal(Z20Z180::ITC), 0x01);
    EXPECT_EQ(b.readInternal(0x36), 0xC0);
    EXPECT_EQ(b.readInternal(Z20Z180::CBAR), 0xF0);
    EXPECT_EQ(b.tmdr[0], 0xFFFF);
    // CBAR 0xF0 puts page 5 in the bank area, and with BBR at 0 it maps to itself.
    EXPECT_EQ(b.mmu[5], 0x5000u);
    EXPECT_EQ(b.io[Z20Z180::TCR], 0);
}

} // namespace
