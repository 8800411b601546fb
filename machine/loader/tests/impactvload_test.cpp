// An IMPACT video game through loadGame and the machine's calling interface: our own 68000
// program loads a GSP program into the GSP's RAM through the host port and releases it, the
// machine's picture then shows the GSP's drawing through the Bt477, and a touch on the screen
// reaches the second DUART as its three bytes.
#include "machine/loader/tests/impactvgame.h"
#include "machine/loader/tests/loaderfixture.h"

#include "drivers/timpactv.h"

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

#ifdef LOADER_IMPACTV_PROGRAMS
constexpr const char* kPrograms = LOADER_IMPACTV_PROGRAMS;
#else
constexpr const char* kPrograms = "";
#endif

} // namespace

TEST(ImpactVideoLoad, TheGspDrawsAndATouchIsSent)
{
    impactvgame::ImpactVideoGame g(kPrograms);
    ASSERT_TRUE(g.ready) << "the IMPACT video test program was not assembled";
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, g.gam());
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    auto* d = dynamic_cast<TIMPACTV*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(h.clockRate(), 10000000);
    EXPECT_NE(err.find("  IMPACT VIDEO: program 4 file(s), VIDROM 2 file(s) (graphics, then questions)\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(d->gfx[0], 0x2211);

    int w = 0, hgt = 0;
    const uint32_t* px = h.videoFrame(w, hgt);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(hgt, 300);
    EXPECT_EQ(px[0] & 0x00FFFFFF, 0u) << "black before the GSP runs";

    for (int i = 0; i < 16; ++i)
        h.runSlice(100000);
    EXPECT_GT(d->board.ram[0x13] | d->board.ram[0x12], 0) << "the 68000 program reached its loop";
    px = h.videoFrame(w, hgt);
    ASSERT_EQ(w, 400);
    ASSERT_EQ(hgt, 300);
    EXPECT_EQ(px[0], 0xFFFC0000u) << "pen 1 over the screen";
    EXPECT_EQ(px[35 * 400 + 50], 0xFF008000u) << "pen 2 in the rectangle";
    EXPECT_EQ(px[299 * 400 + 399], 0xFFFC0000u);

    ASSERT_TRUE(h.board.status.debug);
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("t=0.16s PC=", 0), 0u) << line;
    EXPECT_NE(line.find("| tms pc=FF8"), std::string::npos) << line;
    EXPECT_NE(line.find(" halt=0 irq=0 dpyctl=E010 vcount="), std::string::npos) << line;
    EXPECT_NE(line.find("| touches=0"), std::string::npos) << line;
    ASSERT_TRUE(h.board.status.line);
    EXPECT_NE(h.board.status.line().find("PC"), std::string::npos);

    // Touches as the front gives them: the host's analog input, handed over at the next slice.
    // Each press sends "*", then the row from the top and the column from the left, into the
    // second DUART's channel B, whose receiver our program turned on; a drag and a release send
    // nothing, and neither does a word that did not change.
    ASSERT_TRUE(h.acceptsAnalogInput());
    Z20Duart68681& u = d->board.duart2;
    EXPECT_EQ(u.s.rxEnabled[1], 1) << "the program turned the receiver on";
    struct Case {
        const char* name;
        int index;
        double x, y;
        uint32_t touches;
        const char* sent; // null when nothing is sent
    };
    const Case cases[] = {
        {"press at the top right", 1, 1.0, 0.0, 1, "*77"},   {"held there", 1, 1.0, 0.0, 1, nullptr},
        {"dragged to the middle", 1, 0.5, 0.5, 1, nullptr},  {"released", 0, 0.5, 0.5, 1, nullptr},
        {"press at the bottom left", 1, 0.0, 1.0, 2, "*00"}, {"released there", 0, 0.0, 1.0, 2, nullptr},
        {"press in the middle", 1, 0.5, 0.5, 3, "*34"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t wr = u.s.queueWr[1];
        h.setAnalogInput(c.index, c.x, c.y);
        EXPECT_EQ(d->touches, c.touches - (c.sent ? 1 : 0)) << "nothing before the slice";
        h.runSlice(100000); // 10 ms: a message is through before the next press
        EXPECT_EQ(d->touches, c.touches);
        if (!c.sent) {
            EXPECT_EQ(u.s.queueWr[1], wr);
            continue;
        }
        ASSERT_EQ(u.s.queueWr[1], (wr + 3) % Z20Duart68681::kQueue);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(
                u.s.queue[static_cast<size_t>(Z20Duart68681::kQueue + (wr + i) % Z20Duart68681::kQueue)],
                static_cast<uint8_t>(c.sent[i]));
    }
    EXPECT_NE(h.board.status.debug().find("| touches=3"), std::string::npos) << h.board.status.debug();
}

TEST(ImpactVideoLoad, MissingVideoRomIsTold)
{
    impactvgame::ImpactVideoGame g(kPrograms);
    ASSERT_TRUE(g.ready) << "the IMPACT video test program was not assembled";
    std::remove(g.dir.file("gfx.hi").c_str());
    Machine m;
    MachineHost& h = *m.host;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, g.gam());
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << h.lastLoadError();
    EXPECT_NE(err.find("VIDROM 2 file(s) (graphics, then questions) - a file did not load\n"),
              std::string::npos)
        << err;
    auto* d = dynamic_cast<TIMPACTV*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->gfx[0], 0xFF11) << "the missing high bytes stay 0xFF";
}
