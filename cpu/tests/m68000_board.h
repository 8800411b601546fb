#pragma once
// Flat 16 MB test board for the 68000-family core: big-endian RAM everywhere, every bus operation
// logged with its function code so that tests can check the order of accesses.
#include "cpu/m68000.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

namespace m68ktest {

struct BusAccess {
    char kind; // 'O' opcode fetch, 'P' program read, 'R' data read, 'W' write
    uint32_t address;
    int size;
    uint32_t value;
    uint32_t fc;
    bool operator==(const BusAccess&) const = default;
};

constexpr uint32_t kStack = 0x00010000;
constexpr uint32_t kCode = 0x00001000;
// Exception vector n points at kHandlers + n * 16.
constexpr uint32_t kHandlers = 0x00F00000;
constexpr uint32_t handler(uint32_t vector)
{
    return kHandlers + vector * 16;
}

class TestBoard final : public mc68000 {
public:
    // calloc leaves the pages to the system to zero on first touch, so a fresh board is cheap.
    std::unique_ptr<uint8_t, decltype(&std::free)> memory{static_cast<uint8_t*>(std::calloc(1u << 24, 1)),
                                                          &std::free};
    uint8_t* mem = memory.get();
    std::vector<BusAccess> log;
    bool logging = true;
    int resetInstructions = 0;
    // Condition codes and num_clks as the last write saw them.
    uint32_t ccrAtWrite = 0;
    uint32_t clksAtWrite = 0;

    TestBoard() = default;

    // Vectors, then a reset on the given model. Leaves the bus log empty.
    void start(uint32_t model = 1)
    {
        put32(0, kStack);
        put32(4, kCode);
        for (uint32_t v = 2; v < 256; ++v)
            put32(v * 4, kHandlers + v * 16);
        resetCpuMode = model;
        reset();
        setCcr(0); // the chip leaves the flags as they were; tests start from clear ones
        log.clear();
    }

    void put8(uint32_t a, uint32_t v) { mem[a & 0xFFFFFF] = static_cast<uint8_t>(v); }
    void put16(uint32_t a, uint32_t v)
    {
        put8(a, v >> 8);
        put8(a + 1, v);
    }
    void put32(uint32_t a, uint32_t v)
    {
        put16(a, v >> 16);
        put16(a + 2, v);
    }
    uint32_t get8(uint32_t a) const { return mem[a & 0xFFFFFF]; }
    uint32_t get16(uint32_t a) const { return get8(a) << 8 | get8(a + 1); }
    uint32_t get32(uint32_t a) const { return get16(a) << 16 | get16(a + 2); }
    void code(std::initializer_list<uint16_t> words, uint32_t at = kCode)
    {
        for (uint16_t w : words) {
            put16(at, w);
            at += 2;
        }
    }

    uint32_t& d(int n) { return m68k_cpu.dr[n]; }
    uint32_t& a(int n) { return m68k_cpu.ar[n]; }
    uint32_t pc() const { return m68k_cpu.pc; }

    // Accesses of one kind, in order.
    std::vector<BusAccess> accesses(char kind) const
    {
        std::vector<BusAccess> out;
        for (const auto& b : log)
            if (b.kind == kind)
                out.push_back(b);
        return out;
    }

    void onResetInstruction() override { ++resetInstructions; }

    uint8_t busReadProgram8(uint32_t address, uint32_t) override
    {
        return rec('P', address, 1, get8(address));
    }
    uint16_t busReadProgram16(uint32_t address, uint32_t) override
    {
        return rec('P', address, 2, get16(address));
    }
    uint32_t busReadProgram32(uint32_t address, uint32_t) override
    {
        return rec('P', address, 4, get32(address));
    }
    uint16_t busReadOpcode16(uint32_t address, uint32_t) override
    {
        return rec('O', address, 2, get16(address));
    }
    void busWrite8(uint32_t address, uint8_t value, uint32_t) override
    {
        rec('W', address, 1, value);
        put8(address, value);
    }
    void busWrite16(uint32_t address, uint16_t value, uint32_t) override
    {
        rec('W', address, 2, value);
        put16(address, value);
    }
    void busWrite32(uint32_t address, uint32_t value, uint32_t) override
    {
        rec('W', address, 4, value);
        put32(address, value);
    }
    uint8_t busReadData8(uint32_t address, uint32_t) override { return rec('R', address, 1, get8(address)); }
    uint16_t busReadData16(uint32_t address, uint32_t) override
    {
        return rec('R', address, 2, get16(address));
    }
    uint32_t busReadData32(uint32_t address, uint32_t) override
    {
        return rec('R', address, 4, get32(address));
    }

private:
    uint32_t rec(char kind, uint32_t address, int size, uint32_t value)
    {
        if (kind == 'W') {
            ccrAtWrite = ccrImage();
            clksAtWrite = num_clks;
        }
        if (logging)
            log.push_back({kind, address, size, value, m68k_cpu.fc});
        return value;
    }
};

inline std::unique_ptr<TestBoard> makeBoard(uint32_t model = 1)
{
    auto b = std::make_unique<TestBoard>();
    b->start(model);
    return b;
}

} // namespace m68ktest
