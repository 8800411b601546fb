#pragma once
// The PIC16C64 and PIC16C55 microcontrollers: one instruction per step, ports reaching the owning
// board through two plain callbacks. Held by value by the board, which interleaves their steps
// with its main processor and reaches the 16C64's parallel slave port through hostRead/hostWrite.
#include "base/statemarks.h"
#include <array>
#include <cstddef>
#include <cstdint>

// Port callbacks: the pin levels of port 0-4, and a value written to a port or direction register.
struct PicPorts {
    uint8_t (*in)(void* context, int port) = nullptr;
    void (*out)(void* context, int which, uint8_t value) = nullptr;
    void* context = nullptr;
};

class Pic16c64 {
public:
    static constexpr size_t kImageBytes = 4096;

    ZSTATE_CONSTANT std::array<uint8_t, 4096> rom{};
    uint16_t config = 0x3FFF;
    std::array<uint8_t, 256> ram{};
    uint16_t PC = 0;
    uint16_t PREVPC = 0;
    uint8_t W = 0;
    uint8_t ALU = 0;
    uint8_t OPTION = 0xFF;
    uint8_t PCLATH = 0;
    uint8_t TMR0 = 0;
    uint8_t STATUS = 0x18;
    uint8_t FSR = 0;
    uint8_t INTCON = 0;
    uint8_t oldData = 0;
    std::array<uint16_t, 8> STACK{};
    uint16_t prescaler = 0;
    uint8_t delayTimer = 0;
    uint16_t opcode = 0;
    int32_t instCycles = 0;
    uint8_t PIR1 = 0;
    uint8_t PIE1 = 0;
    uint8_t PCON = 0;
    uint8_t TMR1L = 0;
    uint8_t TMR1H = 0;
    uint8_t T1CON = 0;
    uint8_t t1Prescale = 0;
    std::array<uint8_t, 5> latch{};
    std::array<uint8_t, 5> tris{0x3F, 0xFF, 0xFF, 0xFF, 0x07};
    std::array<uint8_t, 5> pinsIn{};
    uint8_t pspIn = 0;
    uint8_t pspOut = 0;
    uint64_t cycles = 0;
    uint32_t hostReads = 0;
    uint32_t hostWrites = 0;
    uint32_t overruns = 0;
    uint32_t interrupts = 0;

    ZSTATE_NOT_SAVED PicPorts ports;

    // Takes a program image of at least 4,096 bytes (little-endian words); false leaves all as it was.
    [[nodiscard]] bool loadProgram(const uint8_t* image, size_t size);
    void reset();
    int step();
    uint8_t hostRead();
    void hostWrite(uint8_t value);
    uint8_t readPort(int port) const;

    uint16_t word(uint16_t address) const
    {
        const size_t at = 2u * (address & 0x7FFu);
        return static_cast<uint16_t>((rom[at] | (rom[at + 1] << 8)) & 0x3FFF);
    }
    uint8_t readRegister(uint8_t address);
    void writeRegister(uint8_t address, uint8_t value);

private:
    uint8_t fileAddress(uint16_t f) const;
    void push(uint16_t value);
    uint16_t pop();
    void execute();
    void clockTimers(int n);
};

class Pic16c55 {
public:
    static constexpr size_t kImageBytes = 1024;

    ZSTATE_CONSTANT std::array<uint8_t, 1024> rom{};
    uint16_t config = 0xFFF;
    std::array<uint8_t, 32> ram{};
    uint16_t PC = 0x1FF;
    uint16_t PREVPC = 0x1FF;
    std::array<uint16_t, 2> STACK{};
    uint16_t opcode = 0;
    uint8_t W = 0;
    uint8_t ALU = 0;
    uint8_t OPTION = 0x3F;
    uint8_t STATUS = 0x18;
    uint8_t FSR = 0xE0;
    uint8_t TMR0 = 0;
    std::array<uint8_t, 3> latch{};
    std::array<uint8_t, 3> tris{0x0F, 0xFF, 0xFF};
    uint16_t prescaler = 0;
    uint8_t delayTimer = 0;
    int32_t instCycles = 0;
    uint64_t cycles = 0;

    ZSTATE_NOT_SAVED PicPorts ports;

    // Takes a program image of at least 1,024 bytes; false leaves all as it was.
    [[nodiscard]] bool loadProgram(const uint8_t* image, size_t size);
    void reset();
    int step();
    uint8_t readPort(int port) const;

    uint16_t word(uint16_t address) const
    {
        const size_t at = 2u * (address & 0x1FFu);
        return static_cast<uint16_t>((rom[at] | (rom[at + 1] << 8)) & 0x0FFF);
    }
    uint8_t readRegister(uint8_t address);
    void writeRegister(uint8_t address, uint8_t value);

private:
    void execute();
};
