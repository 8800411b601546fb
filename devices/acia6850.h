#pragma once
// The register side of the MC6850 ACIA: control, status and data registers, the interrupt
// condition and the character timing that follows from the control register. Held by value by its
// driver, which moves the characters in and out with that timing.
#include "base/statemarks.h"
#include <cstdint>

struct Z20Acia6850 {
    uint8_t tdr = 0;
    uint8_t rdr = 0;
    uint8_t cr = 0;
    uint8_t sr = 0;
    uint8_t dcdLatch = 0;
    uint8_t bitsPerChar = 0;
    int32_t bitTime = 0;
    uint8_t tc = 0;
    uint8_t rie = 0;
    uint8_t tdrEmpty = 0;
    uint8_t rts = 0;
    uint8_t rtsChanged = 0;
    uint8_t statusRead = 0;
    uint8_t dcd = 0; // as its status bit, 0x04
    uint8_t cts = 0; // as its status bit, 0x08
    uint8_t inReset = 0;
    uint8_t rxFull = 0;
    uint8_t shiftByte = 0;
    uint8_t lastRx = 0;
    uint8_t reserved = 0;
    uint8_t txBits = 0;
    uint8_t lastStatus = 0;
    int32_t tickAcc = 0;
    int32_t id = 0;
    int32_t divBase = 0;                // processor cycles per receive/transmit clock cycle
    ZSTATE_WIRED void* txCtx = nullptr; // the driver's, not owned

    uint8_t read(int rs);
    bool write(int rs, uint8_t value);

    // The chip's IRQ condition: receive interrupts enabled with a character, an overrun or a
    // latched carrier loss waiting, or transmit interrupts enabled with the data register empty.
    bool irqCondition() const;
    // Sets the status register's IRQ bit (0x80) from irqCondition().
    void updateIrq();
    // A character arrives from the line: it is held in the receive register with the interrupt
    // condition updated, or, while the last one is still unread, it is lost as an overrun.
    void receive(uint8_t byte);

    // The IRQ output as the status register shows it.
    bool irqAsserted() const { return sr & 0x80; }
    // Moves the transmitter on by cycles of the processor clock. True when the character in the
    // transmit register has gone out (tdr still holds it): the data register is empty again, its
    // status bit shown unless clear-to-send is high, and the transmit interrupt raised if enabled.
    bool transmitTick(int32_t cycles);
    // The transmitter clocked bit by bit, for boards whose link clock comes from elsewhere: a
    // character waiting in the transmit register moves to the shift register (the register is
    // empty again, its status bit shown unless clear-to-send is high), then each bit time of
    // cycles shifts one bit. True when the last bit of `shiftByte` has gone out.
    bool tickTransmit(int32_t cycles);
    // The board's reset line: the transmitter empty and its timing restarted, the receive status
    // and control register kept, the IRQ bit following the condition that leaves.
    void resetTransmitter();

    // Processor cycles per character with the current control register.
    int64_t charCycles() const { return int64_t{bitTime} * bitsPerChar; }
};
