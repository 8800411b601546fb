#pragma once
// A note validator speaking the SSP serial protocol: frames opened by 0x7F (a doubled 0x7F is a
// data byte), an address and sequence bit, a length, a command and CRC-16 (polynomial 0x8005,
// start 0xFFFF). It answers resets, inhibits, setup, polls with note events, and repeats its last
// reply when the host resends a frame. Held by value by its board, which feeds it the bytes the
// program sends and installs the sender that carries the replies back.
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <functional>

struct Z20Ssp {
    static constexpr int kRx = 256;
    static constexpr int kTx = 60;

    std::array<uint8_t, kRx> rx{};          // the frame being received
    std::array<uint8_t, kTx> tx{};          // the last reply, escapes not applied
    std::array<uint8_t, 21> ev{};           // events of one poll
    int32_t left = 0;                       // bytes still expected; 0 while no frame is open
    ZSTATE_RANGE(0, 256) int32_t count = 0; // bytes of rx in use
    uint8_t address = 0;                    // the validator's own address
    uint32_t lastTime = 0;
    uint8_t crcLo = 0xFF;
    uint8_t crcHi = 0xFF;
    uint8_t seq = 0;
    uint8_t frameAddr = 0;
    uint8_t pair = 0; // a 0x7F was seen inside a frame and waits for its partner
    uint8_t crcErr = 0;
    uint8_t lastSeq = 1;
    ZSTATE_RANGE(0, 60) int32_t lastLen = 0;
    uint8_t wasReset = 1;
    std::array<uint8_t, 4> serial{0x12, 0x34, 0x56, 0x78};
    uint8_t rejectCode = 0x10;
    uint8_t notePending = 0;
    uint8_t channel = 0;
    uint8_t noteState = 0; // 1 credit due, 2 credited, 4 reject due, 5 rejecting, 6 rejected
    uint8_t changed = 1;   // the inhibits or the display light changed
    uint8_t displayOn = 0;
    uint16_t inhibits = 0; // bit c - 1 set: channel c is accepted
    uint8_t enabled = 0;
    uint32_t frames = 0;
    uint32_t replies = 0;
    uint32_t dropped = 0; // frames longer than the receive buffer
    ZSTATE_NOT_SAVED std::function<void(const uint8_t* bytes, int length)> send;

    void reset();
    void receive(uint8_t byte, uint32_t time);
    void handleCommand();
    void sendReply(uint8_t code, int length, const uint8_t* data);
    // A note arrives on channel 1-16: the next polls report it.
    void insertNote(int channel);
    static uint16_t crcStep(uint16_t crc, uint8_t byte);
    static uint16_t crc(const uint8_t* bytes, int length);

private:
    void openFrame();
    void take(uint8_t byte);
};
