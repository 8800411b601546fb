/*
 * Loads small made-up games through loadGame and runs the machines that result. The tests write
 * ROM files and a .gam into a temporary directory, capture what the load prints to stderr, look
 * for an expected line in it, and then run slices and inspect the board. The first test needs an
 * assembled 68000 program and checks disk, memory, video and lamps after one second; the second
 * uses ROMs of a few bytes, or none, and so needs no assembler.
 */
#include "machine/loader/tests/loaderfixture.h"

#include "base/testsupport/tools.h"
#include "drivers/tests/bytelanes.h"
#include "drivers/tguab.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace loadertest;

namespace {

// The drivers' GUAB program as the two byte lanes of a ROM pair; empty without the assembler.
bool writeProgramLanes(const testsupport::TempDir& dir)
{
#ifdef LOADER_M68K_PROGRAMS
    const std::string image = readBytes(std::string(LOADER_M68K_PROGRAMS) + "/guabprog.bin");
#else
    // An empty image sends a build without the assembled programs through the same check below.
    const std::string image;
#endif
    if (image.empty()) {
        // Under CI a missing assembler counts as a failure; elsewhere the false result only makes
        // the caller skip its test.
        if (testsupport::underCi())
            ADD_FAILURE() << "guabprog.bin was not assembled (m68k-linux-gnu-as missing)";
        return false;
    }
    // The 68000 has a 16-bit bus with the even address on the upper half, so guab.p1 holds the
    // even bytes and guab.p2 the odd ones, in the order of the ROM lines in the .gam.
    const auto [even, odd] = byteLanes(image);
    writeBytes(dir.file("guab.p1"), even);
    writeBytes(dir.file("guab.p2"), odd);
    return true;
}

TEST(GuabLoad, SyntheticGameLoadsItsDiskAndRunsOneSecond)
{
    testsupport::TempDir dir;
    if (!writeProgramLanes(dir))
        GTEST_SKIP() << "m68k-linux-gnu-as not installed";
    struct Case {
        const char* name;
        const char* diskLine;
        size_t diskSize;
        const char* expect;
    };
    const Case cases[] = {
        {"disk of the format's size", "Disk guab.dsk\r\n", TGUAB::kDiskSize, "guab.dsk, 737280 bytes\n"},
        {"disk of another size", "Disk guab.dsk\r\n", 4096,
         "guab.dsk, 4096 bytes (not the guab format's size)\n"},
        {"no disk", "", 0, "  GUAB: no Disk line in the .gam - the game loads from floppy\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory is shared by the cases, so the disk is rewritten at the size of the
        // current one. In the last case an empty file exists, but no Disk line refers to it.
        writeBytes(dir.file("guab.dsk"), std::string(c.diskSize, '\xE5'));
        writeBytes(dir.file("guab.gam"),
                   std::string("System GUAB\r\nGame G\r\nROM guab.p1\r\nROM guab.p2\r\n") + c.diskLine);
        Machine m;
        MachineHost& h = *m.host;
        testing::internal::CaptureStderr();
        // The result is kept and checked only after the capture has ended, because a failing
        // ASSERT returns at once and would leave stderr captured.
        const bool ok = loadGame(h, dir.file("guab.gam"));
        const std::string out = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << h.lastLoadError();
        auto* d = dynamic_cast<TGUAB*>(h.driver());
        ASSERT_NE(d, nullptr);
        EXPECT_NE(out.find(c.expect), std::string::npos) << out;
        EXPECT_EQ(d->fdc.image.size(), c.diskSize);
        EXPECT_EQ(h.clockRate(), 8000000);
        EXPECT_EQ(h.board.displays.lampCount, 48);
        // The saved memory is the driver's own ram0 and not a copy, so the nvram reads below see
        // what the running program wrote.
        EXPECT_EQ(h.board.persistence.nvram, d->ram0.data());
        EXPECT_EQ(h.board.persistence.nvramLength, 4096);
        EXPECT_TRUE(h.mechActive);
        ASSERT_TRUE(h.board.run.minHold);
        EXPECT_EQ(h.board.run.minHold(0), 70);
        EXPECT_EQ(h.keypadMask, 15u);

        // Ten slices of 800,000 cycles make 8,000,000, one second at the clock rate checked above,
        // hence t=1.00s in the status line.
        for (int i = 0; i < 10; ++i)
            h.runSlice(800000);
        const std::string line = h.board.status.debug();
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(line.rfind("t=1.00s PC=", 0), 0u) << line;
        EXPECT_NE(line.find("snd w=2 "), std::string::npos) << line;
        EXPECT_NE(line.find("blank=0 ctl1=2000"), std::string::npos) << line;
        EXPECT_EQ(h.board.persistence.nvram[0x10], 0x12);
        // 1,000 timer interrupts a second, less the set-up's share.
        const int ticks = h.board.persistence.nvram[0x20] * 256 + h.board.persistence.nvram[0x21];
        EXPECT_GE(ticks, 990);
        EXPECT_LE(ticks, 1000);
        EXPECT_EQ(h.statusLine(), formatM68kRegisters(d->board, 0));
        int w = 0, hgt = 0;
        const uint32_t* px = h.videoFrame(w, hgt);
        // These three checks are ASSERTs because the pixel reads after them need a valid frame.
        ASSERT_NE(px, nullptr);
        ASSERT_EQ(w, 512);
        ASSERT_EQ(hgt, 256);
        EXPECT_EQ(px[0], 0xFFFF0000u);
        EXPECT_EQ(px[1], 0xFF00FF00u);
        EXPECT_TRUE(h.lampOn(0));
        EXPECT_TRUE(h.lampOn(32));
        EXPECT_FALSE(h.lampOn(1));
    }
}

} // namespace

namespace {

// ROM files that are missing or short still build a machine that runs: each is named in the
// load's lines, the bytes that are there are placed, and nothing reads past them.
TEST(GuabLoad, MissingAndShortRomsAreNamedAndTheMachineRuns)
{
    struct Case {
        const char* name;
        const char* system;
        std::vector<std::pair<std::string, std::string>> files; // name, contents ("" = missing)
        const char* expect;
    };
    // The empty expectation of the last row is found in any output, so that row checks only that
    // the game loads and runs.
    const Case cases[] = {
        {"GUAB, second lane missing",
         "GUAB",
         {{"a.p1", std::string(3, '\x4E')}, {"b.p2", ""}},
         "  GUAB: ROM {dir}/b.p2 not found\n"},
        {"GUAB, short lanes",
         "GUAB",
         {{"a.p1", "\x7F"}, {"b.p2", "\x01\x02"}},
         "  GUAB: {dir}/a.p1, 1 bytes\n"},
        {"SYS5VIDEO, missing", "SYS5VIDEO", {{"v.p1", ""}}, "  SYS5VIDEO: ROM {dir}/v.p1 not found\n"},
        {"SYS5, short", "SYS5", {{"s.p1", "\x11\x04"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::string gam = std::string("System ") + c.system + "\r\nGame G\r\n";
        for (const auto& [name, contents] : c.files) {
            // A missing ROM is never created but still gets its ROM line, so the load has a name
            // to look for.
            if (!contents.empty())
                writeBytes(dir.file(name), contents);
            gam += "ROM " + name + "\r\n";
        }
        writeBytes(dir.file("g.gam"), gam);
        Machine m;
        MachineHost& h = *m.host;
        testing::internal::CaptureStderr();
        const bool ok = loadGame(h, dir.file("g.gam"));
        const std::string out = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << h.lastLoadError();
        std::string expect = c.expect;
        // The temporary path is known only at run time, so it replaces the five characters of the
        // {dir} marker here.
        if (const auto at = expect.find("{dir}"); at != std::string::npos)
            expect.replace(at, 5, dir.path());
        EXPECT_NE(out.find(expect), std::string::npos) << out;
        // Four slices of 200,000 cycles are 800,000, which is the 0.10 s expected below at 8 MHz,
        // for all the systems in the table.
        for (int i = 0; i < 4; ++i)
            h.runSlice(200000);
        EXPECT_EQ(h.board.status.debug().rfind("t=0.10s PC=", 0), 0u) << h.board.status.debug();
    }
}

} // namespace
