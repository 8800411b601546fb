/*
 * Drives the ball unit tick by tick against a small fake machine and checks when it fires, which
 * hole it aims at and when the ball comes to rest. The fake supplies the port and sensor calls
 * that the unit reads and records each switch the unit sets. Those switches also feed back into
 * the sensors, so a code driven by the unit can be read back like one set by the test.
 */
#include "ui/cabinet/ballunit.h"

#include "ui/cabinet/cabinetmarks.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// A machine with an AUX1 port and the four hole sensors, logging what the unit drives.
struct BallMachine {
    int aux1 = 0;
    std::array<bool, 4> sensors{};
    std::vector<std::pair<int, bool>> driven;

    // Spreads the low four bits over the sensors, bit 0 first: code 9 is binary 1001 and closes
    // sensors 0 and 3.
    void setCode(int code)
    {
        for (int i = 0; i < 4; ++i)
            sensors[static_cast<std::size_t>(i)] = (code >> i) & 1;
    }
    int code() const
    {
        int c = 0;
        for (int i = 0; i < 4; ++i)
            c |= sensors[static_cast<std::size_t>(i)] << i;
        return c;
    }
    // The calls capture this, so the BallMachine must outlive the Machine it hands out and must
    // not be moved meanwhile.
    BallUnit::Machine calls()
    {
        BallUnit::Machine m;
        m.aux1Port = [this] { return aux1; };
        // The sensors are switches 36 to 39, which are bits 4 to 7 of switch byte 4 (4 * 8 + 4 =
        // 36); hence the shift by four here and the sw - 36 below.
        m.switchByte = [this](int index) { return index == 4 ? code() << 4 : 0; };
        m.setSwitch = [this](int sw, bool on) {
            driven.emplace_back(sw, on);
            sensors[static_cast<std::size_t>(sw - 36)] = on;
        };
        return m;
    }
};

// A unit of 200 by 90 at (0, 100), which makes each cell 50 wide and 30 high in a grid of four
// columns.
BallUnit unitAt()
{
    BallUnit u;
    u.on = true;
    u.x = 0;
    u.y = 100;
    u.w = 200;
    u.h = 90;
    u.reset(0);
    return u;
}

} // namespace

TEST(BallUnit, FiresOncePerCooldownAndNeverInTurbo)
{
    BallMachine m;
    BallUnit u = unitAt();
    m.aux1 = 1;
    u.step(m.calls(), 16, true);
    EXPECT_FALSE(u.flying) << "no ball during the turbo boot";
    m.aux1 = 2;
    u.step(m.calls(), 16, false);
    EXPECT_TRUE(u.flying);
    for (int i = 0; i < 31; ++i)
        u.step(m.calls(), 16, false);
    m.aux1 = 3; // 500 ms after the first firing
    u.step(m.calls(), 16, false);
    EXPECT_TRUE(u.flying);
    // The firing tick sets the full 2000 ms and takes nothing off; the 32 ticks after it take 512
    // ms, which leaves 1488.
    EXPECT_EQ(u.cooldownMs, 2000 - 32 * 16);
    EXPECT_GT(u.flightMs, 490) << "the flight went on; no second ball";
}

TEST(BallUnit, SensorCodeChoosesTheHole)
{
    BallMachine m;
    m.setCode(9);
    BallUnit u = unitAt();
    m.aux1 = 1;
    u.step(m.calls(), 16, false);
    EXPECT_EQ(u.targetCell, 7) << "code 9 is hole 2, cell 7";
    EXPECT_TRUE(m.driven.empty()) << "sensors set from outside are left alone";
    EXPECT_FALSE(u.droveSensors);

    for (int code : {0, 6, 7, 14, 15}) {
        SCOPED_TRACE(code);
        BallMachine mm;
        mm.setCode(code);
        BallUnit v = unitAt();
        mm.aux1 = 1;
        v.step(mm.calls(), 16, false);
        ASSERT_TRUE(v.flying);
        EXPECT_TRUE(v.droveSensors);
        EXPECT_EQ(BallUnit::holeOfSensorCode(mm.code()),
                  kBallUnitHoles[static_cast<std::size_t>(v.targetCell)]);
        // Before the next firing the unit opens the sensors it drove.
        v.cooldownMs = 0;
        // Clearing the flight and the cooldown by hand makes the unit ready to fire without
        // stepping through two seconds.
        v.flying = false;
        mm.driven.clear();
        mm.aux1 = 2;
        v.step(mm.calls(), 16, false);
        // More entries may follow the first four, since the unit can drive a new code for the next
        // ball once the old one is open.
        ASSERT_GE(mm.driven.size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(mm.driven[static_cast<std::size_t>(i)], std::make_pair(36 + i, false));
    }
}

TEST(BallUnit, BallLandsOnTheSixtyThirdTick)
{
    BallMachine m;
    m.setCode(9);
    BallUnit u = unitAt();
    m.aux1 = 1;
    int ticks = 0;
    do {
        u.step(m.calls(), 16, false);
        ++ticks;
    } while (u.flying && ticks < 100);
    // 62 ticks make 992 ms and 63 make 1008, so the ball lands on the first tick past a full
    // second, with the firing tick counted. The limit of 100 ends the loop if it never lands.
    EXPECT_EQ(ticks, 63);
    EXPECT_EQ(u.restCell, 7);
    // Cell 7 is column 3 of row 1, and the ball rests at the centre of it: x is 150 + 25 and y is
    // 100 + 30 + 15.
    EXPECT_DOUBLE_EQ(u.ballX, 50 * 3 + 25);
    EXPECT_DOUBLE_EQ(u.ballY, 100 + 30 + 15);
}
