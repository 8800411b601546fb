/*
 * Brings the end of a session down to one call, notice(), whichever way it arrives: the signal
 * handler writes a byte, the socket notifier drains the pipe in the event loop, and the commit
 * request is connected directly. notice() drops repeats, then quits or powers the game down. The
 * pipe belongs to the process, while the signal handlers last as long as the watch. The free
 * functions decide from the kind of run and the game's state whether anything is saved.
 */
#include "ui/sessionend.h"

#include "base/diagswitch.h"
#include "base/errorlog.h"
#include "machine/host/machineapi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// -1 means no pipe. The ends stay open when a watch is destroyed, and the next watch uses them
// again.
int gSignalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    // Nothing else is safe inside a signal handler; a full pipe already holds a notice.
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

QElapsedTimer& sessionClock()
{
    static QElapsedTimer t;
    if (!t.isValid())
        t.start();
    return t;
}

} // namespace

SessionEndWatch::SessionEndWatch(QObject* parent) : QObject(parent)
{
    if (gSignalPipe[0] < 0 && ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gSignalPipe[0] = gSignalPipe[1] = -1;
        vorn::logError("session end: no signal pipe; SIGTERM and SIGHUP end the program at once");
    }
    if (gSignalPipe[0] >= 0) {
        notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            char buf[16];
            // Reads until the non-blocking pipe is empty, so several signals waiting together make
            // one notice.
            while (::read(gSignalPipe[0], buf, sizeof buf) > 0) {
            }
            notice();
        });
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &sa, nullptr);
        ::sigaction(SIGHUP, &sa, nullptr);
    }
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { notice(); });
}

SessionEndWatch::~SessionEndWatch()
{
    if (notifier) {
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
    }
}

bool SessionEndWatch::notice(const vorn::WindowMessage& message)
{
    const int kind = vorn::sessionEndKind(&message);
    if (kind == 0)
        return false;
    const qint64 now = sessionClock().elapsed();
    // The clock starts at first use, so the first notice reads about 0 ms; without the lastMs >= 0
    // test, 0 - (-1) = 1 would drop it. An ignored notice leaves lastMs alone, so the 2,000 ms run
    // from the last one acted on.
    if (lastMs >= 0 && now - lastMs < 2000)
        return false;
    lastMs = now;
    ++handledCount;
    if (kind == 1) {
        powerDownIfRunning();
        return true;
    }
    if (onEnd)
        onEnd();
    else
        QCoreApplication::quit();
    return true;
}

void logSuspendNotAvailable()
{
    static bool told = false;
    if (told)
        return;
    told = true;
    vorn::logError("session: suspend notices are not available on this platform; the game is not powered "
                   "down before a suspend");
}

void powerDownIfRunning()
{
    if (vorn::isScriptedRun() || vorn::environmentSet("TAMB_SHOT") ||
        vorn::environmentSet("TAMB_DETERMINISTIC"))
        return;
    if (!machineapi::isGameLoaded() || machineapi::isGameClosed() || machineapi::isNoSave())
        return;
    machineapi::powerDown();
}

bool saveOnDeactivate(bool gameClosed, bool setView)
{
    if (gameClosed || setView || vorn::isScriptedRun())
        return false;
    // Both writes are made before the results are joined, so a failed RAM file does not skip the
    // snapshot.
    const bool ram = machineapi::writeRamFile();
    const bool snapshot = machineapi::saveSnapshot();
    return ram && snapshot;
}
