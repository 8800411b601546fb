#pragma once
// The classic MPU4's control of its MSM6376-style two-channel phrase player through the sound
// PIA: port A carries the phrase number, port B the control lines (ST, OE, volume clock and
// direction), CA2 a reset. Phrase starts go to the driver's sound latch, which plays `current` on
// `channel` of the sampled-sound engine. Owned by the board; used from the machine's thread only.
#include <array>
#include <cstdint>
#include <functional>

class Sample;

class Msm6376Ctl {
public:
    std::array<std::int32_t, 2> playing{-1, -1};
    std::uint8_t stChanged = 0, oeChanged = 0, volClkChanged = 0, volDirChanged = 0;
    std::uint8_t st = 0, oe = 0, volClk = 0, volDir = 0;
    std::uint8_t volume = 0;
    std::uint8_t data_ = 0;
    std::uint8_t latch1 = 0, latch2 = 0;
    std::uint8_t ctrl = 0;
    std::uint8_t atten = 0;
    std::uint8_t stPulses = 0;
    std::uint8_t nar = 0;
    std::uint8_t notBusy = 0;
    std::int16_t narTimer = 0;
    std::uint8_t channel = 0;
    std::uint8_t current = 0;
    std::uint8_t queued1 = 0, queued2 = 0;

    // What the machine lends the controller: its engine and sampled-sound flag, the classic
    // board's sound type option and the driver's sound latch.
    const Sample* engine = nullptr;
    const std::uint8_t* sampledFlag = nullptr;
    int soundType = 0;
    std::function<void()> soundLatch;

    Msm6376Ctl();
    void reset();
    void data(std::uint8_t byte) { data_ = byte & 0x7F; }
    void control(std::uint8_t v);
    bool playQueued();
    void tick();

private:
    bool available(int n) const;
    bool sampledSound() const { return sampledFlag && *sampledFlag; }
    void startLatch();
};
