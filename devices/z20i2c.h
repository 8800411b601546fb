#pragma once
// A two-wire serial memory (a 512-byte EEPROM of the 24C04 kind) driven bit by bit from a board's
// port: the board passes the clock and data lines on every change of its output port and reads
// `sda` back. Held by value by its board, which sets `zidAddr` and `zidMask`. A derived device
// may override the two byte operations; the base keeps its bytes in `mem`.
#include "base/statemarks.h"
#include <array>
#include <cstdint>

struct Z20I2C {
    static constexpr int32_t kSize = 512;
    static constexpr int32_t kPageSize = 35;

    // Protocol states of `state` and `next`.
    enum : uint8_t {
        Idle = 0,
        AddressByte = 1,
        Acknowledge = 2,
        MasterAcknowledge = 3,
        WordAddress = 4,
        WriteData = 5,
        ReadData = 6,
    };

    Z20I2C() = default;
    Z20I2C(const Z20I2C&) = default;
    Z20I2C& operator=(const Z20I2C&) = default;
    virtual ~Z20I2C() = default;

    // The byte at `address` for device select `device` (0-7, from the address byte's bits 1-3).
    virtual uint8_t readMem(int device, int32_t address);
    // Stores one received data byte at `addr` and moves `addr` on.
    virtual void writeMem(uint8_t byte);

    // One call per change of the owner's port; both lines are 0 or 1. Read `sda` afterwards.
    void clock(int scl, int d);

    uint8_t lastData = 1; // data line at the previous call
    uint8_t lastClk = 1;  // clock line at the previous call
    uint8_t sda = 1;      // the device's data output: 1 released, 0 pulling low
    uint8_t command = 0;  // the device address byte received
    uint8_t readByte = 0; // the byte being sent
    ZSTATE_WIRED uint8_t zidAddr = 0;
    ZSTATE_WIRED uint8_t zidMask = 0;
    uint8_t addrByte = 0; // the word address byte received
    ZSTATE_RANGE(0, 511) int32_t addr = 0;
    ZSTATE_WIRED int32_t size = kSize;
    ZSTATE_WIRED int32_t addrMask = kSize - 1;
    ZSTATE_RANGE(0, 6) uint8_t state = Idle;
    ZSTATE_RANGE(0, 6) uint8_t next = Idle;
    ZSTATE_RANGE(0, 8) int32_t bitCount = 0;
    uint8_t shift = 0;
    std::array<uint8_t, kSize> mem{};
    // Page-write buffer and write-cycle timer: kept for the record; the protocol writes each byte
    // through at once and is never busy.
    std::array<uint8_t, kPageSize> page{};
    int32_t pageAddr = 0;
    uint8_t pageCount = 0;
    uint8_t busy = 0;
    int32_t busyTimer = 0;

private:
    // Shifts `d` in; true once the eighth bit is in.
    bool shiftIn(int d);
};
