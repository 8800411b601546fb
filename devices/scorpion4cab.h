#pragma once
// Cabinet devices of the SCORPION4 board: the two parallel hoppers the P0-P3 outputs and the two
// payout enables drive, and the colour LED link, a clocked serial line whose bursts of command
// and data byte pairs make frames of LED data and brightness levels for the renderer.
#include "base/statemarks.h"

#include <array>
#include <cstdint>
#include <functional>

struct Z20CabinetEffects;

// Steps the shared random seed and gives a delay stretched 2, 3 or 4 times now and then, the way
// a real hopper's coins sometimes jam for a moment. Without a seed the delay is unchanged.
uint16_t z20StretchedDelay(uint32_t* seed, int32_t delay);

struct Z20BfmHopper {
    std::array<uint16_t, 2> left{};
    std::array<uint8_t, 2> opto{};
    std::array<uint8_t, 2> drive{};
    std::array<uint8_t, 2> running{};
    ZSTATE_RANGE(0, 1) std::array<uint8_t, 2> phase{};
    std::array<int32_t, 2> coins{1, 1};
    uint8_t enable2 = 0, enable1 = 0;
    int32_t pulse = 20;
    int32_t interval = 150;
    int32_t startDelay = 30;
    uint8_t outputs = 0;
    int32_t pulseMs = 20;
    // Hopper index and covered; not installed by the board.
    ZSTATE_NOT_SAVED std::function<void(int, int)> optic;
    ZSTATE_WIRED Z20CabinetEffects* fx = nullptr;
    ZSTATE_WIRED uint32_t* rng = nullptr;

    void update();
    // One millisecond.
    void tick();
    void reset();

private:
    bool effectsAllowed() const;
};

struct Z20BfmColourLed {
    static constexpr int kFrameBytes = 384;
    static constexpr int kLevels = 6;
    static constexpr int kRing = 16;
    static constexpr int kRingEntry = kFrameBytes + kLevels;

    struct Receiver {
        int32_t clk = 0;
        int32_t count = 0;
        uint8_t shift = 0;
        uint8_t selected = 0;
        uint8_t byte = 0;
        uint8_t ready = 0;
        uint8_t end = 0;
    };

    Receiver sh;
    std::array<uint8_t, kFrameBytes> buf{};
    std::array<uint8_t, kLevels> levels{};
    int32_t count = 0;
    uint16_t word = 0;
    ZSTATE_RANGE(0, 48) int32_t bytes = 0;
    int32_t cmds = 0;
    ZSTATE_RANGE(0, 48) int32_t ptr = 0;
    std::array<std::array<uint8_t, kRingEntry>, kRing> ring{};
    ZSTATE_RANGE(0, 15) int32_t wr = 0;
    ZSTATE_RANGE(0, 15) int32_t rd = 0;
    int32_t overrun = 0;

    // Bit 2 select, bit 0 clock, bit 1 data (inverted).
    void clockIn(uint8_t x);
    void commitFrame();
    // Copies the oldest unread frame (384 data bytes, then the 6 levels); false when none waits.
    bool readFrame(uint8_t* out);
    // The receiver, buffer and ring emptied (a board reset).
    void clear();

private:
    void takeByte(uint8_t b);
};
