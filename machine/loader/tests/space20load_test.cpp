// The default spACE driver through the game loader: the board's test program as a game's ROMs,
// its NVRAM, wiring and console lines, the reel-controller search and the first-generation switch.
#include "base/testsupport/scopedenv.h"
#include "machine/loader/tests/loaderfixture.h"

#include "drivers/tests/forgecrc.h"
#include "drivers/tspace20.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

#ifdef LOADER_6800_PROGRAMS

std::string asText(const std::vector<uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}

// Builds a complete game in a temporary folder. The program sits at 0x2000 of a 64 KiB image, just
// above the 8 KiB of NVRAM, and the image is cut into two 32 KiB ROMs. The upper half is listed
// first in the game file, so the order of the ROM lines matters.
struct Space20Game {
    testsupport::TempDir dir;
    explicit Space20Game(const std::string& extra = {})
    {
        const std::string bin = readBytes(std::string(LOADER_6800_PROGRAMS) + "/spaceprog.bin");
        std::string image(0x2000, '\0');
        image += bin;
        // Brings the image to exactly 64 KiB whatever the program's length, so that both halves
        // come out at 0x8000 bytes.
        image.resize(0x10000, '\0');
        writeBytes(dir.file("hi.p1"), image.substr(0x8000));
        writeBytes(dir.file("lo.p2"), image.substr(0, 0x8000));
        writeBytes(dir.file("sp.gam"),
                   "System spACE\r\nGame Sp\r\nROM hi.p1\r\nROM lo.p2\r\nDIP 2 01000100\r\n" + extra);
    }
    std::string gam() { return dir.file("sp.gam"); }
};

// Loads with stderr captured and hands the console text to err, also when the load fails. The
// capture is ended before returning, because the test framework allows only one at a time.
bool load20(MachineHost& h, const std::string& path, std::string* err = nullptr)
{
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, path);
    const std::string text = testing::internal::GetCapturedStderr();
    if (err)
        *err = text;
    return ok;
}

TEST(Space20Load, WithoutTheSwitchTheDefaultDriverRunsTheProgram)
{
    testsupport::ScopedEnv off("TAMB_SPACE_2005", nullptr);
    Space20Game game;
    // An 8 KiB NVRAM image behind a longer file's head: the tail rule takes the last 8 KiB.
    std::string ram(0x100, '\x99');
    std::string nv(0x2000, '\0');
    // If the head of the file were taken instead, address 0x0100 would hold the first byte of nv,
    // which is 0, so 0x5A there proves the tail rule.
    nv[0x0100] = 0x5A;
    nv[0x0052] = 0x01; // what the program strobes into lamp column 3: lamps 48 and 63
    nv[0x0053] = static_cast<char>(0x80);
    writeBytes(game.dir.file("sp.ram"), ram + nv);
    Machine m;
    MachineHost& h = *m.host;
    std::string console;
    ASSERT_TRUE(load20(h, game.gam(), &console)) << h.lastLoadError();
    auto* d = dynamic_cast<TSPACE20*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(h.missingFiles().empty());
    EXPECT_TRUE(h.loadWarnings().empty());
    EXPECT_EQ(h.clockRate(), 2000000);
    EXPECT_EQ(h.board.persistence.nvramLength, 8192);
    // The host has to look at the driver's own lamps, not at a copy, for the lamp checks further
    // down to follow the running program.
    EXPECT_EQ(h.board.displays.lamps, &d->lamps);
    EXPECT_EQ(h.board.displays.lampCount, 264);
    EXPECT_TRUE(h.board.displays.aceMatrix);
    EXPECT_TRUE(h.board.displays.dotMatrix);
    EXPECT_TRUE(h.mechActive);
    EXPECT_NE(console.find("  z20 spACE tags: AceExtender(66)=0 oki_rate(163)=128000 Sound_Type(14)=0 "
                           "protocol=1 sound objects=0 oki banks=0\n"),
              std::string::npos)
        << console;
    EXPECT_EQ(d->peekByte(0x0100), 0x5A);
    // The DIP text is read with its leftmost digit as bit 0: 01000100 sets bits 1 and 5, and 2 +
    // 32 = 34.
    EXPECT_EQ(d->board.dips[1], 34);

    // Ten slices of 200000 cycles are 2000000 cycles, one second at the board's clock, which is
    // the t=1.00s expected below.
    for (int i = 0; i < 10; ++i)
        h.runSlice(200000);
    // The NVRAM image holds 0 at 0x40, so this value can only come from the program having run.
    EXPECT_EQ(d->peekByte(0x40), 0xA5);
    EXPECT_EQ(h.board.status.debug().rfind("t=1.00s ", 0), 0u) << h.board.status.debug();
    EXPECT_EQ(h.statusLine(), space20Registers(d->board));
    // Column 3 starts at lamp 3 * 16 = 48. Bit 0 of 0x52 is lamp 48 and bit 7 of 0x53 is lamp 63;
    // lamp 49 stays dark because its bit is clear.
    EXPECT_TRUE(h.lampOn(48));
    EXPECT_TRUE(h.lampOn(63));
    EXPECT_FALSE(h.lampOn(49));

    // The key flips DIP bank 2's bit 7 each press.
    h.board.inputs.keySwitch(true);
    h.board.inputs.keySwitch(false);
    EXPECT_EQ(d->board.dips[1], 34);

    // The next load reads the NVRAM the first wrote, whole.
    d->pokeByte(0x1F80, 0x77);
    ASSERT_TRUE(h.writeRamFile());
    // The file was 0x2100 bytes long before; writing it back drops the 0x100 bytes of head.
    EXPECT_EQ(readBytes(game.dir.file("sp.ram")).size(), 8192u);
    ASSERT_TRUE(load20(h, game.gam())) << h.lastLoadError();
    // The driver is fetched again, since d belongs to the first load.
    auto* second = dynamic_cast<TSPACE20*>(h.driver());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->peekByte(0x1F80), 0x77);
}

TEST(Space20Load, AFreshStartClearsTheNvram)
{
    testsupport::ScopedEnv off("TAMB_SPACE_2005", nullptr);
    Space20Game game;
    Machine m;
    ASSERT_TRUE(load20(*m.host, game.gam())) << m.host->lastLoadError();
    auto* d = dynamic_cast<TSPACE20*>(m.host->driver());
    ASSERT_NE(d, nullptr);
    // No slice has run, so even 0x40, which the program sets, must still be 0. The odd step
    // samples eight addresses with differing low bytes.
    for (uint32_t a = 0x40; a < 0x2000; a += 0x3FF)
        EXPECT_EQ(d->peekByte(a), 0) << a;
}

TEST(Space20Load, ReelControllerInTheFolderAndTheWarning)
{
    testsupport::ScopedEnv off("TAMB_SPACE_2005", nullptr);
    // Filler of the right size with its CRC forced to the value the loader looks for, which stands
    // in for the ROM's real contents.
    const std::string carry =
        asText(forgeCrc(std::vector<uint8_t>(TSPACE20::kCarryOnSize, 0x5A), TSPACE20::kCarryOnCrc, 0x100));
    const std::string ctl = asText(forgeCrc(std::vector<uint8_t>(TSPACE20::kReelControllerSize, 0x3C),
                                            TSPACE20::kReelControllerCrc, 0x10));
    // Carry On alone, the controller in the folder twice: found once, appended, one warning.
    {
        Space20Game game;
        writeBytes(game.dir.file("carry.p3"), carry);
        // Replaces the game file the fixture wrote; its two program ROMs stay in the folder but
        // are no longer listed.
        writeBytes(game.gam(), "System spACE\r\nGame Sp\r\nROM carry.p3\r\n");
        // The copies are written in reverse name order, so the expected choice of "a copy.bin"
        // does not follow from which came first.
        writeBytes(game.dir.file("b copy.bin"), ctl);
        writeBytes(game.dir.file("a copy.bin"), ctl);
        Machine m;
        std::string console;
        ASSERT_TRUE(load20(*m.host, game.gam(), &console)) << m.host->lastLoadError();
        const std::string line = "  spACE: Carry On without its reel controller in the .gam - found " +
                                 game.dir.file("a copy.bin") + " in the folder (CRC 1C8019BF)\n";
        ASSERT_NE(console.find(line), std::string::npos) << console;
        // Searches on from just past the first match, so a second report of the same find would
        // fail the test.
        EXPECT_EQ(console.find(line, console.find(line) + 1), std::string::npos);
        EXPECT_EQ(m.host->romList.back(), game.dir.file("a copy.bin"));
        auto* d = dynamic_cast<TSPACE20*>(m.host->driver());
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->reelControllerProgram);
        EXPECT_EQ(m.host->loadWarnings(), std::vector<std::string>{kSpaceControllerNotEmulated});
        EXPECT_TRUE(m.host->missingFiles().empty());
    }
    // Carry On alone, nothing in the folder: the missing-file line, the load goes on.
    {
        Space20Game game;
        writeBytes(game.dir.file("carry.p3"), carry);
        writeBytes(game.gam(), "System spACE\r\nGame Sp\r\nROM carry.p3\r\n");
        Machine m;
        std::string console;
        ASSERT_TRUE(load20(*m.host, game.gam(), &console)) << m.host->lastLoadError();
        EXPECT_EQ(m.host->missingFiles(), std::vector<std::string>{kSpaceMissingController});
        EXPECT_NE(console.find(std::string("  MISSING FILE: ") + kSpaceMissingController + "\n"),
                  std::string::npos);
        // The warning belongs to a controller that was found; an absent one is reported as a
        // missing file only.
        EXPECT_TRUE(m.host->loadWarnings().empty());
    }
}

TEST(Space20Load, TheSwitchStillRunsTheFirstGenerationDriver)
{
    testsupport::ScopedEnv on("TAMB_SPACE_2005", "1");
    Space20Game game;
    Machine m;
    ASSERT_TRUE(load20(*m.host, game.gam())) << m.host->lastLoadError();
    EXPECT_NE(dynamic_cast<TSPACE*>(m.host->driver()), nullptr);
    // The default driver does provide this status function, so its absence also tells the two
    // generations apart.
    EXPECT_FALSE(m.host->board.status.debug);
}

#endif

} // namespace
