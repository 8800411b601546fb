// Design mode's creating side: new components on record and classic layouts, a platform's
// technician panel in one step, deleting the picked item, the background picture and colour,
// and the grid settings of the designer.
#include "base/errorlog.h"
#include "layout/rectags.h"
#include "machine/host/settingsstore.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"

#include <QImage>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <set>

// Edits the cabinet's layout in design mode. A layout comes in one of two forms: component
// records, changed through RecTags and followed by refreshAfterRecordEdit, or typed lists, whose
// entries are changed directly and turned into slots again by refreshRenderers. An empty
// layout.records is what tells the two forms apart. Slots and list entries are numbered
// separately, so pickedListIndex and slotOfListIndex translate between them, and
// storePositionsInLayout writes moved slots back before an entry is erased. The grid settings go
// through the settings store and are independent of the layout.
std::string platformPanelButtonLabel(const techpanel::PanelButton& button)
{
    // An unlabelled button on switch 12 reads "SW 12", so a panel button always has some text.
    return button.label.empty() ? "SW " + std::to_string(button.switchNumber) : button.label;
}

// The first record of type 1 in the group on show wins; records of other groups are passed over.
// Returns -1 when there is none, which setBackgroundRecord turns into a failure.
int backgroundComponentIndex(const Cabinet& cabinet)
{
    const auto& records = cabinet.layout.records;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].type == 1 && records[i].group() == cabinet.layout.group)
            return static_cast<int>(i);
    return -1;
}

namespace {

// Rows are looked up directly by kind number, 0 to 6, so their order must match the cases in
// designAddComponent and initDesignKind. Kinds 2 and 3 share record type 4 but go to different
// typed lists on a classic layout.
struct DesignKind {
    int type;
    int width, height;
};
// Record type and size of each design kind; half sizes centre a classic entry on a point.
constexpr DesignKind kDesignKinds[] = {
    {11, 100, 100}, {3, 80, 140}, {4, 24, 24}, {4, 24, 24}, {10, 80, 20}, {14, 24, 32}, {5, 73, 25},
};

// Writes a 32-bit length and then the bare characters with no terminator: "Label" takes 4 + 5 = 9
// bytes.
tamb::Bytes lengthPrefixed(const std::string& text)
{
    tamb::Bytes out;
    tamb::appendLe32(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// Fills in the starting values that differ by kind; designAddComponent hands it to addComponent as
// a callback. Kinds 0 and 5 fall to the default case and keep the tags as they come.
void initDesignKind(int kind, tamb::RecTags& t)
{
    switch (kind) {
    case 1: tamb::setTagInt(t.typeTags, 4, 16); break;
    case 2:
    case 3:
        // The low 24 bits are the lit and unlit colours a classic lamp gets, 0xFFFF00 and
        // 0x303000, here with the top byte set to FF. The casts keep the bit pattern, since the
        // tag takes a signed integer.
        tamb::setTagInt(t.typeTags, 4, static_cast<std::int32_t>(0xFFFFFF00u));
        tamb::setTagInt(t.typeTags, 6, static_cast<std::int32_t>(0xFF303000u));
        break;
    case 4: tamb::setTag(t.base, 40, lengthPrefixed("Label")); break;
    case 6: tamb::setTagInt(t.typeTags, 2, static_cast<std::int32_t>(0xFFC0C0C0u)); break;
    default: break;
    }
}

// Size 8 Arial: name length, name, size, then the font's attribute bytes.
tamb::Bytes panelButtonFont()
{
    tamb::Bytes out = lengthPrefixed("Arial");
    const std::uint8_t rest[] = {8, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    out.insert(out.end(), std::begin(rest), std::end(rest));
    return out;
}

// Ties one key switch of a panel to its two homes: headerTag is where the layout's header stores
// it, keyType is what setKeySwitch takes.
struct PanelKey {
    const char* name;
    int headerTag;
    int keyType;
};
// Rows pair by position with the keySwitches array in designAddTechPanel, so both must change
// together. The key types skip 3, so a row's position can't stand in for its keyType.
constexpr PanelKey kPanelKeys[] = {{"S Door", 31, 0}, {"C Door", 32, 1}, {"Refill", 43, 2}, {"Test", 63, 4}};

} // namespace

// ---- adding

int Cabinet::nextLampNumber() const
{
    // Starting at -1 gives 0 for a layout without lamps. Lamps and lamp images share one run of
    // numbers: with lamps up to 4 and a lamp image 9 the next is 10, and gaps below the top are
    // not filled.
    int top = -1;
    for (const tamb::LayoutLamp& l : layout.lamps)
        top = std::max(top, l.number);
    for (const tamb::LayoutLampImage& l : layout.lampImages)
        top = std::max(top, l.number);
    return top + 1;
}

// Adds one component of the given kind and selects it. On a record layout addComponent does the
// whole job; on a classic layout a typed entry is appended and the renderers are rebuilt. A
// negative pos.x means that no point was given, and a classic layout then chooses a place itself.
void Cabinet::designAddComponent(int kind, QPoint pos)
{
    // A blank layout has to exist before records is tested below, because that test decides which
    // of the two ways is taken.
    if (!hasLayout)
        newLayout(800, 600);
    if (kind < 0 || kind > 6)
        return;
    const DesignKind& k = kDesignKinds[kind];
    if (!layout.records.empty()) {
        addComponent(
            k.type, pos, QSize(k.width, k.height), [kind](tamb::RecTags& t) { initDesignKind(kind, t); }, 0,
            true, true);
        return;
    }
    const int halfW = k.width / 2, halfH = k.height / 2;
    QPoint centre;
    // The given point ends up as the top left corner: half the size is added here and taken off
    // again for x and y. For a 73 wide button both halves are 36, so the rounding cancels out.
    if (pos.x() >= 0) {
        centre = pos + QPoint(halfW, halfH);
    } else {
        // Without a point the entries fill a grid of six columns, by how many there are already.
        // With n = 8 the column is 2 and the row 1, so the centre is (300, 220).
        const std::size_t n = layout.bitmaps.size() + layout.reels.size() + layout.lamps.size() +
                              layout.lampImages.size() + layout.labels.size() + layout.sevenSegs.size() +
                              layout.buttons.size();
        centre = QPoint(static_cast<int>(n % 6) * 115 + 70, static_cast<int>(n / 6) * 120 + 100);
        // A cell within 40 of the right or bottom edge, or past it, is replaced by the middle of
        // the layout. At 800 by 600 the fifth row would be centred at y = 580, so from n = 24 on
        // new entries land in the middle.
        if (centre.x() > layout.width - 40 || centre.y() > layout.height - 40)
            centre = QPoint(layout.width / 2, layout.height / 2);
    }
    const int x = centre.x() - halfW, y = centre.y() - halfH;
    std::size_t count = 0;
    switch (kind) {
    case 0: {
        tamb::LayoutBitmap b;
        b.x = x, b.y = y, b.width = k.width, b.height = k.height;
        // Without a picture only a present entry gets a slot, and without one the new image
        // could be neither seen in the designer nor picked.
        b.common.present = true;
        layout.bitmaps.push_back(b);
        count = layout.bitmaps.size();
        break;
    }
    case 1: {
        tamb::LayoutReel r;
        r.number = static_cast<int>(layout.reels.size());
        r.x = x, r.y = y, r.width = k.width, r.height = k.height;
        // 96 steps over 16 stops make 6 steps to a stop.
        r.stops = 16, r.steps = 96, r.offset = 0, r.darkness = 255;
        r.lampsShown = false, r.inverted = false, r.reversed = false;
        // A negative lamp means not given: buildReels then works out the row's lamp from the reel
        // number or asks the machine.
        r.lamp1 = r.lamp2 = r.lamp3 = -1;
        layout.reels.push_back(r);
        count = layout.reels.size();
        break;
    }
    case 2: {
        tamb::LayoutLamp l;
        // Taken before the push, so the new lamp's own number can't count towards the highest one.
        l.number = nextLampNumber();
        l.x = x, l.y = y, l.width = k.width, l.height = k.height;
        l.shape = 0, l.outlineWidth = 1, l.roundPercent = 10;
        l.onColour = 0xFFFF00, l.offColour = 0x303000, l.outlineColour = 0, l.fontColour = 0;
        l.fontHeight = 10;
        l.caption.clear();
        layout.lamps.push_back(l);
        count = layout.lamps.size();
        break;
    }
    case 3: {
        tamb::LayoutLampImage l;
        l.number = nextLampNumber();
        l.x = x, l.y = y, l.width = k.width, l.height = k.height;
        layout.lampImages.push_back(l);
        count = layout.lampImages.size();
        break;
    }
    case 4: {
        tamb::LayoutLabel l;
        l.x = x, l.y = y, l.width = k.width, l.height = k.height;
        l.caption = "Label";
        l.alignment = 2, l.fontHeight = 12, l.fontColour = 0;
        layout.labels.push_back(l);
        count = layout.labels.size();
        break;
    }
    case 5: {
        tamb::LayoutSevenSeg s; // its style values are those of a new digit slot
        s.number = static_cast<int>(layout.sevenSegs.size());
        s.x = x, s.y = y, s.width = k.width, s.height = k.height;
        layout.sevenSegs.push_back(s);
        count = layout.sevenSegs.size();
        break;
    }
    case 6: {
        tamb::LayoutButton b;
        // Key 0 means no shortcut, as buildButtons maps only keys above 0.
        b.switchNumber = 0, b.key = 0, b.lamp = -1;
        b.x = x, b.y = y, b.width = k.width, b.height = k.height;
        b.onColour = 0xC0C0C0;
        // Makes buildButtons take the caption, font and text colour instead of looking for an on
        // and an off picture.
        b.noPicture = true;
        b.caption = "Btn";
        b.fontHeight = 11, b.fontColour = 0, b.coin = false;
        layout.buttons.push_back(b);
        count = layout.buttons.size();
        break;
    }
    default: break;
    }
    if (!editMode)
        setEditMode(true);
    hasLayout = true;
    // storePositionsInLayout does nothing on a classic layout until this is set, so later moves
    // would not reach the entries without it.
    layoutModified = true;
    refreshRenderers();
    // The new entry's slot: slots of undrawable entries are skipped, so the slot number can be
    // lower than the entry's index.
    highlightItem(kind, slotOfListIndex(kind, static_cast<int>(count) - 1));
    if (componentsChangedHook)
        componentsChangedHook();
}

// Adds whatever the layout still lacks of a panel: its display, a button for each switch that has
// none, and the key switches. The result is a summary for the user, such as "NAME panel: the
// display, 12 buttons, Refill on switch 5", or an empty string when nothing was added.
QString Cabinet::designAddTechPanel(const techpanel::Panel& panel)
{
    if (layout.records.empty()) {
        if (hasLayout) {
            // Replacing it by a blank layout would lose the classic layout.
            const QString text = QStringLiteral("This layout has no component records; a technician panel "
                                                "can only be added to a layout made in the designer.");
            // The hook is optional; without one the refusal goes to the error log, so it isn't
            // lost.
            if (designMessageHook)
                designMessageHook(text);
            else
                vorn::logError(text.toStdString());
            return {};
        }
        newLayout(800, 600);
        // The buttons below are appended as records, so a new layout that still has none ends the
        // work here.
        if (layout.records.empty())
            return {};
    }
    const int w = layout.width > 0 ? layout.width : 800, h = layout.height > 0 ? layout.height : 600;
    // Switches that already have a button are left out further down, so adding the same panel
    // again doesn't double its buttons.
    std::set<int> used;
    for (const tamb::LayoutButton& b : layout.buttons)
        used.insert(b.switchNumber);
    // Holds pointers into panel.buttons, which stay good because the panel is not changed during
    // the call.
    std::vector<const techpanel::PanelButton*> buttons;
    for (const techpanel::PanelButton& b : panel.buttons)
        if (!used.count(b.switchNumber))
            buttons.push_back(&b);
    const int n = static_cast<int>(buttons.size());
    // A button is 73 wide with a gap of 6, hence the pitch of 79. A width of 800 gives 786 / 79 =
    // 9 columns, and 20 buttons then need (20 + 8) / 9 = 3 rows. The minimum of 1 keeps the
    // divisions below from dividing by zero on a narrow layout.
    const int columns = std::max((w - 14) / 79, 1);
    const int rows = (n + columns - 1) / columns;
    QStringList parts;

    if (panel.displayType != 0 && panel.displayWidth > 0 && panel.displayHeight > 0) {
        bool present = false;
        for (const tamb::LayoutRecord& r : layout.records) {
            const auto t = static_cast<int>(r.type);
            // A panel display of type 25 also counts as present when the layout has a record of
            // type 7 or 12.
            if (t == panel.displayType || (panel.displayType == 25 && (t == 7 || t == 12)))
                present = true;
        }
        if (!present) {
            // Height left above the button rows, which are 31 apart. With h = 600 and 3 rows it is
            // 600 - 93 - 60 = 447, and it does not go below 20, so the scale stays above zero.
            const int available = std::max(h - rows * 31 - 60, 20);
            // The smallest ratio keeps the proportions, and the 1.0 stops a small display from
            // being enlarged. A 1520 by 400 display on an 800 wide layout with 447 free gets s =
            // 0.5, so it is 760 by 200 and starts at x = 20.
            const double s = std::min({static_cast<double>(w - 40) / panel.displayWidth,
                                       static_cast<double>(available) / panel.displayHeight, 1.0});
            const int dw = std::max(static_cast<int>(s * panel.displayWidth), 1);
            const int dh = std::max(static_cast<int>(s * panel.displayHeight), 1);
            const bool reversed = panel.displayReversed;
            const int type = panel.displayType;
            // A negative result means that the component was not added, and the summary then
            // leaves the display out.
            if (addComponent(
                    type, QPoint((w - dw) / 2, 20), QSize(dw, dh),
                    [type, reversed](tamb::RecTags& t) {
                        if (type == 25)
                            tamb::setTagByte(t.typeTags, 5, reversed ? 1 : 0);
                    },
                    panel.displayNumber, false, false) >= 0)
                parts << QStringLiteral("the display");
        }
    }

    int added = 0;
    for (int i = 0; i < n; ++i) {
        // Buttons run left to right and then down, in the order of the panel's own list.
        const int r = i / columns, c = i % columns;
        // The number of buttons in this row; a short last row is centred by itself. With 9 columns
        // and 20 buttons the last row has m = 2, and at w = 800 its buttons start at 324 and 403.
        const int m = std::min(n - r * columns, columns);
        const int x = std::max((w - m * 79 + 6) / 2 + c * 79, 0);
        // Rows are counted up from the bottom edge. The last row has r - rows = -1, so with h =
        // 600 it starts at 549; rows that would fall above the layout are held at 0.
        const int y = std::max(h + (r - rows) * 31 - 20, 0);
        // Type 5 at 73 by 25 is the record type and size of design kind 6, so panel buttons match
        // those added by hand.
        tamb::RecTags t =
            tamb::RecTags::make(5, x, y, 73, 25, buttons[static_cast<std::size_t>(i)]->switchNumber);
        // Marks the button as part of the group being designed; in group 0 the tag is left out.
        if (layout.group != 0)
            tamb::setTagInt(t.base, 61, layout.group);
        tamb::setTagInt(t.typeTags, 2, static_cast<std::int32_t>(0xFFC0C0C0u));
        tamb::setTag(t.base, 40,
                     lengthPrefixed(platformPanelButtonLabel(*buttons[static_cast<std::size_t>(i)])));
        tamb::setTag(t.base, 39, panelButtonFont());
        auto record = tamb::encodeRecord(t);
        // A button that can't be encoded is dropped without stopping the others, and it isn't
        // counted in the summary.
        if (!record)
            continue;
        layout.records.push_back(*record);
        ++added;
    }
    if (added > 0) {
        if (!editMode)
            setEditMode(true);
        hasLayout = true;
        parts << QStringLiteral("%1 buttons").arg(added);
    }

    // Same order as kPanelKeys: door, cash door, refill, test.
    const int keySwitches[] = {panel.doorSwitch, panel.cashDoorSwitch, panel.refillSwitch, panel.testSwitch};
    for (std::size_t k = 0; k < std::size(kPanelKeys); ++k) {
        const int sw = keySwitches[k];
        // Only asks whether the tag is there; the value read into it is not used.
        tamb::Bytes held;
        // Skips a key the panel doesn't have, and one the layout already assigns, so an existing
        // assignment is not overwritten.
        if (sw == techpanel::Panel::kNoSwitch || layout.findHeaderTag(kPanelKeys[k].headerTag, held))
            continue;
        // The switch is stored in the layout's header and also handed to setKeySwitch; with just
        // one of the two, the layout and the cabinet would disagree.
        layout.setHeaderInt(kPanelKeys[k].headerTag, sw);
        setKeySwitch(kPanelKeys[k].keyType, sw);
        parts << QStringLiteral("%1 on switch %2").arg(QLatin1String(kPanelKeys[k].name)).arg(sw);
    }
    // With nothing added there is no refresh, and the edited hook isn't called.
    if (parts.isEmpty())
        return {};
    refreshAfterRecordEdit(false);
    if (layoutEditedHook)
        layoutEditedHook();
    return QStringLiteral("%1 panel: %2")
        .arg(QString::fromLatin1(panel.name.c_str()), parts.join(QStringLiteral(", ")));
}

// An empty string stands for two cases: no panel is known for the system, or the panel had nothing
// to add.
std::string addPlatformTechPanel(Cabinet& cabinet, const std::string& system)
{
    const techpanel::Panel* row = findPlatformPanels(system);
    return row ? cabinet.designAddTechPanel(*row).toStdString() : std::string();
}

// ---- the picked item

int Cabinet::pickedListIndex() const
{
    // Translates the picked slot number into an index in the layout's typed list, or -1 when
    // nothing usable is picked.
    if (!picked || pickNumber < 0)
        return -1;
    const auto n = static_cast<std::size_t>(pickNumber);
    auto fromSlots = [n](const auto& slots, auto index) -> int {
        // A pick that outlived a rebuild may lie past the end of the slots and then gives -1.
        return n < slots.size() ? index(slots[n]) : -1;
    };
    switch (pickKind) {
    case 0: return fromSlots(bitmapSlots, [](const BitmapSlot& s) { return s.listIndex; });
    case 1: return fromSlots(reelSlots, [](const ReelSlot& s) { return s.listIndex; });
    case 2: return fromSlots(lampSlots, [](const LampSlot& s) { return s.listIndex; });
    case 3: return fromSlots(pictureLampSlots, [](const PictureLampSlot& s) { return s.listIndex; });
    case 4: return fromSlots(labelSlots, [](const LabelSlot& s) { return s.listIndex; });
    case 5: return fromSlots(segmentSlots, [](const SegmentSlot& s) { return s.listIndex; });
    case 6: return fromSlots(buttonSlots, [](const ButtonSlot& s) { return s.layoutIndex; });
    // Other kinds have no slot list here, so the number is passed on as it is; for kind 9 it is
    // already the record's index.
    default: return pickNumber;
    }
}

// The reverse of pickedListIndex, by a linear search. If lamp entry 1 was skipped as undrawable,
// entry 2 sits in slot 1. Returns -1 for an entry without a slot.
int Cabinet::slotOfListIndex(int kind, int index) const
{
    auto find = [index](const auto& slots, auto listIndexOf) {
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (listIndexOf(slots[i]) == index)
                return static_cast<int>(i);
        return -1;
    };
    switch (kind) {
    case 0: return find(bitmapSlots, [](const BitmapSlot& s) { return s.listIndex; });
    case 1: return find(reelSlots, [](const ReelSlot& s) { return s.listIndex; });
    case 2: return find(lampSlots, [](const LampSlot& s) { return s.listIndex; });
    case 3: return find(pictureLampSlots, [](const PictureLampSlot& s) { return s.listIndex; });
    case 4: return find(labelSlots, [](const LabelSlot& s) { return s.listIndex; });
    case 5: return find(segmentSlots, [](const SegmentSlot& s) { return s.listIndex; });
    case 6: return find(buttonSlots, [](const ButtonSlot& s) { return s.layoutIndex; });
    default: return -1;
    }
}

// Removes the picked component from whichever form it belongs to: kind 9 erases a record, kinds 0
// to 6 erase a typed entry. Other kinds are left alone and stay picked.
void Cabinet::deleteSelectedItem()
{
    if (!editMode || !picked || pickNumber < 0)
        return;
    if (pickKind == 9) {
        if (static_cast<std::size_t>(pickNumber) < layout.records.size())
            layout.records.erase(layout.records.begin() + pickNumber);
        // Records after the erased one move down by one, so a kept pick or selection would point
        // at the wrong component.
        picked = false;
        selection.clear();
        refreshAfterRecordEdit(true);
        return;
    }
    if (pickKind < 0 || pickKind > 6)
        return;
    // Read while the slots still match the lists; the rebuild at the end renumbers them.
    const int index = pickedListIndex();
    auto eraseAt = [index](auto& list) {
        // The bounds test also covers the -1 of a stale pick, for which nothing is erased.
        if (index >= 0 && static_cast<std::size_t>(index) < list.size())
            list.erase(list.begin() + index);
    };
    // Moved items go back to their entries first, so that the erase shifts the right ones.
    storePositionsInLayout();
    switch (pickKind) {
    case 0: eraseAt(layout.bitmaps); break;
    case 1: eraseAt(layout.reels); break;
    case 2: eraseAt(layout.lamps); break;
    case 3: eraseAt(layout.lampImages); break;
    case 4: eraseAt(layout.labels); break;
    case 5: eraseAt(layout.sevenSegs); break;
    case 6: eraseAt(layout.buttons); break;
    default: break;
    }
    // The same number would now name the next entry, so the pick is dropped before the rebuild.
    picked = false;
    layoutModified = true;
    refreshRenderers();
}

// Copies position and size from the slots, where they stand after a move, into the typed lists.
// Without it a rebuild from the lists would put moved items back. Record layouts are left alone,
// as are classic layouts without changes.
void Cabinet::storePositionsInLayout()
{
    if (!layoutModified || !layout.records.empty())
        return;
    auto store = [](auto& list, int index, int x, int y, int w, int h) {
        // Guards against a slot that has no entry, or whose entry is no longer in the list.
        if (index < 0 || static_cast<std::size_t>(index) >= list.size())
            return;
        auto& e = list[static_cast<std::size_t>(index)];
        e.x = x, e.y = y, e.width = w, e.height = h;
    };
    for (const BitmapSlot& s : bitmapSlots)
        store(layout.bitmaps, s.listIndex, s.x, s.y, s.w, s.h);
    for (const ReelSlot& s : reelSlots)
        store(layout.reels, s.listIndex, s.x, s.y, s.w, s.h);
    for (const LampSlot& s : lampSlots)
        store(layout.lamps, s.listIndex, s.x, s.y, s.w, s.h);
    for (const PictureLampSlot& s : pictureLampSlots)
        store(layout.lampImages, s.listIndex, s.x, s.y, s.w, s.h);
    for (const LabelSlot& s : labelSlots)
        store(layout.labels, s.listIndex, s.x, s.y, s.w, s.h);
    for (const SegmentSlot& s : segmentSlots)
        store(layout.sevenSegs, s.listIndex, s.x, s.y, s.w, s.h);
    for (const ButtonSlot& s : buttonSlots)
        store(layout.buttons, s.layoutIndex, s.x, s.y, s.width, s.height);
    // An empty rectangle means that no display was placed, and the layout's own values then stay
    // as they are.
    if (alphaRect.width() > 0) {
        layout.alphaX = alphaRect.x(), layout.alphaY = alphaRect.y();
        layout.alphaWidth = alphaRect.width(), layout.alphaHeight = alphaRect.height();
    }
}

// ---- background

bool Cabinet::setBackgroundImage(const QString& path)
{
    // A file that doesn't load, or that can't be turned into BMP bytes, returns false before the
    // layout is touched.
    QImage picture(path);
    if (picture.isNull())
        return false;
    // Gives imageToBmpBytes one pixel format without alpha, whatever kind of file was read.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    const tamb::Bytes bmp = imageToBmpBytes(picture);
    if (bmp.empty())
        return false;
    // A classic layout takes on the size of its new picture, and the window is fitted afterwards,
    // once that size is in place.
    if (layout.records.empty()) {
        layout.backgroundPicture = bmp;
        layout.hasBackgroundPicture = true;
        layout.width = picture.width();
        layout.height = picture.height();
        hasLayout = true;
        refreshRenderers();
        fitWindowToLayout();
        return true;
    }
    return setBackgroundRecord(&bmp, picture.width(), picture.height(), nullptr);
}

// Changes the background record of the group on show. A non-null bmp sets a picture, with width
// and height used only then; a non-null colour removes the picture and sets a plain colour.
// Returns false when there is no such record, or when it can't be decoded or written back.
bool Cabinet::setBackgroundRecord(const std::vector<std::uint8_t>* bmp, int width, int height,
                                  const std::uint32_t* colour)
{
    const int index = backgroundComponentIndex(*this);
    if (index < 0)
        return false;
    tamb::LayoutRecord& record = layout.records[static_cast<std::size_t>(index)];
    tamb::RecTags t;
    if (!record.decode(t))
        return false;
    if (bmp) {
        // The picture is tag 3 of the type's own tags, while the height below is tag 3 of the base
        // tags; the two sets are numbered separately.
        tamb::setTag(t.typeTags, 3, *bmp);
        tamb::setTagInt(t.base, 4, width);
        tamb::setTagInt(t.base, 3, height);
    }
    if (colour) {
        // The picture has to go, or the record would hold both a picture and the new colour. The
        // colour is stored with its top byte set: 0x102030 becomes 0xFF102030.
        tamb::removeTag(t.typeTags, 3);
        tamb::setTagInt(t.typeTags, 1, static_cast<std::int32_t>(0xFF000000u | *colour));
    }
    // The tags are a decoded copy, so the edits above take effect only when they are written back
    // here.
    if (!record.fromRecTags(t))
        return false;
    refreshAfterRecordEdit(true);
    fitWindowToLayout();
    return true;
}

bool Cabinet::setBackgroundColour(std::uint32_t rgb)
{
    // Drops any alpha byte, so both forms of layout get a plain 24-bit colour.
    rgb &= 0xFFFFFF;
    if (layout.records.empty()) {
        layout.hasBackgroundPicture = false;
        layout.backgroundPicture.clear();
        layout.backgroundColour = rgb;
        hasLayout = true;
        // Lets go of the picture decoded by the last build, as the layout no longer has one.
        layoutBackground = QImage();
        refreshRenderers();
        return true;
    }
    return setBackgroundRecord(nullptr, 0, 0, &rgb);
}

// ---- grid settings

namespace {
// Accepts a switch word or a whole number: "true" gives 1, "false" gives 0 and "8" gives 8. A
// missing setting or other text, such as "TRUE" or "abc", gives the fallback.
int gridSetting(const char* name, int fallback)
{
    std::string v;
    if (!vorn::settingsGet(name, v))
        return fallback;
    if (v == "true" || v == "True")
        return 1;
    if (v == "false" || v == "False")
        return 0;
    bool ok = false;
    const int n = QString::fromStdString(v).toInt(&ok);
    return ok ? n : fallback;
}
} // namespace

// Sets the grid spacing and the designer's switches, with defaults for what the store lacks. Any
// number other than 0 turns a switch on.
void Cabinet::readGridSettings()
{
    gridX = gridSetting("XGrid", 5);
    gridY = gridSetting("YGrid", 5);
    snapToGrid = gridSetting("SnapToGrid", 0) != 0;
    showGrid = gridSetting("ShowGrid", 0) != 0;
    dragMove = gridSetting("DragMove", 1) != 0;
    dragOffscreen = gridSetting("DragOffscreen", 0) != 0;
}

void Cabinet::writeGridSettings() const
{
    // A cabinet that may not write settings leaves the stored values untouched.
    if (!writesSettings)
        return;
    vorn::settingsSet("XGrid", std::to_string(gridX));
    vorn::settingsSet("YGrid", std::to_string(gridY));
    // Written as words, in the spelling that gridSetting reads back.
    vorn::settingsSet("SnapToGrid", snapToGrid ? "true" : "false");
    vorn::settingsSet("ShowGrid", showGrid ? "true" : "false");
}
