// The 68340's timers: square wave and variable duty cycle counting, the status write rules and the
// values boards read.
#include "cpu/tests/m68340_board.h"

#include <gtest/gtest.h>

using namespace m68340test;

namespace {

using T = timer_module;

// Goes through writeWord, so the register's write rules apply, such as clearing a status flag by
// writing it as one.
void timerWrite(T& t, int n, uint32_t reg, uint16_t v)
{
    t.writeWord(T::index(n, reg), v);
}

// Cycles (from the start) at which timer n timed out, clocked in steps of `step`; each timeout is
// acknowledged by writing TO back.
std::vector<uint64_t> timeouts(T& t, int n, uint32_t step, uint64_t total, std::vector<int>* out = nullptr)
{
    // Notes at most one timeout per step, at the end of that step. The step must therefore be
    // shorter than the period, and the times are exact only when it divides the period, as 8
    // divides 200, 768 and 131072.
    std::vector<uint64_t> at;
    for (uint64_t c = step; c <= total; c += step) {
        t.clock(step);
        if (t.reg(n, T::kSr) & 0x4000) {
            at.push_back(c);
            // Bit 9 is OUT, noted here as it stands at the timeout.
            if (out)
                out->push_back((t.reg(n, T::kSr) >> 9) & 1);
            timerWrite(t, n, T::kSr, 0x4000);
        }
    }
    return at;
}

std::unique_ptr<Board340> timerBoard()
{
    return makeBoard340();
}

} // namespace

TEST(Mc68340Timer, SquareWaveTimesOutEveryPeriod)
{
    struct Case {
        const char* name;
        int timer;
        uint16_t cr;
        uint16_t prel1;
        uint64_t period;
    };
    // Period is counts times cycles per count: 100 * 2 = 200, 3 * 256 = 768, and 65,536 * 2 =
    // 131072 for a preload of 0.
    const Case cases[] = {
        {"system clock / 2", 0, 0x8205, 100, 200},
        {"timer 1", 1, 0x8205, 100, 200},
        {"prescaler tap 0 divides by 256", 0, 0x8604, 3, 768},
        {"PREL1 0 is a full 65,536 counts", 0, 0x8205, 0, 131072},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = timerBoard();
        auto& t = b->timer;
        // The preload has to be in place first, because setting SWR, bit 15 of the control word,
        // copies it into the counter.
        timerWrite(t, c.timer, T::kPrel1, c.prel1);
        timerWrite(t, c.timer, T::kCr, c.cr);
        EXPECT_TRUE(t.reg(c.timer, T::kSr) & 0x0400) << "ON";
        std::vector<int> out;
        const auto at = timeouts(t, c.timer, 8, c.period * 3, &out);
        ASSERT_EQ(at.size(), 3u);
        for (size_t k = 0; k < at.size(); ++k)
            EXPECT_EQ(at[k], c.period * (k + 1));
        // OUT is checked only where the low two control bits are 1; 0x8604 has them at 0.
        if ((c.cr & 3) == 1)
            EXPECT_EQ(out, (std::vector<int>{1, 0, 1})) << "OUT toggles";
        EXPECT_EQ(t.reg(1 - c.timer, T::kCntr), 0u) << "the other timer stays";
    }
}

TEST(Mc68340Timer, VariableDutyCyclePeriods)
{
    auto b = timerBoard();
    auto& t = b->timer;
    timerWrite(t, 0, T::kPrel1, 3);
    timerWrite(t, 0, T::kPrel2, 5);
    timerWrite(t, 0, T::kCom, 0);
    timerWrite(t, 0, T::kCr, 0x8208); // SWR, CPE, mode 2
    std::vector<uint64_t> toggles;
    // The level after the control write is the reference, so the first entry is a real change of
    // OUT.
    int lastOut = (t.reg(0, T::kSr) >> 9) & 1;
    for (uint64_t count = 1; count <= 19; ++count) {
        // Two cycles make one count at this setting, so count is in timer counts.
        t.clock(2);
        const int o = (t.reg(0, T::kSr) >> 9) & 1;
        if (o != lastOut)
            toggles.push_back(count);
        lastOut = o;
    }
    std::vector<uint64_t> periods;
    uint64_t prev = 0;
    for (uint64_t x : toggles) {
        periods.push_back(x - prev);
        prev = x;
    }
    // OUT changes at counts 3, 6, 11, 14 and 19. The PREL1 period of 3 comes twice at the start,
    // then 5 and 3 alternate; 19 counts are just enough to see the fifth change.
    EXPECT_EQ(periods, (std::vector<uint64_t>{3, 3, 5, 3, 5}));
}

TEST(Mc68340Timer, LargeStepsCountLikeSingleCycles)
{
    struct Mode {
        const char* name;
        uint16_t cr;
        uint32_t largestStep;
    };
    // Interrupts, prescaler tap 1; variable duty cycle, then square wave. A square-wave step
    // toggles its output once however many periods it spans, so its steps stay below a period.
    const Mode modes[] = {{"mode 2", 0xF628, 4099}, {"mode 1", 0xF625, 250}};
    for (const auto& mode : modes)
        for (uint32_t step : {3u, 17u, 250u, 4099u}) {
            if (step > mode.largestStep)
                continue;
            SCOPED_TRACE(testing::Message() << mode.name << " step " << step);
            auto one = timerBoard();
            auto many = timerBoard();
            // Both timers get the same setup, with the control word last so that it starts them
            // from the values just written.
            for (auto* b : {one.get(), many.get()}) {
                timerWrite(b->timer, 1, T::kPrel1, 700);
                timerWrite(b->timer, 1, T::kPrel2, 90);
                timerWrite(b->timer, 1, T::kCom, 40);
                timerWrite(b->timer, 1, T::kCr, mode.cr);
            }
            const uint64_t total = 200000;
            for (uint64_t c = 0; c < total; ++c)
                one->timer.clock(1);
            uint64_t done = 0;
            while (done < total) {
                // The last step is cut so that both timers see exactly 200000 cycles: 48 steps of
                // 4099 make 196752, and 3248 remain.
                const uint32_t s = static_cast<uint32_t>(std::min<uint64_t>(step, total - done));
                many->timer.clock(s);
                done += s;
            }
            EXPECT_EQ(one->timer.reg(1, T::kCntr), many->timer.reg(1, T::kCntr));
            EXPECT_EQ(one->timer.reg(1, T::kSr), many->timer.reg(1, T::kSr));
            // The toggle and output state must agree as well, since a difference there would show
            // in the registers only later.
            EXPECT_EQ(one->timer.zidToggle[1], many->timer.zidToggle[1]);
            EXPECT_EQ(one->timer.zidOut[1], many->timer.zidOut[1]);
        }
}

TEST(Mc68340Timer, DutyByte)
{
    auto b = timerBoard();
    timerWrite(b->timer, 0, T::kPrel1, 0x4000);
    timerWrite(b->timer, 0, T::kPrel2, 0xC000);
    // The expected byte fits PREL1's share of both preloads on a scale of 255: 0x4000 of 0x10000
    // is a quarter, 63.75, cut to 63. No control write is needed for it.
    EXPECT_EQ(b->timer.zidDuty[0], 63);
}

TEST(Mc68340Timer, StatusAndControlWriteRules)
{
    auto b = timerBoard();
    auto& t = b->timer;
    timerWrite(t, 0, T::kPrel1, 50);
    timerWrite(t, 0, T::kCr, 0xD205); // TO and TC interrupts enabled
    // A preload of 50 times out every 100 cycles, so two periods pass here. The flags stay set
    // until they are written back as ones.
    t.clock(200);
    ASSERT_EQ(t.reg(0, T::kSr) & 0xD000, 0xD000) << "IRQ, TO, TC";
    timerWrite(t, 0, T::kSr, 0x4000);
    // The enables sit at the same bits as their flags, 0x4000 for TO and 0x1000 for TC. IRQ,
    // 0x8000, stands while an enabled flag is set, so clearing TO alone turns 0xD000 into 0x9000.
    EXPECT_EQ(t.reg(0, T::kSr) & 0xF000, 0x9000) << "TO cleared, TC and IRQ stay";
    timerWrite(t, 0, T::kSr, 0x0400);
    EXPECT_TRUE(t.reg(0, T::kSr) & 0x0400) << "ON is not written";
    timerWrite(t, 0, T::kSr, 0x1000);
    EXPECT_EQ(t.reg(0, T::kSr) & 0xF000, 0u) << "IRQ drops with the last event";

    // Clearing SWR zeroes the counter; setting it loads PREL1.
    EXPECT_NE(t.reg(0, T::kCntr), 0u);
    timerWrite(t, 0, T::kCr, 0x0205);
    EXPECT_EQ(t.reg(0, T::kCntr), 0u);
    // With SWR clear the prescaler field in the low byte reads 0xFF.
    EXPECT_EQ(t.reg(0, T::kSr) & 0x01FF, 0x00FF);
    timerWrite(t, 0, T::kCr, 0x8205);
    EXPECT_EQ(t.reg(0, T::kCntr), 50u);

    // A long write stores both words as written (no write-one-to-clear); only the control word's
    // own rule, the IRQ bit from the enables, applies.
    t.writeLong(T::index(0, T::kCr), 0x0000F0FF);
    EXPECT_EQ(t.reg(0, T::kCr), 0u);
    // The high word clears the control register and with it the enables, so IRQ drops out of the
    // 0xF0FF just stored: 0x70FF.
    EXPECT_EQ(t.reg(0, T::kSr), 0x70FF);
}

TEST(Mc68340Timer, UncountedModesAndExternalClock)
{
    auto b = timerBoard();
    auto& t = b->timer;
    timerWrite(t, 0, T::kPrel1, 10);
    timerWrite(t, 0, T::kCr, 0x8200); // mode 0
    t.clock(1000);
    EXPECT_EQ(t.reg(0, T::kCntr), 10u) << "mode 0 keeps its registers";
    timerWrite(t, 1, T::kPrel1, 4);
    timerWrite(t, 1, T::kCr, 0x8305); // external clock, mode 1
    t.clock(1000);
    EXPECT_EQ(t.reg(1, T::kCntr), 4u) << "external clock ignores the system clock";
    // Each call with 2 advances one count, so four calls use up the preload of 4 and take the
    // prescaler from 0xFF to 0xFB.
    for (int k = 0; k < 4; ++k)
        t.externalClock(1, 2);
    EXPECT_TRUE(t.reg(1, T::kSr) & 0x4000);
    EXPECT_EQ(t.zidPre[1], 0xFB);
    EXPECT_EQ(t.reg(1, T::kSr) & 0xFF, 0xFB);
    t.externalClock(0, 100);
    EXPECT_EQ(t.zidPre[0], 0xFF) << "internally clocked timers ignore pulses";
    // SWR has to go off before it is set again, so that the preload is loaded afresh.
    timerWrite(t, 1, T::kCr, 0x0300);
    timerWrite(t, 1, T::kCr, 0x8300); // external clock, mode 0: reloads 4, counts nothing
    t.externalClock(1, 50);
    EXPECT_EQ(t.reg(1, T::kCntr), 4u) << "mode 0 does not count pulses either";
    // Nothing is checked afterwards: for a timer number that does not exist the call only has to
    // return.
    t.externalClock(7, 1);
}

TEST(Mc68340Timer, RequestsItsInterruptThroughTheProcessor)
{
    auto b = timerBoard();
    b->setSr(0x2000);
    // The high byte is the interrupt level, 3, and the low byte the vector, 0x50.
    timerWrite(b->timer, 0, T::kIr, 0x0350);
    timerWrite(b->timer, 0, T::kPrel1, 20);
    // 0xC205 is the counting setup with the TO interrupt enabled. A preload of 20 times out after
    // 40 cycles, well within the 100 instructions allowed.
    timerWrite(b->timer, 0, T::kCr, 0xC205);
    b->code({0x60FE}); // BRA *
    // The branch to itself holds pc below the handlers, so the loop ends early only when an
    // interrupt is taken.
    for (int i = 0; i < 100 && b->pc() < kHandlers340; ++i)
        b->execute();
    EXPECT_EQ(b->pc(), handler340(0x50));
    // Taking the interrupt raises the mask from 0 to its own level.
    EXPECT_EQ(b->m68k_cpu.int_mask, 3u);
}
