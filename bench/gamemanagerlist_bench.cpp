// The Game Manager's list view: filling it through the filter with 10,000 records and their sort,
// and sorting the filled list again by another column.
#include "bench/benchgui.h"
#include "library/manager.h"
#include "library/managerimpl.h"

#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A manager over count records of our own: names, totals and Systems spread so that every sort
// key has many distinct values and some ties.
struct ManagerListBench {
    // Declared before the manager, so it is destroyed after it and the folder outlives the
    // manager.
    QTemporaryDir dir;
    std::unique_ptr<gamemgr::Manager> manager;
    explicit ManagerListBench(int count)
    {
        // The environment must be in place before the Manager is constructed, or anything its
        // constructor read from it would miss these folders.
        qputenv("VORN_USER_DATA_DIR", (dir.path() + QStringLiteral("/user/")).toLocal8Bit());
        qputenv("TAMB_MANAGER_FOLDER", dir.path().toLocal8Bit());
        qputenv("TAMB_UITEST", "1");
        manager = std::make_unique<gamemgr::Manager>();
        gamemgr::Manager::Impl& impl = manager->impl();
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            // Dropping the low eight bits matters because the lowest bits of a generator modulo
            // 2^32 repeat after very few steps, which would show in the small remainders taken
            // below.
            return seed >> 8;
        };
        for (int i = 0; i < count; ++i) {
            const std::uint32_t r = next();
            // One draw feeds most columns: for record 0 a draw of 1000 gives "Game 3 0", "System
            // 4", a Total In of 1000 and 10.00 per cent, while a draw divisible by three leaves
            // the third column empty.
            impl.addRecord({QStringLiteral("Game %1 %2").arg(r % 997).arg(i), QString::number(r % 6),
                            r % 3 ? QStringLiteral("1.%1").arg(r % 40) : QString(),
                            QStringLiteral("System %1").arg(r % 12), QString::number(r % 500),
                            QString::number(r % 100000), QString::number(next() % 100000),
                            QString::number((r % 10000) / 100.0, 'f', 2), QString(),
                            r % 5 ? QString() : QStringLiteral("Yes"), QString(), QString(), QString(),
                            QString::number(r % 3000), QStringLiteral("OK"),
                            dir.path() + QStringLiteral("/g%1.gam").arg(i)});
        }
        impl.rebuildTechFilter();
    }
};

void BM_ManagerFillListSorted(benchmark::State& state)
{
    ensureBenchGuiApp();
    ManagerListBench bench(int(state.range(0)));
    gamemgr::Manager::Impl& impl = bench.manager->impl();
    impl.sortedColumn = 5;
    for (auto _ : state) {
        state.PauseTiming();
        // QTreeWidget::clear() deletes the items, so the row pointers and running totals are reset
        // with it, untimed, and each pass fills from nothing.
        impl.list->clear();
        for (auto& r : impl.records)
            r->row = nullptr;
        impl.listedCount = 0;
        impl.totalIn = impl.totalOut = 0;
        state.ResumeTiming();
        impl.fillList(true);
        benchmark::DoNotOptimize(impl.list->topLevelItemCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // kIsRate divides the total by the measured time: 20 passes over 10,000 records in 2 seconds
    // read as 100,000.
    state.counters["records/s"] =
        benchmark::Counter(double(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ManagerFillListSorted)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ManagerResortByAnotherColumn(benchmark::State& state)
{
    ensureBenchGuiApp();
    ManagerListBench bench(int(state.range(0)));
    gamemgr::Manager::Impl& impl = bench.manager->impl();
    impl.fillList(true);
    // Name, Total In, Tech and % in turn: text, integer and real number orders.
    const int columns[] = {0, 5, 3, 7};
    int at = 0;
    for (auto _ : state) {
        // Each pass picks a different column from the pass before, so the rows do not arrive
        // already sorted by the wanted one.
        impl.sortedColumn = columns[at++ % 4];
        impl.sortRows();
        benchmark::DoNotOptimize(impl.list->topLevelItem(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["records/s"] =
        benchmark::Counter(double(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ManagerResortByAnotherColumn)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
