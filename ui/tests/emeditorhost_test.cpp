// The main window's circuit editor on a running ELECTRO game of the test's own: one editor at a
// time, its release two turns after a close, and the game's circuit let go before the game goes.
#include "ui/tests/windowfixture.h"

#include "base/testsupport/tempdir.h"
#include "drivers/telectro20.h"
#include "em/editorwindow/emeditorwindow.h"
#include "machine/desktop/tooldialogs.h"
#include "ui/selftestoutput.h"
#include "ui/uitestscript.h"

#include <QAction>
#include <QMessageBox>
#include <QStatusBar>

#include <fstream>

namespace {

// Two parts, a rail and a lamp. The tests below count them as "nodes 2" when the circuit is copied
// or attached, and as "nodes 3" after one more lamp is added.
const char kEmHostCircuit[] = R"(Rail "Supply" "T" 24
End Rail
Lamp "L" "a" "b" 6 10
End Lamp
)";

// Takes over the tool dialogs' message hook for its lifetime, so no question waits for a user.
// Replies are used up from the front, and what was asked is kept as "title: text". The destructor
// puts back default hooks rather than the earlier ones, so two of these must not overlap.
struct EmHostAnswers {
    std::vector<int> replies;
    std::vector<QString> asked;
    EmHostAnswers()
    {
        // The hook holds this object's address, so the object has to outlive whatever may still
        // ask. The tests declare it before the window, which makes it the last of the two to be
        // destroyed.
        tooldialogs::dialogs().message = [this](QWidget*, int, const QString& title, const QString& text, int,
                                                int) {
            asked.push_back(title + ": " + text);
            // An unplanned question gets No instead of failing here. It still lands in asked,
            // where a test can look for it.
            if (replies.empty())
                return int(QMessageBox::No);
            const int r = replies.front();
            replies.erase(replies.begin());
            return r;
        };
    }
    ~EmHostAnswers() { tooldialogs::dialogs() = {}; }
};

// The .gam file names the circuit without a folder, so both files are written side by side in one
// temporary directory, which has to last as long as the game is in use.
struct EmHostGame {
    testsupport::TempDir dir;
    EmHostGame()
    {
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete before a game is loaded. Binary mode keeps the line ends as written.
        std::ofstream(dir.path() + "/circuit.txt", std::ios::binary) << kEmHostCircuit;
        std::ofstream(dir.path() + "/electro.gam", std::ios::binary)
            << "System ELECTRO\r\nGame Electro\r\nROM circuit.txt\r\n";
    }
    std::string gam() const { return dir.path() + "/electro.gam"; }
};

// Goes through the menu action as a user would. A failed assertion leaves only this helper, so
// callers check emEditor themselves.
void emHostOpen(MainWindow& w)
{
    QAction* a = w.formAction(QStringLiteral("EMEditor1"));
    ASSERT_NE(a, nullptr);
    a->trigger();
}

TEST(EmEditorWindow, TheMainWindowKeepsOneEditorAndReleasesItAfterAClose)
{
    EmHostAnswers answers;
    EmHostGame game;
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    ASSERT_TRUE(w.loadGameFile(game.gam(), false));
    ASSERT_NE(dynamic_cast<TELECTRO20*>(defaultMachine().driver()), nullptr);

    emHostOpen(w);
    ASSERT_TRUE(w.emEditor && w.emEditor->hasWindow());
    EmEditorWindow* first = w.emEditor.get();
    EXPECT_TRUE(first->window()->isVisible());
    EXPECT_EQ(first->window()->windowTitle(), "EM Editor");
    EXPECT_EQ(first->window()->parentWidget(), &w);
    emHostOpen(w);
    EXPECT_EQ(w.emEditor.get(), first) << "the second use only raises it";
    // Counts visible windows by the start of the title, so an editor marked " - [Edited]" would
    // count too, while a hidden one would not.
    int editors = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        editors += top->isVisible() && top->windowTitle().startsWith(QLatin1String("EM Editor"));
    EXPECT_EQ(editors, 1);

    // Layout > Check for Errors says so on the main window's status bar.
    QAction* check = first->window()->findChild<QAction*>(QStringLiteral("Check1"));
    ASSERT_NE(check, nullptr);
    check->trigger();
    EXPECT_EQ(w.lastStatusText,
              "EM Editor: Layout > Check for Errors (TErrorsForm 0x52BA2C) is not ported yet");
    EXPECT_EQ(w.lastStatusMs, 5000);

    // The game's own circuit and node list are lent to it.
    EXPECT_EQ(first->test("copy"), "nodes 2 groups 0 edited 0 attached 0");
    EXPECT_TRUE(first->model().fileName().endsWith(QLatin1String("circuit.txt")))
        << first->model().fileName().toStdString();
    // An edited model would bring up the save question, so the flag is cleared to take the close
    // without one.
    first->model().setEdited(false);

    // An unedited close asks nothing; the editor goes two turns later.
    EXPECT_TRUE(first->window()->close());
    EXPECT_TRUE(answers.asked.empty());
    // The editor must outlive its own close call, so it is still held here and goes only during
    // settle(). From then on first must not be used.
    EXPECT_TRUE(w.emEditor);
    windowtest::settle();
    EXPECT_FALSE(w.emEditor);
    // A fresh editor starts with no nodes, so nothing of the two copied earlier has carried over.
    emHostOpen(w);
    ASSERT_TRUE(w.emEditor);
    EXPECT_EQ(w.emEditor->window()->windowTitle(), "EM Editor");
    EXPECT_EQ(w.emEditor->test("count"), "nodes 0 groups 0 edited 0 attached 0");
    w.exitGame();
}

TEST(EmEditorWindow, ClosingTheGameLetsTheAttachedCircuitGo)
{
    EmHostAnswers answers;
    EmHostGame game;
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    ASSERT_TRUE(w.loadGameFile(game.gam(), false));
    emHostOpen(w);
    EmEditorWindow* ed = w.emEditor.get();
    ASSERT_TRUE(ed);
    // Cancel on an edited close keeps the window, the circuit and the title.
    ed->test("select:Lamps");
    ed->test("add");
    answers.replies = {QMessageBox::Cancel};
    EXPECT_FALSE(ed->window()->close());
    EXPECT_TRUE(ed->window()->isVisible());
    EXPECT_TRUE(ed->window()->windowTitle().endsWith(" - [Edited]"));
    EXPECT_EQ(ed->test("count"), "nodes 1 groups 0 edited 1 attached 0");

    // The No covers the unsaved lamp. The count afterwards is the game's two parts and not three,
    // so the lamp was dropped.
    answers.replies = {QMessageBox::No};
    EXPECT_EQ(ed->test("attach"), "nodes 2 groups 0 edited 0 attached 1");
    auto* electro = dynamic_cast<TELECTRO20*>(defaultMachine().driver());
    ASSERT_NE(electro, nullptr);
    // Attached means working on the driver's own model, not a copy, so the lamp added next goes
    // into the running game's circuit: 2 + 1 = 3.
    EXPECT_EQ(ed->model().currentModel(), &electro->model);
    ed->test("select:Lamps");
    ed->test("add");
    // Emptied so that the comparison below sees just what exitGame() asks.
    answers.asked.clear();
    answers.replies = {QMessageBox::Cancel};
    w.exitGame();
    EXPECT_EQ(answers.asked, std::vector<QString>{"Confirm: EM layout has changed, Save before exit?"});
    ASSERT_EQ(w.emEditor.get(), ed) << "a refused close keeps the editor";
    EXPECT_FALSE(ed->model().isAttached());
    EXPECT_NE(ed->model().currentModel(), &electro->model);
    EXPECT_TRUE(ed->model().fileName().isEmpty());
    EXPECT_TRUE(ed->window()->isVisible());
    // What the user refused to lose stays, as a working copy of its own.
    EXPECT_EQ(ed->test("count"), "nodes 3 groups 0 edited 1 attached 0");

    // Attached again, then a new game: the editor lets go and closes on No.
    ASSERT_TRUE(w.loadGameFile(game.gam(), false));
    // With the flag cleared, attaching replaces the three-node working copy by the game's two
    // nodes without a question.
    ed->model().setEdited(false);
    EXPECT_EQ(ed->test("attach"), "nodes 2 groups 0 edited 0 attached 1");
    ed->test("select:Lamps");
    ed->test("add");
    answers.replies = {QMessageBox::No};
    ASSERT_TRUE(w.loadGameFile(game.gam(), false));
    // The window is hidden at once but ed is still valid, because the release waits for settle().
    EXPECT_FALSE(ed->window()->isVisible());
    windowtest::settle();
    EXPECT_FALSE(w.emEditor);
}

TEST(EmEditorWindow, TheTestPlayerReachesTheEditor)
{
    windowtest::RigWindow rig;
    MainWindow& w = *rig.window;
    QStringList lines;
    // The output hook is shared, so the old one is kept and put back before the checks. The lambda
    // refers to lines and must not stay installed after this test.
    auto previous = selfTestOutput();
    selfTestOutput() = [&lines](const QByteArray& l) { lines << QString::fromLocal8Bit(l).trimmed(); };
    auto step = [&w](const char* argument) {
        UiTestStep s;
        s.window = &w;
        s.command = QStringLiteral("em");
        s.argument = QLatin1String(argument);
        runUiTestScript(s);
    };
    step("count");
    step("open");
    step("select:Power Rails");
    step("add");
    selfTestOutput() = previous;
    // Each step gives two lines, the echoed command and its answer, so four steps give eight. The
    // first count runs before any editor exists and is answered with "no editor".
    EXPECT_EQ(lines.join(QLatin1Char('|')).toStdString(),
              "[UITEST] em count|[UITEST] em no editor|[UITEST] em open|[UITEST] em open EM Editor|"
              "[UITEST] em select:Power Rails|[UITEST] em selected Power Rails|[UITEST] em add|"
              "[UITEST] em nodes 1 groups 0 edited 1 attached 0");
    ASSERT_TRUE(w.emEditor);
    EXPECT_EQ(w.emEditor->window()->windowTitle(), "EM Editor - [Edited]");
    // No message hook is installed in this test, so the edited flag is cleared before the window
    // is torn down, to avoid a save question.
    w.emEditor->model().setEdited(false);
}

} // namespace
