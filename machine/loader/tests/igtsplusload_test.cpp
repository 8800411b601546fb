// The IGT S+ machine through the game loader: the run, the NVRAM through the RAM file, the
// EEPROM through "game.eep", the SLAVEROM list, reels and bad input.
#include "machine/loader/tests/loaderfixture.h"

#include "drivers/tigtsplus.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

using namespace loadertest;

namespace {

#ifdef LOADER_6800_PROGRAMS

// A game folder with the test program as prog.bin and a game.gam that names it. The extra text
// goes in as it is, before the Layout line if there is one, so it must end with its own line break
// or the next line would run into it.
struct IgtsGame {
    testsupport::TempDir dir;
    explicit IgtsGame(const std::string& extra = {}, bool layout = false)
    {
        writeBytes(dir.file("prog.bin"), readBytes(std::string(LOADER_6800_PROGRAMS) + "/igtsplusprog.bin"));
        std::string gam = "System IGTS+\r\nGame Igt\r\nROM prog.bin\r\n" + extra;
        if (layout) {
            writeLayout(dir.path(), "igt.kpw", {}, {}, 96);
            gam += "Layout igt.kpw\r\n";
        }
        writeBytes(dir.file("game.gam"), gam);
    }
    std::string gam() { return dir.file("game.gam"); }
};

TEST(IgtsPlusLoad, LoadsRunsAndKeepsItsNvramAndEeprom)
{
    IgtsGame game("SLAVEROM slave.bin\r\n");
    // The image is shorter than the slave ROM: bytes 0 to 99 become 0x44, and byte 100 still reads
    // 0xFF.
    writeBytes(game.dir.file("slave.bin"), std::string(100, '\x44'));
    Machine m;
    MachineHost& h = *m.host;
    h.setPersistent(true);
    std::string console;
    ASSERT_TRUE(quietLoad(h, game.gam(), &console)) << h.lastLoadError();
    EXPECT_NE(console.find("  z20 IGT S+: ROM 1 file(s), SLAVEROM 1 file(s), reels fitted 0\n"),
              std::string::npos)
        << console;
    auto* d = dynamic_cast<TIGTSPLUS_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(h.clockRate(), 833000);
    EXPECT_TRUE(h.mechActive);
    // The host gets a pointer to the driver's own RAM, not a copy, and the driver in turn looks at
    // the host's doorOpen through a pointer. Neither side needs telling when the other's value
    // changes.
    EXPECT_EQ(h.board.persistence.nvram, d->ram.data());
    EXPECT_EQ(h.board.persistence.nvramLength, 8192);
    EXPECT_EQ(d->doorCheck, &h.doorOpen);
    EXPECT_EQ(d->slaveRom[99], 0x44);
    EXPECT_EQ(d->slaveRom[100], 0xFF);
    EXPECT_EQ(d->eeprom.mem[0], 0xFF); // no .eep yet
    ASSERT_EQ(h.loadWarnings().size(), 1u);

    // Ten slices of 83,300 steps are 833,000, one second at this clock rate, which is why the
    // status line starts with t=1.00s.
    for (int i = 0; i < 10; ++i)
        h.runSlice(83300);
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("t=1.00s PC=000B ", 0), 0u) << line;
    EXPECT_NE(line.find("in 0 out 0"), std::string::npos) << line;
    // This cell holds 1 after the first run and 2 after the reload below, so the second value
    // shows that the old RAM came back; from blank RAM it would be 1 again.
    EXPECT_EQ(d->ram[0], 1);
    EXPECT_EQ(d->board.unmappedReads, 1u);

    // The EEPROM goes out as game.eep beside the RAM file, and both come back.
    for (size_t i = 0; i < d->eeprom.mem.size(); ++i)
        d->eeprom.mem[i] = static_cast<uint8_t>(i ^ 0x3C);
    // One call writes both the RAM file and the EEPROM file, and it comes before closeGame, while
    // the game that holds their contents is still loaded.
    EXPECT_TRUE(h.writeRamFile());
    h.closeGame();
    const std::string eep = readBytes(game.dir.file("game.eep"));
    ASSERT_EQ(eep.size(), 512u);
    EXPECT_EQ(static_cast<uint8_t>(eep[5]), 5 ^ 0x3C);
    ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
    // The driver is asked for again because d belonged to the game that was closed.
    auto* second = dynamic_cast<TIGTSPLUS_20*>(h.driver());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->eeprom.mem[5], 5 ^ 0x3C);
    // 511 ^ 0x3C is 0x1C3, of which a byte keeps 0xC3. Checking the last cell as well as cell 5
    // shows that reading back reached the end.
    EXPECT_EQ(second->eeprom.mem[511], (511 ^ 0x3C) & 0xFF);
    for (int i = 0; i < 10; ++i)
        h.runSlice(1000);
    EXPECT_EQ(second->ram[0], 2);
}

TEST(IgtsPlusLoad, LayoutReelsAndReelLines)
{
    // REEL counts reels from 1 and the board from 0, so this line sets reel 0 to position 5. The
    // drawn position runs the other way: 96 - 5 = 91, with the 96 given to writeLayout.
    IgtsGame game("REEL 1 5\r\n", true);
    Machine m;
    MachineHost& h = *m.host;
    std::string console;
    ASSERT_TRUE(quietLoad(h, game.gam(), &console)) << h.lastLoadError();
    EXPECT_NE(console.find("reels fitted 1\n"), std::string::npos) << console;
    EXPECT_EQ(h.board.reels.position(0), 5);
    EXPECT_EQ(h.board.reels.drawPosition(0), 91);
    for (int reel = 1; reel < 12; ++reel)
        EXPECT_EQ(h.board.reels.position(reel), 0) << reel;
}

TEST(IgtsPlusLoad, ABadEepromFileLeavesItErasedAndIsKept)
{
    struct Case {
        const char* name;
        std::string bytes; // empty with folder: a folder in its place
        bool folder;
        const char* told; // in the console
    };
    // A file of the wrong size is turned down whole, whether it is too short or too long. The
    // unreadable case matches only the start of the message, as there is no byte count to expect.
    const Case cases[] = {
        {"short", std::string(100, '\x11'), false, "the EEPROM file game.eep holds 100 bytes, not 512"},
        {"empty", std::string(), false, "the EEPROM file game.eep holds 0 bytes, not 512"},
        {"long", std::string(600, '\x11'), false, "the EEPROM file game.eep holds 600 bytes, not 512"},
        {"unreadable", std::string(), true, "the EEPROM file game.eep "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IgtsGame game;
        if (c.folder)
            std::filesystem::create_directory(game.dir.file("game.eep"));
        else
            writeBytes(game.dir.file("game.eep"), c.bytes);
        Machine m;
        MachineHost& h = *m.host;
        std::string console;
        ASSERT_TRUE(quietLoad(h, game.gam(), &console)) << h.lastLoadError();
        EXPECT_NE(console.find(c.told), std::string::npos) << console;
        auto* d = dynamic_cast<TIGTSPLUS_20*>(h.driver());
        ASSERT_NE(d, nullptr);
        // None of the 0x11 bytes may show up, even where the file could have filled part of the
        // EEPROM. ASSERT stops at the first wrong cell rather than reporting up to 512 of them.
        for (size_t i = 0; i < d->eeprom.mem.size(); ++i)
            ASSERT_EQ(d->eeprom.mem[i], 0xFF) << i;
        h.runSlice(1000);
        EXPECT_EQ(d->getPC(), 0x000Bu);
        // The bad file stays as it was until the machine writes its own.
        if (!c.folder)
            EXPECT_EQ(readBytes(game.dir.file("game.eep")), c.bytes);
    }
}

TEST(IgtsPlusLoad, BadRomsAreToldAndLoseNothing)
{
    // A missing SLAVEROM: told, the slave image stays erased, the machine runs.
    {
        IgtsGame game("SLAVEROM gone.bin\r\n");
        Machine m;
        MachineHost& h = *m.host;
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        // The load still returns true; the missing file is reported apart from that, as the kind
        // of ROM followed by its name.
        ASSERT_EQ(h.missingFiles().size(), 1u);
        EXPECT_EQ(h.missingFiles()[0], "Slave ROM gone.bin");
        auto* d = dynamic_cast<TIGTSPLUS_20*>(h.driver());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->slaveRom.size(), 0x8000u);
        EXPECT_EQ(d->slaveRom[0], 0xFF);
        h.runSlice(1000);
        EXPECT_EQ(d->getPC(), 0x000Bu);
    }
    // An oversized SLAVEROM: told by the board, the image stays erased.
    {
        IgtsGame game("SLAVEROM big.bin\r\n");
        writeBytes(game.dir.file("big.bin"), std::string(0x8001, '\x55'));
        Machine m;
        MachineHost& h = *m.host;
        std::string console;
        ASSERT_TRUE(quietLoad(h, game.gam(), &console)) << h.lastLoadError();
        EXPECT_NE(console.find("the SLAVEROM images hold 32769 bytes, more than the 32768 bytes of the IGTS+ "
                               "board's slave ROM"),
                  std::string::npos)
            << console;
        auto* d = dynamic_cast<TIGTSPLUS_20*>(h.driver());
        ASSERT_NE(d, nullptr);
        // An empty image is accepted too, and the order matters: empty() is tested first so that
        // element 0 is not read from an empty container.
        EXPECT_TRUE(d->slaveRom.empty() || d->slaveRom[0] == 0xFF);
    }
    // An oversized program: refused, the running game and the RAM file untouched.
    IgtsGame running;
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(quietLoad(h, running.gam())) << h.lastLoadError();
    // Kept only to compare addresses: the refused load has to leave this same driver in place, not
    // a new one of the same kind.
    TSystem* before = h.driver();
    testsupport::TempDir dir;
    writeBytes(dir.file("big.bin"), std::string(0x10001, '\0'));
    // The RAM file shares its base name with big.gam. It is filled beforehand so that a load that
    // overwrote it before refusing the ROM would show.
    writeBytes(dir.file("big.ram"), std::string(8192, '\x33'));
    writeBytes(dir.file("big.gam"), "System IGTS+\r\nGame Big\r\nROM big.bin\r\n");
    EXPECT_FALSE(quietLoad(h, dir.file("big.gam")));
    EXPECT_EQ(h.lastLoadError(),
              "the ROM images hold 65537 bytes, more than the 65536 bytes of the IGTS+ board's ROM area");
    EXPECT_EQ(h.driver(), before);
    EXPECT_EQ(readBytes(dir.file("big.ram")), std::string(8192, '\x33'));
}

// The second-generation least boards run as machines of an in-process set, and bad input there
// is told and loses nothing as it does alone.
TEST(IgtsPlusLoad, BadInputInsideAnInProcessSet)
{
    const std::string six = LOADER_6800_PROGRAMS;
    // A null program stands for 0x10001 zero bytes, one over the ROM area. In the last three
    // fields null means there is nothing to check, except that a null refusal also demands that
    // the load succeeds.
    struct Case {
        const char* name;
        const char* system;
        const char* program;
        std::string extra;                                      // further game lines
        std::vector<std::pair<std::string, std::string>> files; // further files
        const char* missing;                                    // the missing file told, or none
        const char* refusal;                                    // the load's error, or none: it loads
        const char* console;                                    // in the console, or none
    };
    const Case cases[] = {
        {"missing VIDROM",
         "ACEVIDEO",
         "leastz80_acevideo.bin",
         "VIDROM gone.bin\r\n",
         {},
         "Video ROM gone.bin",
         nullptr,
         nullptr},
        {"missing SLAVEROM",
         "IGTS+",
         "igtsplusprog.bin",
         "SLAVEROM gone.bin\r\n",
         {},
         "Slave ROM gone.bin",
         nullptr,
         nullptr},
        {"short .eep",
         "IGTS+",
         "igtsplusprog.bin",
         "",
         {{"game.eep", std::string(3, '\x01')}},
         nullptr,
         nullptr,
         "the EEPROM file game.eep holds 3 bytes, not 512"},
        {"oversized ROM",
         "PHOENIX2",
         nullptr,
         "",
         {},
         nullptr,
         "the ROM images hold 65537 bytes, more than the 65536 bytes of the PHOENIX2 board's ROM area",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        writeBytes(dir.file("prog.bin"),
                   c.program ? readBytes(six + "/" + c.program) : std::string(0x10001, '\0'));
        for (const auto& [name, bytes] : c.files)
            writeBytes(dir.file(name), bytes);
        // ACEVIDEO gets 256 bytes, the other systems 8,192. The std::string on one side makes this
        // compare the text and not two pointers.
        writeBytes(dir.file("game.ram"),
                   std::string(c.system == std::string("ACEVIDEO") ? 256 : 8192, '\x33'));
        writeBytes(dir.file("game.gam"),
                   std::string("System ") + c.system + "\r\nROM prog.bin\r\n" + c.extra);
        Machine m(true);
        MachineHost& h = *m.host;
        std::string console;
        const bool ok = quietLoad(h, dir.file("game.gam"), &console);
        if (c.refusal) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(h.lastLoadError(), c.refusal);
            // No game ran before this one, so a refused load leaves no driver at all, unlike the
            // test above, where the running one stays.
            EXPECT_EQ(h.driver(), nullptr);
        } else {
            ASSERT_TRUE(ok) << h.lastLoadError();
            h.runSlice(10000);
            ASSERT_NE(h.driver(), nullptr);
            EXPECT_EQ(h.driver()->getPC(), c.system == std::string("ACEVIDEO") ? 0x0009u : 0x000Bu);
        }
        if (c.missing) {
            ASSERT_EQ(h.missingFiles().size(), 1u);
            EXPECT_EQ(h.missingFiles()[0], c.missing);
        }
        if (c.console)
            EXPECT_NE(console.find(c.console), std::string::npos) << console;
        for (const auto& [name, bytes] : c.files)
            EXPECT_EQ(readBytes(dir.file(name)), bytes);
        // The RAM file is compared only after a refusal. The one case refused is PHOENIX2, which
        // got 8,192 bytes; a refusal added for ACEVIDEO would need 256 here.
        if (c.refusal)
            EXPECT_EQ(readBytes(dir.file("game.ram")), std::string(8192, '\x33'));
    }
}

#endif

} // namespace
