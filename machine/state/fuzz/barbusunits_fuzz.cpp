// Feeds edited Barbus unit lists to the MPU5 host's and the MPU6 board's visitors: a valid list
// of a few units is saved once, then each input flips bytes of it (or cuts it) and runs a check
// pass over a fresh host or board, and a load pass when the check went through. A refusal must
// say why, and a load that went through must leave every listed unit in its slot.
#include "base/machineglobals.h"
#include "base/snapshot/snapshotarchive.h"
#include "devices/barbus.h"
#include "devices/barbus5.h"
#include "devices/lamps.h"
#include "devices/led.h"
#include "drivers/mpu6units.h"
#include "drivers/tmpu6_20.h"
#include "machine/state/mpu5host_generated.h"
#include "machine/state/statesteps.h"
#include "machine/state/tests/barbusrig.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using FuzzMpu5 = statetest::Mpu5BusRig;

struct FuzzMpu6 {
    MachineGlobalsStore store{false};
    MachineGlobals table;
    std::vector<std::string> roms;
    std::unique_ptr<TMPU6_20> d;
    FuzzMpu6()
    {
        MachineGlobals::bindContext(table, store);
        d = std::make_unique<TMPU6_20>("game.", ".", &roms, table);
        configureMpu6_20(*d, Mpu6Options{});
        d->board.bus.probeType = -1;
    }
    void address(uint8_t addr)
    {
        uint8_t frame[5] = {0x7F, addr, 0x00, 0x00, 0x00};
        d->board.barbusFrame(frame, 5);
    }
    void visit(SnapshotArchive& ar)
    {
        ar.visitMpu6Barbus(d->board, d->board.bus.matrix, d->board.bus.matrixSize);
    }
};

struct Saved {
    std::vector<uint8_t> bytes;
    std::vector<SchemaEntry> schema;
};

template <class F> Saved fuzzSave(F visit)
{
    Saved s;
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.attachOutput(s.bytes);
    visit(ar);
    s.schema = ar.schema;
    return s;
}

// Check, then load when the check passed; false when a pass failed without saying why.
template <class F> bool fuzzRead(const std::vector<uint8_t>& bytes, const Saved& valid, F visit, bool& loaded)
{
    loaded = false;
    for (std::uint32_t mode : {SnapshotArchive::Check, SnapshotArchive::Load}) {
        SnapshotArchive ar(mode);
        ar.attachInput(bytes.data(), bytes.size(), &valid.schema);
        visit(ar);
        ar.finish();
        if (ar.failed)
            return !ar.error.empty();
        loaded = mode == SnapshotArchive::Load;
    }
    return true;
}

std::vector<uint8_t> fuzzEdit(std::vector<uint8_t> bytes, const std::uint8_t* data, std::size_t size)
{
    std::size_t i = 1;
    if (i < size && (data[0] & 2) && data[i] < bytes.size())
        bytes.resize(bytes.size() - data[i]);
    ++i;
    for (; i + 3 <= size; i += 3) {
        const std::size_t at = static_cast<std::size_t>(data[i] | (data[i + 1] << 8));
        if (!bytes.empty())
            bytes[at % bytes.size()] ^= data[i + 2];
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    bool loaded = false;
    if (data[0] & 1) {
        static FuzzMpu6* source = [] {
            auto* m = new FuzzMpu6;
            for (uint8_t addr : {0x04, 0x2A, 0x84 ^ 0x02, 0xA6, 0x98})
                m->address(addr);
            return m;
        }();
        static const Saved valid = fuzzSave([](SnapshotArchive& ar) { source->visit(ar); });
        static FuzzMpu6* target = new FuzzMpu6;
        const std::vector<uint8_t> bytes = fuzzEdit(valid.bytes, data, size);
        if (!fuzzRead(
                bytes, valid, [](SnapshotArchive& ar) { target->visit(ar); }, loaded))
            __builtin_trap();
        if (loaded)
            for (const auto& u : target->d->board.bus.units)
                if (mpu6UnitCode(target->d->board, u.get()) < 0)
                    __builtin_trap();
        return 0;
    }
    static FuzzMpu5* source = [] {
        auto* m = new FuzzMpu5;
        for (uint8_t addr : {0x14, 0x00, 0x1E, 0x0C})
            m->address(addr);
        return m;
    }();
    static const Saved valid = fuzzSave([](SnapshotArchive& ar) { ar.visit(source->host); });
    auto target = std::make_unique<FuzzMpu5>();
    const std::vector<uint8_t> bytes = fuzzEdit(valid.bytes, data, size);
    if (!fuzzRead(
            bytes, valid, [&](SnapshotArchive& ar) { ar.visit(target->host); }, loaded))
        __builtin_trap();
    if (loaded) {
        for (const auto& u : target->host.bus.units) {
            const Z20BarbusDevice* unit = u.get();
            bool slotted = false;
            for (int i = 0; i < Z20Mpu5Barbus::kSlots; ++i)
                slotted |= target->host.mux[static_cast<std::size_t>(i)] == unit ||
                           target->host.reel[static_cast<std::size_t>(i)] == unit;
            if (!slotted)
                __builtin_trap();
        }
    }
    return 0;
}
