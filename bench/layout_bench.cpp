// Layout parse and rebuild (a rebuild runs on every edit) and container decode speed, on a
// synthetic layout of 3,000 records and about 30 MB, the size of a large picture-heavy glass.
#include "layout/container.h"
#include "layout/layout.h"
#include "layout/readlayout.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

tamb::Bytes picture(int w, int h, std::uint32_t seed)
{
    const std::uint32_t size = 54 + 4u * static_cast<std::uint32_t>(w * h);
    tamb::Bytes b(size, 0);
    b[0] = 'B';
    b[1] = 'M';
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    put(2, size);
    put(10, 54);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(w));
    put(22, static_cast<std::uint32_t>(h));
    b[26] = 1;
    b[28] = 32;
    // Smooth gradients with a little noise: compresses about as well as lamp artwork.
    std::uint32_t x = seed;
    for (std::uint32_t i = 54; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = static_cast<std::uint8_t>((i / 4 % 64) + ((x >> 28) & 3));
    }
    return b;
}

tamb::LayoutRecord record(const tamb::RecTags& t)
{
    return *tamb::encodeRecord(t);
}

// 3,000 records: lamps with on and off pictures, reels with bands, buttons and labels.
const tamb::Bytes& bigStream()
{
    static const tamb::Bytes stream = [] {
        tamb::Layout L;
        L.makeBlank(1280, 1024, 0);
        for (int i = 0; i < 2999; ++i) {
            const int kind = i % 10;
            tamb::RecTags t = tamb::RecTags::make(kind < 7   ? 4
                                                  : kind < 8 ? 3
                                                  : kind < 9 ? 5
                                                             : 10,
                                                  i % 1200, i / 3, 40, 30, i % 256);
            if (kind < 7) {
                tamb::setTag(t.typeTags, 1, picture(36, 36, static_cast<std::uint32_t>(i)));
                tamb::setTag(t.typeTags, 3, picture(36, 36, static_cast<std::uint32_t>(i) * 7));
                tamb::setTagInt(t.typeTags, 4, 0xFFFF00);
            } else if (kind < 8) {
                tamb::setTag(t.typeTags, 14, picture(60, 120, static_cast<std::uint32_t>(i)));
                tamb::setTagInt(t.typeTags, 4, 16);
            } else {
                tamb::setTagInt(t.base, 24, i % 64);
                tamb::Bytes caption = {5, 0, 0, 0, 'S', 't', 'a', 'r', 't'};
                tamb::setTag(t.base, 40, caption);
            }
            L.records.push_back(record(t));
        }
        return L.encode();
    }();
    return stream;
}

void BM_LayoutParse(benchmark::State& state)
{
    const tamb::Bytes& s = bigStream();
    for (auto _ : state) {
        tamb::Layout L;
        benchmark::DoNotOptimize(tamb::parseZ20(s, L));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
    state.SetItemsProcessed(state.iterations() * 3000);
    state.counters["MB"] = static_cast<double>(s.size()) / 1e6;
}
BENCHMARK(BM_LayoutParse)->Unit(benchmark::kMillisecond);

void BM_LayoutRebuild(benchmark::State& state)
{
    tamb::Layout L;
    tamb::parseZ20(bigStream(), L);
    for (auto _ : state)
        benchmark::DoNotOptimize(L.rebuild());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(L.records.size()));
}
BENCHMARK(BM_LayoutRebuild)->Unit(benchmark::kMillisecond);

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
