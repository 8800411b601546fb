// The properties window as a whole: building it, following the cabinet's highlighted item, the
// edited state with Apply, Undo and the "Component Edited, Apply Changes?" rule, Previous and
// Next, the status bar and the small form accessors.
#include "ui/designer/zidproperties.h"

#include "forms/form.h"
#include "forms/panels.h"
#include "machine/desktop/windowhelpers.h"
#include "ui/cabinet/cabinet.h"
#include "ui/designer/propertiesform.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QVariant>
#include <QWindow>

#include <algorithm>

namespace {

// followSelection unchecks these when it loads an item. A name that finds no button on the form is
// skipped there.
constexpr const char* kZidTestButtons[] = {"SevenSegmentTest", "Test1",  "Test2",  "Test3",  "Test4",
                                           "Flash1",           "Flash2", "Flash3", "Flash4", "TestReelLamp1",
                                           "TestReelLamp2"};

// An event without a sender leaves the first part of the text empty.
QString zidNotPorted(const dfm::Event& e)
{
    const QString who = e.sender ? e.sender->objectName() : QString();
    return QStringLiteral("%1 is not ported yet (TAMB handler %2)").arg(who, e.handler);
}

} // namespace

// The table is a function-local static, so the returned reference stays valid for callers that
// keep it.
const std::array<int, 11>& sevenSegmentTestPatterns()
{
    static const std::array<int, 11> p{63, 6, 91, 79, 102, 109, 125, 7, 127, 111, 128};
    return p;
}

const std::array<int, 10>& sixteenSegmentTestPatterns()
{
    static const std::array<int, 10> p{255, 12, 887, 831, 908, 955, 1019, 15, 1023, 959};
    return p;
}

// The callback runs before the window handles the close event. The base filter returns false, so
// the close goes on whatever the callback did; it cannot be refused from here.
bool ZidProperties::CloseHook::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && callback)
        callback();
    return QObject::eventFilter(watched, event);
}

// The base class is built before the cabinet member is set, so it takes the machine and lock from
// the parameter. A null cabinet gives it null for both.
ZidProperties::ZidProperties(Cabinet* cabinetIn, QWidget* parent)
    : MachineCalls(cabinetIn ? cabinetIn->boundMachine() : nullptr,
                   cabinetIn ? cabinetIn->boundLock() : nullptr),
      cabinet(cabinetIn)
{
    buildWindow(parent);
}

ZidProperties::~ZidProperties()
{
    // The wheel filter goes before the form: the application must not call into a window that
    // is being torn down.
    wheelFilter.reset();
    // The cabinet's pointer is cleared only while it still names this window's preview, so a
    // preview set by someone else stays.
    if (cabinet && previewCabinet && cabinet->previewCabinet == previewCabinet)
        cabinet->previewCabinet = nullptr;
    if (form && form->window)
        delete form->window.data();
    form.reset();
}

// If the form cannot be built this returns early, and formBuilt() is what the other methods test
// before they touch a control.
void ZidProperties::buildWindow(QWidget* parent)
{
    // 1. The form; without it the window stays unusable.
    form = designer::buildPropertiesForm(parent);
    if (!form || !form->window)
        return;
    formTitle = form->window->windowTitle();
    // 2. Every page hidden; showPage makes one visible.
    if (auto* pages = qobject_cast<QTabWidget*>(form->find(QStringLiteral("Pages"))))
        for (int i = 0; i < pages->count(); ++i)
            pages->setTabVisible(i, false);
    // 3. Handlers nothing bound say so on the main window's status bar.
    form->fallback = [this](const dfm::Event& e) {
        if (statusHook)
            statusHook(zidNotPorted(e));
    };
    // 4. The general table: a record's change goes to its control event, a classic item's waits
    // for Apply.
    for (const char* name : designer::generalHandlerNames())
        form->bindEvent(QLatin1String(name), [this](const dfm::Event& e) {
            // Kind 9 is a record of the layout, the other kinds are classic items. setEdited tests
            // loading itself; the record path has to do it here, or filling the page would count
            // as the user's edits.
            if (shownKind != 9) {
                setEdited(true);
                return;
            }
            if (loading)
                return;
            if (recordControlChanged)
                recordControlChanged(*this, e);
            else if (statusHook)
                statusHook(zidNotPorted(e));
        });
    // The handlers read these hooks when an event arrives, not when they are bound, so replacing a
    // hook later takes effect at the next event.
    recordControlChanged = [](ZidProperties& self, const dfm::Event& e) { self.recordControlEvent(e); };
    boundsChanged = [](ZidProperties& self, const dfm::Event& e) { self.boundsEvent(e); };
    showClassic = [](ZidProperties& self) { self.showClassicItem(); };
    applyClassic = [](ZidProperties& self) { self.applyClassicItem(); };
    saveClassicUndo = [](ZidProperties& self) { self.saveClassicUndoCopy(); };
    restoreClassicUndo = [](ZidProperties& self) { self.restoreClassicUndoCopy(); };
    form->bindEvent(QStringLiteral("ColourMouseDown"), [this](const dfm::Event& e) {
        if (e.mouseButton() == Qt::LeftButton)
            pickColour(qobject_cast<QWidget*>(e.sender));
    });
    form->bind(QStringLiteral("FontClick"), [this] { pickFont(); });
    // 5. Bounds, then the tests, the coins and keys, the image tools.
    form->bindEvent(QStringLiteral("BoundsChange1"), [this](const dfm::Event& e) {
        if (loading)
            return;
        if (boundsChanged)
            boundsChanged(*this, e);
        else if (statusHook)
            statusHook(zidNotPorted(e));
    });
    bindTests();
    bindCoinsAndKeys();
    bindImageTools();
    // 6. Apply, Undo, Previous and Next.
    form->bind(QStringLiteral("ApplyClick"), [this] { applyProperties(); });
    form->bind(QStringLiteral("UndoClick"), [this] { undo(); });
    // The sender's Tag gives the direction: above 0 steps forward, 0 or less steps back. Without a
    // sender it is 0.
    form->bindEvent(QStringLiteral("PreviousNextClick"), [this](const dfm::Event& e) {
        stepComponent(e.sender ? e.sender->property("Tag").toInt() : 0);
    });
    // 7. The caption memo: text the program sets marks nothing edited.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(form->find(QStringLiteral("ComponentText"))))
        QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this, memo] {
            if (loading)
                return;
            if (shownKind == 9) {
                if (!recordDecoded)
                    return;
                storeCaptionText(memo->toPlainText());
                recordEdited();
            } else if (memo->hasFocus()) {
                // The focus test is what tells typing in a classic item's caption from text set by
                // code.
                setEdited(true);
            }
        });
    // 8. The preview.
    createPreview();
    // 9. Closing only hides the window.
    form->window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The rule runs while the close event is being delivered, so its question comes up before the
    // window hides.
    closeHook = new CloseHook([this] { closeRule(); }, form->window);
    form->window->installEventFilter(closeHook);
}

bool ZidProperties::formBuilt() const
{
    return form && form->window;
}

QWidget* ZidProperties::window() const
{
    return formBuilt() ? form->window.data() : nullptr;
}

bool ZidProperties::isShown() const
{
    return formBuilt() && form->window->isVisible();
}

void ZidProperties::hideWindow()
{
    if (isShown())
        form->window->hide();
}

// The enabled state of the Apply button is itself the edited flag; no member keeps it. Whatever
// disables the button also drops the question about unsaved changes.
bool ZidProperties::pendingApply() const
{
    auto* apply = formBuilt() ? qobject_cast<QAbstractButton*>(form->find(QStringLiteral("Apply"))) : nullptr;
    return apply && apply->isEnabled();
}

// Ignored while a component is being loaded. Turning the state off leaves Undo as it is, so a
// caller that wants both off must disable Undo too.
void ZidProperties::setEdited(bool on)
{
    if (loading || !formBuilt())
        return;
    setEnabled(QStringLiteral("Apply"), on);
    if (on)
        setEnabled(QStringLiteral("Undo"), true);
}

// The edit lives only in shownRecord, which the preview draws from; the layout's record stays
// unchanged until applyRecord stores it.
void ZidProperties::recordEdited()
{
    if (loading || !recordDecoded)
        return;
    renderPreview();
    setEnabled(QStringLiteral("Apply"), true);
    setEnabled(QStringLiteral("Undo"), true);
}

// The result says whether the caller may go on: false only for Cancel, and only when it was
// offered. Any answer other than Yes then counts as No and drops the edited state. Yes returns
// true whether or not applyProperties could store the edits.
bool ZidProperties::askApply(bool withCancel)
{
    const int buttons = QMessageBox::Yes | QMessageBox::No | (withCancel ? QMessageBox::Cancel : 0);
    const QString text = QStringLiteral("Component Edited, Apply Changes?");
    int answer = 0;
    // When set, the hook answers in place of the dialog and gets the same title, text, buttons and
    // default.
    if (messageBox) {
        answer = messageBox(QMessageBox::Warning, QStringLiteral("Warning"), text, buttons, QMessageBox::Yes);
    } else {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text,
                        static_cast<QMessageBox::StandardButtons>(buttons), window());
        box.setDefaultButton(QMessageBox::Yes);
        answer = box.exec();
    }
    if (withCancel && answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes)
        applyProperties();
    else
        setEnabled(QStringLiteral("Apply"), false);
    return true;
}

// Works out which item the window should show, asks about unsaved edits of the old one, and only
// then replaces the shown state. Cancel returns false before any of that state has changed, so
// stepComponent can put the old pick back.
bool ZidProperties::followSelection()
{
    if (!formBuilt() || !cabinet)
        return false;
    // applyRecord sets this flag while it refreshes the cabinet. Apply is still enabled then, so
    // going on could ask about the very edits being stored.
    if (applying)
        return true;
    cabinet->storePositionsInLayout();
    int kind = -1, index = -1;
    if (cabinet->picked && cabinet->pickKind != 7) {
        kind = cabinet->pickKind;
        // A classic pick names the cabinet's slot, which skips entries it cannot draw; the
        // window works on the list entry behind it.
        index = kind >= 0 && kind <= 6 ? cabinet->pickedListIndex() : cabinet->pickNumber;
    }
    // With nothing picked, or a pick of kind 7, a layout that has records shows its background.
    // Without records the kind stays -1, which stands for no item.
    if (!cabinet->layout.records.empty() && kind < 0) {
        kind = 9;
        index = backgroundComponentIndex(*cabinet);
    }
    // Equal numbers are not enough for records. If the one shown at index 3 has moved to 4, a pick
    // of index 3 is another record, and shownRecordIndex() returning 4 reveals it.
    const bool same = kind == shownKind && index == shownIndex &&
                      (kind != 9 || shownRecordId == 0 || shownRecordIndex() == index);
    // Picking the edited item again keeps its edits. Edits left in a hidden window are dropped
    // without a question.
    if (pendingApply() && isShown()) {
        if (same)
            return true;
        if (!askApply(true))
            return false;
    }
    // The lamp mask tool works on the shown item alone: it goes when another is taken.
    if (!same && imageTools.lampMaskVisible && imageTools.lampMaskVisible() && imageTools.lampMaskClose)
        imageTools.lampMaskClose();
    ++generation;
    shownKind = kind;
    shownIndex = index;
    shownRecordId = 0;
    // The id finds the record again after the order of the list changes. It stays 0 for classic
    // items and for an index outside the list.
    if (kind == 9 && index >= 0 && static_cast<std::size_t>(index) < cabinet->layout.records.size()) {
        Cabinet::assignComponentIds(cabinet->layout.records);
        shownRecordId = cabinet->layout.records[static_cast<std::size_t>(index)].id;
    }
    if (testTimer)
        testTimer->stop();
    for (const char* name : kZidTestButtons)
        if (auto* b = qobject_cast<QAbstractButton*>(form->find(QLatin1String(name)))) {
            // With signals blocked, unchecking does not set off the test handlers for an item that
            // was just taken.
            const bool blocked = b->blockSignals(true);
            b->setChecked(false);
            b->blockSignals(blocked);
        }
    saveUndoCopy();
    pendingImages.clear();
    showComponent();
    // Edits in a hidden window skip the question above, so Apply may still be enabled here from
    // the previous item.
    setEnabled(QStringLiteral("Apply"), false);
    setEnabled(QStringLiteral("Undo"), false);
    return true;
}

// Returns false only when the user cancels, with the old cabinet still bound. A null or unchanged
// cabinet counts as done and changes nothing. After a real switch no item is shown until
// followSelection runs.
bool ZidProperties::rebind(Cabinet* to)
{
    if (!to || to == cabinet)
        return true;
    // Edits of the old cabinet's item are asked about against that cabinet, before it goes.
    if (pendingApply() && !askApply(true))
        return false;
    hideWindow();
    if (cabinet && previewCabinet && cabinet->previewCabinet == previewCabinet)
        cabinet->previewCabinet = nullptr;
    cabinet = to;
    bindMachine(to->boundMachine(), to->boundLock());
    cabinet->previewCabinet = previewCabinet;
    shownKind = -1;
    shownIndex = -1;
    shownRecordId = 0;
    recordDecoded = false;
    return true;
}

// The question comes without Cancel because the close hook cannot keep the window open.
void ZidProperties::closeRule()
{
    if (pendingApply())
        askApply(false);
    if (imageTools.lampMaskHide)
        imageTools.lampMaskHide();
    ++generation;
}

// Looks the record up by id when there is one, so it follows a record that has moved. An id that
// is no longer in the list gives -1; falling back on the old index could hand the caller a
// different record.
int ZidProperties::shownRecordIndex() const
{
    if (!cabinet || shownKind != 9)
        return -1;
    const auto& records = cabinet->layout.records;
    if (shownRecordId != 0) {
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].id == shownRecordId)
                return static_cast<int>(i);
        return -1;
    }
    return shownIndex >= 0 && static_cast<std::size_t>(shownIndex) < records.size() ? shownIndex : -1;
}

bool ZidProperties::applyRecord()
{
    if (!recordDecoded || !cabinet)
        return false;
    const int at = shownRecordIndex();
    if (at < 0) {
        setStatusPanel(4, QStringLiteral("Z-Order "));
        if (statusHook)
            statusHook(QStringLiteral("The component shown is no longer in the layout: nothing was applied"));
        return false;
    }
    tamb::LayoutRecord& stored = cabinet->layout.records[static_cast<std::size_t>(at)];
    // The old size must be read before fromRecTags replaces the record. Tags 4 and 3 are width and
    // height; a stored record that does not decode counts as resized.
    tamb::RecTags before;
    const bool hadBefore = stored.decode(before);
    const bool resized = !hadBefore ||
                         tamb::tagInt(before.base, 4, 0) != tamb::tagInt(shownRecord.base, 4, 0) ||
                         tamb::tagInt(before.base, 3, 0) != tamb::tagInt(shownRecord.base, 3, 0);
    if (!stored.fromRecTags(shownRecord)) {
        if (statusHook)
            statusHook(
                QStringLiteral("record %1 was not applied: its fields do not make a valid record").arg(at));
        return false;
    }
    shownIndex = at;
    pendingImages.clear();
    const bool background = shownRecord.type == 1;
    applying = true;
    // The background is not put into the selection: it empties the selection before the refresh,
    // while any other record is selected after it.
    if (background)
        cabinet->setSelection({});
    cabinet->refreshAfterRecordEdit(true);
    if (!background)
        cabinet->setSelection({at});
    // If the cabinet cannot highlight the record, the pick is cleared so that an older one does
    // not stay in force.
    if (cabinet->highlightItem(9, at) == false && !background)
        cabinet->picked = false;
    applying = false;
    // Only a background whose size changed refits the window; moving it or editing other fields
    // leaves the window's size alone.
    if (background && resized)
        cabinet->fitWindowToLayout();
    cabinet->layoutModified = true;
    if (cabinet->layoutEditedHook)
        cabinet->layoutEditedHook();
    if (reelNotify)
        reelNotify(static_cast<unsigned>(shownRecord.type));
    return true;
}

void ZidProperties::applyProperties()
{
    if (!formBuilt())
        return;
    if (shownKind == 9) {
        // A failed apply returns with Apply still enabled, so the edits stay in the window and can
        // be corrected.
        if (!applyRecord())
            return;
        saveUndoCopy();
        setEnabled(QStringLiteral("Apply"), false);
        setEnabled(QStringLiteral("Undo"), false);
        refreshStatusBar();
        return;
    }
    // The classic hook does its own follow-up: nothing after it runs here, the disabling of Apply
    // and Undo included.
    if (applyClassic) {
        applyClassic(*this);
        return;
    }
    if (statusHook)
        statusHook(QStringLiteral("Properties is not ported yet (TAMB handler ApplyClick)"));
}

// A classic item is restored from its saved copy and the cabinet is rebuilt. A record needs no
// copy: its edits are only in shownRecord, and showComponent decodes the layout's record over
// them.
void ZidProperties::undo()
{
    if (!formBuilt())
        return;
    if (shownKind != 9 && restoreClassicUndo) {
        restoreClassicUndo(*this);
        refreshCabinet();
        if (shownKind == -1 && cabinet)
            cabinet->fitWindowToLayout();
    }
    pendingImages.clear();
    if (shownKind == 9) {
        // A record that moved is shown from where it is now.
        const int at = shownRecordIndex();
        if (at >= 0)
            shownIndex = at;
    }
    showComponent();
    setEnabled(QStringLiteral("Apply"), false);
    setEnabled(QStringLiteral("Undo"), false);
}

void ZidProperties::saveUndoCopy()
{
    if (shownKind != 9 && saveClassicUndo)
        saveClassicUndo(*this);
    setEnabled(QStringLiteral("Undo"), false);
}

void ZidProperties::showComponent()
{
    if (!formBuilt())
        return;
    // The change handlers return early while this is set, so filling the controls marks nothing as
    // edited. It must be cleared on both paths, or the window would ignore the user's changes.
    loading = true;
    if (shownKind == 9) {
        form->window->setWindowTitle(formTitle);
        // Both are reset first, so a bad index or a failed decode leaves an empty record with
        // recordDecoded false, which makes recordEdited and applyRecord refuse to act.
        recordDecoded = false;
        shownRecord = tamb::RecTags{};
        if (cabinet && shownIndex >= 0 &&
            static_cast<std::size_t>(shownIndex) < cabinet->layout.records.size())
            recordDecoded = cabinet->layout.records[static_cast<std::size_t>(shownIndex)].decode(shownRecord);
        showRecord();
        loading = false;
        renderPreview();
        return;
    }
    // This page comes first, so an item for which the hook picks no page does not keep the
    // previous item's page.
    showPage(QStringLiteral("None"));
    if (showClassic)
        showClassic(*this);
    loading = false;
    clearPreview();
}

// Records are stepped by index and stop at both ends of the list; classic items wrap around.
// Either way the cabinet's pick is moved first and followSelection then loads from it.
void ZidProperties::stepComponent(int direction)
{
    if (!formBuilt() || !cabinet)
        return;
    Cabinet& c = *cabinet;
    if (shownKind == 9) {
        if (shownIndex < 0)
            return;
        const int next = direction <= 0 ? shownIndex - 1 : shownIndex + 1;
        if (next < 0 || static_cast<std::size_t>(next) >= c.layout.records.size())
            return;
        // The pick is saved because the user may cancel: followSelection then returns false and
        // the cabinet must point at the old item again.
        const bool picked = c.picked;
        const int pickKind = c.pickKind, pickNumber = c.pickNumber, pickWidth = c.pickWidth,
                  pickHeight = c.pickHeight;
        // The background is reached by clearing the pick, since followSelection shows it when
        // nothing is picked.
        if (c.layout.records[static_cast<std::size_t>(next)].type == 1) {
            c.picked = false;
            c.update();
        } else {
            c.highlightItem(9, next);
        }
        if (!followSelection()) {
            c.picked = picked;
            c.pickKind = pickKind, c.pickNumber = pickNumber, c.pickWidth = pickWidth,
            c.pickHeight = pickHeight;
            c.update();
        }
        return;
    }
    c.storePositionsInLayout();
    std::vector<ItemRect> items = c.itemList();
    // followSelection treats a pick of kind 7 as no pick, so stepping must not land on one.
    std::erase_if(items, [](const ItemRect& it) { return it.kind == 7; });
    if (items.empty())
        return;
    const int n = static_cast<int>(items.size());
    // This target holds when the shown item is not in the list: forward starts at the first item,
    // back at the last.
    int target = direction > 0 ? 0 : n - 1;
    // The list holds the cabinet's slots while shownIndex is a list index, so it is converted
    // before comparing.
    const int shownSlot = classicSlotOf(shownKind, shownIndex);
    for (int p = 0; p < n; ++p)
        if (items[static_cast<std::size_t>(p)].kind == shownKind &&
            items[static_cast<std::size_t>(p)].id == shownSlot) {
            // Adding n keeps the remainder from being negative. With 5 items, back from 0 gives
            // (-1 % 5 + 5) % 5 = 4, and forward from 4 gives 0.
            target = ((p + (direction > 0 ? 1 : -1)) % n + n) % n;
            break;
        }
    const ItemRect& it = items[static_cast<std::size_t>(target)];
    c.highlightItem(it.kind, it.id);
    followSelection();
}

// Rebuilds the renderers from the layout before the index, and highlights last so that the
// highlight refers to the new state.
void ZidProperties::refreshCabinet()
{
    if (!cabinet)
        return;
    cabinet->clearComponentRenderers();
    cabinet->buildComponentRenderers(cabinet->layout);
    cabinet->rebuildComponentIndex();
    cabinet->update();
    if (shownKind >= 0)
        cabinet->highlightItem(shownKind, classicSlotOf(shownKind, shownIndex));
}

void ZidProperties::setStatusPanel(int panel, const QString& text)
{
    if (formBuilt())
        dfm::setStatusPanelText(form->find(QStringLiteral("StatusBar1")), panel, text);
}

void ZidProperties::refreshStatusBar()
{
    if (!cabinet)
        return;
    // Only the first record of type 1 counts. If it does not decode, the panel keeps its old text.
    for (const tamb::LayoutRecord& r : cabinet->layout.records)
        if (r.type == 1) {
            tamb::RecTags t;
            if (r.decode(t))
                setStatusPanel(1, QStringLiteral("Background Size %1, %2")
                                      .arg(tamb::tagInt(t.base, 4, 0))
                                      .arg(tamb::tagInt(t.base, 3, 0)));
            break;
        }
    int left = 0, top = 0, width = 0, height = 0;
    QWidget* top_ = cabinet->window();
    // The window system's rectangle is preferred; Qt's frame geometry stands in when there is no
    // native handle yet or the query fails.
    if (top_ && top_->windowHandle() && vorn::windowRect(top_->windowHandle(), left, top, width, height)) {
        setStatusPanel(2, QStringLiteral("Window Size %1, %2").arg(width).arg(height));
    } else if (top_) {
        const QRect frame = top_->frameGeometry();
        setStatusPanel(2, QStringLiteral("Window Size %1, %2").arg(frame.width()).arg(frame.height()));
    }
    setStatusPanel(3, QStringLiteral("Components %1").arg(cabinet->layout.records.size()));
    setStatusPanel(4, shownIndex >= 0 ? QStringLiteral("Z-Order %1").arg(shownIndex)
                                      : QStringLiteral("Z-Order "));
}

void ZidProperties::pointerMoved(int x, int y)
{
    if (!isShown() || shownKind != 9 || shownIndex < 0)
        return;
    // A -1 in either coordinate means there is no position, and blanks are shown.
    setStatusPanel(0, x == -1 || y == -1 ? QStringLiteral("X =  , Y =   ")
                                         : QStringLiteral("X = %1, Y= %2").arg(x).arg(y));
    refreshStatusBar();
}

// ---- accessors

void ZidProperties::setCheckBox(const QString& name, bool on)
{
    if (auto* b = formBuilt() ? qobject_cast<QCheckBox*>(form->find(name)) : nullptr)
        b->setChecked(on);
}

bool ZidProperties::checkBoxValue(const QString& name, bool fallback) const
{
    auto* b = formBuilt() ? qobject_cast<QCheckBox*>(form->find(name)) : nullptr;
    return b ? b->isChecked() : fallback;
}

void ZidProperties::setEditText(const QString& name, const QString& text)
{
    if (QLineEdit* e = findLineEdit(name))
        e->setText(text);
}

QString ZidProperties::editText(const QString& name) const
{
    // Numbers may be typed with thousands separators.
    QLineEdit* e = findLineEdit(name);
    return e ? e->text().remove(QLatin1Char(',')) : QString();
}

// "1,250" gives 1250. Empty text, "12x" and a number too large for int give the fallback, as does
// a missing field.
int ZidProperties::editInt(const QString& name, int fallback) const
{
    QLineEdit* e = findLineEdit(name);
    if (!e)
        return fallback;
    bool ok = false;
    const int v = QString(e->text()).remove(QLatin1Char(',')).toInt(&ok, 10);
    return ok ? v : fallback;
}

void ZidProperties::setColourPanel(const QString& name, std::uint32_t rgb)
{
    if (QObject* o = formBuilt() ? form->find(name) : nullptr)
        if (auto* w = qobject_cast<QWidget*>(o)) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, QColor::fromRgb(rgb & 0xFFFFFFu));
            w->setPalette(pal);
            w->setAutoFillBackground(true);
            // The property is where panelColour reads the colour back. Only the low 24 bits are
            // kept, so 0xFF102030 is stored as 0x102030.
            w->setProperty("rgb", static_cast<int>(rgb & 0xFFFFFFu));
            w->update();
        }
}

// A panel whose colour was never set has no such property and gives the fallback.
std::uint32_t ZidProperties::panelColour(const QString& name, std::uint32_t fallback) const
{
    QObject* o = formBuilt() ? form->find(name) : nullptr;
    const QVariant v = o ? o->property("rgb") : QVariant();
    return v.isValid() ? static_cast<std::uint32_t>(v.toInt()) : fallback;
}

QComboBox* ZidProperties::findComboBox(const QString& name) const
{
    return formBuilt() ? qobject_cast<QComboBox*>(form->find(name)) : nullptr;
}

QLineEdit* ZidProperties::findLineEdit(const QString& name) const
{
    return formBuilt() ? qobject_cast<QLineEdit*>(form->find(name)) : nullptr;
}

void ZidProperties::setEnabled(const QString& name, bool on)
{
    if (auto* w = formBuilt() ? qobject_cast<QWidget*>(form->find(name)) : nullptr)
        w->setEnabled(on);
}

void ZidProperties::setVisible(const QString& name, bool on)
{
    if (auto* w = formBuilt() ? qobject_cast<QWidget*>(form->find(name)) : nullptr)
        w->setVisible(on);
}

// An unknown page name leaves the current page as it is.
void ZidProperties::showPage(const QString& name)
{
    auto* pages = formBuilt() ? qobject_cast<QTabWidget*>(form->find(QStringLiteral("Pages"))) : nullptr;
    auto* page = pages ? qobject_cast<QWidget*>(form->find(name)) : nullptr;
    if (!page)
        return;
    const int index = pages->indexOf(page);
    if (index < 0)
        return;
    const int previous = pages->currentIndex();
    // The new tab is shown and made current before the old one is hidden; hiding the current tab
    // first would make Qt choose another itself. When both are the same page, nothing is hidden.
    pages->setTabVisible(index, true);
    pages->setCurrentIndex(index);
    if (previous >= 0 && previous != index)
        pages->setTabVisible(previous, false);
}
