// The ELECTRO machine on the 500-node benchmark circuit with two motors running, each turning a
// cam whose contact lights a lamp, in machine seconds per wall second.
#include "bench/emcircuit.h"
#include "drivers/telectro20.h"

#include <benchmark/benchmark.h>

using namespace z20em;

namespace {

void addMotor(Model& m, const std::string& name, int rpm, const char* profile)
{
    Terminal* supply = m.lists[LRails][0]->terms[0];
    Terminal* ground = m.lists[LRails][1]->terms[0];
    Motor* motor = m.newMotor(name, 24, 50, rpm, 1, 0, nullptr, nullptr, "p", "n");
    uint8_t p[360] = {};
    parseCamProfile(profile, p);
    auto* cam = new Cam(&m, "Cam", p, &motor->cams, motor);
    auto* k = new Contact(&m, "K", &cam->contacts, cam, "c", "no", "nc");
    auto* lamp = new Lamp(&m, name + "L", 24, 100, "1", "2");
    for (Terminal* t : {motor->t1, k->c}) {
        t->group = supply->group;
        supply->group->add(t);
    }
    for (Terminal* t : {motor->t2, lamp->t2}) {
        t->group = ground->group;
        ground->group->add(t);
    }
    embench::join(m, {k->no, lamp->t1});
}

} // namespace

static void BM_ElectroMachine(benchmark::State& state)
{
    std::vector<std::string> roms;
    TELECTRO20 d("", "", &roms);
    embench::buildCircuit(d.model);
    addMotor(d.model, "M1", 60, "0-180");
    addMotor(d.model, "M2", 33, "0-10, 90-100, 200-300");
    std::array<uint8_t, 32> switches{};
    switches[0] = 0x55;
    d.setSwitchInputs(switches.data());
    d.hard_reset();
    constexpr int kStepsPerTenth = TELECTRO20::kClock / 10 / TELECTRO20::kStepCycles;
    for (auto _ : state) {
        for (int i = 0; i < kStepsPerTenth; ++i)
            d.step();
        switches[0] ^= 0x0F; // some switches change every tenth
    }
    // A tenth of a machine second per iteration.
    state.SetItemsProcessed(state.iterations());
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 10.0, benchmark::Counter::kIsRate);
    state.counters["nodes"] = static_cast<double>(d.model.lists[LAll].size());
    state.counters["settles"] = static_cast<double>(d.settles);
}
BENCHMARK(BM_ElectroMachine)->Unit(benchmark::kMillisecond);
