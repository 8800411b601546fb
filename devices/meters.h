#pragma once
// Electromechanical meters (16 lines that count a pulse held for 5 ticks) and triac outputs
// (16 motor and solenoid drivers). Held by value by their driver, which writes the output port
// and ticks the meters at its own rate.
#include "base/statemarks.h"
#include <array>
#include <cstdint>

struct StatusHooks;
struct Z20CabinetEffects;

struct Z20Meters {
    static constexpr uint8_t kPulseTicks = 5;

    ZSTATE_WIRED StatusHooks* hooks = nullptr; // the machine's; null means the process's own
    uint8_t active = 0;
    uint16_t last = 0;
    uint16_t rising = 0;
    uint16_t falling = 0;
    std::array<uint8_t, 16> ticks{};
    uint16_t pulsing = 0;
    uint16_t done = 0;
    std::array<uint32_t, 16> counted{};
    uint32_t shortPulses = 0;

    bool write(uint16_t lines);
    bool tick();
    // tick, and each meter that counted plays its count sound (the layout's meter sound pair,
    // first entry; stored plus one, 0 none).
    bool tickWithSounds(Z20CabinetEffects& fx);
    // write, and each line switched off after its pulse was counted plays its release sound
    // (second entry of the pair).
    bool writeWithSounds(uint16_t lines, Z20CabinetEffects& fx);
};

// Drops the lines and pulses in progress (a board reset); the counts and the hooks stay.
void clearMeterPulses(Z20Meters& bank);

struct Z20Triacs {
    ZSTATE_WIRED StatusHooks* hooks = nullptr; // the machine's; null means the process's own
    uint16_t value = 0;
    uint16_t on = 0;
    uint16_t off = 0;
    uint16_t changed = 0;
    int32_t hold = 0;
    std::array<int32_t, 16> state{};
    uint8_t anyOn = 0;
    bool counted = false; // report every switch-on to the host as a count

    bool set(uint16_t value);
};
