// The component properties window on a main window over layouts made in code: following the
// selection with its prompt, Apply and Undo, Previous and Next, the close rule, the status bar,
// and the window kept on the record it shows when records move or go, or when another cabinet
// takes it.
#include "ui/tests/propertiesfixture.h"

#include "forms/panels.h"

#include <QApplication>
#include <QCloseEvent>

using propstest::PropsWindow;

namespace {

QString panel(PropsWindow& pw, int n)
{
    auto* bar = pw.find<dfm::VclStatusBar>("StatusBar1");
    return bar && n < bar->panelTexts.size() ? bar->panelTexts[n] : QStringLiteral("<none>");
}

} // namespace

TEST(PropertiesWindow, ShowsTheHighlightedItemOrTheBackground)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    ASSERT_TRUE(p.formBuilt());
    EXPECT_TRUE(p.isShown());
    // Kind 9 means a record of the layout, and the index then points into layout.records, where
    // this layout has its Background at 0.
    EXPECT_EQ(p.shownKind, 9);
    EXPECT_EQ(p.shownIndex, 0) << "no highlight: the screen's Background record";
    EXPECT_EQ(pw.currentPage(), QStringLiteral("Background"));
    EXPECT_FALSE(pw.enabled("Apply"));
    EXPECT_FALSE(pw.enabled("Undo"));

    struct Case {
        const char* what;
        bool picked;
        int kind, number;
        int shownIndex;
        const char* page;
    };
    // In the last two rows the pick's number must not matter: kind 7 is not a component, and
    // without a highlight the 2 left in pickNumber is stale.
    const Case cases[] = {
        {"a lamp", true, 9, 1, 1, "Lamp"},
        {"the button", true, 9, 3, 3, "Button"},
        {"kind 7 counts as none", true, 7, 0, 0, "Background"},
        {"no highlight", false, 9, 2, 0, "Background"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pw.cab().picked = c.picked;
        pw.cab().pickKind = c.kind;
        pw.cab().pickNumber = c.number;
        // Following always loads anew, even when the record stays the same: the last two cases
        // both show index 0 and still raise the count by one.
        const std::uint64_t before = p.generation;
        EXPECT_TRUE(p.followSelection());
        EXPECT_EQ(p.generation, before + 1);
        EXPECT_EQ(p.shownIndex, c.shownIndex);
        EXPECT_TRUE(p.recordDecoded);
        EXPECT_EQ(pw.currentPage(), QLatin1String(c.page));
    }
    EXPECT_EQ(pw.boxes(), 0u);

    // A screen without a Background shows an empty record form.
    pw.cab().layout.records.erase(pw.cab().layout.records.begin());
    // The record was erased directly in the layout, so the cabinet has to be brought up to date
    // before the window follows it.
    pw.cab().refreshAfterRecordEdit(false);
    pw.cab().picked = false;
    EXPECT_TRUE(p.followSelection());
    EXPECT_EQ(p.shownKind, 9);
    // -1 means that no record is shown. followSelection still succeeds, because finding nothing to
    // show is not a refusal.
    EXPECT_EQ(p.shownIndex, -1);
    EXPECT_FALSE(p.recordDecoded);
    EXPECT_EQ(pw.currentPage(), QStringLiteral("Background")) << "nothing shown: the page stays";
}

TEST(PropertiesWindow, EditsAreKeptAskedAboutOrDropped)
{
    struct Case {
        const char* what;
        bool sameItem;
        bool hidden;
        // 0 stands for no prompt, and then no answer is queued.
        int answer;
        bool followed;
        int boxes;
        int shownIndex;
        int storedX; // record 1's x afterwards
        bool stillEdited;
    };
    // Record 1 starts at x 100 and is edited to 111. Only Yes brings the 111 into the layout; No
    // moves on and drops it; Cancel stays on record 1 with the edit still pending.
    const Case cases[] = {
        {"same item while shown: nothing asked, edits kept", true, false, 0, true, 0, 1, 100, true},
        {"same item while hidden: reloaded without asking", true, true, 0, true, 0, 1, 100, false},
        {"another item, Cancel", false, false, QMessageBox::Cancel, false, 1, 1, 100, true},
        {"another item, No", false, false, QMessageBox::No, true, 1, 2, 100, false},
        {"another item, Yes", false, false, QMessageBox::Yes, true, 1, 2, 111, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, since the recorded prompts and the layout would otherwise
        // carry over to the next one.
        PropsWindow pw;
        ZidProperties& p = pw.props();
        ASSERT_TRUE(pw.show(1));
        pw.editX(111);
        EXPECT_TRUE(p.pendingApply());
        EXPECT_TRUE(pw.enabled("Undo"));
        if (c.hidden)
            p.hideWindow();
        // The answer has to be waiting before followSelection runs, because the prompt is raised
        // and answered inside that call.
        if (c.answer)
            pw.answer(c.answer);
        // The highlight moves first and the window follows second, so on Cancel the call returns
        // false with record 1 still shown.
        pw.cab().highlightItem(9, c.sameItem ? 1 : 2);
        EXPECT_EQ(p.followSelection(), c.followed);
        EXPECT_EQ(static_cast<int>(pw.boxes()), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(pw.lw->asked.boxes[0].title, QStringLiteral("Warning"));
            EXPECT_EQ(pw.lw->asked.boxes[0].text, QStringLiteral("Component Edited, Apply Changes?"));
        }
        EXPECT_EQ(p.shownIndex, c.shownIndex);
        EXPECT_EQ(pw.storedX(1), c.storedX);
        EXPECT_EQ(p.pendingApply(), c.stillEdited);
        // The layout holds 100 here and the working copy 111: a kept edit lives in the working
        // copy and not just in the box.
        if (c.stillEdited)
            EXPECT_EQ(tamb::tagInt(p.shownRecord.base, 1, 0), 111) << "the working copy is untouched";
    }
}

TEST(PropertiesWindow, ApplyWritesTheRecordAndUndoTakesTheEditsBack)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    ASSERT_TRUE(pw.show(1));
    pw.editX(140);
    // Typing changes the working copy only. The first round throws the edit away with Undo, the
    // second stores the same edit with Apply.
    EXPECT_EQ(pw.storedX(1), 100) << "nothing stored before Apply";
    pw.find<QAbstractButton>("Undo")->click();
    EXPECT_EQ(tamb::tagInt(p.shownRecord.base, 1, 0), 100) << "Undo reloads from the layout";
    EXPECT_FALSE(p.pendingApply());
    EXPECT_FALSE(pw.enabled("Undo"));

    pw.editX(140);
    pw.find<QAbstractButton>("Apply")->click();
    EXPECT_EQ(pw.storedX(1), 140);
    EXPECT_FALSE(p.pendingApply());
    EXPECT_FALSE(pw.enabled("Undo"));
    EXPECT_TRUE(pw.w().layoutEdited);
    EXPECT_TRUE(pw.w().windowTitle().contains(QStringLiteral("Edited")))
        << pw.w().windowTitle().toStdString();
    EXPECT_EQ(pw.cab().selection, std::vector<int>{1}) << "the applied record stays selected";
    // The rectangle comes from the cabinet and not from the stored record, so it shows that Apply
    // also refreshed what the cabinet draws from.
    EXPECT_EQ(pw.cab().componentRect(1).x(), 140) << "the cabinet was rebuilt";

    // A Background is applied with nothing selected.
    pw.cab().picked = false;
    ASSERT_TRUE(p.followSelection());
    ASSERT_EQ(p.shownIndex, 0);
    tamb::setTagInt(p.shownRecord.typeTags, 1, 0x203040);
    // The tag was written straight into the working copy, past the controls, so the edit has to be
    // announced before it is applied.
    p.recordEdited();
    p.applyProperties();
    EXPECT_TRUE(pw.cab().selection.empty());
    tamb::RecTags bg;
    ASSERT_TRUE(pw.cab().layout.records[0].decode(bg));
    EXPECT_EQ(tamb::tagInt(bg.typeTags, 1, 0), 0x203040);
}

TEST(PropertiesWindow, ApplyFollowsTheRecordItShowsOrRefusesWhenItIsGone)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    ASSERT_TRUE(pw.show(2));
    pw.editX(77);
    // Another tool puts a record in front of the shown one: it now sits at index 3.
    auto& recs = pw.cab().layout.records;
    // The insertion pushes the shown record from index 2 to 3 while the window still holds 2.
    // Writing by the old index would hit the lamp that has moved up from index 1.
    recs.insert(recs.begin() + 1, layouttest::boxRecord(4, 5, 5, 10, 10, 99));
    pw.cab().refreshAfterRecordEdit(false);
    p.applyProperties();
    EXPECT_EQ(pw.storedX(3), 77) << "the record shown, where it moved to";
    EXPECT_EQ(pw.storedX(2), 100) << "the record that took the old index is untouched";
    // The window takes over the new index as part of Apply, so later edits start from the right
    // place.
    EXPECT_EQ(p.shownIndex, 3);

    pw.editX(55);
    recs.erase(recs.begin() + 3);
    pw.cab().refreshAfterRecordEdit(false);
    // The copy is made after the erase and before Apply, so a difference can only come from Apply.
    // recs itself refers to the live layout.
    const std::vector<tamb::LayoutRecord> before = recs;
    p.applyProperties();
    ASSERT_EQ(recs.size(), before.size());
    for (std::size_t i = 0; i < recs.size(); ++i)
        EXPECT_TRUE(std::equal(recs[i].props.begin(), recs[i].props.end(), before[i].props.begin(),
                               before[i].props.end()))
            << "record " << i << " was overwritten";
    // A refused Apply must not cost the user the edits, so the working copy and the edited mark
    // both stay.
    EXPECT_TRUE(p.pendingApply()) << "the edits are kept";
    EXPECT_EQ(tamb::tagInt(p.shownRecord.base, 1, 0), 55);
    ASSERT_FALSE(pw.statusTexts.empty());
    EXPECT_EQ(pw.statusTexts.back(),
              QStringLiteral("The component shown is no longer in the layout: nothing was applied"));
}

TEST(PropertiesWindow, PreviousAndNextStepThroughRecords)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    // Clicks the button of the given name, Previous as well as Next.
    auto next = [&pw](const char* name) { pw.find<QAbstractButton>(name)->click(); };
    // The layout has four records, so index 3 is the last. With records the stepping stops at both
    // ends, unlike on a classic layout, where it wraps.
    ASSERT_TRUE(pw.show(3));
    next("Next");
    EXPECT_EQ(p.shownIndex, 3) << "Next on the last record does nothing";
    next("Previous");
    EXPECT_EQ(p.shownIndex, 2);
    EXPECT_TRUE(pw.cab().picked);
    EXPECT_EQ(pw.cab().pickNumber, 2);
    next("Previous");
    next("Previous");
    EXPECT_EQ(p.shownIndex, 0) << "the Background";
    EXPECT_FALSE(pw.cab().picked) << "reached by clearing the highlight";
    next("Previous");
    EXPECT_EQ(p.shownIndex, 0) << "Previous on the first record does nothing";

    // Cancelling the prompt puts the cabinet's highlight back.
    ASSERT_TRUE(pw.show(2));
    pw.editX(10);
    pw.answer(QMessageBox::Cancel);
    // The step moves the highlight to record 3 before the prompt. Cancel has to move it back to 2,
    // or the cabinet would mark one record while the window edits another.
    next("Next");
    EXPECT_EQ(p.shownIndex, 2);
    EXPECT_TRUE(pw.cab().picked);
    EXPECT_EQ(pw.cab().pickNumber, 2);
    EXPECT_TRUE(p.pendingApply());
}

TEST(PropertiesWindow, PreviousAndNextWrapOnAClassicLayout)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    Cabinet& c = pw.cab();
    // An empty layout has no records, so the components added below go into the classic lists,
    // such as layout.lamps.
    c.layout = tamb::Layout{};
    c.refreshRenderers();
    for (int i = 0; i < 3; ++i)
        c.designAddComponent(2, QPoint(20 + 60 * i, 20));
    ASSERT_TRUE(c.layout.records.empty()) << "a classic layout";
    c.picked = false;
    ASSERT_TRUE(p.followSelection());
    EXPECT_EQ(p.shownKind, -1) << "no highlight on a classic layout: the background";
    EXPECT_EQ(pw.currentPage(), QStringLiteral("Background"));
    std::vector<int> kinds;
    // Entries of kind 7 are not components that can be stepped to, so they are left out of the
    // count and the three lamps remain.
    for (const ItemRect& it : c.itemList())
        if (it.kind != 7)
            kinds.push_back(it.kind);
    ASSERT_EQ(kinds.size(), 3u);
    struct Step {
        int direction;
        int number;
    };
    // From the background Next takes the first item; past the last it wraps, and back.
    const Step steps[] = {{1, 0}, {1, 1}, {1, 2}, {1, 0}, {-1, 2}, {-1, 1}};
    // Starting on the background, three steps forward show 0, 1 and 2, the fourth wraps to 0, and
    // going back wraps from 0 to 2 and then reaches 1.
    for (const Step& s : steps) {
        p.stepComponent(s.direction);
        EXPECT_EQ(p.shownKind, 2);
        EXPECT_EQ(p.shownIndex, s.number);
    }
    // Cancel on a classic layout: the cabinet keeps the new highlight, the window the old item.
    p.setEdited(true);
    pw.answer(QMessageBox::Cancel);
    p.stepComponent(1);
    // The window stays on lamp 1 while the highlight is already on 2, which sets up the Apply
    // below.
    EXPECT_EQ(p.shownIndex, 1);
    EXPECT_EQ(c.pickNumber, 2);
    // Apply writes the form into the shown lamp and keeps the window on it.
    p.setEditText(QStringLiteral("Number1"), QStringLiteral("77"));
    // Apply has to go by the shown lamp and not by the highlight: the 77 belongs in lamps[1]
    // although the cabinet has picked 2.
    p.applyProperties();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(pw.statusTexts.empty()) << pw.statusTexts.front().toStdString();
    EXPECT_EQ(c.layout.lamps[1].number, 77);
    EXPECT_EQ(p.shownIndex, 1);
    EXPECT_FALSE(p.pendingApply());
    // Undo stays enabled after a classic Apply, while on a record layout it is disabled again.
    EXPECT_TRUE(pw.enabled("Undo"));
}

TEST(PropertiesWindow, ClosingAsksOnlyWhenEdited)
{
    struct Case {
        const char* what;
        bool edit;
        int answer;
        int boxes;
        int storedX;
    };
    const Case cases[] = {
        {"unedited", false, 0, 0, 100},
        {"edited, Yes", true, QMessageBox::Yes, 1, 123},
        {"edited, No", true, QMessageBox::No, 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PropsWindow pw;
        ZidProperties& p = pw.props();
        ASSERT_TRUE(pw.show(1));
        if (c.edit)
            pw.editX(123);
        if (c.answer)
            pw.answer(c.answer);
        // Read after the setup, so the one step expected below is the closing itself, with or
        // without a prompt.
        const std::uint64_t generation = p.generation;
        // A real close event goes through the window, which raises the prompt before hiding. Yes
        // stores 123 and No leaves 100, and neither leaves an edit pending.
        p.window()->close();
        EXPECT_FALSE(p.isShown());
        EXPECT_NE(pw.w().propertiesHost, nullptr) << "closing only hides";
        EXPECT_EQ(static_cast<int>(pw.boxes()), c.boxes);
        EXPECT_EQ(pw.storedX(1), c.storedX);
        EXPECT_FALSE(p.pendingApply());
        EXPECT_EQ(p.generation, generation + 1);
    }
}

TEST(PropertiesWindow, StatusBarPanels)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    ASSERT_TRUE(pw.show(2));
    EXPECT_EQ(panel(pw, 1), QStringLiteral("Background Size 400, 300"));
    EXPECT_EQ(panel(pw, 3), QStringLiteral("Components 4"));
    // The count takes in the Background: one Background and three components make 4.
    EXPECT_EQ(panel(pw, 4), QStringLiteral("Z-Order 2"));
    // The expected size is read from the window itself, since its frame depends on the platform.
    const QRect frame = pw.w().frameGeometry();
    EXPECT_EQ(panel(pw, 2), QStringLiteral("Window Size %1, %2").arg(frame.width()).arg(frame.height()));
    // Panel 0 follows the main cabinet's pointer while a record is shown.
    ASSERT_TRUE(pw.cab().pointerPosHook);
    pw.cab().pointerPosHook(12, 34);
    EXPECT_EQ(panel(pw, 0), QStringLiteral("X = 12, Y= 34"));
    // -1, -1 reports that there is no pointer position, and the panel goes back to blanks.
    pw.cab().pointerPosHook(-1, -1);
    EXPECT_EQ(panel(pw, 0), QStringLiteral("X =  , Y =   "));
    p.hideWindow();
    // The hook stays installed while the window is hidden and can still be called, so it has to
    // check for that itself.
    pw.cab().pointerPosHook(5, 6);
    EXPECT_EQ(panel(pw, 0), QStringLiteral("X =  , Y =   ")) << "a hidden window keeps its panel";
}

TEST(PropertiesWindow, FollowsTheSelectionHookAndAScreenPick)
{
    PropsWindow pw;
    ZidProperties& p = pw.props();
    pw.cab().highlightItem(9, 3);
    ASSERT_TRUE(pw.cab().componentsChangedHook);
    pw.cab().componentsChangedHook();
    EXPECT_EQ(p.shownIndex, 3) << "the main cabinet's selection hook";

    // A pick in another cabinet rebinds the window; pending edits of the old one are asked first.
    Cabinet other(static_cast<void*>(nullptr));
    // The second cabinet gets the same records, so index 2 is valid in both, and p.cabinet tells
    // which one the window is bound to.
    other.mirrorLayout(pw.cab().layout);
    other.rebuildComponentIndex();
    pw.w().installPropertiesHooks(&other);
    ASSERT_TRUE(other.componentPickHook);
    pw.editX(33);
    pw.answer(QMessageBox::Cancel);
    // The prompt for the old cabinet comes before the rebinding. After Cancel the window must
    // still have the main cabinet, record 3 and the pending edit.
    other.componentPickHook(2);
    EXPECT_EQ(p.cabinet, static_cast<Cabinet*>(pw.w().mainCabinet));
    EXPECT_EQ(p.shownIndex, 3);
    EXPECT_TRUE(p.pendingApply());

    pw.answer(QMessageBox::Yes);
    other.componentPickHook(2);
    // storedX reads the main cabinet, which shows that Yes applied the edit there before the
    // window moved to the other one.
    EXPECT_EQ(pw.storedX(3), 33) << "the old cabinet's record got its edits";
    EXPECT_EQ(p.cabinet, &other);
    EXPECT_EQ(p.shownIndex, 2);
    EXPECT_TRUE(p.isShown());

    // The screen going takes the window back to the main cabinet.
    pw.w().propertiesCabinetGone(&other);
    EXPECT_EQ(p.cabinet, static_cast<Cabinet*>(pw.w().mainCabinet));
    EXPECT_FALSE(p.isShown());

    // "Properties" run by the other cabinet's command asks the same before it rebinds; No drops
    // the edits of the main cabinet's record.
    pw.w().showProperties();
    ASSERT_TRUE(pw.show(2));
    pw.editX(44);
    pw.answer(QMessageBox::No);
    // The prompts of the steps above are still counted, so only the difference is checked.
    const std::size_t asked = pw.boxes();
    // withCabinet makes the other cabinet the one the command runs for, so showProperties has to
    // rebind the window to it.
    pw.w().withCabinet(&other, [&pw] { pw.w().showProperties(); });
    EXPECT_EQ(pw.boxes(), asked + 1);
    EXPECT_EQ(p.cabinet, &other);
    EXPECT_EQ(pw.storedX(2), 150) << "nothing applied";
    EXPECT_TRUE(p.isShown());
    EXPECT_FALSE(p.pendingApply());
    // The window still points at other, and other is destroyed before pw because it was declared
    // later. The window must let go of it first.
    pw.w().propertiesCabinetGone(&other);
}

TEST(PropertiesWindow, MenuItemsOpenIt)
{
    PropsWindow pw;
    pw.props().hideWindow();
    for (const char* handler : {"Properties1Click", "Properties2Click"}) {
        SCOPED_TRACE(handler);
        // Hidden before each handler, so the second one cannot pass on the window that the first
        // one opened.
        pw.props().hideWindow();
        pw.w().mainForm->dispatch(QLatin1String(handler), QStringLiteral("OnClick"), nullptr, nullptr);
        EXPECT_TRUE(pw.props().isShown());
    }
    // parityForms is a function object that may be unset, so it is tested before it is called.
    ASSERT_TRUE(pw.w().parityForms);
    const auto forms = pw.w().parityForms();
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].first, QStringLiteral("TPROPERTIESFORM"));
    EXPECT_EQ(forms[0].second, pw.props().form.get());
}
