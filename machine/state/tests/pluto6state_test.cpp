// The PLUTO6 driver's saved state: the board's own ColdFire program runs to some cycle count
// (a card transfer and a hopper payout under way), is saved and loaded over a fresh machine, and
// both run on in step; the field list is the committed one.
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/tests/pluto6rig.h"
#include "drivers/tpluto6.h"
#include "machine/state/driverstate.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace p6state {

// Returns the S-record file's bytes, or nothing when the folder macro is undefined or the file
// cannot be opened; the tests' skip macro relies on that.
std::vector<uint8_t> pluto6Program()
{
#ifdef STATE_PLUTO6_PROGRAMS
    std::ifstream in(std::string(STATE_PLUTO6_PROGRAMS) + "/pluto6prog.s37", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

struct Pluto6Rig {
    // The globals come before the driver, which is built with them, so they are also destroyed
    // after it.
    MachineGlobalsStore store{false};
    MachineGlobals table;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::unique_ptr<TPluto6> d;

    Pluto6Rig()
    {
        MachineGlobals::bindContext(table, store);
        const std::vector<uint8_t> prog = pluto6Program();
        std::ofstream(dir.file("p.s37"), std::ios::binary)
            .write(reinterpret_cast<const char*>(prog.data()), static_cast<std::streamsize>(prog.size()));
        roms = {dir.file("p.s37")};
        d = std::make_unique<TPluto6>(dir.path() + "/game.", dir.path(), &roms, table);
        PLUTO6& b = d->board;
        wirePluto6TestBoard(b);
        b.ata.disk.assign(8 * 512, 0);
        // Eight sectors that differ from each other: i * 7 alone repeats every 256 bytes, so
        // adding the sector number makes the first byte 0 in sector 0, 1 in sector 1 and so on.
        for (size_t i = 0; i < b.ata.disk.size(); ++i)
            b.ata.disk[i] = static_cast<uint8_t>(i * 7 + i / 512);
        d->load_intelhex();
        d->hard_reset();
    }
    // Batches as the loader's hook runs them, in slices of 10,000 cycles.
    void run(uint64_t cycles)
    {
        const uint64_t end = d->board.cycles64 + cycles;
        // The outer loop goes by the board's own cycle count, so a batch that batchStep ends early
        // is simply followed by another. A run of 25,000 asks for slices of 10,000, 10,000 and the
        // rest, and the last step may overshoot.
        while (d->board.cycles64 < end) {
            uint64_t total = 0;
            uint32_t steps = 0;
            const uint64_t want = std::min<uint64_t>(10000, end - d->board.cycles64);
            while (total < want)
                if (!d->board.batchStep(0, want, steps, total))
                    break;
            d->board.leaveBatch();
        }
    }
    std::vector<uint8_t> save(std::vector<SchemaEntry>* schema = nullptr)
    {
        SnapshotArchive ar(SnapshotArchive::Save);
        std::vector<uint8_t> out;
        ar.attachOutput(out);
        EXPECT_TRUE(visitDriver(ar, *d));
        EXPECT_FALSE(ar.failed) << ar.error;
        if (schema)
            *schema = ar.schema;
        return out;
    }
};

// A macro because FAIL and GTEST_SKIP return from the function they stand in; inside a helper
// function they would leave only the helper and the test would go on. The do-while makes it one
// statement.
#define REQUIRE_P6_PROGRAM()                                                                                 \
    do {                                                                                                     \
        if (pluto6Program().empty()) {                                                                       \
            if (testsupport::underCi())                                                                      \
                FAIL() << "pluto6prog.s37 was not built";                                                    \
            GTEST_SKIP() << "pluto6prog.s37 was not built";                                                  \
        }                                                                                                    \
    } while (false)

} // namespace p6state

using p6state::pluto6Program;
using p6state::Pluto6Rig;

TEST(Pluto6State, RoundTripWithATransferAndAPayoutRunning)
{
    REQUIRE_P6_PROGRAM();
    {
        Pluto6Rig a;
        EXPECT_STREQ(portableBoardName(*a.d), "TPluto6");
    }
    for (const uint32_t cycles : {1u, 4999u, 123457u, 600001u}) {
        SCOPED_TRACE(cycles);
        Pluto6Rig a;
        a.run(cycles);
        if (cycles > 100000) {
            // On to a point where a sector is half read, with ccTalk, random numbers, the
            // display and a sound block under way and bytes of a linked machine queued.
            PLUTO6& p = a.d->board;
            // Advances in steps of about 8 cycles until the sector buffer is part read, giving up
            // after 200,000 tries; the expectations below then report a point that was not
            // reached.
            for (int i = 0; i < 200000 && !(p.ata.bufPos > 0 && p.ata.bufPos < Pluto6Ata::kSector); ++i)
                a.run(8);
            // These bytes come from outside the program and only the first machine gets them, so
            // the second can hold them only if the snapshot carries the queue.
            for (uint8_t v = 1; v <= 20; ++v)
                p.linkRx[3].push(v);
            EXPECT_TRUE(p.pulseHopperRunning);
            EXPECT_GT(p.ata.reads, 0u);
            EXPECT_GT(p.ata.bufPos, 0u);
            EXPECT_LT(p.ata.bufPos, Pluto6Ata::kSector) << "a sector half read";
            EXPECT_GT(p.sndTransfers, 0u);
            EXPECT_LT(p.sndRd, p.sndWr) << "sound waiting in the ring";
            EXPECT_TRUE(p.rng.pos < 8 || p.rng.frames > 0) << "a random-number frame under way";
            EXPECT_GT(p.dotVfd.changes, 1u);
            // Reads a 32-bit program variable from SRAM, most significant byte first: 00 00 01 02
            // gives 258.
            auto var = [&p](uint32_t at) {
                return static_cast<uint32_t>(p.sram[at] << 24 | p.sram[at + 1] << 16 | p.sram[at + 2] << 8 |
                                             p.sram[at + 3]);
            };
            EXPECT_GT(var(88) + var(68), 0u) << "a ccTalk frame sent or exchanged";
        }
        std::vector<SchemaEntry> schema;
        const std::vector<uint8_t> saved = a.save(&schema);

        Pluto6Rig b;
        // Puts the receiver in a different state first, so that leftovers of its own would show in
        // the comparisons.
        b.run(3000);
        SnapshotArchive load(SnapshotArchive::Load);
        load.attachInput(saved.data(), saved.size(), &schema);
        ASSERT_TRUE(visitDriver(load, *b.d));
        ASSERT_FALSE(load.failed) << load.error;
        EXPECT_EQ(b.save(), saved);

        a.run(2000000);
        b.run(2000000);
        EXPECT_EQ(a.d->getPC(), b.d->getPC());
        EXPECT_EQ(a.d->board.cycles64, b.d->board.cycles64);
        // Registers and memories are compared one by one ahead of the full save, so a divergence
        // is reported by its place and not just as unequal bytes.
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(a.d->board.m68k_cpu.dr[r], b.d->board.m68k_cpu.dr[r]) << r;
            EXPECT_EQ(a.d->board.m68k_cpu.ar[r], b.d->board.m68k_cpu.ar[r]) << r;
        }
        EXPECT_EQ(a.d->board.sram, b.d->board.sram);
        EXPECT_EQ(a.d->board.dram, b.d->board.dram);
        EXPECT_EQ(a.d->board.fpga, b.d->board.fpga);
        EXPECT_EQ(a.save(), b.save());
    }
}

TEST(Pluto6State, FieldListIsTheCommittedOne)
{
    REQUIRE_P6_PROGRAM();
    Pluto6Rig c;
    // Describe collects the field list without a snapshot; an empty difference text means it
    // equals the golden file.
    SnapshotArchive describe(SnapshotArchive::Describe);
    ASSERT_TRUE(visitDriver(describe, *c.d));
    EXPECT_EQ(statetest::goldenDifference("TPluto6.schm", statetest::schemaText(describe.schema)), "");
}
