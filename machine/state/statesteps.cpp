#include "machine/state/statesteps.h"

#include "machine/snapshot/postloadfixups.h"
#include "machine/state/sound_generated.h"

#include <cstdint>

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

} // namespace savestate_steps
