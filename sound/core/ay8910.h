#pragma once
// AY-3-8910 sound generator, pull model of the first-generation drivers: the owner asks for blocks
// of 16-bit samples at 64000 Hz and the model measures, within each sample, how long every square
// wave was high. Owned by the classic board.
#include <array>
#include <cstdint>

class Ay8910 {
public:
    std::uint8_t busLatch = 0;
    std::int32_t sampleRate = 64000;
    std::int32_t addressLatch = 0;
    std::array<std::uint8_t, 16> reg{};
    std::int32_t stepPerSample = 9754;
    // Tone A, B, C, then noise, then envelope, in clock units.
    std::array<std::int32_t, 3> period{};
    std::int32_t periodN = 0;
    std::int32_t periodE = 0;
    std::array<std::int32_t, 3> count{};
    std::int32_t countN = 0;
    std::int32_t countE = 0;
    std::array<std::int32_t, 3> amp{};
    std::int32_t ampE = 0;
    std::array<std::uint8_t, 3> envMode{};
    std::array<std::uint8_t, 3> output{};
    std::uint8_t outputN = 0xFF;
    std::int8_t envStep = 0;
    std::uint8_t envHold = 0;
    std::uint8_t envAlt = 0;
    std::uint8_t envXor = 0;
    std::uint8_t envHolding = 0;
    std::int32_t lfsr = 1;
    std::array<std::int32_t, 32> vol{};
    std::int32_t filterR1 = 820;
    std::int32_t filterR2 = 500;
    std::int32_t filterR3 = 0;
    std::int32_t filterC = 10000;
    std::int32_t filterLast = 0;
    std::int32_t portAOut = 0;
    std::int32_t portBOut = 0;
    std::int32_t portAIn = 0;
    std::int32_t portBIn = 0;
    std::uint8_t portAChanged = 0;
    std::uint8_t portBChanged = 0;

    // Full scale 0x4FFF, 1.5 dB per entry.
    static constexpr std::array<std::int32_t, 32> kVolume = {
        0,    115,  137,  163,  193,  230,  273,  325,  386,  458,  545,  648,   770,   915,   1087,  1292,
        1536, 1825, 2169, 2578, 3064, 3642, 4328, 5144, 6114, 7266, 8636, 10264, 12199, 14498, 17231, 20479};

    Ay8910();
    // Clock in Hz; values of 0 or below are ignored.
    void setClock(std::int32_t clock);
    void reset();
    void write(int port, std::uint8_t data);
    std::uint8_t read() const;
    void busWrite(std::uint8_t data, int bc2, int bdir, int bc1);
    void writeRegister(int r, std::uint8_t v);
    void update(std::int16_t* out, int count);
    // The output filter's coefficient in 1/65536.
    std::int32_t filterCoefficient() const;

private:
    void updateBlock(std::int16_t* out, int count);
};
