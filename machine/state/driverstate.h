#pragma once
// The driver dispatch of save states: which driver classes have portable state, under which
// board name, and their visitors. One explicit table keyed by the driver's exact type, so that a
// class derived from a listed driver (with members the visitor does not know) gets no name and
// is never saved; no self-registering statics, which static libraries would drop.
#include "base/snapshot/snapshotarchive.h"

#include <span>
#include <typeindex>

class TSystem;

struct PortableDriverRow {
    std::type_index type;
    const char* name;
    void (*visit)(SnapshotArchive& ar, TSystem& driver);
    // Rebuilds what the driver derives from its saved state (caches, clamps), after a load that
    // succeeded; null when nothing is derived.
    void (*afterLoad)(TSystem& driver) = nullptr;
    // Brings the driver's state up to date before any visit (work a board defers between its
    // steps); null when a driver defers none.
    void (*beforeVisit)(TSystem& driver) = nullptr;
};

// The rows of every driver class whose visitor covers all of its state.
std::span<const PortableDriverRow> portableDriverTable();

// The board name stored in a snapshot for the driver's exact type; null when it has none.
const char* portableBoardName(const TSystem& driver, std::span<const PortableDriverRow> rows);
const char* portableBoardName(const TSystem& driver);

// Visits the driver under "board" when its exact type has a row and answers true; else visits
// nothing, latches nothing and answers false. The row's beforeVisit runs first; a load that
// succeeded runs the row's afterLoad.
bool visitDriver(SnapshotArchive& ar, TSystem& driver, std::span<const PortableDriverRow> rows);
bool visitDriver(SnapshotArchive& ar, TSystem& driver);

// The members every driver shares, visited by a driver's visitor inside "^TSystem"; generated
// by tools/savestate (machine/state/tsystem_generated.cpp). The trace ring and the file names
// are not state of the machine; the ROM list and the status hooks belong to the machine object
// (wired).
void snapshotVisit(SnapshotArchive& ar, TSystem& system);
