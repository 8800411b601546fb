/*
 * Loads synthetic MPU4 games from a temporary folder through loadGame and checks which driver the
 * host gets, how the layout's tags reach it, and how it behaves when run. The tests go through
 * loadCaught, which also hands back what the loader printed, then look at the machine both through
 * the host's hooks and directly in the TMPU4VID driver. Load comes first, power-on checks next,
 * and slices last, since running changes the state being compared. Nothing here is compiled unless
 * the build defines LOADER_MPU4VID_PROGRAMS, the folder of the assembled programs.
 */
#include "machine/loader/tests/loaderfixture.h"

#include "drivers/tmpu4vid.h"
#include "machine/loader/branches.h"
#include "machine/loader/tests/mpu4vidgame.h"

#include <gtest/gtest.h>

using namespace loadertest;

#ifdef LOADER_MPU4VID_PROGRAMS

using mpu4vidgame::Mpu4VidGame;

namespace {

// Loads the game with its report caught: the standard output (the tag line) into out, the
// standard error into err.
bool loadCaught(MachineHost& h, const std::string& gam, std::string* out = nullptr,
                std::string* err = nullptr)
{
    // GoogleTest allows one active capture per stream, so both are fetched below even when the
    // caller passes null or the load fails; a capture left open would abort the next call.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, gam);
    const std::string e = testing::internal::GetCapturedStderr();
    const std::string o = testing::internal::GetCapturedStdout();
    if (out)
        *out = o;
    if (err)
        *err = e;
    return ok;
}

} // namespace

// The VIDROM line, not the System name, decides the driver here: both games say System MPU4, and
// only the one with a VIDROM line gives a TMPU4VID.
TEST(Mpu4VidLoad, OneVidromLineMakesAnMpu4AVideoMachine)
{
    Mpu4VidGame g(LOADER_MPU4VID_PROGRAMS);
    ASSERT_TRUE(g.ready) << "test programs missing";
    // Declared after g, so the machine is destroyed first, while the game's folder object still
    // exists.
    Machine m;
    MachineHost& h = *m.host;
    std::string out;
    ASSERT_TRUE(
        loadCaught(h, g.game("one.gam", "System MPU4\r\nGame One\r\nROM main.p1\r\nVIDROM vid.ev\r\n"), &out))
        << h.lastLoadError();
    auto* d = dynamic_cast<TMPU4VID*>(h.driver());
    ASSERT_NE(d, nullptr);
    // Without a layout the options keep their values; MPU4Type is 1.
    EXPECT_NE(
        out.find(
            "  z20 MPU4 Video master tags: MPU4Type(40) 1 Reel 0 Hopper 0 LED 0 Extender 0 Sound 0 LVD 0 "
            "AuxInvert 0 DoorInvert 0 Page(59) 0 NoSense(72) 0 NoPcKey(82) 0 Scramble(83) 0 "
            "AlphaSwap(112) 0 AyBus2(128) 0 NoVolPot(138) 0 Protocol 1 xram(77) 0 Palette_Type(76) 0 "
            "VideoLevel(158) FFFFFFFF\n"),
        std::string::npos)
        << out;
    EXPECT_EQ(h.clockRate(), 1720000);
    EXPECT_EQ(h.board.persistence.nvramLength, 2048);
    EXPECT_EQ(d->video.mem.vidrom[0], 0x00) << "the one file fills the even bytes";
    // No second VIDROM file was given, so the odd bytes keep the erased value FF.
    EXPECT_EQ(d->video.mem.vidrom[1], 0xFF);
    const uint32_t pc = d->master.pc;
    // 17,200 cycles at 1,720,000 Hz are 10 ms of machine time.
    h.runSlice(17200);
    EXPECT_NE(d->master.pc, pc) << "the main board runs";

    // Without a VIDROM line the same System is the plain MPU4 board.
    ASSERT_TRUE(loadCaught(h, g.game("plain.gam", "System MPU4\r\nGame Plain\r\nROM main.p1\r\n")));
    // The driver is asked for afresh because d belongs to the first load.
    EXPECT_EQ(dynamic_cast<TMPU4VID*>(h.driver()), nullptr);
}

TEST(Mpu4VidLoad, SyntheticGamePlaysThroughTheMachine)
{
    Mpu4VidGame g(LOADER_MPU4VID_PROGRAMS);
    ASSERT_TRUE(g.ready) << "test programs missing";
    // Overwrites the layout the fixture wrote, changing tag 76 from 0 to 1, so it must come before
    // the load.
    mpu4vidgame::writeMpu4VidLayout(g.dir.path(), "vid.kpw",
                                    {{40, 2}, {77, 1}, {76, 1}, {158, 0x40808080}, {7, 3}}, false);
    Machine m;
    MachineHost& h = *m.host;
    std::string out;
    ASSERT_TRUE(loadCaught(h, g.gam(), &out)) << h.lastLoadError();
    auto* d = dynamic_cast<TMPU4VID*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_NE(out.find("MPU4Type(40) 2 Reel 0 Hopper 3 "), std::string::npos) << out;
    EXPECT_NE(out.find("Protocol 2 xram(77) 1 Palette_Type(76) 1 VideoLevel(158) 40808080\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(d->video.xram);
    EXPECT_EQ(d->video.display.paletteType, 1);
    EXPECT_EQ(d->video.display.videoLevel, 0x40808080u);

    // Golden status lines at power-on.
    ASSERT_TRUE(h.board.status.line);
    EXPECT_EQ(h.statusLine(), formatM6809Registers(d->master));
    ASSERT_TRUE(h.board.status.debug);
    // The whole line is compared, so it must be read before any slice moves the time or either
    // program counter.
    EXPECT_EQ(
        h.board.status.debug(),
        "t=0.00s 68K PC=000400 SP=00820000 | SCN on=0 0x0 ch0 irq=00 mask=00 | tx0>1=0 tx1>0=0 a0 sr=02 "
        "cr=00 cts=0 | a1 sr=02 cr=00 cts=0 | ptm sr=00 | irq3 0/0 irq2 0/0 irq1 0/0 [801498]=0000 | 6809 "
        "PC=C000 irqs=0 dp tx=1 rx=1 pak acked=0");

    // Half a second through the host: the link exchange is done and frames come through the hook.
    for (int i = 0; i < 50; ++i)
        h.runSlice(17200);
    EXPECT_EQ(d->master.memory[0x110], 1);
    // The cast matters: ~0x11 is the int -18, while the stored byte is 0xEE, 238.
    EXPECT_EQ(d->master.memory[0x100], static_cast<uint8_t>(~0x11));
    ASSERT_TRUE(h.board.displays.videoFrame);
    int w = 0, hh = 0;
    const uint32_t* frame = h.board.displays.videoFrame(w, hh);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(w, 504);
    EXPECT_EQ(hh, 296);
    EXPECT_TRUE(d->frameReady);

    // Coins go through the main board's coin mech: coin 9 is pattern 208, coin 23 none.
    ASSERT_TRUE(h.board.inputs.coinInsert);
    EXPECT_FALSE(h.board.inputs.coinInsert(23));
    // The refused coin must also leave the switch byte untouched.
    EXPECT_EQ(h.matrix()[5], 0);
    EXPECT_TRUE(h.board.inputs.coinInsert(9));
    EXPECT_EQ(h.matrix()[5], 208);
    // No slice runs between the two coins, so no machine time has passed since coin 9.
    EXPECT_FALSE(h.board.inputs.coinInsert(0)) << "a quick second coin is ignored";
    EXPECT_EQ(h.matrix()[5], 208);

    // The cabinet key is bit 4 of the video board's port B.
    ASSERT_TRUE(h.board.inputs.keySwitch);
    h.board.inputs.keySwitch(true);
    // The key is active low: on clears the bit, off sets it.
    EXPECT_EQ(d->video.pbIn & 0x10, 0);
    h.board.inputs.keySwitch(false);
    EXPECT_EQ(d->video.pbIn & 0x10, 0x10);

    ASSERT_TRUE(h.board.sound.fill);
    EXPECT_FALSE(h.board.sound.mix) << "the host renders from the mixed fill";
}

TEST(Mpu4VidLoad, MissingVideoRoms)
{
    Mpu4VidGame g(LOADER_MPU4VID_PROGRAMS);
    ASSERT_TRUE(g.ready) << "test programs missing";
    Machine m;
    MachineHost& h = *m.host;
    std::string err;
    // A missing video ROM does not fail the load; the video driver is still built.
    ASSERT_TRUE(
        loadCaught(h, g.game("gone.gam", "System MPU4VIDEO\r\nGame Gone\r\nROM main.p1\r\nVIDROM no.ev\r\n"),
                   nullptr, &err))
        << h.lastLoadError();
    auto* d = dynamic_cast<TMPU4VID*>(h.driver());
    ASSERT_NE(d, nullptr);
    const std::vector<std::string> missing = h.missingFiles();
    const bool named = std::any_of(missing.begin(), missing.end(),
                                   [](const std::string& f) { return f.find("no.ev") != std::string::npos; });
    // Either report will do, the host's missing list or the loader's error text.
    EXPECT_TRUE(named || err.find("\"no.ev\" is missing") != std::string::npos) << err;
    EXPECT_EQ(d->video.mem.vidrom[0], 0xFF) << "nothing placed";
    h.runSlice(17200);
    EXPECT_EQ(d->video.peekMemory(0x800000), 0) << "the video board runs on erased ROM without touching RAM";
}

#endif
