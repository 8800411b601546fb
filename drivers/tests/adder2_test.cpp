// The SCORPION2 video variant: the Adder2 board's map, pens, tiles, mailbox and frame interrupt,
// the serial EEPROM, the hopper and the switches held per game, with our own Adder2 program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/testsupport/tempdir.h"
#include "drivers/tests/scorpion2rig.h"

namespace {

using VRig = Sc2Rig<TSCORPION2V>;

// Tile graphics in which pixel x of row r of tile 1 holds (x + r) & 15.
std::vector<uint8_t> tileGraphics()
{
    // A tile is 4 bytes wide and its rows lie 256 bytes apart, so tile 1 starts at byte 4 of each
    // row. The high nibble is the left pixel: row 1, k 0 gives 0x12 for the pixels 1 and 2. Tile 0
    // stays zero and shows pen 0.
    std::vector<uint8_t> g(ADDER2_CPU::kTileSize, 0);
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 4; ++k)
            g[static_cast<size_t>(r * 256 + 4 + k)] =
                static_cast<uint8_t>((((2 * k + r) & 15) << 4) | ((2 * k + 1 + r) & 15));
    return g;
}

Scorpion2Options videoOptions(std::vector<uint8_t> program)
{
    Scorpion2Options o;
    // The order matters: the program comes first, the tiles second.
    o.vidRomImages = {std::move(program), tileGraphics()};
    return o;
}

// The EEPROM's two lines as the program drives them: the byte written is the inverse.
struct Eeprom {
    TSCORPION2V& d;
    int scl = 1, sda = 1;
    void set(int c, int s)
    {
        scl = c;
        sda = s;
        // Before the inversion scl is bit 0 and sda bit 1, so clock high with data low is written
        // as 1 ^ 3 = 2.
        d.writeMemory(0x3C80, static_cast<uint8_t>((scl | (sda << 1)) ^ 3));
    }
    // Data falls while the clock is high. It is lifted with the clock low first, so that a start
    // in the middle of a transfer is not taken for a stop.
    void start()
    {
        set(0, 1);
        set(1, 1);
        set(1, 0);
    }
    void stop()
    {
        set(0, 0);
        set(1, 0);
        set(1, 1);
    }
    // The data is set with the clock low and taken at the clock's rise; the pin is read after that
    // rise. The clock stays high until the next call lowers it.
    int bit(int b)
    {
        set(0, b);
        set(1, b);
        return d.e2dataPin;
    }
    void byte(uint8_t v)
    {
        for (int i = 7; i >= 0; --i)
            bit((v >> i) & 1);
        // Ninth clock with the data line released. The device's answer is dropped: the tests judge
        // a write by e2ram.
        bit(1); // acknowledge
    }
    // Sends ones, which leave the line to the device, and gathers eight levels. No ninth clock
    // follows, so a caller ends with stop() after one byte.
    uint8_t read()
    {
        int v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 1) | bit(1);
        return static_cast<uint8_t>(v);
    }
};

} // namespace

TEST(Adder2Map, RomPagesAndPens)
{
    VRig m;
    ADDER2_CPU& a = m.d->adder;
    std::vector<uint8_t> program(ADDER2_CPU::kRomSize);
    // Mixing in the higher offset bytes tells the pages apart: offset 0x1234 holds 0x26 but
    // 0x19234 holds 0xA7, so a read from the wrong page fails.
    for (size_t i = 0; i < program.size(); ++i)
        program[i] = static_cast<uint8_t>((i >> 8) ^ (i >> 16) ^ i);
    a.load(program, {});
    // Low addresses are paged in steps of 0x8000: page 3 gives 3 * 0x8000 + 0x1234 = 0x19234. At
    // 0xE000 and 0xF000 the offset equals the address whatever the page.
    const struct {
        uint8_t page;
        uint16_t address;
        uint32_t offset;
    } reads[] = {{3, 0x1234, 0x19234},
                 {0, 0x1234, 0x1234},
                 {2, 0x0000, 0x10000},
                 {3, 0xF000, 0xF000},
                 {1, 0xE000, 0xE000}};
    for (const auto& c : reads) {
        SCOPED_TRACE(c.offset);
        // Bit 2 is set along with the page and must not reach romPage: 7 written gives page 3.
        a.write(0xC000, static_cast<uint8_t>(c.page | 0x04));
        EXPECT_EQ(a.romPage, c.page);
        EXPECT_EQ(a.read(c.address), program[c.offset]);
    }
    EXPECT_EQ(a.read(0xC000), 0xFF);
    EXPECT_EQ(a.read(0xA123), 0xFF);

    // Bit 0 fills the lowest colour byte, bits 1-2 the next and bits 3-4 the third, scaled to
    // 0-255 under a top byte of 0xFF: 0x08 is 1 of 3 in bits 3-4, thus 0x55.
    const struct {
        uint8_t byte;
        uint32_t colour;
    } pens[] = {
        {0x1F, 0xFFFFFFFF}, {0x08, 0xFF550000}, {0x06, 0xFF00FF00}, {0x00, 0xFF000000}, {0x01, 0xFF0000FF}};
    for (const auto& c : pens) {
        SCOPED_TRACE(c.byte);
        a.write(0x8067 + 3, c.byte);
        EXPECT_EQ(a.pen[3], c.colour);
        EXPECT_EQ(a.read(0x8067 + 3), c.byte);
    }
}

TEST(Adder2Render, TileFlipsAndPages)
{
    struct Case {
        const char* name;
        uint16_t flags;
        bool flipX, flipY;
    };
    const Case cases[] = {{"plain", 0, false, false},
                          {"horizontal flip", 0x2000, true, false},
                          {"vertical flip", 0x4000, false, true},
                          {"both", 0x6000, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VRig m(videoOptions({0x12}));
        ADDER2_CPU& a = m.d->adder;
        // Tile 1 at map row 1, column 2.
        const uint16_t entry = static_cast<uint16_t>(0x0001 | c.flags);
        // Map entries are two bytes, high byte first, with 128 bytes to a row: row 1, column 2 is
        // at 128 + 2 * 2, and its pixels start at x 16, y 8.
        a.write(0x8000 + 128 + 4, static_cast<uint8_t>(entry >> 8));
        a.write(0x8000 + 128 + 5, static_cast<uint8_t>(entry));
        a.frameTick();
        const uint32_t* f = a.picture();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // A flip mirrors the source pixel: with both flips the tile's top left screen
                // pixel comes from (7, 7), which holds (7 + 7) & 15 = 14.
                const int px = c.flipX ? 7 - x : x, py = c.flipY ? 7 - y : y;
                ASSERT_EQ(f[(8 + y) * ADDER2_CPU::kWidth + 16 + x],
                          a.pen[static_cast<size_t>((px + py) & 15)])
                    << x << "," << y;
            }
        EXPECT_EQ(f[0], a.pen[0]);
    }

    VRig m(videoOptions({0x12}));
    ADDER2_CPU& a = m.d->adder;
    a.write(0x0000, 1); // the processor sees page 1, page 0 is shown
    // Puts tile 1 in the top left corner. The checks look at pixel 1, since pixel 0 is 0 in both
    // tiles and could not tell the pages apart.
    a.write(0x8001, 0x01);
    EXPECT_EQ(a.screenRam[ADDER2_CPU::kPageSize + 1], 0x01);
    EXPECT_EQ(a.screenRam[1], 0x00);
    a.frameTick();
    EXPECT_EQ(a.picture()[1], a.pen[0]) << "page 0 shown";
    a.write(0x0000, 2); // page 1 shown, page 0 seen
    EXPECT_EQ(a.read(0x8001), 0x00);
    a.frameTick();
    EXPECT_EQ(a.picture()[1], a.pen[1]) << "page 1 shown";
}

TEST(Adder2Program, MailboxFrameInterruptAndPicture)
{
    const std::vector<uint8_t> program = assembledTestProgram("adder2prog.bin");
    ASSERT_EQ(program.size(), 0x10000u);
    VRig m(videoOptions(program));
    TSCORPION2V& d = *m.d;
    ASSERT_TRUE(d.adder.loaded);

    d.adder.run(10000);
    EXPECT_EQ(d.adder.ram[0], 0) << "no frame yet";
    // On this side 0x3E01 carries the byte; 0x3E00 shows bit 1 once the board has taken it and bit
    // 0 while an answer waits. Reading the answer clears bit 0, hence 0x03 and then 0x02.
    d.writeMemory(0x3E01, 0x41);
    EXPECT_EQ(d.readMemory(0x3E00) & 0x02, 0) << "not taken yet";
    EXPECT_TRUE(d.adder.aciaTriggered);
    d.adder.run(2000);
    EXPECT_EQ(d.adder.ram[1], 0x41);
    EXPECT_EQ(d.readMemory(0x3E00), 0x03) << "taken, and an answer waits";
    EXPECT_EQ(d.readMemory(0x3E01), 0x42);
    EXPECT_EQ(d.readMemory(0x3E00), 0x02);

    // 12,000 cycles have been run, so this ends at 400,500: ten frames of 40,000, and 500 cycles
    // for the last handler to count its frame.
    d.adder.run(400000 - 12000 + 500);
    EXPECT_EQ(d.adder.frames, 10u);
    EXPECT_EQ(d.adder.ram[0], 10) << "one frame interrupt per 40,000 cycles";
    const uint32_t* f = d.adder.picture();
    EXPECT_EQ(f[0], d.adder.pen[0]);
    EXPECT_EQ(f[1], 0xFFFFFFFF) << "tile 1, pixel 1 is pen 1, set to white";

    // With c101 bit 0 clear no frame interrupt is raised.
    d.adder.c101 = 0;
    d.adder.run(80000);
    EXPECT_EQ(d.adder.frames, 12u);
    EXPECT_FALSE(d.adder.vblTriggered);
    EXPECT_EQ(d.adder.ram[0], 10);
}

TEST(Adder2Program, MailboxIrqHoldsUntilTheByteIsRead)
{
    // A handler that never reads the mailbox is entered again and again.
    const asm6809::Result r = asm6809::assemble(R"(
        org $E000
start   lds #$9F00
        andcc #$EF
main    bra main
irq     inc $9190
        rti
        org $FFF8
        fdb irq
        org $FFFE
        fdb start
)");
    ASSERT_TRUE(r.ok());
    VRig m(videoOptions(r.image(0, 0x10000)));
    TSCORPION2V& d = *m.d;
    d.adder.run(100);
    d.writeMemory(0x3E01, 0x10);
    d.adder.run(2000);
    // ram starts at 0x9180, so $9190 is ram[0x10]. The whole test runs about 4,100 cycles, far
    // less than a frame, so these entries come from the mailbox.
    EXPECT_GT(d.adder.ram[0x10], 5);
    EXPECT_TRUE(d.adder.dataFromSc2);
    // Reading the board's side of the mailbox does what the handler leaves out, and drops the
    // request.
    EXPECT_EQ(d.adder.read(0xC201), 0x10);
    const uint8_t entered = d.adder.ram[0x10];
    d.adder.run(2000);
    EXPECT_EQ(d.adder.ram[0x10], entered) << "released by the read";
    EXPECT_EQ(d.readMemory(0x3E00) & 0x02, 0x02);
}

TEST(Adder2Run, DebuggerGateHoldsTheBoardOneCycleAtATime)
{
    struct Gate final : Z20DebugGate {
        bool allow = false;
        int asked = 0;
        uint64_t heard = 0;
        bool beforeStep(int cpu) override
        {
            EXPECT_EQ(cpu, ADDER2_CPU::kDebugSlot);
            ++asked;
            return allow;
        }
        void afterStep(int, uint32_t cycles) override { heard += cycles; }
    } gate;
    const std::vector<uint8_t> program = assembledTestProgram("adder2prog.bin");
    ASSERT_FALSE(program.empty());
    VRig m(videoOptions(program));
    ADDER2_CPU& a = m.d->adder;
    a.dbgGate = &gate;
    const uint32_t pc = a.pc;
    a.run(50);
    EXPECT_EQ(gate.asked, 50) << "each refusal holds one cycle";
    EXPECT_EQ(a.pc, pc);
    gate.allow = true;
    a.run(1000);
    EXPECT_GE(gate.heard, 1000u);
    // The last instruction may run past the budget, which takes cycleDebt below zero: an overrun
    // of 2 leaves -2, and 1,002 cycles were heard. The 50 refusals before left no debt, as they
    // cost one cycle each.
    EXPECT_EQ(static_cast<int64_t>(gate.heard), 1000 - a.cycleDebt);
}

TEST(Scorpion2Eeprom, WriteReadPageWrapAndBlocks)
{
    VRig m;
    Eeprom e{*m.d};
    e.start();
    e.byte(0xA0);
    e.byte(0x05);
    e.byte(0x42);
    e.stop();
    EXPECT_EQ(m.d->e2ram[5], 0x42);

    // A write transfer sets the address, then a second start without a stop turns to reading, with
    // bit 0 of the device byte set.
    e.start();
    e.byte(0xA0);
    e.byte(0x05);
    e.start();
    e.byte(0xA1);
    EXPECT_EQ(m.d->e2state, 7);
    EXPECT_EQ(e.read(), 0x42) << "shifted out on bit 0 of 0x3C07, most significant first";
    e.stop();

    // Only the low four address bits count up during a write, so 0x1F is followed by 0x10 and 0x20
    // stays untouched.
    e.start();
    e.byte(0xA0);
    e.byte(0x1E);
    e.byte(0xAA);
    e.byte(0xBB);
    e.byte(0xCC);
    e.stop();
    EXPECT_EQ(m.d->e2ram[0x1E], 0xAA);
    EXPECT_EQ(m.d->e2ram[0x1F], 0xBB);
    EXPECT_EQ(m.d->e2ram[0x10], 0xCC) << "the page wraps from 0x1F to 0x10";
    EXPECT_EQ(m.d->e2ram[0x20], 0x00);

    // The block is (0xA4 >> 1) & 3 = 2, so the byte lands at 2 * 256 + 5 = 0x205 and the one at 5
    // must survive.
    e.start();
    e.byte(0xA4); // device bits 1-2: block 2
    e.byte(0x05);
    e.byte(0x99);
    e.stop();
    EXPECT_EQ(m.d->e2ram[0x205], 0x99);
    EXPECT_EQ(m.d->e2ram[5], 0x42);
    EXPECT_EQ(m.d->e2ram[0], 0x01) << "the initial contents stay";
}

TEST(Scorpion2Video, HopperStatus)
{
    VRig m;
    m.d->applyVariant("pyramid");
    // At rest the port reads 15. A running hopper pulls bit 0 low, and in a sensing window each
    // read also flips bit 1: first 12, then 14. Stopping it brings both bits back.
    EXPECT_EQ(m.d->readMemory(0x2000), 15);
    m.d->writeMemory(0x2000, 0x03);
    EXPECT_TRUE(m.d->hopperRunning);
    m.d->cycles64 = 8000; // a sensing window
    EXPECT_EQ(m.d->readMemory(0x2000), 12);
    EXPECT_EQ(m.d->readMemory(0x2000), 14);
    m.d->cycles64 = 2000; // outside: no change
    EXPECT_EQ(m.d->readMemory(0x2000), 14);
    m.d->writeMemory(0x2000, 0x01);
    EXPECT_EQ(m.d->readMemory(0x2000), 15);

    VRig none;
    none.d->writeMemory(0x2000, 0x03);
    EXPECT_EQ(none.d->readMemory(0x2000), 0) << "no hopper";
}

TEST(Scorpion2Video, ForcedSwitchesByVariant)
{
    struct Case {
        const char* variant;
        uint8_t b3, b5, b6;
        bool hopper;
    };
    // Names must match exactly: "Pyramid" gets neither switches nor a hopper. The name is no guide
    // to the hopper either: gldncrwnhop has none.
    const Case cases[] = {
        {"quintoon", 7, 4, 0x10, false}, {"quintono", 7, 4, 0x10, false}, {"pyramid", 7, 0, 0, true},
        {"sltblgtka", 3, 0, 0, true},    {"sltblgp1", 0, 0, 0, true},     {"gldncrwnhop", 7, 0, 0, false},
        {"slotsnl", 7, 0, 0, false},     {"Pyramid", 0, 0, 0, false},     {"", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        Scorpion2Options o;
        o.variant = c.variant;
        VRig m(o);
        EXPECT_EQ(m.d->forced[3], c.b3);
        EXPECT_EQ(m.d->forced[5], c.b5);
        EXPECT_EQ(m.d->forced[6], c.b6);
        EXPECT_EQ(m.d->hasHopper, c.hopper);
        EXPECT_EQ(m.d->readMemory(0x2303) & 0x1F, c.b3);
        EXPECT_EQ(m.w.messages.back().find("MAME"), std::string::npos);
        EXPECT_NE(m.w.messages.back().find(std::string("set \"") + c.variant + "\""), std::string::npos);
    }
}

TEST(Scorpion2Video, VideoFilesMissingOrTooLarge)
{
    testsupport::TempDir dir;
    const std::string big = dir.path() + "/big.vid", tiles = dir.path() + "/tiles.vid";
    {
        std::FILE* f = std::fopen(big.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Both files are larger than the areas they load into. The message reports the file's own
        // length, while the board keeps only as much as the area holds.
        std::vector<uint8_t> data(0x30000, 0x12);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        f = std::fopen(tiles.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        data.assign(0x50000, 0x34);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    {
        Scorpion2Options o;
        o.vidRoms = {dir.path() + "/missing.vid"};
        VRig m(o);
        EXPECT_FALSE(m.d->adder.loaded);
        EXPECT_NE(m.w.messages[0].find("not found"), std::string::npos);
        // Without a program the machine still runs and shows an opaque black picture of full size.
        m.run(100000);
        int w = 0, h = 0;
        const uint32_t* f = m.w.displays.videoFrame(w, h);
        EXPECT_EQ(w, 400);
        EXPECT_EQ(h, 280);
        EXPECT_EQ(f[0], 0xFF000000u);
    }
    {
        Scorpion2Options o;
        o.vidRoms = {big, tiles};
        VRig m(o);
        EXPECT_TRUE(m.d->adder.loaded);
        EXPECT_NE(m.w.messages[0].find("196608 bytes"), std::string::npos) << "the size on disk";
        EXPECT_EQ(m.d->adder.rom.size(), ADDER2_CPU::kRomSize);
        EXPECT_EQ(m.d->adder.rom.back(), 0x12);
        EXPECT_EQ(m.d->adder.tiles.size(), ADDER2_CPU::kTileSize);
        EXPECT_EQ(m.d->adder.tiles.back(), 0x34);
    }
}
