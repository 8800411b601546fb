#pragma once
// The main window's Cabinet: a Cabinet that also carries the window's cabinet-key hook and that can hand its
// machine to a MachineWorker. On the worker the Cabinet's clock runs no cycles: its turbo boot runs the
// worker flat out while a boot watch fed by the worker's own slices decides when it has settled, its audio
// trim becomes the worker's speed factor and its hold the worker's pause flag, and each tick and each paint
// holds the machine's lock once, so a frame reads the machine's outputs as one consistent picture. Owned by
// its window.
#include "ui/cabinet/cabinet.h"

#include <functional>

class MachineWorker;
class QKeyEvent;
class QLabel;

class MainCabinet : public Cabinet {
public:
    using Cabinet::Cabinet;
    ~MainCabinet() override;

    // Cabinet key hook (hook letter, pressed) -> whether a usable key button exists.
    std::function<bool(int letter, bool pressed)> onCabinetKey;

    // Hands the machine to the worker (null: back to the widget's own clock). Not owned.
    void runOnWorker(MachineWorker* worker);
    MachineWorker* worker() const { return worker_; }
    // The worker's settings from the clock: flat out while booting, speed factor and pause; a
    // verdict of the worker's boot watch ends the boot. Called every tick.
    void driveWorker();
    // The window's keys handed to the Cabinet's own handlers (not sent as events, which would
    // come back up to the window when ignored). A key the Cabinet had first and let go is on its
    // way up already and is not handed down again: every key reaches the Cabinet once.
    void passKey(QKeyEvent* event, bool press);
    // Longest wait for the machine's lock seen by a tick or a paint, and the longest whole tick
    // (its paint included), in nanoseconds.
    std::int64_t longestLockWaitNs = 0;
    std::int64_t longestTickNs = 0;

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // The key the Cabinet let go last, travelling up to the window; null when there is none.
    const QKeyEvent* keyGoingUp_ = nullptr;
    void noteKeyLeft(QKeyEvent* event);

    // On the worker's thread, under the machine's lock: the slice's machine time to the watch.
    void watchWorkerSlice(MachineWorker& worker, std::int32_t cycles);

    // The worker runs the default machine: its watch reads that machine whatever this Cabinet is
    // bound to at the moment.
    struct DefaultMachineCalls final : MachineCalls {};
    DefaultMachineCalls defaultCalls_;
    MachineWorker* worker_ = nullptr;
    // The boot watch of a machine on the worker, and what it needs; touched only under the
    // machine's lock, by the worker's slices and by the ticks.
    BootWatch workerBoot_;
    bool workerWatching_ = false;
    bool workerWasBooting_ = false;
    std::uint64_t workerBootGeneration_ = 0;
    double workerRate_ = 0.0;
};
