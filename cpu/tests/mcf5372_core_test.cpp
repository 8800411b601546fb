// The ColdFire 5372 core: the clock ratio, the interrupt controllers, MOVEC, the SRAM and chip selects,
// the added instructions and the programmable interrupt timers, on a flat test board.
#include "cpu/tests/mcf5372_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

using cf5372test::Board5372;
using cf5372test::handler5372;
using cf5372test::kCode5372;

namespace {

// The vector of the exception frame on top of the stack.
uint32_t frameVector5372(const Board5372& b)
{
    return (b.get16(b.m68k_cpu.ar[7]) & 0x3FC) >> 2;
}

} // namespace

TEST(Mcf5372Clock, CoreCyclesBecomeBusTicksCarryingTheRest)
{
    struct Case {
        const char* name;
        uint8_t podr;
        bool zid;
        uint32_t cycles[3];
        uint32_t ticks[3];
        uint32_t carry[3];
    };
    const Case cases[] = {
        {"reset ratio 2:6", 0x26, false, {7, 2, 3}, {2, 1, 1}, {2, 0, 0}},
        {"CPUDIV 0 runs 1:1", 0x0F, false, {7, 2, 3}, {7, 2, 3}, {0, 0, 0}},
        {"peripheral clock equals core clock", 0x26, true, {7, 2, 3}, {7, 2, 3}, {0, 0, 0}},
        {"ratio 1:4", 0x14, false, {5, 1, 2}, {1, 0, 1}, {1, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board5372 b;
        b.zidClock = c.zid;
        b.start();
        b.write8(0xFC0C0000, c.podr);
        EXPECT_EQ(b.read8(0xFC0C0000), c.podr);
        b.busCarry = 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(b.coreToBus(c.cycles[i]), c.ticks[i]);
            EXPECT_EQ(b.busCarry, c.carry[i]);
        }
    }
}

// The PLL's four byte registers read back what was written, are left alone by a reset, and take
// no word or long access; only PODR changes the clock ratio.
TEST(Mcf5372Clock, PllRegistersAreBytesThatAResetLeavesAlone)
{
    struct Reg {
        const char* name;
        uint32_t address;
        uint8_t built, written;
    };
    constexpr Reg kRegs[] = {{"PODR", 0xFC0C0000, 0x26, 0x14},
                             {"PCR", 0xFC0C0004, 0x00, 0x5A},
                             {"PMDR", 0xFC0C0008, 0x00, 0xA5},
                             {"PFDR", 0xFC0C000C, 0x00, 0x7C}};
    Board5372 b;
    b.start();
    for (const Reg& r : kRegs) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(b.read8(r.address), r.built);
        b.write8(r.address, r.written);
    }
    b.busCarry = 0;
    EXPECT_EQ(b.coreToBus(4), 1u) << "PODR 0x14: four core cycles a bus tick";
    b.write16(0xFC0C0004, 0x1111);
    b.write32(0xFC0C0008, 0x22222222);
    b.reset();
    for (const Reg& r : kRegs) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(b.read8(r.address), r.written);
        EXPECT_EQ(b.read16(r.address), 0u);
        EXPECT_EQ(b.read32(r.address), 0u);
    }
    EXPECT_EQ(b.pcr, 0x5A);
    EXPECT_EQ(b.pmdr, 0xA5);
    EXPECT_EQ(b.pfdr, 0x7C);
    // Other offsets of the module hold nothing.
    b.write8(0xFC0C0001, 0x99);
    EXPECT_EQ(b.read8(0xFC0C0001), 0u);
    EXPECT_EQ(b.read8(0xFC0C0000), 0x14);
}

TEST(Mcf5372Clock, ExecuteReturnsBusTicksAndAdvancesBusClock)
{
    Board5372 b;
    b.start();
    b.code({0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x4E71});
    uint64_t cycles = 0, ticks = 0;
    for (int i = 0; i < 6; ++i) {
        const uint64_t before = b.coreClock;
        ticks += b.execute();
        cycles += b.coreClock - before;
    }
    EXPECT_GT(cycles, 0u);
    EXPECT_EQ(ticks, (cycles * 2) / 6);
    EXPECT_EQ(b.busClock, ticks);
    EXPECT_EQ(b.busCarry, (cycles * 2) % 6);
}

TEST(Mcf5372Interrupts, HighestLevelWinsAndTiesGoToIntc0AndTheHigherSource)
{
    struct Pending {
        int controller, source;
        uint8_t level;
    };
    struct Case {
        const char* name;
        std::vector<Pending> pending;
        uint32_t vector; // 0: nothing taken
    };
    const Case cases[] = {
        {"INTC0 beats INTC1 at equal level", {{0, 5, 4}, {1, 49, 4}}, 69},
        {"higher source wins within a controller", {{0, 5, 4}, {0, 7, 4}}, 71},
        {"a higher level on INTC1 wins", {{0, 5, 3}, {1, 43, 5}}, 171},
        {"a high source number above 31", {{0, 40, 2}, {0, 3, 2}}, 104},
        {"level 0 raises nothing", {{0, 5, 0}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board5372 b;
        b.start();
        for (auto& ic : b.intc)
            ic.imr[0] = ic.imr[1] = 0;
        for (const auto& p : c.pending) {
            auto& ic = b.intc[p.controller];
            ic.ipr[p.source < 32] |= 1u << (p.source & 31);
            ic.icr[static_cast<size_t>(p.source)] = p.level;
        }
        b.raiseHighestInterrupt();
        if (c.vector) {
            EXPECT_EQ(b.pc(), handler5372(c.vector));
            EXPECT_EQ(frameVector5372(b), c.vector);
        } else {
            EXPECT_EQ(b.pc(), kCode5372);
        }
    }
}

TEST(Mcf5372Interrupts, MaskedOrBelowMaskIsNotTaken)
{
    Board5372 b;
    b.start();
    b.intc[1].ipr[0] = 1u << 11;
    b.intc[1].icr[43] = 3;
    EXPECT_FALSE(b.interruptPendingAboveMask()); // IMR still all ones
    b.write8(0xFC04C01D, 0x2B);                  // CIMR: unmask source 43
    EXPECT_EQ(b.intc[1].imr[0], ~(1u << 11));
    EXPECT_TRUE(b.interruptPendingAboveMask());
    EXPECT_EQ(b.ticksToNextEvent(), 0u);
    b.m68k_cpu.int_mask = 3;
    EXPECT_FALSE(b.interruptPendingAboveMask());
    EXPECT_TRUE(b.requestInterrupt(3, 171));
    EXPECT_EQ(b.pc(), kCode5372);
    b.m68k_cpu.int_mask = 2;
    EXPECT_FALSE(b.requestInterrupt(3, 171));
    EXPECT_EQ(b.pc(), handler5372(171));
    EXPECT_EQ(b.m68k_cpu.int_mask, 3u);
}

TEST(Mcf5372Interrupts, ControllerRegisters)
{
    struct Case {
        const char* name;
        uint32_t address;
        uint8_t value;
        uint32_t imrh, imrl; // INTC0 afterwards, from all clear
    };
    const Case cases[] = {
        {"SIMR 0x40 masks everything", 0xFC04801C, 0x40, 0xFFFFFFFF, 0xFFFFFFFF},
        {"SIMR 0x25 masks IMRH bit 5", 0xFC04801C, 0x25, 1u << 5, 0},
        {"SIMR 0x05 masks IMRL bit 5", 0xFC04801C, 0x05, 0, 1u << 5},
        {"CIMR 0x2B on all set clears IMRH bit 11", 0xFC04801D, 0x2B, ~(1u << 11), 0xFFFFFFFF},
        {"CIMR 0x40 unmasks everything", 0xFC04801D, 0x40, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board5372 b;
        b.start();
        const bool fromSet = c.address == 0xFC04801D && c.value != 0x40;
        b.write32(0xFC048008, fromSet ? 0xFFFFFFFF : 0);
        b.write32(0xFC04800C, fromSet ? 0xFFFFFFFF : 0);
        b.write8(c.address, c.value);
        EXPECT_EQ(b.read32(0xFC048008), c.imrh);
        EXPECT_EQ(b.read32(0xFC04800C), c.imrl);
        EXPECT_EQ(b.read8(c.address), 0u);
    }
    Board5372 b;
    b.start();
    b.write8(0xFC048040 + 26, 5);
    EXPECT_EQ(b.read8(0xFC048040 + 26), 5u);
    EXPECT_EQ(b.read8(0xFC04801E), 0x0Fu);
    EXPECT_EQ(b.read8(0xFC0480E8), 0x18u);
    b.write32(0xFC048000, 0x1234); // IPRH is read-only
    EXPECT_EQ(b.read32(0xFC048000), 0u);
    b.reset();
    EXPECT_EQ(b.read8(0xFC048040 + 26), 0u);
    EXPECT_EQ(b.read32(0xFC048008), 0xFFFFFFFFu);
}

TEST(Mcf5372Control, MovecCodesAndSupervisorMode)
{
    Board5372 b;
    b.start();
    b.d(0) = 0x20000001;
    b.code({0x4E7B, 0x0C05, 0x4E7B, 0x0C04, 0x46FC, 0x0000});
    b.execute();
    EXPECT_EQ(b.rambar, 0x20000001u);
    EXPECT_EQ(b.excCount, 0u);
    b.execute(); // the 5206e's RAMBAR code is not this chip's
    EXPECT_EQ(b.pc(), handler5372(4));
    EXPECT_EQ(b.excCount, 1u);
    EXPECT_EQ(b.excVector, 4u);
    EXPECT_EQ(b.excPc, kCode5372 + 4);
    b.setPc(kCode5372 + 8);
    b.execute(); // MOVE #0,SR
    EXPECT_EQ(b.m68k_cpu.s_flag, 1u);
    EXPECT_EQ(b.m68k_cpu.int_mask, 0u);
}

TEST(Mcf5372Control, CpushlAndWdebugReadTheirOperand)
{
    Board5372 b;
    b.cacheModel = false; // timed mode: CPUSHL reads the line's long word
    b.start();
    b.a(0) = 0x4000;
    b.a(1) = 0x5000;
    b.a(2) = 0x6000;
    b.code({0xF4E8, 0xFBD1, 0x0003, 0xFBEA, 0x0003, 0x0010, 0x4E71});
    struct Step {
        uint32_t readAt, pcAfter;
    };
    const Step steps[] = {{0x4000, kCode5372 + 2}, {0x5000, kCode5372 + 6}, {0x6010, kCode5372 + 12}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.readAt);
        b.log.clear();
        b.execute();
        EXPECT_EQ(b.pc(), s.pcAfter);
        bool read = false;
        for (const auto& a : b.log)
            read |= a.kind == 'R' && a.address == s.readAt && a.size == 4;
        EXPECT_TRUE(read);
    }
    EXPECT_EQ(b.excCount, 0u);
}

TEST(Mcf5372Memory, SramChipSelectsAndTheBoardsAnswers)
{
    Board5372 b;
    b.start();
    b.rambar = 0x80000001;
    b.write32(0x80000010, 0x11223344);
    EXPECT_EQ(b.read32(0x80000010), 0x11223344u);
    EXPECT_EQ(b.log.back().cs, 0u); // the board saw the access with number 0
    // The unchecked read asks the board and returns its answer.
    EXPECT_EQ(b.readNoFc32(0x80000010, 0), 0xA5A5A5A5u);
    // A long word at the SRAM's end: the bytes past it read 0 and are not stored anywhere.
    b.write32(0x80007FFE, 0xAABBCCDD);
    EXPECT_EQ(b.read32(0x80007FFE), 0xAABB0000u);
    EXPECT_EQ(b.read16(0x80007FFE), 0xAABBu);
    EXPECT_EQ(b.read32(0x80000000), 0u);
    // RAMBAR with bit 0 clear: the address falls to chip select 0.
    b.rambar = 0x80000000;
    b.read32(0x80000010);
    EXPECT_EQ(b.log.back().cs, 1u);

    // Chip select 1 at 0x00400000 with 3 wait states, chip select 0 then valid and small; timed mode.
    b.cacheModel = false;
    b.write32(0xFC008000, 0x00000000);
    b.write32(0xFC008004, 0x000F0001);
    b.write32(0xFC00800C, 0x00400000);
    b.write32(0xFC008010, 0x000F0001);
    b.write32(0xFC008014, 3u << 10);
    struct Case {
        uint32_t address, cs, waits;
    };
    // Chip selects 2-5 have V clear and so take every other address, the first of them winning.
    const Case cases[] = {{0x00001000, 1, 0}, {0x00400010, 2, 9}, {0x00900000, 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        b.num_clks = 0;
        b.read16(c.address);
        EXPECT_EQ(b.log.back().cs, c.cs);
        EXPECT_EQ(b.num_clks, c.waits);
    }
}

TEST(Mcf5372Timers, FirstCountOutReloadAndFlag)
{
    Board5372 b;
    b.start();
    b.write16(0xFC080002, 100);    // PMR
    b.write16(0xFC080000, 0x000B); // EN, RLD, PIE, PRE 0
    b.clockModules(1);
    EXPECT_EQ(b.read16(0xFC080004), 99u);
    EXPECT_TRUE(b.read16(0xFC080000) & 4);
    EXPECT_EQ(b.intc[1].ipr[0], 1u << 11);
    EXPECT_EQ(b.ticksToNextEvent(), 99u);
    b.write16(0xFC080000, 0x000F); // writing PIF clears it and the pending bit
    EXPECT_FALSE(b.read16(0xFC080000) & 4);
    EXPECT_EQ(b.intc[1].ipr[0], 0u);
    b.clockModules(98);
    EXPECT_EQ(b.intc[1].ipr[0], 0u);
    b.clockModules(1);
    EXPECT_EQ(b.intc[1].ipr[0], 1u << 11);
    EXPECT_EQ(b.read16(0xFC080004), 100u);
    // Byte and long accesses do not reach the timers.
    EXPECT_EQ(b.read8(0xFC080001), 0u);
    b.write32(0xFC080000, 0);
    EXPECT_TRUE(b.read16(0xFC080000) & 1);
}

TEST(Mcf5372Timers, PrescaledCountAndDisabledTimerStays)
{
    Board5372 b;
    b.start();
    b.write16(0xFC084000, 0x0310); // PRE 3, OVW, disabled
    b.write16(0xFC084002, 10);     // PMR with OVW: counter 10, accumulator 0xFFFF
    EXPECT_EQ(b.read16(0xFC084004), 10u);
    b.clockModules(1000);
    EXPECT_EQ(b.read16(0xFC084004), 10u);
    b.write16(0xFC084000, 0x0311);
    b.clockModules(1); // (0xFFFF + 1) >> 3 = 8192 counts: out, and reloaded with 0xFFFF
    EXPECT_TRUE(b.read16(0xFC084000) & 4);
    EXPECT_EQ(b.intc[1].ipr[0], 0u); // PIE clear
    EXPECT_EQ(b.pit[1].acc, 0u);
    EXPECT_EQ(b.pit[1].pcntr, 10 - 8192 + 0xFFFF);
}

TEST(Mcf5372Program, TimerInterruptsDriveTheWaitLoop)
{
    std::ifstream in(std::string(M68K_TEST_PROGRAMS) + "/mcf5372_pit.bin", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(image.size(), 0x450u);
    Board5372 b;
    for (size_t i = 0; i < image.size(); ++i)
        b.put8(static_cast<uint32_t>(i), static_cast<uint8_t>(image[i]));
    b.reset();
    std::vector<uint64_t> entries;
    const uint32_t isr = b.get32(0x2AC);
    for (int i = 0; i < 100000 && b.pc() != 0x44A; ++i) {
        b.execute();
        if (b.pc() == isr)
            entries.push_back(b.busClock);
    }
    ASSERT_EQ(b.pc(), 0x44Au);
    EXPECT_EQ(b.d(7), 10u);
    EXPECT_EQ(b.d(6), 10u);
    EXPECT_EQ(b.sram5372[3], 10u);
    EXPECT_EQ(b.excCount, 0u);
    ASSERT_EQ(entries.size(), 10u);
    for (size_t k = 1; k < entries.size(); ++k) {
        SCOPED_TRACE(k);
        // PMR 99: count-outs 98 ticks after the first, then every 99; an interrupt is taken at the end
        // of the step that counted out.
        EXPECT_GE(entries[k] - entries[0] + 10, 99 * k - 1);
        EXPECT_LE(entries[k] - entries[0], 99 * k - 1 + 10);
    }
}

// Every opcode with a few operand values: the added records execute, every other line A and F word
// raises its vector, and the sanitizer build catches host undefined behaviour.
// Every opcode on plain steps, and in line mode on host pages both untimed and under the cache model.
namespace {
void allOpcodes5372(int setup);
} // namespace

TEST(Mcf5372Isa, AllOpcodesWithTheAddedRecords)
{
    for (int setup = 0; setup < 3; ++setup) {
        SCOPED_TRACE(setup);
        allOpcodes5372(setup);
    }
}

namespace {

void allOpcodes5372(int setup)
{
    Board5372 b;
    b.start();
    if (setup > 0) {
        b.hostPages = true;
        b.runnerLineMode = 1;
    }
    if (setup == 2) {
        b.write32(0xFC008000, 0);
        b.write32(0xFC008008, 0x00050500);
        b.write32(0xFC008004, 0x00FF0001);
        b.m68k_cpu.cacr = 0xA0000100;
    }
    const m68k_handler illegal = b.opcode_table[0x4AFC];
    const auto added = [](uint32_t op) {
        const uint32_t m = op & 0xFFF8;
        return m == 0xF468 || m == 0xF4A8 || m == 0xF4E8 || m == 0xFBD0 || m == 0xFBE8;
    };
    uint32_t addedSeen = 0;
    for (uint32_t op = 0; op < 0x10000; ++op) {
        SCOPED_TRACE(op);
        b.log.clear();
        b.setPc(kCode5372);
        b.code({static_cast<uint16_t>(op), 0x0800, 0x0000, 0xFFFF});
        for (int i = 0; i < 8; ++i) {
            b.d(i) = i & 1 ? 0x80000000u : 0xFFFFFFFFu;
            b.a(i) = 0x4000 + 0x100 * static_cast<uint32_t>(i);
        }
        b.a(7) = cf5372test::kStack5372;
        b.m68k_cpu.vbr = 0;
        b.setStatusRegister(0x2700);
        b.m68k_cpu.stopped = 0;
        b.execute();
        uint32_t vector = 0;
        if (added(op))
            ++addedSeen;
        else if ((op & 0xF000) == 0xA000)
            vector = 10;
        else if ((op & 0xF000) == 0xF000)
            vector = 11;
        else if (b.opcode_table[op] == illegal || op == 0x4AFC)
            vector = 4;
        if (vector) {
            ASSERT_EQ(b.pc(), handler5372(vector));
            ASSERT_EQ(b.get32(b.a(7) + 4), kCode5372);
        } else if (added(op)) {
            ASSERT_NE(b.pc(), handler5372(11));
        }
        ASSERT_EQ(b.m68k_cpu.s_flag, 1u);
    }
    EXPECT_EQ(addedSeen, 40u);
}

} // namespace

TEST(Mcf5372System, PortsWithTheirMasksAndPinOutputs)
{
    Board5372 b;
    b.start();
    constexpr uint32_t kGpio = 0xFC0A4000;
    struct Case {
        const char* name;
        uint32_t offset;
        uint8_t value;
        uint32_t readOffset;
        uint8_t readBack;
    };
    const Case cases[] = {
        {"PODR masked to the port's bits", 2, 0xFF, 2, 0x1F},
        {"port 6 reads PODR & 0x3C", 6, 0xFF, 6, 0x3C},
        {"PDDR masked", 0x14 + 10, 0xFF, 0x14 + 10, 0x3F},
        {"missing port 8 ignores writes", 8, 0xFF, 8, 0},
        {"missing port 12 ignores writes", 0x14 + 12, 0xFF, 0x14 + 12, 0},
        {"clear register ands PODR", 0x3C + 0, 0x0F, 0, 0x0F},
        {"pin-assignment byte +0x55 reads back", 0x55, 0x12, 0x55, 0x12},
        {"pin-assignment byte +0x56 does not", 0x56, 0x12, 0x56, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        b.write8(kGpio + c.offset, c.value);
        EXPECT_EQ(b.read8(kGpio + c.readOffset), c.readBack);
    }
    // Port 9: PODR reset 0xFF, pins follow PDDR, and a PDDR write alone reports the change.
    b.portChanges.clear();
    b.gpio.ext[9] = 0x00;
    b.write8(kGpio + 0x14 + 9, 0x0F);
    ASSERT_EQ(b.portChanges.size(), 1u);
    EXPECT_EQ(b.portChanges[0].pins, 0x0F);
    EXPECT_EQ(b.portChanges[0].changed, 0x0F);
    EXPECT_EQ(b.portChanges[0].port, 9);
    b.gpio.ext[9] = 0xA0;
    EXPECT_EQ(b.read8(kGpio + 0x28 + 9), 0xAFu);
    b.write8(kGpio + 0x3C + 9, 0xFE); // clear bit 0
    EXPECT_EQ(b.portChanges.back().pins, 0x0E);
    EXPECT_EQ(b.portChanges.back().changed, 0x01);
    // 16-bit pin-assignment registers, also set by a byte write.
    b.write8(kGpio + 0x58, 0x34);
    EXPECT_EQ(b.read16(kGpio + 0x58), 0x34u);
    b.write16(kGpio + 0x60, 0x1234);
    EXPECT_EQ(b.read16(kGpio + 0x60), 0x1234u);
}

TEST(Mcf5372System, WatchdogEdgePortAndChipConfiguration)
{
    Board5372 b;
    b.start();
    constexpr uint32_t kWdog = 0xFC098000, kEdge = 0xFC094000, kCcm = 0xFC0A0000;
    EXPECT_EQ(b.read16(kWdog), 0x000Fu);
    b.write16(kWdog, 0x0001);
    b.write16(kWdog, 0x000E); // the second write changes nothing
    EXPECT_EQ(b.read16(kWdog), 0x0001u);
    b.write16(kWdog + 2, 0x1000);
    b.write16(kWdog + 2, 0x2000);
    EXPECT_EQ(b.read16(kWdog + 2), 0x1000u);
    b.wdog.wcntr = 5;
    b.write16(kWdog + 6, 0xAAAA); // out of order: nothing
    EXPECT_EQ(b.read16(kWdog + 4), 5u);
    b.write16(kWdog + 6, 0x5555);
    b.write16(kWdog + 6, 0xAAAA);
    EXPECT_EQ(b.read16(kWdog + 4), 0x1000u);

    EXPECT_EQ(b.read8(kEdge + 4), 0xFFu);
    b.edge.epfr = 0xF0;
    b.write8(kEdge + 6, 0x30);
    EXPECT_EQ(b.read8(kEdge + 6), 0xC0u);

    b.write16(kCcm + 0x10, 0x0010);
    EXPECT_EQ(b.misccr, 0x0010u);
    EXPECT_EQ(b.read16(kCcm + 0x10), 0x2000u);

    // RCR 0x80 from a program: the chip resets, and the program restarts from the vectors.
    b.write8(0xFC048040 + 3, 7);
    b.a(0) = kCcm;
    b.d(0) = 0x80;
    b.code({0x4E71, 0x1080}); // nop; move.b d0,(a0)
    b.execute();
    b.execute();
    EXPECT_EQ(b.softResets, 1u);
    EXPECT_EQ(b.softResetPc, kCode5372 + 2);
    EXPECT_EQ(b.pc(), kCode5372);
    EXPECT_EQ(b.m68k_cpu.int_mask, 7u);
    EXPECT_EQ(b.read8(0xFC048040 + 3), 0u);
    EXPECT_EQ(b.read16(kWdog), 0x000Fu);
}

TEST(Mcf5372System, I2cMasterTransfers)
{
    Board5372 b;
    b.start();
    constexpr uint32_t kI2c = 0xFC058000;
    b.intc[0].imr[1] = 0;
    b.intc[0].icr[30] = 2;
    b.m68k_cpu.int_mask = 7;
    b.write8(kI2c + 0x08, 0xF0); // IEN, IIEN, MSTA, MTX
    b.write8(kI2c + 0x10, 0xA0); // address byte, write
    EXPECT_EQ(b.ticksToNextEvent(), 80000u);
    b.finishStep(79999);
    EXPECT_TRUE(b.i2cLog.empty());
    b.finishStep(1);
    ASSERT_EQ(b.i2cLog.size(), 1u);
    EXPECT_EQ(b.i2cLog[0], "A160w");
    EXPECT_EQ(b.read8(kI2c + 0x0C), 0x82u); // ICF, IIF, acknowledged
    EXPECT_EQ(b.intc[0].ipr[1], 1u << 30);
    b.write8(kI2c + 0x0C, 0x00); // clear IIF
    b.finishStep(0);
    EXPECT_EQ(b.intc[0].ipr[1], 0u);
    b.write8(kI2c + 0x10, 0x42);
    b.finishStep(80000);
    EXPECT_EQ(b.i2cLog.back(), "W160:160=66");
    // A repeated start and a read: reading I2DR returns the byte and starts the next one.
    b.write8(kI2c + 0x08, 0xF4);
    b.write8(kI2c + 0x10, 0xA1);
    b.finishStep(80000);
    EXPECT_EQ(b.i2cLog.back(), "A160r");
    b.write8(kI2c + 0x08, 0xE0); // receive
    (void)b.read8(kI2c + 0x10);
    b.finishStep(80000);
    EXPECT_EQ(b.i2cLog.back(), "R160:160");
    EXPECT_EQ(b.read8(kI2c + 0x10), 0x5Au);
    // In slave mode the read only returns the byte.
    b.write8(kI2c + 0x08, 0xC0);
    (void)b.read8(kI2c + 0x10);
    EXPECT_FALSE(b.i2c.running);
}

namespace {

constexpr uint32_t kUart0 = 0xFC060000;

// Runs t ticks through the modules one step at a time, as a board's run slice would.
void runUartTicks(Board5372& b, uint32_t t, uint32_t step = 1000)
{
    while (t) {
        const uint32_t n = std::min(t, step);
        b.finishStep(n);
        t -= n;
    }
}

} // namespace

TEST(Mcf5372Uart, TransmitTimesByRate)
{
    struct Case {
        const char* name;
        uint8_t ubg1, ubg2;
        uint32_t ticks;
    };
    const Case cases[] = {{"any rate but 1200", 0x00, 0x2B, 4000}, {"1200 baud", 0x08, 0x23, 666660}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board5372 b;
        b.start();
        std::vector<std::pair<int, uint8_t>> sent;
        b.uartByteSink = [&](int ch, uint8_t v) { sent.emplace_back(ch, v); };
        b.uart5372[1].inputClock = 80000000;
        b.write8(kUart0 + 0x4000 + 0x18, c.ubg1);
        b.write8(kUart0 + 0x4000 + 0x1C, c.ubg2);
        b.write8(kUart0 + 0x4000 + 0x08, 0x04); // transmitter on
        EXPECT_EQ(b.read8(kUart0 + 0x4000 + 0x04) & 0x0C, 0x0C);
        b.write8(kUart0 + 0x4000 + 0x0C, 0x41);
        b.write8(kUart0 + 0x4000 + 0x0C, 0x42); // holding register full: dropped
        b.finishStep(1);                        // into the shifter
        EXPECT_EQ(b.ticksToNextEvent(), c.ticks);
        runUartTicks(b, c.ticks - 1, 997);
        EXPECT_TRUE(sent.empty());
        b.finishStep(1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], std::make_pair(1, uint8_t{0x41}));
        EXPECT_EQ(b.uart5372[1].activity, 0u);
        EXPECT_EQ(b.read8(kUart0 + 0x4000 + 0x04) & 0x0C, 0x0C);
    }
}

TEST(Mcf5372Uart, FeedEscapesAndPacesTheFrame)
{
    Board5372 b;
    b.start();
    const uint8_t frame[] = {0x10, 0x7F, 0x20};
    b.feedUartFrame(0, frame, sizeof frame);
    std::vector<uint8_t> got;
    std::vector<uint64_t> when;
    for (int i = 0; i < 40; ++i) {
        b.finishStep(1000);
        while (b.read8(kUart0 + 0x04) & 1) {
            got.push_back(b.read8(kUart0 + 0x0C));
            when.push_back(b.busClock);
        }
    }
    EXPECT_EQ(got, (std::vector<uint8_t>{0x10, 0x7F, 0x7F, 0x20}));
    EXPECT_EQ(when, (std::vector<uint64_t>{8000, 16000, 24000, 32000}));
    EXPECT_EQ(b.uart5372[0].activity, 0u);
    // A full FIFO drops the byte and flags the overrun.
    for (uint8_t v : {1, 2, 3, 4})
        b.pushUartByte(2, v);
    EXPECT_EQ(b.uart5372[2].fifoCount, 3u);
    EXPECT_EQ(b.read8(kUart0 + 0x8000 + 0x04) & 0x03, 0x03);
    // A receiver holding bytes raises INTC0 source 28 while UIMR asks for it.
    b.write8(kUart0 + 0x8000 + 0x14, 0x02);
    b.finishStep(0);
    EXPECT_EQ(b.intc[0].ipr[1], 1u << 28);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b.read8(kUart0 + 0x8000 + 0x0C), i + 1u);
    b.finishStep(0);
    EXPECT_EQ(b.intc[0].ipr[1], 0u);
}

TEST(Mcf5372Uart, LoopbackAndTheOutgoingFrameLog)
{
    Board5372 b;
    b.start();
    int sinkCalls = 0;
    b.uartByteSink = [&](int, uint8_t) { ++sinkCalls; };
    // Local loopback: UMR2 bits 7-6 = 10.
    b.write8(kUart0 + 0x00, 0x13);
    b.write8(kUart0 + 0x00, 0x80);
    b.write8(kUart0 + 0x08, 0x05);
    b.write8(kUart0 + 0x0C, 0x66);
    runUartTicks(b, 5000); // one step loads the shifter, 4,000 ticks shift it
    EXPECT_EQ(sinkCalls, 0);
    EXPECT_EQ(b.read8(kUart0 + 0x0C), 0x66u);
    b.write8(kUart0 + 0x08, 0x10); // mode pointer back to UMR1
    EXPECT_EQ(b.read8(kUart0 + 0x00), 0x13u);
    EXPECT_EQ(b.read8(kUart0 + 0x00), 0x80u);

    // A frame with RTS control: UOP1 starts it, a doubled 0x7F is logged once, and disabling the
    // transmitter latches the frame length and reports the change.
    b.write8(kUart0 + 0x08, 0x10);
    b.write8(kUart0 + 0x00, 0x13);
    b.write8(kUart0 + 0x00, 0x20);
    b.write8(kUart0 + 0x38, 0x01);
    EXPECT_EQ(b.uart5372[0].change, 0x01);
    for (uint8_t v : {0x55, 0x7F, 0x7F, 0x01}) {
        b.write8(kUart0 + 0x0C, v);
        runUartTicks(b, 5000); // one step loads the shifter, 4,000 ticks shift it
    }
    EXPECT_EQ(sinkCalls, 4);
    EXPECT_EQ(b.uart5372[0].logCount, 3u);
    EXPECT_EQ(b.uart5372[0].txLog[0], 0x55);
    EXPECT_EQ(b.uart5372[0].txLog[1], 0x7F);
    EXPECT_EQ(b.uart5372[0].txLog[2], 0x01);
    b.uart5372[0].change = 0;
    b.write8(kUart0 + 0x08, 0x08);
    EXPECT_EQ(b.uart5372[0].frameLen, 3u);
    EXPECT_EQ(b.uart5372[0].change, 0x01);
    EXPECT_EQ(b.uart5372[0].uop, 0u);
    EXPECT_EQ(b.read8(kUart0 + 0x04) & 0x0C, 0);
}

TEST(Mcf5372Idle, StoppedCoreSkipsToJustBeforeTheNextEvent)
{
    struct Case {
        const char* name;
        bool noIdleSkip;
        uint32_t budget;
        uint32_t firstCycles;
    };
    const Case cases[] = {
        {"timer due in 1,000 ticks", false, 0xFFFFFFFF, 2980},
        {"the board's event comes first", false, 500, 1480},
        {"board cannot tell", false, 0, 20},
        {"idle skip off", true, 0xFFFFFFFF, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board5372 b;
        b.start();
        b.noIdleSkip = c.noIdleSkip;
        b.budget = c.budget;
        b.pit[0].pcsr = 1;
        b.pit[0].pcntr = 1000;
        b.pit[0].acc = 0;
        b.code({0x4E72, 0x2000}); // STOP #$2000
        b.execute();
        ASSERT_TRUE(b.m68k_cpu.stopped);
        const uint64_t clock0 = b.coreClock, bus0 = b.busClock;
        b.busCarry = 0;
        b.execute();
        EXPECT_EQ(b.coreClock - clock0, c.firstCycles);
        EXPECT_EQ(b.busClock - bus0, c.firstCycles * 2 / 6);
        // Up to the event the steps are plain ones.
        const uint64_t clock1 = b.coreClock;
        if (c.firstCycles == 2980) {
            b.execute();
            EXPECT_EQ(b.coreClock - clock1, 20u);
        }
    }
}

namespace {

// A PIT wait loop in the firmware's shape: nine instructions from the head, the counter read at head +
// 6, the counts passed in A1 and a BGT back from head + 38; it waits for 5,000 counts of PIT 0.
constexpr uint32_t kWaitHead = kCode5372 + 0x22;
constexpr uint32_t kWaitDone = kCode5372 + 0x4C;

void loadWaitLoop(Board5372& b)
{
    b.start();
    b.code({0x247C, 0xFC08, 0x0000, 0x34BC, 0x0001, 0x3239, 0xFC08, 0x0004, 0x0281, 0x0000,
            0xFFFF, 0x23C1, 0x0001, 0x3000, 0x243C, 0x0000, 0x1388, 0x207C, 0xFC08, 0x0004,
            0x3039, 0xFC08, 0x0004, 0x0280, 0x0000, 0xFFFF, 0x2279, 0x0001, 0x3000, 0x93C0,
            0xB3FC, 0x0000, 0x0000, 0x6B00, 0x0006, 0xB489, 0x6ED8, 0x4E71, 0x60FE});
    b.fastWait = {};
    b.fastWait.head = kWaitHead;
    b.fastWait.pitAddr = 0xFC080004;
}

struct WaitOutcome {
    uint32_t d0, d1, d2, a0, a1, ccr;
    uint64_t coreClock, busClock;
    uint32_t busCarry;
    bool operator==(const WaitOutcome&) const = default;
};

WaitOutcome runWaitLoop(Board5372& b)
{
    for (int i = 0; i < 200000 && b.pc() != kWaitDone; ++i)
        b.execute();
    return {b.d(0), b.d(1), b.d(2), b.a(0), b.a(1), b.ccrImage(), b.coreClock, b.busClock, b.busCarry};
}

} // namespace

TEST(Mcf5372FastWait, SkippingTheWaitLoopLeavesTheSameState)
{
    Board5372 plain;
    loadWaitLoop(plain);
    plain.noFastWait = true;
    const WaitOutcome expected = runWaitLoop(plain);
    ASSERT_EQ(plain.pc(), kWaitDone);
    EXPECT_EQ(plain.fastWait.runs, 0u);
    EXPECT_GE(plain.a(1), 5000u);

    struct Case {
        const char* name;
        uint32_t budget;
        bool skips;
    };
    const Case cases[] = {
        {"no other event", 0xFFFFFFFF, true},
        {"a board event every 3,000 ticks", 3000, true},
        {"board cannot tell", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board5372 b;
        loadWaitLoop(b);
        b.budget = c.budget;
        EXPECT_EQ(runWaitLoop(b), expected);
        EXPECT_EQ(b.fastWait.runs > 0, c.skips);
        if (c.skips)
            EXPECT_GT(b.fastWait.iters, 100u);
    }
}

TEST(Mcf5372FastWait, SelfCheckIsSilentUnlessAHandlerDisturbsTheLoop)
{
    {
        Board5372 b;
        loadWaitLoop(b);
        b.fastWaitCheck = true;
        testing::internal::CaptureStderr();
        bool checked = false;
        for (int i = 0; i < 200000 && b.pc() != kWaitDone; ++i) {
            b.execute();
            checked |= b.fastWait.chkLeft > 0;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(checked);
        EXPECT_EQ(b.fastWait.chkLeft, -1); // the prediction was compared
        EXPECT_EQ(b.fastWait.runs, 0u);
    }
    Board5372 b;
    loadWaitLoop(b);
    b.fastWaitCheck = true;
    b.code({0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x4E73}, handler5372(200)); // a handler of a few NOPs
    // After the wait the program waits again, as firmware does, so the loop's head is reached anew.
    b.code({0x60B2}, kWaitDone);
    testing::internal::CaptureStderr();
    bool disturbed = false;
    for (int i = 0; i < 400000 && !(disturbed && b.fastWait.chkLeft < 0); ++i) {
        b.execute();
        if (!disturbed && b.fastWait.chkLeft > 2) {
            EXPECT_FALSE(b.requestInterrupt(7, 200));
            disturbed = true;
        }
    }
    const std::string out = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(disturbed);
    EXPECT_NE(out.find("[fwcheck] "), std::string::npos) << out;
}

TEST(Mcf5372Ssi, SlotsFramesUnderrunsAndStop)
{
    constexpr uint32_t kSsi = 0xFC0BC000;
    Board5372 b;
    b.start();
    struct Frame {
        int16_t l, r;
        bool flag;
        uint64_t tick;
    };
    std::vector<Frame> frames;
    b.ssiFrameSink = [&](int16_t l, int16_t r, bool f, uint64_t t) { frames.push_back({l, r, f, t}); };
    b.write16(0xFC0A0010, 0x0010);          // MISCCR: SSI clock on
    b.write16(0xFC0A0012, 0x0001);          // CDR: SSIDIV 1
    b.write32(kSsi + 0x1C, 0x220);          // TCR: TFS direction bit, and words taken from the low bits
    b.write32(kSsi + 0x24, 0xE000 | 0x100); // CCR: WL 7 (16 bits), DC 1
    EXPECT_EQ(b.ssiSlotUnits(), 32u);       // 16 bits x 1 x CPUDIV 2 x SSIDIV 1
    b.write32(kSsi + 0x10, 0x103);          // two channels, SSI and transmitter on
    b.write32(kSsi + 0x00, 0x00001234);
    EXPECT_EQ(b.read32(kSsi + 0x14) & 0x1000, 0u);
    b.finishStep(3); // 36 units: slot 0 ends after 32
    EXPECT_EQ(b.ssiTx.slot, 1u);
    EXPECT_EQ(b.ssiTx.txsr[0], 0x1234);
    EXPECT_TRUE(frames.empty());
    b.finishStep(3); // slot 1 finds TX1 empty
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].l, 0x1234);
    EXPECT_EQ(frames[0].r, 0);
    EXPECT_TRUE(frames[0].flag);
    EXPECT_EQ(frames[0].tick, 6u); // 64 units end inside the sixth tick
    EXPECT_EQ(b.ssiTx.underruns, 1u);
    EXPECT_EQ(b.read32(kSsi + 0x14) & 0x3300, 0x3200u);
    EXPECT_EQ(b.read32(kSsi + 0x28), 0xFC0BC028u);
    EXPECT_EQ(b.read16(kSsi + 0x00), 0u);

    // An empty TX0 with its interrupt enabled raises INTC1 source 49 (vector 177).
    b.write8(0xFC04C040 + 49, 6);
    b.write32(0xFC04C008, 0);
    b.write32(kSsi + 0x18, (1u << 19) | 0x1000);
    b.finishStep(0);
    EXPECT_EQ(b.pc(), handler5372(177));

    // Stopping the transmitter tells the board once.
    b.write32(kSsi + 0x10, 0x100);
    b.write32(kSsi + 0x10, 0x100);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_FALSE(frames[1].flag);
    EXPECT_EQ(frames[1].tick, b.busClock);
    EXPECT_EQ(b.ssi.ticksToEvent, 0);
}

TEST(Mcf5372Uart, FeedAndLogEdges)
{
    // A long frame is fed as its first 60 escaped bytes.
    {
        Board5372 b;
        b.start();
        std::vector<uint8_t> frame(100, 0x7F);
        frame[0] = 0x01;
        b.feedUartFrame(0, frame.data(), frame.size());
        EXPECT_EQ(b.uart5372[0].feedLen, 60u);
        EXPECT_EQ(b.uart5372[0].feed[0], 0x01);
        EXPECT_EQ(b.uart5372[0].feed[59], 0x7F);
        // UOP bit 0 set when a byte is due abandons the rest of the feed.
        b.write8(kUart0 + 0x38, 0x01);
        b.finishStep(8000);
        EXPECT_EQ(b.uart5372[0].fifoCount, 0u);
        EXPECT_EQ(b.uart5372[0].activity, 0u);
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> sent, logged;
    };
    const Case cases[] = {
        {"0x7F at the start of a frame is logged", {0x7F, 0x02}, {0x7F, 0x02}},
        {"a doubled 0x7F is logged once", {0x02, 0x7F, 0x7F}, {0x02, 0x7F}},
        {"0x7F 0x01 logs only 0x01", {0x02, 0x7F, 0x01}, {0x02, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board5372 b;
        b.start();
        b.write8(kUart0 + 0x08, 0x04);
        b.write8(kUart0 + 0x38, 0x01);
        for (uint8_t v : c.sent) {
            b.write8(kUart0 + 0x0C, v);
            runUartTicks(b, 5000);
        }
        const auto& u = b.uart5372[0];
        EXPECT_EQ(std::vector<uint8_t>(u.txLog.begin(), u.txLog.begin() + u.logCount), c.logged);
    }
}

namespace {

// Chip select 0 valid over 16 MB with the given control register, and the cache control register.
void cacheBoard5372(Board5372& b, uint32_t cscr, uint32_t cacr)
{
    b.start();
    b.write32(0xFC008000, 0);
    b.write32(0xFC008008, cscr);
    b.write32(0xFC008004, 0x00FF0001);
    b.m68k_cpu.cacr = cacr;
}

struct CacheStep5372 {
    const char* name;
    int kind;
    uint32_t address;
    int size;
    uint64_t at; // the core clock when the access starts
    uint32_t cycles;
    uint64_t busFree;
    uint32_t hits, misses, pushes, stalls;
};

void runCacheSteps5372(Board5372& b, std::initializer_list<CacheStep5372> steps)
{
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        b.coreClock = s.at;
        b.num_clks = 0;
        b.accessTiming(s.address, 0, s.kind, s.size);
        EXPECT_EQ(b.num_clks, s.cycles);
        EXPECT_EQ(b.cache.busFree, s.busFree);
        EXPECT_EQ(b.cache.hits, s.hits);
        EXPECT_EQ(b.cache.misses, s.misses);
        EXPECT_EQ(b.cache.pushes, s.pushes);
        EXPECT_EQ(b.cache.stalls, s.stalls);
    }
}

} // namespace

// CSCR 0x100 (no wait states, 32-bit port, no bursts) at PODR 0x26: a line fill is 16 bus cycles of
// 3 core cycles, and the core waits for the critical long word 6 cycles after the fill starts.
TEST(Mcf5372Cache, CopybackFillsHitsAndPushes)
{
    Board5372 b;
    cacheBoard5372(b, 0x100, 0x80000100);
    constexpr int R = mcf5372::kRead, W = mcf5372::kWrite;
    runCacheSteps5372(b, {
                             {"read miss fills", R, 0x1000, 4, 1000, 6, 1048, 0, 1, 0, 1},
                             {"the same line hits", R, 0x1004, 4, 1100, 0, 1048, 1, 1, 0, 1},
                             {"copyback write hit", W, 0x1008, 4, 1100, 0, 1048, 2, 1, 0, 1},
                             {"second way", R, 0x2000, 2, 1100, 6, 1148, 2, 2, 0, 2},
                             {"third way", R, 0x3000, 1, 1200, 6, 1248, 2, 3, 0, 3},
                             {"fourth way", R, 0x4000, 4, 1300, 6, 1348, 2, 4, 0, 4},
                             {"eviction pushes the dirty line", R, 0x5000, 4, 1400, 6, 1496, 2, 5, 1, 5},
                             {"a busy bus delays the fill", R, 0x6000, 4, 1450, 52, 1544, 2, 6, 1, 6},
                         });
    EXPECT_EQ(b.cache.line[0], 0x5001u);
    EXPECT_EQ(b.cache.line[1], 0x6001u);
    EXPECT_EQ(b.cacheWay(0x1000), -1);
    EXPECT_EQ(b.cacheWay(0x3004), 2);
}

// Write-through with the store buffer: misses write without allocating, and only the fifth store in
// flight makes the core wait for the oldest.
TEST(Mcf5372Cache, StoreBufferHoldsFourWrites)
{
    Board5372 b;
    cacheBoard5372(b, 0x100, 0xA0000000);
    constexpr int W = mcf5372::kWrite;
    runCacheSteps5372(b, {
                             {"first", W, 0x1000, 4, 2000, 0, 2012, 0, 0, 0, 0},
                             {"second", W, 0x1010, 4, 2000, 0, 2024, 0, 0, 0, 0},
                             {"third", W, 0x1020, 4, 2000, 0, 2036, 0, 0, 0, 0},
                             {"fourth", W, 0x1030, 4, 2000, 0, 2048, 0, 0, 0, 0},
                             {"fifth waits", W, 0x1040, 4, 2000, 12, 2060, 0, 0, 0, 1},
                         });
    EXPECT_EQ(b.cache.sbN, 4u);
    EXPECT_EQ(b.cacheWay(0x1000), -1);
    // Without the store buffer a write waits for its data phase (T - 2 bus cycles).
    b.m68k_cpu.cacr = 0x80000000;
    runCacheSteps5372(b, {{"unbuffered", W, 0x1050, 2, 3000, 6, 3012, 0, 0, 0, 2}});
}

// With HLCK the fills of a full set replace only ways 2 and 3; CPUSHL pushes a dirty line and keeps it
// clean with DPI, or drops it without.
TEST(Mcf5372Cache, HalfLockAndCpushl)
{
    Board5372 b;
    cacheBoard5372(b, 0x100, 0x88000100);
    for (uint32_t k = 1; k <= 7; ++k) {
        b.coreClock = 10000 * k;
        b.num_clks = 0;
        b.accessTiming(k * 0x1000, 0, k == 1 ? mcf5372::kWrite : mcf5372::kRead, 4);
    }
    EXPECT_EQ(b.cacheWay(0x1000), 0);
    EXPECT_EQ(b.cacheWay(0x2000), 1);
    EXPECT_EQ(b.cacheWay(0x7000), 2);
    EXPECT_EQ(b.cacheWay(0x6000), 3);
    EXPECT_EQ(b.cache.line[0], 0x1003u); // valid and dirty

    struct Push {
        const char* name;
        uint32_t cacr;
        uint32_t wayAfter;
        uint32_t pushes;
    };
    const Push pushes[] = {
        {"DPI keeps the line, clean", 0x98000100, 0x1001, 1},
        {"without DPI the line goes", 0x88000100, 0, 1},
    };
    for (const auto& p : pushes) {
        SCOPED_TRACE(p.name);
        b.m68k_cpu.cacr = p.cacr;
        b.num_clks = 0;
        const uint32_t generation = b.setGeneration[0];
        b.cpushLine(0x1000);
        EXPECT_EQ(b.cache.line[0], p.wayAfter);
        EXPECT_EQ(b.cache.pushes, p.pushes);
        EXPECT_EQ(b.num_clks, 11u);
        EXPECT_GT(b.setGeneration[0], generation);
    }
}

// In line mode: a 16-bit write inside the board's protected range reaches the board although the page
// has a write pointer; a 32-bit write there goes to memory directly.
TEST(Mcf5372Memory, ProtectedRangeAndHostPages)
{
    Board5372 b;
    b.start();
    b.hostPages = true;
    b.protectFirst = 0x3000;
    b.protectEnd = 0x3010;
    b.lineMode = 1;
    struct Case {
        const char* name;
        uint32_t address;
        int size;
        bool boardSees;
    };
    const Case cases[] = {
        {"16 bits inside", 0x3004, 2, true},
        {"8 bits inside", 0x300F, 1, true},
        {"16 bits just past", 0x3010, 2, false},
        {"32 bits inside", 0x3008, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        b.log.clear();
        if (c.size == 1)
            b.write8(c.address, 0x5A);
        else if (c.size == 2)
            b.write16(c.address, 0x5A5A);
        else
            b.write32(c.address, 0x5A5A5A5A);
        EXPECT_EQ(!b.log.empty(), c.boardSees);
        EXPECT_EQ(b.get8(c.address), 0x5Au);
    }
    b.lineMode = 0;
}

// The SSI's diagnostic lines: a CR write, an underrun with the stack's return addresses, and the
// latency of the sound interrupt sorted into its bin once a second of bus time has passed.
TEST(Mcf5372Ssi, DiagnosticLogs)
{
    constexpr uint32_t kSsi = 0xFC0BC000;
    Board5372 b;
    b.start();
    b.ssiCrLog = true;
    b.ssiUnderLevel = 2;
    b.ssiIsrStats = true;
    b.rambar = 0x20000001;
    b.a(7) = 0x20000100;
    b.write32(0x20000104, 0x00100040); // a return address into the program
    b.write32(0x20000108, 0x00200000); // not one
    b.write16(0xFC0A0010, 0x0010);
    b.write16(0xFC0A0012, 0x0001);
    b.write32(kSsi + 0x1C, 0x220);
    b.write32(kSsi + 0x24, 0xE000 | 0x100);
    testing::internal::CaptureStderr();
    b.write32(kSsi + 0x10, 0x103);
    b.write32(kSsi + 0x00, 0x00001234);
    b.finishStep(6); // the second slot underruns
    b.coreClock = 1000;
    b.ssiIsrTakenAt = 500;
    b.busClock = 80000000;
    b.write32(kSsi + 0x04, 0);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("[ssicr 0.0000] 00000000 -> 00000103 pc"), std::string::npos) << out;
    EXPECT_NE(out.find("[ssiu] ch 1 pc"), std::string::npos) << out;
    EXPECT_NE(out.find("[ssiu-stack] 100040\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[ssiisr 0 s] 1: <2us 0, <5 1, <10 0"), std::string::npos) << out;
    EXPECT_NE(out.find("max 500 cycles"), std::string::npos) << out;
    EXPECT_EQ(b.ssiIsrTakenAt, 0u);
}

// The second system-control block keeps the bytes, the word and the long words the firmware stores.
TEST(Mcf5372System, SecondControlBlockStores)
{
    Board5372 b;
    b.start();
    struct Store {
        uint32_t offset;
        int size;
        uint32_t value;
    };
    const Store stores[] = {{0x13, 1, 0x11},   {0x1B, 1, 0x22},       {0x1F, 1, 0x33},
                            {0x75, 1, 0x44},   {0x76, 1, 0x55},       {0x77, 1, 0x66},
                            {0x16, 2, 0x7788}, {0x24, 4, 0x99AABBCC}, {0x70, 4, 0xDDEEFF00},
                            {0x14, 1, 0xEE},   {0x16, 4, 0xEEEEEEEE}};
    for (const auto& s : stores) {
        if (s.size == 1)
            b.write8(0xFC040000 + s.offset, static_cast<uint8_t>(s.value));
        else if (s.size == 2)
            b.write16(0xFC040000 + s.offset, static_cast<uint16_t>(s.value));
        else
            b.write32(0xFC040000 + s.offset, s.value);
    }
    EXPECT_EQ(b.scm2Bytes, (std::array<uint8_t, 6>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    EXPECT_EQ(b.scm2Word, 0x7788u);
    EXPECT_EQ(b.scm2Longs, (std::array<uint32_t, 2>{0x99AABBCC, 0xDDEEFF00}));
    EXPECT_EQ(b.read32(0xFC040024), 0u);
}
