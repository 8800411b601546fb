/*
 * Tests the GUAB machine in two ways: by running an assembled 68000 program and checking what it
 * did to the chips, RAM and picture, and by reading and writing the memory map directly while the
 * CPU has at most an idle loop. makeMachine gives a configured, reset machine, runCycles moves it
 * forward, and the tests then look straight into its public chip state. Program bytes travel as an
 * even and an odd lane, as in a ROM pair. Images must be in place before a reset, because the
 * 68000 takes its stack and start address from the first eight bytes.
 */
#include "drivers/tguab.h"

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/tests/bytelanes.h"
#include "drivers/tests/testprogram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// The port chip answers on odd addresses only; the map test below expects a write to the even
// 0x0C0000 to count as unmapped.
constexpr uint32_t kPort3A = 0x0C0061;
constexpr uint32_t kPort3B = 0x0C0063;
constexpr uint32_t kPort3Control = 0x0C0067;

// The binary flag keeps bytes such as 0x0A from being translated on some platforms. An empty
// vector still creates a file of length 0, which the disk test relies on.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Passing any image, even a single byte, suppresses the idle loop; tests that place their own ROM
// do this.
std::unique_ptr<TGUAB> makeMachine(std::vector<std::vector<uint8_t>> images = {})
{
    auto d = std::make_unique<TGUAB>("", "", nullptr);
    GuabOptions o;
    o.print = false;
    configureGuab(*d, o);
    if (images.empty()) {
        // An idle loop: vectors, then BRA.S to itself at 0x400.
        std::vector<uint8_t> even(0x202, 0), odd(0x202, 0);
        // Index n of the two lanes forms the word at address 2n, even lane high: 0x00,0xB9 then
        // 0x00,0x00 read as 0x00B90000.
        even[0] = 0x00, odd[0] = 0xB9, even[1] = 0x00, odd[1] = 0x00; // stack 0x00B90000
        even[2] = 0x00, odd[2] = 0x00, even[3] = 0x04, odd[3] = 0x00; // start 0x400
        // Address 0x400 is index 0x200 in each lane. 0x60FE is a branch by -2, counted from the
        // address after the opcode, so 0x402 - 2 = 0x400.
        even[0x200] = 0x60, odd[0x200] = 0xFE;
        images = {even, odd};
    }
    d->placeRomImages(images);
    d->hard_reset();
    return d;
}

// Only whole instructions run, so the machine may stop a few cycles past the target; callers leave
// room for that.
void runCycles(TGUAB& d, uint64_t cycles)
{
    const uint64_t end = d.cycles64 + cycles;
    while (d.cycles64 < end)
        d.step();
}

// The program as the two byte lanes of a ROM pair.
std::vector<std::vector<uint8_t>> programLanes()
{
    const auto image = assembledTestProgram("guabprog.bin");
    // A missing assembler is a failure under CI but only a skip on a developer's machine. The skip
    // itself is left to the test, since GTEST_SKIP returns from the function that contains it.
    if (image.empty()) {
        if (testsupport::underCi())
            ADD_FAILURE() << "guabprog.bin was not assembled (m68k-linux-gnu-as missing)";
        return {};
    }
    auto [even, odd] = byteLanes(image);
    return {even, odd};
}

TEST(Guab, ProgramDrivesToneChipLampsPaletteAndPicture)
{
    auto lanes = programLanes();
    if (lanes.empty())
        GTEST_SKIP() << "m68k-linux-gnu-as not installed";
    testsupport::TempDir dir;
    writeFile(dir.file("prog.p1"), lanes[0]);
    writeFile(dir.file("prog.p2"), lanes[1]);
    // The one-byte image is a placeholder. The real program comes through loadRoms, which is why
    // hard_reset runs again afterwards to fetch the new vectors.
    auto d = makeMachine({{0x00}});
    std::vector<uint8_t> disk(TGUAB::kDiskSize);
    for (size_t i = 0; i < disk.size(); ++i)
        disk[i] = static_cast<uint8_t>(i * 7 + i / 256);
    writeFile(dir.file("game.dsk"), disk);
    std::string diskLine;
    ASSERT_TRUE(d->loadDisk(dir.file("game.dsk"), diskLine));
    // Each file gets one line, in the order given, and a missing third file does not stop the
    // first two from loading.
    const auto lines = d->loadRoms({dir.file("prog.p1"), dir.file("prog.p2"), dir.file("absent.p3")});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "  GUAB: " + dir.file("prog.p1") + ", " + std::to_string(lanes[0].size()) + " bytes\n");
    EXPECT_EQ(lines[2], "  GUAB: ROM " + dir.file("absent.p3") + " not found\n");
    d->hard_reset();
    // The program stores 0xA5 at 0xFFF when its set-up is done. The step limit turns a hung
    // program into a failure instead of an endless loop.
    for (int i = 0; i < 200000 && d->ram0[0xFFF] != 0xA5; ++i)
        d->step();
    ASSERT_EQ(d->ram0[0xFFF], 0xA5) << "the set-up did not finish, PC " << std::hex << d->getPC();

    EXPECT_EQ(d->sn.reg[0], 0x3FF);
    EXPECT_EQ(d->sn.periodCopy[0], 0x3FF);
    EXPECT_EQ(d->sndWrites, 2u);
    for (int lamp : {0, 7, 32})
        EXPECT_EQ(d->lamps.lamp[static_cast<size_t>(lamp)].state, 1) << lamp;
    // Direct neighbours of the lit lamps, so a bit or row that is off by one is caught.
    for (int lamp : {1, 6, 8, 31, 33})
        EXPECT_EQ(d->lamps.lamp[static_cast<size_t>(lamp)].state, 0) << lamp;
    EXPECT_EQ(d->ef.ca[1], 15);
    EXPECT_EQ(d->ef.cb[2], 15);
    EXPECT_EQ(d->ram0[0x10], 0x12);
    EXPECT_EQ(d->ram0[0x13], 0x78);

    // The picture at the next frame boundary, high nibble first.
    const uint32_t framesBefore = d->frames;
    // Must be longer than one frame, so that at least one frame boundary falls inside it and the
    // picture holds what the program drew.
    runCycles(*d, 140000);
    EXPECT_GT(d->frames, framesBefore);
    int w = 0, h = 0;
    const uint32_t* px = d->picture(w, h);
    ASSERT_EQ(w, 512);
    ASSERT_EQ(h, 256);
    // The first two pixels are red, green and the row below has them swapped, which fixes both the
    // nibble order and the 512-pixel row pitch.
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[1], 0xFF00FF00u);
    EXPECT_EQ(px[512], 0xFF00FF00u);
    EXPECT_EQ(px[513], 0xFFFF0000u);
    EXPECT_EQ(px[4], 0xFF000000u) << "entry 0 is black";
    struct Pixel {
        int x, y;
        uint32_t argb;
    };
    // The green block covers x 256 to 319 and y 128 to 191. Two opposite corners are tested inside
    // it, and one point just beyond each of its four sides.
    const Pixel block[] = {{256, 128, 0xFF00FF00u}, {319, 191, 0xFF00FF00u}, {255, 128, 0xFF000000u},
                           {320, 150, 0xFF000000u}, {256, 127, 0xFF000000u}, {300, 192, 0xFF000000u}};
    for (const auto& b : block)
        EXPECT_EQ(px[b.y * 512 + b.x], b.argb) << b.x << "," << b.y;

    // Timer 1 interrupts every 8,000 cycles: 20 in 160,000.
    const uint16_t before = static_cast<uint16_t>(d->ram0[0x20] << 8 | d->ram0[0x21]);
    runCycles(*d, 160000);
    const uint16_t after = static_cast<uint16_t>(d->ram0[0x20] << 8 | d->ram0[0x21]);
    // The window may open anywhere within a timer period, so one interrupt more or less is
    // allowed.
    EXPECT_NEAR(after - before, 20, 1);

    // The floppy's bytes, each taken by the interrupt on its data request: the whole of track 0,
    // side 0 in the sector order, once a revolution has brought every sector under the head.
    runCycles(*d, 2 * Wd1773::kRevolution);
    const uint32_t end = uint32_t(d->ram0[0x24]) << 24 | uint32_t(d->ram0[0x25]) << 16 |
                         uint32_t(d->ram0[0x26]) << 8 | d->ram0[0x27];
    constexpr uint32_t kTrackBytes = 18 * 256;
    // 18 * 256 is 0x1200, so the program's store pointer must end at 0xB11200, just past the last
    // byte of the track in ram1.
    EXPECT_EQ(end, 0xB10000u + kTrackBytes);
    EXPECT_EQ(d->fdc.lostData, 0u);
    EXPECT_EQ(d->fdc.sectorsRead, 18u);
    for (uint32_t i = 0; i < kTrackBytes; ++i)
        if (d->ram1[i] != disk[i]) {
            ADD_FAILURE() << "byte " << i << " of the track";
            // One report is enough; a shifted track would otherwise give thousands.
            break;
        }
}

TEST(Guab, ToneChipBusyLineHolds128Cycles)
{
    auto d = makeMachine();
    // Port A has to be an output while the byte for the tone chip is presented, and an input again
    // before the busy line can be read on it.
    d->write8(kPort3Control, 0x80);
    d->write8(kPort3A, 0x9F);
    d->write8(kPort3B, 0x00);
    // Bit 0 of port B going from 0 to 1 writes the chip and starts the 128 busy cycles. Writing 1
    // again gives no edge, so the count stays at one.
    d->write8(kPort3B, 0x01);
    EXPECT_EQ(d->snBusy, 128);
    d->write8(kPort3B, 0x01);
    EXPECT_EQ(d->sndWrites, 1u) << "a level without a rising edge writes nothing";
    d->write8(kPort3Control, 0x90); // port A back to an input
    // Every step boundary up to 300 cycles on: busy below 128, ready from there.
    const uint64_t start = d->cycles64;
    int busySeen = 0, readySeen = 0;
    // The idle loop supplies the step boundaries: at 10 cycles for a taken BRA.S, about 13 samples
    // fall below 128 and 17 above.
    while (d->cycles64 - start < 300) {
        const uint64_t elapsed = d->cycles64 - start;
        SCOPED_TRACE(elapsed);
        const uint8_t line = d->read8(kPort3A);
        // Bit 7 carries the busy line, high while busy; the other bits read 1 throughout.
        EXPECT_EQ(line, elapsed < 128 ? 0xFF : 0x7F);
        (line == 0xFF ? busySeen : readySeen)++;
        d->step();
    }
    EXPECT_GT(busySeen, 5);
    EXPECT_GT(readySeen, 5);
}

TEST(Guab, PaletteNibblesAndMarker)
{
    auto d = makeMachine();
    d->write8(0x100003, 3);
    // Address 3 is the odd half of entry 1 (3 / 2). Of 0x1A, the low nibble 0xA goes to cc and bit
    // 4 to the marker m, and the write then advances the address to 4.
    d->write8(0x100001, 0x1A);
    EXPECT_EQ(d->ef.cc[1], 0xA);
    EXPECT_EQ(d->ef.m[1], 1);
    EXPECT_EQ(d->ef.address, 4);
    d->write8(0x100003, 0x23); // the address is five bits
    EXPECT_EQ(d->ef.address, 3);
    EXPECT_EQ(d->read8(0x100001), 0x1A);
    EXPECT_EQ(d->ef.address, 3) << "a read does not advance";
    d->write8(0x100003, 31);
    d->write8(0x100001, 0x05);
    EXPECT_EQ(d->ef.cc[15], 5);
    EXPECT_EQ(d->ef.address, 0) << "wraps";
    EXPECT_EQ(d->read8(0x100003), 0xFF);
    EXPECT_EQ(d->unmappedReads, 0u);
}

TEST(Guab, DisplayBitOffGivesBlackPicture)
{
    auto d = makeMachine();
    d->write8(0x100003, 2);
    // Address 2 is the even half of entry 1, holding the red and green nibbles, here both 15. The
    // word 0x1111 then sets four pixels to entry 1.
    d->write8(0x100001, 0xFF);
    d->write16(0xB00000, 0x1111);
    runCycles(*d, 140000);
    ASSERT_GE(d->frames, 1u);
    int w = 0, h = 0;
    const uint32_t* px = d->picture(w, h);
    for (int i : {0, 1, 511, 512 * 255 + 511})
        EXPECT_EQ(px[i], 0xFF000000u) << i;
    // Bit 5 switches the display on. The picture follows at a frame boundary, so another stretch
    // longer than a frame has to run.
    d->write8(0x80005C, 0x20);
    runCycles(*d, 140000);
    px = d->picture(w, h);
    EXPECT_EQ(px[0], 0xFFFFFF00u) << "entry 1: red and green";
}

TEST(Guab, DiskImagesLoadWithTheirRemarks)
{
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        uint64_t size;
        // What loadDisk returns: true only for the exact size. An odd-sized image returns false
        // and is still put in the drive.
        bool exact;
        const char* remark;
        bool loaded;
    };
    const Case cases[] = {
        {"exact", TGUAB::kDiskSize, true, "", true},
        {"one byte more", TGUAB::kDiskSize + 1, false, " (not the guab format's size)", true},
        {"short", 1000, false, " (not the guab format's size)", true},
        {"empty", 0, false, " (not the guab format's size)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".img");
        std::vector<uint8_t> bytes(c.size);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 13);
        writeFile(path, bytes);
        auto d = makeMachine();
        std::string line;
        EXPECT_EQ(d->loadDisk(path, line), c.exact);
        EXPECT_EQ(line, "  GUAB: disk " + path + ", " + std::to_string(c.size) + " bytes" + c.remark + "\n");
        // The image is kept byte for byte, neither padded nor cut, even when it is empty.
        EXPECT_EQ(d->fdc.image, bytes);
    }
}

TEST(Guab, DiskThatCannotBeAFloppyIsRefused)
{
    testsupport::TempDir dir;
    auto d = makeMachine();
    std::string line;
    const std::string good = dir.file("good.img");
    writeFile(good, std::vector<uint8_t>(TGUAB::kDiskSize, 0xE5));
    ASSERT_TRUE(d->loadDisk(good, line));

    EXPECT_FALSE(d->loadDisk(dir.file("missing.img"), line));
    EXPECT_EQ(line, "  GUAB: disk " + dir.file("missing.img") + " not found\n");
    EXPECT_EQ(d->fdc.image.size(), TGUAB::kDiskSize) << "the drive keeps its disk";

    const std::string huge = dir.file("huge.img");
    {
        std::ofstream out(huge, std::ios::binary);
        // Seeking to the limit and writing one byte gives a file of kDiskLimit + 1 bytes without
        // building it in memory. The scope closes the stream before loadDisk opens the file.
        out.seekp(static_cast<std::streamoff>(TGUAB::kDiskLimit));
        out.put(0);
    }
    EXPECT_FALSE(d->loadDisk(huge, line));
    EXPECT_NE(line.find(std::to_string(TGUAB::kDiskLimit + 1) + " bytes"), std::string::npos) << line;
    EXPECT_NE(line.find("not loaded"), std::string::npos) << line;
    // A refused file leaves the earlier disk in place, in size and in content.
    EXPECT_EQ(d->fdc.image.size(), TGUAB::kDiskSize);
    EXPECT_EQ(d->fdc.image[100], 0xE5);
}

TEST(Guab, RomLanesAndTheirLimit)
{
    auto d = makeMachine({{0x00}});
    // Pair 1: 4 bytes each; pair 2 starts after 8 bytes; a lane past 128 KiB is dropped.
    d->placeRomImages({{1, 2, 3, 4}, {5, 6, 7, 8}, {9}, {10}});
    const uint8_t expect[] = {1, 5, 2, 6, 3, 7, 4, 8, 9, 10};
    for (size_t i = 0; i < sizeof expect; ++i)
        EXPECT_EQ(d->rom[i], expect[i]) << i;
    EXPECT_EQ(d->rom[10], 0xFF) << "bytes no file gives stay 0xFF";
    auto e = makeMachine({{0x00}});
    // Two lanes of 0x12000 interleave to 0x24000 bytes, 0x4000 more than the 0x20000 of the ROM.
    // The last two bytes still alternate 0xAA and 0x55.
    e->placeRomImages({std::vector<uint8_t>(0x12000, 0xAA), std::vector<uint8_t>(0x12000, 0x55)});
    EXPECT_EQ(e->rom[TGUAB::kRomSize - 2], 0xAA);
    EXPECT_EQ(e->rom[TGUAB::kRomSize - 1], 0x55);
    EXPECT_EQ(e->read8(0x040000), 0xAA) << "the second 64 KiB at 0x40000";
}

TEST(Guab, MapCountsUnmappedAccessesOutsideTheRomAreas)
{
    struct Case {
        uint32_t address;
        bool counted;
    };
    const Case writes[] = {
        {0x000100, false}, {0x04FFFF, false}, {0x020000, true},  {0x0C0000, true},
        {0x0C00F1, true},  {0x200000, true},  {0x100003, false}, {0x080FFF, false},
    };
    for (const auto& c : writes) {
        SCOPED_TRACE(c.address);
        // A new machine for each address lets the counter be compared with 1 or 0.
        auto d = makeMachine();
        d->write8(c.address, 0x5A);
        EXPECT_EQ(d->unmappedWrites, c.counted ? 1u : 0u);
        if (c.counted)
            EXPECT_EQ(d->lastUnW, c.address);
    }
    auto d = makeMachine();
    EXPECT_EQ(d->read8(0x300000), 0xFF);
    EXPECT_EQ(d->unmappedReads, 1u);
    EXPECT_EQ(d->lastUnR, 0x300000u);
    EXPECT_EQ(d->read8(0x0C0010), 0xFF) << "even port bytes";
    // A word write to the I/O lands on the odd byte; one to RAM writes both.
    d->write16(0x100002, 0x0007);
    EXPECT_EQ(d->ef.address, 7);
    d->write16(0xB10010, 0xBEEF);
    EXPECT_EQ(d->ram1[0x10], 0xBE);
    EXPECT_EQ(d->ram1[0x11], 0xEF);
    EXPECT_EQ(d->peekByte(0xB10011), 0xEF);
    EXPECT_EQ(d->peekByte(0x0C0081), 0xFF) << "a peek never reads a serial port";
}

TEST(Guab, SwitchMatrixReachesPortZero)
{
    auto d = makeMachine();
    d->matrix[0] = 0x21;
    d->matrix[1] = 0x0F;
    d->matrix[2] = 0x03;
    d->matrix[3] = 0x0C;
    // 0x21 | 0x03 is 0x23, and inverting only the low five bits gives 0x3C: switches in bits 0 to
    // 4 read active low, bit 5 active high.
    EXPECT_EQ(d->read8(0x0C0001), static_cast<uint8_t>((0x21 | 0x03) ^ 0x1F));
    EXPECT_EQ(d->read8(0x0C0003), 0xF0);
    // The low two bits of matrix[3] would land in bits 6 and 7. 0x0C has neither set, so only 0x03
    // shows and the port reads 0xFC.
    EXPECT_EQ(d->read8(0x0C0005), static_cast<uint8_t>(~((0x0C << 6) | 0x03)));
    EXPECT_EQ(d->read8(0x0C0007), 0xFF);
}

} // namespace
