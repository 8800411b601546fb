// The main window's part in the program's start: preferences, recent games, launch placement, the
// machine link's names and the library at start.
#include "windowfixture.h"

#include "base/testsupport/tempdir.h"
#include "link/machinelink.h"
#include "machine/host/generalsettings.h"
#include "machine/host/settingsstore.h"
#include "ui/commandline.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <fstream>
#include <iterator>

namespace {

// A shell that reports its library as showing and counts the requests to focus the search. The
// other calls do nothing.
struct LibraryShell : DesktopShell {
    int searchFocus = 0;
    void takeMenuBar(QMenuBar*) override {}
    void placeCabinet(Cabinet*) override {}
    void setKeyState(const QString&, bool, bool) override {}
    void setNoteInput(bool, bool) override {}
    void setBezelActive(bool) override {}
    bool libraryShowing() const override { return true; }
    void setMeters(const QString&, const QString&, const QString&, const QString&, bool,
                   const QString&) override
    {
    }
    void refresh() override {}
    void focusSearch() override { ++searchFocus; }
};

// Runs the preferences window, clicking the named boxes in order, then closes it with OK.
void runPreferences(MainWindow& w, const QStringList& clicks)
{
    // Queued before the dialog opens, because openPreferences() blocks until it closes. The timer
    // fires inside the dialog's own event loop, when it is the active modal widget.
    QTimer::singleShot(0, [clicks] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (const QString& name : clicks) {
            auto* box = dialog->findChild<QAbstractButton*>(name);
            ASSERT_NE(box, nullptr) << name.toStdString();
            box->click();
        }
        auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("OkButton"));
        ASSERT_NE(ok, nullptr);
        // Closing the dialog with this click is what lets openPreferences() return.
        ok->click();
    });
    w.openPreferences();
}

} // namespace

TEST(GeneralSettings, PreferencesAlignTheMeterPanelWithMeterPanelOff)
{
    struct Case {
        const char* name;
        int storedOff;
        bool panelShownBefore;
        QStringList clicks;
        bool panelShownAfter;
        int storedAfter;
    };
    // The panel follows a click on the box, not a difference in the stored value. Untouched, a
    // shown panel stays although the setting says off. Two clicks bring the setting back to 0, yet
    // the hidden panel is shown to match it.
    const Case cases[] = {
        {"box untouched leaves the panel", 1, true, {}, true, 1},
        {"box clicked once hides it", 0, true, {"meterPanelOff"}, false, 1},
        {"box clicked twice still aligns it", 0, false, {"meterPanelOff", "meterPanelOff"}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored before the window and its dialog are made, so both start from this value.
        ASSERT_TRUE(vorn::writeSettingInt("MeterPanelOff", c.storedOff));
        windowtest::Boxes boxes;
        MainWindow w(nullptr, nullptr, boxes.neighbours());
        ASSERT_NE(w.meterToolBar, nullptr);
        // Set by hand, so that the panel can disagree with the stored setting.
        w.meterToolBar->setVisible(c.panelShownBefore);
        runPreferences(w, c.clicks);
        // isHidden() tells the panel's own state, while isVisible() would also depend on the
        // window being shown.
        EXPECT_EQ(!w.meterToolBar->isHidden(), c.panelShownAfter);
        EXPECT_EQ(vorn::readSettingFlag("MeterPanelOff"), c.storedAfter);
    }
    // Puts the setting back for the tests that follow.
    vorn::writeSettingInt("MeterPanelOff", 0);
}

TEST(GeneralSettings, PreferencesBoxesShowAndWriteTheSettings)
{
    ASSERT_TRUE(vorn::writeSettingInt("DragMove", 0));
    ASSERT_TRUE(vorn::writeSettingInt("Muted", 0));
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    // Matches the stored 0, so the true seen after the dialog can only come from the click.
    w.mainCabinet->dragMove = false;
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* drag = dialog->findChild<QAbstractButton*>(QStringLiteral("dragmove"));
        auto* muted = dialog->findChild<QAbstractButton*>(QStringLiteral("SoundOff"));
        ASSERT_TRUE(drag && muted);
        EXPECT_FALSE(drag->isChecked()) << "loaded from the settings";
        drag->click();
        muted->click();
        dialog->accept();
    });
    w.openPreferences();
    EXPECT_EQ(vorn::readSettingFlag("DragMove"), 1);
    EXPECT_EQ(vorn::readSettingFlag("Muted"), 1);
    EXPECT_TRUE(w.mainCabinet->dragMove) << "the window follows at once";
    EXPECT_TRUE(w.muted);
    // The settings outlive this test, so sound and dragging are switched back on.
    vorn::writeSettingInt("Muted", 0);
    vorn::writeSettingInt("DragMove", 1);
}

TEST(ProgramStartUp, RecentGamesKeepTenDistinctExistingGames)
{
    testsupport::TempDir dir;
    std::vector<QString> games;
    for (int i = 0; i < 12; ++i) {
        const std::string path = dir.file("game" + std::to_string(i) + ".gam");
        // The files have to exist, because the list drops games whose file is gone.
        std::ofstream(path) << "System MPU4\n";
        games.push_back(QString::fromStdString(path));
    }
    // Clears the ten stored entries first, since a new window reads its list from them.
    for (int i = 0; i < 10; ++i)
        vorn::settingsSet("history" + std::to_string(i), "");
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    for (const QString& g : games)
        w.addRecentGame(g);
    ASSERT_EQ(w.recentGames.size(), 10);
    // The newest game comes first: of twelve added, games 0 and 1 fall off the end, which leaves
    // game 11 in front and game 2 last.
    EXPECT_EQ(w.recentGames.front(), games[11]);
    EXPECT_EQ(w.recentGames.back(), games[2]);
    // A game already listed moves to the front instead of doubling.
    w.addRecentGame(games[5]);
    EXPECT_EQ(w.recentGames.size(), 10);
    EXPECT_EQ(w.recentGames.front(), games[5]);
    EXPECT_EQ(w.recentGames.count(games[5]), 1);
    w.addRecentGame(QString());
    EXPECT_EQ(w.recentGames.front(), games[5]) << "an empty path does nothing";
    // A game that vanished drops out at the next change.
    std::filesystem::remove(games[11].toStdString());
    // The list was 5, 11, 10, 9, 8, 7, 6, 4, 3, 2. Game 0 goes in front and game 2 is cut to keep
    // ten, then the deleted game 11 is dropped, which leaves nine.
    w.addRecentGame(games[0]);
    EXPECT_FALSE(w.recentGames.contains(games[11]));
    EXPECT_EQ(w.recentGames.size(), 9) << "cut to ten first, then the vanished one dropped";
    // The tests run as a scripted run, which stores nothing; stored, the list comes back as it was.
    std::string first;
    // Fails only when a non-empty entry was stored, so a missing entry and a cleared one both
    // pass.
    EXPECT_FALSE(vorn::settingsGet("history0", first) && !first.empty()) << first;
    w.saveRecentGames();
    ASSERT_TRUE(vorn::settingsGet("history0", first));
    EXPECT_EQ(QString::fromStdString(first), games[0]);
    // A second window built from the same settings stands for the next start of the program.
    MainWindow again(nullptr, nullptr, boxes.neighbours());
    EXPECT_EQ(again.recentGames, w.recentGames) << "read back at the next start";
    // The preferences clear the list.
    runPreferences(again, {"ClearHistory"});
    EXPECT_TRUE(again.recentGames.isEmpty());
    for (int i = 0; i < 10; ++i)
        vorn::settingsSet("history" + std::to_string(i), "");
}

TEST(ProgramStartUp, LaunchPositionFromAPositionLine)
{
    struct Case {
        const char* line;
        bool used;
        int x, y;
    };
    // The line is x, y and an optional size. Each axis is judged alone, and a window wholly
    // outside the desktop goes to 0 on that axis: x 2000 lies past 1920, and -700 + 640 ends at
    // -60. At -600 a strip of 40 pixels remains, so the position is kept. An unreadable x or y
    // refuses the line, while an unreadable size does not. The last case has an x plus width
    // beyond the int range.
    const Case cases[] = {
        {"2000 100 640 480", true, 0, 100},
        {"100 2000 640 480", true, 100, 0},
        {"-700 50 640 480", true, 0, 50},
        {"-600 50 640 480", true, -600, 50},
        {"300 200", true, 300, 200},
        {"300", false, 0, 0},
        {"", false, 0, 0},
        {"left top", false, 0, 0},
        {"99999999999 5", false, 0, 0},
        {"5 6 99999999999", true, 5, 6},
        {"2147483647 10 2147483647 1", true, 0, 10},
    };
    const QRect desktop(0, 0, 1920, 1080);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QPoint p;
        EXPECT_EQ(linkedPositionOf(c.line, desktop, p), c.used);
        // The point is compared only when the line was used, as a refused line promises nothing
        // about it.
        if (c.used)
            EXPECT_EQ(p, QPoint(c.x, c.y));
    }
}

TEST(ProgramStartUp, MachineLinkNamesAndStart)
{
    struct Case {
        const char* name;
        int pid;
    };
    // A name counts only as the lower-case prefix, a numeric process id and one more part.
    // Anything else gives 0, which stands for no top box.
    const Case cases[] = {
        {"vorn-link-4242-1", 4242},
        {"vorn-link-4242", 0},
        {"vorn-link-x-1", 0},
        {"VORN-link-4242-1", 0},
        {"", 0},
        {"vorn-link-4242-1-2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MachineLink::topBoxPidFromServerName(QString::fromLatin1(c.name)), c.pid);
    }
    // The window passes its launch position on after a game load; a set with nothing linked saves
    // nothing.
    windowtest::Boxes boxes;
    MainWindow w(nullptr, nullptr, boxes.neighbours());
    MachineLink link;
    w.positionGiven = true;
    w.linkedPosition = QPoint(40, 60);
    w.startMachineLink(link, QString());
    // startMachineLink() itself reports the first game load to the link.
    EXPECT_EQ(link.gameLoads(), 1);
    EXPECT_EQ(w.linkedPosition, QPoint(40, 60));
    EXPECT_FALSE(link.saveSet()) << "a game without screen placements is no top box";
    EXPECT_FALSE(link.isTopBox());
    EXPECT_EQ(link.statusText(), QString());

    // A slave whose top box cannot be reached loses it once; a later load connects no more.
    MachineLink follower;
    // Giving the link a server name makes it a slave of that top box. Nothing in this test serves
    // the name, so connecting has to fail.
    follower.setServerName(QStringLiteral("vorn-link-99-1"));
    int closes = 0;
    follower.onTopBoxLost = [&closes] { ++closes; };
    follower.gameLoaded(QPoint(), QString());
    // The loss is reported through the event loop. The wait ends with the first report and is
    // bounded at 50 rounds of up to 10 ms, so a missing report fails the count below instead of
    // hanging.
    for (int i = 0; i < 50 && closes == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    follower.gameLoaded(QPoint(), QString());
    // Gives a wrong second report time to arrive before the count is checked.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(follower.saveSet()) << "a slave saves no set";
    EXPECT_TRUE(
        follower.statusText().startsWith(QStringLiteral("linked machine (not connected), bytes sent 0 "
                                                        "received 0; ")))
        << follower.statusText().toStdString();
}

TEST(ProgramStartUp, StartInTheLibraryFocusesItsSearch)
{
    windowtest::Boxes boxes;
    WindowNeighbours n = boxes.neighbours();
    MainWindow w(nullptr, nullptr, n);
    LibraryShell shell;
    w.shell = &shell;
    struct Case {
        int modeBefore;
        int modeAfter;
    };
    // Modes 0 and 1 are kept when the library opens, while mode 3 falls back to 0.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3, 0}}) {
        SCOPED_TRACE(c.modeBefore);
        w.screenMode = c.modeBefore;
        const int before = shell.searchFocus;
        w.startInLibrary();
        EXPECT_EQ(w.screenMode, c.modeAfter);
        // The search gets the focus exactly once per start, whatever the mode was.
        EXPECT_EQ(shell.searchFocus, before + 1);
    }
    // The shell was declared after the window and is destroyed before it, so the pointer has to go
    // first.
    w.shell = nullptr;
}

TEST(ProgramStartUp, LaunchOptionsPlaceTheWindow)
{
    struct Case {
        const char* name;
        QStringList args;
        bool positioned;
        QRect geometry; // when positioned
        int mode;
        bool onTop;
    };
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    // bottomRight() is the last pixel inside the area, so 99 and 49 back from it leave exactly 100
    // x 50 pixels up to the corner.
    const QPoint nearCorner = area.bottomRight() - QPoint(99, 49);
    // A mode of -1 means none was asked for, and the out-of-range 7 gives the same. A position
    // needs one -x and one -y, so a doubled -x voids it. With a position but no size, the window
    // is cut to what fits: near the corner that is 100 x 50.
    const Case cases[] = {
        {"position and size",
         {"-x", "20", "-y", "30", "-w", "300", "-h", "200"},
         true,
         {20, 30, 300, 200},
         -1,
         false},
        {"position near the corner keeps the window on the screen",
         {"-x", QString::number(nearCorner.x()), "-y", QString::number(nearCorner.y())},
         true,
         {nearCorner, QSize(100, 50)},
         -1,
         false},
        {"two -x and one -y", {"-x", "1", "-x", "2", "-y", "3"}, false, {}, -1, false},
        {"mode and slave", {"-mode", "3", "-slave"}, false, {}, 3, true},
        {"mode out of range", {"-mode", "7"}, false, {}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowtest::Boxes boxes;
        MainWindow w(nullptr, nullptr, boxes.neighbours());
        // Larger than the room near the corner, so that case really has to shrink the window.
        w.resize(640, 480);
        // The first entry takes the place of the program name, and the options start after it.
        const CommandLine line = parseCommandLine(QStringList{"zendry"} + c.args, QDir::tempPath());
        w.applyLaunchOptions(instanceOptionsOf(line));
        EXPECT_EQ(w.positionGiven, c.positioned);
        if (c.positioned) {
            EXPECT_EQ(w.linkedPosition, c.geometry.topLeft());
            // Compared only for positioned cases, since the others leave the geometry open.
            EXPECT_EQ(w.geometry(), c.geometry);
        }
        EXPECT_EQ(w.launchScreenMode, c.mode);
        EXPECT_EQ(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop);
    }
}
