// The drawn states that the designer's tests put on a picture Cabinet: lamp slots lit at a level
// and segment patterns on the digits, with nothing read from a machine.
#include "render/discreel.h"
#include "render/staticparts.h"
#include "ui/cabinet/cabinet.h"

#include <algorithm>

// Puts chosen lamp and segment states straight into the layout's renderers and the caches beside
// them. forceLampState offers one slot number to every kind of item, and each kind takes it only
// within its own range, so slot 0 reaches far more items than slot 5. setAlphaDisplayLevel does
// the same for digits with one pattern. Both end by asking for a repaint. itemList describes the
// layout's items as rectangles, whichever form the layout has.
void Cabinet::forceLampState(int slot, bool on, int level)
{
    if (slot < 0)
        return;
    const std::size_t s = static_cast<std::size_t>(slot);
    for (LampRenderer& r : lampRenderers)
        if (r.draw && slot < 12)
            r.draw->setLamp(slot, on, level);
    if (slot == 0)
        for (LedRenderer& r : ledRenderers)
            if (r.draw)
                r.draw->set(on, level);
    for (RgbLedRenderer& r : rgbLedRenderers)
        if (r.draw && slot < 4)
            r.draw->setChannel(slot, on, level);
    for (PrismSlot& p : prismSlots)
        if (p.draw && slot < 2)
            p.draw->setLamp(slot, on, level);
    // Reels are bounded by their own lampStates size, so a slot beyond it leaves that reel alone.
    // The cached state is set along with the renderer to keep the two in step; the fancy reels
    // cache the level as well.
    for (FancyReelEntry& e : fancyReels)
        if (e.draw && s < e.lampStates.size()) {
            e.draw->setLamp(slot, on, level);
            e.lampStates[s] = on ? 1 : 0;
            e.lampLevels[s] = level;
        }
    for (BandReelEntry& e : bandReels)
        if (e.draw && s < e.lampStates.size()) {
            e.draw->setLamp(slot, on, level);
            e.lampStates[s] = on ? 1 : 0;
        }
    for (DiscReelEntry& e : discReels)
        if (e.draw && s < e.lampStates.size()) {
            setReelLamp(*e.draw, slot, on, level);
            e.lampStates[s] = on ? 1 : 0;
        }
    for (SegmentBlockEntry& e : segmentBlocks)
        if (e.draw)
            e.draw->setSegmentLamp(slot, on, level);
    for (ButtonSlot& b : buttonSlots) {
        if (slot == 0)
            b.lampLit = on ? 1 : 0;
        if (b.renderer && slot < 2) {
            // The renderer takes a byte, so the level is clamped, while the cache keeps it as
            // given: 300 is drawn as 255 and cached as 300. The cache holds pairs of state and
            // level, so slot 1 uses entries 2 and 3.
            b.renderer->setLamp(slot, on, static_cast<std::uint8_t>(std::clamp(level, 0, 255)));
            b.lampStateCache[2 * s] = on ? 1 : 0;
            b.lampStateCache[2 * s + 1] = level;
        }
    }
    // These items have a single lamp, so they answer to slot 0 alone. Lamps and picture lamps
    // store level 0 when off, whatever level was passed.
    if (slot == 0) {
        for (LampSlot& l : lampSlots)
            l.shownLit = on ? 1 : 0, l.shownLevel = on ? level : 0;
        for (PictureLampSlot& l : pictureLampSlots)
            l.shownLit = on ? 1 : 0, l.shownLevel = on ? level : 0;
        for (LabelSlot& l : labelSlots)
            if (l.draw && l.draw->hasLamp) {
                l.lastLit = on ? 1 : 0;
                setSlotLampFlag(*l.draw, on);
            }
    }
    // The bound of 3 protects rowLit, which is indexed by slot.
    if (slot < 3)
        for (ReelSlot& r : reelSlots)
            r.rowLit[s] = on ? 1 : 0;
    update();
}

// Gives every segment slot the same pattern, setting both the forced and the last word so that
// they agree with what the renderers were given. A slot may have either renderer, both or none.
void Cabinet::setAlphaDisplayLevel(int pattern)
{
    for (SegmentSlot& s : segmentSlots) {
        s.forcedWord = pattern;
        s.lastWord = pattern;
        if (s.draw)
            s.draw->setDigits(pattern, nullptr);
        if (s.real)
            s.real->setState(pattern, nullptr);
    }
    update();
}

// With records, each entry has kind 9 and its record's index as id, so the record at index 4 gives
// kind 9, id 4. Without records the classic item rectangles are returned.
std::vector<ItemRect> Cabinet::itemList() const
{
    if (layout.records.empty())
        return itemRects();
    std::vector<ItemRect> out;
    out.reserve(layout.records.size());
    for (std::size_t i = 0; i < layout.records.size(); ++i) {
        int x = 0, y = 0, w = 0, h = 0;
        layout.records[i].bounds(x, y, w, h);
        out.push_back({x, y, w, h, 9, static_cast<std::int32_t>(i)});
    }
    return out;
}
