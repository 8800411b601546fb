#pragma once
// The Pluto5 video card's side of the 68340 bus: 16-bit accesses split into byte accesses in the
// order a byte-order register sets, and an IDE/UART window that no device populates. The card
// itself (video RAM, register banks, display lists) is the board's; it is reached through
// `CalypsoCardMemory`. Held by value by the board.
#include <cstdint>

// The card's own byte accesses (video RAM below the top 256 KB of each block, register banks
// in it).
class CalypsoCardMemory {
public:
    virtual ~CalypsoCardMemory() = default;
    virtual uint8_t read8(uint32_t address) = 0;
    virtual void write8(uint32_t address, uint8_t value) = 0;
};

struct CalypsoCard {
    static constexpr uint32_t kByteOrderRegister = 0xF80004;
    static constexpr uint32_t kIdeFirst = 0xFA0000;
    static constexpr uint32_t kIdeLast = 0xFBFFFF;
    static constexpr uint32_t kOrderedLimit = 0xF00000; // byte order applies below this
    static constexpr uint32_t kRegisterSpan = 0x40000;  // the top 256 KB of a block

    using TraceHook = void (*)(void* context, const char* name, uint32_t address, uint32_t value);
    using Write16Hook = void (*)(void* context, uint32_t address, uint32_t value, int width);

    CalypsoCardMemory* memory = nullptr;
    uint8_t byteOrder = 0;       // 1: high byte first
    uint32_t memSize = 0x400000; // a power of two
    uint32_t ideAccesses = 0;
    uint32_t vramByteWrites = 0;
    uint32_t vramWordWrites = 0;
    TraceHook trace = nullptr;
    Write16Hook write16Hook = nullptr;
    void* hookContext = nullptr;

    uint8_t busRead8(uint32_t address);
    void busWrite8(uint32_t address, uint8_t value);
    uint16_t read16(uint32_t address);
    void write16(uint32_t address, uint16_t value);

    static bool inIdeWindow(uint32_t address)
    {
        address &= 0xFFFFFF;
        return address >= kIdeFirst && address <= kIdeLast;
    }
    bool inRegisterBank(uint32_t address) const;

private:
    void note(const char* name, uint32_t address, uint32_t value) const
    {
        if (trace) {
            trace(hookContext, name, address, value);
        }
    }
};
