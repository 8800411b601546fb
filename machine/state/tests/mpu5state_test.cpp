// The MPU5 machine's saved state: its own CPU32 test program run to some cycle count, saved,
// loaded over a fresh machine and both run on in step; the field list is the committed one.
#include "base/machineglobals.h"
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/tmpu5.h"
#include "machine/state/driverstate.h"
#include "machine/state/tests/stateschema.h"
#include "sound/core/sample.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Empty when the programs' folder is not defined or the file cannot be read, which the tests that
// run the program check before building a rig.
std::vector<uint8_t> mpu5Program()
{
#ifdef STATE_M68K_PROGRAMS
    std::ifstream in(std::string(STATE_M68K_PROGRAMS) + "/mpu5prog.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

// The timer part of the program: DUART interrupts, no Barbus frame yet.
struct Mpu5StateRig {
    // The store, table, folder, ROM list and sample engine are declared before d. Members are
    // destroyed in reverse order, so the driver goes first, while the things it was given still
    // exist.
    MachineGlobalsStore store{false};
    MachineGlobals table;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    Sample snd;
    std::unique_ptr<TMPU5> d;
    BoardWiring w;
    Mpu5StateRig()
    {
        // The table is bound to its store before the driver is built on it.
        MachineGlobals::bindContext(table, store);
        std::vector<uint8_t> rom = mpu5Program();
        rom.resize(0x20000, 0xFF);
        // Selects the part of the program to run. It is written after the resize, which makes sure
        // that the image reaches this offset.
        rom[0x10000] = 0;
        std::ofstream(dir.file("prog.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        roms = {dir.file("prog.bin")};
        d = std::make_unique<TMPU5>(dir.path() + "/game.", dir.path(), &roms, table);
        Mpu5Options o;
        o.sound = &snd;
        w = configureMpu5(*d, o);
        d->load_intelhex();
        d->hard_reset();
    }
    // Counts from the current total, so successive calls add up. The unsigned difference stays
    // right if Total_cycles wraps, and the last step may go past the wanted count.
    void run(uint32_t cycles)
    {
        const uint32_t from = d->Total_cycles;
        while (d->Total_cycles - from < cycles)
            w.run.step();
    }
    std::vector<uint8_t> save(std::vector<SchemaEntry>* schema = nullptr)
    {
        std::vector<uint8_t> bytes;
        SnapshotArchive ar(SnapshotArchive::Save);
        ar.attachOutput(bytes);
        // An expectation and not an assertion, because a function that returns a value cannot use
        // ASSERT; the bytes written so far are returned even after a failure.
        EXPECT_TRUE(visitDriver(ar, *d));
        EXPECT_FALSE(ar.failed) << ar.error;
        if (schema)
            *schema = ar.schema;
        return bytes;
    }
};

TEST(Mpu5State, RoundTripRunsOnInStep)
{
    if (mpu5Program().empty()) {
        if (testsupport::underCi())
            FAIL() << "the MPU5 test program was not assembled";
        GTEST_SKIP() << "the MPU5 test program was not assembled";
    }
    {
        Mpu5StateRig a;
        EXPECT_STREQ(portableBoardName(*a.d), "TMPU5");
    }
    for (const uint32_t cycles : {1u, 4999u, 123457u, 600001u}) {
        SCOPED_TRACE(cycles);
        Mpu5StateRig a;
        a.run(cycles);
        std::vector<SchemaEntry> schema;
        const std::vector<uint8_t> saved = a.save(&schema);

        Mpu5StateRig b;
        // Leaves b in a different state from a, so that the equal bytes after the load are owed to
        // the load.
        b.run(3000);
        SnapshotArchive load(SnapshotArchive::Load);
        load.attachInput(saved.data(), saved.size(), &schema);
        ASSERT_TRUE(visitDriver(load, *b.d));
        ASSERT_FALSE(load.failed) << load.error;
        EXPECT_EQ(b.save(), saved);

        // Running on shows up state that matters to execution but is not saved: both machines
        // would save alike just after the load and then drift apart.
        a.run(200000);
        b.run(200000);
        EXPECT_EQ(a.d->getPC(), b.d->getPC());
        EXPECT_EQ(a.d->Total_cycles, b.d->Total_cycles);
        EXPECT_EQ(0,
                  std::memcmp(a.d->board.m68k_cpu.dr, b.d->board.m68k_cpu.dr, sizeof a.d->board.m68k_cpu.dr));
        EXPECT_EQ(a.d->board.ram, b.d->board.ram);
        EXPECT_EQ(a.save(), b.save());
    }
}

TEST(Mpu5State, OutOfRangeColumnIsRefusedAndNothingLoads)
{
    if (mpu5Program().empty()) {
        if (testsupport::underCi())
            FAIL() << "the MPU5 test program was not assembled";
        GTEST_SKIP() << "the MPU5 test program was not assembled";
    }
    Mpu5StateRig a;
    a.run(4999);
    // Written straight into the board after the run. Saving accepts the value, so the refusal has
    // to come from the check on the way in.
    a.d->board.z20asic.lowselect = 200; // a shift count of the DUART input
    std::vector<SchemaEntry> schema;
    const std::vector<uint8_t> bad = a.save(&schema);
    Mpu5StateRig b;
    b.run(3000);
    // Taken after b has run, as the reference for showing that the refused snapshot changed none
    // of its saved fields.
    const std::vector<uint8_t> before = b.save();
    SnapshotArchive check(SnapshotArchive::Check);
    check.attachInput(bad.data(), bad.size(), &schema);
    // The return value is not used here; the outcome is read from the archive's failed flag and
    // its error text.
    visitDriver(check, *b.d);
    EXPECT_TRUE(check.failed);
    EXPECT_NE(check.error.find("value out of range for this system"), std::string::npos) << check.error;
    EXPECT_EQ(b.save(), before);
}

TEST(Mpu5State, FieldListIsTheCommittedOneAndHoldsNoRom)
{
    Mpu5StateRig c;
    SnapshotArchive describe(SnapshotArchive::Describe);
    ASSERT_TRUE(visitDriver(describe, *c.d));
    // The limit is 0x10000 elements, or 65,536, so the RAM just fits, while a field holding the
    // rig's 0x20000-byte ROM image byte by byte would be caught.
    for (const auto& e : describe.schema)
        EXPECT_LE(e.count, 0x10000u) << e.path << ": only the 64 KB RAM is that large";
    EXPECT_EQ(statetest::goldenDifference("TMPU5.schm", statetest::schemaText(describe.schema)), "");
}

} // namespace
