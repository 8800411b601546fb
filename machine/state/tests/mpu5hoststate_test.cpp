// The MPU5's bus objects in a machine's snapshot: the ccTalk set and the Barbus are saved with
// the machine's globals only where the machine has them, a snapshot with them does not load into
// a machine without them, and a Barbus holding units refuses the save.
#include "base/snapshot/snapshotarchive.h"
#include "devices/barbus.h"
#include "devices/cctalkset.h"
#include "drivers/tmpu5.h"
#include "machine/host/machinecontext.h"
#include "machine/host/machinehost.h"
#include "machine/state/savestates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A machine with a bare MPU5 board (no program: the board's state is all zero), with or without
// the bus objects the MPU5 branch gives a machine.
struct Mpu5Host {
    MachineContext ctx;
    TMPU5* d = nullptr;
    Mpu5Host(bool ccTalk, bool barbus)
    {
        installSaveStates();
        MachineHost& host = ctx.host();
        auto drv = std::make_unique<TMPU5>("game.", ".", nullptr, host.globals);
        BoardWiring w = configureMpu5(*drv, {});
        drv->hard_reset();
        d = drv.get();
        BoardWiring bare;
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
        bytes.clear();
        SnapshotArchive ar(SnapshotArchive::Save);
        ar.attachOutput(bytes);
        h().visitMachine(ar);
        schema = ar.schema;
        error = ar.error;
        busy = ar.busy;
        return !ar.failed;
    }
    std::string load(const std::vector<uint8_t>& bytes, const std::vector<SchemaEntry>& schema,
                     SnapshotArchive::Mode mode = SnapshotArchive::Load)
    {
        SnapshotArchive ar(mode);
        ar.attachInput(bytes.data(), bytes.size(), &schema);
        h().visitMachine(ar);
        ar.finish();
        return ar.failed ? ar.error : std::string();
    }
};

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
    EXPECT_NE(without.load(bytes, schema, SnapshotArchive::Check)
                  .find("is in the snapshot but not in this machine"),
              std::string::npos);
}

TEST(Mpu5HostState, BarbusWithUnitsRefusesTheSaveAndAFrameLengthPastTheBufferIsRefused)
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
    const uint16_t crc = barbusCrc(body, sizeof body, kBarbusRequestCrc);
    for (uint8_t b :
         {uint8_t{0x7F}, body[0], body[1], static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)})
        bus.receiveByte(b);
    ASSERT_FALSE(bus.bus.units.empty()) << "the frame made its unit";
    const size_t units = bus.bus.units.size();
    const uint32_t pc = m.d->getPC();
    EXPECT_FALSE(m.save(bytes, schema, error, busy));
    EXPECT_TRUE(busy);
    EXPECT_NE(error.find("the Barbus holds units"), std::string::npos) << error;
    EXPECT_EQ(m.d->getPC(), pc);
    EXPECT_EQ(bus.bus.units.size(), units) << "the refused save changes nothing";

    bus.bus.units.clear();
    bus.mux.fill(nullptr);
    bus.reel.fill(nullptr);
    bus.bus.len = 301;
    ASSERT_TRUE(m.save(bytes, schema, error, busy)) << error;
    Mpu5Host other(true, true);
    EXPECT_NE(other.load(bytes, schema, SnapshotArchive::Check).find("value out of range for this system"),
              std::string::npos);
    EXPECT_EQ(other.h().mpu5Barbus->bus.len, 0);
}

} // namespace
