#pragma once
// Preparing a machine object for the next driver: the hooks and driver pointers a platform
// branch fills are emptied before the branch runs, so nothing of the previous driver is reached
// through them once it is gone.
class MachineHost;

// Empties every hook a branch may fill. The step, reset and reel-position hooks that the
// attachment installs stay, so that a machine whose load fails late keeps its old driver running.
void clearBranchHooks(MachineHost& host);
// Forgets the host's pointers into the driver's display, lamp and LED state and clears the
// host's own copies of them.
void clearDriverOutputs(MachineHost& host);
