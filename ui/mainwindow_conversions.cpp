// The designer's conversions of one component kind into another, the Copy and Apply of
// component parts, the Ctrl-drag of one component onto another and the Misc Tools over the
// whole layout.
#include "forms/form.h"
#include "layout/rectags.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/designcommands.h"
#include "ui/designer/conversions.h"
#include "ui/designer/proptable.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QMessageBox>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

namespace {

// Converts components from one type to another, moves lamp numbers between components and runs
// tools over many records at once. A command decodes a record into tags, edits those and stores
// them back with fromRecTags, or encodes a new record when the type changes. New records go to the
// end of the list, so such a command rebuilds or clears the selection. Lamp numbers sit in slots,
// and slot n has its colour, and for graphic lamps its image, under n + 2. copyProperties holds a
// record in copiedProperties until applyCopiedProperties uses it.
constexpr int kConvertLamp = 4, kConvertButton = 5, kConvertDiscReel = 6, kConvertPrism = 41;

int convertsTag(const dfm::Event& e)
{
    return e.sender ? e.sender->property("Tag").toInt() : 0;
}

// False covers an index outside the records as well as a record that does not decode, so callers
// skip both alike.
bool convertsDecode(const Cabinet& c, int index, tamb::RecTags& out)
{
    return index >= 0 && std::size_t(index) < c.layout.records.size() &&
           c.layout.records[std::size_t(index)].decode(out);
}

// -2 marks an empty slot, so 12, -2, 40, -2 counts as 2.
int convertsAssigned(const std::vector<int>& slots)
{
    return int(std::count_if(slots.begin(), slots.end(), [](int s) { return s != -2; }));
}

int convertsSourceSlots(int type)
{
    return type == kConvertLamp ? 12 : (type == kConvertButton || type == kConvertPrism) ? 2 : 1;
}

// As a target a disc reel offers 64 slots, but as a source convertsSourceSlots reads just one.
int convertsTargetSlots(int type)
{
    return type == kConvertLamp ? 12 : type == kConvertDiscReel ? 64 : 2;
}

std::uint32_t convertsFace()
{
    return tamb::buttonFaceColour() | 0xFF000000u;
}

tamb::Bytes convertsFloat(float v)
{
    tamb::Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

} // namespace

// ---- the binding by Tag

void MainWindow::bindTagCommand(dfm::Form& f, const QString& handler, std::function<void(int)> command)
{
    f.bindEvent(handler, [this, command](const dfm::Event& e) {
        const int tag = convertsTag(e);
        // Without a main cabinet or with an empty layout the command does not run and the event
        // goes to showNotPorted instead.
        if (!mainCabinet || mainCabinet->layout.records.empty()) {
            showNotPorted(e);
            return;
        }
        command(tag);
        refreshPropertiesWindow();
    });
}

void MainWindow::bindEditOps(dfm::Form& f)
{
    auto plain = [](bool (*converter)(const tamb::RecTags&, tamb::RecTags&)) {
        return RecordConverter(
            [converter](int, const tamb::RecTags& in, tamb::RecTags& out) { return converter(in, out); });
    };
    bindTagCommand(f, QStringLiteral("LampLED1Click"),
                   [this, plain](int) { convertComponents(plain(designer::lampLedConverter)); });
    bindTagCommand(f, QStringLiteral("LampPrismLampClick"),
                   [this, plain](int) { convertComponents(plain(designer::lampToPrismConverter)); });
    bindTagCommand(f, QStringLiteral("Changetocheckbox1Click"),
                   [this, plain](int) { convertComponents(plain(designer::buttonCheckboxConverter)); });
    bindTagCommand(f, QStringLiteral("ButtonLamp1Click"), [this](int) { convertButtonsLamps(); });
    // Both menu items share one converter; mux is captured by value so that each handler keeps its
    // own setting.
    for (const bool mux : {false, true})
        bindTagCommand(f, mux ? QStringLiteral("LEDMuxRGBLED1Click") : QStringLiteral("LEDRGBLED1Click"),
                       [this, mux](int) {
                           convertComponents([mux](int, const tamb::RecTags& in, tamb::RecTags& out) {
                               return designer::ledRgbConverter(in, out, mux);
                           });
                       });
    bindAttributeEdits(f);
}

void MainWindow::bindEditOps2(dfm::Form& f)
{
    bindTagCommand(f, QStringLiteral("CopyPropertiesClick"), [this](int tag) { copyProperties(tag); });
    bindTagCommand(f, QStringLiteral("BitmapCopy"),
                   [this](int tag) { copyProperties(tag + designer::kPartsPicture); });
    bindTagCommand(f, QStringLiteral("SelectionApplyClick"), [this](int) { applyCopiedProperties(); });
    bindTagCommand(f, QStringLiteral("CreateOverlayClick"), [this](int) { createOverlay(); });
    bindTagCommand(f, QStringLiteral("DeleteOverlayClick"), [this](int) { deleteOverlay(); });
    bindTagCommand(f, QStringLiteral("DeleteAllOverlays1Click"), [this](int) { deleteAllOverlays(); });
    bindTagCommand(f, QStringLiteral("BackgroundVisible1Click"), [this](int) { toggleBackgroundVisible(); });
    bindTagCommand(f, QStringLiteral("DeleteUnusedBitmapsClick"), [this](int) { deleteUnusedBitmaps(); });
    bindTagCommand(f, QStringLiteral("OptimiseLampsizesClick"), [this](int) { optimiseLampSizes(); });
    bindTagCommand(f, QStringLiteral("SetReelBounceClick"), [this](int) { setReelBounce(); });
    bindTagCommand(f, QStringLiteral("CreateBlockClick"), [this](int) { createBlock(); });
    bindTagCommand(f, QStringLiteral("UnBlockClick"), [this](int) { unBlock(); });
    bindTagCommand(f, QStringLiteral("CreateBorder"), [this](int tag) { createBorder(tag); });
    bindTagCommand(f, QStringLiteral("DeleteAllBordersClick"), [this](int) { deleteAllBorders(); });
    // The layout-wide commands: no Tag, no record test, no properties-window refresh.
    f.bind(QStringLiteral("ClearPublished1Click"), [this] { unpublishLayout(); });
    f.bind(QStringLiteral("StarterLayout1Click"), [this] { openStarterLayout(); });
}

// ---- conversions

std::vector<int> MainWindow::recordsOfType(int type) const
{
    const Cabinet* c = editCabinet();
    std::vector<int> out;
    if (!c)
        return out;
    for (std::size_t i = 0; i < c->layout.records.size(); ++i) {
        const tamb::LayoutRecord& r = c->layout.records[i];
        // Only the screen given by screenIndex counts. The indices come out in ascending order,
        // which amalgamateLamps relies on when it merges later lamps into earlier ones.
        if (int(r.type) == type && r.group() == c->screenIndex)
            out.push_back(int(i));
    }
    return out;
}

// Replaces each accepted record by its converted form at the end of the list. Conversion is
// finished for all targets before anything is erased, so the converter sees valid indices
// throughout. An empty list means the current command targets, which a caller with its own list
// has to guard against.
void MainWindow::convertComponents(const RecordConverter& converter, std::vector<int> indices)
{
    Cabinet* c = editCabinet();
    if (indices.empty())
        indices = commandTargets();
    if (!c || indices.empty())
        return;
    std::vector<tamb::LayoutRecord>& records = c->layout.records;
    const std::set<int> selected(c->selection.begin(), c->selection.end());
    std::vector<std::pair<int, tamb::LayoutRecord>> converted;
    std::set<int> done;
    for (int index : indices) {
        tamb::RecTags in, out;
        // A repeated index is taken once; a record that does not decode or that the converter
        // refuses stays as it is.
        if (done.count(index) || !convertsDecode(*c, index, in) || !converter(index, in, out))
            continue;
        std::optional<tamb::LayoutRecord> made = tamb::encodeRecord(out);
        if (!made)
            continue;
        // The new record keeps the old id, so positions saved by id still find the component.
        made->id = records[std::size_t(index)].id;
        converted.emplace_back(index, std::move(*made));
        done.insert(index);
    }
    if (converted.empty())
        return;
    std::vector<int> newSelection;
    // A selected record that was not converted moves down by the number of converted records below
    // it: with 2 and 5 converted, 7 becomes 5 and 3 becomes 2.
    for (int s : selected)
        if (!done.count(s))
            newSelection.push_back(s - int(std::distance(done.begin(), done.lower_bound(s))));
    for (auto it = done.rbegin(); it != done.rend(); ++it)
        records.erase(records.begin() + *it);
    for (auto& [old, record] : converted) {
        records.push_back(std::move(record));
        if (selected.count(old))
            newSelection.push_back(int(records.size()) - 1);
    }
    c->picked = false;
    refreshCabinetAfterEdit(c, -1, false);
    c->setSelection(newSelection);
    if (c->layoutEditedHook)
        c->layoutEditedHook();
}

// Lamps with a non-zero type tag 7 are rendered through the cabinet first and handed to the
// converter by record index, while the records still have their old places.
void MainWindow::convertButtonsLamps()
{
    Cabinet* c = editCabinet();
    const std::vector<int> targets = commandTargets();
    designer::ButtonLampConverter converter;
    for (int index : targets) {
        tamb::RecTags t;
        if (convertsDecode(*c, index, t) && t.type == kConvertLamp && tamb::tagInt(t.typeTags, 7, 0) != 0)
            converter.renderings[index] = c->componentImage(index, false);
    }
    convertComponents([&converter](int record, const tamb::RecTags& in,
                                   tamb::RecTags& out) { return converter(record, in, out); },
                      targets);
}

// ---- copy and apply

void MainWindow::copyProperties(int parts)
{
    Cabinet* c = editCabinet();
    std::vector<int> targets = c->editTargets();
    if (targets.empty())
        return;
    // With a selection the lowest target index is the source, not the one selected first.
    const int first =
        c->selection.empty() ? targets.front() : *std::min_element(targets.begin(), targets.end());
    if (first < 0 || std::size_t(first) >= c->layout.records.size())
        return;
    copiedProperties.record = c->layout.records[std::size_t(first)];
    copiedProperties.source = first;
    copiedProperties.parts = parts & 0xFFFF;
    copiedProperties.fromBitmap = (parts & designer::kPartsPicture) != 0;
    copiedProperties.held = true;
    c->clipboardFull = false;
}

// Applies the held parts to each command target and reports an edit only if a record really took a
// new value. The held record stays, so it can be applied again.
void MainWindow::applyCopiedProperties()
{
    Cabinet* c = editCabinet();
    tamb::RecTags source;
    if (!copiedProperties.held || !copiedProperties.record.decode(source))
        return;
    const tamb::LayoutRecord& kept = copiedProperties.record;
    bool changed = false;
    for (int index : commandTargets()) {
        if (index < 0 || std::size_t(index) >= c->layout.records.size())
            continue;
        tamb::LayoutRecord& r = c->layout.records[std::size_t(index)];
        // The source itself, untouched since it was copied, has nothing to take.
        if (index == copiedProperties.source && r.type == kept.type && r.props == kept.props)
            continue;
        tamb::RecTags t;
        if (!r.decode(t))
            continue;
        const tamb::RecTags before = t;
        designer::applyPartsFrom(t, source, copiedProperties.parts);
        if (!(t == before) && r.fromRecTags(t))
            changed = true;
    }
    // No record moves here, so the indices saved before the refresh still fit and can be put back.
    const std::vector<int> selection = c->selection;
    c->refreshAfterRecordEdit(false);
    c->selection = selection;
    c->update();
    if (changed && c->layoutEditedHook)
        c->layoutEditedHook();
}

// ---- dropping one component onto another

bool MainWindow::canDropOnto(int source, int target) const
{
    // Answers whether dropOnto has something to do for this pair, without changing either record.
    // The limits follow the target: 2 lamp numbers for a button, 4 for a lamp and 64 for a disc
    // reel.
    const Cabinet* c = editCabinet();
    tamb::RecTags s, t;
    if (!c || source == target || !convertsDecode(*c, source, s) || !convertsDecode(*c, target, t))
        return false;
    // Base tag 28 holds the count of lamp numbers; a missing or negative value counts as 0.
    const int sn = std::max(0, tamb::tagInt(s.base, 28, 0)), tn = std::max(0, tamb::tagInt(t.base, 28, 0));
    // Every pair accepted here changes at least one of the two records.
    switch (s.type) {
    case kConvertLamp:
        if (t.type == kConvertButton)
            return sn > 0 && tn < 2;
        if (t.type == kConvertLamp)
            return sn > 0 && tn < 4;
        if (t.type == kConvertDiscReel) {
            // A reel takes a lamp with exactly one number, and only if that number is not on the
            // reel yet.
            if (sn != 1 || tn >= 64)
                return false;
            const std::vector<int> reel = t.lampSlots(64);
            return std::find(reel.begin(), reel.end(), s.lampSlots(12)[0]) == reel.end();
        }
        return false;
    case kConvertButton:
        // Between buttons the source must have a non-zero base tag 23 and the target must not;
        // dropOnto then sets it on the target.
        if (t.type == kConvertButton)
            return tamb::tagInt(t.base, 23, 0) == 0 && tamb::tagInt(s.base, 23, 0) != 0;
        // A button dropped on anything but a button follows the prism rules below.
        [[fallthrough]];
    case kConvertPrism:
        if (t.type == kConvertLamp)
            return sn > 0 && tn < 4;
        if (t.type == kConvertDiscReel)
            return sn == 1 && tn < 64;
        return false;
    default: return false;
    }
}

// Moves lamp numbers from the source to the target, or copies a button's number to another button,
// then stores both records and removes a lamp or prism left without numbers. The selection
// survives unless the source was erased.
void MainWindow::dropOnto(int source, int target, QPoint)
{
    Cabinet* c = editCabinet();
    tamb::RecTags s, t;
    if (!c || source == target || !convertsDecode(*c, source, s) || !convertsDecode(*c, target, t))
        return;
    std::vector<int> from = s.lampSlots(convertsSourceSlots(s.type));
    std::vector<int> into = t.lampSlots(convertsTargetSlots(t.type));
    const int sn = std::max(0, tamb::tagInt(s.base, 28, 0)), tn = std::max(0, tamb::tagInt(t.base, 28, 0));
    const bool sourceGraphicLamp = s.type == kConvertLamp && tamb::tagInt(s.typeTags, 7, 0) != 0;
    bool merged = false, changed = false;
    if (t.type == kConvertLamp && sn > 0 && tn < 4) {
        const bool targetGraphic = tamb::tagInt(t.typeTags, 7, 0) != 0;
        // Stops once the target has 4 numbers: with 3 new ones on the source and 2 on the target,
        // two move and the third stays behind.
        for (int i = 0; i < sn && i < int(from.size()) && convertsAssigned(into) < 4; ++i) {
            const int f = from[std::size_t(i)];
            if (std::find(into.begin(), into.end(), f) != into.end())
                continue;
            if (targetGraphic && !sourceGraphicLamp) {
                into[std::size_t(i)] = f;
                continue;
            }
            // Read before the source slot is reset to the button face colour, or the colour would
            // be lost on the way to the target.
            const std::optional<std::uint32_t> colour = designer::colourSlot(s, i + 2);
            if (s.type == kConvertLamp || s.type == kConvertButton)
                designer::setColourSlot(s, i + 2, convertsFace());
            from[std::size_t(i)] = -2;
            // The count of filled slots serves as the next free index, which holds while slots are
            // filled without gaps: with 7, 9, -2, -2 the number goes to slot 2 and its colour to
            // 4.
            const int v = convertsAssigned(into);
            into[std::size_t(v)] = f;
            if (colour && *colour != tamb::kNoColourSlot)
                designer::setColourSlot(t, v + 2, *colour);
            if (sourceGraphicLamp) {
                // The image is copied to the target before the source's own is replaced by an
                // empty one.
                tamb::setImage(t, v + 2, tamb::image(s, i + 2), true);
                tamb::setImage(s, i + 2, QImage(), true);
            }
        }
        s.setLampSlots(from);
        t.setLampSlots(into);
        if (s.type == kConvertButton)
            for (int tag : {23, 24, 41, 74, 25, 73, 72, 60, 21, 42, 22, 43})
                designer::copyTag(t.base, s.base, tag);
        merged = true;
    } else if (t.type == kConvertButton) {
        if (s.type == kConvertLamp && sn > 0) {
            // The last number goes, not the first: with 3 on the lamp it comes from slot 2, and
            // its colour from 4, which is sn + 1. The min keeps the index inside the slots when
            // the count is larger.
            const int f = from[std::size_t(std::min(sn, int(from.size())) - 1)];
            const int v = convertsAssigned(into);
            // A button full of lamps takes none: the number stays on the lamp.
            if (v < 2) {
                const std::optional<std::uint32_t> colour = designer::colourSlot(s, sn + 1);
                designer::setColourSlot(s, sn + 1, convertsFace());
                from[std::size_t(std::min(sn, int(from.size())) - 1)] = -2;
                into[std::size_t(v)] = f;
                if (colour)
                    designer::setColourSlot(t, v + 2, *colour);
                s.setLampSlots(from);
                t.setLampSlots(into);
                merged = true;
            }
        } else if (s.type == kConvertButton && tamb::tagInt(s.base, 23, 0) != 0) {
            const int number = tamb::tagInt(s.base, 24, 0);
            tamb::setTagByte(t.base, 23, 1);
            tamb::setTagInt(t.base, 24, number);
            tamb::setTagInt(t.base, 5, number);
            changed = true;
        }
    } else if (t.type == kConvertDiscReel && sn == 1 && convertsAssigned(into) < 64) {
        into[std::size_t(convertsAssigned(into))] = from[0];
        from[0] = -2;
        s.setLampSlots(from);
        t.setLampSlots(into);
        merged = true;
    }
    std::vector<tamb::LayoutRecord>& records = c->layout.records;
    const bool sourceStored = records[std::size_t(source)].fromRecTags(s);
    const bool targetStored = records[std::size_t(target)].fromRecTags(t);
    if (!sourceStored || !targetStored)
        return;
    bool removed = false;
    // Tests the count as it stands after the move, so a lamp or prism that still has a number
    // stays. A button is kept even when empty.
    if ((s.type == kConvertLamp || s.type == kConvertPrism) && tamb::tagInt(s.base, 28, 0) <= 0) {
        records.erase(records.begin() + source);
        c->selection.clear();
        c->picked = false;
        removed = true;
    }
    const std::vector<int> selection = c->selection;
    c->refreshAfterRecordEdit(false);
    c->selection = selection;
    c->update();
    // Losing the source is an edit as much as a merge is.
    if ((merged || changed || removed) && c->layoutEditedHook)
        c->layoutEditedHook();
    refreshPropertiesWindow();
}

// ---- the Misc Tools

bool MainWindow::convertButtonsToLampsTool()
{
    Cabinet* c = editCabinet();
    std::vector<int> buttons;
    for (int index : recordsOfType(kConvertButton)) {
        tamb::RecTags t;
        if (!convertsDecode(*c, index, t) || tamb::tagInt(t.base, 7, 1) == 0)
            continue;
        const int x = tamb::tagInt(t.base, 1, 0), y = tamb::tagInt(t.base, 2, 0);
        // Buttons must lie wholly inside the layout; one that ends exactly at the right or bottom
        // edge still counts.
        if (x >= 0 && y >= 0 && x + tamb::tagInt(t.base, 4, 1) <= c->layoutWidth &&
            y + tamb::tagInt(t.base, 3, 1) <= c->layoutHeight)
            buttons.push_back(index);
    }
    // An empty list must not reach convertComponents, which would take it as a request to convert
    // the current command targets.
    if (buttons.empty())
        return false;
    convertComponents(
        [](int, const tamb::RecTags& in, tamb::RecTags& out) { return designer::buttonToLamp(in, out); },
        buttons);
    return true;
}

// Merges lamps with the same rectangle by dropping the later one onto the earlier one, and reports
// the number merged if it is not 0.
int MainWindow::amalgamateLamps()
{
    Cabinet* c = editCabinet();
    int merged = 0;
    auto rectOf = [](const tamb::RecTags& t) {
        return std::array<int, 4>{tamb::tagInt(t.base, 1, 0), tamb::tagInt(t.base, 2, 0),
                                  tamb::tagInt(t.base, 4, 1), tamb::tagInt(t.base, 3, 1)};
    };
    // The list is built anew for each pass, since merges in the last pass removed records. The
    // source always has the higher index, so erasing it leaves lamps[i] where it was.
    for (std::size_t i = 0;; ++i) {
        std::vector<int> lamps = recordsOfType(kConvertLamp);
        if (i >= lamps.size())
            break;
        for (std::size_t d = i + 1; d < lamps.size();) {
            tamb::RecTags a, b;
            if (!convertsDecode(*c, lamps[i], a) || !convertsDecode(*c, lamps[d], b)) {
                ++d;
                continue;
            }
            const int an = std::max(0, tamb::tagInt(a.base, 28, 0)),
                      bn = std::max(0, tamb::tagInt(b.base, 28, 0));
            // The total is limited to 4 numbers: 2 and 2 merge, 2 and 3 do not.
            if (rectOf(a) != rectOf(b) || bn < 1 || an + bn > 4) {
                ++d;
                continue;
            }
            const std::size_t before = c->layout.records.size();
            dropOnto(lamps[d], lamps[i], QPoint());
            // A shorter record list shows that dropOnto erased the source. d then stays, because
            // the next lamp has slid into its place.
            if (c->layout.records.size() < before) {
                ++merged;
                lamps = recordsOfType(kConvertLamp);
            } else {
                ++d;
            }
        }
    }
    if (merged > 0) {
        if (c->layoutEditedHook)
            c->layoutEditedHook();
        const QString text = QStringLiteral("%1 Lamps Consolidated.").arg(merged);
        if (messageBox)
            messageBox(QMessageBox::Information, QStringLiteral("Success"), text, QMessageBox::Ok,
                       QMessageBox::Ok);
        else
            QMessageBox::information(this, QStringLiteral("Success"), text);
    }
    return merged;
}

namespace {

// Each record of the list rewritten by edit, which says whether it changed the record.
bool convertsEachRecord(Cabinet& c, const std::vector<int>& indices,
                        const std::function<bool(tamb::RecTags&)>& edit)
{
    bool any = false;
    for (int index : indices) {
        tamb::RecTags t;
        if (!convertsDecode(c, index, t) || !edit(t))
            continue;
        // The call stands on the right of |=, so records after the first success are stored too.
        // No record is moved, which keeps the index list valid.
        any |= c.layout.records[std::size_t(index)].fromRecTags(t);
    }
    return any;
}

std::vector<int> convertsAllIndices(const Cabinet& c)
{
    std::vector<int> all(c.layout.records.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    return all;
}

} // namespace

bool MainWindow::clearLampNumbersTool()
{
    Cabinet* c = editCabinet();
    auto clear = [](tamb::RecTags& t) {
        std::vector<int> slots = t.lampSlots(t.type == kConvertLamp ? 12 : 2);
        if (convertsAssigned(slots) == 0)
            return false;
        std::fill(slots.begin(), slots.end(), -2);
        t.setLampSlots(slots);
        tamb::removeTag(t.base, 28);
        return true;
    };
    // Both results are taken before the ||, otherwise a change among the lamps would leave the
    // buttons untouched.
    const bool lamps = convertsEachRecord(*c, recordsOfType(kConvertLamp), clear);
    const bool buttons = convertsEachRecord(*c, recordsOfType(kConvertButton), clear);
    return lamps || buttons;
}

bool MainWindow::rebaseLampsTool()
{
    Cabinet* c = editCabinet();
    std::vector<int> mainLamps;
    // Looks at group 0 whatever screen is shown, so recordsOfType would not do.
    for (std::size_t i = 0; i < c->layout.records.size(); ++i)
        if (int(c->layout.records[i].type) == kConvertLamp && c->layout.records[i].group() == 0)
            mainLamps.push_back(int(i));
    return convertsEachRecord(*c, mainLamps, [](tamb::RecTags& t) {
        const int first = t.lampSlots(12)[0];
        // An empty first slot is negative and is passed over, as is a lamp that already matches.
        // With 37 in slot 0 and 4 in base tag 5, the tag becomes 37.
        if (first < 0 || first == tamb::tagInt(t.base, 5, 0))
            return false;
        tamb::setTagInt(t.base, 5, first);
        return true;
    });
}

bool MainWindow::deleteShortcutsTool()
{
    Cabinet* c = editCabinet();
    std::vector<int> onScreen;
    for (std::size_t i = 0; i < c->layout.records.size(); ++i)
        if (c->layout.records[i].group() == c->screenIndex)
            onScreen.push_back(int(i));
    return convertsEachRecord(*c, onScreen, [](tamb::RecTags& t) {
        // Tags 21 and 42 decide; 22 and 43 go along with them but do not cause a change alone.
        if (tamb::tagInt(t.base, 21, 0) == 0 && tamb::tagInt(t.base, 42, 0) == 0)
            return false;
        for (int tag : {21, 22, 42, 43})
            tamb::removeTag(t.base, tag);
        return true;
    });
}

// Draws the images of graphic lamps into the picture of the first type 1 record on the screen; the
// lamps stay as they are. False means that nothing was stored, be it for want of a picture or of a
// lamp to draw.
bool MainWindow::copyImagesToBackground(int which)
{
    Cabinet* c = editCabinet();
    const std::vector<int> backgrounds = recordsOfType(1);
    tamb::RecTags bg;
    if (backgrounds.empty() || !convertsDecode(*c, backgrounds.front(), bg))
        return false;
    const tamb::RecTagEntry* bmp = tamb::findTag(bg.typeTags, 3);
    if (!bmp)
        return false;
    QImage picture = imageFromBmpBytes(bmp->value);
    if (picture.isNull())
        return false;
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    const int ox = tamb::tagInt(bg.typeTags, 10, 0), oy = tamb::tagInt(bg.typeTags, 11, 0);
    bool drawn = false;
    {
        // The inner block ends the painter before the finished picture is read for storing.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int index : recordsOfType(kConvertLamp)) {
            tamb::RecTags lamp;
            if (!convertsDecode(*c, index, lamp) || tamb::tagInt(lamp.typeTags, 7, 0) == 0)
                continue;
            const int x = tamb::tagInt(lamp.base, 1, 0), y = tamb::tagInt(lamp.base, 2, 0);
            const int w = tamb::tagInt(lamp.base, 4, 1), h = tamb::tagInt(lamp.base, 3, 1);
            // A lamp must fit in the picture as shifted by its offset. With a picture 800 wide and
            // ox 10, a 20 wide lamp at x 790 ends at 809, is accepted, and is drawn from 780.
            if (x < 0 || y < 0 || x + w - 1 >= picture.width() + ox || y + h - 1 >= picture.height() + oy)
                continue;
            const QImage own = tamb::image(lamp, which == 0 ? 1 : 2);
            if (own.isNull())
                continue;
            painter.drawImage(QRect(x - ox, y - oy, w, h), own.convertToFormat(QImage::Format_ARGB32));
            drawn = true;
        }
    }
    if (!drawn)
        return false;
    tamb::setTag(bg.typeTags, 3, imageToBmp32Bytes(picture));
    return c->layout.records[std::size_t(backgrounds.front())].fromRecTags(bg);
}

// Replaces type 7 and type 12 records in group 0, numbered 0 to 3, by new type 25 records carrying
// over position, size, number, direction, overlay tag and a colour.
bool MainWindow::convertAlphaTool()
{
    Cabinet* c = editCabinet();
    std::vector<tamb::LayoutRecord>& records = c->layout.records;
    bool any = false;
    // i moves on only when a record is kept, as an erase brings the next one to the same index.
    // The appended records are type 25, so the loop passes them by and ends.
    for (std::size_t i = 0; i < records.size();) {
        const tamb::LayoutRecord& r = records[i];
        tamb::RecTags old;
        // The unsigned cast makes a negative number large, so that it fails the limit as well.
        if ((r.type != 7 && r.type != 12) || r.group() != 0 || !r.decode(old) ||
            std::uint32_t(tamb::tagInt(old.base, 5, 0)) >= 4u) {
            ++i;
            continue;
        }
        const bool bfm = old.type == 12;
        const int width = tamb::tagInt(old.base, 4, 1);
        tamb::RecTags made =
            tamb::RecTags::make(25, tamb::tagInt(old.base, 1, 0), tamb::tagInt(old.base, 2, 0), width,
                                tamb::tagInt(old.base, 3, 1), tamb::tagInt(old.base, 5, 0));
        tamb::setTagByte(made.base, 7, 1);
        const int ownReversed = bfm ? 6 : 5;
        // The type's own tag wins where present, else base tag 64 counts, and with neither a type
        // 12 record is taken as reversed and a type 7 is not.
        const bool reversed = tamb::findTag(old.typeTags, ownReversed)
                                  ? tamb::tagInt(old.typeTags, ownReversed, 0) != 0
                                  : tamb::tagInt(old.base, 64, bfm ? 1 : 0) != 0;
        if (reversed)
            tamb::setTagByte(made.base, 64, 1);
        if (const tamb::RecTagEntry* overlay = tamb::findTag(old.base, 54))
            tamb::setTag(made.base, 54, overlay->value);
        std::uint32_t on = std::uint32_t(tamb::tagInt(old.typeTags, 1, int(0xFF00FF00u)));
        if (on == 0xFF000000u)
            on = 0xFF00FF00u;
        tamb::setTagInt(made.typeTags, 1, std::int32_t(on));
        tamb::setTagInt(made.typeTags, 2, std::int32_t(0xFF002000u));
        tamb::setTagInt(made.typeTags, 3, std::int32_t(0xFF000000u));
        designer::storeTagInt(made.typeTags, 25, 4, false, 16);
        static constexpr std::array<std::pair<int, float>, 6> kShape = {
            {{6, 2.0f}, {7, 0.0f}, {8, 5.0f}, {9, 4.0f}, {10, 5.0f}, {11, 48.0f}}};
        for (const auto& [tag, value] : kShape)
            tamb::setTag(made.typeTags, tag, convertsFloat(value));
        tamb::setTagByte(made.typeTags, 12, bfm ? 2 : 1);
        designer::storeTagInt(made.typeTags, 25, 13, false, width / 16);
        designer::storeTagInt(made.typeTags, 25, 14, false, 0);
        tamb::setTagByte(made.typeTags, 15, 1);
        std::optional<tamb::LayoutRecord> encoded = tamb::encodeRecord(made);
        if (!encoded) {
            ++i;
            continue;
        }
        // The old record is erased only after the new one has been encoded, so a failure leaves it
        // in place.
        records.erase(records.begin() + std::ptrdiff_t(i));
        records.push_back(std::move(*encoded));
        any = true;
    }
    if (any) {
        c->selection.clear();
        c->picked = false;
        refreshCabinetAfterEdit(c, -1, false);
        if (c->layoutEditedHook)
            c->layoutEditedHook();
    }
    return any;
}

// Flips the direction of reels numbered 0 to 9, over all screens; without allKinds only type 3 is
// touched. A second run flips them back.
bool MainWindow::reverseReelsTool(bool allKinds)
{
    Cabinet* c = editCabinet();
    return convertsEachRecord(*c, convertsAllIndices(*c), [allKinds](tamb::RecTags& t) {
        int own = 0;
        if (t.type == 3)
            own = 19;
        else if (allKinds && t.type == kConvertDiscReel)
            own = 18;
        else if (allKinds && t.type == 8)
            own = 11;
        if (own == 0 || std::uint32_t(tamb::tagInt(t.base, 5, 0)) > 9u)
            return false;
        // The type's own tag outranks base tag 64, so with own at 1 and tag 64 missing the reel
        // counts as reversed and ends with neither tag.
        const bool reversed = tamb::findTag(t.typeTags, own) ? tamb::tagInt(t.typeTags, own, 0) != 0
                                                             : tamb::tagInt(t.base, 64, 0) != 0;
        if (reversed)
            tamb::removeTag(t.base, 64);
        else
            tamb::setTagByte(t.base, 64, 1);
        // Left in place, it would go on outranking the direction just written to tag 64.
        tamb::removeTag(t.typeTags, own);
        return true;
    });
}

bool MainWindow::moveMux2LampsTool()
{
    Cabinet* c = editCabinet();
    return convertsEachRecord(*c, recordsOfType(kConvertLamp), [](tamb::RecTags& t) {
        std::vector<int> slots = t.lampSlots(12);
        bool moved = false;
        // Numbers 256 to 383 become 192 to 319; 255 and 384 stay. A second run would shift those
        // that still lie at 256 or above again.
        for (int& s : slots)
            if (s >= 256 && s <= 383) {
                s -= 64;
                moved = true;
            }
        if (moved)
            t.setLampSlots(slots);
        return moved;
    });
}

void MainWindow::bindMiscTools(dfm::Form& f)
{
    // The tools whose own ending is the refresh after an edit; the others end by themselves.
    auto edit = [this](const std::function<bool()>& tool) {
        return [this, tool](int) {
            if (tool())
                refreshEditedCabinet(editCabinet());
        };
    };
    bindTagCommand(f, QStringLiteral("ConvertButtonstoLamps1Click"),
                   [this](int) { convertButtonsToLampsTool(); });
    bindTagCommand(f, QStringLiteral("ConsolidateLamps1Click"), [this](int) { amalgamateLamps(); });
    bindTagCommand(f, QStringLiteral("ClearAllLampNumbersClick"),
                   edit([this] { return clearLampNumbersTool(); }));
    bindTagCommand(f, QStringLiteral("RebaseLampsClick"), edit([this] { return rebaseLampsTool(); }));
    bindTagCommand(f, QStringLiteral("DeleteAllShortcuts1Click"),
                   edit([this] { return deleteShortcutsTool(); }));
    // Needs the Tag, which the edit wrapper drops, so it does its own refresh.
    bindTagCommand(f, QStringLiteral("CopyImagestoBGClick"), [this](int tag) {
        if (copyImagesToBackground(tag))
            refreshEditedCabinet(editCabinet());
    });
    bindTagCommand(f, QStringLiteral("ConvertAlphaClick"), [this](int) { convertAlphaTool(); });
    bindTagCommand(f, QStringLiteral("ReverseReelsMPU5Click"),
                   edit([this] { return reverseReelsTool(true); }));
    bindTagCommand(f, QStringLiteral("ReverseReelsMPS2Click"),
                   edit([this] { return reverseReelsTool(false); }));
    bindTagCommand(f, QStringLiteral("MoveMux2Lamps1Click"), edit([this] { return moveMux2LampsTool(); }));
}
