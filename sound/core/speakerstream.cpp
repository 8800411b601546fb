/*
 * Turns level changes of a speaker line into queued 16-bit samples. setLevel places a change at
 * the current cycle of the frame, clock advances that position and closes the frame at every
 * second tick, and pull drains the queue that the frame end fills. setSampleRate must come first:
 * while the buffer is empty, level changes are dropped and no frame is rendered.
 */
#include "sound/core/speakerstream.h"

#include <algorithm>
#include <array>

#include "sound/core/soundmanager.h"

void Z20SpeakerStream::setSampleRate(int32_t rate, int32_t clock)
{
    if (rate <= 0 || clock <= 0)
        return;
    clockRate = clock;
    sndBuf.setClockedRate(rate, clock);
    synth.buf = &sndBuf;
    synth.lastAmp = 0;
    synth.setVolumeUnit(1.0 / 131072.0);
    sndTickLeft = kTick;
    sndTicks = 0;
    sndFrameCycles = 0;
    sndOut.assign(static_cast<size_t>(frameSamples()), 0);
    sndRead = 0;
    sndLast16 = 0;
    sndLastSynth = 0;
}

void Z20SpeakerStream::setLevel(bool high)
{
    if (!sndBuf.buf.empty())
        synth.update(sndFrameCycles, high ? kHigh : 0);
}

void Z20SpeakerStream::clock(int32_t cycles)
{
    sndFrameCycles += cycles;
    sndTickLeft -= cycles;
    while (sndTickLeft <= 0) {
        // A step that runs 3 cycles over the frame end starts the next frame at cycle 3, so the
        // overshoot is not lost.
        const int32_t past = -sndTickLeft;
        sndTickLeft += kTick;
        if (tick())
            sndFrameCycles = past;
    }
}

bool Z20SpeakerStream::tick()
{
    if (++sndTicks < 2)
        return false;
    if (!sndBuf.buf.empty() && sndBuf.sampleRate > 0)
        endFrame();
    sndTicks = 0;
    sndFrameCycles = 0;
    return true;
}

void Z20SpeakerStream::endFrame()
{
    // A reader that stalls hears at most three frames of the past when it comes back, and the
    // queue never grows without bound.
    sndBuf.endFrameInto(kFrame, frameSamples(), smVol ? smVol->machineGain() : 1.0f, sndLastSynth, sndOut,
                        sndRead);
    ++framesRendered;
}

void Z20SpeakerStream::pull(int16_t* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (sndRead < sndOut.size())
            sndLast16 = sndOut[static_cast<size_t>(sndRead++)];
        out[i] = sndLast16;
    }
}
