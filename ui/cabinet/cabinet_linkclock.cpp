// The Cabinet's 1 ms link clock: the linked machines of a set run in lock step from here while
// the Cabinet's own tick only repaints.
#include "ui/cabinet/cabinet.h"

#include <QTimer>

void Cabinet::setLinkClock(bool on)
{
    if (on) {
        // A linked machine never boots in turbo: the others would wait for it.
        clock.setTurbo(false);
        setBooting(false);
    }
    if (linkClockActive() == on)
        return;
    if (on) {
        if (!linkClockTimer) {
            linkClockTimer = new QTimer(this);
            linkClockTimer->setTimerType(Qt::PreciseTimer);
            linkClockTimer->setInterval(static_cast<int>(LinkClock::kIntervalMs));
            connect(linkClockTimer, &QTimer::timeout, this, [this] { linkClockTick(); });
        }
        linkClockElapsed.restart();
        linkClock.restart(linkClockNowHook ? linkClockNowHook() : 0);
        runElsewhereBeforeLink = clock.runElsewhere;
        clock.runElsewhere = true;
        linkClockTimer->start();
        return;
    }
    linkClockTimer->stop();
    clock.runElsewhere = runElsewhereBeforeLink;
    // The 16 ms clock takes over without catching up on the time the link clock ran.
    tickClock.restart();
    clock.restart(0);
}

bool Cabinet::linkClockActive() const
{
    return linkClockTimer && linkClockTimer->isActive();
}

void Cabinet::linkClockTick()
{
    const std::int64_t now = linkClockNowHook
                                 ? linkClockNowHook()
                                 : (linkClockElapsed.isValid() ? linkClockElapsed.nsecsElapsed() : 0);
    const bool running = gameLoaded && !clock.held && !pictureMode;
    const std::int32_t n = linkClock.tick(now, clockRate(), clock.speed, running);
    if (n <= 0)
        return;
    noteLinkClockTick(now);
    if (linkLockStepHook)
        linkLockStepHook(n);
}
