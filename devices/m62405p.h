#pragma once
// The Mitsubishi M62405P electronic volume: two channels of volume and tone, surround and an
// outside output, set over a two-wire serial link. Held by value by its board, which passes the
// clock and data lines on every change of its port and reads `dataLow()` back as the chip's
// acknowledge.
#include "base/statemarks.h"
#include <array>
#include <cstdint>

struct M62405p {
    // The first byte of every transfer: the chip's own address.
    static constexpr uint8_t kAddress = 0x82;
    static constexpr uint8_t kPowerOnTone = 0x99;
    static constexpr uint8_t kPowerOnEffect = 7;

    std::array<uint8_t, 2> volume{}; // bits 0-4 the step, bits 5-6 the fine step
    std::array<uint8_t, 2> tone{kPowerOnTone, kPowerOnTone};
    uint8_t surround = 0;
    uint8_t effect = kPowerOnEffect;
    uint8_t monaural = 0;
    uint8_t outside = 0;
    uint32_t writes = 0;
    uint32_t volumeWrites = 0;
    uint32_t toneWrites = 0;
    uint32_t surroundWrites = 0;
    uint32_t outsideWrites = 0;
    uint8_t scl = 1;
    uint8_t sda = 1;
    ZSTATE_RANGE(-1, 3) int32_t byteN = -1; // byte of the transfer, -1 between transfers
    ZSTATE_RANGE(0, 8) int32_t bitN = 0;
    uint8_t shift = 0;
    uint8_t mode = 0;
    uint8_t ackSlot = 0; // the clock pulse after a byte is the chip's acknowledge
    uint8_t ackLow = 0;  // the chip pulls data low for that pulse

    // Volumes 0, tone and effect as at power-on, both lines high, no transfer.
    void reset();
    // One call per change of the owner's port; both lines are 0 or 1.
    void lines(int clock, int data);
    bool dataLow() const { return ackLow != 0; }
    // The gain of channel 0's volume setting against full scale (0 silent).
    double gain() const;

private:
    void takeByte();
};
