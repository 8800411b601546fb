// SCORPION5 and ADDER5 games made in the test (the board's own ColdFire program as an odd/even
// ROM pair, a layout with the board's header tags) loaded through loadGame and run through the
// machine's calling interface.
#include "machine/loader/tests/loaderfixture.h"

#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tools.h"
#include "drivers/tscorpion5.h"
#include "layout/rectags.h"
#include "machine/loader/branches.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <tuple>
#include <vector>

using namespace loadertest;

namespace sc5load {

// Writes a complete game folder in its constructor: the program split over two ROM files, a layout
// carrying the given tags, and five.gam naming them. The directory is a member, so the object must
// outlive the machine's use of the files.
struct Scorpion5Game {
    testsupport::TempDir dir;
    // Becomes true only after the last file is written; it stays false when the program is missing
    // or its directory was not configured. Tests check it through REQUIRE_SC5_GAME before loading.
    bool ready = false;
    // Length of the program before the split, which the board's ROM size must equal once both
    // halves are joined again.
    uint32_t programBytes = 0;
    Scorpion5Game(const std::string& system, const std::vector<std::pair<int, int>>& tags)
    {
#ifdef LOADER_M68K_PROGRAMS
        const std::string prog = readBytes(std::string(LOADER_M68K_PROGRAMS) + "/scorpion5prog.bin");
        if (prog.empty())
            return;
        programBytes = static_cast<uint32_t>(prog.size());
        std::string odd, even;
        // Bytes at odd offsets go to the first ROM file and those at even offsets to the second:
        // 00 01 02 03 becomes 01 03 in s5.p0 and 00 02 in s5.p1. The ROM lines below keep that
        // order, odd half first.
        for (size_t i = 0; i < prog.size(); ++i)
            (i & 1 ? odd : even).push_back(prog[i]);
        writeBytes(dir.file("s5.p0"), odd);
        writeBytes(dir.file("s5.p1"), even);
        writeLayout(dir.path(), "five.kpw", tags, {});
        writeBytes(dir.file("five.gam"),
                   "System " + system + "\r\nGame Five\r\nROM s5.p0\r\nROM s5.p1\r\nLayout five.kpw\r\n");
        ready = true;
#else
        (void)system;
        (void)tags;
#endif
    }
    std::string gam()
    {
        return dir.file("five.gam");
    }
};

// A macro rather than a function because FAIL and GTEST_SKIP return from the function they stand
// in, which has to be the test itself. Under CI a missing program is a failure, so the tests
// cannot drop out unnoticed; elsewhere they are skipped. The do/while wrapper makes it a single
// statement.
#define REQUIRE_SC5_GAME(g)                                                                                  \
    do {                                                                                                     \
        if (!(g).ready) {                                                                                    \
            if (testsupport::underCi())                                                                      \
                FAIL() << "scorpion5prog.bin was not built";                                                 \
            GTEST_SKIP() << "scorpion5prog.bin was not built";                                               \
        }                                                                                                    \
    } while (false)

} // namespace sc5load

using namespace sc5load;

// Runs one game through load, execution, drawing, saving, coins and the clock, for both systems
// and once more in single steps. The steps share one machine and build on each other: the exact
// status lines hold only after precisely the slices run before them, and the first save must come
// before the EEPROM is written.
TEST(Scorpion5Load, GameLoadsRunsDrawsAndKeepsItsFiles)
{
    struct Case {
        const char* system;
        bool adder5;
        bool singleSteps; // TAMB_SC5_NOQUIET: no quiet windows, the same machine
    };
    for (const Case& c :
         {Case{"SCORPION5", false, false}, Case{"ADDER5", true, false}, Case{"ADDER5", true, true}}) {
        SCOPED_TRACE(std::string(c.system) + (c.singleSteps ? ", single steps" : ""));
        // Set before the machine is made and kept until the end of this pass of the loop, so it
        // covers both the load and the run.
        testsupport::ScopedEnv noQuiet("TAMB_SC5_NOQUIET", c.singleSteps ? "1" : nullptr);
        Scorpion5Game game(c.system, {{56, 1}, {95, 3}});
        REQUIRE_SC5_GAME(game);
        Machine m;
        MachineHost& h = *m.host;
        testing::internal::CaptureStderr();
        const bool ok = loadGame(h, game.gam());
        const std::string out = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << h.lastLoadError();
        auto* d = dynamic_cast<TSCORPION5_20*>(h.driver());
        ASSERT_NE(d, nullptr) << c.system;
        EXPECT_EQ(d->adder5, c.adder5);
        // The tags given above appear here: 56 as LEDS 1 and 95 as DES 3.
        EXPECT_NE(out.find("  Scorpion 5: LEDS 1, alpha type 0, DES 3, YGV 600x800 / 600x800\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(h.clockRate(), 40000000);
        EXPECT_EQ(h.board.persistence.nvram, d->board.ram.data());
        EXPECT_EQ(h.board.persistence.nvramLength, 65536);
        EXPECT_EQ(d->board.romSize, game.programBytes);
        // Offset 0x400 is even, so this byte was at 0x200 in s5.p1; it is right only if the halves
        // are interleaved in the proper order.
        EXPECT_EQ(d->board.rom[0x400], 0x20) << "move.l #imm,%d0 from the even file";

        // Fifty slices of 10,000 cycles make 500,000, which at 40 MHz is 0.0125 s and shows as
        // t=0.01s in the status line below.
        for (int i = 0; i < 50; ++i)
            h.runSlice(10000);
        EXPECT_GT(d->runCycles, 499999u);
        EXPECT_EQ(d->board.lamps.lamp[0].state, 1);
        EXPECT_EQ(d->board.lamps.lamp[1].state, 0);
        EXPECT_EQ(d->board.busErrors, 1u);
        // Only this counter may differ between the modes; the registers, status line and picture
        // below are compared with the same values in every case.
        if (c.singleSteps)
            EXPECT_EQ(d->board.quietSteps, 0u);
        else
            EXPECT_GT(d->board.quietSteps, 0u);
        // The register line and the board's status line, as the program leaves them.
        EXPECT_EQ(h.statusLine(),
                  "PC=00052E  D0=00000020 D1=FFFF0000 D2=FFFFFFFF D3=00000004 D4=00000000 D5=00000000 "
                  "D6=00000000 D7=00000000\nA0=0000057E A1=02030000 A2=03000000 A3=02020000 A4=02010000 "
                  "A5=01000000 A6=00000000 A7=02008000  ----- S- I0 L0");
        EXPECT_EQ(h.board.status.debug(),
                  "t=0.01s PC=0000052E | busErr=1 (last R16 cs1 01000000 pc 00000528) unmapped=0 stop=0 | "
                  "strobe=12 imr=3FEE | ygv en 1/0 frames=2 | led chg=6 alpha chg=2 | ymz plays=0");
        // The portrait frame of the red block: VRAM rows 0-3 become frame columns 0-3 of the
        // bottom rows.
        int screen = -1, w = 0, hgt = 0;
        const uint32_t* px = nullptr;
        ASSERT_TRUE(h.board.displays.dualVideo(screen, px, w, hgt));
        EXPECT_EQ(screen, 0);
        ASSERT_EQ(w, 600);
        ASSERT_EQ(hgt, 800);
        // Pixels are indexed as row * 600 + column, and row 799 is the bottom one. Row 797, column
        // 3 is still inside the block, while row 796 is already black.
        EXPECT_EQ(px[799 * 600 + 0], 0xFFF80000u);
        EXPECT_EQ(px[797 * 600 + 3], 0xFFF80000u);
        EXPECT_EQ(px[796 * 600 + 0], 0xFF000000u);
        // Asked again with nothing new: the same frame.
        ASSERT_TRUE(h.board.displays.dualVideo(screen, px, w, hgt));
        EXPECT_EQ(px[799 * 600], 0xFFF80000u);

        // The EEPROM file is written beside the RAM file once the EEPROM was written, and read back.
        ASSERT_TRUE(h.board.persistence.saveCompanions);
        h.board.persistence.saveCompanions(game.dir.file("five"));
        // Nothing has written the EEPROM yet, so this first save must leave no content behind.
        EXPECT_TRUE(readBytes(game.dir.file("five.eep")).empty());
        d->board.i2c.rtcStatus = 2;
        // The first argument stays 0xAE while the second counts up with each byte sent: 0 and 9
        // choose the memory cell, then 0x66 is stored in it. That is eep[9] in the saved file.
        d->board.mbusWriteData(0xAE, 0xAE, 0);
        d->board.mbusWriteData(0xAE, 0xAF, 9);
        d->board.mbusWriteData(0xAE, 0xB0, 0x66);
        h.board.persistence.saveCompanions(game.dir.file("five"));
        const std::string eep = readBytes(game.dir.file("five.eep"));
        // The file holds the whole memory, although only one byte was written.
        ASSERT_EQ(eep.size(), 512u);
        EXPECT_EQ(eep[9], '\x66');
        // A coin from the host: 50 is the acceptor's coin 2 once it takes coins; a second one
        // within 400,000 cycles is not taken.
        d->board.coin->r.inhibitMask = 0xFFFF;
        ASSERT_TRUE(h.board.inputs.coinInsert);
        EXPECT_TRUE(h.board.inputs.coinInsert(9));
        EXPECT_EQ(d->board.coin->r.evPending[1], 2);
        // No slice has run since the first coin, so no cycles have passed and the 400,000 cycle
        // gap cannot be over.
        EXPECT_FALSE(h.board.inputs.coinInsert(9));
        // The clock runs on machine time: a machine second later its seconds register moved by one.
        auto rtcSeconds = [d] {
            SCORPION5_20& b = d->board;
            b.mbusWriteData(0xDE, 0xDE, 0x00);
            b.mbusWriteData(0xDE, 0xDF, 0x30);
            uint8_t bcd = 0;
            b.mbusReadData(0xDE, 0xE0, bcd);
            // The register is BCD, tens in the high four bits: 0x47 gives 4 * 10 + 7 = 47.
            return (bcd >> 4) * 10 + (bcd & 15);
        };
        const uint64_t c0 = d->runCycles;
        const int s0 = rtcSeconds();
        // Stops when the count of whole machine seconds goes up, not after a full second's worth
        // of cycles. From about 500,000 cycles that takes some 99 slices of 400,000, and it passes
        // the boundary by little more than a slice, so the register moves by exactly one.
        while (d->runCycles / TSCORPION5_20::kClock == c0 / TSCORPION5_20::kClock)
            h.runSlice(TSCORPION5_20::kClock / 100);
        // The remainder covers a start at 59, after which the register reads 0.
        EXPECT_EQ(rtcSeconds(), (s0 + 1) % 60);
    }
}

// The board's lamps that light reel-window components, and the door key on the door byte.
TEST(Scorpion5Load, LampRoutesAndTheDoorKey)
{
    Scorpion5Game game("SCORPION5", {});
    REQUIRE_SC5_GAME(game);
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGame(h, game.gam())) << h.lastLoadError();
    testing::internal::GetCapturedStderr();
    struct Route {
        int lamp;
        bool routed;
        int component, element;
    };
    // 0x1F and 0x50 lie outside the routed lamps, and 0x26 shows that numbers between routed ones
    // can be unrouted too.
    for (const Route& c : {Route{0x34, true, 3, 1}, Route{0x20, true, 0, 0}, Route{0x45, true, 5, 2},
                           Route{0x26, false, 0, 0}, Route{0x1F, false, 0, 0}, Route{0x50, false, 0, 0}}) {
        SCOPED_TRACE(c.lamp);
        // Starting at -1 proves that the route for lamp 0x20 really writes its zeros.
        int component = -1, element = -1;
        ASSERT_TRUE(h.board.displays.lampRoute);
        EXPECT_EQ(h.board.displays.lampRoute(c.lamp, component, element), c.routed);
        if (c.routed) {
            EXPECT_EQ(component, c.component);
            EXPECT_EQ(element, c.element);
        }
    }
    auto* d = dynamic_cast<TSCORPION5_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    // The program's "HI" reaches the machine's first dot display; the second shows nothing new.
    h.runSlice(100000);
    int32_t value = 0;
    std::array<uint8_t, 96> dots{};
    bool hasValue = false, hasDots = false, sawText = false;
    // Each call takes one pending row and the loop drains them all. The dots count only when
    // hasDots is set, and any lit dot in the two bytes is enough; the shape of the letters is not
    // checked.
    while (h.dotRow(0, value, dots.data(), hasValue, hasDots))
        if (hasDots && (dots[0] | dots[6]) != 0)
            sawText = true;
    EXPECT_TRUE(sawText);
    EXPECT_TRUE(h.dotRow(1, value, dots.data(), hasValue, hasDots)) << "the second display's reset frame";
    // The host's key latch points straight at the board's door byte, so cabinet keys change it
    // with no slice run in between.
    EXPECT_EQ(h.board.inputs.keyLatch, &d->board.door);
    // Bit 0 starts set because the key is active low; from 0 the key-down check would pass without
    // any change.
    d->board.door = 0x01;
    h.setCabinetKey(0, true);
    EXPECT_EQ(d->board.door & 1, 0) << "key down clears bit 0";
    h.setCabinetKey(0, false);
    EXPECT_EQ(d->board.door & 1, 1);
}

// ADDER5's screens are the layout's screens 0 and 1: their headers size the video chips, a later
// header of the same screen winning; a SCORPION5 game keeps its tag sizes.
TEST(Scorpion5Load, ScreenHeadersSizeTheVideoChipsOfAnAdder5)
{
    // Both systems get the same layout, so a difference in the sizes can only come from the system
    // name.
    for (const char* system : {"ADDER5", "SCORPION5"}) {
        SCOPED_TRACE(system);
        Scorpion5Game game(system, {});
        REQUIRE_SC5_GAME(game);
        tamb::Layout l;
        l.makeBlank(800, 600, 0x101010);
        // Tag 157 holds width and height for each of the two chips, 640x480 both times.
        l.setHeaderInts(157, {640, 480, 640, 480});
        // Screen 1 comes twice, so 400x300 must replace 320x200. Screen 3 belongs to neither chip
        // and changes nothing, and with no header for screen 0 the first chip keeps its tag size
        // even on ADDER5.
        for (const auto& [screen, width, height] :
             {std::tuple{1, 320, 200}, std::tuple{1, 400, 300}, std::tuple{3, 100, 100}}) {
            tamb::ScreenHeader s;
            s.number = screen;
            s.width = width;
            s.height = height;
            l.records.push_back(tamb::LayoutRecord::fromScreenHeader(s));
        }
        l.rebuild();
        const std::string tpl = game.dir.file("template.kpw");
        tamb::writeContainerTemplate(tpl, false);
        // Replaces the five.kpw that the game's constructor wrote, so it has to happen before
        // loadGame reads it.
        tamb::exportContainer(l.encode(), tpl, game.dir.file("five.kpw"));
        Machine m;
        testing::internal::CaptureStderr();
        const bool ok = loadGame(*m.host, game.gam());
        const std::string out = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << m.host->lastLoadError();
        // The string_view makes this a comparison of text; two plain char pointers would compare
        // addresses.
        const char* expected =
            std::string_view(system) == "ADDER5" ? "YGV 640x480 / 400x300\n" : "YGV 640x480 / 640x480\n";
        EXPECT_NE(out.find(expected), std::string::npos) << out;

        // The host's query of a chip's picture: its size, its pixels as last rendered.
        MachineHost& h = *m.host;
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(h.videoQuery(-1, nullptr, &width, &height));
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        EXPECT_TRUE(pixels.empty()) << "index -1 gives the size only";
        ASSERT_TRUE(h.videoQuery(1, &pixels, &width, &height));
        EXPECT_EQ(width, std::string_view(system) == "ADDER5" ? 400 : 640);
        // That is 400 * 300 = 120,000 pixels for ADDER5 and 640 * 480 = 307,200 for SCORPION5.
        EXPECT_EQ(pixels.size(), static_cast<size_t>(width) * static_cast<size_t>(height));
        EXPECT_FALSE(h.videoQuery(2, &pixels, &width, &height)) << "no third chip";
        auto* d = dynamic_cast<TSCORPION5_20*>(h.driver());
        ASSERT_NE(d, nullptr);
        // ygv1 is the chip queried as index 0. Its size is looked at on each query, so a change
        // after the load is enough to have the picture refused.
        d->board.ygv1.width = 1025;
        EXPECT_FALSE(h.videoQuery(0, &pixels, &width, &height)) << "wider than a surface may be";
    }
}
