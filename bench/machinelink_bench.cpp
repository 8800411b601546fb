// The machine link's exchange after every 1 ms slice of the link clock: a top box with two
// connected slaves whose sockets carry nothing, so the figure is the pass's own cost.
#include "link/machinelink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

MachineLink::Machine machineLinkBenchMachine(int placements)
{
    MachineLink::Machine m;
    m.runSlice = [](int32_t) {};
    m.clockRate = [] { return 1000000; };
    m.totalCycles = [] { return 0u; };
    m.linkHookValue = [] { return 1; };
    m.linkedSetName = [] { return std::string(); };
    m.screenPlacements = [placements] {
        return std::vector<MachineLink::Machine::Placement>(static_cast<size_t>(placements),
                                                            MachineLink::Machine::Placement{});
    };
    m.gameFolder = [] { return QStringLiteral("/"); };
    m.startProcess = [n = int64_t{1}](const QString&, const QStringList&) mutable { return ++n; };
    return m;
}

void BM_MachineLinkIdleExchange(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    MachineLink top;
    top.setPeerCheck(false);
    top.setMachine(machineLinkBenchMachine(2));
    top.gameLoaded(QPoint(), QString());
    std::unique_ptr<MachineLink> slaves[2];
    for (auto& s : slaves) {
        s = std::make_unique<MachineLink>();
        s->setPeerCheck(false);
        s->setMachine(machineLinkBenchMachine(0));
        s->setServerName(top.listeningName());
        s->gameLoaded(QPoint(), QString());
    }
    QElapsedTimer t;
    t.start();
    while ((top.slaveCount() < 2 || top.netIdOf(0) < 0 || top.netIdOf(1) < 0) && t.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    if (top.slaveCount() < 2) {
        state.SkipWithError("the slaves did not link");
        return;
    }
    // One call of 1000 cycles at 1 MHz: one slice, its exchange and the final pass.
    for (auto _ : state)
        top.runLinked(1000);
    state.counters["slaves"] = top.slaveCount();
}
BENCHMARK(BM_MachineLinkIdleExchange)->Unit(benchmark::kMicrosecond);

} // namespace
