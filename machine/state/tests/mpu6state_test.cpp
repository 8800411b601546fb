// The MPU6 driver's saved state: the board's own ColdFire 5372 program runs to some point before
// its first Barbus frame, and again with units on the bus, is saved and loaded over a fresh
// machine, and both run on in step; the field list is the committed one.
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/mpu6units.h"
#include "drivers/tmpu6_20.h"
#include "machine/state/driverstate.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace mpu6state {

std::vector<uint8_t> mpu6Program()
{
#ifdef STATE_MPU6_COLDFIRE
    std::ifstream in(STATE_MPU6_COLDFIRE, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

struct Mpu6Rig {
    MachineGlobalsStore store{false};
    MachineGlobals table;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::unique_ptr<TMPU6_20> d;
    BoardWiring w;

    // serial: the program's serial side on (its byte at 0x3FC), the datapak connected.
    explicit Mpu6Rig(bool serial = false)
    {
        MachineGlobals::bindContext(table, store);
        std::vector<uint8_t> prog = mpu6Program();
        if (serial && prog.size() > 0x3FC)
            prog[0x3FC] = 1;
        std::ofstream(dir.file("p.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(prog.data()), static_cast<std::streamsize>(prog.size()));
        roms = {dir.file("p.bin")};
        d = std::make_unique<TMPU6_20>(dir.path() + "/game.", dir.path(), &roms, table);
        w = configureMpu6_20(*d, Mpu6Options{});
        d->board.clockSource = [] { return int64_t{1700000000}; };
        d->load_intelhex();
        if (serial)
            d->board.protocol = 1;
        d->hard_reset();
    }
    // Batches as the loader's hook runs them, in slices of 20,000 cycles.
    void run(uint64_t cycles)
    {
        const uint64_t end = d->board.cycles64 + cycles;
        while (d->board.cycles64 < end) {
            const auto want = static_cast<int32_t>(std::min<uint64_t>(20000, end - d->board.cycles64));
            int32_t steps = 0;
            w.run.sliceStart(want);
            w.run.batch(d->Total_cycles, want, steps);
        }
    }
    struct Saved {
        bool failed = false, busy = false;
        std::string error;
        std::vector<SchemaEntry> schema;
    };
    // The load pass's error, empty when it went through.
    std::string load(const std::vector<uint8_t>& saved, const std::vector<SchemaEntry>& schema)
    {
        SnapshotArchive ar(SnapshotArchive::Load);
        ar.attachInput(saved.data(), saved.size(), &schema);
        if (!visitDriver(ar, *d))
            return "no portable row";
        return ar.error;
    }
    Saved save(std::vector<uint8_t>& out)
    {
        SnapshotArchive ar(SnapshotArchive::Save);
        ar.attachOutput(out);
        visitDriver(ar, *d);
        return {ar.failed, ar.busy, ar.error, ar.schema};
    }
};

// The two machines' processors in the same state.
void expectSameProcessor(const Mpu6Rig& a, const Mpu6Rig& b)
{
    EXPECT_EQ(a.d->getPC(), b.d->getPC());
    EXPECT_EQ(a.d->board.cycles64, b.d->board.cycles64);
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(a.d->board.m68k_cpu.dr[r], b.d->board.m68k_cpu.dr[r]) << r;
        EXPECT_EQ(a.d->board.m68k_cpu.ar[r], b.d->board.m68k_cpu.ar[r]) << r;
    }
}

// a's state saved and loaded over b, which has run a little of its own; b then saves the same bytes.
void carryOver(Mpu6Rig& a, Mpu6Rig& b)
{
    std::vector<uint8_t> saved;
    const Mpu6Rig::Saved ar = a.save(saved);
    ASSERT_FALSE(ar.failed) << ar.error;
    const std::vector<SchemaEntry> schema = ar.schema;
    b.run(3000);
    SnapshotArchive load(SnapshotArchive::Load);
    load.attachInput(saved.data(), saved.size(), &schema);
    ASSERT_TRUE(visitDriver(load, *b.d));
    ASSERT_FALSE(load.failed) << load.error;
    std::vector<uint8_t> again;
    b.save(again);
    EXPECT_EQ(again, saved);
}

#define REQUIRE_MPU6_PROGRAM()                                                                               \
    do {                                                                                                     \
        if (mpu6state::mpu6Program().empty()) {                                                              \
            ZENDRY_REQUIRE_TOOLS("m68k-linux-gnu-as");                                                       \
            FAIL() << "mpu6coldfire.bin was not built";                                                      \
        }                                                                                                    \
    } while (false)

} // namespace mpu6state

using mpu6state::expectSameProcessor;
using mpu6state::Mpu6Rig;

TEST(Mpu6State, RoundTripBeforeTheFirstFrame)
{
    REQUIRE_MPU6_PROGRAM();
    {
        Mpu6Rig a;
        EXPECT_STREQ(portableBoardName(*a.d), "TMPU6_20");
    }
    // Inside the first ticks: the PIT running, interrupts taken, the first frame not yet sent.
    for (const uint32_t cycles : {1u, 4999u, 123457u, 250001u}) {
        SCOPED_TRACE(cycles);
        Mpu6Rig a;
        a.run(cycles);
        ASSERT_EQ(a.d->board.bus.units.size(), 0u);
        Mpu6Rig b;
        ASSERT_NO_FATAL_FAILURE(mpu6state::carryOver(a, b));

        // On past the first frames: the same machine in both.
        a.run(3000000);
        b.run(3000000);
        expectSameProcessor(a, b);
        EXPECT_EQ(a.d->board.mem, b.d->board.mem);
        EXPECT_GT(a.d->board.barbusMsgs, 0u);
        EXPECT_EQ(a.d->board.barbusMsgs, b.d->board.barbusMsgs);
        EXPECT_EQ(a.d->board.barbusReplies, b.d->board.barbusReplies);
        EXPECT_EQ(a.d->board.reels.r[0].pos, b.d->board.reels.r[0].pos);
    }
}

// The same with the serial side running: ccTalk bytes on the FPGA UARTs, the LCD written, the
// SSI interrupting and its converter filling; a host pulling samples from both machines alike.
TEST(Mpu6State, RoundTripWithSerialTrafficAndSound)
{
    REQUIRE_MPU6_PROGRAM();
    for (const uint32_t cycles : {1250000u, 1390001u}) {
        SCOPED_TRACE(cycles);
        Mpu6Rig a(true);
        std::vector<int32_t> mix(256, 0);
        a.d->board.ssiPull(mix.data(), 256, 16000);
        a.run(cycles);
        MPU6_20& ab = a.d->board;
        ASSERT_EQ(ab.bus.units.size(), 0u);
        ASSERT_GT(ab.ssiTx.frames, 0u);
        ASSERT_GT(ab.uartTxW[1] + ab.uartTxW[2] + ab.uartTxW[3], 0u);
        ASSERT_GT(ab.dac.made, 0u);
        Mpu6Rig b(true);
        ASSERT_NO_FATAL_FAILURE(mpu6state::carryOver(a, b));

        MPU6_20& bb = b.d->board;
        std::vector<int32_t> mixA(512, 0), mixB(512, 0);
        for (int k = 0; k < 6; ++k) {
            a.run(500000);
            b.run(500000);
            ab.ssiPull(mixA.data(), 512, 16000);
            bb.ssiPull(mixB.data(), 512, 16000);
        }
        EXPECT_EQ(mixA, mixB);
        EXPECT_EQ(a.d->getPC(), b.d->getPC());
        EXPECT_EQ(ab.cycles64, bb.cycles64);
        EXPECT_EQ(ab.mem, bb.mem);
        EXPECT_EQ(ab.sram5372, bb.sram5372);
        EXPECT_EQ(ab.ccTx, bb.ccTx);
        EXPECT_EQ(ab.ccRx, bb.ccRx);
        EXPECT_EQ(ab.lcd.ddram, bb.lcd.ddram);
        EXPECT_EQ(ab.dac.made, bb.dac.made);
        EXPECT_EQ(ab.dac.ring, bb.dac.ring);
        EXPECT_EQ(ab.uarts.act, bb.uarts.act);
        EXPECT_GT(ab.ccRx[1], 0u) << "replies came";
        EXPECT_EQ(ab.barbusMsgs, bb.barbusMsgs);
    }
}

TEST(BarbusUnitListsMpu6Program, SavedWithUnitsOnTheBusAndLoadedIntoAFreshMachineRunsOnInStep)
{
    REQUIRE_MPU6_PROGRAM();
    // Points after the program's first frames made their units, while it keeps addressing them.
    for (const uint64_t cycles : {4000000ull, 4500001ull, 5123457ull, 6000003ull}) {
        SCOPED_TRACE(cycles);
        Mpu6Rig a;
        a.run(cycles);
        ASSERT_GT(a.d->board.bus.units.size(), 0u);
        std::vector<uint8_t> saved;
        const Mpu6Rig::Saved ar = a.save(saved);
        ASSERT_FALSE(ar.failed) << ar.error;
        EXPECT_FALSE(ar.busy);
        const std::vector<SchemaEntry> schema = ar.schema;

        Mpu6Rig b;
        b.run(3000);
        ASSERT_EQ(b.d->board.bus.units.size(), 0u);
        ASSERT_EQ(b.load(saved, schema), "");
        ASSERT_EQ(b.d->board.bus.units.size(), a.d->board.bus.units.size());
        for (size_t i = 0; i < a.d->board.bus.units.size(); ++i)
            EXPECT_EQ(mpu6UnitCode(b.d->board, b.d->board.bus.units[i].get()),
                      mpu6UnitCode(a.d->board, a.d->board.bus.units[i].get()))
                << i;
        std::vector<uint8_t> again;
        b.save(again);
        EXPECT_EQ(again, saved);

        a.run(200000);
        b.run(200000);
        expectSameProcessor(a, b);
        for (int i = 0; i < Z20Lamps::kLamps; ++i)
            EXPECT_EQ(a.d->board.lamps.lamp[i].level, b.d->board.lamps.lamp[i].level) << i;
        for (int r = 0; r < Z20Reels::kReels; ++r)
            EXPECT_EQ(a.d->board.reels.r[r].pos, b.d->board.reels.r[r].pos) << r;
        EXPECT_EQ(a.d->board.barbusReplies, b.d->board.barbusReplies);
        std::vector<uint8_t> sa, sb;
        a.save(sa);
        b.save(sb);
        EXPECT_EQ(sa, sb);
    }
}

TEST(Mpu6State, FieldListIsTheCommittedOne)
{
    REQUIRE_MPU6_PROGRAM();
    Mpu6Rig c;
    SnapshotArchive describe(SnapshotArchive::Describe);
    ASSERT_TRUE(visitDriver(describe, *c.d));
    EXPECT_EQ(statetest::goldenDifference("TMPU6_20.schm", statetest::schemaText(describe.schema)), "");
}
