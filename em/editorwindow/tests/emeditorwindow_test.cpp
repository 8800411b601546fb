// The circuit editor's window driven through its real widgets, offscreen, over circuits written
// here: the views it fills from the model, the edits it hands back and its close protocol.
#include "em/editorwindow/emeditorwindow.h"

#include "base/testsupport/tempdir.h"
#include "machine/desktop/tooldialogs.h"
#include "sound/core/soundmanager.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Checks the editor window from both ends: a test acts through a widget, a menu action or a
// scripted command and then compares the widgets with the model. The fixture supplies a host that
// records status texts and release requests, and scripted answers in place of real dialogs. Tests
// that need wires and several kinds of component load the circuit text below; the others start
// empty and add parts through the menu or the script. A command may rebuild the tree, so tree
// items are looked up again by text afterwards instead of being kept.
const char kEmWindowCircuit[] = R"(Rail "A" "+" 24
End Rail
Lamp "L" "a" "b" 6 10
End Lamp
Lamp "M" "a" "b" 6 10
End Lamp
Lamp "b" "a" "b" 6 10
End Lamp
Stepper "St" 4 0
  Solenoid "Up" "1" "2" 24 50 0
  End Solenoid
End Stepper
Connections 1797
  Node "L.a" Lamp
  Node "M.a" Lamp
End Connections
)";

// Answers every box with the next reply (No when they run out) and records what was asked.
struct EmWindowAnswers {
    // Consumed from the front, one per box, so a test lists its answers in the order in which the
    // questions come.
    std::vector<int> replies;
    std::vector<QString> asked;
    // Installs hooks that are shared by the whole process and capture this object, so it must stay
    // in place while they are set.
    EmWindowAnswers()
    {
        tooldialogs::dialogs().message = [this](QWidget*, int, const QString& title, const QString& text, int,
                                                int) {
            asked.push_back(title + ": " + text);
            if (replies.empty())
                return int(QMessageBox::No);
            const int r = replies.front();
            replies.erase(replies.begin());
            return r;
        };
        // File dialogs return at once with an empty name, so no test waits for a dialog.
        tooldialogs::dialogs().file = [](QWidget*, const QString&, const QString&, const QString&, bool) {
            return QString();
        };
    }
    // Restores the default hooks; the ones set above would otherwise point to a destroyed object
    // in the next test.
    ~EmWindowAnswers() { tooldialogs::dialogs() = {}; }
};

// Has the same name as the class under test, but in the unnamed namespace. The class itself must
// therefore be written with a leading :: in this file.
class EmEditorWindow : public ::testing::Test {
protected:
    EmWindowAnswers answers;
    std::vector<QString> statuses;
    int releases = 0;
    Z20SoundManager sound;
    testsupport::TempDir dir;
    // Declared last and so destroyed first, while the sound manager and the recorders that the
    // host's callbacks use still exist.
    std::unique_ptr<::EmEditorWindow> w;

    void SetUp() override { w = std::make_unique<::EmEditorWindow>(nullptr, host()); }

    // The callbacks capture the fixture. They count and record instead of acting, so a requested
    // release does not delete the window.
    EmEditor::Host host()
    {
        EmEditor::Host h;
        h.showStatus = [this](const QString& s) { statuses.push_back(s); };
        h.releaseEditor = [this] { ++releases; };
        h.soundManager = [this] { return &sound; };
        return h;
    }
    // Finds actions and menus as well as widgets, since it searches the window's whole object
    // tree. Gives null when there is no window.
    template <class T> T* child(const char* name) const
    {
        return w->window() ? w->window()->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    QTreeWidget* tree() const { return child<QTreeWidget>("TreeView1"); }
    QListWidget* list() const { return child<QListWidget>("ListBox1"); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    void loadCircuit()
    {
        const std::string path = dir.path() + "/circuit.txt";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the load command reads it.
        std::ofstream(path, std::ios::binary) << kEmWindowCircuit;
        // Six nodes: the rail, three lamps, the stepper and its solenoid. The one group is the
        // wire between L.a and M.a.
        ASSERT_EQ(w->test(QString::fromStdString("load:" + path)).toStdString(),
                  "nodes 6 groups 1 edited 0 attached 0");
    }
    // The tree item whose text is text, searched depth first.
    QTreeWidgetItem* item(const QString& text) const
    {
        // The text must match exactly, so a category is found with its count, as in "Lamps ( 3 )".
        // With equal texts the first in tree order wins: "GND" finds the first lamp's terminal.
        QTreeWidgetItem* found = nullptr;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* i) {
            if (!found && i->text(0) == text)
                found = i;
            for (int c = 0; c < i->childCount() && !found; ++c)
                walk(i->child(c));
        };
        for (int t = 0; t < tree()->topLevelItemCount() && !found; ++t)
            walk(tree()->topLevelItem(t));
        return found;
    }
    // Changes the tree's current item as a user would, so the selection reaches the model through
    // the tree's signal and not through the script.
    void select(const QString& text)
    {
        QTreeWidgetItem* i = item(text);
        ASSERT_NE(i, nullptr) << text.toStdString();
        tree()->setCurrentItem(i);
    }
    // An open name editor is a visible line edit somewhere below the tree, so counting those tells
    // whether a rename is in progress.
    int editorsOpen() const
    {
        int n = 0;
        for (QLineEdit* e : tree()->findChildren<QLineEdit*>())
            n += e->isVisible();
        return n;
    }
};

TEST_F(EmEditorWindow, BuildsTheWindowWithItsFixedLists)
{
    ASSERT_TRUE(w->hasWindow());
    QWidget* win = w->window();
    EXPECT_EQ(win->windowTitle(), "EM Editor");
    EXPECT_TRUE(win->windowFlags() & Qt::Tool);
    EXPECT_FALSE(win->testAttribute(Qt::WA_DeleteOnClose));
    // The size set on the outer window, not the one that comes with the form.
    EXPECT_EQ(win->minimumSize(), QSize(944, 687));
    auto* bar = win->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(win->width(), 944);
    // The bar's hint may move by a pixel once it is polished.
    EXPECT_NEAR(win->height() - 667, bar->sizeHint().height(), 1);
    QStringList menus;
    for (QAction* a : bar->actions())
        menus << a->text();
    EXPECT_EQ(menus, QStringList({"File", "View", "Layout", "Debug", "Simulator", "Options"}));
    for (const char* name : {"ColourMain", "ColourStripe"}) {
        auto* c = child<QComboBox>(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->count(), 12);
        EXPECT_EQ(c->currentIndex(), 0);
        EXPECT_EQ(c->currentText(), "");
        EXPECT_EQ(c->itemText(5), "RED");
        EXPECT_EQ(c->itemText(11), "VIOLET");
    }
    for (const char* name : {"SoundFileOn", "SoundFileOff"}) {
        auto* c = child<QComboBox>(name);
        ASSERT_NE(c, nullptr) << name;
        // The blank entry and 55 sample names, so the last index is 55.
        ASSERT_EQ(c->count(), 56);
        EXPECT_EQ(c->itemText(0), "");
        EXPECT_EQ(c->itemText(1), "Motor On");
        // The literal is split because a hex escape takes in every hex digit after it, and the 1
        // of the name would become part of it.
        EXPECT_EQ(c->itemText(32), QString::fromUtf8("\xC2\xA3"
                                                     "1 Slide"));
        EXPECT_EQ(c->itemText(55), "HandleRelease");
    }
    QAction* option = action("DoubleClicktoConnect");
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->isCheckable());
    EXPECT_FALSE(option->isChecked());
    auto* cam = child<QLabel>("Cam");
    ASSERT_NE(cam, nullptr);
    const QImage picture = cam->pixmap().toImage();
    EXPECT_EQ(picture.size(), QSize(360, 16));
    EXPECT_EQ(picture.pixel(0, 0), 0xFFFFFFFFu);
    // The last pixel of a strip 360 wide and 16 high, so the fill is checked at both corners.
    EXPECT_EQ(picture.pixel(359, 15), 0xFFFFFFFFu);
    auto* connect = child<QToolButton>("Connect");
    ASSERT_NE(connect, nullptr);
    EXPECT_FALSE(connect->isEnabled());
    EXPECT_EQ(tree()->topLevelItemCount(), EmEditor::kCategories);
}

// A form name that cannot be built must leave an object whose commands still work on the model;
// the selection and the added rail show that they do.
TEST_F(EmEditorWindow, AFormTextThatDoesNotBuildLeavesNoWindow)
{
    ::EmEditorWindow bare(nullptr, host(), QStringLiteral("TNOSUCHEMFORM"));
    EXPECT_FALSE(bare.hasWindow());
    EXPECT_EQ(bare.window(), nullptr);
    bare.showWindow(); // nothing to show
    EXPECT_EQ(bare.test("select:Power Rails"), "selected Power Rails");
    EXPECT_EQ(bare.test("add"), "nodes 1 groups 0 edited 1 attached 0");
}

TEST_F(EmEditorWindow, TreeAndListShowTheCircuit)
{
    loadCircuit();
    QTreeWidgetItem* rails = tree()->topLevelItem(0);
    EXPECT_EQ(rails->text(0), "Power Rails ( 1 )");
    EXPECT_EQ(rails->data(0, Qt::UserRole).toInt(), EmEditor::KindCategory);
    // A category has identity 0, while a component carries a value other than 0; both are read
    // from the row's second data role.
    EXPECT_EQ(rails->data(0, Qt::UserRole + 1).toULongLong(), 0u);
    ASSERT_EQ(rails->childCount(), 1);
    QTreeWidgetItem* rail = rails->child(0);
    EXPECT_EQ(rail->text(0), "A");
    EXPECT_EQ(rail->data(0, Qt::UserRole).toInt(), EmEditor::KindNode);
    EXPECT_NE(rail->data(0, Qt::UserRole + 1).toULongLong(), 0u);
    ASSERT_EQ(rail->childCount(), 1);
    EXPECT_EQ(rail->child(0)->text(0), "+");
    EXPECT_EQ(rail->child(0)->data(0, Qt::UserRole).toInt(), EmEditor::KindTerminal);
    EXPECT_EQ(tree()->topLevelItem(5)->text(0), "Lamps ( 3 )");
    // A red and yellow wire, and the other end of it under each terminal.
    for (const char* lamp : {"L", "M"}) {
        QTreeWidgetItem* node = item(QLatin1String(lamp));
        ASSERT_NE(node, nullptr) << lamp;
        QTreeWidgetItem* a = node->child(0);
        EXPECT_EQ(a->text(0), "a ( RD / YEL )");
        ASSERT_EQ(a->childCount(), 1);
        EXPECT_EQ(a->child(0)->data(0, Qt::UserRole).toInt(), EmEditor::KindConnection);
        // The connection row names the far end of the wire, so L shows M.a and M shows L.a.
        EXPECT_EQ(a->child(0)->text(0), QLatin1String(lamp) == QLatin1String("L") ? "M.a" : "L.a");
    }
    QTreeWidgetItem* stepper = item("St");
    ASSERT_NE(stepper, nullptr);
    EXPECT_EQ(stepper->parent()->text(0), "Steppers ( 1 )");
    // The number of children is left open; the test requires just that the solenoid is among them.
    ASSERT_GE(stepper->childCount(), 1);
    bool solenoid = false;
    for (int c = 0; c < stepper->childCount(); ++c)
        solenoid |= stepper->child(c)->text(0) == "Up";
    EXPECT_TRUE(solenoid);
    // The list: every terminal, in character-code order (lower case after upper).
    ASSERT_EQ(list()->count(), 9);
    // The nine entries are one for the rail, two for each of three lamps and two for the solenoid:
    // 1 + 6 + 2. The lamp named with a lower-case b is there to prove the order, since its
    // terminals must take places 7 and 8.
    EXPECT_EQ(list()->item(0)->text(), "A.+");
    EXPECT_EQ(list()->item(7)->text(), "b.a");
    EXPECT_EQ(list()->item(8)->text(), "b.b");
    QStringList texts;
    for (int r = 0; r < list()->count(); ++r)
        texts << list()->item(r)->text();
    // QString's own comparison goes by character code, so sorting a copy gives the order the list
    // must have.
    QStringList sorted = texts;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(texts, sorted);
}

TEST_F(EmEditorWindow, OneRailGivesOneListEntryAndAddingAContactKeepsTheSwitchOpen)
{
    select("Power Rails");
    action("Add")->trigger();
    EXPECT_EQ(tree()->topLevelItem(0)->text(0), "Power Rails ( 1 )");
    ASSERT_EQ(list()->count(), 1);
    EXPECT_TRUE(list()->item(0)->text().startsWith("Rail1.")) << list()->item(0)->text().toStdString();
    EXPECT_EQ(w->window()->windowTitle(), "EM Editor - [Edited]");

    select("Switches");
    action("Add")->trigger();
    select("Switch1");
    // The row is opened through the widget, and the signal stores that in the model. Adding the
    // contact changes the tree's shape and rebuilds it, so the branch can be open afterwards only
    // if the model kept the state.
    item("Switch1")->setExpanded(true);
    action("AddContact")->trigger();
    // Looked up again because the earlier row was deleted in the rebuild.
    QTreeWidgetItem* sw = item("Switch1");
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(sw->isExpanded());
    EXPECT_EQ(tree()->currentItem(), sw);
    EXPECT_EQ(w->model().currentItem()->text, "Switch1");
}

TEST_F(EmEditorWindow, DoubleClicksConnectOnlyWithTheOptionAndNeverEdit)
{
    select("Lamps");
    action("Add")->trigger();
    action("Add")->trigger();
    auto* connect = child<QToolButton>("Connect");
    const auto& entries = w->model().list();
    // Finds a row by its text, as sorting makes row numbers depend on the names. Gives -1 when
    // there is none.
    auto row = [&](const QString& text) {
        for (int r = 0; r < list()->count(); ++r)
            if (list()->item(r)->text() == text)
                return r;
        return -1;
    };
    ASSERT_GE(row("Lamp2.GND"), 0);
    // One end of the wire comes from the tree's selection and the other from the list's current
    // row.
    w->test("select:Lamp1.GND");
    list()->setCurrentRow(row("Lamp2.GND"));
    EXPECT_TRUE(w->model().canConnect());
    EXPECT_TRUE(connect->isEnabled());
    // The same terminal on both sides cannot connect.
    list()->setCurrentRow(row("Lamp1.GND"));
    EXPECT_FALSE(w->model().canConnect());
    EXPECT_FALSE(connect->isEnabled());
    // Restores a pair that could be connected, so the double click below has a connection to make
    // if the option were wrongly on.
    list()->setCurrentRow(row("Lamp2.GND"));

    w->showWindow();
    // The mouse events need laid-out rows, so the window must really be shown first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window()));
    QTreeWidgetItem* terminal = item("GND");
    ASSERT_NE(terminal, nullptr);
    tree()->scrollToItem(terminal);
    const QPoint at = tree()->visualItemRect(terminal).center();
    int treeDoubleClicks = 0;
    QObject::connect(tree(), &QTreeWidget::itemDoubleClicked, [&treeDoubleClicks] { ++treeDoubleClicks; });
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(treeDoubleClicks, 1);
    // A click on a selected row opens its editor after a delay, so the test waits past the
    // double-click interval before it looks for one.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_EQ(editorsOpen(), 0);
    EXPECT_TRUE(w->model().currentModel()->groups.empty()) << "the option is off";
    // Two lamps with two terminals each.
    ASSERT_EQ(entries.size(), 4u);

    action("DoubleClicktoConnect")->trigger();
    EXPECT_TRUE(action("DoubleClicktoConnect")->isChecked());
    // Selects the pair again, because the clicks on the tree have moved its current item.
    w->test("select:Lamp1.GND");
    list()->setCurrentRow(row("Lamp2.GND"));
    ASSERT_TRUE(w->model().canConnect());
    int doubleClicks = 0;
    QObject::connect(list(), &QListWidget::itemDoubleClicked, [&doubleClicks] { ++doubleClicks; });
    QListWidgetItem* before = list()->item(row("Lamp2.GND"));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(before).center());
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(before).center());
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(w->model().currentModel()->groups.size(), 1u);
    // Connecting joined both terminals in one group, so the same pair can no longer be connected.
    EXPECT_FALSE(connect->isEnabled()) << "both ends now share a group";
    action("DoubleClicktoConnect")->trigger();
    EXPECT_FALSE(action("DoubleClicktoConnect")->isChecked());
    EXPECT_FALSE(w->model().doubleClickConnect());
}

TEST_F(EmEditorWindow, TheMotorsPanelFillsAndWritesBackOnlyTheUsersEdits)
{
    loadCircuit();
    w->test("select:Motors");
    w->test("add");
    // Adding the motor marked the layout as edited; the mark is cleared so that any later one must
    // come from the panel.
    w->model().setEdited(false);
    w->refresh();
    auto* volts = child<QLineEdit>("Volts");
    auto* rpm = child<QLineEdit>("RevsPerMin");
    auto* capacitance = child<QLineEdit>("Capacitance");
    ASSERT_TRUE(volts && rpm && capacitance);
    // Moves away and back again, so that the panel is really refilled with the motor's values.
    select("Lamps ( 3 )");
    select("Motor1");
    EXPECT_TRUE(volts->isEnabled());
    EXPECT_TRUE(rpm->isEnabled());
    EXPECT_FALSE(capacitance->isEnabled());
    EXPECT_EQ(capacitance->text(), "") << "a disabled edit shows nothing";
    const z20em::Node* motor = w->model().selectedNode();
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(volts->text(), QString::number(motor->volts));
    EXPECT_FALSE(w->model().isEdited()) << "filling the panel writes nothing back";
    EXPECT_EQ(w->window()->windowTitle(), "EM Editor - " + w->model().fileName());

    volts->selectAll();
    // Each key is a change of its own: the model first gets 4 and then 48. The refresh in between
    // must leave the text and the cursor alone, or the second digit would land in the wrong place.
    QTest::keyClicks(volts, "48");
    EXPECT_EQ(motor->volts, 48);
    EXPECT_TRUE(w->model().isEdited());
    EXPECT_TRUE(w->window()->windowTitle().endsWith(" - [Edited]"));
    // Selecting a lamp refills the edits with its values, changing nothing.
    select("L");
    // The lamp's 6 volts come from the circuit text. Writing them into the edit raises its change
    // event, which must not reach the motor or the lamp.
    EXPECT_EQ(volts->text(), "6");
    EXPECT_FALSE(rpm->isEnabled());
    EXPECT_EQ(motor->volts, 48);
}

TEST_F(EmEditorWindow, SoundsAreChosenAndPlayedOnTheMachinesManager)
{
    // Gives sample 13 some data and marks it loaded, so there is a sound to start: 1000 values at
    // a rate of 16000.
    sound.fxSamples[13].data.assign(1000, 500);
    sound.fxSamples[13].rate = 16000;
    sound.fxSamples[13].loaded = 1;
    select("Relays");
    action("Add")->trigger();
    select("Relay1");
    auto* off = child<QComboBox>("SoundFileOff");
    auto* play = child<QToolButton>("SoundPlayOff");
    ASSERT_TRUE(off && play);
    EXPECT_FALSE(play->icon().isNull()) << "the play button carries its picture";
    EXPECT_FALSE(child<QToolButton>("SoundStopOn")->icon().isNull());
    EXPECT_TRUE(off->isEnabled());
    EXPECT_EQ(off->currentIndex(), 0);
    EXPECT_FALSE(play->isEnabled());
    off->setCurrentIndex(14);
    // Setting the index from code does not raise this signal, so the test raises it as a user's
    // choice would.
    Q_EMIT off->activated(14); // "Relay On"
    z20em::Node* relay = w->model().selectedNode();
    // Entry 14 of the combo is sample 13, because the first entry is blank.
    ASSERT_EQ(relay->offSnd.index, 13);
    EXPECT_TRUE(play->isEnabled());
    EXPECT_TRUE(w->model().isEdited());
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_NE(relay->offSnd.voice, nullptr);
    EXPECT_EQ(relay->offSnd.voice->state, 3);
    // Kept before the stop, so the check does not depend on the node still holding the voice
    // afterwards.
    Z20SoundManager::Voice* voice = relay->offSnd.voice;
    QTest::mouseClick(child<QToolButton>("SoundStopOff"), Qt::LeftButton);
    EXPECT_EQ(voice->state, 4);
}

TEST_F(EmEditorWindow, CloseProtocolAndTheNotPortedMessage)
{
    w->showWindow();
    // The action has a handler that does nothing but report, and the report must arrive as a
    // single status text.
    action("Check1")->trigger();
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], "EM Editor: Layout > Check for Errors (TErrorsForm 0x52BA2C) is not ported yet");
    action("FindRefs1")->trigger(); // bound to nothing: no message
    EXPECT_EQ(statuses.size(), 1u);

    // An edit is needed first, as the question asks about a changed layout.
    select("Lamps");
    action("Add")->trigger();
    answers.replies = {QMessageBox::Cancel};
    // The filter consumes the refused close, so close returns false and the window, its title and
    // the lamp stay as they were.
    EXPECT_FALSE(w->window()->close());
    EXPECT_EQ(answers.asked, std::vector<QString>{"Confirm: EM layout has changed, Save before exit?"});
    EXPECT_TRUE(w->window()->isVisible());
    EXPECT_EQ(w->window()->windowTitle(), "EM Editor - [Edited]");
    EXPECT_EQ(w->model().currentModel()->lists[z20em::LAll].size(), 1u);
    // Lets queued calls run, so a release wrongly queued by the refused close would be counted
    // here.
    QApplication::processEvents();
    EXPECT_EQ(releases, 0);

    // This answers the question that the Exit action brings up again, as the layout is still
    // edited.
    answers.replies = {QMessageBox::No};
    action("Exit")->trigger();
    EXPECT_FALSE(w->window()->isVisible());
    EXPECT_EQ(releases, 0) << "released on a later turn";
    // The release waits in the event loop and not inside the close, so it is counted only after
    // this turn.
    QApplication::processEvents();
    EXPECT_EQ(releases, 1);
}

TEST_F(EmEditorWindow, AnInPlaceRenameReachesTheModel)
{
    select("Lamps");
    action("Add")->trigger();
    QTreeWidgetItem* lamp = item("Lamp1");
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lamp->flags() & Qt::ItemIsEditable);
    // Components can be renamed in place, categories cannot.
    EXPECT_FALSE(tree()->topLevelItem(5)->flags() & Qt::ItemIsEditable);
    // The edit key opens the item's editor; committing it renames the lamp.
    w->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window()));
    tree()->setCurrentItem(lamp);
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_F2);
    EXPECT_EQ(editorsOpen(), 1);
    // The key goes to the widget with the focus, which is the open name editor and not the tree.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(editorsOpen(), 0);
    EXPECT_EQ(w->model().currentModel()->lists[z20em::LAll].front()->name, "Lamp1")
        << "Escape renames nothing";
    // Changing the text raises the same signal as committing the editor, without depending on
    // keyboard input.
    lamp->setText(0, "Lamp9");
    // The refill after a rename is queued, so the tree and the list show the new name only after
    // this.
    QApplication::processEvents();
    ASSERT_NE(item("Lamp9"), nullptr);
    EXPECT_EQ(w->model().currentModel()->lists[z20em::LAll].front()->name, "Lamp9");
    EXPECT_EQ(list()->item(0)->text().left(6), "Lamp9.");
}

TEST_F(EmEditorWindow, TheTreeMenuOffersWhatAppliesToTheItemUnderTheRightButton)
{
    w->test("select:Motors");
    w->test("add");
    w->test("select:Lamps");
    w->test("add");
    w->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window()));
    auto* menu = child<QMenu>("TreeViewMenu");
    ASSERT_NE(menu, nullptr);
    struct Case {
        const char* item;
        bool addCam, addContact;
    };
    const Case cases[] = {{"Motor1", true, false}, {"Lamp1", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        QTreeWidgetItem* target = item(QLatin1String(c.item));
        ASSERT_NE(target, nullptr);
        tree()->scrollToItem(target);
        // The click includes the press, which the filter uses to make the row current before any
        // menu appears.
        QTest::mouseClick(tree()->viewport(), Qt::RightButton, {}, tree()->visualItemRect(target).center());
        EXPECT_EQ(tree()->currentItem(), target);
        EXPECT_EQ(w->model().currentItem()->text, QLatin1String(c.item));
        // Raised by hand so that the entries are prepared without the menu opening on screen.
        Q_EMIT menu->aboutToShow();
        EXPECT_EQ(action("AddCam")->isVisible(), c.addCam);
        EXPECT_EQ(action("AddContact")->isVisible(), c.addContact);
        EXPECT_TRUE(action("Delete")->isVisible());
        menu->close();
    }
    // The last case, the lamp, hid this entry, so it is shown again before it is used on the
    // motor.
    action("AddCam")->setVisible(true);
    tree()->setCurrentItem(item("Motor1"));
    action("AddCam")->trigger();
    EXPECT_NE(item("Cam1"), nullptr);
    EXPECT_TRUE(w->model().isEdited());
}

TEST_F(EmEditorWindow, SetColourGivesTheWireTheCombosColours)
{
    loadCircuit();
    auto* main = child<QComboBox>("ColourMain");
    auto* stripe = child<QComboBox>("ColourStripe");
    auto* set = child<QToolButton>("SetColour");
    ASSERT_TRUE(main && stripe && set);
    w->test("select:A.+");
    // The terminal has no wire in the circuit text, so there is nothing to colour.
    EXPECT_FALSE(set->isEnabled()) << "a terminal without a wire";
    w->test("select:L.a");
    ASSERT_TRUE(set->isEnabled());
    EXPECT_EQ(main->currentText(), "RED");
    EXPECT_EQ(stripe->currentText(), "YELLOW");
    // Nothing has reached the wire yet; the combos are read when the button is clicked.
    main->setCurrentIndex(1);
    stripe->setCurrentIndex(0);
    QTest::mouseClick(set, Qt::LeftButton);
    // Both ends belong to the same wire, so colouring it from L changes the label under M as well.
    // A blank stripe leaves one colour in the label.
    EXPECT_EQ(item("L")->child(0)->text(0), "a ( BLK )");
    EXPECT_EQ(item("M")->child(0)->text(0), "a ( BLK )");
    EXPECT_TRUE(w->model().isEdited());
    // The click was followed by a refill, so this shows that the model gives back the colour it
    // was handed.
    EXPECT_EQ(main->currentText(), "BLACK");
}

} // namespace
