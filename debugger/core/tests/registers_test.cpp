// The register tables of the processor cores: their shape, their reach into the real cores, the
// trace columns they print and the core's register services around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cpu/mc6800.h"
#include "cpu/mcs51.h"
#include "cpu/tests/m68000_board.h"
#include "cpu/tests/mc6809_testboard.h"
#include "cpu/tests/z180_testboard.h"
#include "cpu/tests/z80_testboard.h"
#include "debugger/core/debugger.h"
#include "debugger/core/registers.h"

namespace {

// A 6800 made concrete with an empty bus: reads give 0 and writes are dropped. That is enough
// here, because the tests touch the registers and run no instruction.
class RegTables6800 final : public mc6800 {
public:
    uint8_t read(uint16_t) override { return 0; }
    void write(uint16_t, uint8_t) override {}
};

// The MCS-51 counterpart, which only has to supply the code fetch; the SFRs and internal RAM the
// tests inspect belong to the core itself.
class RegTablesMcs51 final : public Z20Mcs51 {
public:
    uint8_t readCode(uint16_t) override { return 0; }
};

// One core of each kind, alive for the whole test, as a driver's cores are for a game.
struct RegTablesCores {
    RegTables6800 m6800;
    Mc6809TestBoard m6809;
    m68ktest::TestBoard m68k;
    Z80TestBoard z80;
    Z180TestBoard z180;
    RegTablesMcs51 mcs51;
    // Backs the "Pagelatch" entry of the 6809 table, which reaches it through the getter and
    // setter lambdas the tests pass in.
    int latch = 3;
};

// Built on the first call and shared by all the tests in this process, so register values left by
// one test are still there in the next. A test must set whatever it compares.
RegTablesCores& regTablesCores()
{
    static RegTablesCores c;
    return c;
}

// One builder call with the table it must give. The build function fills the target it is handed,
// so the same case can be built again by another test.
struct RegTableCase {
    const char* name;
    std::function<void(debugger::DebugTarget&)> build;
    int count;
    std::vector<std::pair<int, const char*>> names; // spot checks, index and name
    std::vector<int> readOnly;                      // every entry not listed is writable
};

// The lambdas hold a reference to the static cores, not to a local, and therefore stay valid after
// the list is returned.
std::vector<RegTableCase> regTableCases()
{
    auto& c = regTablesCores();
    using namespace debugger;
    // The MCS-51 counts are sums of groups: the PC, the SFRs, two DPTRs, 32 bank registers and
    // further SFRs. With 1 + 7 + 2 + 32 + 7 the banks take entries 10 to 41, so bank 1 starts at
    // 18 and the last entry is 48. The MCF5206e case passes a module base getter too, yet its
    // table stays at 22 entries.
    return {
        {"6800 full",
         [&c](DebugTarget& t) { m6800Registers(t, &c.m6800, true, true, false); },
         7,
         {{0, "M6800_PC"}, {3, "M6800_D"}, {6, "M6800_flags"}},
         {}},
        {"6800 flags read-only",
         [&c](DebugTarget& t) { m6800Registers(t, &c.m6800, true, false, true); },
         7,
         {{6, "M6800_flags"}},
         {6}},
        {"6800 plain",
         [&c](DebugTarget& t) { m6800RegistersPlain(t, &c.m6800, true); },
         7,
         {{5, "M6800_S"}},
         {}},
        {"6809 without latch",
         [&c](DebugTarget& t) { m6809Registers(t, &c.m6809, true); },
         10,
         {{0, "M6809_PC"}, {3, "M6809_DP"}, {9, "M6809_flags"}},
         {3}},
        {"6809 latch getter only",
         [&c](DebugTarget& t) { m6809Registers(t, &c.m6809, true, [&c] { return c.latch; }); },
         11,
         {{10, "Pagelatch"}},
         {3, 10}},
        {"6809 latch both",
         [&c](DebugTarget& t) {
             // With a setter as well, entry 10 becomes writable and only DP at entry 3 stays
             // read-only; the getter alone leaves both read-only.
             m6809Registers(
                 t, &c.m6809, true, [&c] { return c.latch; }, [&c](int v) { c.latch = v; });
         },
         11,
         {{10, "Pagelatch"}},
         {3}},
        {"M68000",
         [&c](DebugTarget& t) { m68kRegisters(t, &c.m68k, kM68000, true); },
         22,
         {{0, "M68000PC"},
          {4, "M68000D3"},
          {16, "M68000A7"},
          {17, "M68000SCR"},
          {18, "M68000CCR"},
          {21, "M68000USP"}},
         {17, 18, 19, 20, 21}},
        {"M68340 without MBAR",
         [&c](DebugTarget& t) { m68kRegisters(t, &c.m68k, kM68340, true); },
         23,
         {{21, "M68340USP"}, {22, "M68340VBR"}},
         {17, 18, 19, 20, 21, 22}},
        {"M68340 with MBAR",
         [&c](DebugTarget& t) { m68kRegisters(t, &c.m68k, kM68340, true, [] { return 0xFFFFF001u; }); },
         24,
         {{23, "M68340MBAR"}},
         {17, 18, 19, 20, 21, 22, 23}},
        {"MCF5206e",
         [&c](DebugTarget& t) { m68kRegisters(t, &c.m68k, kMCF5206e, true, [] { return 1u; }); },
         22,
         {{20, "MCF5206eDFC"}, {21, "MCF5206eVBR"}},
         {17, 18, 19, 20, 21}},
        {"Z80 bare",
         [&c](DebugTarget& t) { z80Registers(t, &c.z80, true, false, false); },
         15,
         {{0, "Z80_PC"}, {8, "Z80_AAF"}, {12, "Z80_FLAGS"}, {14, "Z80_IFF2"}},
         {12, 13, 14}},
        {"Z80 with I",
         [&c](DebugTarget& t) { z80Registers(t, &c.z80, true, false, true); },
         16,
         {{15, "Z80_I"}},
         {12, 13, 14, 15}},
        {"Z80 with IM and I",
         [&c](DebugTarget& t) { z80Registers(t, &c.z80, true, true, true); },
         17,
         {{15, "Z80_IM"}, {16, "Z80_I"}},
         {12, 13, 14, 15, 16}},
        {"Z180",
         [&c](DebugTarget& t) { z180Registers(t, &c.z180, true); },
         26,
         {{16, "Z80_I"}, {17, "Z180_CBAR"}, {20, "Z180_TMDR0"}, {25, "Z180_ICR"}},
         {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
        {"MCS51",
         [&c](DebugTarget& t) { mcs51Registers(t, &c.mcs51, true); },
         1 + 7 + 2 + 32 + 7,
         {{0, "MCS51_PC"},
          {3, "MCS51_PSW"},
          {7, "MCS51_AUXR1"},
          {8, "MCS51_DPTR0"},
          {10, "MCS51_R0"},
          {18, "MCS51_1R0"},
          {41, "MCS51_3R7"},
          {48, "MCS51_TH2"}},
         {}},
        {"MCS51 display",
         [&c](DebugTarget& t) { mcs51DisplayRegisters(t, &c.mcs51); },
         1 + 9 + 2 + 32 + 9,
         {{6, "MCS51_EIE"}, {9, "MCS51_WDCON"}, {10, "MCS51_DPTR0"}, {52, "MCS51_DPS"}},
         {}},
    };
}

} // namespace

TEST(RegisterTables, ShapeOfEveryBuilder)
{
    for (const auto& c : regTableCases()) {
        SCOPED_TRACE(c.name);
        debugger::DebugTarget t;
        c.build(t);
        // Must be an assert: the loops below index the vector up to this count.
        ASSERT_EQ(static_cast<int>(t.registers.size()), c.count);
        for (const auto& [i, name] : c.names)
            EXPECT_STREQ(t.registers[static_cast<size_t>(i)].name, name) << i;
        for (int i = 0; i < c.count; ++i) {
            // The check runs both ways: an entry missing from the list has to be writable, so a
            // changed access right fails in either direction.
            const bool ro = std::find(c.readOnly.begin(), c.readOnly.end(), i) != c.readOnly.end();
            EXPECT_EQ(t.registers[static_cast<size_t>(i)].writable, !ro)
                << t.registers[static_cast<size_t>(i)].name;
            EXPECT_GT(t.registers[static_cast<size_t>(i)].digits, 0);
        }
        EXPECT_TRUE(t.getRegister && t.setRegister && t.formatTrace);
        EXPECT_FALSE(t.traceRegisters.empty());
    }
}

// The same target goes through three builders, each given false for writing. That flag wins over
// everything else: the 6809 table stays read-only although a latch setter is supplied.
TEST(RegisterTables, ReadOnlyBuildersWriteNothing)
{
    auto& c = regTablesCores();
    debugger::DebugTarget t;
    debugger::m6809Registers(
        t, &c.m6809, false, [&c] { return c.latch; }, [&c](int v) { c.latch = v; });
    for (const auto& r : t.registers)
        EXPECT_FALSE(r.writable) << r.name;
    debugger::z80Registers(t, &c.z80, false, true, true);
    for (const auto& r : t.registers)
        EXPECT_FALSE(r.writable) << r.name;
    debugger::m68kRegisters(t, &c.m68k, debugger::kM68000, false);
    for (const auto& r : t.registers)
        EXPECT_FALSE(r.writable) << r.name;
}

// Every writable entry, written through the table, is read back from the core; the value fits the
// entry's digits, so nothing is cut.
TEST(RegisterTables, WritableEntriesReachTheCore)
{
    for (const auto& c : regTableCases()) {
        SCOPED_TRACE(c.name);
        debugger::DebugTarget t;
        c.build(t);
        for (size_t i = 0; i < t.registers.size(); ++i) {
            const auto& r = t.registers[i];
            if (!r.writable)
                continue;
            // A binary entry shows one bit per digit, a hexadecimal one four. Four hex digits give
            // 16 bits and the mask FFFFh, which cuts the first pattern to E187h.
            const int bits = r.binary ? r.digits : r.digits * 4;
            // Eight hex digits need the separate case, since shifting a 32-bit value by 32 is
            // undefined.
            const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
            // The patterns are complements of each other, so each bit is tested as 0 and as 1, and
            // a value left over from the first write cannot pass the second.
            for (uint32_t pattern : {0xA5C3E187u, 0x5A3C1E78u}) {
                const uint32_t v = pattern & mask;
                // Read back at once, before the next entry is written, because entries overlap: A
                // and B are the halves of D.
                t.setRegister(static_cast<int>(i), v);
                EXPECT_EQ(t.getRegister(static_cast<int>(i)), v) << r.name;
            }
        }
    }
}

// Checks by index where each table entry lands in its core. One target is rebuilt again and again,
// and each builder replaces the previous table, so an index has the meaning given by the latest
// build.
TEST(RegisterTables, FieldsOfTheCores)
{
    auto& c = regTablesCores();
    debugger::DebugTarget t;

    // Pairs: writing A and B lands in D, and the flags read masked when asked.
    debugger::m6800Registers(t, &c.m6800, true, true, true);
    t.setRegister(1, 0x12);
    t.setRegister(2, 0x34);
    EXPECT_EQ(c.m6800.regs.d, 0x1234u);
    // The last builder argument asks for masked flags: the two top bits are dropped and FFh reads
    // as 3Fh.
    c.m6800.regs.cc = 0xFF;
    EXPECT_EQ(t.getRegister(6), 0x3Fu);
    // X is 16 bits wide, so the leading 1 is cut off.
    t.setRegister(4, 0x12345);
    EXPECT_EQ(c.m6800.regs.x, 0x2345u);

    debugger::m6809Registers(
        t, &c.m6809, true, [&c] { return c.latch; }, [&c](int v) { c.latch = v; });
    t.setRegister(4, 0xBEEF);
    EXPECT_EQ(c.m6809.a(), 0xBE);
    EXPECT_EQ(c.m6809.b(), 0xEF);
    // The lambda stores whatever it receives, so F7h shows that the value was cut to a byte before
    // the setter was called.
    t.setRegister(10, 0x1F7);
    EXPECT_EQ(c.latch, 0xF7);
    t.setRegister(7, 0x4321);
    EXPECT_EQ(c.m6809.y, 0x4321u);

    // The status register is composed from the flag fields; the CCR is its low byte.
    debugger::m68kRegisters(t, &c.m68k, debugger::kM68340, true, [] { return 0xFFFFF001u; });
    c.m68k.start();
    // Sets the trace and supervisor bits, interrupt mask 7 and all five condition codes, so each
    // of these fields has to contribute to the composed value.
    c.m68k.setSr(0xA71F);
    EXPECT_EQ(t.getRegister(17), 0xA71Fu);
    EXPECT_EQ(t.getRegister(18), 0x1Fu);
    EXPECT_EQ(t.getRegister(23), 0xFFFFF001u);
    // Entry 0 is the PC, 1 to 8 are D0 to D7 and 9 to 16 are A0 to A7; entry 12 is therefore A3.
    t.setRegister(12, 0xCAFE0000u);
    EXPECT_EQ(c.m68k.m68k_cpu.ar[3], 0xCAFE0000u);
    t.setRegister(17, 0); // read-only through the services; the hook itself stores nothing either
    EXPECT_EQ(t.getRegister(17), 0xA71Fu);

    // Entry 15 is the interrupt mode when "Z80_IM" is present, else the I register.
    c.z80.regs.IM = 2;
    c.z80.regs.I = 0x3F;
    c.z80.regs.AF = 0x12D7;
    debugger::z80Registers(t, &c.z80, true, false, true);
    EXPECT_EQ(t.getRegister(15), 0x3Fu);
    EXPECT_EQ(t.getRegister(12), 0xD7u);
    debugger::z80Registers(t, &c.z80, true, true, true);
    EXPECT_EQ(t.getRegister(15), 2u);
    EXPECT_EQ(t.getRegister(16), 0x3Fu);

    c.z180.io[Z20Z180::CBAR] = 0xF8;
    // Entry 20 is TMDR0, so timer 1 is read at entry 21.
    c.z180.tmdr[1] = 0x1234;
    debugger::z180Registers(t, &c.z180, true);
    EXPECT_EQ(t.getRegister(17), 0xF8u);
    EXPECT_EQ(t.getRegister(21), 0x1234u);

    // The bank registers are the internal RAM bytes; DPTR0 is DPH:DPL.
    debugger::mcs51Registers(t, &c.mcs51, true);
    t.setRegister(8, 0xABCD);
    EXPECT_EQ(c.mcs51.sfr[Z20Mcs51::DPH], 0xAB);
    EXPECT_EQ(c.mcs51.sfr[Z20Mcs51::DPL], 0xCD);
    // Bank 1 starts at entry 18 and at internal RAM address 8, so its R7 is byte 8 + 7 = 15.
    t.setRegister(18 + 7, 0x99); // bank 1 R7
    EXPECT_EQ(c.mcs51.iram[15], 0x99);
    // Cleared first so that the change is visible: the parity flag in PSW depends on ACC, and a
    // write through the table must ask the core to work it out again.
    c.mcs51.recalcParity = 0;
    t.setRegister(2, 0x01); // ACC
    EXPECT_EQ(c.mcs51.recalcParity, 1);
}

// Each builder also chooses which entries a trace line shows and how they are printed. Both are
// compared exactly, including the leading spaces and the mix of upper and lower case.
TEST(RegisterTables, TraceColumns)
{
    auto& c = regTablesCores();
    debugger::DebugTarget t;
    std::string text;
    // The values go by column, not by table index: for the 6800 the third one, 3C4Dh, is printed
    // for entry 4. Many are wider than their register, which shows that a column width is a
    // minimum and cuts nothing: the 6800 flags print as 7081.
    const uint32_t v[debugger::kTraceRegisters] = {0x1A, 0x2B, 0x3C4D, 0x5E6F, 0x7081, 0x92A3, 0xB4, 8,     9,
                                                   10,   11,   12,     13,     14,     15,     16,   0x2704};
    struct TraceCase {
        const char* name;
        std::function<void()> build;
        std::vector<int> regs;
        const char* text;
    };
    const TraceCase cases[] = {
        {"6800",
         [&] { debugger::m6800Registers(t, &c.m6800, true, true, false); },
         {1, 2, 4, 5, 6},
         "   1A 2B 3C4D 5E6F 7081"},
        {"6800 plain",
         [&] { debugger::m6800RegistersPlain(t, &c.m6800, true); },
         {1, 2, 4, 5},
         "   1a 2b 3C4D 5E6F"},
        {"6809",
         [&] { debugger::m6809Registers(t, &c.m6809, true); },
         {1, 2, 5, 7, 6, 8, 9},
         "   1a 2b 3c4d 5e6f 7081 92A3 B4"},
        {"Z80",
         [&] { debugger::z80Registers(t, &c.z80, true, true, false); },
         {1, 2, 3, 4, 5, 6, 7},
         "   001A 002B 3C4D 5E6F 7081 92A3 00B4"},
        {"Z180",
         [&] { debugger::z180Registers(t, &c.z180, true); },
         {1, 2, 3, 4, 5, 6, 7},
         "   001a 002b 3c4d 5e6f 7081 92A3 00B4"},
        {"MCS51",
         [&] { debugger::mcs51Registers(t, &c.mcs51, true); },
         {2, 3, 4, 1, 8},
         "   A=1A PSW=2B B=3C4D SP=5E6F DPTR=7081"},
        {"68000",
         [&] { debugger::m68kRegisters(t, &c.m68k, debugger::kM68000, true); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
         "   0000001A 0000002B 00003C4D 00005E6F 00007081 000092A3 000000B4 00000008 00000009 0000000A "
         "0000000B "
         "0000000C 0000000D 0000000E 0000000F 00000010 2704"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        tc.build();
        // Order matters as well as content: the 6809 prints entry 7 before entry 6.
        EXPECT_EQ(t.traceRegisters, tc.regs);
        text.clear();
        t.formatTrace(v, text);
        EXPECT_EQ(text, tc.text);
    }
}

// Follows slot 0 from empty to attached and back to empty. An empty slot has no table and reads as
// 0, and a write that is not allowed is ignored without any error.
TEST(RegisterTables, ServicesCheckTheSlotAndTheTable)
{
    auto& c = regTablesCores();
    debugger::reset();
    EXPECT_EQ(debugger::registerCount(0), 0);
    EXPECT_EQ(debugger::registerTable(0), nullptr);
    EXPECT_EQ(debugger::getRegister(0, 0), 0u);
    debugger::CpuInfo info;
    EXPECT_FALSE(debugger::cpuInfo(0, &info));
    EXPECT_FALSE(debugger::cpuInfo(5, &info));

    debugger::DebugTarget t;
    t.kind = 2;
    debugger::m6809Registers(t, &c.m6809, true, [&c] { return c.latch; });
    // The target is moved into the slot, so from here on the table is reached through the services
    // only.
    debugger::attachTarget(0, std::move(t));
    ASSERT_EQ(debugger::registerCount(0), 11);
    EXPECT_STREQ(debugger::registerTable(0)[10].name, "Pagelatch");
    c.m6809.dp = 0x20;
    c.latch = 5;

    struct SetCase {
        const char* name;
        int index;
        uint32_t value;
    };
    // Covers both ways a write is refused: an entry that is not writable, and an index outside the
    // 11 entries on either side.
    const SetCase ignored[] = {{"read-only DP", 3, 0x44},
                               {"latch without setter", 10, 7},
                               {"past the table", 11, 1},
                               {"negative", -1, 1}};
    for (const auto& s : ignored) {
        SCOPED_TRACE(s.name);
        debugger::setRegister(0, s.index, s.value);
        EXPECT_EQ(c.m6809.dp, 0x20u);
        EXPECT_EQ(c.latch, 5);
        // A refused entry still reads its current value, 20h for DP and 5 for the latch, while an
        // index outside the table reads 0.
        EXPECT_EQ(debugger::getRegister(0, s.index), s.index == 3 ? 0x20u : s.index == 10 ? 5u : 0u);
    }
    // The counterpart to the refused writes: S is writable, so the same service does reach the
    // core.
    debugger::setRegister(0, 8, 0x1FF0);
    EXPECT_EQ(c.m6809.s, 0x1FF0u);
    EXPECT_EQ(debugger::getRegister(0, 8), 0x1FF0u);

    ASSERT_TRUE(debugger::cpuInfo(0, &info));
    EXPECT_EQ(info.kind, 2);
    EXPECT_STREQ(info.role, "Main CPU");
    // A null pointer is accepted and turns the call into a plain test for a present processor.
    EXPECT_TRUE(debugger::cpuInfo(0, nullptr));
    debugger::reset();
    EXPECT_EQ(debugger::registerCount(0), 0);

    // Several kinds share a role name, and kinds 7 and 0 give "Main CPU", as kind 2 did above.
    const std::pair<int, const char*> roles[] = {
        {8, "DotMatrix CPU"}, {46, "DotMatrix CPU"}, {102, "Video CPU"}, {11, "Video CPU"},
        {21, "Slave CPU"},    {30, "Display CPU"},   {32, "Plasma CPU"}, {35, "Sound CPU"},
        {100, "Reel CPU"},    {43, "Reel CPU"},      {7, "Main CPU"},    {0, "Main CPU"}};
    for (const auto& [kind, role] : roles)
        EXPECT_STREQ(debugger::roleName(kind), role) << kind;
}
