#pragma once

#include "cpu/mc6809.h"
#include "cpu/mc6809_exec.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

// Flat 64 KB RAM board that records every bus access, for the 6809 core tests. On its own it runs
// the core's virtual execute.
struct Mc6809BusAccess {
    uint16_t address;
    uint8_t value;
    bool write;
    bool operator==(const Mc6809BusAccess&) const = default;
};

class Mc6809RamBoard : public Z20M6809 {
public:
    static constexpr uint16_t origin = 0x1000;

    // Program bytes at `origin`, pc there, S and U on empty stacks, no wait and no interrupt line.
    explicit Mc6809RamBoard(std::initializer_list<uint8_t> program = {}) { start(program); }

    void start(std::initializer_list<uint8_t> program, uint16_t at = origin)
    {
        load(at, program);
        pc = at;
        s = 0x8000;
        u = 0x7000;
        int_state = 0;
        irq_state[0] = irq_state[1] = irq_state[2] = 0;
        log.clear();
    }
    void load(uint16_t at, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t v : bytes)
            mem[at++] = v;
    }
    void load(uint16_t at, const std::vector<uint8_t>& bytes)
    {
        for (uint8_t v : bytes)
            mem[at++] = v;
    }
    void setWord(uint16_t at, uint16_t v)
    {
        mem[at] = static_cast<uint8_t>(v >> 8);
        mem[static_cast<uint16_t>(at + 1)] = static_cast<uint8_t>(v);
    }
    uint16_t word(uint16_t at) const
    {
        return static_cast<uint16_t>(mem[at] << 8 | mem[static_cast<uint16_t>(at + 1)]);
    }

    uint8_t read(uint16_t address) override
    {
        const uint8_t v = mem[address];
        log.push_back({address, v, false});
        return v;
    }
    void write(uint16_t address, uint8_t value) override
    {
        mem[address] = value;
        log.push_back({address, value, true});
    }

    int reads() const { return count(false); }
    int writes() const { return count(true); }
    int count(bool writes) const
    {
        int n = 0;
        for (const auto& a : log)
            n += a.write == writes;
        return n;
    }
    // Reads and writes that touched `address`.
    int touches(uint16_t address, bool writes) const
    {
        int n = 0;
        for (const auto& a : log)
            n += a.address == address && a.write == writes;
        return n;
    }

    // Runs until pc reaches `stop` or the step budget runs out; returns the instructions run.
    int runUntil(uint16_t stop, int budget = 1000000)
    {
        int n = 0;
        while (pc != stop && n < budget) {
            execute();
            ++n;
        }
        return n;
    }

    std::array<uint8_t, 0x10000> mem{};
    std::vector<Mc6809BusAccess> log;
};

// The tests' board: it runs the core compiled against it, as the boards of the tree do.
class Mc6809TestBoard final : public Mc6809RamBoard {
public:
    using Mc6809RamBoard::Mc6809RamBoard;
    int32_t execute() override { return executeOn(*this); }
};
