/*
 * A CPU core under test runs here by inheritance: the board overrides the core's virtual hooks and
 * exposes its registers and flags through short accessors. An access that reaches a bus hook goes
 * through rec and the big-endian get and put helpers, while one made through a page pointer
 * touches the same RAM but leaves no log entry. Call start before running anything, because it
 * writes the vectors that reset needs; then place opcodes with code, execute, and compare the log,
 * registers and memory.
 */
#pragma once
// Flat 16 MB test board for the ColdFire 5206e core: big-endian RAM everywhere, every bus operation
// logged with the chip select the core decoded, and page pointers straight into the RAM so that
// batch mode runs on the page caches.
#include "cpu/mcf5206e.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

namespace cftest {

// Size is in bytes (1, 2 or 4), and the address is kept as the core gave it, before the RAM mask.
// Equality compares all five fields, so the same access under another chip select differs.
struct CfAccess {
    char kind; // 'O' opcode fetch, 'P' program read, 'R' data read, 'W' write
    uint32_t address;
    int size;
    uint32_t value;
    uint32_t cs;
    bool operator==(const CfAccess&) const = default;
};

constexpr uint32_t kCfStack = 0x00010000;
constexpr uint32_t kCfCode = 0x00001000;
constexpr uint32_t kCfHandlers = 0x00F00000;
// Must stay a power of two, since kCfMemSize - 1 serves as the address mask.
constexpr uint32_t kCfMemSize = 1u << 24;
// Slots are 16 bytes apart, room for eight opcode words: vector 29 lands at 0x00F001D0.
constexpr uint32_t cfHandler(uint32_t vector)
{
    return kCfHandlers + vector * 16;
}

class CfBoard final : public mcf5206e {
public:
    std::unique_ptr<uint8_t, decltype(&std::free)> memory{static_cast<uint8_t*>(std::calloc(kCfMemSize, 1)),
                                                          &std::free};
    // A non-owning alias whose initializer reads memory, so it has to be declared after it.
    uint8_t* mem = memory.get();
    std::vector<CfAccess> log;
    bool logging = true;
    bool pages = false;         // hand out page pointers in batch mode
    bool watchPages = false;    // and ask for their accesses to be recorded
    bool readOnlyPages = false; // hand out data pages for reads only
    int parallelCalls = 0;
    uint8_t parallelChanged = 0;
    uint32_t pendingHanded = 0;
    std::vector<uint32_t> exceptionsSeen;

    // Vectors at 0, every handler a NOP-free STOP-less RTE-ready slot; a reset on the given model.
    void start(uint32_t model = kModel5206e)
    {
        put32(0, kCfStack);
        put32(4, kCfCode);
        for (uint32_t v = 2; v < 256; ++v)
            put32(v * 4, cfHandler(v));
        reset();
        if (model != kModel5206e)
            m68k_cpu.mode = model;
        setCcr(0);
        log.clear();
    }

    // The mask mirrors the 16 MB through the whole address space: 0x01001000 reaches the byte at
    // 0x1000. Wider helpers mask each byte separately, so a word at 0x00FFFFFF wraps to 0. None of
    // these helpers log.
    void put8(uint32_t a, uint32_t v) { mem[a & (kCfMemSize - 1)] = static_cast<uint8_t>(v); }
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
    uint32_t get8(uint32_t a) const { return mem[a & (kCfMemSize - 1)]; }
    uint32_t get16(uint32_t a) const { return get8(a) << 8 | get8(a + 1); }
    uint32_t get32(uint32_t a) const { return get16(a) << 16 | get16(a + 2); }
    void code(std::initializer_list<uint16_t> words, uint32_t at = kCfCode)
    {
        for (uint16_t w : words) {
            put16(at, w);
            at += 2;
        }
    }
    uint32_t& d(int n) { return m68k_cpu.dr[n]; }
    uint32_t& a(int n) { return m68k_cpu.ar[n]; }
    uint32_t pc() const { return m68k_cpu.pc; }
    // The core stores Z inverted: a zero not_z_flag means Z is set.
    bool z() const { return m68k_cpu.not_z_flag == 0; }
    bool n() const { return m68k_cpu.n_flag != 0; }
    bool v() const { return m68k_cpu.v_flag != 0; }
    bool c() const { return m68k_cpu.c_flag != 0; }
    bool x() const { return m68k_cpu.x_flag != 0; }

    std::vector<CfAccess> accesses(char kind) const
    {
        std::vector<CfAccess> out;
        for (const auto& b : log)
            if (b.kind == kind)
                out.push_back(b);
        return out;
    }

    void writeParallelPort(uint8_t changed, uint8_t) override
    {
        ++parallelCalls;
        parallelChanged = changed;
    }
    void onPendingCycles(uint32_t cycles) override { pendingHanded += cycles; }
    // Records the vector, then makes a qualified call to the base so that the core still takes the
    // exception.
    void exception(uint32_t vector) override
    {
        exceptionsSeen.push_back(vector);
        mcf5206e::exception(vector);
    }

    // Null keeps the page uncached. Pages at or above 16 MB get null even though the bus hooks
    // would mirror them.
    uint8_t* provideFetchPage(uint32_t page, uint32_t) override
    {
        return pages && page < kCfMemSize ? mem + page : nullptr;
    }
    void provideDataPage(uint32_t page, uint32_t, uint8_t*& read, uint8_t*& word, uint8_t*& byte,
                         bool& watched) override
    {
        uint8_t* p = pages && page < kCfMemSize ? mem + page : nullptr;
        // All three pointers alias one page, so fast writes show up in get8 at once. With
        // readOnlyPages the two write pointers become null, which sends stores to the bus hooks
        // while reads stay fast.
        read = word = byte = p;
        if (readOnlyPages)
            word = byte = nullptr;
        watched = watchPages;
    }

    uint8_t busReadProgram8(uint32_t address, uint32_t cs) override
    {
        return static_cast<uint8_t>(rec('P', address, 1, get8(address), cs));
    }
    uint16_t busReadProgram16(uint32_t address, uint32_t cs) override
    {
        return static_cast<uint16_t>(rec('P', address, 2, get16(address), cs));
    }
    uint32_t busReadProgram32(uint32_t address, uint32_t cs) override
    {
        return rec('P', address, 4, get32(address), cs);
    }
    uint16_t busReadOpcode16(uint32_t address, uint32_t cs) override
    {
        return static_cast<uint16_t>(rec('O', address, 2, get16(address), cs));
    }
    void busWrite8(uint32_t address, uint8_t value, uint32_t cs) override
    {
        rec('W', address, 1, value, cs);
        put8(address, value);
    }
    void busWrite16(uint32_t address, uint16_t value, uint32_t cs) override
    {
        rec('W', address, 2, value, cs);
        put16(address, value);
    }
    void busWrite32(uint32_t address, uint32_t value, uint32_t cs) override
    {
        rec('W', address, 4, value, cs);
        put32(address, value);
    }
    uint8_t busReadData8(uint32_t address, uint32_t cs) override
    {
        return static_cast<uint8_t>(rec('R', address, 1, get8(address), cs));
    }
    uint16_t busReadData16(uint32_t address, uint32_t cs) override
    {
        return static_cast<uint16_t>(rec('R', address, 2, get16(address), cs));
    }
    uint32_t busReadData32(uint32_t address, uint32_t cs) override
    {
        return rec('R', address, 4, get32(address), cs);
    }

private:
    // Hands the value back even with logging off, so a read hook can record and return in one
    // expression.
    uint32_t rec(char kind, uint32_t address, int size, uint32_t value, uint32_t cs)
    {
        if (logging)
            log.push_back({kind, address, size, value, cs});
        return value;
    }
};

} // namespace cftest
