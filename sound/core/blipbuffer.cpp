/*
 * Turns amplitude changes at clock times into band-limited samples. Z20BlipSynth::update() adds a
 * scaled kernel of differences to the buffer at a sub-sample position, and readSamples()
 * integrates those differences into levels. In clocked use, update() times count from the start of
 * the current frame, and endFrameInto() then closes the frame, reads it out and moves the origin.
 * Kernel and volume belong to the synth, while offset, remainder and integrator belong to the
 * buffer, so the buffer must be sized before updates can land.
 */
#include "sound/core/blipbuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

void Z20BlipBuffer::setSampleRate(std::int32_t rate, std::int32_t ms)
{
    if (rate <= 0) {
        buf.clear();
        size = 0;
        return;
    }
    // Room for one millisecond more than asked, rounded up: 48000 Hz and 250 ms give 12048
    // samples, and length then comes back as 250. Zero ms asks for the maximum.
    std::int64_t n = ms == 0 ? kMaxSize : (std::int64_t(rate) * (std::int64_t(ms) + 1) + 999) / 1000;
    n = std::clamp<std::int64_t>(n, 1, kMaxSize);
    size = static_cast<std::int32_t>(n);
    // The extra tail holds kernels that start near the last sample.
    buf.assign(static_cast<std::size_t>(size + kExtra), 0);
    sampleRate = rate;
    length = static_cast<std::int32_t>(std::int64_t(size) * 1000 / rate - 1);
    if (clockRate > 0)
        factor = static_cast<std::int32_t>(
            std::min(std::floor(double(rate) / clockRate * 65536.0 + 0.5), double(INT_MAX)));
    // A shift of 31 leaves almost no leak in the integrator. Otherwise each halving of f lowers
    // the shift from 13, so a higher bass frequency leaks faster: 16 Hz at 44100 gives f = 23 and
    // ends at 9.
    bassShift = 31;
    if (bassFreq > 0) {
        bassShift = 13;
        std::int64_t f = (std::int64_t(bassFreq) << 16) / rate;
        while ((f >>= 1) && --bassShift) {
        }
    }
    clear();
}

void Z20BlipBuffer::setClockedRate(std::int32_t rate, std::int32_t clock)
{
    // Zeroed first so that setSampleRate() does not derive factor from the previous clock. The new
    // clock must be positive, as it is a divisor here and in update().
    clockRate = 0;
    bassFreq = 1;
    setSampleRate(rate, 250);
    clockRate = clock;
    frac = 0;
    factor = static_cast<std::int32_t>(static_cast<double>(rate) / clock * 65536.0 + 0.5);
}

// Appends exactly n samples to out for each frame, whatever the buffer produced, and read is the
// consumer's index into out. Both may change here, so a consumer must not keep an older index.
void Z20BlipBuffer::endFrameInto(std::int64_t cycles, std::int32_t n, float gain, std::int16_t& lastSynth,
                                 std::vector<std::int16_t>& out, std::uint64_t& read)
{
    if (clockRate <= 0 || n <= 0)
        return;
    // The division remainder is carried in frac, so rounding never accumulates over frames. At
    // 48000 Hz with a 3000000 Hz clock, 50000 cycles advance offset by exactly 800 samples.
    const unsigned __int128 num = static_cast<unsigned __int128>(static_cast<std::uint32_t>(sampleRate)) *
                                      static_cast<std::uint64_t>(cycles) * 65536u +
                                  frac;
    offset += static_cast<std::uint32_t>(num / static_cast<std::uint32_t>(clockRate));
    frac = static_cast<std::uint32_t>(num % static_cast<std::uint32_t>(clockRate));

    std::array<std::int16_t, 2 * 1920> frame{};
    const std::int32_t want = std::min<std::int32_t>(n, static_cast<std::int32_t>(frame.size()));
    const std::int32_t got = readSamples(frame.data(), want);
    // A short frame is padded with its last sample, or with the previous frame's when it is empty,
    // which avoids a drop to zero. lastSynth is kept before gain is applied.
    const std::int16_t fill = got > 0 ? frame[static_cast<std::size_t>(got - 1)] : lastSynth;
    lastSynth = fill;
    // Surplus whole samples are dropped so that they do not build up as delay; the fractional
    // position survives.
    if (samplesAvailable() > 0)
        removeSamples(samplesAvailable());
    for (std::int32_t i = 0; i < n; ++i) {
        const float v = (i < got ? frame[static_cast<std::size_t>(i)] : fill) * gain;
        out.push_back(static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f)));
    }
    const std::uint64_t keep = kBacklogFrames * static_cast<std::uint64_t>(n);
    // When the consumer falls behind, the oldest unread samples are skipped.
    if (out.size() - read > keep)
        read = out.size() - keep;
    // Consumed samples are erased only in large batches, as each erase moves the rest of the
    // vector.
    if (read > kCompactFrames * static_cast<std::uint64_t>(n)) {
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(read));
        read = 0;
    }
}

void Z20BlipBuffer::clear()
{
    offset = 0;
    accum = 0;
    frac = 0;
    modified = 0;
    std::fill(buf.begin(), buf.end(), 0);
}

// A null out still runs the integrator and consumes the samples.
std::int32_t Z20BlipBuffer::readSamples(std::int16_t* out, std::int32_t max)
{
    if (buf.empty() || max <= 0)
        return 0;
    const std::int32_t n = std::min({max, samplesAvailable(), held()});
    // Unsigned arithmetic: the integrator wraps like the hardware adder instead of overflowing.
    std::uint32_t a = static_cast<std::uint32_t>(accum);
    for (std::int32_t k = 0; k < n; ++k) {
        // The integrator has 14 fraction bits. The level is taken before this slot's difference is
        // added, and the bassShift term lets a constant level decay towards zero.
        const std::int32_t s = static_cast<std::int32_t>(a) >> 14;
        if (out)
            out[k] = static_cast<std::int16_t>(std::clamp(s, -32768, 32767));
        a += static_cast<std::uint32_t>(buf[static_cast<std::size_t>(k)]) -
             static_cast<std::uint32_t>(static_cast<std::int32_t>(a) >> bassShift);
    }
    accum = static_cast<std::int32_t>(a);
    removeSamples(n);
    return n;
}

// Shifts the waiting differences down without integrating them; readSamples() does that before
// calling here.
void Z20BlipBuffer::removeSamples(std::int32_t n)
{
    if (buf.empty() || n <= 0)
        return;
    n = std::min({n, samplesAvailable(), held()});
    offset -= static_cast<std::uint32_t>(n) << 16;
    // Kernels already written reach past the last available sample, so the extra tail must move
    // too, and the vacated slots must be zero for later additions.
    const std::size_t remain = std::min<std::size_t>(static_cast<std::size_t>(samplesAvailable()) + kExtra,
                                                     buf.size() - std::size_t(n));
    std::memmove(buf.data(), buf.data() + n, remain * sizeof(std::int32_t));
    std::fill(buf.begin() + static_cast<std::ptrdiff_t>(remain),
              buf.begin() + static_cast<std::ptrdiff_t>(std::min(remain + std::size_t(n), buf.size())), 0);
}

// Builds one half of a symmetric low-pass impulse, 32 points per sample width of 15 on paper, and
// stores its running integrals in imp.
void Z20BlipSynth::generateKernel(double treble, double rolloffHz, double sampleRate, double cutoffHz)
{
    constexpr int kHalf = 480; // 32 x 15 points
    double oversample = 144.0 / kHalf + 0.85;
    if (cutoffHz > 0)
        oversample = (sampleRate / 2) / cutoffHz;
    double cutoff = rolloffHz * oversample / (sampleRate / 2);
    // Keeps the 1 - cutoff divisor below from reaching zero.
    if (cutoff > 0.999)
        cutoff = 0.999;
    treble = std::clamp(treble, -300.0, 5.0);
    const double maxh = 4096.0;
    // A per-harmonic gain chosen so that the level has changed by treble dB at harmonic 4096.
    const double rolloff = std::pow(10.0, treble / (1 - cutoff) / 81920.0);
    const double powAN = std::pow(rolloff, maxh - maxh * cutoff);

    std::array<double, 64 + kHalf + 64> f{};
    for (int i = 0; i < kHalf; ++i) {
        // The odd multiplier keeps the angle off zero, where the divisor b would vanish.
        const double angle = ((i - kHalf) * 2 + 1) * std::numbers::pi / 8192.0 / (64 * oversample);
        double num = rolloff * std::cos((maxh - 1) * angle) - std::cos(maxh * angle);
        num = num * powAN - rolloff * std::cos((maxh * cutoff - 1) * angle) + std::cos(maxh * cutoff * angle);
        const double d = 1 + rolloff * (rolloff - 2 * std::cos(angle));
        const double b = 2 - 2 * std::cos(angle);
        const double a =
            1 - std::cos(angle) - std::cos(maxh * cutoff * angle) + std::cos((maxh * cutoff - 1) * angle);
        double point = (a * d + num * b) / (b * d);
        point *= 0.54 - 0.46 * std::cos(i * std::numbers::pi / 479.0);
        f[static_cast<std::size_t>(64 + i)] = point;
    }
    // Mirrors the points around the centre, since the sums below read up to 64 points ahead.
    for (int k = 0; k < 64; ++k)
        f[static_cast<std::size_t>(64 + kHalf + k)] = f[static_cast<std::size_t>(64 + kHalf - 1 - k)];

    kernelUnit = 32768;
    double total = 0;
    for (int i = 0; i < kHalf; ++i)
        total += f[static_cast<std::size_t>(64 + i)];
    // Half the impulse sums to 16384, so the whole one matches kernelUnit.
    const double rescale = 16384.0 / total;
    double sum = 0, next = 0;
    imp.fill(0);
    for (int j = 0; j < kUsed; ++j) {
        // next - sum is the total of the 64 points from j on, because the first 64 entries are
        // zero.
        imp[static_cast<std::size_t>(j)] =
            static_cast<std::int16_t>(std::floor((next - sum) * rescale + 0.5));
        sum += f[static_cast<std::size_t>(j)];
        next += f[static_cast<std::size_t>(j + 64)];
    }
    adjustImpulse();
}

// Rounding leaves the taps of a phase slightly off kernelUnit, and the integrator would keep that
// error after every step. The difference goes into one tap per phase pair.
void Z20BlipSynth::adjustImpulse()
{
    for (int p = kPhases - 1; p >= kPhases / 2 - 1; --p) {
        const int p2 = kPhases - 2 - p;
        std::int32_t error = kernelUnit;
        for (int k = 0; k < kHalfWidth; ++k) {
            error -= imp[static_cast<std::size_t>(1 + p + kPhases * k)];
            error -= imp[static_cast<std::size_t>(1 + p2 + kPhases * k)];
        }
        // Here both halves use the same taps, so a correction counts twice.
        if (p == p2)
            error /= 2;
        imp[static_cast<std::size_t>(kUsed - kPhases + p)] =
            static_cast<std::int16_t>(imp[static_cast<std::size_t>(kUsed - kPhases + p)] + error);
    }
}

void Z20BlipSynth::trebleEq(double trebleDb, double rolloffHz, double sampleRate, double cutoffHz)
{
    generateKernel(trebleDb, rolloffHz, sampleRate, cutoffHz);
    if (volumeUnit != 0.0) {
        const double v = volumeUnit;
        // Cleared because setVolumeUnit() ignores an unchanged value, yet the new kernel needs the
        // volume applied again.
        volumeUnit = 0.0;
        setVolumeUnit(v);
    }
}

void Z20BlipSynth::setVolumeUnit(double v)
{
    if (v == volumeUnit)
        return;
    if (kernelUnit == 0)
        generateKernel(-8.0, 0, 44100, 0);
    volumeUnit = v;
    double factor = v * 1073741824.0 / kernelUnit;
    // A small factor would round badly as an integer, so the kernel is shrunk instead. A factor of
    // 0.25 doubles three times to 2 while kernelUnit falls from 32768 to 4096, leaving the product
    // unchanged.
    if (factor > 0.0 && factor < 2.0) {
        int shift = 0;
        while (factor < 2.0) {
            ++shift;
            factor *= 2.0;
        }
        if (shift) {
            kernelUnit >>= shift;
            // The bias makes the values non-negative before shifting and includes half a unit for
            // rounding; offset2 removes it afterwards.
            const std::int32_t offset = 0x8000 + (1 << (shift - 1));
            const std::int32_t offset2 = 0x8000 >> shift;
            for (int i = 0; i < kUsed; ++i) {
                imp[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
                    ((imp[static_cast<std::size_t>(i)] + offset) >> shift) - offset2);
            }
            adjustImpulse();
        }
    }
    deltaFactor = static_cast<std::int32_t>(std::floor(factor + 0.5));
}

void Z20BlipSynth::update(std::int64_t time, std::int32_t amplitude)
{
    const std::int64_t delta = (std::int64_t(amplitude) - lastAmp) * deltaFactor;
    // Updated even when nothing is written below, so the next delta starts from this amplitude.
    lastAmp = amplitude;
    if (!buf || buf->buf.empty() || time < 0)
        return;
    std::uint64_t t;
    if (buf->clockRate > 0) {
        // Uses the same formula and remainder as endFrameInto(), so an update at the frame's last
        // cycle agrees with where the frame ends.
        const unsigned __int128 x =
            static_cast<unsigned __int128>(time) * static_cast<std::uint64_t>(buf->sampleRate) * 65536u +
            buf->frac;
        t = static_cast<std::uint64_t>(x / static_cast<std::uint64_t>(buf->clockRate));
    } else {
        t = static_cast<std::uint64_t>(time) * static_cast<std::uint64_t>(buf->factor);
    }
    const std::uint64_t position = t + buf->offset;
    const std::uint64_t i = position >> 16;
    if (i + 2 * kHalfWidth > buf->buf.size())
        return;
    // The top 6 fraction bits pick the phase: position 0x28000 is sample 2, phase 32.
    const int phase = static_cast<int>((position & 0xFFFF) >> 10);
    std::uint32_t* out = reinterpret_cast<std::uint32_t*>(buf->buf.data()) + i;
    const std::uint32_t d = static_cast<std::uint32_t>(delta);
    for (int k = 0; k < kHalfWidth; ++k)
        out[k] +=
            static_cast<std::uint32_t>(imp[static_cast<std::size_t>(kPhases - phase + kPhases * k)]) * d;
    // The second half reads the stored half-kernel backwards, relying on its symmetry.
    for (int k = 0; k < kHalfWidth; ++k)
        out[kHalfWidth + k] +=
            static_cast<std::uint32_t>(imp[static_cast<std::size_t>(phase + kPhases * (7 - k))]) * d;
    ++buf->modified;
}
