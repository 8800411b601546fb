#pragma once
// The end of the desktop session seen by the program: the session manager's commit request and
// the SIGTERM and SIGHUP signals, carried into the event loop through a self-pipe. Both end the
// run through the ordinary quit path, once: a second notice within 2,000 ms is ignored.
#include "base/process.h"

#include <QObject>

#include <functional>

class QSocketNotifier;

class SessionEndWatch final : public QObject {
public:
    explicit SessionEndWatch(QObject* parent);
    ~SessionEndWatch() override;

    // What happens on the first notice; QCoreApplication::quit when not set.
    void setOnSessionEnd(std::function<void()> f) { onEnd = std::move(f); }
    // A notice from any source, sorted as the window system's message would be: the end of the
    // session (what a signal or the commit request is) ends the run, a suspend powers the game
    // down, anything else is no notice. True when it was acted on.
    bool notice(const vorn::WindowMessage& message = {vorn::kQueryEndSession, 0, 0});
    int handled() const { return handledCount; }

private:
    std::function<void()> onEnd;
    QSocketNotifier* notifier = nullptr;
    qint64 lastMs = -1;
    int handledCount = 0;
};

// Suspend has no portable signal on Linux without D-Bus: says so once in the error log.
void logSuspendNotAvailable();

// Powers the default machine's game down when a run that may save has one running: not in a
// scripted run, nor with TAMB_SHOT or TAMB_DETERMINISTIC; the game loaded, not closed, and saving
// not switched off.
void powerDownIfRunning();

// The save made when the application stops being active while a machine view is shown: the RAM
// file, then a snapshot. Nothing when the view's game is already closed, when the view shows a
// linked set, or in a scripted run. True when both were written.
bool saveOnDeactivate(bool gameClosed, bool setView);
