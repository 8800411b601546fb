#pragma once
// Flat 16 MB test board for the 68340: big-endian RAM behind every chip select, every bus operation
// logged with its function code and the chip select that decoded it, and DMA request slots that
// tests can script.
#include "cpu/mc68340.h"
#include "cpu/tests/m68k_flatmemory.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace m68340test {

struct Bus340 {
    char kind; // 'O' opcode fetch, 'P' program read, 'R' data read, 'W' write
    uint32_t address;
    int size;
    uint32_t value;
    uint32_t fc;
    uint32_t cs;
};

constexpr uint32_t kStack340 = 0x00010000;
constexpr uint32_t kCode340 = 0x00001000;
constexpr uint32_t kHandlers340 = 0x00F00000;
constexpr uint32_t handler340(uint32_t vector)
{
    return kHandlers340 + vector * 16;
}

class Board340 final : public mc68340, public m68ktest::FlatMemory16M {
public:
    std::vector<Bus340> log;
    bool logging = true;

    // Scripted DMA requests: pending result and cycles to request per channel, or a timer that
    // requests a unit every `period` cycles when period is positive.
    int pendingResult[2] = {-1, -1};
    int cyclesResult[2] = {0, 0};
    int period[2] = {0, 0};
    int64_t phase[2] = {0, 0};
    int started[2] = {0, 0};
    int stopped[2] = {0, 0};

    // Vectors and a reset. Each vector n points at a STOP-free handler slot holding RTE.
    void start()
    {
        rteVectors(kStack340, kCode340, kHandlers340);
        reset();
        setCcr(0);
        log.clear();
    }

    void code(std::initializer_list<uint16_t> words, uint32_t at = kCode340)
    {
        FlatMemory16M::code(words, at);
    }
    uint32_t& d(int n) { return m68k_cpu.dr[n]; }
    uint32_t& a(int n) { return m68k_cpu.ar[n]; }
    uint32_t pc() const { return m68k_cpu.pc; }

    std::vector<Bus340> accesses(char kind) const
    {
        std::vector<Bus340> out;
        for (const auto& b : log)
            if (b.kind == kind)
                out.push_back(b);
        return out;
    }

    uint8_t busReadProgram8(uint32_t a, uint32_t cs) override { return rec('P', a, 1, get8(a), cs); }
    uint16_t busReadProgram16(uint32_t a, uint32_t cs) override { return rec('P', a, 2, get16(a), cs); }
    uint32_t busReadProgram32(uint32_t a, uint32_t cs) override { return rec('P', a, 4, get32(a), cs); }
    uint16_t busReadOpcode16(uint32_t a, uint32_t cs) override { return rec('O', a, 2, get16(a), cs); }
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

    void dmaChannelStarted(int ch, uint32_t, uint32_t, uint32_t) override { ++started[ch]; }
    void dmaChannelStopped(int ch) override { ++stopped[ch]; }
    int dmaRequestPending(int ch) override
    {
        if (period[ch] > 0) {
            if (++phase[ch] >= period[ch]) {
                phase[ch] = 0;
                return 1;
            }
            return 0;
        }
        return pendingResult[ch];
    }
    int dmaCyclesToRequest(int ch) override
    {
        if (period[ch] > 0)
            return static_cast<int>(period[ch] - phase[ch] - 1);
        return cyclesResult[ch];
    }
    void dmaAdvanceRequestTimer(int ch, uint32_t cycles) override { phase[ch] += cycles; }

private:
    uint32_t rec(char kind, uint32_t address, int size, uint32_t value, uint32_t cs)
    {
        if (logging)
            log.push_back({kind, address, size, value, m68k_cpu.fc, cs});
        return value;
    }
};

inline std::unique_ptr<Board340> makeBoard340()
{
    auto b = std::make_unique<Board340>();
    b->start();
    return b;
}

// Writes value to $3FF00 the way firmware loads the MBAR: MOVES.L with the given DFC, from a short
// program at $800. Leaves PC at kCode340 and the log empty.
inline void loadMbar(Board340& b, uint32_t value, uint32_t dfc = 7)
{
    b.m68k_cpu.dfc = dfc;
    b.d(0) = value;
    b.setPc(0x800);
    b.code({0x0EB9, 0x0800, 0x0003, 0xFF00}, 0x800); // MOVES.L D0,($0003FF00).L
    b.execute();
    b.setPc(kCode340);
    b.log.clear();
}

} // namespace m68340test
