// The MCF5372 SSI's diagnostic logs: control-register writes, underruns with the state that led to
// them, and the latency of the sound interrupt. Off unless their switches are set; the switches are
// read once per process and copied into each core at construction.
#include "cpu/mcf5372.h"

#include "base/diagswitch.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

constexpr double kBusHz = 80000000.0;
// Upper limits in core cycles, each excluded from its bin. Against the labels of the report they
// amount to 240 cycles per microsecond: 480 is 2 us and 7420 is 30.9 us. The eighth bin takes
// everything from 14840 up.
constexpr std::array<uint64_t, 7> kLatencyBounds = {480, 1200, 2400, 4800, 7420, 9600, 14840};

// Shared by every core of the process, as the switches are.
struct LatencyStats {
    // Held by measureSsiLatency from the first update to the last reset, printing included, so
    // that a report and the clearing of its bins belong together.
    std::mutex lock;
    std::array<uint64_t, 8> bins{};
    uint64_t count = 0, max = 0;
    uint64_t lastSecond = 0;
    // Cache counter values at the previous report. The counters themselves run on, and the report
    // prints the differences.
    uint32_t hits = 0, misses = 0, pushes = 0, stalls = 0;
    uint64_t cinva = 0;
};
LatencyStats& latencyStats()
{
    static LatencyStats s;
    return s;
}

// One flag for the process, so the clock and chip-select setup is printed a single time even if
// several cores underrun.
std::atomic<bool> gFirstUnderrunSeen{false};

} // namespace

void mcf5372::readSsiDiagnostics()
{
    static const vorn::DiagSwitch log("MPU6_SSILOG", vorn::EnvMeaning::Set);
    static const vorn::DiagSwitch isr("MPU6_SSIISR", vorn::EnvMeaning::Set);
    static const vorn::DiagText under("MPU6_SSIUNDER");
    ssiCrLog = log.on();
    ssiIsrStats = isr.on();
    ssiUnderLevel = 0;
    // An unset switch leaves level 0. A number below 2, or text that strtol reads as 0, gives
    // level 1, one line per underrun; 2 and above adds the stack line.
    if (const auto& v = under.value())
        ssiUnderLevel = std::strtol(v->c_str(), nullptr, 10) < 2 ? 1 : 2;
}

// ssiWrite calls this before it stores the new value, so both words can be shown. The time is in
// emulated seconds of bus clock.
void mcf5372::logSsiCr(uint32_t oldCr, uint32_t newCr) const
{
    std::fprintf(stderr, "[ssicr %.4f] %08X -> %08X pc %08X sr %04X\n",
                 static_cast<double>(busClock) / kBusHz, oldCr, newCr, m68k_cpu.ppc, statusRegister());
}

void mcf5372::logSsiUnderrun(uint32_t ch, uint64_t busTick)
{
    const auto& r = m68k_cpu;
    // exchange hands back the old value, so just one caller sees false. Relaxed order is enough
    // because the flag guards no other data.
    if (!gFirstUnderrunSeen.exchange(true, std::memory_order_relaxed)) {
        std::fprintf(stderr, "[ssiu-cfg] cpudiv %u busdiv %u pit0 shift %u pmr %04X\n", cpuDiv, busDiv,
                     pit[0].pre, pit[0].pmr);
        for (size_t n = 0; n < 6; ++n)
            std::fprintf(stderr, "[ssiu-cfg] cs%u csar %08X csmr %08X cscr %08X\n", static_cast<unsigned>(n),
                         csar[n], csmr[n], cscr[n]);
    }
    std::fprintf(
        stderr,
        "[ssiu] ch %d pc %08X mask %u stopped %d sr %04X t %llu a0 %08X a1 %08X d0 %08X d1 %08X acr0 %08X\n",
        static_cast<int>(ch), r.pc, r.int_mask, r.stopped ? 1 : 0, statusRegister(),
        static_cast<unsigned long long>(busTick), r.ar[0], r.ar[1], r.dr[0], r.dr[1], acr0);
    if (ssiUnderLevel < 2)
        return;
    // The return addresses on the stack, when the stack is in the SRAM.
    std::string line = "[ssiu-stack]";
    const uint32_t sp = r.ar[7];
    if (inSram(sp)) {
        // Steps by two bytes but reads four, so a return address is found at any even alignment;
        // neighbouring reads overlap. The scan covers at most 96 bytes of start addresses.
        for (uint32_t k = 0; k < 48; ++k) {
            const uint32_t a = sp + 2 * k;
            // Ends the scan when it leaves the 32 KB block of the stack pointer, or when a
            // four-byte read would run over its end; 0x7FFC is the last offset that fits.
            if ((a >> 15) != (sp >> 15) || (a & 0x7FFF) > 0x7FFC)
                break;
            const uint32_t v = sramRead(a, 4);
            // Keeps only values in the range 0x100000 to 0x13FFFF. Data that happens to fall in it
            // is listed too, so the line is a hint and not an exact call chain.
            if (v >= 0x100000 && v <= 0x13FFFF) {
                char item[16];
                std::snprintf(item, sizeof item, " %06X", v);
                line += item;
            }
        }
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

void mcf5372::measureSsiLatency()
{
    // Zero means that no interrupt is being timed. The stamp is cleared below, so only the first
    // write to tx[1] after it was set is measured.
    if (!ssiIsrTakenAt)
        return;
    const uint64_t cycles = coreClock - ssiIsrTakenAt;
    ssiIsrTakenAt = 0;
    auto& s = latencyStats();
    const std::lock_guard<std::mutex> guard(s.lock);
    size_t bin = 0;
    // Stops at the first limit above the value: 1200 cycles pass 480 and 1200 and land in bin 2,
    // the one labelled <10.
    while (bin < kLatencyBounds.size() && cycles >= kLatencyBounds[bin])
        ++bin;
    ++s.bins[bin];
    ++s.count;
    s.max = std::max(s.max, cycles);
    const uint64_t second = static_cast<uint64_t>(static_cast<double>(busClock) / kBusHz);
    // Reports come out on the first measurement in another emulated second, not on a timer. That
    // measurement is already counted in the report it sets off, and the line carries the number of
    // the earlier second.
    if (second == s.lastSecond)
        return;
    const uint64_t cinva = cacheInvalidations();
    std::fprintf(
        stderr,
        "[ssiisr %llu s] %llu: <2us %llu, <5 %llu, <10 %llu, <20 %llu, <30.9 %llu, <40 %llu, <61.8 %llu, "
        "more %llu; max %llu cycles; cache hits %u misses %u pushes %u stalls %u cinva %llu\n",
        static_cast<unsigned long long>(s.lastSecond), static_cast<unsigned long long>(s.count),
        static_cast<unsigned long long>(s.bins[0]), static_cast<unsigned long long>(s.bins[1]),
        static_cast<unsigned long long>(s.bins[2]), static_cast<unsigned long long>(s.bins[3]),
        static_cast<unsigned long long>(s.bins[4]), static_cast<unsigned long long>(s.bins[5]),
        static_cast<unsigned long long>(s.bins[6]), static_cast<unsigned long long>(s.bins[7]),
        static_cast<unsigned long long>(s.max), cache.hits - s.hits, cache.misses - s.misses,
        cache.pushes - s.pushes, cache.stalls - s.stalls, static_cast<unsigned long long>(cinva - s.cinva));
    s.lastSecond = second;
    s.hits = cache.hits;
    s.misses = cache.misses;
    s.pushes = cache.pushes;
    s.stalls = cache.stalls;
    s.cinva = cinva;
    // Bins, count and maximum start afresh, while the cache figures above become the base for the
    // next difference.
    s.bins.fill(0);
    s.count = s.max = 0;
}
