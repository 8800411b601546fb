#pragma once
// The PLUTO6 board's CompactFlash card in ATA mode: an in-memory disk image, the task-file
// registers, a one-sector buffer, the few commands the machine's program issues and the card's
// IDENTIFY block. Writes change only the image in memory; the file it came from is never written.
// Held by value by the board.
#include <array>
#include <cstdint>
#include <vector>

struct Pluto6Ata {
    static constexpr uint8_t kReady = 0x50;   // ready, seek complete
    static constexpr uint8_t kData = 0x58;    // ... and data request
    static constexpr uint8_t kFailed = 0x51;  // ... and error
    static constexpr uint8_t kAborted = 0x04; // error: command aborted
    static constexpr uint8_t kNotFound = 0x10;
    static constexpr int kSector = 512;
    // The largest image a card takes: sector numbers stay inside 32 bits and the whole image
    // inside one allocation.
    static constexpr uint64_t kMaxImage = 1ull << 31;

    std::vector<uint8_t> disk; // empty: no card fitted
    bool dirty = false;
    uint8_t error = 0, feature = 0, count = 0, lbaLow = 0, lbaMid = 0, lbaHigh = 0, device = 0xA0,
            status = kReady, control = 0;
    std::array<uint8_t, kSector> buf{};
    int32_t bufPos = kSector;
    int32_t sectorsLeft = 0;
    int32_t multiple = 1;
    bool writing = false;
    uint32_t lba = 0;
    uint32_t commands = 0, reads = 0, writes = 0;

    // Register r (address bits 4-0) of the card.
    uint8_t read8(uint32_t r);
    void write8(uint32_t r, uint8_t v);
    uint16_t readData();
    void writeData(uint16_t v);
    // The registers and the buffer as the soft reset and the board reset leave them.
    void resetRegisters();
    // The 28-bit sector number of the task file.
    uint32_t registerLba() const;
    static constexpr bool imageFits(uint64_t bytes) { return bytes <= kMaxImage; }

private:
    bool holds(uint32_t sector) const;
    bool loadSector();
    void command(uint8_t c);
    void identify();
};
