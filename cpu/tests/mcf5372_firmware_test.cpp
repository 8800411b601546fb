// A firmware of our own in the shape of a fruit-machine main loop (a PIT tick interrupt, the PIT wait
// loop the MPU6 board finds, UART traffic, a STOP and an SSI fed from its interrupt) ends in the same
// state whichever of the time savers run.
#include "cpu/tests/mcf5372_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>

using cf5372test::Board5372;

namespace {

enum class Runner5372 { Execute, Blocks, LazyOnly };

struct FirmwareRun {
    std::vector<uint32_t> regs;
    std::vector<std::pair<uint32_t, uint64_t>> taken; // vector, bus tick
    std::vector<uint8_t> sram;
    std::vector<std::pair<uint32_t, uint64_t>> interrupts; // handler, bus tick
    std::vector<std::pair<uint8_t, uint64_t>> uartBytes;
    std::vector<std::tuple<int16_t, int16_t, bool, uint64_t>> frames;
    uint64_t coreClock = 0, busClock = 0;
    uint64_t skips = 0;
    std::string diagnostics;
};

// Plain execute runs to the firmware's end; the batch runners run as many bus ticks as `busTarget`.
FirmwareRun runFirmware5372(bool fastWait, bool idleSkip, bool check, Runner5372 runner = Runner5372::Execute,
                            uint64_t busTarget = 0, std::array<uint64_t, 3>* keep = nullptr)
{
    Board5372 b;
    std::ifstream in(std::string(M68K_TEST_PROGRAMS) + "/mcf5372_firmware.bin", std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GT(image.size(), 0x400u);
    uint32_t head = 0, done = 0;
    for (size_t i = 0; i < image.size(); ++i)
        b.put8(static_cast<uint32_t>(i), static_cast<uint8_t>(image[i]));
    for (uint32_t a = 0x400; a + 1 < image.size(); a += 2) {
        if (b.get16(a) == 0x6ED8)
            head = a - 38;
        if (b.get16(a) == 0x60FE && !done)
            done = a;
    }
    EXPECT_NE(head, 0u);
    b.reset();
    b.fastWait.head = head;
    b.fastWait.pitAddr = 0xFC084004;
    b.noFastWait = !fastWait;
    b.noIdleSkip = !idleSkip;
    b.fastWaitCheck = check;
    FirmwareRun r;
    b.uartByteSink = [&](int, uint8_t v) { r.uartBytes.emplace_back(v, b.busClock); };
    b.ssiFrameSink = [&](int16_t l, int16_t rr, bool f, uint64_t t) { r.frames.emplace_back(l, rr, f, t); };
    const uint32_t pitIsr = b.get32(0x2AC), ssiIsr = b.get32(0x2C4);
    testing::internal::CaptureStderr();
    if (runner == Runner5372::Execute) {
        for (int i = 0; i < 5000000 && b.pc() != done; ++i) {
            b.execute();
            if (b.pc() == pitIsr || b.pc() == ssiIsr)
                r.interrupts.emplace_back(b.pc(), b.busClock);
        }
    } else {
        b.hostPages = true;
        b.noBlocks = runner == Runner5372::LazyOnly;
        for (int i = 0; i < 100000 && b.busClock < busTarget; ++i)
            b.runBatchTicks(static_cast<uint32_t>(std::min<uint64_t>(busTarget - b.busClock, 20000)));
        // An instruction of too few cycles to finish a bus tick may still be left before the end.
        for (int i = 0; i < 4 && b.pc() != done; ++i)
            b.execute();
    }
    r.diagnostics = testing::internal::GetCapturedStderr();
    r.taken = b.taken;
    if (keep)
        *keep = {b.made, b.runs, b.ops};
    EXPECT_EQ(b.pc(), done);
    for (int i = 0; i < 8; ++i) {
        r.regs.push_back(b.d(i));
        r.regs.push_back(b.a(i));
    }
    r.regs.push_back(b.statusRegister());
    r.sram.assign(b.sram5372.begin(), b.sram5372.end());
    r.coreClock = b.coreClock;
    r.busClock = b.busClock;
    r.skips = b.fastWait.runs;
    return r;
}

} // namespace

TEST(Mcf5372Firmware, TimeSaversLeaveTheSameMachine)
{
    const FirmwareRun plain = runFirmware5372(false, false, false);
    ASSERT_EQ(plain.regs[10], 40u) << "forty rounds";
    EXPECT_GT(plain.interrupts.size(), 40u);
    EXPECT_GE(plain.uartBytes.size(), 20u); // rounds shorter than a byte drop some
    EXPECT_GT(plain.frames.size(), 100u);
    EXPECT_EQ(plain.skips, 0u);
    struct Case {
        const char* name;
        bool fastWait, idleSkip, check;
    };
    const Case cases[] = {
        {"fast-forward and idle skip", true, true, false},
        {"fast-forward only", true, false, false},
        {"idle skip only", false, true, false},
        {"self-check", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FirmwareRun r = runFirmware5372(c.fastWait, c.idleSkip, c.check);
        EXPECT_EQ(r.regs, plain.regs);
        EXPECT_EQ(r.sram, plain.sram);
        EXPECT_EQ(r.interrupts, plain.interrupts);
        EXPECT_EQ(r.uartBytes, plain.uartBytes);
        EXPECT_EQ(r.frames, plain.frames);
        EXPECT_EQ(r.coreClock, plain.coreClock);
        EXPECT_EQ(r.busClock, plain.busClock);
        EXPECT_EQ(r.diagnostics, "");
        EXPECT_EQ(r.skips > 0, c.fastWait && !c.check);
    }
}

// The batch runner, with and without recorded traces, ends where plain stepping ends after as many bus
// ticks: the same registers, SRAM, interrupt times, UART bytes and SSI frames.
TEST(Mcf5372Firmware, BlockRunnerLeavesTheSameMachine)
{
    const FirmwareRun plain = runFirmware5372(true, true, false);
    ASSERT_EQ(plain.regs[10], 40u);
    ASSERT_GT(plain.taken.size(), 40u);
    struct Case {
        const char* name;
        Runner5372 runner;
        bool fastWait, idleSkip, check;
    };
    const Case cases[] = {
        {"traces, both savers", Runner5372::Blocks, true, true, false},
        {"traces, no savers", Runner5372::Blocks, false, false, false},
        {"traces, self-check", Runner5372::Blocks, true, true, true},
        {"lazy clock only", Runner5372::LazyOnly, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<uint64_t, 3> counts{}; // made, runs, ops
        const FirmwareRun r =
            runFirmware5372(c.fastWait, c.idleSkip, c.check, c.runner, plain.busClock, &counts);
        EXPECT_EQ(r.regs, plain.regs);
        EXPECT_EQ(r.sram, plain.sram);
        EXPECT_EQ(r.taken, plain.taken);
        EXPECT_EQ(r.uartBytes, plain.uartBytes);
        EXPECT_EQ(r.frames, plain.frames);
        EXPECT_EQ(r.coreClock, plain.coreClock);
        EXPECT_EQ(r.busClock, plain.busClock);
        EXPECT_EQ(r.diagnostics, "");
        if (c.runner == Runner5372::Blocks) {
            EXPECT_GT(counts[0], 0u);
            EXPECT_GT(counts[1], 0u);
            EXPECT_GT(counts[2], counts[1]);
        } else {
            EXPECT_EQ(counts[1], 0u);
        }
    }
}
