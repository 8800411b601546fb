#pragma once
// A toy processor over a byte array, and a debug target for it, so the core's gate,
// breakpoints and trace can be driven instruction by instruction. Its loads and stores report
// to the process-wide bus watch as a board's do.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/buswatch.h"
#include "debugger/core/debugger.h"

namespace toy {

// Opcodes: 00 nop (2 cycles); 01 nn ld a,(nn) (3); 02 nn st a,(nn) (4); 03 inc a (1);
// 04 nn stw a,(nn): a word store of 0x12 then a (5); anything else: nop.
struct Cpu {
    std::array<uint8_t, 256> mem{};
    uint8_t pc = 0;
    uint8_t a = 0;
    uint32_t executed = 0;

    uint8_t load(uint8_t address)
    {
        const uint8_t v = mem[address];
        vorn::busWatchRead(0, 1, address, v, pc);
        return v;
    }
    int step()
    {
        ++executed;
        const uint8_t at = pc;
        switch (mem[pc++]) {
        case 0x01: a = load(mem[pc++]); return 3;
        case 0x02: {
            const uint8_t address = mem[pc++];
            mem[address] = a;
            vorn::busWatchWrite(0, 1, address, a, at);
            return 4;
        }
        case 0x03: ++a; return 1;
        case 0x04: {
            const uint8_t address = mem[pc++];
            mem[address] = 0x12;
            mem[static_cast<uint8_t>(address + 1)] = a;
            vorn::busWatchWrite(0, 2, address, 0x1200u | a, at);
            return 5;
        }
        default: return 2;
        }
    }
};

// The target: pc, a read that goes through the bus as the program's own would (so only the
// core's access guard keeps it from the breakpoints), disassembly "op xx", a as register 0.
inline debugger::DebugTarget target(Cpu& cpu)
{
    debugger::DebugTarget t;
    t.kind = 1;
    t.pc = [&cpu] { return uint32_t{cpu.pc}; };
    t.read = [&cpu](uint32_t address, int, int) {
        return address < 256 ? int{cpu.load(static_cast<uint8_t>(address))} : -1;
    };
    t.write = [&cpu](uint32_t address, uint8_t value, int) {
        if (address < 256)
            cpu.mem[address] = value;
    };
    t.spaceSize = [](int space) { return space == 0 ? uint64_t{256} : uint64_t{0}; };
    t.disassemble = [&cpu](uint32_t address, std::string& text) {
        char s[16];
        std::snprintf(s, sizeof s, "op %02x", cpu.mem[address & 0xFF]);
        text = s;
        return cpu.mem[address & 0xFF] == 0x01 || cpu.mem[address & 0xFF] == 0x02 ? 2 : 1;
    };
    t.registers = {{"A", 2, false, true}};
    t.getRegister = [&cpu](int index) { return index == 0 ? uint32_t{cpu.a} : 0u; };
    t.setRegister = [&cpu](int index, uint32_t v) {
        if (index == 0)
            cpu.a = static_cast<uint8_t>(v);
    };
    t.traceRegisters = {0};
    t.formatTrace = [](const uint32_t* values, std::string& text) {
        char s[16];
        std::snprintf(s, sizeof s, "A=%02X", values[0]);
        text = s;
    };
    return t;
}

// The run slice's protocol for slot 0: at most n instructions; false when the gate refused one.
inline bool run(Cpu& cpu, int n)
{
    for (int i = 0; i < n; ++i) {
        if (!debugger::beforeStep(0))
            return false;
        debugger::afterStep(0, static_cast<uint32_t>(cpu.step()));
    }
    return true;
}

} // namespace toy
