#pragma once
// A SCORPION2 machine (or its video variant) built by its configure function around a small
// program assembled in the test, with its own sampled-sound engine and switch matrix.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/tests/bfm6809rig.h"
#include "drivers/tests/testprogram.h"
#include "drivers/tscorpion2.h"
#include "drivers/tscorpion2v.h"
#include "sound/core/sample.h"
#include "tools/asm6809.h"

// An idle loop at $8000, a 5-cycle instruction at `five` and a 4-cycle one at `four`, each in a
// loop of its own. The IRQ and FIRQ handlers count into $0100 and $0101 and then hold, so that a
// test sees which one was entered. Nothing sets S: a test that interrupts sets it first.
inline const char* kSc2IdleProgram = R"(
        org $8000
start   lds #$1F00
idle    bra idle
five    lda $1000
        bra five
four    lda <$10
        bra four
irq     inc $0100
irqw    bra irqw
firq    inc $0101
firqw   bra firqw
        org $FFF6
        fdb firq
        fdb irq
        org $FFFE
        fdb start
)";

// The machine's own sampled-sound engine, made before the driver and gone after it.
struct Sc2RigEngine {
    std::unique_ptr<Sample> engine = std::make_unique<Sample>();
};

template <class Driver = TSCORPION2_20> struct Sc2Rig : Sc2RigEngine, Bfm6809Rig<Driver> {
    std::array<uint8_t, 6> dips{};

    explicit Sc2Rig(Scorpion2Options o = {}, std::vector<uint8_t> image = {})
    {
        o.engine = engine.get();
        o.switchMatrix = this->matrix.data();
        o.dips = dips.data();
        o.print = false;
        this->w = configureScorpion2(*this->d, o);
        this->start(std::move(image), kSc2IdleProgram, 0x8000);
    }
};
