// The touch shell's library of picture tiles and its game menu, driven through their real widgets
// on the offscreen platform with the gesture clock injected, over games folders of the test's own.
#include "base/testsupport/scopedenv.h"
#include "machine/host/settingsstore.h"
#include "shell/touchlauncher.h"
#include "ui/cabinet/overlaybutton.h"
#include "ui/cabinet/touchsettings.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Parent folders are made first, so a test can write "deep/er/Reels.GAM" in one call. WriteOnly
// empties a file that is already there, and QFile closes at the end of scope, so the bytes are on
// disk before the next scan. A failed ASSERT leaves only this helper; the calling test carries on
// with the failure recorded.
void writeLauncherFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Press and release must come from one registered device for Qt to pair them as the same touch
// sequence, so each caller shares this one.
QPointingDevice* launcherTouchScreen()
{
    // Made on the first call rather than at program start, because registering a device needs the
    // running QApplication.
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

// A games folder and a user data folder of the test's own, and a view over them.
class TouchLauncher : public ::testing::Test {
protected:
    // The environment and the empty games folder are ready here, but no view exists yet. A test
    // writes its games first and then calls make(), or changes things later and calls reload().
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        env.set("VORN_USER_DATA_DIR", dir.filePath("data").toStdString().c_str());
        env.set("TAMB_GAMES", games().toStdString().c_str());
        // A null value unsets the variable, so one left over in the calling shell does not reach
        // the view.
        env.set("TAMB_LAUNCHER_SHOT", nullptr);
        env.set("TAMB_LAUNCHER_MENU", nullptr);
        QDir().mkpath(games());
    }
    // The writer wait is process-wide and watchOrder() swaps in a lambda that captures this
    // fixture. Left in place, it would be called after the fixture is gone.
    void TearDown() override { touchui::snapshotWriterWait() = savedWait; }
    QString games() const { return dir.filePath("games"); }
    QString game(const QString& rel) const { return games() + "/" + rel; }
    // Builds the view over whatever the games folder holds at that moment. Until it runs, view is
    // null and the helpers below cannot be used.
    void make()
    {
        // A child of a host, as in the touch shell: a top-level window would keep to its layout's
        // minimum width.
        host = std::make_unique<QWidget>();
        host->resize(1180, 820);
        view = new touchui::GameManagerView(host.get());
        view->resize(1180, 820);
        // Time is the now member, so a press of 1749 ms costs no waiting. Qt's own timers do not
        // follow this clock and keep running on real time.
        view->clockMs = [this] { return now; };
        // A started game only leaves its path in played, so the tests can tell both whether and
        // what was played.
        view->play = [this](const QString& p) { played.push_back(p); };
        host->show();
        // Tile rectangles are only meaningful once the window is shown and laid out; a tap
        // computed earlier could miss its tile.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < view->tiles()->count(); ++i)
            out << view->tiles()->item(i)->text();
        return out;
    }
    // In viewport coordinates, at the current scroll position, which is what the touch and mouse
    // helpers expect. Item i must exist, as its pointer is not checked.
    QPoint tileCentre(int i) const { return view->tiles()->visualItemRect(view->tiles()->item(i)).center(); }
    QWidget* viewport() const { return view->tiles()->viewport(); }
    // A press on tile i, the clock moved on by heldMs, and the release there.
    void touchTap(int i, std::int64_t heldMs)
    {
        // The temporary sequence sends its event when it is destroyed at the semicolon, so the
        // press has been handled before the clock moves on.
        QTest::touchEvent(viewport(), launcherTouchScreen()).press(0, tileCentre(i), viewport());
        now += heldMs;
        QTest::touchEvent(viewport(), launcherTouchScreen()).release(0, tileCentre(i), viewport());
    }

    // Members are destroyed in reverse order, so the widgets in host go first, then env, and this
    // folder last, while nothing uses it any more.
    QTemporaryDir dir;
    testsupport::ScopedEnv env;
    std::unique_ptr<QWidget> host;
    touchui::GameManagerView* view = nullptr; // owned by the host
    // In milliseconds. It moves only when a test adds to it, so two events with no addition
    // between them happen at the same instant for the view.
    std::int64_t now = 1000;
    std::vector<QString> played;
    // Copied while the fixture is constructed, before a test body has had a chance to replace the
    // hook.
    std::function<void()> savedWait = touchui::snapshotWriterWait();
};

TEST_F(TouchLauncher, CountsAndHelpLine)
{
    // The stored setting is kept aside because the test blanks it. A key that was not there before
    // comes back as an empty string.
    std::string before;
    const bool had = vorn::settingsGet("gamesFolder", before);
    ASSERT_TRUE(vorn::settingsSet("gamesFolder", ""));
    // With both the setting and the variable empty there is no folder to name, which is the case
    // where the help line tells the user what to set.
    env.set("TAMB_GAMES", "");
    make();
    EXPECT_EQ(view->countText()->text(), QString("0 GAMES"));
    EXPECT_EQ(view->infoText()->text(), QString("No games in (no games folder: set TAMB_GAMES)"));
    EXPECT_FALSE(view->logo()->pixmap().isNull()) << "the word-mark heading";
    EXPECT_TRUE(vorn::settingsSet("gamesFolder", had ? before : std::string()));

    // The same view picks up the new value, which shows that reload() looks the folder up again
    // instead of keeping the one from construction.
    env.set("TAMB_GAMES", games().toStdString().c_str());
    view->reload();
    EXPECT_EQ(view->infoText()->text(), "No games in " + games());
    // One game checks the singular "1 GAME"; zero and two both take the plural.
    writeLauncherFile(game("Club.gam"), "System MPU4\nGame Club\n");
    view->reload();
    EXPECT_EQ(view->countText()->text(), QString("1 GAME"));
    EXPECT_TRUE(view->infoText()->text().startsWith("Press a game firmly to play it;"));
    // The two bytes are the pound sign in UTF-8. The literal is split before the digit because a
    // hex escape takes in every hex digit that follows, so "\xa31" would be read as one oversized
    // character.
    EXPECT_TRUE(view->infoText()->text().contains(QString::fromUtf8("tap the \xc2\xa3"
                                                                    "1 button")));
    // Two levels down and with the suffix in capitals. The text file beside that folder must not
    // be counted, so the total goes from 1 to 2 and not to 3.
    writeLauncherFile(game("deep/er/Reels.GAM"), "Game Reels\n");
    writeLauncherFile(game("deep/notes.txt"), "not a game");
    view->reload();
    EXPECT_EQ(view->countText()->text(), QString("2 GAMES")) << "subfolders too, either case of suffix";
    // The tile carries the full path under UserRole, since the title alone does not identify a
    // file. Reels is item 1 because it sorts after Club.
    EXPECT_EQ(view->tiles()->item(1)->data(Qt::UserRole).toString(), game("deep/er/Reels.GAM"));
}

TEST_F(TouchLauncher, OrderTitlesAndPictures)
{
    // Titles compare without regard to case: by character code "alpha" would land behind "Zed".
    // "alpha" and "Alpha" then tie, and a/two.gam comes before b/one.gam.
    writeLauncherFile(game("b/one.gam"), "Game alpha\nSystem SYS5\n");
    writeLauncherFile(game("a/two.gam"), "Game Alpha\nSystem SYS5\n");
    // With no Game line the title comes from the file name, without its suffix and with the
    // underscore shown as a space: "Big Win".
    writeLauncherFile(game("Big_Win.gam"), "System MPU4\n");
    writeLauncherFile(game("Zed.gam"), "Game Zed\nSystem NOVEL\n");
    QImage pic(800, 400, QImage::Format_RGB32);
    pic.fill(QColor(200, 30, 30));
    // Saved before make(), so the first scan already finds it. Zed is the only game here with a
    // picture; the others show placeholders.
    ASSERT_TRUE(touchui::saveTilePicture(touchui::tileJpegPath(game("Zed.gam")), pic));
    make();
    EXPECT_EQ(titles(), (QStringList{"Alpha", "alpha", "Big Win", "Zed"})) << "equal titles by path";
    EXPECT_EQ(view->tiles()->item(0)->data(Qt::UserRole).toString(), game("a/two.gam"));
    EXPECT_EQ(view->tiles()->item(0)->textAlignment(), int(Qt::AlignHCenter | Qt::AlignTop));

    const QImage zed = view->tiles()->item(3)->icon().pixmap(QSize(340, 230)).toImage();
    // The centre pixel is taken because a picture of another shape than the tile may not reach its
    // edges. The bounds are loose, as saving and scaling need not keep 200, 30, 30 exactly.
    const QColor mid = zed.pixelColor(zed.width() / 2, zed.height() / 2);
    EXPECT_GT(mid.red(), 150) << "the picture drawn in the tile";
    EXPECT_LT(mid.green(), 80);

    // Placeholders are drawn once per System name, pictures again only when their file changed.
    const int drawn = touchui::GameManagerView::placeholdersDrawn();
    // Both counters are static and include drawing done by earlier tests in the process, so only
    // differences from these starting values mean anything.
    const int pictures = touchui::GameManagerView::picturesDrawn();
    view->reload();
    EXPECT_EQ(touchui::GameManagerView::placeholdersDrawn(), drawn);
    EXPECT_EQ(touchui::GameManagerView::picturesDrawn(), pictures);
    QImage blue(300, 200, QImage::Format_RGB32);
    blue.fill(QColor(20, 40, 220));
    // Written over the first picture at the same path. Only the file's change can tell the view
    // that its cached drawing is out of date.
    ASSERT_TRUE(touchui::saveTilePicture(touchui::tileJpegPath(game("Zed.gam")), blue));
    view->reload();
    EXPECT_EQ(touchui::GameManagerView::picturesDrawn(), pictures + 1);
    // This image hides the fixture's clock of the same name for the rest of the test.
    const QImage now = view->tiles()->item(3)->icon().pixmap(QSize(340, 230)).toImage();
    EXPECT_GT(now.pixelColor(now.width() / 2, now.height() / 2).blue(), 150) << "the new picture shows";
    // A System name not met before costs one new placeholder. The games already listed add
    // nothing, hence exactly one more.
    writeLauncherFile(game("New.gam"), "Game New\nSystem BRANDNEW9\n");
    view->reload();
    EXPECT_EQ(touchui::GameManagerView::placeholdersDrawn(), drawn + 1);
}

TEST_F(TouchLauncher, TilesFitTheWidth)
{
    writeLauncherFile(game("Club.gam"), "Game Club\n");
    make();
    struct Case {
        int width;
        // For width 1180 there are 1124 pixels available and a full tile needs 340 + 28 = 368, so
        // three fit and each cell gets 1124 / 3 = 374. For 400 there are 344: one column, an icon
        // of 344 - 28 = 316 and a height of 316 * 230 / 340 = 213, rounded down. The grid height
        // is the icon height plus 78 in each case: 213 + 78 = 291.
        QSize icon, grid;
    };
    // Available width = width - 24 - 24 - 8.
    for (const Case& c : {Case{1180, {340, 230}, {1124 / 3, 308}}, Case{400, {316, 213}, {344, 291}},
                          Case{200, {116, 78}, {144, 156}}, Case{180, {96, 64}, {124, 142}}}) {
        SCOPED_TRACE(c.width);
        view->resize(c.width, 600);
        // Lets pending layout work finish, so the sizes read below belong to the new width.
        QCoreApplication::processEvents();
        EXPECT_EQ(view->tiles()->iconSize(), c.icon);
        EXPECT_EQ(view->tiles()->gridSize(), c.grid);
        // The item's own hint has to follow the grid as well, or the tile would keep the cell size
        // of the previous width.
        EXPECT_EQ(view->tiles()->item(0)->sizeHint(), c.grid);
    }
    view->resize(170, 600); // 114 available: under 120, nothing changes
    QCoreApplication::processEvents();
    // These are the sizes from the 180-pixel case just before, so this check depends on that case
    // being the last in the loop.
    EXPECT_EQ(view->tiles()->iconSize(), QSize(96, 64));
    EXPECT_EQ(view->tiles()->gridSize(), QSize(124, 142));
}

TEST_F(TouchLauncher, TouchGestures)
{
    writeLauncherFile(game("Club.gam"), "Game Club\n");
    writeLauncherFile(game("Reels.gam"), "Game Reels\n");
    make();
    struct Case {
        // The values sit on both sides of the limits: 49 is too short and 50 plays, while 1749 is
        // the last millisecond before the hold length of 1750.
        std::int64_t heldMs;
        bool plays;
    };
    // Taps go to the two tiles in turn: two quick taps on one place would make a double click.
    int tile = 0;
    for (const Case& c :
         {Case{0, false}, Case{49, false}, Case{50, true}, Case{1000, true}, Case{1749, true}}) {
        SCOPED_TRACE(c.heldMs);
        played.clear();
        touchTap(tile, c.heldMs);
        // Playing is queued rather than run in the release handler, so without this even a firm
        // tap would show an empty list.
        QCoreApplication::processEvents();
        EXPECT_EQ(played.size(), c.plays ? 1u : 0u);
        if (c.plays)
            EXPECT_EQ(played[0], game(tile == 0 ? "Club.gam" : "Reels.gam"));
        tile = 1 - tile;
        EXPECT_FALSE(view->pressActive()) << "cleared at every release";
    }

    // The bar from 120 ms, full at 1750 ms; the hold opens the menu and its release plays nothing.
    played.clear();
    QTest::touchEvent(viewport(), launcherTouchScreen()).press(0, tileCentre(1), viewport());
    EXPECT_TRUE(view->holdTimerForTests().isActive());
    // The timer's interval equals the length at which the bar is full, so the menu opens just as
    // the bar completes.
    EXPECT_EQ(view->holdTimerForTests().interval(), 1750);
    // -1.0 means there is no bar to show. At 119 ms there is none yet; one millisecond later
    // progress starts at 120 / 1750, about 0.07, and not at zero.
    now += 119;
    EXPECT_EQ(view->holdProgress(), -1.0);
    now += 1;
    EXPECT_DOUBLE_EQ(view->holdProgress(), 120.0 / 1750);
    // The bar appears from the event loop, so this waits in real time while the injected clock
    // stays at 120 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->bar()->isVisible(); }, 2000));
    // The bar covers exactly the pressed tile, so it also shows which game the hold is acting on.
    EXPECT_EQ(view->bar()->geometry(), view->tiles()->visualItemRect(view->tiles()->item(1)));
    // 119 + 1 + 1630 = 1750, the full hold.
    now += 1630;
    EXPECT_DOUBLE_EQ(view->holdProgress(), 1.0);
    // Called by hand because the hold timer runs on real time, which moving the injected clock
    // does not affect.
    view->holdFired();
    ASSERT_TRUE(view->menu());
    EXPECT_EQ(view->menu()->windowTitle(), QString("Reels"));
    EXPECT_FALSE(view->bar()->isVisible());
    // The finger is still down when the menu opens, so its release still reaches the list and must
    // find no press left to act on.
    QTest::touchEvent(viewport(), launcherTouchScreen()).release(0, tileCentre(1), viewport());
    QCoreApplication::processEvents();
    EXPECT_TRUE(played.empty()) << "the release after the menu";
    // The menu is modal and would block the presses that follow. The event round lets its closing
    // finish.
    view->menu()->reject();
    QCoreApplication::processEvents();

    // A drag or a fling cancels the press; a press during a fling is no clean press.
    tile = 0;
    for (const QScroller::State st : {QScroller::Dragging, QScroller::Scrolling}) {
        SCOPED_TRACE(int(st));
        played.clear();
        QTest::touchEvent(viewport(), launcherTouchScreen()).press(0, tileCentre(tile), viewport());
        EXPECT_TRUE(view->pressActive());
        // The state is handed straight to the view, so no real drag has to be simulated and only
        // the view's reaction is tested.
        view->scrollerStateChanged(st);
        EXPECT_FALSE(view->pressActive());
        EXPECT_FALSE(view->holdTimerForTests().isActive());
        EXPECT_EQ(view->holdProgress(), -1.0);
        // 300 ms lies within the range that plays, so an empty list afterwards can only come from
        // the cancelled press.
        now += 300;
        QTest::touchEvent(viewport(), launcherTouchScreen()).release(0, tileCentre(tile), viewport());
        tile = 1 - tile;
        QCoreApplication::processEvents();
        // A second round, so that work queued during the first also gets its turn before the list
        // is declared empty.
        QCoreApplication::processEvents();
        EXPECT_TRUE(played.empty());
    }
}

TEST_F(TouchLauncher, MouseClicksAndWheel)
{
    // All titles are "G", so the order falls to the path, and the two-digit numbers make that the
    // numeric order. Twelve tiles in three columns are four rows of 308 pixels, 1232 in all, more
    // than the 820-pixel view can show.
    for (int i = 0; i < 12; ++i)
        writeLauncherFile(game(QString("G%1.gam").arg(i, 2, 10, QChar('0'))), "Game G\n");
    make();
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, tileCentre(0));
    EXPECT_TRUE(played.empty()) << "queued, never run within the click handler";
    QCoreApplication::processEvents();
    // The injected clock has not moved, so this click was held for 0 ms, which from a finger would
    // play nothing.
    ASSERT_EQ(played.size(), 1u) << "a click plays at once: the firm-press rule is for fingers";
    EXPECT_EQ(played[0], game("G00.gam"));
    QTest::mouseClick(viewport(), Qt::RightButton, {}, tileCentre(1));
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->menu()) << "a right click opens the menu as a hold does";
    // Still the one from the left click: the right click adds no play of its own.
    EXPECT_EQ(played.size(), 1u);
    view->menu()->reject();
    QCoreApplication::processEvents();
    // A press held a little, as a hand makes it.
    played.clear();
    QTest::mousePress(viewport(), Qt::LeftButton, {}, tileCentre(2));
    // Real time passes here while the injected clock stands still; the wait gives timers and
    // queued events a chance to disturb the press.
    QTest::qWait(80);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, tileCentre(2));
    QCoreApplication::processEvents();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], game("G02.gam"));
    QScrollBar* bar = view->tiles()->verticalScrollBar();
    // Without a scroll range the wheel could not move the list, and the last check would fail for
    // the wrong reason.
    ASSERT_GT(bar->maximum(), 0);
    const int before = bar->value();
    // One notch of 120 units towards the user. Only the angle is given and the pixel delta is
    // empty, as an ordinary mouse wheel reports it.
    QWheelEvent wheel(QPointF(tileCentre(0)), viewport()->mapToGlobal(QPointF(tileCentre(0))), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &wheel);
    EXPECT_GT(bar->value(), before) << "the wheel scrolls";
}

TEST_F(TouchLauncher, RescanDuringAPressWaitsForItsRelease)
{
    writeLauncherFile(game("Club.gam"), "Game Club\n");
    make();
    // The click that brings the window to the front asks for a rescan while its button is down.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, tileCentre(0));
    ASSERT_TRUE(view->pressActive());
    writeLauncherFile(game("Newer.gam"), "Game Newer\n");
    // The new file is already on disk, but rebuilding the list now would take away the tile that
    // the press refers to. The request is remembered instead.
    view->reloadWhenIdle();
    EXPECT_EQ(view->tiles()->count(), 1) << "not under the finger";
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, tileCentre(0));
    // Both queued actions run here: the play, with the path of the tile that was pressed, and the
    // postponed rescan.
    QCoreApplication::processEvents();
    ASSERT_EQ(played.size(), 1u) << "the press still plays";
    EXPECT_EQ(played[0], game("Club.gam"));
    EXPECT_EQ(view->tiles()->count(), 2) << "the rescan follows the release";
    // With no press down the request needs no release. The count staying at 2 shows that a rescan
    // replaces the tiles and does not add to them.
    view->reloadWhenIdle();
    EXPECT_EQ(view->countText()->text(), QString("2 GAMES"));
}

TEST_F(TouchLauncher, EditionWordOfTheHeading)
{
    make();
    struct Case {
        const char* edition;
        // The whole value is compared without regard to case but with nothing trimmed: "PORTABLE"
        // counts, while "Portable " with its trailing space gives the desktop heading.
        bool portable;
    };
    // Each keeps the width from the last case of its kind, so "Portable " and "PORTABLE" are the
    // two compared at the end.
    int desktopWidth = 0, portableWidth = 0;
    for (const Case& c :
         {Case{nullptr, false}, Case{"portable", true}, Case{"Portable ", false}, Case{"PORTABLE", true}}) {
        SCOPED_TRACE(c.edition ? c.edition : "(unset)");
        env.set("VORN_EDITION", c.edition);
        view->reload();
        const QPixmap logo = view->logo()->pixmap();
        EXPECT_EQ(logo.height(), 64) << "1.6 times the 40-pixel word-mark";
        (c.portable ? portableWidth : desktopWidth) = logo.width();
    }
    EXPECT_GT(portableWidth, desktopWidth) << "PORTABLE is the longer word";
}

// ---- the game menu

class TouchGameMenu : public TouchLauncher {
protected:
    // Null both when no menu is open and when it has no button of that name, so tap() can report
    // the failure by name.
    QPushButton* button(const char* name) const
    {
        return view->menu() ? view->menu()->findChild<QPushButton*>(name) : nullptr;
    }
    // Needs an open menu; a closed one would be a null pointer here.
    QString message() const { return view->menu()->findChild<QLabel*>("menuMessage")->text(); }
    // Opens the menu without a gesture. The title is passed in by the caller and appears in the
    // window title and in the delete button's armed caption.
    void open(const QString& rel, const QString& title)
    {
        view->openMenu(game(rel), title);
        ASSERT_TRUE(view->menu());
    }
    void tap(const char* name)
    {
        QPushButton* b = button(name);
        ASSERT_TRUE(b) << name;
        // click() runs its handler before returning; the event round then completes anything
        // queued, such as closing. The button may be gone afterwards, so b is not used again.
        b->click();
        QCoreApplication::processEvents();
    }
    // Each removal step is logged with whether the game's files were still there.
    void watchOrder(const QString& rel)
    {
        // Copied into both hooks, because they run long after this call has returned. Whether the
        // file exists is looked up when a hook fires, and that is what makes the log show the
        // order.
        const QString g = game(rel);
        view->aboutToRemoveFiles = [this, g](const QString& p) {
            order << "about " + QFileInfo(p).fileName() + (QFile::exists(g) ? " files there" : " files gone");
        };
        touchui::snapshotWriterWait() = [this, g] {
            order << QString("wait") + (QFile::exists(g) ? " files there" : " files gone");
        };
    }
    QStringList order;
};

TEST_F(TouchGameMenu, SavedStateAndRam)
{
    // The RAM line is spelled "club.RAM" while the files written further down are "CLUB.ram" and
    // its companions, so finding them has to ignore case.
    writeLauncherFile(game("Club.gam"), "Game Club\nRAM club.RAM\n");
    make();
    open("Club.gam", "Club");
    // Comes after make(), since it sets a hook on the view.
    watchOrder("Club.gam");
    EXPECT_EQ(view->menu()->windowTitle(), QString("Club"));
    EXPECT_TRUE(view->menu()->isModal());
    tap("menuState");
    EXPECT_EQ(message(), QString("This game has no saved state."));
    writeLauncherFile(game("Club.gam.qsnap"), "snap");
    tap("menuState");
    EXPECT_EQ(message(), QString("Saved state deleted: the game powers on next time, with its RAM kept."));
    EXPECT_FALSE(QFile::exists(game("Club.gam.qsnap")));
    // One pair for each of the two taps, so the announcement and the wait happen even when no
    // saved state is found. "files there" refers to Club.gam, which deleting a state leaves alone.
    EXPECT_EQ(order, (QStringList{"about Club.gam files there", "wait files there",
                                  "about Club.gam files there", "wait files there"}));

    // Clearing the RAM takes two taps; a confirmed clear of nothing says so and disarms.
    order.clear();
    tap("menuRam");
    EXPECT_TRUE(button("menuRam")->property("armed").toBool());
    EXPECT_EQ(button("menuRam")->text(), QString("Tap again to clear the RAM"));
    EXPECT_TRUE(message().startsWith("The RAM holds the game's setup"));
    EXPECT_TRUE(order.isEmpty()) << "the first tap removes nothing";
    tap("menuRam");
    EXPECT_EQ(message(), QString("This game has no RAM or saved state yet."));
    EXPECT_FALSE(button("menuRam")->property("armed").toBool());
    EXPECT_EQ(button("menuRam")->text(), QString("Clear RAM (and saved state)"));
    // An empty style sheet means the armed look is gone too, along with the property and the
    // caption.
    EXPECT_EQ(button("menuRam")->styleSheet(), QString());

    // The .rtc and .eep files share the stem of the RAM line and go with it, whereas the saved
    // state is named after the .gam file. prom.bin is a bystander that has to survive.
    for (const char* f : {"CLUB.ram", "CLUB.rtc", "CLUB.eep", "Club.gam.qsnap", "prom.bin"})
        writeLauncherFile(game(f), "x");
    tap("menuRam");
    // The confirmed clear above disarmed the button, so clearing again takes two fresh taps.
    tap("menuRam");
    EXPECT_EQ(message(), QString("RAM cleared: the game powers on next time with empty RAM."));
    for (const char* f : {"CLUB.ram", "CLUB.rtc", "CLUB.eep", "Club.gam.qsnap"})
        EXPECT_FALSE(QFile::exists(game(f))) << f;
    EXPECT_TRUE(QFile::exists(game("prom.bin")));
    EXPECT_TRUE(QFile::exists(game("Club.gam")));
    EXPECT_TRUE(view->menu()->isVisible()) << "the menu stays open to be read";
}

TEST_F(TouchGameMenu, DeleteArmsAndCloseForgets)
{
    writeLauncherFile(game("Club.gam"), "Game Club\n");
    make();
    open("Club.gam", "Club");
    tap("menuDelete");
    // Arming puts the game's title into the caption, so the second tap is made with its target in
    // view.
    EXPECT_EQ(button("menuDelete")->text(), QString("Tap again to delete Club and its files"));
    EXPECT_TRUE(message().startsWith("This removes the game's .gam, RAM"));
    tap("menuClose");
    EXPECT_FALSE(view->menu());
    EXPECT_TRUE(QFile::exists(game("Club.gam"))) << "Close deletes nothing";
    // The armed mark belongs to one opening of the menu. If it carried over, a single tap here
    // would delete the game.
    open("Club.gam", "Club");
    EXPECT_FALSE(button("menuDelete")->property("armed").toBool()) << "the next menu starts unarmed";
    EXPECT_EQ(button("menuDelete")->text(), QString("Delete game"));
}

TEST_F(TouchGameMenu, DeleteKeepsSharedFilesAndTheFolderOfRoms)
{
    // Two games sharing a layout, named in another case and with a path.
    writeLauncherFile(game("pair/One.gam"), "Game One\nLayout Shared.kpw\nROM one.bin\n");
    // Only the last part of the path counts and case is ignored, so this line names the same
    // pair/Shared.kpw that game One uses.
    writeLauncherFile(game("pair/Two.gam"), "Game Two\nLayout C:\\lay\\SHARED.KPW\nROM two.bin\n");
    writeLauncherFile(game("pair/Shared.kpw"), "layout");
    // One.gam has no RAM line, so its RAM file is taken from its own name. Saved state and
    // pictures append their suffix to the full file name instead.
    for (const char* f : {"One.ram", "One.gam.qsnap", "One.gam.jpg", "One.gam.png"})
        writeLauncherFile(game(QString("pair/") + f), "x");
    const QString one = game("pair/One.gam");
    // The pan is stored by game path outside the games folder's own files, so deleting has to
    // clear it separately; -1.0 later means none is stored.
    touchui::savePan(one, 0.5);
    make();
    EXPECT_EQ(view->tiles()->count(), 2);
    open("pair/One.gam", "One");
    watchOrder("pair/One.gam");
    tap("menuDelete");
    tap("menuDelete");
    EXPECT_FALSE(view->menu()) << "deleting closes the menu";
    // Checked before indexing. Only the first two steps are pinned, and both must come while
    // One.gam still exists; further steps are allowed.
    ASSERT_GE(order.size(), 2);
    EXPECT_EQ(order[0], QString("about One.gam files there"));
    EXPECT_EQ(order[1], QString("wait files there"));
    for (const char* f : {"One.gam", "One.ram", "One.gam.qsnap", "One.gam.jpg", "One.gam.png"})
        EXPECT_FALSE(QFile::exists(game(QString("pair/") + f))) << f;
    EXPECT_TRUE(QFile::exists(game("pair/Shared.kpw"))) << "the other game still names it";
    EXPECT_EQ(touchui::loadPan(one), -1.0) << "its touch settings went too";
    // The list was rescanned by the deletion itself, with no reload() from the test.
    EXPECT_EQ(view->tiles()->count(), 1);
    EXPECT_EQ(view->infoText()->text(), QString("One deleted."));

    open("pair/Two.gam", "Two");
    tap("menuDelete");
    tap("menuDelete");
    EXPECT_FALSE(QFile::exists(game("pair/Shared.kpw"))) << "the last game takes the layout";
    // The ROM files named by One and Two were not written, so once the layout goes nothing keeps
    // the folder.
    EXPECT_FALSE(QDir(game("pair")).exists()) << "and the empty folder";

    // A folder holding ROM images stays.
    writeLauncherFile(game("roms/Solo.gam"), "Game Solo\nLayout solo.dat\nROM solo.p1\n");
    // The layout has an unusual suffix but is named on the Layout line and by no other game, so it
    // goes. The ROM beside it keeps the folder in place.
    writeLauncherFile(game("roms/solo.dat"), "layout");
    writeLauncherFile(game("roms/solo.p1"), "rom");
    view->reload();
    open("roms/Solo.gam", "Solo");
    tap("menuDelete");
    tap("menuDelete");
    EXPECT_FALSE(QFile::exists(game("roms/Solo.gam")));
    EXPECT_FALSE(QFile::exists(game("roms/solo.dat")));
    EXPECT_TRUE(QFile::exists(game("roms/solo.p1")));
    EXPECT_TRUE(QDir(game("roms")).exists());
}

TEST_F(TouchGameMenu, GameFileLinesCannotSendOtherFilesAway)
{
    // Taken at its word, deleting Bad would remove another game's ROM as its RAM and another
    // game's .gam as its layout.
    writeLauncherFile(game("Bad.gam"), "Game Bad\nRAM prom.bin\nLayout Other.gam\n");
    writeLauncherFile(game("Other.gam"), "Game Other\nROM prom.bin\nSound shared.snd\n");
    writeLauncherFile(game("Worse.gam"), "Game Worse\nRAM shared.snd\nLayout prom.bin\n");
    // Bad.ram is not named by any line. It goes because the RAM line is refused and the name made
    // from Bad.gam is used instead.
    for (const char* f : {"prom.bin", "shared.snd", "Bad.ram"})
        writeLauncherFile(game(f), "x");
    // Called directly, with neither a view nor a menu, so the rules are shown to hold in the
    // deletion itself and not in the buttons.
    touchui::deleteGame(game("Bad.gam"));
    EXPECT_FALSE(QFile::exists(game("Bad.gam")));
    EXPECT_FALSE(QFile::exists(game("Bad.ram"))) << "its own RAM file instead";
    EXPECT_TRUE(QFile::exists(game("prom.bin")));
    EXPECT_TRUE(QFile::exists(game("Other.gam")));
    touchui::deleteGame(game("Worse.gam"));
    EXPECT_TRUE(QFile::exists(game("shared.snd"))) << "another game's sound";
    EXPECT_TRUE(QFile::exists(game("prom.bin"))) << "not a layout, and another game's ROM";
    // The last game left, so no other game protects prom.bin now; it stays because a game's ROM
    // line does not mark a file for removal.
    touchui::deleteGame(game("Other.gam"));
    EXPECT_TRUE(QFile::exists(game("prom.bin"))) << "a ROM is never a companion";
    EXPECT_TRUE(QDir(games()).exists());
}

} // namespace
