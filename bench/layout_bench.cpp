// Layout parse and rebuild (a rebuild runs on every edit), cold and warm, at 3, 30 and 100 MB,
// and container decode speed on the 30 MB one, the size of a large picture-heavy glass.
#include "bench/layoutgen.h"
#include "layout/container.h"
#include "layout/layout.h"
#include "layout/readlayout.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The 30 MB layout of the container and file cases.
const tamb::Bytes& bigStream()
{
    static const tamb::Bytes stream = layoutgen::streamOfMb(30);
    return stream;
}

// Layouts of 3, 30 and 100 MB, made once per size.
const std::shared_ptr<const tamb::Bytes>& streamOfMb(int mb)
{
    static std::map<int, std::shared_ptr<const tamb::Bytes>> made;
    auto& s = made[mb];
    if (!s)
        s = mb == 30 ? std::make_shared<const tamb::Bytes>(bigStream())
                     : std::make_shared<const tamb::Bytes>(layoutgen::streamOfMb(mb));
    return s;
}

void countLayout(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    // Seconds per MB, so that the sizes compare at a glance (linear cost: the same figure).
    state.counters["time_per_MB"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Warm: parses in one process one after the other, each into a fresh layout, so the memory one
// parse frees is there for the next. The stream is shared, as a layout reader hands it over.
void BM_LayoutParseWarm(benchmark::State& state)
{
    const auto& s = streamOfMb(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        tamb::Layout L;
        benchmark::DoNotOptimize(tamb::parseZ20(s, L));
    }
    countLayout(state, s->size());
}
BENCHMARK(BM_LayoutParseWarm)->ArgName("MB")->Arg(3)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);

// The parse of a stream the caller keeps (one copy into a reused buffer), as before the views.
void BM_LayoutParseCopied(benchmark::State& state)
{
    const auto& s = streamOfMb(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        tamb::Layout L;
        benchmark::DoNotOptimize(tamb::parseZ20(*s, L));
    }
    countLayout(state, s->size());
}
BENCHMARK(BM_LayoutParseCopied)->ArgName("MB")->Arg(30)->Unit(benchmark::kMillisecond);

void BM_LayoutRebuildWarm(benchmark::State& state)
{
    const auto& s = streamOfMb(static_cast<int>(state.range(0)));
    tamb::Layout L;
    tamb::parseZ20(s, L);
    for (auto _ : state)
        benchmark::DoNotOptimize(L.rebuild());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(L.records.size()));
    countLayout(state, s->size());
}
BENCHMARK(BM_LayoutRebuildWarm)->ArgName("MB")->Arg(3)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);

// Cold: each iteration starts a fresh process of zendry_layout_cold, which reads the stream
// from a file (not timed) and times one parse, or one parse (not timed) and the first rebuild;
// the benchmark takes that process's own figure as the iteration's time. A fresh process has no
// freed memory to reuse, so every page the parse writes faults in for the first time.
void layoutCold(benchmark::State& state, const char* mode)
{
#ifdef ZENDRY_LAYOUT_COLD
    const int mb = static_cast<int>(state.range(0));
    const auto& s = streamOfMb(mb);
    const auto file = std::filesystem::temp_directory_path() /
                      ("zendry_bench_cold_" + std::to_string(::getpid()) + "_" + std::to_string(mb) + ".z20");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(s->data()), static_cast<std::streamsize>(s->size()));
    const std::string path = file.string();
    for (auto _ : state) {
        int out[2];
        if (::pipe(out) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const char* helper = ZENDRY_LAYOUT_COLD;
        char* argv[] = {const_cast<char*>(helper), const_cast<char*>(path.c_str()), const_cast<char*>(mode),
                        nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, helper, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string text;
        char buf[64];
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<std::size_t>(n));
        ::close(out[0]);
        int status = 0;
        if (spawned == 0)
            ::waitpid(pid, &status, 0);
        if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) {
            state.SkipWithError("the cold helper failed");
            break;
        }
        state.SetIterationTime(std::strtod(text.c_str(), nullptr) / 1e9);
    }
    std::remove(path.c_str());
    countLayout(state, s->size());
#else
    state.SkipWithError("built without the cold helper");
#endif
}

// Five fresh processes per size; each reports its own time.
void coldRuns(benchmark::internal::Benchmark* b)
{
    b->ArgName("MB")->Arg(3)->Arg(30)->Arg(100)->Iterations(5)->UseManualTime()->Unit(
        benchmark::kMillisecond);
}

void BM_LayoutParseCold(benchmark::State& state)
{
    layoutCold(state, "parse");
}
BENCHMARK(BM_LayoutParseCold)->Apply(coldRuns);

void BM_LayoutRebuildCold(benchmark::State& state)
{
    layoutCold(state, "rebuild");
}
BENCHMARK(BM_LayoutRebuildCold)->Apply(coldRuns);

// Container decode from memory (plain and enciphered) and from a file; MB/s of raw bytes.
void BM_ContainerDecode(benchmark::State& state)
{
    const bool enciphered = state.range(0) != 0;
    const tamb::Bytes& s = bigStream();
    const auto folder = std::filesystem::temp_directory_path();
    const std::string tmpl = (folder / "zendry_bench_template.kpw").string();
    const std::string file = (folder / "zendry_bench_layout.kpw").string();
    if (!tamb::writeContainerTemplate(tmpl, enciphered, 0x1234) || !tamb::exportContainer(s, tmpl, file)) {
        state.SkipWithError("cannot write the container");
        return;
    }
    tamb::Bytes bytes;
    {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        bytes.resize(static_cast<std::size_t>(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
            state.SkipWithError("short read");
        std::fclose(f);
    }
    for (auto _ : state) {
        auto r = tamb::decodeContainer(bytes);
        if (r.data.size() != s.size())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(r.data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
    std::remove(tmpl.c_str());
    std::remove(file.c_str());
}
BENCHMARK(BM_ContainerDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole read of a layout file by name, as the loader and the cabinet do it: the same 30 MB
// layout as a plain container, an enciphered container and a package (manifest and stream).
void BM_ReadLayoutFile(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const tamb::Bytes& s = bigStream();
    const auto folder = std::filesystem::temp_directory_path() / "zendry_bench_read";
    std::filesystem::create_directories(folder);
    std::string file;
    if (kind == 2) {
        file = (folder / "layout.tzk").string();
        std::ofstream(folder / "components.z20", std::ios::binary)
            .write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size()));
        std::ofstream(file) << R"({"format": "tamb-zendry-layout", "version": 1, "size": [1280, 1024], )"
                            << R"("components": "components.z20"})";
    } else {
        const std::string tmpl = (folder / "template.kpw").string();
        file = (folder / "layout.kpw").string();
        if (!tamb::writeContainerTemplate(tmpl, kind == 1, 0x1234) || !tamb::exportContainer(s, tmpl, file)) {
            state.SkipWithError("cannot write the container");
            return;
        }
    }
    for (auto _ : state) {
        tamb::Layout L;
        if (!tamb::readLayout(file, L)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(L.records.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
    state.SetItemsProcessed(state.iterations());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_ReadLayoutFile)
    ->ArgName("plain0_enciphered1_package2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
