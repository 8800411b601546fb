// The MACH2000A and MACH2000E machines through the game loader: our programs as the games' ROMs,
// the console lines, the one RAM file of both MACH2000E boards, and the games refused before
// anything changes.
#include "machine/loader/tests/loaderfixture.h"

#include "drivers/mach2000.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

#ifdef LOADER_6800_PROGRAMS

// The folder is a build setting. Where it is not defined, the tests of this group are not compiled
// at all.
std::string programOf(const std::string& name)
{
    return readBytes(std::string(LOADER_6800_PROGRAMS) + "/" + name + ".bin");
}

// A game in its own temporary folder. The folder lives as long as this object, so the object must
// outlast the loads that use its files. The RAM file takes the game file's name, mach.ram next to
// mach.gam.
struct MachGame {
    testsupport::TempDir dir;
    explicit MachGame(const std::string& system, const std::string& extra = {})
    {
        // A system name other than MACH2000E gets the single program of the MACH2000A and no
        // SLAVEROM line.
        const bool e = system == "MACH2000E";
        writeBytes(dir.file("prog.bin"), programOf(e ? "mach2000e_main" : "mach2000a"));
        std::string gam = "System " + system + "\r\nGame Mach\r\nROM prog.bin\r\n";
        if (e) {
            writeBytes(dir.file("sub.bin"), programOf("mach2000e_sub"));
            gam += "SLAVEROM sub.bin\r\n";
        }
        writeBytes(dir.file("mach.gam"), gam + extra);
    }
    // The path and not the contents, so a test can write a different game file over the one made
    // by the constructor.
    std::string gam() { return dir.file("mach.gam"); }
};

// Loads with stderr captured. The capture ends before returning, whether or not the load worked,
// and without a console pointer the text is dropped. A caller must not have a capture of its own
// open, since GoogleTest allows one at a time.
bool machLoad(MachineHost& h, const std::string& path, std::string* console = nullptr)
{
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, path);
    const std::string text = testing::internal::GetCapturedStderr();
    if (console)
        *console = text;
    return ok;
}

TEST(Mach2000Load, EachSystemLoadsRunsAndSaysWhatItHas)
{
    // bootCounter is the address of a two-byte count. The test reads the byte after it, 0x4003,
    // which is the low one in the processor's big-endian order.
    struct Case {
        const char* system;
        const char* driver;
        int32_t clock;
        const char* reelLine;
        const char* romLine;
        uint16_t bootCounter;
    };
    const Case cases[] = {
        {"MACH2000A", "TMACH2000A20", 2000000, "  z20 MACH2000A: reels fitted 0 (steps 96 96 96 96)\n",
         "  z20 MACH2000A: ROM 32768 bytes\n", 0x4002},
        {"MACH2000E", "TMACH2000E20", 1000000,
         "  z20 MACH2000E: SLAVEROM files 1, reels fitted 0 (steps 96 96 96 96)\n",
         "  z20 MACH2000E: ROM 32768 bytes, SLAVEROM 32768 bytes\n", 0x4002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        MachGame game(c.system);
        Machine m;
        MachineHost& h = *m.host;
        h.setPersistent(true);
        std::string console;
        ASSERT_TRUE(machLoad(h, game.gam(), &console)) << h.lastLoadError();
        // The cast goes to the base class both boards share, so the exact driver class is checked
        // by name through the driver table.
        auto* d = dynamic_cast<TMach2000*>(h.driver());
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(selectDriver(driverTable(), c.system, false)->driverClass, c.driver);
        EXPECT_EQ(h.clockRate(), c.clock);
        EXPECT_TRUE(h.mechActive);
        // 2000 cycles for the MACH2000A and 1000 for the MACH2000E.
        EXPECT_EQ(h.hostMech.period, c.clock / 1000); // a millisecond of board cycles
        // Asserted first because the next line calls it.
        ASSERT_TRUE(h.board.run.minHold);
        EXPECT_EQ(h.board.run.minHold(0), 70);
        EXPECT_NE(console.find(c.reelLine), std::string::npos) << console;
        EXPECT_NE(console.find(c.romLine), std::string::npos) << console;
        EXPECT_EQ(h.loadWarnings(),
                  std::vector<std::string>{std::string("the ") + c.system +
                                           " board runs its processor and memory only; its I/O "
                                           "is not emulated in this version"});
        // Searching backwards from position 0 can match just at the start, so this is a test for a
        // prefix.
        EXPECT_EQ(h.board.status.debug().rfind("t=0.00s", 0), 0u);
        // Ten slices of a tenth of the clock rate make one emulated second, for example 10 x
        // 200,000 cycles on the MACH2000A.
        for (int i = 0; i < 10; ++i)
            h.runSlice(c.clock / 10);
        EXPECT_EQ(h.board.status.debug().rfind("t=1.00s ", 0), 0u) << h.board.status.debug();
        EXPECT_EQ(d->peekByte(c.bootCounter + 1u), 1);
        EXPECT_EQ(h.statusLine(), formatHd6303Registers(*d->main));

        // The next load boots from the NVRAM the first wrote.
        EXPECT_TRUE(h.writeRamFile());
        ASSERT_TRUE(machLoad(h, game.gam())) << h.lastLoadError();
        // The driver is fetched again, because the load put a new one in the host.
        auto* second = dynamic_cast<TMach2000*>(h.driver());
        ASSERT_NE(second, nullptr);
        // 10,000 cycles are enough for the program to reach its boot count. It reads 2 because the
        // count of 1 came back from the RAM file.
        for (int i = 0; i < 10; ++i)
            h.runSlice(1000);
        EXPECT_EQ(second->peekByte(c.bootCounter + 1u), 2);
    }
}

// The four blocks share one RAM file and run in order: the second reads what the first wrote, and
// the later two replace it. No slice is run, so the programs cannot alter the bytes under test.
TEST(Mach2000Load, OneRamFileHoldsBothBoards)
{
    MachGame game("MACH2000E");
    const std::string ramPath = game.dir.file("mach.ram");
    // A fresh start: both parts zeroed.
    {
        Machine m;
        ASSERT_TRUE(machLoad(*m.host, game.gam())) << m.host->lastLoadError();
        auto* d = dynamic_cast<TMACH2000E20*>(m.host->driver());
        ASSERT_NE(d, nullptr);
        d->ram[0x10] = 0x11;
        d->sub.subRam[0x100] = 0x22;
        ASSERT_TRUE(m.host->writeRamFile());
        const std::string file = readBytes(ramPath);
        // The main board's 2048 bytes come first and the sub board's 320 follow, so the sub's byte
        // 0x100 is at file offset 2304.
        ASSERT_EQ(file.size(), 2368u);
        EXPECT_EQ(file[0x10], 0x11);
        EXPECT_EQ(file[2048 + 0x100], 0x22);
    }
    // Loaded into a fresh machine: both restored.
    {
        Machine m;
        ASSERT_TRUE(machLoad(*m.host, game.gam())) << m.host->lastLoadError();
        auto* d = dynamic_cast<TMACH2000E20*>(m.host->driver());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ram[0x10], 0x11);
        EXPECT_EQ(d->sub.subRam[0x100], 0x22);
        // The one warning is the I/O notice both systems give, so restoring the file added none.
        EXPECT_TRUE(m.host->loadWarnings().size() == 1u);
    }
    // An older file of the main board's 2048 bytes: read, the sub's RAM zeroed.
    {
        std::string old(2048, '\0');
        old[0x20] = 0x33;
        writeBytes(ramPath, old);
        Machine m;
        ASSERT_TRUE(machLoad(*m.host, game.gam())) << m.host->lastLoadError();
        auto* d = dynamic_cast<TMACH2000E20*>(m.host->driver());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ram[0x20], 0x33);
        // The 0x11 of the earlier blocks is gone, as the old-style file holds zero there.
        EXPECT_EQ(d->ram[0x10], 0);
        for (int i = 0; i < Mach2000ESub::kRamSize; ++i)
            ASSERT_EQ(d->sub.subRam[i], 0) << i;
    }
    // A file of neither size is somebody else's: not loaded, not overwritten.
    {
        // 3000 is neither 2048 nor 2368. The fill of 0x44 would show up in RAM if the file were
        // read, and the comparison after writeRamFile would fail if it were written.
        writeBytes(ramPath, std::string(3000, '\x44'));
        Machine m;
        ASSERT_TRUE(machLoad(*m.host, game.gam())) << m.host->lastLoadError();
        auto* d = dynamic_cast<TMACH2000E20*>(m.host->driver());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ram[0x20], 0);
        m.host->writeRamFile();
        EXPECT_EQ(readBytes(ramPath), std::string(3000, '\x44'));
    }
}

// Each bad game is loaded over a running good one, so the test can see that a refusal leaves the
// host's driver in place.
TEST(Mach2000Load, BadGamesAreRefusedBeforeAnythingChanges)
{
    struct Case {
        const char* name;
        const char* system;
        std::string gam;
        const char* error;
    };
    const Case cases[] = {
        {"ROM too large", "MACH2000A", "System MACH2000A\r\nGame M\r\nROM prog.bin\r\nROM big.bin\r\n",
         "the ROM images hold 36864 bytes, more than the 32768 bytes of the MACH2000A board's ROM area"},
        {"SLAVEROM too large", "MACH2000E",
         "System MACH2000E\r\nGame M\r\nROM prog.bin\r\nSLAVEROM prog.bin\r\nSLAVEROM big.bin\r\n",
         "the SLAVEROM images hold 36864 bytes, more than the 32768 bytes of the MACH2000E sub board's ROM "
         "area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        // The same image serves as main and sub ROM, since the size is what matters: 32768 bytes
        // fill the area exactly.
        writeBytes(dir.file("prog.bin"), programOf("mach2000a"));
        // 4096 more bytes bring the total to the 36864 named in both errors.
        writeBytes(dir.file("big.bin"), std::string(0x1000, '\0'));
        writeBytes(dir.file("bad.gam"), c.gam);
        MachGame good("MACH2000A");
        Machine m;
        ASSERT_TRUE(machLoad(*m.host, good.gam()));
        const TSystem* before = m.host->driver();
        EXPECT_FALSE(machLoad(*m.host, dir.file("bad.gam")));
        EXPECT_EQ(m.host->lastLoadError(), c.error);
        EXPECT_EQ(m.host->driver(), before); // the running game goes on
    }
}

TEST(Mach2000Load, WithoutSlaveRomTheSubBoardIsHeld)
{
    MachGame game("MACH2000E");
    // Replaces the constructor's game file, dropping the SLAVEROM line. prog.bin is still the
    // MACH2000E main program.
    writeBytes(game.gam(), "System MACH2000E\r\nGame M\r\nROM prog.bin\r\n");
    Machine m;
    ASSERT_TRUE(machLoad(*m.host, game.gam())) << m.host->lastLoadError();
    auto* d = dynamic_cast<TMACH2000E20*>(m.host->driver());
    ASSERT_NE(d, nullptr);
    const std::vector<std::string> warnings = m.host->loadWarnings();
    // Checked before indexing. The first warning is the I/O notice, the second is the one about
    // the sub board.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[1], kMach2000NoSlaveRom);
    // Taken before the slice, so an unchanged value afterwards shows the sub processor executed
    // nothing.
    const uint32_t subPc = d->sub.regs.pc;
    m.host->runSlice(10000);
    EXPECT_EQ(d->sub.regs.pc, subPc);
    EXPECT_GT(d->cycles64, 9000u); // the main board runs: it waits for an answer that never comes
    EXPECT_EQ(d->peekByte(0x4100), 0xA5);
}

// A missing ROM does not fail the load; it is listed in missingFiles. The RAM file must then keep
// its contents, because the game never ran properly on them.
TEST(Mach2000Load, UnreadableRomsLeaveTheRamFileAlone)
{
    MachGame game("MACH2000A");
    writeBytes(game.dir.file("mach.ram"), std::string(8192, '\x66'));
    writeBytes(game.gam(), "System MACH2000A\r\nGame M\r\nROM absent.bin\r\n");
    Machine m;
    ASSERT_TRUE(machLoad(*m.host, game.gam())) << m.host->lastLoadError();
    EXPECT_FALSE(m.host->missingFiles().empty());
    m.host->writeRamFile();
    EXPECT_EQ(readBytes(game.dir.file("mach.ram")), std::string(8192, '\x66'));
}

#endif

} // namespace
