/*
 * Visits the machine side of a Z20SoundManager in one fixed order: the scalar settings, the
 * voices, then the channel slots that point at those voices. The same calls serve the different
 * archive modes, so names and order form the stored layout. Pointers are tied to positions in the
 * manager's own arrays.
 */
#include "machine/state/soundmanagerstate.h"

#include "machine/snapshot/savestategen.h"
#include "sound/core/soundmanager.h"

#include <array>
#include <cstdint>

namespace {
void visitVoice(SnapshotArchive& ar, Z20SoundManager& sm, Z20SoundManager::Voice& v)
{
    // Names here are relative; the caller has already pushed "voice" and the index.
    ar.field("state", v.state);
    ar.field("ended", v.ended);
    ar.field("loop", v.loop);
    ar.field("busy", v.busy);
    ar.field("rate", v.rate);
    ar.field("L", v.L);
    ar.field("R", v.R);
    ar.field("pos", v.pos);
    ar.field("chunk", v.chunk);
    ar.field("last", v.last);
    ar.field("tail", v.tail.data(), static_cast<std::uint32_t>(v.tail.size()));
    ar.field("streamEnded", v.streamEnded);
    ar.field("ch", v.ch);
    // The sample a voice plays is a machine sample or an effect sample: saved as which and where.
    const std::array<SnapshotArchive::ArrayRef, 2> sources = {{
        {sm.samples.data(), Z20SoundManager::kSlots, sizeof(Z20SoundManager::SampleData)},
        {sm.fxSamples.data(), Z20SoundManager::kFxSamples, sizeof(Z20SoundManager::SampleData)},
    }};
    ar.pointerIntoArrays("src", v.src, sources);
    ar.field("inTail", v.inTail);
    ar.field("frac", v.frac);
    ar.field("serial", v.serial);
    ar.field("vol", v.vol);
    ar.field("cbArmed", v.cbArmed);
}
} // namespace

void snapshotVisit(SnapshotArchive& ar, Z20SoundManager& sm)
{
    // The constants pass covers the phrase map alone and must return before the changing state is
    // visited.
    if (ar.mode == SnapshotArchive::Constants) {
        savestate_detail::constant(ar, "map", sm.map);
        return;
    }
    ar.field("count", sm.count);
    ar.field("bankMaskByte", sm.bankMaskByte);
    ar.field("okiBanks", sm.okiBanks);
    ar.field("level", sm.level);
    ar.field("master", sm.master);
    ar.field("clockOpt", sm.clockOpt);
    ar.field("plays", sm.plays);
    ar.pushName("voice");
    for (std::uint32_t i = 0; i < Z20SoundManager::kVoices; ++i) {
        ar.pushIndex(i);
        visitVoice(ar, sm, sm.voice[i]);
        ar.popName();
    }
    ar.popName();
    ar.pushName("slot");
    for (std::uint32_t i = 0; i < sm.slot.size(); ++i) {
        ar.pushIndex(i);
        // A slot refers to an element of sm.voice, so it is described by its place in that array,
        // not by an address. The empty name adds nothing to the pushed index.
        ar.pointerIntoArray("", sm.slot[i], sm.voice.data(), Z20SoundManager::kVoices);
        ar.popName();
    }
    ar.popName();
    ar.field("muted", sm.muted);
    ar.field("okiPred", sm.okiPred);
    // Unlike the plain fields above, this one carries bounds, 0 and 48.
    savestate_detail::ranged<std::int32_t>(ar, "okiIdx", sm.okiIdx, 0, 48);
}
