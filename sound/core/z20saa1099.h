#pragma once
// Philips SAA1099 six-channel tone and noise generator with two envelope generators, rendered one
// mono sample at a time (both stereo halves folded). The board writes the address and data ports
// and calls render at the chip model's sample rate. Owned by the board.
#include "base/statemarks.h"
#include <array>
#include <cstdint>

class Z20Saa1099 {
public:
    struct Channel {
        std::uint8_t freqValue = 0; // 0-255: the divider byte of registers 0x08-0x0D
        std::uint8_t toneEnable = 0;
        std::uint8_t noiseEnable = 0;
        ZSTATE_RANGE(0, 7) std::uint8_t octave = 0;
        std::int32_t ampLeft = 0; // 0-30719
        std::int32_t ampRight = 0;
        std::int32_t envLeft = 16; // 0-15, or 16 when its envelope generator is off
        std::int32_t envRight = 16;
        double counter = 0.0; // phase counter, in sample-rate units
        double freq = 0.0;    // Hz
        double pendingFreq = 0.0;
        std::uint8_t level = 0; // square-wave state
    };
    struct Noise {
        double counter = 0.0;
        double rate = 0.0; // Hz
        std::uint32_t shift = 0;
    };
    struct Envelope {
        std::uint8_t enable = 0;
        std::uint8_t invertRight = 0;
        ZSTATE_RANGE(0, 7) std::uint8_t mode = 0;
        std::uint8_t bits3 = 0; // 3-bit resolution
        std::uint8_t extClock = 0;
        ZSTATE_RANGE(0, 63) std::uint8_t step = 0;
    };

    static constexpr int kSampleRate = 44100;

    ZSTATE_RANGE(0, 31) std::uint8_t selected = 0;
    std::array<Channel, 6> ch{};
    std::array<Noise, 2> noise{};
    std::array<Envelope, 2> env{};
    std::uint8_t allEnable = 0;
    std::uint8_t sync = 0;
    std::int32_t sampleRate = kSampleRate;
    std::int32_t out = 0; // the last output sample

    Z20Saa1099() = default;

    // Address port: selects the register; selecting an envelope register is the external clock
    // of both envelope generators that use it.
    void writeAddress(std::uint8_t value);
    // Data port: writes the selected register.
    void write(std::uint8_t value);
    void envelopeStep(int generator);
    // The next output sample into `out`; true when it differs from the previous one.
    bool render();

    // The envelope shapes, 64 steps of 0-15 each; steps 32-63 are the part that repeats.
    static int envelopeLevel(int mode, int step);
    static double toneFrequency(int value, int octave);

private:
    void applyEnvelope(int generator);
    static void setPending(Channel& c);
};
