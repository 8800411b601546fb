// The ColdFire 5206e core on a flat test board: exceptions and interrupts, the status register,
// MOVEC, chip selects and the instruction-cache timing, the register window and its modules, the
// page caches and the batch runner.
#include "cpu/corestate.h"
#include "cpu/tests/corestate_schema.h"
#include "cpu/tests/mcf5206e_board.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace cftest;

namespace {

std::unique_ptr<CfBoard> cfBoard(uint32_t model = mcf5206e::kModel5206e)
{
    auto b = std::make_unique<CfBoard>();
    b->start(model);
    b->sim.cs[0].ws = 0; // cycle checks see the handlers' own charges
    return b;
}

constexpr uint32_t kMbar = 0x40000000;

struct CfSaved {
    std::vector<std::uint8_t> bytes;
    std::vector<SchemaEntry> schema;
};

CfSaved cfSave(mcf5206e& core)
{
    CfSaved s;
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.attachOutput(s.bytes);
    ar.visit(core);
    EXPECT_FALSE(ar.failed) << ar.error;
    s.schema = ar.schema;
    return s;
}

// MOVEC D0 to the control register code.
void cfMovec(CfBoard& b, uint32_t value, uint16_t code)
{
    b.d(0) = value;
    b.code({0x4E7B, code}, b.pc());
    b.execute();
}

void cfMapWindow(CfBoard& b)
{
    cfMovec(b, kMbar | 1, 0x0C0F);
}

// The last bus access the board's watch hooks saw.
struct BusWatch {
    uint32_t address = 0, cs = 0, size = 0;
    char kind = 0;

    void attach(CfBoard& b)
    {
        b.watchAddress = &address;
        b.watchCs = &cs;
        b.watchSize = &size;
        b.watchKind = &kind;
    }
};

} // namespace

TEST(Mcf5206eCore, ResetLoadsVectorsAndSetsModel)
{
    auto b = cfBoard();
    EXPECT_EQ(b->a(7), kCfStack);
    EXPECT_EQ(b->pc(), kCfCode);
    EXPECT_EQ(b->m68k_cpu.mode, 16u);
    EXPECT_EQ(b->m68k_cpu.int_mask, 7u);
    EXPECT_EQ(b->dw180598, 0x7F010u);
    EXPECT_EQ(b->cfTableBuilt, 1u);
    // A second reset keeps the table that the first one built.
    b->opcode_table[0x4E71] = nullptr;
    b->reset();
    EXPECT_EQ(b->opcode_table[0x4E71], nullptr);
    b->resetCore(3);
    EXPECT_EQ(b->m68k_cpu.mode, 1u);
    b->resetCore(32);
    EXPECT_EQ(b->m68k_cpu.mode, 32u);
}

TEST(Mcf5206eCore, MisalignedStackFrameRecordsFormat)
{
    auto b = cfBoard();
    b->a(7) = 0x1001;
    b->code({0x4AFC}); // ILLEGAL
    b->execute();
    EXPECT_EQ(b->a(7), 0xFF8u);
    EXPECT_EQ(b->get32(0xFFC), kCfCode);
    EXPECT_EQ(b->get16(0xFFA) & 0x2000, 0x2000u);
    EXPECT_EQ(b->get16(0xFF8), 0x5000u | 4 * 4);
    EXPECT_EQ(b->pc(), cfHandler(4));
    ASSERT_EQ(b->exceptionsSeen.size(), 1u);
    EXPECT_EQ(b->exceptionsSeen[0], 4u);
}

TEST(Mcf5206eCore, InterruptAcceptanceByMask)
{
    auto b = cfBoard();
    b->m68k_cpu.int_mask = 7;
    EXPECT_FALSE(b->requestInterrupt(7, 31));
    EXPECT_EQ(b->m68k_cpu.int_mask, 7u);
    EXPECT_EQ(b->pc(), cfHandler(31));
    auto c = cfBoard();
    c->m68k_cpu.int_mask = 3;
    const uint32_t sp = c->a(7);
    EXPECT_TRUE(c->requestInterrupt(3, 27));
    EXPECT_EQ(c->a(7), sp);
    EXPECT_EQ(c->pc(), kCfCode);
    EXPECT_FALSE(c->requestInterruptPacked(4 << 8 | 28));
    EXPECT_EQ(c->m68k_cpu.int_mask, 4u);
}

TEST(Mcf5206eCore, StatusRegisterMasks)
{
    auto b = cfBoard();
    b->setStatusRegister(0xFFFF);
    EXPECT_EQ(b->m68k_cpu.t0_flag, 0u);
    EXPECT_EQ(b->m68k_cpu.m_flag, 2u);
    EXPECT_EQ(b->statusRegister(), 0xB71Fu);
    b->m68k_cpu.mode = 32;
    b->setStatusRegister(0xFFFF);
    EXPECT_NE(b->m68k_cpu.t0_flag, 0u);
}

TEST(Mcf5206eCore, MovecCases)
{
    auto b = cfBoard();
    cfMovec(*b, 0x12345678, 0x0801);
    EXPECT_EQ(b->m68k_cpu.vbr, 0x12300000u);
    EXPECT_EQ(b->num_clks, 9u);
    b->icache.tags.fill(0x1200);
    cfMovec(*b, 0x81000000, 0x0002);
    EXPECT_EQ(b->num_clks, 265u);
    EXPECT_EQ(b->icache.enabled, 1);
    for (uint32_t t : b->icache.tags)
        EXPECT_EQ(t, 0u);
    cfMovec(*b, 0x20000001, 0x0C04);
    EXPECT_EQ(b->rambarBase, 0x20000000u);
    EXPECT_EQ(b->rambarValid, 1);
    cfMovec(*b, 0, 0x0801);
    const uint32_t at = b->pc();
    cfMovec(*b, 0, 0x0123); // no such register
    EXPECT_EQ(b->pc(), cfHandler(4));
    EXPECT_EQ(b->get32(b->a(7) + 4), at);

    auto u = cfBoard();
    u->setStatusRegister(0x0000);
    u->code({0x4E7B, 0x0801});
    u->execute();
    EXPECT_EQ(u->get32(u->a(7) + 4), kCfCode); // stacked: the MOVEC itself
    EXPECT_EQ(u->pc(), cfHandler(8));
    // The extension word was not fetched.
    for (const auto& acc : u->accesses('P'))
        EXPECT_NE(acc.address, kCfCode + 2);
}

TEST(Mcf5206eCore, StoppedCoreClocksTimersUntilInterrupt)
{
    auto s = cfBoard();
    cfMapWindow(*s);
    s->write8(kMbar + 0x1C, 5 << 2);
    s->write16(kMbar + 0x36, 0x3DFE);
    s->write16(kMbar + 0x104, 99);
    s->write16(kMbar + 0x100, 0x001B);
    s->code({0x4E72, 0x2000}, s->pc());
    const uint32_t after = s->pc() + 4;
    s->execute();
    ASSERT_EQ(s->m68k_cpu.stopped, 1u);
    int steps = 0;
    while (s->m68k_cpu.stopped && steps < 100) {
        EXPECT_EQ(s->execute(), 20u);
        ++steps;
    }
    EXPECT_EQ(s->m68k_cpu.stopped, 0u);
    EXPECT_EQ(s->pc(), cfHandler(29));
    EXPECT_EQ(s->get32(s->a(7) + 4), after);
    // The interrupt's cycles are charged to the next step.
    EXPECT_EQ(s->m68k_cpu.int_cycles, 44u);
    s->put16(cfHandler(29), 0x4E71);
    EXPECT_EQ(s->execute(), 44u + 3u);
}

TEST(Mcf5206eDecode, GlobalChipSelectAndIcacheTiming)
{
    auto b = std::make_unique<CfBoard>();
    b->start();
    // Before CSMR0 is written, an address in an enabled chip select 1 still decodes to 0.
    b->sim.cs[1] = {2, 0x00800000, 0xFFFF0000, 0, 1};
    b->num_clks = 0;
    EXPECT_EQ(b->chipSelect(0x00800010, 0), 0u);
    EXPECT_EQ(b->num_clks, 15u);
    b->sim.csProgrammed = 1;
    b->sim.cs[0].mask = 0xFFF00000;
    EXPECT_EQ(b->chipSelect(0x00800010, 0), 1u);
    EXPECT_EQ(b->chipSelect(0x00900010, 0), 255u);
    // Instruction cache: a new page with 3 wait states costs 16, the same page again 1.
    b->sim.cs[0].ws = 3;
    b->icache.enabled = 1;
    b->num_clks = 0;
    EXPECT_EQ(b->chipSelect(0x1000, b->icacheAccessType(0x1000)), 0u);
    EXPECT_EQ(b->num_clks, 16u);
    b->num_clks = 0;
    b->chipSelect(0x1002, b->icacheAccessType(0x1002));
    EXPECT_EQ(b->num_clks, 1u);
    // The SRAM: data reads served inside, fetches handed to the board with chip select 8.
    b->rambarBase = 0x20000000;
    b->rambarValid = 1;
    b->sram[0x10] = 0xAB;
    b->num_clks = 0;
    EXPECT_EQ(b->read8(0x20000010), 0xAB);
    EXPECT_EQ(b->num_clks, 1u);
    b->log.clear();
    b->setPc(0x20000010);
    b->fetchImmediate16();
    ASSERT_EQ(b->log.size(), 1u);
    EXPECT_EQ(b->log[0].cs, 8u);
}

TEST(Mcf5206eDecode, SramEndAndWindowEdges)
{
    auto b = cfBoard();
    b->rambarBase = 0x20000000;
    b->rambarValid = 1;
    b->sram[0x1FFF] = 0x12;
    EXPECT_EQ(b->read32(0x20001FFF), 0x12000000u);
    b->write32(0x20001FFE, 0xAABBCCDD);
    EXPECT_EQ(b->sram[0x1FFE], 0xAA);
    EXPECT_EQ(b->sram[0x1FFF], 0xBB);
    cfMapWindow(*b);
    b->sim.regs[0xFF] = 0x5A;
    EXPECT_EQ(b->read16(kMbar + 0xFF), 0x5A00u);
    b->write8(kMbar + 0x140 + 0x30, 0); // UIVR
    b->write16(kMbar + 0x140 + 0x30, 0x1234);
    EXPECT_EQ(b->uart.ch[0].uivr, 0x34);
    b->write8(kMbar + 0x1C5, 0xFF);
    b->write8(kMbar + 0x1C9, 0x81);
    b->write8(kMbar + 0x1C9, 0x81);
    EXPECT_EQ(b->parallelCalls, 1);
    EXPECT_EQ(b->parallelChanged, 0x81);
    EXPECT_EQ(b->read8(kMbar + 0x1C9), 0x81);
    // Chip-select registers: CSAR1, CSMR1, CSCR1 decode chip select 1; CSMR0 ends the global select.
    b->write16(kMbar + 0x70, 0x0080);
    b->write32(kMbar + 0x74, 0x000F0001);
    b->write16(kMbar + 0x7A, 0x0C03);
    EXPECT_EQ(b->sim.cs[1].base, 0x00800000u);
    EXPECT_EQ(b->sim.cs[1].mask, 0xFFF00000u);
    EXPECT_EQ(b->sim.cs[1].ws, 3u);
    EXPECT_EQ(b->sim.cs[1].en, 3u);
    EXPECT_EQ(b->sim.csProgrammed, 0u);
    b->write32(kMbar + 0x68, 0x000F0000);
    EXPECT_EQ(b->sim.csProgrammed, 1u);
}

TEST(Mcf5206eModules, TimerCases)
{
    struct TimerCase {
        const char* name;
        uint16_t tmr;
        uint32_t clocks;
        uint16_t tcn;
        uint8_t ter;
    };
    const TimerCase cases[] = {
        {"restart at reference", 0x0019 | 0x02, 25, 5, 2},
        {"free running past reference", 0x0011 | 0x02, 25, 25, 2},
        {"stopped clock source", 0x0019, 25, 0, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Z20Mcf5206Timer t;
        t.resetState();
        t.setReg16(1, 0, tc.tmr);
        t.setReg16(1, 4, 9);
        t.clock(tc.clocks);
        EXPECT_EQ(t.reg16(1, 0x0C), tc.tcn);
        EXPECT_EQ(t.ter(1), tc.ter);
    }
    auto b = cfBoard();
    cfMapWindow(*b);
    b->write16(kMbar + 0x104, 9);
    b->write16(kMbar + 0x100, 0x001B);
    b->timer.clock(25);
    b->write8(kMbar + 0x111, 0x00);
    EXPECT_EQ(b->timer.ter(1), 2);
    b->timer.ter(1) = 3;
    b->write8(kMbar + 0x111, 0x02);
    EXPECT_EQ(b->timer.ter(1), 1);
    b->write16(kMbar + 0x100, 0x0000); // RST clear after running: reset
    EXPECT_EQ(b->timer.reg16(1, 4), 0xFFFF);
    EXPECT_EQ(b->timer.reg16(1, 0x0C), 0);
    EXPECT_EQ(b->timer.ter(1), 0);
    // Never enabled: TMR written with RST clear changes nothing else.
    b->write16(kMbar + 0x124, 7);
    b->write16(kMbar + 0x120, 0x0000);
    EXPECT_EQ(b->timer.reg16(2, 4), 7);
}

TEST(Mcf5206eModules, MaskedAndGraceInterrupts)
{
    auto b = cfBoard();
    cfMapWindow(*b);
    b->write8(kMbar + 0x1C, 5 << 2);
    b->timer.setReg16(1, 0, 0x0010);
    b->timer.ter(1) = 2;
    b->setStatusRegister(0x2000);
    b->clockPeripherals(1); // IMR still masks timer 1
    EXPECT_EQ(b->pc(), kCfCode + 4);
    b->sim.regs[0x36] = 0x3D;
    b->rteGrace = 1;
    b->m68k_cpu.ir = 0x4E73;
    b->clockPeripherals(1);
    EXPECT_EQ(b->m68k_cpu.int_mask, 0u);
    b->m68k_cpu.ir = 0x4E71;
    b->clockPeripherals(1);
    EXPECT_EQ(b->m68k_cpu.int_mask, 5u);
    EXPECT_EQ(b->pc(), cfHandler(29));
}

TEST(Mcf5206eModules, UartCharacterTimeFifoAndTransmit)
{
    Z20Mcf5206Uart u;
    u.resetState();
    u.write(0x08, 0x10); // reset mode pointer
    u.write(0x00, 0x13);
    u.write(0x00, 0x07);
    u.write(0x18, 0x00);
    u.write(0x1C, 0x41);
    EXPECT_EQ(u.ch[0].baud, 19230u);
    EXPECT_EQ(u.ch[0].charTime, 20800u);
    // A divider of 0 keeps the character time (never divides by a baud of 0).
    u.write(0x1C, 0x00);
    EXPECT_EQ(u.ch[0].charTime, 20800u);
    u.write(0x1C, 0x41);
    u.write(0x0C, 0x55); // transmitter off: lost
    EXPECT_EQ(u.busy, 0u);
    std::vector<uint8_t> sent;
    u.transmitted[0] = [&](uint8_t v) { sent.push_back(v); };
    u.write(0x08, 0x05); // receiver and transmitter on
    u.write(0x0C, 0x41);
    u.write(0x0C, 0x42); // TxRDY clear: lost
    u.clock(1);
    u.clock(20800);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], 0x41);
    for (uint8_t v : {1, 2, 3, 4})
        u.receive(0, v);
    EXPECT_EQ(u.ch[0].usr & 3, 3);
    EXPECT_EQ(u.read(0x0C), 1);
    EXPECT_EQ(u.read(0x0C), 2);
    EXPECT_EQ(u.read(0x0C), 3);
    EXPECT_EQ(u.ch[0].usr & 1, 0);
}

// The paced receive queue hands its bytes to the receiver one character time apart, overrunning a
// full FIFO like any other byte, and stops clocking when it is empty.
TEST(Mcf5206eModules, UartPacedReceiveQueue)
{
    Z20Mcf5206Uart u;
    u.resetState();
    u.write(0x08, 0x10);
    u.write(0x00, 0x13);
    u.write(0x00, 0x07);
    u.write(0x18, 0x00);
    u.write(0x1C, 0x41); // 20,800 cycles a character
    u.write(0x08, 0x01); // receiver on
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(u.queueReceive(0, bytes, 5), 5u);
    EXPECT_EQ(u.busy, 4u);
    struct Step {
        uint32_t cycles;
        uint8_t fifoCount, overrun;
        uint32_t queued, busy;
    };
    const Step steps[] = {
        {20799, 0, 0, 5, 4}, {1, 1, 0, 4, 4}, {41600, 3, 0, 2, 4}, {20800, 3, 2, 1, 4}, {20800, 3, 2, 0, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.queued);
        u.clock(s.cycles);
        EXPECT_EQ(u.ch[0].fifoCount, s.fifoCount);
        EXPECT_EQ(u.ch[0].usr & 2, s.overrun);
        EXPECT_EQ(u.ch[0].queueCount, s.queued);
        EXPECT_EQ(u.busy, s.busy);
    }
    EXPECT_EQ(u.read(0x0C), 1);
    EXPECT_EQ(u.read(0x0C), 2);
    EXPECT_EQ(u.read(0x0C), 3);
    // A queue takes 100 bytes; reset empties it.
    const std::vector<uint8_t> many(150, 0x7E);
    EXPECT_EQ(u.queueReceive(1, many.data(), many.size()), 100u);
    EXPECT_EQ(u.queueReceive(1, many.data(), 1), 0u);
    EXPECT_EQ(u.busy, 8u);
    u.resetState();
    EXPECT_EQ(u.ch[1].queueCount, 0u);
    EXPECT_EQ(u.busy, 0u);
}

TEST(Mcf5206eModules, MbusReadSequence)
{
    struct Log {
        std::vector<std::string> calls;
    } lg;
    Z20Mcf5206Mbus m;
    m.addressPhase = [&](uint8_t a, uint8_t rw, bool&) {
        lg.calls.push_back("addr " + std::to_string(a) + " " + std::to_string(rw));
    };
    m.dataRead = [&](uint8_t a, uint8_t i, uint8_t& d) {
        lg.calls.push_back("read " + std::to_string(a) + " " + std::to_string(i));
        d = i;
    };
    m.write(0x08, 0x80);
    m.write(0x08, 0x80);
    m.write(0x08, 0xB0); // MSTA: start
    m.write(0x10, 0xA1);
    m.clock(m.byteTime);
    m.read(0x10);
    m.clock(m.byteTime);
    m.read(0x10);
    m.clock(m.byteTime);
    ASSERT_EQ(lg.calls.size(), 3u);
    EXPECT_EQ(lg.calls[0], "addr 160 1");
    EXPECT_EQ(lg.calls[1], "read 160 160");
    EXPECT_EQ(lg.calls[2], "read 160 161");
}

TEST(Mcf5206eModules, LiveIprShowsMaskedUart)
{
    auto b = cfBoard();
    cfMapWindow(*b);
    b->iprLive = 1;
    b->uart.ch[0].uisr = 2;
    b->uart.ch[0].uimr = 2;
    EXPECT_EQ(b->read16(kMbar + 0x3A) & (1u << 12), 1u << 12);
}

TEST(Mcf5206eBatch, LazyTimersMatchPerStep)
{
    // A counting loop with a timer interrupt whose handler counts and returns.
    auto run = [](bool lazy, bool batch) {
        auto b = cfBoard();
        b->pages = true;
        cfMapWindow(*b);
        b->write8(kMbar + 0x1C, 5 << 2);
        b->write16(kMbar + 0x36, 0x3DFE);
        b->write16(kMbar + 0x104, 999);
        b->write16(kMbar + 0x100, 0x001B);
        b->setStatusRegister(0x2000);
        // loop: ADDQ.L #1,D0; BRA loop
        b->code({0x5280, 0x60FC}, b->pc());
        // handler: ADDQ.L #1,D1; MOVEQ #2,D2; MOVE.B D2,TER1 (clears REF); RTE
        b->code({0x5281, 0x7402, 0x13C2, 0x4000, 0x0111, 0x4E73}, cfHandler(29));
        b->timer.lazy = lazy ? 1 : 0;
        b->log.clear();
        b->logging = false;
        std::vector<std::pair<uint64_t, uint32_t>> trace;
        uint64_t total = 0;
        constexpr uint64_t kEnd = 200000;
        auto stepOnce = [&] {
            const uint32_t before = b->m68k_cpu.int_mask;
            total += b->execute();
            if (b->m68k_cpu.int_mask != before && b->m68k_cpu.int_mask == 5)
                trace.emplace_back(total, b->pc());
        };
        if (!batch) {
            while (total < kEnd)
                stepOnce();
        } else {
            b->batchMode = 1;
            while (total < kEnd) {
                b->batchBudget = b->cyclesUntilModuleEvent();
                if (b->batchBudget == 0) {
                    stepOnce();
                    continue;
                }
                b->pendingCycles = 0;
                uint32_t steps = 0, last = 0;
                const bool ended = b->runBatch(total, kEnd - total, steps, total, 0xFFFFFFFF, last);
                b->timer.pending += b->pendingCycles;
                b->pendingCycles = 0;
                if (ended) {
                    const uint32_t before = b->m68k_cpu.int_mask;
                    total += last;
                    b->clockPeripherals(last);
                    if (b->m68k_cpu.int_mask != before && b->m68k_cpu.int_mask == 5)
                        trace.emplace_back(total, b->pc());
                }
            }
        }
        return std::make_tuple(trace, b->d(0), b->d(1), cfSave(*b).bytes, b->get32(kCfStack - 8));
    };
    const auto perStep = run(false, false);
    const auto lazy = run(true, false);
    EXPECT_FALSE(std::get<0>(perStep).empty());
    EXPECT_EQ(std::get<0>(perStep), std::get<0>(lazy));
    EXPECT_EQ(std::get<1>(perStep), std::get<1>(lazy));
    const auto batched = run(true, true);
    EXPECT_EQ(std::get<0>(batched), std::get<0>(perStep));
    EXPECT_EQ(std::get<1>(batched), std::get<1>(perStep));
    EXPECT_EQ(std::get<2>(batched), std::get<2>(perStep));
    // Registers, module state and SRAM as saved, and the last interrupt frame in memory.
    EXPECT_EQ(std::get<3>(batched), std::get<3>(lazy));
    EXPECT_EQ(std::get<4>(batched), std::get<4>(perStep));
}

TEST(Mcf5206eBatch, StopsAtStepLimitAndAfterWindowWrite)
{
    auto b = cfBoard();
    b->pages = true;
    b->logging = false;
    b->code({0x60FE}); // BRA *
    b->batchMode = 1;
    b->batchBudget = 0xFFFFFFFF;
    uint32_t steps = mcf5206e::kStepLimit - 10;
    uint64_t total = 0;
    uint32_t last = 0;
    EXPECT_FALSE(b->runBatch(0, ~0ull, steps, total, 0xFFFFFFFF, last));
    EXPECT_EQ(steps, mcf5206e::kStepLimit);
    EXPECT_EQ(b->pendingCycles, 10u * 2);
    // A register-window write ends the batch and hands over the pending cycles.
    auto w = cfBoard();
    w->pages = true;
    cfMapWindow(*w);
    w->d(1) = kMbar + 0x1C9;
    w->code({0x4E71, 0x1281, 0x60FE}, w->pc()); // NOP; MOVE.B D1,(A1)
    w->a(1) = kMbar + 0x1C9;
    w->batchMode = 1;
    w->batchBudget = 1000000;
    steps = 0;
    total = 0;
    EXPECT_TRUE(w->runBatch(0, ~0ull, steps, total, 0xFFFFFFFF, last));
    EXPECT_EQ(steps, 1u);
    EXPECT_EQ(w->pendingHanded, 3u);
    EXPECT_EQ(w->fetchPages[(w->pc() >> 9) & 0xFF].tag, 1u); // flushed
}

namespace {

std::string cfLoad(mcf5206e& core, const CfSaved& s)
{
    SnapshotArchive ar(SnapshotArchive::Load);
    ar.attachInput(s.bytes.data(), s.bytes.size(), &s.schema);
    ar.visit(core);
    ar.finish();
    if (!ar.failed && ar.position != s.bytes.size())
        return "trailing bytes";
    return ar.error;
}

} // namespace

TEST(Mcf5206eState, FieldListMatchesTheCommittedOne)
{
    auto b = cfBoard();
    EXPECT_EQ(corestate_test::firstSchemaDifference("mcf5206e",
                                                    corestate_test::schemaText(corestate_test::describe(*b))),
              "");
}

// A loop with a timer interrupt, SRAM traffic and a UART byte in flight, saved at several points and
// loaded into a fresh core: both run on to the same registers, memory and module state.
TEST(Mcf5206eState, RunsOnAfterLoadAsTheOriginal)
{
    auto make = [] {
        auto b = cfBoard();
        b->logging = false;
        cfMapWindow(*b);
        cfMovec(*b, 0x20000001, 0x0C04);
        b->write8(kMbar + 0x1C, 5 << 2);
        b->write16(kMbar + 0x36, 0x3DFE);
        b->write16(kMbar + 0x104, 777);
        b->write16(kMbar + 0x100, 0x001B);
        b->write8(kMbar + 0x148, 0x04); // UART 1 transmitter on
        b->write8(kMbar + 0x14C, 0x41);
        b->setStatusRegister(0x2000);
        b->a(0) = 0x20000000;
        // loop: ADDQ.L #1,D0; MOVE.L D0,(A0)+; CMPA.L #$20001000,A0; BNE loop; LEA $20000000,A0; BRA loop
        b->code({0x5280, 0x20C0, 0xB1FC, 0x2000, 0x1000, 0x66F4, 0x41F9, 0x2000, 0x0000, 0x60EC}, b->pc());
        b->code({0x5281, 0x7402, 0x13C2, 0x4000, 0x0111, 0x4E73}, cfHandler(29));
        return b;
    };
    for (int at : {0, 7, 1000, 4321}) {
        SCOPED_TRACE(at);
        auto a = make();
        for (int i = 0; i < at; ++i)
            a->execute();
        const CfSaved saved = cfSave(*a);
        auto b = std::make_unique<CfBoard>();
        b->logging = false;
        std::memcpy(b->mem, a->mem, kCfMemSize);
        ASSERT_EQ(cfLoad(*b, saved), "");
        for (int i = 0; i < 20000; ++i) {
            a->execute();
            b->execute();
        }
        EXPECT_EQ(std::memcmp(b->mem, a->mem, kCfMemSize), 0);
        EXPECT_EQ(cfSave(*b).bytes, cfSave(*a).bytes);
        EXPECT_GT(a->d(1), 0u);
        EXPECT_NE(a->sram[0x10], 0u);
        EXPECT_EQ(a->pc() >> 12, kCfCode >> 12);
    }
}

namespace {

// The UART as snapshots held it before its fields took the chip's names: channel 1's fields under
// "ch1", then channel 2's under "ch2", then the busy bits; written here as that visitor wrote it.
void saveEarlierUart(SnapshotArchive& ar, Z20Mcf5206Uart& u)
{
    ar.pushName("uart");
    for (int i = 0; i < 2; ++i) {
        Z20Mcf5206Uart::Channel& c = u.ch[i];
        ar.pushName(i == 0 ? "ch1" : "ch2");
        ar.field("rxEn", c.rxEn);
        ar.field("txEn", c.txEn);
        ar.field("txLeft", c.txLeft);
        ar.field("fifo", c.fifo.data(), 3);
        ar.field("fifoCount", c.fifoCount);
        ar.field("charTime", c.charTime);
        ar.field("rxReady", c.rxReady);
        for (auto [name, value] : {std::pair<const char*, uint8_t*>{"umr1", &c.umr1},
                                   {"umr2", &c.umr2},
                                   {"usr", &c.usr},
                                   {"ucsr", &c.ucsr},
                                   {"ucr", &c.ucr},
                                   {"txShift", &c.txShift},
                                   {"uipcr", &c.uipcr},
                                   {"uacr", &c.uacr},
                                   {"uisr", &c.uisr},
                                   {"uimr", &c.uimr},
                                   {"ubg1", &c.ubg1},
                                   {"ubg2", &c.ubg2},
                                   {"uivr", &c.uivr},
                                   {"uip", &c.uip},
                                   {"uop", &c.uop},
                                   {"modePtr", &c.modePtr}})
            ar.field(name, *value);
        ar.field("txHold", c.txHold);
        ar.field("baud", c.baud);
        ar.field("queueLeft", c.queueLeft);
        ar.field("queueCount", c.queueCount);
        ar.field("queue", c.queue.data(), 100);
        ar.popName();
    }
    ar.field("busy", u.busy);
    ar.popName();
}

} // namespace

// A snapshot of the core whose UART was saved under the earlier names still loads, into the same
// state as from the current list.
TEST(Mcf5206eState, SnapshotUnderTheEarlierUartNamesLoads)
{
    auto a = cfBoard();
    a->logging = false;
    cfMapWindow(*a);
    a->write8(kMbar + 0x148, 0x04); // UART 1 transmitter on
    a->write8(kMbar + 0x14C, 0x41); // a byte shifting out
    a->write8(kMbar + 0x188, 0x01); // UART 2 receiver on
    a->uart.receive(1, 0x5A);
    const uint8_t queued[] = {0x31, 0x32, 0x33};
    a->uart.queueReceive(0, queued, 3);
    for (int i = 0; i < 2; ++i) {
        Z20Mcf5206Uart::Channel& c = a->uart.ch[i];
        c.ubg1 = static_cast<uint8_t>(0x10 + i);
        c.uivr = static_cast<uint8_t>(0x40 + i);
        c.baud = 9600u * (i + 1);
        c.txHold = 0x100u + i;
    }
    const CfSaved current = cfSave(*a);

    // The earlier UART entries and bytes take the place of the current ones.
    static const std::size_t kSizes[] = {0, 1, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8};
    std::size_t first = 0, offset = 0;
    while (first < current.schema.size() && current.schema[first].path.rfind("uart.", 0) != 0) {
        ASSERT_EQ(current.schema[first].form, SnapshotArchive::Fixed) << current.schema[first].path;
        offset += kSizes[current.schema[first].kind] * current.schema[first].count;
        ++first;
    }
    std::size_t last = first, length = 0;
    while (last < current.schema.size() && current.schema[last].path.rfind("uart.", 0) == 0) {
        length += kSizes[current.schema[last].kind] * current.schema[last].count;
        ++last;
    }
    ASSERT_LT(first, current.schema.size());
    CfSaved uart;
    {
        SnapshotArchive ar(SnapshotArchive::Save);
        ar.attachOutput(uart.bytes);
        saveEarlierUart(ar, a->uart);
        ASSERT_FALSE(ar.failed) << ar.error;
        uart.schema = ar.schema;
    }
    ASSERT_EQ(uart.bytes.size(), length - 4); // the four bytes nothing reads are new
    CfSaved earlier;
    earlier.schema.assign(current.schema.begin(),
                          current.schema.begin() + static_cast<std::ptrdiff_t>(first));
    earlier.schema.insert(earlier.schema.end(), uart.schema.begin(), uart.schema.end());
    earlier.schema.insert(earlier.schema.end(), current.schema.begin() + static_cast<std::ptrdiff_t>(last),
                          current.schema.end());
    earlier.bytes.assign(current.bytes.begin(), current.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    earlier.bytes.insert(earlier.bytes.end(), uart.bytes.begin(), uart.bytes.end());
    earlier.bytes.insert(earlier.bytes.end(),
                         current.bytes.begin() + static_cast<std::ptrdiff_t>(offset + length),
                         current.bytes.end());

    auto b = std::make_unique<CfBoard>();
    b->logging = false;
    ASSERT_EQ(cfLoad(*b, earlier), "");
    EXPECT_EQ(cfSave(*b).bytes, current.bytes);
    EXPECT_EQ(b->uart.ch[0].queueCount, 3u);
    EXPECT_EQ(b->uart.ch[1].baud, 19200u);
    auto c = std::make_unique<CfBoard>();
    c->logging = false;
    ASSERT_EQ(cfLoad(*c, current), "");
    EXPECT_EQ(cfSave(*c).bytes, current.bytes);
}

// A saved queue count past the queue's end is refused and never reaches the core.
TEST(Mcf5206eState, QueueCountPastTheQueueIsRefused)
{
    auto a = cfBoard();
    const uint8_t bytes[] = {0x31, 0x32};
    a->uart.queueReceive(0, bytes, 2);
    for (uint32_t count : {101u, 0x80000000u}) {
        SCOPED_TRACE(count);
        a->uart.ch[0].queueCount = count;
        const CfSaved saved = cfSave(*a);
        auto b = cfBoard();
        EXPECT_EQ(cfLoad(*b, saved), "value out of range for this system");
        EXPECT_EQ(b->uart.ch[0].queueCount, 0u);
    }
}

// The 64 KB lookup table gives the same decode as the plain one and forgets it on every
// chip-select register write.
TEST(Mcf5206eDecode, LookupTableFollowsChipSelectWrites)
{
    auto b = cfBoard();
    cfMapWindow(*b);
    b->sim.lookupOn = 1;
    b->sim.refillLookup();
    b->write32(kMbar + 0x68, 0x000F0000); // CSMR0: chip select 0 is the low 1 MB
    b->write16(kMbar + 0x70, 0x0080);     // CSAR1
    b->write32(kMbar + 0x74, 0x000F0000); // CSMR1
    b->write16(kMbar + 0x7A, 0x0801);     // CSCR1: 2 wait states, enabled
    const uint32_t addresses[] = {0x00000100, 0x00800010, 0x008F0000, 0x00900000};
    const uint32_t want[] = {0, 1, 1, 255};
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < std::size(addresses); ++i) {
            SCOPED_TRACE(addresses[i]);
            EXPECT_EQ(b->chipSelect(addresses[i], 0), want[i]);
        }
    EXPECT_EQ(b->sim.lookup[0x0080], 1);
    b->write16(kMbar + 0x7A, 0x0800); // disabled
    EXPECT_EQ(b->sim.lookup[0x0080], 254);
    EXPECT_EQ(b->chipSelect(0x00800010, 0), 255u);
}

// Pages a board asks to watch record every fast access through the watch pointers; the last SRAM
// page is never cached.
TEST(Mcf5206eDecode, WatchedPagesAndSramPages)
{
    auto b = cfBoard();
    b->pages = true;
    b->watchPages = true;
    BusWatch watch;
    watch.attach(*b);
    b->batchMode = 1;
    b->read16(0x5000); // fills the page
    b->fastWrite16(0x5004, 0xBEEF);
    EXPECT_EQ(b->get16(0x5004), 0xBEEFu);
    EXPECT_EQ(watch.address, 0x5004u);
    EXPECT_EQ(watch.size, 16u);
    EXPECT_EQ(watch.kind, 'W');
    // A long at the page's last bytes goes the slow way instead of running past the page.
    b->log.clear();
    EXPECT_EQ(b->fastRead32(0x51FE), b->get32(0x51FE));
    EXPECT_EQ(b->log.size(), 1u);
    b->rambarBase = 0x20000000;
    b->rambarValid = 1;
    b->read8(0x20001E00);
    EXPECT_EQ(b->dataPages[(0x20001E00 >> 9) & 0xFF].tag, 1u);
    b->read8(0x20000200);
    EXPECT_EQ(b->dataPages[(0x20000200 >> 9) & 0xFF].tag, 0x20000200u);
}

// In batch mode an access that fits its page is served from the page without reaching the bus; one
// that runs past the page's end, a write to a page handed out for reads only, and an extension word
// at the page's end go to the board. Either way the value, the memory and the wait states agree.
TEST(Mcf5206eDecode, PageFastPathsStopAtThePageEnd)
{
    struct PageCase {
        char kind; // 'R' read, 'W' write, 'P' extension word
        uint32_t offset;
        int size;
        bool readOnly;
    };
    std::vector<PageCase> cases;
    for (char kind : {'R', 'W'})
        for (int size : {1, 2, 4})
            for (uint32_t offset = 0x1F8; offset < 0x200; ++offset)
                cases.push_back({kind, offset, size, false});
    for (int size : {1, 2, 4})
        cases.push_back({'W', 0x100, size, true});
    for (int size : {2, 4})
        for (uint32_t offset : {0x1F8u, 0x1FAu, 0x1FCu, 0x1FEu})
            cases.push_back({'P', offset, size, false});
    constexpr uint32_t kPage = 0x5000;
    for (const PageCase& tc : cases) {
        SCOPED_TRACE(std::string(1, tc.kind) + " size " + std::to_string(tc.size) + " at " +
                     std::to_string(tc.offset) + (tc.readOnly ? " read-only" : ""));
        auto b = cfBoard();
        b->pages = true;
        b->readOnlyPages = tc.readOnly;
        b->batchMode = 1;
        b->sim.cs[0].ws = 2;
        for (uint32_t i = 0; i < 0x400; ++i)
            b->put8(kPage + i, 0x11 * i + 3);
        const uint32_t a = kPage + tc.offset;
        b->read8(kPage); // fills the data page
        b->setPc(kPage);
        b->fetchImmediate16(); // and the fetch page
        b->log.clear();
        b->num_clks = 0;
        const bool crosses = tc.offset + static_cast<uint32_t>(tc.size) > 0x200;
        const bool bus = crosses || (tc.kind == 'W' && tc.readOnly);
        if (tc.kind == 'R') {
            const uint32_t got = tc.size == 1   ? b->fastRead8(a)
                                 : tc.size == 2 ? b->fastRead16(a)
                                                : b->fastRead32(a);
            EXPECT_EQ(got, tc.size == 1 ? b->get8(a) : tc.size == 2 ? b->get16(a) : b->get32(a));
        } else if (tc.kind == 'W') {
            if (tc.size == 1)
                b->fastWrite8(a, 0xA5);
            else if (tc.size == 2)
                b->fastWrite16(a, 0xA55A);
            else
                b->fastWrite32(a, 0xA55AC33C);
            EXPECT_EQ(tc.size == 1   ? b->get8(a)
                      : tc.size == 2 ? b->get16(a)
                                     : b->get32(a),
                      tc.size == 1   ? 0xA5u
                      : tc.size == 2 ? 0xA55Au
                                     : 0xA55AC33Cu);
        } else {
            b->setPc(a);
            const uint32_t got = tc.size == 2 ? b->fastFetch16() : b->fastFetch32();
            EXPECT_EQ(got, tc.size == 2 ? b->get16(a) : b->get32(a));
            EXPECT_EQ(b->pc(), a + static_cast<uint32_t>(tc.size));
        }
        EXPECT_EQ(b->log.size(), bus ? 1u : 0u);
        if (!b->log.empty()) {
            EXPECT_EQ(b->log[0].kind, tc.kind);
            EXPECT_EQ(b->log[0].address, a);
        }
        EXPECT_EQ(b->num_clks, 2u);
        // The neighbours of the access are untouched.
        EXPECT_EQ(b->get8(a - 1), (0x11 * (tc.offset - 1) + 3) & 0xFF);
        EXPECT_EQ(b->get8(a + static_cast<uint32_t>(tc.size)), (0x11 * (tc.offset + tc.size) + 3) & 0xFF);
    }
}

// MOVEM in batch mode moves what it moves in single steps, with the same cycles: inside a page, up to
// its last byte, across its end, into a page handed out for reads only, and on a watched page (whose
// last access is recorded).
TEST(Mcf5206eDecode, MovemOnThePageCachesMatchesTheBus)
{
    struct MovemCase {
        const char* name;
        bool load;
        uint32_t base; // A0
        int16_t disp;  // 0: the (A0) form
        bool readOnly;
        bool watched;
        bool onBus; // the batch run reaches the bus
    };
    const MovemCase cases[] = {
        {"store inside", false, 0x5100, 0, false, false, false},
        {"load inside", true, 0x5100, 0, false, false, false},
        {"store to the page end", false, 0x51C8, 0, false, false, false},
        {"load to the page end", true, 0x51C8, 0, false, false, false},
        {"store across the end", false, 0x51D0, 0, false, false, true},
        {"load across the end", true, 0x51D2, 0, false, false, true},
        {"store with displacement", false, 0x5180, -0x40, false, false, false},
        {"load with displacement across", true, 0x5180, 0x60, false, false, true},
        {"store to a read-only page", false, 0x5100, 0, true, false, true},
        {"load from a read-only page", true, 0x5100, 0, true, false, false},
        {"store on a watched page", false, 0x5100, 0, false, true, false},
    };
    for (const MovemCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        // MOVEM.L D1-D7/A1-A6,(A0) or (d16,A0); the loads from the same place.
        const uint16_t op = static_cast<uint16_t>((tc.load ? 0x4CC0 : 0x48C0) | (tc.disp ? 0x28 : 0x10));
        const uint16_t list = 0x7EFE;
        auto run = [&](bool batch) {
            auto b = cfBoard();
            b->sim.cs[0].ws = 1;
            b->pages = batch;
            b->batchMode = batch ? 1 : 0;
            b->readOnlyPages = tc.readOnly;
            b->watchPages = tc.watched;
            BusWatch watch;
            watch.attach(*b);
            for (uint32_t i = 0; i < 0x400; ++i)
                b->put8(0x5000 + i, 0x37 * i + 1);
            for (int n = 1; n < 8; ++n)
                b->d(n) = 0x01010101u * static_cast<uint32_t>(n);
            for (int n = 1; n < 7; ++n)
                b->a(n) = 0x10101010u * static_cast<uint32_t>(n);
            b->a(0) = tc.base;
            if (tc.disp)
                b->code({op, list, static_cast<uint16_t>(tc.disp)});
            else
                b->code({op, list});
            b->read8(0x5000); // fills the data page
            b->log.clear();
            const uint32_t cycles = b->execute();
            uint32_t busData = 0;
            for (const auto& acc : b->log)
                busData += acc.kind == 'R' || acc.kind == 'W';
            std::vector<uint32_t> regs;
            for (int n = 0; n < 8; ++n) {
                regs.push_back(b->d(n));
                regs.push_back(b->a(n));
            }
            std::vector<uint8_t> mem(b->mem + 0x5000, b->mem + 0x5400);
            return std::make_tuple(cycles, regs, mem, busData, watch.address, watch.kind);
        };
        const auto plain = run(false);
        const auto batched = run(true);
        EXPECT_EQ(std::get<0>(batched), std::get<0>(plain));
        EXPECT_EQ(std::get<1>(batched), std::get<1>(plain));
        EXPECT_TRUE(std::get<2>(batched) == std::get<2>(plain));
        EXPECT_EQ(std::get<3>(plain), 13u);
        EXPECT_EQ(std::get<3>(batched) != 0, tc.onBus);
        if (tc.watched) {
            EXPECT_EQ(std::get<4>(batched), tc.base + 12 * 4);
            EXPECT_EQ(std::get<5>(batched), 'W');
        }
    }
}
