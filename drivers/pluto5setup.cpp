// configurePluto5: the PLUTO5 machine as the loader builds it, for the loader, the tests and the
// benchmarks alike.
#include "drivers/pluto5.h"

#include "sound/core/sample.h"

#include <cstdio>
#include <memory>

namespace {

// The last card frame converted for display, and the serial it was converted from. A shared
// pointer holds it, so copies of the display callback use one buffer.
struct Pluto5Screen {
    std::vector<uint32_t> pixels;
    uint64_t serial = 0;
};

// Bit 31 of the word says whether the screen is pressed, the low 16 bits are the first coordinate
// and bits 16-30 the second, both scaled to 0-1. For example 0xC000FFFF is a press at 1.0 and
// 16384 / 32767, about 0.5.
void pluto5Touch(Pluto5& b, uint32_t word)
{
    b.touch((word >> 31) != 0, (word & 0xFFFF) / 65535.0, ((word >> 16) & 0x7FFF) / 32767.0);
}

} // namespace

std::string pluto5StatusLine(const TPluto5& d)
{
    const Pluto5& b = d.board;
    char line[200];
    std::snprintf(line, sizeof line, "t=%.2fs PC=%06X FPGA %s card %s vsyncs %u DUART %s",
                  static_cast<double>(b.cycles64) / Pluto5::kClock, b.m68k_cpu.pc, b.io.var.name.c_str(),
                  b.calypso ? "on CS3" : "none", b.calypso ? b.calypso->vsyncs : 0u,
                  b.duart ? "fitted" : "none");
    return line;
}

BoardWiring configurePluto5(TPluto5& driver, const Pluto5Options& options)
{
    // The callbacks below capture this raw pointer, so the driver must stay at its address for as
    // long as the wiring is in use.
    TPluto5* d = &driver;
    Pluto5& b = driver.board;
    b.io.host_sw = options.switchMatrix;
    b.io.dipBank1 = options.dipBank1;
    b.io.dipBank2 = options.dipBank2;
    b.io.keySetting12 = options.keySetting12;
    b.io.keySetting13 = options.keySetting13;
    driver.videoRoms = options.videoRoms;
    b.sample = options.sound;
    // Without the ROM a save taken while a voice plays could not say where its bytes lie.
    if (b.sample)
        b.sample->pl5Rom = {b.rom.data(), b.rom.size()};

    BoardWiring w;
    w.run.clockRate = static_cast<int32_t>(Pluto5::kClock);
    w.run.step = [d] { d->board.execute(); };
    w.outputs.bytes = &b.meter.meter_on; // byte 1 is the meter lines
    w.reels.position = [d](int r) { return r >= 0 && r < reels::kReels ? d->board.reel.reelpos[r] : 0; };
    w.inputs.coin = [d](int coin) { d->board.io.coin(coin); };
    if (!driver.videoRoms.empty()) {
        auto screen = std::make_shared<Pluto5Screen>();
        w.displays.dualVideo = [d, screen](int& index, const uint32_t*& pixels, int& width, int& height) {
            CalypsoCard* card = d->board.calypso.get();
            if (!card)
                return false;
            uint64_t serial = 0;
            const CalypsoCard::Frame& f = card->renderFrame(serial);
            // Pixels are copied only when the serial has moved, with the top byte forced to 0xFF.
            // An unchanged frame returns the same buffer; a new one may reallocate it, so the
            // pointer handed out earlier should not be kept.
            if (serial != screen->serial) {
                screen->serial = serial;
                screen->pixels.resize(f.pixels.size());
                for (size_t i = 0; i < f.pixels.size(); ++i)
                    screen->pixels[i] = f.pixels[i] | 0xFF000000u;
            }
            index = 0;
            pixels = screen->pixels.data();
            width = f.width;
            height = f.height;
            return width > 0 && height > 0;
        };
        w.inputs.touch = [d](uint32_t word) { pluto5Touch(d->board, word); };
    }
    w.persistence.nvram = b.ram.data();
    w.persistence.nvramLength = static_cast<int32_t>(b.ram.size());
    w.persistence.clearNvramOnFreshStart = true;
    // Whole seconds of emulated time: the division drops the fraction, and the host's clock plays
    // no part.
    w.persistence.machineSeconds = [d] { return static_cast<int64_t>(d->board.cycles64 / Pluto5::kClock); };
    w.status.debug = [d] { return pluto5StatusLine(*d); };
    return w;
}
