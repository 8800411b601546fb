// The shell as a window, its widget tree and its machine controls, driven through their real
// widgets on the offscreen platform.
#include "base/testsupport/scopedenv.h"
#include "machine/host/settingsstore.h"
#include "shell/bezel.h"
#include "shell/shell.h"
#include "shell/widgetkit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records the window system requests instead of making them, for one scope.
struct RecordedMoves {
    // Copied before the constructor body runs, so it holds the functions that were in place before
    // the recording ones.
    vorn::SystemWindowMoves saved = vorn::systemWindowMoves();
    int moves = 0;
    std::vector<Qt::Edges> resizes;
    RecordedMoves()
    {
        // Both functions capture this object's address, so a recorder has to stay where it was
        // built. They answer true, as a request that went through would.
        vorn::systemWindowMoves().move = [this](QWindow*) {
            ++moves;
            return true;
        };
        vorn::systemWindowMoves().resize = [this](QWindow*, Qt::Edges e) {
            resizes.push_back(e);
            return true;
        };
    }
    // systemWindowMoves() hands out one shared table by reference. Putting it back keeps later
    // tests from calling functions that point to a destroyed recorder.
    ~RecordedMoves() { vorn::systemWindowMoves() = saved; }
};

// Counts the paint events a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    // Returning false lets the event go on to the widget, so counting doesn't stop the painting.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Delivers the event straight to the given widget before returning, with no search for the widget
// under the pointer. The point is in that widget's own coordinates.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    // The buttons held after the event: none once a button is released, and none for a move, which
    // makes each move sent here a hover and not a drag. A press or double click reports its button
    // as held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                      ? Qt::NoButton
                                      : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Fills four of the texts by position: 0 title, 3 system, 9 status and 10 path, the same order as
// the library row's fields. The status is OK because a game with another status can be left out of
// the list, which would upset the counts.
ShellGame game(const QString& name, const QString& path, const QString& system = QStringLiteral("MPU4"))
{
    ShellGame g;
    g.text[0] = name;
    g.text[3] = system;
    g.text[9] = QStringLiteral("OK");
    g.text[10] = path;
    return g;
}

// The shell in a top-level window of its own, 800 x 600, as the main window holds it.
struct ShownShell : ::testing::Test {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    // Owned by the host through Qt's parent link, so the fixture keeps a plain pointer and never
    // deletes it.
    vorn::Shell* shell = new vorn::Shell(host.get());
    void SetUp() override
    {
        host->setWindowFlag(Qt::FramelessWindowHint);
        host->setGeometry(0, 0, 800, 600);
        shell->setGeometry(0, 0, 800, 600);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // The edge and cursor tests use coordinates worked out for exactly this size, so a
        // platform that changes it stops the test here and not in a puzzling comparison later.
        ASSERT_EQ(shell->size(), QSize(800, 600));
    }
    template <typename T> T* child(const char* name) const
    {
        // Gives null when no child has both this name and this type. Tests that go on to use the
        // pointer without a check rely on the name being there.
        return shell->findChild<T*>(QLatin1String(name));
    }
    vorn::MetalButton* control(const char* key) const
    {
        // The cast isn't checked at run time, so the key must belong to a control that is a
        // MetalButton. An unknown key gives null.
        return static_cast<vorn::MetalButton*>(shell->controlWidget(QLatin1String(key)));
    }
};

// The three fixtures add nothing; they group the tests by name. Each test still gets a new host
// and shell.
struct DesktopShellWindow : ShownShell {};
struct ShellControls : ShownShell {};
struct ShellLayout : ShownShell {};

} // namespace

// Starts this same test program once per case and compares what it prints. A fresh process is
// needed because the choice is meant to hold for a whole process, so one process could not go
// through several cases.
TEST_F(DesktopShellWindow, ShellChoiceHoldsForTheWholeProcess)
{
    struct Case {
        const char* shellVar;
        const char* touch;
        const char* expected;
    };
    // With the touch variable at 1, only VORN_SHELL at 1 gives "1 1"; 0 and unset both give "0 0".
    // Without the touch variable, all three settings give "1 1". A null pointer means the variable
    // is unset.
    const Case cases[] = {
        {"1", "1", "1 1"},     {"1", nullptr, "1 1"}, {"0", "1", "0 0"},
        {nullptr, "1", "0 0"}, {"0", nullptr, "1 1"}, {nullptr, nullptr, "1 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shellVar ? c.shellVar : "unset") + " / " + (c.touch ? c.touch : "unset"));
        const testsupport::ScopedEnv shellVar("VORN_SHELL", c.shellVar);
        const testsupport::ScopedEnv touch("TAMB_TOUCH_UI", c.touch);
        QProcess child;
        // The child inherits the environment as it is at this moment, so both variables have to be
        // in place before the start.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--shell-enabled")});
        // Without this assertion a child that hangs would be judged by an exit code and output it
        // hasn't delivered yet.
        ASSERT_TRUE(child.waitForFinished(20000));
        EXPECT_EQ(child.exitCode(), 0);
        EXPECT_EQ(QString::fromLatin1(child.readAllStandardOutput()).trimmed(), QLatin1String(c.expected));
    }
}

TEST_F(DesktopShellWindow, EdgesFollowTheBand)
{
    struct Case {
        QPoint at;
        Qt::Edges edges;
    };
    // The band is 6 pixels deep on each side. At 800 x 600 the left edge covers x 0 to 5 and the
    // right one x 794 to 799; the pairs 5 and 6, 793 and 794 pin the exact limit. Where two bands
    // cross, both edges are reported.
    const Case cases[] = {
        {{5, 300}, Qt::LeftEdge},
        {{6, 300}, {}},
        {{794, 300}, Qt::RightEdge},
        {{793, 300}, {}},
        {{400, 5}, Qt::TopEdge},
        {{400, 6}, {}},
        {{400, 594}, Qt::BottomEdge},
        {{400, 593}, {}},
        {{0, 0}, Qt::LeftEdge | Qt::TopEdge},
        {{799, 599}, Qt::RightEdge | Qt::BottomEdge},
        {{799, 0}, Qt::RightEdge | Qt::TopEdge},
        {{0, 599}, Qt::LeftEdge | Qt::BottomEdge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        EXPECT_EQ(shell->resizeEdgesAt(c.at), c.edges);
    }
}

TEST_F(DesktopShellWindow, CursorShapesAndNoEdgeWhileTheWindowCannotBeResized)
{
    struct Case {
        QPoint at;
        Qt::CursorShape shape;
    };
    // Opposite corners share a diagonal: top left and bottom right use one shape, top right and
    // bottom left the other.
    const Case cases[] = {{{0, 0}, Qt::SizeFDiagCursor},   {{799, 599}, Qt::SizeFDiagCursor},
                          {{799, 0}, Qt::SizeBDiagCursor}, {{0, 599}, Qt::SizeBDiagCursor},
                          {{2, 300}, Qt::SizeHorCursor},   {{797, 300}, Qt::SizeHorCursor},
                          {{400, 2}, Qt::SizeVerCursor},   {{400, 597}, Qt::SizeVerCursor}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        sendMouse(shell, QEvent::MouseMove, c.at);
        // cursor() alone would also answer with a shape inherited from the parent. The attribute
        // shows that the shell has set one of its own.
        EXPECT_TRUE(shell->testAttribute(Qt::WA_SetCursor));
        EXPECT_EQ(shell->cursor().shape(), c.shape);
    }
    // The first pixel inside the band's limit. The cursor has to be given up here, or the resize
    // shape would stay over the shell's contents.
    sendMouse(shell, QEvent::MouseMove, {6, 300});
    EXPECT_FALSE(shell->testAttribute(Qt::WA_SetCursor));
    sendMouse(shell, QEvent::MouseMove, {0, 0});
    // The pointer can leave straight from the band with no further move inside the shell, so the
    // leave event must clear the cursor as well.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(shell, &leave);
    EXPECT_FALSE(shell->testAttribute(Qt::WA_SetCursor));

    // Each entry puts the window into a state without resizable edges and takes it out again, so
    // the next entry starts from the normal window.
    const struct {
        const char* name;
        std::function<void()> enter, leave;
    } blocked[] = {
        {"maximised", [&] { host->setWindowState(Qt::WindowMaximized); },
         [&] { host->setWindowState(Qt::WindowNoState); }},
        {"full screen", [&] { host->setWindowState(Qt::WindowFullScreen); },
         [&] { host->setWindowState(Qt::WindowNoState); }},
        {"chrome hidden", [&] { shell->setChromeVisible(false); }, [&] { shell->setChromeVisible(true); }},
    };
    // If a press did ask for a resize in one of these states, the request would be recorded for
    // the check below and not reach the window system.
    RecordedMoves moves;
    for (const auto& b : blocked) {
        SCOPED_TRACE(b.name);
        b.enter();
        EXPECT_EQ(shell->resizeEdgesAt({0, 0}), Qt::Edges());
        // The corner is tried both ways: the hover must not set a cursor, and the press must not
        // ask for a resize.
        sendMouse(shell, QEvent::MouseMove, {0, 0});
        EXPECT_FALSE(shell->testAttribute(Qt::WA_SetCursor));
        sendMouse(shell, QEvent::MouseButtonPress, {0, 0});
        sendMouse(shell, QEvent::MouseButtonRelease, {0, 0});
        EXPECT_TRUE(moves.resizes.empty());
        b.leave();
    }
}

TEST_F(DesktopShellWindow, PressesResizeMoveAndDoubleClickMaximises)
{
    RecordedMoves moves;
    sendMouse(shell, QEvent::MouseButtonPress, {799, 599});
    sendMouse(shell, QEvent::MouseButtonRelease, {799, 599});
    sendMouse(shell, QEvent::MouseButtonPress, {2, 300});
    sendMouse(shell, QEvent::MouseButtonRelease, {2, 300});
    // The right button never resizes.
    sendMouse(shell, QEvent::MouseButtonPress, {2, 300}, Qt::RightButton);
    // Exactly two requests, one per left press. The releases add none, and neither does the right
    // button. The assertion also guards the two index reads that follow.
    ASSERT_EQ(moves.resizes.size(), 2u);
    EXPECT_EQ(moves.resizes[0], Qt::RightEdge | Qt::BottomEdge);
    EXPECT_EQ(moves.resizes[1], Qt::LeftEdge);
    // A press in the band asks for a resize only; it must not start a move too.
    EXPECT_EQ(moves.moves, 0);

    auto* masthead = child<vorn::Masthead>("vornMasthead");
    ASSERT_NE(masthead, nullptr);
    // The point lies in the masthead's own coordinates, clear of the shell's resize band. One
    // press leads to one move request, and the release adds nothing.
    sendMouse(masthead, QEvent::MouseButtonPress, {300, 40});
    sendMouse(masthead, QEvent::MouseButtonRelease, {300, 40});
    EXPECT_EQ(moves.moves, 1);
    // The running-game plate lets presses through to the masthead.
    auto* plate = child<QWidget>("vornRunningGame");
    ASSERT_NE(plate, nullptr);
    EXPECT_TRUE(plate->testAttribute(Qt::WA_TransparentForMouseEvents));

    EXPECT_FALSE(host->isMaximized());
    // A double click toggles: the first one maximises the window and the second restores it.
    sendMouse(masthead, QEvent::MouseButtonDblClick, {300, 40});
    EXPECT_TRUE(host->isMaximized());
    sendMouse(masthead, QEvent::MouseButtonDblClick, {300, 40});
    EXPECT_FALSE(host->isMaximized());
    // The maximise caption button does the same.
    auto* maximise = child<QAbstractButton>("vornMaximise");
    ASSERT_NE(maximise, nullptr);
    maximise->click();
    EXPECT_TRUE(host->isMaximized());
    maximise->click();
    EXPECT_FALSE(host->isMaximized());
    child<QAbstractButton>("vornMinimise")->click();
    EXPECT_TRUE(host->isMinimized());
    // Brings the window back from the minimised state, so that the close button is tried on a
    // normal window.
    host->showNormal();
    // Closing comes last because it hides the window. The fixture still owns the host, so it can
    // be asked about its visibility afterwards.
    child<QAbstractButton>("vornClose")->click();
    EXPECT_FALSE(host->isVisible());
}

TEST_F(DesktopShellWindow, OneHintPlateThatFadesAway)
{
    // Short times keep the test quick, yet leave enough of a hold to see the plate still standing
    // after 150 ms.
    shell->hintHoldMs = 300;
    shell->hintFadeMs = 60;
    shell->showHint(QRect(100, 100, 600, 400), QStringLiteral("ESC"), QStringLiteral("back to VORN Desktop"));
    // QPointer turns null when the widget is destroyed, which lets the test tell a deleted plate
    // from one that is merely hidden.
    QPointer<QWidget> first = shell->hintPlate();
    ASSERT_TRUE(first);
    // A second hint replaces the first. This one has no key text, so a plate without a key is
    // covered too.
    shell->showHint(QRect(100, 100, 600, 400), QString(), QStringLiteral("back to VORN Desktop"));
    QPointer<QWidget> second = shell->hintPlate();
    // Widgets given to deleteLater are destroyed when their posted event is handled. Sending those
    // events here avoids waiting for an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    int plates = 0;
    // Looks through the top-level widgets because the plate is a window of its own and not a child
    // of the shell. Counting visible ones shows that no earlier plate was left on screen.
    for (QWidget* w : QApplication::topLevelWidgets())
        plates += w->isVisible() && dynamic_cast<vorn::HintPlate*>(w) ? 1 : 0;
    EXPECT_EQ(plates, 1);
    // Centred on the anchor, its bottom 40 pixels above the anchor's.
    const QRect anchor(100, 100, 600, 400);
    // QRect's right and bottom name the last pixel inside, so this anchor has centre x 399 and
    // bottom 499. With a height of 46 the plate's top must be at 499 - 46 - 40 = 413.
    EXPECT_EQ(second->x(), anchor.center().x() - second->width() / 2);
    EXPECT_EQ(second->y(), anchor.bottom() - second->height() - 40);
    EXPECT_EQ(second->height(), 46);
    // Half of the 300 ms hold, so the plate must still exist.
    QTest::qWait(150);
    EXPECT_TRUE(second);
    // Hold and fade take about 360 ms together; the 2000 ms limit leaves room for a slow machine.
    // The condition handles deferred deletions itself, so it sees the plate go as soon as it is
    // due.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return second.isNull();
        },
        2000));

    // Showing the chrome again closes an open plate at once.
    shell->hintHoldMs = 10000;
    // The long hold set above rules out the timer: if this plate goes within the test, showing the
    // chrome closed it.
    shell->showHint(QRect(0, 0, 800, 600), QString(), QStringLiteral("x"));
    QPointer<QWidget> third = shell->hintPlate();
    // Hiding the chrome must leave the plate alone, since that is when the hint is needed.
    shell->setChromeVisible(false);
    EXPECT_TRUE(third && third->isVisible());
    shell->setChromeVisible(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(third);
}

TEST_F(DesktopShellWindow, LoadingLeavesNoOverrideCursor)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    shell->setLoading(QStringLiteral("Demo"));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt stacks override cursors, and each one set needs its own restore. A second call while
    // loading must therefore change the text without adding another cursor, or the single ending
    // call below would leave one behind.
    shell->setLoading(QStringLiteral("Demo again"));
    EXPECT_TRUE(shell->busy());
    auto* bezel = child<vorn::Bezel>("vornBezel");
    ASSERT_TRUE(bezel && bezel->loadingPlate);
    EXPECT_EQ(bezel->loadingPlate->text, QStringLiteral("Demo again"));
    EXPECT_TRUE(bezel->loadingPlate->isVisible());
    // An empty name ends the loading state. It takes back the cursor and the busy flag and hides
    // the plate, but the plate object stays and can be used again.
    shell->setLoading(QString());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(shell->busy());
    EXPECT_FALSE(bezel->loadingPlate->isVisible());
    // Ending twice has to be harmless, as there is no cursor left to take back.
    shell->setLoading(QString());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(DesktopShellWindow, ChromeHiddenPutsTheMachineEdgeToEdge)
{
    QWidget* machine = new QWidget;
    // The machine becomes part of the shell's widget tree, inside the bezel, so its geometry below
    // is in the bezel's coordinates.
    shell->setMachineWidget(machine);
    int placed = 0;
    shell->shellHooks.onBezelChanged = [&] { ++placed; };
    shell->setChromeVisible(false);
    auto* bezel = child<vorn::Bezel>("vornBezel");
    for (const char* name :
         {"vornMasthead", "vornMenuStrip", "vornLibraryColumn", "vornControls", "vornBottomPanel"})
        EXPECT_TRUE(child<QWidget>(name)->isHidden()) << name;
    EXPECT_TRUE(bezel->edgeToEdge);
    EXPECT_EQ(bezel->geometry(), shell->rect());
    EXPECT_EQ(machine->geometry(), bezel->rect());
    // The hook must run at least once, so that its owner can react to the machine's new place. How
    // often it runs is left open.
    EXPECT_GT(placed, 0);
    shell->setChromeVisible(true);
    for (const char* name :
         {"vornMasthead", "vornMenuStrip", "vornLibraryColumn", "vornControls", "vornBottomPanel"})
        EXPECT_FALSE(child<QWidget>(name)->isHidden()) << name;
    EXPECT_FALSE(bezel->edgeToEdge);
    // With the chrome shown, the frame takes 22 pixels on each side, so the machine is 44 pixels
    // narrower and lower than the bezel.
    EXPECT_EQ(machine->geometry(), bezel->rect().adjusted(22, 22, -22, -22));
}

TEST_F(ShellLayout, EveryNamedWidgetIsThere)
{
    const char* const names[] = {"vornRunningGame",       "vornSearch",      "vornViewList",
                                 "vornViewGrid",          "vornLibraryMenu", "vornTabAll",
                                 "vornTabMaker",          "vornTabType",     "vornTabTech",
                                 "vornTabRated",          "vornGrid",        "vornList",
                                 "vornListView",          "vornListHeader",  "vornListHeaderView",
                                 "vornWelcomeArea",       "vornWelcome",     "vornWelcomeNote",
                                 "vornWelcomeAdd",        "vornWelcomeScan", "vornWelcomeImportSettings",
                                 "vornWelcomeImportList", "vornHiddenLine",  "vornShowWip",
                                 "vornShowNonRunners",    "vornSoundsLine",  "vornSoundsFind",
                                 "vornSoundsDismiss"};
    for (const char* name : names)
        EXPECT_NE(child<QObject>(name), nullptr) << name;
    const char* const keys[] = {"play",   "coin",  "notein",   "notes",   "keys",      "test", "service",
                                "refill", "cdoor", "topup",    "jpreset", "test2",     "demo", "config",
                                "screen", "sound", "settings", "focus",   "fullscreen"};
    for (const char* key : keys) {
        QWidget* c = shell->controlWidget(QLatin1String(key));
        // Stops at a missing control because the next line uses the pointer. The name loop above
        // only records a failure and goes on, so one run reports each missing name.
        ASSERT_NE(c, nullptr) << key;
        EXPECT_EQ(c->objectName(), QStringLiteral("vornCtl_") + QLatin1String(key));
    }
    // An unknown key gives null and not some default control.
    EXPECT_EQ(shell->controlWidget(QStringLiteral("nothing")), nullptr);
    EXPECT_EQ(control("play")->text(), QStringLiteral("PLAY"));
    EXPECT_EQ(control("play")->height(), 52);
    EXPECT_EQ(control("focus")->keyText, QStringLiteral("BORDERLESS  F1"));
    EXPECT_EQ(control("focus")->size(), QSize(176, 70));
    EXPECT_EQ(control("fullscreen")->size(), QSize(104, 70));
    EXPECT_TRUE(control("notein")->toolTip().contains(QChar(0x00A3)));
    EXPECT_EQ(child<QLineEdit>("vornSearch")->placeholderText(),
              QStringLiteral("Search games, manufacturers, technologies..."));
    EXPECT_EQ(child<QWidget>("vornLibraryColumn")->width(), 560);
    EXPECT_EQ(child<QWidget>("vornControls")->width(), 160);
    EXPECT_EQ(child<QWidget>("vornMasthead")->height(), 92);
    EXPECT_EQ(child<QWidget>("vornMenuStrip")->height(), 28);
    EXPECT_EQ(child<QWidget>("vornBottomPanel")->height(), 104);
    // The chrome starts 6 pixels in, which is the depth of the resize band, so the shell itself
    // gets the mouse along its edges.
    EXPECT_EQ(child<QWidget>("vornMasthead")->geometry().topLeft(), QPoint(6, 6));
    // No games yet: the welcome panel stands in the views' place until the first game arrives.
    EXPECT_TRUE(child<QWidget>("vornGrid")->isHidden());
    EXPECT_FALSE(child<QWidget>("vornWelcomeArea")->isHidden());
    EXPECT_TRUE(child<QWidget>("vornList")->isHidden());
    vorn::LibraryRow game;
    game.title = QStringLiteral("Cash Cow");
    game.path = QStringLiteral("/g/cow.gam");
    game.status = QStringLiteral("OK");
    // One game is enough to replace the welcome panel. The list appears and the grid stays hidden,
    // as the list is the view used when none is stored.
    shell->setGames(std::vector<vorn::LibraryRow>{game});
    EXPECT_TRUE(child<QWidget>("vornGrid")->isHidden());
    EXPECT_TRUE(child<QWidget>("vornWelcomeArea")->isHidden());
    EXPECT_FALSE(child<QWidget>("vornList")->isHidden());
    auto* list = child<QTreeWidget>("vornList");
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Game Name"));
    EXPECT_EQ(list->headerItem()->text(3), QStringLiteral("Tech"));
}

TEST_F(ShellLayout, StoredTabAndViewAreRestoredWithoutWritingTheSettings)
{
    struct Case {
        const char* view;
        bool pictures;
    };
    for (const Case c : {Case{"pictures", true}, Case{"list", false}}) {
        SCOPED_TRACE(c.view);
        {
            // Written, synced and closed before the next shell is built. The fixture's own shell
            // already exists by now, so the test makes further shells to see these values
            // restored.
            const std::unique_ptr<QSettings> s = vorn::openSettings();
            s->setValue(QStringLiteral("libraryTab"), 2);
            s->setValue(QStringLiteral("libraryView"), QLatin1String(c.view));
            s->sync();
        }
        QFile file(QString::fromStdString(vorn::settingsFilePath()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Comparing the whole file byte by byte catches a change to any setting, not only to the
        // two keys stored here.
        const QByteArray before = file.readAll();
        file.close();
        {
            vorn::Shell shell(nullptr);
            vorn::LibraryRow game;
            game.title = QStringLiteral("Cash Cow");
            game.path = QStringLiteral("/g/cow.gam");
            game.status = QStringLiteral("OK");
            // Without a game the welcome panel would hide both views, and the checks on the grid
            // and the list could not tell them apart.
            shell.setGames(std::vector<vorn::LibraryRow>{game});
            // The stored number is the tab's position counted from 0: all, maker, type, tech,
            // rated. So 2 is the type tab, and the click on the tech tab further down stores 3.
            EXPECT_TRUE(shell.findChild<QAbstractButton*>(QStringLiteral("vornTabType"))->isChecked());
            EXPECT_FALSE(shell.findChild<QAbstractButton*>(QStringLiteral("vornTabAll"))->isChecked());
            EXPECT_EQ(shell.findChild<QAbstractButton*>(QStringLiteral("vornViewGrid"))->isChecked(),
                      c.pictures);
            EXPECT_EQ(shell.findChild<QWidget*>(QStringLiteral("vornGrid"))->isHidden(), !c.pictures);
            EXPECT_EQ(shell.findChild<QWidget*>(QStringLiteral("vornList"))->isHidden(), c.pictures);
            // Neither the first layout nor a change of the window's size writes anything.
            shell.resize(1500, 900);
            shell.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
            shell.resize(1600, 950);
            // Gives a write that was put off until after the resize time to happen, so the
            // comparison below would notice it.
            QTest::qWait(50);
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
    }
    // Once restored, a choice is written.
    {
        // This shell starts from the values of the last case, type tab and list, so both clicks
        // are real changes. Resizing a column is the third choice that gets stored.
        vorn::Shell shell(nullptr);
        shell.findChild<QAbstractButton*>(QStringLiteral("vornTabTech"))->click();
        shell.findChild<QAbstractButton*>(QStringLiteral("vornViewGrid"))->click();
        shell.findChild<QTreeWidget*>(QStringLiteral("vornList"))->header()->resizeSection(2, 120);
    }
    const std::unique_ptr<QSettings> s = vorn::openSettings();
    EXPECT_EQ(s->value(QStringLiteral("libraryTab")).toInt(), 3);
    EXPECT_EQ(s->value(QStringLiteral("libraryView")).toString(), QStringLiteral("pictures"));
    // The stored form of the columns isn't fixed here, only that something was written. The width
    // that comes back in a new shell is the real check.
    EXPECT_FALSE(s->value(QStringLiteral("libraryListColumns")).toByteArray().isEmpty());
    // The stored columns come back.
    {
        vorn::Shell shell(nullptr);
        EXPECT_EQ(shell.findChild<QTreeWidget*>(QStringLiteral("vornList"))->header()->sectionSize(2), 120);
    }
    // The settings outlast this test. Left in place, the picture view would break the layout test,
    // which expects the list.
    for (const char* key : {"libraryTab", "libraryView", "libraryListColumns"})
        s->remove(QLatin1String(key));
}

TEST_F(ShellLayout, ThreeQuickLettersAskForOneFill)
{
    // Two of the three titles contain "cow", so a correct search leaves two rows.
    shell->setGames({game(QStringLiteral("Cash Cow"), QStringLiteral("/g/cow.gam")),
                     game(QStringLiteral("Club Cow"), QStringLiteral("/g/club.gam"), QStringLiteral("SYS85")),
                     game(QStringLiteral("Reel Deal"), QStringLiteral("/g/reel.gam"))});
    auto* search = child<QLineEdit>("vornSearch");
    // Read after setGames, so that filling the list with these games isn't counted as part of the
    // search.
    const int before = shell->fillCount();
    search->setFocus();
    // The letters follow each other faster than the search delay, so each one has to put the fill
    // off again.
    QTest::keyClicks(search, QStringLiteral("cow"), Qt::NoModifier, 20);
    EXPECT_EQ(shell->fillCount(), before);
    QTest::qWait(100);
    EXPECT_EQ(shell->fillCount(), before);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell->fillCount() == before + 1; }, 1000));
    // Waits on after the first fill: a fill queued for each letter would show up now as a second
    // or third one.
    QTest::qWait(200);
    EXPECT_EQ(shell->fillCount(), before + 1);
    EXPECT_EQ(child<QTreeWidget>("vornList")->topLevelItemCount(), 2);

    // Down selects the first match without playing it; Enter plays it.
    std::vector<QString> played;
    shell->shellHooks.onPlay = [&](const QString& p) { played.push_back(p); };
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_EQ(shell->selectedGame(), QStringLiteral("/g/cow.gam"));
    EXPECT_TRUE(played.empty());
    // Puts the keyboard back in the field, so that Enter is tried from there and not from wherever
    // Down moved the focus.
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(played, std::vector<QString>{QStringLiteral("/g/cow.gam")});

    // Escape empties the field and gives the machine the focus.
    auto* machine = new QWidget;
    machine->setFocusPolicy(Qt::StrongFocus);
    shell->setMachineWidget(machine);
    // A widget has the keyboard focus only while its window is active, so the window is activated
    // before the focus is checked.
    host->activateWindow();
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return machine->hasFocus(); }, 1000));
}

TEST_F(ShellControls, OptionalSwitchesLampsAndNoteIn)
{
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* key;
        bool enabled, lamp, lit, hidden;
    };
    // The steps build on each other: each starts from the state the one before left behind, so
    // their order is part of the test. A switch such as topup disappears when it isn't available,
    // while service stays in place, disabled, and can even be lit.
    const Step steps[] = {
        {"topup shown unlit", [&] { shell->setControlState("topup", true, false); }, "topup", true, true,
         false, false},
        {"topup away", [&] { shell->setControlState("topup", false, false); }, "topup", false, true, false,
         true},
        {"topup with the chrome hidden",
         [&] {
             // Making the switch available while the chrome is hidden updates its enabled state
             // and its lamp, but must not make it appear by itself.
             shell->setChromeVisible(false);
             shell->setControlState("topup", true, true);
         },
         "topup", true, true, true, true},
        {"service disabled but lit",
         [&] {
             shell->setChromeVisible(true);
             shell->setControlState("service", false, true);
         },
         "service", false, true, true, false},
        {"note in, taking none", [&] { shell->setNoteInState(true, false); }, "notein", false, true, false,
         false},
        {"note in, taking notes", [&] { shell->setNoteInState(true, true); }, "notein", true, true, true,
         false},
        {"no note input", [&] { shell->setNoteInState(false, false); }, "notein", false, false, false, true},
        {"unknown key", [&] { shell->setControlState("nothing", true, true); }, "refill", true, true, false,
         false},
    };
    EXPECT_TRUE(control("topup")->isHidden());
    EXPECT_TRUE(control("notein")->isHidden());
    EXPECT_TRUE(control("service")->lamp);
    EXPECT_FALSE(control("service")->lit);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        vorn::MetalButton* b = control(s.key);
        EXPECT_EQ(b->isEnabled(), s.enabled);
        EXPECT_EQ(b->lamp, s.lamp);
        EXPECT_EQ(b->lit, s.lit);
        EXPECT_EQ(b->isHidden(), s.hidden);
    }
}

TEST_F(ShellControls, MetersRepaintOnlyOnChange)
{
    shell->setMeters("120", "80", "66.67", "1.50", true, "3");
    // Lets the paint events of the first values run out before the counting starts.
    QApplication::processEvents();
    auto* box = child<QWidget>("vornMeters");
    const QList<vorn::LedMeter*> meters = box->findChildren<vorn::LedMeter*>();
    // Guards the fixed indexes below. They rely on the meters being found in the order of
    // setMeters' values, with the flag left out.
    ASSERT_EQ(meters.size(), 5);
    EXPECT_EQ(meters[3]->label, QStringLiteral("P/L"));
    const QString expected[] = {"120", "80", "66.67", "1.50", "3"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(meters[i]->value, expected[i]);
    PaintCounter counter;
    for (vorn::LedMeter* m : meters)
        m->installEventFilter(&counter);
    // The same values again must cause no painting. The wait gives a repaint that was merely
    // queued time to arrive and be counted.
    shell->setMeters("120", "80", "66.67", "1.50", true, "3");
    QTest::qWait(50);
    EXPECT_EQ(counter.paints, 0);
    // Only the fourth meter differs: its text is empty, and the flag turns its label from P/L to
    // DRIFT.
    shell->setMeters("120", "80", "66.67", "", false, "3");
    QTest::qWait(50);
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(meters[3]->label, QStringLiteral("DRIFT"));
    EXPECT_TRUE(meters[3]->value.isEmpty());
    for (vorn::LedMeter* m : meters)
        m->removeEventFilter(&counter);
}

TEST_F(ShellControls, CallTheirHooks)
{
    std::vector<QString> calls;
    auto note = [&](const QString& s) { calls.push_back(s); };
    shell->shellHooks.onTestKey = [&](bool down) { note(down ? "test down" : "test up"); };
    shell->shellHooks.onMachineKey = [&](const QString& k, bool down) { note(k + (down ? " down" : " up")); };
    shell->shellHooks.onKeyHints = [&](bool down) { note(down ? "keys down" : "keys up"); };
    shell->shellHooks.onConfig = [&] { note("config"); };
    shell->shellHooks.onCoin = [&] { note("coin"); };
    shell->shellHooks.onBorderless = [&] { note("focus"); };
    shell->shellHooks.onFullScreen = [&] { note("fullscreen"); };
    shell->shellHooks.onShowFile = [&](const QString& p) { note("show " + p); };
    shell->shellHooks.onPlay = [&](const QString& p) { note("play " + p); };
    struct Case {
        const char* key;
        bool hold;
        std::vector<QString> expected;
    };
    // The held buttons report twice, at the press and at the release; the others report once, when
    // the click is complete.
    const Case cases[] = {
        {"test", true, {"test down", "test up"}},
        {"keys", true, {"keys down", "keys up"}},
        {"config", false, {"config"}},
        {"coin", false, {"coin"}},
        {"focus", false, {"focus"}},
        {"fullscreen", false, {"fullscreen"}},
        // No game is chosen: PLAY does nothing.
        {"play", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        calls.clear();
        QWidget* b = shell->controlWidget(QLatin1String(c.key));
        // Some controls start disabled or hidden. Forcing them open keeps the test on the hooks
        // and not on the conditions for their use.
        b->setEnabled(true);
        b->show();
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(4, 4));
        // Before the release a held button must have made just one call. This shows that the first
        // call comes from the press and not from the finished click.
        if (c.hold)
            EXPECT_EQ(calls.size(), 1u);
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(calls, c.expected);
    }
    // The cash door is held, not clicked.
    calls.clear();
    // A control that is not enabled takes no presses, so the door is made available first. Its
    // hook gets the control's key as the name.
    shell->setControlState("cdoor", true, false);
    QTest::mousePress(control("cdoor"), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseRelease(control("cdoor"), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(calls, (std::vector<QString>{"cdoor down", "cdoor up"}));
    // The file rows read the running game's paths at the click; an empty path does nothing.
    calls.clear();
    // The fifth argument, the layout's path, is empty. The click on that row must add no call,
    // which leaves the ROM's path as the only entry.
    shell->showRunningGame("Demo", "MPU4", "/g/demo.gam", "/g/demo.rom", "", "7");
    QTest::mouseClick(child<QWidget>("vornShowRom"), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseClick(child<QWidget>("vornShowLayout"), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(calls, std::vector<QString>{"show /g/demo.rom"});
    EXPECT_EQ(child<vorn::LedMeter>("vornPlayed")->value, QStringLiteral("7"));
    // The field and its tooltip show the file name without its folder, while the hook above
    // received the full path.
    EXPECT_EQ(child<vorn::Field>("vornRomField")->text, QStringLiteral("demo.rom"));
    EXPECT_EQ(child<vorn::Field>("vornRomField")->toolTip(), QStringLiteral("demo.rom"));
}

TEST_F(ShellControls, ScreenRunsTheWindowMenuUnderTheButton)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Borderless"));
    QPoint shownAt;
    shell->shellHooks.windowMenu = [&]() -> QMenu* {
        // The click doesn't return until the menu has closed. The timer is set before the menu is
        // handed over, fires inside the menu's own event loop, notes the position and closes it;
        // without it the test would wait forever.
        QTimer::singleShot(0, &menu, [&] {
            shownAt = menu.pos();
            menu.close();
        });
        return &menu;
    };
    QWidget* screen = shell->controlWidget(QStringLiteral("screen"));
    QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(4, 4));
    // The menu's top left corner meets the button's bottom left corner, in screen coordinates.
    EXPECT_EQ(shownAt, screen->mapToGlobal(QPoint(0, screen->height())));
    // No menu: nothing runs.
    shell->shellHooks.windowMenu = [] { return nullptr; };
    // There is nothing to compare here: the test passes if the click returns without using the
    // null menu.
    QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(4, 4));
}

TEST_F(ShellControls, ColumnFollowsF9AndTheChrome)
{
    EXPECT_TRUE(shell->controlsVisible());
    shell->setControlsVisible(false);
    EXPECT_FALSE(shell->controlsVisible());
    shell->setChromeVisible(false);
    shell->setControlsVisible(true);
    // The column can't be shown while the chrome is hidden, whatever was asked for. It appears
    // once the chrome is back.
    EXPECT_FALSE(shell->controlsVisible());
    shell->setChromeVisible(true);
    EXPECT_TRUE(shell->controlsVisible());
}
