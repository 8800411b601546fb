#pragma once
// What the BFM 8-bit boards (BLACKBOX, SCORPION1, SCORPION2, SYS83, SYS85) share besides their
// devices: the reels' settle tables, the rows of their wiring and the datapak's reply path. The
// shared driver functions are faces (drivers/bfm6800face.h, drivers/bfm6809face.h) that add no
// saved field: every board keeps its saved fields under its own names.
#include <array>
#include <cstdint>
#include <vector>

#include "base/boardwiring.h"
#include "devices/bfmalpha.h"
#include "devices/lamps.h"
#include "devices/reels.h"

struct Z20Acia6850;

namespace bfm8bit {

constexpr auto off = Z20Reels::settleOffset;

// Settle tables: stop times by reel kind, bounce threshold, highest profile, then the boards' one
// bounce profile: frames, five offsets and five durations in settle ticks.
inline constexpr std::array<int32_t, 27> kScorpion1Settle = {
    75000,      75000,      75000,       4, 2, 4, off(0.2f), off(-0.35f), off(0.1f),
    0,          0,          12,          8, 4, 0, 0,         5,           off(0.3f),
    off(-0.4f), off(0.25f), off(-0.15f), 0, 8, 8, 8,         8,           0};
inline constexpr std::array<int32_t, 27> kScorpion2Settle = {
    140000, 140000, 140000, 4,         2,          3,         off(0.25f), off(-0.35f), 0, 0, 0, 12, 8, 0,
    0,      0,      5,      off(0.3f), off(-0.5f), off(0.3f), off(-0.2f), 0,           8, 8, 8, 8,  0};
// SYS83 and SYS85 settle alike.
inline constexpr std::array<int32_t, 27> kSystem8xSettle = {
    70000, 70000, 70000, 4,         2,          3,         off(0.25f),  off(-0.4f), 0, 0, 0, 12, 8, 0,
    0,     0,     5,     off(0.3f), off(-0.5f), off(0.3f), off(-0.15f), 0,          8, 8, 8, 8,  0};

// The coin inhibit lamps after the lamp matrix (lamp 256 on), one a bit of value: a set bit lights
// its lamp at full level, a clear bit puts out a lamp at full level (one the matrix dims is left).
inline void writeInhibitLamps(Z20Lamps& lamps, uint8_t value, int count)
{
    for (int i = 0; i < count; ++i) {
        Z20Lamps::Lamp& l = lamps.lamp[static_cast<size_t>(256 + i)];
        if ((value >> i) & 1) {
            if (l.state == 0) {
                l.state = 1;
                l.level = 255;
                lamps.notifyLamp(256 + i);
            }
        } else if (l.state != 0 && l.level == 255) {
            l.state = 0;
            lamps.notifyLamp(256 + i);
        }
    }
}

// The rows every one of the boards gives the same way: its clock and lamp count, the lamp model
// and the meter and triac records.
template <class Driver> BoardWiring outputWiring(Driver& driver)
{
    BoardWiring w;
    w.run.clockRate = Driver::kClock;
    w.displays.lampCount = Driver::kLampCount;
    w.displays.lamps = &driver.lamps;
    w.outputs.bytes = reinterpret_cast<const uint8_t*>(&driver.meter);
    w.outputs.triacPort = &driver.triac.value;
    return w;
}

// The reels' positions as the host reads them (0 for a reel outside the device's ten).
inline void wireReelPositions(BoardWiring& w, const Z20Reels& reels)
{
    const Z20Reels* r = &reels;
    w.reels.position = [r](int reel) {
        return reel >= 0 && reel < 10 ? r->r[static_cast<size_t>(reel)].pos : 0;
    };
}

// Fits the layout's reels (as many as the board drives), each at its saved position where the
// list has one.
void fitLayoutReels(Z20Reels& reels, const Z20ReelFit& fit, const std::vector<Z20LayoutReel>& layout,
                    const std::vector<int32_t>& positions);

// The rows every one of the 6809 boards (SCORPION1, SCORPION2, SYS85) gives the same way: the
// rows of outputWiring, the battery-backed RAM and the first display's cells.
template <class Driver> BoardWiring boardWiring(Driver& driver)
{
    BoardWiring w = outputWiring(driver);
    w.persistence.nvram = driver.ram.data();
    w.persistence.nvramLength = Driver::kRamSize;
    Driver* d = &driver;
    w.displays.alphaChar = [d](int position) -> int {
        if (position < 0 || position >= Z20BfmAlpha::kCells)
            return -1;
        return d->alpha.shown[static_cast<size_t>(position)];
    };
    return w;
}

// The SCORPION boards' reels and their windows' lamps, and the second display's LED digits.
template <class Driver> void wireScorpionReelsAndLeds(BoardWiring& w, Driver& driver)
{
    Driver* d = &driver;
    w.displays.ledDigits = driver.leds.segs.data();
    w.displays.ledOn = driver.leds.segOn.data();
    w.displays.lampRoute = [d](int lamp, int& reel, int& row) { return d->reelLampCell(lamp, reel, row); };
    wireReelPositions(w, driver.reels);
}

// A byte the datapak answers: shown under TAMB_DATAPAK_LOG, and received by the ACIA when the
// game's datapak protocol (1) has the reply wired back.
void datapakReply(Z20Acia6850& acia, int32_t protocol, uint8_t byte);

} // namespace bfm8bit
