/*
 * Rebuilds serial transfers from successive clock and data levels and keeps the settings they
 * carry. lines() frames a transfer and shifts in its bits, takeByte() goes by byteN to tell
 * address, mode and value apart, and gain() turns the volume setting into a linear factor.
 */
#include "devices/m62405p.h"

#include <cmath>

void M62405p::reset()
{
    volume = {};
    tone = {kPowerOnTone, kPowerOnTone};
    surround = 0;
    effect = kPowerOnEffect;
    monaural = 0;
    outside = 0;
    scl = 1;
    sda = 1;
    byteN = -1;
    bitN = 0;
    shift = 0;
    mode = 0;
    ackSlot = 0;
    ackLow = 0;
}

void M62405p::lines(int clock, int data)
{
    const uint8_t c = clock ? 1 : 0;
    const uint8_t d = data ? 1 : 0;
    if (c && scl && d != sda) {
        // Data moving under a high clock frames a transfer.
        ackSlot = ackLow = 0;
        if (!d) {
            byteN = 0;
            bitN = 0;
            shift = 0;
        } else {
            byteN = -1;
        }
    } else if (c && !scl) {
        // Bits are taken on the rising clock, highest first. The acknowledge pulse is skipped, or
        // it would be shifted in as the next byte's first bit.
        if (byteN >= 0 && !ackSlot) {
            shift = static_cast<uint8_t>((shift << 1) | d);
            ++bitN;
        }
    } else if (!c && scl) {
        // The fall after the eighth bit hands the byte over; if it is accepted, the next fall ends
        // the acknowledge.
        if (ackSlot) {
            ackSlot = ackLow = 0;
        } else if (byteN >= 0 && bitN >= 8) {
            takeByte();
        }
    }
    scl = c;
    sda = d;
}

void M62405p::takeByte()
{
    const uint8_t b = shift;
    bitN = 0;
    shift = 0;
    switch (byteN) {
    case 0:
        if (b != kAddress) {
            byteN = -1;
            return;
        }
        break;
    case 1: mode = b; break;
    // Mode bit 0 picks the outside output and overrides the rest. Otherwise bits 1-2 pick the
    // setting, bit 3 both channels and bit 4 the channel: mode 0x12 sets the volume of channel 1.
    case 2: {
        ++writes;
        if (mode & 1) {
            outside = b & 31;
            ++outsideWrites;
            break;
        }
        const bool both = (mode & 8) != 0;
        const int channel = (mode >> 4) & 1;
        switch ((mode >> 1) & 3) {
        case 0:
            surround = 0;
            ++surroundWrites;
            break;
        case 1:
            if (both)
                volume = {static_cast<uint8_t>(b & 0x7F), static_cast<uint8_t>(b & 0x7F)};
            else
                volume[static_cast<size_t>(channel)] = b & 0x7F;
            ++volumeWrites;
            break;
        case 2:
            surround = 1;
            monaural = (mode >> 5) & 1;
            effect = b & 7;
            ++surroundWrites;
            break;
        default:
            if (both)
                tone = {b, b};
            else
                tone[static_cast<size_t>(channel)] = b;
            ++toneWrites;
            break;
        }
        break;
    }
    default:
        // A fourth byte is no part of any command.
        byteN = -1;
        return;
    }
    ackSlot = 1;
    ackLow = 1;
    ++byteN;
}

double M62405p::gain() const
{
    const int v = volume[0];
    const int d = v & 31;
    if (d == 0)
        return 0.0;
    // In decibels, step 31 gives 0, step 10 gives -42 and step 9 gives -46. The fine step then
    // takes off 3 to 0 dB, so 0x7F is full scale and 0x1F is -3 dB.
    double a = d < 10 ? -42.0 - 4.0 * (10 - d) : -2.0 * (31 - d);
    a -= 3 - ((v >> 5) & 3);
    if (a <= -999.0)
        return 0.0;
    return std::pow(10.0, a / 20.0);
}
