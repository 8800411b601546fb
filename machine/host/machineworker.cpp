#include "machine/host/machineworker.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <time.h>

#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "base/diagswitch.h"
#include "machine/host/machineapi.h"
#include "machine/host/machinecontext.h"

namespace {

vorn::DiagSwitch workerLog("TAMB_WORKER_LOG", vorn::EnvMeaning::Set);

constexpr int64_t kNsPerSecond = 1000000000;
// Machine time of one flat-out slice: long enough that the fixed cost of a slice (lock, hooks,
// sound pump) is small beside the run, short enough that a waiting call gets in within a fraction
// of a millisecond.
constexpr int64_t kFlatOutSliceNs = 16000000;

class SteadyClock final : public WorkerClock {
public:
    int64_t now() override
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return int64_t{ts.tv_sec} * kNsPerSecond + ts.tv_nsec;
    }
    void sleepUntil(int64_t deadline) override
    {
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(deadline / kNsPerSecond);
        ts.tv_nsec = static_cast<long>(deadline % kNsPerSecond);
        // A signal cuts a sleep short; the absolute deadline makes the retry exact.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
};

struct TimerResolution {
    std::mutex mutex;
    int count = 0;
    TimerResolutionObserver observer;
};

TimerResolution& timerResolution()
{
    static TimerResolution r;
    return r;
}

double toMs(int64_t ns)
{
    return static_cast<double>(ns) / 1000000.0;
}

#if defined(__linux__) && defined(SYS_sched_setattr) && defined(SYS_sched_getattr)
// The kernel's first layout of the record (48 bytes), which every kernel with the call accepts.
// For the fair policies the runtime field is the thread's own slice (0: the system's default).
struct SchedAttr {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
};
constexpr std::uint64_t kResetOnFork = 0x01;
constexpr std::uint32_t kSchedOther = 0, kSchedBatch = 3;

bool readSchedAttr(SchedAttr& a)
{
    a = SchedAttr{};
    return syscall(SYS_sched_getattr, 0, &a, static_cast<unsigned>(sizeof a), 0u) == 0;
}
#endif

} // namespace

bool preferPromptWakeups()
{
#if defined(__linux__) && defined(SYS_sched_setattr) && defined(SYS_sched_getattr)
    SchedAttr a{};
    // A real-time or idle policy chosen by the user is left alone; so is a thread that has its slice.
    if (!readSchedAttr(a) || (a.policy != kSchedOther && a.policy != kSchedBatch))
        return false;
    if (a.runtime == kPromptSliceNs)
        return true;
    a.size = sizeof a;
    a.flags &= kResetOnFork;
    a.runtime = kPromptSliceNs;
    return syscall(SYS_sched_setattr, 0, &a, 0u) == 0;
#else
    return false;
#endif
}

std::uint64_t currentThreadSliceNs()
{
#if defined(__linux__) && defined(SYS_sched_setattr) && defined(SYS_sched_getattr)
    SchedAttr a{};
    return readSchedAttr(a) ? a.runtime : 0;
#else
    return 0;
#endif
}

WorkerClock& steadyWorkerClock()
{
    static SteadyClock clock;
    return clock;
}

void highTimerResolution(bool on)
{
    TimerResolution& r = timerResolution();
    std::lock_guard<std::mutex> g(r.mutex);
    if (on) {
        if (r.count == 0 && r.observer.begin)
            r.observer.begin();
        ++r.count;
    } else if (r.count > 0) {
        if (--r.count == 0 && r.observer.end)
            r.observer.end();
    }
}

int timerResolutionCount()
{
    TimerResolution& r = timerResolution();
    std::lock_guard<std::mutex> g(r.mutex);
    return r.count;
}

void setTimerResolutionObserver(TimerResolutionObserver observer)
{
    TimerResolution& r = timerResolution();
    std::lock_guard<std::mutex> g(r.mutex);
    r.observer = std::move(observer);
}

MachineWorker::MachineWorker(MachineContext* machine, int64_t periodUs, WorkerClock* clock)
    : machine_(machine), periodUs_(periodUs), clock_(clock ? clock : &steadyWorkerClock()),
      defaultLock_(&machineapi::defaultMachineLock())
{
}

MachineWorker::~MachineWorker()
{
    stop();
    hook_ = nullptr;
}

void MachineWorker::setSpeedFactor(double factor)
{
    if (!std::isfinite(factor))
        factor = 1.0;
    speed_.exchange(std::clamp(factor, 0.0, 64.0));
}

MachineHost& MachineWorker::host()
{
    return machine_ ? machine_->host() : defaultMachine();
}

void MachineWorker::start()
{
    if (thread_.joinable())
        return;
    stop_.exchange(false);
    thread_ = std::thread([this] { threadMain(); });
    if (!machine_)
        machineapi::noteDefaultMachineWorker(true);
}

void MachineWorker::stop()
{
    // Asked first, and before the thread handle, which only the owner's thread may touch.
    if (threadId_.load() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "a machine worker cannot stop itself");
    stop_.exchange(true);
    if (!thread_.joinable())
        return;
    thread_.join();
    thread_ = std::thread();
    threadId_.store(std::thread::id());
    if (!machine_)
        machineapi::noteDefaultMachineWorker(false);
}

void MachineWorker::workerSlice(int32_t cycles)
{
    WorkerClock& clock = *clock_;
    const int64_t t0 = clock.now();
    if (hook_)
        hook_(machine_);
    const int64_t t1 = clock.now();
    int64_t t2 = t1;
    if (cycles > 0) {
        MachineHost& h = host();
        h.runSlice(cycles);
        t2 = clock.now();
        h.pumpSound();
        if (afterHook_)
            afterHook_(cycles);
    }
    const int64_t t3 = clock.now();
    if (workerLog.on() && toMs(t3 - t0) > 20.0)
        std::fprintf(stderr,
                     "[worker %p] slow slice %.1f ms: step %.1f (%ld cycles), audio %.1f, work %.1f\n",
                     static_cast<void*>(this), toMs(t3 - t0), toMs(t2 - t1), static_cast<long>(cycles),
                     toMs(t3 - t2), toMs(t1 - t0));
}

bool MachineWorker::runFlatOut(int64_t periodNs)
{
    WorkerClock& clock = *clock_;
    TicketMutex& mutex = lock();
    const int64_t end = clock.now() + periodNs;
    bool ran = false;
    while (!stop_.load() && flatOut_.load() && !paused_.load()) {
        {
            TicketLock held(mutex);
            const double limit = host().clockRate() * static_cast<double>(kFlatOutSliceNs) / 1e9;
            workerSlice(static_cast<int32_t>(std::clamp(limit, 1.0, double{INT32_MAX})));
        }
        ran = true;
        if (clock.now() >= end)
            break;
    }
    return ran;
}

void MachineWorker::threadMain()
{
    threadId_.store(std::this_thread::get_id());
    highTimerResolution(true);
    // A slice holds the machine's lock: a worker that waits out a busy thread's slice before it
    // runs keeps the window's frame waiting as well.
    (void)preferPromptWakeups();
    WorkerClock& clock = *clock_;
    const int64_t periodNs = periodUs_ * 1000;
    int64_t previous = clock.now();
    int64_t deadline = previous;
    double fraction = 0.0;
    TicketMutex& mutex = lock();

    while (!stop_.load()) {
        if (flatOut_.load() && runFlatOut(periodNs)) {
            // Nothing is owed for the time spent flat out.
            previous = deadline = clock.now();
            fraction = 0.0;
            continue;
        }
        const int64_t now = clock.now();
        const int64_t elapsed = std::min(now - previous, kCap);
        previous = now;

        int32_t due = 0;
        int32_t limit = 1;
        {
            TicketLock held(mutex);
            const double hz = host().clockRate();
            if (paused_.load()) {
                fraction = 0.0;
            } else {
                const double value = hz / 1e9 * static_cast<double>(elapsed) * speed_.load() + fraction;
                due = static_cast<int32_t>(std::clamp(value, double{INT32_MIN}, double{INT32_MAX}));
                fraction = value - due;
            }
            const double limitValue = hz * static_cast<double>(periodNs) / 1e9;
            limit = static_cast<int32_t>(std::clamp(limitValue, 1.0, double{INT32_MAX}));
            // The first slice runs also with nothing due, so the hook runs every period.
            const int32_t first = std::min(limit, due);
            workerSlice(first);
            due -= first;
        }
        // Released between slices, so a waiting call from the interface gets in.
        while (due > 0 && !stop_.load()) {
            TicketLock held(mutex);
            const int32_t cycles = std::min(limit, due);
            workerSlice(cycles);
            due -= cycles;
        }

        deadline += periodNs;
        const int64_t after = clock.now();
        if (after - deadline > kCap)
            deadline = after; // a stall is made up for at most 50 ms
        clock.sleepUntil(deadline);
    }
    highTimerResolution(false);
}
