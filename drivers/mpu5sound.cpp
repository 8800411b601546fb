// The MPU5 sound command block: the program leaves 18 bytes in its memory, points vector 23 at
// them and sets the command bit of ASIC register 11; the board plays, stops or adjusts the
// sample channels and answers with a result byte.
#include "base/diagswitch.h"
#include "drivers/tmpu5.h"
#include "sound/core/sample.h"

#include <array>
#include <cstdio>
#include <utility>

namespace {

// Carries out the sound commands of the MPU5 program on the sample engine. The handler finds the
// block through the vector table, takes the channel from the top three bits of the first byte and
// the command from the low five. Levels and rates are kept per channel in board registers, which
// the small accessors below map, so a play command uses what earlier commands left there. The same
// registers hold a busy count that is tested before a command is decoded.
const vorn::DiagSwitch kDspLog("MPU5_DSPLOG", vorn::EnvMeaning::Set);

// Rate codes of the rate command, in Hz; codes not listed give 0.
constexpr std::pair<uint8_t, uint16_t> kRates[] = {
    {0, 32000},   {1, 16000},   {2, 10678},   {3, 8000},    {4, 6349},    {5, 5339},    {6, 4489},
    {7, 4000},    {8, 3775},    {9, 3363},    {10, 2996},   {11, 2669},   {12, 2519},   {13, 2244},
    {14, 2118},   {15, 2000},   {18, 21357},  {20, 12699},  {22, 8979},   {24, 7127},   {26, 5656},
    {28, 5039},   {30, 4237},   {35, 23972},  {36, 19027},  {39, 11986},  {41, 9513},   {44, 7550},
    {45, 6727},   {47, 5993},   {52, 25398},  {56, 14254},  {62, 8475},   {71, 20158},  {75, 13454},
    {77, 11313},  {79, 10079},  {105, 22627}, {110, 15101}, {120, 28508}, {126, 16951}, {143, 17959},
    {172, 26908}, {239, 30203},
};

} // namespace

uint16_t MPU5::rateOfCode(uint8_t code)
{
    for (const auto& [c, hz] : kRates)
        if (c == code)
            return hz;
    return 0;
}

// Channels 0 to 2 live in z20DspReg, higher ones in rows of z20DspHigh. The result is a reference,
// so callers also write through it.
uint8_t& MPU5::dspLeft(int channel)
{
    return channel < 3 ? z20DspReg[static_cast<size_t>(channel)]
                       : z20DspHigh[static_cast<size_t>(channel - 3)][0];
}

uint8_t& MPU5::dspRight(int channel)
{
    return channel < 3 ? z20DspReg[static_cast<size_t>(channel + 3)]
                       : z20DspHigh[static_cast<size_t>(channel - 3)][1];
}

// The rate is stored low byte first. Channel 2 uses bytes 11 and 12, just below the busy count in
// byte 13.
uint16_t MPU5::dspRate(int channel) const
{
    if (channel < 3)
        return static_cast<uint16_t>(z20DspReg[static_cast<size_t>(2 * channel + 7)] |
                                     z20DspReg[static_cast<size_t>(2 * channel + 8)] << 8);
    const auto& h = z20DspHigh[static_cast<size_t>(channel - 3)];
    return static_cast<uint16_t>(h[2] | h[3] << 8);
}

// Must keep the byte order dspRate reads: 16000 is 0x3E80, stored as 0x80, then 0x3E.
void MPU5::setDspRate(int channel, uint16_t hz)
{
    uint8_t* lo = channel < 3 ? &z20DspReg[static_cast<size_t>(2 * channel + 7)]
                              : &z20DspHigh[static_cast<size_t>(channel - 3)][2];
    lo[0] = static_cast<uint8_t>(hz);
    lo[1] = static_cast<uint8_t>(hz >> 8);
}

uint8_t MPU5::soundCommand()
{
    // Vector 23 at four bytes each is offset 92 from the vector base.
    const uint32_t vectorAddress = m68k_cpu.vbr + 92;
    const uint32_t block = busReadProgram32(vectorAddress, chipSelect(vectorAddress, 6));
    // The select is looked up once, for the first byte, and serves all 18 reads.
    const uint32_t cs = chipSelect(block, 5);
    std::array<uint8_t, 18> b{};
    for (uint32_t i = 0; i < b.size(); ++i)
        b[i] = busReadData8(block + i, cs);
    z20asic.dspCmd = b[0];
    if (kDspLog.on())
        std::fprintf(stderr,
                     "[DSP] buf=%x cmd=%02x ch=%d blk1=%02x id=%02x%02x%02x%02x b14=%02x b16=%02x busy=%d\n",
                     block, b[0], b[0] >> 5, b[1], b[2], b[3], b[4], b[5], b[14], b[16], z20DspReg[13]);
    // While the count is nonzero a command is dropped: it lowers the count by one and gets 3.
    if (z20DspReg[13] != 0) {
        --z20DspReg[13];
        return 3;
    }
    // Command byte 0x47 is channel 2, command 7.
    const int c = b[0] >> 5;
    // Without an engine the registers still change and the answers stay the same.
    Z20Mpu5Snd* snd = sound ? &sound->mpu5 : nullptr;
    switch (b[0] & 0x1F) {
    case 0: return 0x99;
    case 1:
    case 2:
        // A channel beyond the engine's is not played.
        if (snd && c < snd->channels) {
            const int32_t id = static_cast<int32_t>(uint32_t{b[2]} << 24 | uint32_t{b[3]} << 16 |
                                                    uint32_t{b[4]} << 8 | b[5]);
            snd->playTune(id, c, dspLeft(c), dspRight(c), dspRate(c));
        }
        return 0;
    case 5:
        if (snd)
            snd->endVoice(c);
        return 3;
    case 6:
        if (snd)
            snd->stopChannels();
        return 3;
    // Changes the stored rate alone; the engine is handed it with the next play command.
    case 7: setDspRate(c, rateOfCode(b[1])); return 3;
    case 8:
        // Doubled and cut to a byte: 0x7F becomes 0xFE, while 0x80 becomes 0.
        dspLeft(c) = static_cast<uint8_t>(b[14] * 2);
        if (snd)
            snd->setVoiceLevels(c, dspLeft(c), dspRight(c));
        return 3;
    case 9:
        dspRight(c) = static_cast<uint8_t>(b[16] * 2);
        if (snd)
            snd->setVoiceLevels(c, dspLeft(c), dspRight(c));
        return 3;
    case 10:
    case 13:
    case 14: return 0;
    // The next command, whatever it is, finds the board busy.
    case 11: z20DspReg[13] = 1; return 0;
    case 3:
    case 4:
    case 12: return 3;
    default: return 1;
    }
}
