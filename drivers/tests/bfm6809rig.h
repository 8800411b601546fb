#pragma once
// What the rigs of the BFM 6809 board tests (SCORPION1, SCORPION2, SYS85) share: the driver with a
// switch matrix of the test's own, the wiring its configure function gave, a program assembled in
// the test when no image is given, and whole steps run through the wiring.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/boardwiring.h"
#include "devices/bfmalpha.h"
#include "tools/asm6809.h"

// The display shows what the same characters written to a fresh, enabled one show, and not a
// blank one.
inline void expectAlphaShows(const Z20BfmAlpha& alpha, int32_t flashPeriod, const std::string& text)
{
    Z20BfmAlpha expected;
    expected.reset(flashPeriod);
    expected.enabled = 1;
    for (char ch : text)
        expected.writeData(static_cast<uint8_t>(ch));
    EXPECT_EQ(alpha.cells, expected.cells);
    EXPECT_NE(alpha.cells, Z20BfmAlpha{}.cells);
}

template <class Driver> struct Bfm6809Rig {
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<Driver> d = std::make_unique<Driver>("game.", ".", nullptr);
    BoardWiring w;
    asm6809::Result r;

    // After the configure function: the image, else `program` assembled and placed from `origin`
    // to the top of the map; then the board's reset.
    void start(std::vector<uint8_t> image, const char* program, uint16_t origin)
    {
        if (image.empty()) {
            r = asm6809::assemble(program);
            EXPECT_TRUE(r.ok());
            image = r.image(origin, 0x10000 - origin);
        }
        d->loadRomImages({image});
        d->hard_reset();
    }
    uint16_t at(const char* label) const { return static_cast<uint16_t>(r.symbols.at(label)); }
    // Runs whole steps until at least the given cycles have passed; returns the cycles run.
    int64_t run(int64_t cycles)
    {
        const uint32_t from = d->Total_cycles;
        while (static_cast<int64_t>(d->Total_cycles - from) < cycles)
            w.run.step();
        return d->Total_cycles - from;
    }
};
