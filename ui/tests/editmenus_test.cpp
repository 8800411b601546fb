// The design popups of the main form driven through their items: the runner on classic and
// record layouts, the refresh after an edit, the items' states as a popup opens, the new
// components and matrices, and the award ladder.
#include "forms/form.h"
#include "render/recimages.h"
#include "ui/awdsladder.h"
#include "ui/designcommands.h"
#include "ui/formstest.h"
#include "ui/tests/propertiesfixture.h"

#include <QMenu>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using propstest::PropsWindow;

namespace {

// The items of the form with this handler, in form order.
std::vector<QAction*> editMenusItems(MainWindow& w, const std::string& handler)
{
    // Walks the form tree with an explicit stack. Children are pushed in reverse so the first
    // child is popped first, which keeps the result in form order. Nodes with the handler that are
    // not a QAction on the built form are left out.
    std::vector<QAction*> out;
    std::vector<const dfm::Node*> stack{w.mainForm->root.get()};
    while (!stack.empty()) {
        const dfm::Node* n = stack.back();
        stack.pop_back();
        if (const std::string* h = n->findProp("OnClick"); h && *h == handler)
            if (auto* a = qobject_cast<QAction*>(w.mainForm->find(QString::fromStdString(n->name))))
                out.push_back(a);
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(&*it);
    }
    return out;
}

// With the default tag of -1 the first item in form order is returned. A tag of 0 or more picks
// among items that share a handler, as the matrix commands do. When nothing fits, the test is
// marked failed and the caller gets null.
QAction* editMenusItem(MainWindow& w, const std::string& handler, int tag = -1)
{
    for (QAction* a : editMenusItems(w, handler))
        if (tag < 0 || a->property("Tag").toInt() == tag)
            return a;
    ADD_FAILURE() << "no item for " << handler;
    return nullptr;
}

void triggerItem(MainWindow& w, const std::string& handler, int tag = -1)
{
    if (QAction* a = editMenusItem(w, handler, tag))
        a->trigger();
}

// Emits the signal a menu sends before it opens, without showing it. The item states are worked
// out at that moment, so a test calls this after changing the layout and before reading an item.
void openPopup(MainWindow& w, const char* menu)
{
    QMenu* m = w.mainForm->findMenu(QLatin1String(menu));
    ASSERT_NE(m, nullptr) << menu;
    Q_EMIT m->aboutToShow();
}

// The popup items by their classic names.
QAction* popupItemNamed(MainWindow& w, const char* name)
{
    // The menu is stored with the handler because a handler alone is ambiguous:
    // CopyComponentClick, UndoClick and SaveToFile1Click each occur in two of these menus.
    static const std::map<std::string, std::pair<const char*, const char*>> kItems = {
        {"CopyComponent", {"PropertiesMenu", "CopyComponentClick"}},
        {"Undo1", {"PropertiesMenu", "UndoClick"}},
        {"Visible2", {"PropertiesMenu", "Visible2Click"}},
        {"DeleteOverlay", {"PropertiesMenu", "DeleteOverlayClick"}},
        {"SaveToFile2", {"PropertiesMenu", "SaveToFile1Click"}},
        {"Properties2", {"GroupMenu", "Properties2Click"}},
        {"DeleteBlock1", {"GroupMenu", "DeleteItemClick"}},
        {"Swap1", {"GroupMenu", "Swap1Click"}},
        {"GroupApply", {"GroupMenu", "SelectionApplyClick"}},
        {"SaveToFile1", {"GroupMenu", "SaveToFile1Click"}},
        {"GroupCopy", {"GroupMenu", "CopyComponentClick"}},
        {"Paste1", {"NewMenu", "Paste1Click"}},
        {"Undo2", {"NewMenu", "UndoClick"}},
        {"ResizeLayouttoBackgroundImage1", {"NewMenu", "ResizeLayouttoBackgroundImage1Click"}},
        {"EditScreenTitle", {"NewMenu", "EditScreenTitleClick"}},
        {"DeleteScreen", {"NewMenu", "DeleteScreenClick"}},
    };
    // Found by its caption instead of a handler, hence the null second argument.
    if (std::string(name) == "WindowSize1")
        return w.popupItem("NewMenu", nullptr, "Window Size");
    // An unknown name gives null, which itemEnabled reports as a failure, so a mistyped name can't
    // pass for a disabled item.
    const auto it = kItems.find(name);
    return it == kItems.end() ? nullptr : w.popupItem(it->second.first, it->second.second);
}

bool itemEnabled(MainWindow& w, const char* name)
{
    QAction* a = popupItemNamed(w, name);
    EXPECT_NE(a, nullptr) << name;
    return a && a->isEnabled();
}

tamb::RecTags decodedAt(Cabinet& c, std::size_t i)
{
    // Starts as empty tags, so if the record does not decode the failure is reported here and the
    // caller goes on with default values.
    tamb::RecTags t;
    EXPECT_TRUE(c.layout.records[i].decode(t)) << i;
    return t;
}

tamb::RecTags lampRecord(int x, int lamp, bool led)
{
    tamb::RecTags t = tamb::RecTags::make(4, x, 10, 17, 17, lamp);
    t.setSingleLamp(lamp);
    // Type tag 36 is what sets an LED apart from a lamp; the two are numbered separately.
    if (led)
        tamb::setTagByte(t.typeTags, 36, 1);
    return t;
}

// A record layout of a Background and the given records, on a window with its properties window.
struct EditWindow : PropsWindow {
    explicit EditWindow(const std::vector<tamb::RecTags>& records = {}, int width = 400, int height = 300)
        : PropsWindow(layoutOf(records, width, height))
    {
        w().layoutEdited = false;
        cab().selection.clear();
        cab().picked = false;
    }
    static tamb::Layout layoutOf(const std::vector<tamb::RecTags>& records, int width, int height)
    {
        return propstest::layoutWith(records, width, height);
    }
    // The same window over a fresh layout, as a new window would show it.
    void reset(const std::vector<tamb::RecTags>& records = {})
    {
        Cabinet& c = cab();
        c.layout = layoutOf(records, 400, 300);
        c.selection.clear();
        c.picked = false;
        c.zoomLevel = 0;
        c.clipboard.clear();
        c.clipboardFull = false;
        c.clearDeleteUndo();
        // A negative point means there has been no right press; new components then go to the
        // origin.
        c.menuPoint = QPoint(-1, -1);
        c.refreshAfterRecordEdit(false);
        props().followSelection();
        w().layoutEdited = false;
    }
    std::size_t count() { return cab().layout.records.size(); }
    tamb::RecTags last() { return decodedAt(cab(), count() - 1); }
};

} // namespace

// ---------------------------------------------------------------------------------------------

TEST(EditDispatch, ClassicLayoutTakesOnlyTheTypedListComponents)
{
    EditWindow ew;
    Cabinet& c = ew.cab();
    // A default-constructed layout has no records, which makes it a classic one; its lamps live in
    // layout.lamps instead. That is why the test checks both lists after each command.
    c.layout = tamb::Layout{};
    c.refreshRenderers();
    ASSERT_TRUE(c.hasLayout);
    ASSERT_LT(c.menuPoint.x(), 0) << "no right press yet";
    triggerItem(ew.w(), "NewLamp1Click");
    EXPECT_TRUE(c.layout.records.empty());
    ASSERT_EQ(c.layout.lamps.size(), 1u) << "a classic lamp through the design-mode add";
    EXPECT_EQ(ew.props().shownKind, 2) << "the properties window follows the new lamp";

    // Delete is refused here with a status message, so the lamp count from before has to be
    // unchanged.
    const std::size_t lamps = c.layout.lamps.size();
    ew.w().lastStatusText.clear();
    triggerItem(ew.w(), "DeleteItemClick");
    EXPECT_EQ(ew.w().lastStatusText, QStringLiteral("Delete is not in this version yet"));
    EXPECT_EQ(ew.w().lastStatusMs, 6000);
    EXPECT_EQ(c.layout.lamps.size(), lamps);
    EXPECT_TRUE(c.layout.records.empty());

    // A matrix refuses the classic layout.
    triggerItem(ew.w(), "NewLampMatrixStd1Click");
    EXPECT_EQ(ew.w().lastStatusText,
              QStringLiteral("This device needs a z20 (.kpw) layout: New Layout makes one"));
    EXPECT_TRUE(c.layout.records.empty());
}

TEST(EditDispatch, WithoutALayoutARunnerCommandMakesOne)
{
    layouttest::LayoutWindow lw;
    Cabinet& c = lw.cab();
    ASSERT_FALSE(c.hasLayout);
    // The command first makes an 800 by 600 record layout, then adds its own component, type 3, as
    // the last record and leaves the window in edit mode.
    triggerItem(lw.w(), "FancyReel1Click");
    EXPECT_EQ(c.layout.width, 800);
    EXPECT_EQ(c.layout.height, 600);
    ASSERT_FALSE(c.layout.records.empty());
    EXPECT_EQ(c.layout.records.back().type, 3u);
    EXPECT_TRUE(c.editMode);
}

TEST(EditDispatch, RefreshSequencesCallTheHooksInOrder)
{
    EditWindow ew({lampRecord(10, 1, false), lampRecord(40, 2, false), lampRecord(70, 3, false)});
    Cabinet& c = ew.cab();
    std::vector<std::string> calls;
    // The three hooks write to one list, so comparing it checks the order as well as which of them
    // ran.
    c.layoutChangedHook = [&](Cabinet*) { calls.push_back("rebuilt"); };
    c.componentsChangedHook = [&] { calls.push_back("selection"); };
    c.layoutEditedHook = [&] { calls.push_back("edited"); };

    // Refreshes and picks record 2 but does not call the edited hook; refreshAfterLayoutEdit
    // further down does, as its last step.
    refreshCabinetAfterEdit(&c, 2, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"rebuilt", "selection"}));
    EXPECT_TRUE(c.picked);
    EXPECT_EQ(c.pickNumber, 2);

    calls.clear();
    // Deliberately in falling order: a refresh that rebuilt or sorted the selection would return
    // 1, 3.
    c.selection = {3, 1};
    std::swap(c.layout.records[1], c.layout.records[3]);
    ew.w().refreshAfterLayoutEdit();
    EXPECT_EQ(calls, (std::vector<std::string>{"rebuilt", "selection", "edited"}));
    EXPECT_EQ(c.selection, (std::vector<int>{3, 1})) << "put back as it was, unsorted";
}

TEST(EditDispatch, CommandTargetsNeverTakeThePointer)
{
    EditWindow ew({lampRecord(10, 1, false), lampRecord(40, 2, false)});
    Cabinet& c = ew.cab();
    // The pointer is over record 1. editTargets falls back to it, while commandTargets stays empty
    // until something is highlighted or selected. A selection then wins over the highlighted
    // record 2.
    c.hoverIndex = 1;
    EXPECT_TRUE(ew.w().commandTargets().empty());
    EXPECT_EQ(c.editTargets(), std::vector<int>{1});
    c.highlightItem(9, 2);
    EXPECT_EQ(ew.w().commandTargets(), std::vector<int>{2});
    c.selection = {1, 2};
    EXPECT_EQ(ew.w().commandTargets(), (std::vector<int>{1, 2}));
}

TEST(EditDispatch, EveryBoundHandlerReachesItsCommand)
{
    std::vector<std::string> handlers;
    // The table's handlers are read from the window itself, so a new row is covered without a
    // change here. The list below adds commands such as matrices and buttons.
    for (const MainWindow::NewComponentRow& row : MainWindow::newComponentRows())
        handlers.emplace_back(row.handler);
    for (const char* h : {"NewLamp1Click",
                          "LampLED3Click",
                          "PrismLampClick",
                          "BitmapButton1Click",
                          "NewCheckBox1Click",
                          "LED1Click",
                          "LEDLamp1Click",
                          "LED2Click",
                          "NewLabel1Click",
                          "Frame1Click",
                          "NewLED1Click",
                          "NewLampMatrixStd1Click",
                          "NewLampMatrixExt1Click",
                          "NewLampMatrixExt2Click",
                          "LampMatrixMPU1Click",
                          "LampMatrixMUX5E11Click",
                          "LampMatrixLedUnit1Click",
                          "LampMatrixEPOCH1Click",
                          "LampMatrixJPM1Click",
                          "LampMatrixAll1Click",
                          "SpecialLampClick",
                          "LampMatrixMUXClick",
                          "ReelLampsREEL5Click",
                          "CcTalkInhibitsClick",
                          "LampMatrixM1A1Click",
                          "LampMatrixUnused1Click",
                          "LEDMatrix1Click",
                          "NewButtonMatrix1Click",
                          "ButtonMatrixJPM1Click",
                          "ButtonMatrixBFM1Click",
                          "AllButtons1Click",
                          "ButtonMatrixMPU5Click",
                          "ButtonMatrixMPU5Mux1Click",
                          "ButtonMatrixMPU6LedUnit1Click"})
        handlers.emplace_back(h);
    EditWindow ew;
    for (const std::string& h : handlers) {
        SCOPED_TRACE(h);
        const std::vector<QAction*> items = editMenusItems(ew.w(), h);
        ASSERT_FALSE(items.empty());
        // One handler can serve several items, so each item found is triggered in turn.
        for (QAction* a : items) {
            // A fresh layout for each item, so that numbers taken by an earlier command can't
            // leave this one with nothing free to add.
            ew.cab().layout = EditWindow::layoutOf({}, 400, 300);
            ew.cab().refreshAfterRecordEdit(false);
            ew.w().lastStatusText.clear();
            a->trigger();
            // The Background is the one record at the start, so more than one means something was
            // added; an empty status text means the command was not refused.
            EXPECT_GT(ew.count(), 1u) << a->text().toStdString();
            EXPECT_TRUE(ew.w().lastStatusText.isEmpty()) << ew.w().lastStatusText.toStdString();
        }
    }
}

// ---------------------------------------------------------------------------------------------

TEST(PopupStates, ItemsFollowTheLayoutAsAPopupOpens)
{
    tamb::RecTags overlay = tamb::RecTags::make(4, 100, 10, 17, 17, 0);
    overlay.setSingleLamp(5);
    QImage overlayPicture(4, 4, QImage::Format_RGB32);
    overlayPicture.fill(Qt::red);
    // Base tag 54 is what the DeleteOverlay cases turn on: record 3 has it and record 1 does not.
    tamb::setTag(overlay.base, 54, imageToBmpBytes(overlayPicture));
    tamb::RecTags border = tamb::RecTags::make(27, 0, 0, 200, 200, 0);
    struct Case {
        const char* name;
        std::function<void(EditWindow&)> set;
        const char* menu;
        const char* item;
        bool enabled;
    };
    // These helpers return a function that runs later, from the loop, so the value is captured by
    // copy; a reference would point at an argument that is gone.
    auto select = [](std::vector<int> s) { return [s](EditWindow& ew) { ew.cab().selection = s; }; };
    auto highlight = [](int i) { return [i](EditWindow& ew) { ew.cab().highlightItem(9, i); }; };
    auto published = [](EditWindow& ew) { ew.cab().layout.setHeaderInt(150, 2); };
    auto atZoom = [](int z) { return [z](EditWindow& ew) { ew.cab().zoomLevel = z; }; };
    auto onScreen = [](int s) { return [s](EditWindow& ew) { ew.cab().layout.group = s; }; };
    // After the reset the records are the Background at 0, lamps at 1 and 2, the lamp with the
    // overlay at 3 and the border at 4. The indexes in the cases refer to these. Where a rule has
    // two sides, both are listed, so an item stuck on or off fails one of them.
    const Case cases[] = {
        {"two selected", select({1, 2}), "GroupMenu", "Swap1", true},
        {"two selected", select({1, 2}), "GroupMenu", "Properties2", false},
        {"one selected", select({1}), "GroupMenu", "Properties2", true},
        {"one selected", select({1}), "GroupMenu", "Swap1", false},
        {"a Border member",
         [](EditWindow& ew) {
             ew.cab().layout.records[1].inBorder = 1;
             ew.cab().selection = {1};
         },
         "GroupMenu", "DeleteBlock1", false},
        {"not a Border member", select({1}), "GroupMenu", "DeleteBlock1", true},
        {"a Background", highlight(0), "PropertiesMenu", "CopyComponent", false},
        {"a lamp", highlight(1), "PropertiesMenu", "CopyComponent", true},
        {"published", published, "GroupMenu", "SaveToFile1", false},
        {"published", published, "GroupMenu", "GroupCopy", false},
        {"published", published, "PropertiesMenu", "SaveToFile2", false},
        {"not published", [](EditWindow&) {}, "GroupMenu", "GroupCopy", true},
        {"not published", [](EditWindow&) {}, "PropertiesMenu", "SaveToFile2", true},
        {"empty clipboard", [](EditWindow&) {}, "NewMenu", "Paste1", false},
        {"copied",
         [](EditWindow& ew) {
             ew.cab().selection = {1};
             ew.cab().copySelected();
         },
         "NewMenu", "Paste1", true},
        {"no undo", [](EditWindow&) {}, "NewMenu", "Undo2", false},
        {"deleted",
         [](EditWindow& ew) {
             ew.cab().selection = {1};
             ew.cab().deleteSelected(true);
         },
         "NewMenu", "Undo2", true},
        {"no background picture", [](EditWindow&) {}, "NewMenu", "ResizeLayouttoBackgroundImage1", false},
        {"zoom 0", atZoom(0), "NewMenu", "WindowSize1", true},
        {"zoom 2", atZoom(2), "NewMenu", "WindowSize1", false},
        {"screen 0", onScreen(0), "NewMenu", "DeleteScreen", false},
        {"screen 1", onScreen(1), "NewMenu", "EditScreenTitle", true},
        {"base tag 54", highlight(3), "PropertiesMenu", "DeleteOverlay", true},
        {"no base tag 54", highlight(1), "PropertiesMenu", "DeleteOverlay", false},
    };
    EditWindow ew;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " " + k.item);
        // The order is fixed: reset, set the case up, open the popup, then read the item. A change
        // made after the popup opened would not show in the item's state.
        ew.reset({lampRecord(10, 1, false), lampRecord(40, 2, false), overlay, border});
        k.set(ew);
        openPopup(ew.w(), k.menu);
        EXPECT_EQ(itemEnabled(ew.w(), k.item), k.enabled);
    }
}

TEST(PopupStates, BackgroundPictureOfAnotherSizeOffersTheResize)
{
    // The layout is 400 by 300 and the picture 200 by 100, so a resize is offered. Once the layout
    // has the picture's size there is nothing to do, and the item is disabled when the popup opens
    // again.
    EditWindow ew;
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ew.cab().layout.hasBackgroundPicture = true;
    ew.cab().layout.backgroundPicture = imageToBmpBytes(picture);
    openPopup(ew.w(), "NewMenu");
    EXPECT_TRUE(itemEnabled(ew.w(), "ResizeLayouttoBackgroundImage1"));
    ew.cab().layout.width = 200;
    ew.cab().layout.height = 100;
    openPopup(ew.w(), "NewMenu");
    EXPECT_FALSE(itemEnabled(ew.w(), "ResizeLayouttoBackgroundImage1")) << "the sizes match";
}

TEST(PopupStates, ApplyCaptions)
{
    EditWindow ew;
    MainWindow& w = ew.w();
    // With nothing copied yet the caption is the plain word.
    EXPECT_EQ(w.applyCaption(false), QStringLiteral("Apply"));
    struct Case {
        int mask;
        bool bitmap;
        const char* properties;
        const char* group;
    };
    const Case cases[] = {
        {1, false, "Apply Text", "Apply Text"},
        {2, false, "Apply Font", "Apply Font"},
        {3, false, "Apply Text+Font", "Apply Text+Font"},
        {4, false, "Apply Size", "Apply ??"},
        {8, false, "Apply Shape", "Apply Shape"},
        {16, false, "Apply Angle", "Apply ??"},
        {31, false, "Apply All", "Apply All"},
        {32, false, "Apply Colours", "Apply Colours"},
        {64, false, "Apply Off Colour", "Apply Off Colour"},
        {128, false, "Apply On Colour", "Apply On Colour"},
        {256, false, "Apply Background Colour", "Apply Background Colour"},
        {512, false, "Apply Position", "Apply ??"},
        {516, false, "Apply Size+Position", "Apply ??"},
        {77, false, "", ""},
        {0x400 | 1, true, "Apply OffImage", "Apply OffImage"},
        {0x400 | 2, true, "Apply OnImage 1", "Apply OnImage 1"},
        {0x400 | 5, true, "Apply OnImage 4", "Apply OnImage 4"},
        {0x400 | 17, true, "Apply Mask 1", "Apply Mask 1"},
        {0x400 | 20, true, "Apply Mask 4", "Apply Mask 4"},
        {0x400 | 29, true, "Apply All Masks", "Apply All Masks"},
        {0x400 | 9, true, "Apply ??", "Apply ??"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mask);
        // The first three values are the copied mark, the mask and the bitmap flag, which are what
        // the cases vary.
        w.copiedProperties = {true, k.mask, k.bitmap, {}, -1};
        EXPECT_EQ(w.applyCaption(false), QLatin1String(k.properties));
        EXPECT_EQ(w.applyCaption(true), QLatin1String(k.group));
    }
    // An unknown mask keeps the item's text; a known one sets it as the popup opens.
    QAction* apply = popupItemNamed(w, "GroupApply");
    ASSERT_NE(apply, nullptr);
    // The text is remembered because mask 77 has an empty caption, and an empty caption must leave
    // the item as it was while keeping it enabled.
    const QString before = apply->text();
    w.copiedProperties = {true, 77, false, {}, -1};
    openPopup(w, "GroupMenu");
    EXPECT_EQ(apply->text(), before);
    EXPECT_TRUE(apply->isEnabled());
    w.copiedProperties = {true, 32, false, {}, -1};
    openPopup(w, "GroupMenu");
    EXPECT_EQ(apply->text(), QStringLiteral("Apply Colours"));
}

// ---------------------------------------------------------------------------------------------

TEST(NewComponents, TheRowsOfTheNewComponentTable)
{
    const std::vector<MainWindow::NewComponentRow>& rows = MainWindow::newComponentRows();
    // Adding or removing a table row means changing this count too.
    ASSERT_EQ(rows.size(), 31u);
    EditWindow ew;
    for (const MainWindow::NewComponentRow& row : rows) {
        SCOPED_TRACE(row.handler);
        ew.reset();
        // Base tags 1 and 2 hold x and y, tag 4 the width and tag 3 the height. The design point
        // 30, 40 should come back as the position and the row's own values as the size.
        ew.cab().menuPoint = QPoint(30, 40);
        triggerItem(ew.w(), row.handler);
        ASSERT_EQ(ew.count(), 2u);
        const tamb::RecTags t = ew.last();
        EXPECT_EQ(t.type, static_cast<std::uint32_t>(row.type));
        EXPECT_EQ(tamb::tagInt(t.base, 1, -1), 30);
        EXPECT_EQ(tamb::tagInt(t.base, 2, -1), 40);
        EXPECT_EQ(tamb::tagInt(t.base, 4, -1), row.width);
        EXPECT_EQ(tamb::tagInt(t.base, 3, -1), row.height);
        // With an empty layout the first free number is 0; rows of number kind 3 start at 3.
        EXPECT_EQ(tamb::tagInt(t.base, 5, 0), row.numberKind == 3 ? 3 : 0);
        EXPECT_EQ(ew.w().layoutEdited, row.edited);
        // The new component is record 1, so the properties window shows index 1 exactly when the
        // row asks to be followed.
        EXPECT_EQ(ew.props().shownIndex == 1, row.follow);
    }
}

TEST(NewComponents, FreeNumbersOfReelsAlphasAndTheLcd)
{
    auto reels = [](std::vector<int> numbers) {
        std::vector<tamb::RecTags> out;
        for (int n : numbers)
            out.push_back(tamb::RecTags::make(3, 10 * n, 0, 8, 8, n));
        return out;
    };
    {
        // 0, 1 and 3 are taken, so the gap at 2 is filled before 4 is tried.
        EditWindow ew(reels({0, 1, 3}));
        triggerItem(ew.w(), "FancyReel1Click");
        EXPECT_EQ(tamb::tagInt(ew.last().base, 5, -1), 2);
    }
    {
        // Reels 0 to 9 use up the range, and the command then adds nothing.
        EditWindow ew(reels({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        const std::size_t before = ew.count();
        triggerItem(ew.w(), "FancyReel1Click");
        EXPECT_EQ(ew.count(), before) << "every reel number is in use";
    }
    EditWindow ew;
    // Alphas take 0, 1 and 2 in turn, and a fourth is not added. The LCD has the fixed number 3,
    // so adding it twice gives 3 both times.
    for (int n = 0; n < 3; ++n) {
        triggerItem(ew.w(), "NewAlphaDisplay1Click");
        EXPECT_EQ(tamb::tagInt(ew.last().base, 5, -1), n);
    }
    const std::size_t alphas = ew.count();
    triggerItem(ew.w(), "NewAlphaDisplay1Click");
    EXPECT_EQ(ew.count(), alphas);
    for (int i = 0; i < 2; ++i) {
        triggerItem(ew.w(), "NewLCDClickClick");
        EXPECT_EQ(tamb::tagInt(ew.last().base, 5, -1), 3);
    }
    triggerItem(ew.w(), "BFMAlphaDisplay1Click");
    EXPECT_EQ(tamb::tagInt(ew.last().base, 64, -1), 1) << "reversed by default";
}

TEST(NewComponents, SevenSegDisplayFillsTheFirstBlockWithAFreeDigit)
{
    std::vector<tamb::RecTags> digits;
    // Digits 0 to 7 are taken, so the first block of eight has nothing free. In the block from 8
    // to 15 just 9 is taken, which leaves seven digits to add.
    for (int d : {0, 1, 2, 3, 4, 5, 6, 7, 9})
        digits.push_back(tamb::RecTags::make(14, 0, 0, 8, 8, d));
    EditWindow ew(digits);
    ew.cab().menuPoint = QPoint(100, 50);
    const std::size_t before = ew.count();
    triggerItem(ew.w(), "NewLED1Click");
    ASSERT_EQ(ew.count(), before + 7);
    const int numbers[] = {8, 10, 11, 12, 13, 14, 15};
    // A digit stands 24 to the right for each place in its block: digit 10 is place 2, so 48. The
    // place of the missing digit 9, at 24, stays open.
    const int offsets[] = {0, 48, 72, 96, 120, 144, 168};
    for (std::size_t i = 0; i < 7; ++i) {
        const tamb::RecTags t = decodedAt(ew.cab(), before + i);
        EXPECT_EQ(t.type, 14u);
        EXPECT_EQ(tamb::tagInt(t.base, 5, -1), numbers[i]);
        EXPECT_EQ(tamb::tagInt(t.base, 1, -1), 100 + offsets[i]);
        EXPECT_EQ(tamb::tagInt(t.base, 4, -1), 24);
    }
    EXPECT_TRUE(ew.w().layoutEdited);
}

TEST(NewComponents, LampAndButtonMatrices)
{
    // Finds a lamp by its number and returns its position, so the checks don't depend on the order
    // in which the matrix adds its records. (-1, -1) means there is no such lamp.
    auto lampAt = [](EditWindow& ew, int lamp) {
        for (std::size_t i = 0; i < ew.count(); ++i) {
            const tamb::RecTags t = decodedAt(ew.cab(), i);
            if (t.type == 4 && t.lampNumbers() == std::vector<int>{lamp})
                return QPoint(tamb::tagInt(t.base, 1, -1), tamb::tagInt(t.base, 2, -1));
        }
        return QPoint(-1, -1);
    };
    {
        EditWindow ew({lampRecord(300, 129, false)});
        ew.cab().menuPoint = QPoint(20, 20);
        triggerItem(ew.w(), "NewLampMatrixExt1Click");
        // The first two records are the Background and the lamp 129 that was there before. The 40
        // new ones are eight groups of five, and they include a second 129.
        EXPECT_EQ(ew.count(), 2u + 40u) << "used numbers included";
        std::vector<int> lamps;
        for (std::size_t i = 2; i < ew.count(); ++i)
            lamps.push_back(decodedAt(ew.cab(), i).lampNumbers().front());
        EXPECT_EQ(std::vector<int>(lamps.begin(), lamps.begin() + 10),
                  (std::vector<int>{128, 129, 130, 131, 132, 136, 137, 138, 139, 140}));
        // Groups start 8 apart and hold five lamps, so the last is 128 + 56 + 4 = 188.
        EXPECT_EQ(lamps.back(), 128 + 7 * 8 + 4);
    }
    {
        EditWindow ew;
        ew.cab().menuPoint = QPoint(40, 30);
        // The tag picks the item whose lamps start at 192. Numbers run downwards 20 apart, and
        // after eight lamps the next column starts 20 to the right, so 200 is level with 192.
        triggerItem(ew.w(), "LampMatrixMUXClick", 192);
        EXPECT_EQ(lampAt(ew, 192), QPoint(40, 30));
        EXPECT_EQ(lampAt(ew, 193), QPoint(40, 50));
        EXPECT_EQ(lampAt(ew, 200), QPoint(60, 30));
    }
    {
        // MPU5's matrix leaves out the lamps in use.
        EditWindow ew({lampRecord(300, 5, false)});
        triggerItem(ew.w(), "LampMatrixMPU1Click");
        // Of 64 lamps number 5 is left out, so 63 are added to the Background and the existing
        // lamp.
        EXPECT_EQ(ew.count(), 2u + 63u);
    }
    {
        EditWindow ew({tamb::RecTags::make(5, 300, 200, 20, 20, 9)});
        ew.cab().menuPoint = QPoint(0, 0);
        triggerItem(ew.w(), "ButtonMatrixBFM1Click");
        // The matrix has 65 buttons. Captions give row and column, five to a row, while the
        // numbers go up by 8 per row: the sixth button is 1,0 with number 8. Button 9 would be
        // 1,1, so the record after it is number 10 with caption 1,2.
        EXPECT_EQ(ew.count(), 2u + 65u - 1u) << "button 9 is in use";
        const tamb::RecTags first = decodedAt(ew.cab(), 2);
        EXPECT_EQ(tamb::tagInt(first.base, 24, -1), 0);
        EXPECT_EQ(first.caption(), QStringLiteral("0,0"));
        const tamb::RecTags sixth = decodedAt(ew.cab(), 7);
        EXPECT_EQ(tamb::tagInt(sixth.base, 24, -1), 8);
        EXPECT_EQ(sixth.caption(), QStringLiteral("1,0"));
        EXPECT_EQ(tamb::tagInt(sixth.base, 2, -1), 30);
        const tamb::RecTags skipped = decodedAt(ew.cab(), 8);
        EXPECT_EQ(tamb::tagInt(skipped.base, 24, -1), 10) << "9 skipped, its caption unused";
        EXPECT_EQ(skipped.caption(), QStringLiteral("1,2"));
    }
    {
        EditWindow ew;
        triggerItem(ew.w(), "ButtonMatrixMPU5Click");
        // The Background is record 0, so 17 records mean sixteen buttons, and index 6 below is the
        // sixth of them.
        ASSERT_EQ(ew.count(), 17u);
        const tamb::RecTags t = decodedAt(ew.cab(), 6);
        EXPECT_EQ(tamb::tagInt(t.base, 24, -1), 9);
        EXPECT_EQ(t.caption(), QStringLiteral("MPU5-5 9"));
    }
    {
        EditWindow ew;
        // The tag selects the second multiplexer's item, whose numbers start at 48.
        triggerItem(ew.w(), "ButtonMatrixMPU5Mux1Click", 1);
        ASSERT_EQ(ew.count(), 17u);
        EXPECT_EQ(tamb::tagInt(decodedAt(ew.cab(), 1).base, 24, -1), 48);
        EXPECT_EQ(decodedAt(ew.cab(), 1).caption(), QStringLiteral("MUX2 48"));
    }
}

TEST(NewComponents, SingleComponentsPlacesAndNumbers)
{
    {
        // Lamp 0 and LED 0 can exist together because kind 0 counts lamps and kind 1 counts LEDs.
        // The next free lamp is therefore 2, while the next free LED is 1.
        EditWindow ew({lampRecord(10, 0, false), lampRecord(40, 1, false), lampRecord(70, 0, true)});
        EXPECT_EQ(ew.w().numbersInUse(0), (std::set<int>{0, 1}));
        EXPECT_EQ(ew.w().numbersInUse(1), (std::set<int>{0}));
        ASSERT_LT(ew.cab().menuPoint.x(), 0);
        triggerItem(ew.w(), "NewLamp1Click");
        const tamb::RecTags lamp = ew.last();
        EXPECT_EQ(lamp.lampNumbers(), std::vector<int>{2});
        EXPECT_EQ(tamb::tagInt(lamp.base, 1, -1), 0) << "no design point: the origin";
        EXPECT_EQ(tamb::tagInt(lamp.base, 2, -1), 0);
        EXPECT_EQ(ew.props().shownIndex, static_cast<int>(ew.count()) - 1) << "followed";
        triggerItem(ew.w(), "LampLED3Click");
        EXPECT_EQ(ew.last().lampNumbers(), std::vector<int>{1});
    }
    {
        // Types 5 and 20 share one set of button numbers, kind 3. With 0 used by one and 1 by the
        // other, the new button gets 2 and shows it as its caption.
        EditWindow ew({tamb::RecTags::make(5, 0, 0, 8, 8, 0), tamb::RecTags::make(20, 0, 0, 8, 8, 1)});
        ew.cab().menuPoint = QPoint(50, -20);
        triggerItem(ew.w(), "BitmapButton1Click");
        const tamb::RecTags b = ew.last();
        EXPECT_EQ(tamb::tagInt(b.base, 24, -1), 2);
        EXPECT_EQ(b.caption(), QStringLiteral("2"));
        EXPECT_EQ(tamb::tagInt(b.base, 2, -1), 0) << "a negative y is stored as 0";
        EXPECT_EQ(ew.w().numbersInUse(3), (std::set<int>{0, 1, 2}));
    }
    {
        EditWindow ew({lampRecord(10, 0, false)});
        // The frame is inserted at index 1 rather than appended, since records later in the list
        // lie in front of it. The lamp moves up to index 2.
        triggerItem(ew.w(), "Frame1Click");
        EXPECT_EQ(ew.cab().layout.records[1].type, 9u) << "behind everything but the background";
        EXPECT_EQ(ew.cab().layout.records[0].type, 1u);
    }
    {
        // A record that does not decode adds no number.
        EditWindow ew({lampRecord(10, 4, false)});
        tamb::LayoutRecord broken;
        broken.type = 4;
        // Three bytes that don't decode as tags. The lamp numbers must still come out as 4 alone,
        // without an error. A kind that does not exist, such as 9, gives an empty set.
        broken.props = {0xFF, 0xFF, 0xFF};
        ew.cab().layout.records.push_back(broken);
        EXPECT_EQ(ew.w().numbersInUse(0), std::set<int>{4});
        EXPECT_TRUE(ew.w().numbersInUse(9).empty());
    }
}

// The 15 slots are three rows of five, so column 2 is slots 2, 7 and 12. The result says whether
// the lamp was put into a slot. The changed value is true as well when the lamp already stands in
// the column, and false when the column is full.
TEST(NewComponents, ReelLampColumnAndDigitSegmentLamps)
{
    struct Case {
        std::array<int, 15> slots;
        int column, lamp;
        bool result, changed;
        std::array<int, 15> after;
    };
    // Marks an empty slot. The same value fills the unused lamp places of the ladder records
    // below.
    constexpr int E = -2;
    const Case cases[] = {
        // the first empty slot of the column takes it
        {{E, E, E, E, E, E, E, E, E, E, E, E, E, E, E},
         2,
         7,
         true,
         true,
         {E, E, 7, E, E, E, E, E, E, E, E, E, E, E, E}},
        // already above the empty slot: changed, not moved
        {{E, E, 7, E, E, E, E, E, E, E, E, E, E, E, E},
         2,
         7,
         false,
         true,
         {E, E, 7, E, E, E, E, E, E, E, E, E, E, E, E}},
        // elsewhere: moved into the column
        {{7, E, 3, E, E, E, E, E, E, E, E, E, E, E, E},
         2,
         7,
         true,
         true,
         {E, E, 3, E, E, E, E, 7, E, E, E, E, E, E, E}},
        // a full column
        {{E, 1, E, E, E, E, 2, E, E, E, E, 3, E, E, E},
         1,
         9,
         false,
         false,
         {E, 1, E, E, E, E, 2, E, E, E, E, 3, E, E, E}},
    };
    for (const Case& k : cases) {
        std::array<int, 15> slots = k.slots;
        bool changed = false;
        EXPECT_EQ(designcommands::assignReelLampColumn(slots, k.column, k.lamp, changed), k.result);
        EXPECT_EQ(changed, k.changed);
        EXPECT_EQ(slots, k.after);
    }
    tamb::RecTags t = tamb::RecTags::make(4, 0, 0, 10, 10, 0);
    designcommands::initDigitSegmentLamp(t, 77);
    EXPECT_EQ(t.lampNumbers(), std::vector<int>{77});
    EXPECT_EQ(static_cast<std::uint32_t>(tamb::tagInt(t.typeTags, 4, 0)), 0xFFFF2020u);
    EXPECT_EQ(static_cast<std::uint32_t>(tamb::tagInt(t.typeTags, 6, 0)), 0xFF3A0808u);
    EXPECT_EQ(tamb::tagInt(t.typeTags, 12, -1), 0);
    EXPECT_EQ(tamb::tagInt(t.typeTags, 36, 0), 1);
    // The tags set up by the helper must also be writable as a record, which reading them back one
    // by one would not show.
    EXPECT_TRUE(tamb::encodeRecord(t).has_value());
}

// ---------------------------------------------------------------------------------------------

namespace {

struct Rect {
    int x, y, w, h;
};

// Tag 4 is the width and tag 3 the height, so they are read in the order 1, 2, 4, 3. A missing tag
// counts as 0.
Rect rectOf(const tamb::RecTags& t)
{
    return {tamb::tagInt(t.base, 1, 0), tamb::tagInt(t.base, 2, 0), tamb::tagInt(t.base, 4, 0),
            tamb::tagInt(t.base, 3, 0)};
}

std::vector<int> lampsOf(const tamb::RecTags& t)
{
    std::vector<int> out;
    // Tag 57 is a row of four-byte numbers, low byte first; an incomplete group at the end is
    // ignored. The top byte is widened to unsigned before the shift, since shifting it as an int
    // would run into the sign bit. FE FF FF FF gives 0xFFFFFFFE, which is -2.
    if (const tamb::RecTagEntry* e = tamb::findTag(t.base, 57))
        for (std::size_t i = 0; i + 3 < e->value.size(); i += 4)
            out.push_back(static_cast<std::int32_t>(e->value[i] | (e->value[i + 1] << 8) |
                                                    (e->value[i + 2] << 16) |
                                                    (static_cast<std::uint32_t>(e->value[i + 3]) << 24)));
    return out;
}

} // namespace

TEST(AwdsLadder, RecordsGeometryAndLamps)
{
    const int x = 100, y = 10;
    const std::vector<tamb::RecTags> ladder = awds::makeAwdsLadderComponents(x, y);
    ASSERT_EQ(ladder.size(), 180u);
    int bars = 0, digits = 0, lamps = 0;
    for (const tamb::RecTags& t : ladder) {
        ASSERT_TRUE(tamb::encodeRecord(t).has_value());
        // The width tells the parts of other types than 14 apart: 16 is a lamp inside a rung,
        // anything else a bar. 114 bars, 60 digits and 6 lamps make up the 180.
        if (t.type == 14)
            ++digits;
        else if (rectOf(t).w == 16)
            ++lamps;
        else
            ++bars;
    }
    EXPECT_EQ(bars, 114);
    EXPECT_EQ(digits, 60);
    EXPECT_EQ(lamps, 6);

    // Rung 15: seven frame lamps, six lamps inside, no digits.
    std::vector<int> frame, inside;
    // Rung 15 is the first 13 records, seven for the frame and six inside. The frame lamps are
    // sorted before the comparison because they are not made in number order; the inside ones are
    // compared as they come.
    for (std::size_t i = 0; i < 13; ++i)
        (rectOf(ladder[i]).w == 16 ? inside : frame).push_back(lampsOf(ladder[i]).front());
    std::sort(frame.begin(), frame.end());
    EXPECT_EQ(frame, awds::intRange(1408, 1414));
    EXPECT_EQ(inside, awds::intRange(1415, 1420));
    EXPECT_EQ(lampsOf(ladder[0]), (std::vector<int>{1410, -2, -2, -2})) << "top bars after k = 2 left ones";
    EXPECT_EQ(ladder[13].type, 4u) << "rung 14 starts with bars, not a digit of rung 15";

    // Rung 14's first digit and rung 5's.
    auto digitWith = [&](int lamp) -> const tamb::RecTags* {
        for (const tamb::RecTags& t : ladder)
            if (t.type == 14 && lampsOf(t).front() == lamp)
                return &t;
        return nullptr;
    };
    const tamb::RecTags* d14 = digitWith(1428);
    ASSERT_NE(d14, nullptr);
    EXPECT_EQ(rectOf(*d14).w, 46);
    EXPECT_EQ(rectOf(*d14).h, 42);
    EXPECT_EQ(lampsOf(*d14), awds::intRange(1428, 1435));
    // With x at 100 this is 100 - 176 + 152 + 8 = 84.
    EXPECT_EQ(rectOf(*d14).x, x - 176 + 152 + 8);
    EXPECT_EQ(tamb::tagInt(d14->typeTags, 1, 0), 4);
    EXPECT_EQ(static_cast<std::uint32_t>(tamb::tagInt(d14->typeTags, 6, 0)), 0xFFFF2A14u);
    const tamb::RecTags* d5 = digitWith(1782);
    ASSERT_NE(d5, nullptr);
    EXPECT_EQ(rectOf(*d5).w, 34);
    EXPECT_EQ(rectOf(*d5).h, 30);
    EXPECT_EQ(lampsOf(*d5), awds::intRange(1782, 1789));
    EXPECT_EQ(static_cast<std::uint32_t>(tamb::tagInt(d5->typeTags, 7, 0)), 0xFF0A2C12u);

    // Rungs 4 and 2: one bar a side, H - 2 high; every rung's right edge at x + 152.
    int rightEdge = 0;
    // Counts the bars 4 wide by their first lamp. A lamp missing from the map has no side bar,
    // which is how the check below knows that the second lamp of a rung is a top bar.
    std::map<int, int> sideBarsOf;
    for (const tamb::RecTags& t : ladder) {
        const Rect r = rectOf(t);
        rightEdge = std::max(rightEdge, r.x + r.w);
        if (r.w == 4)
            ++sideBarsOf[lampsOf(t).front()];
    }
    EXPECT_EQ(rightEdge, x + 152);
    // The first lamps of rungs 4 and 2. The search also asks for type 4, so a digit with the same
    // first lamp can't be taken for the bar.
    for (int start : {1814, 1890}) {
        const auto it = std::find_if(ladder.begin(), ladder.end(), [start](const tamb::RecTags& t) {
            return t.type == 4 && lampsOf(t).front() == start;
        });
        ASSERT_NE(it, ladder.end());
        EXPECT_EQ(rectOf(*it).w, 4) << start << " is the one left bar";
        EXPECT_EQ(rectOf(*it).h, 34);
        EXPECT_EQ(sideBarsOf.count(start + 1), 0u) << "the second lamp is a top bar";
    }
}

TEST(AwdsLadder, AddedAsOneBlockOnTheCurrentScreen)
{
    EditWindow ew({lampRecord(10, 1, false)}, 1024, 1100);
    Cabinet& c = ew.cab();
    // The design point's x of 200 becomes 224 for the ladder, 24 further right, and y stays 5; the
    // comparison list below is made with these numbers.
    c.menuPoint = QPoint(200, 5);
    c.selection = {1};
    c.layout.group = 2;
    const std::size_t before = ew.count();
    QMenu* menu = ew.w().mainForm->findMenu(QStringLiteral("NewMenu"));
    ASSERT_NE(menu, nullptr);
    QStringList tail;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            tail << a->text();
    // Separators are skipped first, so these are the last four real entries, checked for both text
    // and order.
    tail = tail.mid(tail.size() - 4);
    EXPECT_EQ(tail, (QStringList{"AWDS Award Ladder (MPU6)", "Gamball Ball Unit (VORN)",
                                 "Ticket Dispenser (VORN)", "Graphic LCD Panel (VORN, ProConn)"}));
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String("AWDS Award Ladder (MPU6)"))
            a->trigger();
    // 180 components and one block record, type 29, which comes last and has the components as its
    // members.
    ASSERT_EQ(ew.count(), before + 181);
    const std::vector<tamb::RecTags> made = awds::makeAwdsLadderComponents(224, 5);
    for (std::size_t i = 0; i < made.size(); ++i) {
        const tamb::RecTags t = decodedAt(c, before + i);
        EXPECT_EQ(t.type, made[i].type);
        EXPECT_EQ(rectOf(t).x, rectOf(made[i]).x);
        EXPECT_EQ(rectOf(t).y, rectOf(made[i]).y);
        // Tag 61 holds the screen a record belongs to, here the current screen 2 set above. The
        // block record must carry it as well.
        EXPECT_EQ(tamb::tagInt(t.base, 61, 0), 2);
    }
    const tamb::RecTags block = ew.last();
    EXPECT_EQ(block.type, 29u);
    EXPECT_EQ(tamb::tagInt(block.base, 61, 0), 2);
    EXPECT_EQ(c.groupMemberIds(static_cast<int>(ew.count()) - 1).size(), 180u);
    // Record 1 was selected before the command, so an empty selection shows that the command
    // cleared it.
    EXPECT_TRUE(c.selection.empty());
    EXPECT_FALSE(c.picked);
    EXPECT_TRUE(ew.w().layoutEdited);
}

TEST(AwdsLadder, ALayoutWithoutRecordsIsRefused)
{
    EditWindow ew;
    ew.cab().layout = tamb::Layout{};
    ew.cab().refreshRenderers();
    // Called directly rather than through the menu item, so the refusal checked here is the
    // command's own.
    ew.w().addAwdsLadder();
    EXPECT_TRUE(ew.cab().layout.records.empty());
    EXPECT_EQ(ew.w().lastStatusText,
              QStringLiteral("This device needs a z20 (.kpw) layout: New Layout makes one"));
    EXPECT_EQ(ew.w().lastStatusMs, 6000);
}
