/*
 * Tests the Z20BfmDm01 display board on its own, without a host driver. Most tests use a rig that
 * loads one small 6809 program and resets the board; they then step instructions, or bypass the
 * program by setting pc and acc and calling push, read and write directly. Pushed bytes wait in a
 * FIFO that requests the IRQ, the cycle accumulator requests the NMI, and display writes gather
 * into frames that nextFrame hands out in order. The last tests cover the conversion of host
 * cycles to board cycles, the debugger gate and the reporting of bus accesses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/buswatch.h"
#include "drivers/bfmdm01.h"
#include "tools/asm6809.h"

namespace {

// Our own display-board program: entry points for an armed and an unarmed processor, an NMI
// handler that acknowledges the timer first and counts in $0010, and a FIFO handler that pops one
// byte into $0012.
const char* kProgram = R"(
        org $4000
start   lds #$1F00
        andcc #$EF
idle    bra idle
unarmed andcc #$EF
uloop   nop
        bra uloop
nops    nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        bra nops
nmi     sta $3800
        inc $0010
        rti
irq     lda $3000
        sta $0012
        inc $0013
        rti
        org $FFF8
        fdb irq
        org $FFFC
        fdb nmi
        org $FFFE
        fdb start
)";

struct Dm01Rig {
    std::unique_ptr<Z20BfmDm01> b = std::make_unique<Z20BfmDm01>();
    std::array<uint8_t, 32> matrix{};
    asm6809::Result r;

    Dm01Rig()
    {
        r = asm6809::assemble(kProgram);
        EXPECT_TRUE(r.ok());
        // Images end at the top of the map: 0x4000 + 0xC000 = 0x10000, so each label keeps its
        // assembled address. This comes before the reset, which takes the start address from
        // $FFFE.
        b->loadRomImages({r.image(0x4000, 0xC000)});
        // The board keeps a plain pointer to the rig's array, so a rig must stay where it was
        // built.
        b->matrix = matrix.data();
        bfm6809Reset(*b);
    }
    uint16_t at(const std::string& label) const { return static_cast<uint16_t>(r.symbols.at(label)); }
    // Runs at least the given board cycles.
    int64_t run(int64_t cycles)
    {
        // A step is a whole instruction plus any interrupt entry cycles carried into it, so the
        // total may pass the request; the excess is not taken off the next call.
        int64_t used = 0;
        while (used < cycles)
            used += bfm6809Step(*b);
        return used;
    }
    bool sw(int n) const { return (matrix[static_cast<size_t>(n / 8)] >> (n % 8)) & 1; }
};

TEST(BfmDm01Timer, NmiIsALevelUntilAcknowledged)
{
    for (const bool ack : {false, true}) {
        SCOPED_TRACE(ack ? "handler acknowledges" : "handler leaves the request");
        Dm01Rig rig;
        // Overwrites the three bytes of STA $3800 in place, so that the INC after it keeps its
        // address.
        if (!ack)
            std::fill_n(rig.b->rom.begin() + rig.at("nmi"), 3, uint8_t{0x12}); // NOPs
        rig.run(2500);
        if (ack) {
            // One entry per 1,000 cycles, each returning to the idle loop.
            EXPECT_EQ(rig.b->ram[0x10], 2);
            EXPECT_EQ(rig.b->timerReq, 0);
            EXPECT_EQ(rig.b->s, 0x1F00u);
        } else {
            // Entered again after every instruction of the handler: the stack only grows.
            EXPECT_EQ(rig.b->ram[0x10], 0);
            EXPECT_EQ(rig.b->timerReq, 1);
            EXPECT_LT(rig.b->s, 0x1F00u - 12 * 20);
        }
    }
}

TEST(BfmDm01Timer, AccumulatorCarriesTheRemainder)
{
    Dm01Rig rig;
    rig.b->pc = rig.at("uloop");
    // 999 + 2 = 1,001: the request is raised at 1,000, and the 1 left over counts towards the next
    // period.
    rig.b->acc = 999;
    EXPECT_EQ(bfm6809Step(*rig.b), 2); // NOP
    EXPECT_EQ(rig.b->acc, 1);
    EXPECT_EQ(rig.b->timerReq, 1);
}

TEST(BfmDm01Timer, NothingIsTakenBeforeTheNmiIsArmed)
{
    Dm01Rig rig;
    rig.b->pc = rig.at("unarmed"); // clears I but never loads S
    rig.b->push(0x42);
    rig.b->acc = 999;
    for (int i = 0; i < 50; ++i)
        bfm6809Step(*rig.b);
    EXPECT_EQ(rig.b->timerReq, 1);
    EXPECT_EQ(rig.b->irqs, 0);
    EXPECT_GE(rig.b->pc, rig.at("unarmed"));
    EXPECT_LE(rig.b->pc, rig.at("nops"));
    EXPECT_EQ(rig.b->ram[0x13], 0);
    // The acknowledge lets the FIFO request through.
    rig.b->write(0x3800, 0);
    // A step runs its instruction first and then enters the interrupt, so pc is already at the
    // handler when it returns.
    bfm6809Step(*rig.b);
    EXPECT_EQ(rig.b->irqs, 1);
    EXPECT_EQ(rig.b->pc, rig.at("irq"));
}

TEST(BfmDm01Interrupts, TimerWinsOverFifo)
{
    Dm01Rig rig;
    rig.run(20); // armed, I clear, idling
    rig.b->push(1);
    // The BRA takes 3 cycles and 999 + 3 passes 1,000, so the timer falls due in the step in which
    // the FIFO byte is already waiting.
    rig.b->acc = 999;
    bfm6809Step(*rig.b);
    EXPECT_EQ(rig.b->pc, rig.at("nmi"));
    EXPECT_EQ(rig.b->irqs, 0);
    EXPECT_EQ(rig.b->irqCarry, 19);
    // The entry cycles are charged with the next step.
    EXPECT_EQ(bfm6809Step(*rig.b), 19 + 5); // STA extended
}

TEST(BfmDm01Fifo, PopsClearTheRequestOrCountAMismatch)
{
    struct Case {
        const char* name;
        int pushed;
        int popped;
        uint8_t req;
        uint32_t mismatch;
        uint8_t lastRead;
    };
    // A pop that leaves bytes behind keeps the request and counts one mismatch: three pops of
    // three bytes leave 2, 1 and 0, so two mismatches. Popping an empty FIFO gives 0 and counts
    // nothing.
    const Case cases[] = {
        {"one byte popped", 1, 1, 0, 0, 0x10},
        {"two pushed, one popped", 2, 1, 1, 1, 0x10},
        {"three pushed, three popped", 3, 3, 0, 2, 0x12},
        {"pop of an empty FIFO", 1, 2, 0, 0, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dm01Rig rig;
        for (int i = 0; i < c.pushed; ++i)
            rig.b->push(static_cast<uint8_t>(0x10 + i));
        uint8_t v = 0xEE;
        for (int i = 0; i < c.popped; ++i)
            v = rig.b->read(0x3000);
        EXPECT_EQ(v, c.lastRead);
        EXPECT_EQ(rig.b->fifoReq, c.req);
        EXPECT_EQ(rig.b->fifoMismatch, c.mismatch);
        EXPECT_EQ(rig.b->pushes, static_cast<uint32_t>(c.pushed));
        EXPECT_EQ(rig.b->busy, 1);
    }
}

TEST(BfmDm01Fifo, FullFifoDropsTheNewByteAndKeepsTheQueue)
{
    Dm01Rig rig;
    for (int i = 0; i < 12; ++i)
        rig.b->push(static_cast<uint8_t>(i));
    // Nine bytes fit: 0 to 8 stay, while 9, 10 and 11 are dropped but still counted in pushes.
    EXPECT_EQ(rig.b->fifoDrops, 3u);
    EXPECT_EQ(rig.b->pushes, 12u);
    std::vector<uint8_t> got;
    while (rig.b->fifoReq)
        got.push_back(rig.b->read(0x3000));
    EXPECT_EQ(got, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(BfmDm01Fifo, ProgramTakesTheIrqAndPops)
{
    Dm01Rig rig;
    rig.run(20);
    rig.b->push(0x5A);
    // Entry and handler take at most 19 + 5 + 5 + 7 + 15 = 51 cycles, after 3 for the BRA in
    // progress, so 60 cover one pass.
    rig.run(60);
    EXPECT_EQ(rig.b->ram[0x12], 0x5A);
    EXPECT_EQ(rig.b->ram[0x13], 1);
    EXPECT_EQ(rig.b->irqs, 1);
    EXPECT_EQ(rig.b->fifoReq, 0);
}

TEST(BfmDm01Display, RowsFramesAndUnchangedFrames)
{
    Dm01Rig rig;
    auto writeFrame = [&](uint8_t seed) {
        for (int i = 0; i < Z20BfmDm01::kFrameBytes; ++i)
            rig.b->write(0x2800, static_cast<uint8_t>(seed + i));
    };
    // A row is 9 bytes and a frame 21 rows, or 189 bytes. The 189th byte records the frame and
    // takes pos, row and col back to the start.
    for (int i = 0; i < 9; ++i)
        rig.b->write(0x2800, 0xA0);
    EXPECT_EQ(rig.b->row, 1);
    EXPECT_EQ(rig.b->col, 0);
    EXPECT_EQ(rig.b->pos, 9);
    for (int i = 9; i < 188; ++i)
        rig.b->write(0x2800, 0xA0);
    EXPECT_EQ(rig.b->recWr, 0); // 188 bytes: not yet a frame
    rig.b->write(0x2800, 0xA1);
    EXPECT_EQ(rig.b->recWr, 1);
    EXPECT_EQ(rig.b->pos, 0);
    EXPECT_EQ(rig.b->row, 0);

    writeFrame(3);
    writeFrame(3); // unchanged: not recorded again
    EXPECT_EQ(rig.b->recWr, 2);

    std::array<uint8_t, Z20BfmDm01::kFrameBytes> out{};
    ASSERT_TRUE(rig.b->nextFrame(out.data()));
    EXPECT_EQ(out[0], 0xA0);
    EXPECT_EQ(out[188], 0xA1);
    ASSERT_TRUE(rig.b->nextFrame(out.data()));
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[188], static_cast<uint8_t>(3 + 188));
    EXPECT_FALSE(rig.b->nextFrame(out.data()));
}

TEST(BfmDm01Display, FullRingDropsTheOldestFrame)
{
    Dm01Rig rig;
    // Each frame has its own fill value, since one equal to the frame before would not be
    // recorded. Of the 17, the newest 15 are kept and those filled with 1 and 2 are lost.
    for (int f = 0; f < 17; ++f)
        for (int i = 0; i < Z20BfmDm01::kFrameBytes; ++i)
            rig.b->write(0x2800, static_cast<uint8_t>(f + 1));
    EXPECT_EQ(rig.b->frameOverruns, 2u);
    std::array<uint8_t, Z20BfmDm01::kFrameBytes> out{};
    std::vector<uint8_t> firstBytes;
    while (rig.b->nextFrame(out.data()))
        firstBytes.push_back(out[0]);
    ASSERT_EQ(firstBytes.size(), 15u);
    EXPECT_EQ(firstBytes.front(), 3);
    EXPECT_EQ(firstBytes.back(), 17);
}

TEST(BfmDm01Control, HandshakeSwitchAndBusy)
{
    struct Case {
        const char* name;
        int32_t type;
        int32_t switchTag;
        int sw; // -1: none
    };
    // Tag 255 stands for no tag, and the switch then follows from the type; tag 33 wins over type
    // 7. With neither a tag nor a known type the handshake moves no switch.
    const Case cases[] = {
        {"SCORPION2", 7, 255, 64},      {"SCORPION1", 12, 255, 14},   {"SCORPION4", 16, 255, 20},
        {"switch tag wins", 7, 33, 33}, {"unknown type", 3, 255, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dm01Rig rig;
        rig.b->type = c.type;
        rig.b->switchTag = c.switchTag;
        rig.b->push(1);
        rig.b->write(0x2000, 0x08); // bit 3 rises
        const std::array<uint8_t, 32> raised = rig.matrix;
        if (c.sw >= 0)
            EXPECT_TRUE(rig.sw(c.sw));
        // Counts the raised bits over the whole matrix, so that a second switch raised by mistake
        // fails too.
        int lit = 0;
        for (uint8_t m : raised)
            lit += __builtin_popcount(m);
        EXPECT_EQ(lit, c.sw >= 0 ? 1 : 0);
        EXPECT_EQ(rig.b->busy, 1);
        rig.b->write(0x2000, 0x09); // bit 3 unchanged, bit 0 clears busy
        EXPECT_EQ(rig.b->busy, 0);
        EXPECT_EQ(rig.matrix, raised);
        rig.b->write(0x2000, 0x00); // bit 3 falls
        EXPECT_EQ(rig.matrix, (std::array<uint8_t, 32>{}));
        EXPECT_EQ(rig.b->ctrl, 0);
        // A reset releases a raised switch.
        rig.b->write(0x2000, 0x08);
        bfm6809Reset(*rig.b);
        EXPECT_EQ(rig.matrix, (std::array<uint8_t, 32>{}));
        EXPECT_EQ(rig.b->ctrl, 0);
    }
}

TEST(BfmDm01Reset, RequestedResetComesBeforeTheNextInstruction)
{
    Dm01Rig rig;
    rig.run(20);
    rig.b->push(1);
    rig.b->write(0x2800, 7);
    // The request only sets state; the next step makes the reset before its instruction. LDS
    // immediate is 4 bytes long, hence start + 4.
    rig.b->requestReset();
    rig.b->requestReset(); // already pending: stays
    EXPECT_EQ(rig.b->state, Z20BfmDm01::kResetRequested);
    EXPECT_EQ(bfm6809Step(*rig.b), 4); // LDS immediate from the reset vector
    EXPECT_EQ(rig.b->state, 0);
    EXPECT_EQ(rig.b->pc, rig.at("start") + 4);
    EXPECT_EQ(rig.b->fifoReq, 0);
    EXPECT_EQ(rig.b->pos, 0);
    EXPECT_EQ(rig.b->pushes, 1u); // counters survive a reset
}

TEST(BfmDm01Map, UndecodedAccessesAreCounted)
{
    struct Case {
        const char* name;
        uint16_t address;
        bool write;
        uint32_t bad;
    };
    // A port used in the wrong direction counts as a bad access, as does a hole in the map, and
    // such a read gives 0. A write to ROM changes nothing and is not counted.
    const Case cases[] = {
        {"read control", 0x2000, false, 1}, {"read display", 0x2800, false, 1},
        {"read ack", 0x3800, false, 1},     {"read hole", 0x2345, false, 1},
        {"write FIFO", 0x3000, true, 1},    {"write hole", 0x3FFF, true, 1},
        {"write ROM", 0x8000, true, 0},     {"read RAM", 0x1FFF, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dm01Rig rig;
        const uint8_t romByte = rig.b->rom[0x8000];
        if (c.write)
            rig.b->write(c.address, 0x77);
        else
            EXPECT_EQ(rig.b->read(c.address), c.address < 0x2000 ? rig.b->ram[c.address] : 0);
        EXPECT_EQ(rig.b->badAccess, c.bad);
        EXPECT_EQ(rig.b->rom[0x8000], romByte);
    }
}

TEST(BfmDm01Rom, ImagesEndAtTheTopOfTheMap)
{
    Z20BfmDm01 b;
    EXPECT_EQ(b.loadRomImages({}), 0u);
    EXPECT_FALSE(b.loaded);
    // 0x300 bytes that end at 0xFFFF begin at 0xFD00: the second image fills 0xFD00 to 0xFEFF and
    // the first 0xFF00 to 0xFFFF.
    EXPECT_EQ(b.loadRomImages({std::vector<uint8_t>(0x100, 1), std::vector<uint8_t>(0x200, 2)}), 0x300u);
    EXPECT_TRUE(b.loaded);
    EXPECT_EQ(b.rom[0xFCFF], 0);
    EXPECT_EQ(b.rom[0xFD00], 2); // the last listed comes first
    EXPECT_EQ(b.rom[0xFEFF], 2);
    EXPECT_EQ(b.rom[0xFF00], 1);
    EXPECT_EQ(b.rom[0xFFFF], 1);
    Z20BfmDm01 big;
    EXPECT_EQ(big.loadRomImages({std::vector<uint8_t>(0x18000, 3)}), 0x10000u);
}

// A gate that refuses a set number of steps and records what it is told.
struct CountingGate final : Z20DebugGate {
    int refuse = 0;
    int asked = 0;
    int told = 0;
    uint32_t toldCycles = 0;
    bool beforeStep(int cpu) override
    {
        EXPECT_EQ(cpu, 1);
        ++asked;
        // With refuse at 2 the calls see 2, 1 and 0, so the third step is let through, and so are
        // later ones as the count falls below zero.
        return refuse-- <= 0;
    }
    void afterStep(int cpu, uint32_t cycles) override
    {
        EXPECT_EQ(cpu, 1);
        ++told;
        toldCycles += cycles;
    }
};

TEST(BfmDm01Clock, CreditScalesWithTheHostClock)
{
    struct Case {
        const char* name;
        int32_t hostClock;
        int boardCycles;
    };
    // The board runs at 2 MHz, so 4 host cycles are worth 8 board cycles at 1 MHz and 4 at 2 MHz.
    // Both are whole NOPs, which leaves no credit.
    const Case cases[] = {{"1 MHz host", 1000000, 8}, {"2 MHz host", 2000000, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dm01Rig rig;
        rig.b->pc = rig.at("nops");
        Z20BfmDm01Clock clock;
        clock.run(*rig.b, 4, c.hostClock);
        EXPECT_EQ(rig.b->pc, rig.at("nops") + c.boardCycles / 2); // NOPs of 2 cycles
        EXPECT_EQ(clock.credit, 0);
    }
}

TEST(BfmDm01Clock, GateHoldsTheBoardAndHearsEachStep)
{
    Dm01Rig rig;
    rig.b->pc = rig.at("nops");
    CountingGate gate;
    gate.refuse = 2;
    Z20BfmDm01Clock clock;
    // A held step uses up one cycle of credit but is not reported to afterStep, hence three
    // questions and one report.
    clock.run(*rig.b, 4, 2000000, &gate); // 4 board cycles: 2 held, then one NOP
    EXPECT_EQ(gate.asked, 3);
    EXPECT_EQ(gate.told, 1);
    EXPECT_EQ(gate.toldCycles, 2u);
    EXPECT_EQ(rig.b->pc, rig.at("nops") + 1);
}

TEST(BfmDm01Clock, UnloadedBoardAndZeroCycleSteps)
{
    Z20BfmDm01 empty;
    Z20BfmDm01Clock clock;
    clock.run(empty, 100, 2000000);
    EXPECT_EQ(clock.credit, 0);
    // A step reporting no cycles is charged one: the loop ends.
    int calls = 0;
    clock.spend(3, 2000000, [&calls] {
        ++calls;
        return 0;
    });
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(clock.credit, 0);
}

} // namespace

namespace {

struct WatchedAccess {
    int cpu;
    bool write;
    uint32_t address;
    uint32_t value;
    uint32_t pc;
};
// The callback captures nothing, so it stores its records here; the test clears the list before it
// turns the watch on.
std::vector<WatchedAccess> watched;

} // namespace

TEST(BfmDm01BusWatch, AccessesReportAsProcessorOne)
{
    Dm01Rig rig;
    rig.run(20); // idling at "idle"
    watched.clear();
    vorn::busWatch.callback = [](int cpu, bool write, int size, uint32_t address, uint32_t value, uint32_t pc,
                                 bool) {
        EXPECT_EQ(size, 1);
        watched.push_back({cpu, write, address, value, pc});
    };
    // The flags are indexed by processor, and this board is 1. Only its writes are watched, so a
    // read in the list would be an error.
    vorn::busWatch.writeWatch[1] = 1;
    rig.b->push(0x33);
    rig.run(60); // the FIFO IRQ: stacking writes, the pop, the store to $0012
    vorn::busWatch.writeWatch[1] = 0;
    vorn::busWatch.readWatch[0] = 1; // the main processor's flag does not concern this board
    rig.run(20);
    vorn::busWatch.readWatch[0] = 0;
    // vorn::busWatch is shared by the whole program, so flags and callback must not outlive the
    // test.
    vorn::busWatch.callback = nullptr;

    ASSERT_FALSE(watched.empty());
    bool store = false;
    for (const auto& w : watched) {
        EXPECT_EQ(w.cpu, 1);
        EXPECT_TRUE(w.write);
        if (w.address == 0x0012) {
            store = true;
            EXPECT_EQ(w.value, 0x33u);
            EXPECT_GT(w.pc, rig.at("irq"));
        }
    }
    EXPECT_TRUE(store);
}

namespace {

uint32_t dm01Reads = 0;

void dm01CountRead(int cpu, bool write, int, uint32_t, uint32_t, uint32_t, bool)
{
    if (cpu == 1 && !write)
        ++dm01Reads;
}

} // namespace

// A watched board reads every byte through its decode, each one reported; an unwatched one reads
// its RAM and ROM straight from its pages. Both end the same run in the same state, and only this
// processor's flag sends the reads through the decode.
TEST(BfmDm01BusWatch, DirectReadsLeaveTheRunAsTheDecodeDoes)
{
    // About 3,000 cycles, enough for several timer requests. The last two bytes are pushed
    // together, so the IRQ is entered twice for them and ram[0x12] ends as 0x65.
    auto runProgram = [](Dm01Rig& rig) {
        rig.run(20);
        rig.b->push(0x21);
        rig.run(1500);
        rig.b->push(0x43);
        rig.b->push(0x65);
        rig.run(1500);
    };
    Dm01Rig plain;
    runProgram(plain);
    // Makes sure the reference run took both FIFO and timer interrupts, as the comparison would
    // otherwise cover little more than the idle loop.
    ASSERT_EQ(plain.b->ram[0x12], 0x65);
    ASSERT_GT(plain.b->ram[0x10], 0);

    struct Case {
        const char* name;
        std::array<int, 2> readWatch;
        bool reported;
    };
    const Case cases[] = {
        {"unwatched", {0, 0}, false},
        {"only the main processor watched", {1, 0}, false},
        {"watched", {0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dm01Rig rig;
        // Put back before the checks, so that a failing one cannot leave the watch on for other
        // tests.
        const BusWatch saved = vorn::busWatch;
        dm01Reads = 0;
        vorn::busWatch.readWatch[0] = c.readWatch[0];
        vorn::busWatch.readWatch[1] = c.readWatch[1];
        vorn::busWatch.callback = &dm01CountRead;
        runProgram(rig);
        vorn::busWatch = saved;
        // The idle BRA reads 2 bytes in 3 cycles, so a watched run reports about 2,000 reads, well
        // above the limit of 1,000.
        EXPECT_EQ(dm01Reads > 1000, c.reported) << dm01Reads;
        // A null readPages sends the reads through the decode; otherwise it points to the board's
        // own page table.
        EXPECT_EQ(rig.b->readPages, c.reported ? nullptr : rig.b->readPageTable.data());
        EXPECT_EQ(rig.b->pc, plain.b->pc);
        EXPECT_EQ(rig.b->s, plain.b->s);
        EXPECT_EQ(rig.b->dd, plain.b->dd);
        EXPECT_EQ(rig.b->cc, plain.b->cc);
        EXPECT_EQ(rig.b->acc, plain.b->acc);
        EXPECT_EQ(rig.b->fifoReq, plain.b->fifoReq);
        EXPECT_EQ(rig.b->ram, plain.b->ram);
    }
}
