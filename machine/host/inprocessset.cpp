/*
 * Loads a top box and its slave machines as stations, runs each on its own worker and joins them
 * over one link bus. load builds the stations and attaches their ports, run starts them, and
 * stopAll ends them; load and the destructor call stopAll first. startStation acts only on a
 * station in state Loaded, so a stopped one needs a new load. Machines are reached under their
 * worker's lock, while transitionMutex_ guards starting and stopping. save brings the machines to
 * a quiet moment one by one and leaves them held until releaseHold.
 */
#include "machine/host/inprocessset.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "base/files.h"
#include "machine/host/setsnapshots.h"

namespace {

constexpr int64_t kPeriodUs = 1000;
// Each try in save runs one millisecond of machine time, so 2000 tries make the 2 s named in its
// message.
constexpr int kQuietTries = 2000;
// Larger files are no game files; their instances are not counted.
constexpr uint64_t kLongestGameFile = 64u << 20;
// Start delays are capped here, so that the deadline never overflows the clock.
constexpr int64_t kLongestDelayMs = int64_t{365} * 24 * 3600 * 1000;

std::string fileNameOf(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Runs f on the station's machine under the machine's lock.
template <class F> auto withMachine(SetStation& s, F&& f)
{
    TicketLock held(s.worker->lock());
    // The plain auto return type drops references, so the caller gets a copy made while the lock
    // is still held.
    return f(*s.machine);
}

std::unique_ptr<LinkBus> newBus()
{
    return std::make_unique<LinkBus>(std::make_unique<StarTopology>());
}

} // namespace

InProcessSet::InProcessSet() : bus_(newBus()) {}

InProcessSet::~InProcessSet()
{
    // Joins the start thread, which walks stations_; destroying a std::thread that is still
    // joinable would end the program.
    stopAll();
    // Each station's worker goes before its machine.
    for (auto& s : stations_) {
        s->worker.reset();
        s->machine.reset();
    }
    stations_.clear();
    // The bus goes after the workers, because their before-slice hooks hold a raw pointer to it.
    bus_.reset();
}

bool InProcessSet::load(const std::string& topGamePath, const InProcessSetOptions& options,
                        std::string* error)
{
    stopAll();
    for (auto& s : stations_)
        s->worker.reset();
    stations_.clear();
    // The ports of the previous stations pointed at their machines, which are gone now.
    bus_ = newBus();

    // loadStation reads options_ and resumedSetId_, so both are set before the first station
    // loads.
    options_ = options;
    resumeState_ = 0;
    resumedSetId_.clear();
    held_ = false;

    auto top = std::make_unique<SetStation>();
    top->gamePath = topGamePath;
    top->topBox = true;
    if (!loadStation(0, *top, error)) {
        // The failed top box is kept as station 0, so that stationStatus can still report its path
        // and the Failed state.
        stations_.push_back(std::move(top));
        return false;
    }

    std::vector<ScreenPlacement> rows =
        withMachine(*top, [](MachineContext& m) { return m.screenPlacements(); });
    // Read before the slaves load, because loadStation hands this name to each of them and the
    // check below compares against it. Left empty, it skips that check and resumeState_ stays 0.
    if (options_.snapshots)
        resumedSetId_ = withMachine(*top, [](MachineContext& m) { return m.linkedSetName(); });
    stations_.push_back(std::move(top));

    // With 18 rows, rows 15 to 17 are reported and dropped; the other 15 and the top box make 16
    // stations.
    if (rows.size() > kMaxSlaves) {
        for (size_t i = kMaxSlaves; i < rows.size(); ++i)
            std::fprintf(stderr,
                         "[session] a set runs at most %zu machines besides the top box: %s is left out\n",
                         kMaxSlaves, rows[i].gamePath.c_str());
        rows.resize(kMaxSlaves);
    }
    for (const ScreenPlacement& row : rows) {
        auto s = std::make_unique<SetStation>();
        s->gamePath = row.gamePath;
        // Added before loading, so that the index passed on is the station's place in the vector:
        // the first slave is 1. A slave that fails keeps its place and the loop goes on.
        stations_.push_back(std::move(s));
        loadStation(static_cast<int>(stations_.size() - 1), *stations_.back(), nullptr);
    }

    // One slave that did not load or carries another set name is enough for state 2, in which run
    // returns without starting anything.
    if (!resumedSetId_.empty()) {
        resumeState_ = 1;
        for (size_t i = 1; i < stations_.size(); ++i) {
            SetStation& s = *stations_[i];
            const bool loaded = s.stationState() == StationState::Loaded;
            const bool passes = loaded && withMachine(s, [](MachineContext& m) {
                                              return m.linkedSetName();
                                          }) == resumedSetId_;
            if (!passes) {
                resumeState_ = 2;
                std::fprintf(stderr, "[session] linked set %s not resumed: %s %s - the set boots\n",
                             resumedSetId_.c_str(), s.gamePath.c_str(),
                             loaded ? "did not resume from it" : "did not load");
                break;
            }
        }
    }

    if (!options_.linkTraceName.empty())
        bus_->setTraceName(options_.linkTraceName);
    for (size_t i = 0; i < stations_.size(); ++i) {
        SetStation& s = *stations_[i];
        // A station that did not load keeps port -1, which the other methods test before they
        // touch the bus.
        if (s.stationState() != StationState::Loaded)
            continue;
        s.port = bus_->attach(s.machine.get(), s.topBox);
        char name[32];
        std::snprintf(name, sizeof name, "m%zu", i);
        bus_->setPortName(s.port, name);
        LinkBus* bus = bus_.get();
        const int port = s.port;
        // The hook captures the bus pointer and the port by value, so the bus must outlive the
        // worker; load therefore drops the old workers before it replaces bus_.
        s.worker->setBeforeSliceHook([bus, port](MachineContext*) { bus->deliver(port); });
    }
    return true;
}

bool InProcessSet::loadStation(int index, SetStation& station, std::string* error)
{
    station.worker.reset(); // stops it before its machine goes
    // The worker is given a raw pointer to the machine, so the machine has to exist first.
    station.machine = std::make_unique<MachineContext>();
    station.worker = std::make_unique<MachineWorker>(station.machine.get(), kPeriodUs);
    MachineContext& m = *station.machine;
    bool ok = false;
    {
        // The lock covers the whole set-up. prepare, the clock, the snapshot switches and the
        // slave marking all come before the game loads, so that loading already runs with them.
        TicketLock held(station.worker->lock());
        if (options_.prepare)
            options_.prepare(m);
        if (options_.clock >= 0)
            m.setClockOverride(options_.clock);
        if (options_.snapshots) {
            m.enableSnapshots(true);
            if (station.topBox) {
                m.enableResume(true);
                if (options_.bootFresh)
                    m.skipSetResumeOnce();
            }
        }
        setLinkedSlave(m.host(), !station.topBox, station.topBox ? std::string() : resumedSetId_);
        // A load function from the options replaces both loadGame and resumeFromSnapshot, and is
        // called with the worker's lock held.
        if (options_.load) {
            ok = options_.load(index, m, *station.worker, station.gamePath);
        } else {
            ok = m.loadGame(station.gamePath);
            if (ok && options_.snapshots)
                resumeFromSnapshot(m.host());
        }
    }
    if (ok) {
        station.state.exchange(static_cast<int>(StationState::Loaded));
        return true;
    }
    if (error)
        *error = "cannot load " + station.gamePath;
    station.state.exchange(static_cast<int>(StationState::Failed));
    std::fprintf(stderr, "[session] %s did not load: the set runs without it\n", station.gamePath.c_str());
    return false;
}

void InProcessSet::run()
{
    if (stations_.empty() || resumeState_ == 2)
        return;
    {
        std::lock_guard<std::mutex> g(startMutex_);
        // stopAll, called by load, left this true; unless it is cleared, the start thread would
        // return before its first slave.
        startStop_ = false;
    }
    // All stations start before the first hold is released, and the holds go from the last slave
    // down to the top box, so the hub is the last to be let go.
    if (resumeState_ == 1) {
        for (size_t i = 0; i < stations_.size(); ++i)
            startStation(static_cast<int>(i));
        for (size_t i = stations_.size(); i-- > 0;) {
            SetStation& s = *stations_[i];
            if (s.machine)
                withMachine(s, [](MachineContext& m) { m.releaseSetHold(); });
        }
        std::fprintf(stderr, "[session] linked set %s resumed: the top box and its %d machines run\n",
                     resumedSetId_.c_str(), static_cast<int>(stations_.size()) - 1);
        return;
    }
    if (startThread_.joinable())
        return; // already running; a new load stops it first
    startStation(0);
    startThread_ = std::thread([this] { startThreadMain(); });
}

void InProcessSet::startThreadMain()
{
    for (size_t index = 1; index < stations_.size(); ++index) {
        {
            std::unique_lock<std::mutex> g(startMutex_);
            if (options_.startDelayMs > 0) {
                // The delay runs anew for each slave: with 500 ms, the third starts about 1.5 s
                // after the thread does. The predicate lets stopAll cut the wait short and ignores
                // spurious wake-ups.
                const auto deadline =
                    std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(std::min(options_.startDelayMs, kLongestDelayMs));
                startCv_.wait_until(g, deadline, [this] { return startStop_; });
            }
            if (startStop_)
                return;
        }
        // startMutex_ is already released here, so stopAll can set its flag meanwhile; it then
        // joins this thread before stopping the stations, and so catches the one just started.
        startStation(static_cast<int>(index));
    }
}

// Returns the state found on entry: Loaded means that this call started the station, and New also
// stands for an index out of range.
StationState InProcessSet::startStation(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= stations_.size())
        return StationState::New;
    SetStation& s = *stations_[static_cast<size_t>(index)];
    std::lock_guard<std::mutex> g(transitionMutex_);
    const StationState was = s.stationState();
    if (was != StationState::Loaded)
        return was;
    // The port goes online before the worker starts, so the machine is on the link from its first
    // slice.
    if (s.port >= 0)
        withMachine(s, [&](MachineContext&) { bus_->goOnline(s.port); });
    s.worker->start();
    s.state.exchange(static_cast<int>(StationState::Running));
    return was;
}

void InProcessSet::stopOne(SetStation& s)
{
    std::lock_guard<std::mutex> g(transitionMutex_);
    const StationState was = s.stationState();
    if (was != StationState::Loaded && was != StationState::Running)
        return;
    // The worker stops first, so no further slice runs while the port is detached and the files
    // are written.
    s.worker->stop();
    withMachine(s, [&](MachineContext& m) {
        if (s.port >= 0)
            bus_->detach(s.port);
        // A station that was loaded but never started is detached too, yet writes no RAM file or
        // snapshot.
        if (options_.writeRamFiles && was == StationState::Running) {
            m.writeRamFile();
            if (options_.snapshots)
                saveSnapshot(m.host());
        }
    });
    s.state.exchange(static_cast<int>(StationState::Stopped));
}

void InProcessSet::stopStation(int index)
{
    if (index >= 0 && static_cast<size_t>(index) < stations_.size())
        stopOne(*stations_[static_cast<size_t>(index)]);
}

void InProcessSet::stopAll()
{
    {
        // The flag changes under the mutex the start thread waits with; otherwise the change could
        // fall between its test and its wait, and the wake-up would be lost.
        std::lock_guard<std::mutex> g(startMutex_);
        startStop_ = true;
    }
    startCv_.notify_all();
    if (startThread_.joinable())
        startThread_.join();
    // Slaves stop before the top box. Stations already stopped are skipped, so repeated calls do
    // no harm.
    for (size_t i = stations_.size(); i-- > 0;)
        stopOne(*stations_[i]);
}

void InProcessSet::releaseHolds(size_t upTo)
{
    // upTo is included, because the machine that failed to become quiet is held as well; passing
    // the station count releases all of them.
    for (size_t i = 0; i <= upTo && i < stations_.size(); ++i)
        withMachine(*stations_[i], [](MachineContext& m) { m.releaseSetHold(); });
}

bool InProcessSet::save(std::string* error)
{
    if (!options_.snapshots || stations_.empty() || held_)
        return false;
    std::string failure;
    const auto fail = [&] {
        if (error)
            *error = failure;
        std::fprintf(stderr, "[session] the set is not saved as one (it boots next time): %s\n",
                     failure.c_str());
        return false;
    };

    // A single station that is not running, such as a slave that failed to load, rules out saving
    // the set.
    for (const auto& s : stations_) {
        if (s->stationState() != StationState::Running || s->port < 0 || !bus_->isOnline(s->port)) {
            failure = fileNameOf(s->gamePath) + " is not running on the link";
            return fail();
        }
    }

    // A quiet moment on every machine: no coin pulse, no pulsed switch in progress.
    for (size_t i = 0; i < stations_.size(); ++i) {
        SetStation& s = *stations_[i];
        // The slices run on the calling thread under the machine's lock, and stop as soon as the
        // machine is quiet.
        const bool quiet = withMachine(s, [&](MachineContext& m) {
            if (!s.topBox)
                bus_->deliver(s.port);
            // A clock rate of 8000000 gives slices of 8000; a rate below 1000 divides to 0 and
            // skips the loop.
            const int32_t perMs = m.clockRate() / 1000;
            if (perMs > 0) {
                for (int n = 0; n < kQuietTries && !m.atQuietMoment(); ++n)
                    m.runSlice(perMs);
            }
            // The hold is set whether or not the machine became quiet, so the failure path below
            // has to release this one too.
            m.setSetHold(true);
            return m.atQuietMoment();
        });
        if (!quiet) {
            releaseHolds(i);
            failure = fileNameOf(s.gamePath) + " did not come to a quiet moment within 2 s";
            return fail();
        }
    }

    // Each port gets a delivery before the counts are read; if bytes are still pending after that,
    // the save is given up.
    for (const auto& s : stations_)
        withMachine(*s, [&](MachineContext&) { bus_->deliver(s->port); });
    for (const auto& s : stations_) {
        if (bus_->pendingCount(s->port) != 0) {
            releaseHolds(stations_.size());
            failure = fileNameOf(s->gamePath) + " still has link bytes on their way";
            return fail();
        }
    }

    const std::string setId = withMachine(*stations_[0], [](MachineContext&) { return newSetName(); });
    // From here on the machines stay held even when a state cannot be written and save returns
    // false; the earlier failures released their holds themselves.
    held_ = true;
    for (const auto& s : stations_) {
        std::string reason;
        const bool saved =
            withMachine(*s, [&](MachineContext& m) { return saveResumeState(m.host(), setId, reason); });
        // Only the first failure is kept for the message, but the remaining stations are still
        // written.
        if (!saved && failure.empty())
            failure = fileNameOf(s->gamePath) + ": " + reason;
    }
    if (!failure.empty())
        return fail();
    std::fprintf(stderr, "[session] linked set %s saved: the top box and its %d machines\n", setId.c_str(),
                 static_cast<int>(stations_.size()) - 1);
    return true;
}

void InProcessSet::releaseHold()
{
    if (!held_)
        return;
    held_ = false;
    for (size_t i = stations_.size(); i-- > 0;) {
        SetStation& s = *stations_[i];
        // Stations stopped during the hold are passed over.
        if (s.stationState() == StationState::Running)
            withMachine(s, [](MachineContext& m) { m.releaseSetHold(); });
    }
}

StationStatus InProcessSet::stationStatus(int index) const
{
    StationStatus st;
    // An index out of range gives the default status: empty path, state New and net id 0.
    if (index < 0 || static_cast<size_t>(index) >= stations_.size())
        return st;
    const SetStation& s = *stations_[static_cast<size_t>(index)];
    st.gamePath = s.gamePath;
    st.topBox = s.topBox;
    st.state = s.stationState();
    st.netId = s.port >= 0 ? bus_->netId(s.port) : 0;
    return st;
}

unsigned countInstanceLines(std::string_view text)
{
    // Whole lines, however long, so that the tail of a long line never passes for a line of its
    // own.
    unsigned count = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline is counted too; start then moves past the end and the loop
        // finishes.
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const size_t first = line.find_first_not_of(" \t\r\v\f");
        if (first != std::string_view::npos) {
            const std::string_view rest = line.substr(first);
            // Taking \r as a separator lets "Instance" match before a Windows line ending. "
            // Instance 2" counts, while "Instances" and "instance" do not.
            const std::string_view word = rest.substr(0, rest.find_first_of(" \t\r\v\f"));
            if (word == "Instance")
                ++count;
        }
        start = end + 1;
    }
    return count;
}

unsigned countGameInstances(const std::string& gamePath)
{
    std::string bytes;
    if (!vorn::readWholeFile(gamePath, bytes, kLongestGameFile))
        return 0;
    return countInstanceLines(bytes);
}
