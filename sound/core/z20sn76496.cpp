/*
 * Turns register bytes into the periods, levels and noise state of a tone and noise generator.
 * write copies levels out of volTable, so the table must be built before a volume is written.
 */
#include "sound/core/z20sn76496.h"

#include <algorithm>
#include <cmath>

Z20SN76496::Z20SN76496()
{
    reset();
    buildVolumeTable(0);
}

void Z20SN76496::reset()
{
    sign = {1, 1, 1, 0};
    vol = {};
    period = {};
    count = {};
    periodCopy = {};
    latched = 0;
    reg = {0, 15, 0, 15, 0, 15, 0, 15};
    fbBit = 0x4000;
    tap1 = 1;
    tap2 = 2;
    lfsr = 0x4000;
    div16 = div256 = 0;
    noiseFromTone2 = 0;
}

// Each k is 2 dB down and each boost step 0.2 dB up, capped at 4095; without boost, entry 10 is
// 409. Levels already copied to vol change only at their next write.
void Z20SN76496::buildVolumeTable(int boost)
{
    const double x = 4095.0 * std::pow(1.023292992, boost);
    for (int k = 0; k < 15; ++k)
        volTable[static_cast<std::size_t>(k)] =
            static_cast<std::int32_t>(std::min(4095.0, std::trunc(x / std::pow(1.258925412, k))));
    volTable[15] = 0;
}

// A byte with bit 7 set picks a register and gives its low four bits; the next byte without it
// gives a tone's upper six. 0x8E then 0x0F makes 0xFE.
void Z20SN76496::write(std::uint8_t b)
{
    if (b & 0x80) {
        latched = (b >> 4) & 7;
        std::int32_t& r = reg[static_cast<std::size_t>(latched)];
        r = (r & ~0xF) | (b & 0xF);
    } else {
        std::int32_t& r = reg[static_cast<std::size_t>(latched & 7)];
        if ((latched & 1) == 0 && latched < 6)
            r = (r & 0xF) | ((b & 0x3F) << 4);
        else
            r = (r & ~0xF) | (b & 0xF);
    }
    const int c = latched & 7;
    const std::int32_t v = reg[static_cast<std::size_t>(c)];
    if ((c & 1) == 0 && c < 6) {
        periodCopy[static_cast<std::size_t>(c / 2)] = v & 0x3FF;
        period[static_cast<std::size_t>(c / 2)] = (v & 0x3FF) * rate;
    } else if (c == 6) {
        noiseFromTone2 = (v & 3) == 3;
        period[3] = (2 << (v & 3)) * rate;
        lfsr = fbBit;
        sign[3] = 1;
    } else {
        vol[static_cast<std::size_t>(c / 2)] = volTable[static_cast<std::size_t>(v & 15)];
    }
}

// Without the white bit only tap1 feeds back, so the one bit loaded by write circles through 15
// places and sign is -1 once in 15 shifts.
void Z20SN76496::shiftNoise()
{
    const std::int32_t v = lfsr;
    const bool white = reg[6] & 4;
    const bool feedback = ((v & tap1) != 0) ^ (((v & tap2) != 0) && white);
    lfsr = (v >> 1) | (feedback ? fbBit : 0);
    sign[3] = (lfsr & 1) ? -1 : 1;
}
