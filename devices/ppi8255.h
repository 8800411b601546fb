#pragma once
// The Intel 8255 PPI in mode 0 (ports A, B and C, C in two nibbles) and the state record of the
// Intel 8279 keyboard/display controller. Held by value by their driver. Modes 1 and 2 are kept but
// not run, and a mode set keeps the output latches.
#include "machine/base/statemarks.h"
#include <array>
#include <cstdint>
#include <functional>

struct Z20Ppi8255 {
    uint8_t modeA = 0;
    uint8_t modeB = 0;
    std::array<uint8_t, 3> dir{}; // input pins, 0xFF all inputs
    std::array<uint8_t, 3> dirChanged{};
    std::array<uint8_t, 3> latch{};
    std::array<uint8_t, 3> out{}; // latch & ~dir
    std::array<uint8_t, 3> in{};  // input pin levels, supplied by the driver
    std::array<uint8_t, 3> changed{};
    std::array<uint8_t, 3> written{};

    uint8_t read(int address) const;
    uint8_t write(int address, uint8_t value);

private:
    uint8_t writePort(int port, uint8_t value);
};

// Register handling of the 8279 belongs to the drivers that own it; this record keeps its state.
struct Z20I8279 {
    uint8_t fifoInc = 0;
    uint8_t ramInc = 0;
    uint8_t mode = 0;
    uint8_t clock = 0;
    uint8_t row = 0;
    uint8_t addr = 0;
    uint8_t readFifo = 0;
    uint8_t spare = 0;
    std::array<uint8_t, 16> ram{};
    uint8_t changed = 0;
    uint8_t changedAt = 0;
    uint8_t lastWrite = 0;
    ZSTATE_NOT_SAVED std::function<void(int address, uint8_t data)> display; // display data to the driver

    ~Z20I8279();
};
