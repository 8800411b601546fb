/*
 * Looks up numbers in a layout's header tags and turns its reels into the table a reel bank is set
 * up from. Single values and lists live in separate maps, so a tag present in one is not found
 * through the functions for the other. For ordinary reels the typed entry is read first and the
 * raw record then supplies what it lacks, while disc reels carry all their fields themselves.
 */
#include "machine/loader/layouttags.h"

#include "layout/layout.h"

#include <cstdio>
#include <string_view>

namespace tamb {

int tagValue(const Layout& layout, int tag, int fallback)
{
    const auto it = layout.headerIntMap.find(tag);
    return it == layout.headerIntMap.end() ? fallback : it->second;
}

int tagArrayValue(const Layout& layout, int tag, int index, int fallback)
{
    const auto it = layout.headerIntListMap.find(tag);
    // A negative or too large index gets the fallback just like a missing tag.
    if (it == layout.headerIntListMap.end() || index < 0 ||
        static_cast<std::size_t>(index) >= it->second.size())
        return fallback;
    return it->second[static_cast<std::size_t>(index)];
}

bool hasTag(const Layout& layout, int tag)
{
    return layout.headerIntMap.count(tag) != 0;
}

bool hasArrayTag(const Layout& layout, int tag)
{
    return layout.headerIntListMap.count(tag) != 0;
}

} // namespace tamb

namespace {

// An int or byte tag of a decoded list, fallback when absent or of another size.
bool scalarTag(const tamb::TagList& list, int tag, std::int32_t& out)
{
    // The output is written only when true is returned, so on false the caller's value stands.
    const tamb::RecTagEntry* e = tamb::findTag(list, tag);
    if (!e)
        return false;
    if (e->value.size() == 4)
        out = tamb::readLeI32(e->value.data());
    else if (e->value.size() == 1)
        out = e->value[0];
    else if (e->value.empty())
        out = 1; // a flag tag present
    else
        return false;
    return true;
}

} // namespace

// Entries are placed by reel number, and numbers outside 0 to n-1 are skipped. Slots without a
// reel are left as the caller had them. When two reels share a number the later one wins, so a
// disc reel replaces an ordinary one.
void reelsFromLayout(const tamb::Layout& layout, ReelEntry* table, int n)
{
    if (!table || n <= 0)
        return;
    for (const tamb::LayoutReelDetail& r : layout.reelDetails) {
        if (r.number < 0 || r.number >= n)
            continue;
        ReelEntry e;
        e.present = 1;
        e.steps = r.steps;
        e.stops = r.stops;
        e.stepsPerStop = r.stepsPerStop;
        // The default when the record has no tag 21 or cannot be decoded; the reel is still
        // entered then.
        e.bounce = 1;
        // Opto, bounce and the machine's inversion are not among the drawing fields of the
        // typed entry; they come from the record itself.
        if (r.recordIndex >= 0 && static_cast<std::size_t>(r.recordIndex) < layout.records.size()) {
            tamb::RecTags tags;
            if (layout.records[static_cast<std::size_t>(r.recordIndex)].decode(tags)) {
                std::int32_t v = 0;
                if (scalarTag(tags.typeTags, 1, v))
                    e.opto = v;
                if (scalarTag(tags.typeTags, 21, v))
                    e.bounce = v;
                // Type tag 2 decides whenever it is readable, even with the value 0; base tag 60
                // is consulted only when it is not.
                if (scalarTag(tags.typeTags, 2, v) || scalarTag(tags.base, 60, v))
                    e.inverted = v != 0 ? 1 : 0;
            }
        }
        e.kind = 0;
        table[r.number] = e;
    }
    for (const tamb::LayoutDiscReel& d : layout.discReels) {
        if (d.number < 0 || d.number >= n)
            continue;
        ReelEntry e;
        e.present = 1;
        e.opto = d.optoFlag;
        e.steps = d.steps;
        e.stops = d.stops;
        e.stepsPerStop = d.stepsPerStop;
        e.bounce = d.bounce;
        e.inverted = d.inverted ? 1 : 0;
        e.kind = d.kind;
        table[d.number] = e;
    }
}
