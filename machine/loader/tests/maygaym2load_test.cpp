/*
 * Loads MAYGAYM2 games built from small test programs and checks the driver, the host settings and
 * the console lines that result. A helper writes the ROM files and the game file into a temporary
 * folder, and each test supplies the lines that vary. The programs leave their results in NVRAM,
 * where the tests read a boot count and the sound PIC's answer. Where the programs were not
 * assembled the tests are skipped, except that under CI this counts as a failure.
 */
#include "machine/loader/tests/loaderfixture.h"

#include "base/testsupport/tools.h"
#include "drivers/tests/bytelanes.h"
#include "drivers/tmaygaym2.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace loadertest;

namespace {

std::string programFile(const char* name)
{
#ifdef LOADER_M68K_PROGRAMS
    const std::string image = readBytes(std::string(LOADER_M68K_PROGRAMS) + "/" + name);
#else
    const std::string image;
#endif
    // The failure is recorded without stopping, and the empty image still goes back to the caller,
    // which then skips its test.
    if (image.empty() && testsupport::underCi())
        ADD_FAILURE() << name << " was not assembled (m68k-linux-gnu-as, gpasm or objcopy missing)";
    return image;
}

// A MAYGAYM2 game of our own programs: the pair, the I/O and sound PICs, one data ROM and one
// speech ROM, with the game file's lines given.
bool writeGame(const testsupport::TempDir& dir, const std::string& extraLines)
{
    const std::string program = programFile("m2prog.bin");
    const std::string io = programFile("m2iopic.bin");
    const std::string snd = programFile("m2sndpic.bin");
    // Nothing is written unless all three programs are there; false tells the test to skip.
    if (program.empty() || io.empty() || snd.empty())
        return false;
    // The 16-bit program bus is fed by two ROMs, so the image is split into its even bytes for u28
    // and its odd bytes for u27.
    const auto [even, odd] = byteLanes(program);
    writeBytes(dir.file("m2.u28"), even);
    writeBytes(dir.file("m2.u27"), odd);
    writeBytes(dir.file("io.bin"), io);
    writeBytes(dir.file("snd.bin"), snd);
    // The extension u7 gives the socket, reported as data ROM U7 on the console.
    writeBytes(dir.file("m2data.u7"), std::string(1, '\xD7'));
    // 0x1000 bytes are the 4096 bytes named in the sound ROM console line.
    writeBytes(dir.file("speech.bin"), std::string(0x1000, '\0'));
    // The extra lines follow the fixed ones, and each must bring its own line ending.
    writeBytes(dir.file("m2.gam"),
               "System MAYGAYM2\r\nGame M2\r\nROM m2.u28\r\nROM m2.u27\r\nVIDROM m2data.u7\r\n" + extraLines);
    return true;
}

TEST(MaygayM2Load, GameLoadsRunsOneSecondAndKeepsItsNvram)
{
    testsupport::TempDir dir;
    // The order of the SLAVEROM lines matters: the first is the I/O PIC, the second the sound PIC.
    if (!writeGame(dir, "SLAVEROM io.bin\r\nSLAVEROM snd.bin\r\nSound speech.bin\r\n"))
        GTEST_SKIP() << "the MAYGAYM2 test programs were not assembled";
    Machine m;
    MachineHost& h = *m.host;
    h.setPersistent(true);
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, dir.file("m2.gam"));
    const std::string out = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TMAYGAYM2*>(h.driver());
    ASSERT_NE(d, nullptr);
    // These are fragments, some without their line end, so the parts of the lines that depend on
    // the images stay open.
    for (const char* line : {"  MAYGAYM2: data ROM U7 ", "  MAYGAYM2: 1 data ROM file(s)\n",
                             "  MAYGAYM2: I/O PIC ", "configuration 3FF9\n", "  MAYGAYM2: sound PIC ",
                             "  MAYGAYM2: sound ROMs 1 file(s), 4096 bytes\n", "  MAYGAYM2: program "})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_TRUE(d->picLoaded);
    EXPECT_TRUE(d->sndLoaded);
    EXPECT_EQ(h.clockRate(), 16000000);
    EXPECT_EQ(h.board.displays.lampCount, 256);
    // The host saves straight from the driver's own array, so this compares addresses and not
    // contents.
    EXPECT_EQ(h.board.persistence.nvram, d->sram.data());
    EXPECT_EQ(h.board.persistence.nvramLength, 16384);
    EXPECT_TRUE(h.mechActive);
    // 63 is the low six bits; the plain mask of another game is 255.
    EXPECT_EQ(h.keypadMask, 63u);
    EXPECT_TRUE(h.doorInverted);
    EXPECT_EQ(h.defaultSwitches, (std::vector<int>{14, 15}));
    ASSERT_TRUE(h.board.run.minHold);
    EXPECT_EQ(h.board.run.minHold(0), 70);
    EXPECT_EQ(h.board.status.debug().rfind("t=0.000s PC=", 0), 0u);

    // 10 x 1,600,000 cycles are one second at 16 MHz, which the status line must then show.
    for (int i = 0; i < 10; ++i)
        h.runSlice(1600000);
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("t=1.000s PC=", 0), 0u) << line;
    EXPECT_NE(line.find("m62405 vol=7F/7F"), std::string::npos) << line;
    EXPECT_NE(line.find("unmapped r/w=0/0"), std::string::npos) << line;
    // Byte 0 is the program's boot count. Byte 2 becomes 0x80 once the sound PIC has answered.
    EXPECT_EQ(d->sram[0], 1);
    EXPECT_EQ(d->sram[1], 0); // the host's matrix: nothing pressed in column 2
    EXPECT_EQ(d->sram[2], 0x80);
    EXPECT_EQ(h.statusLine().rfind("PC=", 0), 0u);
    int w = 0, hgt = 0;
    const uint32_t* px = h.videoFrame(w, hgt);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(hgt, 480);
    // Pixel 256 of the top row, since a row is 640 wide. The byte in bits 16 to 23 must be nearly
    // full.
    EXPECT_GT((px[256] >> 16) & 0xFF, 0xF0u);
    // One lit and one dark neighbour show that lamps are told apart and not all switched on
    // together.
    EXPECT_TRUE(h.lampOn(32));
    EXPECT_FALSE(h.lampOn(33));

    // The second load boots from the NVRAM the first left in its RAM file.
    EXPECT_TRUE(h.writeRamFile());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGame(h, dir.file("m2.gam"))) << h.lastLoadError();
    testing::internal::GetCapturedStderr();
    auto* second = dynamic_cast<TMAYGAYM2*>(h.driver());
    ASSERT_NE(second, nullptr);
    // 400,000 cycles, or 25 ms, are enough for the program to raise the boot count from 1 to 2.
    for (int i = 0; i < 4; ++i)
        h.runSlice(100000);
    EXPECT_EQ(second->sram[0], 2);
}

// The sound PIC needs both a second SLAVEROM line and a Sound file; the cases take away one or the
// other. A PIC file that is missing or not named still lets the game load, with the fact reported
// on the console.
TEST(MaygayM2Load, PicLinesDecideWhatIsFitted)
{
    struct Case {
        const char* name;
        const char* lines;
        bool io, sound;
        const char* expect;
    };
    const Case cases[] = {
        {"no SLAVEROM line", "Sound speech.bin\r\n", false, false,
         "  MAYGAYM2: no SLAVEROM line - the I/O PIC is not fitted and the program waits on it\n"},
        {"one SLAVEROM line with Sound files", "SLAVEROM io.bin\r\nSound speech.bin\r\n", true, false,
         "  MAYGAYM2: I/O PIC "},
        {"two SLAVEROM lines without Sound files", "SLAVEROM io.bin\r\nSLAVEROM snd.bin\r\n", true, false,
         "  MAYGAYM2: I/O PIC "},
        {"missing I/O PIC", "SLAVEROM none.bin\r\n", false, false, "  MAYGAYM2: I/O PIC "},
        {"socketless data ROM", "VIDROM m2data.bin\r\nSLAVEROM io.bin\r\n", true, false,
         "  MAYGAYM2: 2 data ROM file(s) - a file did not load\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        if (!writeGame(dir, c.lines))
            GTEST_SKIP() << "the MAYGAYM2 test programs were not assembled";
        // Written for all the cases but named by the last one alone. Its extension gives no
        // socket, so it is counted as a file that did not load.
        writeBytes(dir.file("m2data.bin"), std::string(4, '\x11'));
        Machine m;
        MachineHost& h = *m.host;
        testing::internal::CaptureStderr();
        const bool ok = loadGame(h, dir.file("m2.gam"));
        const std::string out = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << h.lastLoadError();
        auto* d = dynamic_cast<TMAYGAYM2*>(h.driver());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->picLoaded, c.io);
        EXPECT_EQ(d->sndLoaded, c.sound);
        EXPECT_NE(out.find(c.expect), std::string::npos) << out;
        // No case here fits the sound PIC, so its line must be absent each time.
        EXPECT_EQ(out.find("  MAYGAYM2: sound PIC "), std::string::npos) << out;
        // The machine runs whatever is fitted: without its PICs the program waits on them.
        h.runSlice(400000);
        // The boot count is written before the program starts to wait, so it reads 1 with or
        // without the PICs.
        EXPECT_EQ(d->sram[0], 1);
        EXPECT_EQ(d->sram[2], c.sound ? 0x80 : 0x00); // still polling for the sound PIC's answer
    }
}

// The door and cash-door switches are the default only for a game that names none of its own.
TEST(MaygayM2Load, DefaultSwitchesOfItsOwnAreKept)
{
    struct Case {
        const char* name;
        std::vector<int> checked; // the layout's checked boxes; none: no layout
        std::vector<int> expect;
    };
    const Case cases[] = {
        {"no layout", {}, {14, 15}},
        {"a layout naming switch 3", {3}, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::string layoutLine;
        // With no checked boxes neither the layout file nor its line in the game file exists,
        // which is the case where the board's own defaults apply.
        if (!c.checked.empty()) {
            writeLayout(dir.path(), "m2.kpw", {}, c.checked);
            layoutLine = "Layout m2.kpw\r\n";
        }
        if (!writeGame(dir, "SLAVEROM io.bin\r\n" + layoutLine))
            GTEST_SKIP() << "the MAYGAYM2 test programs were not assembled";
        Machine m;
        MachineHost& h = *m.host;
        testing::internal::CaptureStderr();
        const bool ok = loadGame(h, dir.file("m2.gam"));
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << h.lastLoadError();
        EXPECT_EQ(h.defaultSwitches, c.expect);
        // Eight switches share a matrix byte: switch 14 is bit 6 of byte 1, and switch 3 is bit 3
        // of byte 0. The default switches must be already closed after the load.
        for (int sw : c.expect)
            EXPECT_TRUE(h.matrix()[sw / 8] & (1 << (sw % 8))) << sw;
    }
}

// The door inversion and the keypad mask are the MAYGAYM2 game's: the next game starts plain.
TEST(MaygayM2Load, TheNextGameStartsWithThePlainDoorAndKeypad)
{
    testsupport::TempDir dir;
    if (!writeGame(dir, "SLAVEROM io.bin\r\n"))
        GTEST_SKIP() << "the MAYGAYM2 test programs were not assembled";
    writeBytes(dir.file("other.gam"), "System MAYGAYM2X\r\nGame X\r\nROM m2.u28\r\n");
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGame(h, dir.file("m2.gam"))) << h.lastLoadError();
    EXPECT_TRUE(h.doorInverted);
    // Dropping the board is what restores the plain settings, so they are checked with no further
    // load.
    h.forgetBoard();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(h.doorInverted);
    EXPECT_EQ(h.keypadMask, 255u);
}

} // namespace
