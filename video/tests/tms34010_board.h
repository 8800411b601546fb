#pragma once

#include "video/tests/tms34010_rig.h"
#include "video/tms34010.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// A small video board around the processor: 1 MB of word memory from bit address 0, shift
// register transfers of whole 512-word rows and an 8-bit display through a 256-entry palette.
namespace tms34010test {

struct FixtureBoard {
    static constexpr uint32_t kWords = 1u << 19;
    static constexpr uint32_t kRowWords = 512;

    FixtureBoard() : mem(kWords)
    {
        cpu.m_readCallback = [this](uint32_t a) { return mem[(a >> 4) & (kWords - 1)]; };
        cpu.m_writeCallback = [this](uint32_t a, uint16_t v) { mem[(a >> 4) & (kWords - 1)] = v; };
        cpu.m_outputIntCallback = [this](int s) { hostInterrupt = s; };
        cpu.m_toShiftRegCallback = [this](uint32_t a, uint16_t* sr) {
            const uint32_t row = rowOf(a);
            for (uint32_t i = 0; i < kRowWords; ++i)
                sr[i] = mem[row + i];
        };
        cpu.m_fromShiftRegCallback = [this](uint32_t a, uint16_t* sr) {
            const uint32_t row = rowOf(a);
            for (uint32_t i = 0; i < kRowWords; ++i)
                mem[row + i] = sr[i];
        };
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = 0xFF000000u | (i * 0x010203u & 0xFFFFFF);
        // Each display row is one 512-word memory row of 8-bit pixels from the first visible column.
        cpu.m_displayCallback = [this](Tms340Screen&, bitmap_rgb32& bm, int line,
                                       const tms340x0_device::display_params* p) {
            ++displayCalls;
            const uint32_t base = (uint32_t(p->row_address) * kRowWords) & (kWords - 1);
            uint32_t* out = bm.px.data() + std::size_t(line) * std::size_t(bm.width);
            for (int x = p->heblnk; x < p->hsblnk && x < bm.width; ++x) {
                const uint32_t column = uint32_t(x - p->heblnk);
                const uint16_t w = mem[(base + column / 2) & (kWords - 1)];
                out[x] = palette[(column & 1) ? w >> 8 : w & 0xFF];
            }
        };
    }
    static uint32_t rowOf(uint32_t bitAddress)
    {
        return ((bitAddress >> 4) & (kWords - 1)) & ~(kRowWords - 1);
    }

    uint32_t frameChecksum() const
    {
        uint32_t h = 2166136261u;
        for (uint32_t v : cpu.m_bitmap.px)
            h = (h ^ v) * 16777619u;
        return h;
    }

    // The IMPACT video board's frame: 624 x 328 at one tick a pixel, 400 x 300 visible from
    // (80, 14), four pixels a video clock, rows of memory read downwards from row 0.
    void programImpactTiming()
    {
        cpu.m_pixperclock = 4;
        cpu.configureScreen(624, 328, {80, 479, 14, 313}, 1);
        const std::pair<int, uint16_t> regs[] = {
            {tms340x0_device::REG_HTOTAL, 155},     {tms340x0_device::REG_HEBLNK, 20},
            {tms340x0_device::REG_HSBLNK, 120},     {tms340x0_device::REG_VTOTAL, 327},
            {tms340x0_device::REG_VEBLNK, 14},      {tms340x0_device::REG_VSBLNK, 314},
            {tms340x0_device::REG_DPYSTRT, 0xFFFC}, {tms340x0_device::REG_DPYCTL, 0xE010}};
        for (const auto& [reg, value] : regs)
            cpu.writeIoRegister(reg, value, 0xFFFF);
    }
    // Boots the program at kDrawCode with the stack below it.
    void boot(const std::vector<uint16_t>& program)
    {
        const uint32_t vector = (0xFFFFFFE0u >> 4) & (kWords - 1);
        mem[vector] = uint16_t(kDrawCode);
        mem[vector + 1] = uint16_t(kDrawCode >> 16);
        uint32_t at = kDrawCode >> 4;
        for (uint16_t w : program)
            mem[at++] = w;
        // A 64 x 16 one-bit glyph strip for the expanded text.
        for (uint32_t row = 0; row < 16; ++row)
            for (uint32_t w = 0; w < 4; ++w)
                mem[(kGlyphs >> 4) + row * 4 + w] =
                    uint16_t(0x0F0F0F0Fu >> row % 8 ^ (w * 0x1111u) ^ (row << 12));
        cpu.reset();
        cpu.start();
        cpu.sp() = 0x00600000u;
    }
    // Machine time: cycles of the processor and twice as many video ticks.
    void runFor(int64_t cycles, int32_t slice)
    {
        while (cycles > 0) {
            const int32_t used = cpu.runCycles(int32_t(std::min<int64_t>(slice, cycles)));
            cpu.advanceVideo(int64_t(used) * 2);
            cycles -= used;
        }
    }
    static constexpr uint32_t kDrawCode = 0x00700000u;
    static constexpr uint32_t kGlyphs = 0x00400000u;

    std::vector<uint16_t> mem;
    std::array<uint32_t, 256> palette{};
    tms34010_device cpu;
    int hostInterrupt = -1;
    int displayCalls = 0;
};

// Fills, expanded text, blits and a line at 8 bits a pixel, then either stops in a spin or
// changes its colours and draws again.
inline std::vector<uint16_t> drawingProgram(bool loop)
{
    Program p(FixtureBoard::kDrawCode);
    const auto io = [&](int reg, uint16_t value) {
        const uint32_t a = 0xC0000000u + uint32_t(reg) * 16;
        p("MOVIW", value, A0).raw(0x0580).raw(uint16_t(a)).raw(uint16_t(a >> 16));
    };
    const auto xyOf = [](int x, int y) { return int64_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); };
    io(tms340x0_device::REG_PSIZE, 8);
    io(tms340x0_device::REG_CONVDP, 0x0012);
    io(tms340x0_device::REG_CONVSP, 0x0012);
    io(tms340x0_device::REG_CONTROL, 0x00C0);
    p("MOVIL", 0, B4)("MOVIL", xyOf(0, 0), B5)("MOVIL", xyOf(399, 299), B6)("MOVIL", 8192, B3);
    p("MOVIL", 0x01010101, B13);
    p.label("top");
    // Background, then three overlapping panels.
    p("MOVIL", xyOf(0, 0), B2)("MOVIL", xyOf(400, 300), B7)("MOVE", B13, B9).raw(0x0FE0);
    const int panels[][5] = {{20, 20, 180, 120, 0x22}, {150, 90, 200, 150, 0x47}, {-30, 200, 120, 150, 0x9C}};
    for (const auto& r : panels)
        p("MOVIL", xyOf(r[0], r[1]), B2)("MOVIL", xyOf(r[2], r[3]), B7)("MOVIL", int64_t(r[4]) * 0x01010101,
                                                                        B9)
            .raw(0x0FE0);
    // Six glyph strips of expanded text, the last hanging over the right edge.
    p("MOVIL", 64, B1)("MOVIL", 0x3C3C3C3C, B9)("MOVIL", 0x05050505, B8);
    for (int i = 0; i < 6; ++i)
        p("MOVIL", FixtureBoard::kGlyphs, B0)("MOVIL", xyOf(10 + i * 70, 250), B2)("MOVIL", xyOf(64, 16), B7)
            .raw(0x0FA0);
    // A copy of the first panel's corner, forwards and then backwards.
    p("MOVIL", 8192, B1)("MOVIL", xyOf(10, 10), B0)("MOVIL", xyOf(260, 20), B2)("MOVIL", xyOf(100, 60), B7)
        .raw(0x0F60);
    io(tms340x0_device::REG_CONTROL, 0x01C0);
    p("MOVIL", xyOf(100, 100), B0)("MOVIL", xyOf(130, 110), B2)("MOVIL", xyOf(90, 70), B7).raw(0x0F60);
    io(tms340x0_device::REG_CONTROL, 0x00C0);
    // A line of 300 pixels rising by 200.
    p("MOVIL", xyOf(50, 280), B2)("MOVIL", xyOf(300, 200), B7)("MOVIL", 2 * 200 - 300, B0)("MOVIL", 300, B10);
    p("MOVIL", xyOf(1, -1), B11)("MOVIL", xyOf(1, 0), B12)("MOVIL", 0xEEEEEEEE, B9).raw(0xDF10);
    if (loop) {
        p("ADDIL", 0x01010101, B13);
        p.ja(0, "top");
    } else {
        p.label("spin").jr(0, "spin");
    }
    return p.build();
}

} // namespace tms34010test
