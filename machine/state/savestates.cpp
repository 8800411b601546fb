/*
 * Fills the table from setSnapshotOps with the save-state functions, so that the machine code
 * reaches the visitors through that table. Installing twice only stores the same entries again.
 */
#include "machine/state/savestates.h"

#include "machine/host/setsnapshots.h"
#include "machine/state/driverstate.h"
#include "machine/state/mpu5host_generated.h"
#include "machine/state/snapshotcodecheck.h"
#include "machine/state/sound_generated.h"

void installSaveStates()
{
    SetSnapshotOps& ops = setSnapshotOps();
    ops.boardName = [](const TSystem& driver) { return portableBoardName(driver); };
    // The first call runs the size comparison; later calls return its stored answer.
    ops.available = [] { return saveStatesAvailable(); };
    // Takes the overload without rows, so a caller passes only archive and driver.
    ops.visitDriver = [](SnapshotArchive& ar, TSystem& driver) { return visitDriver(ar, driver); };
    ops.visitSoundManager = [](SnapshotArchive& ar, Z20SoundManager& m) { snapshotVisit(ar, m); };
    ops.visitCabinetEffects = [](SnapshotArchive& ar, Z20CabinetEffects& e) { snapshotVisit(ar, e); };
    ops.visitSample = [](SnapshotArchive& ar, Sample& s) { snapshotVisit(ar, s); };
    ops.visitMpu5CcTalk = [](SnapshotArchive& ar, Z20Mpu5CcTalk& s) { snapshotVisit(ar, s); };
    ops.visitMpu5Barbus = [](SnapshotArchive& ar, Z20Mpu5Barbus& b) { snapshotVisit(ar, b); };
}
