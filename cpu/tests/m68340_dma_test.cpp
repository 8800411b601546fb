// The 68340's DMA channels: internal and external pacing, the fast path, the interrupt and the
// counts that cannot be moved.
#include "cpu/tests/m68340_board.h"

#include <gtest/gtest.h>

#include <random>

using namespace m68340test;

namespace {

using D = dma_module;
constexpr uint32_t kDmaWin = 0x00FFF000;

// CCR fields.
constexpr uint16_t kStart = 1, kSinc = 0x0800, kDinc = 0x0400, kIrqEnable = 0x4000;
// The source size goes to bits 8-9 and the destination size to bits 6-7, so two words give 0x200 |
// 0x80 = 0x280.
constexpr uint16_t size(uint16_t src, uint16_t dst)
{
    return static_cast<uint16_t>(src << 8 | dst << 6);
}
// A long is coded as 0, so a CCR without size bits moves longs. The value 3 is reserved and stops
// the channel.
constexpr uint16_t kByte = 1, kWord = 2, kLong = 0, kNone = 3;
constexpr uint16_t kExternal = 0x30;

// Window offset of a channel's register.
uint32_t dmaReg(int ch, uint32_t reg)
{
    // Channel 0 has the higher block, at 0x7A0, and channel 1 the lower one, at 0x780.
    return kDmaWin + (ch == 0 ? 0x7A0 : 0x780) + reg;
}

// The CCR is written last because its start bit sets the channel going, and the addresses and the
// count must be in place by then.
void program(Board340& b, int ch, uint32_t sar, uint32_t dar, uint32_t btc, uint16_t ccr)
{
    b.write32(dmaReg(ch, D::kSar), sar);
    b.write32(dmaReg(ch, D::kDar), dar);
    b.write32(dmaReg(ch, D::kBtc), btc);
    b.write16(dmaReg(ch, D::kCcr), ccr);
}

std::unique_ptr<Board340> dmaBoard()
{
    auto b = makeBoard340();
    loadMbar(*b, kDmaWin | 1);
    // The source bytes run from 0xA0 to 0xDF, so a byte that arrives shows where it came from.
    for (uint32_t i = 0; i < 64; ++i)
        b->put8(0x3000 + i, 0xA0 + i);
    b->logging = false;
    return b;
}

// The switches are shared by all tests. An object made before a change puts the old values back
// when the test ends, also when a failed assertion leaves it early.
struct DmaSwitches {
    M68340Switches saved = m68340Switches();
    ~DmaSwitches() { m68340SwitchesForTest() = saved; }
};

} // namespace

TEST(Mc68340Dma, InternalChannelCompletesInTheNextInstruction)
{
    auto b = dmaBoard();
    program(*b, 0, 0x3000, 0x4000, 16, kSinc | kDinc | size(kByte, kByte) | kStart);
    // The board hears of the start during the CCR write itself, while the data waits for the next
    // clock.
    EXPECT_EQ(b->started[0], 1);
    EXPECT_EQ(b->get32(0x4000), 0u) << "nothing moves before the instruction's clock";
    b->code({0x4E71});
    b->execute();
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(b->get8(0x4000 + i), 0xA0 + i);
    // The byte just past the count must be untouched.
    EXPECT_EQ(b->get8(0x4010), 0u);
    EXPECT_EQ(b->dma.reg32(0, D::kBtc), 0u);
    EXPECT_EQ(b->dma.reg8(0, D::kCsr), 0xC0) << "DONE and the interrupt bit";
    EXPECT_EQ(b->dma.reg16(0, D::kCcr) & 1, 0);
    EXPECT_EQ(b->stopped[0], 1);
}

// A free-running channel moves its burst at once and the rest of a longer count at the bus's
// pace, so a program that starts a huge count cannot hold the host inside one clock call.
TEST(Mc68340Dma, FreeRunningCountsPastTheBurstTakeBusTime)
{
    constexpr uint32_t burst = D::kFreeRunBurstUnits, unit = D::kFreeRunUnitCycles;
    struct Case {
        const char* name;
        uint32_t units;
        uint32_t cyclesToDone; // cycles of clock calls after the first until DONE
    };
    // The burst costs nothing and each unit after it costs kFreeRunUnitCycles: ten past the burst
    // needs 10 * unit more cycles.
    const Case cases[] = {
        {"one unit", 1, 0},
        {"the whole burst", burst, 0},
        {"one past the burst", burst + 1, unit},
        {"ten past the burst", burst + 10, 10 * unit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = dmaBoard();
        // Neither address moves, so a count of any length stays inside the test board's memory.
        program(*b, 0, 0x3000, 0x4000, c.units, size(kByte, kByte) | kStart);
        // A single cycle is enough to move the whole burst, or the whole count if that is smaller.
        b->dma.clock(1);
        EXPECT_EQ(b->dma.reg32(0, D::kBtc), c.units - std::min(c.units, burst));
        if (c.cyclesToDone > 0) {
            // Stopping one cycle short leaves exactly one unit, which pins the cost to the cycle.
            // The next clock(1) finishes it.
            b->dma.clock(c.cyclesToDone - 1);
            EXPECT_EQ(b->dma.reg32(0, D::kBtc), 1u);
            EXPECT_EQ(b->dma.reg8(0, D::kCsr) & 0x40, 0) << "not DONE before the last unit's time";
            b->dma.clock(1);
        }
        EXPECT_EQ(b->dma.reg32(0, D::kBtc), 0u);
        EXPECT_EQ(b->dma.reg8(0, D::kCsr), 0xC0);
        EXPECT_EQ(b->stopped[0], 1);
        EXPECT_EQ(b->dma.pacePhase[0], 0u) << "a finished transfer leaves nothing for the next";
        EXPECT_EQ(b->get8(0x4000), 0xA0);
    }

    // The largest count the register holds: a machine second's worth of calls moves what the
    // bus time allows and leaves the rest running.
    auto b = dmaBoard();
    program(*b, 1, 0x3000, 0x4000, 0xFFFFFFFFu, size(kByte, kByte) | kStart);
    for (int call = 0; call < 100000; ++call)
        b->dma.clock(160);
    const uint32_t moved = 0xFFFFFFFFu - b->dma.reg32(1, D::kBtc);
    // The first cycle releases the burst, so of the 16000000 cycles one fewer pays for single
    // units.
    EXPECT_EQ(moved, burst + (100000u * 160u - 1) / unit);
    EXPECT_EQ(b->dma.reg16(1, D::kCcr) & 1, 1) << "still running";
    EXPECT_EQ(b->dma.reg8(1, D::kCsr) & 0x40, 0);
    // Stopped by the program and started again, it has its burst again.
    b->write16(dmaReg(1, D::kCcr), size(kByte, kByte));
    EXPECT_EQ(b->stopped[1], 1);
    program(*b, 1, 0x3000, 0x4000, 2 * burst, size(kByte, kByte) | kStart);
    b->dma.clock(1);
    // Of twice the burst half is gone after one cycle, so the restarted channel got a full burst
    // and not a remainder.
    EXPECT_EQ(b->dma.reg32(1, D::kBtc), burst);
}

// With a cost set there is no free burst: 4 bytes at 8 cycles each take 32 cycles, and after 31
// the last one is still waiting.
TEST(Mc68340Dma, CostPacesInternalTransfers)
{
    // Has to exist before the next line changes the switch, or it would save the changed value.
    DmaSwitches keep;
    m68340SwitchesForTest().dmaCost = 8;
    auto b = dmaBoard();
    program(*b, 1, 0x3000, 0x4000, 4, kSinc | kDinc | size(kByte, kByte) | kStart);
    b->dma.clock(31);
    EXPECT_EQ(b->dma.reg32(1, D::kBtc), 1u);
    b->dma.clock(1);
    EXPECT_EQ(b->dma.reg32(1, D::kBtc), 0u);
    EXPECT_EQ(b->get32(0x4000), 0xA0A1A2A3u);
}

TEST(Mc68340Dma, ExternalChannelPacedByTheModule)
{
    auto b = dmaBoard();
    // A result of -1 means the board does not pace this channel, which leaves the timing to the
    // module.
    ASSERT_EQ(b->pendingResult[0], -1);
    program(*b, 0, 0x3000, 0x4000, 8, kSinc | kDinc | size(kWord, kWord) | kExternal | kStart);
    std::vector<uint64_t> at;
    uint32_t btc = 8;
    for (uint64_t c = 10; c <= 8000; c += 10) {
        // Steps of 10 cycles fix each move to within 10. Four words at 2000 cycles apiece give the
        // four times expected below.
        b->dma.clock(10);
        if (b->dma.reg32(0, D::kBtc) != btc) {
            btc = b->dma.reg32(0, D::kBtc);
            at.push_back(c);
        }
    }
    EXPECT_EQ(at, (std::vector<uint64_t>{2000, 4000, 6000, 8000}));
    EXPECT_EQ(b->get32(0x4004), 0xA4A5A6A7u);
}

TEST(Mc68340Dma, BoardPacedChannel)
{
    auto b = dmaBoard();
    b->period[0] = 300;
    program(*b, 0, 0x3000, 0x4000, 3, kSinc | kDinc | size(kByte, kByte) | kExternal | kStart);
    // The board's timer asks once every 300 cycles. The first byte goes at 300, and the 600 cycles
    // that follow hold the requests at 600 and 900 in a single call.
    b->dma.clock(299);
    EXPECT_EQ(b->dma.reg32(0, D::kBtc), 3u);
    b->dma.clock(1);
    EXPECT_EQ(b->dma.reg32(0, D::kBtc), 2u);
    b->dma.clock(600);
    EXPECT_EQ(b->dma.reg32(0, D::kBtc), 0u);
}

TEST(Mc68340Dma, DoneInterruptEndsWhenCleared)
{
    auto b = dmaBoard();
    b->setSr(0x2000);
    // Level 5 and vector 0x60.
    b->write16(dmaReg(0, D::kIntr), 0x0560);
    program(*b, 0, 0x3000, 0x4000, 2, kIrqEnable | kSinc | kDinc | size(kByte, kByte) | kStart);
    b->code({0x4E71});
    // The one NOP gives the channel time to move both bytes, set DONE and have its interrupt
    // taken.
    b->execute();
    EXPECT_EQ(b->pc(), handler340(0x60));
    // The handler clears DONE; the request is gone.
    b->write8(dmaReg(0, D::kCsr), 0x40);
    EXPECT_EQ(b->dma.reg8(0, D::kCsr), 0u);
    // Taking the interrupt raised the mask, which alone would hold back a second one. With the
    // mask at 0 again, only a request that is really gone lets the NOP finish.
    b->setSr(0x2000);
    b->setPc(kCode340);
    b->execute();
    EXPECT_EQ(b->pc(), kCode340 + 2);
}

TEST(Mc68340Dma, CsrAndCcrWrites)
{
    auto b = dmaBoard();
    // Set directly in the module, because a write through the window would clear bits and not set
    // them.
    b->dma.setReg8(1, D::kCsr, 0xC8);
    b->write8(dmaReg(1, D::kCsr), 0x08);
    EXPECT_EQ(b->dma.reg8(1, D::kCsr), 0xC0) << "write one to clear";
    b->write16(dmaReg(1, D::kCsr), 0x0055);
    EXPECT_EQ(b->dma.reg8(1, D::kCsr), 0x00)
        << "DONE cleared by the low byte's bit 6, and the interrupt bit with it";
    EXPECT_EQ(b->dma.reg8(1, D::kFcr), 0x55) << "FCR as written";
    // Only the CCR's first byte, or the word, starts a channel.
    b->write8(dmaReg(1, D::kCcr + 1), 0x01);
    EXPECT_EQ(b->started[1], 0);
    // This byte holds no start bit of its own. The one left in the low byte by the write before
    // now takes effect.
    b->write8(dmaReg(1, D::kCcr), 0x01);
    EXPECT_EQ(b->started[1], 1);
}

TEST(Mc68340Dma, RequestModeOneHaltsTheModuleClock)
{
    auto b = dmaBoard();
    program(*b, 1, 0x3000, 0x4000, 4, kSinc | kDinc | size(kByte, kByte) | 0x10 | kStart);
    program(*b, 0, 0x3000, 0x5000, 4, kSinc | kDinc | size(kByte, kByte) | kExternal | kStart);
    // The board now reports a request at every poll, so only the halt keeps channel 0 from moving
    // more than one byte in 50 cycles.
    b->pendingResult[0] = 1;
    b->dma.clock(50);
    EXPECT_EQ(b->dma.reg32(0, D::kBtc), 3u) << "channel 0 moved once, in the first cycle";
    EXPECT_EQ(b->dma.reg32(1, D::kBtc), 4u);
}

TEST(Mc68340Dma, CountsThatCannotBeMovedStop)
{
    struct Case {
        const char* name;
        uint32_t btc;
        uint16_t sizes;
        uint32_t btcAfter;
        uint32_t movedBytes;
    };
    // Five bytes of words move two words and leave 1, which is less than a unit. Three bytes
    // cannot fill a long, so nothing moves and the count stays at 3.
    const Case cases[] = {
        {"odd count of words", 5, size(kWord, kWord), 1, 4},
        {"count below a long", 3, size(kLong, kLong), 3, 0},
        {"reserved source size", 8, size(kNone, kByte), 8, 0},
        {"reserved destination size", 8, size(kByte, kNone), 8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = dmaBoard();
        program(*b, 0, 0x3000, 0x4000, c.btc, kSinc | kDinc | c.sizes | kStart);
        b->dma.clock(10);
        EXPECT_EQ(b->dma.reg32(0, D::kBtc), c.btcAfter);
        EXPECT_EQ(b->dma.reg16(0, D::kCcr) & 1, 0) << "stopped";
        // The mask 0x48 picks DONE (0x40) and the configuration error (0x08).
        EXPECT_EQ(b->dma.reg8(0, D::kCsr) & 0x48, 0x08) << "configuration error, not DONE";
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(b->get8(0x4000 + i), i < c.movedBytes ? 0xA0 + i : 0u) << i;
        EXPECT_EQ(b->stopped[0], 1);
    }
}

// Clocking in chunks lets the module skip idle cycles, and clocking one cycle at a time does not.
// Two boards with equal setups must end in the same state either way.
TEST(Mc68340Dma, FastPathEqualsThePerCyclePath)
{
    // The fixed seed makes a failing trial repeat.
    std::mt19937 rng(340);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        auto fast = dmaBoard();
        auto slow = dmaBoard();
        // Drawn once per trial and applied to both boards, so that they differ only in how they
        // are clocked.
        int configs[2][4];
        for (int ch = 0; ch < 2; ++ch) {
            configs[ch][0] = static_cast<int>(rng() % 3); // 0 board timer, 1 module pace, 2 idle
            configs[ch][1] = static_cast<int>(rng() % 3); // size: byte, word, long
            configs[ch][2] = 50 + static_cast<int>(rng() % 3000);
            // Counts run from 4 to 160 in steps of 4, so they divide evenly into bytes, words and
            // longs and no channel stops on a leftover.
            configs[ch][3] = static_cast<int>(rng() % 40) * 4 + 4;
        }
        for (auto* b : {fast.get(), slow.get()}) {
            for (int ch = 0; ch < 2; ++ch) {
                const int kind = configs[ch][0];
                if (kind == 2)
                    continue;
                const uint16_t sz = configs[ch][1] == 0 ? kByte : configs[ch][1] == 1 ? kWord : kLong;
                // For kind 1 the period stays 0 and the board answers -1, which selects the
                // module's own pace.
                if (kind == 0)
                    b->period[ch] = configs[ch][2];
                program(*b, ch, 0x3000, 0x8000 + 0x1000 * static_cast<uint32_t>(ch),
                        static_cast<uint32_t>(configs[ch][3]),
                        kSinc | kDinc | size(sz, sz) | kExternal | kStart);
            }
        }
        // Some transfers finish in this time and others are cut off midway: 160 bytes at 3000
        // cycles each would need 480000.
        uint64_t left = 60000;
        while (left > 0) {
            const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, 1 + rng() % 64));
            fast->dma.clock(n);
            for (uint32_t i = 0; i < n; ++i)
                slow->dma.clock(1);
            left -= n;
        }
        EXPECT_EQ(fast->dma.dma, slow->dma.dma);
        EXPECT_EQ(fast->dma.pacePhase, slow->dma.pacePhase);
        // The board's timers advance by one per poll, so skipped cycles must be handed to
        // dmaAdvanceRequestTimer or the phases drift apart.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ(fast->phase[ch], slow->phase[ch]);
        // Covers the destinations of both channels, at 0x8000 and 0x9000.
        for (uint32_t a = 0x8000; a < 0xA000; a += 4)
            ASSERT_EQ(fast->get32(a), slow->get32(a)) << std::hex << a;
    }
}
