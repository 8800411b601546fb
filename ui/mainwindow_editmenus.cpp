// The design popups of the main form: their handlers bound to commands, the runner that keeps a
// classic layout to what its typed lists can hold, the refresh after an edit, the item states
// set as a popup opens, and the new components, matrices and the award ladder.
#include "forms/form.h"
#include "layout/rectags.h"
#include "render/recimages.h"
#include "ui/awdsladder.h"
#include "ui/cabinet/cabinet.h"
#include "ui/designcommands.h"
#include "ui/designer/zidproperties.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QMenu>

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int kEditMenusMessageMs = 6000;

// Reads the Tag of the menu item that raised the event, which lets one handler serve several items
// with different start numbers. An event with no sender gives 0.
int editMenusTag(const dfm::Event& e)
{
    return e.sender ? e.sender->property("Tag").toInt() : 0;
}

// True when the two lowest bits of header value 150 are both clear: 4 passes, since 4 & 3 is 0,
// while 1, 2 and 3 do not.
bool editMenusUnpublished(const Cabinet& c)
{
    return (c.layout.headerInt(150, 0) & 3) == 0;
}

// The top of each number kind's range.
int editMenusKindTop(int kind)
{
    // Indexed by the kinds that numbersInUse switches on, so the two must keep the same order:
    // lamps, LEDs, reels, buttons, seven-segment digits, alpha displays. An unknown kind gives -1,
    // which leaves the loop in editMenusFirstFree nothing to try.
    static constexpr int kTops[] = {623, 511, 9, 159, 63, 2};
    return kind >= 0 && kind < 6 ? kTops[kind] : -1;
}

// Returns the lowest unused number from 0 up to and including the kind's top, or -1 when the range
// is full. For reels (kind 2) with 0, 1 and 3 taken it gives 2; with 0 to 9 all taken it gives -1,
// and the callers then add nothing.
int editMenusFirstFree(const std::set<int>& used, int kind)
{
    for (int n = 0; n <= editMenusKindTop(kind); ++n)
        if (!used.count(n))
            return n;
    return -1;
}

// Fills a new type 4 record for newLamp. Type tag 36 must agree with led, because numbersInUse
// reads it to decide whether the number belongs to the lamp range or the LED range.
void editMenusInitLamp(tamb::RecTags& t, int lamp, bool led)
{
    t.setSingleLamp(lamp);
    // The tag holds a signed value, so the cast carries the bit pattern over: 0xFFFFFF00 is stored
    // as -256.
    tamb::setTagInt(t.typeTags, 4, static_cast<std::int32_t>(0xFFFFFF00u));
    tamb::setTagInt(t.typeTags, 12, 10);
    tamb::setScalarTag(t.typeTags, t.type, 36, false, led ? 1 : 0);
}

// Fills a new button record. An empty caption falls back to the number, so button 12 reads "12";
// the single button command relies on this, while the matrices pass captions of their own.
void editMenusInitButton(tamb::RecTags& t, int number, const QString& caption)
{
    tamb::setScalarTag(t.base, t.type, 23, true, 1);
    tamb::setTagInt(t.base, 24, number);
    t.setCaption(caption.isEmpty() ? QString::number(number) : caption);
}

// An item of one of the form's popups found by its handler (or, for a submenu, by its caption):
// the items carry names of the form's own, so the classic names are looked up this way.
QAction* editMenusItem(const dfm::Form& form, const char* menu, const char* handler,
                       const char* caption = nullptr)
{
    if (!form.root)
        return nullptr;
    const dfm::Node* popup = nullptr;
    for (const dfm::Node& n : form.root->children)
        if (n.name == menu)
            popup = &n;
    if (!popup)
        return nullptr;
    // Walks the popup depth first with its own stack. Children are pushed last to first so that
    // they pop in their declared order, which makes the result the first match in menu order.
    std::vector<const dfm::Node*> stack{popup};
    while (!stack.empty()) {
        const dfm::Node* n = stack.back();
        stack.pop_back();
        if (n != popup) {
            QObject* o = form.find(QString::fromStdString(n->name));
            QAction* a = qobject_cast<QAction*>(o);
            // A submenu is found as a QMenu, not a QAction; its menuAction is the entry that
            // carries the caption and the enabled state.
            if (auto* m = qobject_cast<QMenu*>(o))
                a = m->menuAction();
            const std::string* click = n->findProp("OnClick");
            // With a handler given the caption is ignored. Without one the texts are compared with
            // the mnemonic ampersands taken out, on the copy that text() returns, so the item
            // itself keeps its shortcut letter.
            if (a && (handler ? click && *click == handler
                              : caption && a->text().remove(QLatin1Char('&')) == QLatin1String(caption)))
                return a;
        }
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(&*it);
    }
    return nullptr;
}

} // namespace

namespace designcommands {

// Sets the colours and flags of a lamp used as a digit segment. On a type 4 record, tag 36 at 1
// makes numbersInUse count the number among the LEDs, not the lamps.
void initDigitSegmentLamp(tamb::RecTags& t, int lamp)
{
    t.setSingleLamp(lamp);
    tamb::setTagInt(t.typeTags, 4, static_cast<std::int32_t>(0xFFFF2020u));
    tamb::setTagInt(t.typeTags, 6, static_cast<std::int32_t>(0xFF3A0808u));
    tamb::setTagInt(t.typeTags, 12, 0);
    tamb::setScalarTag(t.typeTags, t.type, 8, false, 0);
    tamb::setScalarTag(t.typeTags, t.type, 36, false, 1);
}

// Puts a lamp into the first free row of a reel's column. The 15 slots are three rows of five, so
// column 2 owns slots 2, 7 and 12, and a negative value means free. With 9 in slot 2 and -1 in
// slot 7, lamp 14 goes to slot 7. Returns true only when the lamp was written; changed is set but
// not cleared here, so the caller must initialise it.
bool assignReelLampColumn(std::array<int, 15>& slots, int column, int lamp, bool& changed)
{
    if (column < 0 || column > 4)
        return false;
    int empty = -1;
    for (int row = 0; row < 3; ++row) {
        const int slot = column + 5 * row;
        if (slots[static_cast<std::size_t>(slot)] < 0) {
            empty = slot;
            break;
        }
        // A lamp met above the first free row is already in this column: no slot is written and
        // the result is false, though changed is still set.
        if (slots[static_cast<std::size_t>(slot)] == lamp) {
            changed = true;
            return false;
        }
    }
    if (empty < 0)
        return false;
    // Takes the lamp out of its former slot so that it ends up in one place only. This comes after
    // the full-column test, so a refused lamp stays where it was, and before the write, which it
    // would otherwise undo. The -2 left behind is negative and so counts as free.
    for (int& s : slots)
        if (s == lamp)
            s = -2;
    slots[static_cast<std::size_t>(empty)] = lamp;
    changed = true;
    return true;
}

} // namespace designcommands

// Accepts a null cabinet and does nothing with it. The two arguments go on to the cabinet in the
// opposite order.
void refreshCabinetAfterEdit(Cabinet* cabinet, int highlightIndex, bool notifySelection)
{
    if (cabinet)
        cabinet->refreshAfterRecordEdit(notifySelection, highlightIndex);
}

// Copies the selection by value first, so whatever the refresh or the hook does to it is undone at
// the end. The record indices go back unchanged, so this suits edits that leave the records in
// their places. The cabinet must not be null.
void refreshKeepingSelection(Cabinet* c)
{
    const std::vector<int> kept = c->selection;
    c->refreshAfterRecordEdit(false);
    if (c->componentsChangedHook)
        c->componentsChangedHook();
    c->selection = kept;
    c->update();
}

const std::vector<MainWindow::NewComponentRow>& MainWindow::newComponentRows()
{
    // The table is static because bindEditMenus captures references to its rows in handlers that
    // run long after binding. After the handler come the component type, its width and height, and
    // the number kind, where -1 means that no free number is looked for and the component starts
    // at 0.
    static const std::vector<NewComponentRow> rows = {
        {"LightSourceClick", 43, 300, 80, -1, true, false},
        {"NewDisplay1Click", 7, 272, 30, -1, true, false},
        {"NewAlphaDisplay1Click", 25, 272, 30, 5, true, false},
        {"BFMAlphaDisplay1Click", 12, 272, 30, -1, true, false},
        {"BFMDotMatrixAlphaClick", 26, 323, 27, -1, true, false},
        {"DotAlpha1Click", 19, 323, 27, -1, true, false},
        {"ProconnAlpha1Click", 17, 344, 96, -1, true, false},
        {"EpochAlphaDisplay1Click", 22, 323, 27, -1, true, false},
        {"IGTVFD1Click", 32, 387, 35, -1, true, false},
        {"BarcrestPlasmaDisplay1Click", 35, 642, 162, -1, true, false},
        {"NewLCDClickClick", 37, 642, 322, 3, true, false},
        {"FancyReel1Click", 3, 80, 140, 2, false, true},
        {"DiscReel1Click", 6, 161, 161, 2, false, true},
        {"BandReel1Click", 8, 200, 80, 2, false, true},
        {"FlipReel1Click", 45, 80, 140, 2, false, true},
        {"JPMReelBonusReel1Click", 39, 160, 160, 2, false, true},
        {"SevenSegBlock1Click", 28, 24, 32, -1, true, false},
        {"DotMatrixDisplay1Click", 13, 457, 149, -1, true, false},
        {"BFMLEDDisplay1Click", 21, 119, 46, -1, true, false},
        {"BFMColourLedClick", 36, 170, 58, -1, true, false},
        {"ACELEDDisplay1Click", 16, 422, 149, -1, true, false},
        {"M1aLEDDisplay1Click", 46, 491, 148, -1, true, false},
        {"EpochLEDDisplayClick", 34, 294, 245, -1, true, false},
        {"AstraLEDDisplay1Click", 44, 457, 149, -1, true, false},
        {"RGBLEDClick", 38, 17, 17, -1, true, true},
        {"VideoScreen1Click", 15, 504, 296, -1, true, false},
        {"BFMVideoClick", 31, 600, 800, -1, true, false},
        {"ACEVideoClick", 33, 256, 512, -1, true, false},
        {"MAYGAYVideo1Click", 40, 640, 300, -1, true, false},
        {"CoinmasterVideo1Click", 47, 368, 256, -1, true, false},
        {"Bitmap1Click", 11, 50, 50, -1, true, false},
    };
    return rows;
}

// Gives the file-local lookup to the rest of the class; the result is null when there is no main
// form or no matching item, so callers must test it.
QAction* MainWindow::popupItem(const char* menu, const char* handler, const char* caption) const
{
    return mainForm ? editMenusItem(*mainForm, menu, handler, caption) : nullptr;
}

// A loaded layout with an empty record list counts as classic. This looks at mainCabinet alone,
// even when cabinet points to another one.
bool MainWindow::classicLayoutShown() const
{
    return mainCabinet && mainCabinet->hasLayout && mainCabinet->layout.records.empty();
}

QPoint MainWindow::designPoint() const
{
    const Cabinet* c = cabinet ? cabinet : mainCabinet;
    // Only x is tested: a negative x means there is no menu point, and the component goes to the
    // top left corner instead.
    return c && c->menuPoint.x() >= 0 ? c->menuPoint : QPoint(0, 0);
}

// The gate in front of the bound design commands. On a classic layout the command itself is not
// run: handlers in the map become a designAddComponent call with their kind, so NewLED1Click adds
// kind 5, and others are reported as not ported. On a record layout the command runs, and the
// properties window is refreshed after it.
void MainWindow::runEditCommand(const dfm::Event& e, std::function<void()> command)
{
    // The components a classic layout's typed lists hold, by the design-mode add's kinds.
    static const std::map<QString, int> kClassicKinds = {
        {QStringLiteral("NewLamp1Click"), 2},   {QStringLiteral("BitmapButton1Click"), 6},
        {QStringLiteral("FancyReel1Click"), 1}, {QStringLiteral("NewLED1Click"), 5},
        {QStringLiteral("NewLabel1Click"), 4},  {QStringLiteral("Bitmap1Click"), 0},
    };
    if (classicLayoutShown()) {
        const auto it = kClassicKinds.find(e.handler);
        if (it == kClassicKinds.end()) {
            showNotPorted(e);
            return;
        }
        mainCabinet->designAddComponent(it->second, mainCabinet->menuPoint);
        refreshPropertiesWindow();
        return;
    }
    if (command)
        command();
    refreshPropertiesWindow();
}

void MainWindow::refreshAfterLayoutEdit()
{
    refreshEditedCabinet(mainCabinet);
}

// The hook runs last, when the refresh is done and the selection is back in place.
void MainWindow::refreshEditedCabinet(Cabinet* c)
{
    refreshKeepingSelection(c);
    if (c->layoutEditedHook)
        c->layoutEditedHook();
}

// The records a command should act on. A selection wins over the highlighted component, which
// counts only when pickKind is 9, the kind whose pickNumber is a record index. The result is a
// copy, so a command can change the selection while walking it.
std::vector<int> MainWindow::commandTargets() const
{
    const Cabinet* c = cabinet ? cabinet : mainCabinet;
    if (!c)
        return {};
    if (!c->selection.empty())
        return c->selection;
    if (c->picked && c->pickKind == 9 && c->pickNumber >= 0)
        return {c->pickNumber};
    return {};
}

// Builds the Apply item's text from what was copied. An empty result means the combination has no
// name, and the popup handlers then leave the item's present text alone.
QString MainWindow::applyCaption(bool groupMenu) const
{
    if (!copiedProperties.held)
        return QStringLiteral("Apply");
    const int mask = copiedProperties.parts;
    if (copiedProperties.fromBitmap || (mask & 0x400) != 0) {
        // The 0x400 bit marks a picture and the rest is its slot: 0x403 leaves 3 and reads "Apply
        // OnImage 2", 0x412 leaves 18 and reads "Apply Mask 2".
        const int slot = mask & ~0x400;
        if (slot == 1)
            return QStringLiteral("Apply OffImage");
        if (slot >= 2 && slot <= 5)
            return QStringLiteral("Apply OnImage %1").arg(slot - 1);
        if (slot >= 17 && slot <= 20)
            return QStringLiteral("Apply Mask %1").arg(slot - 16);
        if (slot == 29)
            return QStringLiteral("Apply All Masks");
        return QStringLiteral("Apply ??");
    }
    // Compared as whole masks, not bit by bit: 31 also contains 4 and 16, yet it still reads
    // "Apply All" on the group menu.
    if (groupMenu && (mask == 4 || mask == 16 || mask == 512 || mask == 516))
        return QStringLiteral("Apply ??");
    // The keys are sums of part bits: 3 is 1 + 2, 516 is 512 + 4, and 31 is 1 + 2 + 4 + 8 + 16, so
    // "All" takes in neither the colours nor the position.
    static const std::map<int, const char*> kNames = {
        {1, "Text"},
        {2, "Font"},
        {3, "Text+Font"},
        {4, "Size"},
        {8, "Shape"},
        {16, "Angle"},
        {32, "Colours"},
        {31, "All"},
        {64, "Off Colour"},
        {128, "On Colour"},
        {256, "Background Colour"},
        {512, "Position"},
        {516, "Size+Position"},
    };
    const auto it = kNames.find(mask);
    return it == kNames.end() ? QString() : QStringLiteral("Apply ") + QLatin1String(it->second);
}

// Sets the item states from the highlighted component as the menu opens. Each item is looked up on
// its own and passed over when the form does not have it.
void MainWindow::propertiesMenuPopup()
{
    if (!mainForm)
        return;
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    // Without a highlighted component target stays -1; type is then -1 too and decoded is false,
    // which disables the copy and overlay items without further tests.
    const int target = c->picked && c->pickKind == 9 && c->pickNumber >= 0 ? c->pickNumber : -1;
    tamb::RecTags tags;
    const bool decoded = target >= 0 && static_cast<std::size_t>(target) < c->layout.records.size() &&
                         c->layout.records[static_cast<std::size_t>(target)].decode(tags);
    const int type = target >= 0 && static_cast<std::size_t>(target) < c->layout.records.size()
                         ? static_cast<int>(c->layout.records[static_cast<std::size_t>(target)].type)
                         : -1;
    static const std::set<int> kCopyable = {3,  4,  5,  6,  7,  8,  9,  10, 11, 14, 16, 18,
                                            20, 25, 26, 27, 28, 30, 38, 39, 41, 43, 45};
    if (QAction* a = editMenusItem(*mainForm, "PropertiesMenu", "CopyComponentClick"))
        a->setEnabled(kCopyable.count(type) != 0);
    if (QAction* a = editMenusItem(*mainForm, "PropertiesMenu", "UndoClick"))
        a->setEnabled(!c->deleteUndo.empty());
    if (QAction* a = editMenusItem(*mainForm, "PropertiesMenu", "Visible2Click")) {
        // Starts as true, so the item shows a tick when the index has no entry for the target.
        bool visible = true;
        for (const Cabinet::IndexEntry& entry : c->componentIndex)
            if (entry.record == target)
                visible = entry.visible;
        a->setCheckable(true);
        a->setChecked(visible);
    }
    if (QAction* a = editMenusItem(*mainForm, "PropertiesMenu", "SelectionApplyClick")) {
        a->setEnabled(copiedProperties.held);
        if (const QString text = applyCaption(false); !text.isEmpty())
            a->setText(text);
    }
    // The tags are looked at only after a successful decode; a record that does not decode leaves
    // the item disabled.
    if (QAction* a = editMenusItem(*mainForm, "PropertiesMenu", "DeleteOverlayClick"))
        a->setEnabled(decoded && tamb::findTag(tags.base, 54) != nullptr);
    if (QAction* a = editMenusItem(*mainForm, "PropertiesMenu", "SaveToFile1Click"))
        a->setEnabled(editMenusUnpublished(*c));
}

void MainWindow::groupMenuPopup()
{
    if (!mainForm)
        return;
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    const bool highlighted = c->picked && c->pickKind == 9 && c->pickNumber >= 0;
    // Counts what commandTargets would return, with the same precedence: the selection first, then
    // the highlighted component as a single item. With n at 0, first is -1.
    const std::size_t n = !c->selection.empty() ? c->selection.size() : (highlighted ? 1 : 0);
    const int first = !c->selection.empty() ? c->selection.front() : (highlighted ? c->pickNumber : -1);
    if (QAction* a = editMenusItem(*mainForm, "GroupMenu", "Properties2Click"))
        a->setEnabled(n == 1);
    // Deleting is held back only for a border member on its own. With two or more components
    // selected the item stays enabled, even if one of them is a border member.
    if (QAction* a = editMenusItem(*mainForm, "GroupMenu", "DeleteItemClick"))
        a->setEnabled(!(n == 1 && c->isBorderMember(first)));
    if (QAction* a = editMenusItem(*mainForm, "GroupMenu", "Swap1Click"))
        a->setEnabled(n == 2);
    if (QAction* a = editMenusItem(*mainForm, "GroupMenu", "UndoAlignClick"))
        a->setEnabled(!alignUndo.empty());
    if (QAction* a = editMenusItem(*mainForm, "GroupMenu", "SelectionApplyClick")) {
        a->setEnabled(copiedProperties.held);
        if (const QString text = applyCaption(true); !text.isEmpty())
            a->setText(text);
    }
    for (const char* handler : {"SaveToFile1Click", "CopyComponentClick"})
        if (QAction* a = editMenusItem(*mainForm, "GroupMenu", handler))
            a->setEnabled(editMenusUnpublished(*c));
}

void MainWindow::newMenuPopup()
{
    if (!mainForm)
        return;
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    if (QAction* a = editMenusItem(*mainForm, "NewMenu", "Paste1Click"))
        a->setEnabled(c->clipboardFull && !c->clipboard.empty());
    if (QAction* a = editMenusItem(*mainForm, "NewMenu", "BackgroundVisible1Click")) {
        a->setCheckable(true);
        a->setChecked(!c->backgroundHidden);
    }
    if (QAction* a = editMenusItem(*mainForm, "NewMenu", "UndoClick"))
        a->setEnabled(!c->deleteUndo.empty());
    // Decoded afresh at each opening, because the items below need the picture's real size. It
    // stays null for a layout without a background picture, which disables both of the picture
    // items.
    QImage picture;
    if (c->layout.hasBackgroundPicture && !c->layout.backgroundPicture.empty())
        picture = imageFromBmpBytes(std::span<const std::uint8_t>(c->layout.backgroundPicture.data(),
                                                                  c->layout.backgroundPicture.size()));
    // Offered only when it would change something: an 800 by 600 picture on an 800 by 600 layout
    // leaves it disabled.
    if (QAction* a = editMenusItem(*mainForm, "NewMenu", "ResizeLayouttoBackgroundImage1Click"))
        a->setEnabled(!picture.isNull() &&
                      (picture.width() != c->layout.width || picture.height() != c->layout.height));
    if (QAction* a = editMenusItem(*mainForm, "NewMenu", "Background1Click"))
        a->setEnabled(!picture.isNull());
    // Found by caption, through the null handler, because this entry is a submenu.
    if (QAction* a = editMenusItem(*mainForm, "NewMenu", nullptr, "Window Size"))
        a->setEnabled(c->zoomLevel == 0);
    for (const char* handler : {"EditScreenTitleClick", "DeleteScreenClick"})
        if (QAction* a = editMenusItem(*mainForm, "NewMenu", handler))
            a->setEnabled(c->layout.group > 0);
}

// Collects the numbers of one kind by walking the layout's records, for the free-number search and
// the matrices. A record that does not decode is passed over, so its number looks free.
std::set<int> MainWindow::numbersInUse(int kind) const
{
    std::set<int> used;
    const Cabinet* c = cabinet ? cabinet : mainCabinet;
    if (!c)
        return used;
    for (const tamb::LayoutRecord& rec : c->layout.records) {
        tamb::RecTags t;
        if (!rec.decode(t))
            continue;
        // A record without base tag 5 counts as number 0.
        const int number = tamb::findTag(t.base, 5) ? tamb::tagInt(t.base, 5, 0) : 0;
        const bool ledLamp =
            t.type == 4 && tamb::findTag(t.typeTags, 36) && tamb::tagInt(t.typeTags, 36, 0) != 0;
        // Tag 5 means different things in the two lists: in base it is the number, in typeTags of
        // a type 18 record it is the LED flag. A type 18 record with number 40 and the flag at 1
        // takes 40 from the LEDs and leaves lamp 40 free.
        const bool ledLed =
            t.type == 18 && tamb::findTag(t.typeTags, 5) && tamb::tagInt(t.typeTags, 5, 0) != 0;
        switch (kind) {
        case 0:
            // One lamp record can hold several lamp numbers, and each of them is reserved.
            if ((t.type == 4 && !ledLamp) || t.type == 41)
                for (int n : t.lampNumbers())
                    used.insert(n);
            if (t.type == 18 && !ledLed)
                used.insert(number);
            break;
        case 1:
            if (ledLamp)
                for (int n : t.lampNumbers())
                    used.insert(n);
            if (ledLed)
                used.insert(number);
            break;
        case 2:
            if (t.type == 3 || t.type == 6 || t.type == 8 || t.type == 39 || t.type == 45)
                used.insert(number);
            break;
        case 3:
            if (t.type == 5 || t.type == 20)
                used.insert(number);
            break;
        case 4:
            if (t.type == 14)
                used.insert(number);
            break;
        case 5:
            if (t.type == 25)
                used.insert(number);
            break;
        default: return used;
        }
    }
    return used;
}

// Moves an open properties window to the new component. A negative index, as when no number was
// free, is ignored. The highlight has to be set first, since followSelection is given no index of
// its own.
void MainWindow::followNewComponent(int record)
{
    if (record < 0 || !propertiesHost || !propertiesHost->isShown())
        return;
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    c->highlightItem(9, record);
    propertiesHost->followSelection();
}

// Adds one component from its table row. Kinds 2 and 5 take the lowest free number and the command
// ends silently when the range is full; kind 3 skips the search and uses the fixed number 3.
void MainWindow::newComponent(const NewComponentRow& row)
{
    int number = 0;
    if (row.numberKind == 2 || row.numberKind == 5) {
        number = editMenusFirstFree(numbersInUse(row.numberKind), row.numberKind);
        if (number < 0)
            return;
    } else if (row.numberKind == 3) {
        number = 3;
    }
    std::function<void(tamb::RecTags&)> init;
    // Only type 12 needs an extra tag at birth; for the others init stays an empty function.
    if (row.type == 12)
        init = [](tamb::RecTags& t) { tamb::setTagByte(t.base, 64, 1); };
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    const int index = c->addComponent(row.type, designPoint(), QSize(row.width, row.height), init, number,
                                      row.edited, true);
    if (row.follow)
        followNewComponent(index);
}

// Returns the index from addComponent. The matrices pass rebuild as false and refresh once after
// their last lamp, instead of once for each lamp.
int MainWindow::newLamp(int lampNumber, QPoint point, bool led, bool rebuild)
{
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    return c->addComponent(
        4, point, QSize(17, 17),
        [lampNumber, led](tamb::RecTags& t) { editMenusInitLamp(t, lampNumber, led); }, lampNumber, true,
        rebuild);
}

int MainWindow::newButton(int buttonNumber, QPoint point, const QString& caption, bool rebuild)
{
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    return c->addComponent(
        5, point, QSize(73, 25),
        [buttonNumber, caption](tamb::RecTags& t) { editMenusInitButton(t, buttonNumber, caption); },
        buttonNumber, true, rebuild);
}

// Type tag 5 is written for both cases, since numbersInUse reads it to tell a real LED from an
// LED-shaped lamp, and the two number ranges are separate.
int MainWindow::newLed(int number, QPoint point, bool led, bool rebuild)
{
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    return c->addComponent(
        18, point, QSize(17, 17),
        [led](tamb::RecTags& t) { tamb::setScalarTag(t.typeTags, t.type, 5, false, led ? 1 : 0); }, number,
        true, rebuild);
}

// Dispatches by handler name. The result tells whether the name was known, not whether something
// was added: a full number range still gives true, with added left at -1 so that
// followNewComponent does nothing.
bool MainWindow::newSingleComponent(const QString& handler)
{
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    const QPoint at = designPoint();
    auto freeNumber = [this](int kind) { return editMenusFirstFree(numbersInUse(kind), kind); };
    int added = -1;
    if (handler == QLatin1String("NewLamp1Click") || handler == QLatin1String("LampLED3Click")) {
        const bool led = handler == QLatin1String("LampLED3Click");
        const int n = freeNumber(led ? 1 : 0);
        if (n >= 0)
            added = newLamp(n, at, led, true);
    } else if (handler == QLatin1String("PrismLampClick")) {
        const int n = freeNumber(0);
        if (n >= 0)
            added = c->addComponent(
                41, at, QSize(35, 45), [n](tamb::RecTags& t) { t.setSingleLamp(n); }, n, true, true);
    } else if (handler == QLatin1String("BitmapButton1Click")) {
        const int n = freeNumber(3);
        if (n >= 0)
            added = newButton(n, at, QString(), true);
    } else if (handler == QLatin1String("NewCheckBox1Click")) {
        const int n = freeNumber(3);
        if (n >= 0)
            added = c->addComponent(
                20, at, QSize(73, 25),
                [n](tamb::RecTags& t) {
                    tamb::setTagInt(t.base, 24, n);
                    t.setCaption(QString::number(n));
                },
                n, true, true);
    } else if (handler == QLatin1String("LED1Click")) {
        // This LED takes number 0 without a search, and like the label, frame and digit branches
        // it returns before the properties window is moved.
        c->addComponent(
            18, at, QSize(17, 17), [](tamb::RecTags& t) { tamb::setTagInt(t.typeTags, 4, 0); }, 0, true,
            true);
        return true;
    } else if (handler == QLatin1String("LEDLamp1Click") || handler == QLatin1String("LED2Click")) {
        const bool led = handler == QLatin1String("LED2Click");
        const int n = freeNumber(led ? 1 : 0);
        if (n >= 0)
            added = newLed(n, at, led, true);
    } else if (handler == QLatin1String("NewLabel1Click")) {
        c->addComponent(
            10, at, QSize(30, 13), [](tamb::RecTags& t) { t.setCaption(QStringLiteral("Label")); }, 0, true,
            true);
        return true;
    } else if (handler == QLatin1String("Frame1Click")) {
        newFrame();
        return true;
    } else if (handler == QLatin1String("NewLED1Click")) {
        newSevenSegBlock();
        return true;
    } else {
        return false;
    }
    followNewComponent(added);
    return true;
}

// Adds a frame, then moves its record to the front of the list, though behind a leading type 1
// record. The records {type 1, A, B, frame} become {type 1, frame, A, B}; without the type 1
// record the frame goes to index 0.
void MainWindow::newFrame()
{
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    // The last argument holds the rebuild back, since the move below changes record indices; one
    // refresh at the end sees the final order.
    const int index = c->addComponent(9, designPoint(), QSize(50, 50), {}, 0, true, false);
    if (index < 0)
        return;
    std::vector<tamb::LayoutRecord>& records = c->layout.records;
    // Must be a copy: the erase below would leave a reference pointing at another record or past
    // the end.
    const tamb::LayoutRecord frame = records[static_cast<std::size_t>(index)];
    records.erase(records.begin() + index);
    const std::size_t at = !records.empty() && records.front().type == 1 ? 1 : 0;
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(at), frame);
    c->refreshAfterRecordEdit(false);
}

// Adds digits in blocks of eight that start at 0, 8 and so on up to 56. The first block with any
// free digit is taken and only its free digits are added. With 0 to 5 in use, block 0 is chosen
// and digits 6 and 7 land 144 and 168 pixels right of the menu point, leaving the gap for the
// others.
void MainWindow::newSevenSegBlock()
{
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    const std::set<int> used = numbersInUse(4);
    int block = -1;
    // The inner break leaves only the digit loop; the test on block in this condition is what ends
    // the outer search.
    for (int b = 0; b < 64 && block < 0; b += 8)
        for (int d = b; d < b + 8; ++d)
            if (!used.count(d)) {
                block = b;
                break;
            }
    if (block < 0)
        return;
    const QPoint at = designPoint();
    for (int d = block; d < block + 8; ++d) {
        if (used.count(d))
            continue;
        c->addComponent(14, QPoint(at.x() + 24 * (d - block), at.y()), QSize(24, 32), {}, d, true, false);
    }
    c->refreshAfterRecordEdit(false);
}

void MainWindow::addLampMatrix(int perRow, int rows, int firstLamp, bool sequential, bool includeUsed)
{
    if (classicLayoutShown()) {
        tellNeedsZ20Layout();
        return;
    }
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    // Taken once before the loop, so the lamps added here do not affect the test.
    const std::set<int> used = numbersInUse(0);
    const QPoint at = designPoint();
    int counter = firstLamp;
    for (int r = 0; r < rows; ++r) {
        for (int col = 0; col < perRow; ++col) {
            // Sequential numbering runs along the rows; the other runs down the columns. With 24
            // rows from 64, the second column starts at 64 + 24 = 88. The counter moves on even
            // for a lamp that is passed over, so each number keeps its own cell.
            const int lamp = sequential ? counter++ : firstLamp + r + col * rows;
            if (includeUsed || !used.count(lamp))
                newLamp(lamp, QPoint(at.x() + 20 * col, at.y() + 20 * r), false, false);
        }
        // Short rows still use up eight numbers. Five per row from 128 gives 128 to 132, the
        // counter stands at 133, and adding 3 starts the next row at 136.
        if (sequential && perRow < 8)
            counter += 8 - perRow;
    }
    c->refreshAfterRecordEdit(false);
    refreshPropertiesWindow();
}

void MainWindow::addButtonMatrix(int perRow, int rows, int firstButton, int rowStride, const QString& prefix,
                                 int captionStyle)
{
    if (classicLayoutShown()) {
        tellNeedsZ20Layout();
        return;
    }
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    const std::set<int> used = numbersInUse(3);
    const QPoint at = designPoint();
    int position = 0;
    for (int r = 0; r < rows; ++r) {
        // position is stepped in the loop header, so it advances past used buttons too and the
        // captions keep counting cells.
        for (int col = 0; col < perRow; ++col, ++position) {
            // The stride can exceed the row length: five per row with a stride of 8 gives 0 to 4,
            // then 8 to 12.
            const int v = firstButton + r * rowStride + col;
            if (used.count(v))
                continue;
            QString caption;
            switch (captionStyle) {
            case 1: caption = prefix + QStringLiteral("%1,%2").arg(r).arg(col); break;
            // With the prefix "MPU5", four per row and a stride of 8, the first cell of the second
            // row is position 4 and button 8, and reads "MPU5-4 8".
            case 2: caption = prefix + QStringLiteral("-%1 %2").arg(position).arg(v); break;
            default: caption = prefix + QString::number(v); break;
            }
            newButton(v, QPoint(at.x() + 80 * col, at.y() + 30 * r), caption, false);
        }
    }
    c->refreshAfterRecordEdit(false);
    refreshPropertiesWindow();
}

// Lays out one of three fixed grids. It neither tests for a classic layout nor refreshes the
// properties window, because its bindings go through runEditCommand, which does both.
void MainWindow::addFixedMatrix(int which)
{
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    const std::set<int> used = numbersInUse(0);
    const QPoint at = designPoint();
    if (which == 0) {
        for (int n = 0; n < 128; ++n) {
            // Fills columns of eight: lamp 10 goes to column 1, row 2, at +20, +40. Its partner
            // 138 sits 160 pixels lower, which is eight rows of 20, so the second half starts
            // right under the first.
            const QPoint cell(at.x() + 20 * (n / 8), at.y() + 20 * (n % 8));
            if (!used.count(n))
                newLamp(n, cell, false, false);
            if (!used.count(128 + n))
                newLamp(128 + n, cell + QPoint(0, 160), false, false);
        }
    } else {
        for (int n = 0; n < 512; ++n) {
            // Fills rows of sixteen: number 33 goes to row 2, column 1. The LED grid places all
            // 512, since used holds lamp numbers only.
            const QPoint cell(at.x() + 20 * (n % 16), at.y() + 20 * (n / 16));
            if (which == 2)
                newLed(n, cell, true, false);
            else if (!used.count(n))
                newLamp(n, cell, false, false);
        }
    }
    c->refreshAfterRecordEdit(false);
}

// Appends the ladder's records, then wraps them in a type 29 block that spans them all. It is
// connected straight to its menu item, so it makes its own test for a layout without records and
// calls the edit hook itself.
void MainWindow::addAwdsLadder()
{
    Cabinet* c = cabinet ? cabinet : mainCabinet;
    if (c->layout.records.empty()) {
        tellNeedsZ20Layout();
        return;
    }
    const QPoint at = designPoint();
    std::vector<int> added;
    for (tamb::RecTags& t : awds::makeAwdsLadderComponents(at.x() + 24, at.y())) {
        // Tag 61 ties the new record to the layout's group; group 0 gets no tag.
        if (c->layout.group != 0)
            tamb::setTagInt(t.base, 61, c->layout.group);
        std::string why;
        std::optional<tamb::LayoutRecord> rec = tamb::encodeRecord(t, &why);
        // A record that fails to encode is logged and dropped, and the rest of the ladder is still
        // added. Only the indices of stored records go into added.
        if (!rec) {
            vorn::logError("an award ladder record does not encode: " + why);
            continue;
        }
        c->layout.records.push_back(*rec);
        added.push_back(static_cast<int>(c->layout.records.size()) - 1);
    }
    if (!c->editMode)
        c->setEditMode(true);
    c->hasLayout = true;
    // Refreshed here so that componentRect below is asked about a layout that already has the new
    // records.
    c->refreshAfterRecordEdit(false);
    QRect around;
    for (int i : added)
        if (const QRect r = c->componentRect(i); !r.isEmpty())
            around = around.isNull() ? r : around.united(r);
    const int block = c->addComponent(29, around.topLeft(), around.size(), {}, 0, false, false);
    if (block >= 0) {
        c->refreshComponentIds();
        c->addGroupMembers(block, added);
    }
    c->selection.clear();
    c->picked = false;
    // A second refresh is needed because the block was added without a rebuild and its members
    // were attached after the first one.
    c->refreshAfterRecordEdit(false);
    if (c->layoutEditedHook)
        c->layoutEditedHook();
}

// Connects the form's handler names to the commands. Meant to run once per form, since each call
// also puts another ladder item into the NewMenu.
void MainWindow::bindEditMenus()
{
    if (!mainForm)
        return;
    dfm::Form& f = *mainForm;
    // Wraps a command so that it passes through runEditCommand. The command is captured by value,
    // because the wrapper outlives this call.
    auto runner = [this](std::function<void()> command) {
        return [this, command](const dfm::Event& e) { runEditCommand(e, command); };
    };
    bindComponentEdits(f);
    bindLayoutTools(f);
    bindEditOps(f);
    bindEditOps2(f);
    bindMiscTools(f);
    f.bind(QStringLiteral("PropertiesMenuPopup"), [this] { propertiesMenuPopup(); });
    f.bind(QStringLiteral("GroupMenuPopup"), [this] { groupMenuPopup(); });
    f.bind(QStringLiteral("NewMenuPopup"), [this] { newMenuPopup(); });
    for (const NewComponentRow& row : newComponentRows())
        f.bindEvent(QLatin1String(row.handler), runner([this, &row] { newComponent(row); }));
    for (const char* name :
         {"NewLamp1Click", "LampLED3Click", "PrismLampClick", "BitmapButton1Click", "NewCheckBox1Click",
          "LED1Click", "LEDLamp1Click", "LED2Click", "NewLabel1Click", "Frame1Click", "NewLED1Click"}) {
        const QString handler = QLatin1String(name);
        f.bindEvent(handler, runner([this, handler] { newSingleComponent(handler); }));
    }
    // Static for the same reason as the component rows: the handlers keep references to the
    // entries. These matrices are bound without the runner, as addLampMatrix itself turns away
    // classic layouts and refreshes the properties window.
    static const struct {
        const char* handler;
        int perRow, rows, first;
        bool sequential, includeUsed;
    } kLampMatrices[] = {
        {"NewLampMatrixStd1Click", 8, 16, 0, true, true},
        {"NewLampMatrixExt1Click", 5, 8, 128, true, true},
        {"NewLampMatrixExt2Click", 6, 16, 128, true, true},
        {"LampMatrixMPU1Click", 8, 8, 0, true, false},
        {"LampMatrixMUX5E11Click", 8, 24, 64, false, true},
        {"LampMatrixLedUnit1Click", 8, 4, 448, false, false},
        {"LampMatrixEPOCH1Click", 16, 19, 0, true, false},
        {"LampMatrixJPM1Click", 16, 16, 0, true, false},
        {"LampMatrixAll1Click", 16, 37, 0, true, true},
    };
    for (const auto& m : kLampMatrices)
        f.bind(QLatin1String(m.handler),
               [this, &m] { addLampMatrix(m.perRow, m.rows, m.first, m.sequential, m.includeUsed); });
    static const struct {
        const char* handler;
        int perRow, rows;
        bool sequential, includeUsed;
    } kTagMatrices[] = {
        {"SpecialLampClick", 8, 1, true, false},
        {"LampMatrixMUXClick", 16, 8, false, true},
        {"ReelLampsREEL5Click", 5, 3, true, false},
        {"CcTalkInhibitsClick", 16, 1, true, true},
    };
    // These start at the Tag of the clicked item, so several menu entries can share one handler
    // and grid shape.
    for (const auto& m : kTagMatrices)
        f.bindEvent(QLatin1String(m.handler), [this, &m](const dfm::Event& e) {
            addLampMatrix(m.perRow, m.rows, editMenusTag(e), m.sequential, m.includeUsed);
        });
    f.bindEvent(QStringLiteral("LampMatrixM1A1Click"), runner([this] { addFixedMatrix(0); }));
    f.bindEvent(QStringLiteral("LampMatrixUnused1Click"), runner([this] { addFixedMatrix(1); }));
    f.bindEvent(QStringLiteral("LEDMatrix1Click"), runner([this] { addFixedMatrix(2); }));
    static const struct {
        const char* handler;
        int perRow, rows, first, stride;
        const char* prefix;
        int style;
    } kButtonMatrices[] = {
        {"NewButtonMatrix1Click", 8, 6, 0, 8, "", 0},
        {"ButtonMatrixJPM1Click", 8, 17, 0, 8, "", 0},
        {"ButtonMatrixBFM1Click", 5, 13, 0, 8, "", 1},
        {"AllButtons1Click", 8, 20, 0, 8, "", 0},
        {"ButtonMatrixMPU5Click", 4, 4, 0, 8, "MPU5", 2},
        {"ButtonMatrixMPU6LedUnit1Click", 5, 5, 80, 5, "LED ", 0},
    };
    for (const auto& m : kButtonMatrices)
        f.bind(QLatin1String(m.handler), [this, &m] {
            addButtonMatrix(m.perRow, m.rows, m.first, m.stride, QLatin1String(m.prefix), m.style);
        });
    f.bindEvent(QStringLiteral("ButtonMatrixMPU5Mux1Click"), [this](const dfm::Event& e) {
        // Each tag covers 16 buttons from 32 on: tag 0 gives 32 to 47 with the prefix "MUX1 ", tag
        // 1 gives 48 to 63 with "MUX2 ".
        const int tag = editMenusTag(e);
        addButtonMatrix(8, 2, (tag + 2) * 16, 8, QStringLiteral("MUX%1 ").arg(tag + 1), 0);
    });
    // The award ladder goes before the technician devices at the end of the NewMenu.
    if (QMenu* menu = f.findMenu(QStringLiteral("NewMenu"))) {
        // Stays null when the menu has no such item, and the ladder then goes to the end behind a
        // separator.
        QAction* before = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("VornBallUnitClick"))
                before = a;
        auto* ladder = new QAction(QStringLiteral("AWDS Award Ladder (MPU6)"), menu);
        if (before)
            menu->insertAction(before, ladder);
        else {
            menu->addSeparator();
            menu->addAction(ladder);
        }
        connect(ladder, &QAction::triggered, this, [this] { addAwdsLadder(); });
    }
}

// Only shows a message; its callers return right after it, before the layout has been touched.
void MainWindow::tellNeedsZ20Layout()
{
    showStatus(QStringLiteral("This device needs a z20 (.kpw) layout: New Layout makes one"),
               kEditMenusMessageMs);
}
