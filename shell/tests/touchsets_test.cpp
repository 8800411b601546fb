// The touch shell playing a linked set of the test machine: one page in link-position order, the
// overlay buttons of each machine, Exit on the top box, the foreground hold and the runs that
// save nothing.
#include "base/errorlog.h"
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/stderrcapture.h"
#include "base/testsupport/tempdir.h"
#include "machine/host/machineapi.h"
#include "machine/host/machineworker.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/testrig.h"
#include "shell/setsession.h"
#include "shell/touchlauncher.h"
#include "shell/touchshell.h"
#include "sound/out/setaudiopump.h"
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/overlaybutton.h"
#include "ui/cabinet/tests/rigfixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

class TouchSets : public ::testing::Test {
protected:
    // The variables come before the shell because its constructor may act on them, and the loader
    // and the test machine are installed before a game can be opened.
    void SetUp() override
    {
        env.set("VORN_USER_DATA_DIR", dir.file("data").c_str());
        QDir().mkpath(QString::fromStdString(dir.file("games")));
        env.set("TAMB_GAMES", dir.file("games").c_str());
        env.set("TAMB_NOAUDIO", "1");
        for (const char* v : {"TAMB_TOUCH_SHOT", "TAMB_TOUCH_PLAY", "TAMB_LAUNCHER_SHOT", "VORN_TOUCH_SIZE",
                              "TAMB_UITEST", "VORN_TEST_SAVES", "VORN_LINK_INPROCESS"})
            env.set(v, nullptr);
        // The scripted-run answer is kept between calls, so changing its variable has no effect
        // until it is read again.
        vorn::rereadScriptedRun();
        installGameLoader();
        installTestRig();
        shell = std::make_unique<TouchShell>();
        shell->resize(1180, 820);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }
    void TearDown() override
    {
        // The shell goes first, with its cabinets and any open set, before the default machine's
        // game is closed beneath it.
        shell.reset();
        machineapi::closeGame();
        env.set("TAMB_UITEST", nullptr);
        // A test may have stopped halfway with TAMB_UITEST set; without this second reading the
        // next test would still be treated as a scripted run.
        vorn::rereadScriptedRun();
    }

    // A top box with slaves at the given link positions, in the games folder.
    std::string makeSet(const std::vector<int>& positions)
    {
        // Every call in a test uses the same folder and rewrites its files. RAM files from an
        // earlier round are not touched.
        const std::string folder = dir.file("games/set");
        QDir().mkpath(QString::fromStdString(folder));
        rigtest::writeLayout(folder + "/rig.kpw", rigtest::standardLayout());
        std::string instances;
        for (size_t i = 0; i < positions.size(); ++i) {
            // {3, 1, 2} gives m1.gam position 3, m2.gam position 1 and m3.gam position 2. The file
            // number follows the Instance order, not the link position.
            const std::string name = "m" + std::to_string(i + 1) + ".gam";
            // The unnamed stream closes at the end of the statement, so the file is complete
            // before a set is opened from it.
            std::ofstream(folder + "/" + name)
                << "System TESTRIG\nLayout rig.kpw\nTestNetId " << positions[i] << "\n";
            instances += "Instance \"" + name + "\" -X 0 -Y 0 -Mode 0 -W 0 -H 0\n";
        }
        const std::string top = folder + "/top.gam";
        std::ofstream(top) << "System TESTRIG\nLayout rig.kpw\n" << instances;
        return top;
    }
    // Made for polling: false while no set is open, and false as long as one station, the top box
    // included, is in another state.
    bool allRunning()
    {
        SetSession* s = shell->openSetSession();
        if (!s)
            return false;
        for (size_t i = 0; i < s->stationCount(); ++i)
            if (s->stationStatus(static_cast<int>(i)).state != StationState::Running)
                return false;
        return true;
    }

    testsupport::TempDir dir;
    testsupport::ScopedEnv env;
    std::unique_ptr<TouchShell> shell;
};

} // namespace

TEST_F(TouchSets, TheBankShowsTheMachinesByLinkPosition)
{
    struct Case {
        const char* name;
        std::vector<int> positions;
        // Indexes into setCabinets(), where 0 is the top box and 1 is m1. Positions {3, 1, 2}
        // belong to cabinets 1, 2, 3, so left to right they stand as 2, 3, 1. With {2, 1, 2}
        // cabinet 2 leads, and the tie between 1 and 3 keeps their Instance order.
        std::vector<int> stations; // left to right
    };
    const Case cases[] = {
        {"3, 1, 2 show as 1, 2, 3", {3, 1, 2}, {2, 3, 1}},
        {"equal positions in Instance order", {2, 1, 2}, {2, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string top = makeSet(c.positions);
        // Capturing starts before play(), which writes the line while it opens the set.
        testsupport::StderrCapture err;
        shell->play(QString::fromStdString(top));
        SetSession* set = shell->openSetSession();
        ASSERT_NE(set, nullptr);
        // Three slaves and the top box make the 4.
        EXPECT_NE(err.text().find("[set] " + top + ": 4 machines in this process\n"), std::string::npos);
        SetView* view = shell->openSetView();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isVisible());
        // A reference into the shell, so it is usable only until closeSet() below.
        const std::vector<Cabinet*>& cabinets = shell->setCabinets();
        ASSERT_EQ(cabinets.size(), 4u);
        EXPECT_EQ(view->top, cabinets[0]);
        std::vector<Cabinet*> want;
        for (int i : c.stations)
            want.push_back(cabinets[static_cast<size_t>(i)]);
        EXPECT_EQ(view->bank, want);
        // The list order alone does not prove the picture, so the positions on screen are compared
        // too. They share one row, and y grows downwards, which puts the bank under the top box.
        for (size_t i = 1; i < want.size(); ++i)
            EXPECT_LT(want[i - 1]->x(), want[i]->x());
        EXPECT_EQ(view->bank[0]->y(), view->bank[1]->y());
        EXPECT_GT(view->bank[0]->y(), view->top->y());
        shell->closeSet(true);
        // Read straight after the call with no event round between, so closing has to be complete
        // when closeSet() returns.
        EXPECT_EQ(shell->openSetSession(), nullptr);
        EXPECT_EQ(shell->openSetView(), nullptr);
    }
}

TEST_F(TouchSets, OverlayButtonsOfTheTopBoxAndTheSlaves)
{
    shell->play(QString::fromStdString(makeSet({1})));
    const std::vector<Cabinet*>& cabinets = shell->setCabinets();
    ASSERT_EQ(cabinets.size(), 2u);
    Cabinet* top = cabinets[0];
    Cabinet* slave = cabinets[1];
    // The top box shows Exit alone.
    ASSERT_NE(top->overlayExitButton, nullptr);
    EXPECT_EQ(top->overlayExitButton->caption(), QStringLiteral("Exit"));
    EXPECT_EQ(top->overlayExitButton->colour(), QColor(110, 112, 118));
    EXPECT_EQ(top->overlayCoinButton, nullptr);
    EXPECT_EQ(top->overlayNoteButton, nullptr);
    // The test machine's layout has neither a coin button nor note input: no buttons at all.
    EXPECT_EQ(slave->overlayCoinButton, nullptr);
    EXPECT_EQ(slave->overlayNoteButton, nullptr);
    EXPECT_EQ(slave->overlayExitButton, nullptr);
    // Catches a button that was created but not stored in one of the three pointers.
    EXPECT_TRUE(slave->findChildren<touchui::OverlayButton*>().isEmpty());
    shell->closeSet(true);

    // A slave with a note button and no coin button has its note button at the top right.
    rigtest::RigGame g;
    // Built straight from a game file, outside a set, so that a button can be added before
    // touchView() decides which overlays it needs.
    auto cab = std::make_unique<Cabinet>(g.game.c_str(), nullptr, false);
    ASSERT_TRUE(cab->gameLoaded);
    ButtonSlot noteButton;
    noteButton.x = 10, noteButton.y = 10, noteButton.width = 20, noteButton.height = 20;
    noteButton.coin = 1;
    // No coin index, which together with the coin value makes the slot count as note input and not
    // as a coin button; the two ASSERTs below confirm that reading.
    noteButton.coinIndex = -1;
    noteButton.caption = QStringLiteral("\u00a320");
    noteButton.switchNumber = 31;
    cab->buttonSlots.push_back(noteButton);
    ASSERT_TRUE(cab->hasNoteInput());
    ASSERT_LT(cab->coinButtonIndex(), 0);
    cab->resize(400, 300);
    shell->touchView(cab.get(), QString::fromStdString(g.game), false);
    EXPECT_EQ(cab->overlayCoinButton, nullptr);
    touchui::OverlayButton* note = cab->overlayNoteButton;
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->caption(), QStringLiteral("\u00a320"));
    EXPECT_EQ(note->colour(), QColor(112, 70, 150));
    // The place is set from the event loop, so it is polled. In a 400-pixel cabinet a button 60
    // wide would stand at x = 400 - 60 - 8 = 332.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return note->y() == 8 && note->x() == cab->width() - note->width() - 8; }, 2000))
        << note->x() << "," << note->y() << " in " << cab->width();
    // The cabinet goes before the game it shows is closed.
    cab.reset();
    defaultMachine().closeGame();
}

TEST_F(TouchSets, ExitOnTheTopBoxClosesTheSetAndShowsTheLibrary)
{
    const std::string top = makeSet({1, 2});
    shell->play(QString::fromStdString(top));
    ASSERT_NE(shell->openSetSession(), nullptr);
    ASSERT_FALSE(shell->showingLibrary());
    // A machine has to have run before it has RAM to write, so leaving earlier would make the file
    // check at the end unreliable.
    ASSERT_TRUE(QTest::qWaitFor([&] { return allRunning(); }, 5000));
    Cabinet* topCabinet = shell->setCabinets()[0];
    ASSERT_TRUE(topCabinet->exitHook);
    // Runs what the Exit button is wired to. The cabinet may be destroyed by it, so topCabinet is
    // not used afterwards and the close is waited for.
    topCabinet->exitHook();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell->openSetSession() == nullptr; }, 3000));
    EXPECT_TRUE(shell->showingLibrary());
    // Closed with saving: the machines that ran wrote their RAM files.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.file("games/set/m2.ram"))));
}

TEST_F(TouchSets, TheForegroundHoldsAndReleasesEveryMachine)
{
    shell->play(QString::fromStdString(makeSet({1, 2})));
    SetSession* set = shell->openSetSession();
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return allRunning(); }, 5000));
    struct Step {
        Qt::ApplicationState state;
        const char* line;
        bool paused;
    };
    // The order matters: the second step starts from the held state that the first one leaves.
    const Step steps[] = {
        {Qt::ApplicationInactive, "[set] held: the app is not active\n", true},
        {Qt::ApplicationActive, "[set] running: the app is active again\n", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line);
        testsupport::StderrCapture err;
        // Passed straight to the handler, so the test does not depend on the platform reporting a
        // change of focus.
        shell->onApplicationState(s.state);
        EXPECT_NE(err.text().find(s.line), std::string::npos) << err.text();
        for (size_t i = 0; i < set->stationCount(); ++i)
            EXPECT_EQ(set->station(static_cast<int>(i)).worker->isPaused(), s.paused) << i;
    }
    // Running again: the machines go on.
    TTestRig* rig = testRigOf(set->station(2).machine->host());
    // The pause flag only says that the hold was lifted. A step count that climbs past this value
    // shows that the second slave is really being run again.
    const uint64_t before = rig->steps.load();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig->steps.load() > before; }, 3000));
}

TEST_F(TouchSets, ShotsAndScriptedRunsSaveNothing)
{
    struct Case {
        const char* name;
        const char* variable;
        bool saves;
    };
    const Case cases[] = {
        {"a user's run", nullptr, true},
        {"a touch shot", "TAMB_TOUCH_SHOT", false},
        {"a scripted run", "TAMB_UITEST", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewrites m1.gam, so a "TotalIn 4321" saved in the round before cannot be mistaken for
        // this one. The RAM files are not rewritten and are removed by hand for the same reason.
        const std::string top = makeSet({1});
        const QString ram = QString::fromStdString(dir.file("games/set/m1.ram"));
        const QString topRam = QString::fromStdString(dir.file("games/set/top.ram"));
        QFile::remove(ram);
        QFile::remove(topRam);
        // Set after the window was made: the shot's own timer is not wanted here.
        testsupport::ScopedEnv variable;
        // Comparing with a std::string compares the text; two char pointers would compare
        // addresses.
        if (c.variable)
            variable.set(c.variable, c.variable == std::string("TAMB_TOUCH_SHOT") ? "shot.png" : "1");
        vorn::rereadScriptedRun();
        shell->play(QString::fromStdString(top));
        ASSERT_NE(shell->openSetSession(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return allRunning(); }, 5000));
        SetSession* set = shell->openSetSession();
        {
            // The worker runs the machine on its own, so the meter is changed under its lock. The
            // inner block releases it before the hold and the close, which need the worker to
            // respond.
            TicketLock held(set->station(1).worker->lock());
            // A value that is easy to find again: it comes out as "TotalIn 4321" in m1.gam when
            // settings are saved.
            set->station(1).machine->host().meterTotalIn = 4321;
        }
        // Leaving and returning to the foreground is included so that a save made on that path
        // would show up as well.
        shell->onApplicationState(Qt::ApplicationInactive);
        shell->onApplicationState(Qt::ApplicationActive);
        shell->closeSet(false);
        QFile slave(QString::fromStdString(dir.file("games/set/m1.gam")));
        ASSERT_TRUE(slave.open(QIODevice::ReadOnly));
        EXPECT_EQ(slave.readAll().contains("TotalIn 4321"), c.saves)
            << "the settings are flushed at the close";
        EXPECT_EQ(QFile::exists(ram), c.saves);
        EXPECT_EQ(QFile::exists(topRam), c.saves);
        // In the first round nothing was set, so this clears a variable that SetUp has already
        // unset.
        variable.set(c.variable ? c.variable : "TAMB_TOUCH_SHOT", nullptr);
        vorn::rereadScriptedRun();
    }
}

TEST_F(TouchSets, ASetThatDoesNotOpenIsTold)
{
    const std::string top = makeSet({1});
    QFile::remove(QString::fromStdString(top));
    // Called directly, not through play(), because its return value is part of what is checked.
    EXPECT_FALSE(shell->openSet(QString::fromStdString(top), false));
    EXPECT_EQ(shell->openSetSession(), nullptr);
    // A failed open leaves the library on screen, not an empty page.
    EXPECT_TRUE(shell->showingLibrary());
}

TEST_F(TouchSets, ASetTheProcessCannotRunSaysWhyAndPlaysNothing)
{
    const std::string top = makeSet({1});
    // A slave of a system that cannot run beside others in this process.
    std::ofstream(dir.file("games/set/m1.gam")) << "System SYS5\nLayout rig.kpw\n";
    shell->play(QString::fromStdString(top));
    EXPECT_EQ(shell->openSetSession(), nullptr);
    EXPECT_TRUE(shell->showingLibrary());
    // The reason is told in the library's help line. It has to name the system at fault, not just
    // report a failure.
    const QString info = shell->libraryView()->infoText()->text();
    EXPECT_TRUE(info.startsWith(QStringLiteral("Could not open the set: "))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("SYS5"))) << info.toStdString();
    EXPECT_TRUE(info.endsWith(QLatin1Char('.'))) << info.toStdString();
}
