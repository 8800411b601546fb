// The game library's list store and folder scan: loading and saving a list of 10,000 games, and
// a scan of 5,000 game files among 20,000 files, with the longest time the GUI thread went
// without turning its event loop while the scan ran.
#include "bench/benchgui.h"
#include "library/gamesummary.h"
#include "library/manager.h"
#include "library/managerimpl.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

void writeSmall(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A user data folder and a games tree: gameFiles ".gam" among files in all, 100 to a folder.
struct LibraryBenchTree {
    QTemporaryDir dir;
    QString games;
    LibraryBenchTree(int files, int gameFiles)
    {
        games = dir.path() + QStringLiteral("/games");
        qputenv("VORN_USER_DATA_DIR", (dir.path() + QStringLiteral("/user/")).toLocal8Bit());
        qputenv("TAMB_MANAGER_FOLDER", games.toLocal8Bit());
        const int every = gameFiles > 0 ? files / gameFiles : files + 1;
        for (int i = 0; i < files; ++i) {
            const QString folder = games + QStringLiteral("/f%1").arg(i / 100);
            if (i % 100 == 0) {
                QDir().mkpath(folder);
                writeSmall(folder + QStringLiteral("/prog.bin"), QByteArray(64, 'x'));
                writeSmall(folder + QStringLiteral("/look.kpw"), QByteArray(16, 'y'));
            }
            if (i % every == 0 && i / every < gameFiles)
                writeSmall(folder + QStringLiteral("/g%1.gam").arg(i),
                           "System MPU4\nGame Game " + QByteArray::number(i) +
                               "\nROM prog.bin\nLayout look.kpw\nPlayed 12\nTotalIn 400\nTotalOut 300\n");
            else if (i % 100 > 1)
                writeSmall(folder + QStringLiteral("/other%1.txt").arg(i), "x");
        }
    }
};

// The game files of the tree, folder by folder.
QStringList gamePaths(const QString& games)
{
    QStringList out;
    for (const QString& folder : QDir(games).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& g : QDir(games + QLatin1Char('/') + folder).entryList({QStringLiteral("*.gam")}))
            out << games + QLatin1Char('/') + folder + QLatin1Char('/') + g;
    return out;
}

void BM_GameListSave(benchmark::State& state)
{
    ensureBenchGuiApp();
    LibraryBenchTree tree(10000, 10000);
    gamemgr::Manager m;
    for (const QString& path : gamePaths(tree.games)) {
        gamemgr::GameFileSummary s;
        gamemgr::readGameSummary(path, QString(), s);
        m.impl().addRecord(gamemgr::summaryStrings(s, path));
    }
    for (auto _ : state) {
        m.impl().dirty = true;
        m.saveList();
    }
    state.SetItemsProcessed(state.iterations() * qint64(m.impl().records.size()));
}
BENCHMARK(BM_GameListSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GameListLoad(benchmark::State& state)
{
    ensureBenchGuiApp();
    LibraryBenchTree tree(10000, 10000);
    gamemgr::Manager m;
    for (const QString& path : gamePaths(tree.games))
        m.impl().addRecord(gamemgr::summaryStrings(gamemgr::GameFileSummary{}, path));
    m.impl().dirty = true;
    m.saveList();
    for (auto _ : state)
        m.impl().loadList();
    state.SetItemsProcessed(state.iterations() * qint64(m.impl().records.size()));
}
BENCHMARK(BM_GameListLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GameFolderScan(benchmark::State& state)
{
    ensureBenchGuiApp();
    LibraryBenchTree tree(20000, 5000);
    gamemgr::Manager m;
    double longestStallMs = 0;
    qint64 files = 0;
    for (auto _ : state) {
        // A 1 ms tick on the GUI thread: the largest gap between two ticks is the longest stall.
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
            // Closes the scan window as soon as the scan has finished.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                    if (auto* b = d->findChild<QAbstractButton*>(QStringLiteral("Cancel"));
                        b && b->text().startsWith(QLatin1String("Close")))
                        b->click();
        });
        tick.start();
        m.impl().startScan();
        tick.stop();
        longestStallMs = std::max(longestStallMs, double(longest) / 1e6);
        files += m.lastScan().files;
    }
    state.SetItemsProcessed(files);
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["games"] = double(m.games().size());
}
// Real time: the walk and the reading run on the scan's worker thread.
BENCHMARK(BM_GameFolderScan)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
