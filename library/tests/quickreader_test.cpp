// The quick reader on game files written byte for byte beside files of our own.
#include "library/gamesummary.h"
#include "library/tests/libraryfixture.h"
#include "machine/loader/gamefile.h"

#include <functional>

using namespace librarytest;
using gamemgr::GameFileSummary;

namespace {

// One game file and what the quick reader must make of it. Name, bytes, listed and status are
// given in each row; check and file have defaults, so a row that tests nothing but the status can
// stop after status.
struct ReadCase {
    const char* name;
    QByteArray bytes;
    // The expected return value of readGameSummary. It is separate from status: a file with a
    // missing ROM is still listed, and one that says Hidden may be unlisted and carry a problem
    // text as well.
    bool listed;
    QString status;
    // Left empty when the status is enough. The loop tests it before calling, since calling an
    // empty std::function throws.
    std::function<void(const GameFileSummary&)> check = {};
    // The name matters where the bytes hold no Game line, because the game's name then comes from
    // the file: game.gam gives "game", and A.GAM gives "A".
    const char* file = "game.gam";
};

} // namespace

TEST(QuickReader, StatusesAndValues)
{
    LibraryEnv env;
    const QString folder = env.game(QStringLiteral("tree"));
    // One byte is enough, since the cases ask whether the named files exist and which suffix they
    // have. The lower-case names on disk also serve the cases that write B.KPW and TUNE.WAV, which
    // must be found in spite of their capitals.
    for (const char* f : {"a.bin", "b.kpw", "b.dat", "c.KPW", "d.tzk", "tune.wav"})
        writeBytes(folder + QLatin1Char('/') + QLatin1String(f), "x");
    // A folder with this name exists, so the case that gives it as the ROM shows that being
    // present is not enough: it must be a file.
    QDir().mkpath(folder + QStringLiteral("/romdir"));
    // The smallest game whose status is OK. It ends in a line feed so that cases can append
    // further lines, and because a last word with nothing after it is not read.
    const QByteArray head = "System MPU4\nROM a.bin\nLayout b.kpw\n";
    // The order of lines counts in several rows. Hidden takes effect when it stands before the
    // missing ROM, but not when it comes after it, so that game stays listed. Game ahead of System
    // gives the SYSTEM message although a System line follows. Text behind a Ctrl-Z (0x1A) changes
    // nothing: the name stays "Shown" and the game stays listed.
    const ReadCase cases[] = {
        {"runner", head, true, QStringLiteral("OK"),
         [](const GameFileSummary& s) { EXPECT_EQ(s.system, QStringLiteral("MPU4")); }},
        {"Game before System", "Game Something\nSystem MPU4\n", true, QStringLiteral("SYSTEM entry missing")},
        {"no Layout line", "System MPU4\nROM a.bin\n", true, QStringLiteral("Layout entry missing")},
        {"no ROM line", "System MPU4\nLayout b.kpw\n", true, QStringLiteral("ROM entry missing")},
        {"b.dat layout", "System MPU4\nROM a.bin\nLayout b.dat\n", true,
         QStringLiteral("b.dat unsupported format")},
        {"b.KPW layout", "System MPU4\nROM a.bin\nLayout B.KPW\n", true, QStringLiteral("OK")},
        {"tzk layout", "System MPU4\nROM a.bin\nLayout d.tzk\n", true, QStringLiteral("OK")},
        {"ROM names a folder", "System MPU4\nROM romdir\nLayout b.kpw\n", true,
         QStringLiteral("romdir missing")},
        {"missing ROM before the Layout", "System MPU4\nROM gone.bin\nLayout b.kpw\n", true,
         QStringLiteral("gone.bin missing")},
        {"missing Sound", head + "Sound none.wav\n", true, QStringLiteral("none.wav missing")},
        {"present Sound", head + "Sound TUNE.WAV\n", true, QStringLiteral("OK")},
        {"Hidden before a problem", "System MPU4\nHidden\nROM gone.bin\nLayout b.kpw\n", false,
         QStringLiteral("gone.bin missing")},
        {"Hidden after a problem", "System MPU4\nROM gone.bin\nHidden\nLayout b.kpw\n", true,
         QStringLiteral("gone.bin missing")},
        {"Ctrl-Z tail", head + "Game Shown\n\x1AHidden\nGame Not\n", true, QStringLiteral("OK"),
         [](const GameFileSummary& s) { EXPECT_EQ(s.name, QStringLiteral("Shown")); }},
        {"CR LF", "System MPU4\r\nROM a.bin\r\nLayout b.kpw\r\nGame Crlf\r\nPlayed 7\r\n", true,
         QStringLiteral("OK"),
         [](const GameFileSummary& s) {
             // An exact comparison, so a carriage return left on the end of the name would fail
             // here.
             EXPECT_EQ(s.name, QStringLiteral("Crlf"));
             EXPECT_EQ(s.played, 7);
         }},
        {"name bytes 0x80 and 0x81", head + "Game \x80 \x81\x8d\x9f\xff\n", true, QStringLiteral("OK"),
         [](const GameFileSummary& s) {
             // The bytes are read as Windows-1252: 0x80 becomes U+20AC and 0x9F becomes U+0178.
             // 0x81 and 0x8D have no character there and keep their own value as code points,
             // while 0xFF is U+00FF.
             EXPECT_EQ(s.name, QString::fromUtf16(u"\u20AC \u0081\u008D\u0178\u00FF"));
         }},
        {"Rating 9", head + "Rating 9\n", true, QStringLiteral("OK"),
         [](const GameFileSummary& s) { EXPECT_EQ(s.rating, 5); }},
        {"Rating -1", head + "Rating -1\n", true, QStringLiteral("OK"),
         [](const GameFileSummary& s) {
             // A rating above the range is cut to 5, as the case before shows with 9, but a
             // negative one is kept in the summary and turns into an empty text only in
             // summaryStrings.
             EXPECT_EQ(s.rating, -1);
             EXPECT_EQ(gamemgr::summaryStrings(s, QStringLiteral("/g.gam"))[1], QString());
         }},
        {"LinkType 1", head + "LinkType 1\n", true, QStringLiteral("OK"),
         [](const GameFileSummary& s) { EXPECT_EQ(s.linkType, QStringLiteral("Master")); }},
        {"LinkType 3", head + "LinkType 3\n", true, QStringLiteral("OK"),
         [](const GameFileSummary& s) { EXPECT_EQ(s.linkType, QStringLiteral("Slave 2")); }},
        {"LinkType 0", head + "LinkType 0\n", true, QStringLiteral("OK"),
         [](const GameFileSummary& s) { EXPECT_EQ(s.linkType, QString()); }},
        {"12-digit Played wraps modulo 2^32", head + "Played 123456789012\nTotalIn -5\nTotalOut +9\n", true,
         QStringLiteral("OK"),
         [](const GameFileSummary& s) {
             // 123456789012 less 28 times 4294967296 leaves 3197704724, which as a signed 32-bit
             // number is 3197704724 - 4294967296 = -1097262572.
             EXPECT_EQ(s.played, -1097262572);
             EXPECT_EQ(s.totalIn, -5);
             EXPECT_EQ(s.totalOut, 9);
         }},
        {"flags, version and tags",
         head + "WIP 1\nDX 0\nLoTech 2\nVersion  1.2 b \nTags club reels\nOther x y\n", true,
         QStringLiteral("OK"),
         [](const GameFileSummary& s) {
             // Any number but 0 tried here counts as set: 1 and 2 both give "Yes", and 0 gives an
             // empty text, not "No".
             EXPECT_EQ(s.wip, QStringLiteral("Yes"));
             EXPECT_EQ(s.dx, QString());
             EXPECT_EQ(s.loTech, QStringLiteral("Yes"));
             // The spaces before the value are dropped and the one at its end is kept.
             EXPECT_EQ(s.version, QStringLiteral("1.2 b "));
             EXPECT_EQ(s.tags, QStringLiteral("club reels"));
         }},
        {"number missing keeps the value", head + "Played x\n", true, QStringLiteral("OK"),
         [](const GameFileSummary& s) { EXPECT_EQ(s.played, 0); }},
        {"no words at all", " \r\n\t\n", true, QStringLiteral("OK"),
         [](const GameFileSummary& s) {
             // A file of blanks and line ends has no System either, yet its status stays OK,
             // unlike the random bytes in the last case, which are reported as lacking it.
             EXPECT_EQ(s.system, QString());
             EXPECT_EQ(s.name, QStringLiteral("game"));
         }},
        {"a last word with nothing after it is not read", "System MPU4\nROM a.bin\nLayout b.kpw\nHidden",
         true, QStringLiteral("OK")},
        {"name from the file", head, true, QStringLiteral("OK"),
         [](const GameFileSummary& s) { EXPECT_EQ(s.name, QStringLiteral("A")); }, "A.GAM"},
        {"random bytes", QByteArray::fromHex("00ff1341a29c8e7b0a0d20ee"), true,
         QStringLiteral("SYSTEM entry missing")},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.file);
        ASSERT_TRUE(writeBytes(path, c.bytes));
        // A fresh summary for each case, so that values from the case before cannot satisfy a
        // check, and "Played x" is seen to leave the starting 0.
        GameFileSummary s;
        EXPECT_EQ(gamemgr::readGameSummary(path, QString(), s), c.listed);
        EXPECT_EQ(s.status, c.status);
        if (c.check)
            c.check(s);
        // Cases share the folder and mostly the file name as well, so the game goes before the
        // next one is written.
        QFile::remove(path);
    }
}

TEST(QuickReader, SummaryStringsAndTheRecordTexts)
{
    GameFileSummary s;
    s.name = QStringLiteral("Club");
    s.rating = 4;
    s.version = QStringLiteral("v2");
    s.system = QStringLiteral("MPU4");
    s.played = 12;
    s.totalIn = 300;
    s.totalOut = 255;
    s.wip = QStringLiteral("Yes");
    s.linkType = QStringLiteral("Master");
    s.tags = QStringLiteral("t");
    s.ageDays = 3;
    // The status and two of the flag texts are left unset: status comes out as "OK" and the flags
    // as empty texts. The payout is worked out from the totals, 255 / 300 = 85.00 percent, and the
    // path is tidied of its "." part and doubled slash.
    const QStringList t = gamemgr::summaryStrings(s, QStringLiteral("/g/./x//club.gam"));
    EXPECT_EQ(t, (QStringList{QStringLiteral("Club"), QStringLiteral("4"), QStringLiteral("v2"),
                              QStringLiteral("MPU4"), QStringLiteral("12"), QStringLiteral("300"),
                              QStringLiteral("255"), QStringLiteral("85.00"), QStringLiteral("Yes"),
                              QString(), QStringLiteral("Master"), QString(), QStringLiteral("t"),
                              QStringLiteral("3"), QStringLiteral("OK"), QStringLiteral("/g/x/club.gam")}));
    // With nothing paid in there is no ratio to form, so the text is a plain zero and no division
    // by zero takes place.
    EXPECT_EQ(gamemgr::payoutText(0, 50), QStringLiteral("0.00"));
}

TEST(QuickReader, ExcludedHiddenAndUnreadableGamesAreNotListed)
{
    LibraryEnv env;
    const QString game = env.runner(QStringLiteral("x/x.gam"));
    GameFileSummary s;
    EXPECT_TRUE(gamemgr::readGameSummary(game, QString(), s));
    // The excluded path is spelled differently from the game's own, so the two must be brought to
    // one form before they are compared.
    EXPECT_FALSE(gamemgr::readGameSummary(game, env.games + QStringLiteral("/x/../x/x.gam"), s))
        << "the excluded game";
    EXPECT_TRUE(gamemgr::readGameSummary(game, env.games + QStringLiteral("/X/x.gam"), s))
        << "paths keep their case";
    EXPECT_FALSE(gamemgr::readGameSummary(env.game(QStringLiteral("none.gam")), QString(), s));
    EXPECT_FALSE(gamemgr::readGameSummary(env.games, QString(), s)) << "a folder is no game file";
    // A file over the loader's size limit is not read at all.
    QFile big(env.game(QStringLiteral("big.gam")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Resizing gives the file its length without writing the content. One byte over the limit is
    // the smallest size that must be refused; the cast makes the sum a 64-bit one.
    ASSERT_TRUE(big.resize(qint64(kGameFileLimit) + 1));
    big.close();
    EXPECT_FALSE(gamemgr::readGameSummary(big.fileName(), QString(), s));
}

TEST(QuickReader, LoadedHiddenGameIsNotReadIntoTheList)
{
    LibraryEnv env;
    const QString game = env.runner(QStringLiteral("x/x.gam"));
    TestManager m;
    m->host.currentGame = [game] { return game; };
    bool hidden = true;
    // Captured by reference, so that setting hidden to false further down changes what the host
    // answers without a new callback.
    m->host.hiddenFromManager = [&hidden] { return hidden; };
    EXPECT_EQ(m.impl().excludedGamePath(), game);
    EXPECT_EQ(m.impl().readGameFile(game, true, true), nullptr);
    EXPECT_TRUE(m->games().isEmpty());
    hidden = false;
    // The same game is accepted once the host no longer hides it, which shows that the refusal
    // above was not remembered.
    gamemgr::GameRecord* r = m.impl().readGameFile(game, false, false);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->strings[gamemgr::kName], QStringLiteral("x"));
    writeBytes(game, "System MPU4\nGame Renamed\n");
    EXPECT_EQ(m.impl().readGameFile(game, false, false), nullptr) << "listed, not updated";
    EXPECT_EQ(r->strings[gamemgr::kName], QStringLiteral("x"));
    // The same record is filled again in place, so pointers to it stay good and the list does not
    // grow.
    EXPECT_EQ(m.impl().readGameFile(game, true, true), r);
    EXPECT_EQ(r->strings[gamemgr::kName], QStringLiteral("Renamed"));
    // The rewritten file has neither a ROM nor a Layout line, and the Layout is the one reported.
    EXPECT_EQ(r->strings[gamemgr::kStatus], QStringLiteral("Layout entry missing"));
    EXPECT_EQ(m->games().size(), 1);
}
