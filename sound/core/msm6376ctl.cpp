/*
 * Decodes writes to the control port into phrase starts, attenuation and volume by comparing each
 * byte with the previous one. While OE stays high, a falling ST starts or queues a phrase on
 * channel 0; while OE is low, ST pulses latch a phrase and count its attenuation, and the rise of
 * OE starts it on channel 1. A start sets current and channel before calling the sound latch.
 * Queued phrases wait for playQueued, and tick must be called regularly for nar to return to 1.
 */
#include "sound/core/msm6376ctl.h"

#include "base/diagswitch.h"
#include "base/files.h"
#include "sound/core/sample.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::FILE* logFile()
{
    static std::FILE* file = nullptr;
    static std::once_flag once;
    // The environment is looked at once, on the first log call; without the variable the file
    // stays null and later lines are dropped.
    std::call_once(once, [] {
        if (vorn::environmentSet("TAMB_LOG_SOUND"))
            file = vorn::openFile("m6376.txt", "w+");
    });
    return file;
}

void logLine(const char* fmt, ...)
{
    std::FILE* f = logFile();
    if (!f)
        return;
    va_list args;
    va_start(args, fmt);
    std::vfprintf(f, fmt, args);
    va_end(args);
    std::fflush(f);
}

} // namespace

Msm6376Ctl::Msm6376Ctl()
{
    reset();
}

void Msm6376Ctl::reset()
{
    logLine("Restting OKI\n");
    nar = 1;
    notBusy = 1;
    st = 1;
    data_ = 0;
    // -1 marks a channel with no phrase, which lets the next one start at once instead of
    // queueing.
    playing = {-1, -1};
}

bool Msm6376Ctl::available(int n) const
{
    return sampledSound() && engine && engine->tuneAvailable(n);
}

void Msm6376Ctl::startLatch()
{
    if (soundLatch)
        soundLatch();
}

// Takes one phrase per call, channel 0 first, and returns true once current and channel are set;
// it does not call the sound latch itself. A queued value of 0 means empty.
bool Msm6376Ctl::playQueued()
{
    if (queued1 && sampledSound()) {
        current = queued1;
        playing[0] = queued1;
        channel = 0;
        nar = 0;
        notBusy = 0;
        queued1 = 0;
        narTimer = 45;
        return true;
    }
    if (queued2 && sampledSound()) {
        current = queued2;
        playing[1] = queued2;
        notBusy = 0;
        queued2 = 0;
        channel = 1;
        return true;
    }
    return false;
}

void Msm6376Ctl::tick()
{
    if (narTimer != 0 && --narTimer == 0)
        nar = 1;
}

void Msm6376Ctl::control(std::uint8_t v)
{
    const std::uint8_t o = ctrl;
    stChanged = oeChanged = volClkChanged = volDirChanged = 0;
    if ((v ^ o) & 0x01) {
        st = v & 1;
        stChanged = 1;
    }
    if ((v ^ o) & 0x02) {
        oeChanged = 1;
        oe = (v >> 1) & 1;
    }
    if ((v ^ o) & 0x20) {
        volClkChanged = 1;
        volClk = (v >> 5) & 1;
    }
    if ((v ^ o) & 0x10) {
        volDirChanged = 1;
        volDir = (v >> 4) & 1;
    }

    // The volume moves one step on the falling clock edge, within 0 to 32. The direction was
    // updated above, so a write changing both lines uses the new direction.
    if (volClkChanged && !volClk) {
        logLine("Vol Change Detect Dir=%01x\n", volDir);
        if (volDir) {
            if (volume < 32)
                ++volume;
        } else if (volume > 0) {
            --volume;
        }
    }

    if (oe && !oeChanged && stChanged) {
        if (!st) {
            logLine("Latch 1 assigned = %02x\n", data_);
            latch1 = data_;
            if (available(latch1)) {
                channel = 0;
                if (latch1 != 0)
                    notBusy = 0;
                else
                    queued1 = queued2 = 0;
                if (playing[0] == -1 || latch1 == 0 || soundType == 2) {
                    logLine("Latch 1 Playing = %02x\n", latch1);
                    current = latch1;
                    playing[0] = latch1;
                    startLatch();
                } else if (nar) {
                    queued1 = latch1;
                    if (soundType == 0)
                        nar = 0;
                }
            }
        } else if (nar == 1) {
            narTimer = 45;
            nar = 0;
        }
    } else if (!oe) {
        // Cleared first, so a write that drops OE and ST together still latches the phrase below.
        if (oeChanged)
            stPulses = 0;
        if (stChanged) {
            if (st) {
                logLine("Atten Detected = %02x\n", stPulses);
                const bool first = stPulses == 0;
                ++stPulses;
                // The first rise sets 0 and each later one adds 1, so three pulses give an
                // attenuation of 2. Only a fall before the first rise latches the phrase.
                atten = first ? 0 : static_cast<std::uint8_t>(atten + 1);
            } else if (stPulses == 0) {
                logLine("Latch 2 assigned = %02x\n", data_);
                latch2 = data_;
            }
        }
    } else if (oe && oeChanged) {
        current = latch2;
        if (available(latch2)) {
            channel = 1;
            if (latch2 != 0) {
                notBusy = 0;
            } else {
                queued1 = queued2 = 0;
                notBusy = 1;
            }
            // Only sound type 3 lets a playing phrase on channel 1 finish; otherwise the new one
            // starts at once.
            if (playing[1] != -1 && latch2 != 0 && soundType == 3) {
                queued2 = latch2;
            } else {
                logLine("Playing Latch2 (atten= %02x) = %02x\n", atten, latch2);
                playing[1] = current;
                startLatch();
            }
        }
    }
    ctrl = v;
}
