// ACEVIDEO and the first-generation ACE1 and Proconn drivers through the game loader: the switch
// and spelling rules, the run, the NVRAM through the RAM file, the video source and bad input.
#include "machine/loader/tests/loaderfixture.h"

#include "base/testsupport/scopedenv.h"
#include "drivers/acez80.h"
#include "machine/loader/branches.h"
#include "machine/state/savestates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <typeinfo>

using namespace loadertest;

namespace {

#ifdef LOADER_6800_PROGRAMS

// Any name that is not ACEVIDEO, ACE1 or SYS1 falls through to the Proconn program, so each
// spelling of Proconn works here and a mistyped name is not told. For example "ProConn" gives
// leastz80_proconn.bin, and SYS1 shares leastz80_ace1.bin with ACE1.
std::string programOf(const std::string& system)
{
    const std::string set = system == "ACEVIDEO"                   ? "acevideo"
                            : system == "ACE1" || system == "SYS1" ? "ace1"
                                                                   : "proconn";
    return std::string(LOADER_6800_PROGRAMS) + "/leastz80_" + set + ".bin";
}

// A game directory with a copy of the test program and the game file that names it. The extra text
// is appended as it stands, so it must bring its own line ends. Declare it before the Machine that
// loads it: locals go in reverse order, so the machine is then gone before its directory object.
struct AceGame {
    testsupport::TempDir dir;
    explicit AceGame(const std::string& system, const std::string& extra = {})
    {
        writeBytes(dir.file("prog.bin"), readBytes(programOf(system)));
        writeBytes(dir.file("ace.gam"), "System " + system + "\r\nGame Ace\r\nROM prog.bin\r\n" + extra);
    }
    std::string gam() { return dir.file("ace.gam"); }
};

// Which driver each System builds, with and without its switch.
TEST(AceZ80Load, SwitchAndSpellingRules)
{
    struct Case {
        const char* system;
        const char* env;
        bool set;
        const char* driver; // the row's class
        bool ours;          // built by this branch
    };
    // ACE1, SYS1 and the all-capitals PROCONN follow their switch. The mixed-case spellings
    // Proconn and ProConn give the first-generation driver with the switch or without it, which is
    // why both states are listed for each.
    const Case cases[] = {
        {"ACEVIDEO", nullptr, false, "TACEVIDEO20", true},
        {"ACE1", "TAMB_ACE1_2005", true, "TACE1", true},
        {"SYS1", "TAMB_ACE1_2005", true, "TACE1", true},
        {"ACE1", "TAMB_ACE1_2005", false, "TSYS1_20", false},
        {"SYS1", "TAMB_ACE1_2005", false, "TSYS1_20", false},
        {"PROCONN", "TAMB_PROCONN_2005", true, "TProconn", true},
        {"PROCONN", "TAMB_PROCONN_2005", false, "TPROCONN20", false},
        {"Proconn", "TAMB_PROCONN_2005", false, "TProconn", true},
        {"Proconn", "TAMB_PROCONN_2005", true, "TProconn", true},
        {"ProConn", "TAMB_PROCONN_2005", false, "TProconn", true},
        {"ProConn", "TAMB_PROCONN_2005", true, "TProconn", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + (c.set ? " with " : " without ") + (c.env ? c.env : "switch"));
        // Held to the end of the loop body, so that selectDriver and the load below see the same
        // setting. A case without a switch still needs a variable name here and passes nullptr as
        // its value.
        testsupport::ScopedEnv env(c.env ? c.env : "TAMB_ACE1_2005", c.set ? "1" : nullptr);
        const DriverEntry* e = selectDriver(driverTable(), c.system, false);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->driverClass, c.driver);
        // The table row's branch is compared with both constants, so a row that belongs to neither
        // branch fails as well.
        EXPECT_EQ(e->branch == kAceZ80Branch, c.ours);
        // The second generation's rows belong to the branch of the later Z80 machines.
        EXPECT_EQ(e->branch == kSys1Z80Branch, !c.ours);
        AceGame game(c.system);
        Machine m;
        ASSERT_TRUE(quietLoad(*m.host, game.gam())) << m.host->lastLoadError();
        // typeid on a reference to a polymorphic object gives the class that was really built. Its
        // name() is spelled as the toolchain likes, often with a length in front, so the class is
        // searched for inside it and not compared whole.
        const auto& built = *m.host->driver();
        const std::string name = typeid(built).name();
        EXPECT_NE(name.find(c.driver), std::string::npos) << name;
    }
}

// The program leaves 1 at the counter address after a first run. Writing the RAM file and loading
// the same game again must bring that 1 back, so the second run ends at 2; a lost NVRAM would show
// as 1 again.
TEST(AceZ80Load, EachSystemLoadsRunsAndKeepsItsNvram)
{
    struct Case {
        const char* system;
        const char* env;
        int32_t clock;
        uint16_t counter;
        bool mech;
    };
    const Case cases[] = {
        {"ACEVIDEO", nullptr, 2500000, 0x2000, true},
        {"ACE1", "TAMB_ACE1_2005", 4000000, 0x8000, false},
        {"Proconn", nullptr, 3686400, 0xF800, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        // In this test the env column only says whether the ACE1 switch is on; the variable is the
        // same for each row. The spelling Proconn needs no switch of its own.
        testsupport::ScopedEnv env("TAMB_ACE1_2005", c.env ? "1" : nullptr);
        AceGame game(c.system);
        Machine m;
        MachineHost& h = *m.host;
        h.setPersistent(true);
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        // The three drivers share this base, so the checks below need not know which one was
        // built.
        auto* d = dynamic_cast<TLeastZ80*>(h.driver());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(h.clockRate(), c.clock);
        EXPECT_EQ(h.mechActive, c.mech);
        EXPECT_EQ(h.board.persistence.nvram, d->nvram());
        // The counter address doubles as the mark of the board: 0x2000 is the ACEVIDEO row with
        // 256 bytes, the other two rows have 2048.
        EXPECT_EQ(h.board.persistence.nvramLength, c.counter == 0x2000 ? 256 : 2048);
        ASSERT_EQ(h.loadWarnings().size(), 1u);

        // The three clocks divide by ten without a remainder, for example 3686400 / 10 = 368640,
        // so ten slices ask for exactly one second.
        for (int i = 0; i < 10; ++i)
            h.runSlice(c.clock / 10);
        EXPECT_EQ(d->getPC(), 0x0009u);
        // The last instruction may run a few cycles past the slice, so the time is rounded to
        // hundredths: 1.000002 counts as 1.00.
        EXPECT_DOUBLE_EQ(std::round(d->seconds() * 100) / 100, 1.0);
        // The debug row is optional, and the first-generation Proconn driver leaves it empty;
        // calling an empty std::function would throw.
        if (h.board.status.debug) {
            const std::string line = h.board.status.debug();
            EXPECT_EQ(line.rfind("t=1.00s PC=0009 ", 0), 0u) << line;
            EXPECT_NE(line.find("unmapped r/w=1/1"), std::string::npos) << line;
        }
        EXPECT_EQ(d->peekByte(c.counter), 1);

        EXPECT_TRUE(h.writeRamFile());
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        // Fetched again because d belongs to the game loaded before.
        auto* second = dynamic_cast<TLeastZ80*>(h.driver());
        ASSERT_NE(second, nullptr);
        // Only 10000 cycles in all, enough for the program to raise its counter at the start.
        for (int i = 0; i < 10; ++i)
            h.runSlice(1000);
        EXPECT_EQ(second->peekByte(c.counter), 2);
    }
}

TEST(AceZ80Load, AceVideoIsTheVideoSourceAndCountsItsFiles)
{
    AceGame game("ACEVIDEO", "VIDROM vid.bin\r\n");
    // Sixteen bytes make index 15 the last one from the file and index 16 the first that must
    // still read as erased, 0xFF.
    writeBytes(game.dir.file("vid.bin"), std::string(16, '\x21'));
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGame(h, game.gam())) << h.lastLoadError();
    const std::string console = testing::internal::GetCapturedStderr();
    // Without a layout the component count is printed as -1, which keeps it apart from a layout
    // that holds none.
    EXPECT_NE(console.find("  z20 ACE Video: ROM 1 file(s), VIDROM 1 file(s), DIP 1 00 DIP 2 00, class 33 "
                           "components -1\n"),
              std::string::npos)
        << console;
    auto* d = dynamic_cast<TACEVIDEO20*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->vidrom[15], 0x21);
    EXPECT_EQ(d->vidrom[16], 0xFF);
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    // The host hands out the driver's own buffer and no copy, so pixels is good only while this
    // driver is loaded. No slice has run yet, and the picture must already be opaque black and not
    // zero.
    EXPECT_EQ(h.aceVideoFrame(pixels, width, height), 1);
    EXPECT_EQ(pixels, d->videoFrame());
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 512);
    EXPECT_EQ(pixels[1000], 0xFF000000u);
    ASSERT_TRUE(h.board.reels.position);
    for (int reel = 0; reel < 10; ++reel)
        EXPECT_EQ(h.board.reels.position(reel), 0);

    // With a layout of two video screens the line counts them.
    {
        // Two records of class 33 side by side, at x = 10 and x = 150. A record that fails to
        // encode is left out, and the count of 2 expected below would then be missed.
        tamb::Layout l;
        l.makeBlank(300, 200, 0x101010);
        for (int n = 0; n < 2; ++n)
            if (auto rec = tamb::encodeRecord(tamb::RecTags::make(33, 10 + 140 * n, 10, 128, 128, n)))
                l.records.push_back(*rec);
        l.rebuild();
        const std::string tpl = game.dir.file("template.kpw");
        tamb::writeContainerTemplate(tpl, false);
        ASSERT_TRUE(tamb::exportContainer(l.encode(), tpl, game.dir.file("ace.kpw")));
    }
    // The same game file is written anew without its VIDROM line, so the second load must count 0
    // video files and take nothing over from the first.
    writeBytes(game.gam(), "System ACEVIDEO\r\nROM prog.bin\r\nLayout ace.kpw\r\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGame(h, game.gam())) << h.lastLoadError();
    const std::string second = testing::internal::GetCapturedStderr();
    EXPECT_NE(second.find("VIDROM 0 file(s), DIP 1 00 DIP 2 00, class 33 components 2\n"), std::string::npos)
        << second;
}

TEST(AceZ80Load, FirstGenerationDriversKeepTheirLampsInTheClassicArray)
{
    // The all-capitals spelling gives TProconn only with the switch on; without it the cast below
    // would yield null.
    testsupport::ScopedEnv env("TAMB_PROCONN_2005", "1");
    AceGame game("PROCONN");
    Machine m;
    MachineHost& h = *m.host;
    ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
    auto* d = dynamic_cast<TProconn*>(h.driver());
    ASSERT_NE(d, nullptr);
    ASSERT_NE(h.board.displays.classicLamps, nullptr);
    EXPECT_EQ(h.board.displays.alphaChars, d->alphaDisplay.data());
    EXPECT_FALSE(h.board.status.debug);
    // The lamp is set in the driver, and a slice has to run before the classic array shows it.
    // Lamp 16 staying dark rules out a shift by one.
    d->lampArray[17] = 1;
    h.runSlice(1000);
    EXPECT_EQ(h.board.displays.classicLamps->on[17], 1);
    EXPECT_EQ(h.board.displays.classicLamps->on[16], 0);
    // No portable state: a save is refused, writes nothing and leaves the machine as it was; an
    // ACEVIDEO machine beside it saves.
    installSaveStates();
    const uint32_t pc = d->getPC(), cycles = d->Total_cycles;
    // Switched on first, so that the refusal comes from the board, as the text checked below says.
    h.snapshotsEnabled = true;
    EXPECT_FALSE(h.canSnapshot());
    std::string text;
    // The return value is 1 for a refusal; the ACEVIDEO save further down returns 0.
    EXPECT_EQ(h.writeSnapshotFile(game.dir.file("pro.qsnap"), 0, text), 1);
    EXPECT_EQ(text, "this board has no portable state yet");
    EXPECT_FALSE(std::filesystem::exists(game.dir.file("pro.qsnap")));
    EXPECT_EQ(d->getPC(), pc);
    EXPECT_EQ(d->Total_cycles, cycles);

    AceGame video("ACEVIDEO");
    Machine v;
    v.host->snapshotsEnabled = true;
    ASSERT_TRUE(quietLoad(*v.host, video.gam())) << v.host->lastLoadError();
    v.host->runSlice(1000);
    EXPECT_TRUE(v.host->canSnapshot());
    EXPECT_EQ(v.host->writeSnapshotFile(video.dir.file("vid.qsnap"), 0, text), 0) << text;
    EXPECT_TRUE(std::filesystem::exists(video.dir.file("vid.qsnap")));
}

TEST(AceZ80Load, BadInputIsToldAndLosesNothing)
{
    // A missing VIDROM: told, the machine runs with its video memory erased.
    {
        AceGame game("ACEVIDEO", "VIDROM gone.bin\r\n");
        Machine m;
        MachineHost& h = *m.host;
        ASSERT_TRUE(quietLoad(h, game.gam())) << h.lastLoadError();
        const std::vector<std::string> missing = h.missingFiles();
        ASSERT_EQ(missing.size(), 1u);
        EXPECT_EQ(missing[0], "Video ROM gone.bin");
        auto* d = dynamic_cast<TACEVIDEO20*>(h.driver());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->vidrom[0], 0xFF);
        h.runSlice(10000);
        EXPECT_EQ(d->getPC(), 0x0009u);
    }
    // Oversized program ROMs: refused before anything of the running game changes.
    struct Case {
        const char* system;
        size_t size;
        const char* error;
    };
    // Each size is one byte over the limit: 0x2001 is 8193 against 8192, and 0x8001 is 32769
    // against 32768.
    const Case cases[] = {
        {"ACEVIDEO", 0x2001,
         "the ROM images hold 8193 bytes, more than the 8192 bytes of the ACEVIDEO board's ROM area"},
        {"Proconn", 0x8001,
         "the ROM images hold 32769 bytes, more than the 32768 bytes of the Proconn board's ROM area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        AceGame running("ACEVIDEO");
        Machine m;
        MachineHost& h = *m.host;
        h.setPersistent(true);
        ASSERT_TRUE(quietLoad(h, running.gam())) << h.lastLoadError();
        // Kept for its address: if the same driver object is still in place, the refusal came
        // before the old game was given up.
        TSystem* before = h.driver();
        testsupport::TempDir dir;
        writeBytes(dir.file("big.bin"), std::string(c.size, '\0'));
        // A RAM file for the refused game. A load that cleared or saved NVRAM before checking the
        // ROM size would change these bytes.
        writeBytes(dir.file("big.ram"), std::string(256, '\x33'));
        writeBytes(dir.file("big.gam"),
                   std::string("System ") + c.system + "\r\nGame Big\r\nROM big.bin\r\n");
        EXPECT_FALSE(quietLoad(h, dir.file("big.gam")));
        EXPECT_EQ(h.lastLoadError(), c.error);
        EXPECT_EQ(h.driver(), before);
        EXPECT_EQ(readBytes(dir.file("big.ram")), std::string(256, '\x33'));
    }
}

#endif

} // namespace
