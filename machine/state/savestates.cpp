#include "machine/state/savestates.h"

#include "machine/host/setsnapshots.h"
#include "machine/state/driverstate.h"
#include "machine/state/snapshotcodecheck.h"

void installSaveStates()
{
    SetSnapshotOps& ops = setSnapshotOps();
    ops.boardName = [](const TSystem& driver) { return portableBoardName(driver); };
    ops.available = [] { return saveStatesAvailable(); };
    ops.visitDriver = [](SnapshotArchive& ar, TSystem& driver) { return visitDriver(ar, driver); };
}
