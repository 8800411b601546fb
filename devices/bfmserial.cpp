// The serial inputs of the 8-bit BFM boards' displays and the lamp and reel latches those boards
// share.
#include <array>
#include <cstddef>

#include "devices/bfmalpha.h"
#include "devices/bfmvfdshift.h"
#include "devices/lamps.h"
#include "devices/reels.h"

namespace {

// Indexed by (the lamp's last three bits) x 2 + the new bit: 0 off, 1 on, 2 dim. A lamp driven
// on every other strobe is dim rather than flickering between off and on.
constexpr std::array<uint8_t, 16> kLampFilter = {0, 0, 0, 1, 0, 2, 1, 1, 0, 0, 2, 1, 0, 1, 1, 1};
constexpr int32_t kDimLevel = 60;

// Exchanges bits 1 and 2 of a reel's four-bit pattern and keeps bits 0 and 3: 2 (0010) becomes 4
// (0100), 11 (1011) becomes 13 (1101).
constexpr std::array<uint8_t, 16> kMiddleLinesSwapped = {0, 1, 4,  5,  2,  3,  6,  7,
                                                         8, 9, 12, 13, 10, 11, 14, 15};

} // namespace

// Judges the lamp by its last four strobes and calls notifyLamp only when the state or level
// changes. Dim and full both have state 1, so the level tells them apart: strobes 0, 1, 0, 1 give
// index 5 and level 60.
bool Z20Lamps::filterBit(int n, int bit)
{
    if (n < 0 || n >= kLamps)
        return false;
    Lamp& l = lamp[static_cast<size_t>(n)];
    const uint32_t h = l.history;
    const int b = bit & 1;
    // The strobe is recorded before the early returns below, since the next call needs it even
    // when nothing visible changed.
    l.history = (h << 1) | static_cast<uint32_t>(b);
    switch (kLampFilter[(h & 7u) * 2 + static_cast<uint32_t>(b)]) {
    case 1:
        if (l.state != 0 && l.level != kDimLevel)
            return false;
        l.state = 1;
        l.level = 255;
        break;
    case 2:
        if (l.state != 0 && l.level == kDimLevel)
            return false;
        l.state = 1;
        l.level = kDimLevel;
        break;
    default:
        if (l.state == 0)
            return false;
        l.state = 0;
        l.level = 255;
        break;
    }
    return notifyLamp(n);
}

bool Z20Lamps::writeFiltered(uint8_t byte, int first)
{
    bool any = false;
    // The |= runs filterBit for each lamp even after one has changed; a short-circuiting || would
    // leave gaps in the other histories.
    for (int i = 0; i < 8 && first + i < kLamps; ++i)
        any |= filterBit(first + i, (byte >> i) & 1);
    return any;
}

bool Z20Reels::writePairHighFirst(int byte, int firstReel)
{
    if (firstReel < 0 || firstReel > 8)
        return false;
    bool moved = step(firstReel, kMiddleLinesSwapped[(byte >> 4) & 0x0F]);
    moved |= step(firstReel + 1, kMiddleLinesSwapped[byte & 0x0F]);
    return moved;
}

bool Z20BfmAlpha::clockIn(int resetLine, int clockLevel, int data)
{
    // While the line is held only the first call resets; later ones find enabled already 0.
    if (resetLine) {
        if (enabled) {
            reset(clock);
            enabled = 0;
            line = static_cast<uint8_t>(clockLevel ? 1 : 0);
        }
        return true;
    }
    enabled = 1;
    const uint8_t level = clockLevel ? 1 : 0;
    if (level == line)
        return false;
    line = level;
    if (level != 0)
        return false;
    // Bits are taken on the falling clock edge, highest first, and inverted: a low data line is a
    // 1.
    shift = static_cast<uint8_t>((shift << 1) | ((data & 1) ^ 1));
    if (++bits < 8)
        return false;
    bits = 0;
    return writeData(shift);
}

void Z20BfmVfdShift::clockIn(uint8_t latch)
{
    const int select = (latch >> 5) & 1, data = (latch >> 6) & 1, clockLevel = (latch >> 7) & 1;
    if (select) {
        inReset = 1;
        if (clockLevel != clk) {
            clk = clockLevel;
            if (clockLevel == 0) {
                ++count;
                shift = static_cast<uint8_t>((shift << 1) | (data ^ 1));
                if (count >= 8) {
                    count = 0;
                    byte = shift;
                    ready = 1;
                }
            }
        }
        return;
    }
    // The first call with select low after it was high drops a partial byte, and also a complete
    // one not yet taken.
    if (inReset) {
        count = 0;
        shift = 0;
        ready = 0;
        resetSeen = 1;
    }
    inReset = 0;
    // The clock is followed while unselected, so that the first selected call does not mistake an
    // earlier change for an edge.
    clk = clockLevel;
}
