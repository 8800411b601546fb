#pragma once
// The machine object's game-file operations, served by the loader (see machine/host/gameloader.h).
class MachineHost;

// Writes the meter lines of the game file ("TotalIn", "TotalOut", "Played", "SEC1"-"SEC31") in
// one batch; nothing without a game file.
void writeGameMeters(MachineHost& host);
// Re-reads the game file's "DIP" lines and applies them to the machine's DIP banks; false when
// the game file cannot be read (the banks stay as they were).
bool applyDips(MachineHost& host);
// Installs the operations above and the settings operations into the machine's loader entry
// points; installGameLoader calls it.
void installHostForwarders();
