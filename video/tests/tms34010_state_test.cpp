/*
 * Saves a processor in one Rig, loads it into a second and checks that both run on alike, or that
 * a spoiled state is refused. Memory belongs to the Rig and is copied separately, before the load.
 * After a successful load the tests call selectPixelOps before running on. An empty string from
 * loadCore means success, and other text means refusal.
 */
#include "base/snapshot/snapshotarchive.h"
#include "cpu/tests/corestate_roundtrip.h"
#include "video/tests/tms34010_rig.h"

#include <gtest/gtest.h>

using namespace tms34010test;

TEST(Tms34010State, RoundTripRunsOnAsBefore)
{
    // A counting loop that keeps changing registers, flags and the stack.
    Program p;
    p("MOVIL", 0x1234, A1);
    p.label("loop")("ADDK", 3, A1)("RL", 5, A1)("PUSHST")("POPST").callr("sub").jr(0, "loop");
    p.label("sub")("XOR", A1, A2)("RETS", 0);
    Rig a;
    a.boot(p.build());
    a.cpu.writeIoRegister(tms340x0_device::REG_PSIZE, 8, 0xFFFF);
    a.cpu.writeIoRegister(tms340x0_device::REG_CONTROL, 17 << 10, 0xFFFF);
    // Entry 19 differs from the 17 written to CONTROL, so the check after the load cannot pass on
    // an operation derived again from that register.
    a.cpu.m_pixel_op = tms340x0_device::pixelOpTable[19];
    a.cpu.m_bitmap = {2, 1, {0xFF000000u, 0xFFFFFFFFu}};
    a.cpu.runCycles(333);
    const CoreSaved saved = saveCore(a.cpu);

    Rig b;
    b.words = a.words;
    b.cpu.reset();
    ASSERT_EQ(loadCore(SnapshotArchive::Load, b.cpu, saved), "");
    b.cpu.selectPixelOps();
    EXPECT_EQ(b.cpu.m_pixel_op, tms340x0_device::pixelOpTable[19]);
    EXPECT_EQ(b.cpu.m_pixel_write, a.cpu.m_pixel_write);
    EXPECT_EQ(b.cpu.m_bitmap.px, a.cpu.m_bitmap.px);
    a.cpu.runCycles(1000);
    b.cpu.runCycles(1000);
    EXPECT_EQ(b.cpu.m_regs, a.cpu.m_regs);
    EXPECT_EQ(b.cpu.m_st, a.cpu.m_st);
    EXPECT_EQ(b.cpu.m_pc, a.cpu.m_pc);
    EXPECT_EQ(b.cpu.m_totalCycles, a.cpu.m_totalCycles);
}

TEST(Tms34010State, BadStatesAreRefusedBeforeAnythingChanges)
{
    // Each spoil changes a freshly reset processor before it is saved.
    struct Case {
        const char* name;
        void (*spoil)(tms34010_device&);
    };
    const Case cases[] = {
        {"no ticks per pixel", [](tms34010_device& c) { c.m_screenState.pixelTicks = 0; }},
        {"frame larger than its pixels",
         [](tms34010_device& c) {
             // 2 x 2 needs four pixels and only three are given.
             c.m_bitmap = {2, 2, {1, 2, 3}};
         }},
        {"frame too wide",
         [](tms34010_device& c) {
             // With height 0 the empty pixel list fits the size, which leaves the width as the
             // only fault.
             c.m_bitmap = {5000, 0, {}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig a;
        a.cpu.reset();
        c.spoil(a.cpu);
        const CoreSaved saved = saveCore(a.cpu);
        Rig b;
        b.cpu.reset();
        b.cpu.m_pc = 0x1230;
        EXPECT_NE(loadCore(SnapshotArchive::Load, b.cpu, saved), "");
        // The Check mode is required to refuse only the other two cases.
        if (std::string(c.name) != "frame larger than its pixels")
            EXPECT_NE(loadCore(SnapshotArchive::Check, b.cpu, saved), "");
        // The first case saves 0 here, so a load that stored fields before validating would show.
        EXPECT_EQ(b.cpu.m_screenState.pixelTicks, 1);
    }
}

TEST(Tms34010State, BlockOperationResumesFromASavedPass)
{
    // FILL L of 200 x 20 sixteen-bit pixels: 4 + 2 + 2 x 200 x 20 = 8006 cycles, paid in passes.
    Rig a;
    a.boot({0x0FC0});
    a.cpu.writeIoRegister(tms340x0_device::REG_PSIZE, 16, 0xFFFF);
    a.cpu.regB(2) = 0x00100000u;
    // The pitch in bits: 4096 is 256 sixteen-bit pixels, wider than the 200 filled per row.
    a.cpu.regB(3) = 4096;
    a.cpu.regB(7) = (20u << 16) | 200u;
    a.cpu.regB(9) = 0x1357;
    EXPECT_EQ(a.cpu.runCycles(1000), 1000);
    // ST_P marks a block operation stopped midway, so the save falls inside the fill.
    ASSERT_NE(a.cpu.m_st & tms340x0_device::ST_P, 0u);
    const CoreSaved saved = saveCore(a.cpu);

    Rig b;
    b.words = a.words;
    b.cpu.reset();
    ASSERT_EQ(loadCore(SnapshotArchive::Load, b.cpu, saved), "");
    b.cpu.selectPixelOps();
    b.words[(0x00100000u >> 4) + 5] = 0; // no pass after the first draws again
    a.words[(0x00100000u >> 4) + 5] = 0;
    for (Rig* r : {&a, &b}) {
        // 8006 - 1000 = 7006 cycles remain, and the fill has to end exactly with them.
        EXPECT_EQ(r->cpu.runCycles(7006), 7006);
        EXPECT_EQ(r->cpu.m_st & tms340x0_device::ST_P, 0u);
        EXPECT_EQ(r->cpu.m_pc, kOrigin + 16);
        EXPECT_EQ(r->cpu.regB(2), 0x00100000u + 20 * 4096);
        // The cleared pixel staying 0 shows nothing was drawn twice, while the last pixel of row
        // 19 shows the fill was complete.
        EXPECT_EQ(r->word(0x00100000u + 5 * 16), 0);
        EXPECT_EQ(r->word(0x00100000u + 19 * 4096 + 199 * 16), 0x1357);
    }
}
