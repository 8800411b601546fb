// The demo program on a bare MPU4 board: boots into attract, takes coins, spins and lands its
// reels on the stops it picked, pays by its own pay table, clicks its meters, plays its tune and
// keeps its credits in the battery-backed RAM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "base/files.h"
#include "demo/mpu4demo.h"
#include "demo/tests/demotestsupport.h"
#include "drivers/mpu4.h"
#include "tools/asm6809.h"

namespace {

using demotest::creditsText;
using demotest::program;
using demotest::sym;

// The pay for three of a symbol, by symbol number, as the game's rules give it: kept here rather
// than read from the program, so that a wrong table in the program shows.
constexpr int kThreeOfAKindPays[8] = {5, 4, 6, 8, 10, 12, 20, 50};

struct Demo {
    std::unique_ptr<MPU4_20> b = std::make_unique<MPU4_20>();
    uint32_t total = 0;
    uint64_t cycles = 0;

    Demo()
    {
        std::string error;
        EXPECT_TRUE(mpu4demo::startBoard(*b, &total, error)) << error;
    }
    void run(double ms)
    {
        const uint64_t end = cycles + static_cast<uint64_t>(ms * MPU4_20::kClock / 1000.0);
        while (cycles < end) {
            cycles += static_cast<uint64_t>(b->step());
        }
    }
    void setSwitch(int sw, bool on)
    {
        uint8_t& byte = b->switches[sw >> 3];
        const auto bit = static_cast<uint8_t>(1u << (sw & 7));
        byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
    }
    void press(int sw, double ms = 100)
    {
        setSwitch(sw, true);
        run(ms);
        setSwitch(sw, false);
        run(50);
    }
    // The display as text: character codes 1-26 are the letters.
    std::string text() const
    {
        std::string s;
        for (int32_t c : b->alpha.shown)
            s += demotest::alphaLetter(c & 0x3F);
        return s;
    }
    uint8_t ram(const char* name, int offset = 0) const
    {
        return b->memory[static_cast<size_t>(sym(name) + offset)];
    }
    uint8_t rom(const char* name, int offset = 0) const
    {
        return b->memory[static_cast<size_t>(sym(name) + offset)];
    }
    bool lamp(int n) const { return b->lamps.lamp[static_cast<size_t>(n)].state != 0; }
    bool reelsTurning() const
    {
        for (int r = 0; r < mpu4demo::kReels; ++r) {
            if (ram("RSTATE", r) != 0)
                return true;
        }
        return false;
    }
    // Runs until the reels are at rest; false when they never stop.
    bool waitForReels()
    {
        for (int i = 0; i < 300 && reelsTurning(); ++i)
            run(10);
        return !reelsTurning();
    }
};

} // namespace

TEST(Mpu4Demo, ProgramAssemblesIntoTheBuiltImage)
{
    ASSERT_TRUE(program().ok());
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(mpu4demo::readImage(image, error)) << error;
    EXPECT_EQ(image, program().image(mpu4demo::kImageBase, mpu4demo::kImageSize));
    // The reset vector points into the image.
    const int reset = (image[0x7FFE] << 8) | image[0x7FFF];
    EXPECT_GE(reset, 0x8000);
}

TEST(Mpu4Demo, BootsIntoAttract)
{
    Demo d;
    d.run(100);
    // The power-on lamp test: every lamp lit at once for a moment.
    int litAtPowerOn = 0;
    for (int lamp = 0; lamp < 128; ++lamp)
        litAtPowerOn += d.lamp(lamp) ? 1 : 0;
    EXPECT_EQ(litAtPowerOn, 128);
    const int32_t irqs = d.b->irqs;
    d.run(200);
    EXPECT_EQ(d.text(), creditsText("INSERT COIN", 0));
    EXPECT_EQ(d.b->alpha.brightness, 31);
    // The 1 ms timer interrupt runs the cabinet.
    EXPECT_NEAR(d.b->irqs - irqs, 200, 1);
    EXPECT_TRUE(d.lamp(mpu4demo::kCoinLamp));
    EXPECT_FALSE(d.lamp(mpu4demo::kStartLamp));
    // Reel backlights: rows 0-2 of reels 0-2 (lamp = row x 8 + reel).
    for (int lamp : {0, 1, 2, 8, 9, 10, 16, 17, 18}) {
        SCOPED_TRACE(lamp);
        EXPECT_TRUE(d.lamp(lamp));
    }
    EXPECT_FALSE(d.lamp(3));
    // The chase moves along lamps 32-39: over a full round each lights at some point, one at a time.
    int seen = 0;
    for (int i = 0; i < 16; ++i) {
        d.run(50);
        int lit = 0;
        for (int l = 0; l < 8; ++l) {
            if (d.lamp(mpu4demo::kChaseLamp + l)) {
                ++lit;
                seen |= 1 << l;
            }
        }
        EXPECT_LE(lit, 1);
    }
    EXPECT_EQ(seen, 0xFF);
    // A fresh RAM is given the signature and no credits.
    EXPECT_EQ(d.ram("NVSIG"), 'Z');
    EXPECT_EQ(d.ram("NVSIG", 1), 'D');
    EXPECT_EQ(d.ram("CREDITS"), 0);
}

TEST(Mpu4Demo, CoinsBuyCreditsAndClickTheCoinMeter)
{
    for (size_t i = 0; i < mpu4demo::kCoinSwitch.size(); ++i) {
        SCOPED_TRACE(i);
        Demo d;
        d.run(100);
        d.press(mpu4demo::kCoinSwitch[i]);
        const int credits = mpu4demo::kCoinCredits[i];
        EXPECT_EQ(d.ram("CREDITS"), credits);
        d.run(100 * credits + 100);
        EXPECT_EQ(d.text(), creditsText("PRESS START", credits));
        EXPECT_EQ(d.b->meterBank.counted[mpu4demo::kCoinMeter], static_cast<uint32_t>(credits));
        EXPECT_TRUE(d.lamp(mpu4demo::kStartLamp));
        EXPECT_FALSE(d.lamp(mpu4demo::kCoinLamp));
    }
}

TEST(Mpu4Demo, CoinInputsAreDebounced)
{
    Demo d;
    d.run(100);
    // A 1 ms flicker of a coin opto buys nothing; a coin held through many reads counts once.
    d.press(mpu4demo::kCoinSwitch[0], 1);
    EXPECT_EQ(d.ram("CREDITS"), 0);
    d.press(mpu4demo::kCoinSwitch[0], 500);
    EXPECT_EQ(d.ram("CREDITS"), 1);
}

TEST(Mpu4Demo, CreditsStopAtNinetyNine)
{
    Demo d;
    d.run(100);
    for (int i = 0; i < 11; ++i)
        d.press(mpu4demo::kCoinSwitch[3]);
    d.run(100);
    EXPECT_EQ(d.ram("CREDITS"), mpu4demo::kMaxCredits);
    EXPECT_EQ(d.text(), creditsText("PRESS START", 99));
}

TEST(Mpu4Demo, StartWithoutCreditsDoesNothing)
{
    Demo d;
    // At power-on every reel finds its opto flag (leaving it first, as it rests on it) and
    // comes back to where it stood, within 400 ms.
    d.run(20);
    EXPECT_TRUE(d.reelsTurning());
    d.run(380);
    EXPECT_FALSE(d.reelsTurning());
    for (int r = 0; r < mpu4demo::kReels; ++r)
        EXPECT_EQ(d.b->reels.r[static_cast<std::size_t>(r)].pos, 0) << r;
    d.press(mpu4demo::kStartSwitch);
    d.run(100);
    EXPECT_FALSE(d.reelsTurning());
    EXPECT_EQ(d.ram("STATE"), 0);
    EXPECT_EQ(d.b->reels.r[0].pos, 0);
}

TEST(Mpu4Demo, SpinsLandOnTheChosenStopsAndPayByTheTable)
{
    Demo d;
    d.run(100);
    d.press(mpu4demo::kCoinSwitch[3]);
    d.press(mpu4demo::kCoinSwitch[3]);
    int credits = d.ram("CREDITS");
    ASSERT_EQ(credits, 20);
    d.run(2100); // the coin-in meter's 20 clicks
    ASSERT_EQ(d.b->meterBank.counted[mpu4demo::kCoinMeter], 20u);
    uint32_t won = 0;
    bool sawWin = false;
    for (int spin = 0; spin < 15 && credits > 0; ++spin) {
        SCOPED_TRACE(spin);
        d.press(mpu4demo::kStartSwitch);
        EXPECT_TRUE(d.reelsTurning());
        EXPECT_EQ(d.text(), creditsText("GOOD LUCK", credits - 1));
        ASSERT_TRUE(d.waitForReels());
        int sym[3];
        for (int r = 0; r < mpu4demo::kReels; ++r) {
            SCOPED_TRACE(r);
            const int stop = d.ram("RSTOP", r);
            // The program counts half steps from the leading edge of the opto flag, which the
            // reel reaches at position 93 of 96 turning forwards.
            EXPECT_EQ(d.b->reels.r[static_cast<size_t>(r)].pos, (93 + 6 * stop) % 96);
            sym[r] = d.rom(r == 0 ? "STRIP1" : r == 1 ? "STRIP2" : "STRIP3", stop);
        }
        int pay = 0;
        if (sym[0] == sym[1] && sym[1] == sym[2]) {
            ASSERT_TRUE(sym[0] >= 0 && sym[0] < 8) << "symbol " << sym[0];
            pay = kThreeOfAKindPays[sym[0]];
        } else if (sym[0] == 0)
            pay = sym[1] == 0 ? 2 : 1;
        credits = std::min(credits - 1 + pay, mpu4demo::kMaxCredits);
        d.run(30);
        EXPECT_EQ(d.ram("CREDITS"), credits);
        if (pay > 0) {
            // The win: the tune plays on AY channel A and the win lamp is lit.
            sawWin = true;
            EXPECT_EQ(d.ram("STATE"), 2);
            char msg[24];
            std::snprintf(msg, sizeof msg, "YOU WIN %02d", pay);
            EXPECT_EQ(d.text(), creditsText(msg, credits));
            EXPECT_TRUE(d.lamp(mpu4demo::kWinLamp));
            EXPECT_EQ(d.b->ay.reg[8], 15);
            EXPECT_EQ(d.b->ay.reg[7] & 1, 0);
            const int period = d.b->ay.reg[0] | (d.b->ay.reg[1] & 15) << 8;
            EXPECT_EQ(period, d.rom("TUNE", 1));
            d.run(1200);
            EXPECT_EQ(d.b->ay.reg[8], 0);
            EXPECT_FALSE(d.lamp(mpu4demo::kWinLamp));
        }
        EXPECT_EQ(d.ram("STATE"), 0);
        won += static_cast<uint32_t>(pay);
        d.run(100.0 * pay);
        EXPECT_EQ(d.text(), creditsText(credits ? "PRESS START" : "INSERT COIN", credits));
        EXPECT_EQ(d.b->meterBank.counted[mpu4demo::kWonMeter], won);
    }
    EXPECT_TRUE(sawWin);
}

TEST(Mpu4Demo, CreditsLiveInTheBatteryBackedRam)
{
    struct Case {
        const char* name;
        uint8_t sig0, sig1, credits, check;
        int shown;
    };
    // The check byte is the credits XOR 0xA5.
    const Case cases[] = {
        {"valid", 'Z', 'D', 42, 42 ^ 0xA5, 42},
        {"no signature", 0, 0, 42, 42 ^ 0xA5, 0},
        {"check byte wrong", 'Z', 'D', 42, 42, 0},
        {"credits out of range", 'Z', 'D', 200, 200 ^ 0xA5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Demo d;
        d.b->memory[sym("NVSIG")] = c.sig0;
        d.b->memory[sym("NVSIG") + 1u] = c.sig1;
        d.b->memory[sym("CREDITS")] = c.credits;
        d.b->memory[sym("NVSUM")] = c.check;
        d.b->reset();
        d.run(200);
        EXPECT_EQ(d.ram("CREDITS"), c.shown);
        EXPECT_EQ(d.text(), creditsText(c.shown ? "PRESS START" : "INSERT COIN", c.shown));
        EXPECT_EQ(d.ram("NVSUM"), c.shown ^ 0xA5);
    }
}

TEST(Mpu4Demo, PlayedCreditsSurviveAReset)
{
    Demo d;
    d.run(100);
    d.press(mpu4demo::kCoinSwitch[2]);
    d.press(mpu4demo::kStartSwitch);
    ASSERT_TRUE(d.waitForReels());
    d.run(2000);
    const int credits = d.ram("CREDITS");
    d.b->reset();
    d.run(200);
    EXPECT_EQ(d.ram("CREDITS"), credits);
    EXPECT_EQ(d.text(), creditsText(credits ? "PRESS START" : "INSERT COIN", credits));
}
