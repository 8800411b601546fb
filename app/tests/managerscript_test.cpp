// The program run whole with a UI test script that drives the Game Manager over a main folder of
// the test's own: the manager's "[UITEST] gm:" lines in order, and the picture it saves.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "app/tests/programrun.h"
#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "library/gamerecord.h"

using namespace programrun;

namespace {

// One row of the fixture. The text fields go into the list record as they stand, and an empty dx
// means the game is not a DX. The numbers feed the record's counters and its percentage.
struct ListedGame {
    const char* name;
    const char* system;
    const char* status;
    const char* dx;
    const char* tags;
    int in, out, played;
};

// Five games: two of MPU4, two of MPU5 of which one is a DX, and a non-runner.
const ListedGame kGames[] = {
    {"Alpha Club", "MPU4", "OK", "", "clubland", 1000, 800, 40},
    {"Bravo Fruits", "MPU4", "OK", "", "fruit", 500, 450, 12},
    {"Charlie Work", "MPU5", "OK", "", "club", 300, 240, 7},
    {"Delta Broken", "Impact", "ROM entry missing", "", "", 0, 0, 0},
    {"Echo Deluxe", "MPU5", "OK", "Yes", "", 200, 100, 5},
};

// Only the manager's own lines, without their line ends.
QStringList managerLines(const std::string& out)
{
    QStringList lines;
    // Other output of the program is dropped here, so log lines that come and go cannot upset the
    // exact comparison at the end.
    for (const QString& line : QString::fromLocal8Bit(out.c_str()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("[UITEST] gm:")))
            lines << line;
    return lines;
}

} // namespace

// The test writes the stored list first, then runs the program once with a timed script, and last
// compares the manager's lines as a whole. The list has to be on disk before the program starts.
TEST(ManagerScript, WholeProgramRunOverAFixtureFolder)
{
    testsupport::TempDir dir;
    const QString root = QString::fromStdString(dir.path());
    const QString userData = root + QStringLiteral("/userdata/");
    const QString games = root + QStringLiteral("/games");
    ASSERT_TRUE(QDir().mkpath(games));
    ASSERT_TRUE(QDir().mkpath(userData));

    // The main folder's list in the manager's store, as a scan would have left it.
    QString store;
    {
        // The variable is set just for this lookup. The program below gets the same user data
        // folder on its command line, so both sides must agree on where the store is.
        testsupport::ScopedEnv env;
        env.set("VORN_USER_DATA_DIR", userData.toStdString());
        store = gamemgr::storeFolder(games);
    }
    QByteArray list;
    for (const ListedGame& g : kGames) {
        const QString path = games + QLatin1Char('/') + QString::fromLatin1(g.name) + QStringLiteral(".gam");
        QFile game(path);
        ASSERT_TRUE(game.open(QIODevice::WriteOnly));
        game.write(QByteArray("System ") + g.system + "\nGame " + g.name + "\nROM prog.bin\n");
        game.close();
        // The percentage is held in hundredths to stay in whole numbers: 240 out of 300 gives
        // 8000, written as "80.00". Delta Broken has taken nothing in, and the zero check keeps it
        // from dividing by zero.
        const int percent = g.in == 0 ? 0 : g.out * 10000 / g.in;
        // The order of the fields is the order of the list's columns, as the dumped Charlie Work
        // row shows. The path comes last and is not part of that row.
        gamemgr::appendListRecord(
            list, {QString::fromLatin1(g.name), QStringLiteral("3"), QStringLiteral("1.0"),
                   QString::fromLatin1(g.system), QString::number(g.played), QString::number(g.in),
                   QString::number(g.out),
                   QStringLiteral("%1.%2").arg(percent / 100).arg(percent % 100, 2, 10, QLatin1Char('0')),
                   QString(), QString::fromLatin1(g.dx), QString(), QString(), QString::fromLatin1(g.tags),
                   QStringLiteral("0"), QString::fromLatin1(g.status), path});
    }
    // QFile does not create missing folders, so the store folder must exist before the list is
    // opened.
    ASSERT_TRUE(QDir().mkpath(store));
    {
        // The inner block closes the file, which flushes the list to disk before the program reads
        // it.
        QFile file(store + QLatin1String(gamemgr::kListFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(list), list.size());
    }

    const QString shot = root + QStringLiteral("/manager.png");
    // The desktop shell stands in for the manager's window, which stays hidden: the first refresh
    // fills its list as the window's show would.
    const std::string script = "1.2:gm:refresh;"
                               "1.3:gm:sel:Nobody;"
                               "1.4:gm:sel:Bravo Fruits;"
                               "1.5:gm:tick:NotDXs;"
                               "1.6:gm:platform:MPU4=0;"
                               "1.7:gm:name:char;"
                               "1.8:gm:refresh;"
                               "1.9:gm:col:5;"
                               "2.0:gm:dump;"
                               "2.1:gm:random;"
                               "2.2:gm:shot:" +
                               shot.toStdString() +
                               ";"
                               "2.3:gm:Dump";
    // An inherited script is removed before this one is set. The script holds semicolons and
    // spaces, so it is quoted to stay one word. Four seconds leave time for the last step at 2.3.
    const ProgramRun r = runCommand(
        "env -u TAMB_UITEST TAMB_ZID_FEATURES=1 TAMB_MANAGER_FOLDER=" + quoted(games.toStdString()) +
        " TAMB_UITEST=" + quoted(script) + " VORN_USER_DATA_DIR=" + quoted(userData.toStdString()) + " " +
        programCommand({"-nohistory", "--seconds", "4"}));
    ASSERT_EQ(r.status, 0) << r.out;

    const QString charlie = games + QStringLiteral("/Charlie Work.gam");
    // A QImage that fails to load is null. The test stops then, because the expected shot line
    // takes its size from this picture.
    const QImage saved(shot);
    ASSERT_FALSE(saved.isNull()) << "the manager's picture is saved: " << r.out;
    // Of the five records only Charlie Work passes the filters: MPU4 is switched off, Echo Deluxe
    // is a DX, and "char" matches no other name. That makes the random pick predictable and the
    // totals 300 and 240. The middle digit of [010] is MPU4, second in the platform list.
    // Selecting Bravo Fruits prints nothing, while the capital in "Dump" makes that step unknown.
    const QStringList expected = {
        "[UITEST] gm: no row Nobody",
        "[UITEST] gm: folder " + QDir::toNativeSeparators(games) + " db " +
            QDir::toNativeSeparators(store + QLatin1String(gamemgr::kListFileName)) +
            " records 5 listed 1 in 300 out 240 nonrunners 1 wips 0 random 1 sort 5/1"
            " platforms [Impact,MPU4,MPU5] excluded [010] tags [club,clubland,fruit] visible 0",
        "[UITEST] gm:   Charlie Work | 3 | 1.0 | MPU5 | 7 | 300 | 240 | 80.00 |  |  |  |  | club | 0 | OK",
        "[UITEST] gm:   random " + charlie,
        "[UITEST] gm:   info name '' runGame 1",
        "[UITEST] gm: random -> " + charlie,
        QStringLiteral("[UITEST] gm: shot %1x%2").arg(saved.width()).arg(saved.height()),
        "[UITEST] gm: unknown Dump",
    };
    // Joining the lines compares their number and order too, so a missing, extra or swapped line
    // fails.
    EXPECT_EQ(managerLines(r.out).join(QLatin1Char('\n')).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString())
        << r.out;
}
