#pragma once
// The M1 video machine as the tests and the benchmark run it: the tests' own 68000 and 8051
// programs (the reel program padded to a whole 64 KiB ROM), four reels of 96 steps with opto
// type 1, one headed speech page with phrase 0, and rendering on. Header-only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drivers/tm1video.h"

namespace m1vrig {

// A speech ROM page: byte 0 the highest phrase, the signature, phrase 0 (a few samples) at 0x41.
inline std::vector<uint8_t> speechPage(size_t size = 0x200)
{
    std::vector<uint8_t> p(size, 0);
    const uint8_t head[] = {0, 0x5A, 0xA5, 0x69, 0x55, 0, 0x20};
    std::copy(std::begin(head), std::end(head), p.begin());
    const uint8_t phrase[] = {0x84, 0x03, 0x77, 0x80, 0x00, 0x00};
    std::copy(std::begin(phrase), std::end(phrase), p.begin() + 0x41);
    return p;
}

inline Z20LayoutReel testReel()
{
    Z20LayoutReel r;
    r.present = true;
    r.type = 1;
    r.steps = 96;
    r.stops = 16;
    return r;
}

struct Rig {
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TM1VIDEO> d =
        std::make_unique<TM1VIDEO>("game.", ".", nullptr, std::vector<std::string>{});
    BoardWiring w;
    bool ready = false;

    Rig(const std::vector<uint8_t>& video, std::vector<uint8_t> reel)
    {
        M1VideoOptions o;
        o.reels.assign(TM1VIDEO::kReels, testReel());
        o.soundImages = {speechPage()};
        o.videoComponents = 1;
        o.switchMatrix = matrix.data();
        o.print = false;
        w = configureM1Video(*d, o);
        ready = !video.empty() && !reel.empty();
        reel.resize(TM1VIDEO::kReelRomSize, 0xFF);
        d->loadRomImages({video});
        d->loadReelRomImages({reel});
        d->hard_reset();
    }
    void step() { w.run.step(); }
    // Runs at least the given 68000 cycles.
    void run(uint64_t cycles)
    {
        const uint64_t until = d->clock68 + cycles;
        while (d->clock68 < until)
            step();
    }
};

} // namespace m1vrig
