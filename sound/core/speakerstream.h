#pragma once
// The one-bit speaker of the small 6800 and 6809 boards (BLACKBOX, MPU2, MPU1): a port line whose
// level changes become band-limited steps, read out in 20,000-cycle frames and queued for the
// host's sound pull. Owned by value by its driver, which reports each level change and clocks it
// with every step's cycles.
#include "base/statemarks.h"
#include <cstdint>
#include <vector>

#include "sound/core/blipbuffer.h"

class Z20SoundManager;

struct Z20SpeakerStream {
    static constexpr int32_t kTick = 10000;      // cycles of one sound tick
    static constexpr int32_t kFrame = 2 * kTick; // cycles of one buffer frame
    static constexpr int32_t kHigh = 0x4000;     // synthesiser level of a high line

    Z20BlipBuffer sndBuf;
    Z20BlipSynth synth;
    int32_t sndFrameCycles = 0; // cycle position inside the current frame
    int32_t sndTickLeft = kTick;
    int32_t sndTicks = 0; // ticks since the last frame end (0 or 1)
    std::vector<int16_t> sndOut;
    uint64_t sndRead = 0; // next sample of sndOut the host takes
    int16_t sndLast16 = 0;
    int16_t sndLastSynth = 0;
    ZSTATE_WIRED Z20SoundManager* smVol = nullptr; // gain source; null: unity
    int32_t clockRate = 1000000;
    uint32_t framesRendered = 0;

    // Sets the stream up for the host's output rate and the board's clock. The queue starts with
    // one frame of silence.
    void setSampleRate(int32_t rate, int32_t clock = 1000000);
    // The speaker line changed to high or low at the current cycle of the frame.
    void setLevel(bool high);
    // Charges one board step; a frame is rendered at every second tick.
    void clock(int32_t cycles);
    // Takes count samples for the host; the last one repeats when the queue runs dry.
    void pull(int16_t* out, int32_t count);
    // Samples per frame at the current rate.
    int32_t frameSamples() const { return 2 * (sndBuf.sampleRate / 100); }
    uint64_t unread() const { return sndOut.size() - sndRead; }

private:
    // True when the tick ended a frame.
    bool tick();
    void endFrame();
};
