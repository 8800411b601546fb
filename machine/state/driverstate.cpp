#include "machine/state/driverstate.h"

#include "machine/base/tsystem.h"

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
