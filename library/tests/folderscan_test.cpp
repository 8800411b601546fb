// The folder scan through its window, driven by its real widgets offscreen.
#include "library/tests/libraryfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace librarytest;

namespace {

// Searches the top-level widgets anew at each call, so no pointer to a closed window is kept. A
// hidden dialog does not count: nullptr means not yet shown as well as already closed, and the
// tests use it for both.
QDialog* scanWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w);
            d && d->isVisible() && d->objectName() == QLatin1String("ScanWindow"))
            return d;
    return nullptr;
}

// A label that does not exist gives "<missing>" and not an empty text. Without that, the check
// that FolderName is empty after the scan would also pass if the label were gone.
QString labelText(QDialog* d, const char* name)
{
    auto* l = d->findChild<QLabel*>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<missing>");
}

// Found by its object name, which stays "Cancel" while the text on it goes on to "Close - 5".
// Callers use the result without a null check.
QAbstractButton* scanButton(QDialog* d)
{
    return d->findChild<QAbstractButton*>(QStringLiteral("Cancel"));
}

// Runs steps on the scan window once it is up, while the scan's own loop runs; the scan returns
// when a step closes the window.
void whileScanning(std::function<void(QDialog*)> steps)
{
    // On the heap because whileScanning returns before the scan is started. The steps run later,
    // from the event loop that runs while the scan command has not returned.
    auto* poll = new QTimer;
    // Shared, because the lambda holds its captures as const copies and still has to set the flag.
    // It limits the steps to one run.
    auto ran = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ran, steps] {
        QDialog* d = scanWindow();
        // With no window yet the timer keeps running and looks again 5 ms later.
        if (!d || *ran)
            return;
        *ran = true;
        // Stopped before the steps, since these spin the event loop themselves through waitFor and
        // further ticks would arrive in the middle of them.
        poll->stop();
        steps(d);
        poll->deleteLater();
    });
    poll->start(5);
}

// Waits inside a step until cond holds (at most 10 s).
bool waitFor(const std::function<bool()>& cond)
{
    // qWait processes events between the checks, so the window's labels, button text and countdown
    // move on while a step waits. A plain sleep would freeze them and the condition could not come
    // true.
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < 10000)
        QTest::qWait(5);
    // Asked once more, so a condition that comes true during the last wait still counts as met.
    return cond();
}

// The games tree of the scan tests; found counts every .gam, added the games that are listed.
struct ScanTree {
    LibraryEnv env;
    int files = 0, gameFiles = 0, listed = 0;
    // Kept for the destructor, which gives the folder its permissions back. Its body runs before
    // the member env is destroyed, so env finds an ordinary folder.
    QString unreadable;

    ScanTree()
    {
        env.runner(QStringLiteral("Reels/club.gam"));
        env.runner(QStringLiteral("Reels/Sub/deep.gam"));
        // The extension in capitals must be taken for a game too: it is expected in the list as
        // "A".
        env.runner(QStringLiteral("Video/A.GAM"));
        // This folder and the RAMBackup below differ in case alone. The lower-case one is scanned,
        // and its three files are in the count; RAMBackup is passed over together with its
        // subfolder.
        env.runner(QStringLiteral("Back/rambackup/kept.gam"));
        env.runner(QStringLiteral("Back/RAMBackup/skipped.gam"));
        env.runner(QStringLiteral("Back/RAMBackup/inner/skipped2.gam"));
        // No readable game entries, yet it counts as found and is listed, with "SYSTEM entry
        // missing" as its state.
        writeBytes(env.game(QStringLiteral("Odd/noise.gam")),
                   QByteArray::fromHex("8f00a1b2c30ad4e5f6200708"));
        writeBytes(env.game(QStringLiteral("Odd/hidden.gam")), "System MPU4\nHidden\nGame H\n");
        writeBytes(env.game(QStringLiteral("Odd/readme.txt")), "not a game");
        writeBytes(env.game(QStringLiteral("Shut/locked.gam")), "System MPU4\n");
        unreadable = env.game(QStringLiteral("Shut"));
        ::chmod(unreadable.toLocal8Bit().constData(), 0);
        // A link back up the tree.
        QFile::link(env.games, env.game(QStringLiteral("Reels/loop")));
        // Reels: club.gam, prog.bin, look.kpw; Reels/Sub: 3; Video: 3; Back/rambackup: 3; Odd: 3.
        files = 15;
        gameFiles = 6; // club, deep, A.GAM, kept, noise, hidden
        listed = 5;    // all but the hidden one
        // The superuser reads the locked folder all the same.
        if (::geteuid() == 0) {
            // locked.gam is the single file in that folder, so each count rises by one: 16 files,
            // 7 found, 6 listed.
            ++files;
            ++gameFiles;
            ++listed;
        }
    }
    ~ScanTree() { ::chmod(unreadable.toLocal8Bit().constData(), 0755); }
};

} // namespace

// The steps copy the texts out of the window while it is open, because it is gone once runCommand
// returns. The same counts are then compared in the labels, in lastScan, in the list and in a
// second manager that loads the saved file.
TEST(FolderScan, CountsAndTheWindowAfterAFullScan)
{
    ScanTree tree;
    TestManager m;
    QString title, closeText, files, found, added;
    whileScanning([&](QDialog* d) {
        title = d->windowTitle();
        // "Close - 5" is the start of the countdown and so the sign that the scan is over. Label
        // texts read before it could be counts from halfway.
        EXPECT_TRUE(waitFor([&] { return scanButton(d)->text() == QLatin1String("Close - 5"); }));
        closeText = scanButton(d)->text();
        files = labelText(d, "Files");
        found = labelText(d, "Found");
        added = labelText(d, "Added");
        EXPECT_EQ(labelText(d, "FolderName"), QString());
        QTest::mouseClick(scanButton(d), Qt::LeftButton);
    });
    EXPECT_TRUE(m->runCommand(QString(), QStringLiteral("ScanDirectoryClick")));
    EXPECT_EQ(scanWindow(), nullptr) << "the button closes the window at once";
    EXPECT_EQ(title, QStringLiteral("Scanning - ") + tree.env.games);
    EXPECT_EQ(closeText, QStringLiteral("Close - 5"));
    EXPECT_EQ(files, QStringLiteral("%1 Files").arg(tree.files));
    EXPECT_EQ(found, QString::number(tree.gameFiles));
    EXPECT_EQ(added, QString::number(tree.listed));
    const gamemgr::ScanSummary last = m->lastScan();
    EXPECT_TRUE(last.done);
    EXPECT_EQ(last.folder, tree.env.games);
    EXPECT_EQ(last.files, tree.files);
    EXPECT_EQ(last.found, tree.gameFiles);
    EXPECT_EQ(last.added, tree.listed);
    QStringList names;
    for (const auto& e : m->games())
        names << e[0] + QLatin1Char('=') + e[11];
    // Sorted so that the order in which the folders are walked does not matter. Capitals come
    // before small letters, which puts "A" first.
    names.sort();
    QStringList expected{QStringLiteral("A=OK"), QStringLiteral("club=OK"), QStringLiteral("deep=OK"),
                         QStringLiteral("kept=OK"), QStringLiteral("noise=SYSTEM entry missing")};
    // Index 4 keeps the expected names sorted: "locked" goes between "kept" at 3 and "noise".
    if (::geteuid() == 0)
        expected.insert(4, QStringLiteral("locked=Layout entry missing"));
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(m->changed()) << "the scan saved the list";
    EXPECT_TRUE(QFileInfo(m.impl().listFile()).isFile());
    EXPECT_GE(m.listChanges, 1);
    // The list survives a restart.
    TestManager again;
    EXPECT_EQ(again->games().size(), tree.listed);
}

// The scan is held at its fourth step by a semaphore, so that the window can be tried while the
// scan is surely busy. Cancel is clicked before the semaphore is released, which makes the number
// of files read exact and not a matter of timing.
TEST(FolderScan, CancelKeepsWhatWasReadThenTheWindowCountsDown)
{
    // One flat folder: every entry the walk visits is a file.
    LibraryEnv env;
    for (int i = 0; i < 10; ++i)
        env.runner(QStringLiteral("g%1.gam").arg(i));
    // Ten games plus prog.bin and look.kpw, which the games share because they lie in one folder.
    const int allFiles = 12;
    TestManager m;
    QSemaphore gate;
    // Atomic because the scan steps and the window steps run on different threads: the scan blocks
    // in acquire while the window goes on handling events.
    std::atomic<int> steps{0};
    m->scanStep = [&] {
        // The test is for exactly 4, so a later step would not block again; the gate is released
        // just once.
        if (++steps == 4)
            gate.acquire();
    };
    QStringList buttonTexts;
    bool refusedClose = false, escapeSwallowed = false;
    whileScanning([&](QDialog* d) {
        EXPECT_TRUE(waitFor([&] { return steps.load() >= 4; }));
        buttonTexts << scanButton(d)->text();
        d->close();
        refusedClose = d->isVisible();
        QTest::keyClick(d, Qt::Key_Escape);
        QTest::keyClick(scanButton(d), Qt::Key_Escape);
        escapeSwallowed = d->isVisible();
        // Must come before the release. The other way round the walk could pass further entries
        // before it sees the cancel, and the count of 3 below would not be certain.
        QTest::mouseClick(scanButton(d), Qt::LeftButton);
        gate.release();
        EXPECT_TRUE(waitFor([&] { return scanButton(d)->text() == QLatin1String("Close - 5"); }));
        buttonTexts << scanButton(d)->text();
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible()) << "Escape is swallowed after the scan too";
        // Waits for one tick of the countdown, which shows that the Escape before it neither
        // closed the window nor stopped the counting.
        EXPECT_TRUE(waitFor([&] { return scanButton(d)->text() == QLatin1String("Close - 4"); }));
        buttonTexts << scanButton(d)->text();
        d->close();
    });
    m->runCommand(QString(), QStringLiteral("ScanDirectoryClick"));
    EXPECT_TRUE(refusedClose) << "a close request is refused while busy";
    EXPECT_TRUE(escapeSwallowed);
    EXPECT_EQ(buttonTexts, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Close - 5"),
                                        QStringLiteral("Close - 4")}));
    EXPECT_EQ(scanWindow(), nullptr) << "closing is accepted after the scan";
    const gamemgr::ScanSummary last = m->lastScan();
    EXPECT_EQ(last.files, 3) << "the walk stopped at the fourth entry";
    EXPECT_LT(last.files, allFiles);
    EXPECT_EQ(qsizetype(last.added), m->games().size()) << "what was read stays listed";
}

TEST(FolderScan, HiddenLoadedGameCountsInFoundOnly)
{
    LibraryEnv env;
    const QString loaded = env.runner(QStringLiteral("loaded.gam"));
    env.runner(QStringLiteral("other.gam"));
    TestManager m;
    // Together these two make loaded.gam the current game and hide it from the manager. The scan
    // then finds two games and adds one.
    m->host.currentGame = [loaded] { return loaded; };
    m->host.hiddenFromManager = [] { return true; };
    whileScanning([](QDialog* d) {
        EXPECT_TRUE(waitFor([&] { return scanButton(d)->text() == QLatin1String("Close - 5"); }));
        QTest::mouseClick(scanButton(d), Qt::LeftButton);
    });
    m->runCommand(QString(), QStringLiteral("ScanDirectoryClick"));
    EXPECT_EQ(m->lastScan().found, 2);
    EXPECT_EQ(m->lastScan().added, 1);
    ASSERT_EQ(m->games().size(), 1);
    EXPECT_EQ(m->games()[0][0], QStringLiteral("other"));
}

TEST(FolderScan, ScanOfTheCurrentFolderUpdatesListedGamesAndAFullScanOfNothingSavesNothing)
{
    LibraryEnv env;
    const QString game = env.runner(QStringLiteral("one/g.gam"));
    TestManager m;
    // To be called before every scan, because one call serves one window, and before the command
    // itself, which does not return until the window is closed.
    auto closeWhenDone = [] {
        whileScanning([](QDialog* d) {
            EXPECT_TRUE(waitFor([&] { return scanButton(d)->text() == QLatin1String("Close - 5"); }));
            QTest::mouseClick(scanButton(d), Qt::LeftButton);
        });
    };
    closeWhenDone();
    m->runCommand(QString(), QStringLiteral("ScanDirectoryClick"));
    ASSERT_EQ(m->games().size(), 1);
    const QByteArray saved = readBytes(m.impl().listFile());
    // Rewrites the same file with another name and a play count. The list must still hold one
    // record afterwards, updated in place: name in field 0, count in field 4.
    writeBytes(game, "System MPU4\nGame New Name\nROM prog.bin\nLayout look.kpw\nPlayed 4\n");
    m->host.currentGame = [game] { return game; };
    closeWhenDone();
    m->scanCurrentGameFolder();
    ASSERT_EQ(m->games().size(), 1);
    EXPECT_EQ(m->games()[0][0], QStringLiteral("New Name"));
    EXPECT_EQ(m->games()[0][4], QStringLiteral("4"));
    // Every game gone: the full scan empties the list but keeps the file for the next load.
    QFile::remove(game);
    closeWhenDone();
    m->runCommand(QString(), QStringLiteral("ScanDirectoryClick"));
    EXPECT_TRUE(m->games().isEmpty());
    // The bytes were read before the folder scan, so this also shows that the new name and play
    // count from that scan did not reach the file.
    EXPECT_EQ(readBytes(m.impl().listFile()), saved);
}
