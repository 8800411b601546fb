/*
 * Drives the designer panel through its widgets and public calls, with a fake machine for lamps
 * and digits and recorded answers for its questions. A test fills in just the Editor callbacks it
 * needs, builds a PanelCase from them, acts on the panel and then compares the rows, labels and
 * recorded callback calls. Lamp and digit states reach the rows only through liveTick, so a test
 * that changes the machine ticks before it looks. The callbacks capture local variables of the
 * test, which are declared before the panel and so outlive it.
 */
#include "designer/picklist.h"
#include "panelfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace paneltest;

namespace {

// The tool bar is searched separately, because its widgets need not be children of the panel.
// Returns null if neither place has a match, so a wrong name shows up as a crash at the caller.
template <class T> T* child(placement::Panel& p, const char* name)
{
    T* w = p.findChild<T*>(QString::fromLatin1(name));
    if (!w && p.toolBar())
        w = p.toolBar()->findChild<T*>(QString::fromLatin1(name));
    return w;
}

// The rows as they stand now, after the current mode, section and search text; their index is a
// row and equals the lamp number only in the unfiltered list.
QStringList rowTexts(placement::Panel& p)
{
    QStringList out;
    auto* list = child<placement::PickList>(p, "palette");
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// setText does not emit editingFinished, so the signal is raised by hand. Calling it by name works
// for line edits and spin boxes alike and needs no focus or key press.
void finishEditing(QWidget* w)
{
    QMetaObject::invokeMethod(w, "editingFinished");
}

// The default Editor has no callbacks at all, which the panel must cope with. The panel is
// declared last, so it is destroyed before the machine and the answers it was built with.
struct PanelCase {
    FakeMachine machine;
    Answers answers;
    std::unique_ptr<placement::Panel> panel;
    explicit PanelCase(placement::Editor e = {}) { panel = makePanel(std::move(e), machine, answers); }
};

} // namespace

TEST(DesignerPanel, EmptyEditorListsLampsAndIgnoresEdits)
{
    PanelCase f;
    placement::Panel& p = *f.panel;
    const QStringList rows = rowTexts(p);
    // Ends the test on a wrong count, as front and back need a list that is not empty.
    ASSERT_EQ(rows.size(), 256);
    EXPECT_EQ(rows.front(), QStringLiteral("●  Lamp 0"));
    EXPECT_EQ(rows.back(), QStringLiteral("●  Lamp 255"));
    EXPECT_EQ(p.countLine()->text(), QStringLiteral("0 placed / 256  · no names file for this game"));
    EXPECT_EQ(p.selectionTitle()->text(), QStringLiteral("Nothing selected  · not on the layout"));
    // The panel is never shown here, so isVisible would be false for everything; isVisibleTo tells
    // whether the button itself is hidden.
    EXPECT_FALSE(child<QPushButton>(p, "addTechPanel")->isVisibleTo(&p));
    // Every edit path with every callback missing.
    p.pickNumber(7);
    p.componentSelected(0);
    p.sourceSelected(0);
    p.sourceMoved(0);
    child<QLineEdit>(p, "lampOutput")->setText(QStringLiteral("9"));
    finishEditing(child<QLineEdit>(p, "lampOutput"));
    // Colour questions are answered with red, so the code behind them runs too.
    f.answers.colour = Qt::red;
    for (QAction* a : p.toolBar()->actions())
        a->trigger();
    // click does nothing on a disabled button but works on a hidden one, so the hidden technician
    // button is pressed as well.
    for (QPushButton* b : p.findChildren<QPushButton*>())
        b->click();
    p.refresh();
    p.liveTick();
    EXPECT_EQ(p.listedNumbers().size(), 256u);
    EXPECT_EQ(p.selectedSourceIndex(), 0) << "a source picked without a source callback keeps its index";
    EXPECT_EQ(p.current(), -1);
    // The reply of the technician button: with no callback the result is the same as when nothing
    // was added.
    EXPECT_EQ(p.hintLine()->text(), QStringLiteral("The layout already has this panel."));
}

// Going from unlit to lit and back must change the row, while ticks with the same state must not
// touch the model.
TEST(DesignerPanel, LitLampTurnsGoldAndIdleTicksWriteNothing)
{
    PanelCase f;
    placement::Panel& p = *f.panel;
    auto* list = child<placement::PickList>(p, "palette");
    f.machine.lit = {3};
    p.liveTick();
    EXPECT_EQ(list->item(3)->foreground().color(), QColor(255, 210, 90));
    // An empty brush means that the row has no colour of its own.
    EXPECT_EQ(list->item(2)->foreground(), QBrush());
    // Attached only after the first tick, so the change to gold is not counted.
    QSignalSpy changes(list->model(), &QAbstractItemModel::dataChanged);
    for (int i = 0; i < 12; ++i)
        p.liveTick();
    EXPECT_EQ(changes.count(), 0) << "an idle tick leaves every row alone";
    f.machine.lit.clear();
    p.liveTick();
    EXPECT_EQ(list->item(3)->foreground(), QBrush());
    // Also proves that the spy is connected, without which the count of 0 above would mean
    // nothing.
    EXPECT_GE(changes.count(), 1);
}

TEST(DesignerPanel, OnlyLitAddsLampsAbove255)
{
    PanelCase f;
    placement::Panel& p = *f.panel;
    // 1700 is a lamp of the machine's own above the plain 640; 2000 is none of its lamps.
    p.litLamps.extraExists = [](int lamp) { return lamp == 1700; };
    p.litLamps.forget();
    // One lamp for each rule: 5 is in the plain list, 300 is above 255 but below 640, 1700 is
    // accepted by the callback and 2000 is lit but refused.
    f.machine.lit = {5, 300, 1700, 2000};
    p.liveTick();
    child<QCheckBox>(p, "")->setChecked(true); // the only check box without a name
    EXPECT_EQ(p.listedNumbers(), (std::vector<int>{5, 300, 1700}));
}

TEST(DesignerPanel, FindWithAndWithoutNames)
{
    PanelCase f;
    placement::Panel& p = *f.panel;
    auto* find = p.findChild<QLineEdit*>(QString(), Qt::FindChildrenRecursively);
    // The search box has no object name, while fields such as lampOutput do, so it is found by the
    // missing name.
    for (QLineEdit* e : p.findChildren<QLineEdit*>())
        if (e->objectName().isEmpty())
            find = e;
    find->setText(QStringLiteral("1"));
    // Without names a search matches the start of the number: 1, then 10 to 19, then 100 to 199.
    // 21 contains a 1 but does not begin with it.
    std::vector<int> expected{1};
    for (int n = 10; n < 20; ++n)
        expected.push_back(n);
    for (int n = 100; n < 200; ++n)
        expected.push_back(n);
    EXPECT_EQ(p.listedNumbers(), expected);

    child<QComboBox>(p, "componentMode")->setCurrentIndex(1);
    // The search text survives the change of mode. With only 40 digits the hundreds drop out, and
    // the first 11 of the 111 numbers remain.
    expected.resize(11);
    EXPECT_EQ(p.listedNumbers(), expected) << "digits 1 and 10-19";
    EXPECT_EQ(find->placeholderText(), QStringLiteral("Find a digit"));

    child<QComboBox>(p, "componentMode")->setCurrentIndex(0);
    testsupport::TempDir dir;
    // With names, either the name or the number can match. Lamps 5 and 40 have a 1 in their names,
    // 12 begins with 1, and 30 Reel matches neither way.
    writeText(dir.file("g.placement.tsv"),
              "lamp\t5\tHold 1\nlamp\t12\tStart\nlamp\t30\tReel\nlamp\t40\tWin 10\t2\n");
    p.setGame(dir.file("g.gam"), {});
    EXPECT_EQ(p.listedNumbers(), (std::vector<int>{5, 12, 40}));
    // The file gives lamp 40 a test number, so the row shows it between the name and the output.
    EXPECT_EQ(rowTexts(p).back(), QStringLiteral("●  Win 10 · ROM test 2 · output 40"));
}

TEST(DesignerPanel, SectionsOfANamesFile)
{
    PanelCase f;
    placement::Panel& p = *f.panel;
    testsupport::TempDir dir;
    // Lamp 50 comes before any section and lamp 60 is in one without a name. Neither gets an entry
    // of its own, so three items are expected. Hold lists 13 before 12 to tell file order from
    // number order.
    writeText(dir.file("g.placement.tsv"),
              "lamp\t50\tLoose\nsection\tHold\nlamp\t13\tHold 2\nlamp\t12\tHold 1\nsection\t\nlamp\t60\tX\n"
              "section\tStart\nlamp\t1\tStart\n");
    p.setGame(dir.file("g.gam"), {});
    auto* sections = child<QComboBox>(p, "sections");
    ASSERT_EQ(sections->count(), 3);
    EXPECT_EQ(sections->itemText(0), QStringLiteral("All lamps"));
    EXPECT_EQ(sections->itemText(1), QStringLiteral("Hold"));
    EXPECT_EQ(sections->itemText(2), QStringLiteral("Start"));
    EXPECT_FALSE(p.countLine()->text().contains(QStringLiteral("no names file")));
    // All lamps are sorted by number, and once a names file is loaded only the lamps it names are
    // listed.
    EXPECT_EQ(p.listedNumbers(), (std::vector<int>{1, 12, 13, 50, 60}));
    sections->setCurrentIndex(1);
    EXPECT_EQ(p.listedNumbers(), (std::vector<int>{13, 12})) << "file order";
    EXPECT_EQ(child<placement::PickList>(p, "palette")->item(0)->toolTip(), QStringLiteral("Hold"));
    sections->setCurrentIndex(2);
    EXPECT_EQ(p.listedNumbers(), (std::vector<int>{1}));

    // A names file with only an unnamed section offers "All lamps" alone.
    writeText(dir.file("h.placement.tsv"), "lamp\t5\tStart\n");
    // The game changes while the section Start is selected, so the old choice must go together
    // with its list.
    p.setGame(dir.file("h.gam"), {});
    EXPECT_EQ(sections->count(), 1);
}

TEST(DesignerPanel, DigitPlacedByAnyOfItsLeds)
{
    placement::Editor e;
    // Kind 1 asks for LEDs and answers 29, which is 3 * 8 + 5 and so lies in digit 3 with its LEDs
    // 24 to 31. Other kinds get lamp 7.
    e.placedNumbers = [](int kind) { return kind == 1 ? std::set<int>{3 * 8 + 5} : std::set<int>{7}; };
    PanelCase f(std::move(e));
    placement::Panel& p = *f.panel;
    p.refresh();
    EXPECT_EQ(rowTexts(p)[7], QStringLiteral("✓  Lamp 7"));
    child<QComboBox>(p, "componentMode")->setCurrentIndex(1);
    const QStringList rows = rowTexts(p);
    ASSERT_EQ(rows.size(), 40);
    EXPECT_EQ(rows[3], QStringLiteral("✓  LED digit 3 · LED 24..31"));
    EXPECT_EQ(rows[2], QStringLiteral("●  LED digit 2 · LED 16..23"));
    // Digits are counted, not LEDs, so one placed LED makes one placed digit.
    EXPECT_EQ(p.countLine()->text(), QStringLiteral("1 placed / 40  · no names file for this game"));
    // Bit 8 is outside the low eight bits that light a digit, so digit 2 stays dark while bit 0
    // lights digit 4.
    f.machine.digits[2] = 0x100; // only high bits: not lit
    f.machine.digits[4] = 0x01;
    p.liveTick();
    auto* list = child<placement::PickList>(p, "palette");
    EXPECT_EQ(list->item(2)->foreground(), QBrush());
    EXPECT_EQ(list->item(4)->foreground().color(), QColor(255, 210, 90));
}

// While the mouse holds the slider, each change is passed on with commit false, and the release
// adds one call with commit true. A whole drag thus makes a single undo step.
TEST(DesignerPanel, OffGlassSliderCommitsOnRelease)
{
    std::vector<std::pair<double, bool>> calls;
    placement::Editor e;
    e.offGlass = [] { return 0.5; };
    // Keeps the calls in order, so that the last one can be told from those during the drag.
    e.setOffGlass = [&calls](double level, bool commit) { calls.push_back({level, commit}); };
    PanelCase f(std::move(e));
    placement::Panel& p = *f.panel;
    p.setLightsEditable(true);
    EXPECT_TRUE(calls.empty()) << "syncing the slider is no edit";
    auto* slider = child<QSlider>(p, "offGlass");
    // The level runs from 0 to 1 and the slider in hundredths, so 0.5 stands at 50.
    ASSERT_EQ(slider->value(), 50);
    // The handle is only laid out usefully once the slider is shown with a real size.
    p.toolBar()->show();
    slider->resize(160, 24);
    // The style needs the range and position to find the handle; with the values of the slider
    // itself it gives the place where the handle is drawn.
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = Qt::Horizontal;
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = opt.sliderValue = slider->value();
    const QRect handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
    // The press must hit the handle to start a drag; beside it, the slider would step or jump
    // instead.
    QTest::mousePress(slider, Qt::LeftButton, {}, handle.center());
    QTest::mouseMove(slider, handle.center() + QPoint(30, 0));
    QTest::mouseMove(slider, handle.center() + QPoint(50, 0));
    ASSERT_FALSE(calls.empty()) << "the drag moved the slider";
    for (const auto& c : calls)
        EXPECT_FALSE(c.second) << "held down: no undo step";
    const std::size_t held = calls.size();
    QTest::mouseRelease(slider, Qt::LeftButton, {}, handle.center() + QPoint(50, 0));
    ASSERT_EQ(calls.size(), held + 1);
    EXPECT_TRUE(calls.back().second);
    EXPECT_DOUBLE_EQ(calls.back().first, slider->value() / 100.0);
    calls.clear();
    // No release follows a key press, so this change has to commit by itself.
    QTest::keyClick(slider, Qt::Key_Left);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].second) << "a key step commits at once";
}

TEST(DesignerPanel, LampOutputTextMustBeANumber)
{
    placement::Editor::Source light;
    light.valid = true;
    light.output = 9;
    light.x = 10;
    light.y = 20;
    std::vector<placement::Editor::Source> sourceWrites;
    std::vector<std::pair<int, int>> lampWrites;
    std::vector<QRect> rectWrites;
    placement::Editor e;
    // Only index 0 has a light; any other index gives a default Source, which is not valid.
    e.source = [&light](int index) { return index == 0 ? light : placement::Editor::Source{}; };
    e.setSource = [&](int, const placement::Editor::Source& s) { sourceWrites.push_back(s); };
    // Record 2 is the only valid one, and its first lamp 11 must appear in the output field.
    e.recordInfo = [](int record) {
        placement::Editor::Info i;
        i.valid = record == 2;
        i.type = 4;
        i.rect = QRect(5, 6, 30, 40);
        i.firstLamp = 11;
        return i;
    };
    e.setRecordLamp = [&](int record, int lamp) { lampWrites.push_back({record, lamp}); };
    e.setRecordRect = [&](int, QRect r) { rectWrites.push_back(r); };
    PanelCase f(std::move(e));
    placement::Panel& p = *f.panel;
    p.setLightsEditable(true);
    auto* output = child<QLineEdit>(p, "lampOutput");

    p.sourceSelected(0);
    EXPECT_EQ(p.selectionTitle()->text(), QStringLiteral("Lamp 9  · light source"));
    // -5 is not a usable output number. It must be dropped without losing the x value that is
    // changed along with it.
    output->setText(QStringLiteral("-5"));
    child<QDoubleSpinBox>(p, "positionX")->setValue(15);
    finishEditing(output);
    // Both edits end in one write, which has the new x of 15 and the old output 9.
    ASSERT_EQ(sourceWrites.size(), 1u);
    EXPECT_EQ(sourceWrites[0].output, 9);
    EXPECT_EQ(sourceWrites[0].x, 15);
    EXPECT_EQ(p.current(), 9);

    p.componentSelected(2);
    EXPECT_EQ(output->text(), QStringLiteral("11"));
    output->setText(QStringLiteral("-5"));
    // The bad text is the only change here, so neither the lamp nor the rectangle may be written.
    finishEditing(output);
    EXPECT_TRUE(lampWrites.empty());
    EXPECT_TRUE(rectWrites.empty()) << "nothing else changed";
    output->setText(QStringLiteral("12"));
    finishEditing(output);
    EXPECT_EQ(lampWrites, (std::vector<std::pair<int, int>>{{2, 12}}));
    // The panel moves on to the new lamp, so further actions apply to 12 and not to 11.
    EXPECT_EQ(p.current(), 12);
}

TEST(DesignerPanel, LegendIsClamped)
{
    // 7 is past the last legend and falls back to it, -1 becomes the first entry, and 1 is in
    // range and stays.
    for (const auto& [filter, text] :
         {std::pair{7, "Green legend"}, std::pair{-1, "None"}, std::pair{1, "Red legend"}}) {
        SCOPED_TRACE(filter);
        placement::Editor e;
        // The copy is needed because C++17 does not allow a lambda to capture a structured binding
        // directly.
        e.source = [filter = filter](int) {
            placement::Editor::Source s;
            s.valid = true;
            s.output = 1;
            s.filter = filter;
            return s;
        };
        PanelCase f(std::move(e));
        f.panel->setLightsEditable(true);
        f.panel->sourceSelected(0);
        EXPECT_EQ(child<QComboBox>(*f.panel, "lightFilter")->currentText(), QString::fromLatin1(text));
    }
}

TEST(DesignerPanel, ReelSelectionAndItsDisappearance)
{
    // Both callbacks read this flag by reference, so clearing it later makes the reel vanish from
    // the layout.
    bool reelThere = true;
    placement::Editor e;
    e.recordInfo = [&reelThere](int record) {
        placement::Editor::Info i;
        i.valid = record == 4 && reelThere;
        i.type = 3;
        return i;
    };
    e.reel = [&reelThere](int record) {
        placement::Editor::Reel r;
        r.valid = record == 4 && reelThere;
        r.reelNumber = 2;
        r.lamps.fill(-2);
        // The only entry with a lamp number to look for; the grid must show it in row 3, column 1.
        r.lamps[8] = 17;
        // A light, a very dark and a bright colour. The first two check that the button text turns
        // dark on white and light on dark red.
        r.colours = {0xFFFFFF, 0x200000, 0xFF0000};
        r.unlit = 90;
        return r;
    };
    PanelCase f(std::move(e));
    placement::Panel& p = *f.panel;
    // isVisible is true only when the parents are shown too, so the panel has to be on screen for
    // the area checks.
    p.show();
    // Starts from the digits, so that the return to Lamps on selecting a reel can be seen.
    child<QComboBox>(p, "componentMode")->setCurrentIndex(1);
    p.componentSelected(4);
    EXPECT_EQ(child<QComboBox>(p, "componentMode")->currentIndex(), 0) << "back to Lamps";
    EXPECT_EQ(p.selectedReelRecord(), 4);
    EXPECT_TRUE(p.reelArea()->isVisible());
    EXPECT_FALSE(p.detailsArea()->isVisible());
    // Reel numbers count from 0, so number 2 is titled Reel 3.
    EXPECT_EQ(p.selectionTitle()->text(), QStringLiteral("Reel 3 (reel number 2)"));
    auto* grid = child<placement::ReelGrid>(p, "reelGrid");
    EXPECT_EQ(grid->item(3, 1)->text(), QStringLiteral("17  "));
    EXPECT_EQ(grid->item(0, 0)->toolTip(), QStringLiteral("Drop a lamp here: 2 above, light 1"));
    EXPECT_EQ(child<QSlider>(p, "reelUnlit")->value(), 90);
    f.machine.lit = {17};
    p.liveTick();
    EXPECT_EQ(grid->item(3, 1)->foreground().color(), QColor(255, 210, 90));
    const QList<QPushButton*> buttons = p.findChildren<QPushButton*>();
    // Finds a button by its caption. With no match it returns an empty style, which fails the
    // comparison instead of crashing.
    const auto light = [&](int n) {
        for (QPushButton* b : buttons)
            if (b->text() == QStringLiteral("Light %1").arg(n))
                return b->styleSheet();
        return QString();
    };
    EXPECT_EQ(light(1), QStringLiteral("background:#ffffff; color:#111"));
    EXPECT_EQ(light(2), QStringLiteral("background:#200000; color:#eee"));

    reelThere = false;
    // The panel asks for the reel again here, finds it no longer valid, drops the selection and
    // brings the details area back.
    p.refresh();
    EXPECT_EQ(p.selectedReelRecord(), -1);
    EXPECT_FALSE(p.reelArea()->isVisible());
    EXPECT_TRUE(p.detailsArea()->isVisible());
}

TEST(DesignerPanel, TechnicianPanelButton)
{
    QString answer;
    placement::Editor e;
    e.techPanelName = [] { return QStringLiteral("MPU4"); };
    // Returns the name of what was added, or an empty string when nothing was. It reads answer by
    // reference, so the test can change the result between clicks.
    e.addTechPanel = [&answer] { return answer; };
    PanelCase f(std::move(e));
    placement::Panel& p = *f.panel;
    // The button must be offered even though the game path is empty; the name from the callback is
    // enough.
    p.setGame(std::string(), {});
    auto* button = child<QPushButton>(p, "addTechPanel");
    EXPECT_EQ(button->text(), QStringLiteral("Add the MPU4 panel"));
    EXPECT_TRUE(button->isVisibleTo(&p));
    button->click();
    EXPECT_EQ(p.hintLine()->text(), QStringLiteral("The layout already has this panel."));
    answer = QStringLiteral("MPU4 panel");
    button->click();
    EXPECT_EQ(p.hintLine()->text(), QStringLiteral("Added the MPU4 panel."));
}

TEST(DesignerPanel, PickNumberSelectsWhatShowsIt)
{
    std::vector<int> selected;
    placement::Editor e;
    e.recordsUsing = [](int number, bool led) {
        // LED 22 is 2 * 8 + 6, so digit 2 is found through one of its LEDs and not only through
        // its first one.
        if (led)
            return number == 2 * 8 + 6 ? std::vector<int>{9} : std::vector<int>{};
        // Two records use lamp 4, and the first of them is to be selected.
        return number == 4 ? std::vector<int>{3, 5} : std::vector<int>{};
    };
    e.selectRecord = [&selected](int r) { selected.push_back(r); };
    PanelCase f(std::move(e));
    placement::Panel& p = *f.panel;
    p.pickNumber(4);
    EXPECT_EQ(p.selectedRecordIndex(), 3);
    EXPECT_TRUE(child<placement::PickList>(p, "palette")->item(4)->isSelected());
    p.pickNumber(5);
    // No record shows lamp 5. The callback is still called, with -1, so the layout drops its old
    // selection too.
    EXPECT_EQ(p.selectedRecordIndex(), -1);
    child<QComboBox>(p, "componentMode")->setCurrentIndex(1);
    p.pickNumber(2);
    EXPECT_EQ(p.selectedRecordIndex(), 9);
    EXPECT_EQ(selected, (std::vector<int>{3, -1, 9}));
}

TEST(DesignerPanel, LayoutNamesFillGaps)
{
    PanelCase f;
    placement::Panel& p = *f.panel;
    testsupport::TempDir dir;
    writeText(dir.file("g.placement.tsv"), "lamp\t1\tStart\n");
    p.setGame(dir.file("g.gam"), {});
    // One name for each rule: lamp 1 keeps the name from the file, lamp 2 has none there and takes
    // the one from the layout, and lamp 3 comes with an empty name and is not added.
    p.addLayoutNames({{1, QStringLiteral("Other")}, {2, QStringLiteral("Hold 1")}, {3, QString()}});
    EXPECT_EQ(p.listedNumbers(), (std::vector<int>{1, 2}));
    EXPECT_EQ(p.namesFile.lamps.at(1).name, QStringLiteral("Start"));
}
