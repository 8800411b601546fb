/*
 * Drives a model of a video memory controller through the bus calls read and write, then checks
 * its public registers, memory and latch arrays and interrupt line. The function argument of a bus
 * call picks the path: register bytes, XY-addressed pixels, direct row and column access, or
 * whole-row transfers. Several register writes have side effects that other paths use, such as the
 * XY split, the armed timer and the memory bank, so the order of writes in a test matters. Tests
 * start from a fresh chip with 256-byte rows, which puts row 2, column 5 at 0x205.
 */
#include "video/tms34061.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The chip holds 512 KiB by value: keep it off the stack.
std::unique_ptr<Tms34061> makeTms()
{
    auto t = std::make_unique<Tms34061>();
    // Set before reset, which clears memory and registers but leaves this field alone. A shift of
    // 8 gives the 256-byte rows that the addresses in these tests assume.
    t->rowshift = 8;
    t->reset();
    return t;
}

// Register byte addresses: register index << 2, bit 1 picks the high byte.
constexpr uint32_t tmsLow(int reg)
{
    // Columns 0 and 1 select register 0's low byte and columns 2 and 3 its high byte; register 1
    // starts at column 4.
    return uint32_t(reg) << 2;
}
constexpr uint32_t tmsHigh(int reg)
{
    return (uint32_t(reg) << 2) | 2;
}

void tmsWriteReg(Tms34061& t, int reg, uint16_t value)
{
    // The chip sees two separate byte writes, low byte first, so a side effect tied to the high
    // byte shows after the second call.
    t.write(tmsLow(reg), 0, Tms34061::RegisterAccess, uint8_t(value & 0xFF));
    t.write(tmsHigh(reg), 0, Tms34061::RegisterAccess, uint8_t(value >> 8));
}

// Not suited to Status: the first byte read clears the register, so the second would come from the
// cleared value. The status test uses single-byte reads instead.
uint16_t tmsReadReg(Tms34061& t, int reg)
{
    const int lo = t.read(tmsLow(reg), 0, Tms34061::RegisterAccess);
    const int hi = t.read(tmsHigh(reg), 0, Tms34061::RegisterAccess);
    return uint16_t(lo | hi << 8);
}

} // namespace

TEST(Tms34061, ResetValuesAndDerivedFields)
{
    auto t = makeTms();
    // Differs from the 8 set by makeTms, so a reset that put back a fixed row size would be
    // noticed.
    t->rowshift = 9;
    t->vram[7] = 1;
    t->reset();
    EXPECT_EQ(t->rowshift, 9) << "reset keeps the board's row size";
    EXPECT_EQ(t->vram[7], 0);
    const uint16_t expected[] = {0x0010, 0x0020, 0x01F0, 0x0200, 0x0004, 0x0010, 0x00F0, 0x0100, 0,
                                 0,      0,      0x7000, 0x0600, 0,      0x0010, 0,      0,      0};
    for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t->regs[size_t(i)], expected[i]);
    }
    EXPECT_EQ(t->xmask, 0);
    EXPECT_EQ(t->yshift, 0) << "not derived from register 14's reset value";
    EXPECT_FALSE(t->timerArmed);
    EXPECT_FALSE(t->irqLine);
}

TEST(Tms34061, RegisterBytesAndOpenColumns)
{
    auto t = makeTms();
    tmsWriteReg(*t, Tms34061::DisplayStart, 0x1234);
    EXPECT_EQ(t->regs[Tms34061::DisplayStart], 0x1234);
    // Column bit 0 is ignored; function 2 reaches the registers as function 0 does.
    EXPECT_EQ(t->read(tmsHigh(Tms34061::DisplayStart) | 1, 0, Tms34061::RegisterAccessAlt), 0x12);
    EXPECT_EQ(t->read(tmsLow(Tms34061::DisplayStart) | 1, 0, Tms34061::RegisterAccess), 0x34);
    struct OpenCase {
        const char* name;
        uint32_t column;
        int function;
        int value;
    };
    // Column 72 is 18 << 2, the first address past the 18 registers. Such columns read 0xFF, while
    // functions 6 and 7 return 0 whatever the column.
    const OpenCase cases[] = {
        {"column 72 reads open bus", 72, Tms34061::RegisterAccess, 0xFF},
        {"column 255 reads open bus", 255, Tms34061::RegisterAccessAlt, 0xFF},
        {"function 6 reads 0", 0, 6, 0},
        {"function 7 reads 0", 0x10, 7, 0},
    };
    const auto before = t->regs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t->read(c.column, 0, c.function), c.value);
        t->write(c.column, 0, c.function, 0x5A);
    }
    EXPECT_EQ(t->regs, before) << "writes past the registers or by an unknown function store nothing";
    // The unknown functions were given columns 0 and 0x10 in row 0, so these two cells would hold
    // 0x5A had the writes been taken as direct access.
    EXPECT_EQ(t->vram[0], 0);
    EXPECT_EQ(t->vram[0x10], 0);
}

TEST(Tms34061, StatusReadClearsStatusAndInterrupt)
{
    // Reading either half clears the whole register and drops the line. The pending flag is bit 0,
    // so the high byte reads 0 and yet acknowledges the interrupt; a fresh chip per round keeps
    // the two cases apart.
    for (const bool highByte : {false, true}) {
        SCOPED_TRACE(highByte ? "high byte" : "low byte");
        auto t = makeTms();
        tmsWriteReg(*t, Tms34061::Control1, 0x7400); // bit 10: interrupt enable
        t->raiseVerticalInterrupt();
        EXPECT_TRUE(t->irqLine);
        const uint32_t column = highByte ? tmsHigh(Tms34061::Status) : tmsLow(Tms34061::Status);
        EXPECT_EQ(t->read(column, 0, Tms34061::RegisterAccess), highByte ? 0 : 1);
        EXPECT_EQ(t->regs[Tms34061::Status], 0);
        EXPECT_FALSE(t->irqLine);
        EXPECT_EQ(t->read(tmsLow(Tms34061::Status), 0, Tms34061::RegisterAccess), 0);
    }
}

TEST(Tms34061, InterruptLineFollowsControl1AndStatus)
{
    auto t = makeTms();
    // The status bit is recorded even while the interrupt is disabled, which lets a later enable
    // raise the line for an event already past.
    t->raiseVerticalInterrupt();
    EXPECT_FALSE(t->irqLine) << "control 1 bit 10 clear after reset";
    EXPECT_EQ(t->regs[Tms34061::Status], 1);
    tmsWriteReg(*t, Tms34061::Control1, 0x0400);
    EXPECT_TRUE(t->irqLine) << "enabling with status set raises the line";
    // The line is not recomputed by a status write, so it stays up with status at 0; the control 1
    // write below brings it down.
    t->write(tmsLow(Tms34061::Status), 0, Tms34061::RegisterAccess, 0);
    EXPECT_TRUE(t->irqLine) << "a status write leaves the line";
    tmsWriteReg(*t, Tms34061::Control1, 0x0000);
    EXPECT_FALSE(t->irqLine);
}

TEST(Tms34061, VerticalCounterAndTimer)
{
    struct CounterCase {
        const char* name;
        uint16_t endBlank, total;
        int32_t beam;
        uint16_t expected;
    };
    // The counter is (beam + end of blanking) modulo the total: 250 + 16 = 266 wraps to 10, and
    // -20 + 16 = -4 wraps to 252. A total of 0 has no modulus, so the result is 0.
    const CounterCase counters[] = {
        {"no total reads 0", 16, 0, 250, 0},
        {"wraps at the total", 16, 256, 250, 10},
        {"inside the frame", 16, 256, 100, 116},
        {"a beam before the frame wraps forwards", 16, 256, -20, 252},
    };
    for (const auto& c : counters) {
        SCOPED_TRACE(c.name);
        auto t = makeTms();
        tmsWriteReg(*t, Tms34061::VerticalEndBlank, c.endBlank);
        tmsWriteReg(*t, Tms34061::VerticalTotal, c.total);
        // Sets the beam directly; the counter read derives its value from this position and the
        // two registers written above.
        t->beamLine = c.beam;
        EXPECT_EQ(tmsReadReg(*t, Tms34061::VerticalCounter), c.expected);
    }

    struct TimerCase {
        const char* name;
        uint16_t reg10;
        int32_t line;
    };
    // The line is register 10 minus the end of blanking, plus the total when negative: 8 - 16 = -8
    // becomes 248, and 100 - 16 = 84.
    const TimerCase timers[] = {
        {"before the end of blanking wraps by the total", 8, 248},
        {"after it counts from it", 100, 84},
        {"at it is line 0", 16, 0},
    };
    for (const auto& c : timers) {
        SCOPED_TRACE(c.name);
        auto t = makeTms();
        tmsWriteReg(*t, Tms34061::VerticalEndBlank, 16);
        tmsWriteReg(*t, Tms34061::VerticalTotal, 256);
        tmsWriteReg(*t, Tms34061::HorizontalStartBlank, 0x1F0);
        // Written last because this write arms the timer from the values the other three registers
        // hold at that moment. Were the timer recomputed later, the first case would move to 8 -
        // 20 + 256 = 244 and the pixel to 3.
        tmsWriteReg(*t, Tms34061::VerticalInterrupt, c.reg10);
        EXPECT_TRUE(t->timerArmed);
        EXPECT_EQ(t->timerLine, c.line);
        EXPECT_EQ(t->timerPixel, 0x1F0);
        // Later changes do not move an armed timer.
        tmsWriteReg(*t, Tms34061::VerticalEndBlank, 20);
        tmsWriteReg(*t, Tms34061::HorizontalStartBlank, 3);
        EXPECT_EQ(t->timerLine, c.line);
        EXPECT_EQ(t->timerPixel, 0x1F0);
    }
}

TEST(Tms34061, XyOffsetPicksTheSplit)
{
    struct SplitCase {
        uint8_t low;
        uint8_t yshift;
    };
    // A single set bit n gives a shift of n + 2, and the mask covers the X bits below it: 0x40 is
    // bit 6, so the shift is 8 and the mask 0xFF.
    const SplitCase cases[] = {{0x01, 2}, {0x02, 3}, {0x04, 4}, {0x08, 5},
                               {0x10, 6}, {0x20, 7}, {0x40, 8}, {0x80, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.low));
        auto t = makeTms();
        t->write(tmsLow(Tms34061::XyOffset), 0, Tms34061::RegisterAccess, c.low);
        EXPECT_EQ(t->yshift, c.yshift);
        EXPECT_EQ(t->xmask, (1u << c.yshift) - 1);
    }
    auto t = makeTms();
    t->write(tmsLow(Tms34061::XyOffset), 0, Tms34061::RegisterAccess, 0x40);
    t->xmask = 0; // a value the write must recompute
    t->write(tmsLow(Tms34061::XyOffset), 0, Tms34061::RegisterAccess, 0x03);
    EXPECT_EQ(t->yshift, 8) << "a value with two bits keeps the split";
    EXPECT_EQ(t->xmask, 0xFF) << "and recomputes the mask";
}

// Column bits 1-2 step X and bits 3-4 step Y, each as keep, add 1, subtract 1 or clear. With Y
// kept, an X step runs over the whole address, so code 0x02 takes 0x01FF to 0x0200 by carry. When
// Y changes too, X wraps inside its mask: code 0x0A takes 0x01FF to X 0 and Y 2, which is 0x0200
// and not 0x0300.
TEST(Tms34061, XyAdjustTable)
{
    struct AdjustCase {
        uint32_t code;
        uint16_t start;
        uint16_t expected;
    };
    // yshift 8, xmask 0xFF.
    const AdjustCase cases[] = {
        {0x00, 0x01FF, 0x01FF}, {0x02, 0x01FF, 0x0200}, {0x04, 0x0100, 0x00FF}, {0x06, 0x01FF, 0x0100},
        {0x08, 0x0105, 0x0205}, {0x0A, 0x01FF, 0x0200}, {0x0C, 0x0100, 0x02FF}, {0x0E, 0x0155, 0x0200},
        {0x10, 0x0205, 0x0105}, {0x12, 0x01FF, 0x0000}, {0x14, 0x0100, 0x00FF}, {0x16, 0x0255, 0x0100},
        {0x18, 0x0355, 0x0055}, {0x1A, 0x01FF, 0x0000}, {0x1C, 0x0300, 0x00FF}, {0x1E, 0x0355, 0x0000},
        {0x12, 0x0005, 0xFF06}, // Y wraps in 16 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " from " << c.start);
        auto t = makeTms();
        t->write(tmsLow(Tms34061::XyOffset), 0, Tms34061::RegisterAccess, 0x40);
        t->regs[Tms34061::XyAddress] = c.start;
        // Marks the starting address, so the value read shows that the step came after the access.
        t->vram[c.start] = 0x77;
        // The access uses the address before the step; higher column bits do not matter.
        EXPECT_EQ(t->read(c.code | 0x1000, 0, Tms34061::XyAccess), 0x77);
        EXPECT_EQ(t->regs[Tms34061::XyAddress], c.expected);
    }
}

TEST(Tms34061, XyWriteUsesTheOffsetHighBitsAndTheLatch)
{
    auto t = makeTms();
    t->write(tmsLow(Tms34061::XyOffset), 0, Tms34061::RegisterAccess, 0x40);
    t->write(tmsHigh(Tms34061::XyOffset), 0, Tms34061::RegisterAccess, 0x02); // address bits 16-17
    tmsWriteReg(*t, Tms34061::XyAddress, 0x1234);
    t->latchdata = 0x3C;
    // The offset's high byte 0x02 supplies address bits 16-17, so 0x20000 + 0x1234 = 0x21234. The
    // latch value goes to the same address in latchram, and column 0x02 then adds 1 to the 16-bit
    // XY address.
    t->write(0x02, 0, Tms34061::XyAccess, 0xAB);
    EXPECT_EQ(t->vram[0x21234], 0xAB);
    EXPECT_EQ(t->latchram[0x21234], 0x3C);
    EXPECT_EQ(t->regs[Tms34061::XyAddress], 0x1235);
}

TEST(Tms34061, DirectAccess)
{
    auto t = makeTms();
    t->vram[0x205] = 0x42;
    EXPECT_EQ(t->read(5, 2, Tms34061::DirectAccess), 0x42);

    struct DirectCase {
        const char* name;
        uint16_t control2;
        uint32_t landed;
    };
    // Control 2 bit 6 enables its low two bits as address bits 16-17 for writes. Row 1 is 0x100,
    // so 0x42 lands at 0x20100 and 0x43 at 0x30100.
    const DirectCase cases[] = {
        {"high bits enabled", 0x0042, 0x20100},
        {"bits present but not enabled", 0x0002, 0x00100},
        {"enabled with both bits", 0x0043, 0x30100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = makeTms();
        tmsWriteReg(*d, Tms34061::Control2, c.control2);
        d->latchdata = 0x11;
        // A different value at the unbanked address tells a read that ignores the bank, 0x99, from
        // one that follows it, 0x5A.
        d->vram[0x100] = 0x99;
        d->write(0, 1, Tms34061::DirectAccess, 0x5A);
        EXPECT_EQ(d->vram[c.landed], 0x5A);
        EXPECT_EQ(d->latchram[c.landed], 0x11);
        const int readBack = d->read(0, 1, Tms34061::DirectAccess);
        EXPECT_EQ(readBack, c.landed == 0x100 ? 0x5A : 0x99) << "a read ignores control 2's bits";
    }
    // Addresses wrap to the 256 KiB memory.
    auto w = makeTms();
    // Row 0x400 times 256 is 0x40000, exactly 256 KiB, so the address wraps to row 0.
    w->write(0x10, 0x400, Tms34061::DirectAccess, 0x66);
    EXPECT_EQ(w->vram[0x10], 0x66);
}

TEST(Tms34061, RowTransfers)
{
    auto t = makeTms();
    for (int i = 0; i < 256; ++i) {
        t->vram[0x300 + size_t(i)] = uint8_t(i);
    }
    t->latchdata = 0x21;
    // For row transfers the column argument carries the row number: 3 << 8 = 0x300. The chip
    // records this source offset and copies later.
    EXPECT_EQ(t->read(3, 0, Tms34061::MemoryToShift), 0);
    EXPECT_EQ(t->shiftOffs, 0x300u);
    EXPECT_EQ(t->vram[0x700], 0) << "nothing moves before the shift-to-memory transfer";
    // The data byte 0xEE is not stored; the row comes from the recorded source, and latchram is
    // filled with the latch value.
    t->write(7, 0, Tms34061::ShiftToMemory, 0xEE);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(t->vram[0x700 + size_t(i)], uint8_t(i)) << i;
        ASSERT_EQ(t->latchram[0x700 + size_t(i)], 0x21) << i;
    }
    EXPECT_EQ(t->vram[0x800], 0) << "one row only";
    // With control 2 bit 6 the low bits of control 2 select the 64 KiB bank.
    tmsWriteReg(*t, Tms34061::Control2, 0x0041);
    // The bank applies to the destination, 0x10700, while the source stays at the 0x300 recorded
    // earlier. Byte 9 of that row is 9.
    t->write(7, 0, Tms34061::ShiftToMemory, 0);
    EXPECT_EQ(t->vram[0x10700 + 9], 9);
    t->write(3, 0, Tms34061::MemoryToShift, 0);
    EXPECT_EQ(t->shiftOffs, 0x10300u);
}
