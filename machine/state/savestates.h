#pragma once
// Puts the save-state code into the machine object: the driver's board name, the start-up check
// of the save-state code and the driver's visit. The program calls it once at start, before
// any game loads; tests that save real machines call it as well.
void installSaveStates();
