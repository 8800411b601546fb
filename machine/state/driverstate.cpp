#include "machine/state/driverstate.h"

#include "machine/base/tsystem.h"

#include <cstdint>
#include <typeinfo>

namespace {
// Rows come with the drivers' visitors; none of the landed drivers has one yet.
const PortableDriverRow* const kNoRows = nullptr;

const PortableDriverRow* findRow(const TSystem& driver, std::span<const PortableDriverRow> rows)
{
    const std::type_index exact(typeid(driver));
    for (const auto& r : rows)
        if (r.type == exact)
            return &r;
    return nullptr;
}
} // namespace

std::span<const PortableDriverRow> portableDriverTable()
{
    return {kNoRows, 0};
}

const char* portableBoardName(const TSystem& driver, std::span<const PortableDriverRow> rows)
{
    const PortableDriverRow* r = findRow(driver, rows);
    return r ? r->name : nullptr;
}

const char* portableBoardName(const TSystem& driver)
{
    return portableBoardName(driver, portableDriverTable());
}

bool visitDriver(SnapshotArchive& ar, TSystem& driver, std::span<const PortableDriverRow> rows)
{
    const PortableDriverRow* r = findRow(driver, rows);
    if (!r)
        return false;
    ar.pushName("board");
    r->visit(ar, driver);
    ar.popName();
    return true;
}

bool visitDriver(SnapshotArchive& ar, TSystem& driver)
{
    return visitDriver(ar, driver, portableDriverTable());
}

void snapshotVisit(SnapshotArchive& ar, TSystem& s)
{
    ar.pushName("^TSystem");
    if (ar.mode == SnapshotArchive::Constants) {
        ar.wired("ROMList", "machine", reinterpret_cast<std::uintptr_t>(s.ROMList) != 0);
        ar.wired("statusHooks", "machine", reinterpret_cast<std::uintptr_t>(s.statusHooks) != 0);
    }
    ar.field("Terminated", s.Terminated);
    ar.field("Suspended", s.Suspended);
    ar.field("board_type", s.board_type);
    ar.field("state", s.state);
    ar.field("in_int", s.in_int);
    ar.field("bp", s.bp);
    ar.field("read_bp", s.read_bp);
    ar.field("read_mask", s.read_mask);
    ar.field("read_addr", s.read_addr);
    ar.field("read_value", s.read_value);
    ar.field("read_count", s.read_count);
    ar.field("readbp", s.readbp);
    ar.field("read_value_bp", s.read_value_bp);
    ar.field("read_value_mask", s.read_value_mask);
    ar.field("write_bp", s.write_bp);
    ar.field("write_mask", s.write_mask);
    ar.field("write_addr", s.write_addr);
    ar.field("write_value", s.write_value);
    ar.field("write_count", s.write_count);
    ar.field("writebp", s.writebp);
    ar.field("write_value_bp", s.write_value_bp);
    ar.field("write_value_mask", s.write_value_mask);
    // The trace ring's write position indexes the ring: refused out of range.
    std::uint32_t sts = s.sts;
    const std::uint32_t stored = ar.controlValue("sts", sts);
    if (ar.reading() && !ar.failed) {
        if (stored >= static_cast<std::uint32_t>(TSystem::kTraceEntries))
            ar.fail("value out of range for this system");
        else if (ar.mode == SnapshotArchive::Load)
            s.sts = stored;
    }
    ar.field("errors", s.errors);
    ar.field("Stopped", s.Stopped);
    ar.field("Total_cycles", s.Total_cycles);
    ar.field("Last_cycles", s.Last_cycles);
    ar.field("lamp_updates", s.lamp_updates);
    ar.field("led_updates", s.led_updates);
    ar.field("alpha_updates", s.alpha_updates);
    ar.field("reel_updates", s.reel_updates);
    ar.field("sound_updates", s.sound_updates);
    ar.field("Delay", s.Delay);
    ar.field("Delay2", s.Delay2);
    ar.popName();
}
