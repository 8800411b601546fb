#pragma once
// The main window's Cabinet: a Cabinet that also carries the window's cabinet-key hook and that can hand its
// machine to a MachineWorker. On the worker the Cabinet's clock runs no cycles; its turbo boot and audio trim
// become the worker's speed factor and its hold the worker's pause flag, and each tick and each paint holds
// the machine's lock once, so a frame reads the machine's outputs as one consistent picture. Owned by its
// window.
#include "ui/cabinet/cabinet.h"

#include <QElapsedTimer>

#include <functional>

class MachineWorker;
class QKeyEvent;
class QLabel;

class MainCabinet : public Cabinet {
public:
    using Cabinet::Cabinet;

    // Cabinet key hook (hook letter, pressed) -> whether a usable key button exists.
    std::function<bool(int letter, bool pressed)> onCabinetKey;

    // Hands the machine to the worker (null: back to the widget's own clock). Not owned.
    void runOnWorker(MachineWorker* worker);
    MachineWorker* worker() const { return worker_; }
    // The worker's settings from the clock: speed factor and pause. Called every tick.
    void driveWorker();
    // The window's keys handed to the Cabinet's own handlers (not sent as events, which would
    // come back up to the window when ignored). A key the Cabinet had first and let go is on its
    // way up already and is not handed down again: every key reaches the Cabinet once.
    void passKey(QKeyEvent* event, bool press);
    // Longest wait for the machine's lock seen by a tick or a paint, in nanoseconds.
    std::int64_t longestLockWaitNs = 0;

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // The key the Cabinet let go last, travelling up to the window; null when there is none.
    const QKeyEvent* keyGoingUp_ = nullptr;
    void noteKeyLeft(QKeyEvent* event);
    MachineWorker* worker_ = nullptr;
    QElapsedTimer bootWatch_;
    double bootMachineMs_ = 0.0;
};
