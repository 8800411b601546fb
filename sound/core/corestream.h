#pragma once
// Sample streams between a chip emulated in machine cycles and the host's output rate.
// Z20CoreStream: each output-level change becomes a band-limited step; a buffer frame is closed
// every 1/50 s of machine time and its samples are queued for the render path. Owned by a board
// by value and used on its machine's thread only.
#include "base/statemarks.h"
#include <cstdint>
#include <vector>

#include "sound/core/blipbuffer.h"

class Z20SoundManager;

struct Z20CoreSound {
    Z20BlipBuffer buf;
    Z20BlipSynth synth;
    std::int32_t clock = 0;
    std::int32_t frameCycles = 0;
    std::int32_t tickLeft = 0;
    std::int32_t ticks = 0;
    std::int32_t tickRem = 0;
    std::int32_t frameLen = 0;
    std::vector<std::int16_t> out;
    std::uint64_t rd = 0;
    std::int16_t last16 = 0;
    std::int16_t lastSynth = 0;
    ZSTATE_WIRED Z20SoundManager* smVol = nullptr;

    // Sets the stream up for output rate R and chip clock C (cycles per second).
    void init(std::int32_t outputRate, std::int32_t chipClock);
};

class Z20CoreStream {
public:
    Z20CoreSound core;
    std::uint64_t pos = 0;

    void setLevel(std::uint64_t t, std::int32_t level);
    void runTo(std::uint64_t t);
    void advance(std::int32_t cycles);
    // End of a 1/100 s tick; true when it closed a buffer frame.
    bool flush();
    // Adds count queued samples into out after running to t; a dry queue repeats its last sample.
    void mixInto(std::int32_t* out, int count, std::uint64_t t);

private:
    void span(std::int32_t n);
};

// Box-filtered level steps: chips append (cycle, level) steps in time order and the render path
// averages the level over each output sample's interval.
class Z20PsgStream {
public:
    struct Step {
        std::uint64_t cyc = 0;
        std::int16_t level = 0;
    };
    // At most the chip's kMaxSteps (upd7759.h) are ever queued.
    ZSTATE_RANGE(0, 1048576) std::vector<Step> steps;
    std::int16_t level = 0;
    std::uint64_t renderPos = 0;

    void render(std::int32_t* out, int count, std::uint64_t t);
};
