/*
 * Precomputes the lookup tables of the YM2413 models and unpacks the instrument bytes into
 * modulator and carrier patches. The constructor does all the work for one output rate. Envelope
 * rates and phase increments go through adjust, which converts them from chip steps to output
 * samples, so rate has to be set before the loops run. forRate is the way in, as the constructor
 * is private.
 */
#include "sound/core/ym2413tables.h"

#include <cmath>
#include <numbers>

const std::uint8_t kYm2413Instruments[19][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0x61, 0x61, 0x1E, 0x17, 0xF0, 0x7F, 0x07, 0x17},
    {0x13, 0x41, 0x0F, 0x0D, 0xCE, 0xD2, 0x43, 0x13},
    {0x03, 0x01, 0x99, 0x04, 0xFF, 0xC3, 0x03, 0x73},
    {0x21, 0x61, 0x1B, 0x07, 0xAF, 0x63, 0x40, 0x28},
    {0x22, 0x21, 0x1E, 0x06, 0xF0, 0x76, 0x08, 0x28},
    {0x31, 0x22, 0x16, 0x05, 0x90, 0x7F, 0x00, 0x08},
    {0x21, 0x61, 0x1D, 0x07, 0x82, 0x81, 0x10, 0x17},
    {0x23, 0x21, 0x2D, 0x16, 0xC0, 0x70, 0x07, 0x07},
    {0x61, 0x21, 0x1B, 0x06, 0x64, 0x65, 0x18, 0x18},
    {0x61, 0x61, 0x0C, 0x18, 0x85, 0xA0, 0x79, 0x07},
    {0x23, 0x21, 0x87, 0x11, 0xF0, 0xA4, 0x00, 0xF7},
    {0x97, 0xE1, 0x28, 0x07, 0xFF, 0xF3, 0x02, 0xF8},
    {0x61, 0x10, 0x0C, 0x05, 0xF2, 0xC4, 0x40, 0xC8},
    {0x01, 0x01, 0x56, 0x03, 0xB4, 0xB2, 0x23, 0x58},
    {0x61, 0x41, 0x89, 0x03, 0xF1, 0xF4, 0xF0, 0x13},
    {0x08, 0x21, 0x28, 0x00, 0xDF, 0xF8, 0xFF, 0xF8},
    {0x23, 0x22, 0x00, 0x00, 0xA8, 0xF8, 0xF8, 0xF8},
    {0x35, 0x18, 0x00, 0x00, 0xF7, 0xA9, 0xF7, 0x55},
};

namespace {

constexpr int kKsl[16] = {0, 18, 24, 27, 30, 32, 33, 35, 36, 37, 38, 39, 39, 40, 41, 42};
// Multipliers are held doubled so that ML 0 can stand for one half; the right shift in the phase
// increments takes the doubling out again.
constexpr int kMult[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

void decodePatch(const std::uint8_t* b, Ym2413Patch& mod, Ym2413Patch& car)
{
    mod = {};
    car = {};
    mod.AM = (b[0] >> 7) & 1;
    mod.PM = (b[0] >> 6) & 1;
    mod.EG = (b[0] >> 5) & 1;
    mod.KR = (b[0] >> 4) & 1;
    mod.ML = b[0] & 15;
    car.AM = (b[1] >> 7) & 1;
    car.PM = (b[1] >> 6) & 1;
    car.EG = (b[1] >> 5) & 1;
    car.KR = (b[1] >> 4) & 1;
    car.ML = b[1] & 15;
    mod.KL = (b[2] >> 6) & 3;
    mod.TL = b[2] & 63;
    car.KL = (b[3] >> 6) & 3;
    car.WF = (b[3] >> 4) & 1;
    mod.WF = (b[3] >> 3) & 1;
    mod.FB = b[3] & 7;
    mod.AR = (b[4] >> 4) & 15;
    mod.DR = b[4] & 15;
    car.AR = (b[5] >> 4) & 15;
    car.DR = b[5] & 15;
    mod.SL = (b[6] >> 4) & 15;
    mod.RR = b[6] & 15;
    car.SL = (b[7] >> 4) & 15;
    car.RR = b[7] & 15;
}

} // namespace

std::uint32_t Ym2413Tables::adjust(double x) const
{
    // The chip makes one sample every 72 clocks, about 49716 a second. A step of 1000 becomes 1127
    // at 44100 Hz and 777 at 64000 Hz; adding 0.5 rounds to nearest.
    return static_cast<std::uint32_t>(x * kClock / 72.0 / rate + 0.5);
}

Ym2413Tables::Ym2413Tables(std::int32_t r) : rate(r)
{
    const double pi = std::numbers::pi;
    for (int i = 0; i < 256; ++i) {
        // A factor where 256 means unchanged pitch; the swing of 13.75 cents either way runs from
        // 253 to 258.
        vibrato[i] =
            static_cast<std::int32_t>(256.0 * std::pow(2.0, std::sin(2 * pi * i / 256) * 13.75 / 1200));
        tremolo[i] = static_cast<std::int32_t>((std::sin(2 * pi * i / 256) + 1) * 12.799999999999999);
        // Attenuation to amplitude in steps of 0.1875 dB: entry 0 is 512, entry 32 (6 dB) is 256,
        // and the last is forced to full silence.
        linear[i] = i < 255 ? static_cast<std::int32_t>(512.0 * std::pow(10.0, -i * 0.1875 / 20)) : 0;
    }
    // Set by hand because the logarithm of 0 in the formula below is infinite.
    attackCurve[0] = 128;
    for (int i = 1; i < 128; ++i)
        attackCurve[i] = static_cast<std::int32_t>(127.0 - std::log(double(i)) * 128.0 / std::log(128.0));
    for (int j = 0; j < 128; ++j) {
        int a = 255;
        if (j != 0) {
            const double db = -20.0 * std::log10(std::sin(2 * pi * j / 512));
            a = static_cast<int>(static_cast<double>(static_cast<int>(db / 0.01171875)) * 0.0625);
        }
        // Entries are attenuations in 0.1875 dB steps plus 1, so 1 is the peak and 256 the
        // quietest. The added 1 leaves room for a sign: the second half-wave is stored negated,
        // which a plain 0 could not show.
        fullSine[j] = 1 + a;
        fullSine[255 - j] = 1 + a;
    }
    for (int j = 0; j < 256; ++j)
        fullSine[256 + j] = -fullSine[j];
    for (int j = 0; j < 256; ++j) {
        halfSine[j] = fullSine[j];
        // The second half takes the quietest value instead of the negated wave.
        halfSine[256 + j] = 256;
    }
    for (int f = 0; f < 16; ++f) {
        for (int block = 0; block < 8; ++block) {
            for (int tl = 0; tl < 64; ++tl) {
                for (int kl = 0; kl < 4; ++kl) {
                    const int base = tl * 4;
                    int v = base;
                    if (kl != 0) {
                        // Each block below 7 takes 6 off. For f 15, block 7 and kl 3, t is 42 and
                        // adds 224; kl 1 shifts it to 10 and adds 53.
                        const int t = kKsl[f] - 6 * (7 - block);
                        if (t > 0)
                            v = base + static_cast<int>((t >> (3 - kl)) / 0.1875);
                    }
                    level[f][block][tl][kl] = v;
                }
            }
        }
    }
    for (int ar = 0; ar < 16; ++ar) {
        for (int rks = 0; rks < 16; ++rks) {
            const int rm = std::min(ar + rks / 4, 15);
            const int rl = rks % 4;
            if (ar == 0)
                attackRate[ar][rks] = 0;
            else if (ar == 15)
                attackRate[ar][rks] = 0x400000;
            else
                attackRate[ar][rks] = adjust(double((3 * rl + 12) << (rm + 1)));
            // rm is at least 1 once ar is not 0, so the shift cannot go negative. For ar 1 and rks
            // 5, rm is 2 and rl is 1, giving 5 << 1 = 10 before adjust.
            decayRate[ar][rks] = ar == 0 ? 0 : adjust(double((rl + 4) << (rm - 1)));
        }
    }
    for (int n = 0; n < 16; ++n)
        sustainLevel[static_cast<std::size_t>(n)] =
            n < 15 ? static_cast<std::uint32_t>(n) * 0x40000 : 0x400000;
    for (int f8 = 0; f8 < 2; ++f8) {
        for (int block = 0; block < 8; ++block) {
            keyScaleRate[f8][block][0] = static_cast<std::uint32_t>(block / 2);
            keyScaleRate[f8][block][1] = static_cast<std::uint32_t>(block * 2 + f8);
        }
    }
    for (int fnum = 0; fnum < 512; ++fnum) {
        for (int block = 0; block < 8; ++block) {
            for (int ml = 0; ml < 16; ++ml)
                phaseIncrement[fnum][block][ml] = adjust(double(((fnum * kMult[ml]) << block) >> 2));
        }
    }
    for (int i = 0; i < 19; ++i)
        decodePatch(kYm2413Instruments[i], defaults[i][0], defaults[i][1]);
}

const Ym2413Tables& Ym2413Tables::forRate(std::int32_t rate)
{
    // Every rate other than 64000 gets the 44100 set. Each static is built when its branch is
    // first reached, so an unused rate costs nothing.
    if (rate == 64000) {
        static const Ym2413Tables at64000(64000);
        return at64000;
    }
    static const Ym2413Tables at44100(44100);
    return at44100;
}
