/*
 * Turns control register writes into character timing and keeps the status bits and interrupt
 * request that go with it. Carrier and clear-to-send live in their own fields and join sr only
 * when status is read. The IRQ bit is stored in sr, so it has to be recomputed with updateIrq()
 * after an interrupt cause changes.
 */
#include "devices/acia6850.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kDivide[4] = {1, 16, 64, 1};
// Start bit + data bits + parity + stop bits of the eight word formats.
constexpr uint8_t kFrame[8] = {11, 11, 10, 10, 11, 10, 11, 11};

constexpr uint8_t kRxFull = 0x01;
constexpr uint8_t kTxEmpty = 0x02;
constexpr uint8_t kOverrun = 0x20;
constexpr uint8_t kIrq = 0x80;

} // namespace

uint8_t Z20Acia6850::read(int rs)
{
    if (!(rs & 1)) {
        uint8_t v = static_cast<uint8_t>(sr | dcd | cts | dcdLatch);
        statusRead = 1;
        lastStatus = v;
        return v;
    }
    // The carrier latch is released only by a data read that follows a status read.
    if (statusRead) {
        dcdLatch = 0;
    }
    statusRead = 0;
    // The IRQ bit is dropped with the receive bits, then updateIrq() raises it again if the
    // transmitter still asks for service.
    sr &= static_cast<uint8_t>(~(kRxFull | kOverrun | kIrq));
    updateIrq();
    rxFull = 0;
    return rdr;
}

bool Z20Acia6850::irqCondition() const
{
    return ((cr & 0x80) && ((sr & (kRxFull | kOverrun)) || dcdLatch)) ||
           ((cr & 0x60) == 0x20 && (sr & kTxEmpty));
}

void Z20Acia6850::updateIrq()
{
    sr = static_cast<uint8_t>(irqCondition() ? sr | kIrq : sr & ~kIrq);
}

void Z20Acia6850::receive(uint8_t byte)
{
    if (sr & kRxFull) {
        sr |= kOverrun;
        return;
    }
    sr |= kRxFull;
    updateIrq();
    rdr = byte;
    rxFull = 1;
}

bool Z20Acia6850::transmitTick(int32_t cycles)
{
    tickAcc += cycles;
    if (tickAcc < charCycles())
        return false;
    tickAcc = 0;
    tdrEmpty = 1;
    if (!(cts & 0x08))
        sr |= kTxEmpty;
    if ((cr & 0x60) == 0x20)
        sr |= kIrq;
    return true;
}

bool Z20Acia6850::tickTransmit(int32_t cycles)
{
    if (!tdrEmpty && txBits == 0) {
        txBits = bitsPerChar;
        shiftByte = tdr;
        tdrEmpty = 1;
        tickAcc = 0;
        if (!(cts & 0x08))
            sr |= kTxEmpty;
        updateIrq();
    }
    if (txBits == 0)
        return false;
    tickAcc += cycles;
    if (tickAcc < bitTime)
        return false;
    // The remainder carries over so bit timing does not drift: with a bitTime of 100, two calls of
    // 60 shift one bit and leave 20.
    tickAcc -= bitTime;
    return --txBits == 0;
}

void Z20Acia6850::resetTransmitter()
{
    sr = static_cast<uint8_t>((sr & 0x71) | kTxEmpty);
    tdrEmpty = 1;
    tickAcc = 0;
    updateIrq();
}

bool Z20Acia6850::write(int rs, uint8_t value)
{
    uint8_t oldRts = rts;
    bool taken = true;
    if (!(rs & 1)) {
        cr = value;
        // For 0x15 the divide bits give 16 and the format bits give 5, a 10-bit frame, so a
        // character takes 160 * divBase cycles. The product is formed in 64 bits and clamped to
        // fit bitTime.
        int64_t bt = int64_t{kDivide[value & 3]} * divBase;
        bitTime = static_cast<int32_t>(std::clamp<int64_t>(bt, 0, std::numeric_limits<int32_t>::max()));
        bitsPerChar = kFrame[(value >> 2) & 7];
        rie = (value >> 7) & 1;
        tc = (value >> 5) & 3;
        rts = tc == 2 ? 1 : 0;
    } else {
        sr &= static_cast<uint8_t>(~kTxEmpty);
        if (tdrEmpty) {
            tdr = value;
            tdrEmpty = 0;
        } else {
            taken = false;
        }
    }
    updateIrq();
    // This tests cr and not value, so a data write made while the divide bits are still 3 is
    // emptied out again too.
    if ((cr & 3) == 3) {
        // Master reset, whatever the other control bits say.
        if (inReset) {
            rts = 1;
        }
        tdr = 0;
        dcdLatch = 0;
        sr = static_cast<uint8_t>((sr & 0x71) | kTxEmpty);
        statusRead = 0;
        tdrEmpty = 1;
        inReset = 0;
        reserved = 0;
        txBits = 0;
        lastStatus = 0;
        tickAcc = 0;
    }
    // Taken after the master reset, which may raise RTS itself.
    rtsChanged = oldRts ^ rts;
    return taken;
}
