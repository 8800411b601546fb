#pragma once

#include "cpu/z180.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

// 1 MB of flat physical memory; outside ports read back a pattern and every port access is logged.
class Z180TestBoard final : public Z20Z180 {
public:
    struct PortAccess {
        uint16_t port;
        int value; // -1 for a read
        bool operator==(const PortAccess&) const = default;
    };

    explicit Z180TestBoard(std::initializer_list<uint8_t> program = {}, uint32_t at = 0) : mem(1 << 20, 0)
    {
        load(program, at);
        reset();
    }
    void load(std::initializer_list<uint8_t> program, uint32_t at)
    {
        for (uint8_t b : program)
            mem[at++ & 0xFFFFF] = b;
    }

    uint8_t readMemory(uint32_t a) override { return mem[a & 0xFFFFF]; }
    void writeMemory(uint32_t a, uint8_t v) override { mem[a & 0xFFFFF] = v; }
    uint8_t readPort(uint16_t port) override
    {
        ports.push_back({port, -1});
        return static_cast<uint8_t>(port ^ 0xA5);
    }
    void writePort(uint16_t port, uint8_t v) override { ports.push_back({port, v}); }
    uint8_t interruptAckByte() override { return ack; }

    uint8_t a() const { return static_cast<uint8_t>(af >> 8); }
    uint8_t f() const { return static_cast<uint8_t>(af); }
    // Runs until the processor halts or sleeps; returns the number of run calls.
    int runToHalt(int limit = 100000)
    {
        int n = 0;
        while (!halt && n < limit) {
            run();
            ++n;
        }
        return n;
    }

    std::vector<uint8_t> mem;
    std::vector<PortAccess> ports;
    uint8_t ack = 0xFF;
};
