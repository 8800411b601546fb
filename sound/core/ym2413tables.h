#pragma once
// Process-wide tables of the YM2413 models, one set per output rate, built once on first use
// (thread-safe static initialisation) and read-only afterwards.
#include <array>
#include <cstdint>

struct Ym2413Patch {
    std::int32_t TL = 0, FB = 0, EG = 0, ML = 0, AR = 0, DR = 0, SL = 0, RR = 0, KR = 0, KL = 0, AM = 0,
                 PM = 0, WF = 0;
    std::uint32_t update = 0;
};

struct Ym2413Tables {
    static constexpr double kClock = 3579545.0;

    std::int32_t rate = 0;
    std::array<std::int32_t, 256> vibrato{};
    std::array<std::int32_t, 256> tremolo{};
    std::array<std::int32_t, 256> linear{};
    std::array<std::int32_t, 128> attackCurve{};
    std::array<std::int32_t, 512> fullSine{};
    std::array<std::int32_t, 512> halfSine{};
    std::int32_t level[16][8][64][4]{};
    std::uint32_t attackRate[16][16]{};
    std::uint32_t decayRate[16][16]{};
    std::array<std::uint32_t, 16> sustainLevel{};
    std::uint32_t keyScaleRate[2][8][2]{};
    std::uint32_t phaseIncrement[512][8][16]{};
    Ym2413Patch defaults[19][2]{};

    // The tables for 44100 Hz (second-generation model) or 64000 Hz (first generation).
    static const Ym2413Tables& forRate(std::int32_t rate);
    std::uint32_t adjust(double x) const;

private:
    explicit Ym2413Tables(std::int32_t rate);
};

// The instrument ROM: rows 1-15 melodic, 16-18 the rhythm pairs.
extern const std::uint8_t kYm2413Instruments[19][8];
