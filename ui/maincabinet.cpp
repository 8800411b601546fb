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

void MainCabinet::runOnWorker(MachineWorker* worker)
{
    worker_ = worker;
    clock.runElsewhere = worker != nullptr || boundMachine() != nullptr;
    bootWatch_.start();
    bootMachineMs_ = 0.0;
    if (worker_)
        driveWorker();
}

void MainCabinet::driveWorker()
{
    if (!worker_)
        return;
    // The boot's machine time is counted in the clock's turbo slices, so its settling rules hold
    // unchanged while the worker runs the cycles.
    const double wallMs = static_cast<double>(bootWatch_.restart());
    if (clock.turbo && !clock.held) {
        bootMachineMs_ += wallMs * clock.speed;
        while (clock.turbo && bootMachineMs_ >= EmulationClock::kTurboSliceMs) {
            bootMachineMs_ -= EmulationClock::kTurboSliceMs;
            clock.turboMachineMs += EmulationClock::kTurboSliceMs;
            ++clock.turboSlices;
            clock.checkBootSettled();
        }
    } else {
        bootMachineMs_ = 0.0;
    }
    double factor = clock.speed;
    if (!clock.turbo) {
        // The audio trim as the clock would apply it to cycles of its own.
        clock.runElsewhere = false;
        factor *= clock.audioTrim();
        clock.runElsewhere = true;
    }
    worker_->setSpeedFactor(factor);
    worker_->setPaused(clock.held || !gameLoaded);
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
    // The tick and its frame read the machine under one hold of the lock, so a frame never
    // mixes outputs of two slices; the worker waits at most for this one frame.
    TimedLock held(&machineapi::defaultMachineLock(), longestLockWaitNs);
    Cabinet::timerEvent(event);
    driveWorker();
    if (isVisible())
        repaint();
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
