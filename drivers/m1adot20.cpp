/*
 * Connects an 8052-type processor to its memory, serial line and display, turning port writes into
 * whole display frames. The program puts a byte on port 1 and strobes it through port 3;
 * writeStrobes() gathers the bytes in frame and queues changed frames in a ring. frameHook() hands
 * them out, oldest first. Serial bytes enter through serialIn() and leave through the serialOut
 * callback.
 */
#include "drivers/m1adot20.h"

#include <algorithm>
#include <cstdio>

#include "base/buswatch.h"
#include "base/diagswitch.h"

namespace {

vorn::DiagSwitch dotLog("TAMB_M1ADOT_LOG", vorn::EnvMeaning::Set);

} // namespace

M1ADOT20::M1ADOT20()
{
    features = F8052 | FPowerMgmt | FExtPriority;
    ramMask = 0xFF;
    numInterrupts = 6;
}

uint8_t M1ADOT20::readCode(uint16_t address)
{
    return code[address];
}

// Port reads give 0xFF whatever was last written, so the latches p1 and p3 cannot be read back
// here.
uint8_t M1ADOT20::readPort(int port)
{
    if (dotLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1ADOT] IO P%d read ff @ %04x\n", port, pc);
    vorn::busWatchRead(1, 1, static_cast<uint32_t>(port), 0xFF, pc, true);
    return 0xFF;
}

void M1ADOT20::writePort(int port, uint8_t value)
{
    vorn::busWatchWrite(1, 1, static_cast<uint32_t>(port), value, pc, true);
    switch (port) {
    case 0:
    case 2: break;
    case 1: p1 = value; break;
    case 3: writeStrobes(value); break;
    default:
        if (dotLog.on()) [[unlikely]]
            std::fprintf(stderr, "[M1ADOT] IO write %02x to %04x @ %04x\n", value, port, pc);
        break;
    }
}

uint8_t M1ADOT20::readExternal(uint16_t address)
{
    uint8_t v = 0xFF;
    // An address past the end of xram reads 0xFF, and a write there is dropped.
    if (address < xram.size())
        v = xram[address];
    else if (dotLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1ADOT] Data Read from %04x @ %04x\n", address, pc);
    vorn::busWatchRead(1, 1, address, v, pc);
    return v;
}

void M1ADOT20::writeExternal(uint16_t address, uint8_t value)
{
    if (address < xram.size())
        xram[address] = value;
    else if (dotLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1ADOT] Data write %02x to %04x @ %04x\n", value, address, pc);
    vorn::busWatchWrite(1, 1, address, value, pc);
}

void M1ADOT20::onInternalRead(uint8_t address, uint8_t value)
{
    vorn::busWatchRead(1, 1, address, value, pc);
}

void M1ADOT20::onInternalWrite(uint8_t address, uint8_t value)
{
    vorn::busWatchWrite(1, 1, address, value, pc);
}

void M1ADOT20::writeStrobes(uint8_t v)
{
    // Strobes act on a rising edge: with p3 at 0x10, writing 0x14 leaves 0x04 here.
    const uint8_t rising = v & static_cast<uint8_t>(~p3);
    if (rising & 0x04) {
        // The block number is the top three bits of port 1, so 0xC0 selects block 6.
        block = p1 >> 5;
        if (v & 0x10) {
            count = 0;
            // Block 6 begins a new frame, so the previous one is queued now, and just if a byte in
            // it changed.
            if (block == 6) {
                if (changed) {
                    ring[static_cast<size_t>(ringWrite)] = frame;
                    ringWrite = (ringWrite + 1) % kRingFrames;
                    ++framesMade;
                    // A full ring loses its oldest frame, not all sixteen.
                    if (ringWrite == ringRead) {
                        ringRead = (ringRead + 1) % kRingFrames;
                        ++overruns;
                    }
                    changed = 0;
                }
                pos = 0;
            }
        }
    }
    if (rising & 0x20) {
        // The first byte after a block start is a header and is not stored. pos runs on across
        // blocks until block 6 rewinds it, and bytes beyond the frame are ignored.
        if (count == 0) {
            if (p1 != 0xFF && dotLog.on()) [[unlikely]]
                std::fprintf(stderr, "[M1ADOT] block %d Start %02x\n", block, p1);
        } else if (pos < kFrameBytes) {
            if (frame[static_cast<size_t>(pos)] != p1) {
                frame[static_cast<size_t>(pos)] = p1;
                changed = 1;
            }
            ++pos;
        }
        ++count;
    }
    // Stored last, since the edges above compare with the old value.
    p3 = v;
}

void M1ADOT20::sendSerialOut()
{
    txDone = 0;
    ++serialOutCount;
    if (dotLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1ADOT] serial out %02x @ %04x\n", uartOut, pc);
    if (serialOut)
        serialOut(uartOut);
}

void M1ADOT20::serialIn(uint8_t byte)
{
    ++serialInCount;
    // One receive buffer: a byte over an unread one replaces it, as the part's own UART would.
    if (rxPending && dotLog.on()) [[unlikely]]
        std::fprintf(stderr, "[M1ADOT] serial in %02x over an unread %02x\n", byte, rxByte);
    rxByte = byte;
    bit9 = 0;
    rxPending = 1;
}

// Frames already queued in the ring survive a reset. xram must hold at least 256 bytes.
void M1ADOT20::resetBoard()
{
    reset();
    p1 = p3 = 0;
    f793920 = f793924 = 0;
    changed = 0;
    pos = 0;
    count = 0;
    frame.fill(0);
    std::fill_n(xram.begin(), 256, uint8_t{0});
}

// Returns false and leaves the buffer untouched when nothing is queued; otherwise the buffer must
// have room for a whole frame.
bool M1ADOT20::frameHook(uint8_t* buffer)
{
    if (ringRead == ringWrite)
        return false;
    const auto& f = ring[static_cast<size_t>(ringRead)];
    std::copy(f.begin(), f.end(), buffer);
    ringRead = (ringRead + 1) % kRingFrames;
    return true;
}
