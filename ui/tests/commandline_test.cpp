/*
 * These tests run parseCommandLine over short argument lists and check three results: the parsed
 * CommandLine, the messages commandLineProblems makes from it, and the position options
 * instanceOptionsOf derives from it. The argument lists are parsed against a temporary folder of
 * small files, so relative names resolve to paths that really exist. Most checks are rows of a
 * table, with SCOPED_TRACE naming the row that failed. The last two tests cover the path rules
 * alone and paths that exist but are not regular files.
 */
#include "ui/commandline.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A start folder holding a game, a layout, other files and a folder.
struct CommandLineFolder {
    // The checks here are EXPECT because ASSERT returns from the function, which gtest does not
    // allow in a constructor.
    CommandLineFolder()
    {
        for (const char* name : {"a.gam", "b.gam", "UPPER.GAM", "front.KPW", "notes.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        EXPECT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("assets")));
        EXPECT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("more")));
    }
    // Puts a program name first, as in argv, and hands over the temporary folder as the start
    // folder. The name is not counted: an empty list gives argumentCount 0.
    CommandLine parse(QStringList args) const
    {
        args.prepend(QStringLiteral("zendry"));
        return parseCommandLine(args, dir.path());
    }
    // Cleaned, because the parser reports cleaned paths and the tests compare the strings exactly.
    QString path(const char* name) const { return QDir::cleanPath(dir.filePath(QString::fromLatin1(name))); }
    QTemporaryDir dir;
};

} // namespace

TEST(CommandLine, NumberOptions)
{
    CommandLineFolder f;
    struct Case {
        const char* name;
        QStringList args;
        int x, xCount;
        QStringList errors;
    };
    // Option names match in any case and errors use the table's spelling, so a final "-X" is told
    // as "-x (no value)". A word that is no number leaves x and xCount at 0. Given twice, the last
    // value stays and the count becomes 2, which instanceOptionsOf relies on.
    const Case cases[] = {
        {"capital option", {"-X", "100"}, 100, 1, {}},
        {"blanks around the number", {"-x", " -7 "}, -7, 1, {}},
        {"a word", {"-x", "left"}, 0, 0, {"-x left"}},
        {"last argument", {"-x"}, 0, 0, {"-x (no value)"}},
        {"the spelling of the table", {"-X"}, 0, 0, {"-x (no value)"}},
        {"twice", {"-x", "1", "-x", "2"}, 2, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine l = f.parse(c.args);
        EXPECT_EQ(l.x, c.x);
        EXPECT_EQ(l.xCount, c.xCount);
        EXPECT_EQ(l.numberErrors, c.errors);
    }
}

TEST(CommandLine, ValueOptionsAndFlags)
{
    CommandLineFolder f;
    // An option that takes a value takes the next argument even when it looks like an option, so
    // -slave becomes the server name and sets no flag.
    CommandLine l = f.parse({"-i", "-slave"});
    EXPECT_EQ(l.serverName, QStringLiteral("-slave"));
    EXPECT_FALSE(l.slave);
    EXPECT_TRUE(l.unknownOptions.isEmpty());

    l = f.parse({"-slave", "-NoHistory", "-linkset", "Bank", "--ripwizard", "-i"});
    EXPECT_TRUE(l.slave);
    EXPECT_TRUE(l.noHistory);
    EXPECT_TRUE(l.ripWizard);
    EXPECT_EQ(l.linkSetName, QStringLiteral("Bank"));
    EXPECT_EQ(l.numberErrors, QStringList{QStringLiteral("-i (no value)")});

    // An out-of-range mode is still a number: 7 is stored without a number error, but modeValid
    // stays false and it is not passed on.
    l = f.parse({"-mode", "7"});
    EXPECT_EQ(l.mode, 7);
    EXPECT_FALSE(l.modeValid);
    EXPECT_TRUE(l.numberErrors.isEmpty());
    EXPECT_FALSE(instanceOptionsOf(l).modeGiven);
    l = f.parse({"-MODE", "4"});
    EXPECT_TRUE(l.modeValid);

    // Repeats are dropped without regard to case, keeping the first spelling; the slash form
    // counts as a different switch.
    l = f.parse({"-Classic", "/classic", "-CLASSIC"});
    EXPECT_EQ(l.classicSwitches, (QStringList{"-Classic", "/classic"}));
    EXPECT_EQ(l.argumentCount, 0);
}

TEST(CommandLine, FilesFoldersAndKinds)
{
    CommandLineFolder f;
    // A folder counts as the assets folder only after a game. Before one it is listed as a missing
    // file.
    CommandLine l = f.parse({"assets", "a.gam"});
    EXPECT_EQ(l.missingFiles, QStringList{f.path("assets")});
    EXPECT_EQ(l.file, f.path("a.gam"));
    EXPECT_TRUE(l.assetsFolder.isEmpty());

    // The first folder after the game wins, and below the first game wins, without a message.
    l = f.parse({"a.gam", "assets", "more"});
    EXPECT_EQ(l.assetsFolder, f.path("assets"));

    l = f.parse({"a.gam", "b.gam"});
    EXPECT_EQ(l.file, f.path("a.gam"));
    EXPECT_TRUE(commandLineProblems(l).isEmpty());

    // An unknown option after the game is told as well; a folder or file named like one is not.
    struct After {
        QStringList args;
        QStringList unknown;
    };
    EXPECT_TRUE(QDir(f.dir.path()).mkpath(QStringLiteral("-art")));
    for (const After& c :
         {After{{"a.gam", "-nosuch"}, {"-nosuch"}}, After{{"a.gam", "assets", "-Zoom"}, {"-Zoom"}},
          After{{"a.gam", "-art"}, {}}, After{{"a.gam", "-x", "1", "-nohistory"}, {}}}) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        l = f.parse(c.args);
        EXPECT_EQ(l.file, f.path("a.gam"));
        EXPECT_EQ(l.unknownOptions, c.unknown);
        QStringList told;
        for (const QString& o : c.unknown)
            told << QStringLiteral("Not a TAMB option: ") + o;
        EXPECT_EQ(commandLineProblems(l), told);
    }

    l = f.parse({"missing.gam", "-g", "b.gam"});
    EXPECT_EQ(l.file, f.path("b.gam"));
    EXPECT_EQ(l.kind, 1);
    EXPECT_TRUE(commandLineProblems(l).isEmpty()) << "paths are told only when no file was found";

    // No folder "sub" exists: the back slashes become separators and ".." is removed from the
    // text.
    l = f.parse({"sub\\..\\a.gam"});
    EXPECT_EQ(l.file, f.path("a.gam"));

    struct Case {
        const char* file;
        int kind;
    };
    // The kind follows the extension in any case: 1 for .gam, 2 for .kpw, 3 for other files and 0
    // without a file.
    for (const Case c : {Case{"UPPER.GAM", 1}, Case{"front.KPW", 2}, Case{"notes.txt", 3}}) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(f.parse({QString::fromLatin1(c.file)}).kind, c.kind);
    }
    EXPECT_EQ(f.parse({}).kind, 0);
    EXPECT_EQ(f.parse({}).argumentCount, 0);
}

TEST(CommandLine, ProblemsAndInstanceOptions)
{
    CommandLineFolder f;
    const CommandLine l = f.parse({"-x", "1", "-x", "2", "-y", "abc", "missing.gam", "-Z"});
    // The messages have a fixed order of file, option, number, although "-y abc" stands before the
    // file in the arguments.
    EXPECT_EQ(commandLineProblems(l),
              (QStringList{"File not found: " + QDir::toNativeSeparators(f.path("missing.gam")),
                           "Not a TAMB option: -Z", "Option without a usable number: -y abc"}));
    const InstanceOptions o = instanceOptionsOf(l);
    EXPECT_FALSE(o.xGiven || o.yGiven) << "two values of -x give no position";
    EXPECT_FALSE(o.geometryGiven);

    const InstanceOptions placed = instanceOptionsOf(f.parse({"-x", "3", "-y", "4", "-w", "5"}));
    EXPECT_TRUE(placed.xGiven && placed.yGiven && placed.geometryGiven);
    EXPECT_EQ(placed.x, 3);
    EXPECT_EQ(placed.y, 4);
    EXPECT_FALSE(placed.wGiven || placed.hGiven);

    EXPECT_EQ(commandLineProblems(f.parse({"notes.txt"})),
              QStringList{"Not a TAMB game (.gam) or layout (.kpw): " +
                          QDir::toNativeSeparators(f.path("notes.txt"))});
}

TEST(CommandLine, ResolvesArgumentPaths)
{
    struct Case {
        const char* name;
        const char* argument;
        const char* expected;
    };
    // Expected values come from the text alone. "C:" counts as absolute on this platform too, so
    // /start is not put before it.
    const Case cases[] = {
        {"relative", "games/x.gam", "/start/games/x.gam"},
        {"back slashes", "games\\..\\x.gam", "/start/x.gam"},
        {"absolute", "/other/./y.gam", "/other/y.gam"},
        {"drive letter is only cleaned", "C:\\tamb\\..\\z.gam", "C:/z.gam"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveArgumentPath(QString::fromLatin1(c.argument), QStringLiteral("/start")),
                  QString::fromLatin1(c.expected));
    }
}

TEST(CommandLine, AGameThatIsNoRegularFileIsToldSo)
{
    CommandLineFolder f;
    // Opening a FIFO for reading waits for a writer, so a parser that opened the file to test it
    // would hang here.
    ASSERT_EQ(::mkfifo(f.path("pipe.gam").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(f.path("folder.gam")));
    for (const char* name : {"pipe.gam", "folder.gam"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(
            commandLineProblems(f.parse({QString::fromLatin1(name)})),
            QStringList{QDir::toNativeSeparators(f.path(name)) + QStringLiteral(" is not a regular file")});
    }
}
