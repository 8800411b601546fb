// The SCORPION5 driver's saved state: the board's own ColdFire program runs to some cycle count
// with frames of the video chips queued, is saved and loaded over a fresh machine, and both run on
// in step; a queue entry naming no video chip is refused with the machine left as it was; the
// field list is the committed one.
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/tscorpion5.h"
#include "machine/state/driverstate.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace sc5state {

// An empty result stands for both an unconfigured program directory and a file that cannot be
// opened, which is what REQUIRE_SC5_PROGRAM tests for.
std::vector<uint8_t> scorpion5Program()
{
#ifdef STATE_M68K_PROGRAMS
    std::ifstream in(std::string(STATE_M68K_PROGRAMS) + "/scorpion5prog.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

// Owns everything the driver is built on. Members are destroyed in reverse order, so the driver
// goes first, before the ROM list, the directory and the globals table it was given.
struct Scorpion5Rig {
    MachineGlobalsStore store{false};
    MachineGlobals table;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::unique_ptr<TSCORPION5_20> d;

    Scorpion5Rig()
    {
        MachineGlobals::bindContext(table, store);
        const std::vector<uint8_t> prog = scorpion5Program();
        // The stream is a temporary, so the ROM file is flushed and closed before the driver is
        // created and loads it.
        std::ofstream(dir.file("p.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(prog.data()), static_cast<std::streamsize>(prog.size()));
        roms = {dir.file("p.bin")};
        d = std::make_unique<TSCORPION5_20>(dir.path() + "/game.", dir.path(), &roms, table);
        // Small frames keep the sixteen queued bitmaps of each chip small.
        d->board.ygvSize = {64, 48, 64, 48};
        d->load_intelhex();
        d->hard_reset();
    }
    // The target is relative to the present cycle count and only whole steps are taken, so the
    // count may end slightly above it; equal machines end at equal counts.
    void run(uint64_t cycles)
    {
        const uint64_t end = d->runCycles + cycles;
        while (d->runCycles < end)
            d->step();
    }
    std::vector<uint8_t> save(std::vector<SchemaEntry>* schema = nullptr)
    {
        SnapshotArchive ar(SnapshotArchive::Save);
        std::vector<uint8_t> out;
        // Reserves 40 x 1048576 = 41943040 bytes. This is capacity only: the vector stays empty,
        // and its final size is what the archive wrote.
        out.reserve(size_t{40} << 20); // two video memories and the rest, without regrowing
        ar.attachOutput(out);
        EXPECT_TRUE(visitDriver(ar, *d));
        EXPECT_FALSE(ar.failed) << ar.error;
        if (schema)
            *schema = ar.schema;
        return out;
    }
};

// The do-while wrapper makes the macro a single statement that takes a semicolon. FAIL and
// GTEST_SKIP return from the enclosing function, so it belongs directly in a test body; under CI
// the failure returns before the skip is reached.
#define REQUIRE_SC5_PROGRAM()                                                                                \
    do {                                                                                                     \
        if (scorpion5Program().empty()) {                                                                    \
            if (testsupport::underCi())                                                                      \
                FAIL() << "scorpion5prog.bin was not built";                                                 \
            GTEST_SKIP() << "scorpion5prog.bin was not built";                                               \
        }                                                                                                    \
    } while (false)

} // namespace sc5state

using sc5state::scorpion5Program;
using sc5state::Scorpion5Rig;

TEST(Scorpion5State, RoundTripWithFramesQueued)
{
    REQUIRE_SC5_PROGRAM();
    {
        // The inner block destroys this machine before the loop builds its own pairs.
        Scorpion5Rig a;
        EXPECT_STREQ(portableBoardName(*a.d), "TSCORPION5_20");
    }
    for (const uint32_t cycles : {1u, 4999u, 123457u, 600001u}) {
        SCOPED_TRACE(cycles);
        Scorpion5Rig a;
        a.run(cycles);
        // Only the runs of 123457 and 600001 cycles must have a frame waiting. The two short ones
        // are not held to that and may be saved with an empty queue.
        if (cycles > 100000)
            EXPECT_GE(a.d->board.videoQueue.queued(), 1);
        std::vector<SchemaEntry> schema;
        const std::vector<uint8_t> saved = a.save(&schema);

        Scorpion5Rig b;
        // Puts the receiver into a state of its own, so that a field the load skips differs from
        // the saved one.
        b.run(3000);
        SnapshotArchive load(SnapshotArchive::Load);
        load.attachInput(saved.data(), saved.size(), &schema);
        ASSERT_TRUE(visitDriver(load, *b.d));
        ASSERT_FALSE(load.failed) << load.error;
        EXPECT_EQ(b.save(), saved);
        // The length of the queue is compared separately, which gives a readable failure where the
        // byte comparison above would only say that the blocks differ.
        EXPECT_EQ(b.d->board.videoQueue.queued(), a.d->board.videoQueue.queued());

        // Two million further cycles let any state that was not carried over affect the program,
        // the registers and the RAM before the final comparison.
        a.run(2000000);
        b.run(2000000);
        EXPECT_EQ(a.d->getPC(), b.d->getPC());
        EXPECT_EQ(a.d->runCycles, b.d->runCycles);
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(a.d->board.m68k_cpu.dr[r], b.d->board.m68k_cpu.dr[r]) << r;
            EXPECT_EQ(a.d->board.m68k_cpu.ar[r], b.d->board.m68k_cpu.ar[r]) << r;
        }
        EXPECT_EQ(a.d->board.ram, b.d->board.ram);
        EXPECT_EQ(a.save(), b.save());
    }
}

TEST(Scorpion5State, AQueueEntryNamingNoVideoChipIsRefused)
{
    REQUIRE_SC5_PROGRAM();
    Scorpion5Rig a;
    a.run(500000);
    // The bad number is planted in the saving machine. The save accepts it, as the rig's own
    // expectations confirm, so the range is enforced when the data is read.
    a.d->board.videoQueue.entries[0].ygvNumber = 2;
    std::vector<SchemaEntry> schema;
    const std::vector<uint8_t> saved = a.save(&schema);
    Scorpion5Rig b;
    b.run(3000);
    const std::vector<uint8_t> before = b.save();
    SnapshotArchive check(SnapshotArchive::Check);
    check.attachInput(saved.data(), saved.size(), &schema);
    visitDriver(check, *b.d);
    EXPECT_TRUE(check.failed);
    // The reason is tested as well as the failure, so a refusal for something unrelated, such as a
    // schema mismatch, would not satisfy the test.
    EXPECT_NE(check.error.find("value out of range"), std::string::npos) << check.error;
    EXPECT_EQ(b.save(), before) << "nothing loaded";
}

TEST(Scorpion5State, FieldListIsTheCommittedOne)
{
    REQUIRE_SC5_PROGRAM();
    // No run is needed, since Describe is asked for the field list of a machine that has only been
    // reset.
    Scorpion5Rig c;
    SnapshotArchive describe(SnapshotArchive::Describe);
    ASSERT_TRUE(visitDriver(describe, *c.d));
    EXPECT_EQ(statetest::goldenDifference("TSCORPION5_20.schm", statetest::schemaText(describe.schema)), "");
}
