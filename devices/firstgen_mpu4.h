#pragma once
// Chip records of the first-generation MPU4 board (the spACE board reuses its PIA): the 6821
// PIA and 6840 timer where they differ from the data sheets as that board's driver relies on, a
// bit-serial data port that answers like a data logger, and the board's small timers and
// latches. Held by value by the board, reset by its reset, each with a fixed legacy state block.
#include <array>
#include <cstdint>

struct pia {
    std::array<uint8_t, 4> edge{}; // edge-pending bytes
    uint8_t cra = 0;
    uint8_t crb = 0;
    uint8_t ora = 0;
    uint8_t orb = 0;
    uint8_t ina = 0;
    uint8_t inb = 0;
    uint8_t changeA = 0; // bits changed by the last port A write
    uint8_t changeB = 0;
    uint8_t ddra = 0;
    uint8_t ddrb = 0;
    uint8_t ca1 = 0;
    uint8_t ca2 = 0;
    uint8_t cb1 = 0;
    uint8_t cb2 = 0;
    uint8_t ca2In = 1;
    uint8_t cb2In = 1;
    uint8_t ca2Changed = 0;
    uint8_t cb2Changed = 0;
    uint8_t ca2Out = 0;
    uint8_t cb2Out = 0;
    uint8_t portAWritten = 0;
    uint8_t portBWritten = 0;
    uint8_t readStrobe = 0;
    uint8_t writeStrobe = 0;

    void reset() { *this = pia{}; }
    uint8_t read(int reg);
    void write(int reg, uint8_t value);
    void setCa1(int level);
    void setCb1(int level);
    void setCa2Input(int level);
    void setCb2Input(int level);

    static constexpr int kStateSize = 28;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);
};

struct ptm {
    uint8_t msb = 0;
    uint8_t flagsRead = 0;
    std::array<uint16_t, 3> latch{};
    std::array<uint8_t, 3> cr{1, 0, 0};
    std::array<uint8_t, 4> outputChanged{};
    std::array<uint8_t, 3> latchWritten{};
    uint8_t status = 0;
    std::array<uint16_t, 3> counter{0xFFFF, 0xFFFF, 0xFFFF};
    uint8_t chain = 0; // timer 3's time-outs clock timers 1 and 2 on external clock
    uint8_t div8 = 0;

    void reset() { *this = ptm{}; }
    void write(int reg, uint8_t value);
    uint8_t read(int reg);
    void clock(int cycles);
    bool irq() const { return (status & 0x80) != 0; }

    static constexpr int kStateSize = 27;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);

private:
    bool countDown(int t);
    void updateIrq();
};

// The serial link to a data logger: frames from the program are taken one bit per call and
// answered with 0x06, sent one bit per tick.
struct dataport {
    static constexpr uint8_t kAnswer = 0x06;

    uint8_t rxStep = 0; // 0 start bit, 1-8 data, 9 parity, 10 stop, 11 second stop
    uint8_t rxByte = 0;
    uint8_t rxParity = 0;
    uint8_t received = 0; // last complete byte
    uint8_t txPending = 0;
    uint8_t txByte = 0;
    uint8_t txStep = 0; // 0 idle, 1-8 data bits next, 9 back to idle
    uint8_t line = 1;   // the level the program reads

    void reset() { *this = dataport{}; }
    void receiveBit(int bit);
    void tick();

    static constexpr int kStateSize = 8;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);
};

// Bit 0 set by a write of 1 raises a flag for 5 ticks; two further writers own bits 1 and 2.
struct statuslatch {
    uint8_t value = 0;
    uint8_t flag = 0;
    uint8_t count = 0;

    void write(int v);
    void writeBit1(int v);
    void writeBit2(int v);
    void tick();

    static constexpr int kStateSize = 3;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);
};

struct sensetimers {
    struct Channel {
        uint8_t level = 0;
        uint8_t count = 0;
        uint8_t flag = 0;
        uint8_t invert = 0;
    };
    std::array<Channel, 2> ch{};

    void setInput(int channel, int level);
    void setInvert(int channel, int invert);
    void tick();
    // Register 13: bit 4 channel A's flag, bit 5 channel B's, each inverted when asked.
    uint8_t read13() const;

    static constexpr int kStateSize = 8;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);
};

struct flasher {
    struct Counter {
        uint8_t left = 0;
        uint8_t flag = 0;
    };
    std::array<Counter, 2> c{{{5, 0}, {15, 0}}};

    void tick();

    static constexpr int kStateSize = 4;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);
};

struct outputlatch {
    uint8_t control = 0;
    uint8_t output = 0;
    uint8_t status = 0; // follows output bit 3

    void write(int reg, uint8_t value);

    static constexpr int kStateSize = 3;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);
};

struct levelrecord {
    uint8_t level = 0;

    void write(uint8_t value) { level = value & 0x7F; }

    static constexpr int kStateSize = 1;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);
};
