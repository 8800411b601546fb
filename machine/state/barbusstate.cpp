// The Barbus unit lists of the MPU5 host and the MPU6 board. A unit exists only once the
// program has addressed it, so a snapshot first says which units the bus holds, in its order,
// as unit codes (type x 8 + id); a load rebuilds that set and order before the units' own fields
// are read. Units that survive a load stay the same objects: the board's pointers to them hold.
#include "base/snapshot/snapshotarchive.h"
#include "devices/barbus.h"
#include "devices/barbus5.h"
#include "devices/barbus6.h"
#include "drivers/mpu6units.h"
#include "drivers/tmpu6_20.h"
#include "machine/state/mpu5host_generated.h"
#include "machine/state/mpu6_generated.h"
#include "machine/state/statesteps.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint32_t kMpu5MaxUnits = 16;

bool barbusListHolds(const std::vector<std::int32_t>& codes, std::int32_t code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The unit codes under COUNT (at most MAXIMUM) and ELEMENT[i].code: written from the list when
// saving, read into it when checking or loading. A snapshot from before the units were saved has
// no COUNT and holds none: it was refused while any existed.
void barbusUnitCodes(SnapshotArchive& ar, std::string_view count, std::string_view element,
                     std::uint32_t maximum, std::vector<std::int32_t>& codes)
{
    if (ar.reading() && ar.tracking() && !ar.storedFieldIs(count))
        return;
    const std::uint32_t n = ar.count(count, static_cast<std::uint32_t>(codes.size()), maximum);
    codes.resize(n);
    ar.pushName(element);
    for (std::uint32_t i = 0; i < n && !ar.failed; ++i) {
        ar.pushIndex(i);
        codes[i] = ar.controlValue("code", codes[i]);
        ar.popName();
    }
    ar.popName();
}

// The slot of a MPU5 code: the Mux5 slots are codes 0-7, the Reel5 slots 8-15.
Z20BarbusDevice* mpu5Slot(Z20Mpu5Barbus& host, std::int32_t code)
{
    const auto i = static_cast<std::size_t>(code & 7);
    return code < Z20Mpu5Barbus::kSlots ? static_cast<Z20BarbusDevice*>(host.mux[i])
                                        : static_cast<Z20BarbusDevice*>(host.reel[i]);
}

// Takes the units of the list out of the bus in the list's order, makes those the bus lacks and
// destroys the rest.
void rebuildMpu5Bus(Z20Mpu5Barbus& host, const std::vector<std::int32_t>& codes)
{
    std::vector<std::unique_ptr<Z20BarbusDevice>> old = std::move(host.bus.units);
    host.bus.units.clear();
    for (int i = 0; i < Z20Mpu5Barbus::kSlots; ++i) {
        if (!barbusListHolds(codes, i))
            host.mux[static_cast<std::size_t>(i)] = nullptr;
        if (!barbusListHolds(codes, Z20Mpu5Barbus::kSlots + i))
            host.reel[static_cast<std::size_t>(i)] = nullptr;
    }
    for (const std::int32_t code : codes) {
        Z20BarbusDevice* unit = mpu5Slot(host, code);
        std::unique_ptr<Z20BarbusDevice> owned;
        for (auto& u : old)
            if (u && u.get() == unit)
                owned = std::move(u);
        if (!owned) {
            // The saved lamp base replaces the 0 when the unit's fields are read.
            owned = host.makeUnit(code, 0);
            const auto i = static_cast<std::size_t>(code & 7);
            if (code < Z20Mpu5Barbus::kSlots)
                host.mux[i] = static_cast<Z20Mux5*>(owned.get());
            else
                host.reel[i] = static_cast<Z20Reel5*>(owned.get());
        }
        host.bus.units.push_back(std::move(owned));
    }
}

constexpr std::uint32_t kMpu6MaxNodes = 64;

// The slot a valid MPU6 code names: a Mux5 and a Mux6 of one id share theirs, as do a Reel5 and a
// Reel6, and the one AWDS unit has one whatever its id.
int mpu6SlotKey(std::int32_t code)
{
    const int type = code >> 3;
    if (type >= 10)
        return 80;
    return (code & 7) + 8 * (type == 8 ? 0 : type == 9 ? 1 : type);
}

bool mpu6CodeValid(std::int32_t code)
{
    const int type = code >> 3;
    return code >= 0 && (code < 32 || type == 6 || type == 8 || type == 9 || type == 10);
}

// Takes the listed units out of the board in the list's order, makes the ones it lacks (a slot
// holding the other kind of its pair is emptied first) and destroys the rest, probe nodes
// included.
void rebuildMpu6Bus(MPU6_20& board, const std::vector<std::int32_t>& codes, const std::uint8_t* matrix,
                    std::int32_t matrixSize)
{
    Z20Mpu6Barbus& bus = board.bus;
    std::vector<std::unique_ptr<Z20BarbusDevice>> old = std::move(bus.units);
    bus.units.clear();
    // A unit stays when the list names it by its own code: a slot holding the other kind of its
    // pair does not.
    std::vector<Z20BarbusDevice*> kept(codes.size(), nullptr);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        Z20BarbusDevice* u = mpu6SlotUnit(board, codes[i]);
        if (u && mpu6UnitCode(board, u) == codes[i])
            kept[i] = u;
    }
    // Every slot and every number is emptied; the kept units go back by their codes, and the
    // numbers a unit of the other kind or the AWDS unit answers under are filled in again as
    // frames arrive.
    board.muxUnit.fill(nullptr);
    board.reelUnit.fill(nullptr);
    board.awdsUnit = nullptr;
    bus.byNumber.fill(nullptr);
    bool awdsMade = false;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::int32_t code = codes[i];
        std::unique_ptr<Z20BarbusDevice> owned;
        for (auto& u : old)
            if (u && kept[i] && u.get() == kept[i])
                owned = std::move(u);
        if (!owned) {
            owned = makeMpu6Unit(board, code, matrix, matrixSize);
            awdsMade |= code >= 80;
        }
        setMpu6SlotUnit(board, code, owned.get());
        bus.byNumber[static_cast<std::size_t>(code >= 80 ? 80 + (code & 7) : code)] = owned.get();
        bus.units.push_back(std::move(owned));
    }
    board.busUnits = static_cast<std::uint32_t>(bus.units.size());
    if (awdsMade && board.awdsMade)
        board.awdsMade(board.awdsData());
}

} // namespace

template <> void SnapshotArchive::visitMpu5Barbus<Z20Mpu5Barbus>(Z20Mpu5Barbus& host)
{
    if (failed)
        return;
    std::vector<std::int32_t> codes;
    if (!reading()) {
        for (const auto& u : host.bus.units) {
            std::int32_t code = -1;
            for (int i = 0; i < Z20Mpu5Barbus::kSlots; ++i) {
                if (host.mux[static_cast<std::size_t>(i)] == u.get())
                    code = i;
                else if (host.reel[static_cast<std::size_t>(i)] == u.get())
                    code = Z20Mpu5Barbus::kSlots + i;
            }
            if (code < 0) {
                fail("a Barbus device is neither one of the Mux5 nor one of the Reel5 units");
                return;
            }
            codes.push_back(code);
        }
        for (std::int32_t code = 0; code < 2 * Z20Mpu5Barbus::kSlots; ++code) {
            if (mpu5Slot(host, code) && !barbusListHolds(codes, code)) {
                fail("a Barbus unit is not on the bus");
                return;
            }
        }
    }
    barbusUnitCodes(*this, "units", "unit", kMpu5MaxUnits, codes);
    if (failed)
        return;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const bool repeated = std::find(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(i),
                                        codes[i]) != codes.begin() + static_cast<std::ptrdiff_t>(i);
        if (static_cast<std::uint32_t>(codes[i]) > 15u || repeated) {
            fail("Barbus unit list damaged");
            return;
        }
    }
    if (mode == Load)
        rebuildMpu5Bus(host, codes);
    for (const std::int32_t code : codes) {
        if (failed)
            break;
        const bool reel = code >= Z20Mpu5Barbus::kSlots;
        pushName(reel ? "reel5" : "mux");
        pushIndex(static_cast<std::uint64_t>(reel ? code & 7 : code));
        Z20BarbusDevice* unit = mpu5Slot(host, code);
        // A check pass meets units this machine has not made yet: their data is read through a
        // unit that lives for this visit only.
        std::unique_ptr<Z20BarbusDevice> temporary;
        if (!unit) {
            temporary = host.makeUnit(code, 0);
            unit = temporary.get();
        }
        if (reel)
            visit(*static_cast<Z20Reel5*>(unit));
        else
            visit(*static_cast<Z20Mux5*>(unit));
        popName();
        popName();
    }
}

namespace savestate_steps {

void mpu5BarbusUnits(SnapshotArchive& ar, std::string_view name, Z20Mpu5Barbus& host)
{
    (void)name;
    ar.visitMpu5Barbus(host);
}

} // namespace savestate_steps

template <>
void SnapshotArchive::visitMpu6Barbus<MPU6_20>(MPU6_20& board, const std::uint8_t* matrix,
                                               std::int32_t matrixSize)
{
    if (failed)
        return;
    std::vector<std::int32_t> codes;
    if (!reading()) {
        for (const auto& u : board.bus.units) {
            const int code = mpu6UnitCode(board, u.get());
            if (code == kMpu6ProbeCode) {
                failBusy("an MPU6_NODEPROBE diagnostic node is on the bus");
                return;
            }
            if (code < 0) {
                fail("an MPU6 Barbus device is none of the board's nodes");
                return;
            }
            codes.push_back(code);
        }
        if (mpu6OccupiedSlots(board) != static_cast<int>(codes.size())) {
            fail("an MPU6 node is not on the bus");
            return;
        }
    }
    barbusUnitCodes(*this, "nodes", "node", kMpu6MaxNodes, codes);
    if (failed)
        return;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        bool clash = !mpu6CodeValid(codes[i]);
        for (std::size_t j = 0; j < i && !clash; ++j)
            clash = mpu6SlotKey(codes[j]) == mpu6SlotKey(codes[i]);
        if (clash) {
            fail("MPU6 node list damaged");
            return;
        }
    }
    if (mode == Load)
        rebuildMpu6Bus(board, codes, matrix, matrixSize);
    for (const std::int32_t code : codes) {
        if (failed)
            break;
        Z20BarbusDevice* unit = mpu6SlotUnit(board, code);
        std::unique_ptr<Z20BarbusDevice> temporary;
        if (!unit || mpu6UnitCode(board, unit) != code) {
            if (mode == Load) {
                fail("MPU6 node not made");
                break;
            }
            temporary = makeMpu6Unit(board, code, matrix, matrixSize);
            unit = temporary.get();
        }
        pushName("unit");
        pushIndex(static_cast<std::uint64_t>(code));
        switch (code >> 3) {
        case 0: visit(*static_cast<Z20Mux5*>(unit)); break;
        case 1: visit(*static_cast<Z20Reel5*>(unit)); break;
        case 2: visit(*static_cast<Z20LedUnit*>(unit)); break;
        case 3: visit(*static_cast<Z20RgbUnit*>(unit)); break;
        case 6: visit(*static_cast<Z20Eye6*>(unit)); break;
        case 8: visit(*static_cast<Z20Mux6*>(unit)); break;
        case 9: visit(*static_cast<Z20Reel6*>(unit)); break;
        default: visit(*static_cast<Z20Awds*>(unit)); break;
        }
        popName();
        popName();
    }
}

namespace savestate_steps {

void mpu6BarbusUnits(SnapshotArchive& ar, std::string_view name, MPU6_20& board)
{
    (void)name;
    ar.visitMpu6Barbus(board, board.bus.matrix, board.bus.matrixSize);
}

} // namespace savestate_steps
