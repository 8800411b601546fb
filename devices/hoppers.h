#pragma once
// Coin hoppers: the motor pays coins past one or two exit optos. Three models share a random
// stretch of the time between coins so that payouts sound and count like a real hopper. Held by
// value by their driver, which ticks them at a fixed rate.
#include "base/statemarks.h"
#include <cstdint>
#include <functional>

// One draw of the shared random stretch: the base time, or 2, 3 or 4 times it (about one draw in
// ten is stretched). Without a seed the time is not stretched.
int32_t stretchHopperTime(int32_t base, uint32_t* seed);

struct Z20Mpu5Hopper {
    uint8_t optic = 0; // 0xFF while a coin covers the first opto
    uint8_t optic2 = 0;
    uint8_t motor = 0;
    uint8_t phase = 0;
    int32_t spare[2] = {0, 0};
    int32_t onTicks = 0;
    int32_t gapTicks = 0;
    int32_t startTicks = 0;
    int32_t blockTicks = 0;
    int32_t cfgOn = 0;
    int32_t cfgGap = 0;
    int32_t cfgStart = 0;
    int32_t cfgBlock = 0;
    uint8_t invert = 0;
    int32_t soundDelay = 0;
    uint8_t soundOn = 0;
    int32_t index = 0;
    uint16_t counter = 0;
    ZSTATE_WIRED uint32_t* seed = nullptr; // the driver's

    ZSTATE_NOT_SAVED std::function<void(int index, int level)> optoChanged;
    ZSTATE_NOT_SAVED std::function<bool()> enabled;
    ZSTATE_NOT_SAVED std::function<void(int kind, int index)>
        event; // 0 motor sound, 1 coin in opto, 2 motor stopped

    void setMotor(bool on);
    void tick();
    void reset();
    // True when someone listens for the hopper's coins (its listener is set and answers yes).
    bool coinListenerReady() const { return enabled && event && enabled(); }

private:
    void send(int kind);
};

struct Z20HopperB {
    uint8_t optic = 0;
    uint8_t optic2 = 0;
    uint8_t motor = 0;
    uint8_t phase = 0;
    int32_t spare[2] = {0, 0};
    int32_t onTicks = 0;
    int32_t gapTicks = 0;
    int32_t startTicks = 0;
    int32_t edgeTicks = 0;
    int32_t cfgOn = 0;
    int32_t cfgGap = 0;
    int32_t cfgStart = 0;
    int32_t cfgEdge = 0;
    int32_t soundDelay = 0;
    int32_t number = 0;
    uint16_t timer = 0;
    uint32_t coinsOut = 0;
    ZSTATE_WIRED uint32_t* seed = nullptr;

    void setMotor(bool on);
    void tick();
};

struct Z20Hopper {
    int32_t number = 1; // 1-based
    int32_t timer = 0;
    uint8_t coinInOptic = 0;
    uint8_t motor = 0;
    int32_t coinTicks = 0;
    int32_t gapTicks = 0;
    uint8_t lastSense = 0;
    uint8_t forced = 0;
    uint32_t coinsOut = 0;
    ZSTATE_WIRED uint32_t* seed = nullptr;

    ZSTATE_NOT_SAVED std::function<bool()> enabled;
    ZSTATE_NOT_SAVED std::function<void(int kind)> event;

    void setMotor(bool on, bool forced);
    void tick();
    void reset();
    int32_t nextGap();
    // The coin optic as a port bit while the motor runs or is forced (inverted on request),
    // else the idle level 1 << bit; kept in lastSense.
    uint8_t senseBit(int bit, bool invert);

private:
    void send(int kind);
};
