// The MPU6 driver's saved state: the board's own ColdFire 5372 program runs to some point before
// its first Barbus frame, and again with units on the bus, is saved and loaded over a fresh
// machine, and both run on in step; the field list is the committed one.
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/mpu6units.h"
#include "drivers/tmpu6_20.h"
#include "machine/host/machinecontext.h"
#include "machine/host/machinehost.h"
#include "machine/state/driverstate.h"
#include "machine/state/savestates.h"
#include "machine/state/tests/stateschema.h"
#include "sound/core/sample.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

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

namespace mpu6state {

// A machine whose MPU6 board is on the snooping path, wired as the loader wires it, its ROM one
// tune of our own behind some padding; the program never runs, the test writes its sound table.
struct Mpu6SnoopHost {
    static constexpr uint32_t kTable = 0x20001000;
    static constexpr uint32_t kTuneAt = 0x400; // in the ROM file
    static constexpr uint32_t kSamples = 4000; // a quarter of a second at 16 kHz
    MachineContext ctx;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    TMPU6_20* d = nullptr;

    Mpu6SnoopHost()
    {
        installSaveStates();
        MachineHost& host = h();
        std::vector<uint8_t> rom(kTuneAt, 0x4E);
        const uint8_t header[16] = {
            'S',        'A',          'M', 'P', 1, 0, 0, 0, kSamples >> 8, kSamples & 0xFF,
            16000 >> 8, 16000 & 0xFF, 0,   0,   0, 0};
        rom.insert(rom.end(), std::begin(header), std::end(header));
        for (uint32_t i = 0; i < kSamples; ++i) {
            const auto v = static_cast<uint16_t>(static_cast<int16_t>((i % 40) * 800 - 16000));
            rom.push_back(static_cast<uint8_t>(v));
            rom.push_back(static_cast<uint8_t>(v >> 8));
        }
        rom.resize(rom.size() + 64, 0);
        std::ofstream(dir.file("snd.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        roms = {dir.file("snd.bin")};
        auto drv = std::make_unique<TMPU6_20>(dir.path() + "/game.", dir.path(), &roms, host.globals);
        drv->board.dacOn = false; // as MPU6_SNOOPSOUND builds it
        Mpu6Options options;
        options.sound = host.sampleEngine();
        BoardWiring w = configureMpu6_20(*drv, options);
        drv->board.clockSource = [] { return int64_t{1700000000}; };
        drv->load_intelhex();
        drv->hard_reset();
        d = drv.get();
        host.attachBoard(std::move(drv), std::move(w));
        host.enableSnapshots(true);
        MPU6_20& b = d->board;
        b.rambar = 0x20000001;
        b.soundBase = kTable;
    }
    MachineHost& h() { return ctx.host(); }
    Sample& engine() { return *h().sampleEngine(); }
    // The program's table entry for channel ch: the tune's address and rate code, then its play
    // byte written through the board's view of SRAM writes.
    void play(int ch, uint8_t rateCode)
    {
        MPU6_20& b = d->board;
        const uint32_t base = kTable + 208 * static_cast<uint32_t>(ch);
        const uint32_t tune = MPU6_20::kRomBase + kTuneAt + 16;
        for (uint32_t k = 0; k < 4; ++k)
            b.sram5372[(base + k) & 0x7FFF] = static_cast<uint8_t>(tune >> (24 - 8 * k));
        b.sram5372[(base + 203) & 0x7FFF] = rateCode;
        b.sram5372[(base + 204) & 0x7FFF] = 1;
        b.snoopSoundByte(base + 204, 1);
    }
    std::vector<int32_t> mix(int n)
    {
        std::vector<int32_t> out(static_cast<size_t>(n), 0);
        engine().mix(out.data(), n, 16000);
        return out;
    }
    bool save(std::vector<uint8_t>& bytes, std::vector<SchemaEntry>& schema, std::string& error)
    {
        bytes.clear();
        SnapshotArchive ar(SnapshotArchive::Save);
        ar.attachOutput(bytes);
        h().visitMachine(ar);
        schema = ar.schema;
        error = ar.error;
        return !ar.failed;
    }
    std::string load(const std::vector<uint8_t>& bytes, const std::vector<SchemaEntry>& schema)
    {
        SnapshotArchive ar(SnapshotArchive::Load);
        ar.attachInput(bytes.data(), bytes.size(), &schema);
        h().visitMachine(ar);
        ar.finish();
        return ar.failed ? ar.error : std::string();
    }
};

} // namespace mpu6state

// The snooping path's tunes play on the machine's own engine, which the host mixes and saves: a
// tune saved halfway plays out alike in a fresh machine, whose sound tick then hands the program
// the same finished play byte.
TEST(Mpu6State, SnoopedTuneOnTheMachinesEngineSurvivesARoundTrip)
{
    mpu6state::Mpu6SnoopHost a;
    MPU6_20& ab = a.d->board;
    ASSERT_EQ(ab.sound, a.h().sampleEngine());
    ASSERT_EQ(a.engine().mpu5.tunes.size(), 1u);
    EXPECT_TRUE(a.h().sampledSound()) << "the host mixes and saves the engine";
    EXPECT_FALSE(a.h().board.sound.mix) << "no second mix of the board's own";
    a.play(1, 36);
    ASSERT_EQ(ab.sndPlays, 1u);
    const int slot = a.engine().mpu5.slot[1];
    ASSERT_GE(slot, 0);
    EXPECT_EQ(a.engine().mpu5.voice[static_cast<size_t>(slot)].state, 3);
    EXPECT_EQ(a.engine().mpu5.voice[static_cast<size_t>(slot)].hz, 16000);
    a.mix(1500);

    std::vector<uint8_t> bytes;
    std::vector<SchemaEntry> schema;
    std::string error;
    ASSERT_TRUE(a.save(bytes, schema, error)) << error;
    bool engineSaved = false;
    for (const SchemaEntry& e : schema)
        engineSaved = engineSaved || e.path.find("sample.mpu5.voice") != std::string::npos;
    EXPECT_TRUE(engineSaved);

    mpu6state::Mpu6SnoopHost b;
    ASSERT_EQ(b.load(bytes, schema), "");
    MPU6_20& bb = b.d->board;
    EXPECT_EQ(bb.sndPlays, 1u);
    EXPECT_EQ(b.engine().mpu5.slot, a.engine().mpu5.slot);
    const auto& va = a.engine().mpu5.voice[static_cast<size_t>(slot)];
    const auto& vb = b.engine().mpu5.voice[static_cast<size_t>(slot)];
    EXPECT_EQ(vb.state, va.state);
    EXPECT_EQ(vb.pos, va.pos);
    EXPECT_EQ(vb.busy, 1);
    // Both play the rest of the tune alike and end it in the same block.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(a.mix(800), b.mix(800));
    }
    EXPECT_EQ(va.ended, 1) << "the tune has played out";
    EXPECT_EQ(vb.ended, 1);
    for (mpu6state::Mpu6SnoopHost* m : {&a, &b}) {
        MPU6_20& board = m->d->board;
        board.soundTick();
        EXPECT_EQ(board.sram5372[(mpu6state::Mpu6SnoopHost::kTable + 208 + 204) & 0x7FFF], 0)
            << "the program sees its tune finished";
    }
}
