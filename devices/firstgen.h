#pragma once
// Output records of the first-generation drivers: lamps, seven-segment digits, stepper reels,
// the meter countdown and a two-opto hopper. Their model is persistence: a strobed lamp or digit
// stays lit for a number of driver ticks after its last strobe, so multiplexed outputs look
// steady. Each is held by value by its driver and has a fixed legacy state block.
#include "base/statemarks.h"
#include <array>
#include <cstdint>

struct lamps {
    static constexpr int kLamps = 640;
    static constexpr int kSavedLamps = 320;
    static constexpr uint8_t kHeld = 255; // lit until switched off

    std::array<uint8_t, kLamps> lamp{};     // 0 dark, 255 held, else ticks left
    std::array<uint8_t, kLamps> updated{};  // counts changes; read and cleared by the display side
    std::array<uint16_t, kLamps> acc_set{}; // times set, saturating
    int32_t colmn = 0;
    uint8_t data = 0;
    int32_t on = 0; // lamps lit
    uint8_t sense = 0;
    uint8_t toggle = 0;
    uint8_t last_b7 = 0;
    uint8_t last_b6 = 0;

    void setLamp(int n, bool lit);
    void strobeColumn(uint8_t data, int column, int base, uint8_t persistence);
    bool decay(int n);
    void extenderColumn(int value);
    void extenderStrobeA(int value, int column, bool enable);
    void extenderStrobeB(int value, int column, bool enable);
    // A serial lamp board's message of `size` bytes; returns the bytes it used.
    int writeMessage(const uint8_t* data, int size, int base, int block);

    static constexpr int kStateSize = kSavedLamps + 4 + 5;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);

private:
    void light(int n, uint8_t persistence);
    void darken(int n);
};

struct led {
    static constexpr int kDigits = 40;

    uint8_t old_latch = 0;
    std::array<uint8_t, kDigits> time{};   // ticks left; 0 held
    std::array<uint8_t, 64> segcount{};    // ticks left per segment of digits 0-7
    std::array<uint8_t, kDigits> digits{}; // bit 0 segment a ... bit 7 the point
    std::array<uint8_t, kDigits> updated{};

    led();
    void reset();

    void setDigit(uint8_t pattern, int row, int column);
    void strobeDigitInverted(int column, uint8_t data, int row);
    void setDigitWired(uint8_t value, int digit);
    void strobeRows(uint8_t strobes, uint8_t data, int row);
    void setBcd(int code, int digit);
    void setDigitHeld(uint8_t pattern, int digit);
    void setDigitLong(uint8_t pattern, int digit);
    // Segment planes for 8 digits from a message of `size` bytes; returns the bytes it used.
    int writePlanes(const uint8_t* data, int size, int column, int bank);
    void decay();

    static constexpr int kStateSize = 2 * kDigits;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);

private:
    void put(int digit, uint8_t pattern, uint8_t ticks);
};

struct reels {
    static constexpr int kReels = 10;
    static constexpr int kSteps = 96;

    std::array<uint8_t, kReels> step_size{};
    std::array<int32_t, kReels> offset{};
    std::array<uint8_t, kReels> flag{}; // opto window kind 0-3
    std::array<uint8_t, kReels> old{};  // last nibble taken
    uint8_t optos = 0;                  // reel 0 bit 6 ... reel 3 bit 3
    std::array<int32_t, kReels> pos{};
    std::array<uint8_t, kReels> changed{};
    std::array<uint8_t, kReels> reelpos{}; // as drawn
    uint8_t mux = 0;
    // The machine's classic reel wiring value; non-zero leaves the optos alone. Not saved.
    ZSTATE_WIRED const int32_t* classicWiring = nullptr;

    reels();
    void reset();

    void stepReel(int pattern, int reel);
    void writeReels01(uint8_t byte);
    void writeReels23(uint8_t byte);
    void writeReel4(uint8_t byte);
    void writeReels45(uint8_t byte);

    static constexpr int kStateSize = 2 + 4 * kReels + 2 * kReels;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);

private:
    void writePair(uint8_t byte, int first);
};

struct meters {
    uint8_t meter_on = 0;
    uint8_t state = 0;
    int32_t delay = 0;
    uint8_t changed = 0;

    void reset() { *this = meters{}; }
    // The meter drive lines; false when they are as they were.
    bool setOutputLevel(int32_t level);
    // True when the countdown reaches 0: the driver then counts its meters.
    bool tick();

    static constexpr int kStateSize = 7;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);
};

// An output whose level the driver sets; `hold` keeps a switched-on output busy for 10 ticks.
struct OutputLevel {
    uint8_t on = 0;
    int32_t level = 0;
    int32_t hold = 0;

    bool setOutputLevel(int32_t level);
};

// A 16-bit output latch that remembers which bits its last write changed.
struct latchWithChangeMask {
    uint16_t value = 0;
    uint16_t changed = 0;

    bool write(uint16_t next)
    {
        changed = static_cast<uint16_t>(value ^ next);
        value = next;
        return changed != 0;
    }
};

inline void clearWord(uint16_t& word)
{
    word = 0;
}

// The driver state word of the machine's current driver; the host hands in the machine's own.
inline void resetCurrentDriverState(int32_t& word)
{
    word = 0;
}

// The bit-serial link of the classic MPU4 board: a transmitter clocked by the program's timer, a
// receiver fed one bit per write of its line, and a timer that ends a transmission.
struct SerialLink {
    uint8_t out = 1; // the output bit, 1 while idle
    uint8_t txStep = 0;
    uint8_t txData = 0;
    uint16_t timer = 0;
    uint8_t rxState = 0;
    uint8_t rxData = 0;
    uint8_t rxParity = 0;
    uint8_t received = 0; // a whole byte has come in

    void transmitStep();
    // True when the timer ran out and dropped the transmission.
    bool tick();
    void receive(int bit);
};

struct hopper {
    uint16_t timer = 0;
    uint8_t coin = 0;
    uint8_t coin2 = 0;
    uint8_t motor = 0;
    // The four phases of one coin's pass by the optos.
    ZSTATE_RANGE(0, 3) uint8_t state = 0;
    int32_t coin_on_period = 5;
    int32_t coin_off_period = 15;
    int32_t start_delay = 400;
    uint8_t opto_drive = 0; // optos active low

    void setMotor(bool on);
    void tick();
    uint8_t senseBits(uint8_t mask) const;
    void setOptoDrive(bool flag) { opto_drive = flag ? 1 : 0; }

    static constexpr int kStateSize = 5;
    void save(uint8_t*& cursor) const;
    void load(const uint8_t*& cursor);
};
