// The default spACE driver: the board's own test program through the driver's wiring, its
// reel-controller check over forged files, its display-record ring, key and status lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/tests/forgecrc.h"
#include "drivers/tspace20.h"

namespace {

// Checks the driver mostly from outside, through the callbacks and pointers that configureSpace20
// returns. A Space20Rig joins ROM images, a switch matrix and DIP bytes to one driver; a test then
// changes board memory or inputs, steps the machine and compares what the wiring reports. Tests
// that need no running program pass an empty ROM list and set the state by hand. The load tests
// use no rig: they write forged images into temporary folders and hand the paths to the file
// checks. The program loader returns an empty vector when its file is absent or of the wrong size,
// so tests that rely on its bytes assert on that first.
std::vector<uint8_t> space20Program()
{
    std::ifstream in(std::string(ZENDRY_TEST_PROGRAMS) + "/spaceprog.bin", std::ios::binary);
    std::vector<uint8_t> bin{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened reads as zero bytes, so this one test covers both a missing and
    // a truncated program. 0x2000 + 0xE000 = 0x10000, which is why the image ends exactly at the
    // top.
    if (bin.size() != 0xE000)
        return {};
    return bin; // 0x2000-0xFFFF: placed at the top, it ends at 0xFFFF
}

// The options receive raw pointers into matrix and dips, so a rig must stay where it was built
// while its wiring is in use. Tests change these arrays after construction and the board sees the
// new values.
struct Space20Rig {
    std::array<uint8_t, 8> matrix{};
    std::array<uint8_t, 2> dips{};
    std::unique_ptr<TSPACE20> d = std::make_unique<TSPACE20>("game.", ".", nullptr);
    BoardWiring w;

    explicit Space20Rig(std::vector<std::vector<uint8_t>> roms = {space20Program()})
    {
        Space20Options o;
        o.romImages = std::move(roms);
        o.switchMatrix = matrix.data();
        o.dips = dips.data();
        w = configureSpace20(*d, o);
    }
    SPACE& b() { return d->board; }
    // Reads a 16-bit value high byte first, the order in which the 6303 stores words.
    uint16_t word(uint16_t a) { return static_cast<uint16_t>(b().memory[a] << 8 | b().memory[a + 1]); }
    void run(int64_t cycles)
    {
        // Counts from the current cycle, so runs can follow one another. Steps are whole, so a run
        // may end a little past the requested cycles; the tick checks allow for that.
        const uint64_t from = d->cycles64;
        while (static_cast<int64_t>(d->cycles64 - from) < cycles)
            w.run.step();
    }
};

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before a test reads it back.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Python's zlib over a file: the independent CRC-32 of what the test forged.
uint32_t pythonCrc(const std::string& path)
{
    // Python 3 returns the CRC as an unsigned number, which fits the %lu below. A failed start or
    // unreadable output gives 0, which then fails the caller's comparison with the expected CRC.
    const std::string cmd =
        "python3 -c \"import sys,zlib;print(zlib.crc32(open(sys.argv[1],'rb').read()))\" '" + path + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return 0;
    unsigned long v = 0;
    if (std::fscanf(p, "%lu", &v) != 1)
        v = 0;
    pclose(p);
    return static_cast<uint32_t>(v);
}

std::vector<uint8_t> carryOnImage()
{
    // Filler bytes adjusted to the size and CRC that the driver looks for, so no real ROM is
    // needed.
    return forgeCrc(std::vector<uint8_t>(TSPACE20::kCarryOnSize, 0x5A), TSPACE20::kCarryOnCrc, 0x100);
}

// Different fill values give files with different contents but the same size and CRC, so a test
// can have two distinct matches.
std::vector<uint8_t> controllerImage(uint8_t fill = 0x3C)
{
    return forgeCrc(std::vector<uint8_t>(TSPACE20::kReelControllerSize, fill), TSPACE20::kReelControllerCrc,
                    0x10);
}

} // namespace

TEST(Space20Driver, TestProgramBootsTicksLightsAndReads)
{
    const std::vector<uint8_t> prog = space20Program();
    ASSERT_FALSE(prog.empty()) << "the spACE test program was not assembled";
    Space20Rig r;
    r.matrix[0] = 0x15; // PIA port A: switch bits 0-5
    // Set before the run because the program copies these bytes to the lamp column. With 16 lamps
    // to a column, column 3 starts at 3 x 16 = 48: bit 0 of 0x52 is lamp 48, and bit 7 of 0x53 is
    // 48 + 8 + 7 = 63.
    r.b().memory[0x52] = 0x01;
    r.b().memory[0x53] = 0x80;
    // rfind with position 0 can match only at the start of the string, so this is a prefix test.
    // The program counter already holds the reset address before the first step.
    EXPECT_EQ(r.w.status.debug().rfind("t=0.00s PC=8000 ", 0), 0u) << r.w.status.debug();
    r.run(SPACE::kClock);
    EXPECT_EQ(r.b().memory[0x40], 0xA5);
    // One second is 2,000,000 cycles: a frame tick every 20,000 gives 100, and an NMI every 3,000
    // gives 666. The margins cover an interrupt still in its handler at the end.
    EXPECT_NEAR(r.word(0x41), 100, 1); // frame ticks
    EXPECT_NEAR(r.word(0x43), 666, 2); // NMIs
    // The PIA read: switch bits 0-5, the fixed bit 6 and the watchdog pulse in bit 7.
    EXPECT_EQ(r.b().memory[0x50] & 0x7F, 0x55);
    // Lamp column 3 from RAM 0x52-0x53 reaches the driver's 264 lamps.
    EXPECT_EQ(r.d->lamps.lamp[48].state, 1);
    EXPECT_EQ(r.d->lamps.lamp[63].state, 1);
    EXPECT_EQ(r.d->lamps.lamp[49].state, 0);
    EXPECT_EQ(r.w.displays.lampCount, 264);
    const std::string line = r.w.status.debug();
    EXPECT_EQ(line.rfind("t=1.00s PC=", 0), 0u) << line;
    char irq[96];
    // The expected text uses the board's own counters, since the exact totals depend on where the
    // last step ended. The four fixed zeros require that no other interrupt source fired.
    std::snprintf(irq, sizeof irq, "| irq nmi/1/oci/cmi/2/sci %u/0/0/0/%u/0 ", r.b().nmis, r.b().frameIrqs);
    EXPECT_NE(line.find(irq), std::string::npos) << line;
    // The program's RP5CR: the frame interrupt enabled, the RAM-enable bit written clear.
    EXPECT_NE(line.find(" rp5cr=02 "), std::string::npos) << line;
    EXPECT_NE(line.find(" ram=0 "), std::string::npos) << line;
    EXPECT_EQ(r.w.status.line(), space20Registers(r.b()));
}

TEST(Space20Driver, StatusAndRegisterLineGoldens)
{
    // No program is loaded and no step is run, so the values set below reach the status text
    // unchanged.
    Space20Rig r(std::vector<std::vector<uint8_t>>{});
    SPACE& b = r.b();
    b.regs.pc = 0x1234;
    b.regs.s = 0x1FF0;
    b.regs.cc = 0xD4;
    // D is the A and B registers together, so 0xAB0C prints as "ab 0c".
    b.regs.d = 0xAB0C;
    b.regs.x = 0xBEEF;
    b.regs.ram_ctrl = 0x40;
    b.nmis = 7;
    b.frameIrqs = 3;
    b.reels.reelpos[5] = 42;
    b.triacValue = 0x0102;
    // 3,000,000 cycles at 2,000,000 a second print as t=1.50s.
    r.d->cycles64 = 3000000;
    EXPECT_EQ(r.w.status.line(), "ab 0c BEEF 1FF0 D4");
    EXPECT_EQ(r.w.status.debug(),
              "t=1.50s PC=1234 S=1FF0 CC=D4 wait=0 | irq nmi/1/oci/cmi/2/sci 7/0/0/0/3/0 toi=0 rx!rie=0 | "
              "rp5cr=40 tcsr1=00 tcsr2=00 tcsr3=00 trcsr=20 p2=00 p5=00 | ram=1 pia orb=00 ca2=0 cb2=0 | "
              "reels 0 0 0 0 0 42 optos=00 ctl cmds=0 bad=0 unk=0 moving=0 | meters=00 triac=0102 | snd "
              "plays=0 objs=0 | dp=0 wd=1 ser?=0 dmd=0");
}

TEST(Space20Driver, KeyRingAndNvram)
{
    Space20Rig r;
    // The key acts on bit 7 alone: 0x44 becomes 0xC4 and the other bits stay as they were.
    r.dips[1] = 0x44;
    ASSERT_TRUE(r.w.inputs.keySwitch);
    r.w.inputs.keySwitch(true);
    EXPECT_EQ(r.dips[1], 0xC4);
    r.w.inputs.keySwitch(false);
    EXPECT_EQ(r.dips[1], 0x44); // two presses: as it was

    uint8_t record[256];
    ASSERT_TRUE(r.w.displays.aceMatrix);
    EXPECT_FALSE(r.w.displays.aceMatrix(record)); // nothing queued yet

    // Records the program writes are queued oldest first; a full ring keeps the newest 16.
    for (int n = 1; n <= 20; ++n) {
        r.b().memory[TSPACE20::kFrameRecordBase] = static_cast<uint8_t>(n);
        // The last byte differs from the first, so the checks below show that both ends of the
        // 256-byte record were copied.
        r.b().memory[TSPACE20::kFrameRecordBase + 255] = static_cast<uint8_t>(0x80 + n);
        // Gives the driver enough steps to look at the record area once before the next round
        // overwrites it.
        for (int s = 0; s < TSPACE20::kFrameLookSteps; ++s)
            r.w.run.step();
    }
    // Twenty records into 16 places push out the first four, so the oldest one left is number 5.
    for (int n = 5; n <= 20; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(r.w.displays.aceMatrix(record));
        EXPECT_EQ(record[0], n);
        EXPECT_EQ(record[255], 0x80 + n);
    }
    EXPECT_FALSE(r.w.displays.aceMatrix(record));
    // The count includes the four records that were pushed out, and shows that each round queued
    // exactly one.
    EXPECT_EQ(r.d->framesQueued, 20u);

    // The wiring must point at live board memory, not a copy, so that saving and loading act on
    // the running machine. 8192 bytes are addresses 0x0000-0x1FFF.
    EXPECT_EQ(r.w.persistence.nvram, r.b().memory.data());
    EXPECT_EQ(r.w.persistence.nvramLength, 8192);
    EXPECT_TRUE(r.w.persistence.ramFileTail);
    EXPECT_TRUE(r.w.persistence.clearNvramOnFreshStart);
}

TEST(Space20Driver, ReelRecordsAndStartPositions)
{
    Space20Rig r(std::vector<std::vector<uint8_t>>{});
    std::vector<Z20LayoutReel> records(6);
    for (auto& rec : records) {
        rec.present = true;
        rec.steps = 96;
    }
    records[4].present = false;
    // With 96 steps the valid starts are 0-95. The 96 and the -1 therefore become 0, and the 7 is
    // dropped because reel 4 is absent.
    r.d->configureReels(records, {10, 95, 96, -1, 7, 30});
    struct Case {
        int reel, position, steps, drawn;
    };
    // Absent reels and indexes outside 0-5 answer alike: position 0, no steps, and -1 as the sign
    // that there is nothing to draw.
    const Case cases[] = {{0, 10, 96, 10}, {1, 95, 96, 95}, {2, 0, 96, 0}, {3, 0, 96, 0},
                          {4, 0, 0, -1},   {5, 30, 96, 30}, {6, 0, 0, -1}, {-1, 0, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reel);
        EXPECT_EQ(r.w.reels.position(c.reel), c.position);
        EXPECT_EQ(r.w.reels.steps(c.reel), c.steps);
        EXPECT_EQ(r.w.reels.drawPosition(c.reel), c.drawn);
    }
}

TEST(Space20Driver, ReelControllerImageIsNotTheMainProgram)
{
    const std::vector<uint8_t> prog = space20Program();
    ASSERT_FALSE(prog.empty());
    Space20Rig r({prog, controllerImage()});
    EXPECT_TRUE(r.d->reelControllerProgram);
    // The top two bytes are the reset vector, 0x8000. Had the controller image been placed as
    // program ROM at the top, they would differ.
    EXPECT_EQ(r.d->peekByte(0xFFFE), 0x80); // the program still ends at the top
    EXPECT_EQ(r.d->peekByte(0xFFFF), 0x00);
    Space20Rig plain;
    EXPECT_FALSE(plain.d->reelControllerProgram);
}

TEST(Space20Load, ReelControllerCheck)
{
    ZENDRY_REQUIRE_TOOLS("python3");
    testsupport::TempDir dir;
    const std::string carry = dir.file("carry.p1"), ctl = dir.file("ctl.bin"), other = dir.file("other.p1");
    writeFile(carry, carryOnImage());
    writeFile(ctl, controllerImage());
    writeFile(other, std::vector<uint8_t>(0x8000, 0x11));
    // Confirms the forged files with a separate CRC implementation, so that an error shared by the
    // forging and the driver cannot pass unseen.
    ASSERT_EQ(pythonCrc(carry), TSPACE20::kCarryOnCrc);
    ASSERT_EQ(pythonCrc(ctl), TSPACE20::kReelControllerCrc);

    // Both named: no search, nothing missing.
    SpaceReelControllerCheck c = checkSpaceReelController({carry, ctl}, dir.path());
    EXPECT_TRUE(c.carryOn);
    EXPECT_TRUE(c.controller);
    EXPECT_TRUE(c.found.empty());
    EXPECT_FALSE(c.missing);
    // No Carry On: no search, though the controller is in the folder.
    c = checkSpaceReelController({other}, dir.path());
    EXPECT_FALSE(c.carryOn);
    EXPECT_FALSE(c.controller);
    EXPECT_TRUE(c.found.empty());
    EXPECT_FALSE(c.missing);
    // No ROM files at all: nothing is checked.
    c = checkSpaceReelController({}, dir.path());
    EXPECT_FALSE(c.carryOn || c.controller || c.missing);

    // Carry On alone, the controller in the folder under any name, twice: the first by name.
    testsupport::TempDir folder;
    // A fresh folder keeps the controller file of the earlier cases out of this search.
    const std::string carry2 = folder.file("game.p1");
    writeFile(carry2, carryOnImage());
    writeFile(folder.file("zz copy.bin"), controllerImage());
    // Written after "zz copy.bin" but sorted before it, so the result cannot come from creation
    // order. "bigger.bin" sorts earlier still and must be passed over, as it is not a controller
    // image.
    writeFile(folder.file("mcu.rom"), controllerImage(0x77));
    writeFile(folder.file("bigger.bin"), std::vector<uint8_t>(4096, 0x3C));
    c = checkSpaceReelController({carry2}, folder.path());
    EXPECT_TRUE(c.carryOn);
    EXPECT_TRUE(c.controller);
    EXPECT_EQ(c.found, folder.file("mcu.rom"));
    EXPECT_FALSE(c.missing);

    // Carry On alone and none in the folder: missing.
    testsupport::TempDir bare;
    const std::string carry3 = bare.file("game.p1");
    writeFile(carry3, carryOnImage());
    c = checkSpaceReelController({carry3}, bare.path());
    EXPECT_TRUE(c.carryOn);
    EXPECT_FALSE(c.controller);
    EXPECT_TRUE(c.missing);
}

TEST(Space20Load, FileCrcRefusesWhatItCannotRead)
{
    testsupport::TempDir dir;
    // One byte below and one above the required 2048, to pin the size test on both sides.
    writeFile(dir.file("short.bin"), std::vector<uint8_t>(2047, 0));
    writeFile(dir.file("long.bin"), std::vector<uint8_t>(2049, 0));
    writeFile(dir.file("right.bin"), controllerImage());
    struct Case {
        const char* name;
        bool ok;
    };
    const Case cases[] = {
        {"short.bin", false}, {"long.bin", false}, {"absent.bin", false}, {"right.bin", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a refused file must leave 0 here and cannot show the CRC of an
        // earlier one.
        uint32_t crc = 0;
        EXPECT_EQ(spaceFileCrc(dir.file(c.name), 2048, crc), c.ok);
        EXPECT_EQ(crc, c.ok ? TSPACE20::kReelControllerCrc : 0u);
    }
    uint32_t crc = 0;
    // Linux lets a folder be opened for reading although reads from it fail, so a successful open
    // is not enough to accept a path.
    EXPECT_FALSE(spaceFileCrc(dir.path(), 2048, crc)); // a folder is no file
}
