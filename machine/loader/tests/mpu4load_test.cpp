#include "machine/loader/tests/loaderfixture.h"

#include "drivers/tmpu4.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace loadertest;

namespace {

// The MPU4 game of the tests: our own 6809 program, a layout made here, a RAM file.
TEST(Mpu4Load, SyntheticGameLoadsAndRuns)
{
    testsupport::TempDir dir;
    const std::string rom = readBytes(LOADER_MPU4_ROM);
    ASSERT_EQ(rom.size(), 16384u);
    writeBytes(dir.file("synth.p1"), rom);
    writeLayout(dir.path(), "synth.kpw", {{6, 1}, {7, 2}, {31, 40}}, {14});
    std::string ram(2048, '\0');
    ram[0x10] = 5;
    writeBytes(dir.file("synth.ram"), ram);
    writeBytes(dir.file("synth.gam"),
               "System MPU4\r\nGame Synth\r\nROM synth.p1\r\nLayout synth.kpw\r\nProtocol 2\r\n");

    Machine m;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(*m.host, dir.file("synth.gam"));
    const std::string out = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << m.host->lastLoadError();
    MachineHost& h = *m.host;
    auto* d = dynamic_cast<TMPU4_20*>(h.driver());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(h.clockRate(), 1720000);
    EXPECT_NE(out.find("  z20 MPU4 tags: Reel 1 Hopper 2"), std::string::npos) << out;
    EXPECT_NE(out.find("Protocol 2"), std::string::npos) << out;
    EXPECT_TRUE(h.missingFiles().empty());
    EXPECT_EQ(h.keySwitch[0], 40);
    EXPECT_TRUE(h.board.run.step);
    EXPECT_TRUE(h.board.reels.steps);
    EXPECT_TRUE(h.board.displays.lampRoute);
    EXPECT_TRUE(h.board.status.line);
    ASSERT_TRUE(h.board.reels.device);
    EXPECT_NE(h.board.reels.device(), nullptr);
    ASSERT_TRUE(h.board.status.debug);
    EXPECT_EQ(h.board.status.debug().rfind("t=", 0), 0u) << h.board.status.debug();
    ASSERT_TRUE(h.board.run.minHold);
    EXPECT_EQ(h.board.run.minHold(0), 90); // the board's 120 ms coin pulse less the bit's 30 ms lead
    ASSERT_NE(h.board.persistence.nvram, nullptr);
    EXPECT_EQ(h.board.persistence.nvramLength, 2048);
    EXPECT_EQ(h.board.persistence.nvram[0x10], 5); // from the RAM file, before the program ran
    EXPECT_EQ(h.ramPath, dir.file("synth.ram"));
    // A coin goes through the board's coin mech into switch byte 5.
    ASSERT_TRUE(h.board.inputs.coinInsert);
    EXPECT_TRUE(h.board.inputs.coinInsert(0));
    EXPECT_NE(h.matrix()[5], 0);
    h.runSlice(1720 * 300);
    EXPECT_EQ(h.matrix()[5], 0);
    EXPECT_EQ(h.reelSteps(0), 200); // the layout's reel reached the board's reel bank
    EXPECT_EQ(h.reelSteps(1), 0);
    h.runSlice(20000);
    EXPECT_EQ(h.board.persistence.nvram[0x10], 6); // the program counted its power-on
    EXPECT_NE(h.board.persistence.nvram[0x11], 0);

    // A second game replaces the first; the first game's settings go into its own file.
    h.setPersistent(true);
    writeBytes(dir.file("second.gam"), "System MPU4\r\nGame Second\r\nROM synth.p1\r\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGame(h, dir.file("second.gam"))) << h.lastLoadError();
    testing::internal::GetCapturedStderr();
    EXPECT_NE(h.driver(), nullptr);
    EXPECT_EQ(h.gameName(), "Second");
    EXPECT_NE(readBytes(dir.file("synth.gam")).find("Played 1\r\n"), std::string::npos);
    EXPECT_EQ(readBytes(dir.file("second.gam")), "System MPU4\r\nGame Second\r\nROM synth.p1\r\n");
    EXPECT_EQ(h.ramPath, dir.file("second.ram"));
    h.runSlice(20000);
    EXPECT_EQ(h.board.persistence.nvram[0x10], 1); // a fresh NVRAM: the first power-on
}

// A game naming its one ROM image a hundred thousand times opens the file a few times, not once
// per line; the image lands in memory as when it is named once. The opens are counted by the
// system's own file watch.
TEST(Mpu4Load, RepeatedRomLinesReadTheImageOnce)
{
    testsupport::TempDir dir;
    const std::string rom = readBytes(LOADER_MPU4_ROM);
    writeBytes(dir.file("synth.p1"), rom);
    std::string game = "System MPU4\r\nGame Synth\r\n";
    for (int i = 0; i < 100000; ++i)
        game += "ROM synth.p1\r\n";
    writeBytes(dir.file("synth.gam"), game);
    writeBytes(dir.file("once.gam"), "System MPU4\r\nGame Once\r\nROM synth.p1\r\n");

    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0) << std::strerror(errno);
    ASSERT_GE(inotify_add_watch(watch, dir.file("synth.p1").c_str(), IN_OPEN), 0) << std::strerror(errno);
    Machine m;
    testing::internal::CaptureStderr();
    const bool ok = loadGame(*m.host, dir.file("synth.gam"));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << m.host->lastLoadError();
    int opens = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            opens += (e->mask & IN_OPEN) != 0 || (e->mask & IN_Q_OVERFLOW) != 0 ? 1 : 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    close(watch);
    EXPECT_EQ(m.host->romList, std::vector<std::string>{dir.file("synth.p1")});
    EXPECT_GE(opens, 1);
    EXPECT_LE(opens, 4) << "the image is opened once per step of the load, not once per line";
    auto* d = dynamic_cast<TMPU4_20*>(m.host->driver());
    ASSERT_NE(d, nullptr);
    const std::vector<std::uint8_t> memory(d->board.memory.begin(), d->board.memory.end());

    Machine single;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadGame(*single.host, dir.file("once.gam"))) << single.host->lastLoadError();
    testing::internal::GetCapturedStderr();
    auto* s = dynamic_cast<TMPU4_20*>(single.host->driver());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(std::equal(memory.begin(), memory.end(), s->board.memory.begin(), s->board.memory.end()));
}

} // namespace
