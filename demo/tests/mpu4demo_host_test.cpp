// The demo machine as the rest of the program sees it: the MPU4 driver built by its configure
// function and attached to the process's machine, driven and read back only through the
// machine's calling interface.
#include <gtest/gtest.h>

#include <string>

#include "base/files.h"
#include "demo/mpu4demo.h"
#include "demo/mpu4demohost.h"
#include "demo/tests/demotestsupport.h"
#include "drivers/tmpu4.h"
#include "machine/host/machinecalls.h"
#include "machine/host/machinehost.h"
#include "tools/asm6809.h"

namespace {

// Unbound: every call goes to the process's default machine, the only one an MPU4 game runs as.
class Calls : public MachineCalls {};

using demotest::sym;

struct HostDemo : Calls {
    TMPU4_20* drv = nullptr;

    HostDemo()
    {
        std::string error;
        drv = mpu4demo::attachToHost(defaultMachine(), error);
        EXPECT_NE(drv, nullptr) << error;
    }
    void run(int ms)
    {
        for (int i = 0; i < ms; ++i)
            runSlice(MPU4_20::kClock / 1000);
    }
    void press(int sw)
    {
        pressSwitch(sw);
        run(100);
        releaseSwitch(sw);
        run(50);
    }
    std::string text()
    {
        std::string s;
        for (int i = 0; i < 16; ++i)
            s += demotest::alphaLetter(alphaChar(i));
        return s;
    }
    int ram(const char* name, int offset = 0) { return peekByte(sym(name) + static_cast<uint32_t>(offset)); }
};

} // namespace

TEST(Mpu4DemoHost, TakesACoinSpinsLandsItsReelsAndShowsCredits)
{
    HostDemo m;
    ASSERT_NE(m.drv, nullptr);
    m.run(300);
    EXPECT_EQ(m.text(), "INSERT COIN CR00");
    EXPECT_TRUE(m.lampOn(mpu4demo::kCoinLamp));
    EXPECT_FALSE(m.lampOn(mpu4demo::kStartLamp));
    EXPECT_TRUE(m.lampOn(9)); // a reel backlight
    EXPECT_GE(m.totalCycles(), 300u * 1720u);

    m.press(mpu4demo::kCoinSwitch[1]); // 2 credits
    m.run(50);
    EXPECT_EQ(m.text(), "PRESS START CR02");
    EXPECT_TRUE(m.lampOn(mpu4demo::kStartLamp));
    EXPECT_FALSE(m.lampOn(mpu4demo::kCoinLamp));

    int before[mpu4demo::kReels];
    for (int r = 0; r < mpu4demo::kReels; ++r)
        before[r] = m.reelPosition(r);
    m.press(mpu4demo::kStartSwitch);
    EXPECT_EQ(m.text(), "GOOD LUCK   CR01");
    bool moved = false;
    for (int r = 0; r < mpu4demo::kReels; ++r)
        moved |= m.reelPosition(r) != before[r];
    EXPECT_TRUE(moved);

    // The reels stop within two seconds; each shows the stop the program picked. The program
    // counts from the leading edge of the opto flag (position 93 of 96 turning forwards); the
    // host reads the drawn position, which counts the other way round.
    m.run(2000);
    for (int r = 0; r < mpu4demo::kReels; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(m.ram("RSTATE", r), 0);
        EXPECT_EQ(m.reelSteps(r), 96);
        const int stop = m.ram("RSTOP", r);
        EXPECT_EQ(m.reelPosition(r), (96 - (93 + 6 * stop) % 96) % 96);
    }
    EXPECT_EQ(m.reelSteps(3), 0);

    // Whatever the spin paid, the display shows the credits the program holds.
    m.run(3000);
    const int credits = m.ram("CREDITS");
    EXPECT_GE(credits, 1);
    EXPECT_EQ(m.text(), demotest::creditsText("PRESS START", credits));
}
