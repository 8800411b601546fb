/*
 * Checks how the tab-separated lamp names file beside a game file is read, grouped and saved. The
 * reading tests write a text into a temporary folder, parse it and compare lamps, sections and
 * wiring letters. The saving tests go through SaveFixture, whose panel has a fixed clock and
 * recorded answers, and compare the bytes on disk. The refusal tests make a save fail in different
 * ways and require the old file unchanged. Under root the read-only test hands over to a disabled
 * test in a child process, where a file size limit can be set without touching the other tests.
 */
#include "designer/namesfile.h"
#include "panelfixture.h"

#include "base/testsupport/childtest.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace paneltest;

namespace {

// One names file text and what reading it must give. A test number of -1 means that no line gave
// one; 0 is a real number.
struct ReadCase {
    const char* name;
    const char* text;
    std::map<int, std::pair<const char*, int>> lamps; // name, test number
    // Compared in file order, lamps included. Lamps before the first section line land in a
    // section with an empty name.
    std::vector<std::pair<const char*, std::vector<int>>> sections;
    // The eight segment letters in index order; '?' stands where a part was empty.
    const char* wiring;
};

// The case that renames lamp 4 shows the merging rule: the name becomes Two, the test number 2
// survives because the later line has none, and both sections list the lamp. In the reordered
// wiring, blanks and capitals do not matter and DP is read as p, which gives gfedcbap.
const ReadCase kReadCases[] = {
    {"lamp before any section", "lamp\t5\tStart\n", {{5, {"Start", -1}}}, {{"", {5}}}, "abcdefgp"},
    {"bad lamp lines ignored",
     "section\tS\nlamp\t-1\tNeg\nlamp\tx\tNaN\nlamp\t3\nlamp\t7\t  Start  \tno\n",
     {{7, {"Start", -1}}},
     {{"S", {7}}},
     "abcdefgp"},
    {"test number and CR LF",
     "section\tHold\r\nlamp\t12\tHold 1\t3\r\nlamp\t13\tHold 2\t0\r\n",
     {{12, {"Hold 1", 3}}, {13, {"Hold 2", 0}}},
     {{"Hold", {12, 13}}},
     "abcdefgp"},
    {"later line renames and moves",
     "section\tA\nlamp\t4\tOne\t2\nsection\tB\nlamp\t4\tTwo\n",
     {{4, {"Two", 2}}},
     {{"A", {4}}, {"B", {4}}},
     "abcdefgp"},
    {"comments and other keywords", "# comment\n\nfoo\tbar\nsection\n", {}, {}, "abcdefgp"},
    {"seven wiring parts ignored", "ledwiring\ta,b,c,d,e,f,g\n", {}, {}, "abcdefgp"},
    {"wiring reordered", "ledwiring\tg, F ,e,d,c,b,a,DP\n", {}, {}, "gfedcbap"},
    {"empty wiring part", "ledwiring\ta,,c,d,e,f,g,p\n", {}, {}, "a?cdefgp"},
    {"empty and repeated sections",
     "section\t\nsection\tX\nsection\tX\nlamp\t1\tL\n",
     {{1, {"L", -1}}},
     {{"", {}}, {"X", {}}, {"X", {1}}},
     "abcdefgp"},
};

} // namespace

TEST(LampNamesFile, ReadsEveryLineKind)
{
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        writeText(dir.file("g.placement.tsv"), c.text);
        // Only the names file is written; its path is derived from the game path, so g.gam itself
        // need not exist.
        const placement::NamesFile f = placement::readNamesFile(dir.file("g.gam"), {});
        EXPECT_TRUE(f.loaded);
        // With equal sizes, finding each expected number below also proves that no extra lamp was
        // read.
        ASSERT_EQ(f.lamps.size(), c.lamps.size());
        for (const auto& [n, e] : c.lamps) {
            ASSERT_TRUE(f.lamps.count(n)) << n;
            EXPECT_EQ(f.lamps.at(n).name, QString::fromUtf8(e.first));
            EXPECT_EQ(f.lamps.at(n).testNumber, e.second);
        }
        // Stops here on a different count, since the loop indexes both lists with the same i.
        ASSERT_EQ(f.sections.size(), c.sections.size());
        for (std::size_t i = 0; i < c.sections.size(); ++i) {
            EXPECT_EQ(f.sections[i].name, QString::fromUtf8(c.sections[i].first));
            EXPECT_EQ(f.sections[i].lamps, c.sections[i].second);
        }
        // The length of 8 is given, so the comparison does not depend on a terminating zero.
        EXPECT_EQ(std::string(f.ledWiring, 8), c.wiring);
    }
}

TEST(LampNamesFile, SegmentIndexFollowsTheWiring)
{
    // Without any file the order is abcdefgp, so a is 0 and p is 7.
    const placement::NamesFile plain;
    EXPECT_EQ(plain.segmentIndex('a'), 0);
    EXPECT_EQ(plain.segmentIndex('p'), 7);
    // The empty second part leaves b without an index but still takes up its place, so c stays at
    // 2 and does not move up to 1.
    const placement::NamesFile gap = placement::parseNamesText(QStringLiteral("ledwiring\ta,,c,d,e,f,g,p\n"));
    EXPECT_EQ(gap.segmentIndex('b'), -1);
    EXPECT_EQ(gap.segmentIndex('c'), 2);
}

// The two files name different lamps, so the number found tells which file was read: 1 for the
// game's own, 2 for the fallback.
TEST(LampNamesFile, OwnFileBeforeFallback)
{
    testsupport::TempDir dir;
    writeText(dir.file("g.placement.tsv"), "lamp\t1\tOwn\n");
    writeText(dir.file("names.tsv"), "lamp\t2\tFallback\n");
    const QString fallback = QString::fromStdString(dir.file("names.tsv"));
    struct {
        const char* name;
        std::string game;
        QString fallback;
        bool loaded;
        // -1 when no file is read and the lamp list must be empty.
        int lamp;
    } cases[] = {
        {"own file", dir.file("g.gam"), fallback, true, 1},
        {"no own file", dir.file("other.gam"), fallback, true, 2},
        {"no game", std::string(), fallback, true, 2},
        {"nothing", std::string(), QString(), false, -1},
        {"fallback missing", dir.file("other.gam"), QString::fromStdString(dir.file("gone.tsv")), false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const placement::NamesFile f = placement::readNamesFile(c.game, c.fallback);
        EXPECT_EQ(f.loaded, c.loaded);
        EXPECT_EQ(f.lamps.size(), c.lamp < 0 ? 0u : 1u);
        if (c.lamp >= 0)
            EXPECT_TRUE(f.lamps.count(c.lamp));
        // Neither file has a wiring line, so the default order must hold whether or not something
        // was loaded.
        EXPECT_EQ(std::string(f.ledWiring, 8), "abcdefgp");
    }
    // Only the last suffix is replaced: the .v2 in the middle belongs to the name.
    EXPECT_EQ(placement::namesFilePath("/games/abc/abc.v2.gam"),
              QStringLiteral("/games/abc/abc.v2.placement.tsv"));
}

// A last word that is a number or a single letter is cut off together with the blanks before it,
// so "Win  7" gives Win. A number in the middle, a last word of two letters or a name of one word
// gives no section.
TEST(LampNamesFile, SectionOfNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Hold 1", "Hold"}, {"Hold 2", "Hold"}, {"Nudge Up 12", "Nudge Up"}, {"Feature A", "Feature"},
        {"Reel 1 Top", ""}, {"Start", ""},      {"Feature ab", ""},          {"Win  7", "Win"},
    };
    for (const auto& [name, section] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(placement::sectionOf(QString::fromUtf8(name)), QString::fromUtf8(section));
    }
}

namespace {

// Leaving out test gives -1, which saves a line without a test number column.
placement::LearnedEntry learned(const char* name, int lamp, int test = -1)
{
    placement::LearnedEntry e;
    e.name = name;
    e.lamps = {lamp};
    e.testNumber = test;
    return e;
}

// Everything after the two comment lines.
QByteArray bodyOf(const QByteArray& file)
{
    // The file must have at least two lines, or begin() + 2 would pass the end. A final line break
    // survives, because split leaves an empty last item that join puts back.
    QList<QByteArray> lines = file.split('\n');
    lines.erase(lines.begin(), lines.begin() + 2);
    return lines.join('\n');
}

// A panel with a game in its own temporary folder, ready to save. The clock callback captures
// this, so a fixture must stay where it was built.
struct SaveFixture {
    testsupport::TempDir dir;
    FakeMachine machine;
    Answers answers;
    std::unique_ptr<placement::Panel> panel;
    // Single digits on purpose: the backup name pads them to 20250307-090502, while the header
    // line writes the day as plain 7.
    QDateTime clock = QDateTime(QDate(2025, 3, 7), QTime(9, 5, 2));
    std::string game() const { return dir.file("g.gam"); }
    std::string names() const { return dir.file("g.placement.tsv"); }
    // With false the editor has no gameName callback, and the file header has to take its name
    // from the game file.
    explicit SaveFixture(bool gameName = true)
    {
        placement::Editor e;
        if (gameName)
            e.gameName = [] { return QStringLiteral("Example"); };
        panel = makePanel(std::move(e), machine, answers);
        panel->dialogs.now = [this] { return clock; };
        // The save path comes from this game; a panel without one refuses to save.
        panel->setGame(game(), {});
    }
};

} // namespace

// A section of its own needs at least two neighbouring entries with the same section name. Hold 1,
// Start, Hold 2 has no such run, so all three go under "Other lamps". Tab, carriage return and
// line feed each become one blank, as they would otherwise split the line; CR LF therefore leaves
// two.
TEST(LampNamesFile, SavesGroupedSections)
{
    struct {
        const char* name;
        std::vector<placement::LearnedEntry> entries;
        const char* body;
    } cases[] = {
        {"run of two, then single names",
         {learned("Hold 1", 12, 3), learned("Hold 2", 13, 4), learned("Start", 40, 9),
          learned("Nudge 1", 41)},
         "section\tHold\nlamp\t12\tHold 1\t3\nlamp\t13\tHold 2\t4\nsection\tOther lamps\nlamp\t40\tStart\t9\n"
         "lamp\t41\tNudge 1\n"},
        {"no run of two",
         {learned("Hold 1", 1), learned("Start", 2), learned("Hold 2", 3)},
         "section\tOther lamps\nlamp\t1\tHold 1\nlamp\t2\tStart\nlamp\t3\tHold 2\n"},
        {"test numbers -1 and 0",
         {learned("A", 1, -1), learned("B", 2, 0)},
         "section\tOther lamps\nlamp\t1\tA\nlamp\t2\tB\t0\n"},
        {"tabs and breaks in names",
         {learned("Bad\tname\r\nhere", 5)},
         "section\tOther lamps\nlamp\t5\tBad name  here\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no file from the case before is found and no question is
        // raised.
        SaveFixture f;
        ASSERT_TRUE(f.panel->saveNamesFile(c.entries));
        const QByteArray file = readText(f.names());
        EXPECT_TRUE(
            file.startsWith("# Example: lamp names learned from the game's own lamp test (VORN layout "
                            "designer, 7 March 2025).\n# Lamp numbers as the board numbers them; the "
                            "sections group the names and can be renamed.\n"))
            << file.toStdString();
        EXPECT_EQ(bodyOf(file).toStdString(), c.body);
        EXPECT_TRUE(f.answers.questions.empty()) << "no old file to replace";
        EXPECT_TRUE(f.panel->namesFile.loaded) << "read back at once";
        EXPECT_EQ(f.panel->savedStatus,
                  QStringLiteral("Saved %1 lamp names in g.placement.tsv.").arg(c.entries.size()));
    }
}

TEST(LampNamesFile, ReplacingKeepsTheLastWiringLineAndABackup)
{
    SaveFixture f(false);
    // Two wiring lines that disagree: the later one is in force when reading, so it alone must be
    // carried over.
    const QByteArray old =
        "# old\nledwiring\ta,b,c,d,e,f,g,p\nsection\tX\nlamp\t9\tOld\nledwiring\tg,f,e,d,c,b,a,p\n";
    writeText(f.names(), old);
    ASSERT_TRUE(f.panel->saveNamesFile({learned("Start", 1)}));
    const QByteArray file = readText(f.names());
    EXPECT_TRUE(file.startsWith("# g: lamp names")) << "the game file's base name without the callback";
    const QList<QByteArray> lines = file.split('\n');
    // The wiring line follows the two comment lines, so it is the third.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[2], "ledwiring\tg,f,e,d,c,b,a,p");
    EXPECT_EQ(file.count("ledwiring"), 1);
    EXPECT_FALSE(file.contains("Old"));
    EXPECT_EQ(readText(f.names() + ".20250307-090502.bak"), old);
    ASSERT_EQ(f.answers.questions.size(), 1u);
    EXPECT_TRUE(f.answers.questions[0].contains(QStringLiteral("g.placement.tsv.20250307-090502.bak")));
    // The panel has read the new file back, so the wiring survived the whole round trip.
    EXPECT_EQ(std::string(f.panel->namesFile.ledWiring, 8), "gfedcbap");
}

TEST(LampNamesFile, RefusedSavesLeaveTheOldFileWhole)
{
    const QByteArray old = "section\tX\nlamp\t9\tOld\n";
    {
        SCOPED_TRACE("declined");
        SaveFixture f;
        writeText(f.names(), old);
        f.answers.yes = false;
        EXPECT_FALSE(f.panel->saveNamesFile({learned("Start", 1)}));
        EXPECT_EQ(readText(f.names()), old);
        // Saying no is a choice and not a failure, so nothing is reported.
        EXPECT_TRUE(f.answers.warnings.empty());
    }
    {
        SCOPED_TRACE("second save in one second");
        SaveFixture f;
        writeText(f.names(), old);
        // The clock stands still, so this save uses up the backup name that the next one needs.
        ASSERT_TRUE(f.panel->saveNamesFile({learned("First", 1)}));
        const QByteArray first = readText(f.names());
        EXPECT_FALSE(f.panel->saveNamesFile({learned("Second", 2)}));
        EXPECT_EQ(readText(f.names()), first);
        ASSERT_EQ(f.answers.warnings.size(), 1u);
        EXPECT_EQ(f.answers.warnings[0],
                  QStringLiteral("Could not keep the old names file as %1, so it was not replaced.")
                      .arg(QString::fromStdString(f.names() + ".20250307-090502.bak")));
    }
    {
        SCOPED_TRACE("failing writer");
        SaveFixture f;
        writeText(f.names(), old);
        // Only the new file fails here. The backup is still found below, so it does not pass
        // through this callback.
        f.panel->dialogs.writeFile = [](const QString&, const QByteArray&) { return false; };
        EXPECT_FALSE(f.panel->saveNamesFile({learned("Start", 1)}));
        EXPECT_EQ(readText(f.names()), old);
        ASSERT_EQ(f.answers.warnings.size(), 1u);
        EXPECT_EQ(f.answers.warnings[0],
                  QStringLiteral("Could not write %1.").arg(QString::fromStdString(f.names())));
        EXPECT_EQ(readText(f.names() + ".20250307-090502.bak"), old) << "the backup stays";
    }
    {
        SCOPED_TRACE("no game");
        FakeMachine machine;
        Answers answers;
        auto panel = makePanel({}, machine, answers);
        EXPECT_FALSE(panel->saveNamesFile({learned("Start", 1)}));
        EXPECT_EQ(answers.warnings, std::vector<QString>{QStringLiteral("No game is loaded.")});
    }
}

// The old file stays, and no backup is left, when the folder takes no new bytes. The folder is
// made read-only; root writes there regardless, so under root a child process runs the same save
// with a file size limit that no privilege lifts.
void expectFailedSaveKeepsTheOldFile(const std::function<bool(SaveFixture&)>& blockWrites,
                                     const std::function<void(SaveFixture&)>& unblock)
{
    SaveFixture f;
    const QByteArray old = "lamp\t9\tOld\n";
    writeText(f.names(), old);
    // The writes are blocked only after the old file is in place, since the setup has to write it.
    ASSERT_TRUE(blockWrites(f));
    const bool saved = f.panel->saveNamesFile({learned("Start", 1)});
    // Lifted before the checks, so that a failing check can report and the temporary folder can be
    // removed.
    unblock(f);
    EXPECT_FALSE(saved);
    EXPECT_EQ(readText(f.names()), old);
    EXPECT_EQ(f.answers.warnings.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(f.names() + ".20250307-090502.bak")));
    // Counts the files, so that a leftover under another name is noticed too.
    EXPECT_EQ(QDir(QString::fromStdString(f.dir.path())).entryList(QDir::Files).size(), 1)
        << "only the old names file";
}

TEST(LampNamesFile, ReadOnlyFolderLeavesTheOldFile)
{
    if (::geteuid() == 0) {
        // A disabled test is skipped in a normal run, so the child is asked for it by its full
        // name.
        const testsupport::ChildRun run =
            testsupport::runChildTest("LampNamesFile.DISABLED_ChildFileSizeLimitLeavesTheOldFile", {});
        EXPECT_TRUE(run.passed) << run.out;
        return;
    }
    expectFailedSaveKeepsTheOldFile([](SaveFixture& f) { return ::chmod(f.dir.path().c_str(), 0555) == 0; },
                                    [](SaveFixture& f) { ::chmod(f.dir.path().c_str(), 0755); });
}

// The limit holds for the whole process, which is why this runs in a child of its own.
TEST(LampNamesFile, DISABLED_ChildFileSizeLimitLeavesTheOldFile)
{
    expectFailedSaveKeepsTheOldFile(
        [](SaveFixture&) {
            ::signal(SIGXFSZ, SIG_IGN);
            // A soft limit of 0 bytes makes a write that would grow a file fail with an error.
            // SIGXFSZ is ignored first, because its default action would end the process. The hard
            // limit stays open so that the soft one can be raised again.
            const rlimit none{0, RLIM_INFINITY};
            return ::setrlimit(RLIMIT_FSIZE, &none) == 0;
        },
        [](SaveFixture&) {
            // Output of the checks may itself go to a file, so the limit has to go before they
            // run.
            const rlimit any{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &any);
        });
}

TEST(LampNamesFile, HeaderDateMatchesTheCLocaleDate)
{
    QProcess date;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides the other locale variables, so the month name comes out in English on any
    // system.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    date.setProcessEnvironment(env);
    // %-d prints the day without a leading zero, as the header does.
    date.start(QStringLiteral("date"), {QStringLiteral("+%-d %B %Y")});
    ASSERT_TRUE(date.waitForFinished(5000)) << "the date tool is needed";
    const QString expected = QString::fromLocal8Bit(date.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(expected.isEmpty());
    SaveFixture f;
    // Without the clock callback the panel has to take the date from the system, the same source
    // the date tool uses.
    f.panel->dialogs.now = nullptr;
    ASSERT_TRUE(f.panel->saveNamesFile({learned("Start", 1)}));
    const QByteArray file = readText(f.names());
    EXPECT_TRUE(file.contains(("(VORN layout designer, " + expected + ").\n").toUtf8()))
        << file.toStdString();
}
