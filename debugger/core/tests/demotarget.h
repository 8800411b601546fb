#pragma once
// A debug target for the demo machine's 6809, as the host's target builder will make one for an
// MPU4 game: pc, memory (RAM reads through the board's bus, so only the core's access guard
// keeps them from the breakpoints), disassembly and the main registers, all traced.
#include <cstdio>
#include <string>

#include "cpu/mc6809.h"
#include "debugger/core/debugger.h"
#include "drivers/tmpu4.h"

namespace demotarget {

inline debugger::DebugTarget make(TMPU4_20& d)
{
    MPU4_20& b = d.board;
    debugger::DebugTarget t;
    t.kind = 2;
    t.pc = [&b] { return b.pc; };
    t.read = [&d, &b](uint32_t address, int space, int) -> int {
        if (space != 0 || address > 0xFFFF)
            return -1;
        return address < 0x800 ? b.read(static_cast<uint16_t>(address)) : d.peekByte(address);
    };
    t.write = [&d](uint32_t address, uint8_t value, int space) {
        if (space == 0 && address <= 0xFFFF)
            d.pokeByte(address, value);
    };
    t.spaceSize = [](int space) { return space == 0 ? uint64_t{0x10000} : uint64_t{0}; };
    t.disassemble = [&d](uint32_t address, std::string& text) {
        char line[mc6809::disassemblyBufferSize];
        const int n = d.disassemble(address, line, sizeof line);
        text = line;
        return n;
    };
    t.registers = {{"PC", 4, false, true}, {"A", 2, false, true}, {"B", 2, false, true},
                   {"X", 4, false, true},  {"Y", 4, false, true}, {"U", 4, false, true},
                   {"S", 4, false, true},  {"CC", 8, true, true}};
    t.getRegister = [&b](int i) -> uint32_t {
        switch (i) {
        case 0: return b.pc;
        case 1: return b.a();
        case 2: return b.b();
        case 3: return b.x;
        case 4: return b.y;
        case 5: return b.u;
        case 6: return b.s;
        case 7: return b.cc;
        default: return 0;
        }
    };
    t.traceRegisters = {1, 2, 3, 4, 5, 6, 7};
    t.formatTrace = [](const uint32_t* v, std::string& text) {
        char s[80];
        std::snprintf(s, sizeof s, "A=%02X B=%02X X=%04X Y=%04X U=%04X S=%04X CC=%02X", v[0], v[1], v[2],
                      v[3], v[4], v[5], v[6]);
        text = s;
    };
    return t;
}

} // namespace demotarget
