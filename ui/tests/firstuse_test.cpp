// What a new user meets first, on the window playing a copy of the demo: a settings file that
// cannot be read, game files that are no good, design mode, the dialogs' start folders and the
// menu items that only say something.
#include "ui/tests/windowfixture.h"

#include "base/files.h"
#include "layout/rectags.h"
#include "machine/host/settingsstore.h"
#include "machine/loader/loadgame.h"
#include "machine/state/savestates.h"
#include "ui/cabinet/cabinet.h"
#include "ui/tests/badgamefiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {

using badgames::DemoCopy;
using badgames::writeText;

// A window on the game (or none) whose boxes and file dialogs the test answers.
struct FirstWindow {
    // Collects title and text pairs. The messageBox hook below appends to the same list, so one
    // list holds them all in order.
    windowtest::Boxes boxes;
    // Texts from the cabinet's missing-files hook. They arrive without a title, so they stay apart
    // from boxes.shown and are joined only in allBoxText().
    std::vector<QString> missingBoxes;
    // The start folder of each file dialog in the order asked for; the tests index into it, so
    // every extra dialog shifts the later positions.
    std::vector<QString> dialogStarts;
    // What every file dialog returns until it is changed. Left empty, it stands for a dialog in
    // which nothing was chosen.
    QString answer;
    std::unique_ptr<MainWindow> w;
    explicit FirstWindow(const QString& game = {})
    {
        // Both installers run before the window is made, because a window given a path deals with
        // its game and snapshot from the start.
        installGameLoader();
        installSaveStates();
        // A named variable keeps the bytes alive for the constructor call; constData() of a
        // temporary made in an earlier statement would dangle.
        const QByteArray path = game.toLocal8Bit();
        w = std::make_unique<MainWindow>(game.isEmpty() ? nullptr : path.constData(), nullptr,
                                         boxes.neighbours());
        w->mainCabinet->missingFilesBoxHook = [this](const QString& t) { missingBoxes.push_back(t); };
        w->fileDialog = [this](const QString&, const QString& start, const QString&, bool) {
            dialogStarts.push_back(start);
            return answer;
        };
        // Every question is answered No, so no test waits for a user and no path that needs a Yes
        // is taken.
        w->messageBox = [this](int, const QString& title, const QString& text, int, int) {
            boxes.shown.emplace_back(title, text);
            return int(QMessageBox::No);
        };
    }
    ~FirstWindow()
    {
        // The window goes first, while the machine still has its game. The machine is shared by
        // the whole process, so the game is then closed to give the next window a clean start.
        w.reset();
        defaultMachine().closeGame();
    }
    // Serves both as the text to search and as the failure message, so a failing check shows
    // everything the user was told.
    QString allBoxText() const
    {
        QString all;
        for (const auto& [title, text] : boxes.shown)
            all += title + QStringLiteral(": ") + text + QLatin1Char('\n');
        for (const QString& t : missingBoxes)
            all += t + QLatin1Char('\n');
        return all;
    }
};

} // namespace

TEST(FirstUse, ASettingsFileThatCannotBeReadIsSetAsideAndToldOnce)
{
    const std::string file = vorn::settingsFilePath();
    std::string before;
    // Tells a file that was absent from one that was empty, which decides at the end whether to
    // write it back or remove it.
    const bool had = vorn::readWholeFile(file, before);
    ::unlink((file + ".bad").c_str());
    // The middle line is well formed and the last is not, so the file counts as unreadable while
    // one value can still be recovered from it.
    const std::string broken = "[Software]\nTAMB\\Zendry\\FirstUseKept=7\nthis line has no equals sign\n";
    writeText(QString::fromStdString(file), broken);
    std::string kept;
    // Reading comes before any window exists: the good value must survive the bad line, and the
    // notice must still be waiting for the first window.
    EXPECT_TRUE(vorn::settingsGet("FirstUseKept", kept));
    EXPECT_EQ(kept, "7");
    {
        FirstWindow one;
        windowtest::settle();
        ASSERT_EQ(one.boxes.shown.size(), 1u) << qPrintable(one.allBoxText());
        EXPECT_EQ(one.boxes.shown[0].first, QStringLiteral("Settings"));
        EXPECT_TRUE(one.boxes.shown[0].second.contains(QString::fromStdString(file) + QStringLiteral(".bad")))
            << qPrintable(one.boxes.shown[0].second);
    }
    {
        // The first window is already destroyed here, so an empty list shows that the notice was
        // used up, not merely shown elsewhere.
        FirstWindow two;
        windowtest::settle();
        EXPECT_TRUE(two.boxes.shown.empty()) << "told twice";
    }
    std::string aside;
    EXPECT_TRUE(vorn::readWholeFile(file + ".bad", aside));
    // The copy set aside must match byte for byte, so the user loses nothing that could be
    // repaired by hand.
    EXPECT_EQ(aside, broken);
    EXPECT_TRUE(vorn::settingsSet("FirstUseWritten", "1")) << "the fresh file takes new values";
    ::unlink((file + ".bad").c_str());
    if (had)
        vorn::writeFileAtomic(file, before);
    else
        ::unlink(file.c_str());
}

TEST(FirstUse, EveryBadGameFileIsToldInTheWindow)
{
    DemoCopy demo;
    ASSERT_FALSE(demo.romName().isEmpty());
    QTemporaryDir outside;
    for (const badgames::Case& c : badgames::spoiledGames(demo, outside)) {
        SCOPED_TRACE(c.name);
        // exists() follows links and is false for a link whose target is gone, so the second test
        // lets such a case through as a valid setup.
        ASSERT_TRUE(QFileInfo::exists(c.game) || QFileInfo(c.game).isSymLink());
        // A new window for each case keeps the boxes of one bad file from satisfying the check for
        // the next.
        FirstWindow win;
        win.answer = c.game;
        win.w->loadGameClick();
        windowtest::settle(50);
        const QString all = win.allBoxText();
        EXPECT_TRUE(all.contains(c.told)) << qPrintable(all);
    }
}

TEST(FirstUse, ADamagedSnapshotIsToldAndSetAside)
{
    DemoCopy demo;
    const badgames::Case snapshot = badgames::damagedSnapshot(demo);
    // The snapshot is spoiled before the window opens, since opening the game is what meets it.
    FirstWindow win(snapshot.game);
    windowtest::settle(50);
    const QString all = win.allBoxText();
    EXPECT_TRUE(all.contains(snapshot.told)) << qPrintable(all);
    EXPECT_TRUE(all.contains(QStringLiteral("kept as mpu4demo.gam.qsnap.unused"))) << qPrintable(all);
    EXPECT_TRUE(QFileInfo::exists(demo.game + QStringLiteral(".qsnap.unused")));
}

TEST(FirstUse, DesignModeSelectsAndOnlyTheTestPressPlays)
{
    DemoCopy demo;
    FirstWindow win(demo.game);
    MainWindow& w = *win.w;
    w.show();
    windowtest::settle();
    Cabinet& cab = *w.mainCabinet;
    QTest::keyClick(&cab, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(cab.editMode);
    ASSERT_TRUE(cab.recordDesignActive());
    // A button of the layout, where it shows in the window.
    int record = -1;
    QPoint at;
    const ViewMapping m = cab.viewMapping();
    // Stops at the first record that fits. A record is passed over if it does not decode, is not
    // of type 5, has no area, or has no button found at its centre.
    for (int r = 0; r < static_cast<int>(cab.layout.records.size()) && record < 0; ++r) {
        tamb::RecTags tags;
        const QRect rect = cab.componentRect(r);
        if (!cab.layout.records[static_cast<std::size_t>(r)].decode(tags) || tags.type != 5 ||
            rect.isEmpty() || cab.buttonAt(QPointF(rect.center())) < 0)
            continue;
        record = r;
        // The centre is in layout coordinates while the mouse event needs widget ones, so it is
        // scaled and then shifted: a centre x of 100 with scale 1.5 and offset 20 gives 170.
        at = QPoint(int(rect.center().x() * m.scaleX + m.offsetX),
                    int(rect.center().y() * m.sy() + m.offsetY));
    }
    ASSERT_GE(record, 0) << "the demo has a button";
    QTest::mousePress(&cab, Qt::LeftButton, Qt::NoModifier, at);
    // Comparing the whole vector also proves that nothing else was selected along with the button.
    EXPECT_EQ(cab.selection, std::vector<int>{record});
    EXPECT_EQ(cab.heldButtons.count(Cabinet::kMouseKey), 0u) << "a plain click pressed the button";
    QTest::mouseRelease(&cab, Qt::LeftButton, Qt::NoModifier, at);
    // Alt with the click is the test press: the button goes down until the release.
    QTest::mousePress(&cab, Qt::LeftButton, Qt::AltModifier, at);
    EXPECT_EQ(cab.heldButtons.count(Cabinet::kMouseKey), 1u);
    QTest::mouseRelease(&cab, Qt::LeftButton, Qt::AltModifier, at);
    EXPECT_EQ(cab.heldButtons.count(Cabinet::kMouseKey), 0u);
    w.setEditMode(false);
}

TEST(FirstUse, DialogsStartInTheLastFolderElseTheGamesNeverTheWorkingFolder)
{
    DemoCopy demo;
    QTemporaryDir other;
    // Remembered folders outlive a window through the settings, so one left by an earlier run
    // would win over the game's folder.
    for (const char* name : {"LastGameFolder", "LastImageFolder", "LastLayoutFolder"})
        vorn::settingsSet(name, "");
    const QString gameFolder = QFileInfo(demo.game).absolutePath();
    {
        FirstWindow win(demo.game);
        win.w->loadGameClick();
        win.w->chooseBackgroundImage();
        ASSERT_EQ(win.dialogStarts.size(), 2u);
        EXPECT_EQ(win.dialogStarts[0], gameFolder);
        EXPECT_EQ(win.dialogStarts[1], gameFolder);
        // A file chosen elsewhere makes that folder the next start.
        const QString picture = other.filePath(QStringLiteral("back.png"));
        QImage(8, 8, QImage::Format_RGB32).save(picture);
        win.answer = picture;
        win.w->chooseBackgroundImage();
        // The next dialog should only report where it starts, without choosing a picture again.
        win.answer.clear();
        win.w->chooseBackgroundImage();
        ASSERT_EQ(win.dialogStarts.size(), 4u);
        // Entry 2 is the dialog in which the picture was chosen; entry 3 is the first opened after
        // it, so it is the one that shows the new folder.
        EXPECT_EQ(win.dialogStarts[3], other.path());
        win.w->loadGameClick();
        EXPECT_EQ(win.dialogStarts[4], gameFolder) << "each dialog keeps its own folder";
        win.w->loadLayoutClick();
        EXPECT_EQ(win.dialogStarts.back(), gameFolder);
    }
    {
        // Without a game and without a folder of its own: the home folder.
        vorn::settingsSet("LastGameFolder", "");
        FirstWindow win;
        win.w->loadGameClick();
        ASSERT_EQ(win.dialogStarts.size(), 1u);
        EXPECT_EQ(win.dialogStarts[0], QDir::homePath());
        // Needs the tests to run from a folder other than home, as the two paths would otherwise
        // be equal.
        EXPECT_NE(win.dialogStarts[0], QDir::currentPath());
    }
    vorn::settingsSet("LastGameFolder", "");
    vorn::settingsSet("LastImageFolder", "");
}

TEST(FirstUse, MenusSayWhatTheyDo)
{
    DemoCopy demo;
    FirstWindow win(demo.game);
    MainWindow& w = *win.w;
    // Preferences opens the preferences window.
    QString opened;
    // Queued before the trigger, because a modal window runs its own event loop and trigger()
    // would not return until something closes it. The timer fires inside that loop, notes the
    // title and closes the window.
    QTimer::singleShot(0, [&opened] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            opened = m->windowTitle();
            m->close();
        }
    });
    QAction* preferences = nullptr;
    for (QAction* a : w.menuBar()->findChildren<QAction*>())
        if (a->objectName() == QLatin1String("Preferences1"))
            preferences = a;
    // Falls back to the form's own lookup by name when the action is not among the menu bar's
    // children.
    if (!preferences)
        if (QObject* o = w.mainForm->find(QStringLiteral("Preferences1")))
            preferences = qobject_cast<QAction*>(o);
    ASSERT_NE(preferences, nullptr);
    w.lastStatusText.clear();
    preferences->trigger();
    windowtest::settle();
    EXPECT_EQ(opened, QStringLiteral("Preferences"));
    EXPECT_FALSE(w.lastStatusText.contains(QStringLiteral("Click"))) << qPrintable(w.lastStatusText);

    // F8 says where the picture went.
    QTest::keyClick(w.mainCabinet, Qt::Key_F8);
    EXPECT_TRUE(w.lastStatusText.startsWith(QStringLiteral("Picture saved as ") +
                                            QDir::toNativeSeparators(QFileInfo(demo.game).absolutePath())))
        << qPrintable(w.lastStatusText);
    EXPECT_TRUE(QFileInfo::exists(demo.path(QStringLiteral("mpu4demo_1.jpg"))));

    // The keypad's volume keys: the first shows the window, twenty more reach 200 % from 100 %.
    w.setVolume(100);
    for (int i = 0; i < 21; ++i)
        QTest::keyClick(w.mainCabinet, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(w.volume(), 200);
    // Twenty presses covered 100 points, so each is worth at least 5 and forty cover the 200 down
    // to 0. The volume window is still up, so no press is spent on showing it.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(w.mainCabinet, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(w.volume(), 0);
    w.setVolume(100);

    // "Save Layout as .dat" of a layout that was not read from a .dat says why it did not save.
    win.answer = demo.path(QStringLiteral("out.dat"));
    // Drops boxes from the earlier steps, so the count of one below belongs to this save alone.
    win.boxes.shown.clear();
    w.saveLayoutAsDat();
    ASSERT_EQ(win.boxes.shown.size(), 1u);
    EXPECT_TRUE(win.boxes.shown[0].second.contains(QStringLiteral("holds no form stream")))
        << qPrintable(win.boxes.shown[0].second);
    // A refused save must not leave an empty or partial file at the chosen path.
    EXPECT_FALSE(QFileInfo::exists(win.answer));
}
