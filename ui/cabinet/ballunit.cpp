/*
 * Turns a change on the machine's AUX1 port into a ball flight and a landing hole. The step takes
 * the hole from the sensor switches, or draws one and sets those switches itself, then moves the
 * ball until it rests. The static lookups translate between sensor codes, hole numbers and cells.
 */
#include "ui/cabinet/ballunit.h"

#include "ui/cabinet/cabinetmarks.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Hole by sensor code 0 to 15 (0: none).
constexpr std::array<int, 16> kHoleOfCode{5, 10, 3, 6, 12, 1, 0, 0, 11, 2, 7, 4, 9, 8, 0, 0};

} // namespace

int BallUnit::holeOfSensorCode(int code)
{
    return code >= 0 && code < 16 ? kHoleOfCode[static_cast<std::size_t>(code)] : 0;
}

// 0 is both the code of hole 5 and the answer for a hole that is not in the table.
int BallUnit::sensorCodeOfHole(int hole)
{
    for (int code = 0; code < 16; ++code)
        if (kHoleOfCode[static_cast<std::size_t>(code)] == hole && hole != 0)
            return code;
    return 0;
}

int BallUnit::cellOfHole(int hole)
{
    for (int c = 0; c < 12; ++c)
        if (kBallUnitHoles[static_cast<std::size_t>(c)] == hole)
            return c;
    return -1;
}

void BallUnit::reset(int aux1Now)
{
    flying = false;
    restCell = kRestCell;
    cooldownMs = 0;
    droveSensors = false;
    aux1 = aux1Now;
}

void BallUnit::step(const Machine& machine, std::int64_t elapsedMs, bool turbo)
{
    if (!on)
        return;
    const int value = machine.aux1Port ? machine.aux1Port() : 0;
    const bool changed = (value & 0x0F) != (aux1 & 0x0F);
    // Recorded even when no ball can fire, so a change during turbo, a flight or the cooldown is
    // dropped and not fired later.
    aux1 = value;
    if (cooldownMs > 0)
        cooldownMs -= elapsedMs;
    if (changed && !turbo && !flying && cooldownMs <= 0) {
        // Switches set by the last draw are opened first, or their old code would be read below as
        // the machine's own.
        if (droveSensors && machine.setSwitch) {
            for (int i = 0; i < 4; ++i)
                machine.setSwitch(kFirstSensor + i, false);
            droveSensors = false;
        }
        const int code = machine.switchByte ? (machine.switchByte(4) >> 4) & 0x0F : 0;
        int cell = code != 0 ? cellOfHole(holeOfSensorCode(code)) : -1;
        if (cell < 0) {
            // Scales the 32-bit draw to 0 to 11: 0x80000000 gives cell 6.
            cell = static_cast<int>((static_cast<std::uint64_t>(random()) * 12) >> 32);
            const int drive = sensorCodeOfHole(kBallUnitHoles[static_cast<std::size_t>(cell)]);
            if (machine.setSwitch)
                for (int i = 0; i < 4; ++i)
                    machine.setSwitch(kFirstSensor + i, (drive >> i) & 1);
            droveSensors = true;
        }
        flying = true;
        flightMs = 0;
        targetCell = cell;
        cooldownMs = kCooldownMs;
    }
    if (!flying)
        return;
    flightMs += static_cast<double>(elapsedMs);
    const double t = std::min(1.0, flightMs / 1000.0);
    const int cw = w / 4, rh = h / 3;
    const int k = targetCell % 4, r = targetCell / 4;
    const double tx = x + cw * k + cw * 0.5, ty = y + rh * r + rh * 0.5;
    const double sx = w * 0.5 + x, sy = y - h * 0.25;
    ballX = sx + (tx - sx) * t;
    // Three bounces that shrink towards the landing: at t = 1/6 the lift is 0.275 of h, at t = 1
    // it is nothing.
    ballY = sy + (ty - sy) * t - std::abs(std::sin(t * 3.14159265 * 3)) * h * 0.33 * (1 - t);
    if (t >= 1) {
        flying = false;
        restCell = targetCell;
        ballX = tx;
        ballY = ty;
    }
}
