/*
 * Turns output port writes into meter counts and triac switch events. Z20Meters::write() finds the
 * edges and starts a countdown for each risen line, which tick() runs down until the pulse counts.
 * Z20Triacs::set() acts on changed bits alone. Counts and switch-ons go to the owner's hooks, or
 * to the process's when it has none.
 */
#include "devices/meters.h"

#include "base/statushooks.h"
#include "devices/cabinethooks.h"

bool Z20Meters::write(uint16_t lines)
{
    if (lines == last) {
        return false;
    }
    rising = static_cast<uint16_t>(lines & ~last);
    falling = static_cast<uint16_t>(last & ~lines);
    for (int i = 0; i < 16; ++i) {
        uint16_t bit = static_cast<uint16_t>(1u << i);
        if (rising & bit) {
            ticks[i] = kPulseTicks;
            pulsing |= bit;
        }
        // A line that drops while its countdown still runs was too brief to count, so it adds to
        // shortPulses instead.
        if (falling & bit) {
            if (ticks[i] != 0) {
                ++shortPulses;
            }
            ticks[i] = 0;
            pulsing &= static_cast<uint16_t>(~bit);
        }
    }
    last = lines;
    active = lines != 0;
    return true;
}

bool Z20Meters::tick()
{
    if (pulsing == 0) {
        return false;
    }
    bool any = false;
    StatusHooks& h = hooks ? *hooks : processStatusHooks();
    for (int i = 0; i < 16; ++i) {
        uint16_t bit = static_cast<uint16_t>(1u << i);
        if (!(pulsing & bit) || ticks[i] == 0) {
            continue;
        }
        // The fifth tick counts the pulse and clears its pulsing bit, so a line held on counts
        // once until it falls and rises again.
        if (--ticks[i] != 0) {
            continue;
        }
        done |= bit;
        pulsing &= static_cast<uint16_t>(~bit);
        ++counted[i];
        any = true;
        if (h.meterPulseA) {
            h.meterPulseA(i);
        }
        CabinetMappedHook mapped = cabinetOutputMapped.load(std::memory_order_acquire);
        CabinetSetHook set = cabinetSetOutput.load(std::memory_order_acquire);
        if (mapped && set && mapped(i)) {
            set(i, true);
        }
    }
    return any;
}

void clearMeterPulses(Z20Meters& bank)
{
    const auto counted = bank.counted;
    StatusHooks* hooks = bank.hooks;
    bank = Z20Meters{};
    bank.counted = counted;
    bank.hooks = hooks;
}

bool Z20Triacs::set(uint16_t newValue)
{
    changed = newValue ^ value;
    if (changed == 0) {
        return false;
    }
    // Going from 0x0003 to 0x0006, changed is 0x0005, on is 0x0004 and off is 0x0001.
    on = changed & newValue;
    off = changed & static_cast<uint16_t>(~newValue);
    value = newValue;
    anyOn = newValue != 0;
    hold = newValue != 0 ? 5 : 1;
    StatusHooks& h = hooks ? *hooks : processStatusHooks();
    CabinetSetHook led = cabinetSetLed.load(std::memory_order_acquire);
    for (int i = 0; i < 16; ++i) {
        if (!((changed >> i) & 1)) {
            continue;
        }
        // The state toggles between 0 and 6 without looking at the new bit, so it keeps step with
        // value only while both change here.
        state[i] = state[i] == 0 ? 6 : 0;
        if (led) {
            led(i, (newValue >> i) & 1);
        }
        if (((on >> i) & 1) && counted && h.meterPulseB) {
            h.meterPulseB(i);
        }
    }
    return true;
}
