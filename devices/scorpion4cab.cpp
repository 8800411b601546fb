/*
 * Models two coin hoppers and a serial colour LED link. For the hoppers, update turns output and
 * enable levels into a running flag and a first countdown, which tick works through, alternating
 * between the wait for a coin and the opto pulse. On the link, clockIn builds bytes for takeByte
 * to sort in pairs, and the end of a burst can commit a frame to the ring that readFrame drains.
 */
#include "devices/scorpion4cab.h"

#include "sound/core/cabineteffects.h"
#include "sound/core/soundmanager.h"

#include <algorithm>
#include <cstring>

uint16_t z20StretchedDelay(uint32_t* seed, int32_t delay)
{
    if (!seed)
        return static_cast<uint16_t>(delay);
    *seed = *seed * 134775813u + 1u;
    // Scales the seed to 0-99: 90-94 doubles the delay, 95-97 triples it and 98-99 quadruples it,
    // so 150 can become 300, 450 or 600.
    const uint32_t p = static_cast<uint32_t>((uint64_t{*seed} * 100) >> 32);
    int32_t d = delay;
    if (p >= 98)
        d = 4 * delay;
    else if (p >= 95)
        d = 3 * delay;
    else if (p >= 90)
        d = 2 * delay;
    return static_cast<uint16_t>(d);
}

bool Z20BfmHopper::effectsAllowed() const
{
    return fx && fx->sm && fx->groupActive(Z20CabinetEffects::kCoinsNotes);
}

void Z20BfmHopper::update()
{
    drive[0] = enable1 && (outputs & 9) == 9;
    drive[1] = enable1 && (outputs & 0x0A) == 0x0A;
    const bool run[2] = {enable1 && enable2 && (outputs & 5) != 0, enable1 && enable2 && (outputs & 2) != 0};
    static constexpr int kEvent[2] = {22, 35};
    for (size_t h = 0; h < 2; ++h) {
        const int slot = 20 + static_cast<int>(h);
        if (run[h]) {
            // A running hopper keeps its countdown, so repeated updates don't restart the coin in
            // progress.
            if (running[h])
                continue;
            if (effectsAllowed())
                fx->sm->playEffect(kEvent[h], slot);
            left[h] = z20StretchedDelay(rng, startDelay);
            running[h] = 1;
            opto[h] = 0;
        } else {
            if (effectsAllowed())
                fx->sm->stopEffectSlot(slot);
            running[h] = 0;
            left[h] = 0;
            phase[h] = 0;
            opto[h] = 0;
        }
    }
}

// With the default times and no stretching, the opto goes on at tick 30, off at 50 and on again at
// 200.
void Z20BfmHopper::tick()
{
    static constexpr int kCoinSample[2] = {21, 34};
    for (size_t h = 0; h < 2; ++h) {
        if (left[h] == 0 || --left[h] != 0)
            continue;
        const int index = static_cast<int>(h);
        if (phase[h] == 0) {
            if (effectsAllowed())
                fx->sm->playSample(kCoinSample[h], {});
            if (optic)
                optic(index, 1);
            // Without coins the countdown stays at 0, which means idle; as running stays set,
            // update must see the hopper stop before it can start it again.
            if (coins[h] > 0) {
                opto[h] = 1;
                left[h] = static_cast<uint16_t>(pulse);
                phase[h] = 1;
            }
        } else {
            if (optic)
                optic(index, 0);
            opto[h] = 0;
            left[h] = static_cast<uint16_t>(left[h] + z20StretchedDelay(rng, interval));
            phase[h] = 0;
        }
    }
}

void Z20BfmHopper::reset()
{
    // Must come before running is cleared, which tells it which sounds to stop.
    for (size_t h = 0; h < 2; ++h)
        if (running[h] && effectsAllowed())
            fx->sm->stopEffectSlot(20 + static_cast<int>(h));
    left = {};
    opto = {};
    running = {};
    phase = {};
    pulse = pulseMs;
    interval = 150;
    startDelay = 30;
    enable1 = enable2 = 0;
    coins = {1, 1};
}

void Z20BfmColourLed::clockIn(uint8_t x)
{
    const int clk = x & 1;
    if (x & 4) {
        sh.selected = 1;
        // Bits are taken on the falling clock edge, high bit first.
        if (clk != sh.clk && clk == 0) {
            sh.shift = static_cast<uint8_t>((sh.shift << 1) | ((x & 2) ? 0 : 1));
            if (++sh.count == 8) {
                sh.byte = sh.shift;
                sh.ready = 1;
                sh.count = 0;
                sh.shift = 0;
            }
        }
        sh.clk = clk;
    } else {
        // Deselecting drops a partial byte and realigns the pairs, but bytes and cmds carry over
        // between bursts.
        if (sh.selected) {
            sh.count = 0;
            sh.shift = 0;
            sh.ready = 0;
            sh.end = 1;
        }
        sh.selected = 0;
        sh.clk = clk;
        if (count > 12)
            overrun = count;
        count = 0;
        if (bytes > 47) {
            bytes = ptr = 0;
            commitFrame();
        }
        if (cmds > 5) {
            cmds = 0;
            commitFrame();
        }
    }
    if (sh.ready) {
        sh.ready = 0;
        takeByte(sh.byte);
    }
}

void Z20BfmColourLed::takeByte(uint8_t b)
{
    word = static_cast<uint16_t>((word << 8) | b);
    ++count;
    if (count & 1)
        return;
    const uint8_t c = static_cast<uint8_t>(word >> 8);
    switch (c) {
    case 0:
    case 9:
    case 11:
    case 13:
    case 14:
    case 15: return;
    case 10:
        if (count < 13) {
            // The pair's place in the burst picks the level: counts 2 to 12 give 0 to 5. A low
            // nibble of 0 gives 16, and 15 gives 256, capped to 255.
            levels[static_cast<size_t>(count / 2 - 1)] =
                static_cast<uint8_t>(std::min(255, ((b & 15) + 1) * 16));
            ++cmds;
        }
        return;
    case 12: ++cmds; return;
    default:
        if (bytes < 48) {
            buf[static_cast<size_t>(ptr++)] = b;
            ++bytes;
        }
        return;
    }
}

void Z20BfmColourLed::commitFrame()
{
    // Neither buffer is cleared afterwards, so a frame committed for its commands alone carries
    // the LED data already held.
    auto& e = ring[static_cast<size_t>(wr)];
    std::memcpy(e.data(), buf.data(), kFrameBytes);
    std::memcpy(e.data() + kFrameBytes, levels.data(), kLevels);
    wr = (wr + 1) % kRing;
}

bool Z20BfmColourLed::readFrame(uint8_t* out)
{
    if (rd == wr)
        return false;
    std::memcpy(out, ring[static_cast<size_t>(rd)].data(), kRingEntry);
    rd = (rd + 1) % kRing;
    return true;
}

void Z20BfmColourLed::clear()
{
    const auto keepRing = ring;
    *this = Z20BfmColourLed{};
    // The old frames stay in memory, but equal wr and rd make the ring read as empty.
    ring = keepRing;
}
