#pragma once

#include "video/tms34010.h"

#include <array>
#include <cstdint>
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
        // Each display row is one 512-word memory row of 8-bit pixels.
        cpu.m_displayCallback = [this](Tms340Screen&, bitmap_rgb32& bm, int line,
                                       const tms340x0_device::display_params* p) {
            ++displayCalls;
            const uint32_t base = (uint32_t(p->row_address) * kRowWords) & (kWords - 1);
            uint32_t* out = bm.px.data() + std::size_t(line) * std::size_t(bm.width);
            for (int x = p->heblnk; x < p->hsblnk && x < bm.width; ++x) {
                const uint16_t w = mem[(base + uint32_t(x) / 2) & (kWords - 1)];
                out[x] = palette[(x & 1) ? w >> 8 : w & 0xFF];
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

    std::vector<uint16_t> mem;
    std::array<uint32_t, 256> palette{};
    tms34010_device cpu;
    int hostInterrupt = -1;
    int displayCalls = 0;
};

} // namespace tms34010test
