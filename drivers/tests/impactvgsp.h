#pragma once
// The IMPACT video tests' GSP program, made with the TMS34010 tests' encoder.
#include "drivers/timpactv.h"
#include "video/tests/tms34010_rig.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace impactvgsp {

using namespace tms34010test;

// The GSP's program: the IMPACT screen's timing, two pens, the whole screen in pen 1 and a
// rectangle of pen 2 at (40, 30) of 80 x 20, then a spin.
inline std::vector<uint16_t> gspProgram(uint32_t origin)
{
    Program p(origin);
    const auto io = [&](int reg, uint16_t value) {
        const uint32_t a = 0xC0000000u + uint32_t(reg) * 16;
        p("MOVIW", value, A0).raw(0x0580).raw(uint16_t(a)).raw(uint16_t(a >> 16));
    };
    const auto dac = [&](int reg, uint16_t value) {
        const uint32_t a = 0x01000000u + uint32_t(reg) * 16;
        p("MOVIW", value, A0).raw(0x0580).raw(uint16_t(a)).raw(uint16_t(a >> 16));
    };
    const auto xyOf = [](int x, int y) { return int64_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); };
    const std::pair<int, uint16_t> timing[] = {
        {tms340x0_device::REG_HTOTAL, 155},     {tms340x0_device::REG_HEBLNK, 20},
        {tms340x0_device::REG_HSBLNK, 120},     {tms340x0_device::REG_VTOTAL, 327},
        {tms340x0_device::REG_VEBLNK, 14},      {tms340x0_device::REG_VSBLNK, 314},
        {tms340x0_device::REG_DPYSTRT, 0xFFFC}, {tms340x0_device::REG_DPYCTL, 0xE010}};
    for (const auto& [reg, value] : timing)
        io(reg, value);
    dac(2, 0xFF); // read mask
    dac(0, 1);    // pen 1: 6-bit red 0x3F; pen 2: 6-bit green 0x20
    for (uint16_t c : {0x3F, 0x00, 0x00, 0x00, 0x20, 0x00})
        dac(1, c);
    io(tms340x0_device::REG_PSIZE, 8);
    io(tms340x0_device::REG_CONVDP, 0x0013); // a pitch of 4096 bits: rows of 256 words
    io(tms340x0_device::REG_CONTROL, 0x00C0);
    p("MOVIL", 0, B4)("MOVIL", xyOf(0, 0), B5)("MOVIL", xyOf(511, 511), B6)("MOVIL", 4096, B3);
    p("MOVIL", xyOf(0, 0), B2)("MOVIL", xyOf(512, 320), B7)("MOVIL", 0x01010101, B9).raw(0x0FE0);
    p("MOVIL", xyOf(40, 30), B2)("MOVIL", xyOf(80, 20), B7)("MOVIL", 0x02020202, B9).raw(0x0FE0);
    p.label("spin").jr(0, "spin");
    return p.build();
}

// The second program ROM's block the 68000 program copies: the word count, the load address
// (high word first, as the 68000 reads a long) and the words.
inline std::vector<uint16_t> prog2Block(uint32_t origin)
{
    const std::vector<uint16_t> program = gspProgram(origin);
    std::vector<uint16_t> block = {static_cast<uint16_t>(program.size()), static_cast<uint16_t>(origin >> 16),
                                   static_cast<uint16_t>(origin)};
    block.insert(block.end(), program.begin(), program.end());
    return block;
}

// The 68000's side of the load, through the board's bus as the tests' 68000 program does it: halt
// the GSP with write increments, the program at `origin` and the reset vector, then release it.
inline void loadThroughHostPort(TIMPACTV& d, uint32_t origin, const std::vector<uint16_t>& words)
{
    auto host = [&](int reg, uint16_t v) {
        d.board.busWrite16(0x800000 + 2 * static_cast<uint32_t>(reg), v, 0);
    };
    host(3, 0x8800);
    host(0, static_cast<uint16_t>(origin));
    host(1, static_cast<uint16_t>(origin >> 16));
    for (uint16_t w : words)
        host(2, w);
    host(0, 0xFFE0);
    host(1, 0xFFFF);
    host(2, static_cast<uint16_t>(origin));
    host(2, static_cast<uint16_t>(origin >> 16));
    host(3, 0x0000);
}

} // namespace impactvgsp
