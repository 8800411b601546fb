// Save and load of the processor cores: a core saved mid-program and loaded into a fresh core
// over the same memory runs on exactly like the original.
#include "cpu/corestate.h"
#include "cpu/mc6800.h"
#include "cpu/mcs51.h"
#include "cpu/tests/corestate_roundtrip.h"
#include "cpu/tests/corestate_schema.h"
#include "cpu/tests/m68000_board.h"
#include "cpu/tests/mc6809_testboard.h"
#include "cpu/tests/z180_testboard.h"
#include "cpu/tests/z80_testboard.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A loop that keeps changing registers and memory: a running sum over a table with MUL, so that
// a register or flag lost in the round trip shows in the memory soon after.
const std::vector<std::uint8_t> kCoreState6809 = {
    0x8E, 0x20, 0x00, // LDX #$2000
    0x86, 0x01,       // LDA #1
    0xAB, 0x84,       // loop: ADDA ,X
    0xA7, 0x80,       // STA ,X+
    0xC8, 0x5A,       // EORB #$5A
    0x3D,             // MUL
    0x8B, 0x07,       // ADDA #7
    0x8C, 0x30, 0x00, // CMPX #$3000
    0x26, 0xF2,       // BNE loop
    0x20, 0xEB,       // BRA start
};

const std::vector<std::uint8_t> kCoreState6800 = {
    0xCE, 0x20, 0x00, // LDX #$2000
    0x86, 0x01,       // LDAA #1
    0xAB, 0x00,       // loop: ADDA 0,X
    0xA7, 0x00,       // STAA 0,X
    0x08,             // INX
    0xC8, 0x5A,       // EORB #$5A
    0x1B,             // ABA
    0x8C, 0x30, 0x00, // CPX #$3000
    0x26, 0xF3,       // BNE loop
    0x20, 0xEC,       // BRA start
};

class CoreState6800Board final : public Z20M6800 {
public:
    std::array<std::uint8_t, 65536> mem{};
    std::uint8_t read(std::uint16_t a) override { return mem[a]; }
    void write(std::uint16_t a, std::uint8_t v) override { mem[a] = v; }
};

struct CoreState6809Regs {
    std::uint32_t pc, dd, dp, u, s, x, y;
    std::uint8_t cc;
    bool operator==(const CoreState6809Regs&) const = default;
};
CoreState6809Regs coreStateRegs(const Mc6809TestBoard& b)
{
    return {b.pc, b.dd, b.dp, b.u, b.s, b.x, b.y, b.cc};
}

struct CoreState6800Regs {
    std::uint32_t pc, s, x, d;
    std::uint8_t cc;
    bool operator==(const CoreState6800Regs&) const = default;
};
CoreState6800Regs coreStateRegs(const CoreState6800Board& b)
{
    return {b.regs.pc, b.regs.s, b.regs.x, b.regs.d, b.regs.cc};
}

template <class Board> void coreStateRun(Board& b, int n)
{
    for (int i = 0; i < n; ++i)
        b.execute();
}

// Random stopping points, fixed seed so that a failure repeats.
std::vector<int> coreStateStops()
{
    std::mt19937 rng(60);
    std::uniform_int_distribution<int> d(1, 20000);
    std::vector<int> v;
    for (int i = 0; i < 6; ++i)
        v.push_back(d(rng));
    return v;
}

TEST(CoreState, Mc6809RunsOnAfterLoadAsTheOriginal)
{
    for (int at : coreStateStops()) {
        SCOPED_TRACE(at);
        Mc6809TestBoard a;
        a.load(Mc6809TestBoard::origin, kCoreState6809);
        a.cc = 0x50;
        coreStateRun(a, at);
        a.log.clear();
        const CoreSaved saved = saveCore(a);

        Mc6809TestBoard b;
        b.mem = a.mem;
        ASSERT_EQ(loadCore(SnapshotArchive::Load, b, saved), "");
        ASSERT_EQ(coreStateRegs(b), coreStateRegs(a));
        coreStateRun(a, 5000);
        coreStateRun(b, 5000);
        EXPECT_EQ(coreStateRegs(b), coreStateRegs(a));
        EXPECT_TRUE(b.mem == a.mem);
        EXPECT_EQ(saveCore(b).bytes, saveCore(a).bytes);
    }
}

TEST(CoreState, Mc6800RunsOnAfterLoadAsTheOriginal)
{
    for (int at : coreStateStops()) {
        SCOPED_TRACE(at);
        CoreState6800Board a;
        std::copy(kCoreState6800.begin(), kCoreState6800.end(), a.mem.begin() + 0x1000);
        a.regs.pc = 0x1000;
        a.regs.s = 0x7FFF;
        coreStateRun(a, at);
        const CoreSaved saved = saveCore(a);

        CoreState6800Board b;
        b.mem = a.mem;
        ASSERT_EQ(loadCore(SnapshotArchive::Load, b, saved), "");
        ASSERT_EQ(coreStateRegs(b), coreStateRegs(a));
        coreStateRun(a, 5000);
        coreStateRun(b, 5000);
        EXPECT_EQ(coreStateRegs(b), coreStateRegs(a));
        EXPECT_TRUE(b.mem == a.mem);
        EXPECT_EQ(saveCore(b).bytes, saveCore(a).bytes);
    }
}

// A check pass reads the whole state but leaves the core as it was; a short state is refused.
TEST(CoreState, CheckLeavesTheCoreAndShortStateIsRefused)
{
    Mc6809TestBoard a;
    a.load(Mc6809TestBoard::origin, kCoreState6809);
    coreStateRun(a, 777);
    const CoreSaved saved = saveCore(a);
    Mc6809TestBoard b;
    const auto before = saveCore(b).bytes;
    EXPECT_EQ(loadCore(SnapshotArchive::Check, b, saved), "");
    EXPECT_EQ(saveCore(b).bytes, before);

    CoreSaved shortState = saved;
    shortState.bytes.pop_back();
    EXPECT_NE(loadCore(SnapshotArchive::Load, b, shortState), "");
}

// The Z80 program serves the Z180 too; only the step differs.
#define CORESTATE_Z80_PROGRAM                                                                                \
    {                                                                                                        \
        0x21, 0x00, 0x20, /* LD HL,2000h */                                                                  \
            0x3E, 0x01,   /* LD A,1 */                                                                       \
            0x86,         /* loop: ADD A,(HL) */                                                             \
            0x77,         /* LD (HL),A */                                                                    \
            0x23,         /* INC HL */                                                                       \
            0xEE, 0x5A,   /* XOR 5Ah */                                                                      \
            0x07,         /* RLCA */                                                                         \
            0x47,         /* LD B,A */                                                                       \
            0x7C,         /* LD A,H */                                                                       \
            0xFE, 0x30,   /* CP 30h */                                                                       \
            0x78,         /* LD A,B */                                                                       \
            0x20, 0xF3,   /* JR NZ,loop */                                                                   \
            0x18, 0xEC    /* JR start */                                                                     \
    }

// Timer 0 counts while a loop sums over internal RAM.
class CoreStateMcs51Board final : public Z20Mcs51 {
public:
    std::array<std::uint8_t, 256> rom{
        0x75, 0x89, 0x01, // MOV TMOD,#1
        0xD2, 0x8C,       // SETB TR0
        0x78, 0x30,       // start: MOV R0,#30h
        0x74, 0x01,       // MOV A,#1
        0x26,             // loop: ADD A,@R0
        0xF6,             // MOV @R0,A
        0x08,             // INC R0
        0x64, 0x5A,       // XRL A,#5Ah
        0x23,             // RL A
        0xB8, 0x70, 0xF7, // CJNE R0,#70h,loop
        0x80, 0xF1,       // SJMP start
    };
    CoreStateMcs51Board() { reset(); }
    std::uint8_t readCode(std::uint16_t a) override { return rom[a & 0xFF]; }
};

// Saves a core at a random point of its program, loads it into a fresh board given the same
// memory, and has both run on.
template <class Make, class Step, class Memory>
void expectRunsOnAfterLoad(Make make, Step step, Memory memory)
{
    for (int at : coreStateStops()) {
        SCOPED_TRACE(at);
        auto a = make();
        for (int i = 0; i < at; ++i)
            step(a);
        const CoreSaved saved = saveCore(a);
        auto b = make();
        memory(b) = memory(a);
        ASSERT_EQ(loadCore(SnapshotArchive::Load, b, saved), "");
        EXPECT_EQ(saveCore(b).bytes, saved.bytes);
        for (int i = 0; i < 5000; ++i) {
            step(a);
            step(b);
        }
        EXPECT_TRUE(memory(b) == memory(a));
        EXPECT_EQ(saveCore(b).bytes, saveCore(a).bytes);
    }
}

Z80TestBoard coreStateZ80()
{
    return Z80TestBoard(CORESTATE_Z80_PROGRAM);
}
Z180TestBoard coreStateZ180()
{
    return Z180TestBoard(CORESTATE_Z80_PROGRAM);
}
CoreStateMcs51Board coreStateMcs51()
{
    return CoreStateMcs51Board();
}

TEST(CoreState, Z80FamilyAndMcs51RunOnAfterLoadAsTheOriginal)
{
    {
        SCOPED_TRACE("Z80");
        expectRunsOnAfterLoad(
            coreStateZ80, [](auto& c) { c.execute(); }, [](auto& c) -> auto& { return c.mem; });
    }
    {
        SCOPED_TRACE("Z180");
        expectRunsOnAfterLoad(
            coreStateZ180, [](auto& c) { c.run(); }, [](auto& c) -> auto& { return c.mem; });
    }
    {
        SCOPED_TRACE("MCS-51");
        // Internal RAM is part of the core's state, so the board's memory is its constant ROM.
        expectRunsOnAfterLoad(
            coreStateMcs51, [](auto& c) { c.execute(); }, [](auto& c) -> auto& { return c.iram; });
    }
}

// Where a field's value starts in the saved bytes of a core with only fixed fields.
std::uint64_t coreStateOffsetOf(const CoreSaved& saved, const std::string& path)
{
    std::uint64_t at = 0;
    for (const auto& e : saved.schema) {
        if (e.path == path)
            return at;
        const std::uint8_t k = e.kind;
        const unsigned size = k <= SnapshotArchive::KI8    ? 1
                              : k <= SnapshotArchive::KI16 ? 2
                              : k <= SnapshotArchive::KI32 ? 4
                                                           : 8;
        at += std::uint64_t{e.count} * size;
    }
    ADD_FAILURE() << "no field " << path;
    return 0;
}

// A stored value the core would use as a shift count or an index past its table is refused by
// the check and the load pass, and the core keeps its state.
template <class Make>
void expectCoreRefuses(Make make, const std::string& path, std::initializer_list<std::int64_t> bad)
{
    auto a = make();
    CoreSaved saved = saveCore(*a);
    const std::uint64_t at = coreStateOffsetOf(saved, path);
    for (std::int64_t v : bad) {
        SCOPED_TRACE(v);
        const auto value = static_cast<std::uint32_t>(v);
        std::memcpy(saved.bytes.data() + at, &value, 4);
        auto b = make();
        const auto before = saveCore(*b).bytes;
        for (std::uint32_t mode : {SnapshotArchive::Check, SnapshotArchive::Load})
            EXPECT_EQ(loadCore(mode, *b, saved), "value out of range for this system");
        EXPECT_EQ(saveCore(*b).bytes, before);
    }
}

TEST(CoreState, IndexValuesOutOfRangeAreRefused)
{
    {
        // The level of the interrupt in service is a shift count, -1 for none.
        SCOPED_TRACE("MCS-51 curIrqPrio");
        expectCoreRefuses([] { return std::make_unique<CoreStateMcs51Board>(); }, "curIrqPrio",
                          {-2, 4, 31, std::int64_t{1} << 31});
    }
    {
        // S and M pick the slot of the inactive stack pointer.
        auto make = [] {
            auto board = std::make_unique<m68ktest::TestBoard>();
            board->start();
            return board;
        };
        SCOPED_TRACE("68000 s_flag and m_flag");
        expectCoreRefuses(make, "m68k_cpu.s_flag", {2, std::int64_t{1} << 31});
        expectCoreRefuses(make, "m68k_cpu.m_flag", {3, std::int64_t{1} << 31});
    }
}

// A byte sum over a table with a rotate, on the 68000 and the CPU32 models.
constexpr std::uint16_t kCoreState68000[] = {
    0x41F9, 0x0000, 0x2000, // LEA $2000,A0
    0x7001,                 // MOVEQ #1,D0
    0xD010,                 // loop: ADD.B (A0),D0
    0x10C0,                 // MOVE.B D0,(A0)+
    0x0A00, 0x005A,         // EORI.B #$5A,D0
    0xE358,                 // ROL.W #1,D0
    0xB1FC, 0x0000, 0x3000, // CMPA.L #$3000,A0
    0x66EE,                 // BNE loop
    0x60E4,                 // BRA start
};

TEST(CoreState, Mc68000RunsOnAfterLoadAsTheOriginal)
{
    for (std::uint32_t model : {mc68000::kModel68000, mc68000::kModelCpu32}) {
        SCOPED_TRACE(model);
        auto make = [model] {
            auto board = std::make_unique<m68ktest::TestBoard>();
            board->logging = false;
            for (std::size_t i = 0; i < std::size(kCoreState68000); ++i)
                board->put16(m68ktest::kCode + 2 * static_cast<std::uint32_t>(i), kCoreState68000[i]);
            board->start(model);
            return board;
        };
        for (int at : coreStateStops()) {
            SCOPED_TRACE(at);
            auto a = make();
            for (int i = 0; i < at; ++i)
                a->execute();
            const CoreSaved saved = saveCore(*a);
            auto b = make();
            std::memcpy(b->mem, a->mem, 1u << 24);
            ASSERT_EQ(loadCore(SnapshotArchive::Load, *b, saved), "");
            for (int i = 0; i < 5000; ++i) {
                a->execute();
                b->execute();
            }
            EXPECT_EQ(std::memcmp(b->mem, a->mem, 1u << 24), 0);
            EXPECT_EQ(saveCore(*b).bytes, saveCore(*a).bytes);
            EXPECT_EQ(b->srImage(), a->srImage());
            EXPECT_NE(a->get8(0x2000), 0u);
        }
    }
}

class CoreState6303Board final : public Z20Hd6303 {
public:
    std::uint8_t externalRead(std::uint16_t) override { return 0; }
    void externalWrite(std::uint16_t, std::uint8_t) override {}
};

TEST(CoreState, FieldListsMatchTheCommittedOnes)
{
    Mc6809TestBoard m6809;
    CoreState6800Board m6800;
    CoreState6303Board hd6303;
    auto z80 = coreStateZ80();
    auto z180 = coreStateZ180();
    CoreStateMcs51Board mcs51;
    m68ktest::TestBoard m68k;
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"Z20M6809", corestate_test::schemaText(corestate_test::describe(m6809))},
        {"Z20M6800", corestate_test::schemaText(corestate_test::describe(m6800))},
        {"Z20Hd6303", corestate_test::schemaText(corestate_test::describe(hd6303))},
        {"z80cpu", corestate_test::schemaText(corestate_test::describe(z80))},
        {"Z20Z180", corestate_test::schemaText(corestate_test::describe(z180))},
        {"Z20Mcs51", corestate_test::schemaText(corestate_test::describe(mcs51))},
        {"mc68000", corestate_test::schemaText(corestate_test::describe(m68k))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(corestate_test::firstSchemaDifference(c.name, c.text), "");
    }
}

template <class Core> std::vector<std::string> coreStateWired(Core& core)
{
    SnapshotArchive ar(SnapshotArchive::Constants);
    ar.visit(core);
    std::vector<std::string> out;
    for (const auto& w : ar.wiredList)
        out.push_back(w.path + "=" + std::to_string(w.value));
    return out;
}

// The variant a board built is not loaded from a snapshot but compared: the constants pass
// records it, and saves none of it as data.
TEST(CoreState, ConstantsPassRecordsTheVariant)
{
    CoreState6800Board m6800;
    m6800.m6800_subtype = 3;
    EXPECT_EQ(coreStateWired(m6800), std::vector<std::string>{"m6800_subtype=3"});
    CoreStateMcs51Board mcs51;
    mcs51.features = Z20Mcs51::F8052;
    mcs51.ramMask = 0xFF;
    mcs51.numInterrupts = 6;
    EXPECT_EQ(coreStateWired(mcs51),
              (std::vector<std::string>{"features=1", "ramMask=255", "numInterrupts=6"}));
    m68ktest::TestBoard m68k;
    m68k.resetCpuMode = mc68000::kModelCpu32;
    EXPECT_EQ(coreStateWired(m68k), std::vector<std::string>{"resetCpuMode=8"});
    EXPECT_TRUE(coreStateWired(*std::make_unique<Mc6809TestBoard>()).empty());
}

// The comparison must name the member a rename or retype touches.
TEST(CoreState, ChangedMemberNamesItsPath)
{
    Mc6809TestBoard m6809;
    auto schema = corestate_test::describe(m6809);
    for (auto& e : schema)
        if (e.path == "ireg")
            e.kind = SnapshotArchive::KU16;
    const std::string d =
        corestate_test::firstSchemaDifference("Z20M6809", corestate_test::schemaText(schema), false);
    EXPECT_NE(d.find("first differing path: ireg"), std::string::npos) << d;
}

} // namespace
