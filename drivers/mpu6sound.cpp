// The MPU6 board's sound: the SSI stream turned into mono samples at the host's rate, or, on the
// older path, the program's sound table in SRAM watched and its tunes played from the ROM.
#include "drivers/tmpu6_20.h"

#include "sound/core/sample.h"
#include "sound/core/z20mpu5snd.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Stride of one channel's record. Within it the code below uses the sample pointer at +0, level
// longs at +184 and +188, the rate code at +203 and the play byte at +204.
constexpr uint32_t kMpu6SndChannelBytes = 208;
constexpr uint32_t kMpu6SndTableBytes = 4 * kMpu6SndChannelBytes;

} // namespace

// Maps the record's rate code to Hz; a code outside the list plays at 16000, the same as code 36.
int MPU6_20::snoopRate(uint8_t code)
{
    switch (code) {
    case 24: return 8000;
    case 30: return 12000;
    case 36: return 16000;
    case 42: return 22050;
    case 48: return 32000;
    default: return 16000;
    }
}

Z20Mpu5Snd* MPU6_20::snoopEngine() const
{
    // Null while the SSI converter is on or no sound object exists. The snooping methods still
    // record levels and count plays in the second case, and just skip the engine calls.
    return !dacOn && sound ? &sound->mpu5 : nullptr;
}

namespace {

// The engine's voice that plays on a channel now (state 3), or null.
Z20Mpu5Snd::Voice* mpu6SndVoice(Z20Mpu5Snd* e, int channel, uint8_t state)
{
    // The slot's voice must name this channel in its own ch, so an entry left pointing at a voice
    // now serving another channel gives null. A state of 0 accepts a voice in any state.
    if (!e || channel < 0 || channel >= Z20Mpu5Snd::kMaxChannels)
        return nullptr;
    const int32_t v = e->slot[static_cast<size_t>(channel)];
    if (v < 0 || v >= Z20Mpu5Snd::kVoices)
        return nullptr;
    Z20Mpu5Snd::Voice& voice = e->voice[static_cast<size_t>(v)];
    if (voice.ch != channel || (state && voice.state != state))
        return nullptr;
    return &voice;
}

} // namespace

// ---- the SSI converter ----------------------------------------------------------------------------

void MPU6_20::dacFill(uint64_t time, bool hold)
{
    // Makes the output samples due up to time. k is the index of the next one, and sample k falls
    // at cycle k * kClock / rate. With hold set, or between frames at the same time, the last
    // value v1 is repeated.
    SsiDac& c = dac;
    if (c.rate <= 0)
        return;
    if (c.ring.size() != SsiDac::kRing)
        c.ring.assign(SsiDac::kRing, 0);
    const auto rate = static_cast<uint64_t>(c.rate);
    const uint64_t due = time * rate / kClock;
    if (c.k + rate / 2 < due + 1) {
        // More than half a second behind: the gap is skipped, not filled.
        c.k = due + 1;
        return;
    }
    while (c.k <= due) {
        int32_t value = c.v1;
        if (!hold && c.t0 < c.t1) {
            const uint64_t s = c.k * kClock / rate;
            if (s < c.t1) {
                // A sample due at or before t0 takes v0, because the line would otherwise be
                // extended backwards. Between the frames, v0 = 100 at cycle 1000 and v1 = 200 at
                // cycle 1400 give 125 at cycle 1100.
                if (s <= c.t0)
                    value = c.v0;
                else
                    value = static_cast<int32_t>(c.v0 + static_cast<int64_t>(c.v1 - c.v0) *
                                                            static_cast<int64_t>(s - c.t0) /
                                                            static_cast<int64_t>(c.t1 - c.t0));
            }
        }
        // A full ring gives up its oldest sample to make room. wr and rd run on without being
        // wrapped, and the mask that turns them into positions needs a power-of-two kRing.
        if (c.wr - c.rd > SsiDac::kRing - 1) {
            ++c.dropped;
            ++c.rd;
        }
        c.ring[c.wr & (SsiDac::kRing - 1)] = static_cast<int16_t>(value);
        ++c.wr;
        ++c.k;
        ++c.made;
    }
}

// Takes one stereo frame at its cycle time. The previous frame becomes the start of a segment and
// the new one its end, so output runs one frame behind its input and dacFill can interpolate
// between known values.
void MPU6_20::ssiFrame(int16_t left, int16_t right, bool enabled, uint64_t time)
{
    if (!dacOn)
        return;
    SsiDac& c = dac;
    if (!enabled) {
        // The old level is held up to the moment of switching off, before v1 is cleared. Filling
        // afterwards would turn that stretch into silence.
        if (c.on)
            dacFill(time, true);
        c.t0 = c.t1 = time;
        c.v0 = c.v1 = 0;
        c.on = false;
    } else {
        const int32_t m = (int32_t{left} + int32_t{right}) / 2;
        if (c.on) {
            c.t0 = c.t1;
            c.v0 = c.v1;
            c.v1 = m;
            c.t1 = time;
            dacFill(time, false);
        } else {
            // The first frame after a pause fills the gap with the held value before storing its
            // own. Setting t0 and t1 equal then keeps the next fill from ramping across the pause.
            dacFill(time, true);
            c.on = true;
            c.t0 = c.t1 = time;
            c.v0 = c.v1 = m;
        }
        ssiPeak_ = std::max(ssiPeak_, std::abs(m));
    }
    ssiLogs(left, right);
}

// Adds n samples into mix, leaving what other sources put there. Returns 0 when this path cannot
// serve the call, and n otherwise, even while the ring is still priming and mix is left as it was.
int MPU6_20::ssiPull(int32_t* mix, int n, int32_t rate)
{
    if (!dacOn || rate <= 0 || n <= 0 || !mix)
        return 0;
    SsiDac& c = dac;
    // k counts samples at the old rate, so a new rate empties the ring and restarts k just after
    // the current cycle. This is also how the first pull gets going.
    if (rate != c.rate) {
        if (c.ring.size() != SsiDac::kRing)
            c.ring.assign(SsiDac::kRing, 0);
        c.rate = rate;
        c.wr = c.rd = 0;
        c.last = 0;
        c.primed = false;
        c.k = cycles64 * static_cast<uint64_t>(rate) / kClock + 1;
        c.t0 = c.t1 = cycles64;
    }
    // While the converter is off, ssiFrame makes no samples, so the pull itself fills silence up
    // to now. Without it the ring would run dry during pauses.
    if (!c.on)
        dacFill(cycles64, true);
    const auto count = static_cast<uint32_t>(n);
    // Playback begins once the request plus 256 samples are waiting: a pull of 512 needs 768. The
    // margin absorbs uneven frame arrival.
    if (!c.primed) {
        if (c.buffered() < count + 256)
            return n;
        c.primed = true;
    }
    // Bounds the delay when the host falls behind. For n = 512, more than 4608 waiting samples
    // make rd jump forward until 1024 remain, and the skipped ones count as dropped.
    if (c.buffered() > count + 4096) {
        const uint32_t skipTo = c.wr - count - 512;
        c.dropped += skipTo - c.rd;
        c.rd = skipTo;
    }
    for (int i = 0; i < n; ++i) {
        // An empty ring repeats the last sample, as a drop to zero would be heard as a click.
        if (c.wr == c.rd) {
            ++c.under;
        } else {
            c.last = c.ring[c.rd & (SsiDac::kRing - 1)];
            ++c.rd;
        }
        mix[i] += int32_t{c.last} * 1024 / 255;
    }
    return n;
}

// Diagnostics only, printed to stderr on request; neither frame value is used. The fields ending
// in an underscore remember what was last printed, so the table log speaks only on a change.
void MPU6_20::ssiLogs(int16_t, int16_t)
{
    const double t = static_cast<double>(cycles64) / kClock;
    if (switches_->sndTab && soundBase) {
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t base = soundBase + kMpu6SndChannelBytes * i;
            // The table is read only while rambar has bit 0 set and the channel's play byte lies
            // in the same 32 KB block.
            if (!(rambar & 1) || ((base + 204) >> 15) != (rambar >> 15))
                break;
            const uint8_t play = inspect8(base + 204);
            const uint32_t l0 = uint32_t{inspect8(base + 184)} << 24 | uint32_t{inspect8(base + 185)} << 16 |
                                uint32_t{inspect8(base + 186)} << 8 | inspect8(base + 187);
            const uint32_t l1 = uint32_t{inspect8(base + 188)} << 24 | uint32_t{inspect8(base + 189)} << 16 |
                                uint32_t{inspect8(base + 190)} << 8 | inspect8(base + 191);
            if (play != sndTabPlay_[i]) {
                const uint32_t sample = uint32_t{inspect8(base)} << 24 | uint32_t{inspect8(base + 1)} << 16 |
                                        uint32_t{inspect8(base + 2)} << 8 | inspect8(base + 3);
                std::fprintf(stderr, "[sndtab %.4f] ch %u play %02X -> %02X sample %08X levels %08X %08X\n",
                             t, i, sndTabPlay_[i], play, sample, l0, l1);
                sndTabPlay_[i] = play;
            }
            const uint64_t levels = uint64_t{l0} << 32 | l1;
            if (levels != sndTabLevels_[i]) {
                auto word = [this](uint32_t offset) {
                    const uint32_t a = (rambar & ~0x7FFFu) + offset;
                    return static_cast<unsigned>(inspect8(a) << 8 | inspect8(a + 1));
                };
                std::fprintf(stderr, "[sndtab %.4f] ch %u levels %08X %08X group %04X %04X master %04X\n", t,
                             i, l0, l1, word(0x500A), word(0x500C), word(0x500E));
                sndTabLevels_[i] = levels;
            }
        }
    }
    // Prints when the emulated second changes. Frames and underruns are differences since the last
    // print and the peak restarts at zero, while made, under and dropped are running totals.
    if (switches_->ssiLog && cycles64 / kClock != ssiSecond_) {
        std::fprintf(
            stderr,
            "[ssi %llu s] %llu frames, %llu underruns, peak %d, host made %llu under %llu dropped %llu\n",
            static_cast<unsigned long long>(ssiSecond_),
            static_cast<unsigned long long>(ssiTx.frames - ssiFramesAt_),
            static_cast<unsigned long long>(ssiTx.underruns - ssiUnderAt_), ssiPeak_,
            static_cast<unsigned long long>(dac.made), static_cast<unsigned long long>(dac.under),
            static_cast<unsigned long long>(dac.dropped));
        ssiSecond_ = cycles64 / kClock;
        ssiFramesAt_ = ssiTx.frames;
        ssiUnderAt_ = ssiTx.underruns;
        ssiPeak_ = 0;
    }
}

// ---- the snooping path ----------------------------------------------------------------------------

void MPU6_20::snoopSoundByte(uint32_t a, uint8_t value)
{
    // Watches program writes for a channel's play byte. Offset 620 is channel 620 / 208 = 2 at 620
    // % 208 = 204, a play byte; other offsets are ignored.
    if (dacOn || a < soundBase || a >= soundBase + kMpu6SndTableBytes)
        return;
    const uint32_t off = a - soundBase;
    const int ch = static_cast<int>(off / kMpu6SndChannelBytes);
    if (off % kMpu6SndChannelBytes != 204)
        return;
    const double t = static_cast<double>(cycles64) / kClock;
    Z20Mpu5Snd* snd = snoopEngine();
    // Writing 1 starts a tune. The sample pointer and rate code are read from the record at this
    // moment, so the program must have stored them before the play byte; the levels come from
    // snoopSoundWord's copies.
    if (value == 1) {
        const uint32_t sample = uint32_t{inspect8(a - 204)} << 24 | uint32_t{inspect8(a - 203)} << 16 |
                                uint32_t{inspect8(a - 202)} << 8 | inspect8(a - 201);
        const int rate = snoopRate(inspect8(a - 1));
        ++sndPlays;
        const size_t i = static_cast<size_t>(ch);
        if (switches_->sndLog) {
            const Z20Mpu5Snd::Voice* v = mpu6SndVoice(snd, ch, 0);
            std::fprintf(stderr,
                         "[snd] t=%.4f ch %d play %08X rate %d busy %d L %04X R %04X levels %08X %08X\n", t,
                         ch, sample, rate, snd ? (v ? v->busy : 0) : 255, sndL[i], sndR[i],
                         uint32_t{inspect8(a - 20)} << 24 | uint32_t{inspect8(a - 19)} << 16 |
                             uint32_t{inspect8(a - 18)} << 8 | inspect8(a - 17),
                         uint32_t{inspect8(a - 16)} << 24 | uint32_t{inspect8(a - 15)} << 16 |
                             uint32_t{inspect8(a - 14)} << 8 | inspect8(a - 13));
        }
        if (snd)
            snd->playTune(static_cast<int32_t>(sample), ch, sndL[i], sndR[i], rate);
        return;
    }
    // Every value other than 1 is a stop, which ends the voice only if it is in state 3.
    if (switches_->sndLog)
        std::fprintf(stderr, "[snd] t=%.4f ch %d stop (byte %02X)\n", t, ch, value);
    if (mpu6SndVoice(snd, ch, 3))
        snd->endVoice(ch);
}

// Follows the low words of the two level longs, at +186 and +190. They are kept even when no
// engine is there or nothing plays, so that the next playTune starts at the right levels. A
// repeated value does nothing.
void MPU6_20::snoopSoundWord(uint32_t a, uint16_t value)
{
    if (dacOn || a < soundBase || a >= soundBase + kMpu6SndTableBytes)
        return;
    const uint32_t off = a - soundBase;
    const int ch = static_cast<int>(off / kMpu6SndChannelBytes);
    const uint32_t at = off % kMpu6SndChannelBytes;
    const size_t i = static_cast<size_t>(ch);
    const double t = static_cast<double>(cycles64) / kClock;
    Z20Mpu5Snd* snd = snoopEngine();
    if (at == 186) {
        if (value == sndL[i])
            return;
        sndL[i] = value;
        if (switches_->sndLog)
            std::fprintf(stderr, "[snd] t=%.4f ch %d level L %04X\n", t, ch, value);
        if (snd)
            snd->setVoiceLevels(ch, value & 0xFF, sndR[i] & 0xFF);
    } else if (at == 190) {
        if (value == sndR[i])
            return;
        sndR[i] = value;
        if (switches_->sndLog)
            std::fprintf(stderr, "[snd] t=%.4f ch %d level R %04X\n", t, ch, value);
        if (Z20Mpu5Snd::Voice* v = mpu6SndVoice(snd, ch, 3)) {
            v->R = value & 0xFF;
            v->L = sndL[i] & 0xFF;
        }
    }
}

// Reports finished tunes to the program by clearing the channel's play byte in its table. busy is
// cleared first, so one ending is reported once.
void MPU6_20::soundTick()
{
    Z20Mpu5Snd* snd = snoopEngine();
    if (!snd)
        return;
    for (int ch = 0; ch < 4; ++ch) {
        Z20Mpu5Snd::Voice* v = mpu6SndVoice(snd, ch, 0);
        if (!v || !v->busy || !v->ended)
            continue;
        v->busy = 0;
        if (switches_->sndLog)
            std::fprintf(stderr, "[snd] t=%.4f ch %d ended -> play byte 0\n",
                         static_cast<double>(cycles64) / kClock, ch);
        // The program sees its tune finished.
        write8(soundBase + kMpu6SndChannelBytes * static_cast<uint32_t>(ch) + 204, 0);
    }
}
