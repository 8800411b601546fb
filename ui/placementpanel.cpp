// The layout designer panel of the main window: made once on first opening, docked on the right
// with its toolbar at the top, and lent the layout, the cabinet and the glass through the
// placement Editor's callbacks. Every edit leaves one undo step (the rebuild's layout-changed hook
// for records, placementEdited for the own layout's lights) and refreshes the panel.
#include "base/errorlog.h"
#include "designer/alphatext.h"
#include "designer/panel.h"
#include "layout/rectags.h"
#include "machine/host/machineapi.h"
#include "machine/host/settingsstore.h"
#include "render/reellamps.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/techpanel.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {

// Reel rows as the reel grid names them.
const char* const kPlacementRowNames[5] = {"2 above", "Above", "Payline", "Below", "2 below"};

// One segment as an offset from the drop point and a size, in layout pixels. The seven bars fill a
// box 24 wide and 36 high, and the point 'p' sits to the right of it at 26,32.
struct PlacementSegment {
    char letter;
    int x, y, width, height;
};
// An LED digit's segments around the drop point, in the order they are placed.
constexpr PlacementSegment kPlacementSegments[] = {
    {'a', 4, 0, 16, 4},  {'f', 0, 4, 4, 12},   {'b', 20, 4, 4, 12}, {'g', 4, 16, 16, 4},
    {'e', 0, 20, 4, 12}, {'c', 20, 20, 4, 12}, {'d', 4, 32, 16, 4}, {'p', 26, 32, 4, 4},
};

// A light of the own layout from the panel's values; the colour is stored opaque.
NativeLampLight placementLight(const placement::Editor::Source& s, const QString& name)
{
    // Fields not set here keep their defaults, so a light rebuilt from the panel carries only what
    // the panel knows.
    NativeLampLight l;
    l.output = s.output;
    l.name = name;
    l.x = s.x;
    l.y = s.y;
    l.brightness = s.brightness;
    l.spread = s.spread;
    l.fill = s.fill;
    // The panel works with plain RGB: 0x00FF8000 is stored as 0xFFFF8000. The editor's source
    // callback masks the top byte off again.
    l.colour = static_cast<std::uint32_t>(s.colour) | 0xFF000000u;
    l.domain = s.domain;
    l.filter = s.filter;
    return l;
}

// Puts light `index` of the own layout on the glass: that one light replaced or added when the
// glass holds the lights before it, else every light again (a glass that was never built, say).
void placementGlassLight(Cabinet& c, int index)
{
    // The light must already be in the layout's list when this is called, because it is read from
    // there by index.
    glow::Lighting& glass = c.glass.glassLighting;
    const int held = static_cast<int>(glass.lamps.size());
    const NativeLampLight& light = c.nativeLayout.lamps[static_cast<std::size_t>(index)];
    // With 5 lights in both lists, index 2 is replaced in place. After a fifth light is appended
    // to the layout, the glass still holds 4, so index 4 is added. If the glass holds 0, the
    // indices cannot match and all lights are put on again.
    if (index < held && held == static_cast<int>(c.nativeLayout.lamps.size()))
        glass.setLamp(index, lampLightToGlass(c, light));
    else if (index == held)
        glass.addLamp(lampLightToGlass(c, light));
    else
        c.addNativeLampLights();
}

} // namespace

// Builds the record of callbacks through which the panel reads and changes the layout. The lambdas
// keep this window and its present main cabinet by pointer, so the editor must not outlive either.
// Record edits go through rebuildAfterRecordChange and edits of the own layout's lights through
// placementEdited, which is how each gets its undo step.
placement::Editor MainWindow::makePlacementEditor()
{
    placement::Editor e;
    Cabinet* c = mainCabinet;
    // Checks the index before decoding, so a stale or negative record number from the panel simply
    // gives false. The record callbacks that use it then return an empty answer or do nothing.
    auto decoded = [c](int record, tamb::RecTags& t) {
        return record >= 0 && record < static_cast<int>(c->layout.records.size()) &&
               c->layout.records[static_cast<std::size_t>(record)].decode(t);
    };
    // Lights can be reached only while an own layout is active, even if the list still holds some.
    auto lightIndexOk = [c](int index) {
        return c->nativeLayoutActive && index >= 0 && index < static_cast<int>(c->nativeLayout.lamps.size());
    };
    // Kind 0 is lamps. For these the numbers already in use are joined by the outputs of the own
    // layout's lights and the lamps behind the reels; other kinds are returned as they are.
    e.placedNumbers = [this, c, decoded](int kind) {
        std::set<int> used = numbersInUse(kind);
        if (kind != 0)
            return used;
        if (c->nativeLayoutActive)
            for (const NativeLampLight& l : c->nativeLayout.lamps)
                used.insert(l.output);
        for (int r = 0; r < static_cast<int>(c->layout.records.size()); ++r) {
            tamb::RecTags t;
            // Type 3 records are reels. Their empty lamp slots hold negative numbers, which must
            // not count as used.
            if (decoded(r, t) && t.type == 3)
                for (int lamp : reellamps::fromRecTags(t).lamps)
                    if (lamp >= 0)
                        used.insert(lamp);
        }
        return used;
    };
    // Lamps and LEDs share record type 4 and are told apart by type tag 36, where non-zero means
    // LED. The same number can thus be asked for in both ranges without mixing them up.
    e.recordsUsing = [c, decoded](int number, bool led) {
        std::vector<int> out;
        for (int r = 0; r < static_cast<int>(c->layout.records.size()); ++r) {
            tamb::RecTags t;
            if (!decoded(r, t) || t.type != 4 || (tamb::tagInt(t.typeTags, 36, 0) != 0) != led)
                continue;
            const std::vector<int> lamps = t.lampNumbers();
            if (std::find(lamps.begin(), lamps.end(), number) != lamps.end())
                out.push_back(r);
        }
        return out;
    };
    e.recordInfo = [decoded](int record) {
        placement::Editor::Info info;
        tamb::RecTags t;
        if (!decoded(record, t))
            return info;
        info.valid = true;
        info.type = t.type;
        // The tags are not in QRect order: tag 4 is the width and tag 3 the height.
        info.rect = QRect(tamb::tagInt(t.base, 1, 0), tamb::tagInt(t.base, 2, 0), tamb::tagInt(t.base, 4, 0),
                          tamb::tagInt(t.base, 3, 0));
        const std::vector<int> lamps = t.lampNumbers();
        // -1 stands for a record without a lamp number.
        info.firstLamp = lamps.empty() ? -1 : lamps.front();
        info.led = t.type == 4 && tamb::tagInt(t.typeTags, 36, 0) != 0;
        info.colour = tamb::tagInt(t.typeTags, 4, 0) & 0xFFFFFF;
        return info;
    };
    // A negative record clears both the selection and the highlight.
    e.selectRecord = [c](int record) {
        if (record >= 0) {
            c->setSelection({record});
            c->highlightItem(9, record);
        } else {
            c->setSelection({});
            c->highlightItem(9, -1);
        }
        c->update();
    };
    e.setRecordRect = [this, c](int record, QRect r) {
        // A refused rectangle changes nothing, so there is no rebuild and no undo step. After a
        // rebuild the highlight is set again on the same record.
        if (c->setComponentRect(record, r.x(), r.y(), r.width(), r.height())) {
            rebuildAfterRecordChange(*c);
            c->highlightItem(9, record);
            refreshPlacementPanel();
        }
    };
    e.setRecordLamp = [this, c, decoded](int record, int lamp) {
        tamb::RecTags t;
        if (!decoded(record, t))
            return;
        // The number is kept in two places, the lamp list and base tag 5, and both are written so
        // that they agree.
        t.setSingleLamp(lamp);
        tamb::setTagInt(t.base, 5, lamp);
        if (c->layout.records[static_cast<std::size_t>(record)].fromRecTags(t)) {
            rebuildAfterRecordChange(*c);
            refreshPlacementPanel();
        }
    };
    e.setRecordColour = [this, c, decoded](int record, unsigned rgb) {
        tamb::RecTags t;
        if (!decoded(record, t))
            return;
        // The colour is stored opaque: 0x20FF40 becomes 0xFF20FF40. recordInfo gives it back
        // without the top byte.
        tamb::setTagInt(t.typeTags, 4, static_cast<std::int32_t>(rgb | 0xFF000000u));
        if (c->layout.records[static_cast<std::size_t>(record)].fromRecTags(t)) {
            rebuildAfterRecordChange(*c);
            refreshPlacementPanel();
        }
    };
    e.removeRecords = [this, c](const std::vector<int>& records) {
        // Deletion works on the cabinet's selection, so the given records replace whatever was
        // selected before.
        c->setSelection(records);
        if (c->deleteSelected(false))
            refreshPlacementPanel();
    };
    // Undo and redo are the same step with the two stacks exchanged: the first stack is the one
    // stepped back into.
    e.undo = [this] { stepPlacementHistory(undoStates, redoStates); };
    e.redo = [this] { stepPlacementHistory(redoStates, undoStates); };
    e.canUndo = [this] { return !undoStates.empty(); };
    e.canRedo = [this] { return !redoStates.empty(); };
    // An own layout is saved into its package. Another layout goes back to its known path, and the
    // save dialog opens when it has no records or no path, or when that save fails.
    e.saveLayout = [this, c] {
        if (c->nativeLayoutActive) {
            // A failure has already been shown by saveOwnLayout, and the dialog is not offered as
            // a second way.
            if (saveOwnLayout())
                showStatus(QStringLiteral("VORN layout saved"), 4000);
            return;
        }
        if (!c->layout.records.empty() && !c->layoutPath.empty() &&
            saveLayoutTo(QString::fromLocal8Bit(c->layoutPath.c_str()))) {
            showStatus(QStringLiteral("Layout saved"), 4000);
            return;
        }
        saveLayoutDialog();
    };
    e.saveLayoutAs = [this] { saveLayoutDialog(); };
    e.closeDesigner = [this] { setEditMode(false); };
    e.loadArtwork = [this] {
        // The remembered value can be "picture|last black". The part before the bar is the
        // picture, and its folder is where the dialog starts.
        const QString remembered = vorn::openSettings()->value(designerPackageKey()).toString();
        const QString start = remembered.isEmpty()
                                  ? QString()
                                  : QFileInfo(remembered.section(QLatin1Char('|'), 0, 0)).absolutePath();
        const QString picked = layoutFileDialog(
            *this, QStringLiteral("Load artwork: the glass picture (or a package's prepared-assets.json)"),
            start,
            QStringLiteral(
                "Glass artwork or package (*.png *.bmp *.jpg *.jpeg *.tif *.tiff prepared-assets.json);;All "
                "files (*.*)"),
            false);
        if (picked.isEmpty())
            return;
        // An empty source means no last black could be matched to the picked file, so the user is
        // asked for it. Cancelling that second dialog drops the whole load.
        QString source = artworkSourceFor(picked, designer.findLastBlackPicture);
        if (source.isEmpty()) {
            const QString lastBlack = layoutFileDialog(
                *this,
                QStringLiteral("The last black for ") + QFileInfo(picked).fileName() +
                    QStringLiteral(" (black where light is stopped, clear where it passes)"),
                QFileInfo(picked).absolutePath(),
                QStringLiteral("Pictures (*.png *.bmp *.tif *.tiff);;All files (*.*)"), false);
            if (lastBlack.isEmpty())
                return;
            // The same "picture|last black" form that is split when the remembered value is read.
            source = picked + QLatin1Char('|') + lastBlack;
        }
        loadArtworkPackage(source, true);
    };
    // This changes only how the cabinet is drawn. It is not reported as an edit, so it leaves no
    // undo step.
    e.setBlackout = [c](double opacity) {
        c->blackoutOpacity = std::clamp(opacity, 0.0, 1.0);
        c->update();
    };
    e.isNativeLayout = [c] { return c->nativeLayoutActive; };
    // Several lights may share one output, so this returns a list of indices into the own layout's
    // lights. They hold only until a light is removed.
    e.sourcesWithOutput = [c](int output) {
        std::vector<int> out;
        if (c->nativeLayoutActive)
            for (int i = 0; i < static_cast<int>(c->nativeLayout.lamps.size()); ++i)
                if (c->nativeLayout.lamps[static_cast<std::size_t>(i)].output == output)
                    out.push_back(i);
        return out;
    };
    e.source = [c, lightIndexOk](int index) {
        placement::Editor::Source s;
        if (!lightIndexOk(index))
            return s;
        const NativeLampLight& l = c->nativeLayout.lamps[static_cast<std::size_t>(index)];
        // Set only for an index that passed the check; the early return leaves it at its default.
        s.valid = true;
        s.output = l.output;
        s.x = l.x;
        s.y = l.y;
        s.brightness = l.brightness;
        s.spread = l.spread;
        s.fill = l.fill;
        s.colour = static_cast<int>(l.colour & 0xFFFFFFu);
        s.domain = l.domain;
        s.filter = l.filter;
        return s;
    };
    e.setSource = [this, c, lightIndexOk](int index, const placement::Editor::Source& s) {
        if (!lightIndexOk(index))
            return;
        // The list is changed first, because placementGlassLight reads the light from it, and the
        // edit is reported last. The name is looked up again from the output, so a light moved to
        // another output takes that output's name.
        c->nativeLayout.lamps[static_cast<std::size_t>(index)] = placementLight(s, learnedLampName(s.output));
        placementGlassLight(*c, index);
        placementEdited();
    };
    e.selectSource = [c](int index) {
        // Picking a light clears the record selection and highlight, so the cabinet does not show
        // a record and a light as chosen together.
        c->draggedLight = index;
        c->setSelection({});
        c->highlightItem(9, -1);
        c->update();
    };
    e.removeSource = [this, c, lightIndexOk](int index) {
        if (!lightIndexOk(index))
            return;
        // Erasing moves the later lights down by one: without light 2 of 5, the old 3 and 4 become
        // 2 and 3. The glass goes by the same indices, so all its lights are put on again, and the
        // dragged index is dropped because it could now mean another light.
        c->nativeLayout.lamps.erase(c->nativeLayout.lamps.begin() + index);
        c->addNativeLampLights();
        c->draggedLight = -1;
        placementEdited();
    };
    e.offGlass = [c] { return c->nativeLayout.offLevel; };
    // The level shows at once on the glass. Without commit no edit is reported, so a run of
    // passing values can end in one undo step when the last one comes with commit set.
    e.setOffGlass = [this, c](double level, bool commit) {
        if (!c->nativeLayoutActive)
            return;
        c->nativeLayout.offLevel = level;
        c->glass.glassLighting.setLevel(level);
        c->update();
        if (commit)
            placementEdited();
    };
    // 0 asks for the common brightness factor, any other value for the common spread factor.
    // setAllLamps uses the same choice.
    e.allLamps = [c](int which) {
        return which == 0 ? c->nativeLayout.lampBrightness : c->nativeLayout.lampSpread;
    };
    e.setAllLamps = [this, c](int which, double factor, bool commit) {
        if (!c->nativeLayoutActive)
            return;
        (which == 0 ? c->nativeLayout.lampBrightness : c->nativeLayout.lampSpread) = factor;
        // A common factor concerns every light, so they are all put on the glass again, also for a
        // passing value without commit.
        c->addNativeLampLights();
        c->update();
        if (commit)
            placementEdited();
    };
    e.reel = [c, decoded](int record) {
        placement::Editor::Reel r;
        tamb::RecTags t;
        if (!decoded(record, t) || t.type != 3)
            return r;
        const reellamps::Lamps lamps = reellamps::fromRecTags(t);
        r.valid = true;
        // For a reel, base tag 5 is the reel number, counted from 0.
        r.reelNumber = tamb::tagInt(t.base, 5, 0);
        // The 15 cells are three lights of five rows each, so cell = light * 5 + row. Cell 7 is
        // light 1 on row 2, the payline.
        std::copy(lamps.lamps.begin(), lamps.lamps.end(), r.lamps.begin());
        for (std::size_t k = 0; k < 3; ++k)
            r.colours[k] = static_cast<int>(lamps.colours[k] & 0xFFFFFFu);
        r.unlit = lamps.tag41;
        // Board colours are kept in the own layout by reel number, not in the record, so records
        // with the same reel number share them.
        if (c->nativeLayoutActive)
            for (const ColourReelLight& l : c->nativeLayout.colourReelLights)
                if (l.reel == r.reelNumber && l.light >= 0 && l.light < 3)
                    r.boardColour[static_cast<std::size_t>(l.light)] = true;
        return r;
    };
    e.setReelLamp = [this](int record, int cell, int lamp) {
        if (cell < 0 || cell >= 15)
            return;
        // -2 is the mark of an empty slot, whatever negative number the panel sends.
        const std::int32_t value = lamp >= 0 ? lamp : -2;
        const bool wrote = editReelLamps(record, [cell, value](reellamps::Lamps& l) {
            std::int32_t& slot = l.lamps[static_cast<std::size_t>(cell)];
            // Returning false tells editReelLamps to write nothing, so choosing the present lamp
            // again makes no undo step.
            if (slot == value)
                return false;
            // A lamp sits in one slot of a reel at most.
            if (value >= 0)
                std::replace(l.lamps.begin(), l.lamps.end(), value, std::int32_t{-2});
            // Written after the replacement above; the other way round, the slot just filled would
            // be emptied with the old one.
            slot = value;
            return true;
        });
        if (wrote)
            refreshPlacementPanel();
    };
    e.setReelLightColour = [this](int record, int light, unsigned rgb) {
        if (light < 0 || light > 2)
            return;
        const bool wrote = editReelLamps(record, [light, rgb](reellamps::Lamps& l) {
            const auto k = static_cast<std::size_t>(light);
            l.colours[k] = rgb | 0xFF000000u;
            // Marks the light as having a colour of its own. The callback returns true even for an
            // unchanged colour, so each valid call counts as an edit.
            l.colourFound[k] = 1;
            return true;
        });
        if (wrote)
            refreshPlacementPanel();
    };
    // Switches one light of a reel between colours set by the machine's board and plain lamps. The
    // choice belongs to the own layout's manifest, so no record is written and no record rebuild
    // takes place.
    e.setReelBoardColour = [c, decoded](int record, int light, bool on) {
        tamb::RecTags t;
        if (!c->nativeLayoutActive || light < 0 || light > 2 || !decoded(record, t) || t.type != 3)
            return;
        const int reel = tamb::tagInt(t.base, 5, 0);
        auto& list = c->nativeLayout.colourReelLights;
        const auto same = [reel, light](const ColourReelLight& l) {
            return l.reel == reel && l.light == light;
        };
        // Already in the wanted state: this avoids a second entry for the same light and an empty
        // edit.
        if (std::any_of(list.begin(), list.end(), same) == on)
            return;
        if (on)
            list.push_back({reel, light});
        else
            list.erase(std::remove_if(list.begin(), list.end(), same), list.end());
        // The drawn reels look their lamps up again; a light back to plain lamps starts dark and white.
        for (FancyReelEntry& f : c->fancyReels) {
            if (f.number != reel)
                continue;
            // -1 matches no real lamp state or level, so the next comparison sees every lamp of
            // the reel as changed.
            f.lampStates.fill(-1);
            f.lampLevels.fill(-1);
            if (on || !f.draw)
                continue;
            // The five rows of this light: light 1 covers lamps 5 to 9. The stored tint is set
            // together with the drawn colour so that the two agree.
            for (int k = light * 5; k < light * 5 + 5; ++k) {
                f.draw->setLamp(k, false, 0);
                f.draw->setLampColour(k, 0xFFFFFF);
                f.lampTints[static_cast<std::size_t>(k)] = 0xFFFFFF;
            }
        }
        // No record rebuild runs here to report the edit, so the hook is called directly.
        if (c->layoutEditedHook)
            c->layoutEditedHook();
        c->update();
    };
    // The last argument is ignored: each value that differs from the stored one is written as a
    // full edit.
    e.setReelUnlit = [this](int record, int value, bool) {
        // The record keeps one byte: a value that stores as the present one changes nothing.
        const std::int32_t stored = std::clamp(value, 0, 255);
        // The comparison uses the clamped value, so with 255 stored a request for 300 changes
        // nothing.
        const bool wrote = editReelLamps(record, [stored](reellamps::Lamps& l) {
            if (l.tag41 == stored)
                return false;
            l.tag41 = stored;
            return true;
        });
        if (wrote)
            refreshPlacementPanel();
    };
    e.makeNativeLayout = [this] {
        makeDesignerLayout();
        // makeDesignerLayout gives no result here, so the active flag is read to see whether an
        // own layout is now in place before the lights become editable.
        if (mainCabinet->nativeLayoutActive && placementPanel) {
            placementPanel->setLightsEditable(true);
            placementPanel->refresh();
        }
    };
    e.displayText = [c] {
        // The display the cabinet shows: the last further alpha display of a machine with several.
        const AlphaDisplayEntry* shown = nullptr;
        // With fewer than two entries the main text display is read instead. The loop has no
        // break, so the last entry numbered 0 to 3 wins.
        if (c->alphaDisplays.size() >= 2)
            for (const AlphaDisplayEntry& a : c->alphaDisplays)
                if (a.number >= 0 && a.number <= 3)
                    shown = &a;
        std::string text;
        if (shown) {
            // The number is copied for the lambda. A display that gives no character count is read
            // as 16 characters.
            const int display = shown->number;
            text = placement::alphaText(shown->characters > 0 ? shown->characters : 16, shown->inOrder,
                                        [display](int i) { return machineapi::alphaCharOf(display, i); });
        } else {
            const int count = c->textDisplay.characters > 0 ? c->textDisplay.characters : 16;
            text = placement::alphaText(count, c->textDisplay.reversed,
                                        [](int i) { return machineapi::alphaChar(i); });
        }
        return QString::fromLatin1(text.c_str());
    };
    // Dots in any form leave no characters to read: a dot VFD (the layout's or the machine's),
    // a dot-matrix board or a video screen.
    e.displayIsDots = [c] {
        return c->dotVfdRectSet || !c->videoFeeds.empty() || machineapi::hasDotVfdDisplay() ||
               machineapi::hasDotRows() || machineapi::hasDotMatrixHook();
    };
    e.buttonCaptions = [c] {
        std::map<int, QString> captions;
        for (const auto& b : c->buttonSlots) {
            // simplified() joins captions of several lines into one and makes a caption of blanks
            // empty, which the next test drops.
            const QString caption = b.caption.simplified();
            // emplace keeps the first caption found for a lamp; later buttons with the same lamp
            // do not replace it.
            if (b.lamp >= 0 && !caption.isEmpty())
                captions.emplace(b.lamp, caption);
        }
        return captions;
    };
    // Lists the buttons to step through, one per switch. Switches that have a button with both
    // lamp and caption come first, the others follow, and each group is in switch order because
    // the map is sorted. Coin buttons and buttons without a switch are left out.
    e.stepButtons = [c] {
        // Per switch: the caption of its first button with a lamp and a caption, else its first caption.
        std::map<int, std::pair<bool, QString>> bySwitch;
        for (const auto& b : c->buttonSlots) {
            if (b.coin || b.switchNumber < 0)
                continue;
            const QString caption = b.caption.simplified();
            auto [it, added] = bySwitch.emplace(b.switchNumber, std::pair<bool, QString>{false, QString()});
            (void)added;
            // A caption from a button with a lamp is final. For example, switch 5 with "Collect"
            // on an unlit button and "HOLD" on one with lamp 12 ends as "HOLD" in the first group.
            if (it->second.first)
                continue;
            if (b.lamp >= 0 && !caption.isEmpty())
                it->second = {true, caption};
            else if (it->second.second.isEmpty())
                it->second.second = caption;
        }
        std::vector<std::pair<int, QString>> withLamp, others;
        for (const auto& [sw, entry] : bySwitch)
            (entry.first ? withLamp : others).push_back({sw, entry.second});
        withLamp.insert(withLamp.end(), others.begin(), others.end());
        return withLamp;
    };
    e.pressButton = [this, c](int sw) {
        // Only a switch that some button of the cabinet uses is pressed; for any other number the
        // panel gets false.
        const bool used = std::any_of(c->buttonSlots.begin(), c->buttonSlots.end(),
                                      [sw](const auto& b) { return b.switchNumber == sw; });
        if (!used)
            return false;
        machineapi::pressSwitch(sw);
        // The switch is held for 150 ms while the call returns at once. The window is the timer's
        // context, so the release does not run if the window is destroyed first.
        QTimer::singleShot(150, this, [sw] { machineapi::releaseSwitch(sw); });
        return true;
    };
    e.gameName = [] { return QString::fromLocal8Bit(machineapi::gameName().c_str()); };
    // Empty when no game is loaded or the platform has no panel on record, which tells the caller
    // there is nothing to add.
    e.techPanelName = [] {
        if (machineapi::gameName().empty())
            return QString();
        const techpanel::Panel* row = findPlatformPanels(machineapi::systemName());
        return row ? QString::fromLatin1(row->name.c_str()) : QString();
    };
    e.addTechPanel = [c] {
        const techpanel::Panel* row = findPlatformPanels(machineapi::systemName());
        return row ? c->designAddTechPanel(*row) : QString();
    };
    return e;
}

// The one way to change a reel's lamps, used by the reel grid's callbacks and by drops on a reel.
// The change works on a decoded copy, and the record is written only if it returns true. The
// result is true only when the record was written and the cabinet rebuilt, so callers can refresh
// on it.
bool MainWindow::editReelLamps(int index, const std::function<bool(reellamps::Lamps&)>& change)
{
    Cabinet* c = mainCabinet;
    if (!change || index < 0 || index >= static_cast<int>(c->layout.records.size()))
        return false;
    tamb::LayoutRecord& record = c->layout.records[static_cast<std::size_t>(index)];
    tamb::RecTags t;
    if (!record.decode(t) || t.type != 3)
        return false;
    reellamps::Lamps lamps = reellamps::fromRecTags(t);
    if (!change(lamps))
        return false;
    // The lamps go back into the tags the record was decoded to, so its other tags are carried
    // over.
    reellamps::toRecTags(t, lamps);
    if (!record.fromRecTags(t))
        return false;
    // The rebuild's layout-changed hook records the undo step.
    rebuildAfterRecordChange(*c);
    return true;
}

std::vector<std::uint8_t> MainWindow::pictureOfColour(std::uint32_t colour)
{
    return reellamps::lightPicture(colour);
}

// Record edits are recorded by the rebuild's layout-changed hook; the panel only reads them back.
void MainWindow::refreshPlacementPanel()
{
    // Edits can arrive before the panel was first opened; there is then nothing to refresh.
    if (placementPanel)
        placementPanel->refresh();
}

// Makes the panel on the first call, then on every call turns edit mode on, renews the drop hook
// and shows the panel. The panel stays alive when it is hidden, which the hooks below rely on.
void MainWindow::showPlacementPanel()
{
    Cabinet* c = mainCabinet;
    if (!placementPanel) {
        placementPanel = new placement::Panel(this, makePlacementEditor());
        // The window's colour chooser when it has one, as the other tools take it.
        placementPanel->dialogs.chooseColour = [this](QWidget* parent, QColor initial, const QString& title) {
            // An invalid colour means cancelled in both ways: QColorDialog returns one itself, and
            // the window's chooser is brought to the same answer.
            if (!colourChooser)
                return QColorDialog::getColor(initial, parent, title);
            QColor c = initial;
            return colourChooser(c, title) ? c : QColor();
        };
        // The break puts the panel's toolbar on a row of its own under the toolbars already there.
        addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, placementPanel->toolBar());
        addDockWidget(Qt::RightDockWidgetArea, placementPanel);
        connect(placementPanel, &QDockWidget::visibilityChanged, this, [this](bool shown) {
            // The larger of the wanted and the present width is reserved, since a dock that is
            // only just appearing may not have its final size yet. Hidden, it reserves 0. The
            // window is fitted after that because it depends on this width.
            mainCabinet->sidePanelWidth =
                shown ? std::max(placementPanel->sizeHint().width(), placementPanel->width()) : 0;
            mainCabinet->fitWindowToLayout();
        });
        placementPanel->setGame(gameFilePath(), layoutNamesFile());
    }
    if (!c->editMode)
        setEditMode(true);
    c->setAcceptDrops(true);
    placement::Panel* panel = placementPanel;
    // Replaced on each opening rather than chained, so there is a single receiver for drops.
    c->placeDropHook = [this](const QString& text, QPoint point) { placeDrop(text, point); };
    auto chain = [panel](std::function<void(int)>& hook, void (placement::Panel::*handler)(int)) {
        // The capture copies the old hook before the assignment replaces it, so earlier listeners
        // still run, and run first. The panel itself is told only while it is visible.
        hook = [previous = hook, panel, handler](int v) {
            if (previous)
                previous(v);
            if (panel->isVisible())
                (panel->*handler)(v);
        };
    };
    // Each opening chains once onto the hooks as they stood before the panel's first opening.
    if (!placementHooksChained) {
        chain(c->componentPressedHook, &placement::Panel::componentSelected);
        chain(c->lightPickedHook, &placement::Panel::sourceSelected);
        chain(c->lightMovedHook, &placement::Panel::sourceMoved);
        c->lightDroppedHook = [previous = c->lightDroppedHook, panel](int v) {
            if (previous)
                previous(v);
            panel->refresh();
        };
        placementHooksChained = true;
    }
    // The kind of layout may have changed since the last opening, so this is set again each time
    // before the panel appears.
    panel->setLightsEditable(c->nativeLayoutActive);
    panel->show();
    panel->raise();
}

// Takes a drop of the form "lamp:12" or "digit:3" and ignores any other text. A lamp goes to the
// first reel under the point; failing that it becomes a light in an own layout, or a lamp
// component in another one.
void MainWindow::placeDrop(const QString& text, QPoint point)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return;
    bool ok = false;
    const int number = parts[1].toInt(&ok, 10);
    if (!ok || number < 0 || (parts[0] != QLatin1String("lamp") && parts[0] != QLatin1String("digit")))
        return;
    Cabinet* c = mainCabinet;
    // A layout that has a file but no component records cannot take a component. A new, empty
    // layout without a path passes this test.
    if (c->layout.records.empty() && !c->layoutPath.empty() && !c->nativeLayoutActive) {
        tellNeedsZ20Layout();
        return;
    }
    if (parts[0] == QLatin1String("digit")) {
        placeDigit(number, point);
        if (placementPanel)
            placementPanel->refresh();
        return;
    }
    const int lamp = number;
    // Reels are tried before anything else, and the first one that contains the point settles the
    // drop.
    for (int r = 0; r < static_cast<int>(c->layout.records.size()); ++r) {
        tamb::RecTags t;
        if (!c->layout.records[static_cast<std::size_t>(r)].decode(t) || t.type != 3)
            continue;
        const QRect rect(tamb::tagInt(t.base, 1, 0), tamb::tagInt(t.base, 2, 0), tamb::tagInt(t.base, 4, 0),
                         tamb::tagInt(t.base, 3, 0));
        if (!rect.contains(point) || rect.height() <= 0)
            continue;
        // Divides the reel's height into five rows. With the reel at y 100 and 150 high, a drop at
        // y 190 gives 90 * 5 / 150 = 3, the "Below" row. The clamp keeps the index inside the row
        // names.
        const int row = std::clamp((point.y() - rect.y()) * 5 / rect.height(), 0, 4);
        const int reel = tamb::tagInt(t.base, 5, 0);
        bool placed = false;
        editReelLamps(r, [row, lamp, &placed](reellamps::Lamps& l) {
            // Tries the row's three lights in turn; for row 2 these are slots 2, 7 and 12. A lamp
            // found there first counts as placed without an edit. Otherwise it takes the first
            // free slot and is removed from wherever else it sat on this reel.
            for (int light = 0; light < 3; ++light) {
                std::int32_t& slot = l.lamps[static_cast<std::size_t>(light * 5 + row)];
                if (slot == lamp) {
                    placed = true;
                    return false;
                }
                if (slot < 0) {
                    std::replace(l.lamps.begin(), l.lamps.end(), std::int32_t{lamp}, std::int32_t{-2});
                    slot = lamp;
                    placed = true;
                    return true;
                }
            }
            return false;
        });
        if (placementPanel && placementPanel->isVisible())
            placementPanel->componentSelected(r);
        // Reel numbers are stored from 0 and shown from 1.
        showStatus(placed ? QStringLiteral("Lamp %1 on reel %2, %3")
                                .arg(lamp)
                                .arg(reel + 1)
                                .arg(QLatin1String(kPlacementRowNames[row]))
                          : QStringLiteral("Reel %1, %2: all three lights are taken - use the reel grid")
                                .arg(reel + 1)
                                .arg(QLatin1String(kPlacementRowNames[row])),
                   5000);
        // The drop ends here even when the row is full, so no separate lamp is laid over the reel.
        return;
    }
    if (c->nativeLayoutActive) {
        placement::Editor::Source defaults;
        defaults.output = lamp;
        defaults.x = point.x();
        defaults.y = point.y();
        const NativeLampLight light = placementLight(defaults, learnedLampName(lamp));
        c->nativeLayout.lamps.push_back(light);
        // The light is appended before it goes on the glass: its index then equals the number of
        // lights the glass holds, and just this one is added.
        const int index = static_cast<int>(c->nativeLayout.lamps.size()) - 1;
        placementGlassLight(*c, index);
        c->draggedLight = index;
        placementEdited();
        if (placementPanel && placementPanel->isVisible())
            placementPanel->sourceSelected(index);
        showStatus(QStringLiteral("Lamp %1 placed as a light source").arg(lamp), 4000);
        return;
    }
    // The position passed on is 8 pixels up and left of the drop, so a drop at 100,60 gives 92,52.
    newLamp(lamp, point - QPoint(8, 8), false, true);
    showStatus(QStringLiteral("Lamp %1 placed").arg(lamp), 4000);
    if (placementPanel) {
        placementPanel->refresh();
        placementPanel->pickNumber(lamp);
    }
}

// Lays out one LED digit as separate lamp components, one for each segment the names file gives a
// bit. The cabinet is rebuilt after the loop, when all of them are in the layout.
void MainWindow::placeDigit(int digit, QPoint point)
{
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    int count = 0;
    for (const PlacementSegment& s : kPlacementSegments) {
        // The bit order of the segments comes from the panel's names file, or from a default one
        // when there is no panel. A segment without a bit is left out.
        const int bit = placementPanel ? placementPanel->namesFile.segmentIndex(s.letter)
                                       : placement::NamesFile{}.segmentIndex(s.letter);
        if (bit < 0)
            continue;
        // Each digit owns eight LED numbers: digit 3 covers 24 to 31, and bit 2 of it is LED 26.
        const int led = digit * 8 + bit;
        // Positions are held at 0 or more, so a drop beyond the top or left edge squeezes segments
        // against it instead of losing them.
        const int index = c->addComponent(
            4, QPoint(std::max(0, point.x() + s.x), std::max(0, point.y() + s.y)), QSize(s.width, s.height),
            [led](tamb::RecTags& t) {
                t.setSingleLamp(led);
                tamb::setTagInt(t.typeTags, 4, static_cast<std::int32_t>(0xFFFF2020u));
                tamb::setTagInt(t.typeTags, 6, static_cast<std::int32_t>(0xFF3A0808u));
                tamb::setTagInt(t.typeTags, 12, 0);
                tamb::setScalarTag(t.typeTags, t.type, 8, false, 0);
                // Marks the component as an LED; recordsUsing and recordInfo read this tag to tell
                // it from a lamp.
                tamb::setScalarTag(t.typeTags, t.type, 36, false, 1);
            },
            led, true, false);
        if (index >= 0)
            ++count;
    }
    rebuildAfterRecordChange(*c);
    // The range names the digit's whole block of eight, also when fewer segments were placed.
    showStatus(QStringLiteral("LED digit %1 placed as %2 segment lamps (LED %3..%4)")
                   .arg(digit)
                   .arg(count)
                   .arg(digit * 8)
                   .arg(digit * 8 + 7),
               6000);
}

// Connects the panel to the window's slots. It can run before the panel exists, because the
// lambdas look at placementPanel each time they are called and do nothing, or answer false or
// empty, until it is made.
void MainWindow::wirePlacementPanel()
{
    if (!neighbours.openPlacement)
        neighbours.openPlacement = [](MainWindow& w) { w.showPlacementPanel(); };
    // Fills only an empty slot, so a handler installed earlier stays in place and calling this
    // again changes nothing.
    auto fill = [](auto& slot, auto&& f) {
        if (!slot)
            slot = std::forward<decltype(f)>(f);
    };
    fill(designer.panelExists, [this] { return placementPanel != nullptr; });
    fill(designer.panelVisible, [this] { return placementPanel && placementPanel->isVisible(); });
    fill(designer.panelHasNamesFile, [this] { return placementPanel && placementPanel->namesFile.loaded; });
    fill(designer.panelLampNames, [this] {
        std::map<int, QString> names;
        if (placementPanel)
            for (const auto& [n, entry] : placementPanel->namesFile.lamps)
                names[n] = entry.name;
        return names;
    });
    fill(designer.addLampNames, [this](const std::map<int, QString>& names) {
        if (placementPanel)
            placementPanel->addLayoutNames(names);
    });
    fill(designer.setGame, [this](const QString& game, const QString& names) {
        if (placementPanel)
            placementPanel->setGame(game.toUtf8().toStdString(), names);
    });
    fill(designer.setLightsEditable, [this](bool on) {
        if (placementPanel)
            placementPanel->setLightsEditable(on);
    });
    fill(designer.setArtworkStatus, [this](const QString& text) {
        if (placementPanel)
            placementPanel->setArtworkStatus(text);
    });
    fill(designer.refresh, [this] {
        if (placementPanel)
            placementPanel->refresh();
    });
    fill(designer.placeDrop, [this](const QString& text, QPoint point) { placeDrop(text, point); });
    // The overlay and the glass level go straight to the main cabinet, so these two slots work
    // without a panel.
    fill(designer.setArtworkOverlay, [this](const QImage& picture) {
        mainCabinet->artworkOverlay = picture;
        mainCabinet->update();
    });
    fill(designer.setGlassLevel, [this](double level) { mainCabinet->glass.glassLighting.setLevel(level); });
}
