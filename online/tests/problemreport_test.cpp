/*
 * Builds problem reports from small game folders and compares the text, whole in the golden test
 * and by telling parts elsewhere. The tests that build a report start from a ReportFixture, change
 * its files or a copy of its context, and pass in the time and the system text so that neither
 * varies with the PC. The file line, the .gam reader, the hiding of the home folder and the system
 * section are also called directly, each with its own edge cases.
 */
#include "online/problemreport.h"
#include "online/tests/reportfixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <sys/stat.h>

namespace {

using onlinetest::ReportFixture;
using onlinetest::writeFile;

// A fixed time keeps the golden text the same on each run; the report shows it as 2026-03-04
// 05:06, without the seconds.
const QDateTime kMade(QDate(2026, 3, 4), QTime(5, 6, 7));

TEST(ProblemReport, GoldenTextOfARunningGame)
{
    ReportFixture f;
    // Ten bytes, which the last line of the expected text repeats as the log's size.
    writeFile(f.log, "0123456789");
    // The player's words carry blanks, line ends and the home folder in capitals, so one string
    // shows both the trimming and the hiding: it comes out as "It froze. See ~/x.txt".
    const QString text = problemreport::buildReportText(
        f.context(), QStringLiteral("  It froze. See ") + f.home.toUpper() + QStringLiteral("/x.txt\n\n"),
        false, kMade, QStringLiteral("SYSTEM LINE\n"));
    // The size and checksum of the .gam are worked out from the fixture's bytes, so a change to
    // that file does not break this text.
    const QString expected =
        QStringLiteral(
            "VORN Desktop problem report\n"
            "===========================\n"
            "Made 2026-03-04 05:06 (local time) with Report a problem. Nothing was sent anywhere:\n"
            "this zip was only saved on the PC. The home folder is written as ~ in every path.\n"
            "\n"
            "VORN version\n"
            "------------\n"
            "Version: 1.0\n"
            "Qt: 6.4\n"
            "\n"
            "System\n"
            "------\n"
            "SYSTEM LINE\n"
            "\n"
            "Game\n"
            "----\n"
            "Running when the report was made.\n"
            "Name: Golden Game\n"
            "System: MPU4\n"
            "Folder: ~/games/golden\n"
            ".gam:    golden.gam   %1 bytes   CRC32 %2\n"
            "Layout:  layouts/main.lay   0 bytes   CRC32 00000000\n"
            "Files the .gam names (their names, sizes and checksums only - the files are NOT in this "
            "zip):\n"
            "  ROM   a.bin   9 bytes   CRC32 CBF43926\n"
            "Files the game misses:\n"
            "  snd.bin\n"
            "\n"
            "What happened\n"
            "-------------\n"
            "It froze. See ~/x.txt\n"
            "\n"
            "Error log\n"
            "---------\n"
            "vorn_errors.log is in this zip (10 bytes; VORN writes only problems to it).\n")
            .arg(f.gamBytes.size())
            .arg(onlinetest::crcText(f.gamBytes));
    EXPECT_EQ(text.toStdString(), expected.toStdString());
}

TEST(ProblemReport, GameBlockFollowsWhatIsKnown)
{
    ReportFixture f;
    struct Case {
        const char* name;
        QString gamePath;
        bool running;
        QStringList missing;
        QStringList present;
        QStringList absent;
    };
    // Missing files are reported only for a running game: the chosen one is given x.bin, and
    // neither the name nor its heading may appear. A running game that misses nothing says "none"
    // instead of dropping the line. For a .gam that is gone, the name comes from the file name and
    // each other part says that it has nothing.
    const Case cases[] = {
        {"no game",
         QString(),
         false,
         {},
         {"Game\n----\nNo game was running or chosen in the library.\n\nWhat happened"},
         {"Files the"}},
        {"chosen, not running",
         f.gam,
         false,
         {"x.bin"},
         {"Chosen in the library (not running).\n"},
         {"Files the game misses", "x.bin"}},
        {"running, nothing missing",
         f.gam,
         true,
         {},
         {"Running when the report was made.\n", "Files the game misses: none\n\nWhat happened"},
         {}},
        {"a .gam that is gone",
         f.game + "/gone.gam",
         false,
         {},
         {"Name: gone\n", "System: (none in the .gam)\n", "gone.gam   (not found)\n",
          "Layout:  (none named)\n", "  (none found in the game's folder)\n"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes its own copy, so nothing carries over to the next one.
        problemreport::Context ctx = f.context();
        ctx.gamePath = c.gamePath;
        ctx.running = c.running;
        ctx.missingFiles = c.missing;
        const QString text = problemreport::buildReportText(ctx, QString(), false, kMade, QString());
        for (const QString& p : c.present)
            EXPECT_TRUE(text.contains(p)) << p.toStdString() << "\nin\n" << text.toStdString();
        for (const QString& a : c.absent)
            EXPECT_FALSE(text.contains(a)) << a.toStdString();
        // These two hold for all the cases: the player's text is passed empty, and no log is
        // written in this test.
        EXPECT_TRUE(text.contains("-------------\n(nothing written)\n"));
        EXPECT_TRUE(text.endsWith("VORN has written no error log.\n"));
    }
}

TEST(ProblemReport, FilesAreSummedOnlyWhenOrdinary)
{
    ReportFixture f;
    // Opening a pipe for reading waits until somebody opens it for writing, and nobody does here.
    // The report therefore has to look at the kind of file before it opens it, or it would hang.
    const QString fifo = f.game + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    writeFile(f.game + "/empty.bin", "");
    // Larger than any file a game needs: a sparse file, so the test costs no disk.
    const QString huge = f.game + "/huge.bin";
    {
        // One byte over the limit: 1073741824 + 1. The inner block closes the file before it is
        // looked at.
        QFile h(huge);
        ASSERT_TRUE(h.open(QIODevice::WriteOnly));
        ASSERT_TRUE(h.resize((qint64(1) << 30) + 1));
    }
    struct Case {
        const char* name;
        QString path;
        QString line;
    };
    // An empty file is still summed and gives 00000000, so it reads differently from one that is
    // missing or was not read.
    const Case cases[] = {
        {"check value", f.game + "/a.bin", "n   9 bytes   CRC32 CBF43926"},
        {"empty", f.game + "/empty.bin", "n   0 bytes   CRC32 00000000"},
        {"missing", f.game + "/nothing.bin", "n   (not found)"},
        {"a pipe", fifo, "n   (not read)"},
        {"a folder", f.game, "n   (not read)"},
        {"over 1 GiB", huge, "n   (not read)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(problemreport::fileSummaryLine("n", c.path), c.line);
    }
    // A .gam that names the pipe, and a .gam that is one, make the report at once.
    writeFile(f.gam, f.gamBytes + "Sound pipe\r\n");
    // The clock covers both reports, first with the pipe as a file that the .gam names, then with
    // the pipe as the .gam itself.
    QElapsedTimer clock;
    clock.start();
    const QString text = problemreport::buildReportText(f.context(), QString(), false, kMade, QString());
    problemreport::Context piped = f.context();
    piped.gamePath = fifo;
    const QString pipedText = problemreport::buildReportText(piped, QString(), false, kMade, QString());
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(text.contains("  Sound   pipe   (not read)\n")) << text.toStdString();
    // A .gam that is not read gives no entries, so the report finds no files to list.
    EXPECT_TRUE(pipedText.contains("  (none found in the game's folder)\n")) << pipedText.toStdString();
}

TEST(ProblemReport, GamEntriesKeepFileOrder)
{
    ReportFixture f;
    writeFile(f.gam, "  Game   Two  Words \n\nLonely\nROM\ta.bin\r\n");
    // The first word is the key and the rest the value: blanks around the value go, those inside
    // it stay. A tab parts them as well as blanks do, a line with one word gets an empty value,
    // and empty lines are skipped.
    const problemreport::GamEntries want{{"Game", "Two  Words"}, {"Lonely", ""}, {"ROM", "a.bin"}};
    EXPECT_EQ(problemreport::readGamEntries(f.gam), want);
    EXPECT_TRUE(problemreport::readGamEntries(f.game + "/none.gam").isEmpty());
}

TEST(ProblemReport, HomeFolderIsHiddenInAnyCase)
{
    struct Case {
        const char* name;
        QString folder;
        QString text;
        QString out;
    };
    // A closing slash on the folder does not count, so "/HOME/ANN/g" keeps its own and becomes
    // "~/g". Both kinds of slash match each other, and the text after the folder keeps the kind it
    // had. A bare root is never replaced, or each path on the drive would be changed. The folder
    // is cleaned first: "/home/ann/../bob" stands for "/home/bob".
    const Case cases[] = {
        {"plain", "/home/ann", "at /home/ann/g.gam", "at ~/g.gam"},
        {"other case", "/home/Ann/", "at /HOME/ANN/g and /home/ann", "at ~/g and ~"},
        {"backslashes", "C:\\Users\\Ann", "C:\\users\\ann\\g.gam and C:/Users/Ann/x", "~\\g.gam and ~/x"},
        {"drive root", "C:/", "C:/games", "C:/games"},
        {"root", "/", "/games", "/games"},
        {"dots", "/home/ann/../bob", "/home/bob/x", "~/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(problemreport::hideHomeFolder(c.text, c.folder), c.out);
    }
}

TEST(ProblemReport, SystemSectionNamesEveryScreen)
{
    const QStringList lines = problemreport::systemSummary().split('\n', Qt::SkipEmptyParts);
    const QList<QScreen*> screens = QGuiApplication::screens();
    // One line for the system, one for each screen and one for the language. This has to be an
    // assertion that stops the test, because the lines are indexed below.
    ASSERT_EQ(lines.size(), screens.size() + 2);
    EXPECT_TRUE(lines.front().contains(" (kernel "));
    EXPECT_TRUE(lines.back().startsWith("Language: " + QLocale::system().name()));
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QScreen* s = screens[i];
        // Qt gives the geometry in scaled units, so it is multiplied back to real pixels: 1280
        // wide at a ratio of 1.5 is reported as 1920 at 150 %.
        const QString want = QStringLiteral("Screen %1: %2 x %3 at %4 %")
                                 .arg(i + 1)
                                 .arg(qRound(s->geometry().width() * s->devicePixelRatio()))
                                 .arg(qRound(s->geometry().height() * s->devicePixelRatio()))
                                 .arg(qRound(s->devicePixelRatio() * 100)) +
                             (s == QGuiApplication::primaryScreen() ? " (primary)" : "");
        EXPECT_EQ(lines[i + 1], want);
    }
}

} // namespace
