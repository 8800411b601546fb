#include "drivers/tblackbox20.h"
#include "machine/state/driverstate.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A program of our own at 0xE000: counts in RAM in its main loop, and counts the periodic IRQ
// and NMI in their handlers.
std::vector<uint8_t> blackboxStateImage()
{
    std::vector<uint8_t> image(0x2000, 0x3B); // RTI
    const uint8_t main[] = {
        0x8E, 0x00, 0x7F, // E000 LDS #$007F
        0x0E,             // E003 CLI
        0x7C, 0x00, 0x10, // E004 INC $0010
        0x96, 0x10,       // E007 LDAA $10
        0x9B, 0x11,       // E009 ADDA $11
        0x97, 0x11,       // E00B STAA $11
        0x20, 0xF5,       // E00D BRA E004
    };
    std::copy(std::begin(main), std::end(main), image.begin());
    const uint8_t irq[] = {0x7C, 0x00, 0x12, 0x3B}; // E020 INC $0012; RTI
    const uint8_t nmi[] = {0x7C, 0x00, 0x13, 0x3B}; // E030 INC $0013; RTI
    std::copy(std::begin(irq), std::end(irq), image.begin() + 0x20);
    std::copy(std::begin(nmi), std::end(nmi), image.begin() + 0x30);
    const auto vector = [&image](int at, uint16_t to) {
        image[static_cast<size_t>(at)] = static_cast<uint8_t>(to >> 8);
        image[static_cast<size_t>(at + 1)] = static_cast<uint8_t>(to);
    };
    vector(0x1FF8, 0xE020);
    vector(0x1FFA, 0xE020);
    vector(0x1FFC, 0xE030);
    vector(0x1FFE, 0xE000);
    return image;
}

struct BlackboxStateRig {
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TBLACKBOX20> d = std::make_unique<TBLACKBOX20>("game.", ".", nullptr);
    BoardWiring w;

    BlackboxStateRig()
    {
        BlackboxOptions o;
        o.romImages = {blackboxStateImage()};
        o.switchMatrix = matrix.data();
        w = configureBlackbox(*d, o);
    }
    void run(int64_t cycles)
    {
        const uint32_t from = d->Total_cycles;
        while (static_cast<int64_t>(d->Total_cycles - from) < cycles)
            w.run.step();
    }
    std::vector<uint8_t> save(std::vector<SchemaEntry>* schema = nullptr)
    {
        return statetest::saveDriverState(*d, schema);
    }
};

TEST(BlackboxState, RoundTripRunsOnInStep)
{
    for (const int64_t cycles : {1, 777, 123457, 400001}) {
        SCOPED_TRACE(cycles);
        BlackboxStateRig a;
        a.run(cycles);
        std::vector<SchemaEntry> schema;
        const std::vector<uint8_t> saved = a.save(&schema);

        BlackboxStateRig b;
        b.run(5000); // a different state to load over
        SnapshotArchive load(SnapshotArchive::Load);
        load.attachInput(saved.data(), saved.size(), &schema);
        ASSERT_TRUE(visitDriver(load, *b.d));
        ASSERT_FALSE(load.failed) << load.error;
        EXPECT_EQ(b.save(), saved);

        a.run(250000);
        b.run(250000);
        EXPECT_EQ(a.d->board.regs.pc, b.d->board.regs.pc);
        EXPECT_EQ(a.d->board.regs.d, b.d->board.regs.d);
        EXPECT_EQ(a.d->Total_cycles, b.d->Total_cycles);
        EXPECT_TRUE(std::equal(a.d->mem.begin(), a.d->mem.begin() + 0x80, b.d->mem.begin()));
        EXPECT_NE(a.d->mem[0x12], 0); // the interrupts ran
        EXPECT_EQ(a.save(), b.save());
    }
}

TEST(BlackboxState, TableNamesTheExactClassAndTheFieldListIsTheCommittedOne)
{
    BlackboxStateRig a;
    EXPECT_STREQ(portableBoardName(*a.d), "TBLACKBOX20");

    SnapshotArchive ar(SnapshotArchive::Describe);
    ASSERT_TRUE(visitDriver(ar, *a.d));
    const std::string text = statetest::schemaText(ar.schema);
    EXPECT_EQ(statetest::goldenDifference("TBLACKBOX20.schm", text), "");
    // The program ROM never enters the field list: only the 128 bytes of RAM.
    EXPECT_NE(text.find("board.mem@0 u8 0 128\n"), std::string::npos);
}

// Where an entry's bytes start in DATA, for entries before the first vector.
size_t blackboxEntryOffset(const std::vector<SchemaEntry>& schema, const std::string& path)
{
    static const size_t kWidth[] = {0, 1, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8};
    size_t at = 0;
    for (const auto& e : schema) {
        if (e.path == path)
            return at;
        EXPECT_EQ(e.form, 0) << e.path;
        at += kWidth[e.kind] * e.count;
    }
    ADD_FAILURE() << "no entry " << path;
    return 0;
}

// Stored values the machine cannot hold are refused by the check pass, and neither pass changes
// the receiving machine.
TEST(BlackboxState, BadStoredValuesAreRefusedLeavingTheMachineAlone)
{
    BlackboxStateRig a;
    a.run(3000);
    std::vector<SchemaEntry> schema;
    const std::vector<uint8_t> saved = a.save(&schema);
    struct Bad {
        const char* path;
        uint8_t byte;
        const char* message;
    };
    const Bad cases[] = {
        {"board.board.peek", 2, "value out of range for this system"},
        {"board.latchIdx", 8, "value out of range for this system"},
        {"board.^TSystem.sts", 0xA0,
         "value out of range for this system"}, // 0xA0 = 160 with bytes 1-3 set below
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<uint8_t> bad = saved;
        const size_t at = blackboxEntryOffset(schema, c.path);
        bad[at] = c.byte;
        if (std::string(c.path) == "board.^TSystem.sts")
            bad[at + 3] = 0x80; // 2^31 + 160
        BlackboxStateRig b;
        b.run(1000);
        const std::vector<uint8_t> before = b.save();
        for (const auto mode : {SnapshotArchive::Check, SnapshotArchive::Load}) {
            SnapshotArchive ar(mode);
            ar.attachInput(bad.data(), bad.size(), &schema);
            visitDriver(ar, *b.d);
            EXPECT_TRUE(ar.failed);
            EXPECT_NE(ar.error.find(c.message), std::string::npos) << ar.error;
            const std::vector<uint8_t> after = b.save();
            if (mode == SnapshotArchive::Check) {
                EXPECT_EQ(after, before);
            } else {
                // The load stops at the refused entry: neither it nor anything after is stored.
                EXPECT_TRUE(std::equal(after.begin() + static_cast<std::ptrdiff_t>(at), after.end(),
                                       before.begin() + static_cast<std::ptrdiff_t>(at), before.end()));
            }
        }
    }
}

} // namespace
