#pragma once
// The serial data-logging unit ("datapak") that several drivers hang on one serial channel: it
// frames the program's bytes into messages, checks their checksum, acknowledges them or hands them
// to the driver's handler, and paces the reply bytes back. Held by value by its driver, which
// installs the two callbacks and sets `timeout`.
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <functional>

struct Z20Datapak {
    static constexpr int kReplySize = 20;
    static constexpr uint8_t kAck = 0x06;
    static constexpr int32_t kReplyDelay = 50000; // cycles before each reply byte

    // Receives the message length, the message bytes and the reply buffer (kReplySize bytes);
    // returns the reply length, 0 for a plain acknowledgement.
    using Handler = std::function<int(int length, const uint8_t* message, uint8_t* reply)>;
    using ReplyCallback = std::function<void(uint8_t byte)>;

    uint8_t type = 0;
    std::array<uint8_t, 256> buf{};
    std::array<uint8_t, kReplySize> reply{};
    ZSTATE_RANGE(0, 20) uint8_t replyPos = 0;
    uint8_t replyLeft = 0;
    uint8_t pace = 0;
    uint8_t acked = 0;
    uint8_t sum = 0;
    int32_t lastByte = 0;
    uint8_t count = 0;
    int32_t timer = 0;
    int32_t interval = 0;
    uint8_t idle = 0;
    int32_t timeout = 0;

    ZSTATE_NOT_SAVED ReplyCallback replyCallback;
    ZSTATE_NOT_SAVED Handler handler;

    void receiveByte(uint8_t byte, int32_t time);
    void tick(int32_t cycles);
    void handleMessage();
};
