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

    // A press at the top right: "*", "7", "7" into the second DUART's channel B, once per press.
    Z20Duart68681& u = d->board.duart2;
    u.s.rxEnabled[1] = 1;
    ASSERT_TRUE(h.board.inputs.touch);
    const int32_t wr = u.s.queueWr[1];
    h.board.inputs.touch(0x80000000u | 0xFFFF);
    h.board.inputs.touch(0x80000000u | 0xFFFF);
    EXPECT_EQ(d->touches, 1u) << "only the press edge";
    const char* want = "*77";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(u.s.queue[static_cast<size_t>(Z20Duart68681::kQueue + (wr + i) % Z20Duart68681::kQueue)],
                  static_cast<uint8_t>(want[i]));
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
