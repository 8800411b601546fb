// Title matching: the text keys a game and a machine meet under, the maker named in a title or a
// folder, and the cautious choice of one machine, with the noise expression checked against
// pcre2grep over the same titles.
#include "base/testsupport/tools.h"
#include "library/machinedatabase.h"
#include "library/tests/libraryfixture.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// One call of normalizeTitle and the key it must give. The key is lower-case words joined by
// single spaces; a null QString stands for an empty key, since Qt compares null and empty strings
// as equal.
struct TitleCase {
    QString text;
    bool dropClassic;
    QString key;
};

TEST(TitleMatching, NormalizeTitle)
{
    // Some rows sit on either side of a rule. "Gold Edition" has a space and stays as a subtitle,
    // "Deluxe" has none and is cut. 2000dx has six characters and is dropped, 12dx has four, under
    // the five needed, and stays. In the price glued to an accented letter the ASCII \w stops
    // before the letter, so that letter survives as a word of its own.
    const TitleCase cases[] = {
        {QStringLiteral("Club Vegas (BFM) \u00a35 Jackpot"), false, QStringLiteral("club vegas")},
        {QStringLiteral("Cash Bonanza - V3.10"), false, QStringLiteral("cash bonanza")},
        {QStringLiteral("Fruit 'n' Veg 25p"), false, QStringLiteral("fruit n veg")},
        {QStringLiteral("Rock & Roll"), false, QStringLiteral("rock and roll")},
        {QStringLiteral("Super Spin - The Big One"), false, QStringLiteral("super spin the big one")},
        {QStringLiteral("Super Spin - Arcade Version"), false, QStringLiteral("super spin")},
        {QStringLiteral("Classic Reels"), true, QStringLiteral("reels")},
        {QStringLiteral("Classic Reels"), false, QStringLiteral("classic reels")},
        {QStringLiteral("Reel Deal by Acme"), false, QStringLiteral("reel deal")},
        {QStringLiteral("Reel Deal www.example.org"), false, QStringLiteral("reel deal")},
        {QStringLiteral("Twin - Big Win - www.x"), false, QStringLiteral("twin big win")},
        {QStringLiteral("Twin - "), false, QStringLiteral("twin")},
        {QStringLiteral("Spin - Big Time - Gold Edition"), false,
         QStringLiteral("spin big time gold edition")},
        {QStringLiteral("Spin - Big Time - Deluxe"), false, QStringLiteral("spin big time")},
        {QStringLiteral("Jackpot $10 \u20ac2.50 \ufffd5x 50% 1080p 768 v1.2.3"), false,
         QStringLiteral("jackpot")},
        {QStringLiteral("Hi Lo DX WDX Layout v2 2000dx 12dx"), false, QStringLiteral("hi lo 12dx")},
        {QStringLiteral("Caf\u00e9 \u00a35\u00e9 Ni\u00f1o"), false,
         QStringLiteral("caf\u00e9 \u00e9 ni\u00f1o")},
        {QStringLiteral("  ...  "), false, QString()},
    };
    for (const TitleCase& c : cases) {
        // The trace shows the title without the flag. "Classic Reels" is in the table twice, so
        // the expected key tells which of the two rows failed.
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(normalizeTitle(c.text, c.dropClassic), c.key);
    }
}

// Makers and platforms are compared through keys without spaces or punctuation, so the spellings
// in these tables must fall together or stay apart exactly as listed.
TEST(TitleMatching, MakersAndPlatforms)
{
    // The aliases are compared with the whole key: "Scorpion 2/3" becomes scorpion23 and then
    // scorpion2, while "Scorpion 23 Plus" becomes scorpion23plus and is left alone. The shortening
    // of "system" to "sys" works on a part of the key, so system80 gives sys80.
    const std::pair<QString, QString> platforms[] = {
        {QStringLiteral("System 80"), QStringLiteral("sys80")},
        {QStringLiteral("Scorpion 2/3"), QStringLiteral("scorpion2")},
        {QStringLiteral("MPS"), QStringLiteral("mps2")},
        {QStringLiteral("MPU-4"), QStringLiteral("mpu4")},
        {QStringLiteral("Scorpion 23 Plus"), QStringLiteral("scorpion23plus")},
    };
    for (const auto& [text, key] : platforms) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(normalizePlatform(text), key);
    }
    // The dots vanish before the alias is looked up, so the dotted initials and the hyphenated
    // full name end in one key.
    EXPECT_EQ(normalizeMaker(QStringLiteral("B.F.M.")), QStringLiteral("bellfruit"));
    EXPECT_EQ(normalizeMaker(QStringLiteral("Bell-Fruit")), QStringLiteral("bellfruit"));
    // Two maker names and whether they count as one maker.
    struct MakerCase {
        QString a, b;
        bool same;
    };
    // A name inside a longer one counts from four characters on: "acme" in "acmegames" matches,
    // "ace" in "acecoin" is one short. A maker whose key is empty matches nothing, not even the
    // same text, which is why "..." against "..." is false.
    const MakerCase makers[] = {
        {QStringLiteral("Bell-Fruit"), QStringLiteral("BFM"), true},
        {QStringLiteral("ACE"), QStringLiteral("ACE Coin"), false},
        {QStringLiteral("Acme"), QStringLiteral("Acme Games"), true},
        {QStringLiteral("Acme"), QStringLiteral(""), false},
        {QStringLiteral("..."), QStringLiteral("..."), false},
        {QStringLiteral("Zenith"), QStringLiteral("Acme"), false},
    };
    for (const MakerCase& m : makers) {
        SCOPED_TRACE((m.a + QStringLiteral(" / ") + m.b).toStdString());
        EXPECT_EQ(makersMatch(m.a, m.b), m.same);
        // The answer must not depend on the order of the names, because makersMatch picks the
        // shorter and the longer key itself.
        EXPECT_EQ(makersMatch(m.b, m.a), m.same);
    }
}

// Both helpers return a pair of title and maker. splitMakerFromTitle checks the maker against the
// known set, whereas folderHints reports what it reads and leaves that check to its caller.
TEST(TitleMatching, MakersNamedInTitlesAndFolders)
{
    // The set must hold names in the form normalizeMaker gives, because the lookup uses that form;
    // a maker written by its initials is found here under its full-name key.
    const QSet<QString> known = {QStringLiteral("acme"), QStringLiteral("zenith"),
                                 QStringLiteral("bellfruit")};
    // Both title and maker are empty where no known maker is found; the text is not handed back as
    // the title.
    struct SplitCase {
        QString text, title, maker;
    };
    // "Cash Tower - Zenith " passes through every pattern: the separator pattern offers "Cash
    // Tower" as the maker, the first-word pattern offers "Cash", neither is known, and the pattern
    // for a maker at the end then finds "Zenith". The maker comes back as written, not as its key.
    const SplitCase splits[] = {
        {QStringLiteral("[Acme] Lucky Sevens"), QStringLiteral("Lucky Sevens"), QStringLiteral("Acme")},
        {QStringLiteral("Zenith's Reel King"), QStringLiteral("Reel King"), QStringLiteral("Zenith")},
        {QStringLiteral("BFM: Club Vegas"), QStringLiteral("Club Vegas"), QStringLiteral("BFM")},
        {QStringLiteral("Acme - Fruit Bowl"), QStringLiteral("Fruit Bowl"), QStringLiteral("Acme")},
        {QStringLiteral("Zenith Cash Tower"), QStringLiteral("Cash Tower"), QStringLiteral("Zenith")},
        {QStringLiteral("Cash Tower - Zenith "), QStringLiteral("Cash Tower"), QStringLiteral("Zenith")},
        {QStringLiteral("[Nobody] Cash Tower"), QString(), QString()},
        {QStringLiteral("Cash Tower"), QString(), QString()},
    };
    for (const SplitCase& s : splits) {
        SCOPED_TRACE(s.text.toStdString());
        const auto [title, maker] = splitMakerFromTitle(s.text, known);
        EXPECT_EQ(title, s.title);
        EXPECT_EQ(maker, s.maker);
    }
    // A file path and what the name of its folder gives away. The file's own name plays no part.
    struct FolderCase {
        QString path, title, maker;
    };
    // A maker needs a spaced hyphen after the first opening bracket and a closing bracket behind
    // it. In "Pack - Acme (Cash Tower)" the hyphen comes before the bracket, and in "Set (Fruit -
    // Acme" nothing closes, so both leave the maker empty.
    const FolderCase folders[] = {
        {QStringLiteral("/g/Lucky Sevens (Lucky Sevens \u00a35 - Zenith)/lucky.gam"),
         QStringLiteral("Lucky Sevens"), QStringLiteral("Zenith")},
        {QStringLiteral("/g/MPU4 (Reel King (v2) - Acme)/r.gam"), QStringLiteral("Reel King"),
         QStringLiteral("Acme")},
        // The title runs to a pound sign or a bracket: a closing one stays (the key drops it).
        {QStringLiteral("/g/Pack - Acme (Cash Tower)/c.gam"), QStringLiteral("Cash Tower)"), QString()},
        {QStringLiteral("/g/Set (Fruit - Acme/c.gam"), QStringLiteral("Fruit - Acme"), QString()},
        {QStringLiteral("/g/Plain Folder/c.gam"), QString(), QString()},
    };
    for (const FolderCase& f : folders) {
        SCOPED_TRACE(f.path.toStdString());
        const auto [title, maker] = folderHints(f.path);
        EXPECT_EQ(title, f.title);
        EXPECT_EQ(maker, f.maker);
    }
    // Both occurrences go, and the double space leaves no empty word behind.
    EXPECT_EQ(withoutClubWord(QStringLiteral("club  vegas club nights")), QStringLiteral("vegas nights"));
}

// A database on the machines, in a library folder of the test's own.
struct MatchEnv : librarytest::LibraryFolderEnv {
    // Owns the machines that the results of match point into, so a result must not be used after
    // its MatchEnv is gone.
    MachineDatabase db;
    explicit MatchEnv(std::vector<MachineRecord> machines)
    {
        // The list is moved in whole and in order, so the positions in a case's machines are the
        // indices the case expects.
        db.replaceMachines(std::move(machines), {}, {});
    }
    // Turns the returned pointer into a position by subtracting the start of the database's own
    // vector. That works for pointers into this vector alone; a null pointer, meaning no choice,
    // becomes -1.
    int indexOf(const MachineRecord* m) const { return m ? int(m - db.machines().data()) : -1; }
};

// Builds a record from the fields matching cares about here. The arguments come as name, maker,
// platform and type but the record takes name, type, platform and maker, so keep the two orders
// apart when adding a field.
MachineRecord machine(const char* name, const char* maker, const char* platform, const char* type = "")
{
    return {QString::fromUtf8(name),
            QString::fromUtf8(type),
            QString::fromUtf8(platform),
            QString::fromUtf8(maker),
            {},
            {}};
}

// One call of match with the machines it chooses from. The candidates are the machines that fitted
// in the deciding attempt, and they may be several even when one machine was chosen.
struct MatchCase {
    const char* name;
    std::vector<MachineRecord> machines;
    QString title, path, system;
    int machine; // index, or -1
    int candidates;
};

// Each case gets a fresh database and checks both the chosen machine and the number of fits, since
// -1 with 0 (nothing found) and -1 with 2 (undecided) are different answers.
TEST(TitleMatching, Match)
{
    // One name on two platforms: a System can decide between these.
    const std::vector<MachineRecord> sevens = {machine("Lucky Sevens", "Acme", "MPU4"),
                                               machine("Lucky Sevens", "Zenith", "Scorpion 2")};
    // One name on one platform: here the System confirms both machines, and a maker has to decide.
    const std::vector<MachineRecord> twins = {machine("Reel King", "Acme", "MPU4"),
                                              machine("Reel King", "Zenith", "MPU4")};
    const QString zenithFolder = QStringLiteral("/games/Reels (Reel King - Zenith)/rk.gam");
    // Where a machine's platform and the System agree, the folder maker does not filter. So with a
    // System both twins fit (2 candidates) and the maker picks afterwards; without one the other
    // twin is filtered out at once (1 candidate). In the last case the platform points to machine
    // 0 and the folder maker to machine 1, and the contradiction gives no machine.
    const MatchCase cases[] = {
        {"an empty database", {}, QStringLiteral("Lucky Sevens"), {}, QStringLiteral("MPU4"), -1, 0},
        {"the platform decides", sevens, QStringLiteral("Lucky Sevens"), {}, QStringLiteral("MPU4"), 0, 1},
        {"a platform written otherwise",
         sevens,
         QStringLiteral("Lucky Sevens"),
         {},
         QStringLiteral("scorpion 2/3"),
         1,
         1},
        {"no System: two candidates", sevens, QStringLiteral("Lucky Sevens"), {}, QString(), -1, 2},
        {"no System, the title's maker decides",
         sevens,
         QStringLiteral("[Zenith] Lucky Sevens"),
         {},
         QString(),
         1,
         1},
        {"same name, same platform: the folder maker picks from the sure ones", twins,
         QStringLiteral("Reel King"), zenithFolder, QStringLiteral("MPU4"), 1, 2},
        {"no System: the folder maker drops the other in the filter", twins, QStringLiteral("Reel King"),
         zenithFolder, QString(), 1, 1},
        {"a folder maker that is not known is no maker", twins, QStringLiteral("Reel King"),
         QStringLiteral("/games/Reels (Reel King - Nobody)/rk.gam"), QStringLiteral("MPU4"), -1, 2},
        {"a club title finds a club machine without the word",
         {machine("Vegas", "Acme", "", "Club")},
         QStringLiteral("Club Vegas"),
         {},
         {},
         0,
         1},
        {"a club title does not find a pub machine of the rest",
         {machine("Vegas", "Acme", "", "Pub")},
         QStringLiteral("Club Vegas"),
         {},
         {},
         -1,
         0},
        {"the title with its maker is tried first",
         {machine("Acme Lucky Sevens", "Zenith", ""), machine("Lucky Sevens", "Acme", "")},
         QStringLiteral("[Acme] Lucky Sevens"),
         {},
         {},
         0,
         1},
        {"then the rest of the title with the maker",
         {machine("Lucky Sevens", "Zenith", ""), machine("Lucky Sevens", "Acme", "")},
         QStringLiteral("[Acme] Lucky Sevens"),
         {},
         {},
         1,
         1},
        {"classic dropped on the second attempt",
         {machine("Reels", "Acme", "")},
         QStringLiteral("Classic Reels"),
         {},
         {},
         0,
         1},
        {"the file title when the game title is unknown",
         {machine("Fruit Bowl", "Acme", "")},
         QStringLiteral("Something Else"),
         QStringLiteral("/games/x/Fruit_Bowl.gam"),
         {},
         0,
         1},
        {"only the file's last extension goes",
         {machine("Fruit Bowl", "Acme", "")},
         QString(),
         QStringLiteral("/games/x/Fruit Bowl.Deluxe.gam"),
         {},
         -1,
         0},
        {"the folder title last",
         {machine("Cash Tower", "Acme", "")},
         QStringLiteral("ct"),
         QStringLiteral("/games/Pack (Cash Tower \u00a310)/ct.gam"),
         {},
         0,
         1},
        {"the first attempt with fits decides even when a later one is unique",
         {machine("Spin", "Acme", "MPU4"), machine("Spin", "Zenith", "MPU4"), machine("Spin It", "Acme", "")},
         QStringLiteral("Spin"),
         QStringLiteral("/games/x/Spin It.gam"),
         QStringLiteral("MPU4"),
         -1,
         2},
        {"one sure machine among several fits is kept",
         {machine("Spin", "Acme", "MPU4"), machine("Spin", "Zenith", "")},
         QStringLiteral("Spin"),
         {},
         QStringLiteral("MPU4"),
         0,
         2},
        {"with two sure machines the maker decides among those only",
         {machine("Spin", "Acme", "MPU4"), machine("Spin", "Zenith", "MPU4"), machine("Spin", "Acme", "")},
         QStringLiteral("Spin"),
         QStringLiteral("/games/Spins (Spin - Acme)/s.gam"),
         QStringLiteral("MPU4"),
         0,
         3},
        {"the deciding maker names another than the one sure machine",
         {machine("Spin", "Acme", "MPU4"), machine("Spin", "Zenith", "")},
         QStringLiteral("Spin"),
         QStringLiteral("/games/Spins (Spin - Zenith)/s.gam"),
         QStringLiteral("MPU4"),
         -1,
         2},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        MatchEnv env(c.machines);
        const MatchResult r = env.db.match(c.title, c.path, c.system);
        EXPECT_EQ(env.indexOf(r.machine), c.machine);
        EXPECT_EQ(r.candidates, c.candidates);
    }
}

// The noise expression as written for the matcher, given to pcre2grep in UTF mode with its
// default (ASCII) classes: the spans it reports, each replaced by one space, must be what the
// matcher's own replacement gives.
TEST(TitleMatching, NoiseExpressionAgreesWithPcre2grep)
{
    // The pattern below repeats the one in titleNoise(), so a change to either must be made in
    // both, or this test compares two different expressions.
    ZENDRY_REQUIRE_TOOLS("pcre2grep");
    const QString pattern = QStringLiteral(u"(?:[\u00a3$\u20ac\\x{FFFD}]\\s*\\d+(?:\\.\\d+)?\\w*)|(?:\\b\\d+("
                                           u"?:\\.\\d+)?\\s*p\\b)|(?:\\b\\d+(?:\\.\\d+)?"
                                           u"\\s*%)|(?:\\b(?:720|768|800|900|1024|1050|1080|1200|1280|1366|"
                                           u"1440|1600|1680|1920|2160|2560|3440|3840)p?\\b)"
                                           u"|(?:\\bv?\\d+(?:\\.\\d+)+\\b)");
    // The titles are in lower case, as normalizeTitle hands them to the noise step. Near misses
    // stand beside the hits: 25pp, 7p7, x1080 and 1080px lack the word boundary and must stay,
    // while "12.5 %" and "10.5p" go whole.
    const QStringList titles = {
        QStringLiteral("club vegas (bfm) \u00a35 jackpot"),
        QStringLiteral("cash bonanza - v3.10"),
        QStringLiteral("fruit 'n' veg 25p"),
        QStringLiteral("jackpot $10 \u20ac2.50 \ufffd5x 50% 12.5 % 1080p 768 v1.2.3 1.0"),
        QStringLiteral("caf\u00e9 \u00a35\u00e9 25pp 7p7 x1080 1080px"),
        QStringLiteral("plain title"),
        QStringLiteral("\u00a3 20 10.5p 2560 3840p 99%"),
    };
    testsupport::TempDir dir;
    const QString patternFile = QString::fromStdString(dir.file("pattern.txt"));
    const QString titleFile = QString::fromStdString(dir.file("titles.txt"));
    // With -f each line of the file is a pattern of its own, so the expression must stay on one
    // line.
    ASSERT_TRUE(librarytest::writeBytes(patternFile, pattern.toUtf8() + '\n'));
    // One title per line ties the line numbers in the output to the positions in the list; a title
    // must not contain a line break.
    ASSERT_TRUE(librarytest::writeBytes(titleFile, titles.join(QLatin1Char('\n')).toUtf8() + '\n'));
    QProcess grep;
    // With --line-offsets each match is printed as line:offset,length instead of as text. The -u
    // switch makes it read pattern and titles as UTF-8.
    grep.start(QStringLiteral("pcre2grep"), {QStringLiteral("-u"), QStringLiteral("--line-offsets"),
                                             QStringLiteral("-f"), patternFile, titleFile});
    ASSERT_TRUE(grep.waitForFinished(10000));
    // The exit code is 0 if at least one line matched, 1 if none did and 2 on an error.
    ASSERT_EQ(grep.exitCode(), 0) << grep.readAllStandardError().toStdString();
    // One list per title, made in advance, because a title without a match produces no output
    // line.
    std::vector<std::vector<std::pair<int, int>>> spans(std::size_t(titles.size()));
    for (const QByteArray& line : grep.readAllStandardOutput().split('\n')) {
        // The output ends in a line break, so the split leaves an empty last piece.
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split(':');
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        const QList<QByteArray> span = parts[1].split(',');
        ASSERT_EQ(span.size(), 2);
        // Line numbers start at 1, the list at 0.
        spans[std::size_t(parts[0].toInt() - 1)].push_back({span[0].toInt(), span[1].toInt()});
    }
    for (qsizetype i = 0; i < titles.size(); ++i) {
        SCOPED_TRACE(titles[i].toStdString());
        // Offsets and lengths count bytes of UTF-8, so the replacing is done on the bytes and not
        // on the QString, where a pound sign would count as one unit instead of two.
        QByteArray expected = titles[i].toUtf8();
        const auto& s = spans[std::size_t(i)];
        // Going from the last span to the first keeps the earlier offsets valid while the text
        // changes length.
        for (auto it = s.rbegin(); it != s.rend(); ++it)
            expected.replace(it->first, it->second, " ");
        EXPECT_EQ(withoutTitleNoise(titles[i]).toUtf8().toStdString(), expected.toStdString());
    }
    // The oracle did find something to remove in every title but the plain one.
    EXPECT_TRUE(spans[5].empty());
    EXPECT_EQ(spans[0].size(), 1u);
}

} // namespace
