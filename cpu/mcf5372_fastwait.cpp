// The MCF5372's instruction step with the two time savers: the fast-forward over the firmware's PIT
// wait loop, and the idle skip of a stopped core. Neither changes what the program can observe.
#include "cpu/mcf5372.h"

#include <algorithm>
#include <cstdio>

namespace {

// Offsets within the nine-instruction wait loop: its second instruction and its closing BGT.
constexpr uint32_t kSecondOffset = 6;
constexpr uint32_t kBranchOffset = 38;
constexpr uint16_t kBranchOpcode = 0x6ED8;
constexpr uint32_t kStopCycles = 20;

// N is 8, Z 4, V 2 and C 1, as in the low bits of the 68k status register. Z is held inverted, so
// a zero `not_z_flag` means Z is set. X is left out.
template <class Regs> uint32_t ccrBits(const Regs& r)
{
    return (r.n_flag ? 8u : 0u) | (r.not_z_flag == 0 ? 4u : 0u) | (r.v_flag ? 2u : 0u) | (r.c_flag ? 1u : 0u);
}

} // namespace

// Times the wait loop as it runs: each arrival at `fw.head` closes one pass, and once two passes
// in a row match, fastForwardWait may stand in for many of them. The core cycles spent go through
// coreToBus on return.
uint32_t mcf5372::runInstruction()
{
    inCore = true;
    lineMode = runnerLineMode;
    uint32_t cpu = cpuDiv, bus = busDiv;
    auto& r = m68k_cpu;
    const bool wasStopped = r.stopped != 0;
    auto& fw = fastWait;
    uint32_t e = 0;
    if (fw.head && cacheModel && !zidClock && !wasStopped) {
        if (r.pc == fw.head) {
            const uint64_t b = cache.busFree > coreClock ? cache.busFree - coreClock : 0;
            // A full pass is nine steps ending in the closing branch; an arrival by any other way
            // discards the measurements. After a skip `steps` is still 0, so the loop is timed
            // afresh before it can be skipped again.
            if (fw.steps == 9 && r.ppc == fw.head + kBranchOffset) {
                const uint64_t d = coreClock - fw.tHead;
                // Length and bus backlog must both repeat, since a pass that starts with another
                // backlog can stall differently.
                if (d == fw.C && b == fw.bOff) {
                    ++fw.conf;
                } else {
                    fw.C = d;
                    fw.conf = 0;
                }
            } else {
                fw.conf = 0;
                fw.c1ok = false;
            }
            fw.bOff = b;
            fw.tHead = coreClock;
            fw.steps = 0;
            if (fastWaitCheck && fw.chkLeft >= 0) {
                // In check mode the predicted passes are really executed, so reaching the head
                // from anywhere but the branch voids the prediction.
                if (r.ppc != fw.head + kBranchOffset) {
                    std::fprintf(stderr, "[fwcheck] abort %d left at %llu, from %08X\n", fw.chkLeft,
                                 static_cast<unsigned long long>(coreClock), r.ppc);
                    fw.chkLeft = -1;
                } else if (--fw.chkLeft == 0) {
                    const uint32_t ccr = ccrBits(r);
                    if (coreClock != fw.chkTime || r.dr[0] != fw.chkV || r.ar[1] != fw.chkA1 ||
                        ccr != fw.chkCcr)
                        std::fprintf(stderr, "[fwcheck] MISMATCH t %llu/%llu d0 %X/%X a1 %X/%X ccr %X/%X\n",
                                     static_cast<unsigned long long>(coreClock),
                                     static_cast<unsigned long long>(fw.chkTime), r.dr[0], fw.chkV, r.ar[1],
                                     fw.chkA1, ccr, fw.chkCcr);
                    fw.chkLeft = -1;
                }
            }
            if (!noFastWait && fw.conf >= 1 && fw.c1ok && r.int_cycles == 0)
                e = fastForwardWait(cpu, bus);
            if (!e) {
                ++fw.steps;
                e = executeCore();
            }
        } else if (r.pc == fw.head + kSecondOffset && fw.steps == 1 && r.ppc == fw.head) {
            const uint64_t d = coreClock - fw.tHead;
            // `c1` is the time from the head to the second instruction, which fastForwardWait
            // takes as the moment of the timer read. A change in it restarts the confirmation.
            if (fw.c1ok && d != fw.c1)
                fw.conf = 0;
            else
                fw.c1ok = true;
            fw.c1 = d;
            ++fw.steps;
            e = executeCore();
        } else {
            ++fw.steps;
            e = executeCore();
        }
    } else {
        e = executeCore();
        if (wasStopped && r.stopped && cacheModel && !zidClock && !noIdleSkip && interruptSourcesSettled()) {
            uint64_t n = ticksToNextEvent();
            if (n) {
                const uint32_t m = idleBudget();
                n = m ? std::min<uint64_t>(n, m) : 0;
            }
            // Stops at least one tick short of the event, which ordinary steps then reach. With n
            // 101, bus 3, cpu 1 and busCarry 5, l is 295, cut to 280 to keep to whole 20-cycle
            // steps.
            if (n > 1 && (n - 1) * bus > busCarry) {
                uint64_t l = ((n - 1) * bus - busCarry) / cpu;
                l -= l % kStopCycles;
                if (l > e) {
                    e = static_cast<uint32_t>(std::min<uint64_t>(l, 0x7FFFFFFF));
                    num_clks = e;
                }
            }
        }
    }
    coreClock += e;
    return coreToBus(e);
}

// Returns the core cycles skipped, or 0 with the CPU registers untouched when the loop has to be
// executed.
uint32_t mcf5372::fastForwardWait(uint32_t cpu, uint32_t bus)
{
    auto& fw = fastWait;
    auto& r = m68k_cpu;
    const auto& p = pit[(fw.pitAddr >> 14) & 3];
    if (!(p.pcsr & 1) || !fw.C || fw.c1 >= fw.C || !interruptSourcesSettled())
        return 0;
    // A store that is still draining could delay a later access, so the measured pass length would
    // not hold.
    for (uint32_t k = 0; k < cache.sbN; ++k)
        if (cache.sb[k] > coreClock)
            return 0;
    uint64_t n = ticksToNextEvent();
    if (n) {
        const uint32_t m = idleBudget();
        n = m ? std::min<uint64_t>(n, m) : 0;
    }
    if (n < 2)
        return 0;
    const uint32_t d1 = r.dr[1], d2 = r.dr[2];
    if ((cpu * fw.C + busCarry) / bus >= n - 1)
        return 0;
    uint64_t i = 0, x = cpu * fw.c1 + busCarry, t = fw.C;
    uint32_t u = 0, v = 0;
    // Each turn predicts one pass: `w` is the counter it would read at x, `pass` the time elapsed
    // since d1. The pass that would reach d2, or end too near the next event, is left to real
    // execution.
    do {
        const uint32_t w = static_cast<uint32_t>(static_cast<int64_t>(p.pcntr) -
                                                 static_cast<int64_t>((x / bus + p.acc) >> p.pre)) &
                           0xFFFF;
        const auto pass = static_cast<int32_t>(d1 - w);
        if (pass < 0 || static_cast<uint32_t>(pass) >= d2)
            break;
        u = static_cast<uint32_t>(pass);
        v = w;
        ++i;
        t += fw.C;
        x += cpu * fw.C;
    } while ((cpu * t + busCarry) / bus < n - 1);
    if (i < 2)
        return 0;
    const uint32_t s = d2 - u;
    // The flags of comparing d2 with u. For d2 0x100 and u 0x40, s is 0xC0 and all four are clear,
    // so the BGT is taken.
    const uint32_t ccr = (s == 0 ? 4u : 0u) | ((s >> 31) ? 8u : 0u) |
                         ((((d2 & ~u & ~s) | (~d2 & u & s)) >> 31) ? 2u : 0u) |
                         ((((~d2 & u) | (~d2 & s) | (u & s)) >> 31) ? 1u : 0u);
    if (fastWaitCheck) {
        if (fw.chkLeft >= 0)
            return 0;
        if (fastWaitLog)
            std::fprintf(stderr, "[fw] t %llu m %llu C %llu c1 %llu lim %u d1 %X d2 %X v %X (check)\n",
                         static_cast<unsigned long long>(fw.tHead), static_cast<unsigned long long>(i),
                         static_cast<unsigned long long>(fw.C), static_cast<unsigned long long>(fw.c1),
                         static_cast<uint32_t>(n), d1, d2, v);
        fw.chkV = v;
        fw.chkLeft = static_cast<int32_t>(i);
        fw.chkA1 = u;
        fw.chkTime = fw.tHead + i * fw.C;
        fw.chkCcr = ccr;
        return 0;
    }
    // Leaves the registers as the last skipped pass would, with the branch just taken back to the
    // head.
    r.dr[0] = v;
    r.ar[0] = fw.pitAddr;
    r.ar[1] = u;
    setCcr((r.x_flag ? 0x10u : 0u) | ccr);
    r.pc = fw.head;
    r.ppc = fw.head + kBranchOffset;
    r.ir = kBranchOpcode;
    if (fastWaitLog)
        std::fprintf(stderr, "[fw] t %llu m %llu C %llu c1 %llu lim %u d1 %X d2 %X v %X\n",
                     static_cast<unsigned long long>(fw.tHead), static_cast<unsigned long long>(i),
                     static_cast<unsigned long long>(fw.C), static_cast<unsigned long long>(fw.c1),
                     static_cast<uint32_t>(n), d1, d2, v);
    // Keeps the bus the same distance ahead of the core as at each measured arrival; a bus that
    // was already free needs no change.
    if (fw.bOff)
        cache.busFree = coreClock + fw.bOff + i * fw.C;
    const uint64_t cycles = i * fw.C;
    num_clks = static_cast<uint32_t>(cycles);
    ++fw.runs;
    fw.iters += i;
    return static_cast<uint32_t>(cycles);
}
