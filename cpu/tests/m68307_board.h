#pragma once
// Flat 16 MB test board for the 68307: big-endian RAM behind every chip select, each bus operation
// logged with its chip select, and the port, MBUS and UART hooks recorded with the cycle count at
// which they were called.
#include "cpu/mc68307.h"
#include "cpu/tests/m68k_flatmemory.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace m68307test {

struct Bus307 {
    char kind; // 'O' opcode fetch, 'P' program read, 'R' data read, 'W' write
    uint32_t address;
    int size;
    uint32_t value;
    uint32_t cs;
};

struct Hook307 {
    char kind; // 'A' port A, 'B' port B, 'W' MBUS write, 'R' MBUS read, 'T' UART
    uint32_t a, b, c;
    uint64_t cycle;
    bool operator==(const Hook307&) const = default;
};

constexpr uint32_t kStack307 = 0x00001F00;
constexpr uint32_t kCode307 = 0x00000400;
constexpr uint32_t kHandlers307 = 0x00F00000;
constexpr uint32_t handler307(uint32_t vector)
{
    return kHandlers307 + vector * 16;
}

class Board307 final : public mc68307, public m68ktest::FlatMemory16M {
public:
    std::vector<Bus307> log;
    bool logging = true;
    std::vector<Hook307> hooks;
    std::vector<uint8_t> mbusData; // bytes mbusRead hands out, in order
    size_t mbusPos = 0;
    uint64_t cycles = 0; // advanced by run()

    Board307()
    {
        uartTxCtx = this;
        uartTx = [](void* ctx, uint8_t c) {
            auto* b = static_cast<Board307*>(ctx);
            b->hooks.push_back({'T', c, 0, 0, b->cycles});
        };
    }

    void start()
    {
        rteVectors(kStack307, kCode307, kHandlers307);
        reset();
        setCcr(0);
        log.clear();
    }

    void code(std::initializer_list<uint16_t> words, uint32_t at = kCode307)
    {
        FlatMemory16M::code(words, at);
    }
    uint32_t pc() const { return m68k_cpu.pc; }
    // Runs instructions until at least n cycles have passed.
    void run(uint64_t n)
    {
        const uint64_t end = cycles + n;
        while (cycles < end)
            cycles += execute();
    }

    uint8_t busReadProgram8(uint32_t a, uint32_t cs) override { return rec('P', a, 1, get8(a), cs); }
    uint16_t busReadProgram16(uint32_t a, uint32_t cs) override { return rec('P', a, 2, get16(a), cs); }
    uint32_t busReadProgram32(uint32_t a, uint32_t cs) override { return rec('P', a, 4, get32(a), cs); }
    uint16_t busReadOpcode16(uint32_t a, uint32_t) override { return static_cast<uint16_t>(get16(a)); }
    void busWrite8(uint32_t a, uint8_t v, uint32_t cs) override
    {
        rec('W', a, 1, v, cs);
        put8(a, v);
    }
    void busWrite16(uint32_t a, uint16_t v, uint32_t cs) override
    {
        rec('W', a, 2, v, cs);
        put16(a, v);
    }
    void busWrite32(uint32_t a, uint32_t v, uint32_t cs) override
    {
        rec('W', a, 4, v, cs);
        put32(a, v);
    }
    uint8_t busReadData8(uint32_t a, uint32_t cs) override { return rec('R', a, 1, get8(a), cs); }
    uint16_t busReadData16(uint32_t a, uint32_t cs) override { return rec('R', a, 2, get16(a), cs); }
    uint32_t busReadData32(uint32_t a, uint32_t cs) override { return rec('R', a, 4, get32(a), cs); }

    void writePortA(uint16_t changed, uint16_t value) override
    {
        hooks.push_back({'A', changed, value, 0, cycles});
    }
    void writePortB(uint16_t changed, uint16_t value) override
    {
        hooks.push_back({'B', changed, value, 0, cycles});
    }
    void mbusWrite(uint8_t device, uint8_t index, uint8_t data) override
    {
        hooks.push_back({'W', device, index, data, cycles});
    }
    uint8_t mbusRead(uint8_t device, uint8_t index) override
    {
        const uint8_t v = mbusPos < mbusData.size() ? mbusData[mbusPos++] : 0xFF;
        hooks.push_back({'R', device, index, v, cycles});
        return v;
    }

private:
    uint32_t rec(char kind, uint32_t address, int size, uint32_t value, uint32_t cs)
    {
        if (logging)
            log.push_back({kind, address, size, value, cs});
        return value;
    }
};

inline std::unique_ptr<Board307> makeBoard307()
{
    auto b = std::make_unique<Board307>();
    b->start();
    return b;
}

} // namespace m68307test
