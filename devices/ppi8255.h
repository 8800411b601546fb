#pragma once
// The Intel 8255 PPI in mode 0 (ports A, B and C, C in two nibbles) and the state record of the
// Intel 8279 keyboard/display controller. Held by value by their driver. Modes 1 and 2 are kept but
// not run, and a mode set keeps the output latches.
#include "base/statemarks.h"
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

// The 8279's register side: its state and the decode of its commands and data accesses. The owner
// decodes the bus, answers sensor reads and turns the display RAM into lamps or digits.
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

    // A command byte (A0 high): keyboard/display mode, clock prescaler, FIFO read, display RAM
    // read or write pointer, clear. True for the clear-all command (0xC1), which has blanked the
    // display RAM; what else a clear resets is the board's to finish.
    bool command(uint8_t byte);
    // A data read (A0 low): while the FIFO is selected, sensor (the owner's answer for row), the
    // row pointer moving on under auto-increment; otherwise the display RAM at the pointer.
    uint8_t readData(uint8_t sensor);
    // A data write (A0 low) into the display RAM at the pointer, which moves on under
    // auto-increment. Returns the cell written; changed says whether its byte changed.
    int writeData(uint8_t byte);
};
