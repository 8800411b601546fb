#pragma once
// The Z8530 serial controller of the MPU4 plasma display board, at the level the plasma board's
// program and the MPU4 board's bit-serial link need: register access through a pointer, a 3-byte
// receive FIFO per channel, a baud-rate generator that paces the transmitter, DTR and RTS outputs
// and an interrupt request. Characters arrive whole from outside; there are no modem inputs and no
// synchronous modes. Held by value by the plasma board, which points the MPU4 board at it.
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <functional>

struct Z20Scc8530 {
    struct Chan {
        // Write registers as last written through this channel (WR2 and WR9, shared on the chip,
        // kept per channel): 1 interrupt enables, 4 clock mode, 5 transmit control (bit 7 DTR, bit 3
        // transmitter on, bit 1 RTS), 11 clock sources, 12/13 time constant, 14 generator control.
        std::array<uint8_t, 16> wr{};
        // Read registers: RR0 bit 0 character available, bit 1 zero count, bit 2 transmit empty.
        std::array<uint8_t, 16> rr{};
        std::array<uint8_t, 3> rx{}; // receive FIFO, oldest first
        ZSTATE_RANGE(0, 3) uint8_t rxCount = 0;
        // Baud-rate generator counter; wider than the chip's 16 bits so that a time constant above
        // 32,767 counts down rather than reading as negative.
        int32_t brg = 0;
        // Prescaler accumulator of processor cycles. It wraps at 8 bits while the shift is 7 or
        // less; the x16, x32 and x64 modes after a board reset (shifts 10, 12 and 14) count in 16
        // bits instead, so that they pace a transmitter too.
        uint16_t acc = 0;
        ZSTATE_RANGE(0, 14) uint8_t shift = 2; // the generator counts once per 2^shift cycles
        uint8_t txBits = 0;                    // bit times left of the character being sent
        uint8_t txData = 0;
        ZSTATE_RANGE(0, 15) uint8_t ptr = 0; // register of the next control access
        uint8_t dtr = 0, rts = 0;
        uint8_t rtsChg = 0;  // a WR5 write changed RTS
        uint8_t wr5Last = 0; // WR5 before its last write
    };
    static constexpr uint8_t kRxAvailable = 0x01;
    static constexpr uint8_t kZeroCount = 0x02;
    static constexpr uint8_t kTxEmpty = 0x04;
    static constexpr int kChannelA = 0;
    static constexpr int kChannelB = 1;

    ZSTATE_RANGE(1, 2) uint32_t clk = 1; // clock factor of the prescalers: 2 after a board reset
    std::array<Chan, 2> ch{};
    ZSTATE_NOT_SAVED std::function<void(int level)> dtrA, dtrB;
    ZSTATE_NOT_SAVED std::function<void(uint8_t byte)> txA, txB;
    // (kind letter, channel index, register, value): "T" data written, "w" control written, "R" a
    // byte delivered to channel A's receiver from the link.
    ZSTATE_NOT_SAVED std::function<void(char kind, int channel, int reg, uint8_t value)> log;

    Z20Scc8530();

    // Register select 0-7: bit 0 data (1) or control (0), bit 1 channel A (1) or B (0).
    void write(int select, uint8_t value);
    uint8_t read(int select);
    // Advances both baud-rate generators; true while an interrupt is requested.
    bool clock(int32_t cycles);
    bool interruptPending() const;
    void boardReset();

    // The MPU4 board's link: a whole byte for channel A's receiver (lost when the FIFO is full),
    // and the next bit of channel A's transmitter at a link clock (1 while idle or not linked).
    void receiveA(uint8_t byte);
    int linkTxBit();

private:
    void writeChan(int c, bool data, uint8_t value);
    uint8_t readChan(int c, bool data);
    void dataWrite(Chan& h, uint8_t value);
    uint8_t popRx(Chan& h);
    void resetChan(Chan& h);
    void clockChan(int c, int32_t cycles);
};
