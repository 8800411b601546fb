// Core object, opcode table, reset, exceptions, interrupts and the system-control instructions.
#include "base/testsupport/sweep.h"
#include "cpu/m68000_ops.h"
#include "cpu/tests/m68000_cases.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

using namespace m68ktest;

namespace {
// The codes for the 68000, 68010, 68020 and CPU32, as resetCpuMode and setCpuType take them.
constexpr uint32_t kModels[] = {1, 2, 4, 8};
} // namespace

// Reset reads two longs as supervisor data, the stack pointer and then the PC, and sets supervisor
// mode with mask 7. The other registers and the pending int_cycles pass through unchanged.
// Starting in user mode shows that S is really restored.
TEST(M68000Core, ResetLoadsStackAndPcAndKeepsRegisters)
{
    auto b = makeBoard();
    b->d(3) = 0x33;
    b->a(6) = 0x66;
    b->m68k_cpu.int_cycles = 7;
    b->setSr(0x0000);
    b->log.clear();
    b->reset();
    EXPECT_EQ(b->a(7), kStack);
    EXPECT_EQ(b->pc(), kCode);
    EXPECT_EQ(b->d(3), 0x33u);
    EXPECT_EQ(b->a(6), 0x66u);
    EXPECT_EQ(b->m68k_cpu.int_cycles, 7u);
    EXPECT_EQ(b->m68k_cpu.int_mask, 7u);
    EXPECT_EQ(b->m68k_cpu.s_flag, 1u);
    EXPECT_EQ(b->m68k_cpu.fc, 5u);
    const std::vector<BusAccess> want = {{'R', 0, 4, kStack, 5}, {'R', 4, 4, kCode, 5}};
    EXPECT_EQ(b->log, want);
}

TEST(M68000Core, ExecuteBeforeResetTakesIllegalOnZeroedState)
{
    TestBoard b;
    b.put32(4 * 4, 0x2000); // vector 4
    b.put16(0, 0x4E71);
    // Nothing is built before the first reset: every opcode is illegal, the registers are zero.
    EXPECT_EQ(b.execute(), 34u);
    EXPECT_EQ(b.pc(), 0x2000u);
    // The six-byte 68000 frame is pushed below address 0, so A7 wraps round to 0xFFFFFFFA.
    EXPECT_EQ(b.a(7), 0xFFFFFFFAu);
}

// The unknown codes tried here select the 68000. setCpuType holds only until the next reset, which
// takes the model from resetCpuMode again, here 4 from makeBoard.
TEST(M68000Core, SetCpuTypeAcceptsOnlyModelCodes)
{
    auto b = makeBoard(4);
    for (uint32_t bad : {0u, 3u, 16u, 0xFFFFFFFFu}) {
        b->setCpuType(bad);
        EXPECT_EQ(b->m68k_cpu.mode, 1u);
    }
    b->setCpuType(2);
    EXPECT_EQ(b->m68k_cpu.mode, 2u);
    b->reset();
    EXPECT_EQ(b->m68k_cpu.mode, 4u);
    b->resetCpuMode = 5;
    b->reset();
    EXPECT_EQ(b->m68k_cpu.mode, 1u);
}

// Writing 0xFFFF leaves exactly the implemented bits, so each expected value is the model's mask.
// A nonzero override replaces that mask, as 0xE71F does by dropping M. Where M survives, A7 comes
// from sp[3]; otherwise it keeps its supervisor value.
TEST(M68000Core, SetSrKeepsTheModelsBits)
{
    struct SrCase {
        const char* name;
        uint32_t model, override, value, sr;
    };
    const SrCase cases[] = {
        {"68000", 1, 0, 0xFFFF, 0xA71F},
        {"68010", 2, 0, 0xFFFF, 0xA71F},
        {"68020", 4, 0, 0xFFFF, 0xF71F},
        {"CPU32", 8, 0, 0xFFFF, 0xF71F},
        {"CPU32 override", 8, 0xE71F, 0xFFFF, 0xE71F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = makeBoard(c.model);
        b->sr_implemented_override = c.override;
        b->a(7) = 0x1111;
        b->m68k_cpu.sp[3] = 0x3333;
        b->setSr(c.value);
        EXPECT_EQ(b->srImage(), c.sr);
        EXPECT_EQ(b->a(7), (c.sr & 0x1000) ? 0x3333u : 0x1111u);
    }
}

// A7 is live in ar[7] and goes back to its slot when the active stack changes: sp[0] is the user
// stack, sp[1] the interrupt stack and sp[3] the master stack. Here 0x200 is saved to sp[1] on
// entering master mode and 0x300 to sp[3] on leaving for user mode, while sp[2] stays untouched.
TEST(M68000Core, StackPointerSlots)
{
    auto b = makeBoard(4);
    b->m68k_cpu.sp[0] = 0x100;
    b->m68k_cpu.sp[1] = 0x200;
    b->m68k_cpu.sp[2] = 0xDEAD;
    b->a(7) = 0x200;
    b->setSr(0x3000); // supervisor, master
    b->a(7) = 0x300;
    b->setSr(0x0000); // user
    EXPECT_EQ(b->m68k_cpu.sp[3], 0x300u);
    EXPECT_EQ(b->a(7), 0x100u);
    b->setSr(0x2000);
    EXPECT_EQ(b->a(7), 0x200u);
    EXPECT_EQ(b->m68k_cpu.sp[0], 0x100u);
    EXPECT_EQ(b->m68k_cpu.sp[2], 0xDEADu);
}

TEST(M68000Core, CcrImage)
{
    auto b = makeBoard();
    b->setCcr(0x1F);
    EXPECT_EQ(b->srImage() & 0x1F, 0x1Fu);
    // The Z flag is kept inverted, so zero means Z is set.
    EXPECT_EQ(b->m68k_cpu.not_z_flag, 0u);
    b->setCcr(0xE0);
    EXPECT_EQ(b->srImage() & 0xFF, 0u);
}

TEST(M68000Core, FetchAccessors)
{
    auto b = makeBoard();
    b->code({0x1234, 0x5678, 0x9ABC});
    b->setPc(0x1000);
    // An immediate byte is the low half of its word, so it is read from the odd address 0x1001
    // while the PC moves on by 2. Program and data accesses carry function codes 6 and 5 in
    // supervisor mode, 2 and 1 in user mode.
    EXPECT_EQ(b->fetchImmediate8(), 0x34u);
    EXPECT_EQ(b->pc(), 0x1002u);
    EXPECT_EQ(b->fetchImmediate32(), 0x56789ABCu);
    EXPECT_EQ(b->pc(), 0x1006u);
    const std::vector<BusAccess> want = {{'P', 0x1001, 1, 0x34, 6}, {'P', 0x1002, 4, 0x56789ABC, 6}};
    EXPECT_EQ(b->log, want);
    b->setSr(0);
    b->log.clear();
    b->setPc(0x1000);
    b->fetchImmediate16();
    b->read8(0x20);
    b->write16(0x20, 1);
    const std::vector<BusAccess> user = {
        {'P', 0x1000, 2, 0x1234, 2}, {'R', 0x20, 1, 0, 1}, {'W', 0x20, 2, 1, 1}};
    EXPECT_EQ(b->log, user);
}

TEST(M68000Core, DefaultHandlersAndVectors)
{
    struct Ex {
        uint16_t op;
        uint32_t vector;
    };
    const Ex cases[] = {{0x4AFC, 4}, {0x4AFB, 4}, {0xA123, 10}, {0xF100, 11}};
    for (uint32_t model : kModels) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "model " << model << " op " << std::hex << c.op);
            auto b = makeBoard(model);
            b->code({c.op});
            EXPECT_EQ(b->execute(), 34u);
            EXPECT_EQ(b->pc(), kHandlers + c.vector * 16);
            // The 68000 stacks SR and PC, six bytes. Later models put a format and vector word
            // above them, so for vector 4 the word at kStack - 2 holds 16. The PC lies two bytes
            // into both frames.
            const uint32_t frame = model == 1 ? 6 : 8;
            EXPECT_EQ(b->a(7), kStack - frame);
            EXPECT_EQ(b->get32(kStack - frame + 2), kCode); // the faulting instruction
            EXPECT_EQ(b->m68k_cpu.ppc, b->pc());
            if (model != 1)
                EXPECT_EQ(b->get16(kStack - 2), c.vector * 4);
        }
    }
}

TEST(M68000Core, ExceptionFrameBusOrder)
{
    auto b = makeBoard(2);
    b->code({0x4AFC});
    b->setSr(0x2015);
    b->execute();
    // The frame is written from the top down: vector word, PC, then SR as it was before the
    // exception. The handler address is read only after the frame is complete.
    const std::vector<BusAccess> want = {
        {'O', kCode, 2, 0x4AFC, 5},      {'W', kStack - 2, 2, 16, 5},         {'W', kStack - 6, 4, kCode, 5},
        {'W', kStack - 8, 2, 0x2015, 5}, {'R', 16, 4, kHandlers + 4 * 16, 5},
    };
    EXPECT_EQ(b->log, want);
}

TEST(M68000Core, ExceptionFromUserModeUsesSupervisorStacks)
{
    // User mode with M set (SR 0x1000 on a 68020): the frame goes to the master stack.
    auto b = makeBoard(4);
    b->m68k_cpu.sp[3] = 0x7000;
    b->m68k_cpu.sp[1] = 0x6000;
    b->m68k_cpu.sp[0] = 0x5000;
    // With S clear A7 is the user stack, but the exception sets S and M then selects sp[3]. sp[1]
    // holds another address, so a frame on the wrong stack would show.
    b->setSr(0x1000);
    EXPECT_EQ(b->a(7), 0x5000u);
    b->code({0x4AFC});
    b->execute();
    EXPECT_EQ(b->m68k_cpu.sp[0], 0x5000u);
    EXPECT_EQ(b->a(7), 0x7000u - 8);
    EXPECT_EQ(b->m68k_cpu.m_flag, 2u);
    EXPECT_EQ(b->get16(0x7000 - 8), 0x1000u);

    // In supervisor mode the frame goes to the active stack.
    auto s = makeBoard(4);
    s->code({0x4AFC});
    s->execute();
    EXPECT_EQ(s->a(7), kStack - 8);
}

// TRAP returns 0 and leaves its 34 cycles in int_cycles, so the next execute() returns them plus 4
// for the NOP placed at the handler. The vector is 32 + 15 = 47, and the stacked PC is the next
// instruction.
TEST(M68000Core, TrapCyclesArriveWithTheNextExecute)
{
    auto b = makeBoard();
    b->code({0x4E4F}); // TRAP #15
    b->put16(kHandlers + 47 * 16, 0x4E71);
    EXPECT_EQ(b->execute(), 0u);
    EXPECT_EQ(b->pc(), kHandlers + 47 * 16);
    EXPECT_EQ(b->get32(kStack - 4), kCode + 2);
    EXPECT_EQ(b->execute(), 34u + 4u);
}

// While stopped, execute() returns 12 without moving the PC or collecting int_cycles. The
// interrupt ends the stop, stacks the address after STOP's operand and adds 44 cycles, so the next
// call returns 9 + 44 + 4 = 57.
TEST(M68000Core, StopIdlesUntilAnInterrupt)
{
    auto b = makeBoard();
    b->code({0x4E72, 0x2000, 0x4E71});
    EXPECT_EQ(b->execute(), 4u);
    const uint32_t pc = b->pc();
    b->m68k_cpu.int_cycles = 9; // stays pending while stopped
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b->execute(), 12u);
        EXPECT_EQ(b->m68k_cpu.int_cycles, 9u);
        EXPECT_EQ(b->pc(), pc);
        EXPECT_EQ(b->m68k_cpu.ppc, pc);
    }
    b->put16(kHandlers + 25 * 16, 0x4E71);
    EXPECT_FALSE(b->raiseInterrupt(1, 25));
    EXPECT_EQ(b->m68k_cpu.stopped, 0u);
    EXPECT_EQ(b->get32(kStack - 4), kCode + 4);
    EXPECT_EQ(b->execute(), 9u + 44u + 4u);

    auto b2 = makeBoard(2);
    b2->code({0x4E72, 0x2000});
    EXPECT_EQ(b2->execute(), 0u);
    auto user = makeBoard();
    user->code({0x4E72, 0x2000});
    user->setSr(0);
    EXPECT_EQ(user->execute(), 34u);
    EXPECT_EQ(user->pc(), kHandlers + 8 * 16);
    EXPECT_EQ(user->m68k_cpu.stopped, 0u);
}

// raiseInterrupt returns true when the request is refused and false when it is taken. A level must
// be above the mask: level 3 fails at mask 3 and passes at 2, after which the mask is 3 and the
// frame holds the old SR. Level 0 fails even at mask 0.
TEST(M68000Core, InterruptLevels)
{
    auto b = makeBoard();
    b->setSr(0x2300);
    EXPECT_TRUE(b->raiseInterrupt(3, 27));
    EXPECT_EQ(b->pc(), kCode);
    b->setSr(0x2200);
    EXPECT_FALSE(b->raiseInterrupt(3, 27));
    EXPECT_EQ(b->m68k_cpu.int_mask, 3u);
    EXPECT_EQ(b->get16(kStack - 6), 0x2200u);
    EXPECT_EQ(b->get32(kStack - 4), kCode);
    EXPECT_EQ(b->pc(), kHandlers + 27 * 16);

    b->setSr(0x2000);
    EXPECT_TRUE(b->raiseInterrupt(0, 24));
}

// Level 7 gets through even at mask 7, so nmiInService blocks a second one until RTE ends the
// first. RTE clears the latch only when it runs at mask 7; lowering the mask to 6 inside the
// handler leaves it set.
TEST(M68000Core, LevelSevenLatch)
{
    auto b = makeBoard();
    b->put16(kHandlers + 31 * 16, 0x4E73); // RTE
    EXPECT_FALSE(b->raiseInterrupt(7, 31));
    EXPECT_TRUE(b->raiseInterrupt(7, 31));
    b->execute(); // RTE at mask 7 clears the latch
    EXPECT_EQ(b->nmiInService, 0u);
    EXPECT_FALSE(b->raiseInterrupt(7, 31));

    // RTE at a lower mask leaves it set.
    auto b2 = makeBoard();
    b2->put16(kHandlers + 31 * 16, 0x4E73);
    b2->put16(kHandlers + 31 * 16 + 2, 0x4E73);
    EXPECT_FALSE(b2->raiseInterrupt(7, 31));
    b2->setSr(0x2600);
    b2->execute();
    EXPECT_EQ(b2->nmiInService, 1u);
}

TEST(M68000Core, InterruptArgumentsOutOfRange)
{
    // A level above 7 is level 7 (and leaves a valid mask); a vector above 255 keeps its low byte.
    auto b = makeBoard();
    EXPECT_FALSE(b->raiseInterrupt(9, 0x119));
    EXPECT_EQ(b->m68k_cpu.int_mask, 7u);
    EXPECT_EQ(b->nmiInService, 1u);
    EXPECT_EQ(b->pc(), kHandlers + 0x19 * 16);
    // 100 also counts as level 7, and the latch from the first call refuses it.
    EXPECT_TRUE(b->raiseInterrupt(100, 25));
}

// The autovectors tried here cost 44 cycles on each model, while vector 64 costs 44 on the 68000
// but 4 on the 68010 and 68020. The extra 4 are the NOP at the handler.
TEST(M68000Core, InterruptCyclesByModel)
{
    struct IrqCase {
        uint32_t model, vector, cycles;
    };
    const IrqCase cases[] = {{1, 64, 44}, {2, 64, 4}, {4, 64, 4}, {1, 25, 44}, {2, 31, 44}, {8, 28, 44}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << "/" << c.vector);
        auto b = makeBoard(c.model);
        b->setSr(0x2000);
        b->put16(kHandlers + c.vector * 16, 0x4E71);
        EXPECT_FALSE(b->raiseInterrupt(1, c.vector));
        EXPECT_EQ(b->execute(), c.cycles + 4);
    }
}

TEST(M68000Core, PpcFollowsPc)
{
    auto b = makeBoard();
    b->code({0x6000, 0x0010}); // BRA.W
    b->execute();
    EXPECT_EQ(b->m68k_cpu.ppc, b->pc());
    EXPECT_EQ(b->pc(), kCode + 2 + 0x10);
}

TEST(M68000Core, ResetDoesNotRebuildTheTable)
{
    auto b = makeBoard();
    // Finding this entry still in force after the second reset shows that only the first one fills
    // the table.
    b->opcode_table[0x4E71] = &m68kIllegal;
    b->reset();
    b->code({0x4E71});
    EXPECT_EQ(b->execute(), 34u);
}

TEST(M68000Table, PrecedenceByMaskBits)
{
    auto h1 = +[](mc68000& c) { c.num_clks += 1; };
    auto h2 = +[](mc68000& c) { c.num_clks += 2; };
    auto h3 = +[](mc68000& c) { c.num_clks += 3; };
    auto h4 = +[](mc68000& c) { c.num_clks += 4; };
    // Rows go in out of order because the number of mask bits decides, not the position. 0x1238
    // matches both 13-bit rows; 0x1438 matches only the 0xF1FF one of the two, since 0x1438 &
    // 0xF1FF = 0x1038.
    m68k::Rows rows;
    m68k::addRow(rows, h4, 0xFFFF, 0x1234);
    m68k::addRow(rows, h2, 0xF1FF, 0x1038);
    m68k::addRow(rows, h3, 0xFFF8, 0x1238);
    m68k::addRow(rows, h1, 0xF000, 0x1000);
    auto table = std::make_unique<m68k_opcode_table>();
    buildOpcodeTable(rows, &m68kIllegal, *table);
    EXPECT_EQ((*table)[0x1234], h4);
    EXPECT_EQ((*table)[0x1238], h3); // 0xFFF8 beats 0xF1FF among 13-bit rows
    EXPECT_EQ((*table)[0x1438], h2);
    EXPECT_EQ((*table)[0x1FFF], h1);
    EXPECT_EQ((*table)[0x2000], &m68kIllegal);
    // The caller's list is left in its order.
    EXPECT_EQ(rows[0].handler, h4);
}

TEST(M68000Table, Census)
{
    // Rows per instruction group and the opcodes each group reaches on its own.
    struct Group {
        const char* name;
        void (*add)(m68k::Rows&);
        size_t rows;
        int opcodes; // -1: not checked
    };
    const Group groups[] = {
        {"default", m68k::addDefaultRows, 3, -1},
        {"branches", m68k::addBranchRows, 261, -1},
        {"system", m68k::addSystemRows, 68, -1},
        {"add and subtract", m68k::addAddSubRows, 294, 10492},
        {"compare", m68k::addCompareRows, 99, -1},
        {"negate clear test", m68k::addNegClrTstRows, 125, -1},
        {"logical", m68k::addLogicRows, 252, 6366},
        {"register moves", m68k::addRegisterMoveRows, 11, -1},
        {"move", m68k::addMoveRows, 387, -1},
        {"movem", m68k::addMovemRows, 28, -1},
        {"shifts", m68k::addShiftRows, 104, -1},
        {"single bits", m68k::addBitRows, 85, 1826},
        {"multiply divide", m68k::addMulDivRows, 66, -1},
        {"decimal", m68k::addBcdRows, 30, -1},
        {"bounds", m68k::addBoundsRows, 43, -1},
        {"control", m68k::addControlRows, 25, -1},
        {"bit fields", m68k::addBitFieldRows, 56, -1},
        {"compare and swap", m68k::addCasRows, 25, -1},
    };
    std::map<uint32_t, int> masks;
    size_t total = 0;
    for (const auto& g : groups) {
        SCOPED_TRACE(g.name);
        m68k::Rows rows;
        g.add(rows);
        EXPECT_EQ(rows.size(), g.rows);
        total += rows.size();
        for (const auto& r : rows) {
            // An opcode is compared after masking, so a match bit outside the mask could never be
            // met.
            EXPECT_EQ(r.match & ~r.mask, 0u);
            ++masks[r.mask];
        }
        if (g.opcodes >= 0) {
            // A table built from one group alone counts the opcodes it covers, before rows of
            // other groups with more mask bits can take any.
            auto table = std::make_unique<m68k_opcode_table>();
            buildOpcodeTable(rows, &m68kIllegal, *table);
            int reached = 0;
            for (auto h : *table)
                reached += h != &m68kIllegal;
            EXPECT_EQ(reached, g.opcodes);
        }
    }
    EXPECT_EQ(m68k_handler_list().size(), total);
    // Only the masks whose free bits the table builder's runs are known for.
    for (const auto& [mask, count] : masks) {
        static const std::set<uint32_t> known = {0xF000, 0xF100, 0xF180, 0xF1C0, 0xFF00,
                                                 0xF1F8, 0xFFF0, 0xF1FF, 0xFFF8, 0xFFFF};
        EXPECT_TRUE(known.count(mask)) << std::hex << mask << " used " << std::dec << count << " times";
    }
    // No two rows share mask and match.
    std::map<std::pair<uint32_t, uint32_t>, int> seen;
    for (const auto& r : m68k_handler_list())
        EXPECT_EQ(++seen[std::make_pair(r.mask, r.match)], 1) << std::hex << r.mask << "/" << r.match;
    const auto& t = m68kSharedOpcodeTable();
    int lineA = 0;
    for (uint32_t op = 0xA000; op <= 0xAFFF; ++op)
        lineA += t[op] == t[0xA000];
    EXPECT_EQ(lineA, 4096);
    int lineF = 0, coprocessor = 0;
    for (uint32_t op = 0xF000; op <= 0xFFFF; ++op) {
        lineF += t[op] == t[0xF100];
        coprocessor += t[op] == t[0xF000];
    }
    EXPECT_EQ(lineF, 2048);
    EXPECT_EQ(coprocessor, 2048);
}

// Every opcode on every model, followed by words that send the indexed modes through memory
// indirection: nothing may read or write outside the board or trip the sanitizers.
TEST(M68000Table, EveryOpcodeRunsOnEveryModel)
{
    // One board serves all runs and start() is called once, so registers, SR, PC and stopped are
    // set again before each opcode. Memory is not restored, so stores by earlier opcodes stay.
    auto b = std::make_unique<TestBoard>();
    b->logging = false;
    b->start(1);
    const uint16_t tails[][4] = {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {0x0137, 0x8000, 0x0000, 0x7FFF}};
    for (uint32_t model : kModels) {
        for (const auto& tail : tails) {
            for (uint32_t op = 0; op < 0x10000; op += testsupport::kSweepStride) {
                b->setCpuType(model);
                b->m68k_cpu.stopped = 0;
                b->setSr(0x2700);
                b->setPc(kCode);
                b->a(7) = kStack;
                for (int i = 0; i < 8; ++i) {
                    b->d(i) = 0x80000000u >> i;
                    // Addresses just below the top of the 32-bit range make displacements and
                    // increments wrap round.
                    b->a(i) = i == 7 ? kStack : 0xFFFFFFF0u + i;
                }
                b->code({static_cast<uint16_t>(op), tail[0], tail[1], tail[2], tail[3]});
                const uint32_t cycles = b->execute();
                ASSERT_LT(cycles, 400u) << std::hex << op;
            }
        }
    }
}

TEST(M68000Core, PcWatchList)
{
    struct WatchCase {
        const char* text;
        std::vector<uint32_t> want;
    };
    // Fields are hexadecimal. A field ends at the first character that is not a hex digit, so 0x40
    // gives 0 and 12zz gives 0x12. An empty field gives 0, but empty text gives no entries. The
    // last row has 17 fields and the output stops at 16, the size of out.
    const WatchCase cases[] = {
        {"", {}},
        {"1000,2aB0", {0x1000, 0x2AB0}},
        {"10,,20", {0x10, 0, 0x20}},
        {"0x40", {0}},
        {"12zz,34", {0x12, 0x34}},
        {"1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,10,11", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t out[16] = {};
        const int n = m68k::parsePcWatch(c.text, out);
        EXPECT_EQ(std::vector<uint32_t>(out, out + n), c.want);
    }
}

TEST(M68000Table, CoresResetOnSeveralThreadsShareOneTable)
{
    std::vector<std::unique_ptr<TestBoard>> boards;
    for (int i = 0; i < 4; ++i) {
        boards.push_back(std::make_unique<TestBoard>());
        boards.back()->logging = false;
    }
    // Each thread keeps a reference to an element of boards, so the vector is filled before the
    // first thread starts and not resized later.
    std::vector<std::thread> threads;
    for (auto& b : boards)
        threads.emplace_back([&b] {
            b->start(4);
            b->code({0x7005, 0x51C8, 0xFFFE}); // MOVEQ #5,D0; DBF D0,*
            // MOVEQ takes one call and DBF six, counting 5 down to 0xFFFF in the low word. The
            // eighth call runs the zero words that follow, ORI.B #0,D0, which leaves D0 alone.
            for (int i = 0; i < 8; ++i)
                b->execute();
        });
    for (auto& t : threads)
        t.join();
    for (auto& b : boards) {
        EXPECT_EQ(b->opcode_table, m68kSharedOpcodeTable());
        EXPECT_EQ(b->d(0), 0xFFFFu);
    }
}
