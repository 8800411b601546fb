#pragma once
// What the machine object needs of the save-state code, which lives above it in the library
// order and installs these at start (installSaveStates): the driver's board name for snapshots
// (null: no portable state), whether the save-state code fits this build, and the visit of the
// driver's fields. Until they are installed every machine has no portable state. Also the
// snapshot operations a linked set calls on a machine.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MachineHost;
class SnapshotArchive;
class TSystem;
class Sample;
class Z20SoundManager;
class Z20CabinetEffects;
struct Z20Mpu5CcTalk;
class Z20Mpu5Barbus;

struct SetSnapshotOps {
    const char* (*boardName)(const TSystem& driver) = nullptr;
    bool (*available)() = nullptr;
    // Visits the driver under "board"; false (visiting nothing) for a driver without a row.
    bool (*visitDriver)(SnapshotArchive& ar, TSystem& driver) = nullptr;
    // The visits of the machine object's own sound parts; a part without one is left out of the
    // snapshot (in every pass alike).
    void (*visitSoundManager)(SnapshotArchive& ar, Z20SoundManager& manager) = nullptr;
    void (*visitCabinetEffects)(SnapshotArchive& ar, Z20CabinetEffects& effects) = nullptr;
    void (*visitSample)(SnapshotArchive& ar, Sample& engine) = nullptr;
    // The MPU5's bus objects the machine owns for the game: its ccTalk set and its Barbus.
    void (*visitMpu5CcTalk)(SnapshotArchive& ar, Z20Mpu5CcTalk& set) = nullptr;
    void (*visitMpu5Barbus)(SnapshotArchive& ar, Z20Mpu5Barbus& bus) = nullptr;
    // What a linked set calls on each of its machines (the free functions below); empty means
    // the machine's own flows, and a set's tests put stand-ins here.
    bool (*saveResumeState)(MachineHost& host, const std::string& setId, std::string& reason) = nullptr;
    bool (*resumeFromSnapshot)(MachineHost& host) = nullptr;
};

SetSnapshotOps& setSnapshotOps();

// The snapshot description's helpers: text as UTF-8 (Windows-1252 bytes converted); the build's
// operating system, processor, compiler and data model ("linux-x64-gcc12-lp64"); an identity
// list with each item cut to its size and CRC.
std::string asUtf8(const std::string& text);
std::string abiDescription();
std::string identityWithoutNames(const std::string& list);

bool saveResumeState(MachineHost& host, const std::string& setId, std::string& reason);
bool resumeFromSnapshot(MachineHost& host);
bool saveSnapshot(MachineHost& host);
// A new set id: the current UTC time and 16 hexadecimal digits.
std::string newSetName();
// Marks a machine as a member of a set, which resumes only from a snapshot saved under setId.
void setLinkedSlave(MachineHost& host, bool slave, const std::string& setId);
