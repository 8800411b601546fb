// configureScorpion5: the SCORPION5 and ADDER5 machine as the loader builds it, for the loader,
// the tests and the benchmarks alike.
#include "base/boardwiring.h"
#include "drivers/tscorpion5.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The frame the host shows: the newest taken from the queue, kept until a newer one comes.
struct Scorpion5Screen {
    std::vector<uint32_t> pixels;
    int chip = 0, width = 0, height = 0;
};

} // namespace

BoardWiring configureScorpion5(TSCORPION5_20& driver, const Scorpion5Options& options)
{
    TSCORPION5_20* d = &driver;
    SCORPION5_20& b = driver.board;
    auto tag = [&](int t, int fallback) {
        return options.layoutTag ? options.layoutTag(t, fallback) : fallback;
    };
    auto tagArray = [&](int t, int i, int fallback) {
        return options.layoutTagArray ? options.layoutTagArray(t, i, fallback) : fallback;
    };
    // A tag the layout does not give reads as this.
    constexpr int kAbsent = INT32_MIN;
    b.ledMode = tag(56, 0);
    b.i2c.ledMode = b.ledMode;
    b.alphaType = tag(165, 0);
    b.desBits = tag(95, 0);
    for (int i = 0; i < 4; ++i)
        b.ygvSize[static_cast<size_t>(i)] =
            Z20Ygv::clampSize(tagArray(157, i, b.ygvSize[static_cast<size_t>(i)]));
    // The video board's screens are the layout's screens 0 and 1: their headers give the chips'
    // sizes (a later header of the same screen wins).
    if (driver.adder5) {
        for (const Scorpion5Options::Screen& s : options.screens) {
            if (s.number < 0 || s.number > 1)
                continue;
            const auto at = static_cast<size_t>(2 * s.number);
            b.ygvSize[at] = Z20Ygv::clampSize(s.width);
            b.ygvSize[at + 1] = Z20Ygv::clampSize(s.height);
        }
    }
    b.protocol = options.protocol;
    b.coinTable = tag(93, b.coinTable);
    if (const int v = tag(94, kAbsent); v != kAbsent)
        b.hopperType[0] = v + 1;
    if (const int v = tag(97, kAbsent); v != kAbsent)
        b.hopperType[1] = v + 1;
    if (tagArray(144, 0, kAbsent) != kAbsent) {
        b.hopperType[0] = tagArray(144, 0, b.hopperType[0]);
        b.hopperType[1] = tagArray(144, 1, b.hopperType[1]);
    }
    if (tagArray(145, 0, kAbsent) != kAbsent) {
        b.coinType = tagArray(145, 0, b.coinType);
        b.noteType = tagArray(145, 1, b.noteType);
    }
    b.noteTable = tag(98, b.noteTable);
    // The responder draws from the ccTalk line's generator, as the hoppers do.
    b.rng.rng = &b.bus.seed;
    b.reelBounce = options.reelBounce ? 1 : 0;

    BoardWiring w;
    char line[160];
    std::snprintf(line, sizeof line, "  Scorpion 5: LEDS %d, alpha type %d, DES %d, YGV %dx%d / %dx%d",
                  b.ledMode, b.alphaType, b.desBits, b.ygvSize[0], b.ygvSize[1], b.ygvSize[2], b.ygvSize[3]);
    w.messages.push_back(line);
    w.run.clockRate = static_cast<int32_t>(TSCORPION5_20::kClock);
    w.run.step = [d] { d->step(); };
    if (options.singleSteps)
        w.run.batch = [d](uint32_t start, int32_t cycles, int32_t& steps) {
            while (static_cast<int32_t>(d->Total_cycles - start) < cycles) {
                d->step();
                ++steps;
            }
        };
    else
        w.run.batch = [d](uint32_t start, int32_t cycles, int32_t& steps) {
            d->board.runBatched(start, cycles, steps);
        };
    w.displays.lamps = &b.lamps;
    w.displays.lampCount = SCORPION5_20::kHostLamps;
    w.displays.ledDigits = b.led.segs.data();
    w.displays.ledOn = b.led.segOn.data();
    w.displays.ledValue = b.led.segLev.data();
    w.displays.alphaChar = [d](int position) -> int {
        const Z20BfmAlpha& a = d->board.alpha;
        if (position < 0 || position >= Z20BfmAlpha::kCells)
            return -1;
        return a.cells[static_cast<size_t>(position)] & 0x3F;
    };
    // Lamps 0x20-0x25, 0x30-0x35 and 0x40-0x45 light the six three-element components of the
    // layout's reel windows.
    w.displays.lampRoute = [](int lamp, int& component, int& element) {
        if (lamp < 32 || lamp > 79 || (lamp & 15) > 5)
            return false;
        component = (lamp & 15) / 3 + (lamp / 16) * 2 - 4;
        element = (lamp & 15) % 3;
        return true;
    };
    // The cabinet's keys: the door key on bit 0 of the door byte, open while it reads 0.
    w.inputs.keyLatch = &b.door;
    w.inputs.keySwitch = [d](bool down) {
        uint8_t& door = d->board.door;
        door = static_cast<uint8_t>(down ? door & ~1u : door | 1u);
    };
    w.reels.device = [d]() -> Z20Reels* { return &d->board.reels; };
    w.reels.position = [d](int n) {
        return n >= 0 && n < Z20Reels::kReels ? d->board.reels.r[static_cast<size_t>(n)].pos : 0;
    };
    auto screen = std::make_shared<Scorpion5Screen>();
    w.displays.dualVideo = [d, screen](int& index, const uint32_t*& pixels, int& width, int& height) {
        int chip = 0, fw = 0, fh = 0;
        const uint32_t* px = nullptr;
        // Take everything waiting: the queue hands out the newest when several are.
        while (d->board.takeFrame(chip, px, fw, fh)) {
            screen->pixels.assign(px, px + static_cast<size_t>(fw) * static_cast<size_t>(fh));
            screen->chip = chip;
            screen->width = fw;
            screen->height = fh;
        }
        if (screen->pixels.empty())
            return false;
        index = screen->chip;
        pixels = screen->pixels.data();
        width = screen->width;
        height = screen->height;
        return true;
    };
    // The host's look at one chip's picture as last rendered, without rendering it again (that
    // would change the machine): its size, and for index 0 or 1 that chip's pixels; -1 asks the
    // first chip's size only.
    w.displays.videoQuery = [d](int index, void* pixels, void* width, void* height) {
        if (index < -1 || index > 1)
            return false;
        const Z20Ygv& chip = index == 1 ? d->board.ygv2 : d->board.ygv1;
        const int32_t cw = chip.width, ch = chip.height;
        if (cw < 1 || ch < 1 || cw > 1024)
            return false;
        if (width)
            *static_cast<int*>(width) = cw;
        if (height)
            *static_cast<int*>(height) = ch;
        if (index != -1 && pixels) {
            auto& out = *static_cast<std::vector<uint32_t>*>(pixels);
            out.assign(static_cast<size_t>(cw) * static_cast<size_t>(ch), 0);
            std::copy_n(chip.work.begin(), std::min(chip.work.size(), out.size()), out.begin());
        }
        return true;
    };
    // Coins and notes go to the board's own ccTalk acceptor and validator.
    w.inputs.coinInsert = [d](int coin) {
        const int entry = acceptorCoinOf(d->board.coin->coinTable(), coin);
        return entry != 0 && d->board.insertCoin(entry);
    };
    w.inputs.coin = [d](int coin) { d->board.insertCoin(coin); };
    w.inputs.noteValidator = [d](int note) { d->board.insertNote(note); };
    w.persistence.nvram = b.ram.data();
    w.persistence.nvramLength = static_cast<int32_t>(SCORPION5_20::kRamBytes);
    w.persistence.machineSeconds = [d] { return static_cast<int64_t>(d->runCycles / TSCORPION5_20::kClock); };
    w.status.debug = [d] { return d->board.statusText(); };
    return w;
}
