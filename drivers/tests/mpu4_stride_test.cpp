// The board counts its system timer and its AY over whole instructions when nothing can happen
// inside them. Chips stepped cycle by cycle beside the board must stay identical to its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "drivers/mpu4.h"
#include "mpu4idleboard.h"
#include "tools/asm6809.h"

namespace {

// Owns one board running a fixed program and the cycle total wired to it. The board is given the
// address of the total member, so a rig has to stay where it was constructed.
struct StrideRig {
    std::unique_ptr<MPU4_20> b = std::make_unique<MPU4_20>();
    uint32_t total = 0;

    // The program never touches the AY or the timers, so a test can set them up by hand. Its
    // instructions run from 2 cycles (nop) to 13 (pshs and puls of eight bytes), which makes the
    // strides uneven.
    StrideRig()
    {
        // A loop of instructions of several lengths, long ones included.
        const asm6809::Result r = asm6809::assemble(R"(
        org $8000
start   lds #$07F0
loop    ldx #$0100
        lda ,x+
        mul
        pshs a,b,x,y,u
        puls a,b,x,y,u
        nop
        bra loop
        org $FFFE
        fdb start
)");
        // EXPECT rather than ASSERT, because ASSERT returns from the enclosing function and a
        // constructor does not allow that.
        EXPECT_TRUE(r.ok());
        b->wire(&total);
        b->loadRomImages({r.image(0x8000, 0x8000)});
        b->reset();
    }
};

} // namespace

// Steps a copy of the AY once per cycle beside the board's own chip and compares them after every
// instruction, so the first mismatch stops the test close to the instruction that caused it.
TEST(Mpu4Stride, AyMatchesCycleByCycleStepping)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint8_t>> regs;
    };
    // In register 7 a clear bit enables: 0x3E leaves only tone A on, while 0x30 enables all three
    // tones plus noise on channel A. Bit 4 of a volume register hands the level to the envelope.
    // Shape 0x0A keeps ramping down and up, and shape 0x09 falls once and stays at zero. Periods 0
    // and 1 are the shortest edge cases.
    const Case cases[] = {
        {"tone", {{0, 0x40}, {7, 0x3E}, {8, 0x0F}}},
        {"short tone", {{0, 0x01}, {7, 0x3E}, {8, 0x0F}}},
        {"three tones and noise",
         {{0, 0x33},
          {2, 0x81},
          {3, 0x01},
          {4, 0x07},
          {6, 0x05},
          {7, 0x30},
          {8, 0x0C},
          {9, 0x0A},
          {10, 0x0F}}},
        {"envelope repeating", {{0, 0x20}, {7, 0x3E}, {8, 0x10}, {11, 0x03}, {12, 0x00}, {13, 0x0A}}},
        {"envelope held", {{0, 0x20}, {7, 0x3E}, {8, 0x10}, {11, 0x40}, {12, 0x00}, {13, 0x09}}},
        {"period zero", {{0, 0x00}, {1, 0x00}, {7, 0x3E}, {8, 0x0F}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrideRig rig;
        // Copied before the first step and then given the same register writes, so both chips
        // start from one state.
        Z20Ay8913 ref = rig.b->ay;
        for (const auto& [r, v] : c.regs) {
            rig.b->ay.writeRegister(r, v);
            ref.writeRegister(r, v);
        }
        uint64_t done = 0;
        int changes = 0;
        while (done < 200000) {
            const int32_t n = rig.b->step();
            // A quiet stretch owes its cycles until someone looks: they are counted first.
            rig.b->settleQuiet();
            // The reference gets as many single steps as the instruction took cycles, for example
            // 11 after a mul.
            for (int32_t i = 0; i < n; ++i)
                changes += ref.step() ? 1 : 0;
            done += static_cast<uint64_t>(n);
            ASSERT_EQ(rig.b->ay.level, ref.level) << done;
            ASSERT_EQ(rig.b->ay.lfsr, ref.lfsr) << done;
            ASSERT_EQ(rig.b->ay.envStep, ref.envStep) << done;
            ASSERT_EQ(rig.b->ay.noiseCount, ref.noiseCount) << done;
            ASSERT_EQ(rig.b->ay.envCount, ref.envCount) << done;
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(rig.b->ay.ch[static_cast<size_t>(k)].counter,
                          ref.ch[static_cast<size_t>(k)].counter);
        }
        // Guards against an empty pass: two chips that never change would also agree.
        EXPECT_GT(changes, 0);
    }
}

// Does for the timer chip what the test above does for the AY, with the reference clocked a single
// cycle at a time.
TEST(Mpu4Stride, SystemTimerMatchesCycleByCycleCounting)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, uint8_t>> writes;
    };
    // Bit 0 of register 1 selects what register 0 reaches: control 1 when set, control 3 when
    // clear. A latch takes its high byte first. In dual 8-bit mode the latch 0x0305 gives a period
    // of (3 + 1) x (5 + 1) = 24 cycles. The short latch of 2 repeats every 3 cycles, so it runs
    // out several times inside one mul.
    const Case cases[] = {
        {"timer 1 continuous", {{0x0901, 0x01}, {0x0902, 0x00}, {0x0903, 0x33}, {0x0900, 0x82}}},
        {"all three, timer 3 prescaled",
         {{0x0901, 0x01},
          {0x0902, 0x01},
          {0x0903, 0x00},
          {0x0904, 0x00},
          {0x0905, 0x11},
          {0x0906, 0x00},
          {0x0907, 0x07},
          {0x0901, 0x83},
          {0x0900, 0x82},
          {0x0901, 0x82},
          {0x0900, 0x83}}},
        {"timer 2 dual 8-bit",
         {{0x0901, 0x01}, {0x0904, 0x03}, {0x0905, 0x05}, {0x0900, 0x82}, {0x0901, 0x86}}},
        {"short latch", {{0x0901, 0x01}, {0x0902, 0x00}, {0x0903, 0x02}, {0x0900, 0x82}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrideRig rig;
        Z20Ptm6840 ref = rig.b->ptm;
        for (const auto& [a, v] : c.writes) {
            rig.b->write(a, v);
            // The board takes the full bus address and the bare chip only its register number:
            // 0x0903 becomes 3.
            ref.write(a & 7, v);
        }
        uint64_t done = 0;
        int reloads = 0;
        std::array<int32_t, 3> last{};
        while (done < 100000) {
            const int32_t n = rig.b->step();
            rig.b->settleQuiet();
            for (int32_t i = 0; i < n; ++i)
                ref.clock(1);
            done += static_cast<uint64_t>(n);
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(rig.b->ptm.t[static_cast<size_t>(k)].counter, ref.t[static_cast<size_t>(k)].counter)
                    << k << " at " << done;
                ASSERT_EQ(rig.b->ptm.t[static_cast<size_t>(k)].outSeen,
                          ref.t[static_cast<size_t>(k)].outSeen);
            }
            ASSERT_EQ(rig.b->ptm.status, ref.status);
            ASSERT_EQ(rig.b->ptm.t[0].sampleCnt, ref.t[0].sampleCnt);
            for (size_t k = 0; k < 3; ++k) {
                if (rig.b->ptm.t[k].counter > last[k])
                    ++reloads;
                last[k] = rig.b->ptm.t[k].counter;
            }
        }
        EXPECT_GT(reloads, 0);
    }
}

namespace {

// A timer interrupt every 1,024 cycles whose handler clears it, between stretches of nothing but
// counting, and the AY playing a tone, noise and an envelope.
std::vector<uint8_t> quietProgram()
{
    // The latch 0x03FF gives 1,023 + 1 = 1,024 cycles, and 0xC2 adds the interrupt enable to the
    // 0x82 used above. The stack is set before andcc unmasks interrupts, as the first one pushes
    // registers. An inner loop takes 512 x 8 = 4,096 cycles, about four interrupts. The handler
    // must read the status and then the counter, the sequence that clears the 6840's flag.
    const asm6809::Result r = asm6809::assemble(R"(
        org $8000
start   lds #$07F0
        lda #$01
        sta $0901
        lda #$03
        sta $0902
        lda #$FF
        sta $0903
        lda #$C2
        sta $0900
        andcc #$EF
loop    ldx #$0200
inner   leax -1,x
        bne inner
        inc $0020
        bra loop
irq     lda $0901
        ldd $0902
        inc $0010
        rti
        org $FFF8
        fdb irq
        org $FFFE
        fdb start
)");
    // A function that returns a value cannot use ASSERT, so a failed assembly is only recorded
    // here.
    EXPECT_TRUE(r.ok());
    return r.image(0x8000, 0x8000);
}

} // namespace

// Quiet stretches skip the per-instruction device work only where it would change nothing but
// counters: a board that always does the whole step ends in the same state, cycle for cycle.
TEST(Mpu4Stride, QuietStretchesEndWhereTheFullStepEnds)
{
    // Attached to the second board to keep it out of quiet stretches, which the loop below checks
    // at each step. Declared before the rigs so that it is destroyed after them.
    SilentExpansion none;
    std::array<StrideRig, 2> rigs;
    rigs[1].b->ext = &none;
    for (StrideRig& rig : rigs) {
        // Replaces the rig's own loop; the reset then starts the CPU from the new image's vector.
        rig.b->loadRomImages({quietProgram()});
        rig.b->reset();
        rig.b->setSampleRate(44100);
        // 0x36 enables tone and noise on channel A only. Channel B follows the envelope, whose
        // period is 0x0200.
        for (const auto& [r, v] : std::vector<std::pair<int, uint8_t>>{
                 {0, 0x40}, {6, 0x05}, {7, 0x36}, {8, 0x0F}, {9, 0x10}, {11, 0x00}, {12, 0x02}, {13, 0x0A}})
            rig.b->ay.writeRegister(r, v);
    }
    MPU4_20& quiet = *rigs[0].b;
    MPU4_20& full = *rigs[1].b;
    std::array<std::vector<int16_t>, 2> sound;
    int quietSteps = 0;
    uint64_t done = 0;
    uint64_t frame = 0;
    while (done < 3 * MPU4_20::kClock) {
        // The boards run in lockstep without settling after each step, which would pay off the
        // owed cycles early and hide mistakes in longer stretches.
        const int32_t n = quiet.step();
        ASSERT_EQ(full.step(), n) << done;
        quietSteps += quiet.quietCycles_ > 0 ? 1 : 0;
        ASSERT_EQ(full.quietCycles_, 0);
        done += static_cast<uint64_t>(n);
        frame += static_cast<uint64_t>(n);
        ASSERT_EQ(quiet.pc, full.pc) << done;
        if (frame >= 34400) {
            // One frame is 34,400 cycles, matching 882 samples at 44,100 Hz. Subtracting keeps the
            // overshoot of the last instruction, so the pulls do not drift.
            frame -= 34400;
            for (size_t i = 0; i < 2; ++i) {
                std::vector<int16_t> out(882);
                rigs[i].b->pullSamples(out.data(), static_cast<int32_t>(out.size()));
                sound[i].insert(sound[i].end(), out.begin(), out.end());
            }
        }
    }
    EXPECT_GT(quietSteps, 1000) << "the stretches were taken";
    // The quiet board may still owe cycles here; its counters are comparable only once they are
    // settled.
    quiet.settleQuiet();
    EXPECT_GT(quiet.memory[0x10], 0) << "the timer interrupted";
    EXPECT_EQ(quiet.memory, full.memory);
    EXPECT_EQ(rigs[0].total, rigs[1].total);
    EXPECT_EQ(sound[0], sound[1]);
    // If every sample equalled the first, the output would be flat and the sound comparison would
    // prove nothing.
    EXPECT_NE(std::count(sound[0].begin(), sound[0].end(), sound[0].front()),
              static_cast<std::ptrdiff_t>(sound[0].size()))
        << "the AY sounded";
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(quiet.ptm.t[k].counter, full.ptm.t[k].counter);
        EXPECT_EQ(quiet.ptm.t[k].outSeen, full.ptm.t[k].outSeen);
        EXPECT_EQ(quiet.ptm.t[k].sampleCnt, full.ptm.t[k].sampleCnt);
        EXPECT_EQ(quiet.ay.ch[k].counter, full.ay.ch[k].counter);
    }
    EXPECT_EQ(quiet.ptm.status, full.ptm.status);
    EXPECT_EQ(quiet.ay.noiseCount, full.ay.noiseCount);
    EXPECT_EQ(quiet.ay.envCount, full.ay.envCount);
    EXPECT_EQ(quiet.ay.lfsr, full.ay.lfsr);
    EXPECT_EQ(quiet.ay.level, full.ay.level);
    // Gathers the board's own countdowns and running counts, so that one comparison covers them
    // all.
    const auto counters = [](const MPU4_20& b) {
        return std::array<int64_t, 12>{b.tReel,
                                       b.t50,
                                       b.tMeter,
                                       b.tOki,
                                       b.tHopper,
                                       b.ymAcc,
                                       b.sndTickLeft,
                                       b.sndFrameCycles,
                                       b.strobe.countdown,
                                       b.oki.narTimer,
                                       b.now,
                                       int64_t(b.cycles64)};
    };
    EXPECT_EQ(counters(quiet), counters(full));
}

// A quiet stretch counts its cycles only when it ends: a timer read through the bus in the middle
// of the program's work reads every cycle run before it, as on a board that steps in full.
TEST(Mpu4Stride, TimerReadsThroughTheBusCountEveryCycleBeforeThem)
{
    // Each pass stores 128 timer readings at 0x0100 to 0x01FF, one every 69 cycles. The long
    // instructions before ldd $0902 let cycles build up before the read.
    const asm6809::Result r = asm6809::assemble(R"(
        org $8000
start   lds #$07F0
        lda #$01
        sta $0901
        ldd #$FFFF
        std $0902
        lda #$82
        sta $0900
outer   ldx #$0100
next    mul
        pshs a,b,x,y,u
        puls a,b,x,y,u
        mul
        ldd $0902
        std ,x++
        cmpx #$0200
        bne next
        bra outer
        org $FFFE
        fdb start
)");
    ASSERT_TRUE(r.ok());
    SilentExpansion none;
    std::array<StrideRig, 2> rigs;
    rigs[1].b->ext = &none;
    for (StrideRig& rig : rigs) {
        rig.b->loadRomImages({r.image(0x8000, 0x8000)});
        rig.b->reset();
        // The AY's longest periods, so that a stretch spans the loop up to the timer read.
        for (const auto& [reg, v] : std::vector<std::pair<int, uint8_t>>{
                 {0, 0xFF}, {1, 0x0F}, {2, 0xFF}, {3, 0x0F}, {4, 0xFF}, {5, 0x0F}, {6, 0x1F}})
            rig.b->ay.writeRegister(reg, v);
    }
    MPU4_20& quiet = *rigs[0].b;
    MPU4_20& full = *rigs[1].b;
    int owing = 0;
    // Nothing here calls settleQuiet: the program's own bus read has to bring the timer up to
    // date.
    for (uint64_t done = 0; done < 100000;) {
        const int32_t n = quiet.step();
        ASSERT_EQ(full.step(), n);
        owing += quiet.owedCycles_ > 0 ? 1 : 0;
        done += static_cast<uint64_t>(n);
    }
    EXPECT_GT(owing, 1000) << "the stretches owed cycles";
    const auto readsOf = [](const MPU4_20& b) {
        std::vector<uint16_t> reads;
        // The 6809 stores the high byte first, so 0xFF at 0x0100 and 0xBA at 0x0101 make 0xFFBA.
        for (size_t a = 0x100; a < 0x200; a += 2)
            reads.push_back(static_cast<uint16_t>((b.memory[a] << 8) | b.memory[a + 1]));
        return reads;
    };
    const std::vector<uint16_t> reads = readsOf(quiet);
    // The 128 readings span under 9,000 cycles and the timer repeats after 65,536, so no value can
    // occur twice unless the timer stood still between reads.
    EXPECT_EQ(std::count(reads.begin(), reads.end(), reads.front()), 1) << "the timer moved";
    EXPECT_EQ(reads, readsOf(full));
    EXPECT_TRUE(quiet.memory == full.memory);
}
