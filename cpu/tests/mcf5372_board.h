/*
 * Stands in for everything outside the core, so a test can load a program, step it and inspect
 * what reached the bus. A test calls start(), places instruction words with code(), then executes;
 * the core's bus overrides all funnel into rd() and wr(), which append to the log before touching
 * memory. The put and get helpers reach the same memory without logging, so setting up or checking
 * a test leaves no trace in the log. Port, I2C and interrupt callbacks record their arguments in
 * lists of their own.
 */
#pragma once
// Flat 16 MB test board for the ColdFire 5372 core: big-endian RAM for every chip select, SRAM
// accesses (chip-select number 0) logged but never stored, and every bus operation logged.
#include "cpu/mcf5372.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cf5372test {

struct Bus5372 {
    char kind; // 'O' opcode fetch, 'P' program read, 'R' data read, 'W' write
    uint32_t address;
    int size;
    uint32_t cs;
};

// Must stay a power of two: addresses are wrapped with kMem5372 - 1, so 0x01000010 lands on 0x10.
constexpr uint32_t kMem5372 = 1u << 24;
constexpr uint32_t kStack5372 = 0x00010000;
constexpr uint32_t kCode5372 = 0x00001000;
// Slots are 16 bytes apart, room for eight opcode words before the next vector's slot; vector 69
// gives 0x00F00450.
constexpr uint32_t handler5372(uint32_t vector)
{
    return 0x00F00000 + vector * 16;
}

class Board5372 final : public mcf5372 {
public:
    std::unique_ptr<uint8_t, decltype(&std::free)> memory{static_cast<uint8_t*>(std::calloc(kMem5372, 1)),
                                                          &std::free};
    // Has to be declared after memory, since members are initialised in declaration order and this
    // one reads the owning pointer.
    uint8_t* mem = memory.get();
    std::vector<Bus5372> log;
    uint32_t sramBoardAnswer = 0xA5A5A5A5;
    struct PortChange {
        uint8_t pins, changed;
        int port;
    };
    std::vector<PortChange> portChanges;
    std::vector<std::string> i2cLog;
    bool i2cAck = true;
    uint32_t budget = 0xFFFFFFFF; // what idleBudget answers

    // With host pages on, every page is handed to the core as plain memory (the SRAM's as the core's
    // own array), but 8- and 16-bit writes inside [protectFirst, protectEnd) still reach the board.
    bool hostPages = false;
    uint32_t protectFirst = 0, protectEnd = 0;
    // Each interrupt taken: vector and bus tick.
    std::vector<std::pair<uint32_t, uint64_t>> taken;

    uint32_t idleBudget() override { return budget; }
    // With hostPages off the entry is left as it came. The RAM pointer wraps base just as put8
    // does, so direct accesses and bus accesses see the same bytes; direct ones skip rd() and wr()
    // and so leave no log entry.
    void memoryWindow(uint32_t cs, uint32_t base, PageEntry& e) override
    {
        if (!hostPages)
            return;
        uint8_t* p = cs == 0 ? sram5372.data() : mem + (base & (kMem5372 - 1));
        e.read = p;
        e.write32 = e.write16 = e.write8 = p;
        e.protectFirst = protectFirst;
        e.protectEnd = protectEnd;
    }
    bool requestInterrupt(uint32_t level, uint32_t vector) override
    {
        // The base class returns true when it refuses the request, so only accepted interrupts are
        // recorded.
        const bool refused = mcf5372::requestInterrupt(level, vector);
        if (!refused)
            taken.emplace_back(vector, busClock);
        return refused;
    }
    uint8_t i2cAnswer = 0x5A;

    void portOutput6(uint8_t v, uint8_t c, int p) override { portChanges.push_back({v, c, p}); }
    void portOutput9(uint8_t v, uint8_t c, int p) override { portChanges.push_back({v, c, p}); }
    void portOutput10(uint8_t v, uint8_t c, int p) override { portChanges.push_back({v, c, p}); }
    void mbusAddressByte(uint8_t a, uint8_t rw, bool& ack) override
    {
        // Numbers are logged in decimal: address byte 0xA0 with rw 0 becomes "A160w".
        i2cLog.push_back("A" + std::to_string(a) + (rw ? "r" : "w"));
        ack = i2cAck;
    }
    void mbusWriteData(uint8_t a, uint8_t i, uint8_t d) override
    {
        i2cLog.push_back("W" + std::to_string(a) + ":" + std::to_string(i) + "=" + std::to_string(d));
    }
    void mbusReadData(uint8_t a, uint8_t i, uint8_t& d) override
    {
        i2cLog.push_back("R" + std::to_string(a) + ":" + std::to_string(i));
        d = i2cAnswer;
    }

    // Vectors at 0 pointing at one slot per vector, a reset, and the status register's mask cleared.
    void start()
    {
        put32(0, kStack5372);
        put32(4, kCode5372);
        // Entries 0 and 1 are the initial stack pointer and program counter written above, so
        // handlers begin at vector 2.
        for (uint32_t v = 2; v < 256; ++v) {
            put32(v * 4, handler5372(v));
            put16(handler5372(v), 0x60FE); // bra.s self
        }
        // The vectors must be in memory first, because the reset loads the stack pointer and
        // program counter from them. Clearing the log last drops whatever the reset itself put on
        // the bus.
        reset();
        m68k_cpu.int_mask = 0;
        log.clear();
    }
    // Stores the words one after another from at; it does not move the program counter, so code
    // placed elsewhere needs a jump, a vector or setPc to run.
    void code(std::initializer_list<uint16_t> words, uint32_t at = kCode5372)
    {
        for (uint16_t w : words) {
            put16(at, w);
            at += 2;
        }
    }
    void put8(uint32_t a, uint32_t v) { mem[a & (kMem5372 - 1)] = static_cast<uint8_t>(v); }
    void put16(uint32_t a, uint32_t v)
    {
        // High byte first, and each byte wraps separately, so a value straddling the top of memory
        // continues at address 0.
        put8(a, v >> 8);
        put8(a + 1, v);
    }
    void put32(uint32_t a, uint32_t v)
    {
        put16(a, v >> 16);
        put16(a + 2, v);
    }
    uint32_t get8(uint32_t a) const { return mem[a & (kMem5372 - 1)]; }
    uint32_t get16(uint32_t a) const { return get8(a) << 8 | get8(a + 1); }
    uint32_t get32(uint32_t a) const { return get16(a) << 16 | get16(a + 2); }
    uint32_t& d(int n) { return m68k_cpu.dr[n]; }
    uint32_t& a(int n) { return m68k_cpu.ar[n]; }
    uint32_t pc() const { return m68k_cpu.pc; }

    uint8_t busReadProgram8(uint32_t a, uint32_t cs) override
    {
        return static_cast<uint8_t>(rd('P', a, 1, cs));
    }
    uint16_t busReadProgram16(uint32_t a, uint32_t cs) override
    {
        return static_cast<uint16_t>(rd('P', a, 2, cs));
    }
    uint32_t busReadProgram32(uint32_t a, uint32_t cs) override { return rd('P', a, 4, cs); }
    uint16_t busReadOpcode16(uint32_t a, uint32_t cs) override
    {
        return static_cast<uint16_t>(rd('O', a, 2, cs));
    }
    uint8_t busReadData8(uint32_t a, uint32_t cs) override { return static_cast<uint8_t>(rd('R', a, 1, cs)); }
    uint16_t busReadData16(uint32_t a, uint32_t cs) override
    {
        return static_cast<uint16_t>(rd('R', a, 2, cs));
    }
    uint32_t busReadData32(uint32_t a, uint32_t cs) override { return rd('R', a, 4, cs); }
    void busWrite8(uint32_t a, uint8_t v, uint32_t cs) override { wr(a, v, 1, cs); }
    void busWrite16(uint32_t a, uint16_t v, uint32_t cs) override { wr(a, v, 2, cs); }
    void busWrite32(uint32_t a, uint32_t v, uint32_t cs) override { wr(a, v, 4, cs); }

private:
    uint32_t rd(char kind, uint32_t a, int size, uint32_t cs)
    {
        log.push_back({kind, a, size, cs});
        // The answer is left-aligned like big-endian data at offset 0: with 0x11223344 a byte read
        // gives 0x11, a word 0x1122 and a long word all of it, whatever the address.
        if (cs == 0)
            return sramBoardAnswer >> (8 * (4 - size));
        return size == 1 ? get8(a) : size == 2 ? get16(a) : get32(a);
    }
    void wr(uint32_t a, uint32_t v, int size, uint32_t cs)
    {
        log.push_back({'W', a, size, cs});
        if (cs == 0)
            return;
        if (size == 1)
            put8(a, v);
        else if (size == 2)
            put16(a, v);
        else
            put32(a, v);
    }
};

} // namespace cf5372test
