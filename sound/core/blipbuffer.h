#pragma once
// Band-limited synthesis: Z20BlipSynth turns each change of a chip's output level into a
// windowed-sinc step (16 taps in 64 phases) added into a Z20BlipBuffer, which integrates the steps
// and reads them out through a one-pole high-pass filter. Owned by a sample stream or a board.
#include "base/statemarks.h"
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <vector>

class Z20BlipBuffer {
public:
    std::int32_t factor = INT_MAX;
    std::uint32_t offset = 0;
    std::vector<std::int32_t> buf;
    std::int32_t size = 0;
    std::int32_t modified = 0;
    std::int32_t accum = 0;
    std::int32_t bassShift = 0;
    std::int32_t sampleRate = 0;
    std::int32_t clockRate = 0;
    std::int32_t bassFreq = 16;
    std::int32_t length = 0;
    std::uint32_t frac = 0;

    static constexpr int kExtra = 18;
    static constexpr std::uint64_t kBacklogFrames = 3;  // unread frames a stalled reader is left
    static constexpr std::uint64_t kCompactFrames = 64; // consumed frames removed at once
    // The 16.16 write position cannot address more samples than this.
    static constexpr int kMaxSize = 65453;

    // Sizes the buffer for ms milliseconds at rate (0 ms: the largest buffer) and clears it.
    void setSampleRate(std::int32_t rate, std::int32_t ms);
    // The boards' set-up: 250 ms at rate with a 1 Hz bass, its time in cycles of a clock-Hz
    // processor (16.16 samples a cycle), nothing carried.
    void setClockedRate(std::int32_t rate, std::int32_t clock);
    // Ends a frame of `cycles` clock cycles: the position moves on by the frame's samples (the
    // fraction carried), n samples are read out (missing ones repeat the last, kept in
    // lastSynth), scaled by gain and clamped onto the queue out. A reader that stalls (read is
    // its position) is left at most three frames of the past, and the consumed part is dropped
    // once it passes 64 frames.
    void endFrameInto(std::int64_t cycles, std::int32_t n, float gain, std::int16_t& lastSynth,
                      std::vector<std::int16_t>& out, std::uint64_t& read);
    void clear();
    std::int32_t samplesAvailable() const { return static_cast<std::int32_t>(offset >> 16); }
    // Reads up to max samples through the high-pass filter, clamped to 16 bits, and removes them.
    std::int32_t readSamples(std::int16_t* out, std::int32_t max);
    void removeSamples(std::int32_t count);
    // The samples the buffer really holds: a restored state can carry a size and a buffer that
    // disagree, and reading must stay inside the buffer whichever is the smaller.
    std::int32_t held() const
    {
        return std::min(size, static_cast<std::int32_t>(std::min<std::size_t>(buf.size(), INT32_MAX)));
    }
};

class Z20BlipSynth {
public:
    static constexpr int kPhases = 64;
    static constexpr int kHalfWidth = 8;
    static constexpr int kUsed = kPhases * kHalfWidth + 1; // 513

    std::array<std::int16_t, 516> imp{};
    double volumeUnit = 0.0;
    std::int32_t kernelUnit = 0;
    ZSTATE_WIRED Z20BlipBuffer* buf = nullptr;
    std::int32_t lastAmp = 0;
    std::int32_t deltaFactor = 0;

    // Builds the step kernel for the given treble equalisation.
    void trebleEq(double trebleDb, double rolloffHz, double sampleRate, double cutoffHz);
    void setVolumeUnit(double unit);
    // Adds a step to amplitude at time (in clocks of the buffer's frame, or in factor units when
    // the buffer has no clock rate). A step that falls outside the buffer is dropped.
    void update(std::int64_t time, std::int32_t amplitude);

private:
    void generateKernel(double trebleDb, double rolloffHz, double sampleRate, double cutoffHz);
    void adjustImpulse();
};
