// The debug targets of the HD6303 machines: the default spACE driver, MACH2000A and both MACH2000E
// processors: kinds, register tables, memory views, stack windows and the sub board's gate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/registers.h"
#include "drivers/mach2000.h"
#include "drivers/tspace20.h"

namespace {

// Builds a driver on the stack, attaches it to the debugger's global slots and compares what the
// debugger reports with the driver's own fields, in both directions. The closing reset comes
// before the driver goes out of scope, because the slots outlive the test and the driver does not.
TEST(Hd6303Targets, SpaceRowRegistersAndViews)
{
    TSPACE20 d("game.", ".", nullptr);
    d.board.memory[0xFFF0] = 0x01; // NOP
    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 14);
    EXPECT_FALSE(debugger::cpuInfo(1, &info)); // no reel-controller processor
    ASSERT_EQ(debugger::registerCount(0), 7);
    const debugger::RegisterInfo* table = debugger::registerTable(0);
    EXPECT_TRUE(table[0].writable);
    EXPECT_FALSE(table[6].writable); // the flags
    // 0xD5 is 1101 0101 in binary; keeping the low six bits leaves 01 0101, which is 0x15.
    d.board.regs.cc = 0xD5;
    EXPECT_EQ(debugger::getRegister(0, 6), 0x15u); // six bits
    // Register 5 is the stack pointer, so this write also moves the stack window checked below: it
    // starts at 0x1F00 and ends 0x80 bytes later, at 0x1F80.
    debugger::setRegister(0, 5, 0x1F00);
    EXPECT_EQ(d.board.regs.s, 0x1F00u);
    uint32_t from = 0, to = 0;
    ASSERT_TRUE(debugger::stackRange(0, &from, &to));
    EXPECT_EQ(from, 0x1F00u);
    EXPECT_EQ(to, 0x1F80u);
    struct Space {
        int space;
        uint64_t size;
    };
    // A size of 0 for space 3 means this target has no such space.
    for (const Space& s : {Space{0, 0x10000}, Space{1, 0x10000}, Space{2, 8192}, Space{3, 0}})
        EXPECT_EQ(debugger::memorySize(0, s.space), s.size) << s.space;
    EXPECT_EQ(debugger::readMemory(0, 0xFFF0), 0x01);
    EXPECT_EQ(debugger::readMemory(0, 0x10000), -1);
    debugger::writeMemory(0, 0x0100, 0x5A);
    EXPECT_EQ(d.board.memory[0x100], 0x5A);
    char line[96];
    EXPECT_EQ(debugger::disassemble(0, 0xFFF0, line, sizeof line), 1);
    // The trace line: A and B in small hex digits, as the register line shows them.
    const debugger::Slot* slot = debugger::slot(0);
    ASSERT_NE(slot, nullptr);
    // The 0x0C is here to show the zero padding: it must print as 0c, not c.
    const uint32_t v[5] = {0xAB, 0x0C, 0xBEEF, 0x1FF0, 0x15};
    std::string text;
    slot->target.formatTrace(v, text);
    EXPECT_EQ(text, "   ab 0c BEEF 1FF0 15");
    debugger::reset();
}

// Runs the same checks on two machines that differ in their kind, in the size of space 2 and in
// whether slot 1 is filled.
TEST(Hd6303Targets, MachRowsRegistersAndViews)
{
    struct Case {
        const char* system;
        int kind;
        uint64_t space2;
    };
    for (const Case& c : {Case{"MACH2000A", 22, 8192}, Case{"MACH2000E", 17, 2048}}) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<TMach2000> d = makeMach2000(c.system, "", "", nullptr);
        // The two-byte image lands at the top of the address space: 0x10000 - 2 = 0xFFFE.
        ASSERT_TRUE(d->loadRomImages({{0x86, 0x42}})); // LDAA #$42 at 0xFFFE
        ASSERT_TRUE(debugger::attachDriver(d.get()));
        debugger::CpuInfo info;
        ASSERT_TRUE(debugger::cpuInfo(0, &info));
        EXPECT_EQ(info.kind, c.kind);
        ASSERT_EQ(debugger::registerCount(0), 7);
        // The flags at index 6 are writable here too, unlike in the spACE table.
        for (int i = 0; i < 7; ++i)
            EXPECT_TRUE(debugger::registerTable(0)[i].writable);
        debugger::setRegister(0, 4, 0xC0DE);
        EXPECT_EQ(d->main->regs.x, 0xC0DEu);
        EXPECT_EQ(debugger::memorySize(0, 2), c.space2);
        EXPECT_EQ(debugger::memorySize(0, 4), 0u);
        EXPECT_EQ(debugger::readMemory(0, 0xFFFE), 0x86);
        // Work RAM is seen from 0x4000, so 0x4001 is ram[1].
        debugger::writeMemory(0, 0x4001, 0x77);
        EXPECT_EQ(d->ram[1], 0x77);
        char line[96];
        EXPECT_EQ(debugger::disassemble(0, 0xFFFE, line, sizeof line), 2);
        EXPECT_EQ(d->main->unmappedReads, 0u); // the debugger's look counts nothing
        EXPECT_EQ(debugger::cpuInfo(1, &info), std::string(c.system) == "MACH2000E");
        debugger::reset();
    }
}

TEST(Hd6303Targets, SubBoardViewAndGate)
{
    TMACH2000E20 d("", "", nullptr, {});
    // Five bytes end at 0xFFFF, so the code starts at 0xFFFB. The last two bytes are the reset
    // vector, 0xFFFB, and the branch at 0xFFFC goes from 0xFFFE back by 3 to the NOP.
    ASSERT_TRUE(d.loadRomImages({std::vector<uint8_t>{0x01, 0x20, 0xFD, 0xFF, 0xFB}})); // NOP; BRA back
    ASSERT_TRUE(d.loadSubRomImages({std::vector<uint8_t>{0x01, 0x01, 0x20, 0xFC, 0xFF, 0xFA}}));
    // The reset must follow both image loads, since the program counters come from the vectors
    // inside them.
    d.hard_reset();
    ASSERT_TRUE(debugger::attachDriver(&d));
    debugger::CpuInfo info;
    ASSERT_TRUE(debugger::cpuInfo(1, &info));
    EXPECT_EQ(info.kind, 21);
    EXPECT_EQ(d.gate, debugger::gate());
    ASSERT_EQ(debugger::registerCount(1), 7);
    d.ram[0x02] = 0x12;
    d.ram[0x100] = 0x34;
    d.sub.subRam[0x90] = 0x56;
    d.sub.image[0x9000] = 0x78;
    struct Case {
        uint32_t address;
        int value;
    };
    // 0x4100 is offset 0x100 of the shared RAM, and 0x4800 is the first address past its 2048
    // bytes.
    const Case cases[] = {{0x02, 0x12},   {0x4100, 0x34}, {0x90, 0x56},
                          {0x9000, 0x78}, {0x1000, -1},   {0x4800, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(debugger::readMemory(1, c.address), c.value) << c.address;
    EXPECT_EQ(debugger::memorySize(1, 2), 2048u);
    debugger::writeMemory(1, 0x4101, 0x9A);
    EXPECT_EQ(d.ram[0x101], 0x9A);
    debugger::writeMemory(1, 0x91, 0xBC);
    EXPECT_EQ(d.sub.subRam[0x91], 0xBC);
    d.sub.onChip[0x14] = 0;
    EXPECT_EQ(debugger::readMemory(1, 0x90), -1); // its RAM switched off
    d.sub.onChip[0x14] = 0x40;

    // Stepping the sub board alone: the main one waits at its gate, the sub moves one instruction.
    debugger::setEnabled(0, true);
    debugger::setEnabled(1, true);
    debugger::setRunMode(0, debugger::kStopped);
    debugger::setRunMode(1, debugger::kStopped);
    const uint32_t mainPc = d.board.regs.pc;
    const uint32_t subPc = d.sub.regs.pc;
    EXPECT_EQ(subPc, 0xFFFAu);
    // With both processors stopped, repeated steps must leave both program counters alone.
    for (int i = 0; i < 4; ++i)
        d.step();
    EXPECT_EQ(d.board.regs.pc, mainPc);
    EXPECT_EQ(d.sub.regs.pc, subPc);
    debugger::setRunMode(1, debugger::kSingleStep);
    // Four calls still run a single instruction, the one-byte NOP, hence subPc + 1.
    for (int i = 0; i < 4; ++i)
        d.step();
    EXPECT_EQ(d.board.regs.pc, mainPc);
    EXPECT_EQ(d.sub.regs.pc, subPc + 1);
    // The sub processor now stands at 0xFFFB, so finding 0xFFFA again proves the reset went back
    // to its vector.
    debugger::resetCpu(1);
    EXPECT_EQ(d.sub.regs.pc, 0xFFFAu);
    debugger::reset();
}

} // namespace
