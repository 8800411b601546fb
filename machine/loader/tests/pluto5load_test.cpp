// A PLUTO5 game made in the test (our program as a Calypso set, VIDROM files, a ".pfd" beside
// it) loaded through loadGame and run through the machine's calling interface.
#include "machine/loader/tests/loaderfixture.h"

#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tools.h"
#include "drivers/pluto5.h"
#include "machine/loader/branches.h"
#include "machine/loader/tests/pluto5mailbox.h"

#include <gtest/gtest.h>

using namespace loadertest;
using pluto5test::cardWrite;

namespace {

using pluto5test::kRam;

// Puts a complete PLUTO5 game into a temporary folder and drives it only through the host, as a
// front end would: slices, coins, touches, card writes, key bytes and clock settings. The tests
// then compare the driver's board state with what the host shows. Each test first requires the
// built program and then fixes PLUTO5_VARIANT, because that variable takes part in choosing the
// variant and a value left in the environment would change the result. Both the environment and
// the folder have to be in place before the load.
struct Pluto5Game {
    testsupport::TempDir dir;
    bool ok = false;
    // ok stays false when the program was not built or could not be split into its two files. The
    // descriptor shares the base name five with the .gam, since that is where the loader looks; an
    // empty pfd writes no file at all, which is a case of its own in the precedence test.
    Pluto5Game(const std::string& extra, const std::string& pfd)
    {
#ifdef LOADER_PLUTO5_PROGRAM
        if (!pluto5test::writeProgramLanes(LOADER_PLUTO5_PROGRAM, dir.file("p5.p0"), dir.file("p5.p1")))
            return;
        // Two files of 0x1000 bytes make the 8192 video bytes that the loader's message reports.
        writeBytes(dir.file("p5.v0"), std::string(0x1000, '\x00'));
        writeBytes(dir.file("p5.v1"), std::string(0x1000, '\x00'));
        writeBytes(dir.file("five.gam"),
                   "System PLUTO5\r\nGame Five\r\nROM p5.p0\r\nROM p5.p1\r\nVIDROM p5.v0\r\n"
                   "VIDROM p5.v1\r\n" +
                       extra);
        if (!pfd.empty())
            writeBytes(dir.file("five.pfd"), pfd);
        ok = true;
#else
        (void)extra;
        (void)pfd;
#endif
    }
    std::string gam()
    {
        return dir.file("five.gam");
    }
};

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in
// and must leave the test itself. Under CI a program that was not built is a failure, elsewhere
// only a skip.
#define REQUIRE_GAME(g)                                                                                      \
    do {                                                                                                     \
        if (!(g).ok) {                                                                                       \
            if (testsupport::underCi())                                                                      \
                FAIL() << "pluto5prog.bin was not built";                                                    \
            GTEST_SKIP() << "pluto5prog.bin was not built";                                                  \
        }                                                                                                    \
    } while (false)

// Loads the game with the loader's lines kept off the test's output: the driver, or null.
TPluto5* loadQuietly(MachineHost& h, Pluto5Game& game)
{
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, game.gam());
    testing::internal::GetCapturedStderr();
    // EXPECT and not ASSERT, because ASSERT needs a function returning void. The null pointer
    // returned on failure is what stops the calling test.
    EXPECT_TRUE(ok) << h.lastLoadError();
    return ok ? dynamic_cast<TPluto5*>(h.driver()) : nullptr;
}

// Reads big-endian, as the 68000 family stores it: the bytes 12 34 56 78 give 0x12345678.
uint32_t peek32(MachineHost& h, uint32_t a)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<uint32_t>(h.peekByte(a + i) & 0xFF);
    return v;
}

} // namespace

TEST(Pluto5Load, GameLoadsRunsDrawsAndTakesCoinsAndTouches)
{
    Pluto5Game game("Variant PROJECT\r\n", R"({"xcra_off": 16, "reel45_off": 4, "rtc": 1})");
    REQUIRE_GAME(game);
    testsupport::ScopedEnv env("PLUTO5_VARIANT", nullptr);
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, game.gam());
    const std::string out = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TPluto5*>(h.driver());
    ASSERT_NE(d, nullptr);
    // The descriptor's 16 appears in hexadecimal as xcra=10, and the message names the full path
    // of the file that was used.
    EXPECT_NE(out.find("PLUTO5: FPGA descriptor from " + game.dir.file("five.pfd") +
                       "  (xcra=10 reels=00/02 vfd=18/19/1a pol=3 lamp=80)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PLUTO5: Calypso 16 set - program 65536 bytes at 000000, video 8192 bytes at 200000, "
                       "card on CS3"),
              std::string::npos)
        << out;
    EXPECT_EQ(d->board.io.var.name, "PFD") << "the .pfd before the Variant line";
    EXPECT_TRUE(d->board.io.var.rtc);
    EXPECT_EQ(h.clockRate(), 16000000);
    EXPECT_EQ(h.board.persistence.nvram, d->board.ram.data());

    // Four slices of 16000 cycles are 4 ms at 16 MHz, enough to boot; the debug line rounds that
    // to t=0.00s.
    for (int i = 0; i < 4; ++i)
        h.runSlice(16000);
    EXPECT_EQ(peek32(h, kRam + 0x24), 0x12345678u) << "booted";

    // The golden status lines: the program waits in its mailbox loop.
    EXPECT_EQ(h.statusLine(),
              "PC=0004A6  D0=00FFF000 D1=00000000 D2=00000000 D3=00000000 D4=00000000 D5=00000000 "
              "D6=00000000 D7=00000000\nA0=00FFF000 A1=00000000 A2=00000000 A3=00000000 A4=00000000 "
              "A5=00000000 A6=00000000 A7=0080FF00  --Z-- S- I0 L0");
    EXPECT_EQ(h.board.status.debug(), "t=0.00s PC=0004A6 FPGA PFD card on CS3 vsyncs 1 DUART none");

    // Coin 7 pulses coin line 0.
    ASSERT_TRUE(h.board.inputs.coin);
    h.board.inputs.coin(7);
    EXPECT_EQ(d->board.io.coin_state, 0x1E);

    // A 320 x 240 picture of 16-bit pixels at 0x100000, a red square filled by a display list.
    cardWrite(h, 0xFD0008, 319 | 0xFFFu << 16); // width, no split
    cardWrite(h, 0xFD0014, 239u << 16);
    cardWrite(h, 0xFD0070, 0x80000000u | 10u << 16 | 239);
    cardWrite(h, 0xFD0074, 0x100000);
    cardWrite(h, 0xFD0000, 0x80080700); // bottom layer on
    cardWrite(h, 0xFF0420, 0x8000u);    // 16-bit drawing
    cardWrite(h, 0xFF0440, 0x100000);
    cardWrite(h, 0xFF0444, 320);
    cardWrite(h, 0xFF0480, 0x7C00);
    // The second and third words hold a corner at (10, 10) and a size of 20 x 20, so the square
    // covers columns and rows 10 to 29; the last word closes the list.
    const uint32_t list[] = {0x09410000, 10u | 10u << 16, 20u | 20u << 16, 0xFD000000};
    for (uint32_t i = 0; i < 4; ++i)
        cardWrite(h, 0x1000 + 4 * i, list[i]);
    // The list must be complete in memory before this point: its address and its length of four
    // words come first, and the last write starts it.
    cardWrite(h, 0xFC0040, 0x1000);
    cardWrite(h, 0xFC0044, 4);
    cardWrite(h, 0xFC0048, 1);
    // And one pixel written by the host: green at (0, 0).
    cardWrite(h, 0x100000, 0x03E0);
    // The picture has to be polled after the drawing, so that the frame fetched below contains it.
    h.pollDualVideo();
    int w = 0, ht = 0;
    uint32_t seq = 0;
    const uint32_t* px = h.dualVideoFrame(0, w, ht, seq);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(ht, 240);
    // The samples sit on the edges: row 9 is just outside and (29, 29) is the last pixel inside,
    // with (30, 30) just outside again. Five-bit red 0x7C00 comes out as full 8-bit red with
    // opaque alpha.
    EXPECT_EQ(px[15 * 320 + 15], 0xFFFF0000u);
    EXPECT_EQ(px[9 * 320 + 15], 0xFF000000u);
    EXPECT_EQ(px[29 * 320 + 29], 0xFFFF0000u);
    EXPECT_EQ(px[30 * 320 + 30], 0xFF000000u);
    EXPECT_EQ(px[0], 0xFF00FF00u);
    uint64_t sum = 0;
    for (int i = 0; i < w * ht; ++i)
        sum += px[i];
    // The whole picture is accounted for: 20 x 20 = 400 red pixels, one green and 76800 - 401 =
    // 76399 black. A stray pixel that the samples miss would change the sum, which needs 64 bits.
    EXPECT_EQ(sum, 400ull * 0xFFFF0000u + 0xFF00FF00ull + (76800ull - 401) * 0xFF000000u);
}

TEST(Pluto5Load, VariantPrecedenceAndTouches)
{
    struct Case {
        const char* env;
        const char* extra;
        const char* pfd;
        const char* want;
        bool dotVfd = true; // false: the descriptor picked the 16-segment tube
    };
    // The environment wins over the .pfd, the .pfd over the Variant line, and MAB is left when
    // there is none of them. A .pfd without xcra_off counts as absent. In the last row LEPS
    // replaces the descriptor, and its seg16 tube goes with it.
    const Case cases[] = {
        {"LEPS", "Variant PROJECT\r\n", R"({"xcra_off": 16})", "LEPS"},
        {nullptr, "Variant PROJECT\r\n", R"({"xcra_off": 16})", "PFD"},
        {nullptr, "Variant PROJECT\r\n", "", "PROJECT"},
        {nullptr, "Variant PROJECT\r\n", R"({"no": "descriptor here"})", "PROJECT"},
        {nullptr, "", "", "MAB"},
        {nullptr, "", R"({"xcra_off": 16, "vfd_tube": "seg16"})", "PFD", false},
        {"LEPS", "", R"({"xcra_off": 16, "vfd_tube": "seg16"})", "LEPS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        Pluto5Game game(c.extra, c.pfd);
        REQUIRE_GAME(game);
        testsupport::ScopedEnv env("PLUTO5_VARIANT", c.env);
        Machine m;
        MachineHost& h = *m.host;
        TPluto5* d = loadQuietly(h, game);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->board.io.var.name, c.want);
        EXPECT_EQ(h.hasPluto5Vfd(), c.dotVfd);
        h.runSlice(16000);
        // A touch reaches the touch screen as a report when the variant fits the DUART.
        ASSERT_TRUE(h.board.inputs.touch);
        // The top bit marks the press; the same coordinates without it, written to analogWord
        // below, are the release.
        h.board.inputs.touch(0x80000000u | 0x4000u << 16 | 0x8000u);
        EXPECT_EQ(d->board.touchScreen.reports, std::string(c.want) == "PROJECT" ? 1u : 0u);
        // The host's touch word: a release reaches the touch screen at the next slice.
        const bool touchScreen = std::string(c.want) == "PROJECT";
        EXPECT_EQ(h.analogInput, touchScreen);
        h.analogWord = 0x4000u << 16 | 0x8000u;
        h.runSlice(16000);
        // One report for the press and one for the release make two; variants other than PROJECT
        // here stay at none.
        EXPECT_EQ(d->board.touchScreen.reports, touchScreen ? 2u : 0u);
        EXPECT_FALSE(d->board.touchScreen.touching);
    }
}

TEST(Pluto5Load, TheMachinesKeySettingBytesCloseTheKeySwitches)
{
    Pluto5Game game("Variant PROJECT\r\n", "");
    REQUIRE_GAME(game);
    testsupport::ScopedEnv env("PLUTO5_VARIANT", nullptr);
    Machine m;
    MachineHost& h = *m.host;
    TPluto5* d = loadQuietly(h, game);
    ASSERT_NE(d, nullptr);
    // Key entry 0 (switch 84: column 2, row 4) follows bit 0 of key byte K5 (globals entry 14),
    // entry 4 (switch 79: column 1, row 7) bit 0 of K4 (entry 13); the column reads low while its
    // switch is closed. Entry 12 is K3, which closes none of them.
    struct Case {
        int entry;
        uint8_t strobe, closed;
    };
    // The strobe has the row's bit set and the answer has the column's bit cleared: row 4 is 0x10
    // and column 2 reads 0xFB, row 7 is 0x80 and column 1 reads 0xFD. Entry 12 is tried on both
    // rows and must leave 0xFF.
    for (const Case c :
         {Case{14, 0x10, 0xFB}, Case{13, 0x80, 0xFD}, Case{12, 0x10, 0xFF}, Case{12, 0x80, 0xFF}}) {
        SCOPED_TRACE(c.entry);
        d->board.io.write(0x09, c.strobe);
        EXPECT_EQ(d->board.io.read(0x05), 0xFF) << "key off";
        h.globals.byteEntry(c.entry) = 0x01;
        EXPECT_EQ(d->board.io.read(0x05), c.closed) << "key on";
        // The byte is cleared again so that the next case starts with its key off.
        h.globals.byteEntry(c.entry) = 0;
    }
}

TEST(Pluto5Load, TheBatteryClockRunsOnMachineTimeFromTheMachinesClockSetting)
{
    Pluto5Game game("", R"({"xcra_off": 16, "rtc": 1})");
    REQUIRE_GAME(game);
    testsupport::ScopedEnv env("PLUTO5_VARIANT", nullptr);
    // Set for both cases, so the first one also shows that the machine's own setting wins over the
    // variable; -1 in the second means no setting.
    testsupport::ScopedEnv fixed("TAMB_CLOCK", "1000");
    struct Case {
        const char* name;
        int64_t setting;
        int64_t start;
    };
    for (const Case& c :
         {Case{"the machine's setting", 86400 * 365, 86400 * 365}, Case{"TAMB_CLOCK", -1, 1000}}) {
        SCOPED_TRACE(c.name);
        Machine m;
        MachineHost& h = *m.host;
        // Given before the load, so that the clock starts from it.
        h.setClockOverride(c.setting);
        TPluto5* d = loadQuietly(h, game);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->board.rtc.timeSource);
        EXPECT_EQ(d->board.rtc.timeSource(), c.start);
        // 20 x 1600000 cycles are 32000000, two seconds at 16 MHz. The clock moves with emulated
        // cycles and not with the time the test takes.
        for (int i = 0; i < 20; ++i)
            h.runSlice(1600000);
        EXPECT_EQ(d->board.rtc.timeSource(), c.start + 2) << "two machine seconds";
        // The offset is added when the time is read: -2 cancels the two seconds at once, without
        // another slice.
        h.rtcOffset = -2; // a resumed machine's clock keeps to the PC's
        EXPECT_EQ(d->board.rtc.timeSource(), c.start);
    }
}
