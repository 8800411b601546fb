#pragma once
// The saved state of a board's own sound manager: the machine voices and their channel slots. The
// decoded samples come from the machine's sound files (their phrase map is checked in the
// constants pass); the effect voices and callbacks are the host's and are not saved.
#include "machine/snapshot/snapshotarchive.h"

class Z20SoundManager;

void snapshotVisit(SnapshotArchive& ar, Z20SoundManager& sm);
