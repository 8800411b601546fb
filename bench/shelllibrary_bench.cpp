// The shell's games library: a new list of 5,000 games taken and filled into the list view under
// the All Games and the Manufacturer tab (rows per second), and a screen of picture cards painted
// while none of their pictures is cached (cards per second: the painting only queues loads).
#include "bench/benchgui.h"
#include "library/gamepicturecache.h"
#include "library/machinedatabase.h"
#include "shell/librarydelegates.h"
#include "shell/libraryrows.h"
#include "shell/shell.h"

#include <QAbstractButton>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kShellBenchRows = 5000;

// Members are destroyed in reverse order, so the shell goes first, while the database and picture
// cache it was given pointers to still exist, and the temporary folder goes last. Keep shell below
// those members.
struct ShellBenchLibrary {
    QTemporaryDir dir;
    MachineDatabase database;
    PictureCache pictures;
    std::vector<vorn::LibraryRow> rows;
    std::unique_ptr<vorn::Shell> shell;

    ShellBenchLibrary()
    {
        // Set before the shell is built, so that anything reading the variable from then on gets
        // the temporary folder. It is a process-wide setting and is not put back afterwards.
        qputenv("VORN_USER_DATA_DIR", (dir.path() + QStringLiteral("/user/")).toLocal8Bit());
        std::vector<MachineRecord> machines;
        static const char* const kMakers[] = {"Barcrest", "BARCREST", "Bell-Fruit", "JPM", "Maygay", "Ace"};
        for (int i = 0; i < kShellBenchRows; ++i) {
            vorn::LibraryRow r;
            // 7919 shares no factor with 5000, so the product modulo 5000 gives each number from 0
            // to 4999 exactly once, in scattered order: rows 0, 1, 2 and 3 become Game 0, 2919,
            // 838 and 3757. Titles are therefore unique but not already sorted.
            r.title = QStringLiteral("Game %1 Deluxe").arg((i * 7919) % kShellBenchRows);
            r.path = dir.path() + QStringLiteral("/g%1/game.gam").arg(i);
            r.system = i % 3 ? QStringLiteral("MPU4") : QStringLiteral("Scorpion 4");
            r.status = i % 11 ? QStringLiteral("OK") : QStringLiteral("ROM missing");
            r.rating = QString::number(i % 6);
            r.moneyIn = QStringLiteral("12345");
            r.moneyOut = QStringLiteral("10000");
            rows.push_back(r);
            // Even rows alone get a machine record, under the same title as the row, so 2,500 of
            // the 5,000 games have a manufacturer in the database.
            if (i % 2 == 0)
                machines.push_back({r.title, QStringLiteral("AWP"), QString(), QLatin1String(kMakers[i % 6]),
                                    QStringLiteral("1999"), QString()});
        }
        database.replaceMachines(std::move(machines), QStringLiteral("bench.xlsx"), {});
        shell = std::make_unique<vorn::Shell>(nullptr, &database, &pictures);
        shell->resize(1600, 1000);
    }
    // Clicks the button as a user would, so the shell's own handlers run. The name must be the
    // object name of a button inside the shell, since the result of the search is used directly.
    void checkTab(const char* name) { shell->findChild<QAbstractButton*>(QLatin1String(name))->click(); }
};

void BM_ShellLibraryFill(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("no widget application");
        return;
    }
    ShellBenchLibrary lib;
    // The tab is chosen before timing starts, so each setGames call in the loop runs with that tab
    // already clicked.
    lib.checkTab(state.range(0) == 0 ? "vornTabAll" : "vornTabMaker");
    for (auto _ : state)
        lib.shell->setGames(lib.rows);
    state.SetItemsProcessed(state.iterations() * kShellBenchRows);
}
BENCHMARK(BM_ShellLibraryFill)->Arg(0)->Arg(1)->ArgName("manufacturerTab")->Unit(benchmark::kMillisecond);

void BM_ShellLibraryCardsPaint(benchmark::State& state)
{
    if (!ensureBenchGuiApp()) {
        state.SkipWithError("no widget application");
        return;
    }
    ShellBenchLibrary lib;
    lib.shell->findChild<QAbstractButton*>(QStringLiteral("vornViewGrid"))->click();
    auto* grid = lib.shell->findChild<QListWidget*>(QStringLiteral("vornGrid"));
    const QSize card(168, 182);
    QImage target(card, QImage::Format_ARGB32_Premultiplied);
    const int cards = 30;
    for (auto _ : state) {
        QPainter p(&target);
        for (int i = 0; i < cards; ++i) {
            const QModelIndex index = grid->model()->index(i, 0);
            // Every card is a miss: its game has no picture cached at the box size.
            lib.pictures.forgetGame(index.data(vorn::LibraryPathRole).toString());
            QStyleOptionViewItem option;
            // Calling the delegate directly needs no visible window. Each card is drawn over the
            // last one in the same 168 x 182 area.
            option.rect = QRect(QPoint(0, 0), card);
            option.state = QStyle::State_Enabled;
            grid->itemDelegate()->paint(&p, option, index);
        }
    }
    state.SetItemsProcessed(state.iterations() * cards);
    // A plain total over all iterations, not a rate or a mean.
    state.counters["loadsQueued"] = lib.pictures.loadsStarted();
}
BENCHMARK(BM_ShellLibraryCardsPaint)->Unit(benchmark::kMicrosecond);

} // namespace
