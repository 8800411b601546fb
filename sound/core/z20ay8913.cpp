/*
 * Turns register writes into the periods, gates and envelope settings that the clocking code in
 * the class consumes. A bus cycle either latches a register number or writes to the latched one,
 * and reset passes zeros through the same write path. Each write also drops the run caches and
 * marks the level stale, because the counted-ahead clocks may no longer hold.
 */
#include "sound/core/z20ay8913.h"

#include <algorithm>

namespace {

// Periods are kept in 32 bits for the saved state; a product beyond that is held at the largest
// period instead of wrapping to a negative one that would make the generator run every clock.
std::int32_t periodOf(std::int64_t units, std::int64_t scale)
{
    // With scale 65536 the longest tone, 4095 units, fits easily, but an envelope value of 16384,
    // doubled by the caller, already reaches 2147483648 and is held one lower.
    return static_cast<std::int32_t>(std::min<std::int64_t>(units * scale, INT32_MAX));
}

} // namespace

Z20Ay8913::Z20Ay8913()
{
    vol = kVolume;
    reset(1);
}

void Z20Ay8913::reset(std::int32_t arg)
{
    quiet_ = 0;
    silentState_ = 0;
    levelStale_ = true;
    resetArg = arg;
    f256 = f257 = latch = 0;
    lfsr = 1;
    for (Chan& c : ch) {
        c.counter = 0;
        c.period = scale;
        c.flip = 1;
        c.toneOff = 1;
        c.noiseOff = 1;
    }
    noisePeriod = scale;
    noiseCount = 0;
    noiseToggle = 0;
    envCount = 0;
    envMax = 15;
    portA = portB = 0;
    portDir = 0;
    // Goes through writeRegister so that the derived fields follow the registers; the write to 7
    // thus reopens the gates closed above. envMax must be set before register 13 is written.
    for (int r = 0; r < 16; ++r)
        writeRegister(r, 0);
    portAChg = portBChg = 0;
}

void Z20Ay8913::busControl(std::uint8_t data, int bc2, int bdir, int bc1)
{
    portAChg = portBChg = 0;
    const int code = (bdir ? 4 : 0) + (bc2 ? 2 : 0) + (bc1 ? 1 : 0);
    // Codes other than these and 6 only clear the port change masks.
    if (code == 1 || code == 4 || code == 7)
        latch = data & 15;
    else if (code == 6)
        writeRegister(latch, data);
}

void Z20Ay8913::writeRegister(int r, std::uint8_t v)
{
    quiet_ = 0;
    silentState_ = 0;
    levelStale_ = true;
    if (r < 0 || r > 15)
        return;
    if (r == 7) {
        // A port turning from input to output puts its stored register value on the pins. With
        // 0x0F stored and 0x05 on the port, the change mask is 0x0A.
        const std::uint8_t rising = static_cast<std::uint8_t>(v & ~reg[7]);
        if (rising & 0x40) {
            portAChg = static_cast<std::uint8_t>(reg[14] ^ (portA & 0xFF));
            portA = reg[14];
        }
        if (rising & 0x80) {
            portBChg = static_cast<std::uint8_t>(reg[15] ^ (portB & 0xFF));
            portB = reg[15];
        }
        if ((v & 0xC0) != portDir)
            portDir = v & 0xC0;
        reg[7] = v;
        for (int i = 0; i < 3; ++i) {
            ch[static_cast<std::size_t>(i)].toneOff = (v >> i) & 1;
            ch[static_cast<std::size_t>(i)].noiseOff = (v >> (3 + i)) & 1;
        }
        return;
    }
    if (r == 14) {
        const bool output = reg[7] & 0x40;
        if (output)
            portAChg = v ^ reg[14];
        reg[14] = v;
        if (output)
            portA = v;
        return;
    }
    if (r == 15) {
        const bool output = reg[7] & 0x80;
        if (output)
            portBChg = v ^ reg[15];
        reg[15] = v;
        if (output)
            portB = v;
        return;
    }
    reg[static_cast<std::size_t>(r)] = v;
    if (r <= 5) {
        const int c = r / 2;
        const int n =
            (reg[static_cast<std::size_t>(2 * c + 1)] & 15) * 256 + reg[static_cast<std::size_t>(2 * c)];
        // Registers 0x34 and 0x12 give 2 * 256 + 52 = 564 units; a value of 0 counts as 1.
        ch[static_cast<std::size_t>(c)].period = n ? periodOf(n, scale) : scale;
    } else if (r == 6) {
        noisePeriod = (v & 31) ? periodOf(v & 31, scale) : scale;
    } else if (r == 11 || r == 12) {
        const int n = reg[12] * 256 + reg[11];
        envPeriod = n ? periodOf(std::int64_t(n) * 2, scale) : periodOf(2, scale);
    } else if (r == 13) {
        f256 = (v & 0xE0) == 0xA0;
        f257 = (v >> 4) & 1;
        // The step counter always runs down from 15, so XOR with 15 makes the volume rise.
        envXor = (v & 4) ? envMax : 0;
        if (!(v & 8)) {
            envHold = 1;
            // A single pass must end at 0. A rising one would stop at 15, so envAlt is set to make
            // step flip envXor back as it starts holding.
            envAlt = envXor;
        } else {
            envHold = v & 1;
            envAlt = (v >> 1) & 1;
        }
        if (envPeriod != 0)
            envStep = static_cast<std::int8_t>(envMax);
        envHolding = 0;
    }
}
