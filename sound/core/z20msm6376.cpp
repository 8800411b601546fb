/*
 * Plays phrases as timed events instead of at a fixed output rate. load finds the phrase table and
 * marks the entries that can play; play sets up a voice, and render makes each sample at its own
 * cycle time through nextSample and decodeNibble. emit sums the two voices and passes on only
 * changes. play and stop first render up to their own time, so calls must come in time order for
 * the levels to do so too.
 */
#include "sound/core/z20msm6376.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "sound/core/corestream.h"
#include "sound/core/okiadpcm.h"

namespace {

// floor(16 x 1.1^i), kept literal (entry 47 is 1411).
constexpr const auto& kStep = kOkiAdpcmSteps;
constexpr const auto& kIndexShift = kOkiAdpcmIndexShift;

uint32_t be24(const std::vector<uint8_t>& rom, uint64_t at)
{
    if (at + 3 > rom.size())
        return 0;
    return (uint32_t{rom[at]} << 16) | (uint32_t{rom[at + 1]} << 8) | rom[at + 2];
}

} // namespace

int Z20Msm6376::load(const std::vector<std::vector<uint8_t>>& files)
{
    rom.clear();
    loaded = false;
    bank0 = 0;
    phrases.fill(Phrase{});
    bool found = false;
    for (size_t f = 0; f < files.size() && f < 4; ++f) {
        const std::vector<uint8_t>& file = files[f];
        if (!found && file.size() >= 12 && file[0] == 0 && file[1] == 0 && file[2] == 0 && file[3] == 0) {
            const uint32_t a = (uint32_t{file[5]} << 16 | uint32_t{file[6]} << 8 | file[7]) & 0x1FFFFF;
            const uint32_t b = (uint32_t{file[9]} << 16 | uint32_t{file[10]} << 8 | file[11]) & 0x1FFFFF;
            if (a == kBankMark || b == kBankMark) {
                bank0 = rom.size();
                found = true;
            }
        }
        rom.insert(rom.end(), file.begin(), file.end());
    }
    if (!found)
        return 0;
    loaded = true;
    uint8_t div = 8;
    int present = 0;
    for (int p = 0; p < 112; ++p) {
        const uint32_t v = be24(rom, bank0 + 4 * static_cast<uint64_t>(p));
        // The top two bits pick the clock divider. Code 3 keeps the divider of the entry before
        // it, so div has to outlive the loop pass.
        switch (v >> 22) {
        case 0: div = 8; break;
        case 1: div = 10; break;
        case 2: div = 16; break;
        default: break;
        }
        Phrase& ph = phrases[static_cast<size_t>(p)];
        ph.div = div;
        ph.addr = v & 0x1FFFFF;
        if (p == 0) {
            ph.present = 1;
            continue;
        }
        uint64_t at = bank0 + ph.addr;
        if (ph.addr == 0 || at >= rom.size())
            continue;
        // A block header of 0x80 has no data and is passed over; the phrase is present only if a
        // header with a length follows.
        while (at < rom.size() && (rom[at] & 0x80) && (rom[at] & 0x7F) == 0)
            ++at;
        ph.present = at < rom.size() && (rom[at] & 0x80) ? 1 : 0;
        present += ph.present;
    }
    for (int p = 112; p < kPhrases; ++p)
        phrases[static_cast<size_t>(p)] = Phrase{0, 8, 1};
    return present;
}

// Adds an eighth of the step, plus a quarter, a half and the whole of it for bits 0 to 2, each cut
// to an integer; bit 3 is the sign. At index 0 the step is 16, so nibble 7 gives 2 + 4 + 8 + 16 =
// 30 and nibble 15 gives -30.
int16_t Z20Msm6376::decodeNibble(Voice& v, int n)
{
    const int b = kStep[static_cast<size_t>(std::clamp(v.idx, 0, 48))];
    int delta = b / 8;
    if (n & 1)
        delta += b / 4;
    if (n & 2)
        delta += b / 2;
    if (n & 4)
        delta += b;
    if (n & 8)
        delta = -delta;
    v.pred = static_cast<int16_t>(std::clamp(v.pred + delta, -2048, 2048));
    v.idx = std::clamp(v.idx + kIndexShift[static_cast<size_t>(n & 7)], 0, 48);
    return v.pred;
}

void Z20Msm6376::emit(uint64_t t)
{
    const int32_t o = voices[0].value + voices[1].value;
    if (o != lastOut) {
        lastOut = o;
        if (out)
            out->setLevel(t, 2 * o);
    }
}

bool Z20Msm6376::nextSample(Voice& v, int32_t& s)
{
    s = 0;
    if (v.tone == 2)
        return v.toneN++ < v.toneLen;
    if (v.tone == 1) {
        const int n = v.toneN++;
        if (n < 20)
            return true;
        if (n < v.toneLen + 20) {
            s = static_cast<int16_t>(static_cast<int>(
                std::sin(v.toneF * 2 * std::numbers::pi * (n - 20) / 16000.0) * 0.25 * 32767));
            return true;
        }
        return n < v.toneLen + 40;
    }
    if (v.low) {
        v.low = 0;
        s = 15 * decodeNibble(v, v.cur & 15);
        return true;
    }
    // A block header has bit 7 set above a count of data bytes: 0x83 is followed by 3 bytes, or 6
    // samples. A byte without bit 7, or the end of the ROM, ends the phrase.
    while (v.left == 0) {
        if (v.pos >= rom.size() || !(rom[v.pos] & 0x80))
            return false;
        v.left = rom[v.pos++] & 0x7F;
    }
    v.cur = v.pos < rom.size() ? rom[v.pos] : 0;
    ++v.pos;
    --v.left;
    v.low = 1;
    s = 15 * decodeNibble(v, v.cur >> 4);
    return true;
}

void Z20Msm6376::render(uint64_t t)
{
    for (;;) {
        // The voice due first goes first, so emit gets times that never step back even when the
        // two rates differ.
        Voice* pick = nullptr;
        for (Voice& v : voices) {
            if (v.active && v.next <= t && (!pick || v.next < pick->next))
                pick = &v;
        }
        if (!pick)
            return;
        Voice& v = *pick;
        int32_t s = 0;
        if (!nextSample(v, s)) {
            v.active = 0;
            v.value = 0;
            emit(v.next);
            continue;
        }
        v.value = s * v.gain / 255;
        emit(v.next);
        // The remainder is carried so that the pitch does not drift: 2000000 cycles at 12800 Hz is
        // 156.25, which comes out as steps of 156, 156, 156 and 157.
        v.next += (v.frac + cpuHz) / v.rate;
        v.frac = (v.frac + cpuHz) % v.rate;
    }
}

void Z20Msm6376::play(int p, int voice, int a, uint64_t t)
{
    render(t);
    if (p == 0) {
        stop(0, t);
        stop(1, t);
        return;
    }
    if (voice < 0 || voice > 1 || !loaded || p < 0 || p >= kPhrases ||
        !phrases[static_cast<size_t>(p)].present)
        return;
    Voice& v = voices[static_cast<size_t>(voice)];
    v = Voice{};
    v.active = 1;
    v.phrase = p;
    v.pred = -2;
    v.rate = 16000;
    // Attenuations 1 and 2 are codes for 50 and 100; other values are subtracted as they are, so 0
    // gives the full 255.
    v.gain = 255 - (a == 1 ? 50 : a == 2 ? 100 : a);
    if (p >= 112) {
        static constexpr int kLen[4] = {2048, 4000, 8000, 16000};
        v.tone = 1;
        // The tone sits between two silences of 20 samples, so the whole takes half the listed
        // length: 2048 gives 984 + 40 = 1024 samples, or 64 ms.
        v.toneLen = (kLen[p & 3] - 80) / 2;
        v.toneF = p <= 115 ? 2000 : 1000;
    } else {
        const Phrase& ph = phrases[static_cast<size_t>(p)];
        v.pos = static_cast<uint32_t>(bank0 + ph.addr);
        v.rate = static_cast<uint32_t>(clock / ph.div);
        if (ph.addr == 0) {
            v.tone = 2;
            v.toneLen = 4;
        }
    }
    v.next = t;
    if (log)
        std::fprintf(stderr, "[OKI] t=%.4f play %d ch %d rate %u atten %d\n", static_cast<double>(t) / cpuHz,
                     p, voice, v.rate, a);
    render(t);
}

void Z20Msm6376::stop(int voice, uint64_t t)
{
    render(t);
    if (voice < 0 || voice > 1)
        return;
    Voice& v = voices[static_cast<size_t>(voice)];
    if (v.active) {
        v.active = 0;
        v.value = 0;
        emit(t);
    }
}
