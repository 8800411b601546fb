// The Dealem video extension of the MPU4 machine: the CRT controller's registers, timing and
// vertical sync, the extension's bus decode, the colour PROM and tile loaders, and our own 6809
// program drawing a tile screen whose pixels are worked out here from the files the test made.
#include "drivers/tmpu4dealem.h"

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "testprogram.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a fresh Dealem machine for each case, drives it through its bus, its loaders or its CRT
// controller's clock, and compares its fields with figures worked out by hand. DealemRig wires the
// machine and resets it; its reg and program methods set up the CRT controller by way of the bus,
// as a game program would. The timing tests then clock the controller alone, while the last test
// steps the whole machine. Because the machine's state carries over between calls, a case that
// needs a clean start makes its own rig.
struct DealemRig {
    std::unique_ptr<TMPU4DEALEM> d = std::make_unique<TMPU4DEALEM>("game.", "", nullptr);
    BoardWiring w;
    DealemRig()
    {
        Mpu4Options o;
        o.printTags = false;
        o.outputRate = 48000;
        w = configureMpu4Dealem(*d, o);
        d->hard_reset();
    }
    // The index goes first: the data port at 0x0801 acts on whichever register the last write to
    // 0x0800 selected.
    void reg(int index, uint8_t value)
    {
        d->write(0x0800, static_cast<uint8_t>(index));
        d->write(0x0801, value);
    }
    // A usable timing: 64 characters a line, 32 rows of 8 scan lines, vsync on row `vsyncRow`.
    void program(uint8_t vsyncRow = 31)
    {
        // Registers 0 to 9 in order. Totals are stored less one, so 63 means 64 characters, the 31
        // in register 4 means 32 rows and the 7 in register 9 means 8 scan lines. The displayed
        // counts, 40 and 31, are stored as they are.
        const uint8_t r[10] = {63, 40, 50, 0x31, 31, 0, 31, vsyncRow, 0, 7};
        for (int i = 0; i < 10; ++i)
            reg(i, r[i]);
    }
};

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are on disk before a
    // loader opens the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> tileRom(size_t size)
{
    std::vector<uint8_t> t(size);
    // i >> 5 is the tile number at 32 bytes a tile; its term makes neighbouring tiles differ. Tile
    // 0 begins with 1, tile 1 with 224 + 13 + 1 = 238.
    for (size_t i = 0; i < size; ++i)
        t[i] = static_cast<uint8_t>(i * 7 + (i >> 5) * 13 + 1);
    return t;
}

std::vector<uint8_t> colourProm()
{
    return {0x00, 0x07, 0x38, 0xC0, 0x3F, 0xFF, 0x01, 0x08, 0x40, 0x12, 0x24, 0x49, 0x92, 0xA5, 0x5A, 0x77};
}

} // namespace

// The cases show the byte's layout: red in bits 0 to 2, green in bits 3 to 5, blue in bits 6 and
// 7. Blue has two bits and tops out at 251, not 255.
TEST(Dealem, ColourPromBytes)
{
    struct Case {
        uint8_t prom;
        uint32_t argb;
    };
    const Case cases[] = {
        {0x07, 0xFFFF0000}, // red 255
        {0xC0, 0xFF0000FB}, // blue 251
        {0x01, 0xFF210000}, // red 33
        {0x38, 0xFF00FF00}, // green as red
        {0x00, 0xFF000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prom);
        EXPECT_EQ(dealemColour(c.prom), c.argb);
    }
    // The weights go by conductance: 133.64 / 29.40 is 1000 / 220. With the middle one, about
    // 62.55, they add up to 225.6; stretched to 255 the smallest becomes 33.2, which agrees with
    // the 33 of PROM byte 0x01.
    const std::vector<double> w = computeResistorWeights({1000, 470, 220});
    ASSERT_EQ(w.size(), 3u);
    EXPECT_NEAR(w[0], 29.40, 0.01);
    EXPECT_NEAR(w[2], 133.64, 0.01);
}

TEST(Dealem, TimingIsInvalidUntilProgrammed)
{
    DealemRig r;
    Hd6845& c = r.d->crtc;
    EXPECT_FALSE(c.hasValid);
    EXPECT_EQ(c.maxVisX, 0u); // nothing recomputed before the first write
    // A million cycles must pass without effect, since the line timer starts with the first valid
    // timing and not with the reset.
    r.d->crtc.clock(1000000);
    EXPECT_FALSE(c.lineTimerOn);
    EXPECT_EQ(r.d->nmis, 0u);
    // The last visible dot is hDisp * 8 - 1, and 0 * 8 - 1 wraps to 0xFFFF in 16 bits.
    r.reg(1, 0); // hDisp 0: the last visible dot 0xFFFF lies past the line
    EXPECT_EQ(c.maxVisX, 0xFFFFu);
    EXPECT_FALSE(c.hasValid);
    EXPECT_FALSE(c.lineTimerOn);
    r.program();
    EXPECT_TRUE(c.hasValid);
    EXPECT_TRUE(c.lineTimerOn);
    // A whole line is still to run: 128 cycles for 64 characters, two cycles each.
    EXPECT_EQ(c.lineLeft, 128);
    EXPECT_EQ(c.hPixTotal, 512u);
    EXPECT_EQ(c.vPixTotal, 256u);
    EXPECT_EQ(c.maxVisY, 247u);
    // Invalid timing later leaves the timer running.
    r.reg(1, 200);
    // 200 displayed characters are 1,600 dots, far more than the 512 of the line.
    EXPECT_FALSE(c.hasValid);
    EXPECT_TRUE(c.lineTimerOn);
}

TEST(Dealem, RegisterEdges)
{
    struct Case {
        const char* name;
        int reg;
        uint8_t value;
        // A case sets one of the two member pointers and leaves the other null, because the
        // address registers are 16 bits wide and the others 8; got reads through the one that is
        // set.
        uint16_t Hd6845::*field16;
        uint8_t Hd6845::*field8;
        unsigned expect;
    };
    // Registers 12 to 15 are halves of 16-bit addresses. On a fresh rig the other half is 0, so
    // 0xC1 in register 14 keeps 0x01 and gives 0x0100. For index 20 the field must still hold its
    // 0xFF and not the 0x55 written.
    const Case cases[] = {
        {"R12 keeps 6 bits", 12, 0xFF, &Hd6845::dispStartAddr, nullptr, 0x3F00},
        {"R13 low byte", 13, 0xA5, &Hd6845::dispStartAddr, nullptr, 0x00A5},
        {"R14 keeps 6 bits", 14, 0xC1, &Hd6845::cursorAddr, nullptr, 0x0100},
        {"R4 7 bits", 4, 0xFF, nullptr, &Hd6845::vCharTotal, 0x7F},
        {"R5 5 bits", 5, 0xFF, nullptr, &Hd6845::vTotalAdj, 0x1F},
        {"R9 5 bits", 9, 0xFF, nullptr, &Hd6845::maxRasAddr, 0x1F},
        {"R11 5 bits", 11, 0xFF, nullptr, &Hd6845::cursorEndRas, 0x1F},
        {"index 20 stores nothing", 20, 0x55, nullptr, &Hd6845::hCharTotal, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DealemRig r;
        r.reg(c.reg, c.value);
        const unsigned got = c.field16 ? unsigned{r.d->crtc.*c.field16} : unsigned{r.d->crtc.*c.field8};
        EXPECT_EQ(got, c.expect);
    }
    DealemRig r;
    r.reg(12, 0xFF);
    r.d->write(0x0800, 12);
    EXPECT_EQ(r.d->read(0x0801), 0x3F);
    r.d->write(0x0800, 0x2D); // the index keeps 5 bits: 13
    EXPECT_EQ(r.d->crtc.addrLatch, 13);
    r.d->write(0x0800, 3);
    EXPECT_EQ(r.d->read(0x0801), 0) << "a write-only register reads 0";
    // sync width 0 means 16 dots-characters and 16 lines.
    r.reg(0, 63);
    r.reg(2, 10);
    r.reg(3, 0x00);
    // 16 characters of 8 dots are 128; a width taken literally as 0 would leave start and end
    // equal.
    EXPECT_EQ(r.d->crtc.hSyncOff - r.d->crtc.hSyncOn, 128);
}

TEST(Dealem, BusDecodeAndPeek)
{
    DealemRig r;
    struct Case {
        uint16_t address;
        int32_t peek;
        bool takesWrite;
    };
    // Video RAM is 8 KiB seen at 0x1000 to 0x2FFF, so an index is the address less 0x1000 and
    // these two bytes are its ends.
    r.d->vram[0] = 0x5A;
    r.d->vram[0x1FFF] = 0xA5;
    // A peek of -1 means no answer. The controller's two ports take writes yet do not answer a
    // peek, so the debugger cannot disturb them.
    const Case cases[] = {
        {0x0800, -1, true},   {0x0801, -1, true},  {0x1000, 0x5A, true},
        {0x2FFF, 0xA5, true}, {0x3000, -1, false}, {0x0802, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(r.d->peek(c.address), c.peek);
    }
    // The writes need a loop of their own after the peeks: they put 0x11 over the 0x5A and 0xA5
    // that the first loop expects.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(r.d->write(c.address, 0x11), c.takesWrite);
    }
    // The board's own paths reach the extension: the debugger's peek and the processor's write.
    EXPECT_EQ(r.d->peekByte(0x1000), 0x11);
    r.d->pokeByte(0x2001, 0x77);
    EXPECT_EQ(r.d->vram[0x1001], 0x77);
    r.d->board.write(0x1002, 0x66);
    EXPECT_EQ(r.d->vram[2], 0x66);
    EXPECT_EQ(r.d->board.read(0x1002), 0x66);
}

TEST(Dealem, VsyncRaisesOneNmiAFrame)
{
    struct Case {
        const char* name;
        uint8_t vsyncRow;
        uint8_t vTotalAdj;
    };
    // vsync on the last row, and at the frame start (vSyncPos 0); an adjust of 0 starts the new
    // frame on the scan line the last row ends on.
    const Case cases[] = {{"last row", 31, 0}, {"frame start", 0, 0}, {"with adjust", 31, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DealemRig r;
        r.program(c.vsyncRow);
        r.reg(5, c.vTotalAdj);
        // 128 cycles a line: 32,768 a frame with no adjust, and 128 * 260 = 33,280 with an adjust
        // of 4.
        const int32_t frame = 128 * (32 * 8 + c.vTotalAdj);
        r.d->crtc.clock(frame * 10);
        // The first vsync may come early or late in the first frame, so ten frames give nine or
        // ten NMIs. The single frame clocked below must add exactly one, whatever the phase.
        EXPECT_GE(r.d->nmis, 9u);
        EXPECT_LE(r.d->nmis, 10u);
        EXPECT_EQ(r.d->frames, r.d->nmis);
        const uint32_t before = r.d->nmis;
        r.d->crtc.clock(frame);
        EXPECT_EQ(r.d->nmis, before + 1);
    }
    // vCharTotal 0: the adjust starts at the end of the first row, every row is a frame.
    DealemRig r;
    r.program();
    // With one row of 8 lines a frame lasts 128 * 8 = 1,024 cycles. Five of them must bring at
    // least four NMIs, again leaving one for the phase.
    r.reg(4, 0);
    r.reg(6, 1);
    r.reg(7, 0);
    r.d->crtc.clock(128 * 8 * 5);
    EXPECT_GE(r.d->nmis, 4u);
}

TEST(Dealem, LoadersAndShortFiles)
{
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        size_t size;
        bool tiles; // the tile loader, else the PROM loader
        bool ok;
    };
    // A short tile file is reported as a failure, yet its bytes are kept and the rest is zero; a
    // longer one is cut at 65,536. A PROM needs 16 bytes, and what follows them is ignored.
    const Case cases[] = {
        {"whole tile ROM", 65536, true, true},   {"4 KiB of tiles", 4096, true, false},
        {"longer tile file", 70000, true, true}, {"PROM of 32", 32, false, true},
        {"PROM of 20", 20, false, true},         {"PROM of 16", 16, false, true},
        {"PROM of 10", 10, false, false},        {"empty PROM", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DealemRig r;
        const std::string path = dir.file(std::string(c.name) + ".bin");
        std::vector<uint8_t> bytes = c.tiles ? tileRom(c.size) : std::vector<uint8_t>(c.size, 0x07);
        writeFile(path, bytes);
        const std::array<uint32_t, 16> before = r.d->pal;
        if (c.tiles) {
            EXPECT_EQ(r.d->loadTiles(path), c.ok);
            // Must hold before the iterator arithmetic below, which would otherwise run past the
            // end.
            ASSERT_EQ(r.d->gfx.size(), 65536u);
            const size_t kept = std::min<size_t>(c.size, 65536);
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<long>(kept), r.d->gfx.begin()));
            EXPECT_TRUE(std::all_of(r.d->gfx.begin() + static_cast<long>(kept), r.d->gfx.end(),
                                    [](uint8_t b) { return b == 0; }));
        } else {
            EXPECT_EQ(r.d->loadColourProm(path), c.ok);
            // The file is all 0x07, pure red, so the last entry shows that the palette was filled
            // to its end.
            if (c.ok)
                EXPECT_EQ(r.d->pal[15], 0xFFFF0000u);
            else
                EXPECT_EQ(r.d->pal, before) << "a short PROM leaves the palette";
        }
    }
    DealemRig r;
    EXPECT_FALSE(r.d->loadTiles(dir.file("absent.bin")));
    EXPECT_TRUE(r.d->gfx.empty()) << "a missing file changes nothing";
    EXPECT_FALSE(r.d->loadColourProm(dir.file("absent.bin")));
}

TEST(Dealem, FrameWithoutTilesStaysBlack)
{
    DealemRig r;
    r.d->vram.fill(0x37);
    // With no tile ROM loaded the frame must still be counted and come out at full size, 40 by 31
    // tiles of 8 dots, in opaque black.
    r.d->renderFrame();
    EXPECT_EQ(r.d->frames, 1u);
    ASSERT_EQ(r.d->frame.size(), 320u * 248u);
    EXPECT_TRUE(
        std::all_of(r.d->frame.begin(), r.d->frame.end(), [](uint32_t p) { return p == 0xFF000000u; }));
}

// Tile pixels: the low and high nibbles of bytes 1, 0, 3 and 2 of each row, 0 the background.
std::vector<uint32_t> expectedScreen(const std::vector<uint8_t>& tiles, const std::array<uint32_t, 16>& pal)
{
    std::vector<uint32_t> out(320u * 248u);
    for (int n = 0; n < 40 * 31; ++n) {
        // The pattern the test program is expected to leave in video RAM: the cell number's low
        // byte as attribute and its complement as code. Cell 5 has attribute 5 and code 0xFA, so
        // it shows tile 0x5FA.
        const uint8_t attr = static_cast<uint8_t>(n & 0xFF), code = static_cast<uint8_t>(~n & 0xFF);
        const size_t tile = static_cast<size_t>((attr & 7) << 8 | code);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                static constexpr int kByte[4] = {1, 0, 3, 2};
                const uint8_t b = tiles[tile * 32 + static_cast<size_t>(y * 4 + kByte[x / 2])];
                const unsigned v = x % 2 ? b >> 4 : b & 15u;
                // Cell 41 is row 1, column 1, so its first pixel is 8 * 320 + 8 = 2568. A zero
                // pixel takes its colour from the attribute's high nibble.
                out[static_cast<size_t>((n / 40 * 8 + y) * 320 + n % 40 * 8 + x)] =
                    v ? pal[v] : pal[attr >> 4];
            }
    }
    return out;
}

TEST(Dealem, OwnProgramDrawsItsScreen)
{
    const std::vector<uint8_t> prog = assembledTestProgram("dealemprog.bin");
    // An empty vector means the program could not be had. That fails the test under CI, where the
    // tools are expected, and skips it elsewhere.
    if (prog.empty()) {
        if (testsupport::underCi())
            FAIL() << "the Dealem test program was not assembled";
        GTEST_SKIP() << "the Dealem test program was not assembled";
    }
    DealemRig r;
    const std::vector<uint8_t> tiles = tileRom(65536), prom = colourProm();
    ASSERT_TRUE(r.d->setTiles(tiles.data(), tiles.size()));
    ASSERT_TRUE(r.d->setColourProm(prom.data(), prom.size()));
    r.d->board.loadRomImages({prog});
    // The reset must follow the ROM load, since the 6809 fetches its start address from the vector
    // at the top of the ROM.
    r.d->hard_reset();
    // One machine second: 1,720,000 cycles, 32,768 a frame.
    int64_t cycles = 0;
    while (cycles < MPU4_20::kClock)
        cycles += r.d->step();
    const Hd6845& c = r.d->crtc;
    EXPECT_EQ(c.hCharTotal, 63);
    EXPECT_EQ(c.hDisp, 40);
    EXPECT_EQ(c.syncWidth, 0x31);
    EXPECT_EQ(c.vSyncPos, 31);
    EXPECT_EQ(c.maxRasAddr, 7);
    // 1,720,000 / 32,768 is 52.5 frames; the lower bound leaves room for the program to set up the
    // controller first.
    EXPECT_GE(r.d->nmis, 50u);
    EXPECT_LE(r.d->nmis, 53u);
    // The 6809 stores 16-bit values high byte first, so 0x10 is the upper half of the count.
    const unsigned counted = r.d->board.memory[0x10] << 8 | r.d->board.memory[0x11];
    EXPECT_EQ(counted, r.d->nmis) << "the program counted every NMI";
    std::array<uint32_t, 16> pal{};
    for (size_t i = 0; i < 16; ++i)
        pal[i] = dealemColour(prom[i]);
    const std::vector<uint32_t> want = expectedScreen(tiles, pal);
    // The form of equal with both ends also fails when the two frames differ in length.
    EXPECT_TRUE(std::equal(want.begin(), want.end(), r.d->frame.begin(), r.d->frame.end()));
}
