#include "ui/maincabinet.h"

#include "machine/host/machineapi.h"
#include "machine/host/machineworker.h"

#include <QElapsedTimer>
#include <QKeyEvent>

#include <algorithm>

namespace {

// Holds a lock and records the longest wait for it.
class TimedLock {
public:
    TimedLock(TicketMutex* m, std::int64_t& longest) : m_(m)
    {
        if (!m_)
            return;
        QElapsedTimer t;
        t.start();
        m_->lock();
        longest = std::max<std::int64_t>(longest, t.nsecsElapsed());
    }
    ~TimedLock()
    {
        if (m_)
            m_->unlock();
    }
    TimedLock(const TimedLock&) = delete;
    TimedLock& operator=(const TimedLock&) = delete;

private:
    TicketMutex* m_;
};

} // namespace

MainCabinet::~MainCabinet()
{
    runOnWorker(nullptr);
}

void MainCabinet::runOnWorker(MachineWorker* worker)
{
    // The slices of a worker left behind call nothing of this Cabinet any more.
    if (worker_ && worker_ != worker) {
        TicketLock held(worker_->lock());
        worker_->setAfterSliceHook({});
        worker_->setFlatOut(false);
        workerWatching_ = workerWasBooting_ = false;
    }
    worker_ = worker;
    clock.runElsewhere = worker != nullptr || boundMachine() != nullptr;
    if (!worker_)
        return;
    {
        TicketLock held(worker_->lock());
        workerBoot_.machine = bootWatchMachine(defaultCalls_);
        workerWatching_ = workerWasBooting_ = false;
        worker_->setAfterSliceHook(
            [this, worker](std::int32_t cycles) { watchWorkerSlice(*worker, cycles); });
    }
    driveWorker();
}

void MainCabinet::watchWorkerSlice(MachineWorker& worker, std::int32_t cycles)
{
    if (!workerWatching_ || workerRate_ < 1.0)
        return;
    // Settled or out of time: the worker drops to real time at once rather than at the next tick.
    if (workerBoot_.advance(cycles * 1000.0 / workerRate_) != BootWatch::Verdict::Booting)
        worker.setFlatOut(false);
}

void MainCabinet::driveWorker()
{
    if (!worker_)
        return;
    TicketLock held(worker_->lock());
    auto booting = [this] { return clock.turbo && !clock.held && gameLoaded; };
    // A boot that starts (a load, a reset, turbo switched on) is watched afresh; a hold in the
    // middle of one keeps what the watch has seen.
    if (clock.turbo && (!workerWasBooting_ || workerBootGeneration_ != clock.bootGeneration)) {
        workerBoot_.start();
        workerBootGeneration_ = clock.bootGeneration;
    }
    workerWasBooting_ = clock.turbo;
    if (booting()) {
        clock.turboMachineMs = workerBoot_.machineMs;
        clock.turboSlices = workerBoot_.looks;
        const BootWatch::Verdict verdict = workerBoot_.verdict();
        if (verdict != BootWatch::Verdict::Booting) {
            clock.applyBootVerdict(verdict);
            // The watchdog's reset boots again: watched from the start.
            if (clock.turbo) {
                workerBoot_.start();
                workerBootGeneration_ = clock.bootGeneration;
            }
        }
    }
    workerWatching_ = booting();
    workerRate_ = defaultCalls_.clockRate();
    worker_->setFlatOut(workerWatching_);
    double factor = clock.speed;
    if (!clock.turbo) {
        // The audio trim as the clock would apply it to cycles of its own.
        clock.runElsewhere = false;
        factor *= clock.audioTrim();
        clock.runElsewhere = true;
    }
    worker_->setSpeedFactor(factor);
    // On the link clock the machine runs on this thread, where the link's sockets are; the worker
    // only keeps its hook going, and owes nothing when it takes over again.
    worker_->setPaused(clock.held || !gameLoaded || linkClockActive());
    // The run statistics count the worker's runs as the clock's own: one per tick it runs.
    if (!clock.held && gameLoaded && !linkClockActive())
        noteLinkClockTick(tickClock.isValid() ? tickClock.nsecsElapsed() : 0);
}

void MainCabinet::timerEvent(QTimerEvent* event)
{
    if (!worker_) {
        Cabinet::timerEvent(event);
        return;
    }
    QElapsedTimer took;
    took.start();
    {
        // The tick and its frame read the machine under one hold of the lock, so a frame never
        // mixes outputs of two slices; the worker waits at most for this one frame.
        TimedLock held(&machineapi::defaultMachineLock(), longestLockWaitNs);
        Cabinet::timerEvent(event);
        driveWorker();
        if (isVisible())
            repaint();
    }
    longestTickNs = std::max<std::int64_t>(longestTickNs, took.nsecsElapsed());
}

void MainCabinet::paintEvent(QPaintEvent* event)
{
    TimedLock held(worker_ ? &machineapi::defaultMachineLock() : nullptr, longestLockWaitNs);
    QElapsedTimer took;
    took.start();
    Cabinet::paintEvent(event);
    LinkRunStats& stats = linkRunStats();
    stats.longestPaintMs = std::max(stats.longestPaintMs, static_cast<double>(took.nsecsElapsed()) / 1e6);
}

void MainCabinet::keyPressEvent(QKeyEvent* event)
{
    Cabinet::keyPressEvent(event);
    noteKeyLeft(event);
}

void MainCabinet::keyReleaseEvent(QKeyEvent* event)
{
    Cabinet::keyReleaseEvent(event);
    noteKeyLeft(event);
}

void MainCabinet::noteKeyLeft(QKeyEvent* event)
{
    // Qt hands an ignored key to the parent next; a Cabinet that is a window of its own has none.
    keyGoingUp_ = event->isAccepted() || isWindow() ? nullptr : event;
}

void MainCabinet::passKey(QKeyEvent* event, bool press)
{
    const bool cameUp = event == keyGoingUp_;
    keyGoingUp_ = nullptr;
    if (cameUp) {
        // Still nobody's: it ends at the window unused, as it left the Cabinet.
        event->ignore();
        return;
    }
    if (press)
        Cabinet::keyPressEvent(event);
    else
        Cabinet::keyReleaseEvent(event);
}
