/*
 * Times the coins falling out of three kinds of hopper. setMotor loads a countdown, the driver's
 * calls to tick run it down, and each expiry moves the coin one step on, changes the opto state
 * and tells the cabinet hook when a coin arrives or leaves. The first two models take a coin
 * through four phases past two optos; Z20Hopper only flips between gap and coin. In all three a
 * stopped motor starts no new coin, but one already in the opto is allowed to finish.
 */
#include "devices/hoppers.h"

#include "devices/cabinethooks.h"

#include <algorithm>

namespace {

// A phase of a coin lasts at least one tick: a counter of 0 means "idle", so a time configured
// as 0 would leave the motor running without paying or a coin stuck in the opto.
uint16_t phaseTicks(int64_t ticks)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(ticks, 1, 0xFFFF));
}

void hopperCoin(int n, bool on)
{
    if (CabinetSetHook hook = cabinetHopperCoin.load(std::memory_order_acquire)) {
        hook(n, on);
    }
}

} // namespace

int32_t stretchHopperTime(int32_t base, uint32_t* seed)
{
    if (!seed) {
        return base;
    }
    *seed = *seed * 134775813u + 1u;
    // Scaling by 100 and keeping the upper 32 bits gives 0-99 from the seed's high bits. 90-94
    // double the time, 95-97 triple it and 98-99 quadruple it: 5, 3 and 2 draws in a hundred.
    uint32_t r = static_cast<uint32_t>((uint64_t{*seed} * 100) >> 32);
    int64_t factor = r >= 98 ? 4 : r >= 95 ? 3 : r >= 90 ? 2 : 1;
    return static_cast<int32_t>(std::clamp<int64_t>(base * factor, INT32_MIN, INT32_MAX));
}

// ---- Z20Mpu5Hopper

void Z20Mpu5Hopper::send(int kind)
{
    if (coinListenerReady()) {
        event(kind, index);
    }
}

void Z20Mpu5Hopper::setMotor(bool on)
{
    if (on && !motor) {
        counter = phaseTicks(stretchHopperTime(startTicks, seed));
        motor = 1;
        phase = 0;
        soundDelay = 5;
    } else if (!on && motor) {
        // counter keeps running, so tick can clear both optos behind a coin on its way out.
        motor = 0;
        soundDelay = 0;
        if (soundOn) {
            send(2);
        }
        soundOn = 0;
    }
}

void Z20Mpu5Hopper::tick()
{
    if (counter == 0) {
        return;
    }
    --counter;
    if (soundDelay > 0 && --soundDelay == 0) {
        if (coinListenerReady()) {
            // Set only when the start was reported, so that setMotor and reset report a stop just
            // for a sound that began.
            soundOn = 1;
            event(0, index);
        }
    }
    if (counter != 0) {
        return;
    }
    // With blockTicks 2 and onTicks 10, the first opto is covered at 0, the second at 2, the first
    // clears at 12 and the second at 14: each is covered for 12 ticks, and they overlap for 10.
    switch (phase) {
    case 0:
        if (!motor) {
            return;
        }
        send(1);
        if (optoChanged) {
            optoChanged(index, 1);
        }
        hopperCoin(index, true);
        optic = 0xFF;
        counter = phaseTicks(blockTicks);
        phase = 1;
        break;
    case 1:
        counter = phaseTicks(onTicks);
        optic2 = 0xFF;
        phase = 2;
        break;
    case 2:
        if (optoChanged) {
            optoChanged(index, 0);
        }
        hopperCoin(index, false);
        counter = phaseTicks(blockTicks);
        optic = 0;
        phase = 3;
        break;
    default:
        optic2 = 0;
        if (motor) {
            counter = phaseTicks(stretchHopperTime(gapTicks, seed));
            phase = 0;
        }
        break;
    }
}

void Z20Mpu5Hopper::reset()
{
    optic = optic2 = motor = phase = 0;
    onTicks = cfgOn;
    gapTicks = cfgGap;
    startTicks = cfgStart;
    blockTicks = cfgBlock;
    counter = 0;
    invert = 0;
    soundDelay = 0;
    if (soundOn) {
        send(2);
    }
    soundOn = 0;
}

// ---- Z20HopperB

void Z20HopperB::setMotor(bool on)
{
    if (on && !motor) {
        timer = phaseTicks(stretchHopperTime(startTicks, seed));
        motor = 1;
        phase = 0;
        soundDelay = 5;
    } else if (!on && motor) {
        motor = 0;
        soundDelay = 0;
    }
}

void Z20HopperB::tick()
{
    if (timer == 0) {
        return;
    }
    --timer;
    if (soundDelay > 0) {
        --soundDelay;
    }
    if (timer != 0) {
        return;
    }
    switch (phase) {
    case 0:
        if (!motor) {
            return;
        }
        hopperCoin(number, true);
        // Counted as the coin reaches the first opto; Z20Hopper counts when the coin leaves.
        ++coinsOut;
        optic = 0xFF;
        timer = phaseTicks(edgeTicks);
        phase = 1;
        break;
    case 1:
        timer = phaseTicks(onTicks);
        optic2 = 0xFF;
        phase = 2;
        break;
    case 2:
        hopperCoin(number, false);
        timer = phaseTicks(edgeTicks);
        optic = 0;
        phase = 3;
        break;
    default:
        optic2 = 0;
        if (motor) {
            timer = phaseTicks(stretchHopperTime(gapTicks, seed));
            phase = 0;
        }
        break;
    }
}

// ---- Z20Hopper

void Z20Hopper::send(int kind)
{
    if (enabled && event && enabled()) {
        event(kind);
    }
}

int32_t Z20Hopper::nextGap()
{
    return stretchHopperTime(gapTicks, seed);
}

void Z20Hopper::setMotor(bool on, bool force)
{
    forced = force;
    if (on) {
        if (!motor) {
            timer = phaseTicks(nextGap());
            send(0);
            motor = 1;
        }
        return;
    }
    hopperCoin(number - 1, false);
    if (motor) {
        send(2);
    }
    // Without a coin in the opto the countdown is only the gap and is dropped; with one it must
    // run out, or the coin would never clear or be counted.
    if (!coinInOptic) {
        timer = 0;
    }
    motor = 0;
}

void Z20Hopper::tick()
{
    if (timer <= 0) {
        return;
    }
    if (--timer != 0) {
        return;
    }
    if (coinInOptic) {
        hopperCoin(number - 1, false);
        ++coinsOut;
        coinInOptic = 0;
        if (motor) {
            timer = phaseTicks(nextGap());
        }
    } else {
        send(1);
        hopperCoin(number - 1, true);
        timer = phaseTicks(coinTicks);
        coinInOptic = 1;
    }
}

void Z20Hopper::reset()
{
    coinInOptic = 0;
    timer = 0;
    if (motor) {
        send(2);
    }
    motor = 0;
    forced = 0;
}

uint8_t Z20Hopper::senseBit(int bit, bool invert)
{
    // The idle level ignores invert. For bit 3 with invert, a running hopper gives 8 with no coin
    // and 0 with one.
    uint8_t level = 1;
    if (forced || motor)
        level = static_cast<uint8_t>((coinInOptic ? 1 : 0) ^ (invert ? 1 : 0));
    lastSense = static_cast<uint8_t>(level << bit);
    return lastSense;
}
