// The machine database's store: the JSON file it keeps between runs and what a foreign or
// damaged file reads as, the library folder, forgetting, and the indexes and written forms
// rebuilt from the machines.
#include "library/machinedatabase.h"
#include "library/tests/libraryfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using StoreEnv = librarytest::LibraryFolderEnv;

MachineRecord onlyName(const QString& name)
{
    // Aggregate order is name, type, a third field, maker, year and a last one. The five left
    // empty here are the ones the store leaves out of the file, so such a record is written with
    // the key "n" alone.
    return {name, {}, {}, {}, {}, {}};
}

TEST(MachineDatabaseStore, RoundTripThroughTheFile)
{
    // Declared before any database, because a MachineDatabase reads the stored file in its
    // constructor: `loaded` further down has its machines without any call to load.
    StoreEnv env;
    // One record has all six fields, one a name alone, one nothing at all and one text outside
    // ASCII. The wholly empty one must survive as a record, since the indexes hold positions in
    // this list.
    const std::vector<MachineRecord> machines = {
        {QStringLiteral("Lucky Sevens"), QStringLiteral("Club"), QStringLiteral("MPU4"),
         QStringLiteral("Acme"), QStringLiteral("1994"), QStringLiteral("Slant")},
        onlyName(QStringLiteral("Bare")),
        onlyName(QString()),
        {QStringLiteral("Caf\u00e9 \u00a35"), {}, {}, QStringLiteral("Z\u00e9nith"), {}, {}},
    };
    // The time has whole seconds only, as the file's text ends at 14:07:09; milliseconds would be
    // lost and the comparison with `when` after loading would fail.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    {
        MachineDatabase db;
        EXPECT_EQ(db.count(), 0);
        db.replaceMachines(machines, QStringLiteral("list.xlsx"), when);
        ASSERT_TRUE(db.save());
    }
    const QByteArray bytes = librarytest::readBytes(env.storePath());
    EXPECT_FALSE(bytes.contains('\n'));
    const QJsonObject top = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(top.value(QStringLiteral("format")).toString(), QStringLiteral("vorn-machine-database"));
    EXPECT_EQ(top.value(QStringLiteral("version")).toInt(), 1);
    EXPECT_EQ(top.value(QStringLiteral("source")).toString(), QStringLiteral("list.xlsx"));
    EXPECT_EQ(top.value(QStringLiteral("imported")).toString(), QStringLiteral("2024-03-05T14:07:09"));
    const QJsonArray list = top.value(QStringLiteral("machines")).toArray();
    ASSERT_EQ(list.size(), 4);
    // QJsonObject::keys() gives the keys sorted, so this checks which keys exist and not the order
    // they were written in.
    EXPECT_EQ(list[0].toObject().keys(), (QStringList{"c", "m", "n", "p", "t", "y"}));
    EXPECT_EQ(list[1].toObject().keys(), QStringList{"n"});
    // An empty name is still written, unlike the other empty fields.
    EXPECT_EQ(list[2].toObject().keys(), QStringList{"n"});

    MachineDatabase loaded;
    EXPECT_EQ(loaded.machines(), machines);
    EXPECT_EQ(loaded.source(), QStringLiteral("list.xlsx"));
    EXPECT_EQ(loaded.imported(), when);
    // Loading rebuilt the indexes.
    EXPECT_EQ(loaded.byName().value(QStringLiteral("lucky sevens")), QList<int>{0});
}

// A file's bytes and what a database constructed over them must hold; empty `machines` and
// `source` together mean nothing was taken from the file.
struct LoadCase {
    const char* name;
    QByteArray file;
    std::vector<MachineRecord> machines;
    QString source;
};

TEST(MachineDatabaseStore, WhatAFileReadsAs)
{
    // The format text must match exactly, while the version decides nothing: 2 loads, and so does
    // the wrong-types case, which has no version. In that case three array elements give three
    // records: only "m" is a string in the first, and "text" and {} both become blank ones.
    const LoadCase cases[] = {
        {"version 2 still loads",
         R"({"format":"vorn-machine-database","version":2,"source":"s.xlsx","machines":[{"n":"A","m":"Acme"}]})",
         {{QStringLiteral("A"), {}, {}, QStringLiteral("Acme"), {}, {}}},
         QStringLiteral("s.xlsx")},
        {"a format in other letter case loads empty",
         R"({"format":"Vorn-Machine-Database","version":1,"source":"s.xlsx","machines":[{"n":"A"}]})",
         {},
         {}},
        {"no format loads empty", R"({"version":1,"machines":[{"n":"A"}]})", {}, {}},
        {"wrong JSON types read as empty text; no element is skipped",
         R"({"format":"vorn-machine-database","source":7,"machines":[{"n":5,"t":["x"],"p":null,"m":"M","y":1994,"c":{}},"text",{}]})",
         {{{}, {}, {}, QStringLiteral("M"), {}, {}}, onlyName({}), onlyName({})},
         {}},
        {"machines that are no array", R"({"format":"vorn-machine-database","machines":{"n":"A"}})", {}, {}},
        {"not JSON", "{\"format\":\"vorn-machine-database\",\"machines\":[", {}, {}},
        {"a top-level array", R"([{"format":"vorn-machine-database"}])", {}, {}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        StoreEnv env;
        // The bytes must be in place before the database is constructed, as that is the only
        // moment it reads them here.
        ASSERT_TRUE(librarytest::writeBytes(env.storePath(), c.file));
        MachineDatabase db;
        EXPECT_EQ(db.machines(), c.machines);
        EXPECT_EQ(db.source(), c.source);
        // A file that is not read is left as it was.
        EXPECT_EQ(librarytest::readBytes(env.storePath()), c.file);
    }
}

TEST(MachineDatabaseStore, ForgetDeletesTheFileAndKeepsTheObject)
{
    StoreEnv env;
    // This is the one shared object and not a local one, so its contents are set here without
    // assuming what it held before.
    MachineDatabase& db = machineDatabase();
    db.replaceMachines({onlyName(QStringLiteral("Vegas"))}, QStringLiteral("a.xlsx"),
                       QDateTime::currentDateTime());
    ASSERT_TRUE(db.save());
    ASSERT_TRUE(QFile::exists(env.storePath()));
    db.forget();
    EXPECT_EQ(db.count(), 0);
    EXPECT_TRUE(db.source().isEmpty());
    EXPECT_FALSE(db.imported().isValid());
    EXPECT_TRUE(db.byName().isEmpty());
    EXPECT_TRUE(db.knownMakers().isEmpty());
    EXPECT_FALSE(QFile::exists(env.storePath()));
    // Callers may hold the reference across a forget: the object is emptied in place and keeps its
    // address.
    EXPECT_EQ(&machineDatabase(), &db);
    EXPECT_EQ(machineDatabase().count(), 0);
    // Forgetting with no file fails nowhere.
    db.forget();
    EXPECT_EQ(db.count(), 0);
}

TEST(MachineDatabaseStore, LibraryFolder)
{
    testsupport::TempDir dir;
    // The canonical path is needed because a relative library folder is resolved against the
    // current directory, which is reported with symbolic links resolved; a linked temporary folder
    // would otherwise compare unequal.
    const QString root = QDir(QString::fromStdString(dir.path())).canonicalPath();
    // Restores the working directory even when an ASSERT returns early. Being declared after
    // `dir`, it is destroyed first, so the process has left the temporary folder by the time `dir`
    // goes.
    struct BackHome {
        QString folder = QDir::currentPath();
        ~BackHome() { QDir::setCurrent(folder); }
    } const home;
    ASSERT_TRUE(QDir::setCurrent(root));
    {
        // A relative value comes back absolute and with a closing slash. The test never makes
        // rel/lib, so the successful save also shows that missing folders are created.
        testsupport::ScopedEnv env("VORN_LIBRARY_DIR", "rel/lib");
        EXPECT_EQ(libraryFolder(), root + QStringLiteral("/rel/lib/"));
        MachineDatabase db;
        db.replaceMachines({onlyName(QStringLiteral("Here"))}, {}, {});
        ASSERT_TRUE(db.save());
        EXPECT_TRUE(QFile::exists(root + QStringLiteral("/rel/lib/machine_database.json")));
        MachineDatabase again;
        EXPECT_EQ(again.count(), 1);
    }
    ASSERT_TRUE(QDir::setCurrent(home.folder));
    const QString user = root + QStringLiteral("/user/");
    testsupport::ScopedEnv env("VORN_USER_DATA_DIR", user.toStdString());
    // Unset and empty must both fall back to the library folder under the user data. The cast
    // gives both list elements one type, without which the loop's list could not be deduced.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(value ? "empty" : "unset");
        env.set("VORN_LIBRARY_DIR", value);
        EXPECT_EQ(libraryFolder(), user + QStringLiteral("library/"));
    }
}

struct FormCase {
    const char* name;
    std::vector<QString> makers, types;
    QString asked, shown;
};

TEST(MachineDatabaseStore, PreferredForms)
{
    // The two spellings differ only in case, so they are counted as one value. On a tie the one
    // sorting first wins: 'C' (0x43) comes before 'c' (0x63), which makes two to two give `b`.
    const QString a = QStringLiteral("Acme-Games"), b = QStringLiteral("ACME-GAMES");
    const FormCase cases[] = {
        {"three to one", {a, a, a, b}, {}, QStringLiteral("acme-games"), a},
        {"two to two: upper case sorts first", {a, b, a, b}, {}, QStringLiteral("acme-games"), b},
        {"makers and types count together", {a}, {b, b}, QStringLiteral("ACME-games"), b},
        {"a type alone",
         {},
         {QStringLiteral("Club"), QStringLiteral("club"), QStringLiteral("Club")},
         QStringLiteral("CLUB"),
         QStringLiteral("Club")},
        {"a value never written stays as asked", {a}, {}, QStringLiteral("Zenith"), QStringLiteral("Zenith")},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        StoreEnv env;
        std::vector<MachineRecord> machines;
        for (const QString& m : c.makers)
            machines.push_back({QStringLiteral("x"), {}, {}, m, {}, {}});
        for (const QString& t : c.types)
            machines.push_back({QStringLiteral("y"), t, {}, {}, {}, {}});
        MachineDatabase db;
        // The forms are rebuilt by replaceMachines itself, so nothing has to be saved before
        // asking.
        db.replaceMachines(machines, {}, {});
        EXPECT_EQ(db.preferredForm(c.asked), c.shown);
    }
}

TEST(MachineDatabaseStore, IndexesOfMakersAndClubs)
{
    StoreEnv env;
    MachineDatabase db;
    db.replaceMachines(
        {{QStringLiteral("Vegas"), QStringLiteral("Club"), {}, QStringLiteral("BFM"), {}, {}},
         {QStringLiteral("Club Vegas"), QStringLiteral("Pub"), {}, QStringLiteral("J.P."), {}, {}},
         {QStringLiteral("Vegas Nights"), QStringLiteral("Pub"), {}, QStringLiteral("Ace"), {}, {}},
         {QStringLiteral("Classic Reels"), QStringLiteral("cLuB"), {}, {}, {}, {}}},
        {}, {});
    // Makers are held in a normalized form: "BFM" becomes "bellfruit" and "Ace" becomes "ace".
    // "J.P." and the empty maker add no entry.
    EXPECT_EQ(db.knownMakers(), (QSet<QString>{QStringLiteral("bellfruit"), QStringLiteral("ace")}));
    const QHash<QString, QList<int>> byName = {{QStringLiteral("vegas"), {0}},
                                               {QStringLiteral("club vegas"), {1}},
                                               {QStringLiteral("vegas nights"), {2}},
                                               {QStringLiteral("classic reels"), {3}}};
    EXPECT_EQ(db.byName(), byName);
    // A machine enters this index when its type or its name says club, in any letter case, and its
    // key is the name without that word. "Vegas" (type Club) and "Club Vegas" (type Pub) so share
    // "vegas" as {0, 1}, while "Vegas Nights" has neither and is absent.
    const QHash<QString, QList<int>> noClub = {{QStringLiteral("vegas"), {0, 1}},
                                               {QStringLiteral("classic reels"), {3}}};
    EXPECT_EQ(db.byNameNoClub(), noClub);
}

} // namespace
