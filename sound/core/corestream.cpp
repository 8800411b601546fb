/*
 * Turns level changes stamped in machine cycles into queued 16-bit samples. setLevel runs the
 * stream to the change's time, then adds a step at frameCycles within the open frame. runTo cuts
 * time at tick ends, span counts the ticks, and flush closes a frame on every second tick and
 * moves its samples to the queue that mixInto reads. Z20CoreSound::init must come first, since
 * runTo does nothing while the clock is below 100. Z20PsgStream is a separate path that averages
 * stepped levels over each output sample.
 */
#include "sound/core/corestream.h"

#include "base/diagswitch.h"
#include "sound/core/soundmanager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

bool synthLogOn()
{
    static const bool on = vorn::environmentSet("TAMB_SYNTHLOG");
    return on;
}

// Level statistics of up to 16 streams, printed every 5 s of machine time while the switch is on.
void logSynthLevel(const Z20CoreStream* stream, std::uint64_t t, std::int32_t level, std::int32_t clock)
{
    struct Entry {
        const void* who = nullptr;
        std::uint64_t start = 0;
        long count = 0;
        int peak = 0;
    };
    // One table serves the streams of whatever threads call in, hence the lock. Entries are keyed
    // by address and never released, so a seventeenth stream goes uncounted.
    static std::mutex lock;
    static Entry table[16];
    std::lock_guard<std::mutex> guard(lock);
    int slot = -1;
    for (int i = 0; i < 16; ++i) {
        if (table[i].who == stream) {
            slot = i;
            break;
        }
        if (!table[i].who) {
            table[i].who = stream;
            table[i].start = t;
            slot = i;
            break;
        }
    }
    if (slot < 0)
        return;
    Entry& e = table[slot];
    ++e.count;
    e.peak = std::max(e.peak, std::abs(level));
    if (clock >= 1 && t >= e.start && t - e.start >= 5ull * static_cast<std::uint64_t>(clock)) {
        std::fprintf(stderr, "[synth %d] t=%.1f s: %ld level changes, peak level %d\n", slot,
                     static_cast<double>(t) / clock, e.count, e.peak);
        e.start = t;
        e.count = 0;
        e.peak = 0;
    }
}

} // namespace

void Z20CoreSound::init(std::int32_t R, std::int32_t C)
{
    clock = C;
    buf.clockRate = 0;
    buf.bassFreq = 1;
    buf.setSampleRate(R, 250);
    buf.clockRate = C;
    buf.frac = 0;
    // Samples per cycle in 16.16: 44100 Hz from a 1 MHz clock gives 2890.14, stored as 2890.
    if (C > 0 && R > 0)
        buf.factor =
            static_cast<std::int32_t>(std::min(std::floor(double(R) / C * 65536.0 + 0.5), double(INT_MAX)));
    synth.buf = &buf;
    synth.lastAmp = 0;
    synth.setVolumeUnit(1.0 / 131072.0);
    // The remainder is carried so that 100 ticks add up to C cycles: 3579545 Hz gives ticks of
    // 35795 with 45 over, and the third tick is 35796.
    tickRem = C > 0 ? C % 100 : 0;
    tickLeft = frameLen = C > 0 ? C / 100 : 0;
    ticks = frameCycles = 0;
    const std::size_t perFrame = R > 0 ? 2 * static_cast<std::size_t>(R / 100) : 0;
    // Room for the 64 frames kept before compaction, so that the queue never grows while mixing.
    out.reserve(perFrame * 68 + 64);
    // One frame of silence (882 samples at 44100 Hz) is queued ahead, to be read while the first
    // frame is still open.
    out.assign(perFrame, 0);
    rd = 0;
    last16 = lastSynth = 0;
}

bool Z20CoreStream::flush()
{
    Z20CoreSound& c = core;
    if (++c.ticks != 2)
        return false;
    Z20BlipBuffer& b = c.buf;
    if (!b.buf.empty()) {
        b.modified = 0;
        if (b.clockRate <= 0) {
            b.offset += static_cast<std::uint32_t>(c.frameLen) * static_cast<std::uint32_t>(b.factor);
        } else {
            // The division's remainder stays in frac, so rounding never builds up. At 44100 Hz and
            // 1 MHz, 20000 cycles move offset by exactly 882 samples.
            const std::uint64_t t = std::uint64_t(std::uint32_t(b.sampleRate)) *
                                        std::uint64_t(std::uint32_t(std::max(c.frameLen, 0))) * 65536u +
                                    b.frac;
            b.frac = static_cast<std::uint32_t>(t % static_cast<std::uint64_t>(b.clockRate));
            b.offset += static_cast<std::uint32_t>(t / static_cast<std::uint64_t>(b.clockRate));
        }
        const float gain = c.smVol ? c.smVol->machineGain() : 1.0f;
        std::uint32_t a = static_cast<std::uint32_t>(b.accum);
        const std::int32_t n = std::min(b.samplesAvailable(), b.size);
        for (std::int32_t k = 0; k < n; ++k) {
            // The sample is taken before this entry is added; subtracting the shifted accumulator
            // then pulls it toward zero, which makes the high-pass. Unsigned arithmetic lets
            // overflow wrap. lastSynth keeps the value before gain.
            const std::int32_t s = std::clamp(static_cast<std::int32_t>(a) >> 14, -32768, 32767);
            a += static_cast<std::uint32_t>(b.buf[static_cast<std::size_t>(k)]) -
                 static_cast<std::uint32_t>(static_cast<std::int32_t>(a) >> b.bassShift);
            c.lastSynth = static_cast<std::int16_t>(s);
            c.out.push_back(
                static_cast<std::int16_t>(std::clamp(static_cast<float>(s) * gain, -32768.0f, 32767.0f)));
        }
        b.accum = static_cast<std::int32_t>(a);
        b.removeSamples(n);
        const std::uint64_t o = 2 * static_cast<std::uint64_t>(std::max(b.sampleRate, 0) / 100);
        const std::uint64_t unread = c.out.size() - std::min<std::uint64_t>(c.rd, c.out.size());
        if (unread > 3 * o)
            c.rd = c.out.size() - 3 * o;
        // Erasing in batches spares shifting the queue on every frame.
        if (c.rd > 64 * o) {
            c.out.erase(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(
                                                           std::min<std::uint64_t>(c.rd, c.out.size())));
            c.rd = 0;
        }
    }
    c.ticks = 0;
    c.frameCycles = 0;
    return true;
}

void Z20CoreStream::span(std::int32_t n)
{
    Z20CoreSound& c = core;
    c.frameCycles += n;
    c.tickLeft -= n;
    if (c.tickLeft > 0)
        return;
    std::int32_t fc = c.clock / 100;
    c.tickRem += c.clock % 100;
    if (c.tickRem >= 100) {
        c.tickRem -= 100;
        ++fc;
    }
    const std::int32_t past = -c.tickLeft;
    c.tickLeft += fc;
    // flush measures the ended frame by frameLen, so the new tick's length may be stored only
    // afterwards: alone if a new frame began, otherwise added to the open one.
    if (flush()) {
        c.frameCycles = past;
        c.frameLen = fc;
    } else {
        c.frameLen += fc;
    }
}

namespace {

// A tick must last at least one cycle: below 100 Hz there is no frame timing to keep.
bool timed(const Z20CoreSound& c)
{
    return c.clock >= 100;
}

} // namespace

void Z20CoreStream::runTo(std::uint64_t t)
{
    if (!timed(core))
        return;
    if (t < pos) {
        // A reset can move machine time back; more than a second back resynchronises.
        if (pos - t > static_cast<std::uint64_t>(core.clock))
            pos = t;
        return;
    }
    while (pos < t) {
        // Stopping at the tick's end keeps a span from crossing a frame close; the floor of 1
        // keeps the loop moving if tickLeft is not positive.
        const std::uint64_t left = static_cast<std::uint64_t>(std::max(core.tickLeft, 1));
        const std::uint64_t n = std::min(t - pos, left);
        span(static_cast<std::int32_t>(n));
        pos += n;
    }
}

void Z20CoreStream::advance(std::int32_t cycles)
{
    if (!timed(core) || cycles <= 0)
        return;
    runTo(pos + static_cast<std::uint64_t>(cycles));
}

void Z20CoreStream::setLevel(std::uint64_t t, std::int32_t level)
{
    if (!timed(core))
        return;
    // This may close a frame, so frameCycles is right only afterwards. A t slightly behind pos
    // lands at the current position.
    runTo(t);
    if (!core.buf.buf.empty())
        core.synth.update(core.frameCycles, level);
    if (synthLogOn())
        logSynthLevel(this, t, level, core.clock);
}

void Z20CoreStream::mixInto(std::int32_t* out, int count, std::uint64_t t)
{
    // Runs even when out is null, so frames keep closing with no listener.
    runTo(t);
    if (!out)
        return;
    for (int i = 0; i < count; ++i) {
        if (core.rd < core.out.size())
            core.last16 = core.out[core.rd++];
        out[i] += core.last16;
    }
}

void Z20PsgStream::render(std::int32_t* out, int count, std::uint64_t t)
{
    if (!out || count <= 0 || t <= renderPos) {
        steps.clear();
        renderPos = std::max(renderPos, t);
        return;
    }
    const std::uint64_t span = t - renderPos;
    std::size_t next = 0;
    for (int k = 0; k < count; ++k) {
        // Neighbouring samples share an edge, so no cycle is lost: 100 cycles over 3 samples split
        // as 33, 33 and 34. The 128-bit product cannot overflow.
        const std::uint64_t start =
            renderPos + static_cast<std::uint64_t>(static_cast<unsigned __int128>(k) * span / count);
        const std::uint64_t end =
            renderPos + static_cast<std::uint64_t>(static_cast<unsigned __int128>(k + 1) * span / count);
        __int128 sum = 0;
        std::uint64_t cur = start;
        while (next < steps.size() && steps[next].cyc < end) {
            // A step older than the interval gets no width but still sets level. From level 0, a
            // step to 1000 at cycle 25 of 100 sums to 75000 and yields 750.
            const std::uint64_t tt = std::max(steps[next].cyc, cur);
            sum += static_cast<__int128>(tt - cur) * level;
            cur = tt;
            level = steps[next].level;
            ++next;
        }
        // With more samples than cycles an interval can be empty; the current level is then used,
        // avoiding a division by zero.
        if (end > start)
            out[k] += static_cast<std::int32_t>((sum + static_cast<__int128>(end - cur) * level) /
                                                static_cast<__int128>(end - start));
        else
            out[k] += level;
    }
    steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(next));
    renderPos = t;
}
