// The main folder's change and the import of a list written by the older program.
#include "library/tests/libraryfixture.h"

using namespace librarytest;
using namespace gamemgr;

// An older list is merged into the manager's own list, and the main folder can be changed without
// losing unsaved records. Both go through runCommand, with the file and folder choosers replaced
// by functions that return a fixed answer or an empty string for a cancel. Each main folder has
// its own list file, so listFile and storeFolder give other paths once the folder changes. A
// second manager on the same environment stands for a restart and shows what was really saved.
TEST(ListImport, TwiceAddsThenReportsNone)
{
    LibraryEnv env;
    const QString a = env.runner(QStringLiteral("Reels/a.gam"));
    const QString b = env.runner(QStringLiteral("Reels/b.gam"));
    // TAMB's list beside the games, with Windows paths, a game twice and a vanished one.
    const QString older = env.game(QLatin1String(kListFileName));
    // Four records give two games. The Windows path ending in Reels\A.gam is matched to
    // Reels/a.gam under the main folder despite the other case, A2 names that same file again, and
    // the last one has no file.
    writeBytes(older,
               listBytes({recordTexts(QStringLiteral("A"), QStringLiteral("C:\\TAMB\\Games\\Reels\\A.gam")),
                          recordTexts(QStringLiteral("B"), b), recordTexts(QStringLiteral("A2"), a),
                          recordTexts(QStringLiteral("Gone"), QStringLiteral("C:\\TAMB\\Games\\gone.gam"))}));
    const QByteArray olderBytes = readBytes(older);
    TestManager m;
    EXPECT_TRUE(m->busy()) << "an older list waits in the main folder";
    // With an empty path the command takes the older list waiting in the main folder, and busy
    // turns false afterwards.
    EXPECT_TRUE(m->runCommand(QString(), QStringLiteral("VornImportGameList")))
        << "imported without a dialog";
    EXPECT_FALSE(m->busy());
    ASSERT_EQ(m->games().size(), 2);
    EXPECT_EQ(m->games()[0][12], a);
    // The first record for a file wins: the name is "A", not "A2".
    EXPECT_EQ(m->games()[0][0], QStringLiteral("A"));
    EXPECT_EQ(m->games()[1][12], b);
    EXPECT_TRUE(QFileInfo(m.impl().listFile()).isFile()) << "the import saved the list";
    EXPECT_EQ(readBytes(older), olderBytes) << "TAMB's list is only read";
    // Importing again by path succeeds and adds nothing, since both games are already listed.
    EXPECT_TRUE(m->runCommand(older, QStringLiteral("VornImportGameList")));
    ASSERT_EQ(m.boxes.size(), 2u);
    const QString tail =
        QStringLiteral("\n\nThat file was only read: TAMB's list is not changed, and VORN keeps its own "
                       "list in\n") +
        m->storeFolder();
    EXPECT_EQ(m.boxes[0].title, QStringLiteral("Import the game list"));
    EXPECT_EQ(m.boxes[0].text, QStringLiteral("2 game(s) added to VORN's list from\n") + older + tail);
    EXPECT_EQ(m.boxes[1].text, QStringLiteral("0 game(s) added to VORN's list from\n") + older + tail);
    EXPECT_EQ(m->games().size(), 2);
    // A restart finds the imported games in the store, and no older list to offer.
    TestManager again;
    EXPECT_EQ(again->games().size(), 2);
    EXPECT_FALSE(again->busy());
}

TEST(ListImport, UnreadableAndEmptyFiles)
{
    LibraryEnv env;
    TestManager m;
    const QString none = env.game(QStringLiteral("nothing/gamesZ20.0.db"));
    // A missing file makes the command return false with a box, while the empty file below is a
    // valid list of no games and returns true.
    EXPECT_FALSE(m->runCommand(none, QStringLiteral("VornImportGameList")));
    ASSERT_EQ(m.boxes.size(), 1u);
    EXPECT_EQ(m.boxes[0].text, QStringLiteral("The list could not be read:\n") + none);
    const QString empty = env.game(QStringLiteral("empty.db"));
    writeBytes(empty, QByteArray());
    EXPECT_TRUE(m->runCommand(empty, QStringLiteral("VornImportGameList")));
    EXPECT_TRUE(m.boxes.back().text.startsWith(QStringLiteral("0 game(s) added")));
    EXPECT_FALSE(QFileInfo::exists(m.impl().listFile())) << "nothing added, nothing saved";
    // Without an older list the command asks for the file; cancelling changes nothing.
    QString askedTitle, askedFilter;
    m->dialogs.chooseFile = [&](QWidget*, const QString& title, const QString&, const QString& filter) {
        askedTitle = title;
        askedFilter = filter;
        return QString();
    };
    EXPECT_FALSE(m->runCommand(QString(), QStringLiteral("VornImportGameList")));
    EXPECT_EQ(askedTitle, QStringLiteral("Import a Game Manager list"));
    EXPECT_EQ(askedFilter, QStringLiteral("TAMB Game Manager list (gamesZ20.0.db)"));
    // Cancelling the chooser returns false and adds no third box.
    EXPECT_EQ(m.boxes.size(), 2u);
}

TEST(ListImport, ChoosingAMainFolderSavesTheOldListFirst)
{
    LibraryEnv env;
    TestManager m;
    const QString a = env.runner(QStringLiteral("a.gam"));
    m.impl().addRecord(recordTexts(QStringLiteral("A"), a));
    // Marks the list as changed, so that there is something to save before the switch.
    m.impl().dirty = true;
    // Taken before the switch, because listFile gives another path afterwards.
    const QString oldStore = m.impl().listFile();
    // Cancelled: nothing changes.
    EXPECT_TRUE(m->runCommand(QString(), QStringLiteral("SetMainFolder1Click")));
    EXPECT_EQ(m->mainFolder(), env.games);
    EXPECT_EQ(m->games().size(), 1);
    EXPECT_TRUE(m->changed());
    // The chooser still returns an empty string, and here the command returns false, where
    // SetMainFolder1Click returned true for its cancel.
    EXPECT_FALSE(m->runCommand(QString(), QStringLiteral("VornAddGamesFolder")));
    const QString other = QString::fromStdString(env.dir.path()) + QStringLiteral("/other");
    QDir().mkpath(other);
    QString askedTitle;
    m->dialogs.chooseFolder = [&](QWidget*, const QString& title, const QString&) {
        askedTitle = title;
        return other;
    };
    EXPECT_TRUE(m->runCommand(QString(), QStringLiteral("SetMainFolder1Click")));
    EXPECT_EQ(askedTitle, QStringLiteral("Select Main Game Folder"));
    EXPECT_EQ(m->mainFolder(), other);
    EXPECT_TRUE(m->games().isEmpty()) << "the new folder's own list, empty until a scan";
    // Had the switch not saved the list first, the added record would be lost, as the manager now
    // holds the new folder's list.
    EXPECT_EQ(readBytes(oldStore), listBytes({recordTexts(QStringLiteral("A"), a)}))
        << "the old list was saved first";
    EXPECT_NE(m.impl().listFile(), oldStore);
    // The user data folder itself is the "default" store.
    m->dialogs.chooseFolder = [&](QWidget*, const QString&, const QString&) { return env.user; };
    EXPECT_TRUE(m->runCommand(QString(), QStringLiteral("SetMainFolder1Click")));
    EXPECT_TRUE(m->storeFolder().endsWith(QStringLiteral("/GameManager/default")));
    // Choosing the user data folder counts as having no main folder of one's own.
    EXPECT_FALSE(m->hasOwnMainFolder());
}
