/*
 * Keeps the chip's registers as ready-to-use rates and levels and mixes them one sample at a time.
 * writeAddress selects a register, write stores into it, and render counts the channels and noise
 * down and leaves the mix in out. Envelope steps come from render, on the half-periods of channels
 * 1 and 4, or from writeAddress for a generator on the external clock. Channels hold copies of the
 * envelope level, so applyEnvelope must follow each change to a generator.
 */
#include "sound/core/z20saa1099.h"

#include <algorithm>

namespace {

constexpr std::int32_t amplitude(int n)
{
    return n == 0 ? 0 : 2048 * n - 1;
}

} // namespace

// Modes 2, 4 and 6 run once and then stay at 0, while 3, 5 and 7 repeat. At step 20 modes 4 and 5
// both give 11, on their way down.
int Z20Saa1099::envelopeLevel(int mode, int s)
{
    switch (mode & 7) {
    case 0: return 0;
    case 1: return 15;
    case 2: return s < 16 ? 15 - s : 0;
    case 3: return 15 - (s & 15);
    case 4: return s < 16 ? s : (s < 32 ? 31 - s : 0);
    case 5: return (s & 31) < 16 ? (s & 15) : 15 - (s & 15);
    case 6: return s < 16 ? s : 0;
    default: return s & 15;
    }
}

// The result counts flips of the square wave, two to a cycle: value 255 in octave 7 gives 31250 *
// 128 / 256 = 15625, heard as 7812.5 Hz. The divisor stays within 256 to 511, so it is never zero.
double Z20Saa1099::toneFrequency(int value, int octave)
{
    return 31250.0 * static_cast<double>(1 << (octave & 7)) / static_cast<double>(511 - (value & 0xFF));
}

void Z20Saa1099::setPending(Channel& c)
{
    c.pendingFreq = toneFrequency(c.freqValue, c.octave);
    // A channel that never ran has no half-period to wait for: it would stay silent for ever.
    if (c.freq <= 0.0)
        c.freq = c.pendingFreq;
}

void Z20Saa1099::writeAddress(std::uint8_t value)
{
    selected = value & 0x1F;
    if (selected == 0x18 || selected == 0x19) {
        for (int g = 0; g < 2; ++g)
            if (env[static_cast<std::size_t>(g)].extClock)
                envelopeStep(g);
    }
}

// Level 16 means full volume, as render divides by 16. With 3-bit resolution the lowest bit is
// dropped after the inversion: level 9 gives 8 on the left and, inverted, 6 on the right.
void Z20Saa1099::applyEnvelope(int g)
{
    const Envelope& e = env[static_cast<std::size_t>(g)];
    const int level = envelopeLevel(e.mode, e.step);
    const int mask = e.bits3 ? 14 : 15;
    for (int i = 3 * g; i < 3 * g + 3; ++i) {
        Channel& c = ch[static_cast<std::size_t>(i)];
        if (!e.enable) {
            c.envLeft = c.envRight = 16;
            continue;
        }
        c.envLeft = level & mask;
        c.envRight = (e.invertRight ? 15 - level : level) & mask;
    }
}

void Z20Saa1099::envelopeStep(int g)
{
    Envelope& e = env[static_cast<std::size_t>(g & 1)];
    // Bit 5 stays set once reached, so steps 0 to 31 run once and 32 to 63 repeat: 31 goes on to
    // 32, and 63 goes back to 32.
    if (e.enable)
        e.step = static_cast<std::uint8_t>(((e.step & ~0x1F) | (e.step + 1)) & 0x3F);
    applyEnvelope(g & 1);
}

void Z20Saa1099::write(std::uint8_t value)
{
    const int r = selected;
    if (r <= 0x05) {
        Channel& c = ch[static_cast<std::size_t>(r)];
        c.ampLeft = amplitude(value & 15);
        c.ampRight = amplitude(value >> 4);
    } else if (r >= 0x08 && r <= 0x0D) {
        Channel& c = ch[static_cast<std::size_t>(r - 8)];
        c.freqValue = value;
        setPending(c);
    } else if (r >= 0x10 && r <= 0x12) {
        const int k = r - 0x10;
        Channel& a = ch[static_cast<std::size_t>(2 * k)];
        Channel& b = ch[static_cast<std::size_t>(2 * k + 1)];
        a.octave = value & 7;
        b.octave = (value >> 4) & 7;
        setPending(a);
        setPending(b);
    } else if (r == 0x14 || r == 0x15) {
        for (int i = 0; i < 6; ++i) {
            std::uint8_t bit = (value >> i) & 1;
            (r == 0x14 ? ch[static_cast<std::size_t>(i)].toneEnable
                       : ch[static_cast<std::size_t>(i)].noiseEnable) = bit;
        }
    } else if (r == 0x16) {
        for (int g = 0; g < 2; ++g) {
            const int code = (value >> (4 * g)) & 3;
            noise[static_cast<std::size_t>(g)].rate = code == 3 ? ch[static_cast<std::size_t>(3 * g)].freq
                                                                : 31250.0 / static_cast<double>(1 << code);
        }
    } else if (r == 0x18 || r == 0x19) {
        Envelope& e = env[static_cast<std::size_t>(r - 0x18)];
        e.enable = (value >> 7) & 1;
        e.invertRight = value & 1;
        e.mode = (value >> 1) & 7;
        e.bits3 = (value >> 4) & 1;
        e.extClock = (value >> 5) & 1;
        e.step = 0;
        // A generator switched off must release its channels at once, not at a step that an
        // external clock may never give.
        applyEnvelope(r - 0x18);
    } else if (r == 0x1C) {
        allEnable = value & 1;
        sync = (value >> 1) & 1;
        if (sync) {
            // From 0 the counters drop below zero at the next mixed sample, so the running
            // channels all flip to high together.
            for (Channel& c : ch) {
                c.counter = 0.0;
                c.level = 0;
            }
        }
    }
}

bool Z20Saa1099::render()
{
    std::int32_t result = 0;
    if (allEnable) {
        std::int32_t left = 0;
        std::int32_t right = 0;
        // A restored state may carry any rate; the counters below must still come back above 0.
        const double rate = static_cast<double>(sampleRate > 0 ? sampleRate : kSampleRate);
        for (int i = 0; i < 6; ++i) {
            Channel& c = ch[static_cast<std::size_t>(i)];
            // The floor of -rate lets a single addition bring the counter back to 0 or above.
            c.counter = std::max(c.counter - c.freq, -rate);
            while (c.counter < 0.0) {
                c.counter += rate;
                // A new frequency is taken over only at a flip, so the half-period under way keeps
                // its length.
                c.freq = c.pendingFreq;
                c.level ^= 1;
                if (i == 1 && !env[0].extClock)
                    envelopeStep(0);
                else if (i == 4 && !env[1].extClock)
                    envelopeStep(1);
                if (c.freq <= 0.0 && c.counter < 0.0)
                    c.counter = 0.0;
            }
            const Noise& n = noise[static_cast<std::size_t>(i / 3)];
            if (c.noiseEnable && (n.shift & 1)) {
                left += c.ampLeft * c.envLeft / -32;
                right += c.ampRight * c.envRight / -32;
            }
            if (c.toneEnable && c.level) {
                left += c.ampLeft * c.envLeft / 16;
                right += c.ampRight * c.envRight / 16;
            }
        }
        for (Noise& n : noise) {
            n.counter = std::max(n.counter - n.rate, -rate);
            while (n.counter < 0.0) {
                n.counter += rate;
                // The inverted feedback lets the register start from 0: the first shift brings in
                // a 1, where a plain XOR would stay at 0 for ever.
                const std::uint32_t bit = ((n.shift >> 14) ^ (n.shift >> 6)) & 1;
                n.shift = ((n.shift << 1) | (bit ^ 1)) & 0x7FFF;
            }
        }
        // Six channels at 30719 on both sides give 184314 / 12 twice, or 30718, so the sum stays
        // within 16 bits.
        result = right / 12 + left / 12;
    }
    const bool changed = result != out;
    out = result;
    return changed;
}
