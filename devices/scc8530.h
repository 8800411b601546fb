#pragma once
// The Z8530 serial controller of the plasma display board, as far as the MPU4 board's plasma link
// reaches it: channel A's transmit set-up, its status register 0, its 3-byte receive FIFO and its
// transmit shifter. Held by value by the plasma driver, which points the MPU4 board at it.
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <functional>

struct Z20Scc8530 {
    struct Channel {
        std::array<uint8_t, 16> wr{}; // write registers; 5 bit 3 transmit enable, 11 bits 3-4 clock
        uint8_t rr0 = 0x04;           // bit 0 receive character available, bit 2 transmit empty
        std::array<uint8_t, 3> rxFifo{};
        ZSTATE_RANGE(0, 3) uint8_t rxCount = 0;
        int32_t txBits = 0; // bits of the character being sent, 0 idle
        uint8_t txData = 0;
    };
    std::array<Channel, 2> ch{};
    // (kind character, channel, receive FIFO count, byte), for the plasma board's trace.
    ZSTATE_NOT_SAVED std::function<void(char kind, int channel, int count, uint8_t byte)> trace;
};
