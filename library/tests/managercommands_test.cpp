// The Game Manager's commands driven through its window: the handler table, the keys of the
// window and the list, Set VTP, rescan, Clear Tags, the folder commands, the notes, the RAM
// backup, the export and find with the additional folders dialog.
#include "library/gamesummary.h"
#include "library/tests/managerwindowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>

using namespace librarytest;
using namespace managertest;
using namespace gamemgr;

namespace {

// Runs act on the next modal dialog as soon as it shows.
void onModal(std::function<void(QDialog*)> act)
{
    // Must be called before the step that opens the dialog, because that step does not return
    // until the dialog closes; the timer fires inside the dialog's own event loop. It lives on the
    // heap as this function has long returned by then. It keeps polling until a dialog appears, so
    // each call needs a step that opens one.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Stopped before act runs, since act may process events itself and a second tick would
            // run it again on the same dialog. Deletion is deferred because this code is still
            // running from the timer's signal.
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}

template <typename T> T* childNamed(QObject* parent, const char* name)
{
    // Searches all levels below parent, and gives null when either the name or the widget type
    // does not match.
    return parent->findChild<T*>(QString::fromLatin1(name));
}

QTreeWidgetItem* rowNamed(QTreeWidget& list, const QString& name)
{
    // Compares the first column exactly, letter case included. The result is null for a game the
    // current filter hides, which tests use to see that a row is listed.
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (list.topLevelItem(i)->text(0) == name)
            return list.topLevelItem(i);
    return nullptr;
}

QString currentName(const QTreeWidget& list)
{
    // A tree can keep a current item that is not selected. That counts as no name here, so a
    // cleared selection reads as an empty string.
    return list.currentItem() && list.currentItem()->isSelected() ? list.currentItem()->text(0) : QString();
}

void trigger(Manager::Impl& impl, const char* action)
{
    QAction* a = impl.actionNamed(QString::fromLatin1(action));
    // An ASSERT in a helper leaves only the helper; the calling test goes on after the recorded
    // failure.
    ASSERT_NE(a, nullptr) << action;
    // The handler runs inside this call. When it opens a modal dialog, the call returns only after
    // that dialog has ended, so the checks after it see the finished result.
    a->trigger();
}

QString labelText(Manager::Impl& impl, const char* name)
{
    QLabel* l = impl.labelNamed(QString::fromLatin1(name));
    // The marker keeps a label that does not exist apart from one that is empty, so a check for
    // empty text cannot pass on a misspelt name.
    return l ? l->text() : QStringLiteral("<none>");
}

QString memoText(Manager::Impl& impl)
{
    auto* memo = qobject_cast<QPlainTextEdit*>(impl.form->find(QStringLiteral("Notes")));
    return memo ? memo->toPlainText() : QStringLiteral("<none>");
}

// The window shown over games of the test's own choosing.
class OwnGamesShown : public ::testing::Test {
protected:
    // The order of these members matters: the environment has to exist before the window is made
    // and outlast it, and `impl` is bound from `m`, which must be constructed first.
    WindowEnv env;
    TestManager m;
    Manager::Impl& impl = m.impl();
    void show(const std::vector<FixtureGame>& games)
    {
        loadGames(m, env, games);
        m->show();
    }
    void TearDown() override { m->hide(); }
};

class ManagerCommands : public ShownManager {
protected:
    // The filter window's box ticked alone and the list filled.
    void showOnly(const char* name)
    {
        auto* box = qobject_cast<QAbstractButton*>(impl.filterForm->find(QString::fromLatin1(name)));
        ASSERT_NE(box, nullptr);
        // click() emits the clicked signal as a user's press does, which setChecked() would not.
        box->click();
        qobject_cast<QAbstractButton*>(impl.filterForm->find(QStringLiteral("RefreshButton")))->click();
    }
};

} // namespace

TEST_F(ManagerCommands, EveryHandlerOfTheFormIsBound)
{
    QFile text(QStringLiteral(":/dfm/TMANAGERFORM.dfm.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QString all = QString::fromLatin1(text.readAll());
    std::set<QString> names;
    // With the multiline option ^ and $ match at each line of the form text, so a line such as
    // "OnClick = SomeHandler" yields "SomeHandler".
    const QRegularExpression handler(QStringLiteral("^\\s*On\\w+ = (\\w+)\\s*$"),
                                     QRegularExpression::MultilineOption);
    for (auto it = handler.globalMatch(all); it.hasNext();)
        names.insert(it.next().captured(1));
    // A set is counted, so a handler shared by several events counts once. The fixed number also
    // keeps the loop below from passing on an empty set, and it has to change whenever the form
    // gains or loses a distinct handler.
    EXPECT_EQ(names.size(), 46u);
    for (const QString& n : names)
        EXPECT_TRUE(impl.form->isBound(n)) << n.toStdString();
}

TEST_F(ManagerCommands, KeysOfTheWindowAndTheList)
{
    int randoms = 0, backs = 0, plays = 0;
    m->host.randomGame = [&] { ++randoms; };
    m->host.back = [&] { ++backs; };
    m->host.play = [&](const QString&) { ++plays; };
    // F6 reaches the window's key handler from the list through the key preview.
    QTest::keyClick(impl.list, Qt::Key_F6);
    EXPECT_EQ(randoms, 1);
    QTest::keyClick(impl.list, Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(randoms, 2) << "whatever modifiers are held";
    // F4 belongs to the list and F6 to the window: the same key sent to the window widget must
    // leave the count at 0, and only from the list does it go back.
    QTest::keyClick(impl.formWidget, Qt::Key_F4);
    EXPECT_EQ(backs, 0) << "F4 at the window alone does nothing";
    QTest::keyClick(impl.list, Qt::Key_F4);
    EXPECT_EQ(backs, 1);

    // Enter: a runner runs, a non-runner does nothing.
    impl.list->setCurrentItem(rowNamed(*impl.list, QStringLiteral("Alpha Club")));
    // Written first, so that Enter meets a row whose game file is on disk.
    writeBytes(env.game(QStringLiteral("Alpha Club")), "System MPU4\n");
    QTest::keyClick(impl.list, Qt::Key_Return);
    EXPECT_EQ(plays, 1);
    // A non-runner is not in the list until the filter window asks for it, so it has to be brought
    // in before it can be made current.
    showOnly("ShowNonRunners");
    ASSERT_NE(rowNamed(*impl.list, QStringLiteral("Delta Broken")), nullptr);
    impl.list->setCurrentItem(rowNamed(*impl.list, QStringLiteral("Delta Broken")));
    QTest::keyClick(impl.list, Qt::Key_Enter);
    // Still the one run of Alpha Club. The run action is disabled for the same row, so key and
    // menu agree.
    EXPECT_EQ(plays, 1);
    EXPECT_FALSE(impl.actionNamed(QStringLiteral("RunGame"))->isEnabled());

    // Ctrl+G without a current game and Ctrl+N without a find text keep the selection.
    QTest::keyClick(impl.list, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(currentName(*impl.list), QStringLiteral("Delta Broken"));
    QTest::keyClick(impl.list, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(impl.list, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(currentName(*impl.list), QStringLiteral("Delta Broken"));
}

TEST_F(ManagerCommands, RightClickSelectsTheRowBeforeTheMenu)
{
    QStringList shown;
    // Replaces the step that would open a file manager and keeps the path it was given.
    m->dialogs.showFile = [&](const QString& path) { shown << path; };
    impl.list->setCurrentItem(impl.list->topLevelItem(0));
    QTreeWidgetItem* third = impl.list->topLevelItem(2);
    // visualItemRect works in the viewport's coordinates, so the event is sent to the viewport and
    // not to the list, and only its global position is mapped.
    const QPoint at = impl.list->visualItemRect(third).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, impl.list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(impl.list->viewport(), &click);
    EXPECT_EQ(currentName(*impl.list), third->text(0));
    QMenu* menu = impl.form->findMenu(QStringLiteral("GameListMenu"));
    ASSERT_NE(menu, nullptr);
    // The menu is visible after sendEvent has returned, so it is popped up without blocking; a
    // menu that ran its own loop would hold the test here.
    EXPECT_TRUE(menu->isVisible());
    menu->close();
    trigger(impl, "OpenExplorer1");
    EXPECT_EQ(shown, QStringList{impl.entryOfRow(third)->strings[kPath]});

    trigger(impl, "CopyFolder");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The clipboard gets the folder as a file URL, while the command before it passed on the path
    // of the game file itself.
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(env.games)});
}

TEST_F(ManagerCommands, SetVtpPassesTheLowBitsAndRescanMovesTheSums)
{
    std::vector<int> vtp;
    m->host.setVtp = [&](int v) { vtp.push_back(v); };
    // The total does not fit in 32 bits: 5000000000 - 4294967296 = 705032704, which is what the
    // host must receive. Clearing passes 0.
    impl.totalIn = 5000000000LL;
    trigger(impl, "SetVTP1");
    trigger(impl, "ClearVTP1");
    EXPECT_EQ(vtp, (std::vector<int>{705032704, 0}));

    struct Case {
        const char* oldIn;
        qint64 raise;
    };
    // The sum moves by the new amount less the old one: 250 - 100 = 150. An old text that is no
    // number counts as 0, so "many" gives the full 250.
    for (const Case& c : {Case{"100", 150}, Case{"many", 250}}) {
        QTreeWidgetItem* row = rowNamed(*impl.list, QStringLiteral("Juliet"));
        ASSERT_NE(row, nullptr);
        GameRecord* r = impl.entryOfRow(row);
        // Only the record's text is changed here, leaving the row and the total alone; the rescan
        // takes the old amount from the record.
        r->strings[kMoneyIn] = QString::fromLatin1(c.oldIn);
        writeBytes(r->strings[kPath], "System MPU3\nGame Juliet\nTotalIn 250\nTotalOut 20\n");
        impl.list->setCurrentItem(row);
        // Read after the record is prepared and just before the rescan, so the difference is the
        // work of this one command.
        const qint64 before = impl.totalIn;
        trigger(impl, "RefreshEntry");
        EXPECT_EQ(impl.totalIn - before, c.raise) << c.oldIn;
        EXPECT_EQ(row->text(kMoneyIn), QStringLiteral("250"));
        EXPECT_EQ(r->strings[kMoneyOut], QStringLiteral("20"));
    }
}

TEST_F(ManagerCommands, ClearTagsRewritesTheFileOrKeepsTheTags)
{
    QTreeWidgetItem* row = rowNamed(*impl.list, QStringLiteral("Alpha Club"));
    GameRecord* r = impl.entryOfRow(row);
    ASSERT_TRUE(writeBytes(r->strings[kPath], "System MPU4\r\nTags clubland\r\nGame Alpha Club\r\n"));
    impl.list->setCurrentItem(row);
    trigger(impl, "RemoveTags1");
    // The whole Tags line goes, its line end included, and the other lines keep their CR LF.
    EXPECT_EQ(readBytes(r->strings[kPath]), QByteArray("System MPU4\r\nGame Alpha Club\r\n"));
    EXPECT_TRUE(r->strings[kTags].isEmpty());
    // Record and visible row are both checked, as the row holds its own copy of the text.
    EXPECT_TRUE(r->row && r->row->text(kTags).isEmpty());
    EXPECT_TRUE(m.boxes.empty());

    // A game file that cannot be rewritten keeps the record's tags and says so.
    row = rowNamed(*impl.list, QStringLiteral("Bravo Fruits"));
    r = impl.entryOfRow(row);
    impl.list->setCurrentItem(row);
    trigger(impl, "RemoveTags1");
    // This test writes no file for Bravo Fruits, and the rewrite fails. The tags leave the record
    // only once the file is done, so record and file cannot drift apart.
    EXPECT_EQ(r->strings[kTags], QStringLiteral("fruit"));
    ASSERT_EQ(m.boxes.size(), 1u);
    EXPECT_TRUE(m.boxes[0].text.contains(QStringLiteral("keeps its tags")));
}

// ---- notes

TEST(GameNotes, BytesRoundTrip)
{
    struct Encode {
        const char* what;
        QString text;
        QByteArray bytes;
    };
    // A character the code page lacks becomes '?'. Byte 0x80 stands for the euro, so U+0080 has no
    // byte left, while the unassigned 0x81 passes through as U+0081. The euro literal is split
    // because a hex escape swallows each hex digit after it, and "\x805" would be a single escape.
    for (const Encode& c : {Encode{"e acute", QStringLiteral("Caf\u00e9"), QByteArray("Caf\xE9")},
                            Encode{"euro", QStringLiteral("\u20ac5"),
                                   QByteArray("\x80"
                                              "5")},
                            Encode{"outside the code page", QStringLiteral("a\u4e2db"), QByteArray("a?b")},
                            Encode{"unassigned byte", QStringLiteral("\u0081"), QByteArray("\x81")},
                            Encode{"C1 control without a byte", QStringLiteral("\u0080"), QByteArray("?")}}) {
        EXPECT_EQ(cp1252Bytes(c.text), c.bytes) << c.what;
        // Replacing a character by '?' loses it, so only the rows without one are read back.
        if (!c.bytes.contains('?'))
            EXPECT_EQ(cp1252Text(c.bytes), c.text) << c.what;
    }

    struct Parse {
        const char* what;
        QByteArray bytes;
        QStringList facts;
        QString comments;
    };
    // The facts always have seven entries, however short the file is, so the labels can be filled
    // by position. The null strings made here compare equal to empty ones.
    const QStringList none(7);
    // The lengths are given because the literals hold zero bytes, at which QByteArray would
    // otherwise stop. In the last case seven facts of one letter and one 0x00 take 14 bytes, the
    // comments 8 and the two closing zeros 2, which makes 24.
    const std::vector<Parse> parses = {
        {"empty file", QByteArray(), none, QString()},
        {"only a name and one 0x00", QByteArray("Star\0", 5), QStringList{"Star", "", "", "", "", "", ""},
         QString()},
        {"no 0x00 at all", QByteArray("Star"), QStringList{"Star", "", "", "", "", "", ""}, QString()},
        {"two comment lines", QByteArray("N\0M\0D\0T\0X\0S\0P\0one\r\ntwo\0\0", 24),
         QStringList{"N", "M", "D", "T", "X", "S", "P"}, QStringLiteral("one\r\ntwo")},
    };
    for (const Parse& c : parses) {
        const GameNotes n = parseNotes(c.bytes);
        EXPECT_EQ(n.facts, c.facts) << c.what;
        EXPECT_EQ(n.comments, c.comments) << c.what;
    }
    // Comments typed on two lines are stored with CR LF and read back as they were stored.
    const GameNotes typed{QStringList{"N", "M", "D", "T", "X", "S", "P"}, QStringLiteral("one\ntwo")};
    EXPECT_EQ(notesBytes(typed), QByteArray("N\0M\0D\0T\0X\0S\0P\0one\r\ntwo\0\0", 24));
    EXPECT_EQ(parseNotes(notesBytes(typed)).comments, QStringLiteral("one\r\ntwo"));
    // An unassigned byte must survive reading and writing again. Only the first two bytes are
    // compared, as the writer goes on with the remaining facts and the comments.
    EXPECT_EQ(notesBytes(parseNotes(QByteArray("\x81\0", 2))).left(2), QByteArray("\x81\0", 2));
}

TEST(GameNotes, NotesFileBesideTheGame)
{
    struct Case {
        const char* game;
        const char* notes;
    };
    // Only the last suffix of the file name is replaced, so "fruit.uk.gam" keeps ".uk". A dot in a
    // folder name is no suffix: "/games.d/noext" gets ".db" added at its end.
    for (const Case& c :
         {Case{"/games/star.gam", "/games/star.db"}, Case{"/games/noext", "/games/noext.db"},
          Case{"/games/fruit.uk.gam", "/games/fruit.uk.db"}, Case{"/games.d/noext", "/games.d/noext.db"},
          Case{"C:\\Games\\noext", "C:\\Games\\noext.db"}})
        EXPECT_EQ(notesFilePath(QString::fromLatin1(c.game)), QString::fromLatin1(c.notes)) << c.game;
}

class GameNotesWindow : public ShownManager {
protected:
    QTreeWidgetItem* row = nullptr;
    QString notesFile;
    void SetUp() override
    {
        // The base class shows the window and fills the list, so it has to run before a row can be
        // looked up.
        ShownManager::SetUp();
        row = rowNamed(*impl.list, QStringLiteral("Alpha Club"));
        ASSERT_NE(row, nullptr);
        notesFile = env.games + QStringLiteral("/Alpha Club.db");
        ASSERT_TRUE(writeBytes(
            notesFile, notesBytes({QStringList{"Alpha", "Maker", "1999", "Club", "MPU4", "25p", "\u00a3250"},
                                   QStringLiteral("old")})));
        // Selecting the row is what reads the notes, so the file has to be written before this
        // line.
        impl.list->setCurrentItem(row);
    }
};

TEST_F(GameNotesWindow, SelectionShowsTheNotesAndSaveWritesThem)
{
    EXPECT_EQ(labelText(impl, "Manufacturer"), QStringLiteral("Maker"));
    EXPECT_EQ(labelText(impl, "Prizes"), QStringLiteral("\u00a3250"));
    EXPECT_EQ(memoText(impl), QStringLiteral("old"));
    // The tab is found through its page widget, so the check does not depend on the order of the
    // tabs.
    const int notesTab = impl.managerTab->indexOf(impl.widgetNamed(QStringLiteral("NotesTab")));
    EXPECT_FALSE(impl.managerTab->tabIcon(notesTab).isNull()) << "the memo holds text";

    onModal([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Game Notes"));
        auto* maker = childNamed<QLineEdit>(d, "Manufacturer");
        EXPECT_EQ(maker->text(), QStringLiteral("Maker"));
        EXPECT_EQ(maker->maxLength(), 120);
        // One character the code page has and one it lacks. The file must get the byte 0xE9 and a
        // '?' for them.
        maker->setText(QStringLiteral("Caf\u00e9 \u4e2d"));
        childNamed<QPlainTextEdit>(d, "Notes")->setPlainText(QStringLiteral("one\ntwo"));
        childNamed<QAbstractButton>(d, "SpeedButton1")->click();
    });
    trigger(impl, "AddNotes1");
    // The literal is split wherever a digit follows an escape: "\0" directly before "1999" would
    // be read as the octal escape "\01", and "\xA3" would swallow the digits 250. The seven facts
    // take 37 bytes, the comments 8 and the end 2, which makes 47.
    EXPECT_EQ(readBytes(notesFile), QByteArray("Alpha\0Caf\xE9 ?\0"
                                               "1999\0Club\0MPU4\0"
                                               "25p\0\xA3"
                                               "250\0one\r\ntwo\0\0",
                                               47));
    // The label shows the text as typed, not as read back from the file, where the last character
    // has become '?'.
    EXPECT_EQ(labelText(impl, "Manufacturer"), QStringLiteral("Caf\u00e9 \u4e2d"));

    // Saving empty comments takes the mark off the Notes tab.
    onModal([](QDialog* d) {
        childNamed<QPlainTextEdit>(d, "Notes")->clear();
        childNamed<QAbstractButton>(d, "SpeedButton1")->click();
    });
    trigger(impl, "AddNotes1");
    EXPECT_TRUE(impl.managerTab->tabIcon(notesTab).isNull());
    EXPECT_TRUE(m.boxes.empty());
}

TEST_F(GameNotesWindow, CancelCloseAndReadOnlyChangeNothing)
{
    const QByteArray before = readBytes(notesFile);
    struct Case {
        const char* what;
        std::function<void(QDialog*)> end;
    };
    const std::vector<Case> cases = {
        {"Cancel", [](QDialog* d) { childNamed<QAbstractButton>(d, "SpeedButton2")->click(); }},
        {"close button", [](QDialog* d) { d->close(); }},
    };
    for (const Case& c : cases) {
        // Capturing by reference is sound here because the trigger below does not return before
        // the dialog has ended, while `c` is still alive.
        onModal([&](QDialog* d) {
            childNamed<QLineEdit>(d, "Name")->setText(QStringLiteral("Changed"));
            c.end(d);
        });
        trigger(impl, "AddNotes1");
        EXPECT_EQ(labelText(impl, "Name"), QStringLiteral("Alpha")) << c.what;
        // Both ways out must leave the file byte for byte as it was, although the name field was
        // edited each time.
        EXPECT_EQ(readBytes(notesFile), before) << c.what;
    }

    // Makes the save fail at the file itself. This relies on the process being bound by file
    // permissions, which root on Unix is not.
    ASSERT_TRUE(QFile::setPermissions(notesFile, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    onModal([](QDialog* d) {
        childNamed<QLineEdit>(d, "Name")->setText(QStringLiteral("Changed"));
        childNamed<QAbstractButton>(d, "SpeedButton1")->click();
    });
    trigger(impl, "AddNotes1");
    // Made writable again before the checks, since a failing ASSERT would return and leave the
    // file read-only.
    QFile::setPermissions(notesFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readBytes(notesFile), before);
    ASSERT_EQ(m.boxes.size(), 1u);
    EXPECT_TRUE(m.boxes[0].text.contains(nativePath(notesFile))) << m.boxes[0].text.toStdString();
    EXPECT_EQ(labelText(impl, "Name"), QStringLiteral("Changed")) << "the labels keep the edit";
}

// ---- RAM backup

class RamBackup : public OwnGamesShown {
protected:
    // Three listed games; the second's file is fruit.uk.gam.
    void listThree(const QString& second)
    {
        const auto& all = fixtureGames();
        show({all[0], all[1], all[5]});
        // The path is changed after loading, because the record is found by its original path. The
        // list still shows Bravo Fruits while the backup works on the other file.
        impl.findRecord(env.game(QStringLiteral("Bravo Fruits")))->strings[kPath] = second;
    }
    // Runs the backup, watching the progress window: its counts at the end and how long it stayed.
    void runBackup(QString* size, QString* backups, QString* failed, qint64* shownFor)
    {
        // A QPointer turns null by itself when the window is deleted, so the polling and the last
        // check never touch a dead widget.
        QPointer<QWidget> progress;
        QElapsedTimer clock;
        // The backup runs inside the trigger below, so the window can be seen only from a timer
        // that fires while the command processes events.
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle() == QLatin1String("Backup Progress") && !progress) {
                    // Only the first sighting starts the clock. It begins up to a tick late, so
                    // the measured time falls slightly short of the real one.
                    progress = w;
                    clock.start();
                }
            // Each tick overwrites the three texts, so after the window has gone the values of the
            // last tick remain.
            if (progress) {
                *size = childNamed<QLabel>(progress, "Size")->text();
                *backups = childNamed<QLabel>(progress, "Backups")->text();
                *failed = childNamed<QLabel>(progress, "Failed")->text();
            }
        });
        watch.start();
        trigger(impl, "BackupRAM1");
        *shownFor = clock.isValid() ? clock.elapsed() : -1;
        watch.stop();
        // Carries out pending deleteLater() calls now, as no event loop runs at this point, so the
        // next check sees the window either deleted or hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(progress.isNull() || !progress->isVisible());
    }
};

TEST_F(RamBackup, CopiesTheGamesWithRamAndKeepsTheOldCopyOnFailure)
{
    const QString uk = env.games + QStringLiteral("/fruit.uk.gam");
    ASSERT_TRUE(writeBytes(env.game(QStringLiteral("Alpha Club")), "System MPU4\n"));
    ASSERT_TRUE(writeBytes(uk, "System MPU4\nGame Bravo\n"));
    ASSERT_TRUE(writeBytes(env.games + QStringLiteral("/fruit.uk.ram"), "RAM1"));
    ASSERT_TRUE(writeBytes(env.games + QStringLiteral("/fruit.uk.eep"), "EEP1"));
    // A decoy: the RAM file belongs to the full base name "fruit.uk", so cutting the name at its
    // first dot would wrongly pick this one.
    ASSERT_TRUE(writeBytes(env.games + QStringLiteral("/fruit.ram"), "not this"));
    listThree(uk);
    ASSERT_EQ(rowNames(*impl.list), (QStringList{"Alpha Club", "Bravo Fruits", "Foxtrot Master"}));

    QString size, backups, failed;
    qint64 shownFor = 0;
    runBackup(&size, &backups, &failed, &shownFor);
    // Size counts the listed games and Backups the ones copied. Alpha Club has a game file but no
    // RAM beside it, so only fruit.uk counts.
    EXPECT_EQ(size, QStringLiteral("3"));
    EXPECT_EQ(backups, QStringLiteral("1"));
    EXPECT_TRUE(failed.isEmpty());
    // Copying three tiny files takes almost no time, so this shows that the window stays up long
    // enough to be read.
    EXPECT_GE(shownFor, 1400);
    const QString backup = env.games + QStringLiteral("/RAMBackup/");
    // The game file is copied along with its RAM and EEP files. Neither the game without RAM nor
    // the decoy appears.
    EXPECT_EQ(QDir(backup).entryList(QDir::Files, QDir::Name),
              (QStringList{"fruit.uk.eep", "fruit.uk.gam", "fruit.uk.ram"}));

    // A second run replaces the copies.
    ASSERT_TRUE(writeBytes(env.games + QStringLiteral("/fruit.uk.ram"), "RAM2"));
    runBackup(&size, &backups, &failed, &shownFor);
    EXPECT_EQ(readBytes(backup + QStringLiteral("fruit.uk.ram")), QByteArray("RAM2"));

    // A copy that cannot be made keeps the old copy and is named.
    ASSERT_TRUE(QDir().mkpath(backup + QStringLiteral("fruit.uk.ram.part/x")));
    // The folder just made occupies the name the new copy is first written under, and since it
    // holds something it cannot be cleared away like an empty one. RAM3 therefore never reaches
    // the backup.
    ASSERT_TRUE(writeBytes(env.games + QStringLiteral("/fruit.uk.ram"), "RAM3"));
    runBackup(&size, &backups, &failed, &shownFor);
    // The game no longer counts as backed up once one of its files fails, and the message names
    // the game file rather than the RAM file.
    EXPECT_EQ(backups, QStringLiteral("0"));
    EXPECT_TRUE(failed.contains(QStringLiteral("fruit.uk.gam"))) << failed.toStdString();
    EXPECT_EQ(readBytes(backup + QStringLiteral("fruit.uk.ram")), QByteArray("RAM2"));
}

// ---- export

class ListExport : public OwnGamesShown {
protected:
    QString chosen;
    QString out;
    void SetUp() override
    {
        out = env.games + QStringLiteral("/export.txt");
        chosen = out;
        // The answer is read from `chosen` at the time of the call, so a test can change it
        // between exports without replacing this function.
        m->dialogs.chooseSaveFile = [this](QWidget*, const QString&, const QString&, const QString& filter) {
            EXPECT_EQ(filter, QStringLiteral("Text (*.txt)"));
            return chosen;
        };
    }
    void exportVia(const char* button, bool nonRunners, bool wips)
    {
        // Captures by value, as the lambda is stored in a timer and runs later. The boxes are set
        // before the button, because its click starts the export.
        onModal([=](QDialog* d) {
            childNamed<QCheckBox>(d, "CustomNonRunners")->setChecked(nonRunners);
            childNamed<QCheckBox>(d, "CustomWIPs")->setChecked(wips);
            childNamed<QAbstractButton>(d, button)->click();
        });
        trigger(impl, "ExportGameList");
    }
    QByteArray expectedLine(const GameRecord& r, const char* extra = "") const
    {
        QStringList f = r.strings;
        return f.join(QLatin1Char(',')).toLatin1() + extra + "\r\n";
    }
};

TEST_F(ListExport, FullAndFilteredBytes)
{
    // The names need quoting for a comma, a quote and a line break. The last two games are both
    // Impact, one a non-runner and one marked "Yes" as a WIP, so each box of the export dialog can
    // be tested against one game.
    const std::vector<FixtureGame> games = {
        {"Plain", "MPU4", "OK", "", "", "", "", "", "3", "1.0", 10, 5, 1},
        {"Comma, Club", "MPU4", "OK", "", "", "", "", "", "3", "1.0", 10, 5, 1},
        {"Say \"Hi\"", "Impact", "Layout missing", "", "", "", "", "", "", "", 0, 0, 0},
        {"Two\nLines", "Impact", "OK", "Yes", "", "", "", "", "", "", 0, 0, 0},
    };
    show(games);
    QByteArray full;
    // Takes name and path already quoted, and adds only what follows the path and the CR LF.
    auto line = [&](const char* name, const QByteArray& middle, const QString& path, const char* extra = "") {
        return QByteArray(name) + middle + path.toLatin1() + extra + "\r\n";
    };
    // The paths of the quoted names are quoted as well.
    const QString commaPath = '"' + env.game("Comma, Club") + '"';
    // Quotes inside a quoted field are doubled, in the path just as in the name, so this one is
    // written out instead of coming from env.game().
    const QString quotePath = '"' + env.games + "/Say \"\"Hi\"\".gam\"";
    const QString linesPath = '"' + env.game("Two\nLines") + '"';
    // The percentage is the second amount over the first: 5 of 10 gives 50.00. The games with 0
    // and 0 show 0.00 in the same place, so an empty first amount is not divided by.
    const QByteArray runner = ",3,1.0,MPU4,1,10,5,50.00,,,,,,0,OK,";
    // Picture kinds are added after the path only where a picture exists; the other lines simply
    // end with the path.
    full += line("Plain", runner, env.game("Plain"), ",Cabinet,Flyer");
    full += line("\"Comma, Club\"", runner, commaPath);
    full += line("\"Say \"\"Hi\"\"\"", ",,,Impact,0,0,0,0.00,,,,,,0,Layout missing,", quotePath);
    // The line break within the name stays a bare LF inside the quotes, while the record itself
    // ends with CR LF.
    full += line("\"Two\nLines\"", ",,,Impact,0,0,0,0.00,Yes,,,,,0,OK,", linesPath);
    // Pictures are found ignoring letter case, as the folders and files were named.
    ASSERT_TRUE(writeBytes(env.games + QStringLiteral("/cabinets/PLAIN.PNG"), "png"));
    ASSERT_TRUE(writeBytes(env.games + QStringLiteral("/Flyers/Plain.jpg"), "jpg"));
    impl.mainFolder = env.games;

    // Both boxes are off and still all four games come out: the full export does not look at them.
    exportVia("FullButton", false, false);
    EXPECT_EQ(readBytes(out), full);

    // Filtered: Impact switched off; the WIP box brings the Impact WIP back, the non-runner box
    // the Impact non-runner.
    auto* impact = [&]() -> QCheckBox* {
        for (const auto& b : impl.techBoxes)
            if (b && b->text() == QLatin1String("Impact"))
                return b;
        return nullptr;
    }();
    ASSERT_NE(impact, nullptr);
    // The click switches the technology off in the filter, and the full export above has to run
    // before it.
    impact->click();
    struct Case {
        bool nonRunners, wips;
        QByteArray expected;
    };
    const QByteArray mpu4 = line("Plain", runner, env.game("Plain"), ",Cabinet,Flyer") +
                            line("\"Comma, Club\"", runner, commaPath);
    const QByteArray broken =
        line("\"Say \"\"Hi\"\"\"", ",,,Impact,0,0,0,0.00,,,,,,0,Layout missing,", quotePath);
    const QByteArray wip = line("\"Two\nLines\"", ",,,Impact,0,0,0,0.00,Yes,,,,,0,OK,", linesPath);
    // With both boxes on, the result equals the full export, so games brought back keep their
    // place in the list and are not added at the end in groups.
    for (const Case& c : {Case{false, false, mpu4}, Case{true, false, mpu4 + broken},
                          Case{false, true, mpu4 + wip}, Case{true, true, full}}) {
        // Removed each time, so an export that writes nothing cannot pass on the bytes of the run
        // before.
        QFile::remove(out);
        exportVia("FilteredButton", c.nonRunners, c.wips);
        EXPECT_EQ(readBytes(out).toStdString(), c.expected.toStdString()) << c.nonRunners << c.wips;
    }
}

TEST_F(ListExport, SuffixAndFailures)
{
    show(fixtureGames());
    chosen = env.games + QStringLiteral("/list");
    exportVia("FullButton", false, false);
    // A name without a suffix gets ".txt", while the ".csv" chosen next is kept and must not
    // become "list.csv.txt".
    EXPECT_TRUE(QFileInfo(chosen + QStringLiteral(".txt")).isFile());
    chosen = env.games + QStringLiteral("/list.csv");
    exportVia("FullButton", false, false);
    EXPECT_TRUE(QFileInfo(chosen).isFile());
    EXPECT_FALSE(QFileInfo(chosen + QStringLiteral(".txt")).exists());
    EXPECT_TRUE(m.boxes.empty());
    // Missing folders are not created for an export: the failure is reported with the chosen path
    // and no file appears.
    chosen = env.games + QStringLiteral("/missing/folder/list.txt");
    exportVia("FullButton", false, false);
    ASSERT_EQ(m.boxes.size(), 1u);
    EXPECT_TRUE(m.boxes[0].text.contains(nativePath(chosen)));
    EXPECT_FALSE(QFileInfo(chosen).exists());
}

// ---- find and folders

class ManagerFind : public OwnGamesShown {
protected:
    void find(const QString& text, bool cancel = false)
    {
        // Typing goes through key events, so the handler that enables the button runs as it would
        // for a user. Return in the name field then has to act like the Find button.
        onModal([=](QDialog* d) {
            auto* name = childNamed<QLineEdit>(d, "Name");
            auto* button = childNamed<QAbstractButton>(d, "Find");
            EXPECT_TRUE(name->text().isEmpty());
            EXPECT_FALSE(button->isEnabled());
            QTest::keyClicks(name, text);
            EXPECT_EQ(button->isEnabled(), !text.isEmpty());
            if (cancel)
                d->reject();
            else
                QTest::keyClick(name, Qt::Key_Return);
        });
        trigger(impl, "Find");
    }
};

TEST_F(ManagerFind, FindsIgnoringCaseAndSteps)
{
    // Three of the four names hold "club", each in another letter case or with more text after it,
    // and one does not match, so a step has to skip a row.
    const std::vector<FixtureGame> games = {
        {"A Club", "MPU4", "OK", "", "", "", "", "", "3", "", 1, 1, 1},
        {"B Plain", "MPU4", "OK", "", "", "", "", "", "3", "", 1, 1, 1},
        {"C CLUB", "MPU4", "OK", "", "", "", "", "", "3", "", 1, 1, 1},
        {"D clubs", "MPU4", "OK", "", "", "", "", "", "3", "", 1, 1, 1},
    };
    show(games);
    impl.list->setCurrentItem(rowNamed(*impl.list, QStringLiteral("B Plain")));
    find(QStringLiteral("club"));
    // The search starts at the first row and not at the selected one; from B Plain the next match
    // would have been C CLUB.
    EXPECT_EQ(currentName(*impl.list), QStringLiteral("A Club"));
    EXPECT_EQ(impl.findText, QStringLiteral("club"));

    struct Step {
        Qt::Key key;
        const char* expected;
    };
    // Forward from A Club, then back over the same matches. The step backwards from D clubs must
    // give C CLUB, so the position moves with each find.
    for (const Step& s : {Step{Qt::Key_N, "C CLUB"}, Step{Qt::Key_N, "D clubs"}, Step{Qt::Key_P, "C CLUB"},
                          Step{Qt::Key_P, "A Club"}}) {
        QTest::keyClick(impl.list, s.key, Qt::ControlModifier);
        EXPECT_EQ(currentName(*impl.list), QString::fromLatin1(s.expected));
    }
    // Past the first match backwards: no current game, nothing is selected.
    QTest::keyClick(impl.list, Qt::Key_P, Qt::ControlModifier);
    // The host has no current game at this point, so there is nothing to fall back on and the
    // selection is cleared.
    EXPECT_EQ(currentName(*impl.list), QString());
    EXPECT_TRUE(impl.list->selectedItems().isEmpty());
    // Nothing found yet: Ctrl+P starts at the last row, Ctrl+N at the first.
    QTest::keyClick(impl.list, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(currentName(*impl.list), QStringLiteral("D clubs"));
    // Selecting a row by hand makes the search start over, so Ctrl+N finds A Club at the top and
    // not the next match after B Plain.
    impl.list->setCurrentItem(rowNamed(*impl.list, QStringLiteral("B Plain")));
    QTest::keyClick(impl.list, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(currentName(*impl.list), QStringLiteral("A Club"));

    // After the last match with a current game, the current game is selected.
    m->host.currentGame = [&] { return env.game(QStringLiteral("B Plain")); };
    impl.list->setCurrentItem(rowNamed(*impl.list, QStringLiteral("D clubs")));
    // Set by hand because selecting a row resets the search. This puts it on the last match again,
    // so the next Ctrl+N runs past the end.
    impl.lastFound = impl.list->currentItem();
    QTest::keyClick(impl.list, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(currentName(*impl.list), QStringLiteral("B Plain"));

    // A text typed and cancelled is still the one Ctrl+N looks for; Ctrl+F opens the dialog.
    onModal([](QDialog* d) {
        QTest::keyClicks(childNamed<QLineEdit>(d, "Name"), QStringLiteral("PLAIN"));
        d->reject();
    });
    QTest::keyClick(impl.list, Qt::Key_F, Qt::ControlModifier);
    // Waits with events running, so the dialog may also open after the key press has returned. The
    // text typed as "PLAIN" is kept in lower case.
    QTRY_COMPARE(impl.findText, QStringLiteral("plain"));
    impl.list->setCurrentItem(rowNamed(*impl.list, QStringLiteral("A Club")));
    QTest::keyClick(impl.list, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(currentName(*impl.list), QStringLiteral("B Plain"));
}

TEST_F(ManagerFind, AdditionalFoldersIgnoreTheMainFolderAndRepeats)
{
    show(fixtureGames());
    impl.mainFolder = nativePath(env.games);
    impl.additionalFolders = {QStringLiteral("/data/One")};
    // In turn the main folder, a repeat in other letter case, a new folder with a closing slash,
    // and a cancelled choice. Only the third is added, which gives two entries with the one
    // already there.
    QStringList answers = {env.games, QStringLiteral("/DATA/one"), QStringLiteral("/data/Two/"), QString()};
    m->dialogs.chooseFolder = [&](QWidget*, const QString& title, const QString&) {
        EXPECT_EQ(title, QStringLiteral("Select Game Folder"));
        return answers.takeFirst();
    };
    onModal([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Additional Game Folders"));
        auto* add = childNamed<QAbstractButton>(d, "AddFolder");
        for (int i = 0; i < 4; ++i)
            add->click();
        auto* list = childNamed<QListWidget>(d, "Folders");
        EXPECT_EQ(list->count(), 2);
        auto* remove = childNamed<QAbstractButton>(d, "DeleteFolder");
        EXPECT_FALSE(remove->isEnabled());
        // A real click on the first entry, because the remove button is enabled only while
        // something is selected, and removing the entry ends the selection.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        EXPECT_TRUE(remove->isEnabled());
        remove->click();
        EXPECT_FALSE(remove->isEnabled());
        d->close();
    });
    trigger(impl, "SetGameDirectory");
    // The edited list is taken over when the dialog closes. "/data/One" was removed, and
    // "/data/Two/" is kept without its closing slash.
    EXPECT_EQ(impl.additionalFolders, QStringList{QStringLiteral("/data/Two")});
    EXPECT_TRUE(storedSetting("AdditionalFolders").isEmpty()) << "a named main folder saves nothing";
}

// ---- pictures

namespace {

void writePicture(const QString& path, int w, int h, QColor colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage p(w, h, QImage::Format_RGB32);
    p.fill(colour);
    // The suffix is passed on as the image format, so a file's content matches its name.
    ASSERT_TRUE(p.save(path, QFileInfo(path).suffix().toLatin1().constData())) << path.toStdString();
}

} // namespace

class ManagerPictures : public OwnGamesShown {
protected:
    QString base;
    void SetUp() override
    {
        base = env.games + QStringLiteral("/Alpha Club");
        // Writes the plain name, then _1 and _2, each with its own amount of red (0, 80, 160), so
        // the colour of one pixel tells which picture is shown.
        for (int i = 0; i < 3; ++i)
            writePicture(i == 0 ? base + ".png" : base + QStringLiteral("_%1.png").arg(i), 40, 20,
                         QColor(i * 80, 0, 0));
        // The cabinet set draws on two places: the cabinets folder, with the game's name in other
        // letter case, and the cabinet_N files beside the game. Together they make three pictures
        // of different colours, in that order.
        writePicture(env.games + "/cabinets/alpha club.png", 3000, 600, Qt::blue);
        writePicture(env.games + "/cabinet_1.png", 30, 30, Qt::green);
        writePicture(env.games + "/cabinet_2.png", 30, 30, Qt::yellow);
        show({fixtureGames()[0]});
        // The pictures are looked up on selection, so all files have to be written before this.
        impl.list->setCurrentItem(impl.list->topLevelItem(0));
    }
    QString counter() { return labelText(impl, "ImageNumber"); }
    void showTab(const char* name)
    {
        impl.managerTab->setCurrentWidget(impl.widgetNamed(QString::fromLatin1(name)));
    }
};

TEST_F(ManagerPictures, SetOrders)
{
    struct Case {
        const char* what;
        QStringList files;
        QStringList expected;
    };
    // Each number gives one picture, and a jpg comes before a png of the same number. Gaps do not
    // end the set, a number may follow the name directly, and 10 is still taken while 11 is not. A
    // gif is not picked up. Names are returned in the letter case they have on disk.
    const std::vector<Case> cases = {
        {"one per number, jpg first",
         {"Lucky.png", "Lucky_2.jpg", "Lucky_2.png"},
         {"Lucky.png", "Lucky_2.jpg"}},
        {"letter case ignored", {"LUCKY.JPG", "lucky_1.PNG"}, {"LUCKY.JPG", "lucky_1.PNG"}},
        {"bare numbers and ten",
         {"Lucky3.bmp", "Lucky_10.png", "Lucky_11.png", "Lucky.gif"},
         {"Lucky3.bmp", "Lucky_10.png"}},
        {"none", {"Other.png"}, {}},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so files of one case cannot join the set of the next.
        testsupport::TempDir dir;
        const QString folder = QString::fromStdString(dir.path());
        for (const QString& f : c.files)
            writeBytes(folder + '/' + f, "x");
        QStringList expected;
        for (const QString& f : c.expected)
            expected << folder + '/' + f;
        EXPECT_EQ(listPictureFiles(folder + QStringLiteral("/Lucky")), expected) << c.what;
    }
    EXPECT_TRUE(listPictureFiles(QString()).isEmpty());
}

TEST_F(ManagerPictures, SlideshowSmoothsThenStepsAtTheSetTime)
{
    ASSERT_EQ(impl.pictureSets[0].files.size(), 3);
    EXPECT_EQ(counter(), QStringLiteral("1 of 3"));
    EXPECT_EQ(impl.previewPicture.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_TRUE(impl.pictureTimer->isActive());
    // The first tick comes after 300 ms and only smooths the picture on show; the set time applies
    // from then on.
    EXPECT_EQ(impl.pictureTimer->interval(), 300);
    struct Case {
        const char* setting;
        int interval;
    };
    // The setting is in seconds with a least value of one: "0" and text that is no number both
    // give 1000 ms, and "5" gives 5000.
    for (const Case& c : {Case{"0", 1000}, Case{"1", 1000}, Case{"x", 1000}, Case{"5", 5000}}) {
        setSetting("SlideShowTimeout", QString::fromLatin1(c.setting));
        // Goes back to the first picture, unsmoothed, so each setting starts from the same state
        // though the round before ended on the second picture.
        impl.restartShow();
        EXPECT_FALSE(impl.pictureSets[0].smooth);
        // The tick is called directly, so the test does not wait for the timer.
        impl.pictureTick();
        EXPECT_TRUE(impl.pictureSets[0].smooth);
        EXPECT_EQ(impl.pictureTimer->interval(), c.interval) << c.setting;
        EXPECT_EQ(counter(), QStringLiteral("1 of 3")) << "the smoothing tick stays on the picture";
        impl.pictureTick();
        EXPECT_EQ(counter(), QStringLiteral("2 of 3"));
    }
    // Pause during the first 300 ms: the smoothing tick still runs, then the show stays.
    impl.restartShow();
    impl.frozen->click();
    EXPECT_TRUE(impl.pictureTimer->isActive());
    impl.pictureTick();
    EXPECT_TRUE(impl.pictureSets[0].smooth);
    // The smoothing tick is the last one while paused: it stops the timer instead of setting the
    // longer interval.
    EXPECT_FALSE(impl.pictureTimer->isActive());
    EXPECT_EQ(counter(), QStringLiteral("1 of 3"));
    impl.frozen->click();
    EXPECT_TRUE(impl.pictureTimer->isActive()) << "resuming starts the show again";
}

TEST_F(ManagerPictures, ImageMenuRotateDeleteAndViewer)
{
    showTab("CabinetTab");
    const int cabinetTab = impl.managerTab->indexOf(impl.widgetNamed(QStringLiteral("CabinetTab")));
    EXPECT_FALSE(impl.managerTab->tabIcon(cabinetTab).isNull());
    ASSERT_EQ(impl.pictureSets[1].images.size(), 3);
    EXPECT_EQ(counter(), QStringLiteral("1 of 3"));
    QMenu* menu = impl.form->findMenu(QStringLiteral("ImageMenu"));
    ASSERT_NE(menu, nullptr);
    // Opening the menu by a right click would record the picture it belongs to. The menu is never
    // popped up here, so the property is set by hand for its commands to know their target.
    menu->setProperty("PopupComponent", QVariant::fromValue<QObject*>(impl.cabinet.data()));
    QAction* rotate = impl.actionNamed(QStringLiteral("RotateClockwise"));
    QAction* remove = impl.actionNamed(QStringLiteral("DeleteImage"));
    // Emitting the signal runs the code that enables the commands without showing the menu.
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(rotate->isEnabled() || remove->isEnabled()) << "the slideshow runs";
    impl.frozen->click();
    // Runs the smoothing tick still pending after the pause, after which the paused show stands
    // still.
    impl.pictureTick();
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(rotate->isEnabled() && remove->isEnabled());

    // The 3000 x 600 picture opens a viewer of 1200 x 600.
    QTest::mouseDClick(impl.cabinet, Qt::LeftButton);
    // The viewer is a window of its own and is found by its title, which carries the picture's
    // real size.
    QWidget* viewer = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QLatin1String("Viewer - 3000 x 600"))
            viewer = w;
    ASSERT_NE(viewer, nullptr);
    // The width is limited to 1200 and the height is kept; fitting the picture in proportion would
    // have made it 240 high.
    EXPECT_EQ(viewer->size(), QSize(1200, 600));
    viewer->close();

    // Rotating writes the picture turned, whole.
    const QString first = impl.pictureSets[1].files[0];
    rotate->trigger();
    EXPECT_EQ(QImage(first).size(), QSize(600, 3000));
    // The file and the image on show must both be turned, so the display is not left with the old
    // picture until the next selection.
    EXPECT_EQ(impl.cabinet->property("gmImage").value<QImage>().size(), QSize(600, 3000));

    // Deleting the first of three shows the new first; the last one takes the mark away.
    remove->trigger();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(impl.picturePosition, 0);
    EXPECT_EQ(counter(), QStringLiteral("1 of 2"));
    // Green is cabinet_1.png, the second of the set before the deletion, so the picture itself has
    // moved up and not just the counter.
    EXPECT_EQ(impl.cabinet->property("gmImage").value<QImage>().pixelColor(0, 0), QColor(Qt::green));
    remove->trigger();
    // The counter is empty for a single picture, which still remains here; the next delete takes
    // that one too.
    EXPECT_EQ(counter(), QString());
    remove->trigger();
    EXPECT_TRUE(impl.pictureSets[1].images.isEmpty());
    EXPECT_TRUE(impl.managerTab->tabIcon(cabinetTab).isNull());
}

// ---- Open Folder over a private session bus

namespace {

// The file manager's service as the test offers it: records the items it is asked to show.
class RecordingFileManager : public QDBusVirtualObject {
public:
    QStringList shown;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // ShowItems takes the list of URIs and a startup id, so any other call is refused.
        // Returning false leaves Qt to answer the caller with an error.
        if (message.member() != QLatin1String("ShowItems") || message.arguments().size() != 2)
            return false;
        shown << message.arguments().at(0).toStringList();
        // A virtual object has to send its own reply; without it the caller would wait until its
        // call times out.
        connection.send(message.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return QString(); }
};

// A dbus-daemon of the test's own; its address, empty when it did not start.
struct PrivateBus {
    QProcess daemon;
    QString address;
    PrivateBus()
    {
        // Without forking the daemon stays a child of this process and can be killed in the
        // destructor. It prints its address to standard output, and the first line of that is read
        // below with its line end trimmed.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000))
            address = QString::fromLatin1(daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // The process is ended and waited for, as a QProcess destroyed while still running
        // complains and blocks.
        daemon.kill();
        daemon.waitForFinished(2000);
    }
};

} // namespace

TEST_F(ManagerCommands, OpenFolderAsksTheFileManagerOrOpensTheFolder)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon is needed (scripts/packages.txt)";
    const QString game = impl.entryOfRow(impl.list->topLevelItem(0))->strings[kPath];
    QList<QUrl> opened;
    const auto open = [&](const QUrl& folder) { opened << folder; };

    // Without the service the folder opens.
    EXPECT_FALSE(showInFileManager(game, bus.address, open));
    // With no service on the bus the function returns false and hands the opener the folder, not
    // the game file.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(env.games)});

    // The service gets a connection of its own under a separate name, so it joins the private bus
    // like another program would. The object is registered before the service name, so it can
    // answer as soon as the name is visible.
    QDBusConnection offer = QDBusConnection::connectToBus(bus.address, QStringLiteral("test-file-manager"));
    ASSERT_TRUE(offer.isConnected());
    RecordingFileManager manager;
    ASSERT_TRUE(offer.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
    ASSERT_TRUE(offer.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    EXPECT_TRUE(showInFileManager(game, bus.address, open));
    // The file manager is given the URL of the game file, so that it can show the file itself
    // within its folder.
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(game).toString()});
    EXPECT_EQ(opened.size(), 1) << "the folder is not opened as well";
    // The object is taken off the bus before `manager` is destroyed, and the connection is closed
    // before the daemon ends with `bus`.
    offer.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("test-file-manager"));
}
