#pragma once
// A linked set run inside one process: a top box and its slave machines, each in a
// MachineContext of its own on a MachineWorker of its own, joined on one LinkBus with the top
// box as the hub. Slaves start one after another; the set can be saved and resumed as one. The
// shells own the set and call it from the interface thread; the set owns its stations.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "machine/host/linkbus.h"
#include "machine/host/machinecontext.h"
#include "machine/host/machineworker.h"

struct InProcessSetOptions {
    int64_t startDelayMs = 500; // before each slave starts; 0 or less: none
    int64_t clock = -1;         // fixed real-time clock of every machine (seconds); negative: none
    bool writeRamFiles = true;  // a running machine writes its RAM file (and snapshot) as it stops
    bool snapshots = false;     // resume snapshots: machines resume at load, the set saves as one
    bool bootFresh = false;     // the top box ignores its resume snapshot at this load
    std::string linkTraceName;  // folder of the link trace files; empty: none
    // Called with every new machine before its game loads (the shells attach its sound here).
    std::function<void(MachineContext&)> prepare;
    // Loads a station's game (the shells load through the station's view); empty: loadGame.
    std::function<bool(int index, MachineContext&, MachineWorker&, const std::string& gamePath)> load;
};

enum class StationState : int { New = 0, Loaded = 1, Running = 2, Stopped = 3, Failed = 4 };

struct SetStation {
    std::string gamePath;
    bool topBox = false;
    std::unique_ptr<MachineContext> machine;
    std::unique_ptr<MachineWorker> worker;
    int port = -1;
    std::atomic<int> state{static_cast<int>(StationState::New)};

    StationState stationState() const { return static_cast<StationState>(state.load()); }
};

struct StationStatus {
    std::string gamePath;
    bool topBox = false;
    StationState state = StationState::New;
    int netId = 0;
};

class InProcessSet {
public:
    // The set audio pump mixes 16 sources: the top box and 15 slaves.
    static constexpr size_t kMaxSlaves = 15;

    InProcessSet();
    ~InProcessSet();
    InProcessSet(const InProcessSet&) = delete;
    InProcessSet& operator=(const InProcessSet&) = delete;

    // Builds and loads every station; true when the top box loaded (also when slaves failed or
    // the resume check failed). error receives "cannot load <path>" when the top box fails.
    bool load(const std::string& topGamePath, const InProcessSetOptions& options,
              std::string* error = nullptr);
    bool loadStation(int index, SetStation& station, std::string* error);
    // Starts the set: the top box now, the slaves from the start thread (all at once after a
    // resume as one). Raises std::system_error when the start thread cannot be made.
    void run();
    StationState startStation(int index);
    void stopStation(int index);
    void stopAll();
    // Saves the set as one; false with the reason in error (nothing when snapshots are off or the
    // set is already held).
    bool save(std::string* error = nullptr);
    void releaseHold();
    StationStatus stationStatus(int index) const;

    size_t stationCount() const { return stations_.size(); }
    SetStation& station(int index) { return *stations_.at(static_cast<size_t>(index)); }
    LinkBus& linkBus() { return *bus_; }
    int resumeState() const { return resumeState_; }
    const std::string& resumedSetId() const { return resumedSetId_; }
    bool isHeld() const { return held_; }

private:
    void startThreadMain();
    void stopOne(SetStation& s);
    void releaseHolds(size_t upTo);

    InProcessSetOptions options_;
    std::unique_ptr<LinkBus> bus_; // made afresh at every load
    std::mutex transitionMutex_;   // a station's start and stop never overlap
    std::vector<std::unique_ptr<SetStation>> stations_;
    std::thread startThread_;
    std::mutex startMutex_;
    std::condition_variable startCv_;
    bool startStop_ = false;
    int resumeState_ = 0; // 0 boots, 1 resumed as one, 2 saved as one but not resumed
    std::string resumedSetId_;
    bool held_ = false;
};

// Lines of a game file whose first word is exactly "Instance"; 0 when it does not open.
unsigned countGameInstances(const std::string& gamePath);
// The same over a game file's text.
unsigned countInstanceLines(std::string_view text);
