/*
 * Turns serial bits into commands and phrase data into samples. Rising clock edges collect a byte
 * and a rising strobe passes it to `command`, which sets up a voice, starts a phrase or queues
 * one. From then on `clockVoices` drives everything: it runs down silences, works out how many
 * samples are due and calls `decode` for each. A queued phrase starts from whichever of the two
 * ends first, the silence or the phrase being played. The state of each voice lives in its
 * `Voice`, and the shift register is shared by both.
 */
#include "video/msm6650.h"

#include "sound/core/okiadpcm.h"

#include <algorithm>

namespace {

constexpr uint32_t kDivisors[4] = {8, 6, 5, 2};
constexpr uint8_t kRepeats[4] = {1, 2, 4, 0};

} // namespace

// The ROM, the chip clock and the event counters survive a reset.
void Msm6650::reset()
{
    for (Voice& v : voice)
        v = Voice{};
    si = sd = 0;
    st = ch = 1;
    shiftReg = 0;
    bits = 0;
}

void Msm6650::writeClock(int level)
{
    // A bit is taken on the rising edge only, and only while the strobe is low, highest bit first.
    // The count stops at 8, so with extra clocks the last eight bits win.
    if (level != 0 && si == 0 && st == 0) {
        shiftReg = static_cast<uint8_t>((shiftReg << 1) | (sd & 1));
        bits = std::min(bits + 1, 8);
    }
    si = level != 0;
}

void Msm6650::writeStrobe(int level)
{
    if (level != 0 && st == 0) {
        // A byte cut short is dropped, and the register is emptied either way. `ch` picks the
        // voice at this moment: 1 is voice 0 and 0 is voice 1.
        if (bits == 8)
            command(ch ? 0 : 1, shiftReg);
        bits = 0;
        shiftReg = 0;
    }
    st = level != 0;
}

void Msm6650::command(int vi, uint8_t c)
{
    Voice& v = voice[static_cast<size_t>(vi)];
    if (c & 0x80) {
        ++commands;
        switch ((c >> 5) & 3) {
        case 3:
            // 0xE5, for example, has 1 in bits 2-3 and 1 in bits 0-1: two plays at half volume.
            v.repeats = kRepeats[(c >> 2) & 3];
            v.atten = c & 3;
            if (c & 0x10)
                ++unported;
            break;
        case 1: v.awaitSilence = true; break;
        default: ++unported; break;
        }
        return;
    }
    if (c == 0) {
        ++stops;
        v.playing = false;
        v.next = -1;
        v.silence = 0;
        v.out = 0;
        return;
    }
    if (v.awaitSilence) {
        // The byte after a silence command is a length in units of 16384 microseconds; 61 gives
        // 999424, about a second.
        v.silence = (c & 0x7F) * 16384;
        v.awaitSilence = false;
        return;
    }
    // There is room for one waiting phrase, and a later number replaces an earlier one.
    if (!v.playing && v.silence <= 0)
        startPhrase(vi, c);
    else
        v.next = c;
}

void Msm6650::startPhrase(int vi, int n)
{
    Voice& v = voice[static_cast<size_t>(vi)];
    lastPhrase = n;
    // A ROM too short to hold the table's first entry has no phrases at all.
    std::array<uint8_t, 4> entry{};
    if (rom.size() >= kPhraseTable + 4)
        for (size_t i = 0; i < 4; ++i)
            entry[i] = romByte(kPhraseTable + 4ull * static_cast<uint32_t>(n) + i);
    // The low two bits choose the divisor and bit 2 doubles it. At 4 MHz a divisor of 8 gives
    // 4000000 / 64 / 8, or 7812 samples a second.
    v.divisor = kDivisors[entry[0] & 3] * ((entry[0] & 4) ? 2 : 1);
    const uint32_t address = (uint32_t{entry[1] & 0x7Fu} << 16) | (uint32_t{entry[2]} << 8) | entry[3];
    if (address == 0) {
        v.playing = false;
        return;
    }
    ++phrasesStarted;
    v.left = v.repeats;
    v.playing = true;
    v.base = address;
    v.sample = 0;
    v.count = 0;
    v.signal = -2;
    v.step = 0;
    v.phrase = n;
    v.acc = 0;
}

// A phrase is a chain of blocks, each a count byte n followed by n bytes holding 2n samples, and a
// count of 0 ends it.
int32_t Msm6650::decode(int vi)
{
    Voice& v = voice[static_cast<size_t>(vi)];
    while (v.count == 0) {
        const uint8_t n = romByte(uint64_t{v.base} + v.sample / 2);
        if (n != 0) {
            v.count = 2 * n;
            v.sample += 2;
            continue;
        }
        // End of the phrase. One with no samples at all (its first count byte is 0, or it lies
        // past the ROM) would restart without end when repeated endlessly: it ends instead.
        const bool empty = v.sample == 0;
        if (v.repeats != 0 || empty) {
            if (v.repeats != 0)
                --v.left;
            if (v.left == 0 || empty) {
                v.playing = false;
                if (v.next >= 0) {
                    const int queued = v.next;
                    v.next = -1;
                    startPhrase(vi, queued);
                }
                return 0;
            }
        }
        v.sample = 0;
        v.signal = -2;
        v.step = 0;
    }
    const uint8_t byte = romByte(uint64_t{v.base} + v.sample / 2);
    const int nibble = (v.sample & 1) ? (byte & 0x0F) : (byte >> 4);
    const int s = kOkiAdpcmSteps[static_cast<size_t>(v.step)];
    // The difference is built from the step size before the step moves. With s = 16, nibble 5
    // gives 2 + 4 + 16 = 22 and nibble 13 gives -22.
    int d = s / 8;
    if (nibble & 1)
        d += s / 4;
    if (nibble & 2)
        d += s / 2;
    if (nibble & 4)
        d += s;
    if (nibble & 8)
        d = -d;
    v.signal = std::clamp(v.signal + d, -2048, 2047);
    v.step = std::clamp(v.step + kOkiAdpcmIndexShift[static_cast<size_t>(nibble & 7)], 0, 48);
    ++v.sample;
    --v.count;
    return v.signal;
}

int32_t Msm6650::clockVoices(uint64_t cycles, uint64_t cpuHz)
{
    int32_t sum = 0;
    for (int vi = 0; vi < 2; ++vi) {
        Voice& v = voice[static_cast<size_t>(vi)];
        // Without a processor clock no time passes: nothing counts down and nothing is decoded.
        if (cpuHz != 0) {
            if (v.silence > 0) {
                v.silence -= static_cast<int32_t>(std::min<uint64_t>(cycles * 1000000 / cpuHz, 0x7FFFFFFF));
                if (v.silence <= 0 && v.next >= 0) {
                    const int queued = v.next;
                    v.next = -1;
                    startPhrase(vi, queued);
                }
            }
            if (v.playing) {
                // A chip clock of 0 makes no samples.
                const int64_t rate = clockHz > 0 ? (clockHz / 64) / static_cast<int64_t>(v.divisor) : 0;
                v.acc += rate * static_cast<int64_t>(cycles);
                // `playing` is tested again because `decode` may end the phrase; if it starts a
                // queued one, `acc` is back at 0 and the loop stops there too.
                while (v.acc >= static_cast<int64_t>(cpuHz) && v.playing) {
                    v.acc -= static_cast<int64_t>(cpuHz);
                    v.out = decode(vi) >> v.atten;
                }
                if (!v.playing)
                    v.out = 0;
            }
        }
        sum += v.out;
    }
    return sum;
}
