#include "machine/state/driverstate.h"

#include "drivers/tblackbox20.h"
#include "drivers/telectro20.h"
#include "drivers/tmpu2.h"
#include "drivers/tmpu4.h"
#include "drivers/tsys83_20.h"
#include "drivers/tsys85.h"
#include "machine/base/tsystem.h"
#include "machine/state/blackbox_generated.h"
#include "machine/state/electro_generated.h"
#include "machine/state/mpu2_generated.h"
#include "machine/state/mpu4_generated.h"
#include "machine/state/sys83_generated.h"
#include "machine/state/sys85_generated.h"

#include <typeinfo>

namespace {
template <class D> void visitGenerated(SnapshotArchive& ar, TSystem& driver)
{
    snapshotVisit(ar, static_cast<D&>(driver));
}

// A row comes with a driver's generated visitor (tools/savestate/targets.txt).
const PortableDriverRow kRows[] = {
    {typeid(TBLACKBOX20), "TBLACKBOX20", &visitGenerated<TBLACKBOX20>},
    {typeid(TSYS85_20), "TSYS85_20", &visitGenerated<TSYS85_20>},
    {typeid(TSYS83_20), "TSYS83_20", &visitGenerated<TSYS83_20>},
    {typeid(TMPU2_20), "TMPU2_20", &visitGenerated<TMPU2_20>},
    {typeid(TMPU4_20), "TMPU4_20", &visitGenerated<TMPU4_20>},
    {typeid(TELECTRO20), "TELECTRO20", &visitGenerated<TELECTRO20>},
};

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
    return kRows;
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
