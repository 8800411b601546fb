// Machine seconds per wall second of the first-generation spACE board running its test program
// headless, with both AY chips rendered every 1/50 s.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "drivers/space.h"

namespace {

// Puts 0x2000 zero bytes before the 0xE000 bytes of the program, making 0x10000 in all with the
// program's first byte at 0x2000. The result is empty when no program folder is defined, or when
// the file is absent or of another size, and the caller then skips.
std::vector<uint8_t> spaceBenchImage()
{
#ifdef ZENDRY_SPACE_PROGRAMS
    std::ifstream in(std::string(ZENDRY_SPACE_PROGRAMS) + "/spaceprog.bin", std::ios::binary);
    std::vector<uint8_t> bin{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bin.size() != 0xE000)
        return {};
    std::vector<uint8_t> image(0x2000, 0);
    image.insert(image.end(), bin.begin(), bin.end());
    return image;
#else
    return {};
#endif
}

void BM_SpaceTestProgram(benchmark::State& state)
{
    const std::vector<uint8_t> image = spaceBenchImage();
    if (image.empty()) {
        state.SkipWithError("spaceprog.bin is missing");
        return;
    }
    // Declared before the board, which is given a pointer to it, so it is destroyed after the
    // board.
    std::array<uint8_t, 8> matrix{};
    auto d = std::make_unique<TSPACE>("bench.", "", nullptr);
    SpaceOptions o;
    o.romImages = {image};
    o.switchMatrix = matrix.data();
    o.vfdBufferGiven = true;
    const BoardWiring w = configureSpace(*d, o);
    constexpr int32_t kSlice = SPACE::kClock / 50;
    std::vector<float> out(64000 / 50);
    int64_t cycles = 0;
    for (auto _ : state) {
        const uint32_t from = d->Total_cycles;
        // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 cycles. The last step may run past the slice, so the cycles really run are added
        // below instead of kSlice.
        while (static_cast<int32_t>(d->Total_cycles - from) < kSlice)
            d->board.step();
        w.sound.mix(out.data(), static_cast<int>(out.size()), 64000);
        cycles += d->Total_cycles - from;
    }
    benchmark::DoNotOptimize(out.data());
    state.counters["machine_s_per_s"] =
        benchmark::Counter(static_cast<double>(cycles) / SPACE::kClock, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(cycles);
}
BENCHMARK(BM_SpaceTestProgram)->Unit(benchmark::kMillisecond);

} // namespace
