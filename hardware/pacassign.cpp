// The output assignment list: editing, validation, the rebuild of the bindings, the layout
// header tags and the .pac template files.
#include "hardware/pacio.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cstring>

namespace {

bool isKind(const PacAssignment& e, PacKind k)
{
    return e.kind == int32_t(k);
}

bool drivesSlot(const PacAssignment& e)
{
    switch (PacKind(e.kind)) {
    case PacKind::Meter: return e.value2 != 0;
    case PacKind::Hopper1:
    case PacKind::Hopper2:
    case PacKind::TriacHopper1:
    case PacKind::TriacHopper2:
    case PacKind::LampHopper1:
    case PacKind::LampHopper2: return true;
    default: return false;
    }
}

// Gives 1 or 2 for a hopper kind and 0 for the rest. slotFor uses the number less one as the index
// into hopperSlots_, so a new hopper kind has to be added both here and in drivesSlot.
int hopperOfKind(int32_t kind)
{
    switch (PacKind(kind)) {
    case PacKind::Hopper1:
    case PacKind::TriacHopper1:
    case PacKind::LampHopper1: return 1;
    case PacKind::Hopper2:
    case PacKind::TriacHopper2:
    case PacKind::LampHopper2: return 2;
    default: return 0;
    }
}

// An integer of a tag that lies beyond its end reads as 0.
int32_t pacTagInt(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    // The lowest byte comes first: 2C 01 00 00 gives 300. With only FF FF left in the tag, the two
    // absent bytes count as 0 and the result is 65535.
    for (size_t i = 0; i < 4; ++i)
        if (at + i < b.size())
            v |= uint32_t(b[at + i]) << (8 * i);
    return int32_t(v);
}

void pacAppendLe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void setLabel(PacAssignment& e, const char* text, size_t length)
{
    std::memset(e.label, 0, sizeof e.label);
    std::memcpy(e.label, text, std::min<size_t>(length, sizeof e.label - 1));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Editing

void PacIo::trimStorage()
{
    // storage_ can be longer than count_, because the label and key tags grow it without touching
    // count_. Code that inserts, appends or erases trims first, as a new entry could otherwise
    // land behind records that do not count. Trimming also drops labels and keys still waiting for
    // their entry tag.
    if (storage_.size() > size_t(count_))
        storage_.resize(size_t(count_));
}

// Expects mutex_ held and the room checked by the caller. The entry goes in front of the first one
// with a higher output, or with the same output when it has to precede that one, and otherwise to
// the end.
int PacIo::insertEntryLocked(const PacAssignment& entry)
{
    trimStorage();
    const bool byValue = isKind(entry, PacKind::Meter) || isKind(entry, PacKind::Inhibit);
    // Values from a layout may be anything: the key is formed in 64 bits.
    auto orderKey = [](const PacAssignment& e) { return int64_t(e.value) * 10 + e.value2; };
    // Meters and inhibits on one output are ordered by this key: value 3 with value2 4 gives 34
    // and lands between entries of 25 and 41. Other kinds go in front of those already on the
    // output.
    const int64_t own = orderKey(entry);
    size_t at = storage_.size();
    for (size_t i = 0; i < storage_.size(); ++i) {
        const PacAssignment& e = storage_[i];
        if (e.output > entry.output || (e.output == entry.output && (!byValue || orderKey(e) >= own))) {
            at = i;
            break;
        }
    }
    storage_.insert(storage_.begin() + std::ptrdiff_t(at), entry);
    ++count_;
    return int(at);
}

// Checks only the room in the list, not the rules of canAddEntry. The bindings stay as they were
// until the next rebuild.
int PacIo::addEntry(const PacAssignment& entry)
{
    const std::lock_guard lock(mutex_);
    if (count_ >= kMaxEntries)
        return -1;
    return insertEntryLocked(entry);
}

// Tests the value ranges of the kind, then clashes with the list. The others helper looks only at
// entries of the same kind: with any it allows one such entry in the whole list, with sameValue
// one per value. A nonzero key must not occur under any kind. The list may change between this
// check and addEntry, since each takes the lock for itself.
bool PacIo::canAddEntry(const PacAssignment& e) const
{
    const std::lock_guard lock(mutex_);
    auto others = [&](auto&& same) {
        for (int i = 0; i < count_; ++i)
            if (storage_[size_t(i)].kind == e.kind && same(storage_[size_t(i)]))
                return true;
        return false;
    };
    auto any = [](const PacAssignment&) { return true; };
    auto sameValue = [&](const PacAssignment& o) { return o.value == e.value; };
    if (e.value < 0 || e.value2 < 0)
        return false;
    bool ok = false;
    switch (PacKind(e.kind)) {
    case PacKind::Lamp: ok = e.value <= 624; break;
    case PacKind::Triac: ok = e.value != 1 && e.value <= 17; break;
    case PacKind::Meter: ok = e.value != 1 && e.value <= 17 && e.value2 >= 2 && e.value2 <= 11; break;
    case PacKind::Hopper1:
    case PacKind::Hopper2: ok = e.value >= 2 && e.value <= 11 && !others(any); break;
    case PacKind::Inhibit: ok = e.value >= 2 && e.value <= 9 && !others(sameValue); break;
    case PacKind::TriacHopper1:
    case PacKind::TriacHopper2:
        ok = e.value != 1 && e.value <= 17 && e.value2 >= 2 && e.value2 <= 11 && !others(sameValue);
        break;
    case PacKind::HopperOpto1:
    case PacKind::HopperOpto2: ok = !others(any); break;
    case PacKind::AlwaysOn:
    case PacKind::AlwaysOff: ok = true; break;
    case PacKind::LampHopper1:
    case PacKind::LampHopper2:
        ok = e.value != 1 && e.value <= 624 && e.value2 >= 2 && e.value2 <= 11 && !others(sameValue);
        break;
    default: return false;
    }
    if (ok && e.key != 0)
        for (int i = 0; i < count_; ++i)
            if (storage_[size_t(i)].key == e.key)
                return false;
    return ok;
}

// Overwrites in place, so the entry keeps its position even when its output changes. The new
// assignment reaches the binding tables with the next rebuild.
void PacIo::replaceEntry(int index, const PacAssignment& entry)
{
    const std::lock_guard lock(mutex_);
    if (index < 0 || index >= count_)
        return;
    PacAssignment& old = storage_[size_t(index)];
    // The old lamp's channel would stay lit until that lamp next changed.
    if (isKind(old, PacKind::Lamp) && old.output >= 1 && old.output <= kOutputs) {
        const PacOutputRef& o = outputs_[old.output - 1];
        if (o.group) {
            o.group->lamp &= uint16_t(~o.mask);
            o.group->lamp2 &= uint16_t(~o.mask);
        }
    }
    old = entry;
}

void PacIo::deleteEntry(int index)
{
    const std::lock_guard lock(mutex_);
    if (index < 0 || index >= count_)
        return;
    trimStorage();
    storage_.erase(storage_.begin() + index);
    --count_;
}

// With all false, entries with a key survive, reduced to output and key, while their other fields
// return to the defaults. The result tells whether the list held entries before the call.
bool PacIo::resetEntries(bool all)
{
    const std::lock_guard lock(mutex_);
    trimStorage();
    const bool had = count_ > 0;
    if (all) {
        storage_.clear();
    } else {
        std::vector<PacAssignment> kept;
        for (const PacAssignment& e : storage_) {
            if (e.key == 0)
                continue;
            PacAssignment k;
            k.output = e.output;
            k.key = e.key;
            kept.push_back(k);
        }
        storage_ = std::move(kept);
    }
    count_ = int(storage_.size());
    return had;
}

// -1 for value or value2 matches everything, so an entry whose field really holds -1 cannot be
// singled out.
bool PacIo::hasEntry(int kind, int value, int value2) const
{
    const std::lock_guard lock(mutex_);
    for (int i = 0; i < count_; ++i) {
        const PacAssignment& e = storage_[size_t(i)];
        if (e.kind == kind && (value == -1 || e.value == value) && (value2 == -1 || e.value2 == value2))
            return true;
    }
    return false;
}

// Expects mutex_ held. Returns the first match; an output can have several entries, and the later
// ones are not seen here.
int PacIo::findOutputLocked(int output) const
{
    for (int i = 0; i < count_; ++i)
        if (storage_[size_t(i)].output == output)
            return i;
    return -1;
}

int PacIo::findOutput(int output) const
{
    const std::lock_guard lock(mutex_);
    return findOutputLocked(output);
}

PacAssignment PacIo::outputEntry(int index) const
{
    const std::lock_guard lock(mutex_);
    if (index < 0 || index >= count_)
        return {};
    return storage_[size_t(index)];
}

std::vector<PacAssignment> PacIo::entries() const
{
    const std::lock_guard lock(mutex_);
    return {storage_.begin(), storage_.begin() + count_};
}

int PacIo::entryCount() const
{
    const std::lock_guard lock(mutex_);
    return count_;
}

int PacIo::outputsOnBoardOf(int output) const
{
    const std::lock_guard lock(mutex_);
    if (output < 1 || output > kOutputs || !outputs_[output - 1].group)
        return 16;
    return outputs_[output - 1].outputsOnBoard;
}

// lookup runs with mutex_ held. It gives lamp numbers from 0, while entries store them from 1:
// lamp 41 is stored as 42, and the rebuild turns that back into sources_[41]. A negative number
// leaves the field alone. After a true result the bindings are out of date until the next rebuild.
bool PacIo::assignButtonLamps(const std::function<bool(uint16_t key, int& lamp1, int& lamp2)>& lookup)
{
    const std::lock_guard lock(mutex_);
    if (!lookup)
        return false;
    bool changed = false;
    for (int i = 0; i < count_; ++i) {
        PacAssignment& e = storage_[size_t(i)];
        if (e.key == 0)
            continue;
        int lamp1 = -1, lamp2 = -1;
        if (!lookup(e.key, lamp1, lamp2))
            continue;
        if (lamp1 >= 0 && lamp1 != e.value - 1) {
            e.value = lamp1 + 1;
            e.kind = int32_t(PacKind::Lamp);
            changed = true;
        }
        if (lamp2 >= 0 && lamp2 != e.value2 - 1) {
            e.value2 = lamp2 + 1;
            e.kind = int32_t(PacKind::Lamp);
            changed = true;
        }
    }
    return changed;
}

// ---------------------------------------------------------------------------------------------
// Rebuild

void PacIo::rebuildOutputMap()
{
    const std::lock_guard lock(mutex_);
    rebuildLocked();
}

// Finds or makes the slot of one channel. A slot with the same mask is shared and keeps its type
// and number. A new one is refused when the group has 16, or when type is 2 and two hopper slots
// exist already; newHopperSlots counts over all groups within one rebuild. Use index only when the
// result is not null.
PacSlot* PacIo::slotFor(PacGroup& g, uint16_t mask, uint8_t type, int number, int& newHopperSlots, int& index)
{
    for (int s = 0; s < g.slotCount; ++s)
        if (g.slots[s].mask == mask) {
            index = s;
            return &g.slots[s];
        }
    if (g.slotCount >= 16 || (type == 2 && newHopperSlots >= 2))
        return nullptr;
    index = g.slotCount++;
    PacSlot& slot = g.slots[index];
    slot.mask = mask;
    slot.type = type;
    slot.number = number;
    if (type == 2) {
        ++newHopperSlots;
        // This pointer leads into the group's own slots array, so rebuildLocked resets
        // hopperSlots_ before it clears the slots.
        if (number == 1 || number == 2)
            hopperSlots_[number - 1] = &slot;
    }
    return &slot;
}

// Expects mutex_ held. The order is fixed: clear the tables, map outputs onto the boards' groups,
// fold legacy records into the list, set the input keys, then bind the entries in list order.
// Binding needs both the mapping and the final list, and list order decides which of two entries
// gets a lamp. Entries on an output without a group stay in the list unbound.
void PacIo::rebuildLocked()
{
    for (PacOutputRef& o : outputs_)
        o = PacOutputRef{};
    for (PacSource& s : sources_)
        s = PacSource{};
    hopperSlots_[0] = hopperSlots_[1] = nullptr;

    // k is the output index of a group's first channel and grows by 16 per group across all
    // boards. Output 20 has index 19, so it falls in the second group with c = 3 and mask 8.
    int k = 0;
    for (int b = 0; b < boardCount_; ++b) {
        PacBoard& board = boards_[b];
        for (int gi = 0; gi < board.groupCount && gi < 16; ++gi) {
            PacGroup& g = board.groups[gi];
            for (int c = 0; c < 16; ++c)
                if (k + c < kOutputs)
                    outputs_[k + c] = {&g, uint16_t(1u << c), board.groupCount * 16};
            for (PacSlot& s : g.slots) {
                s.mask = 0;
                s.toPay = s.timer = s.number = 0;
                s.motorOn = 0;
            }
            g.slotCount = 0;
            g.alwaysOn = 0;
            k += 16;
        }
    }

    trimStorage();
    for (int out = 1; out <= 96; ++out) {
        Legacy& l = legacy_[out - 1];
        if (l.kind == 0)
            continue;
        // A legacy record overwrites the numbers of the first entry on its output, keeping label
        // and key, or becomes a new entry if there is room. A record with both values below 1 is
        // dropped.
        if (l.value >= 1 || l.value2 >= 1) {
            const int at = findOutputLocked(out);
            if (at >= 0) {
                PacAssignment& e = storage_[size_t(at)];
                e.kind = l.kind;
                e.value = l.value;
                e.value2 = l.value2;
            } else if (count_ < kMaxEntries) {
                PacAssignment e;
                e.output = out;
                e.kind = l.kind;
                e.value = l.value;
                e.value2 = l.value2;
                insertEntryLocked(e);
            }
        }
        // Marks the record as used, so a later rebuild does not overwrite edits made since.
        l.kind = 0;
    }

    for (PacInput& in : inputs_)
        in = PacInput{};
    // With several entries on one output, the last one that has a key sets the input.
    for (int i = 0; i < count_; ++i) {
        const PacAssignment& e = storage_[size_t(i)];
        if (e.key != 0 && e.output >= 1 && e.output <= kInputs)
            inputs_[e.output - 1].key = e.key;
    }

    // The kinds use separate ranges of sources_: lamps 0 to 623, triacs 624 to 639, meters 640 to
    // 655, the two plain hoppers 656 and 657, inhibits 658 to 665. Triac value 2 gives 622 + 2 =
    // 624 and value 17 gives 639; the range checks below keep one kind from running into the next.
    int newHopperSlots = 0;
    for (int i = 0; i < count_; ++i) {
        const PacAssignment& e = storage_[size_t(i)];
        if (e.output < 1 || e.output > kOutputs || !outputs_[e.output - 1].group)
            continue;
        PacGroup& g = *outputs_[e.output - 1].group;
        const uint16_t m = outputs_[e.output - 1].mask;
        // A lamp already bound is bound again only to the same channel (a second Lamp entry of
        // the same output, or the second lamp of an entry naming it twice): a lamp drives one
        // channel, that of the first entry naming it.
        auto bindFree = [&](int n, bool second, bool sameChannelToo) {
            PacSource& s = sources_[n];
            // An entry with value 5 and value2 5 binds sources_[4] twice, first through mask1 and
            // then through mask2. A later entry naming lamp 5 on another output gets null and
            // leaves the binding alone.
            if (s.group && !(sameChannelToo && s.group == &g && ((s.mask1 | s.mask2) & m)))
                return static_cast<PacSource*>(nullptr);
            s.group = &g;
            (second ? s.mask2 : s.mask1) |= m;
            return &s;
        };
        switch (PacKind(e.kind)) {
        case PacKind::Lamp:
            if (e.value >= 1 && e.value <= 624)
                bindFree(e.value - 1, false, true);
            if (e.value2 >= 1 && e.value2 <= 624)
                bindFree(e.value2 - 1, true, true);
            break;
        case PacKind::Triac:
            if (e.value >= 2 && e.value <= 17)
                bindFree(622 + e.value, false, false);
            break;
        case PacKind::Inhibit:
            if (e.value >= 2 && e.value <= 9)
                bindFree(656 + e.value, false, false);
            break;
        case PacKind::Meter:
            if (e.value >= 2 && e.value <= 17) {
                PacSource* s = bindFree(638 + e.value, false, false);
                if (!s)
                    break;
                s->count = e.value2;
                if (e.value2 != 0) {
                    int index = 0;
                    if (slotFor(g, m, 1, e.value - 1, newHopperSlots, index))
                        s->slot = index + 1;
                }
            }
            break;
        case PacKind::AlwaysOn:
            g.lamp |= m;
            g.alwaysOn |= m;
            break;
        default:
            // AlwaysOff, the hopper optos and unknown kinds arrive here too and bind nothing, as
            // drivesSlot is false for them.
            if (drivesSlot(e)) {
                int n = -1, count = 0;
                bool always = false;
                // A plain hopper has a source of its own and keeps its count in value. The triac
                // and lamp hoppers use the source of the triac or lamp in value and keep the count
                // in value2.
                if (isKind(e, PacKind::Hopper1) || isKind(e, PacKind::Hopper2)) {
                    if (e.value != 0) {
                        n = isKind(e, PacKind::Hopper1) ? 656 : 657;
                        count = e.value;
                        always = true;
                    }
                } else if (isKind(e, PacKind::TriacHopper1) || isKind(e, PacKind::TriacHopper2)) {
                    if (e.value >= 2 && e.value <= 17 && e.value2 != 0) {
                        n = 622 + e.value;
                        count = e.value2;
                    }
                } else if (e.value >= 1 && e.value <= 624 && e.value2 != 0) {
                    // Lamp numbers end at 623: a value of 625 would be triac 0's source.
                    n = e.value - 1;
                    count = e.value2;
                }
                // A plain hopper may bind its source again; the other hopper kinds give way to an
                // earlier entry that holds the triac or lamp.
                if (n < 0 || (!always && sources_[n].group))
                    break;
                // The slot is obtained before the source is touched, so a refused slot leaves the
                // source as it was.
                int index = 0;
                if (!slotFor(g, m, 2, hopperOfKind(e.kind), newHopperSlots, index))
                    break;
                PacSource& s = sources_[n];
                s.group = &g;
                s.mask1 |= m;
                s.count = count;
                s.slot = index + 1;
            }
            break;
        }
    }
    publishMapped();
}

// ---------------------------------------------------------------------------------------------
// Layout header tags

void PacIo::applyLegacyKinds(const std::vector<uint8_t>& bytes)
{
    // Each 8-byte record holds kind and value; value2 comes in a tag of its own. The records wait
    // in legacy_ for the next rebuild. Where the tag is too short the kind reads as 0, which the
    // rebuild skips.
    const std::lock_guard lock(mutex_);
    for (size_t i = 0; i < 64; ++i) {
        legacy_[i].kind = pacTagInt(bytes, i * 8);
        legacy_[i].value = pacTagInt(bytes, i * 8 + 4);
    }
}

void PacIo::applyLegacyValue2(const std::vector<uint8_t>& bytes)
{
    const std::lock_guard lock(mutex_);
    for (size_t i = 0; i < 64; ++i)
        legacy_[i].value2 = pacTagInt(bytes, i * 4);
}

void PacIo::applyEntryTag(const std::vector<uint8_t>& bytes)
{
    {
        const std::lock_guard lock(mutex_);
        // Whole records only.
        size_t n = bytes.size() / 16;
        if (n > size_t(kMaxEntries)) {
            queueMessage("Output assignments: %zu entries in the layout, the first %d taken", n, kMaxEntries);
            n = size_t(kMaxEntries);
        }
        // Storage only grows here, so labels and keys already set by their own tags stay with the
        // entries of the same index. Of these three tags only this one sets count_.
        if (storage_.size() < n)
            storage_.resize(n);
        // The numbers are taken unchecked; rebuildLocked tests the ranges before it uses them as
        // indexes.
        for (size_t i = 0; i < n; ++i) {
            PacAssignment& e = storage_[i];
            e.output = pacTagInt(bytes, i * 16);
            e.kind = pacTagInt(bytes, i * 16 + 4);
            e.value = pacTagInt(bytes, i * 16 + 8);
            e.value2 = pacTagInt(bytes, i * 16 + 12);
        }
        count_ = int(n);
    }
    flushMessages();
}

void PacIo::applyLabelTag(const std::vector<uint8_t>& bytes)
{
    {
        const std::lock_guard lock(mutex_);
        size_t m = bytes.size() / 21;
        if (m > size_t(kMaxEntries)) {
            queueMessage("Output labels: %zu in the layout, the first %d taken", m, kMaxEntries);
            m = size_t(kMaxEntries);
        }
        if (storage_.size() < m)
            storage_.resize(m);
        // Copies 21 bytes and leaves label[21] alone, which is where a full-length label has its
        // terminator.
        for (size_t i = 0; i < m; ++i)
            std::memcpy(storage_[i].label, bytes.data() + i * 21, 21);
    }
    flushMessages();
}

void PacIo::applyKeyTag(const std::vector<uint8_t>& bytes)
{
    {
        const std::lock_guard lock(mutex_);
        size_t m = bytes.size() / 4;
        if (m > size_t(kMaxEntries)) {
            queueMessage("Output keys: %zu in the layout, the first %d taken", m, kMaxEntries);
            m = size_t(kMaxEntries);
        }
        if (storage_.size() < m)
            storage_.resize(m);
        for (size_t i = 0; i < m; ++i) {
            PacAssignment& e = storage_[i];
            // The key has its low byte first: 2C 01 gives 300. The other two bytes replace the
            // first two label characters.
            e.key = uint16_t(bytes[i * 4] | bytes[i * 4 + 1] << 8);
            e.label[0] = char(bytes[i * 4 + 2]);
            e.label[1] = char(bytes[i * 4 + 3]);
        }
    }
    flushMessages();
}

// The inverse of applyEntryTag, in list order. The label and key tags have to be taken from the
// same state of the list, since the three are matched by index alone.
std::vector<uint8_t> PacIo::entryTagBytes() const
{
    const std::lock_guard lock(mutex_);
    std::vector<uint8_t> out;
    for (int i = 0; i < count_; ++i) {
        const PacAssignment& e = storage_[size_t(i)];
        pacAppendLe32(out, uint32_t(e.output));
        pacAppendLe32(out, uint32_t(e.kind));
        pacAppendLe32(out, uint32_t(e.value));
        pacAppendLe32(out, uint32_t(e.value2));
    }
    return out;
}

std::vector<uint8_t> PacIo::labelTagBytes() const
{
    const std::lock_guard lock(mutex_);
    std::vector<uint8_t> out;
    for (int i = 0; i < count_; ++i) {
        const char* l = storage_[size_t(i)].label;
        out.insert(out.end(), l, l + 21);
    }
    return out;
}

// Repeats the first two label characters behind the key, so label and key tags from the same list
// restore the same label in either order.
std::vector<uint8_t> PacIo::keyTagBytes() const
{
    const std::lock_guard lock(mutex_);
    std::vector<uint8_t> out;
    for (int i = 0; i < count_; ++i) {
        const PacAssignment& e = storage_[size_t(i)];
        out.push_back(uint8_t(e.key));
        out.push_back(uint8_t(e.key >> 8));
        out.push_back(uint8_t(e.label[0]));
        out.push_back(uint8_t(e.label[1]));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// .pac files

namespace {

struct PacLine {
    int32_t output = 0, kind = 0, value = 0, value2 = 0, key = 0;
    std::string label;
};

void pacSkipBlanks(const char*& p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
}

bool pacNumber(const char*& p, const char* end, int32_t& out)
{
    pacSkipBlanks(p, end);
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    if (p >= end || *p < '0' || *p > '9')
        return false;
    int64_t v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        // One more than INT32_MAX passes here so that -2147483648 can be read; without the minus
        // sign it is refused below. Stopping at this point also keeps v from overflowing on a long
        // row of digits.
        if (v > int64_t(INT32_MAX) + 1)
            return false;
    }
    v = negative ? -v : v;
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    out = int32_t(v);
    return true;
}

// One line: output "label" kind value value2 key. The label runs to the next double quote, so a
// label with a quote in it leaves the rest of the line unreadable and the line is refused.
bool pacParseLine(const char* p, const char* end, PacLine& line)
{
    if (!pacNumber(p, end, line.output))
        return false;
    pacSkipBlanks(p, end);
    if (p >= end || *p != '"')
        return false;
    const char* start = ++p;
    while (p < end && *p != '"')
        ++p;
    if (p >= end)
        return false;
    line.label.assign(start, p);
    ++p;
    if (!pacNumber(p, end, line.kind) || !pacNumber(p, end, line.value) || !pacNumber(p, end, line.value2) ||
        !pacNumber(p, end, line.key))
        return false;
    // Only blanks and the line end may follow the key; a sixth number makes the line unreadable.
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    return p == end;
}

} // namespace

bool PacIo::readPac(const std::string& path)
{
    bool taken = false;
    {
        const std::lock_guard lock(mutex_);
        taken = readPacLocked(path);
    }
    flushMessages();
    return taken;
}

// Expects mutex_ held; callers send the queued messages after releasing it. Lines are merged into
// the present list: an unreadable one is reported and skipped, and entries taken before it stay.
// Returns true once at least one line was taken.
bool PacIo::readPacLocked(const std::string& path)
{
    QFile file(QString::fromUtf8(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    trimStorage();
    bool taken = false;
    bool fullTold = false;
    int lineNumber = 0;
    const QString name = QString::fromUtf8(path.c_str());
    while (!file.atEnd()) {
        // A line longer than any entry can be is cut; its rest reads as further garbage lines.
        const QByteArray raw = file.readLine(4096);
        if (raw.isEmpty())
            break;
        ++lineNumber;
        const char* p = raw.constData();
        const char* end = p + raw.size();
        const char* q = p;
        while (q < end && (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n'))
            ++q;
        if (q == end)
            continue;
        PacLine line;
        // The key limit keeps the later cast to uint16_t exact; a key of 70000 would otherwise
        // become 4464.
        if (!pacParseLine(p, end, line) || line.output < 1 || line.output > kOutputs || line.kind < 0 ||
            line.kind > 14 || line.key < 0 || line.key > 0xFFFF) {
            queueMessage("Template line %d not read", lineNumber);
            continue;
        }
        const int at = findOutputLocked(line.output);
        // A meter or triac hopper line for an output already in the list adds another entry, while
        // the other kinds change the first one found.
        const bool copies =
            at >= 0 && (line.kind == int(PacKind::Meter) || line.kind == int(PacKind::TriacHopper1) ||
                        line.kind == int(PacKind::TriacHopper2));
        if ((at < 0 || copies) && count_ >= kMaxEntries) {
            if (!fullTold)
                queueMessage("Template line %d: the list holds %d entries, the rest not read", lineNumber,
                             kMaxEntries);
            fullTold = true;
            break;
        }
        PacAssignment* e = nullptr;
        if (at >= 0) {
            if (copies) {
                const PacAssignment copy = storage_[size_t(at)];
                // The line is written into the copy at this index, and the old entry moves to at +
                // 1 unchanged. The new entry therefore starts with the old value and key.
                storage_.insert(storage_.begin() + at, copy);
                ++count_;
            }
            e = &storage_[size_t(at)];
        } else {
            storage_.push_back(PacAssignment{});
            ++count_;
            e = &storage_.back();
            e->output = line.output;
        }
        e->kind = line.kind;
        e->value2 = line.value2;
        setLabel(*e, line.label.data(), line.label.size());
        // A key of 0 in the file leaves the entry's present key in place.
        if (line.key != 0)
            e->key = uint16_t(line.key);
        // Other kinds keep the value of the entry they change or copy, since writePac puts 0 in
        // that field for them.
        if (line.kind == int(PacKind::Hopper1) || line.kind == int(PacKind::Hopper2))
            e->value = line.value;
        taken = true;
    }
    return taken;
}

// Builds the text under the lock and writes the file after releasing it, so slow disk access does
// not hold up other users of mutex_.
bool PacIo::writePac(const std::string& path)
{
    QByteArray text;
    {
        const std::lock_guard lock(mutex_);
        for (int i = 0; i < count_; ++i) {
            const PacAssignment& e = storage_[size_t(i)];
            std::string label(e.label, strnlen(e.label, sizeof e.label));
            // A quote would end the label early when the file is read back.
            std::replace(label.begin(), label.end(), '"', '\'');
            for (char& c : label)
                if (c == '\r' || c == '\n')
                    c = ' ';
            // A field the file format does not carry for a kind is written as 0: a meter with
            // value 3 and value2 5 gives 0 and 5.
            const bool hopper = isKind(e, PacKind::Hopper1) || isKind(e, PacKind::Hopper2);
            const bool counted = isKind(e, PacKind::Meter) || isKind(e, PacKind::TriacHopper1) ||
                                 isKind(e, PacKind::TriacHopper2) || isKind(e, PacKind::LampHopper1) ||
                                 isKind(e, PacKind::LampHopper2);
            char line[128];
            // snprintf returns the length the whole line needs, which can exceed the buffer, so
            // the append is limited to 127 characters.
            const int n =
                std::snprintf(line, sizeof line, "%d \"%s\" %d %d %d %d\r\n", e.output, label.c_str(), e.kind,
                              hopper ? e.value : 0, counted ? e.value2 : 0, int(e.key));
            text.append(line, std::min<int>(n, int(sizeof line) - 1));
        }
    }
    QSaveFile file(QString::fromUtf8(path.c_str()));
    // Unbuffered, so a short write (a full disk, a size limit) shows here and the old file stays:
    // a buffered write would only fail in the flush at commit, after which the rename still ran.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(text) == text.size() &&
              file.commit();
    if (!ok) {
        file.cancelWriting();
        {
            const std::lock_guard lock(mutex_);
            queueMessage("Template not saved: %s", path.c_str());
        }
        flushMessages();
    }
    return ok;
}

// folder needs its trailing separator, as the file name is simply appended. A template that does
// not open leaves the list empty without a message.
void PacIo::loadTemplateIfEmpty(const std::string& folder)
{
    {
        const std::lock_guard lock(mutex_);
        if (count_ == 0)
            readPacLocked(folder + "template.pac");
    }
    flushMessages();
}

void PacIo::reloadTemplate(const std::string& folder)
{
    // Does nothing to a list that has entries; the rebuild below runs either way.
    loadTemplateIfEmpty(folder);
    rebuildOutputMap();
}

void PacIo::resetForLayout(const std::string& folder)
{
    {
        const std::lock_guard lock(mutex_);
        // Leftover legacy records would otherwise enter the new layout's list in the rebuild at
        // the end.
        for (Legacy& l : legacy_)
            l = Legacy{};
        storage_.clear();
        storage_.reserve(kMaxEntries);
        count_ = 0;
        for (PacSource& s : sources_)
            s = PacSource{};
        publishMapped();
    }
    // The lock is released by now because the template load and the rebuild take it themselves.
    // The template comes before the rebuild, so its entries are bound at once.
    allOff();
    loadTemplateIfEmpty(folder);
    rebuildOutputMap();
}
