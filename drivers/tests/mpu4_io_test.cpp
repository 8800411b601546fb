// The MPU4 board's PIA wiring for its configuration types: what each port senses before a read
// and drives after a write.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/mpu4.h"
#include "mpu4idleboard.h"
#include "tools/asm6809.h"

namespace {

using Board = IdleMpu4Board;

} // namespace

// A read of IC8 port A returns what the strobe selects: the switch columns for 0 to 5, the DIP
// banks for 6 and 7.
TEST(Mpu4Io, SwitchAndDipReadsByStrobe)
{
    struct Case {
        const char* name;
        int strobe;
        int video;
        uint8_t sw[4];
        uint8_t dip[6];
        int door, noPcKey;
        uint8_t want;
    };
    // Column 0 merges the switch 0x01 with DIP 4 as 0x20, or as 0x40 in video mode, giving 0x21 or
    // 0x41. Column 1 gives 0x01 | 0x04 | 0x30 = 0x35, and noPcKey takes the 0x30 away. The door
    // case turns 0x01 into 0 by inverting it. Strobes 4 and 5 repeat columns 0 and 1.
    const Case cases[] = {
        {"DIP bank 1", 6, 0, {}, {0x5A, 0, 0, 0, 0, 0}, 0, 0, 0x5A},
        {"DIP bank 2", 7, 0, {}, {0, 0xC3, 0, 0, 0, 0}, 0, 0, 0xC3},
        {"door inverted", 2, 0, {0, 0, 0x01, 0}, {}, 0x01, 0, 0x00},
        {"column 3", 3, 0, {0, 0, 0, 0x81}, {}, 0, 0, 0x81},
        {"column 0 with DIP 4", 0, 0, {0x01, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, 0, 0, 0x21},
        {"column 0 with DIP 4, video", 0, 1, {0x01, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, 0, 0, 0x41},
        {"column 4 reads column 0", 4, 0, {0x02, 0, 0, 0}, {}, 0, 0, 0x02},
        {"column 1 with key plug", 1, 0, {0, 0x01, 0, 0}, {0, 0, 0, 0x03, 0, 0x04}, 0, 0, 0x35},
        {"column 5 without key plug", 5, 0, {0, 0x01, 0, 0}, {0, 0, 0, 0x03, 0, 0x04}, 0, 1, 0x05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board bd;
        bd.b->doorInvert = c.door;
        bd.b->noPcKey = c.noPcKey;
        bd.reset();
        // The video mode and the inputs are set after the reset, so they hold whatever the reset
        // does to the board.
        bd.b->videoMode = c.video;
        std::copy(std::begin(c.sw), std::end(c.sw), bd.b->ownInputs.switches.begin());
        std::copy(std::begin(c.dip), std::end(c.dip), bd.b->ownInputs.dips.begin());
        bd.setStrobe(c.strobe);
        EXPECT_EQ(bd.b->strobe.bits, c.strobe);
        EXPECT_EQ(bd.readPortA(0x0F00), c.want);
    }
}

// The lamp number is block * 64 + strobe * 8 + bit: strobe 5, bit 3 of block 0 is lamp 43, and
// strobe 7, bit 7 of block 1 is 64 + 56 + 7 = 127.
TEST(Mpu4Io, LampNumberingIsBlockStrobeBit)
{
    struct Case {
        const char* name;
        uint16_t reg; // IC3 port A or B
        int block, strobe, bit;
    };
    const Case cases[] = {
        {"block 0", 0x0A00, 0, 0, 0},
        {"block 0 strobe 5", 0x0A00, 0, 5, 3},
        {"block 1 strobe 7", 0x0A02, 1, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board bd;
        bd.reset();
        bd.run(100);
        bd.outputs(0x0A00);
        // IC7 CA2 rising opens the lamp enable window the writes fall into.
        bd.setStrobe(1);
        bd.setStrobe(c.strobe);
        bd.b->write(c.reg, static_cast<uint8_t>(1u << c.bit));
        bd.run(400);
        bd.b->write(c.reg, static_cast<uint8_t>(1u << c.bit));
        bd.run(400);
        // Moving on and writing 0 ends the lit strobe, so the state is judged after its data has
        // been replaced. The mask takes strobe 7 on to 0.
        bd.setStrobe((c.strobe + 1) & 7);
        bd.b->write(c.reg, 0);
        const int lamp = c.block * 64 + c.strobe * 8 + c.bit;
        EXPECT_EQ(bd.b->lamps.lamp[static_cast<size_t>(lamp)].state, 1);
        // The neighbour must stay dark, which catches a number that is off by one; for lamp 127 it
        // is the first lamp of the next block.
        EXPECT_EQ(bd.b->lamps.lamp[static_cast<size_t>(lamp + 1)].state, 0);
    }
}

TEST(Mpu4Io, ReelTypesOnTheIc7Latch)
{
    // Pattern 3 from phase 0 moves a reel one step.
    struct Case {
        int reelType;
        uint8_t v;
        std::vector<int> moved;
        int meters; // -1: the meters are not driven
    };
    // Type 3 takes the reel pattern from the high nibble and the meters from the low one, so 0x35
    // moves reel 4 and drives 0x05; type 7 has them the other way round, as 0x53 shows. Type 2
    // uses both nibbles for reels 4 and 5, and types 0 and 6 move no reel.
    const Case cases[] = {
        {0, 0x05, {}, 0x05},  {1, 0x09, {4}, -1}, {2, 0x33, {4, 5}, -1}, {3, 0x35, {4}, 0x05},
        {4, 0x0D, {4}, 0x01}, {5, 0x09, {0}, -1}, {6, 0x36, {}, 0x06},   {7, 0x53, {4}, 0x05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reelType);
        Board bd;
        bd.b->reelType = c.reelType;
        bd.reset();
        // Sets the latched byte and applies it directly, so the settling time of a port write
        // plays no part here.
        bd.b->ic7Byte = c.v;
        bd.b->applyIc7();
        // All ten reels are checked, so a pattern that reaches a wrong reel fails as well.
        for (int r = 0; r < 10; ++r) {
            const bool want = std::find(c.moved.begin(), c.moved.end(), r) != c.moved.end();
            EXPECT_EQ(bd.b->reels.r[static_cast<size_t>(r)].pos != 0, want) << "reel " << r;
        }
        EXPECT_EQ(bd.b->meterBank.last, c.meters < 0 ? 0 : c.meters);
        EXPECT_EQ(bd.b->ic7Last, c.v);
    }
}

// The second write restarts the wait. After 20 + 30 cycles the first value is 50 cycles old but
// the second only 30, so nothing has applied; 30 more bring the second to 60 and it takes effect.
TEST(Mpu4Io, Ic7WritesWithin50CyclesApplyOnce)
{
    Board bd;
    bd.b->reelType = 3;
    bd.reset();
    bd.outputs(0x0E00);
    bd.b->write(0x0E02, 0x35);
    bd.run(20);
    bd.b->write(0x0E02, 0x36);
    bd.run(30);
    EXPECT_EQ(bd.b->meterBank.last, 0); // the first value never applied
    EXPECT_EQ(bd.b->reels.r[4].pos, 0);
    bd.run(30);
    EXPECT_EQ(bd.b->meterBank.last, 0x06);
    // Both bytes carry pattern 3 for reel 4, and one step shows that it was applied once.
    EXPECT_EQ(bd.b->reels.r[4].pos, 1);
    EXPECT_EQ(bd.b->ic7Last, 0x36);
}

TEST(Mpu4Io, ReelOptosOnIc4)
{
    Board bd;
    bd.reset();
    bd.b->reels.fittedMask = 0x0E; // reel 0 not fitted reads 1
    bd.b->reels.optos = 0x04;      // reel 2 at its opto
    bd.b->write(0x0B03, 0x04);
    // Two of the four opto bits come back set, one for the absent reel 0 and one for reel 2; the
    // fitted reels 1 and 3 read 0.
    EXPECT_EQ(bd.b->read(0x0B02) & 0x78, 0x40 | 0x10);

    // With a reel type the multiplexer puts the selected reel on PB3.
    Board mux;
    mux.b->reelType = 1;
    mux.reset();
    // Position 6 lies inside the opto range 4 to 8, so selecting reel 2 must raise the shared bit.
    mux.b->reels.r[2].optoStart = 4;
    mux.b->reels.r[2].optoEnd = 8;
    mux.b->reels.r[2].pos = 6;
    mux.outputs(0x0B00);
    mux.b->write(0x0B02, 0x20);
    EXPECT_EQ(mux.b->muxReel, 2);
    EXPECT_EQ(mux.b->reels.optos & 8u, 8u);
}

TEST(Mpu4Io, HopperMotorsByType)
{
    struct Case {
        int type;
        uint8_t pbOn, pbOff; // IC8 port B values that run and stop hopper 0
    };
    // Type 5 works the other way round from the rest: it runs with bit 4 low and stops with it
    // high.
    const Case cases[] = {
        {3, 0x01, 0x00}, {5, 0x00, 0x10}, {8, 0x04, 0x00}, {9, 0x01, 0x00}, {10, 0x01, 0x00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Board bd;
        bd.b->hopperType = c.type;
        bd.reset();
        bd.outputs(0x0F00);
        // Starts from the stop value, so the motor state below is the result of the run write.
        bd.b->write(0x0F02, c.pbOff);
        bd.b->write(0x0F02, static_cast<uint8_t>(c.pbOn | 0x80));
        EXPECT_EQ(bd.b->hopper[0].motor, 1);
        bd.b->write(0x0F02, c.pbOff);
        EXPECT_EQ(bd.b->hopper[0].motor, 0);
    }
}

TEST(Mpu4Io, HopperOptoOnDuartInput)
{
    Board bd;
    bd.b->hopperType = 1;
    bd.reset();
    bd.b->hopper[0].optic = 0xFF;
    EXPECT_EQ(bd.b->read(0x08ED) & 0x10, 0x10); // input port
    // The same sensor level must now read as 0, which shows that the inversion is applied at the
    // read.
    bd.b->hopper[0].invert = 1;
    EXPECT_EQ(bd.b->read(0x08ED) & 0x10, 0x00);
}

// Triac n also appears as lamp 256 + n, above the four blocks of 64. 0x81 sets bits 0 and 7, so
// lamps 256 and 263 light and 257 stays dark.
TEST(Mpu4Io, TriacsAndTheirVirtualLamps)
{
    Board bd;
    uint16_t triac = 0;
    bd.b->triacOut = &triac;
    bd.reset();
    bd.outputs(0x0F00);
    bd.b->write(0x0F02, 0x81);
    EXPECT_EQ(bd.b->triacBank.value, 0x81);
    EXPECT_EQ(triac, 0x81);
    EXPECT_EQ(bd.b->lamps.lamp[256].state, 1);
    EXPECT_EQ(bd.b->lamps.lamp[257].state, 0);
    EXPECT_EQ(bd.b->lamps.lamp[263].state, 1);
}

// The strobe comes from the written byte, not from the board's strobe, which is 1 here. 0x0B has 3
// in bits 0-2 and 1 in bits 3-7; the latter inverted within five bits gives 0x1E.
TEST(Mpu4Io, FiveLampExtender)
{
    Board bd;
    bd.b->extenderType = 1;
    bd.reset();
    bd.outputs(0x0C00);
    bd.setStrobe(1); // IC7 CA2 rising opens the enable window
    ASSERT_EQ(bd.b->strobe.enable, 1);
    bd.b->write(0x0C00, 0x0B);
    const Z20Lamps::Block8& k = bd.b->lamps.b8[2];
    EXPECT_EQ(k.strobe, 3);
    EXPECT_EQ(k.w[0].data, 0x1Eu);
}

// The two C2 lines steer the sound chip's bus: both high latch the register number, and dropping
// one writes the data. Both modes must give the same result for this sequence.
TEST(Mpu4Io, AyBusModes)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Board bd;
        bd.b->ayBus2 = mode;
        bd.reset();
        bd.outputs(0x0D00);
        bd.b->write(0x0D00, 0x08); // register number
        bd.c2(0x0D00, false, 1);
        bd.c2(0x0D00, true, 1); // latch
        EXPECT_EQ(bd.b->ay.latch, 8);
        bd.b->write(0x0D00, 0x0C); // data
        bd.c2(0x0D00, false, 0);   // write
        EXPECT_EQ(bd.b->ay.reg[8], 0x0C);
        // The data bus reads the latched register back.
        bd.c2(0x0D00, true, 0);
        // 0x30 clears bit 2 and keeps CA2 low, so the next write goes to the direction register; 0
        // there turns port A into inputs, and the read then returns the chip's data instead of the
        // port's own output.
        bd.b->write(0x0D01, 0x30);
        bd.b->write(0x0D00, 0x00);
        EXPECT_EQ(bd.readPortA(0x0D00), 0x0C);
    }
}

TEST(Mpu4Io, LedType7BankSelection)
{
    struct Case {
        const char* name;
        uint8_t from, to;
        int group; // -1 none
    };
    const Case cases[] = {
        {"PB7 rising alone, PB3 high", 0x08, 0x88, 0},
        {"both falling", 0x88, 0x00, 0},
        {"both rising", 0x00, 0x88, 1},
        {"PB3 rising alone, PB7 high", 0x80, 0x88, 1},
        {"PB3 rising alone, PB7 low", 0x00, 0x08, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board bd;
        bd.b->ledType = 7;
        bd.reset();
        bd.outputs(0x0C00);
        bd.b->write(0x0C02, c.from);
        // The counts are taken after the first write, so only the change from "from" to "to" is
        // measured.
        const uint32_t g0 = bd.b->led.group[0].count, g1 = bd.b->led.group[1].count;
        bd.b->write(0x0C02, c.to);
        EXPECT_EQ(bd.b->led.group[0].count != g0, c.group == 0);
        EXPECT_EQ(bd.b->led.group[1].count != g1, c.group == 1);
    }
}

TEST(Mpu4Io, LampExtendersLatchOnBit7)
{
    // Extenders 2 and 4 take IC5 port A when bit 7 changes: bits 0-5 light lamps of block 2 (bit 7
    // set) or block 3 at the current strobe; extender 2 also reads its lamp sense on PA6.
    struct Case {
        int extender;
        bool sense;
    };
    for (const Case& c : {Case{2, true}, Case{4, false}}) {
        SCOPED_TRACE(c.extender);
        Board bd;
        bd.b->extenderType = c.extender;
        bd.reset();
        bd.outputs(0x0C00);
        bd.setStrobe(1);
        bd.setStrobe(3);
        bd.run(200);
        // Bits 0 and 2 at strobe 3 are lamps 128 + 24 + 0 = 152 and 154. Lamp 153 is checked below
        // as the dark one between them.
        bd.b->write(0x0C00, 0x85); // bit 7 rises: block 2
        EXPECT_EQ(bd.b->lampSense, 1);
        if (c.sense)
            EXPECT_EQ(bd.b->read(0x0C00), 0x40);
        bd.b->write(0x0C00, 0x85); // no change of bit 7: nothing latched
        EXPECT_EQ(bd.b->lampSense, 0);
        if (c.sense)
            EXPECT_EQ(bd.b->read(0x0C00), 0x00);
        bd.run(400);
        // Bit 1 at strobe 3 in block 3 is lamp 192 + 24 + 1 = 217.
        bd.b->write(0x0C00, 0x02); // bit 7 falls: block 3
        bd.run(400);
        bd.setStrobe(5);
        bd.b->write(0x0C00, 0x80); // the next latch of each block closes strobe 3
        bd.b->write(0x0C00, 0x00);
        for (int lamp : {128 + 3 * 8 + 0, 128 + 3 * 8 + 2, 192 + 3 * 8 + 1})
            EXPECT_EQ(bd.b->lamps.lamp[static_cast<size_t>(lamp)].state, 1) << lamp;
        EXPECT_EQ(bd.b->lamps.lamp[128 + 3 * 8 + 1].state, 0);
    }
}

TEST(Mpu4Io, OneLampWritePerStrobeLightsThatStrobesLamps)
{
    // A program that writes its lamp data once per strobe: each strobe's data must light that
    // strobe's lamps, not the previous strobe's.
    Board bd;
    bd.reset();
    bd.outputs(0x0A00);
    // Strobe s writes only bit s, so lamp 9 * s must light: 27 for strobe 3. Data credited to the
    // wrong strobe would light 26 instead. The second round follows the first round's strobe 7
    // with another write, as the other strobes have.
    for (int round = 0; round < 2; ++round) {
        for (int s = 0; s < 8; ++s) {
            bd.setStrobe(s);
            bd.b->write(0x0A00, static_cast<uint8_t>(1u << s));
            bd.run(1700);
        }
    }
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(s);
        for (int bit = 0; bit < 8; ++bit)
            EXPECT_EQ(bd.b->lamps.lamp[static_cast<size_t>(s * 8 + bit)].state, bit == s ? 1 : 0) << bit;
    }
}
