// The Barbus unit lists of the MPU5 host and the MPU6 board: which units a snapshot holds, in
// the bus's order, how a load rebuilds them, and what the check pass refuses before anything
// changes.
#include "base/machineglobals.h"
#include "base/snapshot/snapshotarchive.h"
#include "base/snapshot/snapshotfile.h"
#include "base/testsupport/tempdir.h"
#include "devices/barbus.h"
#include "devices/barbus5.h"
#include "devices/barbus6.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "drivers/mpu6units.h"
#include "drivers/tmpu6_20.h"
#include "machine/state/driverstate.h"
#include "machine/state/mpu5host_generated.h"
#include "machine/state/statesteps.h"
#include "machine/state/tests/barbusrig.h"
#include "machine/state/tests/roundtrip.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// --- the MPU5 host -----------------------------------------------------------------------------

using statetest::Mpu5BusRig;

// The unit addresses in bus order. The pointers are borrowed from the host, so a list taken before
// a load may be compared by address afterwards, but an entry whose unit the load destroyed must
// not be followed.
std::vector<const Z20BarbusDevice*> unitOrder(const Z20Mpu5Barbus& host)
{
    std::vector<const Z20BarbusDevice*> order;
    for (const auto& u : host.bus.units)
        order.push_back(u.get());
    return order;
}

// Reads a saved int32 by its schema path. The path lookup is an EXPECT, so a miss is reported and
// the test goes on. The bounds test then keeps the copy inside the data, and a field past its end
// reads as 0.
int32_t storedI32(const statetest::Saved& s, const std::string& path, const std::vector<std::string>& counts)
{
    std::size_t offset = 0, width = 0;
    EXPECT_TRUE(statetest::fieldAt(s, path, offset, width, counts)) << path;
    int32_t v = 0;
    if (offset + 4 <= s.bytes.size())
        std::memcpy(&v, s.bytes.data() + offset, 4);
    return v;
}

// Overwrites a saved int32 in place, leaving the size of the data and the schema as they were, so
// only the value is damaged. The ASSERTs return from this helper alone; the calling test carries
// on after a failure.
void patchI32(statetest::Saved& s, const std::string& path, int32_t value,
              const std::vector<std::string>& counts)
{
    std::size_t offset = 0, width = 0;
    ASSERT_TRUE(statetest::fieldAt(s, path, offset, width, counts)) << path;
    ASSERT_LE(offset + 4, s.bytes.size());
    std::memcpy(s.bytes.data() + offset, &value, 4);
}

// Index of the first schema entry whose path begins with the prefix, or schema.size() when there
// is none, which callers use as the "absent" answer. The rfind at position 0 matches at the start
// of the path only.
std::size_t firstEntry(const std::vector<SchemaEntry>& schema, const std::string& prefix)
{
    for (std::size_t i = 0; i < schema.size(); ++i)
        if (schema[i].path.rfind(prefix, 0) == 0)
            return i;
    return schema.size();
}

// The count field that governs the unit entries. It goes along with each lookup of a path that
// lies behind the variable-length list; the count itself stands before them and is looked up
// without it.
const std::vector<std::string> kMpu5Counts{"units"};

// A unit's code is its type times 8 plus its id. Address 0x14 is type 1, id 2, so code 10; address
// 0x00 gives code 0. The reel is addressed first on purpose: ordering by code would put the mux
// first, so the test can tell bus order from slot order.
TEST(BarbusUnitListsMpu5, UnitsAreSavedVisitedAndRebuiltInTheOrderTheProgramAddressedThem)
{
    Mpu5BusRig a;
    // A start other than zero makes the lamp bases tell something. The reel takes no lamps, so the
    // mux gets base 128 and the next free base becomes 256, the two values expected in the loaded
    // host below.
    a.host.lampNext = 128;
    a.address(0x14); // Reel5 unit 2
    a.address(0x00); // Mux5 unit 0
    ASSERT_NE(a.host.reel[2], nullptr);
    ASSERT_NE(a.host.mux[0], nullptr);
    a.host.reel[2]->rec[1].pos = 77;
    a.host.mux[0]->row[3].on = 9;
    const statetest::Saved s = statetest::saveObject(a.host);
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(storedI32(s, "unit[0].code", kMpu5Counts), 10);
    EXPECT_EQ(storedI32(s, "unit[1].code", kMpu5Counts), 0);
    const std::size_t reel = firstEntry(s.schema, "reel5[2].");
    const std::size_t mux = firstEntry(s.schema, "mux[0].");
    ASSERT_LT(reel, s.schema.size());
    ASSERT_LT(mux, s.schema.size());
    EXPECT_LT(reel, mux) << "the reel unit is visited first";
    EXPECT_EQ(s.schema[reel].path, "reel5[2].^Z20BarbusDevice.unitNum");

    Mpu5BusRig b;
    // The check pass runs on the same host that is loaded next, so the empty bus after it shows
    // that reading the units' fields left no unit behind.
    ASSERT_EQ(statetest::readObject(SnapshotArchive::Check, b.host, s), "");
    EXPECT_TRUE(b.host.bus.units.empty()) << "a check pass makes no unit";
    ASSERT_EQ(statetest::readObject(SnapshotArchive::Load, b.host, s), "");
    ASSERT_EQ(b.host.bus.units.size(), 2u);
    ASSERT_NE(b.host.reel[2], nullptr);
    ASSERT_NE(b.host.mux[0], nullptr);
    EXPECT_EQ(unitOrder(b.host), (std::vector<const Z20BarbusDevice*>{b.host.reel[2], b.host.mux[0]}));
    EXPECT_EQ(b.host.reel[2]->rec[1].pos, 77);
    EXPECT_EQ(b.host.mux[0]->row[3].on, 9);
    EXPECT_EQ(b.host.mux[0]->lampBase, 128) << "the saved lamp base replaces the made one's";
    EXPECT_EQ(b.host.lampNext, 256);
    EXPECT_EQ(b.host.mux[0]->matrix, b.matrix.data()) << "made units get this host's switch matrix";
    EXPECT_EQ(b.host.mux[0]->display, &b.host.display[0]);
    // Saving the loaded host again must give the same bytes, which covers the saved fields that
    // have no expectation of their own here.
    EXPECT_EQ(statetest::saveObject(b.host).bytes, s.bytes);

    // Loading again keeps the units as the same objects.
    const std::vector<const Z20BarbusDevice*> before = unitOrder(b.host);
    // Units that the host already has under the saved codes are kept and only their fields are
    // read again, so pointers held elsewhere to such units stay valid across a load.
    ASSERT_EQ(statetest::readObject(SnapshotArchive::Load, b.host, s), "");
    EXPECT_EQ(unitOrder(b.host), before);

    // A snapshot with fewer units destroys the others and reorders the rest.
    Mpu5BusRig c;
    c.address(0x00);
    const statetest::Saved one = statetest::saveObject(c.host);
    ASSERT_EQ(statetest::readObject(SnapshotArchive::Load, b.host, one), "");
    EXPECT_EQ(b.host.reel[2], nullptr);
    ASSERT_EQ(b.host.bus.units.size(), 1u);
    // The earlier order was reel, then mux, so before[1] is the mux unit. It has moved from
    // position 1 to 0 but is still the same object.
    EXPECT_EQ(b.host.bus.units[0].get(), before[1]);
}

// Each case spoils only the list in front of the units' data, and expects the same error from a
// check and from a load, with the host's own unit left alone both times.
TEST(BarbusUnitListsMpu5, DamagedListsAndTooManyUnitsAreRefusedInTheCheckPass)
{
    Mpu5BusRig a;
    a.address(0x14);
    a.address(0x00);
    const statetest::Saved good = statetest::saveObject(a.host);
    ASSERT_EQ(good.error, "");
    struct Case {
        const char* name;
        int32_t first, second;
        uint32_t count;
        const char* error;
    };
    // Valid codes run from 0 to 15, two types of eight ids. The cases are one code named twice,
    // the first code past the end, a negative code, and a count above the limit whose codes are
    // fine in themselves.
    const Case cases[] = {
        {"3, 3", 3, 3, 2, "Barbus unit list damaged"},
        {"16", 16, 0, 2, "Barbus unit list damaged"},
        {"-1", -1, 0, 2, "Barbus unit list damaged"},
        {"17 units", 10, 0, 17, "count units too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statetest::Saved bad = good;
        // The codes are patched while the stored count is still the true 2; the count is changed
        // last.
        patchI32(bad, "unit[0].code", c.first, kMpu5Counts);
        patchI32(bad, "unit[1].code", c.second, kMpu5Counts);
        patchI32(bad, "units", static_cast<int32_t>(c.count), {});
        Mpu5BusRig b;
        b.address(0x02); // Mux5 unit 1, which none of the snapshots holds
        const std::vector<uint8_t> before = statetest::saveObject(b.host).bytes;
        const Z20BarbusDevice* unit = b.host.mux[1];
        // The exact error text matters here: it shows that the list itself was refused, and not
        // some later mismatch in the units' fields.
        EXPECT_EQ(statetest::readObject(SnapshotArchive::Check, b.host, bad), c.error);
        EXPECT_EQ(statetest::saveObject(b.host).bytes, before);
        // A load pass stops at the list too, before any unit is touched.
        EXPECT_EQ(statetest::readObject(SnapshotArchive::Load, b.host, bad), c.error);
        EXPECT_EQ(b.host.mux[1], unit) << "nothing was destroyed";
        EXPECT_EQ(b.host.bus.units.size(), 1u);
    }
}

// The snapshot holds only Reel5 unit 3 and the target holds only Mux5 unit 0, so the two have no
// unit in common. The check has to read a reel the host does not have, and the load has to make
// that reel and destroy the mux.
TEST(BarbusUnitListsMpu5, ACheckPassReadsAMissingUnitThroughATemporaryOne)
{
    Mpu5BusRig a;
    a.address(0x16); // Reel5 unit 3
    a.host.reel[3]->rec[0].timer = 12345;
    const statetest::Saved s = statetest::saveObject(a.host);
    Mpu5BusRig b;
    b.address(0x00);
    const std::vector<uint8_t> before = statetest::saveObject(b.host).bytes;
    EXPECT_EQ(statetest::readObject(SnapshotArchive::Check, b.host, s), "");
    EXPECT_EQ(b.host.reel[3], nullptr);
    EXPECT_EQ(statetest::saveObject(b.host).bytes, before);
    ASSERT_EQ(statetest::readObject(SnapshotArchive::Load, b.host, s), "");
    ASSERT_NE(b.host.reel[3], nullptr);
    EXPECT_EQ(b.host.mux[0], nullptr);
    EXPECT_EQ(b.host.reel[3]->rec[0].timer, 12345);
}

// A save needs the slots and the bus list to name the same units. Each case breaks one direction
// of that rule, and the save must end with an error instead of leaving a unit out.
TEST(BarbusUnitListsMpu5, SavesOfABusWhoseSlotsAndListDisagreeAreRefused)
{
    struct Case {
        const char* name;
        bool strayUnit; // on the list, in no slot; else in a slot, not on the list
        const char* error;
    };
    for (const Case c :
         {Case{"stray", true, "a Barbus device is neither one of the Mux5 nor one of the Reel5 units"},
          Case{"unlisted", false, "a Barbus unit is not on the bus"}}) {
        SCOPED_TRACE(c.name);
        Mpu5BusRig a;
        a.address(0x00);
        std::unique_ptr<Z20BarbusDevice> held;
        if (c.strayUnit) {
            // The unit is put straight on the list, so no slot points to it. Type 9 belongs to
            // neither of the host's two slot arrays.
            a.host.bus.units.push_back(a.host.makeUnit(9, 0));
        } else {
            // The unit is taken off the list but kept alive in held, because the mux slot still
            // points to it while the save looks through the slots.
            held = std::move(a.host.bus.units.back());
            a.host.bus.units.pop_back();
        }
        const statetest::Saved s = statetest::saveObject(a.host);
        EXPECT_EQ(s.error, c.error);
        // The busy flag stays clear: this refusal is a plain error, unlike the one for a
        // diagnostic node on the MPU6 bus, which sets it.
        EXPECT_FALSE(s.busy);
    }
}

// Here the list passes its own test or is cut along with the data, and the fault lies in what
// follows. The message depends on where the reading stops, so the test asks only for some error
// and an unchanged host.
TEST(BarbusUnitListsMpu5, BadInputIsRefusedInTheCheckPassAndChangesNothing)
{
    Mpu5BusRig a;
    a.address(0x14);
    a.address(0x00);
    const statetest::Saved good = statetest::saveObject(a.host);
    struct Case {
        const char* name;
        void (*spoil)(statetest::Saved&);
    };
    // Code 1 is valid and not a duplicate, so the second case is caught only when the fields of
    // mux[1] are wanted and the snapshot has those of mux[0]. The last two keep the layout and put
    // a value outside its range: ids end at 7, and 256 is refused as a program counter.
    const Case cases[] = {
        {"truncated data", [](statetest::Saved& s) { s.bytes.resize(s.bytes.size() / 2 + 10); }},
        // Mux5 unit 1 in the list, the data holding unit 0's fields.
        {"a unit the data lacks", [](statetest::Saved& s) { patchI32(s, "unit[1].code", 1, kMpu5Counts); }},
        {"a unit's id out of range",
         [](statetest::Saved& s) { patchI32(s, "mux[0].^Z20BarbusDevice.id", 9, kMpu5Counts); }},
        {"a reel program counter out of range",
         [](statetest::Saved& s) { patchI32(s, "reel5[2].rec[4].pc", 256, kMpu5Counts); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statetest::Saved bad = good;
        c.spoil(bad);
        Mpu5BusRig b;
        b.address(0x02);
        const std::vector<uint8_t> before = statetest::saveObject(b.host).bytes;
        EXPECT_NE(statetest::readObject(SnapshotArchive::Check, b.host, bad), "");
        ASSERT_EQ(b.host.bus.units.size(), 1u);
        EXPECT_NE(b.host.mux[1], nullptr);
        EXPECT_EQ(statetest::saveObject(b.host).bytes, before);
    }
}

// Builds the older layout from an empty bus. With no units, the list is just its 4-byte count, so
// removing those bytes and the one schema entry leaves nothing of it.
TEST(BarbusUnitListsMpu5, ASnapshotFromBeforeTheUnitListLoadsAsAnEmptyBus)
{
    Mpu5BusRig a;
    statetest::Saved s = statetest::saveObject(a.host);
    std::size_t offset = 0, width = 0;
    ASSERT_TRUE(statetest::fieldAt(s, "units", offset, width));
    // The earlier form had nothing between the bus and the reels.
    s.bytes.erase(s.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                  s.bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4));
    s.schema.erase(s.schema.begin() + static_cast<std::ptrdiff_t>(firstEntry(s.schema, "units")));
    // The prefix "unit" also matches "units" and "unit[...", so this proves that neither the count
    // nor any unit entry is left in the schema.
    ASSERT_EQ(firstEntry(s.schema, "unit"), s.schema.size());
    Mpu5BusRig b;
    b.address(0x00);
    b.host.msgs = 99;
    EXPECT_EQ(statetest::readObject(SnapshotArchive::Check, b.host, s), "");
    ASSERT_EQ(statetest::readObject(SnapshotArchive::Load, b.host, s), "");
    EXPECT_TRUE(b.host.bus.units.empty());
    EXPECT_EQ(b.host.mux[0], nullptr);
    // The 99 set above is replaced by the saved 0, so fields of the host are still loaded although
    // the list is absent. A missing list empties the bus; it does not mean "keep the units you
    // have".
    EXPECT_EQ(b.host.msgs, 0u);
}

// --- the MPU6 board ----------------------------------------------------------------------------

// A bare MPU6 board (no program) whose units are made by frames handed to it.
struct Mpu6BoardRig {
    // Member order matters: the driver is built from the table, the directory and the address of
    // roms, so it is declared after them and destroyed before them.
    MachineGlobalsStore store{false};
    MachineGlobals table;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::unique_ptr<TMPU6_20> d;
    BoardWiring w;
    Mpu6BoardRig()
    {
        MachineGlobals::bindContext(table, store);
        d = std::make_unique<TMPU6_20>(dir.path() + "/game.", dir.path(), &roms, table);
        w = configureMpu6_20(*d, Mpu6Options{});
        // A fixed clock keeps the time from differing between two boards, whose saves the tests
        // compare byte for byte.
        d->board.clockSource = [] { return int64_t{1700000000}; };
        d->hard_reset();
        // No address byte carries type -1, so ordinary frames make no diagnostic node.
        // ProbeNodesRefuseTheSave sets the type to 4 to get one.
        d->board.bus.probeType = -1;
    }
    MPU6_20& b() { return d->board; }
    // Hands the board a complete frame, bypassing the serial line, so no start byte is doubled.
    // The last two bytes, where the MPU5 helper puts the CRC, stay zero. The first frame to an
    // address makes its unit.
    void address(uint8_t addr)
    {
        uint8_t frame[5] = {0x7F, addr, 0x00, 0x00, 0x00};
        b().barbusFrame(frame, 5);
    }
    // A pass over the whole driver, or over the unit list visit alone (whose stored codes then sit
    // at known places).
    template <class Visit> statetest::Saved savePass(Visit visit)
    {
        statetest::Saved s;
        SnapshotArchive ar(SnapshotArchive::Save);
        ar.attachOutput(s.bytes);
        visit(ar);
        s.schema = ar.schema;
        s.error = ar.error;
        s.busy = ar.busy;
        return s;
    }
    // The saved schema goes in with the bytes, so the reader can match fields by path as well as
    // by position. The error is taken after finish(), so anything reported at the end of the input
    // is included.
    template <class Visit> std::string readPass(std::uint32_t mode, const statetest::Saved& s, Visit visit)
    {
        SnapshotArchive ar(mode);
        ar.attachInput(s.bytes.data(), s.bytes.size(), &s.schema);
        visit(ar);
        ar.finish();
        return ar.error;
    }
    void visitDriverOf(SnapshotArchive& ar) { visitDriver(ar, *d); }
    // Visits the list with no path in front, so its entries are "nodes", "node[i].code" and
    // "unit[code]...."; in a save of the whole driver the same entries stand under "board.board.".
    void visitList(SnapshotArchive& ar) { ar.visitMpu6Barbus(b(), b().bus.matrix, b().bus.matrixSize); }
    statetest::Saved save()
    {
        return savePass([this](SnapshotArchive& ar) { visitDriverOf(ar); });
    }
    std::string read(std::uint32_t mode, const statetest::Saved& s)
    {
        return readPass(mode, s, [this](SnapshotArchive& ar) { visitDriverOf(ar); });
    }
    statetest::Saved saveList()
    {
        return savePass([this](SnapshotArchive& ar) { visitList(ar); });
    }
    std::string readList(std::uint32_t mode, const statetest::Saved& s)
    {
        return readPass(mode, s, [this](SnapshotArchive& ar) { visitList(ar); });
    }
};

const std::vector<std::string> kMpu6Counts{"nodes"};

// Codes in bus order, found by looking each unit up in the board's slots. A unit on the bus that
// no slot holds would show as -1.
std::vector<int> boardCodes(const MPU6_20& board)
{
    std::vector<int> codes;
    for (const auto& u : board.bus.units)
        codes.push_back(mpu6UnitCode(board, u.get()));
    return codes;
}

// Codes are type times 8 plus id here too: 0x86 is type 8, id 3, so 67, and 0xA4 is type 10, id 2,
// so 82. Nine frames make eight units, because 0x84 (code 66) shares its slot with the Mux5 that
// 0x04 made, and that unit answers it.
TEST(BarbusUnitListsMpu6, UnitCodesFollowTheSlots)
{
    Mpu6BoardRig m;
    // Mux5 2, Mux6 3, Reel5 1, Reel6 4, LED 5, RGB 6, eye 7, AWDS (id 2), and a Mux6 frame to the
    // Mux5's id, which reaches the Mux5.
    for (uint8_t addr : {0x04, 0x86, 0x12, 0x98, 0x2A, 0x3C, 0x6E, 0xA4, 0x84})
        m.address(addr);
    EXPECT_EQ(boardCodes(m.b()), (std::vector<int>{2, 67, 9, 76, 21, 30, 55, 82}));
    EXPECT_EQ(mpu6OccupiedSlots(m.b()), 8);
    EXPECT_EQ(m.b().busUnits, 8u);
    Z20Reel5 stray(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(mpu6UnitCode(m.b(), &stray), -1);
    // Types 4, 5 and 7 (codes 32, 40 and 56) and negative codes give no unit. Code 100 does give
    // one, so a non-null result does not prove that a code may stand in a node list; the list has
    // its own test for that.
    for (int code : {4, 12, 32, 40, 56, 100, -3})
        EXPECT_EQ(makeMpu6Unit(m.b(), code, nullptr, 0) == nullptr,
                  code == 32 || code == 40 || code == 56 || code == -3)
            << code;
    // A unit made for the save state neither joins the bus nor moves the next lamp base.
    const int32_t lampNext = m.b().muxLampNext;
    const std::size_t units = m.b().bus.units.size();
    // The size 7 is passed to be recognisable: it must come back from the unit, which shows that
    // the matrix given by the caller is used.
    std::unique_ptr<Z20BarbusDevice> made = makeMpu6Unit(m.b(), 5, m.b().bus.matrix, 7);
    ASSERT_NE(dynamic_cast<Z20Mux5*>(made.get()), nullptr);
    EXPECT_EQ(static_cast<Z20Mux5*>(made.get())->lampBase, lampNext);
    EXPECT_EQ(made->matrixSize, 7);
    EXPECT_EQ(made->id, 5);
    EXPECT_EQ(m.b().muxLampNext, lampNext);
    EXPECT_EQ(m.b().bus.units.size(), units);
}

// Mux5 and Mux6 units of one id share a slot under different codes, here 2 and 66. A load must
// therefore compare the kind as well as the slot: it replaces the Mux5 with a Mux6, while the LED
// unit, whose code 21 matches, is kept and only refilled.
TEST(BarbusUnitListsMpu6, AMux6SnapshotReplacesTheMux5InItsSlot)
{
    Mpu6BoardRig a;
    a.address(0x2A); // LED unit 5
    a.address(0x84); // Mux6 unit 2: code 66
    static_cast<Z20Mux6*>(a.b().muxUnit[2])->statusFlag = 5;
    static_cast<Z20LedUnit*>(a.b().bus.byNumber[21])->lev[3] = 200;
    const statetest::Saved s = a.save();
    ASSERT_EQ(s.error, "");
    EXPECT_LT(firstEntry(s.schema, "board.board.unit[21]."), firstEntry(s.schema, "board.board.unit[66]."));

    Mpu6BoardRig b;
    b.address(0x04); // Mux5 unit 2
    b.address(0x2A);
    const Z20BarbusDevice* led = b.b().bus.byNumber[21];
    ASSERT_EQ(b.read(SnapshotArchive::Check, s), "");
    EXPECT_NE(dynamic_cast<Z20Mux5*>(b.b().muxUnit[2]), nullptr) << "the check pass changes no slot";
    ASSERT_EQ(b.read(SnapshotArchive::Load, s), "");
    auto* mux6 = dynamic_cast<Z20Mux6*>(b.b().muxUnit[2]);
    ASSERT_NE(mux6, nullptr);
    EXPECT_EQ(mux6->statusFlag, 5);
    EXPECT_EQ(mux6->flash, &b.b().nodeFlash[2]);
    EXPECT_EQ(b.b().bus.byNumber[21], led) << "the LED unit survives as the same object";
    EXPECT_EQ(static_cast<const Z20LedUnit*>(led)->lev[3], 200);
    EXPECT_EQ(boardCodes(b.b()), (std::vector<int>{21, 66}));
    EXPECT_EQ(b.b().bus.byNumber[2], nullptr);
    EXPECT_EQ(b.save().bytes, s.bytes);
    // Frames after the load reach the rebuilt units.
    const uint32_t replies = b.b().bus.replies;
    // A frame to the Mux6's address must find the unit the load made. Two units and one more reply
    // show that it was answered without another unit being created.
    b.address(0x84);
    EXPECT_EQ(b.b().bus.units.size(), 2u);
    EXPECT_EQ(b.b().bus.replies, replies + 1);
}

// A diagnostic node has no saved form, so a save with one present is refused. On the bus this sets
// busy; a node that is only in the number table is a plain error.
TEST(BarbusUnitListsMpu6, ProbeNodesRefuseTheSave)
{
    struct Case {
        const char* name;
        bool onBus;
        bool busy;
        const char* error;
    };
    for (const Case c : {Case{"on the bus", true, true, "an MPU6_NODEPROBE diagnostic node is on the bus"},
                         Case{"made, not on the bus", false, false, "an MPU6 node is not on the bus"}}) {
        SCOPED_TRACE(c.name);
        Mpu6BoardRig m;
        m.address(0x04);
        m.b().bus.probeType = 4;
        std::unique_ptr<Z20BarbusDevice> held;
        if (c.onBus) {
            m.address(0x42); // type 4, id 1
            ASSERT_EQ(m.b().bus.units.size(), 2u);
        } else {
            held = std::make_unique<Z20ProbeNode>(4, 1, std::array<uint8_t, 3>{1, 2, 3});
            // Index 33 is type 4 times 8 plus id 1, the place of the node that address 0x42 stands
            // for in the other case. The table does not own the node; held does.
            m.b().bus.byNumber[33] = held.get();
        }
        const std::size_t units = m.b().bus.units.size();
        const statetest::Saved s = m.save();
        EXPECT_EQ(s.error, c.error);
        EXPECT_EQ(s.busy, c.busy);
        EXPECT_EQ(m.b().bus.units.size(), units);
        // The entry is cleared before held destroys the node. In the second case this also makes
        // the board consistent again, so the save that follows must succeed, which ties the
        // refusal to that one entry.
        m.b().bus.byNumber[33] = nullptr;
        if (!c.onBus)
            EXPECT_EQ(m.save().error, "");
    }
}

// The lists are saved without the rest of the driver, so the codes can be patched by short paths.
// Whole-driver saves are still used to show that the target board did not change.
TEST(BarbusUnitListsMpu6, DamagedNodeListsAreRefusedInTheCheckPass)
{
    Mpu6BoardRig a;
    a.address(0x04); // Mux5 2
    a.address(0x20); // LED 0
    const statetest::Saved good = a.saveList();
    ASSERT_EQ(good.error, "");
    ASSERT_EQ(storedI32(good, "node[0].code", kMpu6Counts), 2);
    ASSERT_EQ(storedI32(good, "node[1].code", kMpu6Counts), 16);
    struct Case {
        int32_t second;
        const char* error;
    };
    // 66 is the Mux6 that would need the slot the first entry, Mux5 unit 2, already takes. 32, 47,
    // 56 and 63 are the ends of the ranges for types 4, 5 and 7, which have no unit; 88 is the
    // first code past the AWDS ids, 80 to 87.
    const Case cases[] = {
        {66, "MPU6 node list damaged"},  {32, "MPU6 node list damaged"}, {47, "MPU6 node list damaged"},
        {56, "MPU6 node list damaged"},  {63, "MPU6 node list damaged"}, {88, "MPU6 node list damaged"},
        {127, "MPU6 node list damaged"}, {-1, "MPU6 node list damaged"}, {-2, "MPU6 node list damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        statetest::Saved bad = good;
        patchI32(bad, "node[1].code", c.second, kMpu6Counts);
        Mpu6BoardRig b;
        b.address(0x06);
        const std::vector<uint8_t> before = b.save().bytes;
        EXPECT_EQ(b.readList(SnapshotArchive::Check, bad), c.error);
        EXPECT_EQ(b.save().bytes, before);
        EXPECT_EQ(b.readList(SnapshotArchive::Load, bad), c.error);
        EXPECT_EQ(boardCodes(b.b()), std::vector<int>{3});
        EXPECT_EQ(b.save().bytes, before);
    }
    // Two AWDS codes name the one AWDS slot.
    {
        Mpu6BoardRig c;
        c.address(0xA0);
        c.address(0x20);
        statetest::Saved two = c.saveList();
        patchI32(two, "node[1].code", 83, kMpu6Counts);
        EXPECT_EQ(c.readList(SnapshotArchive::Check, two), "MPU6 node list damaged");
    }
    statetest::Saved many = good;
    // The data still holds two codes, so the expected message shows that the count is refused for
    // its size and not for running out of data.
    patchI32(many, "nodes", 65, {});
    Mpu6BoardRig d;
    EXPECT_EQ(d.readList(SnapshotArchive::Check, many), "count nodes too large");
}

TEST(BarbusUnitListsMpu6, ACheckPassReadsMissingUnitsThroughTemporaryOnes)
{
    Mpu6BoardRig a;
    for (uint8_t addr : {0xA6, 0x6E, 0x3C, 0x98})
        a.address(addr); // AWDS 3, eye 7, RGB 6, Reel6 4
    static_cast<Z20Awds*>(a.b().awdsUnit)->data[10] = 42;
    const statetest::Saved s = a.save();
    ASSERT_EQ(s.error, "");
    Mpu6BoardRig b;
    const uint8_t* shown = nullptr;
    // Keeps the pointer and not the bytes. It is read only after the load, so it must still lead
    // to the new unit's data once the saved fields are in place.
    b.b().awdsMade = [&shown](const uint8_t* data) { shown = data; };
    const std::vector<uint8_t> before = b.save().bytes;
    EXPECT_EQ(b.read(SnapshotArchive::Check, s), "");
    EXPECT_TRUE(b.b().bus.units.empty());
    EXPECT_EQ(b.save().bytes, before);
    ASSERT_EQ(b.read(SnapshotArchive::Load, s), "");
    EXPECT_EQ(boardCodes(b.b()), (std::vector<int>{83, 55, 30, 76}));
    ASSERT_NE(shown, nullptr) << "the host is told the new AWDS unit's data";
    EXPECT_EQ(shown[10], 42);
    EXPECT_EQ(b.save().bytes, s.bytes);
}

// The list is sound in the sense of the slots, but the units' data does not fit it. Code 17 is LED
// unit 1, a valid and free slot, while the snapshot holds the fields of LED unit 0, code 16.
TEST(BarbusUnitListsMpu6, BadInputIsRefusedInTheCheckPassAndChangesNothing)
{
    Mpu6BoardRig a;
    a.address(0x04);
    a.address(0x20);
    const statetest::Saved good = a.saveList();
    struct Case {
        const char* name;
        void (*spoil)(statetest::Saved&);
    };
    const Case cases[] = {
        {"truncated data", [](statetest::Saved& s) { s.bytes.resize(s.bytes.size() - 7); }},
        {"a unit the data lacks", [](statetest::Saved& s) { patchI32(s, "node[1].code", 17, kMpu6Counts); }},
        {"a unit's id out of range",
         [](statetest::Saved& s) { patchI32(s, "unit[16].^Z20BarbusDevice.id", -1, kMpu6Counts); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statetest::Saved bad = good;
        c.spoil(bad);
        Mpu6BoardRig b;
        b.address(0x06);
        const std::vector<uint8_t> before = b.save().bytes;
        EXPECT_NE(b.readList(SnapshotArchive::Check, bad), "");
        EXPECT_EQ(boardCodes(b.b()), std::vector<int>{3});
        EXPECT_EQ(b.save().bytes, before);
    }
}

// Fixes the saved layout of six unit kinds, each with id 0, so the code is the type times 8. A
// change in a kind's field list shows up here as a different string; an LED unit, for example,
// must give "u8 32".
TEST(BarbusUnitListsMpu6, EachUnitKindSavesItsFieldsAfterItsBaseGroup)
{
    Mpu6BoardRig m;
    struct Case {
        int code;
        const char* base;   // the group the unit's base is saved in
        const char* fields; // the fields after it: kind and count each
    };
    const Case cases[] = {
        {16, "^Z20BarbusDevice", "u8 32"},
        {24, "^Z20BarbusDevice", "i32 1 u8 1"},
        {48, "^Z20BarbusDevice", "u8 80 u32 16 u8 4 u8 1"},
        {64, "^Z20BarbusDevice", "i32 1 u8 1"},
        {72, "^Z20Reel5", "u8 12"},
        {80, "^Z20BarbusDevice", "u8 160 u8 1 u32 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::unique_ptr<Z20BarbusDevice> unit = makeMpu6Unit(m.b(), c.code, nullptr, 0);
        ASSERT_NE(unit, nullptr);
        m.b().bus.units.push_back(std::move(unit));
        Z20BarbusDevice* u = m.b().bus.units.back().get();
        // Putting the unit on the bus is not enough: the slot must point to it as well, or the
        // visit would refuse the list as inconsistent.
        setMpu6SlotUnit(m.b(), c.code, u);
        ASSERT_EQ(mpu6UnitCode(m.b(), u), c.code);
        SnapshotArchive ar(SnapshotArchive::Describe);
        m.visitList(ar);
        ASSERT_FALSE(ar.failed) << ar.error;
        const std::string prefix = "unit[" + std::to_string(c.code) + "].";
        std::string fields;
        bool sawBase = false;
        for (const SchemaEntry& e : ar.schema) {
            if (e.path.rfind(prefix, 0) != 0)
                continue;
            if (e.path.rfind(prefix + c.base + ".", 0) == 0) {
                sawBase = true;
                continue;
            }
            // The base group has to come first, so a field of the unit's own that appears before
            // it fails here.
            EXPECT_TRUE(sawBase) << e.path << " comes after the base group";
            fields += std::string(fields.empty() ? "" : " ") + SnapshotArchive::kindName(e.kind) + " " +
                      std::to_string(e.count);
        }
        EXPECT_TRUE(sawBase);
        EXPECT_EQ(fields, c.fields);
        // Destroying the unit leaves the slot and the number table pointing at nothing, so both
        // are cleared before the next kind is put on the board.
        m.b().bus.units.clear();
        setMpu6SlotUnit(m.b(), c.code, nullptr);
        m.b().bus.byNumber.fill(nullptr);
    }
}

// The constants pass records pointers and settings that come from the board and are not loaded.
// Entries of the shared base are left out of the comparison, and the rest must appear unit by unit
// in bus order.
TEST(BarbusUnitListsMpu6, TheConstantsPassRecordsEachUnitsWiring)
{
    Mpu6BoardRig m;
    for (uint8_t addr : {0x2A, 0x3C, 0x6E, 0x84})
        m.address(addr); // LED 5, RGB 6, eye 7, Mux6 2
    SnapshotArchive ar(SnapshotArchive::Constants);
    ar.visitMpu6Barbus(m.b(), m.b().bus.matrix, m.b().bus.matrixSize);
    ASSERT_FALSE(ar.failed) << ar.error;
    std::vector<std::string> wired;
    for (const WiredEntry& e : ar.wiredList)
        if (e.path.find("^Z20BarbusDevice") == std::string::npos)
            wired.push_back(e.path);
    EXPECT_EQ(wired,
              (std::vector<std::string>{"unit[21].lamp", "unit[30].lamp", "unit[30].led", "unit[30].noStatus",
                                        "unit[55].led", "unit[66].lamp", "unit[66].led", "unit[66].display",
                                        "unit[66].noStatus", "unit[66].flash"}));
    // The wiring is the board's: the Mux6's flash record is its id's.
    for (const WiredEntry& e : ar.wiredList)
        if (e.path == "unit[66].flash")
            EXPECT_EQ(e.value, reinterpret_cast<std::uintptr_t>(&m.b().nodeFlash[2]));
}

// Makes an older snapshot from a new one: the 4 bytes of the node count are cut out, and the
// schema is a stored one that lacks that single entry. Loading it must empty the bus.
TEST(BarbusUnitListsMpu6, ASnapshotUnderTheEarlierFieldListLoads)
{
    Mpu6BoardRig a;
    statetest::Saved s = a.save();
    ASSERT_EQ(s.error, "");
    std::size_t at = 0;
    // Finds the count's byte offset by adding up the entries before it, each its element size
    // times its count. That works only for fixed-size entries, hence the assertion on the form of
    // each one passed.
    for (std::size_t i = 0, offset = 0; i < s.schema.size(); ++i) {
        // Everything before the unit list is fixed-size but the flash vectors, which follow it.
        if (s.schema[i].path == "board.board.nodes") {
            at = offset;
            break;
        }
        static const std::size_t kSizes[] = {0, 1, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8};
        ASSERT_EQ(s.schema[i].form & SnapshotArchive::Variable, 0) << s.schema[i].path;
        offset += kSizes[s.schema[i].kind] * s.schema[i].count;
    }
    // The offset stays 0 when the count entry is never found, so this stops the test before it
    // cuts bytes from the wrong place.
    ASSERT_GT(at, 0u);
    statetest::Saved earlier;
    earlier.bytes = s.bytes;
    earlier.bytes.erase(earlier.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        earlier.bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
    ASSERT_TRUE(parseSnapshotSchema(statetest::golden("earlier/TMPU6_20.schm"), earlier.schema));
    ASSERT_EQ(earlier.schema.size() + 1, s.schema.size());
    Mpu6BoardRig b;
    b.address(0x04);
    EXPECT_EQ(b.read(SnapshotArchive::Check, earlier), "");
    ASSERT_EQ(b.read(SnapshotArchive::Load, earlier), "");
    EXPECT_TRUE(b.b().bus.units.empty());
    EXPECT_EQ(b.b().muxUnit[2], nullptr);
    // The new save contains the count again, as 0, so it equals the save the older form was cut
    // from.
    EXPECT_EQ(b.save().bytes, s.bytes);
}

} // namespace
