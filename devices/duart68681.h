#pragma once
// The MC68681 DUART: two serial channels with 3-byte receive FIFOs, a 16-bit counter/timer,
// input and output ports and an interrupt status/mask pair. Held by value by its driver, which
// ticks it with processor cycles, derives the interrupt from isr & imr and fills the receive
// queues.
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <functional>

struct Z20Duart68681 {
    static constexpr int kQueue = 100;

    struct State {
        std::array<uint8_t, 2> mr1;
        std::array<uint8_t, 2> sr;
        std::array<uint8_t, 2> mr2;
        std::array<uint8_t, 2> csr;
        std::array<uint8_t, 2> cr;
        uint8_t opr;
        int32_t prescale;
        uint8_t toggle;
        std::array<uint8_t, 6> rxFifo;
        ZSTATE_RANGE(0, 3) std::array<uint8_t, 2> rxCount;
        std::array<uint8_t, 2> txShift;
        uint8_t ip;
        uint8_t ipLast;
        uint8_t queueEscB;
        uint8_t queueEscPendB;
        uint8_t ipcrDelta;
        uint8_t opcr;
        uint8_t acr;
        uint8_t ctur;
        uint8_t ctlr;
        uint8_t isr;
        uint8_t imr;
        uint8_t ivr;
        uint8_t op;
        std::array<uint8_t, 2> thr;
        std::array<int32_t, 2> thrPending;
        std::array<uint8_t, 2> lastTx;
        uint8_t op_changed;
        int32_t counter; // 1/64-cycle units
        std::array<uint8_t, 2 * kQueue> queue;
        std::array<uint8_t, 2> inCallback;
        std::array<int32_t, 2> baud;
        std::array<int32_t, 2> charTime; // 1/64-cycle units per character
        std::array<uint8_t, 2> rxEnabled;
        std::array<uint8_t, 2> txEnabled;
        // Read and write positions of each channel's queue.
        ZSTATE_RANGE(0, 99) std::array<int32_t, 2> queueRd;
        ZSTATE_RANGE(0, 99) std::array<int32_t, 2> queueWr;
        uint32_t flags;
        uint32_t id;
        std::array<uint8_t, 2> mrPtr;
        uint8_t counterStarted;
        std::array<uint8_t, 2> chanFlags;
        int32_t clk64; // 1/64-cycle units per period of the 3.6864 MHz crystal
        std::array<int32_t, 2> txTimer;
        std::array<int32_t, 2> queueDelay;
    };

    // Bits of State::flags.
    static constexpr uint32_t kShiftingA = 1u << 0;
    static constexpr uint32_t kQueueA = 1u << 2;
    static constexpr uint32_t kThrA = 1u << 4;
    static constexpr uint32_t kCounterRunning = 1u << 6;

    State s{};
    ZSTATE_NOT_SAVED std::array<std::function<void(uint8_t)>, 2> transmit; // per channel; may be empty

    Z20Duart68681();

    void reset(uint32_t id);
    uint8_t readRegister(int reg);
    void writeRegister(int reg, uint8_t value);
    void tick(int32_t cycles);
    void updateCharTime();
    void counterExpired();

    // Puts a byte into a channel's receive queue, delivered one character time apart. False when
    // the queue is full (the byte is not taken).
    bool queueByte(int channel, uint8_t byte);
    bool interruptPending() const { return (s.isr & s.imr) != 0; }
    // A byte the channel's own transmitter put on a one-wire line its receiver also hears: into
    // the receive FIFO while the receiver is on (lost, with the overrun bits, when the FIFO is
    // full); the channel's queued bytes then wait holdChars character times.
    void echo(int channel, uint8_t byte, int holdChars);
    // Whether a channel's paced queue holds a byte or still waits its delay.
    bool queueBusy(int channel) const { return (s.flags & (kQueueA << channel)) != 0; }

    static int32_t baudRate(int tableSet, int nibble);

private:
    void receive(int ch, uint8_t byte);
    void deliverQueue(int ch, int64_t t);
    void updateCounterRunning();
    int32_t reloadUnits() const;
};
