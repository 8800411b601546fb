// Loading a game through the game loader: the demo's game with a growing number of ROM lines,
// all naming its image. The cost per line must stay flat as the file grows.
#include "base/testsupport/tempdir.h"
#include "demo/mpu4demo.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The loader's console lines would drown the benchmark's own report.
class QuietConsole {
public:
    QuietConsole()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        out_ = ::dup(1);
        err_ = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close(null);
    }
    ~QuietConsole()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(out_, 1);
        ::dup2(err_, 2);
        ::close(out_);
        ::close(err_);
    }

private:
    int out_ = -1;
    int err_ = -1;
};

} // namespace

static void BM_LoadGameRomLines(benchmark::State& state)
{
    testsupport::TempDir dir;
    std::error_code ec;
    std::filesystem::copy_file(mpu4demo::imagePath(), dir.file("mpu4demo.bin"), ec);
    if (ec) {
        state.SkipWithError("the demo image is not built");
        return;
    }
    const auto lines = state.range(0);
    {
        std::ofstream gam(dir.file("many.gam"));
        gam << "System MPU4\nGame Many\n";
        for (std::int64_t i = 0; i < lines; ++i)
            gam << "ROM mpu4demo.bin\n";
    }
    installGameLoader();
    MachineHost& host = defaultMachine();
    for (auto _ : state) {
        QuietConsole quiet;
        benchmark::DoNotOptimize(host.loadGame(dir.file("many.gam")));
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_LoadGameRomLines)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
