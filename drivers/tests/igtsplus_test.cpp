// The IGT S+ machine on its 8051 board: the program and external memories, ROM and SLAVEROM
// loading, the EEPROM's file image, the board's own program, its wiring, reels and line.
#include "drivers/tests/testprogram.h"
#include "drivers/tigtsplus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The machine is constructed directly in the caller's variable, so nothing is copied or moved on
// return.
TIGTSPLUS_20 make()
{
    return TIGTSPLUS_20("", "", nullptr, nullptr);
}

constexpr uint16_t kLoop = 0x000B; // the program's loop

TEST(IgtsPlusBoard, ProgramAndExternalMemories)
{
    TIGTSPLUS_20 d = make();
    // Two bytes are enough here: the rest of the 64 KiB stays at 0xFF, as the read of 0xFFFF
    // shows.
    ASSERT_TRUE(d.loadRomImages({{0x12, 0x34}}));
    IGTSPLUS_20& b = d.board;
    EXPECT_EQ(b.readCode(0x0001), 0x34);
    EXPECT_EQ(b.readCode(0xFFFF), 0xFF);
    b.writeExternal(0x0000, 0x5A);
    // 0x1FFF is the last byte of the 8 KiB RAM, so 0x2000 below is the first address with nothing
    // behind it.
    b.writeExternal(0x1FFF, 0xA5);
    EXPECT_EQ(d.ram[0], 0x5A);
    EXPECT_EQ(b.readExternal(0x1FFF), 0xA5);
    EXPECT_EQ(b.ramReads, 1u);
    // Past the RAM: nothing answers, counted.
    b.writeExternal(0x2000, 0x11);
    EXPECT_EQ(b.readExternal(0x2000), 0xFF);
    EXPECT_EQ(b.readExternal(0xFFFF), 0xFF);
    EXPECT_EQ(b.unmappedReads, 2u);
    EXPECT_EQ(b.unmappedWrites, 1u);
    // The debugger's view is the program memory.
    EXPECT_EQ(d.peekByte(0x0000), 0x12);
    // 0x10000 cut to 16 bits would be address 0 and return 0x12; 0xFF shows that the debugger's
    // addresses do not wrap.
    EXPECT_EQ(d.peekByte(0x10000), 0xFF);
    d.pokeByte(0x0002, 0x77);
    EXPECT_EQ(b.readCode(0x0002), 0x77);
    d.pokeByte(0x10002, 0x66); // outside: ignored
    EXPECT_EQ(d.rom.size(), 0x10000u);
}

TEST(IgtsPlusBoard, RomAndSlaveRomLoadingAndOversizedSets)
{
    TIGTSPLUS_20 d = make();
    // Images are laid end to end: the first fills 0 and 1, so the second starts at 2.
    ASSERT_TRUE(d.loadRomImages({{1, 2}, {3}}));
    EXPECT_EQ(d.rom[2], 3);
    EXPECT_EQ(d.rom[3], 0xFF);
    // 65536 + 1 bytes is one too many. The size is judged before anything is stored, so rom[0]
    // keeps the 1 of the earlier set.
    EXPECT_FALSE(d.loadRomImages({std::vector<uint8_t>(0x10000, 0), {5}}));
    EXPECT_EQ(d.romError,
              "the ROM images hold 65537 bytes, more than the 65536 bytes of the IGTS+ board's ROM area");
    EXPECT_EQ(d.rom[0], 1);

    // The slave image is held, never run.
    EXPECT_TRUE(d.slaveRom.empty());
    ASSERT_TRUE(d.loadSlaveRomImages({{9, 8}, {7}}));
    EXPECT_EQ(d.slaveRom.size(), 0x8000u);
    EXPECT_EQ(d.slaveRom[2], 7);
    EXPECT_EQ(d.slaveRom[3], 0xFF);
    EXPECT_FALSE(d.loadSlaveRomImages({std::vector<uint8_t>(0x8001, 0)}));
    EXPECT_EQ(
        d.romError,
        "the SLAVEROM images hold 32769 bytes, more than the 32768 bytes of the IGTS+ board's slave ROM");
    EXPECT_EQ(d.slaveRom[0], 9);
}

TEST(IgtsPlusBoard, EepromTakesOnlyAWholeImage)
{
    struct Case {
        const char* name;
        size_t size;
        bool loaded;
    };
    for (const Case& c : {Case{"whole", 512, true}, Case{"empty", 0, false}, Case{"short", 511, false},
                          Case{"long", 513, false}}) {
        SCOPED_TRACE(c.name);
        Z20Eeprom24 e;
        // Clearing to 0x00 makes a refused load visible: it leaves the memory at 0xFF instead of
        // keeping what was there.
        e.mem.fill(0x00);
        std::vector<uint8_t> bytes(c.size);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i);
        EXPECT_EQ(e.load(bytes), c.loaded);
        EXPECT_EQ(e.mem[0], c.loaded ? 0x00 : 0xFF);
        EXPECT_EQ(e.mem[511], c.loaded ? 0xFF : 0xFF);
        // Byte 300 of a whole image is 300 - 256 = 44. Byte 511 is 0xFF in both outcomes, so bytes
        // 0 and 300 are the ones that tell them apart.
        EXPECT_EQ(e.mem[300], c.loaded ? 300 & 0xFF : 0xFF);
    }
}

TEST(IgtsPlusMachine, RunsItsProgram)
{
    const std::vector<uint8_t> program = assembledTestProgram("igtsplusprog.bin");
    ASSERT_FALSE(program.empty()) << "the build assembles the IGTS+ program";
    TIGTSPLUS_20 d = make();
    ASSERT_TRUE(d.loadRomImages({program}));
    d.hard_reset();
    // Twenty instructions are more than the program needs to reach its loop, a two-byte sjmp to
    // itself, so the PC then stays at kLoop.
    for (int i = 0; i < 20; ++i)
        d.step();
    EXPECT_EQ(d.getPC(), kLoop);
    EXPECT_EQ(d.ram[0], 1);
    EXPECT_EQ(d.board.unmappedReads, 1u);
    EXPECT_EQ(d.board.unmappedWrites, 1u);
    // The machine keeps two cycle counters, and both must advance together.
    EXPECT_EQ(uint64_t{d.Total_cycles}, d.cycles64);
    char text[64];
    EXPECT_EQ(d.disassemble(kLoop, text, sizeof text), 2);
    EXPECT_NE(std::string(text).find("sjmp"), std::string::npos) << text;
}

TEST(IgtsPlusMachine, WiringReelsAndLine)
{
    TIGTSPLUS_20 d = make();
    bool door = false;
    IgtsPlusOptions o;
    o.door = &door;
    // Seven records are offered to a board that takes five, and record 1 is emptied. That leaves
    // reels 0, 2, 3 and 4: 1 + 4 + 8 + 16 = 0x1D.
    o.reels.assign(7, Z20LayoutReel{true, 0, 96, 12});
    o.reels[1].steps = 0;
    // Start positions by reel. The 9 belongs to the unfitted reel 1 and is ignored, -1 gives 0,
    // and 200 is reduced by 96 steps to 8; reel 4 has no entry and starts at 0.
    o.reelOptions = {5, 9, -1, 200};
    const BoardWiring w = configureIgtsPlus(d, o);
    EXPECT_EQ(w.run.clockRate, 833000);
    EXPECT_EQ(w.displays.lamps, &d.lamps);
    EXPECT_EQ(w.displays.lampCount, 17);
    EXPECT_EQ(w.persistence.nvram, d.ram.data());
    EXPECT_EQ(w.persistence.nvramLength, 8192);
    EXPECT_EQ(w.outputs.bytes, d.outputBits.data());
    EXPECT_EQ(w.displays.ledValue, d.leds.values.data());
    EXPECT_EQ(w.displays.ledOn, d.leds.driven.data());
    EXPECT_FALSE(w.status.line);
    EXPECT_EQ(d.doorCheck, &door);
    ASSERT_EQ(w.messages.size(), 1u);
    // Five reels at most; a record without steps is none.
    EXPECT_EQ(d.reels.fitted, 4);
    EXPECT_EQ(d.reels.fittedMask, 0x1Du);
    EXPECT_EQ(d.reels.r[0].pos, 5);
    EXPECT_EQ(d.reels.r[1].pos, 0);
    EXPECT_EQ(d.reels.r[2].pos, 0);
    EXPECT_EQ(d.reels.r[3].pos, 200 % 96);
    EXPECT_EQ(d.reels.r[5].steps, 96); // untouched default
    EXPECT_EQ(d.reels.fittedMask >> 5, 0u);

    ASSERT_TRUE(w.sound.fill);
    // One sample more than is asked for serves as a guard: it must still be 77 after the fill,
    // while the 3000 before it become silence.
    std::vector<int16_t> samples(3001, 77);
    w.sound.fill(samples.data(), 3000);
    EXPECT_EQ(samples.back(), 77);
    samples.pop_back();
    EXPECT_EQ(samples, std::vector<int16_t>(3000, 0));

    EXPECT_EQ(w.status.debug().rfind("t=0.00s PC=0000 SP=07 ", 0), 0u) << w.status.debug();
    // The line is built from the live machine on each call, so values changed after the wiring
    // must appear in it.
    d.board.pc = 0x1234;
    d.board.sfr[Z20Mcs51::SP] = 0x30;
    d.board.sfr[Z20Mcs51::ACC] = 0xA1;
    d.board.sfr[Z20Mcs51::PSW] = 0x18;
    d.board.sfr[Z20Mcs51::IE] = 0x81;
    d.board.sfr[Z20Mcs51::TCON] = 0x50;
    d.board.sfr[Z20Mcs51::P1] = 0xFE;
    d.board.ramReads = 3;
    // 833000 * 3 / 2 is 1249500 cycles, which at 833000 per second prints as 1.50 s.
    d.cycles64 = 833000 * 3 / 2;
    // Both callbacks are set after configureIgtsPlus has run, so the line has to look them up when
    // it is printed.
    d.moneyIn = [] { return 120; };
    d.moneyOut = [] { return 40; };
    EXPECT_EQ(w.status.debug(),
              "t=1.50s PC=1234 SP=30 A=A1 PSW=18 IE=81 TCON=50 | irq0 edges=0 active=00 | out=00000000 "
              "latches=0 row=0 | reels 5 0 0 8 0 steps 96 optos=00 fitted=4 p1=FE w=0 moved=0 | meters=00 "
              "counted 0 0 0 short 0 in 120 out 40 hopper=0 | leds=0 eep w=0 busy=0 | duart isr=00 imr=00 | "
              "ramext=3 | ay w=0 chg=0 lev=0 peak=0 steps=0");
}

} // namespace
