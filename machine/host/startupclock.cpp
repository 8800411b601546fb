/*
 * Holds the start-up timer and the timing switch as function statics, each built by its first
 * call.
 */
#include "machine/host/startupclock.h"

#include "base/diagswitch.h"

QElapsedTimer& startupTimer()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

bool timingLogEnabled()
{
    static const vorn::DiagSwitch timing("TAMB_TIMING", vorn::EnvMeaning::Set);
    return timing.on();
}
