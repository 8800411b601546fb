// The forms self-test's phases. Each acts on the window as a user would and reports what it finds.
// A missing action gives its own line; a missing window quietly skips the pictures and lines of its
// phase; either way the test goes on.
#include "ui/formstest.h"

#include "base/diagswitch.h"
#include "editors/colourmodifier.h"
#include "editors/led/discoform.h"
#include "forms/form.h"
#include "layout/layout.h"
#include "layout/readlayout.h"
#include "layout/rectags.h"
#include "ui/cabinet/cabinet.h"
#include "ui/designer/zidproperties.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"
#include "ui/screenwindow.h"
#include "ui/selftestoutput.h"
#include "ui/uitestscript.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

namespace {

// The state shared by the phases: the window under test and the folder for pictures and files. The
// helpers are const because they change the window, not the run, and they go through view() on
// each call, so they see records added or removed since the last one. A record index taken from
// one helper is only a position, and goes stale once records are deleted or reordered.
struct FormsTestRun {
    MainWindow& w;
    QString folder;

    // The main cabinet is dereferenced unchecked, so a run needs a window whose main cabinet
    // already exists.
    Cabinet& view() const { return *w.mainCabinet; }
    std::size_t count() const { return view().layout.records.size(); }

    void shot(QWidget* widget, const QString& name) const
    {
        if (!widget)
            return;
        // Work queued by the preceding action, such as layout and repaint events, is done first so
        // that the picture shows its outcome.
        QApplication::processEvents();
        widget->grab(widget->rect()).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        selfTestLine("[FORMSTEST] %s %dx%d\n", name.toLocal8Bit().constData(), widget->width(),
                     widget->height());
    }
    // True means that the action was found and triggered, not that it had an effect; the phases
    // judge the effect from the records afterwards.
    bool action(const char* name) const
    {
        if (QAction* a = w.mainForm ? formItemAction(*w.mainForm, QLatin1String(name)) : nullptr) {
            a->trigger();
            return true;
        }
        selfTestLine("[FORMSTEST] no action %s\n", name);
        return false;
    }
    // Stands in for the point at which a user would open the popup. The value stays until it is
    // set again, so a phase sets it before the action that should insert there.
    void insertAt(int x, int y) const { view().menuPoint = QPoint(x, y); }
    // Null while the window is hidden or not yet created, which is how the setters and clickers
    // below turn into no-ops and how a phase skips its properties steps. Ask again after
    // Properties1 has been triggered rather than keeping an earlier null.
    ZidProperties* props() const
    {
        return w.propertiesHost && w.propertiesHost->isShown() ? w.propertiesHost.get() : nullptr;
    }
    // Called after select() or clearHighlight() where a phase wants listeners, such as the
    // properties pages, to catch up with the change. The hook may be unset and is tested first.
    void fireSelectionChanged() const
    {
        if (view().componentsChangedHook)
            view().componentsChangedHook();
    }
    void setEdit(const char* name, const QString& text) const
    {
        ZidProperties* p = props();
        if (auto* e = p ? p->findLineEdit(QLatin1String(name)) : nullptr) {
            e->setText(text);
            // QLineEdit::setText emits textChanged but not textEdited, which Qt keeps for typing.
            // The signal is sent by hand so that handlers waiting for a user's edit run too.
            Q_EMIT e->textEdited(text);
        }
    }
    void clickButton(const char* name) const
    {
        // An absent window, an unbuilt form, an unknown name and an item that is not a button all
        // end in a null pointer and no click. The caller learns of it only through the values it
        // prints later.
        ZidProperties* p = props();
        if (auto* b =
                p && p->form ? qobject_cast<QAbstractButton*>(p->form->find(QLatin1String(name))) : nullptr)
            b->click();
    }
    // A left press and release at the centre of a named widget of the properties window.
    void clickWidget(const char* name) const
    {
        ZidProperties* p = props();
        auto* target = p && p->form ? qobject_cast<QWidget*>(p->form->find(QLatin1String(name))) : nullptr;
        if (!target)
            return;
        const QPointF c = QRectF(target->rect()).center();
        // Qt's buttons argument describes the state after the event: the left button is held after
        // the press and no button after the release. Handlers that test the held buttons depend on
        // this difference.
        QMouseEvent press(QEvent::MouseButtonPress, c, target->mapToGlobal(c), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, c, target->mapToGlobal(c), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers at once, so both handlers have finished when this method returns and
        // the events can live on the stack.
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
    // Kind 9 is the kind that phase 21 expects in shownKind when the properties window shows a
    // record. The number is an index into layout.records.
    void select(int record) const { view().highlightItem(9, record); }
    // Drops the highlighted component and leaves the group selection alone; clearSelection() does
    // the reverse job. The phases also use it to reach the background, type 1, which they show by
    // having nothing highlighted instead of selecting its record.
    void clearHighlight() const
    {
        view().picked = false;
        view().update();
    }
    void clearSelection() const { view().setSelection({}); }
    // The phases call this before and after an action and print the difference, so records of the
    // type that were there already do not count.
    int countType(std::uint32_t type) const
    {
        return static_cast<int>(
            std::count_if(view().layout.records.begin(), view().layout.records.end(),
                          [type](const tamb::LayoutRecord& r) { return r.type == type; }));
    }
    // Searches in stored order and gives -1 when the type is absent; callers test for that before
    // they use the number as an index.
    int firstOfType(std::uint32_t type) const
    {
        const auto& recs = view().layout.records;
        for (std::size_t i = 0; i < recs.size(); ++i)
            if (recs[i].type == type)
                return static_cast<int>(i);
        return -1;
    }
    // The indices come back in ascending order, at most `most` of them. The list can be shorter,
    // so callers that need three lamps check its size; passing count() as the limit asks for all
    // of them.
    std::vector<int> ofType(std::uint32_t type, std::size_t most) const
    {
        std::vector<int> out;
        const auto& recs = view().layout.records;
        for (std::size_t i = 0; i < recs.size() && out.size() < most; ++i)
            if (recs[i].type == type)
                out.push_back(static_cast<int>(i));
        return out;
    }
    // Lets a phase recognise a component that an action has put at the end of the records. An
    // empty layout gives 0.
    std::uint32_t lastType() const { return count() ? view().layout.records.back().type : 0; }
    void viewMouse(QEvent::Type type, double x, double y, Qt::MouseButton button,
                   Qt::MouseButtons buttons) const
    {
        const ViewMapping m = view().viewMapping();
        // Takes layout coordinates and turns them into view coordinates with the current scale and
        // offset, so the phases can use record positions at any zoom. The added 0.5 aims inside a
        // pixel rather than at its edge: with scale 2 and offset 10, x = 12 becomes 34.5.
        sendViewMouseEvent(w, type, QPointF(x * m.scaleX + m.offsetX + 0.5, y * m.scaleY + m.offsetY + 0.5),
                           button, buttons);
    }
    // A band drawn in the view over a layout rectangle; the count of the new selection among `among`.
    int bandPicks(const QRect& r, const std::vector<int>& among) const
    {
        // The old selection goes first, so that members left from an earlier step cannot be
        // counted as picked by this band.
        clearSelection();
        viewMouse(QEvent::MouseButtonPress, r.left(), r.top(), Qt::LeftButton, Qt::LeftButton);
        // A move has no button of its own, hence NoButton, but the left button is reported as
        // held; that is what makes it a drag rather than a hover.
        viewMouse(QEvent::MouseMove, r.right(), r.bottom(), Qt::NoButton, Qt::LeftButton);
        viewMouse(QEvent::MouseButtonRelease, r.right(), r.bottom(), Qt::LeftButton, Qt::NoButton);
        const std::vector<int>& sel = view().selection;
        // Only members listed in `among` are counted. Other components that the band catches, such
        // as a border around the lamps, do not raise the number.
        return static_cast<int>(std::count_if(sel.begin(), sel.end(), [&among](int i) {
            return std::find(among.begin(), among.end(), i) != among.end();
        }));
    }
    QRect bandOver(const std::vector<int>& records) const
    {
        QRect u;
        for (int i : records)
            u = u.isNull() ? view().componentRect(i) : u.united(view().componentRect(i));
        // The margin puts the corners of the band outside the components, so the press starts
        // beside them and not on one. A union from column 10 to column 29 becomes 8 to 32. An
        // empty list gives a small rectangle near the origin, and bandPicks() then returns 0
        // because `among` is empty as well.
        return u.adjusted(-2, -2, 3, 3);
    }
    // False covers an index out of range, a record that does not decode and an absent tag alike.
    // The record is decoded anew on each call, so the answer follows the latest Apply or Undo.
    bool hasBaseTag(int record, int tag) const
    {
        if (record < 0 || static_cast<std::size_t>(record) >= count())
            return false;
        tamb::RecTags t;
        return view().layout.records[static_cast<std::size_t>(record)].decode(t) &&
               tamb::findTag(t.base, tag);
    }
    // Reads from the tags particular to the record's type, while baseTag() reads from the base
    // tags; the same number in the two lists is a different entry. The fallback is returned for a
    // bad index, a failed decode or an absent tag, and the phases pass -1 to make that visible in
    // the line.
    int typeTag(int record, int tag, int fallback) const
    {
        if (record < 0 || static_cast<std::size_t>(record) >= count())
            return fallback;
        tamb::RecTags t;
        if (!view().layout.records[static_cast<std::size_t>(record)].decode(t) ||
            !tamb::findTag(t.typeTags, tag))
            return fallback;
        return tamb::tagInt(t.typeTags, tag, fallback);
    }
    // Accepts an index of -1, as when a phase found no component to look at, and answers it with
    // the fallback.
    int baseTag(int record, int tag, int fallback) const
    {
        if (record < 0 || static_cast<std::size_t>(record) >= count())
            return fallback;
        tamb::RecTags t;
        if (!view().layout.records[static_cast<std::size_t>(record)].decode(t) || !tamb::findTag(t.base, tag))
            return fallback;
        return tamb::tagInt(t.base, tag, fallback);
    }
};

// Runs phases 1 to 18, which build on each other: phase 5 makes the layout that phases 6 to 15
// work on, and phase 16 starts another for phases 17 and 18. What is left at the end is the layout
// that phase 19 saves, so moving a phase changes the input of those after it.
void phasesMain(FormsTestRun& t)
{
    MainWindow& w = t.w;
    // 1. The main window, then in edit mode.
    t.shot(&w, QStringLiteral("main"));
    t.action("EditMenu");
    t.shot(&w, QStringLiteral("main_edit"));

    // 2. NewMenu adds.
    t.insertAt(40, 60);
    t.action("NewLamp1");
    t.insertAt(120, 60);
    t.action("BitmapButton1");
    t.insertAt(220, 60);
    t.action("FancyReel1");
    // The printed record mode is 1 as soon as the layout holds at least one record.
    selfTestLine("[FORMSTEST] NewMenu adds: record mode %d, %zu records\n", t.count() ? 1 : 0, t.count());
    t.shot(&w, QStringLiteral("main_added"));

    // 3. Properties pages.
    t.action("Properties1");
    if (ZidProperties* p = t.props()) {
        for (std::size_t i = 0; i < t.count(); ++i) {
            const std::uint32_t type = t.view().layout.records[i].type;
            // Types outside these four have no picture here. The file name comes from the type
            // alone, so of several records of one type the last one's picture stays in the folder.
            const char* name = type == 1   ? "background"
                               : type == 3 ? "reel"
                               : type == 4 ? "lamp"
                               : type == 5 ? "button"
                                           : nullptr;
            if (!name)
                continue;
            // The background page is reached with nothing highlighted; the other types are
            // highlighted by their index.
            if (type == 1)
                t.clearHighlight();
            else
                t.select(static_cast<int>(i));
            t.fireSelectionChanged();
            t.shot(p->window(), QStringLiteral("props_") + QLatin1String(name));
        }
        // Next is clicked while the window still shows the last record visited by the loop, so the
        // picture depends on the order of the records.
        t.clickButton("Next");
        t.shot(p->window(), QStringLiteral("props_next"));
    }

    // 4. Popup menus.
    for (const char* name : {"NewMenu", "PropertiesMenu"}) {
        QMenu* menu = w.mainForm ? w.mainForm->findMenu(QLatin1String(name)) : nullptr;
        if (!menu)
            continue;
        // The menu has not been popped up and so has not been sized for its items; without this
        // the grabbed picture could have the wrong size. Grabbing does not need the menu to be on
        // screen.
        menu->adjustSize();
        t.shot(menu, QLatin1String(name));
    }

    // 5. Every NewMenu item on a fresh layout.
    if (w.propertiesHost)
        w.propertiesHost->hideWindow();
    // The properties window is hidden before its records are replaced, and phase 6 opens it again
    // on the new layout.
    t.view().newLayout(900, 700);
    selfTestLine("[FORMSTEST] new layout: record mode %d, %zu records\n", t.count() ? 1 : 0, t.count());
    const std::vector<const char*>& items = formsTestNewMenuItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        int x = 0, y = 0;
        // The point depends on the item's place in the list and not on the number of records, so
        // an action that is missing does not shift the components that follow.
        formsTestGridPoint(static_cast<int>(i), x, y);
        t.insertAt(x, y);
        t.action(items[i]);
    }
    // The first number is how many actions were tried, the second what the layout now holds. With
    // the list's 35 items, one record from each and one background record, the line would read 35
    // and 36.
    selfTestLine("[FORMSTEST] NewMenu devices: %d asked, %zu records (with the background)\n",
                 static_cast<int>(items.size()), t.count());
    w.setEditMode(true);
    t.clearHighlight();
    t.shot(&w, QStringLiteral("rec_layout"));

    // 6. The record lamp in the properties window.
    const int a = t.firstOfType(4);
    // The lamp is highlighted before the properties window opens, so that the window has it to
    // show. Without a lamp the window is still opened but the edits below are skipped.
    if (a >= 0) {
        t.select(a);
        t.fireSelectionChanged();
    }
    t.action("Properties1");
    if (ZidProperties* p = t.props(); p && a >= 0) {
        t.setEdit("Number1", QStringLiteral("57"));
        t.clickButton("Apply");
        tamb::RecTags lamp;
        int first = -9;
        // Reads lamp 1 straight from the record's bytes, low byte first: 0x39 0x00 gives 57. This
        // 57 is a tag number and has nothing to do with the 57 typed into Number1, so changing one
        // must not change the other. The -9 remains when the record does not decode, the tag is
        // missing or its value is shorter than four bytes.
        if (t.view().layout.records[static_cast<std::size_t>(a)].decode(lamp))
            if (const tamb::RecTagEntry* e = tamb::findTag(lamp.base, 57); e && e->value.size() >= 4)
                first = e->value[0] | (e->value[1] << 8);
        selfTestLine("[FORMSTEST] record lamp Apply: lamp 1 = %d\n", first);
        // The position is read back from the view after each step, so the line shows at which step
        // the record itself changes. From x = 100 the text typed is 133, and a completed Apply
        // prints 133 as the last number.
        const int x = t.view().componentRect(a).x();
        t.setEdit("PosX", QString::number(x + 33));
        const int typed = t.view().componentRect(a).x();
        t.clickButton("Undo");
        const int undone = t.view().componentRect(a).x();
        // The position is typed again because Undo has been clicked since the first entry, and
        // Apply needs a pending edit to act on.
        t.setEdit("PosX", QString::number(x + 33));
        t.clickButton("Apply");
        const int applied = t.view().componentRect(a).x();
        selfTestLine("[FORMSTEST] working copy: x %d, after typing %d, after Undo %d, after Apply %d\n", x,
                     typed, undone, applied);
        t.clickButton("Undo");
        // Checks whether the lamp array, base tag 57, is still in the record after an Undo that
        // follows an Apply.
        selfTestLine("[FORMSTEST] record lamp Undo: has lamp array %d\n", t.hasBaseTag(a, 57) ? 1 : 0);
        t.shot(p->window(), QStringLiteral("rec_props_lamp"));
    }

    // 7. Copy and paste.
    if (a >= 0) {
        t.select(a);
        // The source rectangle and the count are copied before the paste, since both are needed
        // for comparison once the records have changed.
        const QRect src = t.view().componentRect(a);
        const std::size_t before = t.count();
        t.action("CopyComponent");
        // A point well away from the source, so that a paste at the insertion point can be told
        // from one on top of the original.
        t.insertAt(700, 600);
        t.action("Paste1");
        // The pasted component is taken to be the last record. When the two counts in the line are
        // equal nothing was added, and the position and class belong to an older record.
        const QRect last = t.count() ? t.view().componentRect(static_cast<int>(t.count()) - 1) : QRect();
        selfTestLine(
            "[FORMSTEST] copy+paste: %zu -> %zu records, pasted at %d,%d (copied from %d,%d) class %u\n",
            before, t.count(), last.x(), last.y(), src.x(), src.y(), t.lastType());
    }

    // 8. Bring to front.
    if (t.count() > 1) {
        // Index 1 is the first record after the one at index 0, hence the test for more than one
        // record. The type is remembered beforehand because index 1 may name another record after
        // the move.
        const std::uint32_t type = t.view().layout.records[1].type;
        t.select(1);
        t.action("BringToFront1");
        selfTestLine("[FORMSTEST] bring to front: class %u now last %d\n", type,
                     t.lastType() == type ? 1 : 0);
    }

    // 9. Visibility of the last record.
    if (t.count()) {
        t.select(static_cast<int>(t.count()) - 1);
        t.action("Visible2");
        selfTestLine("[FORMSTEST] visible toggled: base 0x07 = %d\n",
                     t.baseTag(static_cast<int>(t.count()) - 1, 7, -1));
    }

    // 10. Delete and undo.
    if (t.count() > 1) {
        // The type is noted before the delete, since the record cannot be asked afterwards; the
        // last record's type is compared with it after the undo.
        const std::uint32_t k = t.view().layout.records[1].type;
        const std::size_t before = t.count();
        t.select(1);
        t.action("Delete1");
        const std::size_t afterDelete = t.count();
        // The popup is not opened here, so its aboutToShow is emitted by hand. Handlers that bring
        // the items up to date as the menu opens thus run before Undo2 is triggered.
        if (QMenu* menu = w.mainForm ? w.mainForm->findMenu(QStringLiteral("NewMenu")) : nullptr)
            Q_EMIT menu->aboutToShow();
        t.action("Undo2");
        selfTestLine(
            "[FORMSTEST] delete: %zu -> %zu, undo -> %zu, class %u back at the end %d, undo slots now %zu\n",
            before, afterDelete, t.count(), k, t.lastType() == k ? 1 : 0, t.view().deleteUndo.size());
    }

    // 11. Lamp matrices.
    t.clearHighlight();
    t.insertAt(20, 300);
    int lamps = t.countType(4);
    t.action("NewLampMatrixStd1");
    const int mpu4 = t.countType(4) - lamps;
    // The count is taken again so that the second number covers the second matrix alone. If the
    // counts were 3, 67 and 131, the line would print +64 and +64.
    lamps = t.countType(4);
    t.action("LampMatrixMPU1");
    selfTestLine("[FORMSTEST] lamp matrix MPU4: +%d lamps; MPU5 after it: +%d\n", mpu4,
                 t.countType(4) - lamps);

    // 12. Button matrix, twice.
    t.insertAt(200, 300);
    int buttons = t.countType(5);
    t.action("NewButtonMatrix1");
    const int first = t.countType(5) - buttons;
    buttons = t.countType(5);
    // The insertion point is not set again, so the second matrix is asked for with the same point
    // as the first, and the line shows whether a repeat adds as many buttons.
    t.action("NewButtonMatrix1");
    selfTestLine("[FORMSTEST] button matrix MPU4: +%d buttons; again: +%d\n", first,
                 t.countType(5) - buttons);

    // 13-15. Align, swap and nudge three lamps.
    const std::vector<int> l = t.ofType(4, 3);
    // The indices in l are used throughout this block, so steps added here must not insert, delete
    // or reorder records before the last use.
    if (l.size() == 3) {
        const QRect r1 = t.view().componentRect(l[1]);
        // Gives the middle lamp a top of 37, to be told apart from its neighbours. Without a known
        // odd position, an align could not be distinguished from lamps that were level already.
        t.view().setComponentRect(l[1], 400, 37, 17, 17);
        // A rectangle set directly on a record is followed by this refresh here and in the border
        // and block phases, before anything reads or uses the new position.
        t.view().refreshAfterRecordEdit(true);
        t.view().setSelection(l);
        t.action("AlignTops");
        selfTestLine("[FORMSTEST] align tops: %d %d %d (member 2 was %d)\n", t.view().componentRect(l[0]).y(),
                     t.view().componentRect(l[1]).y(), t.view().componentRect(l[2]).y(), 37);
        if (QMenu* menu = w.mainForm ? w.mainForm->findMenu(QStringLiteral("GroupMenu")) : nullptr)
            Q_EMIT menu->aboutToShow();
        // An undo that works brings the second lamp's top back to 37, the value set before the
        // align.
        t.action("UndoAlign");
        selfTestLine("[FORMSTEST] undo align: member 2 top %d\n", t.view().componentRect(l[1]).y());
        (void)r1;
        const QRect a1 = t.view().componentRect(l[0]), a3 = t.view().componentRect(l[2]);
        // Just two members are selected for the swap, the first and third lamps; the same pair is
        // still selected for the nudge that follows.
        t.view().setSelection({l[0], l[2]});
        if (QMenu* menu = w.mainForm ? w.mainForm->findMenu(QStringLiteral("GroupMenu")) : nullptr)
            Q_EMIT menu->aboutToShow();
        t.action("Swap1");
        const QRect b1 = t.view().componentRect(l[0]), b3 = t.view().componentRect(l[2]);
        selfTestLine("[FORMSTEST] swap: %d,%d <-> %d,%d now %d,%d / %d,%d\n", a1.x(), a1.y(), a3.x(), a3.y(),
                     b1.x(), b1.y(), b3.x(), b3.y());
        const int x0 = t.view().componentRect(l[0]).x();
        t.view().nudge(1, 0);
        selfTestLine("[FORMSTEST] nudge group right: %d -> %d\n", x0, t.view().componentRect(l[0]).x());
    }

    // 16. A rubber band over a fresh lamp matrix.
    t.view().newLayout(900, 700);
    w.setEditMode(true);
    // The layout is new and holds only what this phase inserts, so the band has no other devices
    // from earlier phases to catch.
    t.insertAt(20, 300);
    t.action("NewLampMatrixStd1");
    t.clearSelection();
    t.clearHighlight();
    // The press lies 8 up and 8 left of the insertion point 20,300, on free background. On a lamp
    // it would begin a drag of that lamp and no band would be drawn.
    t.viewMouse(QEvent::MouseButtonPress, 12, 292, Qt::LeftButton, Qt::LeftButton);
    t.viewMouse(QEvent::MouseMove, 100, 450, Qt::NoButton, Qt::LeftButton);
    t.viewMouse(QEvent::MouseMove, 185, 625, Qt::NoButton, Qt::LeftButton);
    t.viewMouse(QEvent::MouseButtonRelease, 185, 625, Qt::LeftButton, Qt::NoButton);
    // A copy, because phase 17 compares positions through these members while the view's own
    // selection may change under the mouse events.
    const std::vector<int> sel = t.view().selection;
    const int selLamps = static_cast<int>(std::count_if(sel.begin(), sel.end(), [&t](int i) {
        return i >= 0 && static_cast<std::size_t>(i) < t.count() &&
               t.view().layout.records[static_cast<std::size_t>(i)].type == 4;
    }));
    selfTestLine("[FORMSTEST] rubber band: %zu members, %d lamps\n", sel.size(), selLamps);

    // 17. Dragging the group 40 to the right.
    if (!sel.empty()) {
        // Both ends of the selection are remembered, so the line shows whether the whole group
        // moved and not just the lamp under the mouse.
        const QRect f0 = t.view().componentRect(sel.front()), l0 = t.view().componentRect(sel.back());
        const QPointF c = QRectF(f0).center();
        // Pressing inside a member that is already selected is what should drag the group. With
        // the first lamp at x = 20, a full drag prints 20 -> 60.
        t.viewMouse(QEvent::MouseButtonPress, c.x(), c.y(), Qt::LeftButton, Qt::LeftButton);
        t.viewMouse(QEvent::MouseMove, c.x() + 40, c.y(), Qt::NoButton, Qt::LeftButton);
        t.viewMouse(QEvent::MouseButtonRelease, c.x() + 40, c.y(), Qt::LeftButton, Qt::NoButton);
        selfTestLine("[FORMSTEST] group drag +40: first %d -> %d, last %d -> %d, still %zu members\n", f0.x(),
                     t.view().componentRect(sel.front()).x(), l0.x(), t.view().componentRect(sel.back()).x(),
                     t.view().selection.size());
        t.shot(&w, QStringLiteral("rec_group"));
    }

    // 18. The layout's window size.
    t.clearSelection();
    t.clearHighlight();
    t.action("N1280x800");
    selfTestLine("[FORMSTEST] window size 1280x800: layout %dx%d\n", t.view().layout.width,
                 t.view().layout.height);
    selfTestLine("[FORMSTEST] edited %d, title '%s'\n", w.layoutEdited ? 1 : 0,
                 w.windowTitle().toLocal8Bit().constData());
}

// Saves the layout left by phasesMain, then loads the template file into the view and works on
// that. A template that fails to load ends the function after phase 19, but the award ladder phase
// still follows. The edited flag is cleared after groups of phases, as their changes are the
// test's own and not a user's work.
void phasesWithLayout(FormsTestRun& t, const QString& templatePath)
{
    // 19. Save in the older format and read it back.
    const QString out = t.folder + QStringLiteral("/new_layout.kpw");
    const bool saved = t.view().layout.saveWithTemplate(templatePath.toLocal8Bit().toStdString(),
                                                        out.toLocal8Bit().toStdString());
    tamb::Layout back;
    const bool reloaded = saved && tamb::readLayout(out.toLocal8Bit().toStdString(), back);
    // The encoded layouts are compared, so a difference in any encoded field shows up. A failed
    // save or reload stops the chain early and prints 0 for the steps after it.
    const bool identical = reloaded && t.view().layout.encode() == back.encode();
    selfTestLine("[FORMSTEST] save %d reload %d: %zu records -> %zu, identical %d\n", saved ? 1 : 0,
                 reloaded ? 1 : 0, t.count(), back.records.size(), identical ? 1 : 0);
    // 20. The template in the view; when it does not load, the phases that need it are skipped.
    if (!t.view().loadLayoutFile(templatePath.toLocal8Bit().toStdString()))
        return;
    t.w.setEditMode(true);
    MainWindow& w = t.w;
    Cabinet& v = t.view();
    if (!w.propertiesHost || !w.propertiesHost->isShown())
        w.showProperties();
    if (ZidProperties* p = w.propertiesHost.get(); p && p->formBuilt()) {
        // 21. Apply with no edit.
        int unchanged = 0, changed = 0;
        std::map<std::uint32_t, int> changedTypes;
        for (std::size_t i = 0; i < t.count(); ++i) {
            if (v.layout.records[i].type == 1)
                t.clearHighlight();
            else
                t.select(static_cast<int>(i));
            // The window has to follow the new highlight before shownKind and shownIndex are read;
            // otherwise they would still describe the record of the previous turn.
            p->followSelection();
            if (p->shownKind != 9 || p->shownIndex < 0)
                continue;
            const std::size_t at = static_cast<std::size_t>(p->shownIndex);
            // The properties are copied, because applyRecord() may rewrite the record in place and
            // a reference would then compare the new bytes with themselves.
            const tamb::Bytes before(v.layout.records[at].props.begin(), v.layout.records[at].props.end());
            p->applyRecord();
            // The index is asked for again after Apply in case the record now sits elsewhere. A
            // negative answer is raised to 0 so that it can be converted to an unsigned index.
            const std::size_t now = static_cast<std::size_t>(std::max(p->shownRecordIndex(), 0));
            const tamb::Bytes after(v.layout.records[now].props.begin(), v.layout.records[now].props.end());
            if (before == after) {
                ++unchanged;
            } else {
                ++changed;
                ++changedTypes[v.layout.records[now].type];
            }
        }
        QString kinds;
        // The map is ordered by type, so the list is too: one changed reel and two changed lamps
        // give " class 3 x1 class 4 x2".
        for (const auto& [type, n] : changedTypes)
            kinds += QStringLiteral(" class %1 x%2").arg(type).arg(n);
        selfTestLine("[FORMSTEST] Apply with no edit: %d records unchanged, %d changed%s\n", unchanged,
                     changed, kinds.toLocal8Bit().constData());
        // 22. The edit probe on the first record of each type.
        std::set<std::uint32_t> probed;
        for (std::size_t i = 0; i < t.count(); ++i) {
            const std::uint32_t type = v.layout.records[i].type;
            // insert() reports false in second for a type seen before, so each type is probed
            // once, on its first record.
            if (!probed.insert(type).second)
                continue;
            if (type == 1)
                t.clearHighlight();
            else
                t.select(static_cast<int>(i));
            p->followSelection();
            selfTestLine("[FORMSTEST] edit class %u: %s\n", type, p->applyProbe().toLocal8Bit().constData());
        }
        w.layoutEdited = false;
        w.updateWindowTitle();
    }
    w.layoutEdited = false;

    // 23. A lamp to an LED and back.
    if (const int lamp = t.firstOfType(4); lamp >= 0) {
        const std::size_t before = t.count();
        t.clearSelection();
        t.select(lamp);
        t.action("LampLED1");
        // The converted component is looked for at the end of the records, so its class is read
        // there and not at the old index.
        const std::uint32_t once = t.lastType();
        // The new last record is highlighted so that the second LampLED1 acts on the result of the
        // first. A full round trip ends with class 4.
        t.select(static_cast<int>(t.count()) - 1);
        t.action("LampLED1");
        selfTestLine(
            "[FORMSTEST] lamp -> LED -> lamp: classes %u then %u, records %zu -> %zu, lamp slots %d\n", once,
            t.lastType(), before, t.count(), t.baseTag(static_cast<int>(t.count()) - 1, 56, -1));
    }
    // 24. A button to a lamp.
    if (const int button = t.firstOfType(5); button >= 0) {
        t.clearSelection();
        t.select(button);
        t.action("ButtonLamp1");
        selfTestLine("[FORMSTEST] button -> lamp: last class %u\n", t.lastType());
        w.layoutEdited = false;
    }
    // 25-30 need three lamps.
    const std::vector<int> l = t.ofType(4, 3);
    // The lamps are collected after phases 23 and 24, whose conversions can shift indices. The
    // list is still used in phase 30, so the phases in between may append records but must not
    // delete or reorder those before these lamps.
    if (l.size() == 3) {
        // 25. A border around them.
        v.setSelection(l);
        t.action("OuterBorder");
        selfTestLine("[FORMSTEST] create border: last class %u\n", t.lastType());
        int members = 0;
        for (int i : l)
            members += v.isBorderMember(i) ? 1 : 0;
        const int picks = t.bandPicks(t.bandOver(l), l);
        // Selection and highlight are dropped before the border is moved, so that a shift of the
        // lamp comes from the border and not from a selected group.
        t.clearSelection();
        t.clearHighlight();
        int moved = 0;
        // Type 27 as the last record shows that a border was made. Otherwise the record there is
        // some other component, which must not be moved, and the printed shift stays 0.
        if (t.lastType() == 27) {
            const int border = static_cast<int>(t.count()) - 1;
            const QRect b = v.componentRect(border);
            const int x0 = v.componentRect(l[0]).x();
            v.setComponentRect(border, b.x() + 7, b.y(), b.width(), b.height());
            v.refreshAfterRecordEdit(true);
            // The lamp was not touched itself: if it follows the border, its x differs by 7 here.
            moved = v.componentRect(l[0]).x() - x0;
            // The border goes back to its old place, taking its members along, so that the later
            // phases find the lamps where they were.
            v.setComponentRect(border, b.x(), b.y(), b.width(), b.height());
            v.refreshAfterRecordEdit(true);
        }
        selfTestLine(
            "[FORMSTEST] border members: %d of 3, band picks %d of them, border +7 moves lamp 1 by %d\n",
            members, picks, moved);

        // 26. A block of lamps that are not border members.
        std::vector<int> loose;
        // Walks all the lamps but keeps at most the first three outside a border. There may be
        // fewer, or none, which is why loose[0] is guarded below.
        for (int i : t.ofType(4, t.count()))
            if (loose.size() < 3 && !v.isBorderMember(i))
                loose.push_back(i);
        v.setSelection(loose);
        const std::size_t before = t.count();
        t.action("CreateBlock");
        // Both tests are needed: the last record might already be a Block when the action added
        // nothing.
        const bool made = t.count() == before + 1 && t.lastType() == 29;
        int blockMembers = 0;
        for (int i : loose)
            blockMembers += v.isBlockMember(i) ? 1 : 0;
        const int blockPicks = t.bandPicks(t.bandOver(loose), loose);
        t.clearSelection();
        int blockMoved = 0;
        if (made && !loose.empty()) {
            const int block = static_cast<int>(t.count()) - 1;
            const QRect b = v.componentRect(block);
            const int x0 = v.componentRect(loose[0]).x();
            v.setComponentRect(block, b.x() + 5, b.y(), b.width(), b.height());
            v.refreshAfterRecordEdit(true);
            blockMoved = v.componentRect(loose[0]).x() - x0;
        }
        // The layout for saving is built while the view is still in edit mode and the Block
        // exists, so the count tells whether Blocks are carried into a saved file.
        const tamb::Layout toSave = w.layoutToSave();
        const int saved =
            static_cast<int>(std::count_if(toSave.records.begin(), toSave.records.end(),
                                           [](const tamb::LayoutRecord& r) { return r.type == 29; }));
        w.setEditMode(false);
        // Counted while edit mode is off; the mode is turned on again straight afterwards for the
        // remaining phases.
        int blocksAfter = t.countType(29), membersAfter = 0;
        for (int i : loose)
            membersAfter += v.isBlockMember(i) ? 1 : 0;
        w.setEditMode(true);
        selfTestLine(
            "[FORMSTEST] block: made %d, members %d of 3, band picks %d of them, block +5 moves lamp 1 by "
            "%d, saved %d, after Edit Mode: blocks %d, members %d\n",
            made ? 1 : 0, blockMembers, blockPicks, blockMoved, saved, blocksAfter, membersAfter);

        // 27. The colour modifier on a scratch widget: a timer inside its own loop takes its picture,
        // lightens by 50 and applies.
        {
            // The widget is never shown; it only carries the rgb property that the modifier works
            // on, and the line prints the property's value after the call.
            QWidget scratch;
            scratch.setProperty("rgb", 0x336699u);
            ColourModifier::State& cm = ColourModifier::state();
            // The timer has to be started before exec(), which does not return until its loop has
            // ended. The callback can refer to locals of this block because they stay alive while
            // exec() waits.
            QTimer::singleShot(300, &w, [&t, &cm] {
                if (!cm.form || !cm.form->window || !cm.form->window->isVisible())
                    return;
                t.shot(cm.form->window, QStringLiteral("colour_modifier"));
                // Moving the slider through setValue() emits valueChanged as a user's movement
                // does, so the modifier recalculates before Apply is clicked.
                if (auto* adjust = qobject_cast<QAbstractSlider*>(cm.form->find(QStringLiteral("Adjust"))))
                    adjust->setValue(50);
                QObject* apply = cm.form->find(QStringLiteral("Apply"));
                // Apply is tried as an action first and as a button second, so the test works with
                // either kind of item under that name.
                if (auto* a = qobject_cast<QAction*>(apply))
                    a->trigger();
                else if (auto* b = qobject_cast<QAbstractButton*>(apply))
                    b->click();
            });
            std::uint32_t live = 0;
            // The callback keeps the last colour reported during the adjustment. It stays 0 if
            // none was reported, which sets it apart from the panel's final colour in the line.
            const int result = ColourModifier::exec(
                cm, &scratch, [&live](std::uint32_t c) { live = c; }, &w);
            // The text is read after the loop has ended, from the form still held in the
            // modifier's state; a dash is printed when the form, its window or the field is not
            // there.
            auto* intensityEdit =
                cm.form && cm.form->window
                    ? qobject_cast<QLineEdit*>(cm.form->find(QStringLiteral("IntensityValue")))
                    : nullptr;
            const QByteArray intensityText =
                intensityEdit ? intensityEdit->text().toLatin1() : QByteArray("-");
            selfTestLine("[FORMSTEST] colour modifier: result %d, panel %06X, live %08X, intensity %s\n",
                         result, scratch.property("rgb").toUInt(), live, intensityText.constData());
        }

        // 28. The LED array tool: modal, so its picture is taken from inside its loop, which the
        // same turn then ends.
        t.clearSelection();
        // This 5 is a record index, not the button type 5 used elsewhere.
        t.select(5);
        // A zero timer queued before the action fires on the first turn of an event loop, here the
        // one that the modal tool runs. Started after the action, it would come too late to close
        // the tool.
        QTimer::singleShot(0, &w, [&t, &w] {
            QWidget* tool = w.discoTool ? w.discoTool->widget() : nullptr;
            if (!tool || !tool->isVisible())
                return;
            t.shot(tool, QStringLiteral("disco"));
            // done(0) ends a dialog's loop with the rejected result, so the tool closes without
            // being accepted; a tool that is not a dialog is simply closed.
            if (auto* dialog = qobject_cast<QDialog*>(tool))
                dialog->done(0);
            else
                tool->close();
        });
        t.action("CreateDiscoButton1");

        // 29. The graphic editor and the lamp creator.
        auto topLevels = [] {
            const QWidgetList all = QApplication::topLevelWidgets();
            return static_cast<int>(
                std::count_if(all.begin(), all.end(), [](QWidget* x) { return x->isVisible(); }));
        };
        const int windowsBefore = topLevels();
        t.action("GraphicEditor");
        QApplication::processEvents();
        QWidget* editor = nullptr;
        // No pointer to the editor is used here, so it is found among the visible windows by its
        // title, in any letter case. A changed title would make the line report 0.
        for (QWidget* x : QApplication::topLevelWidgets())
            if (x->isVisible() && x->windowTitle().contains(QStringLiteral("Graphic"), Qt::CaseInsensitive))
                editor = x;
        if (editor) {
            t.shot(editor, QStringLiteral("graphic_editor"));
            editor->close();
        }
        t.action("LampCreator1");
        QApplication::processEvents();
        int creator = 0;
        if (QWidget* lc = w.lampCreator ? w.lampCreator->widget() : nullptr) {
            creator = 1;
            t.shot(lc, QStringLiteral("lamp_creator"));
            lc->close();
        }
        // The closes are worked through before the windows are counted again, so with both tools
        // gone the second number matches the first.
        QApplication::processEvents();
        selfTestLine("[FORMSTEST] graphic editor %d (windows %d -> %d), lamp creator %d\n", editor ? 1 : 0,
                     windowsBefore, topLevels(), creator);

        // 30. A group file written and inserted again, then a size copied onto two lamps.
        v.setSelection(l);
        const std::size_t beforeGroup = t.count();
        const bool written = w.writeGroupFile(t.folder + QStringLiteral("/test.grp"));
        t.insertAt(5, 5);
        // Loading is tried only after a successful write. When the write fails, the two record
        // counts in the line are equal.
        if (written)
            w.loadGroupFile(t.folder + QStringLiteral("/test.grp"));
        selfTestLine("[FORMSTEST] group file: written %d, %zu -> %zu records, group %zu\n", written ? 1 : 0,
                     beforeGroup, t.count(), v.selection.size());
        t.clearSelection();
        // The first lamp is the source: Size1 takes its size, and the selection is then changed to
        // the two lamps that GroupApply should give it to.
        t.select(l[0]);
        t.action("Size1");
        v.setSelection({l[1], l[2]});
        // The popup enables its Apply as it opens, now that a part is held.
        if (QMenu* menu = w.mainForm ? w.mainForm->findMenu(QStringLiteral("GroupMenu")) : nullptr)
            Q_EMIT menu->aboutToShow();
        t.action("GroupApply");
        // The source's size is printed first; a copy that worked shows the same width and height
        // three times.
        const QRect s1 = v.componentRect(l[0]), s2 = v.componentRect(l[1]), s3 = v.componentRect(l[2]);
        selfTestLine("[FORMSTEST] copy size / apply: %dx%d -> %dx%d, %dx%d\n", s1.width(), s1.height(),
                     s2.width(), s2.height(), s3.width(), s3.height());
        w.layoutEdited = false;
        t.clearSelection();
    }

    // 31. The real lamp: its pictures in the properties window need that window; the view's own
    // pictures of it do not.
    for (int i : t.ofType(4, t.count())) {
        // Looks for a lamp that carries the lamp array, base tag 57, the one phase 6 reads after
        // Apply. The break at the end of the loop leaves it at the first such lamp.
        if (!t.hasBaseTag(i, 57))
            continue;
        t.select(i);
        t.fireSelectionChanged();
        t.action("Properties1");
        ZidProperties* p = t.props();
        if (p)
            t.shot(p->window(), QStringLiteral("real_props_lamp"));
        // The two images are of the same component and differ only in the flag passed to
        // componentImage(), so they can be compared side by side.
        v.componentImage(i, false).save(t.folder + QStringLiteral("/behind_lamp.png"));
        v.componentImage(i, true).save(t.folder + QStringLiteral("/capture_all_lamp.png"));
        if (p) {
            t.clickWidget("Test1");
            t.shot(p->window(), QStringLiteral("real_props_lamp_test1"));
            // The second click undoes the first, so the test light is not left on for the layout
            // pictures that follow.
            t.clickWidget("Test1");
            t.shot(p->window(), QStringLiteral("real_props_lamp_test1_off"));
        }
        break;
    }

    // 32. Layout views.
    t.shot(&w, QStringLiteral("real_layout_edit"));
    // Takes up to six lamps; with fewer in the layout the group in the pictures is smaller.
    v.setSelection(t.ofType(4, 6));
    t.shot(&w, QStringLiteral("real_layout_group"));
    // The alternate marking lets the selected components show through their veil.
    v.selectionPeek = true;
    // The flag is a plain member and does not cause a repaint by itself, so one is asked for after
    // each change.
    v.update();
    t.shot(&w, QStringLiteral("real_layout_group_alt"));
    v.selectionPeek = false;
    v.update();
    t.clearSelection();
    // grab() paints the widget anew, so the numbers need to be switched on only while the picture
    // is taken.
    v.showLampNumbers = true;
    t.shot(&w, QStringLiteral("real_layout_numbers"));
    v.showLampNumbers = false;

    // 33. Zoom in two steps.
    v.setZoom(1);
    v.setZoom(1);
    selfTestLine("[FORMSTEST] zoom: index %d, title '%s'\n", v.zoomLevel,
                 w.windowTitle().toLocal8Bit().constData());
    t.shot(&w, QStringLiteral("real_layout_zoom3"));
    // Steps back down to level 0, so that the lasso pictures are taken without zoom. The loop
    // relies on each setZoom(-1) lowering zoomLevel.
    while (v.zoomLevel > 0)
        v.setZoom(-1);

    // 34. A lamp cut from the layout by a lasso; points beyond the layout are moved onto its edge.
    {
        const std::size_t before = t.count();
        v.setLassoMode(true);
        // The maximum with 0 keeps the upper bounds from going below the lower bound 0, which
        // std::clamp requires: a width of 0 would otherwise give -1. With a width of 120 the bound
        // is 119, so the corner at x = 140 moves to 119.
        const int maxX = std::max(0, v.layout.width - 1), maxY = std::max(0, v.layout.height - 1);
        auto onLayout = [maxX, maxY](QPoint p) {
            return QPoint(std::clamp(p.x(), 0, maxX), std::clamp(p.y(), 0, maxY));
        };
        // The lasso's state is filled in directly instead of through mouse events. Stroke and
        // polygon both have to be ready before finishLasso(), which works from this state.
        v.lassoActive = true;
        // The stroke begins with its starting point and then takes all four corners, so it holds
        // five points where the polygon holds four.
        v.lassoStroke = {onLayout(QPoint(100, 100))};
        v.lassoPolygon.clear();
        for (const QPoint p : {QPoint(100, 100), QPoint(140, 100), QPoint(140, 130), QPoint(100, 130)}) {
            v.lassoStroke.push_back(onLayout(p));
            v.lassoPolygon.push_back(onLayout(p));
        }
        v.finishLasso();
        // The cut lamp is expected at the end of the records; with no record at all the index is
        // -1 and typeTag() answers with its fallback.
        const int lastIndex = static_cast<int>(t.count()) - 1;
        const QRect last = t.count() ? v.componentRect(lastIndex) : QRect();
        selfTestLine(
            "[FORMSTEST] lamp cut: %zu -> %zu records, last class %u at %d,%d %dx%d transparent %d\n", before,
            t.count(), t.lastType(), last.x(), last.y(), last.width(), last.height(),
            t.typeTag(lastIndex, 9, -1));
        t.shot(&w, QStringLiteral("real_layout_lampmode"));
        v.setLassoMode(false);
        w.layoutEdited = false;
    }

    // 35. Dropping the last lamp (the one just cut) onto the lamp before it; without two lamps
    // nothing is accepted.
    {
        const std::vector<int> lamps = t.ofType(4, t.count());
        const int n = static_cast<int>(lamps.size());
        // The last lamp in record order is dropped onto the one before it. With fewer than two
        // lamps both indices are -1, no hook is called, and the line shows 0 and -1.
        const int source = n >= 2 ? lamps[std::size_t(n - 1)] : -1,
                  target = n >= 2 ? lamps[std::size_t(n - 2)] : -1;
        const std::size_t before = t.count();
        // The hook may be unset, so it is tested before it is called. The drop itself goes through
        // a second hook, and only when this one has agreed.
        const bool accepted = v.canDropOntoHook && n >= 2 && v.canDropOntoHook(source, target);
        if (accepted && v.dropOntoHook)
            v.dropOntoHook(source, target, QPoint());
        // The target moves down by one when the emptied source has gone.
        const int after = t.count() < before && source < target ? target - 1 : target;
        selfTestLine(
            "[FORMSTEST] ctrl-drag lamp onto lamp: accepted %d, %zu -> %zu records, target lamps used %d\n",
            accepted ? 1 : 0, before, t.count(), t.baseTag(after, 28, -1));
    }
    w.layoutEdited = false;

    // 36. The component list is not in this build: its picture and line are skipped.

    // 37. The layout notes and the group browser.
    w.notesOpen();
    if (QWidget* notes = w.notesForm ? w.notesForm->window : nullptr) {
        t.shot(notes, QStringLiteral("layout_notes"));
        notes->hide();
    }
    w.groupBrowserOpen();
    if (QWidget* browser = w.groupBrowserForm ? w.groupBrowserForm->window : nullptr) {
        t.shot(browser, QStringLiteral("group_browser"));
        browser->hide();
    }

    // 38. An extra screen with a lamp of its own, closed again.
    {
        const std::size_t before = t.count();
        const std::size_t screensBefore = w.screens.size();
        w.newScreen();
        // A screen counts as made only if the list has grown and its new last entry has a cabinet;
        // an entry from before must not be mistaken for it.
        const bool made = w.screens.size() > screensBefore && w.screens.back().cabinet;
        bool onScreen = false, notInMain = false, inScreen = false, savedAfter = false, header = false;
        if (made) {
            Cabinet* s = w.screens.back().cabinet;
            const int added = s->addComponent(4, QPoint(10, 10), QSize(40, 30), {}, 0, true, true);
            // Group 1 is the first extra screen, and the header test below looks for number 1 as
            // well. The phase therefore expects to start with no extra screen open.
            onScreen = added >= 0 && static_cast<std::size_t>(added) < s->layout.records.size() &&
                       s->layout.records[static_cast<std::size_t>(added)].group() == 1;
            // The same record number is looked up in the index of each view: the main view must
            // not list it and the screen's view must.
            auto indexed = [added](const Cabinet& c) {
                return std::any_of(c.componentIndex.begin(), c.componentIndex.end(),
                                   [added](const Cabinet::IndexEntry& e) { return e.record == added; });
            };
            notInMain = added >= 0 && !indexed(v);
            inScreen = added >= 0 && indexed(*s);
            if (w.screens.back().window)
                t.shot(w.screens.back().window, QStringLiteral("extra_screen"));
            // The saved order: every main-screen record, the screen's header, then the screen's own.
            const tamb::Layout saved = w.layoutToSave();
            int headerAt = -1, lastMain = -1, firstOnScreen = -1;
            for (std::size_t i = 0; i < saved.records.size(); ++i) {
                const tamb::LayoutRecord& r = saved.records[i];
                const int at = static_cast<int>(i);
                // The header type is tested before the group, so a header is never taken for a
                // component of the main screen or of the extra one.
                if (r.type == tamb::kScreenHeaderType) {
                    tamb::ScreenHeader h;
                    if (headerAt < 0 && r.toScreenHeader(h) && h.number == 1) {
                        headerAt = at;
                        header = h.width >= 1;
                    }
                } else if (const int g = r.group(); g == 0) {
                    // Overwritten by each main-screen record, so it ends at the last one, while
                    // firstOnScreen keeps the first it meets; these are the two positions that the
                    // order test needs.
                    lastMain = at;
                } else if (g == 1 && firstOnScreen < 0) {
                    firstOnScreen = at;
                }
            }
            // With main records at 0 to 9, the header at 10 and the lamp at 11, both comparisons
            // hold. A missing header or lamp leaves a -1, which makes the result false.
            savedAfter = headerAt > lastMain && firstOnScreen > headerAt;
            // The screen is removed after its last use; neither s nor its window may be used
            // beyond this point.
            w.removeScreen(s);
        }
        selfTestLine(
            "[FORMSTEST] extra screen: made %d, lamp on screen 1 %d, not in the main view %d, in the "
            "screen view %d, saved after the main components %d, header %d; closed: %zu -> %zu "
            "records, %zu screens\n",
            made ? 1 : 0, onScreen ? 1 : 0, notInMain ? 1 : 0, inScreen ? 1 : 0, savedAfter ? 1 : 0,
            header ? 1 : 0, before, t.count(), w.screens.size());
    }

    // 39-41. The configuration window, its reels type and its system pages: not in this build, so
    // their pictures and lines are skipped.
    w.layoutEdited = false;
}

// Runs on whatever layout the earlier phases have left, with or without a layout file. The count
// taken at the start separates the ladder's records from the older ones, so everything from that
// index on is treated as part of the ladder.
void phaseAwardLadder(FormsTestRun& t)
{
    // 42. The award ladder and its records as the z20 stream holds them.
    const std::size_t c = t.count();
    t.insertAt(400, 20);
    t.clearHighlight();
    QAction* ladder = nullptr;
    if (QMenu* menu = t.w.mainForm ? t.w.mainForm->findMenu(QStringLiteral("NewMenu")) : nullptr)
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String("AWDS Award Ladder (MPU6)"))
                ladder = a;
    if (ladder)
        ladder->trigger();
    else
        selfTestLine("[FORMSTEST] no NewMenu item AWDS Award Ladder\n");
    t.shot(&t.w, QStringLiteral("awds_added"));
    tamb::Bytes bytes;
    int digits = 0, lampCount = 0, blocks = 0;
    for (std::size_t i = c; i < t.count(); ++i) {
        const tamb::LayoutRecord& r = t.view().layout.records[i];
        digits += r.type == 14 ? 1 : 0;
        lampCount += r.type == 4 ? 1 : 0;
        blocks += r.type == 29 ? 1 : 0;
        // Blocks are counted for the line but are not written to the file.
        if (r.type == 29)
            continue;
        tamb::appendLe32(bytes, r.type);
        // The length covers the record's own header, two fields of four bytes each, as well as the
        // properties: 20 bytes of properties are written with the length 28.
        tamb::appendLe32(bytes, static_cast<std::uint32_t>(r.props.size() + 8));
        bytes.insert(bytes.end(), r.props.begin(), r.props.end());
    }
    // QSaveFile writes to a temporary file and puts it in place on commit(), so an interrupted
    // write leaves an earlier ladder file intact.
    QSaveFile file(t.folder + QStringLiteral("/awds_ladder.bin"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        file.commit();
    }
    // The size of the first group that the view holds, or 0 when it holds none.
    const std::size_t inBlock =
        t.view().blockGroups.empty() ? 0 : t.view().blockGroups.begin()->second.size();
    selfTestLine("[FORMSTEST] AWDS ladder: +%zu records (%d digits, %d lamps, %d Block), %zu in the Block\n",
                 t.count() - c, digits, lampCount, blocks, inBlock);
}

} // namespace

namespace {

// Finds the first menu item, in the order of the form text, whose OnClick names the handler. The
// class is checked too, since a button may share the handler of a menu item. Null means that there
// is no such item.
const dfm::Node* itemWithHandler(const dfm::Node& node, const std::string& handler)
{
    // An explicit stack: form texts are outside input and may nest deeply.
    std::vector<const dfm::Node*> stack{&node};
    while (!stack.empty()) {
        const dfm::Node* n = stack.back();
        stack.pop_back();
        if (const std::string* h = n->findProp("OnClick"); h && *h == handler && n->className == "TMenuItem")
            return n;
        // Children are pushed last to first so that the first is popped first: for A and B the
        // stack gets B, then A, and A with all below it is searched before B.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(&*it);
    }
    return nullptr;
}

} // namespace

// Tries three ways in turn: the object's own name, the table of classic names, and a menu item
// whose handler is the name followed by "Click", so CreateBlock looks for CreateBlockClick. Null
// makes the test print its line about a missing action.
QAction* formItemAction(const dfm::Form& form, const QString& name)
{
    if (auto* a = qobject_cast<QAction*>(form.find(name)))
        return a;
    if (!form.root)
        return nullptr;
    // The classic names of items whose handler names differ from them (or are shared), by popup,
    // handler and Tag.
    static const struct {
        const char* name;
        const char* menu;
        const char* handler;
        // Tells apart items that share a handler, as with WindowSizeClick. An item without a Tag
        // counts as 0, so 0 in the table also matches items that do not set one.
        int tag;
    } kByHandler[] = {
        {"Delete1", "PropertiesMenu", "DeleteItemClick", 0},
        {"Undo2", "NewMenu", "UndoClick", 0},
        {"AlignTops", "GroupMenu", "QuickAlignClick", 0},
        {"N1280x800", "NewMenu", "WindowSizeClick", 1},
        {"Size1", "PropertiesMenu", "CopyPropertiesClick", 4},
        {"GroupApply", "GroupMenu", "SelectionApplyClick", 0},
    };
    for (const auto& alias : kByHandler) {
        if (name != QLatin1String(alias.name))
            continue;
        // The popup is looked for among the direct children of the form's root, and only its own
        // items are searched. The same handler in another popup is therefore not picked by
        // mistake.
        for (const dfm::Node& popup : form.root->children) {
            if (popup.name != alias.menu)
                continue;
            std::vector<const dfm::Node*> stack{&popup};
            while (!stack.empty()) {
                const dfm::Node* n = stack.back();
                stack.pop_back();
                if (const std::string* h = n->findProp("OnClick");
                    h && *h == alias.handler && n->intProp("Tag", 0) == alias.tag)
                    return qobject_cast<QAction*>(form.find(QString::fromStdString(n->name)));
                for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
                    stack.push_back(&*it);
            }
        }
        // A name listed in the table ends here when its item is not found; the search by handler
        // name is not tried for it, as it could hit an item with a different meaning.
        return nullptr;
    }
    const dfm::Node* n = itemWithHandler(*form.root, (name + QStringLiteral("Click")).toStdString());
    return n ? qobject_cast<QAction*>(form.find(QString::fromStdString(n->name))) : nullptr;
}

// The order matters, because phase 5 takes each component's place from the index in this list; a
// new name in the middle moves those after it. The list is static, so the returned reference stays
// valid.
const std::vector<const char*>& formsTestNewMenuItems()
{
    static const std::vector<const char*> items = {"NewLamp1",
                                                   "PrismLamp",
                                                   "LightSource",
                                                   "BitmapButton1",
                                                   "NewCheckBox1",
                                                   "NewDisplay1",
                                                   "NewAlphaDisplay1",
                                                   "BFMAlphaDisplay1",
                                                   "DotAlpha1",
                                                   "ProconnAlpha1",
                                                   "EpochAlphaDisplay1",
                                                   "IGTVFD1",
                                                   "BarcrestPlasmaDisplay1",
                                                   "NewLCDClick",
                                                   "FancyReel1",
                                                   "DiscReel1",
                                                   "BandReel1",
                                                   "FlipReel1",
                                                   "JPMReelBonusReel1",
                                                   "NewLED1",
                                                   "SevenSegBlock1",
                                                   "DotMatrixDisplay1",
                                                   "BFMLEDDisplay1",
                                                   "BFMColourLed",
                                                   "ACELEDDisplay1",
                                                   "EpochLEDDisplay",
                                                   "AstraLEDDisplay1",
                                                   "LED2",
                                                   "RGBLED",
                                                   "VideoScreen1",
                                                   "BFMVideo",
                                                   "ACEVideo",
                                                   "NewLabel1",
                                                   "Bitmap1",
                                                   "Frame1"};
    return items;
}

void runFormsTest(MainWindow& window, const QString& folder)
{
    const auto kpw = vorn::environmentText("TAMB_FORMSTEST_KPW");
    // An unset variable becomes an empty name, and the overload below then leaves out phases 19 to
    // 38.
    runFormsTest(window, folder, kpw ? QString::fromLocal8Bit(kpw->c_str()) : QString());
}

void runFormsTest(MainWindow& window, const QString& folder, const QString& layoutFile)
{
    // Creates missing parent folders as well, before the first picture is saved there.
    QDir().mkpath(folder);
    FormsTestRun t{window, folder};
    // The order is part of the test: the layout built here is the one that phase 19 saves, and the
    // award ladder goes last because it adds to whatever layout is then in the view.
    phasesMain(t);
    if (!layoutFile.isEmpty())
        phasesWithLayout(t, layoutFile);
    phaseAwardLadder(t);
}
