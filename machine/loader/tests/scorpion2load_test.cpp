/*
 * Builds small game folders in a temporary directory, loads them through loadGame and checks what
 * the machine host and its TSCORPION2_20 driver hold afterwards. Each test writes the program ROM
 * and a .gam file naming it, adds the layout, RAM or sound files it needs, and loads with standard
 * error captured. The host's RAM pointer and reel device lead into the driver's own members, so
 * the tests can compare both sides. Everything is compiled only where LOADER_SC2_PROGRAMS names
 * the directory of the built programs.
 */
#include "machine/loader/tests/loaderfixture.h"

#include "drivers/tscorpion2.h"
#include "drivers/tscorpion2v.h"
#include "machine/loader/branches.h"
#include "machine/loader/loadgame.h"
#include "sound/core/z20ymz280b.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

#ifdef LOADER_SC2_PROGRAMS

std::string sc2Program(const char* name)
{
    return readBytes(std::string(LOADER_SC2_PROGRAMS) + "/" + name);
}

TEST(Scorpion2Load, SyntheticGamesLoadAndRunOneSecond)
{
    struct Case {
        const char* system;
        bool video;
    };
    const Case cases[] = {{"SCORPION2", false}, {"SCORPION2VIDEO", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        testsupport::TempDir dir;
        writeBytes(dir.file("sc2.p1"), sc2Program("sc2prog.bin"));
        // Written in both cases, but only the video case names it in a VIDROM line, so the file
        // lying in the folder must not turn a plain game into a video one.
        writeBytes(dir.file("adder.v1"), sc2Program("adder2prog.bin"));
        std::string ram(TSCORPION2_20::kRamSize, '\0');
        // A single marker byte in a RAM file that shares the game file's base name: it must
        // survive the load and the second of running, and be gone after the next game loads.
        ram[0x1F80] = 0x5A;
        writeBytes(dir.file("sc2.ram"), ram);
        writeLayout(dir.path(), "sc2.kpw", {}, {}, 96);
        std::string gam =
            std::string("System ") + c.system + "\r\nGame Sc2\r\nROM sc2.p1\r\nLayout sc2.kpw\r\n";
        if (c.video)
            gam += "VIDROM adder.v1\r\n";
        writeBytes(dir.file("sc2.gam"), gam);

        Machine m;
        MachineHost& h = *m.host;
        testing::internal::CaptureStderr();
        const bool ok = loadGame(h, dir.file("sc2.gam"));
        const std::string out = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << h.lastLoadError();
        auto* d = dynamic_cast<TSCORPION2_20*>(h.driver());
        ASSERT_NE(d, nullptr);
        // The cast above succeeds for both systems; only the video one may also be a TSCORPION2V.
        EXPECT_EQ(dynamic_cast<TSCORPION2V*>(d) != nullptr, c.video);
        EXPECT_TRUE(h.missingFiles().empty());
        EXPECT_EQ(h.clockRate(), 2000000);
        EXPECT_EQ(h.board.displays.lampCount, 264);
        // The same address, not a copy: the reads through nvram further down see what the running
        // program writes.
        EXPECT_EQ(h.board.persistence.nvram, d->ram.data());
        EXPECT_EQ(h.board.persistence.nvramLength, TSCORPION2_20::kRamSize);
        EXPECT_EQ(h.board.persistence.nvram[0x1F80], 0x5A);
        EXPECT_TRUE(h.mechActive);
        EXPECT_EQ(h.hostMech.position, 10);
        ASSERT_TRUE(h.board.run.minHold);
        EXPECT_EQ(h.board.run.minHold(0), 70);
        EXPECT_EQ(h.board.reels.device(), &d->reels);
        EXPECT_TRUE(h.board.displays.lampRoute);
        EXPECT_FALSE(h.board.displays.dotMatrix); // no display board without SLAVEROM files
        EXPECT_EQ(static_cast<bool>(h.board.displays.videoFrame), c.video);

        // Ten slices of 200,000 cycles are 2,000,000, one second at the clock rate checked above,
        // hence t=1.00s.
        for (int i = 0; i < 10; ++i)
            h.runSlice(200000);
        const std::string line = h.board.status.debug();
        EXPECT_EQ(line.rfind("t=1.00s PC=", 0), 0u) << line;
        EXPECT_EQ(line.find(" | adder PC=") != std::string::npos, c.video) << line;
        // The program's interrupt count, high byte first: 03 and D0 would give 976, inside the
        // range allowed below.
        const int irqs = h.board.persistence.nvram[0x10] << 8 | h.board.persistence.nvram[0x11];
        EXPECT_GE(irqs, 975);
        EXPECT_LE(irqs, 978);
        EXPECT_EQ(h.board.persistence.nvram[0x1F80], 0x5A);
        EXPECT_EQ(h.statusLine(), formatM6809Registers(d->board));
        if (c.video) {
            // The video machine reports every reel at position 0.
            d->reels.r[0].pos = 17;
            // The driver's reel was just set to 17, so a 0 here cannot be the reel's real
            // position.
            EXPECT_EQ(h.reelPosition(0), 0);
        } else {
            EXPECT_EQ(h.reelPosition(0), d->reels.r[0].pos);
        }

        // The same host takes a second game that has no RAM file of its own name, so the marker
        // must not carry over.
        writeBytes(dir.file("other.gam"),
                   std::string("System ") + c.system + "\r\nGame Other\r\nROM sc2.p1\r\n");
        testing::internal::CaptureStderr();
        ASSERT_TRUE(loadGame(h, dir.file("other.gam"))) << h.lastLoadError();
        testing::internal::GetCapturedStderr();
        EXPECT_NE(h.driver(), d);
        EXPECT_EQ(h.board.persistence.nvram[0x1F80], 0);
    }
}

TEST(Scorpion2Load, SoundFilesJoinByNameForSpeechButKeepTheirOrderForTheSamplePlayer)
{
    testsupport::TempDir dir;
    writeBytes(dir.file("sc2.p1"), sc2Program("sc2prog.bin"));
    // The files differ in length and fill, and their order in the .gam file is the reverse of
    // their name order, so each joined ROM shows which order built it.
    writeBytes(dir.file("b.snd"), std::string(16, 'B'));
    writeBytes(dir.file("a.snd"), std::string(8, 'A'));
    writeLayout(dir.path(), "sc2.kpw", {{162, 2}}, {}, 96);
    writeBytes(
        dir.file("sc2.gam"),
        "System SCORPION2\r\nGame Sc2\r\nROM sc2.p1\r\nLayout sc2.kpw\r\nSound b.snd\r\nSound a.snd\r\n");
    Machine m(false, true);
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, dir.file("sc2.gam"));
    const std::string out = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TSCORPION2_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    // 24 is the 16 bytes of b.snd plus the 8 of a.snd.
    EXPECT_NE(out.find("  sound: uPD7759 speech ROM 24 bytes from 2 file(s)\n"), std::string::npos) << out;
    EXPECT_EQ(std::string(d->updRom.begin(), d->updRom.end()), std::string(8, 'A') + std::string(16, 'B'));
    const Z20Ymz280b& chip = d->ymz();
    EXPECT_EQ(std::string(chip.rom.begin(), chip.rom.end()), std::string(16, 'B') + std::string(8, 'A'));
    // The value 2 comes from tag 162 in the layout written above.
    EXPECT_EQ(chip.panMode, 2);
    EXPECT_TRUE(h.sampledSound());
}

TEST(Scorpion2Load, ChangedDipBanksReachTheBoardsCopies)
{
    installGameLoader(); // the machine's DIP operations reach the loader
    testsupport::TempDir dir;
    writeBytes(dir.file("sc2.p1"), sc2Program("sc2prog.bin"));
    writeBytes(dir.file("sc2.gam"), "System SCORPION2\r\nGame Sc2\r\nROM sc2.p1\r\nDIP 2 10000000\r\n");
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, dir.file("sc2.gam"));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TSCORPION2_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    // The DIP line's digits start at bit 0: 10000000 gives 0x01, not 0x80.
    EXPECT_EQ(d->dip2, 0x01);
    // The two banks get opposite bit patterns, so a swapped bank would show.
    h.setDipBank(1, 0x0F);
    h.setDipBank(2, 0xF0);
    EXPECT_EQ(d->dip1, 0x0F);
    EXPECT_EQ(d->dip2, 0xF0);
}

#endif

} // namespace
