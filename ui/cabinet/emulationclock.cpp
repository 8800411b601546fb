/*
 * Turns the wall time between ticks into machine cycles and spends them through the machine's
 * callbacks. tick() either runs one normal slice or, under turbo, fills a budget of machine time
 * and drains it in slices, with a look at the boot watch after each. A verdict can end turbo or
 * restart the boot from inside that loop, so speed, flag and budget may change while it runs. With
 * runElsewhere set, tick() only reports the cycles owed.
 */
#include "ui/cabinet/emulationclock.h"

#include <algorithm>
#include <cmath>

double EmulationClock::audioTrim() const
{
    if (speed != 1.0 || turbo || runElsewhere || !audioQueuedMs)
        return 1.0;
    const int queued = audioQueuedMs();
    if (queued < 0)
        return 1.0;
    // A 60 ms queue is neutral: 0 ms gives x = 1 and a factor of 1.005, 30 ms gives 1.0025, and
    // 120 ms or more gives 0.995.
    const double x = std::clamp((60.0 - queued) / 60.0, -1.0, 1.0);
    return 1.0 + 0.005 * x;
}

void EmulationClock::setTurbo(bool on)
{
    if (on) {
        turboSinceLoad = true;
        speed = kTurboSpeed;
    } else {
        // turbo still holds the old state here, so switching off a turbo that was not on does not
        // mark the machine booted.
        if (turbo && turboSinceLoad)
            booted = true;
        speed = 1.0;
        turboBudgetMs = 0.0;
    }
    turbo = on;
}

void EmulationClock::startBoot()
{
    bootResetUsed = false;
    restartBoot();
}

void EmulationClock::restartBoot()
{
    boot.start();
    ++bootGeneration;
    turboMachineMs = turboBudgetMs = 0.0;
    turboSlices = 0;
}

void EmulationClock::restart(std::int64_t nowNs)
{
    lastTickNs = nowNs;
    cycleCarry = 0.0;
}

EmulationClock::Tick EmulationClock::tick(std::int64_t nowNs)
{
    Tick t;
    std::int64_t elapsedNs = std::max<std::int64_t>(0, nowNs - lastTickNs);
    lastTickNs = nowNs;
    t.elapsedMs = elapsedNs / 1000000;
    if (held) {
        t.skipped = true;
        return t;
    }
    if (elapsedNs > kMaxTickNs) {
        // A stalled event loop: the machine falls behind instead of catching up.
        elapsedNs = kMaxTickNs;
        t.elapsedMs = elapsedNs / 1000000;
        cycleCarry = 0.0;
    }
    const std::int32_t rate = machine.clockRate ? machine.clockRate() : 0;
    const double c =
        static_cast<double>(rate) / 1e9 * static_cast<double>(elapsedNs) * speed * audioTrim() + cycleCarry;
    t.cycles = static_cast<std::int32_t>(c);
    // At 8 MHz and plain speed, 1000100 ns owe 8000.8 cycles: 8000 go out and 0.8 waits for the
    // next tick.
    cycleCarry = c - t.cycles;
    if (deterministic) {
        if (deterministicHook && deterministicHook()) {
            t.ended = true;
            t.cycles = 0;
            return t;
        }
        t.cycles = rate / 100;
        t.elapsedMs = 10;
        ++tickCount;
    }
    if (turbo && !deterministic && !runElsewhere) {
        // A 16 ms tick at speed 12 adds 192 ms, which is twelve slices; the cap at that speed is
        // 3000 ms.
        turboBudgetMs = std::min(speed * 250.0, turboBudgetMs + static_cast<double>(t.elapsedMs) * speed);
        const std::int64_t wallStart = wallNs ? wallNs() : 0;
        while (turbo && turboBudgetMs >= kTurboSliceMs) {
            const auto slice = static_cast<std::int32_t>(rate / 1000.0 * kTurboSliceMs);
            if (slice > 0 && machine.run)
                machine.run(slice);
            turboBudgetMs -= kTurboSliceMs;
            turboMachineMs += kTurboSliceMs;
            ++turboSlices;
            ++t.turboSlicesRun;
            checkBootSettled();
            // Tested after the slice, so a tick with enough budget runs at least one slice even on
            // a slow host.
            if (wallNs && static_cast<double>(wallNs() - wallStart) >= kTurboWallMs * 1e6)
                break;
        }
        return t;
    }
    if (t.cycles > 0 && !runElsewhere && machine.run) {
        machine.run(t.cycles);
        t.ran = true;
    }
    return t;
}

void EmulationClock::checkBootSettled()
{
    applyBootVerdict(boot.look());
}

void EmulationClock::applyBootVerdict(BootWatch::Verdict verdict)
{
    auto settle = [this](const char* reason) {
        setTurbo(false);
        if (bootSettledHook)
            bootSettledHook(reason);
    };
    switch (verdict) {
    case BootWatch::Verdict::Booting: return;
    case BootWatch::Verdict::VideoUp: settle("video display up"); return;
    case BootWatch::Verdict::Settled: settle("settled"); return;
    case BootWatch::Verdict::TimeLimit: break;
    }
    if (bootResetAllowed && !bootResetUsed) {
        if (machine.reset)
            machine.reset();
        // The reset boots again with turbo and the RAM kept; the watchdog starts over, and this
        // was its one reset.
        bootResetUsed = true;
        // Also zeroes the turbo budget, which ends the slice loop in tick() until a later tick
        // refills it.
        restartBoot();
        setTurbo(true);
        return;
    }
    settle("time limit");
}
