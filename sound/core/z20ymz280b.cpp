/*
 * Plays ranges of a sample ROM through eight-channel registers in the manner of a YMZ280B. Key-on
 * looks for a cached tune that covers the channel's range, or decodes one to 16-bit samples, and
 * binds a free voice to the channel. mix resamples each voice in chunks of up to 50 samples, and
 * nextChunk moves it on, loops it or starts its fade. A voice's state runs from 3 (playing),
 * through 4 if it is released, to 5 (fading) and back to 0 (free). Voices refer to tunes by index,
 * so the two are cleared together.
 */
#include "sound/core/z20ymz280b.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kAdpcmScale[8] = {230, 230, 230, 230, 307, 409, 512, 614};

// Decoded samples per ROM byte of a format, as a fraction num / den.
void samplesPerByte(int mode, std::uint32_t& num, std::uint32_t& den)
{
    num = 1;
    den = 1;
    if (mode == 1 || mode == 4)
        num = 2;
    else if (mode == 3 || mode == 6)
        den = 2;
}

} // namespace

Z20Ymz280b::Z20Ymz280b()
{
    for (int n = 0; n < kChannels; ++n) {
        c[static_cast<std::size_t>(n)].ch = n;
        c[static_cast<std::size_t>(n)].bit = static_cast<std::uint8_t>(1u << n);
    }
    // -1 means that no voice is bound to the channel.
    slot.fill(-1);
}

void Z20Ymz280b::setRom(const std::uint8_t* bytes, std::size_t size)
{
    if (bytes && size)
        rom.assign(bytes, bytes + size);
    else
        rom.clear();
    haveRom = !rom.empty();
}

int Z20Ymz280b::decodeSample(std::uint32_t start, std::uint32_t length, int format)
{
    Tune t;
    t.start = start;
    t.end = start + length;
    // Summed in 64 bits so that a range running past the 32-bit limit fails the size test instead
    // of wrapping to a small address.
    const std::uint64_t endByte = std::uint64_t(start) + length;
    bool usable = haveRom && endByte <= rom.size() && format >= 1 && format <= 3;
    if (usable) {
        usable = false;
        // A range holding nothing but 0xFF is treated as blank and becomes silence. An empty range
        // ends up the same way, since the loop finds no byte.
        for (std::uint64_t a = start; a < endByte; ++a)
            if (rom[a] != 0xFF) {
                usable = true;
                break;
            }
    }
    if (!usable) {
        // The silent mode keeps the density of the format, so the tune lasts as long as the real
        // one would. An unknown format gets mode 5, one sample per byte.
        const int silent = (format >= 1 && format <= 3) ? format + 3 : 5;
        t.mode = static_cast<std::uint8_t>(silent);
        const std::size_t n = silent == 4
                                  ? std::size_t(length) * 2
                                  : (silent == 5 ? std::size_t(length) : (std::size_t(length) + 1) / 2);
        t.samples.assign(n, 0);
    } else {
        t.mode = static_cast<std::uint8_t>(format);
        const std::uint8_t* p = rom.data() + start;
        if (format == 1) {
            t.samples.reserve(std::size_t(length) * 2);
            std::int32_t step = 127, value = 0;
            for (std::uint32_t i = 0; i < length; ++i) {
                for (int half = 0; half < 2; ++half) {
                    const int n = half == 0 ? p[i] >> 4 : p[i] & 15;
                    // The low three bits give the size and bit 3 the sign. From step 127 and value
                    // 0, nibble 7 adds 127 * 15 / 8 = 238 and raises the step to 127 * 614 / 256 =
                    // 304; nibble 15 would subtract 238 instead. The high nibble comes first, and
                    // each result depends on all those before it, so decoding has to begin at the
                    // start of the range.
                    const std::int32_t d = step * (2 * (n & 7) + 1) / 8;
                    value = std::clamp(n & 8 ? value - d : value + d, -32768, 32767);
                    step = std::clamp(step * kAdpcmScale[n & 7] / 256, 127, 24576);
                    t.samples.push_back(static_cast<std::int16_t>(value));
                }
            }
        } else if (format == 2) {
            t.samples.reserve(length);
            for (std::uint32_t i = 0; i < length; ++i)
                t.samples.push_back(static_cast<std::int16_t>(static_cast<std::int8_t>(p[i]) * 256));
        } else {
            // An odd last byte is the high half of a sample whose low byte lies outside the range.
            t.samples.reserve((std::size_t(length) + 1) / 2);
            for (std::uint32_t i = 0; i < length; i += 2) {
                const unsigned lo = i + 1 < length ? p[i + 1] : 0;
                t.samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(p[i] << 8 | lo)));
            }
        }
    }
    tunes.push_back(std::move(t));
    return static_cast<int>(tunes.size()) - 1;
}

std::uint64_t Z20Ymz280b::decodedCount(int mode, std::uint32_t length)
{
    if (mode == 1 || mode == 4)
        return std::uint64_t(length) * 2;
    if (mode == 3 || mode == 6)
        return (std::uint64_t(length) + 1) / 2;
    return length;
}

// Modes 1 to 3 are decoded from the ROM again, so setRom must come first. Silent modes get only
// their range, since tuneBytes works out their length and sampleAt gives 0 without a buffer. Tunes
// are appended, so indexes held elsewhere stay right only if the tunes are rebuilt in their old
// order.
void Z20Ymz280b::rebuildTune(std::uint32_t start, std::uint32_t end, int mode)
{
    if (mode >= 1 && mode <= 3) {
        const int k = decodeSample(start, end - start, mode);
        tunes[static_cast<std::size_t>(k)].end = end;
        return;
    }
    Tune t;
    t.start = start;
    t.end = end;
    t.mode = static_cast<std::uint8_t>(mode);
    tunes.push_back(std::move(t));
}

void Z20Ymz280b::clear()
{
    tunes.clear();
    tunes.shrink_to_fit();
    voice.fill(Voice{});
    slot.fill(-1);
}

void Z20Ymz280b::reset()
{
    index = 0;
    readAddr = 0;
    irqMask = irqEnable = irqPending = 0;
    keyEnable = 0;
    busy = 0;
    ended.fill(0);
    for (int n = 0; n < kChannels; ++n) {
        // Playing voices are released rather than cut, so they still fade out through later mix
        // calls.
        release(n);
        Chan& ch = c[static_cast<std::size_t>(n)];
        ch.pan = 8;
        ch.tune = 0;
        ch.ch = n;
        ch.bit = static_cast<std::uint8_t>(1u << n);
        ch.start = ch.loopStart = ch.loopEnd = ch.end = 0;
        ch.key = ch.tl = ch.L = ch.R = ch.loop = 0;
    }
}

void Z20Ymz280b::setVolume(int level)
{
    volume = level;
    // While muted, only the level is stored, and the voices keep the volume they have.
    if (mute)
        return;
    for (Voice& v : voice)
        v.vol = level * volumePct / 100;
}

std::uint8_t Z20Ymz280b::readStatus()
{
    std::uint8_t status = 0;
    for (int n = 0; n < kChannels; ++n) {
        const std::size_t i = static_cast<std::size_t>(n);
        // Only ends enabled in the mask are reported and cleared. With channels 0 and 2 ended and
        // a mask of 0x01 the result is 0x01, and channel 2 stays marked until the mask lets it
        // through or it is keyed again.
        if (ended[i] && (irqMask & (1u << n))) {
            status = static_cast<std::uint8_t>(status | (1u << n));
            ended[i] = 0;
            release(n);
        }
    }
    irqPending = 0;
    return status;
}

std::int16_t Z20Ymz280b::sampleAt(const std::vector<Tune>& list, std::int64_t tuneIndex,
                                  std::int64_t sampleIndex)
{
    // Indexes are signed because a chunk of no samples at position 0 asks for sample -1, which has
    // to read as 0.
    if (tuneIndex < 0 || sampleIndex < 0 || tuneIndex >= static_cast<std::int64_t>(list.size()))
        return 0;
    const auto& s = list[static_cast<std::size_t>(tuneIndex)].samples;
    if (sampleIndex >= static_cast<std::int64_t>(s.size()))
        return 0;
    return s[static_cast<std::size_t>(sampleIndex)];
}

bool Z20Ymz280b::chunkValid(const Voice& v) const
{
    if (v.inTail)
        return true;
    // Sizes are in bytes while playBegin and playLen count samples, hence the halving. The chunk
    // must lie wholly inside the audio.
    return v.audioBytes != 0 && (v.audioBytes & 1) == 0 && v.playLen != 0 &&
           std::uint64_t(v.audioBytes / 2) >= std::uint64_t(v.playBegin) + v.playLen;
}

std::uint32_t Z20Ymz280b::tuneBytes(int t) const
{
    if (t < 0 || t >= static_cast<int>(tunes.size()))
        return 0;
    const Tune& tune = tunes[static_cast<std::size_t>(t)];
    // A silent tune rebuilt after a load has no buffer; it plays as long as its decoded zeros.
    if (tune.samples.empty() && tune.mode >= 4 && tune.mode <= 6)
        return static_cast<std::uint32_t>(decodedCount(tune.mode, tune.end - tune.start) * 2);
    return static_cast<std::uint32_t>(tune.samples.size() * 2);
}

void Z20Ymz280b::levels(int n)
{
    Chan& ch = c[static_cast<std::size_t>(n)];
    int L = ch.tl, R = ch.tl;
    if (panMode == 0) {
        // Pan 8 is the centre, where both sides get the full level. Past it only the left side
        // drops: with tl 255 and pan 12, L is 255 * 3 * 36 / 255 = 108 and R stays 255.
        if (ch.pan > 8)
            L = ch.tl * (15 - ch.pan) * 36 / 255;
        else if (ch.pan < 8)
            // Pan 0 would give a negative right level; it is held at silence like pan 1.
            R = std::max(0, ch.tl * (ch.pan - 1) * 36 / 255);
    } else if ((panMode == 1 && ch.pan > 8) || (panMode == 2 && ch.pan < 8)) {
        L = R = 0;
    }
    ch.L = static_cast<std::uint8_t>(std::clamp(L, 0, 255));
    ch.R = static_cast<std::uint8_t>(std::clamp(R, 0, 255));
    const int s = slot[static_cast<std::size_t>(n)];
    if (s >= 0) {
        voice[static_cast<std::size_t>(s)].L = ch.L;
        voice[static_cast<std::size_t>(s)].R = ch.R;
    }
}

void Z20Ymz280b::release(int n)
{
    const int s = slot[static_cast<std::size_t>(n)];
    if (s < 0)
        return;
    Voice& v = voice[static_cast<std::size_t>(s)];
    // The binding in slot outlives the note, so the voice may since have been taken by another
    // channel. Checking v.ch keeps this channel from stopping that one's sound.
    if (v.state == 3 && v.ch == n)
        v.state = 4;
}

void Z20Ymz280b::keyOff(int n)
{
    busy = static_cast<std::uint8_t>(busy & ~(1u << n));
    release(n);
}

int Z20Ymz280b::findTune(std::uint32_t start, std::uint32_t end) const
{
    // The first tune that covers the range wins, even if it is larger. The mode is not compared,
    // so keyOn converts its offsets with the tune's own mode.
    for (std::size_t t = 0; t < tunes.size(); ++t)
        if (tunes[t].start <= start && tunes[t].end >= end)
            return static_cast<int>(t);
    return -1;
}

int Z20Ymz280b::findOrDecode(std::uint32_t start, std::uint32_t end, int mode)
{
    int t = findTune(start, end);
    if (t >= 0)
        return t;
    // An inverted range is refused before the unsigned subtraction below could turn it into a huge
    // length.
    if (end < start || tunes.size() >= kMaxTunes)
        return -1;
    const int k = decodeSample(start, end - start, mode);
    tunes[static_cast<std::size_t>(k)].end = end;
    return findTune(start, end);
}

void Z20Ymz280b::keyOn(int n)
{
    Chan& ch = c[static_cast<std::size_t>(n)];
    if (ch.start == ch.end)
        return;
    const int t = findOrDecode(ch.start, ch.end, ch.mode);
    if (t < 0)
        return;
    ch.tune = t;
    busy |= ch.bit;
    const Tune& tune = tunes[static_cast<std::size_t>(t)];
    int loopTune = -1;
    if (tune.start <= ch.loopStart && tune.end >= ch.loopEnd)
        loopTune = t;
    else
        loopTune = findOrDecode(ch.loopStart, std::max(ch.loopEnd, ch.loopStart), ch.mode);
    if (loopTune < 0)
        return;

    int free = -1;
    for (int i = 0; i < kVoices; ++i)
        if (voice[static_cast<std::size_t>(i)].state == 0 && voice[static_cast<std::size_t>(i)].streamEnded) {
            free = i;
            break;
        }
    if (free < 0)
        return;
    slot[static_cast<std::size_t>(n)] = free;
    Voice& v = voice[static_cast<std::size_t>(free)];
    // Fetched by index again because decoding the loop tune may have grown the vector and left the
    // earlier reference dangling.
    const Tune& played = tunes[static_cast<std::size_t>(t)];
    const Tune& looped = tunes[static_cast<std::size_t>(loopTune)];
    // A range inside a larger cached tune plays only its own part: offsets are ROM bytes turned
    // into decoded samples at the tune's format.
    std::uint32_t num, den;
    samplesPerByte(played.mode, num, den);
    // For a tune starting at 0x1000 and a channel starting at 0x1010, mode 1 gives 16 * 2 = 32
    // samples to skip, and mode 3 gives 8.
    const std::uint32_t begin = (ch.start - played.start) * num / den;
    const std::uint32_t trimEnd = (played.end - ch.end) * num / den;
    samplesPerByte(looped.mode, num, den);
    v.loopStartOff = static_cast<std::int32_t>((ch.loopStart - looped.start) * num / den);
    v.loopEndOff =
        static_cast<std::int32_t>(looped.end >= ch.loopEnd ? (looped.end - ch.loopEnd) * num / den : 0);

    v.ch = n;
    v.hz = ch.rate;
    v.L = ch.L;
    v.R = ch.R;
    v.vol = mute ? 0 : volume * volumePct / 100;
    v.loop = ch.loop;
    v.tune = v.data = t;
    v.loopTune = loopTune;
    const std::uint32_t bytes = tuneBytes(t);
    // total, cursor and chunk count bytes of decoded audio, two per sample, while the play fields
    // count samples. A full chunk of 100 bytes is therefore 50 samples.
    v.total = bytes >= 2 * trimEnd ? bytes - 2 * trimEnd : 0;
    v.audioBytes = v.total;
    v.cursor = std::min(2 * begin, v.total);
    v.playBegin = v.cursor / 2;
    v.chunk = std::min<std::uint32_t>(v.total - v.cursor, 100);
    v.playLen = v.chunk / 2;
    v.pos = 0.0;
    v.last = sampleAt(tunes, t, std::int64_t(v.playBegin) + v.playLen - 1);
    v.inTail = false;
    v.stalled = 0;
    v.done = 0;
    // With nothing to play the voice keeps state 0 and stays free for another note.
    if (v.audioBytes != 0 && (v.audioBytes & 1) == 0 && v.chunk >= 1 &&
        std::uint64_t(v.audioBytes / 2) >= std::uint64_t(v.playBegin) + v.playLen) {
        v.loopStarted = 0;
        v.state = 3;
        v.busy = 1;
        v.streamEnded = 0;
        ++plays;
    }
}

void Z20Ymz280b::writeData(std::uint8_t v)
{
    const int r = index;
    if (r < 0x80) {
        // Bits 2 to 4 select the channel, and the other bits form the function. Register 0x45 is
        // channel 1 with g = 9, which lands in the address case as the middle byte of loopStart.
        const int n = (r >> 2) & 7;
        const int g = ((r >> 3) & 0x0C) | (r & 3);
        Chan& ch = c[static_cast<std::size_t>(n)];
        const int s = slot[static_cast<std::size_t>(n)];
        Voice* bound = s >= 0 ? &voice[static_cast<std::size_t>(s)] : nullptr;
        switch (g) {
        case 0:
            ch.fn = (ch.fn & 0x100) | v;
            // The nine-bit fn counts steps of 1/256 of 44100 Hz: 255 gives 44100 and 511 gives
            // 88200.
            ch.rate = (ch.fn + 1) * 44100 >> 8;
            if (bound)
                bound->hz = ch.rate;
            break;
        case 1: {
            ch.fn = (ch.fn & 0xFF) | ((v & 1) << 8);
            ch.loop = (v >> 4) & 1;
            ch.rate = (ch.fn + 1) * 44100 >> 8;
            ch.mode = (v >> 5) & 3;
            if (bound) {
                bound->hz = ch.rate;
                bound->loop = ch.loop;
            }
            // Only a change of the key bit acts. The rate, loop and mode are stored above first
            // because keyOn copies them into the voice.
            if ((v & 0x80) && keyEnable && !ch.key) {
                ended[static_cast<std::size_t>(n)] = 0;
                keyOn(n);
            } else if (!(v & 0x80) && ch.key) {
                keyOff(n);
            }
            // Kept even while keys are disabled, so that enabling them through register 0xFF
            // starts the channels held down.
            ch.key = v & 0x80;
            break;
        }
        case 2:
            ch.tl = v;
            levels(n);
            break;
        case 3:
            ch.pan = v & 15;
            levels(n);
            break;
        default: {
            const int shift = r >> 5 == 1 ? 16 : (r >> 5 == 2 ? 8 : 0);
            std::uint32_t* addr[4] = {&ch.start, &ch.loopStart, &ch.loopEnd, &ch.end};
            std::uint32_t& a = *addr[r & 3];
            a = (a & ~(0xFFu << shift)) | (std::uint32_t(v) << shift);
            break;
        }
        }
        return;
    }
    if (r >= 0x84 && r <= 0x86) {
        const int shift = (0x86 - r) * 8;
        readAddr = (readAddr & ~(0xFFu << shift)) | (std::uint32_t(v) << shift);
    } else if (r == 0xFE) {
        irqMask = v;
    } else if (r == 0xFF) {
        if (keyEnable && !(v & 0x80)) {
            busy = 0;
            for (int n = 0; n < kChannels; ++n)
                release(n);
        } else if (!keyEnable && (v & 0x80)) {
            keyEnable = 0x80;
            for (int n = 0; n < kChannels; ++n)
                if (c[static_cast<std::size_t>(n)].key)
                    keyOn(n);
        }
        keyEnable = v & 0x80;
        irqEnable = (v >> 4) & 1;
    }
}

// Builds a straight ramp of 100 samples from the last one played down to about zero, which avoids
// a click. A last sample of 1000 gives 990, 980 and so on.
void Z20Ymz280b::beginFade(Voice& v)
{
    const float step = static_cast<float>(v.last) / 100.0f;
    for (int j = 0; j < 100; ++j)
        v.tail[static_cast<std::size_t>(j)] =
            static_cast<std::int16_t>(static_cast<float>(v.last) - step * float(j + 1));
    v.inTail = true;
}

void Z20Ymz280b::nextChunk(Voice& v)
{
    v.cursor += v.chunk;
    if (v.cursor >= v.total) {
        if (!v.loop) {
            beginFade(v);
            v.state = 5;
            v.done = 1;
            const int ch = v.ch & 7;
            // Reaching the end is recorded whether or not interrupts are on, so readStatus can
            // report it later; only the pending bit depends on irqEnable.
            ended[static_cast<std::size_t>(ch)] = 1;
            if (irqEnable && (irqMask & (1u << ch)))
                irqPending = static_cast<std::uint8_t>(irqPending | (1u << ch));
            return;
        }
        // The first pass ends in the played tune, and from here on the voice reads the loop tune.
        // Later passes keep that tune and only return to its start offset.
        if (!v.loopStarted) {
            v.loopStarted = 1;
            v.data = v.loopTune;
            v.audioBytes = tuneBytes(v.loopTune);
            if (v.audioBytes == 0)
                v.stalled = 1;
        }
        // The loop offsets are samples, so they are doubled to bytes. A loopStartOff of 32 puts
        // the cursor at byte 64, limited to the trimmed total.
        const std::uint32_t trim = 2 * static_cast<std::uint32_t>(std::max(v.loopEndOff, 0));
        v.total = v.audioBytes >= trim ? v.audioBytes - trim : 0;
        v.cursor = std::min(2 * static_cast<std::uint32_t>(std::max(v.loopStartOff, 0)), v.total);
    }
    v.chunk = std::min<std::uint32_t>(v.total - v.cursor, 100);
    v.playBegin = v.cursor / 2;
    v.playLen = v.chunk / 2;
    v.last = sampleAt(tunes, v.data, std::int64_t(v.playBegin) + v.playLen - 1);
    // A chunk without a whole sample would never advance, so the voice is marked stalled and mix
    // passes over it.
    if (v.chunk <= 1 || !chunkValid(v))
        v.stalled = 1;
}

void Z20Ymz280b::mix(std::int32_t* buffer, int count, int outRate)
{
    if (outRate < 1 || !buffer)
        return;
    for (Voice& v : voice) {
        for (int k = 0; k < count; ++k) {
            if (v.state == 0 || v.stalled)
                break;
            std::uint32_t G = v.inTail ? 100 : v.playLen;
            bool freed = false;
            // A high rate can cross more than one chunk in a step, so this repeats until the
            // position lies inside the current one. The remainder is kept in pos, which keeps the
            // pitch even across chunk borders.
            while (!v.stalled && v.pos >= G) {
                if (G == 0) {
                    v.stalled = 1;
                    break;
                }
                v.pos -= G;
                if (v.state == 3) {
                    nextChunk(v);
                } else if (v.state == 4) {
                    // A release takes effect at the end of the current chunk, where v.last is the
                    // sample just reached and the ramp can join on.
                    beginFade(v);
                    v.state = 5;
                    v.done = 1;
                } else {
                    v.state = 0;
                    v.streamEnded = 1;
                    v.inTail = false;
                    freed = true;
                    break;
                }
                G = v.inTail ? 100 : v.playLen;
            }
            if (freed || v.stalled)
                break;
            const int i = static_cast<int>(v.pos);
            std::int32_t x0, x1;
            if (v.inTail) {
                x0 = i < 100 ? v.tail[static_cast<std::size_t>(i)] : 0;
                x1 = i + 1 < 100 ? v.tail[static_cast<std::size_t>(i + 1)] : x0;
            } else {
                x0 = sampleAt(tunes, v.data, std::int64_t(v.playBegin) + i);
                // The last sample of a chunk is held instead of blended with the next chunk, which
                // has not been set up yet.
                x1 = std::uint32_t(i + 1) < G ? sampleAt(tunes, v.data, std::int64_t(v.playBegin) + i + 1)
                                              : x0;
            }
            const double frac = v.pos - i;
            // Adds to the buffer, so the caller must supply its starting contents. The two sides
            // are averaged to mono, and L, R and vol all at 255 give a gain of 1.
            buffer[k] += static_cast<std::int32_t>((v.L + v.R) * 0.5 * (v.vol / 255.0) / 255.0 *
                                                   (x0 + frac * (x1 - x0)));
            // A rate of 22050 into an output of 44100 advances half a sample at a time. A rate
            // below 1 steps by whole samples, so the voice still reaches its end.
            v.pos += v.hz < 1 ? 1.0 : static_cast<double>(v.hz) / outRate;
        }
    }
}
