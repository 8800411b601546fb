#pragma once
// The snapshot operations a linked set needs of a machine: the resume snapshot written once at
// a save of the whole set, the resume at load, the machine's own snapshot and the id a set is
// saved under. The save-state code lives above the machine object in the library order and
// installs the bodies here; until it does, a machine has no portable state.
#include <string>

class MachineHost;

struct SetSnapshotOps {
    // Writes the machine's resume snapshot and RAM file once under the set id; false with the
    // reason ("no game", "run without saving", "already saved", a snapshot error) when it cannot.
    bool (*saveResumeState)(MachineHost& host, const std::string& setId, std::string& reason) = nullptr;
    // Restores the machine from its resume snapshot at load; true when it resumed.
    bool (*resumeFromSnapshot)(MachineHost& host) = nullptr;
    bool (*saveSnapshot)(MachineHost& host) = nullptr;
};

SetSnapshotOps& setSnapshotOps();

bool saveResumeState(MachineHost& host, const std::string& setId, std::string& reason);
bool resumeFromSnapshot(MachineHost& host);
bool saveSnapshot(MachineHost& host);
// A new set id: the current UTC time and 16 hexadecimal digits.
std::string newLinkSetId();
// Marks a machine as a slave of a set, which resumes only from a snapshot saved under setId.
void setLinkedSlave(MachineHost& host, bool slave, const std::string& setId);
