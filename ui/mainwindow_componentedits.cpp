// The basic edits of the design popups: delete with undo, copy and paste, drawing order,
// visibility, select all, saved positions, swap, deleting what lies outside the layout, and the
// layout sized to a window size or to its background picture.
#include "forms/form.h"
#include "layout/rectags.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace {

// Applies the design popups' edits to the layout records of the cabinet that editCabinet()
// returns. bindComponentEdits ties form handlers to the commands, most of them through
// runEditCommand. A command works out its records from the selection, the highlight or the edit
// targets, changes them and then refreshes the cabinet. Selections are plain record indices, so an
// edit that inserts or erases records has to rebuild or clear them, while saved positions are kept
// by component id. Several commands end by calling layoutEditedHook to report the edit.
int componentEditsTag(const dfm::Event& e)
{
    // No sender, or a sender without the property, reads as 0, so handlers treat that the same as
    // an explicit Tag of 0.
    return e.sender ? e.sender->property("Tag").toInt() : 0;
}

bool componentEditsInRange(const Cabinet& c, int record)
{
    return record >= 0 && static_cast<std::size_t>(record) < c.layout.records.size();
}

// Returns 0 for an index outside the records; savePositions takes 0 to mean that there is no id to
// save under.
std::uint32_t componentEditsId(const Cabinet& c, int record)
{
    return componentEditsInRange(c, record) ? c.layout.records[static_cast<std::size_t>(record)].id : 0;
}

// The selection by component id, put back after records moved.
struct ComponentEditsKept {
    std::vector<std::uint32_t> selected;

    explicit ComponentEditsKept(const Cabinet& c)
    {
        for (int s : c.selection)
            selected.push_back(componentEditsId(c, s));
    }
    // Ids that no longer resolve to a record are dropped, and the result is in ascending index
    // order whatever the order of the old selection.
    std::vector<int> selection(const Cabinet& c) const
    {
        std::vector<int> out;
        for (std::uint32_t id : selected)
            if (const int r = c.recordWithId(id); r >= 0)
                out.push_back(r);
        std::sort(out.begin(), out.end());
        return out;
    }
};

// An installed messageBox callback answers in place of a real dialog, with icon and buttons as
// ints. The real box shows plain text, so markup in the message appears as typed.
int componentEditsAsk(MainWindow& w, QMessageBox::Icon icon, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons)
{
    if (w.messageBox)
        return w.messageBox(int(icon), title, text, int(buttons), int(QMessageBox::NoButton));
    QMessageBox box(icon, title, text, buttons, &w);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

} // namespace

// Falls back to mainCabinet when cabinet is null. Commands such as moveSelection use the result
// without a null test, so one of the two must exist by then.
Cabinet* MainWindow::editCabinet() const
{
    return cabinet ? cabinet : mainCabinet;
}

bool MainWindow::indexedRect(const Cabinet& c, int record, QRect& out)
{
    for (const Cabinet::IndexEntry& e : c.componentIndex)
        if (e.record == record) {
            out = QRect(e.x, e.y, e.width, e.height);
            return true;
        }
    return false;
}

void MainWindow::moveHighlighted(bool toFront)
{
    Cabinet* c = editCabinet();
    // Applies to a highlighted record that is not also selected; a selected one is left to
    // moveSelection. With pickKind 9, pickNumber is used as a record index.
    if (!c->picked || c->pickKind != 9 || !componentEditsInRange(*c, c->pickNumber) ||
        c->isSelected(c->pickNumber))
        return;
    // Must come before both the kept selection and the copy of the record, as the selection is
    // found again by these ids once the indices have shifted.
    c->refreshComponentIds();
    const ComponentEditsKept kept(*c);
    std::vector<tamb::LayoutRecord>& records = c->layout.records;
    const tamb::LayoutRecord moved = records[static_cast<std::size_t>(c->pickNumber)];
    records.erase(records.begin() + c->pickNumber);
    std::size_t at = records.size();
    // A type 1 record at the front keeps index 0 and the moved record goes in at 1. The test reads
    // the list after the erase, so a type 1 record that is itself sent back can return to 0.
    if (!toFront)
        at = !records.empty() && records.front().type == 1 ? 1 : 0;
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(at), moved);
    // The highlight and the selection stay on their components, whose indices have moved.
    c->selection = kept.selection(*c);
    c->refreshAfterRecordEdit(true, static_cast<int>(at));
    if (c->layoutEditedHook)
        c->layoutEditedHook();
}

// Lifts the selected records out as copies and puts them back as one block at the end or the
// start, then selects the block at its new indices.
void MainWindow::moveSelection(bool toFront)
{
    Cabinet* c = editCabinet();
    std::vector<int> chosen;
    for (int s : c->selection)
        if (componentEditsInRange(*c, s))
            chosen.push_back(s);
    std::vector<tamb::LayoutRecord>& records = c->layout.records;
    std::vector<tamb::LayoutRecord> copies;
    for (int s : chosen)
        copies.push_back(records[static_cast<std::size_t>(s)]);
    // Erasing from the last index down keeps the remaining indices right: for 2 and 5, removing 5
    // leaves 2 in place. This relies on the selection being in ascending order without duplicates.
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
        records.erase(records.begin() + *it);
    std::vector<int> now;
    if (toFront) {
        for (tamb::LayoutRecord& r : copies) {
            records.push_back(std::move(r));
            now.push_back(static_cast<int>(records.size()) - 1);
        }
    } else {
        const std::size_t base = !records.empty() && records.front().type == 1 ? 1 : 0;
        // Each copy goes in at the same position and pushes the earlier ones up, so A, B, C at
        // base 1 end up as C, B, A in 1 to 3.
        for (tamb::LayoutRecord& r : copies)
            records.insert(records.begin() + static_cast<std::ptrdiff_t>(base), std::move(r));
        for (std::size_t k = 0; k < copies.size(); ++k)
            now.push_back(static_cast<int>(base + k));
    }
    c->picked = false;
    c->refreshAfterRecordEdit(true);
    c->setSelection(now);
    if (c->layoutEditedHook)
        c->layoutEditedHook();
}

namespace {
// Base tag 7 of each listed record that decodes, set to what `visible` makes of its old value.
void componentEditsSetVisible(Cabinet& c, const std::vector<int>& records, int (*visible)(int was, int asked),
                              int asked)
{
    for (int r : records) {
        if (!componentEditsInRange(c, r))
            continue;
        tamb::LayoutRecord& rec = c.layout.records[static_cast<std::size_t>(r)];
        tamb::RecTags t;
        if (!rec.decode(t))
            continue;
        // A record without tag 7 counts as visible, so toggling it writes 0.
        tamb::setTagByte(t.base, 7, static_cast<std::uint8_t>(visible(tamb::tagInt(t.base, 7, 1), asked)));
        (void)rec.fromRecTags(t);
    }
}
} // namespace

// Flips each target by its own old value, so a mixed set stays mixed; setSelectionVisible gives
// the whole selection one value.
void MainWindow::toggleVisibility()
{
    Cabinet* c = editCabinet();
    componentEditsSetVisible(
        *c, c->editTargets(), [](int was, int) { return was == 0 ? 1 : 0; }, 0);
    refreshEditedCabinet(c);
}

void MainWindow::setSelectionVisible(bool visible)
{
    Cabinet* c = editCabinet();
    componentEditsSetVisible(
        *c, c->selection, [](int, int asked) { return asked; }, visible ? 1 : 0);
    refreshEditedCabinet(c);
}

void MainWindow::setAllVisible()
{
    Cabinet* c = editCabinet();
    bool changed = false;
    for (tamb::LayoutRecord& rec : c->layout.records) {
        tamb::RecTags t;
        if (!rec.decode(t))
            continue;
        // A missing tag counts as -1 and not as the default 1, so writing it out for the first
        // time is reported as a change.
        const int was = tamb::findTag(t.base, 7) ? tamb::tagInt(t.base, 7, 1) : -1;
        tamb::setTagByte(t.base, 7, 1);
        if (rec.fromRecTags(t) && was != 1)
            changed = true;
    }
    c->refreshAfterRecordEdit(true);
    // Records changed, so the layout is edited: closing must ask before the change is lost.
    if (changed && c->layoutEditedHook)
        c->layoutEditedHook();
}

// Picks from the component index, so a record without an entry there is left out, as are types 1
// and 2 and border members.
void MainWindow::groupAll()
{
    Cabinet* c = editCabinet();
    std::vector<int> all;
    for (const Cabinet::IndexEntry& e : c->componentIndex)
        if (e.type != 1 && e.type != 2 && !c->isBorderMember(e.record))
            all.push_back(e.record);
    c->setSelection(all);
}

void MainWindow::savePositions()
{
    Cabinet* c = editCabinet();
    // Positions are stored under component ids, so they still match after records have been
    // reordered; the ids must be up to date first.
    c->refreshComponentIds();
    for (int r : c->editTargets()) {
        QRect rect;
        if (indexedRect(*c, r, rect) && componentEditsId(*c, r) != 0)
            savedPositions[componentEditsId(*c, r)] = rect.topLeft();
    }
}

void MainWindow::restorePositions()
{
    Cabinet* c = editCabinet();
    bool restored = false;
    for (int r : c->editTargets()) {
        const auto it = savedPositions.find(componentEditsId(*c, r));
        QRect now;
        if (it == savedPositions.end() || !indexedRect(*c, r, now))
            continue;
        // Restores the corner only and keeps the present size. The |= calls setComponentRect for
        // each target even after an earlier one has succeeded.
        restored |= c->setComponentRect(r, it->second.x(), it->second.y(), now.width(), now.height());
    }
    if (restored)
        refreshEditedCabinet(c);
}

void MainWindow::swapPositions()
{
    Cabinet* c = editCabinet();
    if (c->selection.size() != 2)
        return;
    const int a = c->selection[0], b = c->selection[1];
    QRect ra, rb;
    if (!indexedRect(*c, a, ra) || !indexedRect(*c, b, rb))
        return;
    // Saved only once both rectangles are known, so a refused swap leaves the earlier undo state
    // alone.
    saveAlignUndo();
    // Corners are exchanged and sizes stay: a 50x20 item at 10,10 and a 30x30 item at 100,40
    // become 50x20 at 100,40 and 30x30 at 10,10.
    c->setComponentRect(a, rb.x(), rb.y(), ra.width(), ra.height());
    c->setComponentRect(b, ra.x(), ra.y(), rb.width(), rb.height());
    refreshEditedCabinet(c);
}

// Removes components that do not lie wholly inside the layout area, so one that sticks out by a
// single pixel goes too. Types 1 and 2 and members of borders or blocks are exempt.
void MainWindow::deleteOffScreenComponents()
{
    Cabinet* c = editCabinet();
    const QRect area(0, 0, c->layout.width, c->layout.height);
    int deleted = 0;
    std::vector<tamb::LayoutRecord>& records = c->layout.records;
    // Walking down from the end means an erase shifts only records already visited. The decrement
    // sits in the condition because k is unsigned and could not go below 0.
    for (std::size_t k = records.size(); k-- > 0;) {
        const tamb::LayoutRecord& rec = records[k];
        if (rec.type == 1 || rec.type == 2 || rec.inBorder || rec.inBlock)
            continue;
        tamb::RecTags t;
        const bool decoded = rec.decode(t);
        if (!decoded || !tamb::findTag(t.base, 1) || !tamb::findTag(t.base, 2) || !tamb::findTag(t.base, 4) ||
            !tamb::findTag(t.base, 3))
            continue;
        const int w = tamb::tagInt(t.base, 4, 1), h = tamb::tagInt(t.base, 3, 1);
        // A width or height below 2 counts as 1. In an 800 wide layout, x 790 with width 10
        // reaches column 799 and stays, while width 11 is outside.
        const QRect r(tamb::tagInt(t.base, 1, 0), tamb::tagInt(t.base, 2, 0), w < 2 ? 1 : w, h < 2 ? 1 : h);
        if (area.contains(r))
            continue;
        if (rec.type == 20 && tamb::tagInt(t.typeTags, 1, 0) != 0 &&
            componentEditsAsk(
                *this, QMessageBox::Question, QStringLiteral("Confirm Deletion"),
                QStringLiteral("Checked Checkbox %1 found, delete?").arg(tamb::tagInt(t.base, 5, 0)),
                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            continue;
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(k));
        ++deleted;
    }
    c->selection.clear();
    c->picked = false;
    c->refreshAfterRecordEdit(true);
    if (deleted > 0 && c->layoutEditedHook)
        c->layoutEditedHook();
    componentEditsAsk(*this, QMessageBox::Information, QStringLiteral("Delete Off Screen Components"),
                      deleted > 0 ? QStringLiteral("%1 Component(s) Deleted").arg(deleted)
                                  : QStringLiteral("None found"),
                      QMessageBox::Ok);
}

// Tags 0 to 10 index the table, 11 asks for the usable area of the screen, and other tags give an
// empty size, which windowSize takes as nothing to do.
QSize MainWindow::windowSizeTarget(int tag) const
{
    static constexpr std::array<std::array<int, 2>, 11> kSizes = {{{800, 600},
                                                                   {1280, 800},
                                                                   {1280, 1024},
                                                                   {1440, 900},
                                                                   {1680, 1050},
                                                                   {1920, 1080},
                                                                   {1920, 1200},
                                                                   {2560, 1440},
                                                                   {2560, 1600},
                                                                   {3840, 2160},
                                                                   {5120, 2880}}};
    if (tag >= 0 && tag < static_cast<int>(kSizes.size()))
        return QSize(kSizes[static_cast<std::size_t>(tag)][0], kSizes[static_cast<std::size_t>(tag)][1]);
    if (tag == 11) {
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry().size() : QSize();
    }
    return QSize();
}

void MainWindow::windowSize(int tag)
{
    if (tag == 12) {
        openAdjustSizeForm();
        return;
    }
    if (tag == 13) {
        // The Background record takes the picture's size: the layout is edited, as by the
        // resize to the background item.
        resizeLayoutToBackground();
        if (Cabinet* c = editCabinet(); c->layoutEditedHook)
            c->layoutEditedHook();
        return;
    }
    const QSize target = windowSizeTarget(tag);
    if (target.isEmpty())
        return;
    const QSize frame = frameMarginsHook ? frameMarginsHook() : frameGeometry().size() - geometry().size();
    int meterPanel = 0;
    if (auto* panel =
            mainForm ? qobject_cast<QWidget*>(mainForm->find(QStringLiteral("MeterPanel"))) : nullptr)
        meterPanel = panel->height();
    const QMenuBar* bar = activeMenuBar();
    const int menuBar = bar ? bar->height() : 0;
    // The target is the outer window, so frame, meter panel and menu bar come off it. 800x600 with
    // a 16x39 frame, a 20 high menu bar and no panel leaves a 784x541 layout; neither side drops
    // below 1.
    const int width = std::max(1, target.width() - frame.width());
    const int height = std::max(1, target.height() - frame.height() - meterPanel - menuBar);
    setLayoutSize(width, height);
    if (Cabinet* c = editCabinet(); c->layoutEditedHook)
        c->layoutEditedHook();
}

// Takes the size from the decoded bitmap and does nothing when there is no picture or it cannot be
// decoded. Callers call layoutEditedHook themselves.
void MainWindow::resizeLayoutToBackground()
{
    const Cabinet* c = editCabinet();
    if (!c->layout.hasBackgroundPicture || c->layout.backgroundPicture.empty())
        return;
    const QImage picture = imageFromBmpBytes(std::span<const std::uint8_t>(
        c->layout.backgroundPicture.data(), c->layout.backgroundPicture.size()));
    if (!picture.isNull())
        setLayoutSize(picture.width(), picture.height());
}

void MainWindow::bindComponentEdits(dfm::Form& f)
{
    auto runner = [this](std::function<void(const dfm::Event&)> command) {
        // The command is copied into the handler, which outlives this function. The inner lambda
        // borrows the command and the event by reference, so it may only run during the
        // runEditCommand call.
        return [this, command](const dfm::Event& e) { runEditCommand(e, [&] { command(e); }); };
    };
    auto plain = [&runner](std::function<void()> command) {
        return runner([command](const dfm::Event&) { command(); });
    };
    f.bind(QStringLiteral("Properties2Click"), [this] {
        Cabinet* c = editCabinet();
        if (c->selection.empty()) {
            c->picked = false;
            c->update();
        } else {
            c->highlightItem(9, c->selection.front());
        }
        showProperties();
    });
    f.bindEvent(QStringLiteral("DeleteItemClick"), plain([this] { editCabinet()->deleteSelected(true); }));
    f.bindEvent(QStringLiteral("UndoClick"), plain([this] { editCabinet()->undoDelete(); }));
    f.bindEvent(QStringLiteral("CopyComponentClick"), plain([this] { editCabinet()->copySelected(); }));
    f.bindEvent(QStringLiteral("Paste1Click"), plain([this] { editCabinet()->pasteAt(designPoint()); }));
    f.bindEvent(QStringLiteral("BringToFront1Click"), plain([this] { moveHighlighted(true); }));
    f.bindEvent(QStringLiteral("SendToback1Click"), plain([this] { moveHighlighted(false); }));
    f.bindEvent(QStringLiteral("BringToFront2Click"), plain([this] { moveSelection(true); }));
    f.bindEvent(QStringLiteral("SendToBack2Click"), plain([this] { moveSelection(false); }));
    f.bindEvent(QStringLiteral("Visible2Click"), plain([this] { toggleVisibility(); }));
    f.bindEvent(QStringLiteral("Visible1Click"),
                runner([this](const dfm::Event& e) { setSelectionVisible(componentEditsTag(e) != 0); }));
    f.bindEvent(QStringLiteral("AllVisibleClick"), plain([this] { setAllVisible(); }));
    f.bindEvent(QStringLiteral("GroupAll1Click"), plain([this] { groupAll(); }));
    f.bindEvent(QStringLiteral("SavePositionClick"), plain([this] { savePositions(); }));
    f.bindEvent(QStringLiteral("RestorePositionClick"), plain([this] { restorePositions(); }));
    f.bindEvent(QStringLiteral("DeleteOffScreenCompsClick"), plain([this] { deleteOffScreenComponents(); }));
    f.bindEvent(QStringLiteral("QuickAlignClick"), runner([this](const dfm::Event& e) {
                    // Horizontal mode and spacing, vertical mode and spacing, by the item's Tag.
                    static constexpr std::array<std::array<int, 4>, 6> kQuickAlign = {
                        {{0, 0, 1, 0}, {0, 0, 3, 0}, {1, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}, {0, 0, 4, 0}}};
                    const int tag = componentEditsTag(e);
                    // Tag 3 picks the row 3, 0, 0, 0, that is horizontal mode 3 and zeros for the
                    // rest. A tag without a row does nothing.
                    if (tag < 0 || tag >= static_cast<int>(kQuickAlign.size()))
                        return;
                    const auto& row = kQuickAlign[static_cast<std::size_t>(tag)];
                    alignSelection(row[0], row[1], row[2], row[3]);
                }));
    f.bindEvent(QStringLiteral("UndoAlignClick"), plain([this] { undoAlign(); }));
    f.bindEvent(QStringLiteral("RotateClick"),
                runner([this](const dfm::Event& e) { rotateSelection(componentEditsTag(e) == 1); }));
    f.bindEvent(QStringLiteral("FlipClick"),
                runner([this](const dfm::Event& e) { flipSelection(componentEditsTag(e) == 1); }));
    f.bindEvent(QStringLiteral("Swap1Click"), plain([this] { swapPositions(); }));
    f.bindEvent(QStringLiteral("AlignmentClick"), plain([this] { alignmentForm(); }));
    f.bindEvent(QStringLiteral("SizeClick"), plain([this] { sizeForm(); }));
    f.bindEvent(QStringLiteral("RenumberClick"),
                runner([this](const dfm::Event& e) { renumberForm(this, componentEditsTag(e)); }));
    f.bindEvent(QStringLiteral("WindowSizeClick"),
                [this](const dfm::Event& e) { windowSize(componentEditsTag(e)); });
    f.bind(QStringLiteral("ResizeLayouttoBackgroundImage1Click"), [this] {
        resizeLayoutToBackground();
        if (Cabinet* c = editCabinet(); c->layoutEditedHook)
            c->layoutEditedHook();
    });
}
