// The IMPACT driver's generated visitor: the machine runs its test program, is saved and loaded
// over a fresh machine, and both run on in step; its field list is the committed one.
#include "base/testsupport/tools.h"
#include "drivers/timpact.h"
#include "machine/state/driverstate.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Yields an empty vector both without STATE_TEST_PROGRAMS and when the file cannot be opened, so
// callers need only test for emptiness.
std::vector<uint8_t> impactStateProgram()
{
#ifdef STATE_TEST_PROGRAMS
    std::ifstream in(std::string(STATE_TEST_PROGRAMS) + "/impactprog.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

// roms is declared before d because d's initializer takes its address; members are built in
// declaration order and destroyed in reverse, so the vector outlives the driver.
struct ImpactStateRig {
    std::vector<std::string> roms;
    std::unique_ptr<TIMPACT> d = std::make_unique<TIMPACT>("game.", ".", &roms);
    BoardWiring w;
    ImpactStateRig()
    {
        w = configureImpact(*d, ImpactOptions{});
        d->placeRoms({impactStateProgram()});
        d->board.matrix[0] = 0x21;
        d->hard_reset();
    }
    void run(uint32_t cycles)
    {
        // The unsigned difference stays right if the counter wraps. The last step may overshoot
        // the count, equally on two machines in the same state.
        const uint32_t from = d->Total_cycles;
        while (d->Total_cycles - from < cycles)
            w.run.step();
    }
    std::vector<uint8_t> save(std::vector<SchemaEntry>* schema = nullptr)
    {
        return statetest::saveDriverState(*d, schema);
    }
};

bool haveImpactProgram()
{
    return !impactStateProgram().empty();
}

} // namespace

TEST(ImpactState, RoundTrips)
{
    if (!haveImpactProgram()) {
        // A missing program is a failure under CI, where a skip could pass unnoticed, and only a
        // skip elsewhere.
        if (testsupport::underCi())
            FAIL() << "the IMPACT test program was not assembled";
        GTEST_SKIP() << "the IMPACT test program was not assembled";
    }
    {
        ImpactStateRig a;
        EXPECT_STREQ(portableBoardName(*a.d), "TIMPACT");
    }
    for (const uint32_t cycles : {1u, 4999u, 123457u, 600001u}) {
        SCOPED_TRACE(cycles);
        ImpactStateRig a;
        a.run(cycles);
        std::vector<SchemaEntry> schema;
        const std::vector<uint8_t> saved = a.save(&schema);

        ImpactStateRig b;
        // Moves b away from its reset state, so a field the load leaves alone can show up as a
        // difference.
        b.run(3000);
        SnapshotArchive load(SnapshotArchive::Load);
        load.attachInput(saved.data(), saved.size(), &schema);
        ASSERT_TRUE(visitDriver(load, *b.d));
        ASSERT_FALSE(load.failed) << load.error;
        EXPECT_EQ(b.save(), saved);

        // Equal saves prove only the listed fields. Running both on lets state missing from the
        // list show itself as divergence.
        a.run(200000);
        b.run(200000);
        EXPECT_EQ(a.d->getPC(), b.d->getPC());
        // Compares raw bytes, so CPU members outside the field list count too.
        EXPECT_EQ(0, std::memcmp(&a.d->board.m68k_cpu, &b.d->board.m68k_cpu, sizeof a.d->board.m68k_cpu));
        EXPECT_EQ(a.d->board.ram, b.d->board.ram);
        EXPECT_EQ(a.d->Total_cycles, b.d->Total_cycles);
        EXPECT_EQ(a.save(), b.save());
        EXPECT_GT(a.d->board.ram[3], 0) << "the timer interrupts ran";
    }
}

TEST(ImpactState, OutOfRangeValuesAreRefused)
{
    struct Case {
        const char* name;
        void (*corrupt)(IMPACT&);
    };
    const Case cases[] = {
        {"lamp column", [](IMPACT& b) { b.source = 16; }},
        {"note validator frame length", [](IMPACT& b) { b.ssp.count = 300; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImpactStateRig a;
        a.run(4999);
        // The bad value is planted in a live machine and then saved, so the archive is well formed
        // and differs only in being out of range.
        c.corrupt(a.d->board);
        std::vector<SchemaEntry> schema;
        const std::vector<uint8_t> bad = a.save(&schema);
        ImpactStateRig b;
        b.run(3000);
        // Check mode has to report the error without writing to b; the save taken here is compared
        // with one taken after the visit.
        const std::vector<uint8_t> before = b.save();
        SnapshotArchive check(SnapshotArchive::Check);
        check.attachInput(bad.data(), bad.size(), &schema);
        visitDriver(check, *b.d);
        EXPECT_TRUE(check.failed);
        EXPECT_NE(check.error.find("value out of range for this system"), std::string::npos) << check.error;
        EXPECT_EQ(b.save(), before);
    }
}

TEST(ImpactState, FieldListIsTheCommittedOne)
{
    ImpactStateRig c;
    SnapshotArchive describe(SnapshotArchive::Describe);
    ASSERT_TRUE(visitDriver(describe, *c.d));
    // The bound is on each entry's element count, not on the total.
    for (const auto& e : describe.schema)
        EXPECT_LE(e.count, 0x10000u) << e.path << ": no ROM enters the data";
    EXPECT_EQ(statetest::goldenDifference("TIMPACT.schm", statetest::schemaText(describe.schema)), "");
}
