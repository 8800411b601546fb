#pragma once
// The machine object's game-file operations, served by the loader (see machine/host/gameloader.h).
class MachineHost;

// Writes the meter lines of the game file ("TotalIn", "TotalOut", "Played", "SEC1"-"SEC31") in
// one batch; nothing without a game file.
void writeGameMeters(MachineHost& host);
// Re-reads the game file's "DIP" lines and applies them to the machine's DIP banks; false when
// the game file cannot be read (the banks stay as they were).
bool applyDips(MachineHost& host);
// The DIP switch banks 1-3 of the machine: whether its System's board reads bank n, the value,
// a new value (low byte; other banks ignored), and the game file's "DIP" lines rewritten from
// them (only those lines, only when they changed).
bool readsDipBank(MachineHost& host, int bank);
int dipSwitchBank(MachineHost& host, int bank);
void setDipBank(MachineHost& host, int bank, int value);
void saveDipSwitches(MachineHost& host);
// The volume type 0-2 of the loaded game; a change is kept in the game file's "Volume" line,
// which the next load decodes the sound ROMs with.
int volumeType(MachineHost& host);
void setVolumeType(MachineHost& host, int value);
// 0 reel type, 1 hopper type, 2 LED type, 4 extender type, 5 sound type of the last load.
int gameAttribute(MachineHost& host, int index);
// Installs the operations above and the settings operations into the machine's loader entry
// points; installGameLoader calls it.
void installHostForwarders();
