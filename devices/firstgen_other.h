#pragma once
// Small chip and device records that several first-generation and early second-generation
// drivers keep of their own: an 8255 with data-sheet mode setting, the Z80 PIO and CTC of a Z80
// board, the spACE board's timers, the MPU5 settings reader, SCORPION4 records, and the TMS9902
// and SN76496 records of the TMS9900 boards. Held by value by their drivers.
#include <array>
#include <cstdint>
#include <functional>

#include "devices/bfmalpha.h"
#include "devices/firstgen.h"

struct PPI8255 {
    uint8_t groupA_mode = 0;
    uint8_t groupB_mode = 0;
    std::array<uint8_t, 3> io{0xFF, 0xFF, 0xFF}; // 0xFF: input
    std::array<uint8_t, 3> latch{};
    uint8_t porta = 0xFF; // pin levels: inputs read as 1
    uint8_t portb = 0xFF;
    uint8_t portc = 0xFF;
    uint8_t porta_in = 0;
    uint8_t portb_in = 0;
    uint8_t portc_in = 0;
    uint8_t porta_changed = 0;
    uint8_t portb_changed = 0;
    uint8_t portc_changed = 0;
    uint8_t porta_updated = 0;
    uint8_t portb_updated = 0;
    uint8_t portc_updated = 0;

    void reset() { *this = PPI8255{}; }
    uint8_t read(int reg) const;
    void write(int reg, uint8_t value);

    static constexpr int kStateSize = 20;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);

private:
    void setLevel(int port);
    uint8_t& level(int port);
    uint8_t& changed(int port);
    uint8_t& updated(int port);
};

struct z80pio {
    struct Port {
        uint8_t mode = 1; // 0 output, 1 input, 2 bidirectional, 3 bit control
        uint8_t output = 0;
        uint8_t input = 0;
        uint8_t dir = 0xFF; // bit control: 1 = input
        uint8_t icw = 0;    // interrupt control word, bits 7-4
        uint8_t mask = 0xFF;
        uint8_t vector = 0;
        uint8_t pending = 0;
        uint8_t strobe = 0;
        uint8_t next = 0; // 1: direction word next, 2: interrupt mask next
    };
    std::array<Port, 2> port{};

    void reset() { *this = z80pio{}; }
    void writeControl(int p, uint8_t value);
    uint8_t readData(int p);
    void writeData(int p, uint8_t value);
    void setInput(int p, uint8_t value);
    void strobe(int p);
    bool irq() const { return port[0].pending || port[1].pending; }

    static constexpr int kStateSize = 20;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);

private:
    void evaluate(Port& pt);
};

struct z80ctc {
    struct Channel {
        uint8_t control = 2; // in reset
        int32_t constant = 256;
        int32_t counter = 256;
        int32_t prescale = 0;
        uint8_t pending = 0;
        uint8_t inService = 0;
    };
    std::array<Channel, 4> ch{};
    uint8_t vector = 0;

    void reset() { *this = z80ctc{}; }
    void tick(int32_t cycles);
    void write(int channel, uint8_t value);
    uint8_t read(int channel) const;
    bool irq() const;
    // Interrupt acknowledge: vector + 2 x the first pending channel, now in service.
    uint8_t acknowledge();

    static constexpr int kStateSize = 61;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);
};

// The spACE board's three-channel timer and its two square-wave sources.
struct spacetimer {
    struct Channel {
        uint8_t enable = 0;
        uint8_t freeRun = 0;
        uint8_t dual = 0; // two 8-bit counters
        int32_t counter = 0;
        int32_t reload = 0;
        uint8_t output = 0;
        uint8_t noReload = 0;
    };
    struct SquareWave {
        int32_t left;
        int32_t period;
        uint8_t level = 0;
        uint8_t changed = 0;
        void tick(int32_t ticks);
    };
    std::array<Channel, 3> ch{};
    std::array<SquareWave, 2> wave{{{3000, 1800}, {600, 600}}};
    std::array<int32_t, 3> periods{820, 500, 10000};

    void tick(int32_t cycles, bool clockEdge);

    static constexpr int kStateSize = 71;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);
};

// The MPU5 board's serial settings reader at I/O offsets 0xD4-0xD7.
struct mpu5settings {
    struct Settings {
        uint8_t cabinet = 0;
        uint8_t bank2 = 0;
        uint8_t stake = 0;
        uint8_t percentage = 0;
    };
    static constexpr std::array<uint8_t, 4> kPreamble{0x57, 0x01, 0x52, 0x00};

    std::array<uint8_t, 5> frame{};
    const uint8_t* source = kPreamble.data(); // bytes being shifted out
    uint8_t sourceLen = 4;
    uint8_t index = 0;
    uint8_t current = 0x57;
    uint8_t shifts = 0;
    uint8_t clk = 0;
    uint8_t dataIn = 0;
    uint8_t suppress = 0;
    uint8_t received = 0;
    uint8_t out = 0;
    Settings settings{};
    // A board may replace the reader; with both installed the record is not used.
    std::function<uint8_t(int offset)> readHook;
    std::function<void(int offset, uint8_t value)> writeHook;

    mpu5settings() { reset(); }
    mpu5settings(const mpu5settings&) = delete;
    mpu5settings& operator=(const mpu5settings&) = delete;
    void reset();
    void write(int offset, uint8_t value);
    uint8_t read(int offset);
    static uint8_t reverseNibble(uint8_t n);
};

struct bfmhopper : hopper {
    bfmhopper()
    {
        coin_on_period = 5;
        coin_off_period = 15;
        start_delay = 200;
    }
};

// The SCORPION4 driver's 16-cell display record, set up like the first-generation BFM display.
struct sc4display {
    std::array<int32_t, 16> cells{};
    uint8_t brightness = 31;
    uint8_t winStart = 0;
    uint8_t winEnd = 15;

    sc4display() { reset(); }
    void reset()
    {
        cells.fill(bfmcell::kSpace);
        brightness = 31;
        winStart = 0;
        winEnd = 15;
    }
};

struct sc4message {
    static constexpr uint32_t kResetStatus = 0x3800000;
    uint32_t status = kResetStatus;
    void reset() { status = kResetStatus; }
};

struct tms9902 {
    uint8_t ctrl = 0;
    uint8_t interval = 0;
    uint16_t rdr = 0;
    uint16_t xdr = 0;
    uint8_t rbr = 0;
    uint8_t xbr = 0;
    uint8_t ldctrl = 1, ldir = 1, lrdr = 1, lxdr = 1;
    uint8_t test = 0, rts = 0, brk = 0;
    uint8_t rienb = 0, xbienb = 0, timenb = 0, dscenb = 0;
    uint8_t rcverr = 0, rper = 0, rover = 0, rfer = 0, rfbd = 0, rsbd = 0, rin = 0;
    uint8_t rbrl = 0, xbre = 1, xsre = 1, timerr = 0, timelp = 0;
    uint8_t dsr = 0, cts = 0, dsch = 0, flag = 0;
    int64_t receiveRate = 0; // cycles per bit in 1/64-cycle units
    int64_t transmitRate = 0;

    tms9902() { reset(); }
    void reset();
    int readCru(int bit) const;
    void writeCru(int bit, int value);
    bool irq() const;

    static constexpr int kStateSize = 35;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);

private:
    void updateRates();
};

struct sn76496rec {
    int32_t baseClock = 1250000;
    int32_t outputRate = 64000;
    std::array<uint8_t, 4> attenuation{15, 15, 15, 15};
    std::array<int32_t, 16> volTable{};

    sn76496rec() { setGain(0); }
    void setGain(int gain);
};
