#pragma once
// A wired MPU4 board idling in a loop, driven from the tests through its bus as its program would.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "drivers/mpu4.h"
#include "tools/asm6809.h"

// An expansion that decodes nothing: the board behaves as without one, but never plans a quiet
// stretch, since an expansion sees every access. A test compares a board's stretches with it.
struct SilentExpansion final : MPU4BusExt {
    int32_t read(uint16_t) override { return -1; }
    bool write(uint16_t, uint8_t) override { return false; }
    int32_t peek(uint16_t) override { return -1; }
};

// A wired board idling in a loop, driven from the test through its bus. A test may hand it a
// program of its own instead, assembled into a ROM from base to the top of the address space.
struct IdleMpu4Board {
    std::unique_ptr<MPU4_20> b = std::make_unique<MPU4_20>();
    uint32_t total = 0;

    explicit IdleMpu4Board(const char* program = nullptr, uint32_t base = 0x8000)
    {
        const asm6809::Result r = asm6809::assemble(program ? program : R"(
        org $8000
start   lds #$07F0
loop    bra loop
        org $FFFE
        fdb start
)");
        EXPECT_TRUE(r.ok());
        b->wire(&total);
        b->loadRomImages({r.image(base, 0x10000 - base)});
    }
    void reset() { b->reset(); }
    void run(int64_t cycles)
    {
        while (cycles > 0)
            cycles -= b->step();
    }
    // Makes both ports of the PIA at base outputs (DDR 0xFF) with the data registers selected.
    void outputs(uint16_t base)
    {
        b->write(base + 1, 0x00);
        b->write(base + 0, 0xFF);
        b->write(base + 1, 0x04);
        b->write(base + 3, 0x00);
        b->write(base + 2, 0xFF);
        b->write(base + 3, 0x04);
    }
    // CA2 (or CB2 with cb set) as a manual output at the level.
    void c2(uint16_t base, bool cb, int level)
    {
        b->write(base + (cb ? 3 : 1), static_cast<uint8_t>(0x34 | (level ? 0x08 : 0)));
    }
    void setStrobe(int s)
    {
        c2(0x0E00, false, s & 1);
        c2(0x0B00, false, (s >> 1) & 1);
        c2(0x0F00, false, (s >> 2) & 1);
    }
    uint8_t readPortA(uint16_t base)
    {
        b->write(base + 1, static_cast<uint8_t>(b->read(base + 1) | 0x04));
        return b->read(base);
    }
};
