/*
 * Backs the z80cpu bus callbacks with one flat 64 KB array, so a test can place code, run it and
 * inspect memory directly. Data, opcode and stack accesses share that array but advance separate
 * counters, which lets a test tell which path an access took.
 */
#pragma once

#include "cpu/z80.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

// Flat 64 KB board for the Z80 tests: ports read back a fixed pattern, writes are logged, and the
// interrupt request is whatever the test puts in `request`.
class Z80TestBoard final : public z80cpu {
public:
    struct PortWrite {
        uint16_t port;
        uint8_t value;
        bool operator==(const PortWrite&) const = default;
    };

    explicit Z80TestBoard(std::initializer_list<uint8_t> program = {}, uint16_t at = 0)
    {
        load(program, at);
        reset();
    }
    // The address is 16 bits wide, so a program that starts at 0xFFFF continues at 0x0000.
    void load(std::initializer_list<uint8_t> program, uint16_t at)
    {
        for (uint8_t b : program)
            mem[at++] = b;
    }

    int in(uint16_t port) override { return inValue >= 0 ? inValue : portValue(port); }
    void out(uint16_t port, uint8_t value) override { outs.push_back({port, value}); }
    int read(uint16_t a) override
    {
        ++reads;
        return mem[a];
    }
    void write(uint16_t a, uint8_t v) override
    {
        ++writes;
        mem[a] = v;
    }
    int fetchOpcode(uint16_t a) override
    {
        ++fetches;
        return mem[a];
    }
    void writeStack(uint16_t a, uint8_t v) override
    {
        ++stackWrites;
        mem[a] = v;
    }
    void patch(Z80_Regs&) override { ++patches; }
    void onReti() override { ++retis; }
    void onRetn() override { ++retns; }
    bool spare() override { return false; }
    // The request is copied before a one-shot clears it, so this poll still returns it and the
    // next one returns -1.
    int pendingInterrupt() override
    {
        ++polls;
        int r = request;
        if (oneShot)
            request = -1;
        return r;
    }

    // Both port bytes affect the result: port 0x0112 gives 0x77E ^ 0x01 ^ 0x5A = 0x725, cut to
    // 0x25.
    static uint8_t portValue(uint16_t port) { return static_cast<uint8_t>((port * 7) ^ (port >> 8) ^ 0x5A); }

    uint8_t a() const { return static_cast<uint8_t>(regs.AF >> 8); }
    uint8_t f() const { return static_cast<uint8_t>(regs.AF); }

    std::array<uint8_t, 65536> mem{};
    std::vector<PortWrite> outs;
    int request = -1;
    int inValue = -1; // fixed byte for every port read when set
    bool oneShot = false;
    int reads = 0, writes = 0, fetches = 0, stackWrites = 0, patches = 0, retis = 0, retns = 0, polls = 0;
};
