// The PHOENIX family through the game loader: the run, the NVRAM through the RAM file, the
// layout's reels, the Sound files of PHOENIX and PHOENIX2, and snapshots that do not cross.
#include "machine/loader/tests/loaderfixture.h"

#include "drivers/tphoenix.h"
#include "machine/loader/branches.h"
#include "machine/state/savestates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <typeinfo>

using namespace loadertest;

namespace {

#ifdef LOADER_6800_PROGRAMS

// Writes a small game into a temporary folder, loads it through the host and looks at the driver
// that results. PhoenixGame owns the folder, so it must outlive each load and each file that a
// test still reads from it. The tests get the driver back from the host by dynamic_cast and
// compare its memory, reels and sound ROM with what the host's board interface reports. Where
// persistence or snapshots matter, they are switched on before the load. The cases are compiled
// only when the build defines the folder of the assembled programs.
struct PhoenixGame {
    testsupport::TempDir dir;
    // extra goes in after the ROM line and must bring its own line ends. The .gam names each file
    // relative to the folder, so everything it refers to is written beside it.
    explicit PhoenixGame(const std::string& system, const std::string& extra = {}, bool layout = false)
    {
        writeBytes(dir.file("prog.bin"), readBytes(std::string(LOADER_6800_PROGRAMS) + "/phoenixprog.bin"));
        std::string gam = "System " + system + "\r\nGame Phoenix\r\nROM prog.bin\r\n" + extra;
        if (layout) {
            writeLayout(dir.path(), "phx.kpw", {}, {}, 96);
            gam += "Layout phx.kpw\r\n";
        }
        writeBytes(dir.file("phx.gam"), gam);
    }
    std::string gam() { return dir.file("phx.gam"); }
};

TEST(PhoenixLoad, EachSystemLoadsRunsAndKeepsItsNvram)
{
    struct Case {
        const char* system;
        const char* driver;
    };
    for (const Case& c :
         {Case{"PHOENIX", "TPHOENIX20"}, Case{"PHOENIX2", "TPHOENIX2_20"}, Case{"OXO", "TOXO"}}) {
        SCOPED_TRACE(c.system);
        PhoenixGame game(c.system);
        Machine m;
        MachineHost& h = *m.host;
        // Persistence is on before the first load, so that the RAM file written below is read back
        // by the second one.
        h.setPersistent(true);
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        auto* d = dynamic_cast<TPHOENIXBASE20*>(h.driver());
        ASSERT_NE(d, nullptr);
        // The class is checked twice: by the name the driver table gives for the system, and by
        // the type of the object actually built.
        EXPECT_STREQ(selectDriver(driverTable(), c.system, false)->driverClass, c.driver);
        const auto& built = *d;
        const std::string name = typeid(built).name();
        // typeid names are implementation-defined and often mangled, hence a search and not an
        // equality test. TPHOENIX20 is not a substring of TPHOENIX2_20, so the two boards cannot
        // be mistaken for each other.
        EXPECT_NE(name.find(c.driver), std::string::npos) << name;
        EXPECT_EQ(h.clockRate(), 6144000);
        EXPECT_TRUE(h.mechActive);
        // The host keeps a pointer into the driver's own RAM and not a copy, so what the program
        // writes there is what the RAM file saves.
        EXPECT_EQ(h.board.persistence.nvram, d->ram.data());
        EXPECT_EQ(h.board.persistence.nvramLength, 8192);
        ASSERT_EQ(h.loadWarnings().size(), 1u);
        EXPECT_EQ(h.board.status.line(), formatZ180Registers(d->board));

        // Ten slices of 614400 cycles make 6144000, one second at the clock rate checked above,
        // which is the t=1.00s in the debug line.
        for (int i = 0; i < 10; ++i)
            h.runSlice(614400);
        const std::string line = h.board.status.debug();
        EXPECT_EQ(line.rfind("t=1.00s PC=0016 SP=E300 ", 0), 0u) << line;
        EXPECT_NE(line.find("unmapped r/w=1/1"), std::string::npos) << line;
        EXPECT_EQ(d->ram[0], 1);

        EXPECT_TRUE(h.writeRamFile());
        // The first run left 1 in the first RAM byte. After this reload the program must find that
        // 1 and count on to 2; a RAM file that was not written or not read would give 1 again.
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        // The driver is fetched again, because d belongs to the load before.
        auto* second = dynamic_cast<TPHOENIXBASE20*>(h.driver());
        ASSERT_NE(second, nullptr);
        for (int i = 0; i < 10; ++i)
            h.runSlice(1000);
        EXPECT_EQ(second->ram[0], 2);
    }
}

TEST(PhoenixLoad, LayoutReelsAndReelLines)
{
    PhoenixGame game("PHOENIX2", "REEL 1 5\r\n", true);
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
    auto* d = dynamic_cast<TPHOENIXBASE20*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->reels.fitted, 1);
    ASSERT_TRUE(h.board.reels.device);
    EXPECT_EQ(h.board.reels.device(), &d->reels);
    EXPECT_EQ(h.board.reels.position(0), 5);
    EXPECT_EQ(h.board.reels.steps(0), 96);
    // The drawn position runs against the reel position: 96 steps - 5 = 91.
    EXPECT_EQ(h.board.reels.drawPosition(0), 91);
    // Reels the layout does not have report no steps and draw at -1, which keeps them apart from a
    // fitted reel standing at 0.
    for (int reel = 1; reel < 12; ++reel) {
        EXPECT_EQ(h.board.reels.position(reel), 0) << reel;
        EXPECT_EQ(h.board.reels.steps(reel), 0) << reel;
        EXPECT_EQ(h.board.reels.drawPosition(reel), -1) << reel;
    }
    // REEL -1 keeps the layout's start position.
    PhoenixGame kept("PHOENIX", "REEL 1 -1\r\n", true);
    ASSERT_TRUE(quietLoad(h, kept.gam())) << h.lastLoadError();
    EXPECT_EQ(h.board.reels.position(0), 0);
    // Position 0 draws at 0 and not at 96: the subtraction wraps at the number of steps.
    EXPECT_EQ(h.board.reels.drawPosition(0), 0);
}

TEST(PhoenixLoad, SoundFilesFillPhoenix2sOkiRomAndAreNotUsedByPhoenix)
{
    struct Case {
        const char* system;
        const char* console;
        bool oki;
    };
    const Case cases[] = {
        {"PHOENIX", "  z20 PHOENIX: the .gam's Sound files are not used (this board loads none)\n", false},
        {"PHOENIX2", "  z20 PHOENIX2: OKI sound ROM 7 bytes from 2 file(s)\n", true},
        {"OXO", "  z20 OXO: OKI sound ROM 7 bytes from 2 file(s)\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        PhoenixGame game(c.system, "Sound s1.bin\r\nSound s2.bin\r\n");
        writeBytes(game.dir.file("s1.bin"), std::string("\x01\x02\x03\x04", 4));
        writeBytes(game.dir.file("s2.bin"), std::string("\x05\x06\x07", 3));
        Machine m;
        MachineHost& h = *m.host;
        std::string console;
        ASSERT_TRUE(quietLoad(h, game.gam(), &console)) << h.lastLoadError();
        EXPECT_NE(console.find(c.console), std::string::npos) << console;
        // The cast also succeeds for OXO, whose driver derives from TPHOENIX2_20, so the OKI
        // checks below run for both systems.
        auto* p2 = dynamic_cast<TPHOENIX2_20*>(h.driver());
        EXPECT_EQ(p2 != nullptr, c.oki);
        if (p2) {
            // The files are joined in the order of their Sound lines, four bytes and then three,
            // with no gap between them.
            EXPECT_EQ(p2->okiRom, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));
            EXPECT_EQ(p2->oki.resets, 1);
            // The chip points at the driver's own vector, so the ROM must stay in that member for
            // as long as the chip plays.
            EXPECT_EQ(p2->oki.rom, &p2->okiRom);
        }
        // Without Sound lines PHOENIX says nothing of them.
        PhoenixGame quiet(c.system);
        ASSERT_TRUE(quietLoad(h, quiet.gam(), &console)) << h.lastLoadError();
        EXPECT_EQ(console.find("Sound files are not used"), std::string::npos);
    }
}

TEST(PhoenixLoad, BadInputIsToldAndLosesNothing)
{
    // A missing Sound file: told, the OKI ROM holds what was there.
    {
        PhoenixGame game("PHOENIX2", "Sound s1.bin\r\nSound gone.bin\r\n");
        writeBytes(game.dir.file("s1.bin"), std::string("\x09\x08", 2));
        Machine m;
        MachineHost& h = *m.host;
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        // The load succeeds although a file is gone; the name is kept in missingFiles() with its
        // kind in front.
        ASSERT_EQ(h.missingFiles().size(), 1u);
        EXPECT_EQ(h.missingFiles()[0], "Sound ROM gone.bin");
        auto* p2 = dynamic_cast<TPHOENIX2_20*>(h.driver());
        ASSERT_NE(p2, nullptr);
        EXPECT_EQ(p2->okiRom, (std::vector<uint8_t>{9, 8}));
    }
    // An oversized program: refused before the running game changes; its RAM file untouched.
    PhoenixGame running("PHOENIX");
    Machine m;
    MachineHost& h = *m.host;
    h.setPersistent(true);
    ASSERT_TRUE(quietLoad(h, running.gam())) << h.lastLoadError();
    // Kept for comparison: after the refused load the host must still hold this same driver
    // object.
    TSystem* before = h.driver();
    testsupport::TempDir dir;
    // 0x10001 is 65537 bytes, one more than the ROM area takes, so this tests the exact limit.
    writeBytes(dir.file("big.bin"), std::string(0x10001, '\0'));
    // A RAM file of the full NVRAM size with a recognisable fill: any save under the new game's
    // name would change it.
    writeBytes(dir.file("big.ram"), std::string(8192, '\x33'));
    writeBytes(dir.file("big.gam"), "System OXO\r\nGame Big\r\nROM big.bin\r\n");
    EXPECT_FALSE(quietLoad(h, dir.file("big.gam")));
    EXPECT_EQ(h.lastLoadError(),
              "the ROM images hold 65537 bytes, more than the 65536 bytes of the OXO board's ROM area");
    EXPECT_EQ(h.driver(), before);
    EXPECT_EQ(readBytes(dir.file("big.ram")), std::string(8192, '\x33'));
}

// A PHOENIX snapshot is not restored into a PHOENIX2 machine, and the refusal changes nothing.
TEST(PhoenixLoad, APhoenixSnapshotIsRefusedByAPhoenix2Machine)
{
    // The save-state support has to be installed before a snapshot can be written or restored.
    installSaveStates();
    PhoenixGame phoenix("PHOENIX");
    std::string snapshot;
    {
        // The first machine ends with this block and only the snapshot file remains; its folder
        // lives on because phoenix is declared outside.
        Machine m;
        MachineHost& h = *m.host;
        h.snapshotsEnabled = true;
        ASSERT_TRUE(quietLoad(h, phoenix.gam())) << h.lastLoadError();
        h.runSlice(100000);
        snapshot = phoenix.dir.file("phx.qsnap");
        std::string text;
        ASSERT_EQ(h.writeSnapshotFile(snapshot, 0, text), 0) << text;
    }
    PhoenixGame phoenix2("PHOENIX2");
    Machine m;
    MachineHost& h = *m.host;
    h.snapshotsEnabled = true;
    ASSERT_TRUE(quietLoad(h, phoenix2.gam())) << h.lastLoadError();
    // This machine runs 5000 cycles and the saved one ran 100000, so even a partly applied
    // snapshot would show in the cycle count.
    h.runSlice(5000);
    auto* d = dynamic_cast<TPHOENIX2_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    const uint32_t pc = d->getPC(), cycles = d->Total_cycles;
    std::string message;
    // 4 is the result for a snapshot that does not match this machine, and the message has to say
    // that something differs.
    EXPECT_EQ(h.restoreSnapshot(snapshot, false, message), 4);
    EXPECT_NE(message.find("differs"), std::string::npos) << message;
    EXPECT_EQ(d->getPC(), pc);
    EXPECT_EQ(d->Total_cycles, cycles);
}

#endif

} // namespace
