// The sound-ROM editor's reading of a full OKI ROM: 2 MiB, 111 samples, every one decoded.
#include "sound/core/okiromtable.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Lays the samples out at equal distances from 0x200 and writes each start address, high byte
// first with 0x80 set in it, into a 4-byte table entry. Entry 0 stays zero. With 2 MiB and 111
// samples the span is 18888, so the second sample starts at 0x4BC8 and bytes 8 to 10 hold 80 4B
// C8.
std::vector<std::uint8_t> fullOkiRom()
{
    std::vector<std::uint8_t> rom(kOkiRomMaxBytes, 0);
    const std::size_t span = (rom.size() - 0x200) / kOkiRomEntries;
    for (int i = 0; i < kOkiRomEntries; ++i) {
        const std::size_t at = 0x200 + span * static_cast<std::size_t>(i);
        rom[4 * static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>(0x80 | (at >> 16));
        rom[4 * static_cast<std::size_t>(i + 1) + 1] = static_cast<std::uint8_t>(at >> 8);
        rom[4 * static_cast<std::size_t>(i + 1) + 2] = static_cast<std::uint8_t>(at);
        // Full blocks of 127 bytes up to the next sample, then the end.
        std::size_t p = at;
        // The strict test leaves room for the end byte inside the span: 147 blocks of 128 bytes
        // fill 18816 of 18888.
        while (p + 128 < at + span) {
            rom[p++] = 0xFF;
            for (int k = 0; k < 127; ++k, ++p)
                rom[p] = static_cast<std::uint8_t>((p * 37) ^ (k * 11));
        }
        rom[p] = 0x00;
    }
    return rom;
}

void BM_OkiEditorReadsAFullRom(benchmark::State& state)
{
    const std::vector<std::uint8_t> rom = fullOkiRom();
    std::size_t values = 0;
    for (auto _ : state) {
        std::vector<std::shared_ptr<OkiRomSample>> samples;
        std::int32_t counter = 0;
        parseOkiRomTable(rom, counter, samples, {});
        // Cleared each pass, so the counter shows one reading's values and not a sum over the
        // iterations.
        values = 0;
        for (const auto& s : samples)
            values += s->sound.data.size();
        benchmark::DoNotOptimize(values);
    }
    state.counters["values"] = static_cast<double>(values);
}
BENCHMARK(BM_OkiEditorReadsAFullRom)->Unit(benchmark::kMillisecond);

} // namespace
