/*
 * Looks a driver up in a small table by its exact dynamic type and saves and loads it through the
 * visitor of its row. The helpers put one driver through an archive and keep the bytes, the schema
 * and the error, so a test can load them into a second driver or alter them first. Bytes and
 * schema travel together: a reading pass is given both.
 */
#include "machine/state/driverstate.h"

#include "base/tsystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

class DispatchDriver : public TSystem {
public:
    DispatchDriver() : TSystem("game.", "", nullptr) {}
    uint32_t getPC() override { return 0; }
    uint8_t peekByte(uint32_t) override { return 0; }
    void pokeByte(uint32_t, uint8_t) override {}
    int disassemble(uint32_t, char* text, int) override
    {
        text[0] = 0;
        return 1;
    }
    void clearNvram() override {}
    uint16_t own = 0;
};

// Derived from a listed driver: its extra member is unknown to the listed visitor.
class DispatchDriverPlus final : public DispatchDriver {
public:
    uint32_t extra = 0;
};

// The cast relies on the lookup by exact type: this runs for the row's own class alone, so a
// derived driver never gets here and loses its extra members silently.
void visitDispatchDriver(SnapshotArchive& ar, TSystem& driver)
{
    auto& d = static_cast<DispatchDriver&>(driver);
    // The pushed name sets the base members apart in the paths, as in board.^TSystem.sts beside
    // board.own.
    ar.pushName("^TSystem");
    snapshotVisit(ar, static_cast<TSystem&>(d));
    ar.popName();
    ar.field("own", d.own);
}

const PortableDriverRow kDispatchRows[] = {
    {typeid(DispatchDriver), "DISPATCH", &visitDispatchDriver},
};

struct DriverSaved {
    // False means that no row matched, which is not an archive error: error stays empty then.
    bool visited = false;
    std::vector<std::uint8_t> bytes;
    std::vector<SchemaEntry> schema;
    std::string error;
};

DriverSaved saveDriver(TSystem& d)
{
    DriverSaved s;
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.attachOutput(s.bytes);
    s.visited = visitDriver(ar, d, kDispatchRows);
    s.schema = ar.schema;
    s.error = ar.error;
    return s;
}

// Runs a check or a load pass over the saved bytes and returns the archive's error, empty on
// success.
std::string readDriver(std::uint32_t mode, TSystem& d, const DriverSaved& s)
{
    SnapshotArchive ar(mode);
    ar.attachInput(s.bytes.data(), s.bytes.size(), &s.schema);
    EXPECT_TRUE(visitDriver(ar, d, kDispatchRows));
    ar.finish();
    return ar.error;
}

TEST(DriverState, OnlyTheExactListedTypeHasANameAndIsVisited)
{
    DispatchDriver listed;
    DispatchDriverPlus derived;
    EXPECT_STREQ(portableBoardName(listed, kDispatchRows), "DISPATCH");
    EXPECT_EQ(portableBoardName(derived, kDispatchRows), nullptr);

    const DriverSaved d = saveDriver(derived);
    EXPECT_FALSE(d.visited);
    EXPECT_TRUE(d.bytes.empty());
    EXPECT_TRUE(d.schema.empty());
    EXPECT_EQ(d.error, "");

    const DriverSaved l = saveDriver(listed);
    EXPECT_TRUE(l.visited);
    ASSERT_FALSE(l.schema.empty());
    EXPECT_EQ(l.schema.front().path, "board.^TSystem.Terminated");
    EXPECT_EQ(l.schema.back().path, "board.own");

    // A test class is never in the process table.
    EXPECT_EQ(portableBoardName(listed), nullptr);
}

TEST(DriverState, SharedDriverMembersRoundTrip)
{
    DispatchDriver a;
    a.Terminated = true;
    a.board_type = 7;
    a.bp = 0x1234;
    a.sts = 3999;
    a.Total_cycles = 0xDEADBEEF;
    a.Delay2 = -5;
    a.own = 0xBEEF;
    a.trace[5].pc = 99; // the trace ring is not state
    const DriverSaved saved = saveDriver(a);

    DispatchDriver b;
    ASSERT_EQ(readDriver(SnapshotArchive::Load, b, saved), "");
    EXPECT_TRUE(b.Terminated);
    EXPECT_EQ(b.board_type, 7);
    EXPECT_EQ(b.bp, 0x1234u);
    EXPECT_EQ(b.sts, 3999u);
    EXPECT_EQ(b.Total_cycles, 0xDEADBEEFu);
    EXPECT_EQ(b.Delay2, -5);
    EXPECT_EQ(b.own, 0xBEEF);
    EXPECT_EQ(b.trace[5].pc, 0u);
    // Saving again also compares the fields not checked one by one above.
    EXPECT_EQ(saveDriver(b).bytes, saved.bytes);
}

// Bytes a save never writes are refused by the check and the load pass, and the driver keeps
// its state.
TEST(DriverState, ImpossibleStoredValuesAreRefused)
{
    DispatchDriver a;
    const DriverSaved good = saveDriver(a);
    // Finds a field's byte offset by adding up the widths of the entries before it: 1 up to KI8, 2
    // up to KI16, otherwise 4. This holds as long as those entries are single values of at most
    // four bytes.
    const auto offsetOf = [&](const std::string& path) {
        std::uint64_t at = 0;
        for (const auto& e : good.schema) {
            if (e.path == path)
                return at;
            at += e.kind <= SnapshotArchive::KI8 ? 1 : e.kind <= SnapshotArchive::KI16 ? 2 : 4;
        }
        ADD_FAILURE() << "no field " << path;
        return at;
    };
    const struct {
        const char* name;
        const char* path;
        std::uint32_t value;
        unsigned width;
    } cases[] = {
        {"bool byte of 2", "board.^TSystem.Terminated", 2, 1},
        {"trace position 2^31", "board.^TSystem.sts", 0x80000000u, 4},
        {"trace position one past the ring", "board.^TSystem.sts", TSystem::kTraceEntries, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriverSaved bad = good;
        // Copies the low bytes of the value, as on a little-endian host: for width 1, the value 2
        // becomes the single byte 2.
        std::memcpy(bad.bytes.data() + offsetOf(c.path), &c.value, c.width);
        DispatchDriver b;
        // Values unlike those in the snapshot, so that a partial load would show in the bytes
        // compared below.
        b.sts = 17;
        b.own = 3;
        const auto before = saveDriver(b).bytes;
        for (std::uint32_t mode : {SnapshotArchive::Check, SnapshotArchive::Load})
            EXPECT_EQ(readDriver(mode, b, bad), "value out of range for this system");
        EXPECT_EQ(saveDriver(b).bytes, before);
    }
}

} // namespace
