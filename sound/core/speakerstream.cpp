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
    const int32_t rate = sndBuf.sampleRate;
    // The frame's length in 16.16 samples, with the fraction of a sample carried to the next.
    const uint64_t num = uint64_t(uint32_t(rate)) * uint64_t(kFrame) * 65536u + sndBuf.frac;
    sndBuf.offset += static_cast<uint32_t>(num / uint32_t(clockRate));
    sndBuf.frac = static_cast<uint32_t>(num % uint32_t(clockRate));

    const int32_t n = frameSamples();
    std::array<int16_t, 2 * 1920> frame{};
    const int32_t want = std::min<int32_t>(n, static_cast<int32_t>(frame.size()));
    const int32_t got = sndBuf.readSamples(frame.data(), want);
    const int16_t fill = got > 0 ? frame[static_cast<size_t>(got - 1)] : sndLastSynth;
    sndLastSynth = fill;
    if (sndBuf.samplesAvailable() > 0)
        sndBuf.removeSamples(sndBuf.samplesAvailable());

    const float g = smVol ? smVol->machineGain() : 1.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float v = (i < got ? frame[static_cast<size_t>(i)] : fill) * g;
        sndOut.push_back(static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f)));
    }
    ++framesRendered;

    // A reader that stalls hears at most three frames of the past when it comes back, and the
    // queue never grows without bound.
    const uint64_t keep = kBacklogFrames * static_cast<uint64_t>(n);
    if (unread() > keep)
        sndRead = sndOut.size() - keep;
    if (sndRead > kCompactFrames * static_cast<uint64_t>(n)) {
        sndOut.erase(sndOut.begin(), sndOut.begin() + static_cast<std::ptrdiff_t>(sndRead));
        sndRead = 0;
    }
}

void Z20SpeakerStream::pull(int16_t* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (sndRead < sndOut.size())
            sndLast16 = sndOut[static_cast<size_t>(sndRead++)];
        out[i] = sndLast16;
    }
}
