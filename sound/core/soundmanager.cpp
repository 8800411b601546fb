/*
 * Plays machine phrases and effect samples on two banks of 16 voices and adds them to a float
 * block. A start call takes an idle voice, points it at sample data and sets state 3; no voice is
 * stolen, so a sound is dropped when its bank is full. mixVoices then moves through the data in
 * chunks of up to 50 samples. A stop sets state 4, the next chunk end turns that into a fade (5),
 * and the end of the fade makes the voice idle again. Effect samples are loaded when first needed.
 */
#include "sound/core/soundmanager.h"

#include "sound/core/effecttable.h"
#include "sound/core/wavfile.h"
#include "sound/core/wavrec.h"

#include <algorithm>

void Z20SoundManager::SampleData::resetStorage(std::int64_t n)
{
    std::vector<std::int16_t> fresh(static_cast<std::size_t>(std::max<std::int64_t>(0, n)));
    data.swap(fresh);
}

void Z20SoundManager::clearVoice(Voice& v)
{
    static const Voice cleared;
    v = cleared;
}

// The product is cut to an integer before the float division: master 50 and level 255 give 127, so
// the gain is 127 / 255.
float Z20SoundManager::machineGain() const
{
    return static_cast<float>((master * level) / 100) / 255.0f;
}

namespace {

using Voice = Z20SoundManager::Voice;

std::int16_t sampleAt(const Voice& v, std::int64_t i)
{
    if (!v.src || i < 0 || i >= static_cast<std::int64_t>(v.src->data.size()))
        return 0;
    return v.src->data[static_cast<std::size_t>(i)];
}

// Builds a ramp from the last sample of the finished chunk down to zero, to avoid a click: from
// 1000 it runs 990, 980 and so on to 0. The chunk length of 100 makes mixVoice step through the
// tail at the voice's own rate.
void startFade(Voice& v)
{
    for (int k = 0; k < 100; ++k)
        v.tail[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(v.last - v.last * (k + 1) / 100);
    v.state = 5;
    v.ended = 1;
    v.inTail = 1;
    v.chunk = 100;
}

// Sets the chunk that starts at pos of data; false when the data has no sample there.
bool takeChunk(Voice& v, const std::vector<std::int16_t>& data)
{
    const std::int64_t remaining = static_cast<std::int64_t>(data.size()) - v.pos;
    if (v.pos < 0 || remaining <= 0)
        return false;
    v.chunk = static_cast<std::int32_t>(std::min<std::int64_t>(50, remaining));
    v.last = data[static_cast<std::size_t>(v.pos + v.chunk - 1)];
    return true;
}

// Crosses one chunk boundary of a voice whose position reached the chunk's end.
void chunkEnd(Voice& v)
{
    switch (v.state) {
    // The choices are tried in order: more data, then the loop, then the callback, then the fade.
    // A looping voice with data does not reach its callback.
    case 3: {
        v.pos += v.chunk;
        if (v.src && takeChunk(v, v.src->data))
            return;
        if (v.loop && v.src && !v.src->data.empty()) {
            v.pos = 0;
            takeChunk(v, v.src->data);
            return;
        }
        if (v.cbArmed) {
            // Disarmed before the call, so the callback is asked once for each arming.
            v.cbArmed = 0;
            Z20SoundManager::SampleData* s = v.next ? v.next() : nullptr;
            if (s && !s->data.empty()) {
                v.src = s;
                v.pos = 0;
                takeChunk(v, s->data);
                return;
            }
        }
        startFade(v);
        return;
    }
    case 4: startFade(v); return;
    default:
        v.state = 0;
        v.streamEnded = 1;
        v.inTail = 0;
        return;
    }
}

void mixVoice(Voice& v, float* out, int count, int outRate, float gain)
{
    // A negative rate (a format chunk's rate above 2^31) is held like rate 0: the voice stands.
    const double step = v.rate > 0 ? static_cast<double>(v.rate) / outRate : 0.0;
    for (int i = 0; i < count && v.state != 0; ++i) {
        const int idx = static_cast<int>(v.frac);
        std::int32_t s0, s1;
        if (v.inTail) {
            s0 = idx >= 0 && idx < 100 ? v.tail[static_cast<std::size_t>(idx)] : 0;
            s1 = idx + 1 >= 0 && idx + 1 < 100 ? v.tail[static_cast<std::size_t>(idx + 1)] : 0;
        } else {
            // pos is the start of the chunk and frac the place inside it, so the neighbour may
            // come from the next chunk.
            s0 = sampleAt(v, static_cast<std::int64_t>(v.pos) + idx);
            s1 = sampleAt(v, static_cast<std::int64_t>(v.pos) + idx + 1);
        }
        out[i] += static_cast<float>(s0 + (v.frac - idx) * (s1 - s0)) * gain;
        v.frac += step;
        // A step can pass more than one short chunk, hence the loop. The old length has to be
        // subtracted before chunkEnd sets a new one: 49.5 + 2 with a chunk of 50 leaves 1.5.
        while (v.state != 0 && v.frac >= v.chunk) {
            v.frac -= v.chunk;
            chunkEnd(v);
        }
    }
}

bool active(const Voice& v)
{
    return v.state == 3 || v.state == 4 || v.state == 5;
}

} // namespace

void Z20SoundManager::mixVoices(float* out, int n, int outRate)
{
    if (!out || n <= 0 || outRate <= 0)
        return;
    // Machine voices follow master and level; the effect voices below use their own vol instead.
    const float g = machineGain();
    for (Voice& v : voice) {
        if (active(v))
            mixVoice(v, out, n, outRate, static_cast<float>(v.L) * g / 255.0f);
    }
    for (Voice& v : fxVoice) {
        if (active(v))
            mixVoice(v, out, n, outRate,
                     (static_cast<float>(v.vol) / 255.0f) * static_cast<float>(v.L) / 255.0f);
    }
}

void Z20SoundManager::startVoice(Voice& v, SampleData& s, bool loop)
{
    v.src = &s;
    v.pos = 0;
    v.rate = s.rate;
    v.L = v.R = 255;
    v.chunk = static_cast<std::int32_t>(std::min<std::size_t>(50, s.data.size()));
    v.last = v.chunk > 0 ? s.data[static_cast<std::size_t>(v.chunk - 1)] : 0;
    v.loop = loop ? 1 : 0;
    v.state = 3;
    v.ended = 0;
    v.streamEnded = 0;
    v.busy = 1;
    v.inTail = 0;
    v.frac = 0.0;
    v.vol = muted ? 0 : fxVolume;
    // A reused voice must not call the callback of its earlier sound; playSample arms its own
    // afterwards.
    v.cbArmed = 0;
    v.next = nullptr;
    ++fxPlays;
    // A new number for each start lets a holder of the pointer see that the voice was reused.
    v.serial = ++fxSerial;
}

void Z20SoundManager::log(const char* kind, int index, const std::string& detail)
{
    if (logHook)
        logHook(kind, index, detail);
}

Z20SoundManager::SampleData* Z20SoundManager::effectSample(int index)
{
    if (index < 0 || index >= kFxSamples)
        return nullptr;
    SampleData& s = fxSamples[static_cast<std::size_t>(index)];
    if (s.loaded && !s.data.empty())
        return &s;
    // A failed load is not remembered, so the file is looked for again at the next request.
    return loadSample(index);
}

Z20SoundManager::SampleData* Z20SoundManager::loadSample(int index)
{
    if (index < 0 || index >= kFxSamples)
        return nullptr;
    const std::string path = pathResolver ? pathResolver(kFxSampleTable[index].file) : std::string();
    SampleData read;
    if (!path.empty() && readWavMono16(path, read) && !read.data.empty()) {
        SampleData& s = fxSamples[static_cast<std::size_t>(index)];
        s = std::move(read);
        fxPaths[static_cast<std::size_t>(index)] = path;
        log("wav loaded", index, path);
        return &s;
    }
    log("wav missing", index, path);
    return nullptr;
}

namespace {

Voice* firstIdle(std::array<Voice, Z20SoundManager::kVoices>& bank)
{
    for (Voice& v : bank) {
        if (v.state == 0)
            return &v;
    }
    return nullptr;
}

} // namespace

void Z20SoundManager::playEffect(int event, int fxSlotIndex)
{
    if (fxSlotIndex < 0 || fxSlotIndex >= kFxSlots || event < 0 || event >= kFxEventCount)
        return;
    const Z20FxEvent& row = kFxEventTable[static_cast<std::size_t>(event)];
    for (int i = 0; i < row.count && i < 2; ++i) {
        const int s = row.sample[i];
        if (s < 0 || s > 54)
            continue;
        SampleData* sample = effectSample(s);
        if (!sample)
            continue;
        Voice* v = firstIdle(fxVoice);
        if (!v)
            continue;
        const Z20FxSample& info = kFxSampleTable[s];
        startVoice(*v, *sample, info.loop);
        FxPair& pair = fxSlot[static_cast<std::size_t>(fxSlotIndex)][static_cast<std::size_t>(i)];
        // Untracked one-shots are not recorded, so stopEffectSlot lets them play out. A loop is
        // recorded in any case, since it would not end by itself.
        if (info.untracked && !info.loop) {
            pair.v = nullptr;
        } else {
            pair.v = v;
            pair.serial = v->serial;
        }
        log("effect", event, fxPaths[static_cast<std::size_t>(s)]);
    }
}

// True means that the callback was armed, not that a sound started: without next the result is
// false even when the sample plays.
bool Z20SoundManager::playSample(int index, NextFn next)
{
    if (index < 0 || index >= kFxSamples)
        return false;
    SampleData* sample = effectSample(index);
    if (!sample)
        return false;
    Voice* v = firstIdle(fxVoice);
    if (!v)
        return false;
    startVoice(*v, *sample, false);
    v->ch = 255;
    bool armed = false;
    if (next) {
        v->next = std::move(next);
        v->cbArmed = 1;
        armed = true;
    }
    log("wav", index, fxPaths[static_cast<std::size_t>(index)]);
    return armed;
}

void Z20SoundManager::startSample(z20em::WavRec& request)
{
    if (request.index < 0 || request.index >= kFxSamples)
        return;
    SampleData* sample = effectSample(request.index);
    if (!sample)
        return;
    Voice* v = firstIdle(fxVoice);
    // A full bank clears the voice in the request, while a bad index or a missing sample leaves
    // the request untouched.
    if (!v) {
        request.voice = nullptr;
        request.serial = 0;
        return;
    }
    startVoice(*v, *sample, request.loop != 0);
    request.voice = v;
    request.serial = v->serial;
    log("wav rec", request.index, fxPaths[static_cast<std::size_t>(request.index)]);
}

void Z20SoundManager::stopEffectSlot(int fxSlotIndex)
{
    if (fxSlotIndex < 0 || fxSlotIndex >= kFxSlots)
        return;
    static const std::string empty;
    for (FxPair& pair : fxSlot[static_cast<std::size_t>(fxSlotIndex)]) {
        if (!pair.v)
            continue;
        // If the slot recorded serial 7 and the voice now carries 9, it belongs to a later sound
        // and is left alone.
        if (pair.v->state == 3 && pair.v->serial == pair.serial) {
            pair.v->state = 4;
            pair.v->loop = 0;
            pair.v->busy = 0;
            log("stop slot", fxSlotIndex, empty);
        }
        pair.v = nullptr;
    }
}

void Z20SoundManager::playPhrase(int phrase, int channel, int loop, std::uint32_t rate, int levelCode)
{
    if (channel < 0 || channel > 7)
        return;
    if (phrase == 0) {
        for (int c = 0; c < 2; ++c) {
            Voice* v = slot[static_cast<std::size_t>(c)];
            if (v && v->state == 3) {
                v->state = 4;
                v->loop = 0;
                v->busy = 0;
                if (stopHook)
                    stopHook(c);
            }
        }
        return;
    }
    if (phrase < 0 || phrase >= kSlots)
        return;
    SampleData& s = samples[static_cast<std::size_t>(phrase)];
    if (!s.loaded || s.data.empty())
        return;
    Voice*& current = slot[static_cast<std::size_t>(channel)];
    // The old voice fades while the new phrase starts on another one, so both sound for a moment.
    // The stop stands even if no idle voice is found. The ch test skips a voice that another
    // channel has since taken.
    if (current && current->ch == channel && current->state == 3) {
        current->state = 4;
        current->loop = 0;
        current->busy = 0;
    }
    Voice* v = nullptr;
    for (Voice& c : voice) {
        if (c.state == 0 && c.streamEnded) {
            v = &c;
            break;
        }
    }
    if (!v)
        return;
    current = v;
    // A rate given by the caller is relative to 16000: 12000 on a sample of 8000 Hz gives 6000.
    // The product is 32-bit unsigned, so it must stay below 2^32.
    v->ch = channel;
    if (rate != 0)
        v->rate = static_cast<std::int32_t>(rate * static_cast<std::uint32_t>(s.rate) / 16000u);
    else if (s.divisor != 0)
        v->rate = s.clock / s.divisor;
    else
        v->rate = s.rate;
    v->src = &s;
    v->pos = 0;
    v->chunk = static_cast<std::int32_t>(std::min<std::size_t>(50, s.data.size()));
    v->loop = loop != 0 ? 1 : 0;
    // Codes 1 and 2 give L 205 and 155; other values are subtracted as they are, so 0 is full
    // volume.
    const int attenuation = levelCode == 1 ? 50 : levelCode == 2 ? 100 : levelCode;
    v->L = v->R = 255 - attenuation;
    v->last = s.data[static_cast<std::size_t>(v->chunk - 1)];
    v->state = 3;
    v->ended = 0;
    v->streamEnded = 0;
    v->busy = 1;
    v->inTail = 0;
    v->frac = 0.0;
    ++plays;
}

void Z20SoundManager::clearEffects()
{
    for (SampleData& s : fxSamples) {
        std::vector<std::int16_t>().swap(s.data);
        s.rate = s.clock = 0;
        s.divisor = s.loaded = 0;
    }
    for (std::string& p : fxPaths)
        std::string().swap(p);
    // The voices point into fxSamples and the slots point at voices, so all are reset together.
    // fxSerial goes on counting, which keeps old serials from matching new starts.
    for (Voice& v : fxVoice)
        clearVoice(v);
    for (auto& pairs : fxSlot)
        pairs = {};
}

void Z20SoundManager::clearMachineSamples()
{
    for (SampleData& s : samples) {
        std::vector<std::int16_t>().swap(s.data);
        s.rate = s.clock = 0;
        s.divisor = s.loaded = 0;
    }
    count = 0;
    okiBanks = 0;
    bankMaskByte = 0;
    // Voices fall silent at once here, without a fade, because their sample data is gone.
    for (Voice& v : voice)
        clearVoice(v);
    slot.fill(nullptr);
    clearEffects();
}
