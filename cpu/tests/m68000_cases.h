/*
 * Turns a table row into a test: runCase builds a fresh board, stores the code at kCode, then
 * memory, then registers, calls execute() once and compares the outcome with the row. setReg and
 * getReg translate one flat register number into the board's fields, while putMem and getMem
 * choose the access width from the size. Only what a row lists is compared, apart from the two
 * cycle counts, which are checked every time.
 */
#pragma once
// Single-instruction cases for the 68000-family core: registers and memory before, the instruction
// at kCode, registers, memory and cycles after. Cycles include exception cycles taken by the
// instruction itself.
#include "cpu/tests/m68000_board.h"

#include <gtest/gtest.h>

#include <vector>

namespace m68ktest {

// The order matters: setReg and getReg take 0 to 7 as data registers and 8 to 15 as address
// registers, and regName indexes its table with the value.
enum Reg : int { D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6, A7, CCR, SR, PC, USP };

// Condition-code bits.
constexpr uint32_t C = 1, V = 2, Z = 4, N = 8, X = 16;

struct Set {
    int reg;
    uint32_t value;
};
struct Mem {
    uint32_t addr;
    // In bytes; any size other than 1 and 2 is handled as a long.
    int size;
    uint32_t value;
};

struct Case {
    const char* name;
    std::vector<uint16_t> code;
    std::vector<Set> in;
    std::vector<Mem> memIn;
    std::vector<Set> out;
    std::vector<Mem> memOut;
    uint32_t cycles;
    uint32_t model = 1;
    uint32_t deferred = 0; // exception cycles left for the next execute()
};

inline void setReg(TestBoard& b, int reg, uint32_t v)
{
    if (reg < 8)
        b.d(reg) = v;
    else if (reg < 16)
        b.a(reg - 8) = v;
    else if (reg == CCR)
        b.setCcr(v);
    else if (reg == SR)
        b.setSr(v);
    else if (reg == PC)
        b.setPc(v);
    else
        b.m68k_cpu.sp[0] = v;
}

inline uint32_t getReg(TestBoard& b, int reg)
{
    if (reg < 8)
        return b.d(reg);
    if (reg < 16)
        return b.a(reg - 8);
    if (reg == CCR)
        return b.ccrImage();
    if (reg == SR)
        return b.srImage();
    if (reg == PC)
        return b.pc();
    return b.m68k_cpu.sp[0];
}

inline void putMem(TestBoard& b, const Mem& m)
{
    if (m.size == 1)
        b.put8(m.addr, m.value);
    else if (m.size == 2)
        b.put16(m.addr, m.value);
    else
        b.put32(m.addr, m.value);
}

inline uint32_t getMem(const TestBoard& b, const Mem& m)
{
    return m.size == 1 ? b.get8(m.addr) : m.size == 2 ? b.get16(m.addr) : b.get32(m.addr);
}

inline const char* regName(int r)
{
    static const char* names[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6",  "D7", "A0", "A1",
                                  "A2", "A3", "A4", "A5", "A6", "A7", "CCR", "SR", "PC", "USP"};
    return names[r];
}

// Runs one case on a fresh board and checks everything it names.
inline void runCase(const Case& c)
{
    SCOPED_TRACE(c.name);
    auto b = makeBoard(c.model);
    uint32_t at = kCode;
    for (uint16_t w : c.code) {
        b->put16(at, w);
        at += 2;
    }
    for (const auto& m : c.memIn)
        putMem(*b, m);
    // Setting SR can swap A7 with a saved stack slot, so the order of the entries counts when a
    // row sets both.
    for (const auto& s : c.in)
        setReg(*b, s.reg, s.value);
    EXPECT_EQ(b->execute(), c.cycles);
    EXPECT_EQ(b->m68k_cpu.int_cycles, c.deferred);
    for (const auto& s : c.out)
        EXPECT_EQ(getReg(*b, s.reg), s.value) << regName(s.reg);
    for (const auto& m : c.memOut)
        EXPECT_EQ(getMem(*b, m), m.value) << "memory at 0x" << std::hex << m.addr;
}

inline void runCases(const std::vector<Case>& cases)
{
    for (const auto& c : cases)
        runCase(c);
}

} // namespace m68ktest
