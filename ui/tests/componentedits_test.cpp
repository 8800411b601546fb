// The component edits, the arrangement commands and the Alignment, Size, Adjust Size and
// Renumber windows, each reached through its item of the real main window's popups and driven
// through its widgets.
#include "forms/form.h"
#include "forms/inputs.h"
#include "render/recimages.h"
#include "ui/designcommands.h"
#include "ui/formstest.h"
#include "ui/tests/propertiesfixture.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The number ends up in base tag 5. The tests read that tag back to tell which component now lies
// at an index after records have moved.
tamb::RecTags editsBox(int type, int x, int y, int w, int h, int number = 0)
{
    return tamb::RecTags::make(type, x, y, w, h, number);
}

// Builds a record of type 4 whose number is its first lamp, or 0 for an empty list. The whole list
// then goes into the lamp slots, so editsLamp(10, 10, {10, 50}) has number 10 with lamp 10 in slot
// 0 and lamp 50 in slot 1.
tamb::RecTags editsLamp(int x, int y, std::vector<int> lamps, int w = 17, int h = 17)
{
    tamb::RecTags t = tamb::RecTags::make(4, x, y, w, h, lamps.empty() ? 0 : lamps.front());
    t.setLampSlots(lamps);
    return t;
}

// A record layout of a Background and the given records on a window with its properties window.
struct EditsWindow : propstest::PropsWindow {
    // The Background is record 0, so the given records start at index 1 and count() is one more
    // than their number. The refresh comes first, then the selection, the highlight and the edited
    // flag are cleared, so that whatever a test finds set was set by its own steps.
    explicit EditsWindow(const std::vector<tamb::RecTags>& records = {}, int width = 800, int height = 600)
        : PropsWindow(layoutOf(records, width, height))
    {
        cab().refreshAfterRecordEdit(false);
        cab().selection.clear();
        cab().picked = false;
        w().layoutEdited = false;
    }
    static tamb::Layout layoutOf(const std::vector<tamb::RecTags>& records, int width, int height)
    {
        return propstest::layoutWith(records, width, height);
    }
    std::size_t count() { return cab().layout.records.size(); }
    // Decodes a new copy on each call, so changing the result does not change the layout. A failed
    // decode is recorded with the index but does not end the test.
    tamb::RecTags tags(std::size_t i)
    {
        tamb::RecTags t;
        EXPECT_TRUE(cab().layout.records[i].decode(t)) << i;
        return t;
    }
    // The stored rectangle of record i.
    QRect stored(std::size_t i)
    {
        const tamb::RecTags t = tags(i);
        // Base tags 1 and 2 hold left and top, 3 the height and 4 the width. QRect takes the width
        // first, hence 4 before 3. A missing tag shows up as -1.
        return QRect(tamb::tagInt(t.base, 1, -1), tamb::tagInt(t.base, 2, -1), tamb::tagInt(t.base, 4, -1),
                     tamb::tagInt(t.base, 3, -1));
    }
    // The id stays with a record when the order changes, whereas its index does not. Tests that
    // reorder records take ids beforehand and compare them afterwards.
    std::uint32_t id(std::size_t i) { return cab().layout.records[i].id; }
    void select(std::vector<int> records) { cab().setSelection(std::move(records)); }
    // The first item of a popup with this handler and Tag, triggered after the popup opened.
    QAction* item(const char* menu, const std::string& handler, int tag = 0)
    {
        // The popup is looked up by name among the form's direct children. If it is missing the
        // search below is skipped and the failure at the end is reported.
        const dfm::Node* popup = nullptr;
        for (const dfm::Node& n : w().mainForm->root->children)
            if (n.name == menu)
                popup = &n;
        // A depth-first walk with its own stack, which also reaches items in submenus. An item
        // without a Tag counts as Tag 0.
        std::vector<const dfm::Node*> stack{popup};
        while (popup && !stack.empty()) {
            const dfm::Node* n = stack.back();
            stack.pop_back();
            if (const std::string* h = n->findProp("OnClick");
                h && *h == handler && n->intProp("Tag", 0) == tag)
                return qobject_cast<QAction*>(w().mainForm->find(QString::fromStdString(n->name)));
            // Children are pushed last to first so that they are popped in the order of the form;
            // this is what makes the result the first matching item.
            for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
                stack.push_back(&*it);
        }
        ADD_FAILURE() << "no item " << handler << " Tag " << tag << " in " << menu;
        return nullptr;
    }
    void trigger(const char* menu, const std::string& handler, int tag = 0)
    {
        // The popup is not shown on screen, so its aboutToShow signal is sent by hand. Handlers of
        // that signal can then set the items' enabled states before the check below reads them.
        if (QMenu* m = w().mainForm->findMenu(QLatin1String(menu)))
            Q_EMIT m->aboutToShow();
        if (QAction* a = item(menu, handler, tag)) {
            EXPECT_TRUE(a->isEnabled()) << handler;
            a->trigger();
        }
    }
};

// A missing child, or a null window, is recorded as a failure and gives null without ending the
// test, so a caller that goes on must allow for null.
template <class T> T* editsChild(QWidget* window, const char* name)
{
    T* found = window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The index counts the radio buttons in the order findChildren returns them. ASSERT_LT leaves only
// this helper; the calling test goes on with the old setting.
void editsClickRadio(QWidget* window, const char* group, int index)
{
    auto* g = editsChild<QWidget>(window, group);
    const QList<QRadioButton*> buttons = g ? g->findChildren<QRadioButton*>() : QList<QRadioButton*>{};
    ASSERT_LT(index, buttons.size()) << group;
    buttons[index]->click();
}

// Sends key presses instead of calling setText, so the edit reacts as it does to a user. The old
// text is selected and removed first; an empty text therefore leaves the edit empty, which the
// Size dialog test uses.
void editsType(QWidget* window, const char* edit, const QString& text)
{
    auto* e = editsChild<QLineEdit>(window, edit);
    if (!e)
        return;
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
}

// click() does nothing on a disabled button, so a test that depends on the click should check the
// enabled state or the result.
void editsClick(QWidget* window, const char* button)
{
    if (auto* b = editsChild<QAbstractButton>(window, button))
        b->click();
}

// A missing widget reads as disabled, after editsChild has recorded the failure.
bool editsEnabled(QWidget* window, const char* name)
{
    auto* wdg = editsChild<QWidget>(window, name);
    return wdg && wdg->isEnabled();
}

// Closing only posts the deletion of a window that deletes itself. It happens when deferred
// deletes are processed, and since no event loop runs here they are sent by hand. The QPointer
// then reads null instead of dangling.
void editsClose(QPointer<QWidget> window)
{
    if (window)
        window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TEST(ComponentEdits, DrawingOrderOfTheSelectionAndTheHighlight)
{
    // The numbers 1 to 4 equal the starting indexes, so base tag 5 shows where each component
    // went.
    const std::vector<tamb::RecTags> three = {editsBox(5, 10, 10, 20, 20, 1), editsBox(5, 40, 10, 20, 20, 2),
                                              editsBox(5, 70, 10, 20, 20, 3),
                                              editsBox(5, 100, 10, 20, 20, 4)};
    struct Case {
        const char* name;
        const char* handler;
        std::vector<int> numbersAfter; // base tag 5 of records 1 to 4
        std::vector<int> selected;
    };
    // To the back works as if each selected record were put at index 1 in turn: 1 2 3 4, then 2 1
    // 3 4, then 3 2 1 4. To the front moves them to the end in turn, which keeps their order and
    // leaves 4 first. The selection holds indexes, so it has to be rewritten to the new places.
    const Case cases[] = {
        {"to the back: after the Background, in reverse", "SendToBack2Click", {3, 2, 1, 4}, {1, 2, 3}},
        {"to the front: at the end, in order", "BringToFront2Click", {4, 1, 2, 3}, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditsWindow ew(three);
        ew.select({1, 2, 3});
        ew.trigger("GroupMenu", c.handler);
        for (std::size_t i = 1; i <= 4; ++i)
            EXPECT_EQ(tamb::tagInt(ew.tags(i).base, 5, -1), c.numbersAfter[i - 1]) << i;
        EXPECT_EQ(ew.cab().selection, c.selected);
        EXPECT_EQ(ew.cab().layout.records[0].type, 1u);
        EXPECT_TRUE(ew.w().layoutEdited);
    }

    // The highlighted component that is also selected stays where it is.
    EditsWindow ew(three);
    ew.select({2});
    ew.cab().highlightItem(9, 2);
    ew.trigger("PropertiesMenu", "BringToFront1Click");
    EXPECT_EQ(tamb::tagInt(ew.tags(2).base, 5, -1), 2);
    EXPECT_FALSE(ew.w().layoutEdited);

    // Not selected, it moves, and the highlight and the selection follow their components.
    ew.select({3});
    ew.cab().highlightItem(9, 2);
    // Both ids are taken before the move. Sending record 2 to the back gives the numbers 2 1 3 4,
    // so the highlight must go from index 2 to 1 while the selection stays at 3. Bringing it to
    // the front from there gives 1 3 4 2 and highlight 4.
    const std::uint32_t moved = ew.id(2), selected = ew.id(3);
    ew.trigger("PropertiesMenu", "SendToback1Click");
    EXPECT_EQ(tamb::tagInt(ew.tags(1).base, 5, -1), 2);
    EXPECT_TRUE(ew.cab().picked);
    EXPECT_EQ(ew.id(static_cast<std::size_t>(ew.cab().pickNumber)), moved);
    ASSERT_EQ(ew.cab().selection.size(), 1u);
    EXPECT_EQ(ew.id(static_cast<std::size_t>(ew.cab().selection.front())), selected);
    ew.trigger("PropertiesMenu", "BringToFront1Click");
    EXPECT_EQ(ew.cab().pickNumber, 4);
    EXPECT_EQ(ew.id(4), moved);
    EXPECT_TRUE(ew.w().layoutEdited);
}

TEST(ComponentEdits, DeleteUndoCopyAndPaste)
{
    EditsWindow ew({editsLamp(100, 40, {1}), editsLamp(150, 60, {2}), editsBox(5, 200, 100, 40, 30, 3)});
    // A Border member among the targets: nothing is deleted.
    ew.cab().layout.records[2].inBorder = 1;
    ew.select({1, 2});
    ew.trigger("GroupMenu", "DeleteItemClick");
    // Four is the Background and the three components. One member blocks the whole command, so the
    // free record 1 stays too.
    EXPECT_EQ(ew.count(), 4u);
    EXPECT_FALSE(ew.w().layoutEdited);
    ew.cab().layout.records[2].inBorder = 0;

    // Delete, then Undo appends the record at the end.
    ew.select({});
    // With an empty selection the highlighted record is the one deleted. The others move up, so
    // index 1 then holds the lamp at 150, 60.
    ew.cab().highlightItem(9, 1);
    ew.trigger("PropertiesMenu", "DeleteItemClick");
    ASSERT_EQ(ew.count(), 3u);
    EXPECT_TRUE(ew.w().layoutEdited);
    EXPECT_EQ(ew.stored(1).topLeft(), QPoint(150, 60));
    ew.trigger("NewMenu", "UndoClick");
    ASSERT_EQ(ew.count(), 4u);
    EXPECT_EQ(ew.stored(3).topLeft(), QPoint(100, 40));
    EXPECT_TRUE(ew.cab().deleteUndo.empty());

    // One copy pasted twice at the design point.
    ew.select({1, 2});
    ew.trigger("GroupMenu", "CopyComponentClick");
    // The copied pair has its top-left corner at 150, 60 and the button lies 50 right and 40 down
    // from it. Pasted at 300, 200, the lamp lands there and the button at 350, 240. The point does
    // not change between the two pastes, so both pairs cover the same place.
    ew.cab().menuPoint = QPoint(300, 200);
    ew.trigger("NewMenu", "Paste1Click");
    ew.trigger("NewMenu", "Paste1Click");
    ASSERT_EQ(ew.count(), 8u);
    // The first paste appends records 4 and 5, the second 6 and 7.
    for (std::size_t first : {4u, 6u}) {
        SCOPED_TRACE(first);
        EXPECT_EQ(ew.stored(first), QRect(300, 200, 17, 17));
        EXPECT_EQ(ew.stored(first + 1), QRect(350, 240, 40, 30));
    }
}

TEST(ComponentEdits, VisibilityItems)
{
    EditsWindow ew(
        {editsBox(5, 10, 10, 20, 20, 1), editsBox(5, 40, 10, 20, 20, 2), editsBox(5, 70, 10, 20, 20, 3)});
    // Base tag 7 is the visible flag. A record without the tag counts as visible, hence the
    // default of 1.
    auto visible = [&ew](std::size_t i) { return tamb::tagInt(ew.tags(i).base, 7, 1); };
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<int> after; // base tag 7 of records 1 to 3
    };
    // The steps share one window and build on each other, so their order matters: the last one
    // shows only record 3 and leaves record 1 hidden from the step before. For the GroupMenu items
    // the Tag is the value written, 0 for invisible and 1 for visible.
    const Step steps[] = {
        {"Visible toggles the highlighted",
         [&] {
             ew.cab().highlightItem(9, 2);
             ew.trigger("PropertiesMenu", "Visible2Click");
         },
         {1, 0, 1}},
        {"and back",
         [&] {
             ew.cab().highlightItem(9, 2);
             ew.trigger("PropertiesMenu", "Visible2Click");
         },
         {1, 1, 1}},
        {"Invisible on the selection",
         [&] {
             ew.select({1, 3});
             ew.trigger("GroupMenu", "Visible1Click", 0);
         },
         {0, 1, 0}},
        {"Visible on the selection",
         [&] {
             ew.select({3});
             ew.trigger("GroupMenu", "Visible1Click", 1);
         },
         {0, 1, 1}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        for (std::size_t i = 1; i <= 3; ++i)
            EXPECT_EQ(visible(i), s.after[i - 1]) << i;
    }
    EXPECT_EQ(ew.cab().selection, std::vector<int>{3}) << "the selection is put back";
    // "Set All To Visible" marks the layout edited: records changed and must not be lost.
    ew.w().layoutEdited = false;
    // Record 1 is still hidden here, so the command has a real change to make.
    ew.trigger("NewMenu", "AllVisibleClick");
    for (std::size_t i = 1; i <= 3; ++i)
        EXPECT_EQ(visible(i), 1) << i;
    EXPECT_TRUE(ew.w().layoutEdited);
    EXPECT_TRUE(ew.w().windowTitle().contains(QStringLiteral("Edited")));
}

TEST(ComponentEdits, GroupAllSkipsBackgroundRubberBandAndBorderMembers)
{
    EditsWindow ew({editsBox(2, 0, 0, 50, 50), editsBox(5, 10, 10, 20, 20, 1), editsBox(5, 40, 10, 20, 20, 2),
                    editsBox(5, 70, 10, 20, 20, 3)});
    // The skipped records are 0, the Background, 1, of type 2, and 3, the Border member. That
    // leaves 2 and 4. Selecting is no edit, so the flag stays false.
    ew.cab().layout.records[3].inBorder = 1;
    ew.trigger("NewMenu", "GroupAll1Click");
    EXPECT_EQ(ew.cab().selection, (std::vector<int>{2, 4}));
    EXPECT_FALSE(ew.w().layoutEdited);
}

TEST(ComponentEdits, SavedPositionsFollowTheirComponents)
{
    EditsWindow ew(
        {editsBox(5, 10, 10, 20, 20, 1), editsBox(5, 40, 10, 20, 20, 2), editsBox(5, 70, 10, 20, 20, 3)});
    ew.select({2});
    ew.trigger("GroupMenu", "SavePositionClick");
    // Moves and resizes record 2 after its position was saved. A restore that brought back the
    // whole rectangle would give 20 x 20 instead of 35 x 25.
    ew.cab().setComponentRect(2, 300, 300, 35, 25);
    ew.cab().refreshAfterRecordEdit(false);
    ew.trigger("GroupMenu", "RestorePositionClick");
    EXPECT_EQ(ew.stored(2), QRect(40, 10, 35, 25)) << "the saved top-left, the new size";
    EXPECT_TRUE(ew.w().layoutEdited);

    // Records reordered: the entry stays with its component, not its old index.
    ew.cab().setComponentRect(2, 300, 300, 35, 25);
    ew.cab().refreshAfterRecordEdit(false);
    ew.select({3});
    ew.trigger("GroupMenu", "SendToBack2Click");
    // The order of the numbers is now 3 1 2. The saved entry belongs to number 2, which lies at
    // index 3; index 1 holds number 3, so the restore below may move only the former.
    ASSERT_EQ(tamb::tagInt(ew.tags(1).base, 5, -1), 3);
    ew.select({1, 3});
    ew.trigger("GroupMenu", "RestorePositionClick");
    EXPECT_EQ(ew.stored(1), QRect(70, 10, 20, 20)) << "never saved: unmoved";
    EXPECT_EQ(ew.stored(3), QRect(40, 10, 35, 25));

    // A component that has gone is skipped; its old index now holds another that was never saved.
    ew.select({3});
    ew.trigger("GroupMenu", "SavePositionClick");
    // Deleting number 2 leaves 3 and 1, so index 2 now holds number 1. It is moved to 500, 500 so
    // that a restore going by the old index would show as a jump to 40, 10.
    ew.trigger("GroupMenu", "DeleteItemClick");
    ew.cab().setComponentRect(2, 500, 500, 20, 20);
    ew.cab().refreshAfterRecordEdit(false);
    ew.w().layoutEdited = false;
    ew.select({1, 2});
    ew.trigger("GroupMenu", "RestorePositionClick");
    EXPECT_EQ(ew.stored(2), QRect(500, 500, 20, 20));
    EXPECT_FALSE(ew.w().layoutEdited) << "nothing had a saved position";
}

TEST(ComponentEdits, SwapTwoAndUndoAlign)
{
    EditsWindow ew(
        {editsBox(5, 10, 10, 20, 20, 1), editsBox(5, 100, 50, 30, 40, 2), editsBox(5, 70, 10, 20, 20, 3)});
    ew.select({1, 2, 3});
    // The signal is sent directly because trigger() expects an enabled item, and with three
    // components selected Swap has to be disabled.
    Q_EMIT ew.w().mainForm->findMenu(QStringLiteral("GroupMenu"))->aboutToShow();
    QAction* swap = ew.item("GroupMenu", "Swap1Click");
    ASSERT_NE(swap, nullptr);
    EXPECT_FALSE(swap->isEnabled());
    // Calls the command past its disabled item, to show that it checks the number of selected
    // components itself and saves nothing for Undo Align.
    ew.w().swapPositions();
    EXPECT_EQ(ew.stored(1), QRect(10, 10, 20, 20)) << "three selected: nothing";
    EXPECT_TRUE(ew.w().alignUndo.empty());
    ew.select({1, 2});
    // The two exchange their top-left corners and keep their own sizes. Undo Align then uses up
    // its saved positions, leaving the list empty.
    ew.trigger("GroupMenu", "Swap1Click", 0);
    EXPECT_EQ(ew.stored(1), QRect(100, 50, 20, 20));
    EXPECT_EQ(ew.stored(2), QRect(10, 10, 30, 40));
    ew.trigger("GroupMenu", "UndoAlignClick");
    EXPECT_EQ(ew.stored(1), QRect(10, 10, 20, 20));
    EXPECT_EQ(ew.stored(2), QRect(100, 50, 30, 40));
    EXPECT_TRUE(ew.w().alignUndo.empty());
}

TEST(ComponentEdits, DeleteOffScreenComponents)
{
    tamb::RecTags checked = editsBox(20, 820, 100, 40, 20, 7);
    // This type tag makes record 3 the checked check box that the command asks about before
    // deleting.
    tamb::setScalarTag(checked.typeTags, 20, 1, false, 1);
    // The layout is 800 x 600. A lamp is 17 wide, so at 790 it ends at 807 and is outside, while
    // at 783 it ends at exactly 800 and is inside. The button starts at 650, below the bottom
    // edge. Border and Block members stay although they lie outside.
    const std::vector<tamb::RecTags> records = {
        editsLamp(790, 10, {1}),          // 1: over the right edge
        editsLamp(783, 10, {2}),          // 2: inside to the last pixel
        checked,                          // 3: a checked check box outside
        editsLamp(900, 300, {3}),         // 4: a Border member outside
        editsLamp(-5, 300, {4}),          // 5: a Block member outside
        editsBox(5, 100, 650, 40, 20, 9), // 6: a button below
    };
    struct Case {
        const char* name;
        std::deque<int> answers;
        std::size_t left;
        QString report;
    };
    // Records 1 and 6 go in both runs and the check box only on Yes. Of six components that leaves
    // 4 or 3, and the report counts 2 or 3.
    const Case cases[] = {
        {"the check box kept", {QMessageBox::No}, 4u, QStringLiteral("2 Component(s) Deleted")},
        {"the check box too", {QMessageBox::Yes}, 3u, QStringLiteral("3 Component(s) Deleted")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditsWindow ew(records);
        ew.cab().layout.records[4].inBorder = 1;
        ew.cab().layout.records[5].inBlock = 1;
        ew.lw->asked.answers = c.answers;
        ew.trigger("NewMenu", "DeleteOffScreenCompsClick");
        // One more than the components left, for the Background.
        EXPECT_EQ(ew.count(), c.left + 1);
        EXPECT_EQ(ew.cab().layout.records[0].type, 1u) << "the Background stays";
        // Must be an ASSERT: the lines below index both boxes, first the question and then the
        // report.
        ASSERT_EQ(ew.boxes(), 2u);
        EXPECT_EQ(ew.lw->asked.boxes[0].title, QStringLiteral("Confirm Deletion"));
        EXPECT_EQ(ew.lw->asked.boxes[0].text, QStringLiteral("Checked Checkbox 7 found, delete?"));
        EXPECT_EQ(ew.lw->asked.boxes[1].title, QStringLiteral("Delete Off Screen Components"));
        EXPECT_EQ(ew.lw->asked.boxes[1].text, c.report);
        std::vector<QPoint> kept;
        // The remaining records are compared by position because deleting has shifted their
        // indexes.
        for (std::size_t i = 1; i < ew.count(); ++i)
            kept.push_back(ew.stored(i).topLeft());
        EXPECT_NE(std::find(kept.begin(), kept.end(), QPoint(783, 10)), kept.end());
        EXPECT_EQ(std::find(kept.begin(), kept.end(), QPoint(790, 10)), kept.end());
        EXPECT_NE(std::find(kept.begin(), kept.end(), QPoint(900, 300)), kept.end());
        EXPECT_NE(std::find(kept.begin(), kept.end(), QPoint(-5, 300)), kept.end());
        EXPECT_TRUE(ew.w().layoutEdited);
    }
    EditsWindow none({editsLamp(10, 10, {1})});
    none.trigger("NewMenu", "DeleteOffScreenCompsClick");
    // With nothing to delete, the report is the only box and the layout does not count as edited.
    ASSERT_EQ(none.boxes(), 1u);
    EXPECT_EQ(none.lw->asked.boxes[0].text, QStringLiteral("None found"));
    EXPECT_FALSE(none.w().layoutEdited);
}

TEST(ComponentEdits, WindowSizeLeavesTheWholeWindowThatSize)
{
    EditsWindow ew;
    // The frame, the panel and the menu bar get fixed sizes so that the expected numbers do not
    // depend on the platform's style.
    ew.w().frameMarginsHook = [] { return QSize(16, 39); };
    auto* panel = qobject_cast<QWidget*>(ew.w().mainForm->find(QStringLiteral("MeterPanel")));
    ASSERT_NE(panel, nullptr);
    panel->setFixedHeight(30);
    ew.w().activeMenuBar()->setFixedHeight(20);
    // Tag 1 is the 1280 x 800 item. The frame takes 16 from the width, giving 1264. From the
    // height go 39 for the frame, 30 for the panel and 20 for the menu bar, giving 711. Tag 0 in
    // the same way turns 800 x 600 into 784 x 511.
    ew.trigger("NewMenu", "WindowSizeClick", 1);
    EXPECT_EQ(ew.cab().layout.width, 1264);
    EXPECT_EQ(ew.cab().layout.height, 711);
    EXPECT_EQ(ew.stored(0), QRect(0, 0, 1264, 711)) << "through the Background record";
    EXPECT_TRUE(ew.w().layoutEdited);
    ew.trigger("NewMenu", "WindowSizeClick", 0);
    EXPECT_EQ(ew.cab().layout.width, 784);
    EXPECT_EQ(ew.cab().layout.height, 511);
    // "Max Monitor Res" is the available area of the window's screen.
    QScreen* screen = ew.w().screen() ? ew.w().screen() : QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QSize avail = screen->availableGeometry().size();
    ew.trigger("NewMenu", "WindowSizeClick", 11);
    // The expected size depends on the screen the test runs on, so it is worked out here, with 1
    // as the smallest size for a very small screen.
    EXPECT_EQ(ew.cab().layout.width, std::max(1, avail.width() - 16));
    EXPECT_EQ(ew.cab().layout.height, std::max(1, avail.height() - 39 - 30 - 20));
}

// ---------------------------------------------------------------------------------------------

namespace {

// Three components of the given x positions and widths in one row, all selected.
struct EditsAlignRow {
    // x, width and y are read by the same index, so they need equal lengths. Leaving out y puts
    // the three on one row, which matters because equal spacing works row by row.
    std::vector<int> x, width;
    std::vector<int> y = {10, 10, 10};
};

std::vector<tamb::RecTags> editsAlignRecords(const EditsAlignRow& row)
{
    std::vector<tamb::RecTags> out;
    // Numbers start at 0 here although the records start at index 1. The Alignment test compares
    // positions only.
    for (std::size_t i = 0; i < row.x.size(); ++i)
        out.push_back(editsBox(5, row.x[i], row.y[i], row.width[i], 20, static_cast<int>(i)));
    return out;
}

} // namespace

TEST(Alignment, TheWindowAppliesItsSettingsToTheSelection)
{
    struct Case {
        const char* name;
        EditsAlignRow row;
        // Index of the radio button in the Horizontal group: 0 changes nothing, 1 left sides, 2
        // centres, 3 right sides, 4 space equally, 5 space pixels and 6 centre in the window.
        int horizontal;
        QString spaceX;
        int vertical;
        std::vector<int> x, y;
    };
    // Right sides go to the largest right edge, 25 + 50 = 75, so a width of 20 gives x = 55.
    // Centres use the first selected, 10 + 10 = 20, so a width of 50 gives -5. Space equally goes
    // by position, not by selection order: after 100 with width 10 and a gap of 5 comes 115, then
    // 115 + 20 + 5 = 140. Space pixels counts from left edge to left edge: 100, 150, 200. Bottoms
    // meet at 60 + 20 = 80.
    const Case cases[] = {
        {"left sides", {{10, 40, 25}, {20, 20, 50}}, 1, "0", 0, {10, 10, 10}, {10, 10, 10}},
        {"right sides", {{10, 40, 25}, {20, 20, 50}}, 3, "0", 0, {55, 55, 25}, {10, 10, 10}},
        {"centres from the first selected",
         {{10, 40, 25}, {20, 20, 50}},
         2,
         "0",
         0,
         {10, 10, -5},
         {10, 10, 10}},
        {"space equally", {{100, 160, 130}, {10, 30, 20}}, 4, "5", 0, {100, 140, 115}, {10, 10, 10}},
        {"space pixels", {{100, 160, 130}, {10, 30, 20}}, 5, "50", 0, {100, 200, 150}, {10, 10, 10}},
        {"space equally, two rows",
         {{100, 300, 40}, {10, 30, 20}, {10, 10, 100}},
         4,
         "5",
         0,
         {100, 115, 40},
         {10, 10, 100}},
        {"not a number counts as 0",
         {{100, 160, 130}, {10, 30, 20}},
         4,
         "x",
         0,
         {100, 130, 110},
         {10, 10, 10}},
        {"tops and left together",
         {{10, 40, 25}, {20, 20, 50}, {30, 5, 60}},
         1,
         "0",
         1,
         {10, 10, 10},
         {5, 5, 5}},
        {"bottoms", {{10, 40, 25}, {20, 20, 50}, {30, 5, 60}}, 0, "0", 3, {10, 40, 25}, {60, 60, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditsWindow ew(editsAlignRecords(c.row));
        ew.select({1, 2, 3});
        ew.trigger("GroupMenu", "AlignmentClick");
        QPointer<QWidget> win = ew.w().alignmentWindow;
        ASSERT_NE(win, nullptr);
        EXPECT_EQ(win->windowTitle(), QStringLiteral("Alignment"));
        EXPECT_TRUE(win->isVisible());
        EXPECT_EQ(win->windowModality(), Qt::ApplicationModal);
        EXPECT_FALSE(editsEnabled(win, "Undo"));
        editsClickRadio(win, "Horizontal", c.horizontal);
        editsClickRadio(win, "Vertical", c.vertical);
        editsType(win, "SpaceX", c.spaceX);
        EXPECT_EQ(ew.stored(1).x(), c.row.x[0]) << "settings count only on Apply";
        editsClick(win, "Apply");
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(ew.stored(i + 1).x(), c.x[i]) << i;
            EXPECT_EQ(ew.stored(i + 1).y(), c.y[i]) << i;
            EXPECT_EQ(ew.stored(i + 1).width(), c.row.width[i]) << "sizes never change";
        }
        // Undo was disabled when the window opened and becomes available once Apply has saved
        // positions.
        EXPECT_TRUE(editsEnabled(win, "Undo"));
        EXPECT_TRUE(ew.w().layoutEdited);
        // Undo puts them back with their current sizes.
        ew.cab().setComponentRect(2, ew.stored(2).x(), ew.stored(2).y(), 44, 20);
        // Record 2 is 44 wide by now. Undo must bring back its corner without the old width.
        ew.cab().refreshAfterRecordEdit(false);
        editsClick(win, "Undo");
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(ew.stored(i + 1).topLeft(), QPoint(c.row.x[i], c.row.y[i])) << i;
        }
        EXPECT_EQ(ew.stored(2).width(), 44);
        editsClick(win, "Cancel");
        // The window deletes itself with a deferred delete, which has to be sent by hand before
        // the pointer can be checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(win.isNull()) << "deleted when closed";
    }
}

TEST(Alignment, CentreInWindowAndTheSingleComponentRule)
{
    EditsWindow ew({editsBox(5, 30, 40, 101, 21, 1), editsBox(5, 200, 300, 20, 20, 2)});
    ew.select({1});
    ew.trigger("GroupMenu", "AlignmentClick");
    QPointer<QWidget> win = ew.w().alignmentWindow;
    ASSERT_NE(win, nullptr);
    // One component without centring: nothing moves and nothing is saved for Undo Align.
    editsClickRadio(win, "Horizontal", 1);
    editsClick(win, "Apply");
    EXPECT_EQ(ew.stored(1).topLeft(), QPoint(30, 40));
    EXPECT_TRUE(ew.w().alignUndo.empty());
    EXPECT_FALSE(ew.w().layoutEdited);
    // Centring is the setting that also works on a single component. (800 - 101) / 2 and (600 -
    // 21) / 2 are 349.5 and 289.5, and the half pixels are dropped.
    editsClickRadio(win, "Horizontal", 6);
    editsClickRadio(win, "Vertical", 6);
    editsClick(win, "Apply");
    EXPECT_EQ(ew.stored(1).topLeft(), QPoint(349, 289));
    EXPECT_EQ(ew.w().alignUndo.size(), 1u);
    editsClose(win);

    // The Quick Align items run the same operation with their rows.
    struct Quick {
        int tag;
        QPoint first, second;
    };
    // Tag 0 aligns tops, 1 bottoms, 2 left sides and 3 right sides. The lower bottom is 300 + 20 =
    // 320, so a height of 21 gives 299; the right edge is 220, so a width of 101 gives 119. Tag 4
    // leaves this pair where it is.
    for (const Quick q :
         {Quick{0, {30, 40}, {200, 40}}, Quick{1, {30, 299}, {200, 300}}, Quick{2, {30, 40}, {30, 300}},
          Quick{3, {119, 40}, {200, 300}}, Quick{4, {30, 40}, {200, 300}}}) {
        SCOPED_TRACE(q.tag);
        // Each row starts from the same two rectangles, otherwise it would work on what the row
        // before had moved.
        ew.cab().setComponentRect(1, 30, 40, 101, 21);
        ew.cab().setComponentRect(2, 200, 300, 20, 20);
        ew.cab().refreshAfterRecordEdit(false);
        ew.select({1, 2});
        ew.trigger("GroupMenu", "QuickAlignClick", q.tag);
        EXPECT_EQ(ew.stored(1).topLeft(), q.first);
        EXPECT_EQ(ew.stored(2).topLeft(), q.second);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(SizeForms, AdjustSizeResizesTheLayoutLive)
{
    EditsWindow ew;
    ew.trigger("NewMenu", "WindowSizeClick", 12);
    QPointer<QWidget> win = ew.w().adjustSizeWindow;
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Adjust Size"));
    EXPECT_EQ(editsChild<QLineEdit>(win, "ResWidth")->text(), QStringLiteral("800"));
    EXPECT_EQ(editsChild<QLineEdit>(win, "ResHeight")->text(), QStringLiteral("600"));
    EXPECT_FALSE(editsEnabled(win, "Undo"));
    // Reads the layout each time it is called, so every step is compared with the size at that
    // moment.
    auto size = [&ew] { return QSize(ew.cab().layout.width, ew.cab().layout.height); };
    struct Step {
        const char* name;
        std::function<void()> act;
        QSize layout;
        bool undoEnabled;
    };
    // The steps share one window and go on from each other's sizes. The layout is limited to 5120
    // x 2880, so 2850 + 100 stops at 2880, and the width does not go below 100, so 150 - 100 gives
    // 100 and not 50. Undo returns to the 800 x 600 the window opened with, not to the step
    // before, and is disabled until the next change.
    const Step steps[] = {
        {"9999 wide is clamped",
         [&] { editsType(win, "ResWidth", QStringLiteral("9999")); },
         {5120, 600},
         true},
        {"+100 at 2850 high",
         [&] {
             editsType(win, "ResHeight", QStringLiteral("2850"));
             editsClick(win, "SpeedButton4");
         },
         {5120, 2880},
         true},
        {"-100 at 150 wide",
         [&] {
             editsType(win, "ResWidth", QStringLiteral("150"));
             editsClick(win, "SpeedButton1");
         },
         {100, 2880},
         true},
        {"the up arrow writes 1,024",
         [&] {
             editsType(win, "ResWidth", QStringLiteral("1023"));
             if (auto* u = editsChild<dfm::VclUpDown>(win, "UpDown1"))
                 u->upButton->click();
             // The arrow writes the number with a thousands separator, and the layout must still
             // get 1024 from it.
             EXPECT_EQ(editsChild<QLineEdit>(win, "ResWidth")->text(), QStringLiteral("1,024"));
         },
         {1024, 2880},
         true},
        {"Undo", [&] { editsClick(win, "Undo"); }, {800, 600}, false},
        {"a change after Undo",
         [&] { editsType(win, "ResHeight", QStringLiteral("700")); },
         {800, 700},
         true},
        {"Undo again", [&] { editsClick(win, "Undo"); }, {800, 600}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(size(), s.layout);
        EXPECT_EQ(ew.stored(0).size(), s.layout) << "through the Background record";
        EXPECT_EQ(editsEnabled(win, "Undo"), s.undoEnabled);
    }
    EXPECT_EQ(editsChild<QLineEdit>(win, "ResWidth")->text(), QStringLiteral("800"));
    EXPECT_TRUE(ew.w().layoutEdited) << "closing asks before a new size is lost";
    editsClose(win);
    EXPECT_TRUE(win.isNull());
}

TEST(SizeForms, TheBackgroundPicturesSize)
{
    // -1 is not a Tag: it picks the separate resize command, while 13 picks the Window Size item.
    // Both must give the same result.
    for (const int tag : {-1, 13}) {
        SCOPED_TRACE(tag);
        EditsWindow ew({editsBox(5, 10, 10, 20, 20, 1)});
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        // The flag and the bytes are set together; the picture is stored in the layout as a BMP
        // file's bytes.
        ew.cab().layout.hasBackgroundPicture = true;
        ew.cab().layout.backgroundPicture = imageToBmpBytes(picture);
        // The second branch triggers its item directly, without trigger() and its check that the
        // item is enabled.
        if (tag < 0) {
            ew.trigger("NewMenu", "ResizeLayouttoBackgroundImage1Click");
        } else if (QAction* a = ew.item("NewMenu", "WindowSizeClick", tag)) {
            a->trigger(); // the hidden "Background Bitmap" item
        }
        EXPECT_EQ(QSize(ew.cab().layout.width, ew.cab().layout.height), QSize(200, 100));
        EXPECT_EQ(ew.stored(0), QRect(0, 0, 200, 100));
        // Only the layout and its Background take the picture's size. The component is neither
        // moved nor scaled.
        EXPECT_EQ(ew.stored(1), QRect(10, 10, 20, 20));
        EXPECT_TRUE(ew.w().layoutEdited);
    }
    // Without a picture nothing changes.
    EditsWindow plain;
    plain.w().resizeLayoutToBackground();
    EXPECT_EQ(QSize(plain.cab().layout.width, plain.cab().layout.height), QSize(800, 600));
}

TEST(SizeForms, WithoutABackgroundOnlyTheLayoutSizeChanges)
{
    EditsWindow ew({editsBox(5, 10, 10, 20, 20, 1)});
    // Removes the Background, so the button becomes record 0 and the layout has no record to carry
    // its size.
    ew.cab().layout.records.erase(ew.cab().layout.records.begin());
    ew.cab().refreshAfterRecordEdit(false);
    ew.w().setLayoutSize(640, 480);
    EXPECT_EQ(ew.cab().layout.width, 640);
    EXPECT_EQ(ew.cab().layout.height, 480);
    ASSERT_EQ(ew.count(), 1u);
    EXPECT_EQ(ew.cab().layout.records[0].type, 5u) << "no Background record made";
}

TEST(SizeForms, SizeDialogSetsTheSelectionsSizes)
{
    EditsWindow ew(
        {editsBox(5, 10, 10, 40, 30, 1), editsBox(5, 100, 20, 25, 15, 2), editsBox(5, 200, 30, 60, 45, 3)});
    // Each run of the dialog: what is done while it is shown, and whether Apply ends it.
    auto run = [&ew](std::function<void(QWidget*)> whileShown) {
        ew.select({1, 2, 3});
        // The dialog runs its own event loop, so trigger() does not return until it is closed. The
        // work is therefore queued first, and the timer fires inside that loop.
        QTimer::singleShot(0, &ew.w(), [&ew, whileShown] {
            QWidget* d = ew.w().sizeDialog ? ew.w().sizeDialog->window.data() : nullptr;
            if (!d) {
                ADD_FAILURE() << "no Size dialog";
                return;
            }
            EXPECT_TRUE(d->isVisible());
            whileShown(d);
            // Closes a dialog that whileShown left open; otherwise the loop would not end and the
            // test would hang. This also covers an ASSERT that left whileShown early.
            if (d->isVisible())
                editsClick(d, "Cancel");
        });
        ew.trigger("GroupMenu", "SizeClick");
    };
    struct Case {
        const char* name;
        // Index in the Width group: 0 No Change, 1 shrink to the smallest, 2 grow to the largest,
        // 3 the typed width.
        int widthMode;
        QString width;
        bool applyEnabled;
        std::vector<int> widths;
    };
    // The smallest width accepted is 5. A leading $ marks a hexadecimal number, so $10 is 16. Too
    // small or empty text disables Apply, but only while the typed width is the chosen mode:
    // beside No Change even a 2 leaves Apply enabled and changes nothing.
    const Case cases[] = {
        {"Width: 4 is too small", 3, "4", false, {40, 25, 60}},
        {"Width: 5", 3, "5", true, {5, 5, 5}},
        {"Width: $10 is 16", 3, "$10", true, {16, 16, 16}},
        {"Width: empty", 3, "", false, {40, 25, 60}},
        {"an edit beside No Change is ignored", 0, "2", true, {40, 25, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the sizes back, since a row that was applied leaves all three equally wide.
        ew.cab().setComponentRect(1, 10, 10, 40, 30);
        ew.cab().setComponentRect(2, 100, 20, 25, 15);
        ew.cab().setComponentRect(3, 200, 30, 60, 45);
        ew.cab().refreshAfterRecordEdit(false);
        run([&c](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Size"));
            editsClickRadio(d, "Width", c.widthMode);
            editsType(d, "SetWidth", c.width);
            EXPECT_EQ(editsEnabled(d, "Apply"), c.applyEnabled);
            if (c.applyEnabled)
                editsClick(d, "Apply");
        });
        for (std::size_t i = 1; i <= 3; ++i)
            EXPECT_EQ(ew.stored(i).width(), c.widths[i - 1]) << i;
    }

    // Shrink and grow, positions kept.
    struct Mode {
        int widthMode, heightMode;
        std::vector<QRect> after;
    };
    // The widths are 40, 25 and 60 and the heights 30, 15 and 45. Shrinking the width gives 25 for
    // all with the heights untouched; growing both gives 60 x 45.
    for (const Mode& m : {Mode{1, 0, {{10, 10, 25, 30}, {100, 20, 25, 15}, {200, 30, 25, 45}}},
                          Mode{2, 2, {{10, 10, 60, 45}, {100, 20, 60, 45}, {200, 30, 60, 45}}}}) {
        SCOPED_TRACE(m.widthMode);
        ew.cab().setComponentRect(1, 10, 10, 40, 30);
        ew.cab().setComponentRect(2, 100, 20, 25, 15);
        ew.cab().setComponentRect(3, 200, 30, 60, 45);
        ew.cab().refreshAfterRecordEdit(false);
        run([&m](QWidget* d) {
            editsClickRadio(d, "Width", m.widthMode);
            editsClickRadio(d, "Height", m.heightMode);
            editsClick(d, "Apply");
        });
        for (std::size_t i = 1; i <= 3; ++i)
            EXPECT_EQ(ew.stored(i), m.after[i - 1]) << i;
    }

    // Reset On Close on: every showing starts from No Change and empty edits; off: kept.
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset);
        // The first run sets the check box, chooses the typed width and is cancelled by run().
        // What it left behind is read in the second run.
        run([reset](QWidget* d) {
            if (auto* box = editsChild<QCheckBox>(d, "ResetOnClose"))
                box->setChecked(reset);
            editsClickRadio(d, "Width", 3);
            editsType(d, "SetWidth", QStringLiteral("33"));
        });
        run([reset](QWidget* d) {
            auto* g = editsChild<QWidget>(d, "Width");
            const QList<QRadioButton*> buttons =
                g ? g->findChildren<QRadioButton*>() : QList<QRadioButton*>{};
            ASSERT_EQ(buttons.size(), 4);
            EXPECT_EQ(buttons[0]->isChecked(), reset);
            EXPECT_EQ(buttons[3]->isChecked(), !reset);
            EXPECT_EQ(editsChild<QLineEdit>(d, "SetWidth")->text(), reset ? QString() : QStringLiteral("33"));
            // Enabled in both rounds: No Change needs no number, and the kept 33 is large enough.
            EXPECT_EQ(editsEnabled(d, "Apply"), true);
        });
    }
    // 60 is the width left by growing to the largest above, the last run that was applied.
    EXPECT_EQ(ew.stored(1).width(), 60) << "cancelled runs change nothing";
}

// ---------------------------------------------------------------------------------------------

TEST(RenumberForm, OffsetsOneLampSlotOfTheTargetLamps)
{
    // Three lamps with two slots each, then two with one slot close to the ends of the number
    // range, then a button whose number 12 equals that of a lamp.
    const std::vector<tamb::RecTags> lamps = {editsLamp(10, 10, {10, 50}), editsLamp(40, 10, {11, 51}),
                                              editsLamp(70, 10, {12, 52}), editsLamp(100, 10, {5}),
                                              editsLamp(130, 10, {620}),   editsBox(5, 160, 10, 40, 20, 12)};
    struct Case {
        const char* name;
        std::vector<int> selection;
        // Index of the highlighted record, or -1 for none.
        int highlight;
        int slot;
        QString offset;
        // -2 is what lampSlots gives for a slot with no lamp assigned.
        std::vector<std::vector<int>> firstTwo; // slots 0 and 1 of records 1 to 5 afterwards
        std::vector<int> numbers;               // base tag 5 of records 1 to 5
    };
    // Changing the first slot also changes the component's number in base tag 5; changing the
    // second does not. A result outside the range leaves the lamp as it was: 5 - 20 is below 0 and
    // 620 + 4 = 624 is too high. The offset may carry a plus sign. With nothing selected the
    // highlighted lamp is used, so 5 + 10 gives 15.
    const Case cases[] = {
        {"Lamp 1 + 100",
         {1, 2, 3},
         -1,
         0,
         "100",
         {{110, 50}, {111, 51}, {112, 52}, {5, -2}, {620, -2}},
         {110, 111, 112, 5, 620}},
        {"Lamp 2 + 100",
         {1, 2, 3},
         -1,
         1,
         "+100",
         {{10, 150}, {11, 151}, {12, 152}, {5, -2}, {620, -2}},
         {10, 11, 12, 5, 620}},
        {"-20 on 5",
         {4},
         -1,
         0,
         "-20",
         {{10, 50}, {11, 51}, {12, 52}, {5, -2}, {620, -2}},
         {10, 11, 12, 5, 620}},
        {"+4 on 620",
         {5},
         -1,
         0,
         "4",
         {{10, 50}, {11, 51}, {12, 52}, {5, -2}, {620, -2}},
         {10, 11, 12, 5, 620}},
        {"the highlighted lamp alone",
         {},
         4,
         0,
         "10",
         {{10, 50}, {11, 51}, {12, 52}, {15, -2}, {620, -2}},
         {10, 11, 12, 15, 620}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditsWindow ew(lamps);
        ew.select(c.selection);
        if (c.highlight >= 0)
            ew.cab().highlightItem(9, c.highlight);
        // The item's Tag is the slot to change, counted from 0: "Lamp 1" has Tag 0.
        ew.trigger("GroupMenu", "RenumberClick", c.slot);
        QPointer<QWidget> win = ew.w().renumberWindow;
        ASSERT_NE(win, nullptr);
        EXPECT_EQ(win->windowTitle(), QStringLiteral("Renumber"));
        EXPECT_EQ(editsChild<QLineEdit>(win, "Offset")->text(), QStringLiteral("0"));
        editsType(win, "Offset", c.offset);
        editsClick(win, "OKButton");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(win.isNull()) << "closed and deleted by OK";
        bool changed = false;
        for (std::size_t i = 1; i <= 5; ++i) {
            const tamb::RecTags t = ew.tags(i);
            // Asking for twelve slots makes index 1 valid for the lamps with a single slot too.
            const std::vector<int> slots = t.lampSlots(12);
            EXPECT_EQ(slots[0], c.firstTwo[i - 1][0]) << i;
            EXPECT_EQ(slots[1], c.firstTwo[i - 1][1]) << i;
            EXPECT_EQ(tamb::tagInt(t.base, 5, -1), c.numbers[i - 1]) << i;
            // Compared with the starting records, so that the edited flag is expected only when a
            // lamp really changed. The two refused offsets must leave it false.
            changed |= slots[0] != lamps[i - 1].lampSlots(12)[0] || slots[1] != lamps[i - 1].lampSlots(12)[1];
        }
        EXPECT_EQ(tamb::tagInt(ew.tags(6).base, 5, -1), 12) << "a button is never changed";
        EXPECT_EQ(ew.w().layoutEdited, changed);
        EXPECT_EQ(ew.cab().selection, c.selection);
    }

    // A lamp of one slot afterwards records twelve, one assigned.
    EditsWindow ew(lamps);
    ew.select({4});
    ew.w().renumberLamps(0, 1);
    const tamb::RecTags t = ew.tags(4);
    // Base tag 56 holds the number of slots and 28 the number assigned. The lamp had the number 5,
    // so an offset of 1 gives 6.
    EXPECT_EQ(tamb::tagInt(t.base, 56, -1), 12);
    EXPECT_EQ(tamb::tagInt(t.base, 28, -1), 1);
    EXPECT_EQ(t.lampSlots(12)[0], 6);

    // Cancel closes without a change.
    ew.trigger("GroupMenu", "RenumberClick", 0);
    // The offset is typed but not applied, so slot 0 must still hold the 6 from above.
    QPointer<QWidget> win = ew.w().renumberWindow;
    editsType(win, "Offset", QStringLiteral("3"));
    editsClick(win, "CancelButton");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(win.isNull());
    EXPECT_EQ(ew.tags(4).lampSlots(12)[0], 6);
}

// ---------------------------------------------------------------------------------------------

TEST(ArrangeSelection, MirrorTwiceAndRotateThereAndBack)
{
    struct Case {
        const char* name;
        const char* handler;
        // Tags of the two items run in turn; the second has to take back the first. A mirror is
        // its own opposite, while a rotation needs the other direction.
        int first, second;
        std::vector<QRect> once; // after the first item
    };
    // The union runs 10 to 60 across (even) and 10 to 50 down.
    const Case cases[] = {
        {"left to right, even", "FlipClick", 1, 1, {{40, 10, 20, 20}, {10, 30, 20, 20}}},
        {"top to bottom, even", "FlipClick", 0, 0, {{10, 30, 20, 20}, {40, 10, 20, 20}}},
        {"rotate +90 then -90", "RotateClick", 1, 0, {{35, 5, 20, 20}, {15, 35, 20, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditsWindow ew({editsBox(5, 10, 10, 20, 20, 1), editsBox(5, 40, 30, 20, 20, 2)});
        ew.select({1, 2});
        ew.trigger("GroupMenu", c.handler, c.first);
        EXPECT_EQ(ew.stored(1), c.once[0]);
        EXPECT_EQ(ew.stored(2), c.once[1]);
        EXPECT_EQ(ew.w().alignUndo.size(), 2u);
        ew.trigger("GroupMenu", c.handler, c.second);
        EXPECT_EQ(ew.stored(1), QRect(10, 10, 20, 20));
        EXPECT_EQ(ew.stored(2), QRect(40, 30, 20, 20));
        EXPECT_TRUE(ew.w().layoutEdited);
        // Undo Align takes back the last arrangement only, keeping sizes changed since.
        ew.cab().setComponentRect(1, 10, 10, 26, 20);
        // The last arrangement was the second item, so Undo Align must lead back to the state
        // after the first one and not to the start.
        ew.cab().refreshAfterRecordEdit(false);
        ew.trigger("GroupMenu", "UndoAlignClick");
        EXPECT_EQ(ew.stored(1), QRect(c.once[0].topLeft(), QSize(26, 20)));
        EXPECT_EQ(ew.stored(2), c.once[1]);
    }
    // An odd union width: the exact middle keeps two mirrors from creeping.
    EditsWindow ew({editsBox(5, 10, 10, 20, 20, 1), editsBox(5, 40, 30, 31, 20, 2)});
    ew.select({1, 2});
    // The union runs from 10 to 71, so the middle is 40.5. 10 + 71 - 10 - 20 gives 51 and 10 + 71
    // - 40 - 31 gives 10. With the middle rounded, two mirrors would not end at 10 and 40 again.
    ew.trigger("GroupMenu", "FlipClick", 1);
    EXPECT_EQ(ew.stored(1).x(), 51);
    EXPECT_EQ(ew.stored(2).x(), 10);
    ew.trigger("GroupMenu", "FlipClick", 1);
    EXPECT_EQ(ew.stored(1).x(), 10);
    EXPECT_EQ(ew.stored(2).x(), 40);
}

TEST(ArrangeSelection, ComponentsOutsideTheIndexAreLeftAlone)
{
    // Record 3 lies on another screen: selected, but not in the current screen's index.
    tamb::RecTags other = editsBox(5, 300, 300, 90, 70, 3);
    // Base tag 61 puts the record on a screen other than the current one.
    tamb::setTagInt(other.base, 61, 1);
    EditsWindow ew({editsBox(5, 10, 10, 40, 20, 1), editsBox(5, 100, 50, 25, 30, 2), other});
    QRect probe;
    // The test means nothing if record 3 is in the index, so it stops here in that case.
    ASSERT_FALSE(MainWindow::indexedRect(ew.cab(), 3, probe));
    struct Case {
        const char* name;
        std::function<void()> act;
        QRect first, second;
    };
    // Record 3 must not count towards the union either. Without it the union runs from 10 to 125,
    // so the mirror puts the first at 135 - 10 - 40 = 85. The rotation about 67.5, 45 gives the
    // first a corner of 72.5, -2.5, which rounds away from zero to 73, -3. Shrinking takes the
    // smallest width, 25, and the smallest height, 20, from records 1 and 2.
    const Case cases[] = {
        {"left sides",
         [&] { ew.trigger("GroupMenu", "QuickAlignClick", 2); },
         {10, 10, 40, 20},
         {10, 50, 25, 30}},
        {"mirror", [&] { ew.trigger("GroupMenu", "FlipClick", 1); }, {85, 10, 40, 20}, {10, 50, 25, 30}},
        {"rotate", [&] { ew.trigger("GroupMenu", "RotateClick", 1); }, {73, -3, 40, 20}, {35, 75, 25, 30}},
        {"shrink to smallest",
         [&] { ew.w().sizeSelection(1, 0, 1, 0); },
         {10, 10, 25, 20},
         {100, 50, 25, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ew.cab().setComponentRect(1, 10, 10, 40, 20);
        ew.cab().setComponentRect(2, 100, 50, 25, 30);
        ew.cab().refreshAfterRecordEdit(false);
        // Record 3 is selected in each run, so a command has to leave it out by itself.
        ew.select({1, 2, 3});
        c.act();
        EXPECT_EQ(ew.stored(1), c.first);
        EXPECT_EQ(ew.stored(2), c.second);
        EXPECT_EQ(ew.stored(3), QRect(300, 300, 90, 70)) << "kept at its stored geometry";
    }
    EXPECT_EQ(ew.w().alignUndo.size(), 2u) << "the undo holds only what was moved";
}

TEST(ArrangeSelection, GroupPropertiesHighlightsTheFirstSelected)
{
    EditsWindow ew({editsBox(5, 10, 10, 40, 20, 1), editsBox(5, 100, 50, 25, 30, 2)});
    ew.select({2});
    ew.trigger("GroupMenu", "Properties2Click");
    EXPECT_TRUE(ew.cab().picked);
    EXPECT_EQ(ew.cab().pickNumber, 2);
    // The properties window has to follow the highlight to the same record.
    EXPECT_EQ(ew.props().shownIndex, 2);
    ew.select({});
    // Triggered without opening the popup first and without the enabled check in trigger().
    if (QAction* a = ew.item("GroupMenu", "Properties2Click"))
        a->trigger();
    EXPECT_FALSE(ew.cab().picked) << "an empty selection clears the highlight";
}

TEST(ComponentEdits, EveryItemOfTheseCommandsIsBound)
{
    EditsWindow ew({editsBox(5, 10, 10, 20, 20, 1), editsBox(5, 40, 10, 20, 20, 2)});
    // The handlers, and whether triggering each with two components selected is quiet (the
    // modal and window-opening ones are driven by the tests above instead).
    const struct {
        const char* handler;
        bool trigger;
    } handlers[] = {
        {"Properties2Click", false},
        {"DeleteItemClick", false},
        {"UndoClick", true},
        {"CopyComponentClick", true},
        {"Paste1Click", true},
        {"BringToFront1Click", true},
        {"SendToback1Click", true},
        {"BringToFront2Click", true},
        {"SendToBack2Click", true},
        {"Visible2Click", true},
        {"Visible1Click", true},
        {"AllVisibleClick", true},
        {"GroupAll1Click", true},
        {"SavePositionClick", true},
        {"RestorePositionClick", true},
        {"DeleteOffScreenCompsClick", true},
        {"QuickAlignClick", true},
        {"UndoAlignClick", true},
        {"RotateClick", true},
        {"FlipClick", true},
        {"Swap1Click", true},
        {"AlignmentClick", false},
        {"SizeClick", false},
        {"RenumberClick", false},
        {"WindowSizeClick", false},
        {"ResizeLayouttoBackgroundImage1Click", true},
    };
    for (const auto& h : handlers) {
        SCOPED_TRACE(h.handler);
        EXPECT_TRUE(ew.w().mainForm->isBound(QLatin1String(h.handler)));
        // Walks the whole form instead of one popup, because several items in different menus can
        // share a handler.
        std::vector<const dfm::Node*> stack{ew.w().mainForm->root.get()};
        int items = 0;
        while (!stack.empty()) {
            const dfm::Node* n = stack.back();
            stack.pop_back();
            if (const std::string* on = n->findProp("OnClick"); on && *on == h.handler) {
                auto* a = qobject_cast<QAction*>(ew.w().mainForm->find(QString::fromStdString(n->name)));
                ASSERT_NE(a, nullptr) << n->name;
                ++items;
                if (!h.trigger)
                    continue;
                // Selected again before each item, since the item before may have changed or
                // cleared the selection. The records are not reset: all items run on one window,
                // on what the earlier ones left.
                ew.select({1, 2});
                ew.w().lastStatusText.clear();
                a->trigger();
                // A command that is not available writes to the status text, as the classic layout
                // test below shows. Empty text therefore means the item ran its command.
                EXPECT_TRUE(ew.w().lastStatusText.isEmpty()) << ew.w().lastStatusText.toStdString();
            }
            for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
                stack.push_back(&*it);
        }
        // A handler without any item would pass the loop above unnoticed.
        EXPECT_GT(items, 0);
    }
    EXPECT_GE(ew.count(), 3u) << "the records are still there";
}

TEST(ComponentEdits, TheSelfTestFindsTheItemsByTheirClassicNames)
{
    EditsWindow ew;
    const struct {
        const char* name;
        const char* menu;
        const char* handler;
        int tag;
    } names[] = {
        {"Delete1", "PropertiesMenu", "DeleteItemClick", 0},
        {"Undo2", "NewMenu", "UndoClick", 0},
        {"AlignTops", "GroupMenu", "QuickAlignClick", 0},
        {"N1280x800", "NewMenu", "WindowSizeClick", 1},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        // Looks the item up by its component name and expects the very same action that the search
        // by handler and Tag finds.
        QAction* a = formItemAction(*ew.w().mainForm, QLatin1String(n.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a, ew.item(n.menu, n.handler, n.tag));
    }
}

TEST(ComponentEdits, AClassicLayoutRunsNoneOfThem)
{
    EditsWindow ew;
    Cabinet& c = ew.cab();
    // A default layout stands for a classic one: it has no records for these commands to work on.
    // The renderers are refreshed so that the cabinet takes over the replaced layout.
    c.layout = tamb::Layout{};
    c.refreshRenderers();
    ASSERT_TRUE(c.hasLayout);
    const struct {
        const char* menu;
        const char* handler;
        int tag;
        const char* text;
    } items[] = {
        {"PropertiesMenu", "DeleteItemClick", 0, "Delete"},
        {"GroupMenu", "QuickAlignClick", 0, "Top"},
        {"GroupMenu", "FlipClick", 1, "Left to Right"},
        {"GroupMenu", "AlignmentClick", 0, "Alignment"},
        {"GroupMenu", "SizeClick", 0, "Size"},
        {"GroupMenu", "RenumberClick", 0, "Lamp 1"},
        {"NewMenu", "DeleteOffScreenCompsClick", 0, "Delete Off Screen Components"},
    };
    for (const auto& i : items) {
        SCOPED_TRACE(i.handler);
        ew.w().lastStatusText.clear();
        // Triggered directly, so the command is reached even if the popup would disable the item.
        // The command itself has to refuse, with the item's caption in the status text.
        if (QAction* a = ew.item(i.menu, i.handler, i.tag))
            a->trigger();
        EXPECT_EQ(ew.w().lastStatusText,
                  QStringLiteral("%1 is not in this version yet").arg(QLatin1String(i.text)));
        // A refused command must not create a record or open a message box; the checks after the
        // loop do the same for the windows.
        EXPECT_TRUE(c.layout.records.empty());
        EXPECT_EQ(ew.boxes(), 0u);
    }
    EXPECT_TRUE(ew.w().alignmentWindow.isNull());
    EXPECT_TRUE(ew.w().renumberWindow.isNull());
    EXPECT_EQ(ew.w().sizeDialog, nullptr);
    EXPECT_FALSE(ew.w().layoutEdited);
}
