/*
 * Turns raw LED hardware writes into stored digit patterns, segment states and brightness levels.
 * Direct writers store at once and skip data that matches what is held. strobeGroup and
 * recordLatch instead collect timed samples while a strobe stands and evaluate them when the
 * strobe number changes, so a digit's result comes one strobe late. Column bits, dim masks and
 * pair brightness together decide a column segment's level.
 */
#include "devices/led.h"

#include <algorithm>

namespace {

constexpr uint8_t kSevenSeg[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Level of a time-multiplexed digit by the sixteenth of the strobe it was lit.
constexpr uint8_t kDutyLevel[16] = {0,   128, 160, 180, 200, 205, 210, 215,
                                    220, 225, 230, 235, 240, 245, 250, 255};

// Bit 0 wraps round to the point's place: 0x01 becomes 0x80 and 0x02 becomes 0x01.
uint8_t rotateRight1(uint8_t v)
{
    return static_cast<uint8_t>((v >> 1) | (v << 7));
}

// Wiring where segment lines reach the latch in a scrambled order.
uint8_t scramble3(uint8_t v)
{
    // Entry i is the output bit for input bit i: 0x01 becomes 0x80, 0x10 becomes 0x01.
    constexpr int kTo[8] = {7, 3, 4, 5, 0, 1, 2, 6};
    uint8_t out = 0;
    for (int i = 0; i < 8; ++i) {
        if ((v >> i) & 1) {
            out = static_cast<uint8_t>(out | (1u << kTo[i]));
        }
    }
    return out;
}

} // namespace

Z20Led::Z20Led()
{
    // The ids must be set before reset, which carries them over; they later place each group's
    // digits.
    for (int i = 0; i < 5; ++i) {
        group[i].id = i;
    }
    reset(false);
}

// Bit 0 is the point and the rest the digit: 7 gives the code for 3, 0x4F, plus 0x80, so 0xCF.
// Masking lets callers pass a word shifted but not trimmed.
uint8_t Z20Led::bcdCode(unsigned value)
{
    value &= 0x1F;
    if (value < 20) {
        return static_cast<uint8_t>(kSevenSeg[value >> 1] | ((value & 1) ? 0x80 : 0));
    }
    return value == 21 ? 0x80 : 0;
}

bool Z20Led::writeDigit(uint16_t pattern16, int digit)
{
    if (digit < 0 || digit >= kDigits || segs[digit] == pattern16) {
        return false;
    }
    segs[digit] = pattern16;
    level[digit] = 255;
    ++changes;
    for (int i = 0; i < 8; ++i) {
        segOn[digit * 8 + i] = (pattern16 >> i) & 1;
    }
    return true;
}

bool Z20Led::writeDigitShown(uint8_t patternByte, int digit)
{
    if (digit < 0 || digit >= kDigits || segs[digit] == patternByte) {
        return false;
    }
    segs[digit] = patternByte;
    std::fill_n(shown.begin() + digit * 8, 8, uint8_t{255});
    ++changes;
    return true;
}

// Stores the write twice: as a digit pattern reordered for the wiring, and as raw column bits.
// Digit 3 in row 1 goes to slot 19, or to slot 43 with wiring 1. An unknown wiring leaves the slot
// at -1, so only the column part runs.
bool Z20Led::writeSegments(int digit, int row, uint8_t data, int wiring)
{
    int64_t slot = -1;
    uint8_t pattern = 0;
    switch (wiring) {
    case 0:
        slot = int64_t{digit} + 16 * int64_t{row};
        pattern = rotateRight1(data);
        break;
    case 1:
        slot = int64_t{digit} + 40;
        pattern = rotateRight1(data);
        break;
    case 2:
        slot = int64_t{digit} + 16 * int64_t{row};
        pattern = data;
        break;
    case 3:
        slot = int64_t{digit} + 16 * int64_t{row};
        pattern = scramble3(data);
        break;
    default: break;
    }
    bool changed = false;
    if (slot >= 0 && slot < kDigits && segs[slot] != pattern) {
        segs[slot] = pattern;
        ++changes;
        changed = true;
    }
    changed |= writeColumnSegments(digit, row, data);
    return changed;
}

bool Z20Led::writeColumnSegments(int column, int bank, uint8_t data)
{
    int64_t index = bank != 0 ? int64_t{column} + 16 : column;
    if (index < 0 || index > 31) {
        return false;
    }
    int c = static_cast<int>(index);
    uint8_t old = onBits(c);
    if (data == old) {
        return false;
    }
    uint8_t diff = old ^ data;
    for (int i = 0; i < 8; ++i) {
        if (!((diff >> i) & 1)) {
            continue;
        }
        int s = c * 8 + i;
        if ((data >> i) & 1) {
            segLev[s] = ((mask(c) >> i) & 1) ? pairBrightness(c / 2) : 255;
            segOn[s] = 1;
        } else {
            segOn[s] = 0;
            segHold[s] = 0;
        }
        ++changes;
    }
    onBits(c) = data;
    return true;
}

bool Z20Led::writeDimMask(int column, uint8_t newMask)
{
    if (column < 0 || column > 31 || mask(column) == newMask) {
        return false;
    }
    // Only lit segments need a new level now; an unlit one gets its level when writeColumnSegments
    // lights it. With 0x0F lit, a mask going from 0x00 to 0x03 visits bits 0 and 1.
    uint8_t diff = static_cast<uint8_t>((mask(column) ^ newMask) & onBits(column));
    for (int i = 0; i < 8; ++i) {
        if (!((diff >> i) & 1)) {
            continue;
        }
        int s = column * 8 + i;
        uint32_t lev = ((newMask >> i) & 1) ? pairBrightness(column / 2) : 255;
        if (segLev[s] != lev) {
            segLev[s] = lev;
            segHold[s] = 4;
        }
    }
    mask(column) = newMask;
    return false;
}

bool Z20Led::writeBrightness(int pair, uint8_t brightness)
{
    if (pair < 0 || pair > 15 || pairBrightness(pair) == brightness) {
        return false;
    }
    pairBrightness(pair) = brightness;
    for (int c = 2 * pair; c <= 2 * pair + 1; ++c) {
        uint8_t lit = onBits(c) & mask(c);
        for (int i = 0; i < 8; ++i) {
            if ((lit >> i) & 1) {
                segLev[c * 8 + i] = brightness;
                segHold[c * 8 + i] = 0;
                ++changes;
            }
        }
    }
    return true;
}

// An even address only latches the low byte; the odd address completes the word, so the low byte
// must come first. Bank 1, address 5 gives entry 10, which drives digits 30-32 and segments
// 160-175.
bool Z20Led::writeWordLatched(uint8_t byte, int address, int bank)
{
    if (!(address & 1)) {
        pairLatch = byte;
        return false;
    }
    int64_t e = int64_t{bank} * 8 + address / 2;
    if (address < 0 || e < 0 || e > 15) {
        return false;
    }
    uint16_t word = static_cast<uint16_t>(byte * 256 + pairLatch);
    uint16_t old = pairWord[e];
    if (word == old) {
        return false;
    }
    pairWord[e] = word;
    for (int k = 0; k < 3; ++k) {
        int digit = static_cast<int>(e) * 3 + k;
        // Bit 15 enables the three 5-bit fields; when it is clear, all three digits go blank. Word
        // 0x8C42 holds fields 2, 2 and 3, shown as 1, 1 and 1 with the point.
        uint8_t code = (word & 0x8000) ? bcdCode(word >> (5 * k)) : 0;
        if (segs[digit] != code) {
            segs[digit] = code;
            ++changes;
        }
    }
    uint16_t diff = word ^ old;
    for (int b = 0; b < 16; ++b) {
        if ((diff >> b) & 1) {
            segOn[e * 16 + b] = (word >> b) & 1;
            ++changes;
        }
    }
    return true;
}

// Strobes count down within a group: group 1, strobe 2 gives digit 13. The level is compared too,
// so a brightness change alone is stored and reported.
bool Z20Led::writeDigitLevel(uint16_t pattern, int strobe, int groupId, uint8_t lev)
{
    int64_t digit = int64_t{groupId} * 8 - strobe + 7;
    if (digit < 0 || digit >= kDigits) {
        return false;
    }
    if (segs[digit] == pattern && level[digit] == lev) {
        return false;
    }
    segs[digit] = pattern;
    level[digit] = lev;
    ++changes;
    for (int i = 0; i < 8; ++i) {
        segOn[digit * 8 + i] = (pattern >> i) & 1;
    }
    return true;
}

// The result tells whether the strobe that just ended changed its digit, not the new sample. A
// strobe with fewer than two samples leaves its digit as it was.
bool Z20Led::strobeGroup(int grp, int strobe, uint32_t data, uint32_t time, bool enable)
{
    if (grp < 0 || grp >= 5) {
        return false;
    }
    Group& g = group[grp];
    g.count = std::min<uint32_t>(g.count, 8);
    bool changed = false;
    if (strobe != g.strobe) {
        if (g.count >= 2) {
            uint32_t span = g.w[g.count - 1].time - g.w[0].time;
            uint32_t divisor = g.period != 0 ? g.period - 250 : span;
            if (divisor == 0) {
                divisor = 1;
            }
            uint32_t pattern = 0, on = 0, off = 0;
            bool lit = false;
            // The first nonzero sample fixes the pattern and start, the next zero sample the end;
            // later samples don't count.
            for (uint32_t k = 0; k < g.count; ++k) {
                if (!lit) {
                    if (g.w[k].data != 0) {
                        pattern = g.w[k].data;
                        on = g.w[k].time;
                        lit = true;
                    }
                } else if (g.w[k].data == 0) {
                    off = g.w[k].time;
                    break;
                }
            }
            uint8_t lev = 255;
            if (pattern != 0) {
                // A digit still lit at the end of its strobe is full (the difference would wrap).
                uint64_t fraction =
                    off == 0 ? 255 : std::min<uint64_t>(uint64_t{off - on} * 255 / divisor, 255);
                // Lit at 1000, off at 1400 and a last sample at 1800, with no period set, gives
                // 400 x 255 / 800 = 127, sixteenth 7, level 215.
                lev = kDutyLevel[fraction / 16];
            }
            changed = writeDigitLevel(static_cast<uint16_t>(pattern), g.strobe, g.id, lev);
        }
        g.count = 0;
        g.strobe = strobe;
    }
    // Samples past the eighth are dropped. A disabled one is stored as 0, which ends the lit time.
    if (g.count < 8) {
        g.w[g.count++] = {enable ? data : 0, time};
    }
    return changed;
}

// Evaluates and empties all five latches. One that recorded nothing writes a blank digit at level
// 255, where strobeGroup would leave the digit alone.
bool Z20Led::integrateLatches(int strobe, uint32_t time)
{
    bool changed = false;
    const int64_t window0 = int64_t{static_cast<int32_t>(time - latchTime)} - 300;
    // At least 1, so a short strobe or a time behind latchTime can't cause a division by zero.
    const uint64_t window = window0 > 0 ? static_cast<uint64_t>(window0) : 1;
    for (int k = 0; k < 5; ++k) {
        Latch& l = latch[static_cast<size_t>(k)];
        const uint32_t count = std::min<uint32_t>(l.count, 8);
        uint8_t pattern = 0;
        uint32_t on = 0, off = 0;
        bool lit = false, wentOff = false;
        for (uint32_t i = 0; i < count; ++i) {
            if (!lit) {
                if (l.data[i] != 0) {
                    pattern = l.data[i];
                    on = l.time[i];
                    lit = true;
                }
            } else if (l.data[i] == 0) {
                // A flag marks the end rather than a nonzero time, so a timestamp of 0 still
                // counts.
                off = l.time[i];
                wentOff = true;
            }
        }
        // Cleared before the range check, so the next strobe starts empty even when this one has
        // no digit.
        l.count = 0;
        const int64_t digit = int64_t{k} * 8 + 7 - strobe;
        if (digit < 0 || digit >= kDigits) {
            continue;
        }
        uint8_t lev = 255;
        if (pattern != 0 && wentOff) {
            // 250 lit out of a window of 1000 gives 63, sixteenth 3, level 180.
            const uint64_t share = std::min<uint64_t>(uint64_t{off - on} * 255 / window, 255);
            lev = kDutyLevel[share / 16];
        }
        if (segs[digit] != pattern || level[digit] != lev) {
            segs[digit] = pattern;
            level[digit] = lev;
            ++changes;
            for (int i = 0; i < 8; ++i) {
                segOn[digit * 8 + i] = (pattern >> i) & 1;
            }
            changed = true;
        }
    }
    return changed;
}

bool Z20Led::recordLatch(uint8_t enables, uint8_t data, uint32_t time, int strobe)
{
    bool changed = false;
    if (static_cast<uint32_t>(strobe) != latchSel) {
        // Integrate before latchSel and latchTime move on, as both still describe the strobe that
        // ended. The current sample then belongs to the new strobe.
        changed = integrateLatches(static_cast<int>(latchSel), time);
        latchSel = static_cast<uint32_t>(strobe);
        latchTime = time;
    }
    if ((enables & 0x1F) == 0x1F) {
        return false;
    }
    for (int k = 0; k < 5; ++k) {
        Latch& l = latch[static_cast<size_t>(k)];
        if (!((enables >> k) & 1) && l.count < 8) {
            l.data[l.count] = data;
            l.time[l.count] = time;
            ++l.count;
        }
    }
    return changed;
}

void Z20Led::reset(bool countChange)
{
    segs.fill(0);
    level.fill(255);
    segOn.fill(0);
    segLev.fill(255);
    segCode.fill(0);
    bright8.fill(255);
    shown.fill(255);
    pairWord.fill(0);
    for (Group& g : group) {
        int32_t id = g.id;
        g = Group{};
        g.id = id;
    }
    for (Latch& l : latch) {
        l = Latch{};
    }
    latchSel = 0;
    fGroup.fill(0);
    fDim.fill(0);
    fPhase.fill(0);
    for (FlashGroup& f : fGrp) {
        f = FlashGroup{};
    }
    fDimList = List{};
    fPending = List{};
    if (countChange) {
        ++changes;
    }
}

// Column 2 with mask 0x04 and segments 0x08 lights entry 26 and adds 0x04 to digit word 3.
bool Z20Led::strobeColumn(uint8_t segments, uint8_t columnMask, int column)
{
    bool changed = false;
    for (int k = 0; k < 8; ++k) {
        const int64_t e = int64_t{k} * 8 + column;
        if (e < 0 || e >= kSegments)
            continue;
        const auto i = static_cast<size_t>(e);
        const bool on = (segments >> k) & 1;
        if (on == (segOn[i] != 0))
            continue;
        segOn[i] = on ? 1 : 0;
        segLev[i] = on ? 255 : 0;
        if (on)
            segs[static_cast<size_t>(k)] = static_cast<uint16_t>(segs[static_cast<size_t>(k)] | columnMask);
        else
            segs[static_cast<size_t>(k)] = static_cast<uint16_t>(segs[static_cast<size_t>(k)] & ~columnMask);
        std::fill_n(shown.begin() + k * 8, 8, uint8_t{255});
        ++changes;
        changed = true;
    }
    return changed;
}
