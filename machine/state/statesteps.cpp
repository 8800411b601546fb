#include "machine/state/statesteps.h"

#include "machine/snapshot/postloadfixups.h"
#include "machine/state/sound_generated.h"

#include <cstdint>
#include <cstring>

namespace {

// The position of source in samples, or -1.
std::int32_t positionIn(const auto& samples, const Z20SoundManager::SampleData* source)
{
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (&samples[i] == source)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

void visitVoices(SnapshotArchive& ar, std::string_view name, Z20SoundManager& manager,
                 std::array<Z20SoundManager::Voice, Z20SoundManager::kVoices>& voices)
{
    ar.pushContext(&manager);
    ar.pushName(name);
    for (std::uint32_t i = 0; i < voices.size() && !ar.failed; ++i) {
        ar.pushIndex(i);
        ar.visit(voices[i]);
        ar.popName();
    }
    ar.popName();
    ar.popContext();
}

} // namespace

template <>
void SnapshotArchive::voiceSource<Z20SoundManager::Voice>(std::string_view name,
                                                          Z20SoundManager::Voice& voice)
{
    if (failed)
        return;
    auto* m = findContext<Z20SoundManager>();
    if (!m) {
        fail("sound voice visited outside its manager");
        return;
    }
    std::int32_t list = -1;
    std::int32_t index = -1;
    if (mode == Save && voice.src) {
        if ((index = positionIn(m->samples, voice.src)) >= 0) {
            list = 0;
        } else if ((index = positionIn(m->fxSamples, voice.src)) >= 0) {
            list = 1;
        } else {
            failBusy("a sound voice plays a test sound (not part of the machine)");
            return;
        }
    }
    pushName(name);
    list = controlValue("list", list);
    index = controlValue("index", index);
    popName();
    if (!reading() || failed)
        return;
    const bool inRange = (list == -1 && index == -1) ||
                         (list == 0 && index >= 0 && index < Z20SoundManager::kSlots) ||
                         (list == 1 && index >= 0 && index < Z20SoundManager::kFxSamples);
    if (!inRange) {
        fail("value out of range for this system");
        return;
    }
    if (mode != Load)
        return;
    if (list == -1) {
        voice.src = nullptr;
    } else if (list == 0) {
        voice.src = &m->samples[static_cast<std::size_t>(index)];
    } else {
        Z20SoundManager::SampleData* sample = &m->fxSamples[static_cast<std::size_t>(index)];
        if (!sample->loaded) {
            if (Z20SoundManager::SampleData* read = m->loadSample(index))
                sample = read;
        }
        voice.src = sample;
        // An effect whose WAV is missing here keeps its unloaded record; it must not loop on
        // nothing once the machine runs.
        if (!sample->loaded) {
            Z20SoundManager::Voice* v = &voice;
            postLoadFixups().push_back([v] { v->loop = 0; });
        }
    }
}

namespace savestate_steps {

void machineVoices(SnapshotArchive& ar, std::string_view name, Z20SoundManager& manager)
{
    visitVoices(ar, name, manager, manager.voice);
}

void effectVoices(SnapshotArchive& ar, std::string_view name, Z20SoundManager& manager)
{
    visitVoices(ar, name, manager, manager.fxVoice);
}

void effectSlots(SnapshotArchive& ar, std::string_view name, Z20SoundManager& manager)
{
    ar.pushName(name);
    for (std::uint32_t i = 0; i < manager.fxSlot.size() && !ar.failed; ++i) {
        for (std::uint32_t j = 0; j < 2 && !ar.failed; ++j) {
            Z20SoundManager::FxPair& pair = manager.fxSlot[i][j];
            ar.pushIndex(i * 2 + j);
            ar.pointerIntoArray("v", pair.v, manager.fxVoice.data(), Z20SoundManager::kVoices);
            ar.field("serial", pair.serial);
            ar.popName();
        }
    }
    ar.popName();
}

void ym2413Seed(SnapshotArchive& ar, std::string_view name, Z20Ym2413& chip)
{
    std::atomic<std::uint32_t>* word = chip.noiseSeedWord();
    std::uint32_t seed = word ? word->load(std::memory_order_relaxed) : 0;
    ar.field(name, seed);
    if (ar.mode == SnapshotArchive::Load && !ar.failed && word)
        word->store(seed, std::memory_order_relaxed);
}

namespace {
struct YmzTuneKey {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint8_t mode = 0;
};

void snapshotVisit(SnapshotArchive& ar, YmzTuneKey& k)
{
    ar.field("start", k.start);
    ar.field("end", k.end);
    ar.field("mode", k.mode);
}
} // namespace

void ymzTunes(SnapshotArchive& ar, std::string_view name, Z20Ymz280b& chip)
{
    if (ar.failed)
        return;
    std::vector<YmzTuneKey> keys;
    if (ar.mode == SnapshotArchive::Save) {
        keys.reserve(chip.tunes.size());
        for (const auto& t : chip.tunes)
            keys.push_back({t.start, t.end, t.mode});
    }
    const std::uint64_t at = ar.position;
    ar.recordVector(name, keys, static_cast<std::uint32_t>(Z20Ymz280b::kMaxTunes),
                    [&ar](YmzTuneKey& k) { snapshotVisit(ar, k); });
    if (!ar.reading() || ar.failed)
        return;
    if (ar.mode == SnapshotArchive::Check) {
        // A check pass stores nothing: the keys are read from the input, which the pass has just
        // measured (a count, then start, end and mode of each).
        std::uint32_t n = 0;
        std::memcpy(&n, ar.input + at, 4);
        keys.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t* p = ar.input + at + 4 + 9ull * i;
            std::memcpy(&keys[i].start, p, 4);
            std::memcpy(&keys[i].end, p + 4, 4);
            keys[i].mode = p[8];
        }
    }
    std::uint64_t total = 0;
    for (const auto& k : keys) {
        const std::uint64_t bytes = std::uint64_t(k.end) - k.start;
        total += bytes;
        if (k.mode < 1 || k.mode > 6 || k.end < k.start || bytes > kMaxTuneBytes || total > kMaxTunesTotal) {
            ar.fail("value out of range for this system");
            return;
        }
    }
    if (ar.mode != SnapshotArchive::Load)
        return;
    chip.tunes.clear();
    for (const auto& k : keys)
        chip.rebuildTune(k.start, k.end, k.mode);
}

void samplePcm(SnapshotArchive& ar, std::string_view name, Sample& engine)
{
    if (ar.mode != SnapshotArchive::Constants)
        return;
    std::vector<std::int16_t> all;
    for (const auto& tune : engine.pcm)
        all.insert(all.end(), tune.begin(), tune.end());
    ar.constantCrc(name, all.data(), all.size() * sizeof(std::int16_t));
}

void pl5Samples(SnapshotArchive& ar, std::string_view name, Sample& engine)
{
    ar.pushName(name);
    for (std::uint32_t i = 0; i < engine.pl5pcm.size() && !ar.failed; ++i) {
        ar.pushIndex(i);
        ar.vector("v", engine.pl5pcm[i], 0x10000000u);
        ar.popName();
    }
    ar.popName();
}

void pl5Voices(SnapshotArchive& ar, std::string_view name, Sample& engine)
{
    ar.pushName(name);
    for (std::uint32_t i = 0; i < engine.pl5voice.size() && !ar.failed; ++i) {
        Sample::Pl5Voice& v = engine.pl5voice[i];
        ar.pushIndex(i);
        ar.field("active", v.active);
        ar.field("pos", v.pos);
        ar.field("rate", v.rate);
        ar.field("len", v.len);
        ar.romOffset("src", v.src, &engine.pl5Rom);
        ar.field("loop", v.loop);
        ar.popName();
    }
    ar.popName();
}

} // namespace savestate_steps
