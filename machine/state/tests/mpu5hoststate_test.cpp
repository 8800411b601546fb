// The MPU5's bus objects in a machine's snapshot: the ccTalk set and the Barbus are saved with
// the machine's globals only where the machine has them, a snapshot with them does not load into
// a machine without them, and a Barbus saves the units it holds.
#include "base/snapshot/snapshotarchive.h"
#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "devices/barbus.h"
#include "devices/barbus5.h"
#include "devices/cctalkset.h"
#include "drivers/tmpu5.h"
#include "machine/host/machinecontext.h"
#include "machine/host/machinehost.h"
#include "machine/state/savestates.h"
#include "sound/core/sample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A machine with a bare MPU5 board (no program: the board's state is all zero), with or without
// the bus objects the MPU5 branch gives a machine.
struct Mpu5Host {
    // The context's host owns the board once it is attached; d is only a borrowed pointer for the
    // tests to reach it.
    MachineContext ctx;
    TMPU5* d = nullptr;
    Mpu5Host(bool ccTalk, bool barbus)
    {
        installSaveStates();
        MachineHost& host = ctx.host();
        auto drv = std::make_unique<TMPU5>("game.", ".", nullptr, host.globals);
        BoardWiring w = configureMpu5(*drv, {});
        drv->hard_reset();
        // Taken before the move below. Moving the unique_ptr hands over ownership but leaves the
        // driver at the same address, so d stays good while the host keeps the board.
        d = drv.get();
        BoardWiring bare;
        // The lambda captures this, so the rig must stay where it was built for as long as the
        // host may step the board.
        bare.run.step = [this] { d->step(); };
        host.attachBoard(std::move(drv), std::move(bare));
        host.snapshotsEnabled = true;
        host.systemName_ = "MPU5";
        if (ccTalk)
            host.setCcTalkSet(buildMpu5CcTalk());
        if (barbus)
            host.setMpu5Barbus(std::make_unique<Z20Mpu5Barbus>());
    }
    MachineHost& h() { return ctx.host(); }
    // The machine's snapshot and its field list; false with the error when the save failed.
    bool save(std::vector<uint8_t>& bytes, std::vector<SchemaEntry>& schema, std::string& error, bool& busy)
    {
        // Callers pass the same vector for several saves; emptying it leaves just the newest
        // snapshot in it.
        bytes.clear();
        SnapshotArchive ar(SnapshotArchive::Save);
        ar.attachOutput(bytes);
        h().visitMachine(ar);
        // The field list and the error are copied out whether or not the save worked, so a failing
        // test can print the reason.
        schema = ar.schema;
        error = ar.error;
        busy = ar.busy;
        return !ar.failed;
    }
    // Returns the error text, empty on success. The mode lets a test run the same path as a Check,
    // which judges the snapshot, before or instead of a real Load.
    std::string load(const std::vector<uint8_t>& bytes, const std::vector<SchemaEntry>& schema,
                     SnapshotArchive::Mode mode = SnapshotArchive::Load)
    {
        SnapshotArchive ar(mode);
        ar.attachInput(bytes.data(), bytes.size(), &schema);
        h().visitMachine(ar);
        // Comes before failed is read, so that a fault found on finishing is reported too.
        ar.finish();
        return ar.failed ? ar.error : std::string();
    }
};

// rfind with position 0 can match only at the start of the path, so "globals.mpu5Barbus.mux[0]"
// has the prefix "globals.mpu5Barbus", while a path with that text further in does not. It
// compares characters and not whole path parts.
bool hasPrefix(const std::vector<SchemaEntry>& schema, const std::string& prefix)
{
    for (const auto& e : schema)
        if (e.path.rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST(Mpu5HostState, CcTalkLinesOnlyWithASetAndAPresenceCheckOnLoad)
{
    struct Case {
        bool ccTalk, barbus;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        // The trace shows the two flags as digits: "10" is a machine with the ccTalk set and no
        // Barbus.
        SCOPED_TRACE(std::to_string(c.ccTalk) + std::to_string(c.barbus));
        Mpu5Host m(c.ccTalk, c.barbus);
        std::vector<uint8_t> bytes;
        std::vector<SchemaEntry> schema;
        std::string error;
        bool busy = false;
        ASSERT_TRUE(m.save(bytes, schema, error, busy)) << error;
        EXPECT_EQ(hasPrefix(schema, "globals.mpu5CcTalk"), c.ccTalk);
        EXPECT_EQ(hasPrefix(schema, "globals.mpu5CcTalk.hopper1"), c.ccTalk);
        EXPECT_EQ(hasPrefix(schema, "globals.mpu5Barbus"), c.barbus);
        // The same machine takes its own snapshot back.
        Mpu5Host same(c.ccTalk, c.barbus);
        // The Check runs first on the machine that then does the Load, so it also shows that
        // checking leaves the machine able to load.
        EXPECT_EQ(same.load(bytes, schema, SnapshotArchive::Check), "");
        EXPECT_EQ(same.load(bytes, schema), "");
    }
    // A snapshot with a ccTalk set does not load into a machine without one, and the other way.
    Mpu5Host with(true, false), without(false, false);
    std::vector<uint8_t> bytes;
    std::vector<SchemaEntry> schema;
    std::string error;
    bool busy = false;
    ASSERT_TRUE(with.save(bytes, schema, error, busy)) << error;
    // The snapshot comes from the machine with the set and is checked against the one without.
    // Matching part of the message makes sure that it is refused for the absent object and not for
    // some other reason.
    EXPECT_NE(without.load(bytes, schema, SnapshotArchive::Check)
                  .find("is in the snapshot but not in this machine"),
              std::string::npos);
}

TEST(Mpu5HostState, BarbusWithUnitsSavesThemAndAFrameLengthPastTheBufferIsRefused)
{
    Mpu5Host m(true, true);
    Z20Mpu5Barbus& bus = *m.h().mpu5Barbus;
    // A unit made by the first frame to its address.
    bus.swMatrix = m.h().matrix();
    bus.swMatrixSize = 32;
    std::vector<uint8_t> bytes;
    std::vector<SchemaEntry> schema;
    std::string error;
    bool busy = false;
    const uint8_t body[] = {0x00, 0x00};
    // The checksum covers the two body bytes only, not the leading 0x7F. It is sent low byte
    // first, so a value of 0x1234 would go out as 0x34, 0x12, and the whole frame is five bytes.
    const uint16_t crc = barbusCrc(body, sizeof body, kBarbusRequestCrc);
    for (uint8_t b :
         {uint8_t{0x7F}, body[0], body[1], static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)})
        bus.receiveByte(b);
    ASSERT_EQ(bus.bus.units.size(), 1u) << "the frame made its unit";
    ASSERT_TRUE(m.save(bytes, schema, error, busy)) << error;
    EXPECT_FALSE(busy);
    EXPECT_TRUE(hasPrefix(schema, "globals.mpu5Barbus.mux[0].^Z20BarbusDevice"));
    Mpu5Host fresh(true, true);
    // The switch matrix is wiring and differs from machine to machine. It is set before the load
    // so that the unit made by the load can be tied to this machine's matrix, which the last check
    // of this part confirms.
    fresh.h().mpu5Barbus->swMatrix = fresh.h().matrix();
    ASSERT_EQ(fresh.load(bytes, schema), "");
    ASSERT_EQ(fresh.h().mpu5Barbus->bus.units.size(), 1u);
    ASSERT_NE(fresh.h().mpu5Barbus->mux[0], nullptr);
    EXPECT_EQ(fresh.h().mpu5Barbus->mux[0]->matrix, fresh.h().matrix());

    // mux and reel hold plain pointers to units that this list owns, so they are cleared along
    // with it; otherwise they would point at destroyed objects.
    bus.bus.units.clear();
    bus.mux.fill(nullptr);
    bus.reel.fill(nullptr);
    // The save below still succeeds with this length, so it is the reading side that has to refuse
    // it.
    bus.bus.len = 301;
    ASSERT_TRUE(m.save(bytes, schema, error, busy)) << error;
    Mpu5Host other(true, true);
    EXPECT_NE(other.load(bytes, schema, SnapshotArchive::Check).find("value out of range for this system"),
              std::string::npos);
    // The refused Check has left the other machine's own frame length as it was.
    EXPECT_EQ(other.h().mpu5Barbus->bus.len, 0);
}

// Gives an empty vector when the programs' folder is not defined or the file cannot be read; the
// test uses that to decide whether it can run.
std::vector<uint8_t> mpu5HostProgram()
{
#ifdef STATE_M68K_PROGRAMS
    std::ifstream in(std::string(STATE_M68K_PROGRAMS) + "/mpu5prog.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#else
    return {};
#endif
}

// The MPU5 machine running its own test program with the Barbus host on its serial channel, as
// the loader wires it: the program's frames make a Mux5 and a Reel5 unit and keep them busy.
struct Mpu5ProgramHost {
    MachineContext ctx;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    Sample snd;
    TMPU5* d = nullptr;
    Z20Mpu5Barbus* bus = nullptr;
    std::function<void()> step;
    Mpu5ProgramHost()
    {
        installSaveStates();
        MachineHost& host = ctx.host();
        std::vector<uint8_t> rom = mpu5HostProgram();
        // Fixes the image at 128 KB, padding with 0xFF, so the selector byte at 0x10000 exists
        // even if the program is shorter.
        rom.resize(0x20000, 0xFF);
        rom[0x10000] = 4; // the part that strobes lamps and sends the Barbus frames for ever
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before load_intelhex reads it.
        std::ofstream(dir.file("prog.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        roms = {dir.file("prog.bin")};
        auto drv = std::make_unique<TMPU5>(dir.path() + "/game.", dir.path(), &roms, host.globals);
        Mpu5Options o;
        o.sound = &snd;
        BoardWiring w = configureMpu5(*drv, o);
        drv->load_intelhex();
        drv->hard_reset();
        d = drv.get();
        auto owned = std::make_unique<Z20Mpu5Barbus>();
        // Kept because the unique_ptr is given to the host at the end of the constructor, while
        // the hook, the step and the tests go on using the Barbus.
        bus = owned.get();
        MPU5& b = d->board;
        bus->lamp = &b.z20lamps;
        bus->led = &b.z20led;
        bus->swMatrix = host.matrix();
        bus->swMatrixSize = 32;
        // The lambda captures nothing and gets the Barbus back through the context pointer set on
        // the next line.
        b.serial.txHook = [](void* c, uint8_t byte) { static_cast<Z20Mpu5Barbus*>(c)->receiveByte(byte); };
        b.serial.txHookCtx = bus;
        b.serial.baudTiming = true;
        b.serial.cpuHzPtr = &b.sim40.cpu_hz;
        // Wraps the board's own step so that the Barbus moves on by exactly the cycles the board
        // has just used. The unsigned subtraction holds when the counter wraps: from 0xFFFFFFF0 to
        // 0x10 gives 0x20, or 32 cycles.
        step = [this, boardStep = w.run.step] {
            const uint32_t before = d->Total_cycles;
            boardStep();
            bus->advance(static_cast<int>(d->Total_cycles - before));
        };
        BoardWiring bare;
        bare.run.step = step;
        host.attachBoard(std::move(drv), std::move(bare));
        host.snapshotsEnabled = true;
        host.systemName_ = "MPU5";
        host.setMpu5Barbus(std::move(owned));
    }
    // Stops at the first step that reaches or passes the wanted count, so it may overshoot a
    // little. Two machines in the same state overshoot alike, which the comparisons after a load
    // depend on.
    void run(uint32_t cycles)
    {
        const uint32_t from = d->Total_cycles;
        while (d->Total_cycles - from < cycles)
            step();
    }
    std::string save(std::vector<uint8_t>& bytes, std::vector<SchemaEntry>* schema = nullptr)
    {
        bytes.clear();
        SnapshotArchive ar(SnapshotArchive::Save);
        ar.attachOutput(bytes);
        ctx.host().visitMachine(ar);
        if (schema)
            *schema = ar.schema;
        return ar.error;
    }
    std::string load(const std::vector<uint8_t>& bytes, const std::vector<SchemaEntry>& schema)
    {
        SnapshotArchive ar(SnapshotArchive::Load);
        ar.attachInput(bytes.data(), bytes.size(), &schema);
        ctx.host().visitMachine(ar);
        ar.finish();
        return ar.error;
    }
};

TEST(BarbusUnitListsMpu5Program, SavedWithUnitsOnTheBusAndLoadedIntoAFreshMachineRunsOnInStep)
{
    // A missing program is a failure under CI and only a skip elsewhere, so the test cannot drop
    // out unnoticed there.
    if (mpu5HostProgram().empty()) {
        if (testsupport::underCi())
            FAIL() << "the MPU5 test program was not assembled";
        GTEST_SKIP() << "the MPU5 test program was not assembled";
    }
    // Points after the program's frames made their units, between and during its later frames.
    for (const uint32_t cycles : {700001u, 912345u, 1500007u, 2345678u}) {
        SCOPED_TRACE(cycles);
        Mpu5ProgramHost a;
        a.run(cycles);
        ASSERT_EQ(a.bus->bus.units.size(), 2u);
        ASSERT_NE(a.bus->mux[0], nullptr);
        ASSERT_NE(a.bus->reel[0], nullptr);
        std::vector<uint8_t> saved;
        std::vector<SchemaEntry> schema;
        ASSERT_EQ(a.save(saved, &schema), "");

        Mpu5ProgramHost b;
        b.run(3000);
        // The fresh machine must have no units yet, so that the two found after the load can only
        // have come from the snapshot.
        ASSERT_TRUE(b.bus->bus.units.empty());
        ASSERT_EQ(b.load(saved, schema), "");
        ASSERT_EQ(b.bus->bus.units.size(), 2u);
        // Compares addresses: the loaded mux and reel entries must point at the very units in the
        // bus list, not at copies of them.
        EXPECT_EQ(b.bus->bus.units[0].get(), b.bus->mux[0]);
        EXPECT_EQ(b.bus->bus.units[1].get(), b.bus->reel[0]);
        std::vector<uint8_t> again;
        ASSERT_EQ(b.save(again), "");
        EXPECT_EQ(again, saved);

        a.run(200000);
        b.run(200000);
        EXPECT_EQ(a.d->getPC(), b.d->getPC());
        EXPECT_EQ(a.d->Total_cycles, b.d->Total_cycles);
        EXPECT_EQ(0,
                  std::memcmp(a.d->board.m68k_cpu.dr, b.d->board.m68k_cpu.dr, sizeof a.d->board.m68k_cpu.dr));
        EXPECT_EQ(0,
                  std::memcmp(a.d->board.m68k_cpu.ar, b.d->board.m68k_cpu.ar, sizeof a.d->board.m68k_cpu.ar));
        int lit = 0;
        for (int i = 0; i < Z20Lamps::kLamps; ++i) {
            EXPECT_EQ(a.d->board.z20lamps.lamp[i].level, b.d->board.z20lamps.lamp[i].level) << i;
            // Counts lit lamps, since two machines with every lamp dark would pass the level
            // comparison without proving anything.
            lit += a.d->board.z20lamps.lamp[i].level != 0;
        }
        EXPECT_GT(lit, 0) << "the Mux5 lit lamps";
        for (int r = 0; r < Z20Reels::kReels; ++r)
            EXPECT_EQ(a.bus->reels.r[r].pos, b.bus->reels.r[r].pos) << r;
        EXPECT_EQ(a.bus->msgs, b.bus->msgs);
        std::vector<uint8_t> sa, sb;
        ASSERT_EQ(a.save(sa), "");
        ASSERT_EQ(b.save(sb), "");
        // The full snapshots are compared last, to catch differences in saved fields that the
        // checks above do not name.
        EXPECT_EQ(sa, sb);
    }
}

} // namespace
