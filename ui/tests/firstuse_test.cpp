// What a new user meets first, on the window playing a copy of the demo: a settings file that
// cannot be read, game files that are no good, design mode, the dialogs' start folders and the
// menu items that only say something.
#include "ui/tests/windowfixture.h"

#include "layout/rectags.h"
#include "machine/base/files.h"
#include "machine/base/testsupport/layoutbomb.h"
#include "machine/host/settingsstore.h"
#include "machine/loader/loadgame.h"
#include "machine/state/savestates.h"
#include "ui/cabinet/cabinet.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The demo's files copied into a folder of their own, so that a test may spoil them.
struct DemoCopy {
    QTemporaryDir dir;
    QString game;
    DemoCopy()
    {
        const QFileInfo demo(QStringLiteral(ZENDRY_DEMO_GAME));
        for (const QFileInfo& f : QDir(demo.absolutePath()).entryInfoList(QDir::Files))
            QFile::copy(f.absoluteFilePath(), dir.filePath(f.fileName()));
        game = dir.filePath(demo.fileName());
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString romName() const
    {
        std::string text;
        vorn::readWholeFile(game.toStdString(), text);
        const std::size_t at = text.find("ROM ");
        const std::size_t end = text.find_first_of("\r\n", at);
        return QString::fromStdString(text.substr(at + 4, end - at - 4)).trimmed();
    }
    // The game file with its lines naming key replaced by the line given (or left out when empty).
    QString gameWith(const QString& name, const QString& key, const QString& line) const
    {
        std::string text;
        vorn::readWholeFile(game.toStdString(), text);
        QStringList out;
        for (const QString& l : QString::fromStdString(text).split(QLatin1Char('\n')))
            if (!l.startsWith(key + QLatin1Char(' ')))
                out << l;
        if (!line.isEmpty())
            out.insert(1, line);
        const QString target = path(name);
        vorn::writeFileAtomic(target.toStdString(), out.join(QLatin1Char('\n')).toStdString());
        return target;
    }
};

void writeText(const QString& path, const std::string& text)
{
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// A window on the game (or none) whose boxes and file dialogs the test answers.
struct FirstWindow {
    windowtest::Boxes boxes;
    std::vector<QString> missingBoxes;
    std::vector<QString> dialogStarts;
    QString answer;
    std::unique_ptr<MainWindow> w;
    explicit FirstWindow(const QString& game = {})
    {
        installGameLoader();
        installSaveStates();
        const QByteArray path = game.toLocal8Bit();
        w = std::make_unique<MainWindow>(game.isEmpty() ? nullptr : path.constData(), nullptr,
                                         boxes.neighbours());
        w->mainCabinet->missingFilesBoxHook = [this](const QString& t) { missingBoxes.push_back(t); };
        w->fileDialog = [this](const QString&, const QString& start, const QString&, bool) {
            dialogStarts.push_back(start);
            return answer;
        };
        w->messageBox = [this](int, const QString& title, const QString& text, int, int) {
            boxes.shown.emplace_back(title, text);
            return int(QMessageBox::No);
        };
    }
    ~FirstWindow()
    {
        w.reset();
        defaultMachine().closeGame();
    }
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
    const bool had = vorn::readWholeFile(file, before);
    ::unlink((file + ".bad").c_str());
    const std::string broken = "[Software]\nTAMB\\Zendry\\FirstUseKept=7\nthis line has no equals sign\n";
    writeText(QString::fromStdString(file), broken);
    std::string kept;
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
        FirstWindow two;
        windowtest::settle();
        EXPECT_TRUE(two.boxes.shown.empty()) << "told twice";
    }
    std::string aside;
    EXPECT_TRUE(vorn::readWholeFile(file + ".bad", aside));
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
    const QString rom = demo.romName();
    ASSERT_FALSE(rom.isEmpty());
    ASSERT_EQ(::mkfifo(demo.path(QStringLiteral("pipe.gam")).toLocal8Bit().constData(), 0600), 0);
    QDir(demo.dir.path()).mkdir(QStringLiteral("folder.gam"));
    ::symlink("/dev/null", demo.path(QStringLiteral("device.gam")).toLocal8Bit().constData());
    writeText(demo.path(QStringLiteral("empty.bin")), "");
    // Past the board's 512 KiB, without writing all of it.
    {
        std::ofstream big(demo.path(QStringLiteral("big.bin")).toStdString(), std::ios::binary);
        big.seekp(600 * 1024 - 1);
        big.put('\x5A');
    }
    writeText(demo.path(QStringLiteral("zeros.bin")), std::string(32768, '\0'));
    QTemporaryDir outside;
    QFile::copy(demo.path(rom), outside.filePath(QStringLiteral("far.bin")));
    const QString farRom =
        QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/far.bin");
    QFile::copy(demo.path(QStringLiteral("mpu4demo.kpw")), outside.filePath(QStringLiteral("far.kpw")));
    const QString farLayout =
        QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/far.kpw");
    // A layout of 3 GB (a hole) and a layout that unpacks without end.
    {
        std::ofstream huge(demo.path(QStringLiteral("huge.kpw")).toStdString(), std::ios::binary);
        huge.seekp((3LL << 30) - 1);
        huge.put('\0');
    }
    writeText(demo.path(QStringLiteral("bomb.kpw")), testsupport::layoutBombBytes());
    QDir(demo.dir.path()).mkdir(QStringLiteral("ramfolder.ram"));
    struct Case {
        const char* name;
        QString game;
        const char* told; // in a box: the load failure's or the game's files'
    };
    const Case cases[] = {
        {"a pipe", demo.path(QStringLiteral("pipe.gam")), "is not a regular file"},
        {"a folder", demo.path(QStringLiteral("folder.gam")), "is not a regular file"},
        {"a device", demo.path(QStringLiteral("device.gam")), "is not a regular file"},
        {"an empty ROM",
         demo.gameWith(QStringLiteral("emptyrom.gam"), QStringLiteral("ROM"),
                       QStringLiteral("ROM empty.bin")),
         "ROM empty.bin (empty)"},
        {"a ROM past the board's space",
         demo.gameWith(QStringLiteral("bigrom.gam"), QStringLiteral("ROM"), QStringLiteral("ROM big.bin")),
         "only the first 512 KiB are loaded"},
        {"a ROM of zeros",
         demo.gameWith(QStringLiteral("zeros.gam"), QStringLiteral("ROM"), QStringLiteral("ROM zeros.bin")),
         "holds the one byte 0x00 throughout"},
        {"a ROM outside the folder",
         demo.gameWith(QStringLiteral("farrom.gam"), QStringLiteral("ROM"), QStringLiteral("ROM ") + farRom),
         "far.bin\" lies outside the game's folder ("},
        {"a layout outside the folder",
         demo.gameWith(QStringLiteral("farlayout.gam"), QStringLiteral("Layout"),
                       QStringLiteral("Layout ") + farLayout),
         "far.kpw\" lies outside the game's folder ("},
        {"a layout of 3 GB",
         demo.gameWith(QStringLiteral("huge.gam"), QStringLiteral("Layout"),
                       QStringLiteral("Layout huge.kpw")),
         "the layout huge.kpw cannot be read"},
        {"a layout that unpacks without end",
         demo.gameWith(QStringLiteral("bomb.gam"), QStringLiteral("Layout"),
                       QStringLiteral("Layout bomb.kpw")),
         "the layout bomb.kpw cannot be read: the layout would unpack to more than 512 MiB"},
        {"a RAM file that is a folder",
         demo.gameWith(QStringLiteral("ramfolder.gam"), QStringLiteral("RAM"),
                       QStringLiteral("RAM ramfolder.ram")),
         "ramfolder.ram is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirstWindow win;
        win.answer = c.game;
        win.w->loadGameClick();
        windowtest::settle(50);
        const QString all = win.allBoxText();
        EXPECT_TRUE(all.contains(QLatin1String(c.told))) << qPrintable(all);
    }
}

TEST(FirstUse, ADamagedSnapshotIsToldAndSetAside)
{
    DemoCopy demo;
    writeText(demo.game + QStringLiteral(".qsnap"),
              std::string("not a snapshot at all") + std::string(200, '\x01'));
    FirstWindow win(demo.game);
    windowtest::settle(50);
    const QString all = win.allBoxText();
    EXPECT_TRUE(all.contains(QStringLiteral("the snapshot mpu4demo.gam.qsnap"))) << qPrintable(all);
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
    for (int r = 0; r < static_cast<int>(cab.layout.records.size()) && record < 0; ++r) {
        tamb::RecTags tags;
        const QRect rect = cab.componentRect(r);
        if (!cab.layout.records[static_cast<std::size_t>(r)].decode(tags) || tags.type != 5 ||
            rect.isEmpty() || cab.buttonAt(QPointF(rect.center())) < 0)
            continue;
        record = r;
        at = QPoint(int(rect.center().x() * m.scaleX + m.offsetX),
                    int(rect.center().y() * m.sy() + m.offsetY));
    }
    ASSERT_GE(record, 0) << "the demo has a button";
    QTest::mousePress(&cab, Qt::LeftButton, Qt::NoModifier, at);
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
        win.answer.clear();
        win.w->chooseBackgroundImage();
        ASSERT_EQ(win.dialogStarts.size(), 4u);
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
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(w.mainCabinet, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(w.volume(), 0);
    w.setVolume(100);

    // "Save Layout as .dat" of a layout that was not read from a .dat says why it did not save.
    win.answer = demo.path(QStringLiteral("out.dat"));
    win.boxes.shown.clear();
    w.saveLayoutAsDat();
    ASSERT_EQ(win.boxes.shown.size(), 1u);
    EXPECT_TRUE(win.boxes.shown[0].second.contains(QStringLiteral("holds no form stream")))
        << qPrintable(win.boxes.shown[0].second);
    EXPECT_FALSE(QFileInfo::exists(win.answer));
}
