// The level statistics of the AY streams: with TAMB_SYNTHLOG set, each 6809 board's AY stream
// reports its level changes and peak every 5 s of machine time. The switch is read once per
// process, so every board runs in a process of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "base/testsupport/scopedenv.h"
#include "drivers/tm1a.h"
#include "drivers/tscorpion1.h"
#include "drivers/tsys85.h"

namespace {

// BRA * at base, reached through the reset vector; interrupts stay masked from reset.
std::vector<uint8_t> synthLogSpin(size_t size, uint16_t base)
{
    std::vector<uint8_t> im(size, 0x12);
    const size_t at = base - (0x10000 - size);
    im[at] = 0x20;
    im[at + 1] = 0xFE;
    im[size - 2] = static_cast<uint8_t>(base >> 8);
    im[size - 1] = static_cast<uint8_t>(base & 0xFF);
    return im;
}

// Tone A at a short period and full volume.
void synthLogTone(Z20Ay8913& ay)
{
    ay.writeRegister(0, 0x40);
    ay.writeRegister(1, 0);
    ay.writeRegister(7, 0x3E);
    ay.writeRegister(8, 15);
}

template <class Driver>
[[noreturn]] void synthLogRun(Driver& d, const std::function<int32_t()>& step, uint32_t clock)
{
    while (d.Total_cycles < clock / 10 * 51) // 5.1 s
        step();
    std::fflush(stderr);
    std::exit(0);
}

[[noreturn]] void synthLogScorpion1()
{
    testsupport::ScopedEnv env;
    env.set("TAMB_SYNTHLOG", "");
    auto d = std::make_unique<TSCORPION1_20>("game.", ".", nullptr);
    Scorpion1Options o;
    o.print = false;
    o.layoutTag = [](int tag, int fallback) { return tag == 83 ? 1 : fallback; };
    BoardWiring w = configureScorpion1(*d, o);
    d->loadRomImages({synthLogSpin(0x8000, 0x8000)});
    d->hard_reset();
    synthLogTone(d->ay);
    synthLogRun(
        *d, [&d] { return d->step(); }, TSCORPION1_20::kClock);
}

[[noreturn]] void synthLogSys85()
{
    testsupport::ScopedEnv env;
    env.set("TAMB_SYNTHLOG", "");
    auto d = std::make_unique<TSYS85_20>("game.", ".", nullptr);
    Sys85Options o;
    o.print = false;
    BoardWiring w = configureSys85(*d, o);
    d->loadRomImages({synthLogSpin(0x8000, 0x8000)});
    d->hard_reset();
    synthLogTone(d->ay);
    synthLogRun(
        *d, [&d] { return d->step(); }, TSYS85_20::kClock);
}

[[noreturn]] void synthLogM1a()
{
    testsupport::ScopedEnv env;
    env.set("TAMB_SYNTHLOG", "");
    auto d = std::make_unique<TM1A>("", "", nullptr);
    M1AOptions o;
    o.print = false;
    BoardWiring w = configureM1A(*d, o);
    d->loadRomImages({synthLogSpin(0x10000, 0xE000)});
    d->hard_reset();
    synthLogTone(d->board.ay);
    synthLogRun(
        *d, [&d] { return d->stepMachine(); }, M1A::kClock);
}

} // namespace

TEST(SynthLog, EachBoardsAyStreamReportsEveryFiveSeconds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One line after 5 s: the AY stream is the first (and only) stream that changed level.
    const char* line = "\\[synth 0\\] t=5\\.0 s: [1-9][0-9]* level changes, peak level [1-9][0-9]*\n";
    EXPECT_EXIT(synthLogScorpion1(), testing::ExitedWithCode(0), line);
    EXPECT_EXIT(synthLogSys85(), testing::ExitedWithCode(0), line);
    EXPECT_EXIT(synthLogM1a(), testing::ExitedWithCode(0), line);
}
