// The list file: its byte format, the store folder's key, the loading and saving rules and the
// failures that must leave the old file whole.
#include "base/testsupport/tools.h"
#include "library/tests/libraryfixture.h"

#include "base/errorlog.h"

#include <QCoreApplication>
#include <QProcess>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace librarytest;
using gamemgr::kPath;

namespace {

// Gives the first ten hex digits of the SHA-1 as the system's own sha1sum prints them, so the keys
// are checked against a second implementation and not against the code under test.
QString sha1sumOf(const QByteArray& text)
{
    QProcess p;
    p.start(QStringLiteral("sha1sum"), {});
    p.waitForStarted();
    p.write(text);
    // sha1sum reads to the end of its input before it prints. Without closing the channel it would
    // go on waiting and waitForFinished would run into its time limit.
    p.closeWriteChannel();
    p.waitForFinished();
    return QString::fromLatin1(p.readAllStandardOutput().left(10));
}

} // namespace

// A string is stored behind a 16-bit count, so 65535 units is the most it can hold. The cases lie
// at both ends of that range and beyond it: 70000 units must come back as the first 65535, with
// the fields after them still readable.
TEST(GameListStore, StringsRoundTripAndLongOnesAreCut)
{
    struct Case {
        const char* name;
        qsizetype units;
        qsizetype stored;
    };
    const Case cases[] = {
        {"empty", 0, 0}, {"one unit", 1, 1}, {"65535 units", 65535, 65535}, {"70000 units", 70000, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList r = recordTexts(QStringLiteral("n"), QStringLiteral("/g/a.gam"));
        // A character outside Latin-1 that takes one UTF-16 unit, so both bytes of the unit carry
        // a value and the number of characters equals the number of units.
        r[2] = QString(c.units, QChar(0x20AC));
        QByteArray data;
        gamemgr::appendListRecord(data, r);
        int pos = 0;
        QStringList back;
        ASSERT_TRUE(gamemgr::readListRecord(data, pos, back));
        // The reader has to end exactly at the end of the data. A count that did not fit the units
        // written after it would leave the position elsewhere.
        EXPECT_EQ(pos, data.size());
        ASSERT_EQ(back.size(), 16);
        EXPECT_EQ(back[2].size(), c.stored);
        EXPECT_EQ(back[2], r[2].left(c.stored));
        EXPECT_EQ(back[15], QStringLiteral("/g/a.gam"));
    }
    // The bytes themselves: count, then UTF-16 little-endian units.
    QByteArray one;
    QStringList r(16);
    r[0] = QStringLiteral("A\u20AC");
    gamemgr::appendListRecord(one, r);
    // The length is given because the literal contains zero bytes and would otherwise end at the
    // first one. 02 00 is the count, 41 00 the letter A and AC 20 the second character.
    EXPECT_EQ(one.left(6), QByteArray("\x02\x00\x41\x00\xAC\x20", 6));
    // Six bytes for the first string, then two for the zero count of each of the 15 empty ones: 36
    // in all.
    EXPECT_EQ(one.size(), 6 + 15 * 2);
}

// A record is taken when all of its strings are there; one cut short is dropped without losing the
// records before it, and without marking the list as changed.
TEST(GameListStore, TruncatedAndEmptyFilesLoadWhatIsWhole)
{
    LibraryEnv env;
    const QString a = env.runner(QStringLiteral("a/a.gam"));
    const QString b = env.runner(QStringLiteral("b/b.gam"));
    const QByteArray whole =
        listBytes({recordTexts(QStringLiteral("A"), a), recordTexts(QStringLiteral("B"), b)});
    // The last record without its final string (the path), and without its last byte only.
    const QByteArray lastPath = listBytes({{}}).left(0);
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList names;
    };
    // The final string takes 2 bytes for its count and 2 for each unit of the path, so a path of
    // 20 units means cutting 42 bytes. The last case has half a count and must not be read beyond
    // its end.
    const Case cases[] = {
        {"whole", whole, {QStringLiteral("A"), QStringLiteral("B")}},
        {"last record lacks its final string",
         whole.left(whole.size() - 2 - 2 * b.size()),
         {QStringLiteral("A")}},
        {"last byte missing", whole.left(whole.size() - 1), {QStringLiteral("A")}},
        {"zero bytes", QByteArray(), {}},
        {"one byte", QByteArray(1, '\x05'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = gamemgr::storeFolder(env.games) + QLatin1String(gamemgr::kListFileName);
        // Written before the manager is made, so that it finds these bytes when it loads.
        ASSERT_TRUE(writeBytes(file, c.bytes));
        TestManager m;
        QStringList names;
        for (const auto& e : m->games())
            names << e[0];
        EXPECT_EQ(names, c.names);
        EXPECT_FALSE(m->changed());
    }
    (void)lastPath;
}

TEST(GameListStore, RecordsOfVanishedGamesAreDroppedAtLoadAndLeaveAtTheNextSave)
{
    LibraryEnv env;
    const QString a = env.runner(QStringLiteral("a/a.gam"));
    const QString file = gamemgr::storeFolder(env.games) + QLatin1String(gamemgr::kListFileName);
    // No file is made for the path of the second record, so that one counts as vanished.
    const QByteArray both =
        listBytes({recordTexts(QStringLiteral("A"), a),
                   recordTexts(QStringLiteral("Gone"), env.game(QStringLiteral("gone.gam")))});
    ASSERT_TRUE(writeBytes(file, both));
    TestManager m;
    ASSERT_EQ(m->games().size(), 1);
    EXPECT_EQ(readBytes(file), both) << "loading writes nothing";
    // Set by hand because nothing else in this test marks the list as changed.
    m.impl().dirty = true;
    m->saveList();
    // The file now has the size of the single record A, so the dropped one was not written back.
    EXPECT_EQ(readBytes(file).size(), listBytes({recordTexts(QStringLiteral("A"), a)}).size());
}

// An empty list is treated in two ways. Without a list file nothing is created, but where one
// exists it is cut to zero bytes, so that the removed games do not come back at the next load.
TEST(GameListStore, EmptyListSaveRules)
{
    LibraryEnv env;
    const QString file = gamemgr::storeFolder(env.games) + QLatin1String(gamemgr::kListFileName);
    {
        TestManager m;
        m.impl().dirty = true;
        m.impl().saveList();
        EXPECT_FALSE(QFileInfo::exists(file)) << "an empty list without a file creates nothing";
        EXPECT_FALSE(QFileInfo::exists(gamemgr::storeFolder(env.games))) << "not even the store folder";
    }
    const QString a = env.runner(QStringLiteral("a/a.gam"));
    // Put in place after the first manager is gone, so the second one starts with one game and a
    // file to empty.
    ASSERT_TRUE(writeBytes(file, listBytes({recordTexts(QStringLiteral("A"), a)})));
    TestManager m;
    ASSERT_EQ(m->games().size(), 1);
    m.impl().clearRecords();
    m.impl().dirty = true;
    m->saveList();
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(QFileInfo(file).size(), 0) << "an emptied list writes a zero-byte file";
    EXPECT_FALSE(m->changed());
    const QString note =
        QString::fromUtf8(readBytes(gamemgr::storeFolder(env.games) + QStringLiteral("folder.txt")));
    // The save also leaves a note beside the list that names the games folder in plain text,
    // because the folder's hashed key does not show the full path. Its lines end in CR LF.
    EXPECT_EQ(note, QStringLiteral("VORN's Game Manager list for the Main Game Folder:\r\n") + env.games +
                        QStringLiteral("\r\n"));
    // entryList sorts by name, so the two files can be compared in a fixed order.
    const QStringList left = QDir(gamemgr::storeFolder(env.games)).entryList(QDir::Files);
    EXPECT_EQ(left, (QStringList{QStringLiteral("folder.txt"), QLatin1String(gamemgr::kListFileName)}))
        << "no temporary file stays";
}

// A key is the last part of the path, a hyphen and ten digits of the hash. The path is tidied
// first: backslashes become slashes, "." and ".." are resolved and a trailing slash goes, so the
// first two cases share a key. Case is kept and gives another key.
TEST(GameListStore, KeysAreTheFolderNameAndTheHashOfThePathAsWritten)
{
    ZENDRY_REQUIRE_TOOLS("sha1sum");
    LibraryEnv env;
    struct Case {
        const char* folder;
        const char* hashed;
        // The readable part: at most 40 characters, with square brackets turned into underscores
        // and "drive" for a bare drive. Shortening it does not touch the hash, which is taken over
        // the whole path.
        const char* name;
    };
    const Case cases[] = {
        {"d:/games/fruit machines", "d:/games/fruit machines", "fruit machines"},
        {"d:\\games\\fruit machines\\", "d:/games/fruit machines", "fruit machines"},
        {"D:\\Games\\Fruit Machines", "D:/Games/Fruit Machines", "Fruit Machines"},
        {"e:\\", "e:/", "drive"},
        {"/srv/games/./reels/../Machines [UK]", "/srv/games/Machines [UK]", "Machines _UK_"},
        {"/srv/games/a-name-that-is-much-longer-than-forty-characters-in-all",
         "/srv/games/a-name-that-is-much-longer-than-forty-characters-in-all",
         "a-name-that-is-much-longer-than-forty-ch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString key = gamemgr::storeKey(QString::fromUtf8(c.folder));
        EXPECT_EQ(key, QString::fromUtf8(c.name) + QLatin1Char('-') + sha1sumOf(QByteArray(c.hashed)));
        EXPECT_EQ(gamemgr::storeFolder(QString::fromUtf8(c.folder)),
                  env.user + QStringLiteral("GameManager/") + key + "/");
    }
    // The published keys of the lower-case spellings.
    EXPECT_EQ(gamemgr::storeKey(QStringLiteral("d:/games/fruit machines/")),
              QStringLiteral("fruit machines-9b96af5fbd"));
    // A fixed result, which holds the key in place whatever the sha1sum helper returns.
    EXPECT_EQ(gamemgr::storeKey(QStringLiteral("e:\\")), QStringLiteral("drive-cc517f3c0f"));
    EXPECT_EQ(gamemgr::storeKey(QString()), QStringLiteral("default"));
    EXPECT_EQ(gamemgr::storeKey(env.user), QStringLiteral("default"));
    // The path is tidied before it is compared with the user data folder, so another spelling of
    // that folder gives the default key too.
    EXPECT_EQ(gamemgr::storeKey(env.user + QStringLiteral("/./")), QStringLiteral("default"));
    EXPECT_NE(gamemgr::storeKey(env.user.toUpper()), QStringLiteral("default")) << "paths keep their case";
}

// With no main folder of its own the manager uses the store "default". A list lying directly in
// the user data folder is loaded from there on and must arrive in the store byte for byte.
TEST(GameListStore, DefaultStoreTakesOverTheListOfTheUserDataFolder)
{
    LibraryEnv env(false);
    const QString a = env.runner(QStringLiteral("a/a.gam"));
    const QByteArray list = listBytes({recordTexts(QStringLiteral("A"), a)});
    ASSERT_TRUE(writeBytes(env.user + QLatin1String(gamemgr::kListFileName), list));
    TestManager m;
    EXPECT_EQ(m->storeFolder(), gamemgr::nativePath(env.user + QStringLiteral("GameManager/default")));
    ASSERT_EQ(m->games().size(), 1);
    // Field 12 of a listed game is the path of its file.
    EXPECT_EQ(m->games()[0][12], a);
    EXPECT_EQ(
        readBytes(env.user + QStringLiteral("GameManager/default/") + QLatin1String(gamemgr::kListFileName)),
        list);
    EXPECT_FALSE(m->hasOwnMainFolder());
    EXPECT_FALSE(m->busy());
}

TEST(GameListStore, TestRunWithoutANamedFolderWritesNothing)
{
    LibraryEnv env(false);
    TestManager m;
    m.impl().addRecord(recordTexts(QStringLiteral("A"), env.runner(QStringLiteral("a/a.gam"))));
    m.impl().dirty = true;
    m->saveList();
    // The save is refused quietly: the flag stays up, no folder appears and no message box is
    // shown.
    EXPECT_TRUE(m->changed()) << "nothing was saved";
    EXPECT_FALSE(QFileInfo::exists(env.user + QStringLiteral("GameManager")));
    EXPECT_TRUE(m.boxes.empty());
    // Set while the same manager lives on, so the variable has to be looked at when saving and not
    // just once at the start. ScopedEnv holds it until the end of the test.
    testsupport::ScopedEnv saves("VORN_TEST_SAVES", "1");
    m->saveList();
    EXPECT_FALSE(m->changed()) << "a test run that saves writes";
    EXPECT_TRUE(QFileInfo(m.impl().listFile()).isFile());
}

// Each case blocks the save in its own way, then undoes that and saves again. The first save must
// leave the old bytes, warn once and keep the changed flag; the second must succeed on the
// strength of that flag alone.
TEST(GameListStore, FailedSaveKeepsTheOldFileAndTheChangedFlag)
{
    struct Case {
        const char* name;
        // Makes the save fail in the store folder; the returned step undoes it.
        std::function<std::function<void()>(const QString& store)> block;
        // Set for a case that relies on file permissions, which do not hold back the superuser.
        bool needsOwnPermissions;
    };
    // Has to be the very name the save gives its temporary file, made from the process number, as
    // in tmp4711.$$$. With another name the folder made below would block nothing.
    const QString temp = QStringLiteral("tmp%1.$$$").arg(QCoreApplication::applicationPid());
    const Case cases[] = {
        {"read-only store folder",
         [](const QString& store) {
             ::chmod(store.toLocal8Bit().constData(), 0555);
             // Captures the path by value, because the step is called after the function that was
             // given the reference has returned.
             return std::function<void()>([store] { ::chmod(store.toLocal8Bit().constData(), 0755); });
         },
         true},
        {"temporary file name taken by a folder",
         [temp](const QString& store) {
             QDir().mkpath(store + temp);
             return std::function<void()>([store, temp] { QDir(store + temp).removeRecursively(); });
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The superuser writes into read-only folders: that way cannot fail for it.
        if (c.needsOwnPermissions && ::geteuid() == 0)
            continue;
        LibraryEnv env;
        const QString a = env.runner(QStringLiteral("a/a.gam"));
        const QString store = gamemgr::storeFolder(env.games);
        const QString target = store + QLatin1String(gamemgr::kListFileName);
        const QByteArray old = listBytes({recordTexts(QStringLiteral("A"), a)});
        ASSERT_TRUE(writeBytes(target, old));
        TestManager m;
        const QStringList b = recordTexts(QStringLiteral("B"), env.runner(QStringLiteral("b/b.gam")));
        m.impl().addRecord(b);
        m.impl().dirty = true;
        // Blocked after the manager has loaded and the game files exist, so that the save alone
        // runs into it.
        const std::function<void()> undo = c.block(store);
        m->saveList();
        // Undone before the checks: a failing ASSERT leaves the test at once, and the store folder
        // would stay read-only.
        undo();
        ASSERT_EQ(m.boxes.size(), 1u);
        EXPECT_EQ(m.boxes[0].icon, gamemgr::ManagerDialogs::Warning);
        EXPECT_EQ(m.boxes[0].title, QStringLiteral("Error"));
        EXPECT_EQ(m.boxes[0].text, QStringLiteral("Cannot Save GameDB file!\r\n") + target);
        EXPECT_EQ(readBytes(target), old);
        EXPECT_TRUE(m->changed());
        EXPECT_FALSE(QFileInfo(store + temp).isFile());
        m->saveList();
        EXPECT_FALSE(m->changed()) << "the next save writes again";
        // The old record keeps its bytes and its place, and the new one follows it.
        EXPECT_EQ(readBytes(target), old + listBytes({b}));
    }
}

// Here the temporary file can be written and the last step fails, the move onto the target. The
// save must then remove its temporary file, warn, write to the error log and leave the flag up.
TEST(GameListStore, FailedReplaceLogsAndKeepsTheTarget)
{
    LibraryEnv env;
    const QString store = gamemgr::storeFolder(env.games);
    const QString target = store + QLatin1String(gamemgr::kListFileName);
    // A folder with something in it where the list file goes: the move over it fails.
    ASSERT_TRUE(writeBytes(target + QStringLiteral("/inside"), "kept"));
    TestManager m;
    m.impl().addRecord(recordTexts(QStringLiteral("A"), env.runner(QStringLiteral("a/a.gam"))));
    m.impl().dirty = true;
    m->saveList();
    ASSERT_EQ(m.boxes.size(), 1u);
    EXPECT_EQ(m.boxes[0].text, QStringLiteral("Cannot Save GameDB file!\r\n") + target);
    EXPECT_TRUE(m->changed());
    EXPECT_EQ(readBytes(target + QStringLiteral("/inside")), QByteArray("kept"));
    EXPECT_EQ(QDir(store).entryList(QDir::Files).filter(QStringLiteral("$$$")).size(), 0)
        << "the temporary file went";
    const QString log = QString::fromUtf8(readBytes(QString::fromStdString(vorn::errorLogPath())));
    EXPECT_TRUE(log.contains(QStringLiteral("cannot replace the games database ") + target));
}

TEST(GameListStore, WindowsPathsFindTheirGamesBelowTheFolderIgnoringCase)
{
    LibraryEnv env;
    const QString club = env.runner(QStringLiteral("Reels/Club.GAM"));
    // A game outside the games folder. The entry with ".." must find nothing, although a file of
    // that name exists.
    const QString outside = QString::fromStdString(env.dir.path()) + QStringLiteral("/club.gam");
    writeBytes(outside, "System MPU4\n");
    struct Case {
        const char* listed;
        QString found;
    };
    // What counts is the tail of the listed path: Reels\club.gam exists below the games folder in
    // other capitals, so it is found whether D:\Games, D:\Other or nothing stands before it. The
    // result has the spelling on disk, Club.GAM.
    const Case cases[] = {
        {"D:\\Games\\Reels\\club.gam", club},
        {"D:\\Other\\REELS\\CLUB.gam", club},
        {"reels\\club.gam", club},
        {"D:\\Games\\Reels\\missing.gam", QString()},
        {"D:\\Games\\..\\club.gam", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        EXPECT_EQ(gamemgr::localGamePath(QString::fromUtf8(c.listed), env.games), c.found);
    }
    EXPECT_EQ(gamemgr::localGamePath(club, QString()), club) << "a path of this system is taken as it is";
}

TEST(GameListStore, AddRecordKeepsTheTechnologiesSortedAndSingle)
{
    LibraryEnv env;
    TestManager m;
    // Seven records give four technologies. "mpu4" and "Scorpion4" repeat earlier ones in other
    // capitals, so the first spelling stays, and the empty text adds none. The order ignores case
    // too, or "scorpion4" would not be a test of it.
    for (const char* s : {"MPU4", "scorpion4", "Impact", "mpu4", "", "Scorpion4", "A"})
        m.impl().addRecord(recordTexts(QStringLiteral("x"), QStringLiteral("/x.gam"), QString::fromUtf8(s)));
    EXPECT_EQ(m.impl().technologies, (QStringList{QStringLiteral("A"), QStringLiteral("Impact"),
                                                  QStringLiteral("MPU4"), QStringLiteral("scorpion4")}));
    // The exclusion list grows in step with the technologies, one entry for each of the four.
    EXPECT_EQ(m.impl().techExcluded.size(), 4);
    QStringList shortOne{QStringLiteral("short")};
    // A record given with one string is filled up to 16, so code that reads a later field by its
    // index stays within the list.
    EXPECT_EQ(m.impl().addRecord(shortOne)->strings.size(), 16);
}
