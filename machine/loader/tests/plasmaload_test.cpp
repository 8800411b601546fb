// An MPU4 plasma game through loadGame and the machine's calling interface: the 6809 program's
// link bytes come back from the plasma board's 68000 program as 512-byte frames through the host's
// plasma fetch, reversed, 32 rows of 16; bad plasma ROM pairs are told and lose nothing.
#include "machine/loader/tests/loaderfixture.h"
#include "machine/loader/tests/plasmagame.h"

#include "drivers/tmpu4plasma.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace loadertest;

namespace {

#ifdef LOADER_PLASMA_PROGRAMS
// Loads the synthetic plasma game and checks both processors through the host alone: frames,
// peeked memory, status lines and the loader's messages. Each test builds a PlasmaGame, stops if
// its programs were not there, loads it with the messages caught and then runs slices. The 6809
// counts its sent link bytes at address 0x10, which shows that it is alive even when the plasma
// side cannot run.
constexpr const char* kPrograms = LOADER_PLASMA_PROGRAMS;
#else
// With no folder, PlasmaGame reads from "/plasmamain.bin"; if that gives no bytes, ready stays
// false and each test fails at its first check with a clear message.
constexpr const char* kPrograms = "";
#endif

bool plasmaLoadCaught(MachineHost& h, const std::string& gam, std::string* err)
{
    // googletest allows one stderr capture at a time, so the capture is closed before returning,
    // whether the load worked or not.
    testing::internal::CaptureStderr();
    const bool ok = loadGame(h, gam);
    *err = testing::internal::GetCapturedStderr();
    return ok;
}

} // namespace

TEST(PlasmaLoad, LinkBytesComeBackAsFrames)
{
    plasmagame::PlasmaGame g(kPrograms);
    ASSERT_TRUE(g.ready) << "the plasma test programs were not assembled";
    Machine m;
    MachineHost& h = *m.host;
    std::string err;
    ASSERT_TRUE(plasmaLoadCaught(h, g.gam(), &err)) << h.lastLoadError();
    auto* d = dynamic_cast<TMPU4PLASMA*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(h.clockRate(), 1720000);
    EXPECT_NE(err.find("  z20 MPU4 Plasma master tags: MPU4Type(40) 0 Reel 0"), std::string::npos) << err;
    EXPECT_NE(err.find("Protocol 2; plasma ROM files 2\n"), std::string::npos) << err;
    ASSERT_TRUE(h.board.status.line);
    EXPECT_EQ(h.board.status.line().rfind("PC=", 0), 0u);

    std::vector<std::array<uint8_t, 512>> frames;
    std::array<uint8_t, 512> f{};
    for (int slice = 0; slice < 50; ++slice) {
        // One slice is 17200 cycles or 10 ms, so the loop covers half a second.
        h.runSlice(1720000 / 100);
        bool fromHostQueue = false;
        // A slice may leave several frames waiting or none, so the queue is emptied until the host
        // reports no more.
        while (h.plasmaFrame(f.data(), fromHostQueue))
            frames.push_back(f);
    }
    EXPECT_EQ(h.peekByte(0x10), 3) << "the 6809 sent its three link bytes";
    // An assertion that stops the test: with fewer than three frames the index frames.size() - 3
    // below would wrap around.
    ASSERT_GE(frames.size(), 3u);
    const uint8_t seeds[3] = {0x10, 0x55, 0xA0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Only the last three frames are compared, so frames that came before the link bytes do no
        // harm.
        const auto& got = frames[frames.size() - 3 + static_cast<size_t>(i)];
        int wrong = 0;
        // The frame arrives reversed, so byte k of the pattern sits at 511 - k, and the pattern
        // wraps at 256. For seed 0xA0 the last byte is 0xA0 and the first is 0xA0 + 511, cut to
        // 0x9F.
        for (int k = 0; k < 512; ++k)
            wrong += got[static_cast<size_t>(511 - k)] != static_cast<uint8_t>(seeds[i] + k);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PlasmaLoad, MismatchedPairIsTold)
{
    // Eight bytes replace the odd half, the second SLAVEROM file, so the pair no longer has equal
    // lengths. The load must still succeed and name ROM 2.
    plasmagame::PlasmaGame g(kPrograms, false, std::string(8, '\x4E'));
    ASSERT_TRUE(g.ready) << "the plasma test programs were not assembled";
    Machine m;
    MachineHost& h = *m.host;
    std::string err;
    ASSERT_TRUE(plasmaLoadCaught(h, g.gam(), &err)) << h.lastLoadError();
    EXPECT_NE(err.find("  PLASMA: plasma ROM 2 holds 8 bytes, its pair"), std::string::npos) << err;
    // The 6809 keeps running beside a plasma program that cannot.
    h.runSlice(200000);
    EXPECT_EQ(h.peekByte(0x10), 3);
}

TEST(PlasmaLoad, StatusLinesOfBothBoards)
{
    plasmagame::PlasmaGame g(kPrograms);
    ASSERT_TRUE(g.ready) << "the plasma test programs were not assembled";
    Machine m;
    MachineHost& h = *m.host;
    std::string err;
    ASSERT_TRUE(plasmaLoadCaught(h, g.gam(), &err)) << h.lastLoadError();
    // 172000 cycles at 1720000 per second give the t=0.10s expected below.
    h.runSlice(172000);
    ASSERT_TRUE(h.board.status.line);
    EXPECT_EQ(h.board.status.line().rfind("PC=", 0), 0u) << h.board.status.line();
    EXPECT_NE(h.board.status.line().find("DP=00"), std::string::npos);
    ASSERT_TRUE(h.board.status.debug);
    const std::string line = h.board.status.debug();
    EXPECT_EQ(line.rfind("t=0.10s PC=", 0), 0u) << line;
    EXPECT_NE(line.find("| 68K PC="), std::string::npos) << line;
    EXPECT_NE(line.find("| B wr1=00 wr4=04 wr5=E8 wr11=10 wr14=03 tc=0000 shift=2"), std::string::npos)
        << line;
    EXPECT_NE(line.find("unmapped 6809"), std::string::npos) << line;
    // The sound chips close the line: the layout names no sound type, so the YM is not written.
    const std::string tail = " lvl=0 snd=0 ym 20-28 00 00 00 00 00 00 00 00 00 out 0";
    // Checked first because the subtraction in the next line is unsigned and would wrap on a line
    // shorter than the tail.
    ASSERT_GE(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    EXPECT_NE(line.find(" | ay r7="), std::string::npos) << line;
}
