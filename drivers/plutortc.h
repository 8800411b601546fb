#pragma once
// The battery clock of the PLUTO5 boards: an I2C chip that the program bit-bangs on the 68340's
// port A (SCL bit 4, SDA bit 5, both open-drain through the data-direction register: a set bit
// pulls the line low). Registers 1-6 hold the time in BCD; register 0 stops and starts it; the
// rest is plain memory. Clock time is seconds of local wall-clock time since 1970 read as UTC; it
// runs from the board's time source (emulated time in a loaded game) plus an offset. Held by value
// by the board.
#include "base/statemarks.h"

#include <array>
#include <cstdint>
#include <functional>

class PlutoI2cRtc {
public:
    std::array<uint8_t, 256> reg{};
    uint8_t shift = 0;
    int32_t started = 0;
    int32_t phase = 0; // 1 receiving, 2 transmitting, 3 ended by the master's NAK
    int32_t bitcount = 0;
    ZSTATE_RANGE(0, 2) int32_t byteindex = 0;
    ZSTATE_RANGE(0, 255) int32_t regptr = 0;
    int32_t rw = 0;
    int32_t sda_low = 0;
    int32_t prev_scl = 1;
    int32_t prev_msda = 1;
    int32_t master_nak = 0;
    int32_t pending_tx = 0;
    int32_t acked = 0;
    int64_t offset = 0; // clock time minus time source
    int64_t frozen = 0; // clock time while stopped
    int32_t wdayAdj = 0;
    uint8_t subsec = 0; // hundredths

    // Seconds of the board's time source; empty: the host's local time.
    ZSTATE_NOT_SAVED std::function<int64_t()> timeSource;
    ZSTATE_NOT_SAVED bool log = false;

    // One sample of the bus after a DDRA write.
    void clock(uint8_t ddra);
    // The bus at rest; the time and the registers stay.
    void resetBus();
    int64_t now() const;
    int64_t clockTime() const { return (reg[0] & 0x80) ? frozen : now() + offset; }
    void refreshRegisters();
    void setTimeField(int r, uint8_t value);

    static int64_t daysFromCivil(int64_t y, unsigned m, unsigned d);
    static void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d);

private:
    void receiveByte(uint8_t b);
    void loadTransmitByte();
};
