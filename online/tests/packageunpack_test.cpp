// The update package's unpacking over zips that Python's zipfile writes at test time: the name
// rules, one top folder, the limits (the sizes only as the archive declares them), the refusals
// with what they leave, and the execute bit of the program file.
#include "online/tests/updatefixture.h"

#include "base/testsupport/tools.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace updatetestkit;

namespace {

QJsonObject zipFolderEntry(const QString& name)
{
    return QJsonObject{{"name", name}, {"folder", true}};
}

// The program file first, then the same folder again and again: the count is what matters, and
// the refusal must come at that first file, before anything else is made.
QJsonArray zipManyEntries(int folders)
{
    // Two entries come before the loop, so 4998 folders make 5000 entries and 4999 make 5001.
    QJsonArray a{zipFolderEntry("R/"), textEntry("R/zendry", "program")};
    for (int i = 0; i < folders; ++i)
        a.append(zipFolderEntry("R/d/"));
    return a;
}

} // namespace

TEST(PackageUnpack, EntryNames)
{
    // An empty reason means that the name is accepted. A part ending in a dot or a blank counts as
    // leaving its folder, just like "." and "..".
    const QString leaves = QStringLiteral("a name that leaves its folder");
    const QString notPlain = QStringLiteral("a name that is not a plain relative path");
    const QString windows = QStringLiteral("a name Windows cannot hold");
    const QString length = QStringLiteral("an empty or over-long name");
    // The limit is on the whole name: "R/" and 238 letters make 240 characters and pass, one
    // letter more is refused.
    const struct {
        QString name;
        QString reason;
    } cases[] = {
        {"R/zendry", {}},
        {"R/sub/data.txt", {}},
        {"R//sub//data.txt", {}}, // empty parts are skipped
        {"R/.hidden", {}},
        {"R/" + QString(238, 'n'), {}},
        {"R/" + QString(239, 'n'), length},
        {"", length},
        {"R/../x", leaves},
        {"R/./x", leaves},
        {"R/bad./x", leaves},
        {"R/bad /x", leaves},
        {"R/a:b", notPlain},
        {"R\\a", notPlain},
        {"/R/a", notPlain},
        {"R/a?b", windows},
        {"R/a*b", windows},
        {"R/a<b>", windows},
        {"R/a|b", windows},
        {"R/a\"b", windows},
        {QStringLiteral("R/a") + QChar(0x1F), windows},
        {"R/caf\u00e9", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(updatecheck::checkEntryName(c.name), c.reason) << c.name.toStdString();
}

TEST(PackageUnpack, PackagesAndTheirRefusals)
{
    ZENDRY_REQUIRE_TOOLS(ONLINE_PYTHON);
    const QString notOne = QStringLiteral("the package is not one folder of files");
    const QString larger = QStringLiteral("the package is larger than an VORN release is");
    // The files are named without the top folder, in archive order, and folders are not listed:
    // 5000 entries with one file give just "zendry". In the size case, one byte of R/a and the
    // declared 1073741824 of R/b come to 1 GiB and one byte, though the zip itself stays tiny. The
    // short file declares 10 bytes and holds 5, which is within the limits, so it is refused with
    // the file's name and not as too large.
    const struct {
        const char* label;
        QJsonArray entries;
        QString error;
        QStringList files;
    } cases[] = {
        {"one root",
         {zipFolderEntry("R/"), QJsonObject{{"name", "R/zendry"}, {"text", "#!/bin/sh\n"}, {"mode", 0755}},
          zipFolderEntry("R/sub/"), textEntry("R/sub/data.txt", "data")},
         {},
         {"zendry", "sub/data.txt"}},
        {"doubled slashes", {textEntry("R//sub//f", "f")}, {}, {"sub/f"}},
        {"a file at the top", {textEntry("zendry", "x")}, notOne, {}},
        {"two roots", {textEntry("R/a", "a"), textEntry("S/b", "b")}, notOne, {}},
        {"a second root after files", {textEntry("R/a", "a"), zipFolderEntry("S/")}, notOne, {}},
        {"dot dot",
         {textEntry("R/a", "a"), textEntry("R/../x", "x")},
         "the package holds a name that leaves its folder",
         {}},
        {"ends with a dot",
         {textEntry("R/bad./x", "x")},
         "the package holds a name that leaves its folder",
         {}},
        {"ends with a blank",
         {textEntry("R/bad /x", "x")},
         "the package holds a name that leaves its folder",
         {}},
        {"colon",
         {textEntry("R/a:b", "x")},
         "the package holds a name that is not a plain relative path",
         {}},
        {"question mark", {textEntry("R/a?b", "x")}, "the package holds a name Windows cannot hold", {}},
        {"symbolic link",
         {textEntry("R/zendry", "x"), QJsonObject{{"name", "R/lib"}, {"link", "/etc"}}},
         "the package holds a name that is not a plain relative path",
         {}},
        {"5000 entries", zipManyEntries(4998), {}, {"zendry"}},
        {"5001 entries", zipManyEntries(4999), larger, {}},
        {"1 GiB and one byte",
         {textEntry("R/a", "x"), QJsonObject{{"name", "R/b"}, {"text", "y"}, {"declare", 1073741824}}},
         larger,
         {}},
        {"data short of its declared size",
         {QJsonObject{{"name", "R/a"}, {"text", "12345"}, {"declare", 10}}},
         "a file of the package could not be unpacked: R/a",
         {}},
        {"only folders", {zipFolderEntry("R/"), zipFolderEntry("R/sub/")}, "the package is empty", {}},
    };
    QTemporaryDir dir;
    QList<std::pair<QString, QJsonArray>> zips;
    // Zips are named by their position, 0.zip for the first case, and are written together before
    // the first one is unpacked.
    for (const auto& c : cases)
        zips.push_back({dir.path() + "/" + QString::number(zips.size()) + ".zip", c.entries});
    ASSERT_TRUE(makeZips(zips));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The position is worked out from the address of c, so the loop must take c by reference;
        // a copy would not lie inside the array.
        const QString zip = zips[&c - cases].first;
        // The same staging folder serves each case, so a case that succeeds leaves its files for
        // the next one to clear away.
        const QString staging = dir.path() + "/updates/staged-b7/";
        // A leftover of an earlier try goes first.
        ASSERT_TRUE(writeAll(staging + "old/leftover", "x"));
        QString root, error;
        // root and error are filled in by the call; the returned list is empty when a package is
        // refused.
        const QStringList files = updatecheck::unpackPackage(zip, staging, root, error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(files, c.files);
        // A refusal removes the staging folder itself, together with the leftover and whatever had
        // been unpacked by then.
        if (!c.error.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(staging)) << "a refusal leaves no staging folder";
            continue;
        }
        EXPECT_EQ(root, QStringLiteral("R"));
        // After a success the folder holds the new package only; the old one must not be mixed
        // into it.
        EXPECT_FALSE(QFileInfo::exists(staging + "old"));
        for (const QString& f : files)
            EXPECT_TRUE(QFileInfo(staging + "R/" + f).isFile()) << f.toStdString();
    }
}

TEST(PackageUnpack, TheProgramKeepsItsExecuteBit)
{
    ZENDRY_REQUIRE_TOOLS(ONLINE_PYTHON);
    QTemporaryDir dir;
    const QString zip = dir.path() + "/p.zip";
    // 0755 lets owner, group and others execute, 0644 lets nobody. The second file is there to
    // show that the bit is taken from the archive and not given to everything.
    ASSERT_TRUE(makeZip(zip, {QJsonObject{{"name", "R/zendry"}, {"text", "#!/bin/sh\n"}, {"mode", 0755}},
                              QJsonObject{{"name", "R/readme.txt"}, {"text", "r"}, {"mode", 0644}}}));
    const QString staging = dir.path() + "/staged/";
    QString root, error;
    ASSERT_EQ(updatecheck::unpackPackage(zip, staging, root, error), QStringList({"zendry", "readme.txt"}));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(staging + "R/zendry").permissions() & QFile::ExeOwner);
    // Checking the others' bit as well shows that the mode is kept beyond the owner's part.
    EXPECT_TRUE(QFileInfo(staging + "R/zendry").permissions() & QFile::ExeOther);
    EXPECT_FALSE(QFileInfo(staging + "R/readme.txt").permissions() & QFile::ExeOwner);
    EXPECT_EQ(readAll(staging + "R/zendry"), QByteArray("#!/bin/sh\n"));
}

// Unlike a refused package, an unreadable one leaves the staging folder in place but empty, so the
// old content is cleared even though the zip yields nothing.
TEST(PackageUnpack, AFileThatIsNoZipLeavesTheStagingFolderEmpty)
{
    QTemporaryDir dir;
    const QString zip = dir.path() + "/p.zip";
    // The text begins with "PK", as real zips do, so a look at the first two letters would not be
    // enough to refuse it.
    ASSERT_TRUE(writeAll(zip, "PK but not really a zip archive"));
    const QString staging = dir.path() + "/staged/";
    ASSERT_TRUE(writeAll(staging + "leftover", "x"));
    QString root, error;
    EXPECT_TRUE(updatecheck::unpackPackage(zip, staging, root, error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("the package is not a zip that can be read"));
    EXPECT_TRUE(QFileInfo(staging).isDir());
    // Without the Hidden flag a leftover dot file would go unnoticed, and without NoDotAndDotDot
    // the folder's own two entries would count as content.
    EXPECT_TRUE(QDir(staging).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_TRUE(root.isEmpty());
}
