#pragma once
// The ball unit of Gamball machines: a field of twelve numbered holes into which the machine fires
// a ball on a change of its AUX1 output, the landing hole reported on the hole sensor switches.
// Owned by the Cabinet by value; stepped from its clock.
#include <cstdint>
#include <functional>
#include <random>

struct BallUnit {
    // What the unit reads and drives of the machine.
    struct Machine {
        std::function<int()> aux1Port;
        std::function<int(int)> switchByte;
        std::function<void(int, bool)> setSwitch;
    };
    static constexpr int kFirstSensor = 36;
    static constexpr int kCooldownMs = 2000;
    static constexpr int kRestCell = 8;

    bool on = false;
    int x = 0, y = 0, w = 0, h = 0;
    int aux1 = 0;
    bool flying = false;
    int targetCell = 0, restCell = kRestCell;
    double ballX = 0, ballY = 0;
    double flightMs = 0;
    std::int64_t cooldownMs = 0;
    bool droveSensors = false;
    std::mt19937 random{0x6A3B};

    // The hole under a sensor code 0 to 15; 0 for a code that names none.
    static int holeOfSensorCode(int code);
    static int sensorCodeOfHole(int hole);
    static int cellOfHole(int hole);
    // The state of a newly set-up unit, taking the AUX1 value as already seen.
    void reset(int aux1Now);
    // One clock step; fires on a change of AUX1's low four bits outside turbo and every 2 s at most.
    void step(const Machine& machine, std::int64_t elapsedMs, bool turbo);
};
