#pragma once
// The MC6821 PIA: two 8-bit ports with direction registers, two control registers, control lines
// CA1/CA2 and CB1/CB2 and two interrupt outputs. Held by value by its driver, which reads the
// per-write change flags right after each write.
#include "base/statemarks.h"
#include <cstdint>

struct Z20Pia6821 {
    uint8_t cra = 0;
    uint8_t crb = 0;
    uint8_t ora = 0;
    uint8_t orb = 0;
    uint8_t ina = 0;
    uint8_t inb = 0;
    uint8_t chgA = 0;
    uint8_t chgB = 0;
    uint8_t ddra = 0;
    uint8_t ddrb = 0;
    uint8_t ca1 = 0;
    uint8_t ca2 = 0;
    uint8_t cb1 = 0;
    uint8_t cb2 = 0;
    uint8_t ca2in = 0;
    uint8_t cb2in = 0;
    uint8_t ca2Chg = 0;
    uint8_t cb2Chg = 0;
    uint8_t ca2Out = 0;
    uint8_t cb2Out = 0;
    uint8_t oraWr = 0;
    uint8_t orbWr = 0;
    uint8_t rdStrobe = 0;
    uint8_t wrStrobe = 0;
    uint8_t irqFlags = 0; // bit 0 IRQA, bit 1 IRQB
    uint8_t irqA = 0;
    uint8_t irqB = 0;
    ZSTATE_WIRED uint32_t* irqWord = nullptr; // the driver's interrupt word: bits 2 × id and 2 × id + 1
    // Picks the pair of bits in the driver's interrupt word.
    ZSTATE_RANGE(0, 15) uint8_t id = 0;

    uint8_t read(int address);
    void write(int address, uint8_t value);
    void setCa1(int level);
    void setCb1(int level);
    void updateIrqA();
    void updateIrqB();

private:
    void setIrqBit(int bit, bool active);
};
