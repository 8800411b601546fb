#pragma once
// Runs one machine in real time on a thread of its own: wakes once a period, turns the wall
// time that passed into machine cycles and runs them in slices of at most one period of machine
// time, holding the machine's TicketMutex for one slice at a time and never across the sleep.
// Runs a machine of an in-process set (the set's station owns both) or the process's default
// machine (then under the default machine's lock, see machineapi.h).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "machine/host/ticketmutex.h"

class MachineContext;
class MachineHost;

// The steady clock and the sleep of a worker, in nanoseconds; tests put a clock of their own in.
class WorkerClock {
public:
    virtual ~WorkerClock() = default;
    virtual int64_t now() = 0;
    // Called once every period; returns once the clock has reached the deadline.
    virtual void sleepUntil(int64_t deadline) = 0;
};

// The monotonic clock with sleeps to the absolute deadline, so that the error of one sleep is
// never carried into the next.
WorkerClock& steadyWorkerClock();

// Process-wide, counted request for a fine timer while any worker runs. Linux sleeps to the
// absolute deadline at full resolution anyway, so only the count is kept, and the calls the
// count would make are reported to the observer tests install.
void highTimerResolution(bool on);
int timerResolutionCount();
struct TimerResolutionObserver {
    std::function<void()> begin, end;
};
void setTimerResolutionObserver(TimerResolutionObserver observer);

// Asks the scheduler for short time slices for the calling thread, for a thread that sleeps most
// of the time and must run on time when it wakes (the window's tick, a worker's period): on a busy
// processor it then runs soon after its wake-up instead of after the running thread's whole slice.
// Keeps the thread's policy and nice value. Linux 6.12 and later honour it; elsewhere it changes
// nothing. Returns whether the request was taken.
bool preferPromptWakeups();
// The slice asked for, in nanoseconds, and the one the calling thread has (0 where unknown).
constexpr std::uint64_t kPromptSliceNs = 300000;
std::uint64_t currentThreadSliceNs();

class MachineWorker {
public:
    // Called at the start of every slice under the lock, with the machine (null for the default
    // machine).
    using SliceHook = std::function<void(MachineContext*)>;
    // Called after every slice that ran cycles, under the lock, with the cycles it ran.
    using AfterSliceHook = std::function<void(int32_t cycles)>;

    static constexpr int64_t kCap = 50000000; // ns of lost time made up at most

    // A null machine means the process's default machine. A null clock is the steady clock.
    MachineWorker(MachineContext* machine, int64_t periodUs, WorkerClock* clock = nullptr);
    ~MachineWorker();
    MachineWorker(const MachineWorker&) = delete;
    MachineWorker& operator=(const MachineWorker&) = delete;

    // Starts the thread unless it runs; the pause flag keeps its value. Raises std::system_error
    // when no thread can be made.
    void start();
    // Asks the thread to end and joins it; returns at once on a worker that never started.
    // Raises std::system_error (resource_deadlock_would_occur) on the worker's own thread.
    void stop();
    bool isRunning() const { return thread_.joinable(); }

    // Set before start.
    void setBeforeSliceHook(SliceHook hook) { hook_ = std::move(hook); }
    // Set before start, or while holding lock().
    void setAfterSliceHook(AfterSliceHook hook) { afterHook_ = std::move(hook); }

    // While paused the worker keeps waking and running zero-cycle slices (the hook only).
    void setPaused(bool on) { paused_.exchange(on); }
    bool isPaused() const { return paused_.load(); }
    // Multiplies the cycles due (1.0 real time); slices stay one period long. Clamped to 0-64.
    void setSpeedFactor(double factor);
    double speedFactor() const { return speed_.load(); }
    // Flat out: slices of one period of machine time back to back, as fast as the host runs them
    // (the lock released between two), with no sleep and no time owed afterwards. For a boot that
    // nobody watches in real time. The pause flag still wins.
    void setFlatOut(bool on) { flatOut_.exchange(on); }
    bool isFlatOut() const { return flatOut_.load(); }

    // The machine's lock: the worker's own for a context machine, the default machine's lock
    // otherwise.
    TicketMutex& lock() { return machine_ ? lock_ : *defaultLock_; }
    MachineContext* machine() const { return machine_; }
    int64_t period() const { return periodUs_; }

    // One slice of the given cycles: hook, run, sound pump. Only under lock().
    void workerSlice(int32_t cycles);

private:
    void threadMain();
    // One period of flat-out slices; false when nothing ran (paused, or flat out switched off).
    bool runFlatOut(int64_t periodNs);
    MachineHost& host();

    SliceHook hook_;
    AfterSliceHook afterHook_;
    MachineContext* machine_;
    int64_t periodUs_;
    std::thread thread_;
    TicketMutex lock_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{false};
    std::atomic<double> speed_{1.0};
    std::atomic<bool> flatOut_{false};
    std::atomic<std::thread::id> threadId_{};
    WorkerClock* clock_;
    TicketMutex* defaultLock_;
};
