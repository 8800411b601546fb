/*
 * Turns a sound ROM into tunes and mixes them. loadRom walks the image for headers and decodes the
 * bodies to 16-bit samples; playTune matches a ROM address to a tune's offset, takes a free voice
 * and notes it in the channel's slot. endVoice and setVoiceLevels reach a voice only through that
 * slot, while mix runs over all voices and frees each one after its fade. So loadRom must come
 * before playTune, and without mix calls the voices run out.
 */
#include "sound/core/z20mpu5snd.h"

#include "base/diagswitch.h"
#include "sound/core/mpu5adpcm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

vorn::DiagSwitch gSndLog("MPU5_SNDLOG", vorn::EnvMeaning::Set);

std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

bool isHeader(const std::uint8_t* p)
{
    return std::memcmp(p, "SAMP", 4) == 0 && ((p[4] == 1 && p[5] == 0) || (p[4] == 0 && p[5] == 1));
}

} // namespace

// Drops the tunes as well as the voices, so playTune finds nothing until loadRom has run again.
// Volume, mute and the play count stay.
void Z20Mpu5Snd::clear()
{
    tunes.clear();
    tunes.shrink_to_fit();
    voice.fill(Voice{});
    slot.fill(-1);
    channels = 3;
}

void Z20Mpu5Snd::loadRom(const std::uint8_t* image, std::size_t size, std::size_t scanLimit, int channelCount)
{
    tunes.clear();
    voice.fill(Voice{});
    slot.fill(-1);
    channels = channelCount <= 0 ? 1 : std::min(channelCount, kMaxChannels);
    if (!image)
        size = 0;
    const std::size_t limit = std::min(size, scanLimit);
    std::size_t b = 0;
    while (b < size) {
        // Sixteen bytes make a full header, so isHeader and the field reads below need no checks
        // of their own.
        if (limit < b || limit - b < 16)
            break;
        const std::uint8_t* h = image + b;
        if (!isHeader(h)) {
            ++b;
            continue;
        }
        const int enc = h[12];
        if (enc != 0 && enc != 1) {
            if (gSndLog.on())
                std::fprintf(stderr, "Sample %d Unknown enc %d\n", static_cast<int>(tunes.size()), enc);
            b += 14;
            continue;
        }
        std::uint32_t count = be32(h + 6);
        if (count & 0x80000000u)
            count = 0;
        Tune t;
        t.offset = static_cast<std::int32_t>(b + 16);
        t.rate = h[10] << 8 | h[11];
        t.encoding = static_cast<std::uint8_t>(enc);
        const std::uint64_t dataStart = b + 16;
        // PCM takes two bytes a sample, ADPCM half a byte rounded up: 5 samples need 10 bytes or
        // 3. A body cut off by the limit keeps the samples that fit and ends the scan.
        const std::uint64_t need = enc == 0 ? std::uint64_t(count) * 2 : (std::uint64_t(count) + 1) / 2;
        const std::uint64_t avail = limit - dataStart;
        const bool truncated = need > avail;
        const std::uint8_t* d = image + dataStart;
        if (enc == 0) {
            const std::uint64_t n = std::min<std::uint64_t>(count, avail / 2);
            t.samples.resize(static_cast<std::size_t>(n));
            for (std::uint64_t i = 0; i < n; ++i)
                t.samples[i] = static_cast<std::int16_t>(d[2 * i] | d[2 * i + 1] << 8);
        } else {
            const std::uint64_t n = std::min<std::uint64_t>(count, avail * 2);
            t.samples.resize(static_cast<std::size_t>(n));
            // Each tune starts from the same decoder state. A nibble's result depends on those
            // before it, so they are decoded in order, high nibble first.
            Mpu5AdpcmState st;
            st.p = -2;
            st.i = 0;
            for (std::uint64_t i = 0; i < n; ++i) {
                const std::uint8_t byte = d[i / 2];
                t.samples[i] = mpu5AdpcmStep(st, (i & 1) ? byte & 15 : byte >> 4);
            }
        }
        if (tunes.size() < kMaxTunes)
            tunes.push_back(std::move(t));
        if (truncated)
            break;
        // The search resumes two bytes before the end of the body. The header's 16 bytes still
        // move b on by at least 14, even for an empty tune.
        b = static_cast<std::size_t>(dataStart + need - 2);
    }
    if (gSndLog.on())
        std::fprintf(stderr, "MPU5 SAMP: %d samples in %d bytes\n", static_cast<int>(tunes.size()),
                     static_cast<int>(size));
}

std::int16_t Z20Mpu5Snd::tuneSample(const Voice& v, std::int64_t i) const
{
    if (v.tune < 0 || v.tune >= static_cast<std::int32_t>(tunes.size()) || i < 0)
        return 0;
    const auto& s = tunes[static_cast<std::size_t>(v.tune)].samples;
    return i < static_cast<std::int64_t>(s.size()) ? s[static_cast<std::size_t>(i)] : 0;
}

// Fills the tail with a straight line from the last sample to zero: after 1000 it holds 990, 980
// and so on, down to 0 at index 99. It must run again whenever dataEnd changes, or the fade would
// start from the wrong level.
void Z20Mpu5Snd::buildFade(Voice& v) const
{
    std::int32_t s = 0;
    if (v.tune >= 0 && v.tune < static_cast<std::int32_t>(tunes.size()) && v.dataEnd >= 1 &&
        v.dataEnd <= static_cast<std::int32_t>(tunes[static_cast<std::size_t>(v.tune)].samples.size()))
        s = tunes[static_cast<std::size_t>(v.tune)].samples[static_cast<std::size_t>(v.dataEnd - 1)];
    for (int j = 0; j < 100; ++j)
        v.tail[static_cast<std::size_t>(j)] = static_cast<std::int16_t>(s - (s * (j + 1)) / 100);
}

void Z20Mpu5Snd::playTune(std::int32_t address, int channel, int L, int R, int hz)
{
    if (channel < 0 || channel >= channels)
        return;
    int tune = -1;
    for (std::size_t t = 0; t < tunes.size(); ++t)
        if (tunes[t].offset == address) {
            tune = static_cast<int>(t);
            break;
        }
    if (tune < 0) {
        if (gSndLog.on())
            std::fprintf(stderr, "Sample Not Found 0x%x ch %d\n", static_cast<unsigned>(address), channel);
        return;
    }
    int free = -1;
    for (int i = 0; i < kVoices; ++i)
        if (voice[static_cast<std::size_t>(i)].state == 0 && voice[static_cast<std::size_t>(i)].reusable) {
            free = i;
            break;
        }
    if (free < 0) {
        if (gSndLog.on())
            std::fprintf(stderr, "Chan %d No Free Voices for tune %d!\n", channel, tune);
        return;
    }
    // An earlier voice of this channel is not stopped: it loses its slot and plays out, beyond the
    // reach of endVoice.
    slot[static_cast<std::size_t>(channel)] = free;
    Voice& v = voice[static_cast<std::size_t>(free)];
    v.ch = channel;
    v.tune = tune;
    v.pos = 0.0;
    v.dataEnd = static_cast<std::int32_t>(tunes[static_cast<std::size_t>(tune)].samples.size());
    buildFade(v);
    // Without a rate the voice keeps the one from its last use; if that is 0, mix moves one tune
    // sample per output sample.
    if (hz > 0)
        v.hz = hz;
    v.L = L & 255;
    v.R = R & 255;
    // The master volume is taken once, at the start, so a later change is heard only in tunes
    // started after it. 50 percent gives 127.
    v.vol = mute ? 0 : volumePct * 255 / 100;
    v.state = 3;
    v.ended = 0;
    v.busy = 1;
    v.reusable = 0;
    ++plays;
    if (gSndLog.on())
        std::fprintf(stderr, "MPU5 play 0x%x ch %d -> tune %d (%d samples, %d Hz, L %d R %d)\n",
                     static_cast<unsigned>(address), channel, tune, v.dataEnd, v.hz, v.L, v.R);
}

void Z20Mpu5Snd::endVoice(int channel)
{
    if (channel < 0 || channel >= channels)
        return;
    const int s = slot[static_cast<std::size_t>(channel)];
    if (s < 0)
        return;
    Voice& v = voice[static_cast<std::size_t>(s)];
    // The slot is not cleared when a voice finishes, so it may name a voice that is idle or now
    // serves another channel; both tests are needed.
    if (v.ch != channel || v.state != 3)
        return;
    v.state = 4;
    v.busy = 0;
    // The end moves to the next multiple of 50 above the position: 120 gives 150, and 150 gives
    // 200. A tune that ends no later than that keeps its own end and fade.
    const std::int64_t e = (static_cast<std::int64_t>(v.pos) / 50) * 50 + 50;
    if (e < v.dataEnd) {
        v.dataEnd = static_cast<std::int32_t>(e);
        buildFade(v);
    }
}

void Z20Mpu5Snd::setVoiceLevels(int channel, int L, int R)
{
    if (channel < 0 || channel >= channels || channel >= kMaxChannels)
        return;
    const int s = slot[static_cast<std::size_t>(channel)];
    if (s < 0 || s >= kVoices)
        return;
    Voice& v = voice[static_cast<std::size_t>(s)];
    if (v.ch != channel || v.state != 3)
        return;
    v.L = L;
    v.R = R;
}

void Z20Mpu5Snd::stopChannels()
{
    for (int channel = 0; channel < 3; ++channel)
        endVoice(channel);
}

// Joins the tune, its tail and then zeros into one run, so that mix can read sample i + 1 across
// the seams.
std::int16_t Z20Mpu5Snd::voiceSample(const Voice& v, std::int64_t i) const
{
    if (i < v.dataEnd)
        return tuneSample(v, i);
    const std::int64_t t = i - v.dataEnd;
    return t < 100 ? v.tail[static_cast<std::size_t>(t)] : 0;
}

void Z20Mpu5Snd::mix(std::int32_t* buffer, int count, int outRate)
{
    if (outRate <= 0 || !buffer)
        return;
    for (Voice& v : voice) {
        if (v.state == 0 || v.tune < 0)
            continue;
        const std::int64_t blockEnd = v.dataEnd;
        for (int k = 0; k < count; ++k) {
            const std::int64_t i = static_cast<std::int64_t>(v.pos);
            if (i >= v.dataEnd && v.state != 5) {
                v.state = 5;
                v.ended = 1;
            }
            if (i >= blockEnd + 100) {
                v.state = 0;
                v.reusable = 1;
                break;
            }
            const std::int32_t x0 = voiceSample(v, i);
            const std::int32_t x1 = voiceSample(v, i + 1);
            // Left and right are averaged into one gain, 1.0 when L, R and vol are all 255. The
            // sample is interpolated: position 10.25 between 100 and 200 gives 125. It is added to
            // what the buffer already holds, so the buffer must be set before the call.
            buffer[k] += static_cast<std::int32_t>((v.R + v.L) * 0.5 * (v.vol / 255.0) / 255.0 *
                                                   (x0 + (v.pos - static_cast<double>(i)) * (x1 - x0)));
            v.pos += v.hz > 0 ? static_cast<double>(v.hz) / outRate : 1.0;
        }
    }
}
