// The circuit editor's model driven through its calls and its test hook, on circuits made here.
#include "em/editor/emeditor.h"

#include "base/testsupport/tempdir.h"
#include "drivers/telectro20.h"
#include "sound/core/soundmanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace z20em;

namespace {

// Reads the bytes unchanged. A file that cannot be opened gives an empty string too, so a
// comparison with "" cannot tell a missing file from an empty one.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so a load on the next line sees the whole text. Binary mode keeps zero bytes and line ends
// as given.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Scripted answers to the editor's questions, and a record of what it asked.
struct Answers {
    std::vector<int> replies; // taken in order; No when they run out
    std::vector<QString> asked;
    QString saveTo, openFrom;
    int saveDialogs = 0;

    // The callbacks capture this and read the fields when a question comes up, so a test may
    // change replies, saveTo or openFrom after the editor is built. In return the Answers object
    // must stay at its address for as long as the editor can ask.
    EmEditor::Dialogs dialogs()
    {
        EmEditor::Dialogs d;
        d.ask = [this](const QString& title, const QString& text, int) {
            asked.push_back(title + ": " + text);
            if (replies.empty())
                return static_cast<int>(EmEditor::No);
            // Copied out before the erase, which would leave a reference to the front element
            // invalid.
            const int r = replies.front();
            replies.erase(replies.begin());
            return r;
        };
        d.openFile = [this](const QString&, const QString&) { return openFrom; };
        d.saveFile = [this](const QString&, const QString&) {
            // Counted even when saveTo is empty, so a test can prove that no dialog was opened at
            // all.
            ++saveDialogs;
            return saveTo;
        };
        return d;
    }
};

struct Editor {
    Answers answers;
    std::vector<QString> statuses;
    z20em::Model* game = nullptr;
    std::string gamePath;
    int releases = 0;
    std::unique_ptr<EmEditor> e;

    // The host callbacks read game and gamePath at the time of the call, so a test can start or
    // close a game later just by setting these fields. With game left null, attach finds no
    // running game.
    Editor()
    {
        EmEditor::Host host;
        host.gameModel = [this] { return game; };
        host.gameNodeListPath = [this] { return gamePath; };
        host.showStatus = [this](const QString& s) { statuses.push_back(s); };
        host.releaseEditor = [this] { ++releases; };
        e = std::make_unique<EmEditor>(std::move(host), answers.dialogs());
    }
    QString t(const QString& command) { return e->test(command); }
    // Searches the model that is current now, which changes with attach, copy and detach, so a
    // pointer from here must not be kept across those. Gives the first match, or null when no node
    // has that full name.
    Node* node(const std::string& fullName) const
    {
        for (Node* n : e->currentModel()->lists[LAll])
            if (n->fullName() == fullName)
                return n;
        return nullptr;
    }
    // Adds in a category and names the nodes of the model without a parent, in order.
    QString add(const QString& category)
    {
        // The add verb works on the current tree item, so the category has to be selected first.
        // The reply returned is the one to "add", with the counts after it.
        t("select:" + category);
        return t("add");
    }
    // Gives bare names in list order. Parts such as a cam in a motor have a parent and are
    // skipped.
    std::vector<std::string> topNames() const
    {
        std::vector<std::string> out;
        for (const Node* n : e->currentModel()->lists[LAll])
            if (!n->parent)
                out.push_back(n->name);
        return out;
    }
};

// One editor runs through the whole table, so each row starts from what the rows before it left.
// The category reads plain "Power Rails" while empty and "Power Rails ( 1 )" once the add row has
// made Rail1.
TEST(EmEditorTestHook, VerbsOnAFreshEditor)
{
    struct Case {
        const char* command;
        const char* reply;
    };
    const Case cases[] = {
        {"count", "nodes 0 groups 0 edited 0 attached 0"},
        {"LOAD:x", "unknown LOAD"},
        {"props",
         "Volts=(off) Resistance=(off) RevsPerMin=(off) InitialAngle=(off) ReelStops=(off) Studs=(off) "
         "Range=(off) StepperPositions=(off) | "},
        {"delete", "no node"},
        {"disconnect", "no terminal"},
        {"save:", "save failed"},
        {"select:Nowhere", "no item Nowhere"},
        {"line:A.+", "no line A.+"},
        {"select:Power Rails", "selected Power Rails"},
        {"add", "nodes 1 groups 0 edited 1 attached 0"},
        {"select:Power Rails", "selected Power Rails ( 1 )"},
        {"select:Rail1", "selected Rail1"},
        {"disconnect", "no terminal"},
        {"props", "Volts=0 Resistance=(off) RevsPerMin=(off) InitialAngle=(off) ReelStops=(off) Studs=(off) "
                  "Range=(off) StepperPositions=(off) | Rail - Rail1"},
        {"line:Rail1.1", "line Rail1.1"},
        {"attach", "nodes 1 groups 0 edited 1 attached 0"}, // no ELECTRO game: nothing changes
    };
    Editor ed;
    ed.answers.replies = {EmEditor::No}; // attach asks about the edited circuit
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ed.t(c.command), QString::fromLatin1(c.reply));
    }
    // Stops the test here if the count is wrong, because the next line reads element 0. Exactly
    // one message also shows that the refused commands earlier in the table answer through their
    // reply and not through the status line.
    ASSERT_EQ(ed.statuses.size(), 1u);
    EXPECT_EQ(ed.statuses[0], "EM Editor: no ELECTRO game is running");
    EXPECT_EQ(ed.answers.saveDialogs, 0); // "save:" on an empty circuit opens no dialog
}

// A new name takes the size of its list plus one, then counts on while that name is taken. After
// Lamp1 is deleted one lamp is left, so the number starts at 2, Lamp2 exists, and the new lamp
// becomes Lamp3. The motor added after a hopper is Motor2 because the hopper brings a motor that
// counts in the same list, while a rail after a relay is still Rail1.
TEST(EmEditorNames, NewNamesCountTheirListAndStepPastNamesInUse)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> steps; // (command, argument) pairs
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"two lamps", {{"add", "Lamps"}, {"add", "Lamps"}}, {"Lamp1", "Lamp2"}},
        {"after a deletion",
         {{"add", "Lamps"}, {"add", "Lamps"}, {"delete", "Lamp1"}, {"add", "Lamps"}},
         {"Lamp2", "Lamp3"}},
        {"hopper motor counts", {{"add", "Hoppers"}, {"add", "Motors"}}, {"Hopper1", "Motor2"}},
        {"relay then rail", {{"add", "Relays"}, {"add", "Power Rails"}}, {"Relay1", "Rail1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh editor for each case, since names depend on what the model already holds.
        Editor ed;
        for (const auto& [cmd, arg] : c.steps) {
            // The command is a char pointer, so it is turned into a string to compare the text and
            // not the address. For "add" the argument is a category, otherwise it is the item to
            // delete.
            if (std::string(cmd) == "add") {
                ed.add(arg);
            } else {
                ed.t(QStringLiteral("select:") + arg);
                ed.t("delete");
            }
        }
        EXPECT_EQ(ed.topNames(), c.names);
    }
    Editor ed;
    ed.t("select:Discretes");
    for (int kind : {0, 1, 2})
        ed.e->addDiscrete(kind);
    // The three kinds share one list, so the number runs on across them: 1, 2, 3. The outer
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(ed.topNames(), (std::vector<std::string>{"Capacitor1", "Resistor2", "Diode3"}));
}

// Checks which entries the tree menu offers against the parts a node already has, and the names
// that new cam contacts get.
TEST(EmEditorNames, CamContactsAndTheTreeMenu)
{
    Editor ed;
    ed.add("Motors");
    ed.t("select:Motor1");
    EXPECT_TRUE(ed.e->prepareTreeMenu().at("AddCam"));
    ed.e->addCam();
    // The contact that comes with a new cam is "SW 1" with a space, while the one added below is
    // "SW2" without. Full names must be spelled exactly so to be found.
    ASSERT_NE(ed.node("Motor1.Cam1.SW 1"), nullptr);
    EXPECT_EQ(ed.t("select:Motor1.Cam1"), "selected Cam1");
    // The flag only describes the menu. The hook's addcontact verb still adds a contact to the
    // cam, as the next two lines show.
    EXPECT_FALSE(ed.e->prepareTreeMenu().at("AddContact"));
    ed.t("addcontact");
    EXPECT_NE(ed.node("Motor1.Cam1.SW2"), nullptr);

    ed.add("Reel Mechs");
    ed.t("select:Mech1");
    struct Menu {
        const char* after;
        bool motor, reelMotor;
    };
    // Each row gives the menu before that pass adds its motor. A reel motor is offered only while
    // the mech has no motor, an ordinary one until it has two.
    const Menu menus[] = {{"empty", true, true}, {"one motor", true, false}, {"two motors", false, false}};
    for (const Menu& m : menus) {
        SCOPED_TRACE(m.after);
        auto v = ed.e->prepareTreeMenu();
        EXPECT_EQ(v.at("AddMotor"), m.motor);
        EXPECT_EQ(v.at("AddReelMotor"), m.reelMotor);
        ed.e->addMotor(false);
        // Goes back to the mech, so that the next pass asks for its menu whatever item addMotor
        // left current.
        ed.t("select:Mech1");
    }
}

TEST(EmEditorTree, TextsCaptionsAndPlacement)
{
    Editor ed;
    const std::string dir = ::testing::TempDir();
    // The first group's colour 1797 is 7 * 256 + 5: the low byte 5 shows as RD and the next byte 7
    // as YEL, hence "RD / YEL". The second group has 7 alone and shows YEL only. The solenoid sits
    // inside the stepper, so it is a node of its own without being a top-level one.
    writeFile(dir + "tree.txt", R"(Rail "A" "+" 24
End Rail
Lamp "L" "a" "b" 6 10
End Lamp
Lamp "M" "a" "b" 6 10
End Lamp
Lamp "N" "a" "b" 6 10
End Lamp
Stepper "St" 4 0
  Solenoid "Up" "1" "2" 24 50 0
  End Solenoid
End Stepper
Connections 1797
  Node "L.a" Lamp
  Node "M.a" Lamp
End Connections
Connections 7
  Node "L.b" Lamp
  Node "N.a" Lamp
End Connections
Connections 12
  Node "M.b" Lamp
  Node "N.b" Lamp
End Connections
)");
    // Six nodes are the rail, three lamps, the stepper and the solenoid inside it, since parts
    // count as nodes as well.
    EXPECT_EQ(ed.t(QString::fromStdString("load:" + dir + "tree.txt")),
              "nodes 6 groups 3 edited 0 attached 0");
    struct Case {
        const char* select;
        const char* reply;
    };
    // The number behind a category counts its top-level nodes: Solenoids shows none although St.Up
    // exists, because that one belongs to a stepper.
    const Case cases[] = {
        {"Power Rails", "selected Power Rails ( 1 )"},
        {"A.+", "selected +"},
        {"L.a", "selected a ( RD / YEL )"},
        {"L.b", "selected b ( YEL )"},
        {"M.b", "selected b (  )"}, // colour 12 has no code
        {"Solenoids", "selected Solenoids"},
        {"Steppers", "selected Steppers ( 1 )"},
        {"St.Up", "selected Up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        EXPECT_EQ(ed.t(QStringLiteral("select:") + c.select), QString::fromLatin1(c.reply));
    }
    ed.t("select:L.a");
    const EmEditor::Item* item = ed.e->currentItem();
    // L.a shares its group with M.a alone, and a terminal lists the other members and not itself,
    // so there is one child. The size is asserted first because the next lines read element 0.
    ASSERT_EQ(item->children.size(), 1u);
    EXPECT_EQ(item->children[0]->kind, EmEditor::KindConnection);
    EXPECT_EQ(item->children[0]->text, "M.a");
    EXPECT_EQ(ed.e->list().front().text, "A.+");
    const EmEditor::Control* groups = ed.e->findControl("ConnectionGroups");
    EXPECT_EQ(groups->text, "3");
    // Counts the members over all groups, three groups of two, and not the groups themselves.
    EXPECT_EQ(ed.e->findControl("AllConnections")->text, "6");
    // Colours outside the twelve are refused.
    EXPECT_FALSE(ed.e->setColour(12, 0));
    // The new pair replaces both old colours: RD / YEL becomes BLK alone, as a second colour of 0
    // shows no code.
    EXPECT_TRUE(ed.e->setColour(1, 0));
    EXPECT_EQ(ed.t("select:L.a"), "selected a ( BLK )");
}

// A change to the circuit rebuilds the tree, so the test asks for currentItem() again after each
// command and does not hold on to an item pointer.
TEST(EmEditorTree, RebuildKeepsExpansionAndSelection)
{
    Editor ed;
    ed.add("Switches");
    ed.t("select:Switch1");
    // Set by hand, as if the user had opened the branch, to see that the state is carried over
    // when addcontact changes the tree.
    ed.e->currentItem()->expanded = true;
    ed.t("addcontact");
    ASSERT_NE(ed.e->currentItem(), nullptr);
    EXPECT_EQ(ed.e->currentItem()->text, "Switch1");
    EXPECT_TRUE(ed.e->currentItem()->expanded);
    // Deleting the current component leaves Power Rails current.
    ed.t("delete");
    EXPECT_EQ(ed.e->currentItem(), ed.e->categoryItem(0));
    // Find Terminal on a node item does nothing; on a terminal item it selects its line.
    ed.add("Lamps");
    ed.t("select:Lamp1");
    ed.e->findTerminal();
    // -1 means that no line of the terminal list is current.
    EXPECT_EQ(ed.e->listCurrent(), -1);
    ed.t("select:Lamp1.GND");
    ed.e->findTerminal();
    ASSERT_NE(ed.e->listTerminal(), nullptr);
    EXPECT_EQ(ed.e->listTerminal()->fullName(), "Lamp1.GND");
}

// Names are written between quotes in a line-based node list, and a dot joins them into full
// names, so quotes, dots and line breaks are refused, as is an empty name. A name must also differ
// from those beside it, or a full name would fit two things.
TEST(EmEditorRename, BareNamesOnlyAndNoClashes)
{
    Editor ed;
    ed.add("Credit Counters");
    ed.add("Lamps");
    ed.add("Lamps");
    // Joins the two +VE terminals, so that there is a group to colour and the tree shows a
    // terminal with a colour code behind its name.
    ed.t("select:Lamp1.+VE");
    ed.t("line:Lamp2.+VE");
    ed.t("connect");
    ed.t("select:Lamp1.+VE");
    ed.e->setColour(5, 0);
    struct Case {
        const char* item;
        const char* text;
        bool accepted;
        const char* after; // the item's full name afterwards
    };
    // The rows share one editor and build on each other: once Lamp1.+VE has become "plus", the
    // last row has to select it by the new name. Giving a node the name it already has counts as
    // not accepted.
    const Case cases[] = {
        {"Lamp2", "", false, "Lamp2"},
        {"Lamp2", "La\"mp", false, "Lamp2"},
        {"Lamp2", "La.mp", false, "Lamp2"},
        {"Lamp2", "La\nmp", false, "Lamp2"},
        {"Lamp2", "Lamp1", false, "Lamp2"}, // another top-level node's name
        {"Lamp2", "Lamp2", false, "Lamp2"},
        {"Credit Counter1.Zero Switch1", "Up Solenoid", false, "Credit Counter1.Zero Switch1"},
        {"Lamp2", "Lamp 9", true, "Lamp 9"},
        {"Lamp1.+VE", "plus ( RD )", true, "Lamp1.plus"}, // the colour codes are not part of the name
        {"Lamp1.plus", "GND", false, "Lamp1.plus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " <- " + c.text);
        // "selected" has eight letters, and a failed select starts with "no item", so the first
        // eight characters are enough to tell them apart.
        ASSERT_EQ(ed.t(QStringLiteral("select:") + c.item).left(8), "selected");
        EXPECT_EQ(ed.e->renameItem(ed.e->currentItem(), QString::fromLatin1(c.text)), c.accepted);
        EXPECT_EQ(ed.t(QStringLiteral("select:") + c.after).left(8), "selected");
    }
    // The group keeps its colour through the rename, and the code is shown once, which proves that
    // the typed "( RD )" did not end up in the name.
    EXPECT_EQ(ed.t("select:Lamp1.plus"), "selected plus ( RD )");
}

// Follows the number of groups through joins. Two pairs make two groups, and a connection between
// them merges these into one with four members. The edited mark is cleared before the repeated
// connection, so that a mark set by it would show.
TEST(EmEditorConnect, MergesGroupsAndRefusesMixedColours)
{
    Editor ed;
    for (int i = 0; i < 4; ++i)
        ed.add("Lamps");
    // A connection runs from the terminal selected in the tree to the one on the current line of
    // the list, so both are set before "connect".
    auto connect = [&](const char* a, const char* b) {
        ed.t(QStringLiteral("select:") + a);
        ed.t(QStringLiteral("line:") + b);
        return ed.t("connect");
    };
    EXPECT_EQ(connect("Lamp1.+VE", "Lamp2.+VE"), "nodes 4 groups 1 edited 1 attached 0");
    EXPECT_EQ(connect("Lamp3.+VE", "Lamp4.+VE"), "nodes 4 groups 2 edited 1 attached 0");
    // Same group: nothing changes, nothing is marked.
    ed.e->setEdited(false);
    EXPECT_EQ(connect("Lamp1.+VE", "Lamp2.+VE"), "nodes 4 groups 2 edited 0 attached 0");
    EXPECT_EQ(connect("Lamp1.+VE", "Lamp3.+VE"), "nodes 4 groups 1 edited 1 attached 0");
    // The merged group is captioned by its place in the list, so no gap is left after the group
    // that went away.
    EXPECT_EQ(ed.e->currentModel()->groups[0]->caption, "Group 1");
    EXPECT_EQ(ed.e->currentModel()->groups[0]->members.size(), 4u);
    // Different colours are refused with a warning.
    EXPECT_EQ(connect("Lamp1.GND", "Lamp2.GND"), "nodes 4 groups 2 edited 1 attached 0");
    ed.t("select:Lamp1.GND");
    ed.e->setColour(3, 0);
    // Lamp3's group was never given a colour, and none against 3 counts as different too. The
    // group count stays at 2, so the refusal leaves both groups as they were.
    EXPECT_EQ(connect("Lamp1.GND", "Lamp3.+VE"), "nodes 4 groups 2 edited 1 attached 0");
    ASSERT_FALSE(ed.answers.asked.empty());
    EXPECT_EQ(ed.answers.asked.back(), "Error: Connections have different colours!");
    // Disconnecting one end of a two-member group deletes the group.
    ed.t("select:Lamp2.GND");
    EXPECT_EQ(ed.t("disconnect"), "nodes 4 groups 1 edited 1 attached 0");
    // The terminal left over must lose its pointer as well, or it would point to the deleted
    // group.
    EXPECT_EQ(ed.node("Lamp1")->terms[1]->group, nullptr);
    // No terminal selected: the warning, nothing else.
    ed.t("select:Lamps");
    EXPECT_EQ(ed.t("connect"), "nodes 4 groups 1 edited 1 attached 0");
    EXPECT_EQ(ed.answers.asked.back(), "Error: Invalid from Node!");
}

// The option decides which way a connection is made: with it off the Connect button works and a
// double click does nothing, with it on the double click connects and the button is disabled.
TEST(EmEditorConnect, DoubleClickConnectsOnlyWithTheOption)
{
    Editor ed;
    ed.add("Lamps");
    ed.add("Lamps");
    ed.t("select:Lamp1.+VE");
    ed.t("line:Lamp2.+VE");
    ed.e->doubleClick();
    EXPECT_TRUE(ed.e->currentModel()->groups.empty());
    EXPECT_TRUE(ed.e->findControl("Connect")->enabled);
    ed.e->toggleDoubleClickConnect();
    ed.e->doubleClick();
    EXPECT_EQ(ed.e->currentModel()->groups.size(), 1u);
    EXPECT_FALSE(ed.e->findControl("Connect")->enabled);
    ed.e->notPorted("Simulator (TSimulatorForm 0x623548)");
    ASSERT_EQ(ed.statuses.size(), 1u);
    EXPECT_EQ(ed.statuses[0], "EM Editor: Simulator (TSimulatorForm 0x623548) is not ported yet");
}

// Builds its own editor, because it needs a host with a sound manager. The manager is declared
// first and so outlives the editor that plays on it.
TEST(EmEditorProperties, SoundsPlayAndStopOnTheMachinesManager)
{
    Z20SoundManager sm;
    // Fills one sample by hand, so that there is something to play without any sound file.
    sm.fxSamples[13].data.assign(1000, 500);
    sm.fxSamples[13].rate = 16000;
    sm.fxSamples[13].loaded = 1;
    EmEditor::Host host;
    host.soundManager = [&sm] { return &sm; };
    EmEditor e(std::move(host));
    e.test("select:Relays");
    e.test("add");
    e.test("select:Relay1");
    // Entry 0 of the choice stands for no sound, so entry 14 is sample index 13, the one filled
    // above.
    e.selectSound(false, 14); // "Relay On" as the off sound
    Node* relay = e.selectedNode();
    ASSERT_EQ(relay->offSnd.index, 13);
    EXPECT_TRUE(e.findControl("SoundPlayOff")->enabled);
    EXPECT_FALSE(e.findControl("SoundPlayOn")->enabled);
    e.playSound(true, true); // no on sound: nothing
    EXPECT_EQ(relay->onSnd.voice, nullptr);
    e.playSound(false, true);
    ASSERT_NE(relay->offSnd.voice, nullptr);
    // Kept in a local, because stopping clears the node's own pointer and the voice's state could
    // not be checked through it afterwards.
    Z20SoundManager::Voice* v = relay->offSnd.voice;
    EXPECT_EQ(v->state, 3);
    e.playSound(false, false);
    EXPECT_EQ(v->state, 4);
    EXPECT_EQ(relay->offSnd.voice, nullptr);
}

// Profile ranges are in degrees with the end left out: 10-20 covers 10 to 19, and a single 90 is
// shown as 90-91.
TEST(EmEditorCam, ToolsOnTheSelectedCam)
{
    Editor ed;
    ed.add("Motors");
    ed.t("select:Motor1");
    ed.e->addCam();
    ed.t("select:Motor1.Cam1");
    struct Case {
        const char* entry;
        const char* shown;
    };
    // A range that runs backwards gives nothing. In "5," the empty piece after the comma reads as
    // 0 and adds 0-1, while a wholly empty entry adds nothing.
    const Case cases[] = {{"10-20, 90", "10-20, 90-91"}, {"30-10", ""}, {"5,", "0-1, 5-6"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ed.e->camClear();
        ed.e->control("CamProfile").text = c.entry;
        ed.e->camModify();
        EXPECT_EQ(ed.e->findControl("CamDetails")->text, QString::fromLatin1(c.shown));
    }
    // The first lobe would run from 350 to 370 and is cut at 360. The next would start at 375,
    // past the end, so the other two repeats add nothing. Nothing wraps round to degree 0, and the
    // picture changes colour exactly between 349 and 350.
    ed.e->camClear();
    ed.e->control("CamStart").text = "350";
    ed.e->control("CamWidth").text = "20";
    ed.e->control("CamSpacing").text = "5";
    ed.e->control("CamRepeatCount").text = "3";
    ed.e->camCreate();
    EXPECT_EQ(ed.e->findControl("CamProfile")->text, "350-360");
    EXPECT_EQ(ed.e->camPicture()[350], 0xFFFF0000u);
    EXPECT_EQ(ed.e->camPicture()[349], 0xFF00FF00u);
    // Invert with text in the edit flips the text only.
    ed.e->control("CamProfile").text = "0-180";
    ed.e->setEdited(false);
    ed.e->invertCamProfile();
    EXPECT_EQ(ed.e->findControl("CamProfile")->text, "180-360");
    EXPECT_FALSE(ed.e->isEdited());
    // The cam still has 350 to 359 on from camCreate. Had the cam itself been flipped, degree 355
    // would now be 0.
    EXPECT_EQ(static_cast<Cam*>(ed.node("Motor1.Cam1"))->profile[355], 1);
}

// Refused values leave the old one in place. The rows share one editor, so an accepted value shows
// up in the rows after it, such as the 360 studs in the range row and the angle -1 in the later
// motor rows.
TEST(EmEditorProperties, ValuesAndTheirLimits)
{
    Editor ed;
    ed.add("Motors");
    ed.t("select:Motor1");
    ed.e->addWiper();
    ed.add("Steppers");
    ed.add("Reel Mechs");
    ed.t("select:Mech1");
    ed.e->addReel();
    struct Case {
        const char* node;
        const char* handler;
        const char* text;
        const char* props; // the "props" reply afterwards
    };
    // The edges are chosen on purpose: 360 studs are taken but an initial angle of 360 is not, and
    // -1 is a valid angle. A range of 5 is not refused but lowered to 4, and text that is no
    // number sets the speed to 0.
    const Case cases[] = {
        {"Motor1.Wiper1", "StudsChange", "0",
         "Volts=(off) Resistance=(off) RevsPerMin=(off) InitialAngle=(off) ReelStops=(off) Studs=20 Range=2 "
         "StepperPositions=(off) | Wiper - Motor1.Wiper1"},
        {"Motor1.Wiper1", "StudsChange", "100000",
         "Volts=(off) Resistance=(off) RevsPerMin=(off) InitialAngle=(off) ReelStops=(off) Studs=20 Range=2 "
         "StepperPositions=(off) | Wiper - Motor1.Wiper1"},
        {"Motor1.Wiper1", "StudsChange", "-3",
         "Volts=(off) Resistance=(off) RevsPerMin=(off) InitialAngle=(off) ReelStops=(off) Studs=20 Range=2 "
         "StepperPositions=(off) | Wiper - Motor1.Wiper1"},
        {"Motor1.Wiper1", "StudsChange", "360",
         "Volts=(off) Resistance=(off) RevsPerMin=(off) InitialAngle=(off) ReelStops=(off) Studs=360 Range=2 "
         "StepperPositions=(off) | Wiper - Motor1.Wiper1"},
        {"Motor1.Wiper1", "RangeChange", "5",
         "Volts=(off) Resistance=(off) RevsPerMin=(off) InitialAngle=(off) ReelStops=(off) Studs=360 Range=4 "
         "StepperPositions=(off) | Wiper - Motor1.Wiper1"},
        {"Motor1", "InitialAngleChange", "-1",
         "Volts=50 Resistance=10 RevsPerMin=20 InitialAngle=-1 ReelStops=(off) Studs=(off) Range=(off) "
         "StepperPositions=(off) | Motor - Motor1"},
        {"Motor1", "InitialAngleChange", "360",
         "Volts=50 Resistance=10 RevsPerMin=20 InitialAngle=-1 ReelStops=(off) Studs=(off) Range=(off) "
         "StepperPositions=(off) | Motor - Motor1"},
        {"Motor1", "RevsPerMinChange", "x",
         "Volts=50 Resistance=10 RevsPerMin=0 InitialAngle=-1 ReelStops=(off) Studs=(off) Range=(off) "
         "StepperPositions=(off) | Motor - Motor1"},
        {"Stepper1", "StepperPositionsChange", "0",
         "Volts=(off) Resistance=(off) RevsPerMin=(off) InitialAngle=(off) ReelStops=(off) Studs=(off) "
         "Range=(off) StepperPositions=10 | Stepper - Stepper1"},
        {"Stepper1", "StepperPositionsChange", "100000",
         "Volts=(off) Resistance=(off) RevsPerMin=(off) InitialAngle=(off) ReelStops=(off) Studs=(off) "
         "Range=(off) StepperPositions=10 | Stepper - Stepper1"},
        {"Stepper1", "StepperPositionsChange", "4",
         "Volts=(off) Resistance=(off) RevsPerMin=(off) InitialAngle=(off) ReelStops=(off) Studs=(off) "
         "Range=(off) StepperPositions=4 | Stepper - Stepper1"},
        {"Mech1.REEL1", "ReelStopsChange", "26",
         "Volts=(off) Resistance=(off) RevsPerMin=(off) InitialAngle=(off) ReelStops=20 Studs=(off) "
         "Range=(off) "
         "StepperPositions=(off) | Reel - Mech1.REEL1"},
        {"Mech1.REEL1", "ReelStopsChange", "16",
         "Volts=(off) Resistance=(off) RevsPerMin=(off) InitialAngle=(off) ReelStops=16 Studs=(off) "
         "Range=(off) "
         "StepperPositions=(off) | Reel - Mech1.REEL1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " " + c.handler + " " + c.text);
        ASSERT_EQ(ed.t(QStringLiteral("select:") + c.node).left(8), "selected");
        ed.e->changeProperty(QString::fromLatin1(c.handler), QString::fromLatin1(c.text));
        // Selected again so that "props" is about this node, whatever item the change left
        // current.
        ed.t(QStringLiteral("select:") + c.node);
        EXPECT_EQ(ed.t("props"), QString::fromLatin1(c.props));
    }
    auto* st = static_cast<Stepper*>(ed.node("Stepper1"));
    // The wiper has one terminal more than the stepper has positions: 4 positions give 5.
    EXPECT_EQ(static_cast<Wiper*>(st->wipers[0])->studTerms.size(), 5u);
    auto* rw = static_cast<ReelWiper*>(ed.node("Mech1.REEL1.ReelWiper1"));
    ASSERT_EQ(rw->contactList.size(), 16u);
    EXPECT_EQ(rw->contactList.back()->name, "16");
    // 360 degrees over 16 stops is 22.5, and the spacing is a whole number, so the half degree is
    // dropped.
    EXPECT_EQ(rw->spacing, 22);
    // The reel wiper reaches its contacts through two containers. After a change of stops both
    // must hold the same objects, or one would keep pointers to contacts that are gone.
    EXPECT_EQ(rw->contacts[15], rw->contactList[15]);
}

// Lowering the studs from 20 to 10 removes stud 20, which is wired to the lamp. That leaves the
// group with one member, so the group must go, and the lamp's terminal must not keep a pointer to
// it.
TEST(EmEditorProperties, LoweringStudsDisconnectsAndSoundsMarkEdits)
{
    Editor ed;
    ed.add("Motors");
    ed.add("Lamps");
    ed.t("select:Motor1");
    ed.e->addWiper();
    ed.t("select:Motor1.Wiper1.20");
    ed.t("line:Lamp1.+VE");
    ed.t("connect");
    ASSERT_EQ(ed.e->currentModel()->groups.size(), 1u);
    ed.t("select:Motor1.Wiper1");
    ed.e->changeProperty("StudsChange", "10");
    EXPECT_TRUE(ed.e->currentModel()->groups.empty());
    EXPECT_EQ(ed.node("Lamp1")->terms[0]->group, nullptr);

    ed.t("select:Lamp1");
    ed.e->selectSound(true, 1);
    // Choice 1 is sample index 0, choice 0 is index -1 for no sound. The control keeps the choice,
    // the node keeps the index.
    EXPECT_EQ(ed.node("Lamp1")->onSnd.index, 0);
    EXPECT_EQ(ed.node("Lamp1")->onSnd.loop, 1);
    EXPECT_EQ(ed.e->findControl("SoundFileOn")->index, 1);
    ed.e->setEdited(false);
    ed.e->selectSound(true, 0); // taking the sound off is an edit too
    EXPECT_EQ(ed.node("Lamp1")->onSnd.index, -1);
    EXPECT_TRUE(ed.e->isEdited());
    ed.e->setEdited(false);
    ed.e->selectSound(true, 0); // already none: nothing changed
    EXPECT_FALSE(ed.e->isEdited());
}

// The parts build on each other: a save and reload must give the same text, then the answers Yes,
// Cancel and No are tried on an edited circuit, and at the end a single component is saved.
TEST(EmEditorFiles, SaveReloadAndTheConfirmQuestion)
{
    testsupport::TempDir dir;
    Editor ed;
    ed.add("Power Rails");
    ed.add("Lamps");
    ed.add("Lamps");
    ed.t("select:Lamps");
    ed.t("select:Lamp1");
    ed.t("delete");
    ed.add("Lamps"); // Lamp3: a second Lamp2 would join the wrong terminals on reload
    ed.t("select:Rail1.1");
    ed.t("line:Lamp3.+VE");
    ed.t("connect");
    // Taken before the save, to compare with the text after the reload. Equal text means that
    // names, order and connections all came back.
    const std::string text = ed.e->currentModel()->nodeListText();
    const QString path = QString::fromStdString(dir.file("saved.txt"));
    EXPECT_EQ(ed.t("save:" + path), "saved " + path);
    EXPECT_FALSE(ed.e->isEdited());
    EXPECT_EQ(ed.t("load:" + path), "nodes 3 groups 1 edited 0 attached 0");
    EXPECT_EQ(ed.e->currentModel()->nodeListText(), text);
    EXPECT_EQ(ed.node("Lamp3")->terms[0]->group->members.size(), 2u);

    // Yes in the confirm question goes on only once the circuit is saved.
    ed.add("Bells");
    // The folders in this path are never made, so a write to it fails.
    const QString unwritable = QString::fromStdString(dir.file("no/such/folder/x.txt"));
    ed.t("save:" + unwritable); // a failed save keeps the name and the mark
    EXPECT_TRUE(ed.e->isEdited());
    ed.answers.replies = {EmEditor::Yes, EmEditor::Ok}; // save fails: "Cannot write"
    ed.answers.openFrom = path;
    ed.e->loadNodeList();
    EXPECT_TRUE(ed.e->isEdited());
    EXPECT_NE(ed.node("Bell1"), nullptr); // the circuit stayed
    // With Cancel, loadNodeList stops before it replaces anything. Only No, further down, throws
    // the edited circuit away and loads the chosen file.
    ed.answers.replies = {EmEditor::Cancel};
    ed.e->loadNodeList();
    EXPECT_NE(ed.node("Bell1"), nullptr);
    ed.answers.replies = {EmEditor::No};
    const std::string cwd = std::filesystem::current_path().string();
    ed.e->loadNodeList();
    EXPECT_EQ(ed.node("Bell1"), nullptr);
    EXPECT_EQ(ed.e->fileName(), path);
    EXPECT_EQ(std::filesystem::current_path().string(), cwd); // the working folder never moves

    // Save Component writes the component atomically and says when it cannot.
    ed.t("select:Rail1");
    ed.answers.saveTo = QString::fromStdString(dir.file("rail"));
    ed.e->saveComponent();
    // The name was given without an ending, and ".txt" is added. rfind with position 0 tests
    // whether the text starts with "Rail", which a missing file, read as "", would not.
    EXPECT_EQ(readFile(dir.file("rail.txt")).rfind("Rail", 0), 0u);
    ed.answers.saveTo = unwritable;
    // Forgets the earlier questions, so that the count below is about this one save only.
    ed.answers.asked.clear();
    ed.answers.replies = {EmEditor::Ok};
    ed.e->saveComponent();
    ASSERT_EQ(ed.answers.asked.size(), 1u);
    EXPECT_TRUE(ed.answers.asked[0].startsWith("Error: Cannot write "));
}

TEST(EmEditorFiles, DamagedNodeListsLoadWhatTheyCan)
{
    testsupport::TempDir dir;
    // The first text starts with a zero byte, so its length is passed along. Without it the string
    // would end there and the case would be empty.
    const std::pair<const char*, std::string> cases[] = {
        {"binary", std::string("\0\1\2Rail \"\xff", 9)},
        {"unterminated", "Switch \"S\" 0\n  Contact \"K\" \"c\""},
        {"bad connections", "Connections 5\n Node \"Nope.x\" Rail\nEnd Connections\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        Editor ed;
        writeFile(dir.file("bad.txt"), text);
        const QString reply = ed.t(QString::fromStdString("load:" + dir.file("bad.txt")));
        EXPECT_TRUE(reply.startsWith("nodes ")) << reply.toStdString();
        EXPECT_TRUE(reply.endsWith("edited 0 attached 0"));
        // Whatever it read saves and reads back the same.
        const std::string saved = ed.e->currentModel()->nodeListText();
        // The comparison is between two saves and not with the damaged input, since the loader may
        // drop parts of that. What was read once must come through a second round unchanged.
        Model again;
        again.readNodeListText(saved);
        EXPECT_EQ(again.nodeListText(), saved);
    }
}

// The running machine's circuit, edited through the editor while attached.
struct Attached : testing::Test {
    // Writes a small circuit and starts a machine on it. Supply reaches the switch's common
    // contact and the lamp's other end is on Ground, so only the wire from S0.K.no to L0.a is
    // missing. The driver keeps working on the matrix array, so a test operates the switch by
    // writing to it. Can be called again for a new machine, after which the editor's host sees the
    // new model.
    void SetUp() override
    {
        writeFile(dir.file("game.txt"), R"(Rail "Supply" "T" 24
End Rail
Rail "Ground" "G" 0
End Rail
Switch "S0" 0
  Contact "K" "c" "no" "nc"
  End Contact
End Switch
Lamp "L0" "a" "b" 24 100
End Lamp
Connections 0
  Node "Supply.T" Rail
  Node "S0.K.c" Switch.Contact
End Connections
Connections 0
  Node "Ground.G" Rail
  Node "L0.b" Lamp
End Connections
)");
        roms = {dir.file("game.txt")};
        driver = std::make_unique<TELECTRO20>(dir.path() + "/game.", dir.path() + "/", &roms);
        driver->setSwitchInputs(matrix.data());
        driver->load_intelhex();
        driver->hard_reset();
        ed.game = &driver->model;
        ed.gamePath = roms[0];
    }
    // Fifty driver steps make one millisecond here, so runMs(20) is 1000 steps.
    void runMs(int ms)
    {
        for (int i = 0; i < ms * 50; ++i)
            driver->step();
    }

    // The order of the members matters: the editor is last and goes first, before the driver whose
    // model it may be attached to, and the folder outlives them both.
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::array<uint8_t, 32> matrix{};
    std::unique_ptr<TELECTRO20> driver;
    Editor ed;
};

// Five nodes are the two rails, the switch, its contact and the lamp. Attaching switches the file
// name to the game's list and turns the simulator off.
TEST_F(Attached, EditsActAtTheNextSettleAndSaveGoesToTheGamesList)
{
    // The editor's file before attaching names another list; Save must not go there.
    ASSERT_EQ(ed.t("save:" + QString::fromStdString(dir.file("other.txt"))),
              "saved " + QString::fromStdString(dir.file("other.txt")));
    EXPECT_EQ(ed.t("attach"), "nodes 5 groups 2 edited 0 attached 1");
    EXPECT_EQ(ed.e->fileName().toStdString(), dir.file("game.txt"));
    EXPECT_FALSE(ed.e->simulatorEnabled());
    matrix[0] = 1;
    runMs(20);
    EXPECT_EQ(driver->lamps.lamp[0].state, 0); // switch closed, lamp not wired yet
    ed.t("select:S0.K.no");
    ed.t("line:L0.a");
    EXPECT_EQ(ed.t("connect"), "nodes 5 groups 3 edited 1 attached 1");
    runMs(1); // a circuit without moving parts settles again at its next switch change
    EXPECT_EQ(driver->lamps.lamp[0].state, 0);
    // Opens the switch and closes it again, which gives the circuit the change it needs to settle
    // with the new wire. Only then is there a path from Supply through the contact and the lamp to
    // Ground.
    matrix[0] = 0;
    runMs(20);
    matrix[0] = 1;
    runMs(20);
    EXPECT_EQ(driver->lamps.lamp[0].state, 1);
    ASSERT_TRUE(ed.e->save());
    EXPECT_NE(readFile(dir.file("game.txt")).find("S0.K.no"), std::string::npos);
    // This was saved while the editor held an empty circuit, so it must still be empty after the
    // game's list is saved.
    EXPECT_EQ(readFile(dir.file("other.txt")), "");
}

// A copy is a model of its own, read from the game's file, so the editor is not attached and the
// simulator is available.
TEST_F(Attached, CopyReadsTheGamesListIntoAWorkingCopy)
{
    EXPECT_EQ(ed.t("copy"), "nodes 5 groups 2 edited 0 attached 0");
    EXPECT_EQ(ed.e->fileName().toStdString(), dir.file("game.txt"));
    EXPECT_TRUE(ed.e->simulatorEnabled());
    EXPECT_NE(ed.e->currentModel(), &driver->model);
    // Clearing the copy asks first, then leaves the game's circuit alone.
    ed.add("Lamps");
    ed.answers.replies = {EmEditor::No};
    ed.e->clearLayout();
    EXPECT_EQ(ed.t("count"), "nodes 6 groups 2 edited 1 attached 0");
    ed.answers.replies = {EmEditor::Yes};
    ed.e->clearLayout();
    // Clearing counts as an edit, and only the copy is emptied: the driver's model keeps its five
    // nodes, as the next line checks.
    EXPECT_EQ(ed.t("count"), "nodes 0 groups 0 edited 1 attached 0");
    EXPECT_EQ(driver->model.lists[LAll].size(), 5u);
}

TEST_F(Attached, FindNodeAndTheMenuOnTerminalsAndConnections)
{
    ed.t("copy");
    ed.t("select:S0.K.c");
    // A new menu has to be asked for after each change of the current item, because the flags
    // depend on its kind: a terminal offers Find Terminal and Disconnect, a connection Find Node,
    // a node Delete and Save Component.
    auto menu = ed.e->prepareTreeMenu();
    EXPECT_TRUE(menu.at("FindTerminal"));
    EXPECT_TRUE(menu.at("Disconnect"));
    EXPECT_FALSE(menu.at("FindNode"));
    EXPECT_FALSE(menu.at("Delete"));
    // The connection item under S0.K.c shows Supply.T; Find Node goes to that terminal.
    EmEditor::Item* connection = ed.e->currentItem()->children.at(0).get();
    EXPECT_EQ(connection->text, "Supply.T");
    ed.e->setCurrentItem(connection);
    menu = ed.e->prepareTreeMenu();
    EXPECT_TRUE(menu.at("FindNode"));
    EXPECT_FALSE(menu.at("FindTerminal"));
    ed.e->findNode();
    EXPECT_EQ(ed.e->currentItem()->kind, EmEditor::KindTerminal);
    EXPECT_EQ(ed.e->selectedTerminal()->fullName(), "Supply.T");
    EXPECT_TRUE(ed.e->currentItem()->expanded);
    ed.t("select:Supply");
    menu = ed.e->prepareTreeMenu();
    EXPECT_TRUE(menu.at("Delete"));
    EXPECT_TRUE(menu.at("SaveNode"));
}

// The game's model is destroyed while the editor lives on, so after detachGame nothing in the
// tree, the list or the current model may still point into it. The final add and selects walk
// through these to show it.
TEST_F(Attached, DetachThenCloseTheGameLeavesNothingDangling)
{
    struct Case {
        const char* name;
        bool edited;
        int answer;
        const char* after;
    };
    // Cancelling keeps the work: the five nodes and the added lamp are still there after the
    // driver is gone, so they must be held by the editor itself and no longer by the game. The
    // file name is empty in all three cases.
    const Case cases[] = {
        {"unedited", false, EmEditor::No, "nodes 0 groups 0 edited 0 attached 0"},
        {"edited, not saved", true, EmEditor::No, "nodes 0 groups 0 edited 0 attached 0"},
        {"edited, close cancelled", true, EmEditor::Cancel, "nodes 6 groups 2 edited 1 attached 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts a new machine for each case, since the last one was destroyed. The editor is the
        // same throughout and still holds the lamp added at the end of the case before. The
        // question attach asks about it is answered with No.
        SetUp();
        ed.e->showWindow();
        ASSERT_EQ(ed.t("attach"), "nodes 5 groups 2 edited 0 attached 1");
        if (c.edited)
            ed.add("Lamps");
        ed.answers.replies = {c.answer};
        // Must come before driver.reset(), because up to this call the editor works directly on
        // the driver's model.
        ed.e->detachGame();
        driver.reset(); // the game closes
        // Cleared by hand, or the host callback would go on handing out a pointer into the
        // destroyed driver.
        ed.game = nullptr;
        EXPECT_EQ(ed.t("count"), QString::fromLatin1(c.after));
        EXPECT_TRUE(ed.e->fileName().isEmpty());
        ed.add("Lamps");
        ed.t("select:Lamps");
        EXPECT_EQ(ed.t("select:Lamps").left(8), "selected");
    }
}

} // namespace
