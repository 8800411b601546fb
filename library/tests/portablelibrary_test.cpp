// The portable library's store over temporary folders: what each kind of damaged file turns
// into, the backup, the read-only store, unknown members kept, the stored time, the file name
// and the process-wide store per games folder.
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/stderrcapture.h"
#include "base/testsupport/tempdir.h"
#include "library/portablelibrary.h"
#include "library/tests/libraryfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using librarytest::readBytes;
using librarytest::writeBytes;

// 2024-03-05T19:04:11.250Z
constexpr std::int64_t kWhen = 1709665451250;

// A temporary folder with the paths of a store and its backup. Members are initialised in the
// order they are declared, so dir has to stay before file, and file before backup.
struct StoreDir {
    testsupport::TempDir dir;
    QString file = QString::fromStdString(dir.file("lib/portable.json"));
    QString backup = file + QStringLiteral(".bak");

    // Gives bare file names without the folder, sorted by name so that tests can compare whole
    // lists. A folder that does not exist gives an empty list.
    QStringList damagedCopies() const
    {
        return QDir(QFileInfo(file).absolutePath())
            .entryList({QStringLiteral("portable.json.damaged-*")}, QDir::Files, QDir::Name);
    }
    // Bytes that are not a JSON object give an empty object here, so a test then fails on a
    // missing member instead of stopping earlier.
    QJsonObject fileObject() const { return QJsonDocument::fromJson(readBytes(file)).object(); }
};

// The argument is pasted in as it stands and so must be JSON text itself. The first literal is
// wrapped in a QByteArray because two plain character pointers cannot be added.
QByteArray validLibrary(const char* games)
{
    return QByteArray(R"({"format": "VORN Portable library", "version": 1, "games": )") + games + "}";
}

// Loading alone must not create a file. The first change creates it and has nothing to back up;
// the second change moves the previous contents into the backup.
TEST(PortableLibraryStore, NoFileAndNoBackupWritesOnlyOnChange)
{
    StoreDir d;
    PortableLibrary lib(d.file);
    lib.load();
    EXPECT_TRUE(lib.message().isEmpty());
    EXPECT_TRUE(lib.writable());
    EXPECT_TRUE(lib.gameEntry(QStringLiteral("a.gam")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(d.file));

    ASSERT_TRUE(lib.setLastPlayed(QStringLiteral("a.gam"), kWhen));
    const QJsonObject first = d.fileObject();
    EXPECT_EQ(first.value("format").toString(), QStringLiteral("VORN Portable library"));
    EXPECT_EQ(first.value("version").toInt(), 1);
    EXPECT_TRUE(first.value("games").toObject().contains("a.gam"));
    EXPECT_FALSE(QFileInfo::exists(d.backup));

    // Read between the two changes, since the backup must hold exactly the bytes that the second
    // save replaces.
    const QByteArray firstBytes = readBytes(d.file);
    ASSERT_TRUE(lib.setLastPlayed(QStringLiteral("b.gam"), kWhen));
    EXPECT_EQ(readBytes(d.backup), firstBytes);
    EXPECT_TRUE(d.fileObject().value("games").toObject().contains("b.gam"));
}

// One damaged file and the reason the message must give for it.
struct DamagedCase {
    const char* name;
    QByteArray bytes;
    const char* reason; // nullptr: the JSON parser's own text
};

TEST(PortableLibraryStore, DamagedFileIsCopiedAsideAndReplacedByAnEmptyLibrary)
{
    // The rows fail at successive stages: the text as JSON, the type of the top value, the format,
    // the version and last the games. A version has to be a whole number of at least 1, so 0, "1"
    // and 1.5 are all refused with the same reason.
    const DamagedCase cases[] = {
        {"not JSON", "{\"format\": ", nullptr},
        {"an array", "[]", "not a JSON object"},
        {"another format", R"({"format": "VORN Other", "version": 1})", "not this format"},
        {"format not a string", R"({"format": 7, "version": 1})", "not this format"},
        {"version 0", R"({"format": "VORN Portable library", "version": 0})", "no version"},
        {"version a string", R"({"format": "VORN Portable library", "version": "1"})", "no version"},
        {"version fractional", R"({"format": "VORN Portable library", "version": 1.5})", "no version"},
        {"no version", R"({"format": "VORN Portable library"})", "no version"},
        {"games an array", R"({"format": "VORN Portable library", "version": 1, "games": []})",
         "its games are not a JSON object"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDir d;
        ASSERT_TRUE(writeBytes(d.file, c.bytes));
        PortableLibrary lib(d.file);
        // The clock is fixed before load, because load names the copy after the current time.
        // 1709665451250 ms is 19:04:11.250 UTC on 5 March 2024, which gives 20240305-190411-250.
        lib.nowMs = [] { return kWhen; };
        lib.load();
        const QString copy = QStringLiteral("portable.json.damaged-20240305-190411-250");
        ASSERT_EQ(d.damagedCopies(), QStringList{copy});
        // The copy must match byte for byte, as it is what the user has left to recover names
        // from.
        EXPECT_EQ(readBytes(QFileInfo(d.file).absolutePath() + QLatin1Char('/') + copy), c.bytes);
        // Where the parser words the reason, the expected text is asked of parse itself, so the
        // test does not depend on the wording of the Qt in use.
        const QString reason =
            c.reason ? QString::fromLatin1(c.reason) : PortableLibrary::parse(c.bytes).reason;
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(lib.message(),
                  QStringLiteral("The library's names, favourites and history were damaged (%1); a "
                                 "copy was kept as %2.")
                      .arg(reason, copy));
        EXPECT_TRUE(lib.writable());
        // The replacement is written during load, without waiting for a change. No backup appears,
        // so the damaged bytes do not end up as the previous copy.
        EXPECT_TRUE(PortableLibrary::parse(readBytes(d.file)).ok());
        EXPECT_TRUE(d.fileObject().value("games").toObject().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(d.backup));
    }
}

// A file with a higher version is still read, and a save must not lower its version or lose
// members that this code does not use.
TEST(PortableLibraryStore, AcceptsAnyWholeVersionAndKeepsUnknownMembers)
{
    StoreDir d;
    ASSERT_TRUE(
        writeBytes(d.file, R"({"format": "VORN Portable library", "version": 3, "theme": {"dark": true},
        "games": {"Reels/Club.gam": {"name": "My club", "favourite": true}}})"));
    PortableLibrary lib(d.file);
    lib.load();
    EXPECT_TRUE(lib.message().isEmpty());
    EXPECT_EQ(lib.gameName(QStringLiteral("Reels/Club.gam")), QStringLiteral("My club"));
    // Saving rewrites the whole file, so whatever was not carried over from the loaded one would
    // be gone from here on.
    ASSERT_TRUE(lib.setLastPlayed(QStringLiteral("Reels/Club.gam"), kWhen));

    const QJsonObject top = d.fileObject();
    EXPECT_EQ(top.value("version").toInt(), 3);
    EXPECT_EQ(top.value("theme").toObject().value("dark"), QJsonValue(true));
    const QJsonObject entry = top.value("games").toObject().value("Reels/Club.gam").toObject();
    EXPECT_EQ(entry.value("favourite"), QJsonValue(true));
    EXPECT_EQ(entry.value("name").toString(), QStringLiteral("My club"));
    // The time is stored as UTC text with milliseconds, so the 250 ms of kWhen survive.
    EXPECT_EQ(entry.value("lastPlayed").toString(), QStringLiteral("2024-03-05T19:04:11.250Z"));
}

TEST(PortableLibraryStore, DamagedFileWithAValidBackupIsRewrittenFromIt)
{
    StoreDir d;
    const QByteArray good = validLibrary(R"({"a.gam": {"name": "Kept"}})");
    ASSERT_TRUE(writeBytes(d.backup, good));
    // The file is damaged while the backup is good. An ordinary save turns the old file into the
    // backup, which here would put these two bytes over the only good copy; the last check guards
    // against that.
    ASSERT_TRUE(writeBytes(d.file, "[]"));
    PortableLibrary lib(d.file);
    lib.nowMs = [] { return kWhen; };
    lib.load();
    // Both sentences are expected, in this order: what happened to the damaged file, then where
    // the names now come from.
    EXPECT_EQ(lib.message(),
              QStringLiteral("The library's names, favourites and history were damaged (not a JSON "
                             "object); a copy was kept as portable.json.damaged-20240305-190411-250. "
                             "The previous copy (portable.json.bak) is used."));
    EXPECT_EQ(lib.gameName(QStringLiteral("a.gam")), QStringLiteral("Kept"));
    // The names are back in the main file after load alone, not just in memory.
    EXPECT_EQ(d.fileObject().value("games").toObject().value("a.gam").toObject().value("name").toString(),
              QStringLiteral("Kept"));
    // The backup was the only good copy and stays one.
    EXPECT_TRUE(PortableLibrary::parse(readBytes(d.backup)).ok());
}

TEST(PortableLibraryStore, MissingFileWithAValidBackupIsRestored)
{
    StoreDir d;
    ASSERT_TRUE(writeBytes(d.backup, validLibrary(R"({"a.gam": {"name": "Kept"}})")));
    PortableLibrary lib(d.file);
    lib.load();
    // Nothing was damaged, so only the sentence about the backup is given.
    EXPECT_EQ(lib.message(), QStringLiteral("The previous copy (portable.json.bak) is used."));
    EXPECT_EQ(d.fileObject().value("games").toObject().value("a.gam").toObject().value("name").toString(),
              QStringLiteral("Kept"));
}

TEST(PortableLibraryStore, SecondDamagedCopyInTheSameMillisecondIsNumbered)
{
    StoreDir d;
    // Each load replaces the damaged file with an empty library, so every round has to damage it
    // afresh. With the clock standing still the plain name is free just once, and the next copies
    // take -2 and -3.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(writeBytes(d.file, "[]"));
        PortableLibrary lib(d.file);
        lib.nowMs = [] { return kWhen; };
        lib.load();
    }
    EXPECT_EQ(d.damagedCopies(),
              (QStringList{QStringLiteral("portable.json.damaged-20240305-190411-250"),
                           QStringLiteral("portable.json.damaged-20240305-190411-250-2"),
                           QStringLiteral("portable.json.damaged-20240305-190411-250-3")}));
}

TEST(PortableLibraryStore, DamagedFileThatCannotBeCopiedAsideMakesTheStoreReadOnly)
{
    StoreDir d;
    ASSERT_TRUE(writeBytes(d.file, "[]"));
    // Every name a copy could take is in use already.
    const QString base = d.file + QStringLiteral(".damaged-20240305-190411-250");
    ASSERT_TRUE(writeBytes(base, "x"));
    // With the unnumbered name this occupies 999 names, from the plain one to -999. The store
    // tries no further number and gives up.
    for (int n = 2; n <= 999; ++n)
        ASSERT_TRUE(writeBytes(base + QStringLiteral("-%1").arg(n), "x"));
    PortableLibrary lib(d.file);
    lib.nowMs = [] { return kWhen; };
    lib.load();
    // Without a copy the damaged bytes may not be overwritten, so the store stops writing. The
    // message says "are damaged" here, since the file stays as it is.
    EXPECT_FALSE(lib.writable());
    EXPECT_EQ(lib.message(),
              QStringLiteral("The library's names, favourites and history are damaged (not a JSON "
                             "object) and could not be copied aside; changes made now are not "
                             "kept."));
    EXPECT_FALSE(lib.setLastPlayed(QStringLiteral("a.gam"), kWhen));
    // The refused change must leave the damaged file untouched, as no other copy of it exists.
    EXPECT_EQ(readBytes(d.file), QByteArray("[]"));
}

TEST(PortableLibraryStore, FileThatCannotBeOpenedMakesTheStoreReadOnly)
{
    // A folder in the file's place cannot be opened by anyone; mode 000 only by users whom the
    // mode binds, which root is not.
    struct Unreadable {
        const char* name;
        bool folder;
    };
    std::vector<Unreadable> cases = {{"a folder in its place", true}};
    // Root may open a file whatever its mode, so under root the second case would find a readable
    // store and fail.
    if (::geteuid() != 0)
        cases.push_back({"mode 000", false});
    for (const Unreadable& c : cases) {
        SCOPED_TRACE(c.name);
        StoreDir d;
        const QByteArray good = validLibrary(R"({"a.gam": {"name": "Kept"}})");
        // A good backup is put in place on purpose: the checks below show that it is neither used
        // nor changed.
        ASSERT_TRUE(writeBytes(d.backup, good));
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(d.file));
        else {
            ASSERT_TRUE(writeBytes(d.file, good));
            ASSERT_EQ(::chmod(d.file.toLocal8Bit().constData(), 0), 0);
        }
        PortableLibrary lib(d.file);
        lib.load();
        EXPECT_FALSE(lib.writable());
        // Only the two ends are compared, because the text in the brackets tells why the file
        // could not be opened and may differ between the cases.
        EXPECT_TRUE(lib.message().startsWith(
            QStringLiteral("The library's names, favourites and history could not be read (")));
        EXPECT_TRUE(lib.message().endsWith(QStringLiteral("); changes made now are not kept.")));
        // The backup is not tried: nothing is known of the names.
        EXPECT_TRUE(lib.gameName(QStringLiteral("a.gam")).isEmpty());
        // False means that the change was not saved, yet the next line finds it in memory: the
        // store goes on working for this run.
        EXPECT_FALSE(lib.setLastPlayed(QStringLiteral("a.gam"), kWhen));
        EXPECT_FALSE(lib.gameEntry(QStringLiteral("a.gam")).value("lastPlayed").toString().isEmpty());
        EXPECT_EQ(readBytes(d.backup), good);
        EXPECT_TRUE(d.damagedCopies().isEmpty());
        // Gives the owner access again before the temporary folder is cleared away.
        if (!c.folder)
            ::chmod(d.file.toLocal8Bit().constData(), 0600);
    }
}

TEST(PortableLibraryStore, RemoveGame)
{
    StoreDir d;
    ASSERT_TRUE(writeBytes(d.file, validLibrary(R"({"a.gam": {"name": "A"}, "b.gam": {"name": "B"}})")));
    PortableLibrary lib(d.file);
    lib.load();
    // Serves twice: removing an unknown game must leave the file at these bytes, and the real
    // removal must put them into the backup.
    const QByteArray before = readBytes(d.file);
    // Removing a game that is not there counts as success. Nothing is written for it, which the
    // missing backup confirms.
    EXPECT_TRUE(lib.removeGame(QStringLiteral("none.gam")));
    EXPECT_EQ(readBytes(d.file), before);
    EXPECT_FALSE(QFileInfo::exists(d.backup));

    EXPECT_TRUE(lib.removeGame(QStringLiteral("a.gam")));
    const QJsonObject games = d.fileObject().value("games").toObject();
    EXPECT_FALSE(games.contains("a.gam"));
    EXPECT_EQ(games.value("b.gam").toObject().value("name").toString(), QStringLiteral("B"));
    EXPECT_EQ(readBytes(d.backup), before);
}

// Two ways for a save to fail: a store with an empty path, and one whose folder cannot be created.
TEST(PortableLibraryStore, SaveWithoutAFileOrWhenTheFolderCannotBeMadeFails)
{
    testsupport::TempDir dir;
    PortableLibrary none{QString()};
    none.load();
    EXPECT_FALSE(none.save());
    // A plain file where the store's folder should be.
    const QString blocker = QString::fromStdString(dir.file("blocker"));
    // A file in the folder's place stops the folder from being made even for root, which a mode
    // would not. The last check makes sure that it was not replaced.
    ASSERT_TRUE(writeBytes(blocker, "x"));
    PortableLibrary lib(blocker + QStringLiteral("/portable.json"));
    lib.load();
    EXPECT_FALSE(lib.setLastPlayed(QStringLiteral("a.gam"), kWhen));
    EXPECT_EQ(readBytes(blocker), QByteArray("x"));
}

// Reckons the digest with the system's md5sum, so the expected names do not come from the code
// under test. An empty result means that the tool could not be started; the caller checks for that
// by length.
std::string md5sumOf(const QByteArray& bytes)
{
    QProcess p;
    p.start(QStringLiteral("md5sum"), {});
    if (!p.waitForStarted())
        return {};
    p.write(bytes);
    // md5sum reads to the end of its input. Without closing the channel it would go on waiting,
    // and waitForFinished would run into its time limit.
    p.closeWriteChannel();
    p.waitForFinished();
    // The output is the digest in 32 hex digits followed by the name of the input, which is cut
    // off.
    return p.readAllStandardOutput().left(32).toStdString();
}

TEST(PortableLibraryStore, FileNameFromTheDigestOfTheGamesFolder)
{
    testsupport::TempDir dir;
    const QString root = QString::fromStdString(dir.path());
    // The two folders as passed in, then the cleaned games folder that is hashed and the folder
    // part expected in front of the file name.
    struct NameCase {
        const char* name;
        QString libraryFolder, gamesFolder, cleaned, folderPart;
    };
    // "/games/./x/../" cleans to "/games", so both spellings lead to the same file. A library
    // folder without its slash gets one, but an empty one stays empty and gives a bare file name.
    const NameCase cases[] = {
        {"plain", root + QStringLiteral("/lib/"), root + QStringLiteral("/games"),
         root + QStringLiteral("/games"), root + QStringLiteral("/lib/")},
        {"uncleaned, slash added", root + QStringLiteral("/lib"), root + QStringLiteral("/games/./x/../"),
         root + QStringLiteral("/games"), root + QStringLiteral("/lib/")},
        {"non-ASCII letters", root + QStringLiteral("/lib/"),
         root + QStringLiteral("/Spi\u00e9le \u00fcber \u00a3"),
         root + QStringLiteral("/Spi\u00e9le \u00fcber \u00a3"), root + QStringLiteral("/lib/")},
        {"no library folder", QString(), root + QStringLiteral("/games"), root + QStringLiteral("/games"),
         QString()},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The digest is taken over the UTF-8 bytes, which the row with accented letters would show
        // to differ from a local encoding.
        const std::string digest = md5sumOf(c.cleaned.toUtf8());
        ASSERT_EQ(digest.size(), 32u) << "md5sum is needed";
        // Only the first 12 of the 32 digits go into the name.
        EXPECT_EQ(portableLibraryPath(c.libraryFolder, c.gamesFolder),
                  c.folderPart + QStringLiteral("portable_library_") +
                      QString::fromStdString(digest.substr(0, 12)) + QStringLiteral(".json"));
    }
}

// A key is the path below the games folder, and a trailing slash on that folder makes no
// difference. Without a games folder the whole path is the key, with backslashes turned into
// slashes.
TEST(PortableLibraryStore, LibraryKeys)
{
    EXPECT_EQ(libraryKey(QStringLiteral("/g/Reels/Club.gam"), QStringLiteral("/g")),
              QStringLiteral("Reels/Club.gam"));
    EXPECT_EQ(libraryKey(QStringLiteral("/g/Club.gam"), QStringLiteral("/g/")), QStringLiteral("Club.gam"));
    EXPECT_EQ(libraryKey(QStringLiteral("C:\\g\\Club.gam"), QString()), QStringLiteral("C:/g/Club.gam"));
}

TEST(PortableLibraryStore, ProcessStoreFollowsTheGamesFolderAndSaysWhatItFound)
{
    testsupport::TempDir dir;
    const QString root = QString::fromStdString(dir.path());
    // Points the process-wide store into the temporary folder, so it has to be set before the
    // first call that asks for a store.
    const testsupport::ScopedEnv libDir("VORN_LIBRARY_DIR", dir.file("lib"));
    const QString gamesA = root + QStringLiteral("/a"), gamesB = root + QStringLiteral("/b");
    const QString fileB = portableLibraryPath(root + QStringLiteral("/lib/"), gamesB);
    // Damaged before anyone asks for the second store, so that its first load has something to
    // report.
    ASSERT_TRUE(writeBytes(fileB, "[]"));

    {
        // Nothing was found and nothing was damaged for this folder, so no line may appear. The
        // scope ends this capture before the one for the second store begins.
        testsupport::StderrCapture err;
        ASSERT_TRUE(markPlayed(gamesA + QStringLiteral("/Reels/Club.gam"), gamesA));
        EXPECT_EQ(err.text(), "");
    }
    PortableLibrary& a = portableLibrary(gamesA);
    EXPECT_EQ(a.file(), portableLibraryPath(root + QStringLiteral("/lib/"), gamesA));
    // The real clock is used here, so just the closing Z of a UTC time can be checked.
    const QString played = a.gameEntry(QStringLiteral("Reels/Club.gam")).value("lastPlayed").toString();
    EXPECT_TRUE(played.endsWith(QLatin1Char('Z')));
    // Asking again for the same games folder must give the same object, not a second one loaded
    // from the file; hence the addresses are compared.
    EXPECT_EQ(&portableLibrary(gamesA), &a);

    testsupport::StderrCapture err;
    // The first store's reference is not used after this call, so the test does not require it to
    // outlive the change of folder.
    PortableLibrary& b = portableLibrary(gamesB);
    EXPECT_EQ(b.file(), fileB);
    const std::string text = err.text();
    // rfind with position 0 can match only at the start, so 0 means that the text begins with this
    // prefix.
    EXPECT_EQ(
        text.rfind("[library] The library's names, favourites and history were damaged (not a JSON object)",
                   0),
        0u)
        << text;
    EXPECT_EQ(text.back(), '\n');
}

} // namespace
