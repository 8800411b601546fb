// A synthetic M1VIDEO game through loadGame: two program ROM files, two SLAVEROM files, speech
// files with headed pages and a layout of four reels and a video screen, run through the
// machine object's own operations.
#include "machine/loader/tests/loaderfixture.h"
#include "machine/loader/tests/m1vgame.h"

#include "base/testsupport/tools.h"
#include "drivers/tm1video.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace loadertest;

namespace m1vload {

using m1vgame::M1vGame;

#ifdef LOADER_M1V_PROGRAMS
constexpr const char* kPrograms = LOADER_M1V_PROGRAMS;
#else
constexpr const char* kPrograms = "";
#endif

// Loads the game with the error stream captured, so the loader's report can be checked as text.
// Returns null when the load fails or when the driver built is of another type. When given, out
// receives the report even if the load failed.
TM1VIDEO* loadM1vGame(MachineHost& h, const std::string& gam, std::string* out = nullptr)
{
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, gam);
    // The capture ends before the expectation below, so a failure message goes to the real error
    // stream.
    const std::string printed = testing::internal::GetCapturedStderr();
    if (out)
        *out = printed;
    EXPECT_TRUE(ok) << h.lastLoadError();
    return ok ? dynamic_cast<TM1VIDEO*>(h.driver()) : nullptr;
}

// Runs the machine in slices of a thousandth of the clock rate, one per millisecond, so ms is
// emulated time and not wall time.
void runMs(MachineHost& h, int ms)
{
    for (int i = 0; i < ms; ++i)
        h.runSlice(TM1VIDEO::kClock / 1000);
}

TEST(M1VideoLoad, SyntheticGamePlaysThroughTheMachine)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as", "as31");
    M1vGame game(kPrograms);
    ASSERT_TRUE(game.ready) << "test programs missing";
    Machine m;
    MachineHost& h = *m.host;
    std::string printed;
    TM1VIDEO* d = loadM1vGame(h, game.gam(), &printed);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(h.missingFiles().empty());
    EXPECT_EQ(h.clockRate(), TM1VIDEO::kClock);
    EXPECT_EQ(h.board.displays.lampCount, TM1VIDEO::kLamps);
    EXPECT_EQ(h.board.persistence.nvramLength, static_cast<int32_t>(TM1VIDEO::kRamSize));
    // The short second speech file counts as a whole page: 2 x 0x20000 = 262144 bytes, though the
    // files hold only 0x20000 + 0x400.
    EXPECT_NE(
        printed.find("  sound: uPD7759 speech ROM 262144 bytes from 2 file(s), 2 page(s) with the header"),
        std::string::npos)
        << printed;
    EXPECT_NE(
        printed.find("  z20 M1 Video: ROM 2 file(s), SLAVEROM 2 file(s), reels fitted 4, class 40 video "
                     "components 1, Protocol 1"),
        std::string::npos)
        << printed;
    EXPECT_NE(printed.find("    reel 3: steps 96 stops 16 opto type 1 window 4..6 invert 0 pos 0"),
              std::string::npos);
    EXPECT_NE(printed.find("    class 40 video 100,50 640x300"), std::string::npos);
    EXPECT_TRUE(d->renderOn); // the layout shows a video screen

    runMs(h, 120);
    const uint8_t* ram = h.board.persistence.nvram;
    EXPECT_EQ(ram[0x100], 0xA1) << "the reel board found its optos";
    EXPECT_EQ(ram[0x101], 0xE1) << "the phrase's end came back over the link";
    // The load report gave each reel's start as position 0 and its opto window as 4..6, so 5 means
    // the reel was stepped into the window.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(h.board.reels.position(r), 5) << r;
    int32_t renders = 0;
    const uint32_t* frame = h.m1VideoFrame(renders);
    ASSERT_NE(frame, nullptr);
    EXPECT_GE(renders, 6);
    EXPECT_EQ(frame[20], 0xFFF00000u);             // red from x = 20 on line 0
    EXPECT_EQ(frame[22], 0xFF00F000u);             // then green
    EXPECT_EQ(frame[100 * 640 + 20], 0xFF0000F0u); // blue from line 100
    EXPECT_EQ(h.statusLine(), formatM68kRegisters(d->cpu));

    // Closing switch 8 starves the watchdog: the board restarts.
    h.pressSwitch(8);
    runMs(h, 30);
    h.releaseSwitch(8);
    EXPECT_NE(h.board.status.debug().find("resets 1"), std::string::npos) << h.board.status.debug();
}

TEST(M1VideoLoad, WithoutAVideoScreenNothingIsRendered)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as", "as31");
    M1vGame game(kPrograms, false);
    ASSERT_TRUE(game.ready) << "test programs missing";
    Machine m;
    MachineHost& h = *m.host;
    TM1VIDEO* d = loadM1vGame(h, game.gam());
    ASSERT_NE(d, nullptr);
    runMs(h, 40);
    // Starts at -1 so that the 0 expected below must have been written by the call. The frame
    // pointer is valid even when nothing was drawn.
    int32_t renders = -1;
    ASSERT_NE(h.m1VideoFrame(renders), nullptr);
    EXPECT_EQ(renders, 0);
    EXPECT_GE(d->frames, 2u); // frames end, but draw nothing
    // The flag turns rendering on without a video screen in the layout: 20 ms later at least one
    // render is counted.
    h.setPlasmaFlag(1);
    runMs(h, 20);
    h.m1VideoFrame(renders);
    EXPECT_GE(renders, 1);
}

TEST(M1VideoLoad, MissingAndBadFiles)
{
    ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as", "as31");
    // One damaged game folder. A null remove or replace skips that step, missing is the exact list
    // expected from the host, and line is text the load report must contain.
    struct Case {
        const char* name;
        const char* remove;
        const char* replace; // file replaced by an unheaded one
        std::vector<std::string> missing;
        const char* line;
    };
    // The report counts the SLAVEROM lines of the game file, so a missing file still gives 2. The
    // unheaded case expects 0 pages although speech.2 keeps its header. The oversized case is
    // 0x20000 + 0x8000 bytes against 0x10000, which leaves 98304 over.
    const Case cases[] = {
        {"a SLAVEROM file missing", "reel.lo", nullptr, {"Slave ROM reel.lo"}, "SLAVEROM 2 file(s)"},
        {"a Sound file missing", "speech.2", nullptr, {"Sound ROM speech.2"}, "1 page(s) with the header"},
        {"an unheaded speech file", nullptr, "speech.1", {}, "0 page(s) with the header"},
        {"an oversized SLAVEROM",
         nullptr,
         "reel.hi",
         {},
         "SLAVEROM: 98304 byte(s) past the reel board's 64 KiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own folder, so one case's damage can't reach the next. The damage
        // must be done before the load.
        M1vGame game(kPrograms);
        ASSERT_TRUE(game.ready);
        if (c.remove)
            std::filesystem::remove(game.dir.file(c.remove));
        // The filler has none of the signature bytes at offsets 1 to 4. Its size is one whole
        // speech page, or four times a normal SLAVEROM file.
        if (c.replace)
            writeBytes(game.dir.file(c.replace), std::string(0x20000, '\x11'));
        Machine m;
        MachineHost& h = *m.host;
        std::string printed;
        TM1VIDEO* d = loadM1vGame(h, game.gam(), &printed);
        // Missing or bad ROM files are reported but don't fail the load, so a driver is expected
        // in each case.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(h.missingFiles(), c.missing);
        EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
        runMs(h, 20); // the machine still runs
        EXPECT_GT(d->frames, 0u);
    }
}

} // namespace m1vload
