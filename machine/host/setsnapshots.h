#pragma once
// The snapshot operations a linked set needs of a machine: the resume snapshot written once at
// a save of the whole set, the resume at load, the machine's own snapshot and the id a set is
// saved under. The save-state code lives above the machine object in the library order and
// installs the bodies here; until it does, a machine has no portable state.
#include <cstdint>
#include <string>
#include <vector>

class MachineHost;
struct SnapshotImage;

struct SetSnapshotOps {
    // Writes the machine's resume snapshot and RAM file once under the set id; false with the
    // reason ("no game", "run without saving", "already saved", a snapshot error) when it cannot.
    bool (*saveResumeState)(MachineHost& host, const std::string& setId, std::string& reason) = nullptr;
    // Restores the machine from its resume snapshot at load; true when it resumed.
    bool (*resumeFromSnapshot)(MachineHost& host) = nullptr;
    bool (*saveSnapshot)(MachineHost& host) = nullptr;
    // The machine's portable state as bare bytes; false with the reason.
    bool (*stateBytes)(MachineHost& host, std::vector<std::uint8_t>& out, std::string& reason) = nullptr;
    // Fills a snapshot of the running machine (kind 0 manual, 1 resume); 0, or 1 nothing to
    // save, 2 not now, 4 the archive failed, with the reason.
    int (*buildSnapshot)(MachineHost& host, int kind, SnapshotImage& image, std::string& reason) = nullptr;
    // Puts the machine into the state a checked snapshot holds; 0, or non-zero with the reason
    // and the machine as it was.
    int (*loadSnapshot)(MachineHost& host, const SnapshotImage& image, int kind,
                        std::string& reason) = nullptr;
};

SetSnapshotOps& setSnapshotOps();

bool saveResumeState(MachineHost& host, const std::string& setId, std::string& reason);
bool resumeFromSnapshot(MachineHost& host);
bool saveSnapshot(MachineHost& host);
// A new set id: the current UTC time and 16 hexadecimal digits.
std::string newLinkSetId();
// Marks a machine as a slave of a set, which resumes only from a snapshot saved under setId.
void setLinkedSlave(MachineHost& host, bool slave, const std::string& setId);
