// A firmware of our own in the shape of a fruit-machine main loop (a PIT tick interrupt, the PIT wait
// loop the MPU6 board finds, UART traffic, a STOP and an SSI fed from its interrupt) ends in the same
// state whichever of the time savers run.
#include "cpu/tests/mcf5372_board.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using cf5372test::Board5372;

namespace {

struct FirmwareRun {
    std::vector<uint32_t> regs;
    std::vector<uint8_t> sram;
    std::vector<std::pair<uint32_t, uint64_t>> interrupts; // handler, bus tick
    std::vector<std::pair<uint8_t, uint64_t>> uartBytes;
    std::vector<std::tuple<int16_t, int16_t, bool, uint64_t>> frames;
    uint64_t coreClock = 0, busClock = 0;
    uint64_t skips = 0;
    std::string diagnostics;
};

FirmwareRun runFirmware5372(bool fastWait, bool idleSkip, bool check)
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
    for (int i = 0; i < 5000000 && b.pc() != done; ++i) {
        b.execute();
        if (b.pc() == pitIsr || b.pc() == ssiIsr)
            r.interrupts.emplace_back(b.pc(), b.busClock);
    }
    r.diagnostics = testing::internal::GetCapturedStderr();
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
