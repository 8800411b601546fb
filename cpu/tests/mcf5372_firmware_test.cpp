// A firmware of our own in the shape of a fruit-machine main loop (a PIT tick interrupt, the PIT wait
// loop the MPU6 board finds, UART traffic, a STOP and an SSI fed from its interrupt) ends in the same
// state whichever of the time savers run.
#include "cpu/tests/mcf5372_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>

using cf5372test::Board5372;
using cf5372test::kCode5372;

namespace {

enum class Runner5372 { Execute, Blocks, LazyOnly };

struct FirmwareRun {
    std::vector<uint32_t> regs;
    std::vector<std::pair<uint32_t, uint64_t>> taken; // vector, bus tick
    std::vector<uint8_t> sram;
    std::vector<std::pair<uint32_t, uint64_t>> interrupts; // handler, bus tick
    std::vector<std::pair<uint8_t, uint64_t>> uartBytes;
    std::vector<std::tuple<int16_t, int16_t, bool, uint64_t>> frames;
    uint64_t coreClock = 0, busClock = 0;
    uint64_t skips = 0;
    uint32_t forbidden = 0; // trace entries that must not be there
    std::string diagnostics;
};

// Plain execute runs to the firmware's end; the batch runners run as many bus ticks as `busTarget`.
FirmwareRun runFirmware5372(bool fastWait, bool idleSkip, bool check, Runner5372 runner = Runner5372::Execute,
                            uint64_t busTarget = 0, std::array<uint64_t, 3>* keep = nullptr)
{
    Board5372 b;
    std::ifstream in(std::string(M68K_TEST_PROGRAMS) + "/mcf5372_firmware.bin", std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GT(image.size(), 0x400u);
    uint32_t head = 0, done = 0;
    for (size_t i = 0; i < image.size(); ++i)
        b.put8(static_cast<uint32_t>(i), static_cast<uint8_t>(image[i]));
    for (uint32_t a = 0x400; a + 1 < image.size(); a += 2) {
        if (b.get16(a) == 0x6ED8)
            head = a - 38;
        if (b.get16(a) == 0x60FE && !done)
            done = a;
    }
    EXPECT_NE(head, 0u);
    b.reset();
    b.fastWait.head = head;
    b.fastWait.pitAddr = 0xFC084004;
    b.noFastWait = !fastWait;
    b.noIdleSkip = !idleSkip;
    b.fastWaitCheck = check;
    FirmwareRun r;
    b.uartByteSink = [&](int, uint8_t v) { r.uartBytes.emplace_back(v, b.busClock); };
    b.ssiFrameSink = [&](int16_t l, int16_t rr, bool f, uint64_t t) { r.frames.emplace_back(l, rr, f, t); };
    const uint32_t pitIsr = b.get32(0x2AC), ssiIsr = b.get32(0x2C4);
    testing::internal::CaptureStderr();
    if (runner == Runner5372::Execute) {
        for (int i = 0; i < 5000000 && b.pc() != done; ++i) {
            b.execute();
            if (b.pc() == pitIsr || b.pc() == ssiIsr)
                r.interrupts.emplace_back(b.pc(), b.busClock);
        }
    } else {
        b.hostPages = true;
        b.noBlocks = runner == Runner5372::LazyOnly;
        for (int i = 0; i < 100000 && b.busClock < busTarget; ++i)
            b.runBatchTicks(static_cast<uint32_t>(std::min<uint64_t>(busTarget - b.busClock, 20000)));
        // An instruction of too few cycles to finish a bus tick may still be left before the end.
        for (int i = 0; i < 4 && b.pc() != done; ++i)
            b.execute();
    }
    r.diagnostics = testing::internal::GetCapturedStderr();
    r.taken = b.taken;
    // What must never be recorded: STOP, MOVE to SR, RTE and the wait loop's first two instructions.
    for (uint32_t i = 0; b.traces && i < mcf5372::kTraceSlots; ++i) {
        const auto& t = b.traces[i];
        for (uint32_t k = 0; t.start != 1 && k < t.entries; ++k) {
            const auto& en = t.entry[k];
            if (en.opcode == 0x4E72 || en.opcode == 0x4E73 || (en.opcode & 0xFFC0) == 0x46C0 ||
                en.address == head || en.address == head + 6)
                ++r.forbidden;
        }
    }
    if (keep)
        *keep = {b.made, b.runs, b.ops};
    EXPECT_EQ(b.pc(), done);
    for (int i = 0; i < 8; ++i) {
        r.regs.push_back(b.d(i));
        r.regs.push_back(b.a(i));
    }
    r.regs.push_back(b.statusRegister());
    r.sram.assign(b.sram5372.begin(), b.sram5372.end());
    r.coreClock = b.coreClock;
    r.busClock = b.busClock;
    r.skips = b.fastWait.runs;
    return r;
}

} // namespace

TEST(Mcf5372Firmware, TimeSaversLeaveTheSameMachine)
{
    const FirmwareRun plain = runFirmware5372(false, false, false);
    ASSERT_EQ(plain.regs[10], 40u) << "forty rounds";
    EXPECT_GT(plain.interrupts.size(), 40u);
    EXPECT_GE(plain.uartBytes.size(), 20u); // rounds shorter than a byte drop some
    EXPECT_GT(plain.frames.size(), 100u);
    EXPECT_EQ(plain.skips, 0u);
    struct Case {
        const char* name;
        bool fastWait, idleSkip, check;
    };
    const Case cases[] = {
        {"fast-forward and idle skip", true, true, false},
        {"fast-forward only", true, false, false},
        {"idle skip only", false, true, false},
        {"self-check", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FirmwareRun r = runFirmware5372(c.fastWait, c.idleSkip, c.check);
        EXPECT_EQ(r.regs, plain.regs);
        EXPECT_EQ(r.sram, plain.sram);
        EXPECT_EQ(r.interrupts, plain.interrupts);
        EXPECT_EQ(r.uartBytes, plain.uartBytes);
        EXPECT_EQ(r.frames, plain.frames);
        EXPECT_EQ(r.coreClock, plain.coreClock);
        EXPECT_EQ(r.busClock, plain.busClock);
        EXPECT_EQ(r.diagnostics, "");
        EXPECT_EQ(r.skips > 0, c.fastWait && !c.check);
    }
}

// The batch runner, with and without recorded traces, ends where plain stepping ends after as many bus
// ticks: the same registers, SRAM, interrupt times, UART bytes and SSI frames.
TEST(Mcf5372Firmware, BlockRunnerLeavesTheSameMachine)
{
    const FirmwareRun plain = runFirmware5372(true, true, false);
    ASSERT_EQ(plain.regs[10], 40u);
    ASSERT_GT(plain.taken.size(), 40u);
    struct Case {
        const char* name;
        Runner5372 runner;
        bool fastWait, idleSkip, check;
    };
    const Case cases[] = {
        {"traces, both savers", Runner5372::Blocks, true, true, false},
        {"traces, no savers", Runner5372::Blocks, false, false, false},
        {"traces, self-check", Runner5372::Blocks, true, true, true},
        {"lazy clock only", Runner5372::LazyOnly, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<uint64_t, 3> counts{}; // made, runs, ops
        const FirmwareRun r =
            runFirmware5372(c.fastWait, c.idleSkip, c.check, c.runner, plain.busClock, &counts);
        EXPECT_EQ(r.regs, plain.regs);
        EXPECT_EQ(r.sram, plain.sram);
        EXPECT_EQ(r.taken, plain.taken);
        EXPECT_EQ(r.uartBytes, plain.uartBytes);
        EXPECT_EQ(r.frames, plain.frames);
        EXPECT_EQ(r.coreClock, plain.coreClock);
        EXPECT_EQ(r.busClock, plain.busClock);
        EXPECT_EQ(r.diagnostics, "");
        EXPECT_EQ(r.forbidden, 0u);
        if (c.runner == Runner5372::Blocks) {
            EXPECT_GT(counts[0], 0u);
            EXPECT_GT(counts[1], 0u);
            EXPECT_GT(counts[2], counts[1]);
        } else {
            EXPECT_EQ(counts[1], 0u);
        }
    }
}

namespace {

struct BlocksRun {
    std::vector<uint32_t> regs;
    std::vector<uint8_t> memory, sram;
    std::vector<std::pair<uint32_t, uint64_t>> taken;
    uint64_t coreClock = 0, busClock = 0, busFree = 0;
    std::vector<uint32_t> cacheStats, cacheLines;
    uint64_t made = 0, runs = 0, checks = 0;
};

// Plain steps to the program's end (batch 0), or batches of `batch` ticks up to `busTarget`.
BlocksRun runBlocksProgram5372(uint32_t batch, uint64_t busTarget, bool traces, bool cacheModel)
{
    Board5372 b;
    std::ifstream in(std::string(M68K_TEST_PROGRAMS) + "/mcf5372_blocks.bin", std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GT(image.size(), 0x400u);
    uint32_t done = 0;
    for (size_t i = 0; i < image.size(); ++i)
        b.put8(static_cast<uint32_t>(i), static_cast<uint8_t>(image[i]));
    for (uint32_t a = 0x400; a + 1 < image.size() && !done; a += 2)
        if (b.get16(a) == 0x60FE)
            done = a;
    b.cacheModel = cacheModel;
    b.reset();
    if (batch == 0) {
        for (int i = 0; i < 2000000 && b.pc() != done; ++i)
            b.execute();
    } else {
        b.hostPages = true;
        b.noBlocks = !traces;
        for (int i = 0; i < 100000 && b.busClock < busTarget; ++i)
            b.runBatchTicks(static_cast<uint32_t>(std::min<uint64_t>(busTarget - b.busClock, batch)));
        for (int i = 0; i < 4 && b.pc() != done; ++i)
            b.execute();
    }
    EXPECT_EQ(b.pc(), done);
    BlocksRun r;
    for (int i = 0; i < 8; ++i) {
        r.regs.push_back(b.d(i));
        r.regs.push_back(b.a(i));
    }
    r.regs.push_back(b.statusRegister());
    r.memory.assign(b.mem + 0x400, b.mem + 0x800);
    r.sram.assign(b.sram5372.begin(), b.sram5372.end());
    r.taken = b.taken;
    r.coreClock = b.coreClock;
    r.busClock = b.busClock;
    r.busFree = b.cache.busFree;
    r.cacheStats = {b.cache.hits, b.cache.misses, b.cache.pushes, b.cache.stalls, b.cache.sbN, b.cache.rr};
    r.cacheLines.assign(b.cache.line.begin(), b.cache.line.end());
    r.made = b.made;
    r.runs = b.runs;
    r.checks = b.checks;
    return r;
}

} // namespace

// Under the cache model (and in timed mode), batches of any size with or without traces leave what
// single steps leave, down to the cache tags, the bus time and the interrupt times; the program
// rewrites a routine it calls and runs with interrupts masked for a while.
TEST(Mcf5372Blocks, AssembledProgramRunsAsSingleSteps)
{
    for (const bool cacheModel : {true, false}) {
        SCOPED_TRACE(cacheModel ? "cache model" : "timed");
        const BlocksRun plain = runBlocksProgram5372(0, 0, false, cacheModel);
        ASSERT_EQ(plain.regs[14], 120u) << "all rounds";
        EXPECT_EQ(plain.regs[8], 180u) << "the rewritten routine added 1 and 2 in turn";
        ASSERT_GT(plain.taken.size(), 20u);
        if (cacheModel) {
            EXPECT_GT(plain.cacheStats[1], 0u); // misses
            EXPECT_GT(plain.cacheStats[3], 0u); // stalls
        }
        struct Case {
            const char* name;
            uint32_t batch;
            bool traces;
        };
        const Case cases[] = {
            {"traces", 20000, true}, {"traces, short batches", 777, true}, {"lazy clock", 5000, false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const BlocksRun r = runBlocksProgram5372(c.batch, plain.busClock, c.traces, cacheModel);
            EXPECT_EQ(r.regs, plain.regs);
            EXPECT_EQ(r.memory, plain.memory);
            EXPECT_EQ(r.sram, plain.sram);
            EXPECT_EQ(r.taken, plain.taken);
            EXPECT_EQ(r.coreClock, plain.coreClock);
            EXPECT_EQ(r.busClock, plain.busClock);
            EXPECT_EQ(r.busFree, plain.busFree);
            EXPECT_EQ(r.cacheStats, plain.cacheStats);
            EXPECT_EQ(r.cacheLines, plain.cacheLines);
            EXPECT_EQ(r.runs > 0, c.traces && cacheModel);
            EXPECT_EQ(r.checks > 0, c.traces && cacheModel); // revalidated after each invalidation
        }
    }
}

namespace {

// A test board on host pages with a batch opened and quiet mode allowed far ahead.
void quietBatch5372(Board5372& b)
{
    b.hostPages = true;
    b.beginBatch();
    b.quiet = 1;
    b.hz = 0x7FFFFFFF;
    b.maskSnapshot = b.m68k_cpu.int_mask;
}

} // namespace

TEST(Mcf5372Blocks, QuietClearRunsNothing)
{
    Board5372 b;
    b.start();
    b.code({0x5280, 0x60FC}); // addq.l #1,d0; bra.s back
    b.hostPages = true;
    b.beginBatch();
    b.inCore = true;
    uint32_t steps = 0, ticks = 0, last = 0;
    EXPECT_EQ(b.runBlocks(0, 1000, steps, ticks, last, false), mcf5372::kBlocksNotQuiet);
    EXPECT_EQ(b.pc(), kCode5372);
    EXPECT_EQ(b.coreClock, 0u);
    EXPECT_EQ(steps, 0u);
    EXPECT_EQ(ticks, 0u);
    EXPECT_FALSE(b.inCore);
    EXPECT_EQ(b.lineMode, 0);
}

// A counting loop is recorded and replayed; the register-window write after it ends the run with
// result 2 and that instruction's ticks; single mode runs one instruction.
TEST(Mcf5372Blocks, LoopIsReplayedAndAWindowWriteEndsTheRun)
{
    const std::initializer_list<uint16_t> program = {
        0x7000,                 // moveq #0,d0
        0x5280,                 // loop: addq.l #1,d0
        0x0C80, 0x0000, 0x03E8, // cmpi.l #1000,d0
        0x66F6,                 // bne.s loop
        0x33C0, 0xFC0A, 0x8026, // move.w d0,0xFC0A8026
        0x60FE,                 // bra.s self
    };
    Board5372 plain;
    plain.start();
    plain.code(program);
    uint32_t writeTicks = 0;
    while (plain.pc() != kCode5372 + 0x12)
        writeTicks = plain.execute();

    Board5372 b;
    b.start();
    b.code(program);
    quietBatch5372(b);
    uint32_t steps = 0, ticks = 0, last = 0;
    EXPECT_EQ(b.runBlocks(0, 0x7FFFFFFF, steps, ticks, last, false), mcf5372::kBlocksFinishStep);
    EXPECT_EQ(b.m68k_cpu.ppc, kCode5372 + 0xC);
    EXPECT_EQ(last, writeTicks);
    EXPECT_GT(b.made, 0u);
    EXPECT_GT(b.runs, 0u);
    EXPECT_GT(b.ops, 900u);
    b.runPendingPeripheralCycles();
    b.finishStep(last);
    EXPECT_EQ(b.d(0), 1000u);
    EXPECT_EQ(b.reg26, 1000u);
    EXPECT_EQ(b.coreClock, plain.coreClock);
    EXPECT_EQ(b.busClock, plain.busClock);
    EXPECT_EQ(ticks + last, plain.busClock);

    // Single mode: one instruction, its ticks held back.
    b.quiet = 1;
    b.maskSnapshot = b.m68k_cpu.int_mask;
    const uint64_t before = b.coreClock;
    EXPECT_EQ(b.runBlocks(0, 0x7FFFFFFF, steps, ticks, last, true), mcf5372::kBlocksSingle);
    EXPECT_EQ(b.pc(), kCode5372 + 0x12);
    EXPECT_GT(b.coreClock, before);
    EXPECT_GT(b.lazyTicks, 0u);
    b.endBatch();
    EXPECT_EQ(b.lazyTicks, 0u);
}

// Rewriting the second instruction of a recorded loop between batches: the stale trace is dropped
// before the changed instruction, which then runs as written.
TEST(Mcf5372Blocks, RewrittenCodeDropsTheTrace)
{
    Board5372 b;
    b.start();
    b.code({
        0x7000, 0x7200,         // moveq #0,d0; moveq #0,d1
        0x5280,                 // loop: addq.l #1,d0
        0x5281,                 // addq.l #1,d1 (rewritten to addq.l #2,d1)
        0x0C80, 0x0000, 0x03E8, // cmpi.l #1000,d0
        0x66F4,                 // bne.s loop
        0x60FE,                 // bra.s self
    });
    b.hostPages = true;
    b.runBatchTicks(600);
    const uint32_t runsBefore = static_cast<uint32_t>(b.runs);
    ASSERT_GT(runsBefore, 0u);
    const uint32_t atPatch = b.d(0);
    ASSERT_GT(atPatch, 10u);
    ASSERT_LT(atPatch, 990u);
    b.put16(kCode5372 + 6, 0x5481);
    for (int i = 0; i < 100 && b.pc() != kCode5372 + 0x10; ++i)
        b.runBatchTicks(600);
    EXPECT_EQ(b.d(0), 1000u);
    EXPECT_EQ(b.d(1), atPatch + 2 * (1000 - atPatch));
    EXPECT_GT(b.runs, runsBefore);
}

// The trace table by hand: a slot shared by two starts goes to the latest commit, a trace already
// stored is not recorded again, and STOP, MOVE to SR, RTE and the wait loop's head and second
// instruction end a trace without entering it.
TEST(Mcf5372Blocks, TraceSlotsAndWhatNeverEntersATrace)
{
    Board5372 b;
    b.start();
    b.fastWait.head = 0x3000;
    b.hostPages = true;
    b.beginBatch();
    ASSERT_TRUE(b.traces);
    const uint32_t slot = (0x1000 >> 1) & (mcf5372::kTraceSlots - 1);
    struct Step {
        const char* name;
        uint32_t address;
        uint16_t opcode;
        bool end;
        uint64_t made;
        uint32_t slotStart;
    };
    const Step steps[] = {
        {"first start", 0x1000, 0x4E71, true, 1, 0x1000},
        {"same start again", 0x1000, 0x4E71, true, 1, 0x1000},
        {"another start on the slot", 0x9000, 0x4E71, true, 2, 0x9000},
        {"the first start returns", 0x1000, 0x4E71, true, 3, 0x1000},
        {"STOP", 0x5000, 0x4E72, true, 3, 0x1000},
        {"RTE", 0x5000, 0x4E73, true, 3, 0x1000},
        {"MOVE to SR from D3", 0x5000, 0x46C3, true, 3, 0x1000},
        {"MOVE to SR immediate", 0x5000, 0x46FC, true, 3, 0x1000},
        {"loop head", 0x3000, 0x4E71, true, 3, 0x1000},
        {"loop head + 6", 0x3006, 0x4E71, true, 3, 0x1000},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        b.m68k_cpu.pc = s.address + 2;
        b.recordTraceStep(s.address, 1, s.end, s.opcode);
        EXPECT_EQ(b.made, s.made);
        EXPECT_EQ(b.traces[slot].start, s.slotStart);
        EXPECT_EQ(b.building.entries, 0u);
    }
    // A trace is cut at 24 entries.
    for (uint32_t k = 0; k < 30; ++k) {
        b.m68k_cpu.pc = 0x6002 + 2 * k;
        b.recordTraceStep(0x6000 + 2 * k, 1, false, 0x4E71);
    }
    EXPECT_EQ(b.traces[(0x6000 >> 1) & (mcf5372::kTraceSlots - 1)].entries, mcf5372::kTraceEntries);
    EXPECT_EQ(b.building.entries, 6u);
}

// A batch never runs more than 4,000,000 steps, and no trace is started that could pass that.
TEST(Mcf5372Blocks, StepLimit)
{
    Board5372 b;
    b.start();
    b.code({0x5280, 0x60FC}); // loop: addq.l #1,d0; bra.s loop
    quietBatch5372(b);
    uint32_t steps = 0, ticks = 0, last = 0;
    b.runBlocks(0, 100000, steps, ticks, last, false); // records and replays the loop
    ASSERT_GT(b.runs, 0u);
    const uint64_t runs = b.runs;
    steps = mcf5206e::kStepLimit - 10; // fewer than a 24-entry trace needs
    b.quiet = 1;
    EXPECT_EQ(b.runBlocks(0, 0x7FFFFFFF, steps, ticks, last, false), mcf5372::kBlocksBatchOver);
    EXPECT_EQ(steps, mcf5206e::kStepLimit);
    EXPECT_EQ(b.runs, runs) << "a replay would have reached the limit";
}

// The runner's diagnostics: the fresh look at every replayed entry is silent until a trace entry
// disagrees with memory, the end reasons are counted, and the instructions that touch the board are
// listed once a second of bus time.
TEST(Mcf5372Blocks, DiagnosticsCheckCountAndList)
{
    Board5372 b;
    b.start();
    b.code({
        0x7000,                 // moveq #0,d0
        0x5280,                 // loop: addq.l #1,d0
        0x33C0, 0xFC0A, 0x8026, // move.w d0,0xFC0A8026
        0x0C80, 0x0000, 0x2710, // cmpi.l #10000,d0
        0x66F0,                 // bne.s loop
        0x60FE,                 // bra.s self
    });
    b.hostPages = true;
    b.blockCheck = b.speedLog = b.touchPc = true;
    mcf5372::clearBlockEndReasons();
    const uint64_t examined = mcf5372::examinedFetches();
    testing::internal::CaptureStderr();
    b.runBatchTicks(600);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_GT(b.runs, 0u);
    EXPECT_GT(mcf5372::examinedFetches(), examined);
    EXPECT_GT(mcf5372::blockEndReason(2), 0u); // the window writes
    // A replayed entry whose handler is not its opcode's (revalidation re-points entries at memory but
    // keeps their handlers).
    uint32_t spoiled = 0;
    for (uint32_t i = 0; i < mcf5372::kTraceSlots; ++i) {
        auto& t = b.traces[i];
        for (uint32_t k = 0; t.start != 1 && k < t.entries; ++k) {
            if (t.entry[k].opcode == 0x5280) {
                t.entry[k].handler = b.opcode_table[0x4E71];
                ++spoiled;
            }
        }
    }
    ASSERT_GT(spoiled, 0u);
    b.busClock = 80000000;
    testing::internal::CaptureStderr();
    b.runBatchTicks(600);
    out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("[blkcheck] MISMATCH pc 0000"), std::string::npos) << out;
    EXPECT_NE(out.find("ir 5280/5280"), std::string::npos) << out;
    EXPECT_NE(out.find("[touchpc 1 s] 001004:"), std::string::npos) << out;
    EXPECT_LT(b.d(0), 10000u);
    mcf5372::clearBlockEndReasons();
    EXPECT_EQ(mcf5372::blockEndReason(2), 0u);
}
