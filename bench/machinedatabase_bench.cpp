// The machine database and the picture cache: matching 5,000 game titles against 20,000
// machines (titles per second), importing a sheet of 20,000 rows (rows per second), and
// thumbnail calls that miss the cache (calls per second; a miss never waits for a file).
#include "bench/benchgui.h"
#include "library/gamepicturecache.h"
#include "library/machinedatabase.h"
#include "library/tests/xlsxfixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>

namespace {

// Six makers and five platforms have no common factor, so picking both by the same index repeats a
// pair only after 30 machines.
const char* const kBenchMakers[] = {"Acme", "Zenith", "Bell-Fruit", "Ace Coin", "Reel Works", "Nova"};
const char* const kBenchPlatforms[] = {"MPU4", "Scorpion 2", "System 80", "MPS", "Impact"};
const char* const kBenchWords[] = {"Lucky", "Cash", "Reel", "Fruit", "Club",    "Gold",  "Spin", "Jackpot",
                                   "Star",  "Road", "King", "Tower", "Bonanza", "Nudge", "Hot",  "Wild"};

// Reads i as mixed-radix digits: i % 16 picks the first word, the next base-16 digit the second,
// and the rest is the number. Each i from 0 up therefore gets its own name; 1000 gives 8, 14 and
// 3, "Star Hot 3".
QString benchMachineName(int i)
{
    const int n = int(std::size(kBenchWords));
    return QString::fromLatin1(kBenchWords[i % n]) + QLatin1Char(' ') +
           QString::fromLatin1(kBenchWords[(i / n) % n]) + QLatin1Char(' ') + QString::number(i / (n * n));
}

// Every field depends on the index alone, so a caller can work out a machine's maker or platform
// again from its number. Each third machine, from 0, is a Club one, and the years run from 1980 to
// 2019 and start over.
std::vector<MachineRecord> benchMachines(int count)
{
    std::vector<MachineRecord> out;
    for (int i = 0; i < count; ++i)
        out.push_back({benchMachineName(i), i % 3 ? QStringLiteral("Pub") : QStringLiteral("Club"),
                       QString::fromLatin1(kBenchPlatforms[i % std::size(kBenchPlatforms)]),
                       QString::fromLatin1(kBenchMakers[i % std::size(kBenchMakers)]),
                       QString::number(1980 + i % 40), QStringLiteral("Upright")});
    return out;
}

void BM_MachineMatch(benchmark::State& state)
{
    // Declared before db, so the folder outlives the database.
    QTemporaryDir dir;
    qputenv("VORN_LIBRARY_DIR", dir.path().toLocal8Bit());
    MachineDatabase db;
    db.replaceMachines(benchMachines(20000), {}, {});
    // Titles as games carry them: plain, with a price and stake, with a maker, and unknown.
    struct Game {
        QString title, path, system;
    };
    std::vector<Game> games;
    for (int i = 0; i < 5000; ++i) {
        // The step of 7 spreads the titles over 24,000 names while the database holds 20,000. The
        // 571 titles with i from 2858 to 3428 land on 20006 to 23996 and name no stored machine.
        const int m = (i * 7) % 24000;
        QString title = benchMachineName(m);
        if (i % 4 == 1)
            title += QStringLiteral(" \u00a35 25p (v1.2)");
        else if (i % 4 == 2)
            title = QLatin1Char('[') + QString::fromLatin1(kBenchMakers[m % std::size(kBenchMakers)]) +
                    QStringLiteral("] ") + title;
        // Most games name their machine's platform, some none.
        const QString system =
            i % 5 ? QString::fromLatin1(kBenchPlatforms[m % std::size(kBenchPlatforms)]) : QString();
        // For i = 2, m is 14, the title "[Bell-Fruit] Hot Lucky 0" and the system "Impact", the
        // same maker and platform as machine 14. The chained arg calls rely on titles holding no
        // percent sign.
        games.push_back({title, QStringLiteral("/games/Pack (%1 - Acme)/g%2.gam").arg(title).arg(i), system});
    }
    qint64 matched = 0;
    for (auto _ : state)
        for (const Game& g : games) {
            const MatchResult r = db.match(g.title, g.path, g.system);
            matched += r.machine != nullptr;
            benchmark::DoNotOptimize(r);
        }
    state.SetItemsProcessed(state.iterations() * qint64(games.size()));
    // The count runs over all passes, so it is divided by them; the floor of 1 avoids dividing by
    // zero.
    state.counters["matched_per_pass"] = double(matched) / double(std::max<qint64>(1, state.iterations()));
    qunsetenv("VORN_LIBRARY_DIR");
}
BENCHMARK(BM_MachineMatch)->Unit(benchmark::kMillisecond);

void BM_SpreadsheetImport(benchmark::State& state)
{
    QTemporaryDir dir;
    // A subfolder, which keeps the library apart from the sheet written beside it.
    qputenv("VORN_LIBRARY_DIR", (dir.path() + QStringLiteral("/lib")).toLocal8Bit());
    std::vector<QStringList> rows = {{QStringLiteral("Name"), QStringLiteral("Manufacturer"),
                                      QStringLiteral("Type"), QStringLiteral("Platform"),
                                      QStringLiteral("Year"), QStringLiteral("Primary Cabinet Type")}};
    // The cells follow the header's column order, which differs from the field order in
    // benchMachines. The year goes in with a leading equals sign, "=1980" for the first machine.
    for (const MachineRecord& m : benchMachines(20000))
        rows.push_back({m.name, m.manufacturer, m.type, m.platform, QStringLiteral("=") + m.year, m.cabinet});
    const QString path = dir.path() + QStringLiteral("/machines.xlsx");
    if (!xlsxtest::writeArchive(path, xlsxtest::workbook({xlsxtest::sheetXml(rows)}))) {
        state.SkipWithError("the sheet could not be written");
        return;
    }
    MachineDatabase db;
    int count = 0;
    for (auto _ : state) {
        // An empty message means success. From the second pass on, the sheet meets a database it
        // was already imported into.
        const QString message = db.importSpreadsheet(path, &count);
        if (!message.isEmpty()) {
            state.SkipWithError(message.toStdString().c_str());
            break;
        }
    }
    // count holds the last import's figure, and each pass reads the same sheet, so one figure
    // stands for all.
    state.SetItemsProcessed(state.iterations() * qint64(count));
    qunsetenv("VORN_LIBRARY_DIR");
}
BENCHMARK(BM_SpreadsheetImport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PictureThumbnailMiss(benchmark::State& state)
{
    // The application object must exist first, as its instance is dereferenced after the loop.
    ensureBenchGuiApp();
    QTemporaryDir dir;
    // This file is never created, so no load has a game to find.
    const QString game = dir.path() + QStringLiteral("/none.gam");
    PictureCache cache;
    int width = 1;
    for (auto _ : state) {
        // A new size each call: always a miss, each queuing its one load.
        benchmark::DoNotOptimize(cache.thumbnail(game, QSize(width++, 10)));
    }
    state.SetItemsProcessed(state.iterations());
    // The queued loads end before the cache does.
    if (QThreadPool* pool = QCoreApplication::instance()->findChild<QThreadPool*>())
        pool->waitForDone();
    // Handles what the finished loads posted to this thread while the cache still exists.
    QCoreApplication::processEvents();
}
BENCHMARK(BM_PictureThumbnailMiss);

} // namespace
