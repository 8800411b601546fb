/*
 * Holds the hand-written visiting steps for state that a plain field list cannot describe:
 * pointers into sound tables, objects reached through a base class, and data that is rebuilt
 * rather than stored. Sound voices and electromechanical nodes find their sound manager through a
 * context pushed on the archive, so the outer step has to push it before the inner one runs. Nodes
 * and ccTalk devices are dispatched by exact type through tables. Where a machine's structure must
 * agree with the snapshot, counts or a checksum are compared and a mismatch fails the archive.
 */
#include "machine/state/statesteps.h"

#include "base/snapshot/postloadfixups.h"
#include "devices/cctalkcoin.h"
#include "devices/cctalkhopper.h"
#include "devices/cctalknote.h"
#include "drivers/telectro20.h"
#include "machine/state/cctalk_generated.h"
#include "machine/state/electro_generated.h"
#include "machine/state/sound_generated.h"

#include <typeindex>
#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace {

// The position of source in samples, or -1.
std::int32_t positionIn(const auto& samples, const Z20SoundManager::SampleData* source)
{
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Compares addresses, not contents: two samples with equal data remain different sources.
        if (&samples[i] == source)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

void visitVoices(SnapshotArchive& ar, std::string_view name, Z20SoundManager& manager,
                 std::array<Z20SoundManager::Voice, Z20SoundManager::kVoices>& voices)
{
    // The manager is pushed because voiceSource looks it up to turn a sample pointer into a
    // position. Pushes and pops stay balanced even when a failure ends the loop early.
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

// Stores a voice's sample as two numbers: list is -1 for no sample, 0 for samples and 1 for
// fxSamples, and index is the place in that list. A voice playing fxSamples[5] is saved as list 1,
// index 5. Reading validates the pair in both the check and the load pass, but only the load pass
// changes the voice.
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
    // Only a save derives the pair from the pointer; in the other modes both start at -1.
    if (mode == Save && voice.src) {
        if ((index = positionIn(m->samples, voice.src)) >= 0) {
            list = 0;
        } else if ((index = positionIn(m->fxSamples, voice.src)) >= 0) {
            list = 1;
        } else {
            // The pointer lies in neither list, so no pair could lead back to it after a load.
            failBusy("a sound voice plays a test sound (not part of the machine)");
            return;
        }
    }
    pushName(name);
    // When reading, these calls hand back the stored numbers, which replace the -1 defaults.
    list = controlValue("list", list);
    index = controlValue("index", index);
    popName();
    if (!reading() || failed)
        return;
    // Checked before indexing, since the numbers come from the input. For list -1 the index is
    // ignored.
    const bool inRange = list == -1 || (list == 0 && index >= 0 && index < Z20SoundManager::kSlots) ||
                         (list == 1 && index >= 0 && index < Z20SoundManager::kFxSamples);
    if (!inRange) {
        fail("sound voice source out of range");
        return;
    }
    // A check pass ends here, with the target voice untouched.
    if (mode != Load)
        return;
    if (list == -1) {
        voice.src = nullptr;
    } else if (list == 0) {
        voice.src = &m->samples[static_cast<std::size_t>(index)];
    } else {
        Z20SoundManager::SampleData* sample = &m->fxSamples[static_cast<std::size_t>(index)];
        // Effect samples may not be loaded yet in this process, so the one the voice needs is
        // fetched now. If that yields nothing, the voice keeps pointing at the unloaded record.
        if (!sample->loaded) {
            if (Z20SoundManager::SampleData* read = m->loadSample(index))
                sample = read;
        }
        voice.src = sample;
        // An effect whose WAV is missing here keeps its unloaded record; it must not loop on
        // nothing once the machine runs.
        if (!sample->loaded) {
            Z20SoundManager::Voice* v = &voice;
            // Deferred instead of done here, so that a loop value visited after this step cannot
            // overwrite the 0. The captured pointer requires the voice to stay in place until the
            // fixups run.
            postLoadFixups().push_back([v] { v->loop = 0; });
        }
    }
}

// Visits a model that has already been built: nothing is created here, and nodes and groups are
// matched purely by position. That is why the structure checksum comes first and the counts are
// compared before each loop; with a node inserted in the middle, later records would otherwise
// land in the wrong nodes.
template <> void SnapshotArchive::visitEmModelWiring<z20em::Model>(std::string_view name, z20em::Model& model)
{
    if (failed)
        return;
    static constexpr const char* kWiredOtherwise =
        "the EM model is wired differently from the snapshot's (node list changed)";
    pushName(name);
    std::uint32_t structure = savestate_steps::emStructureChecksum(model);
    const std::uint32_t stored = controlValue("structure", structure);
    // The checksum is computed again from the live model, because the stored value is only what
    // the snapshot claims.
    if (reading() && !failed && stored != savestate_steps::emStructureChecksum(model))
        fail(kWiredOtherwise);
    auto& nodes = model.lists[z20em::LAll];
    // The last argument caps the count at 0x100000, or 1048576; the exact comparison follows.
    const std::uint32_t nodeCount = count("nodes", static_cast<std::uint32_t>(nodes.size()), 0x100000u);
    if (reading() && !failed && nodeCount != nodes.size())
        fail("the EM model has a different number of nodes");
    pushName("node");
    for (std::uint32_t i = 0; i < nodes.size() && !failed; ++i) {
        pushIndex(i);
        visitEmNode(*nodes[i]);
        popName();
    }
    popName();
    const std::uint32_t groupCount =
        count("groups", static_cast<std::uint32_t>(model.groups.size()), 0x100000u);
    if (reading() && !failed && groupCount != model.groups.size())
        fail("the EM model has a different number of groups");
    pushName("group");
    for (std::uint32_t i = 0; i < model.groups.size() && !failed; ++i) {
        z20em::Group& g = *model.groups[i];
        pushIndex(i);
        pushName("");
        // Members and caption belong to the wiring, so they go in as checksums of constants;
        // colour and busy are the group's changing state.
        constantCrc("members", g.members.data(), g.members.size() * sizeof(g.members[0]));
        constantCrc("caption", g.caption.data(), g.caption.size());
        field("colour", g.colour);
        field("busy", g.busy);
        if (mode == Constants)
            wired("model", "wired", reinterpret_cast<std::uintptr_t>(g.model));
        popName();
        popName();
    }
    popName();
    pushName("rnd");
    pushName("");
    field("seed", model.seed);
    popName();
    popName();
    popName();
}

namespace {
template <class N> void visitEmNodeAs(SnapshotArchive& ar, z20em::Node& node)
{
    // The downcast is valid only because the caller has matched the node's exact type to this row.
    snapshotVisit(ar, static_cast<N&>(node));
}

using EmNodeVisit = void (*)(SnapshotArchive&, z20em::Node&);
struct EmNodeRow {
    std::type_index type;
    EmNodeVisit visit;
};

// Every node class, by its exact type: a class derived from a listed one has members the listed
// visitor does not know, so it gets no row of its own by inheritance.
const EmNodeRow kEmNodeRows[] = {
    {typeid(z20em::Rail), &visitEmNodeAs<z20em::Rail>},
    {typeid(z20em::Contact), &visitEmNodeAs<z20em::Contact>},
    {typeid(z20em::Motor), &visitEmNodeAs<z20em::Motor>},
    {typeid(z20em::ReelMotor), &visitEmNodeAs<z20em::ReelMotor>},
    {typeid(z20em::Switch), &visitEmNodeAs<z20em::Switch>},
    {typeid(z20em::ReelMech), &visitEmNodeAs<z20em::ReelMech>},
    {typeid(z20em::Relay), &visitEmNodeAs<z20em::Relay>},
    {typeid(z20em::Lamp), &visitEmNodeAs<z20em::Lamp>},
    {typeid(z20em::Meter), &visitEmNodeAs<z20em::Meter>},
    {typeid(z20em::Bell), &visitEmNodeAs<z20em::Bell>},
    {typeid(z20em::Solenoid), &visitEmNodeAs<z20em::Solenoid>},
    {typeid(z20em::Resistor), &visitEmNodeAs<z20em::Resistor>},
    {typeid(z20em::Diode), &visitEmNodeAs<z20em::Diode>},
    {typeid(z20em::CreditCounter), &visitEmNodeAs<z20em::CreditCounter>},
    {typeid(z20em::Stepper), &visitEmNodeAs<z20em::Stepper>},
    {typeid(z20em::Hopper), &visitEmNodeAs<z20em::Hopper>},
    {typeid(z20em::Fuse), &visitEmNodeAs<z20em::Fuse>},
    {typeid(z20em::Cam), &visitEmNodeAs<z20em::Cam>},
    {typeid(z20em::Reel), &visitEmNodeAs<z20em::Reel>},
    {typeid(z20em::Wiper), &visitEmNodeAs<z20em::Wiper>},
    {typeid(z20em::ReelWiper), &visitEmNodeAs<z20em::ReelWiper>},
    {typeid(z20em::WiperContact), &visitEmNodeAs<z20em::WiperContact>},
    {typeid(z20em::Capacitor), &visitEmNodeAs<z20em::Capacitor>},
};
} // namespace

template <> void SnapshotArchive::visitEmNode<z20em::Node>(z20em::Node& node)
{
    if (failed)
        return;
    // Applied to a reference to a polymorphic object, typeid gives the dynamic type, so a Lamp
    // passed as a Node is looked up as a Lamp.
    const std::type_index exact(typeid(node));
    for (const EmNodeRow& row : kEmNodeRows) {
        if (row.type == exact) {
            row.visit(*this, node);
            return;
        }
    }
    // Failing is deliberate: skipping the node would leave its state out of the snapshot without
    // notice.
    fail(std::string("a z20em::Node of a class the save state does not know: ") + typeid(node).name());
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
            // Pairs are numbered in one flat sequence: the second entry of slot 3 is visited as
            // index 3 * 2 + 1 = 7. Changing this formula changes the stored names.
            Z20SoundManager::FxPair& pair = manager.fxSlot[i][j];
            ar.pushIndex(i * 2 + j);
            ar.pointerIntoArray("v", pair.v, manager.fxVoice.data(), Z20SoundManager::kVoices);
            ar.field("serial", pair.serial);
            ar.popName();
        }
    }
    ar.popName();
}

// Sums up what identifies the wiring: each node's type and name, its terminals' names and the
// group each terminal belongs to, then the number of groups. Changing state such as a group's
// colour stays out, so the result does not vary while the machine runs. The order of nodes and
// terminals counts.
std::uint32_t emStructureChecksum(const z20em::Model& model)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    auto bytes = [&crc](const void* p, std::size_t n) {
        crc = crc32(crc, static_cast<const Bytef*>(p), static_cast<uInt>(n));
    };
    auto i32 = [&bytes](std::int32_t v) { bytes(&v, 4); };
    for (const z20em::Node* n : model.lists[z20em::LAll]) {
        bytes(&n->type, 1);
        bytes(n->name.data(), n->name.size());
        for (const z20em::Terminal* t : n->terms) {
            bytes(t->name.data(), t->name.size());
            // The group's position is hashed instead of its address, which would differ from one
            // run to the next. A terminal in the third group adds 2, and one without a group adds
            // -1.
            std::int32_t at = -1;
            for (std::size_t g = 0; t->group && g < model.groups.size(); ++g) {
                if (model.groups[g] == t->group) {
                    at = static_cast<std::int32_t>(g);
                    break;
                }
            }
            i32(at);
        }
    }
    i32(static_cast<std::int32_t>(model.groups.size()));
    return static_cast<std::uint32_t>(crc);
}

void electroModel(SnapshotArchive& ar, std::string_view name, TELECTRO20& machine)
{
    // The sound manager is optional. When present it is made available to the node visitors for
    // the length of this visit, and the pop below repeats the same test to stay balanced.
    if (machine.sm)
        ar.pushContext(machine.sm);
    ar.visitEmModelWiring(name, machine.model);
    if (machine.sm)
        ar.popContext();
}

namespace {
template <class D> void visitCcTalkAs(SnapshotArchive& ar, Z20CcTalkDevice& device)
{
    snapshotVisit(ar, static_cast<D&>(device));
}

struct CcTalkRow {
    std::type_index type;
    void (*visit)(SnapshotArchive&, Z20CcTalkDevice&);
};

// The base class has its own row because a plain Z20CcTalkDevice can sit on the bus; a class
// derived from a listed one does not match that row.
const CcTalkRow kCcTalkRows[] = {
    {typeid(Z20CcTalkDevice), &visitCcTalkAs<Z20CcTalkDevice>},
    {typeid(Z20CcTalkCoin), &visitCcTalkAs<Z20CcTalkCoin>},
    {typeid(Z20CcTalkHopper), &visitCcTalkAs<Z20CcTalkHopper>},
    {typeid(Z20CcTalkNote), &visitCcTalkAs<Z20CcTalkNote>},
};
} // namespace

// The devices must already be on the bus in the saved order. Only their number and, through the
// row lookup, their classes are examined here; state is then visited by position.
void ccTalkDevices(SnapshotArchive& ar, std::string_view name, Z20CcTalkBus& bus)
{
    const auto& devices = bus.devices();
    // At most 64 devices are accepted, and the count precedes the records so that a differing line
    // is refused before a device is touched.
    const std::uint32_t n = ar.count(name, static_cast<std::uint32_t>(devices.size()), 64u);
    if (ar.failed)
        return;
    if (ar.reading() && n != devices.size()) {
        ar.fail("the ccTalk line has a different number of devices");
        return;
    }
    ar.pushName("device");
    for (std::uint32_t i = 0; i < devices.size() && !ar.failed; ++i) {
        Z20CcTalkDevice& d = *devices[i];
        const std::type_index exact(typeid(d));
        const CcTalkRow* row = nullptr;
        for (const CcTalkRow& r : kCcTalkRows)
            if (r.type == exact)
                row = &r;
        if (!row) {
            ar.fail(std::string("a ccTalk device of a class the save state does not know: ") +
                    typeid(d).name());
            // Leaves the loop instead of returning, so that the pushed name is still popped.
            break;
        }
        ar.pushIndex(i);
        row->visit(ar, d);
        ar.popName();
    }
    ar.popName();
}

void nodeSoundVoice(SnapshotArchive& ar, std::string_view name, z20em::WavRec& sound)
{
    Z20SoundManager* m = ar.findContext<Z20SoundManager>();
    // Without a manager in the context the array is null with length 0, so there is no voice a
    // stored position could select.
    ar.pointerIntoArray(name, sound.voice, m ? m->fxVoice.data() : nullptr, m ? Z20SoundManager::kVoices : 0);
}

void ym2413Seed(SnapshotArchive& ar, std::string_view name, Z20Ym2413& chip)
{
    // The chip exposes its seed through a getter and a setter, so a local copy is visited. Only a
    // successful load writes it back; a check leaves the chip alone.
    std::uint32_t seed = chip.noiseSeed();
    ar.field(name, seed);
    if (ar.mode == SnapshotArchive::Load && !ar.failed)
        chip.setNoiseSeed(seed);
}

namespace {
// Identifies a decoded tune by its range and mode. Only these keys are stored, and the tune itself
// is rebuilt from them on load.
struct YmzTuneKey {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint8_t mode = 0;
};

// The stored record is 4 + 4 + 1 = 9 bytes, without the struct's padding. The check pass of
// ymzTunes reads that layout by hand, so a change here must be made there too.
void snapshotVisit(SnapshotArchive& ar, YmzTuneKey& k)
{
    ar.field("start", k.start);
    ar.field("end", k.end);
    ar.field("mode", k.mode);
}
} // namespace

// Saves the keys of the chip's tunes and, on load, decodes the tunes again. The keys are validated
// in full before the old list is cleared, so a refused range leaves the chip's tunes as they were.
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
    // Remembers where the vector begins, because the check pass goes back to it after recordVector
    // has moved the position on.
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
            // Skips the 4-byte count and i records of 9 bytes: the third record, i = 2, starts at
            // at + 22. memcpy is used since these offsets need not be aligned.
            const std::uint8_t* p = ar.input + at + 4 + 9ull * i;
            std::memcpy(&keys[i].start, p, 4);
            std::memcpy(&keys[i].end, p + 4, 4);
            keys[i].mode = p[8];
        }
    }
    std::uint64_t total = 0;
    for (const auto& k : keys) {
        // Computed in 64 bits so the sum cannot wrap at 32. If end lies below start the difference
        // becomes huge, but the same condition refuses that key. A range from 0x100 to 0x180
        // counts as 128 bytes.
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

// Takes part in the constants pass only: the decoded samples are joined in tune order and entered
// as one checksum, not stored as state.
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
    // The number of vectors is this engine's own; only the length of each comes from the archive,
    // capped at 0x10000000 elements.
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
        // The source is a pointer into pl5Rom, so it is expressed relative to that ROM; an address
        // from one run would mean nothing in another.
        ar.romOffset("src", v.src, &engine.pl5Rom);
        ar.field("loop", v.loop);
        ar.popName();
    }
    ar.popName();
}

} // namespace savestate_steps
