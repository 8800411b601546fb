// The MCF5372 core object: construction and reset, the clock ratio, the step, the interrupt
// controllers, MOVEC, the added instructions and the memory accesses with the SRAM and chip selects.
#include "cpu/mcf5372.h"

#include "base/diagswitch.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Drives the core in steps: execute gets a number of bus ticks from runInstruction, and finishStep
// passes them to the timers, UARTs, I2C and SSI, rebuilds the pending bits these modules own and
// offers the highest candidate to the interrupt mask. coreToBus turns core cycles into bus ticks
// with the ratio that setClockRatio derives from podr, so the ratio must be set before any
// conversion. ticksToNextEvent and interruptSourcesSettled inspect the same state without changing
// it. MOVEC writes that may alter address decoding or caching flush the page and line tables and
// stop a running block.
constexpr uint8_t kAccept5372[8] = {254, 252, 248, 240, 224, 192, 128, 128};

// Both values are shared by all cores in the process; relaxed order is enough because no other
// data is published through them.
std::atomic<uint32_t> gCacheInvalidations{0};
std::atomic<uint64_t> gSsiTakenAt{0};

// The cast is unchecked, so the handlers below may only sit in the opcode table of an mcf5372.
mcf5372& core5372(mc68000& c)
{
    return static_cast<mcf5372&>(c);
}

void opCpushl(mc68000& base)
{
    auto& c = core5372(base);
    c.cpushLine(c.m68k_cpu.ar[c.m68k_cpu.ir & 7]);
}

void opWdebugIndirect(mc68000& base)
{
    auto& c = core5372(base);
    (void)c.read32(c.m68k_cpu.ar[c.m68k_cpu.ir & 7]);
    // Steps over the word after the opcode without fetching it. The operand was read just before
    // and its value dropped, so only the access itself counts.
    c.m68k_cpu.pc += 2;
    c.num_clks += 5;
}

void opWdebugDisplaced(mc68000& base)
{
    auto& c = core5372(base);
    // The skipped word lies before the displacement, so pc has to move first.
    c.m68k_cpu.pc += 2;
    // The displacement is signed: 0xFFFC becomes -4, and the unsigned addition wraps to the
    // address four below An.
    const auto disp = static_cast<int16_t>(c.fetchImmediate16());
    (void)c.read32(c.m68k_cpu.ar[c.m68k_cpu.ir & 7] + static_cast<uint32_t>(disp));
    c.num_clks += 5;
}

} // namespace

const m68k_opcode_table& mcf5372OpcodeTable()
{
    // Built on the first call and then shared; initialisation of a function-local static is
    // thread-safe in C++.
    static const std::unique_ptr<m68k_opcode_table> table = [] {
        std::vector<m68k_handler_entry> list = coldFireHandlerList();
        // The mask leaves the low three bits free, so each record covers eight opcodes, one per
        // address register, such as 0xF468 to 0xF46F.
        list.push_back({&opCpushl, 13, 0xFFF8, 0xF468});
        list.push_back({&opCpushl, 13, 0xFFF8, 0xF4A8});
        list.push_back({&opCpushl, 13, 0xFFF8, 0xF4E8});
        list.push_back({&opWdebugIndirect, 13, 0xFFF8, 0xFBD0});
        list.push_back({&opWdebugDisplaced, 13, 0xFFF8, 0xFBE8});
        auto t = std::make_unique<m68k_opcode_table>();
        buildColdFireOpcodeTable(list, *t);
        return t;
    }();
    return *table;
}

uint32_t mcf5372::cacheInvalidations()
{
    return gCacheInvalidations.load(std::memory_order_relaxed);
}

uint64_t mcf5372::ssiInterruptTakenAt()
{
    return gSsiTakenAt.load(std::memory_order_relaxed);
}

// ---- construction and reset ------------------------------------------------------------------------------

void mcf5372::Intc::reset()
{
    ipr[0] = ipr[1] = 0;
    // With every source masked, highestCandidate finds nothing until software clears imr bits.
    imr[0] = imr[1] = 0xFFFFFFFF;
    frc[0] = frc[1] = 0;
    iconfig = 0;
    clmask = slmask = 0x0F;
    // Level 0 never beats the starting level in highestCandidate, so a source also needs a nonzero
    // icr before it can interrupt.
    icr.fill(0);
}

mcf5372::mcf5372()
{
    // Only the pointer is set here; reset copies the table through it.
    opcodeTableSource = &mcf5372OpcodeTable();
    lineHits = &cache.hits;
    readSsiDiagnostics();
    readRunnerDiagnostics();
    // 0xFF marks an entry as not yet known.
    acrMemo.fill(0xFF);
    for (auto& c : intc)
        c.reset();
    gpio.reset();
    for (int n = 0; n < 3; ++n)
        uart5372[static_cast<size_t>(n)].channel = static_cast<uint8_t>(n + 1);
    resetChipSelects();
    setClockRatio();
    flushPageTable();
    flushLineTables();
}

void mcf5372::resetChipSelects()
{
    csar.fill(0);
    csmr.fill(0);
    csBase.fill(0);
    csMask.fill(0xFFFF0000);
    csWait.fill(0);
    csSize = {0x7FFF, 0x7FFFFF, 0, 0, 0, 0, 0, 0xFFFFFFFF};
    cscr[0] = 0x003FFD20;
}

void mcf5372::reset()
{
    for (auto& c : intc)
        c.reset();
    for (auto& p : pit)
        p.reset();
    gpio.reset();
    i2c.reset();
    for (int n = 0; n < 3; ++n)
        resetUart(n);
    resetSsi();
    edge.reset();
    wdog.reset();
    resetChipSelects();
    rcr = 0;
    otgCmd = 0x00080000;
    // The table is copied by value, so the flag spares later resets the copy.
    if (!cfTableBuilt) {
        opcode_table = *opcodeTableSource;
        opcodeTableBuilt = 1;
        cfTableBuilt = 1;
    }
    setClockRatio();
    flushPageTable();
    flushLineTables();
    // Runs last, so the core restarts with the modules, chip selects and clock ratio already reset
    // and the tables flushed.
    resetCore(kModel5372);
}

// ---- clock ratio and the step ----------------------------------------------------------------------------

void mcf5372::setClockRatio()
{
    // The default podr of 0x26 gives cpu 2 and bus 6, that is, three core cycles per bus tick.
    uint32_t cpu = podr >> 4, bus = podr & 0x0F;
    // A zero nibble falls back to 1:1, which also keeps the divisions below from dividing by zero.
    if (zidClock || cpu == 0 || bus == 0)
        cpu = bus = 1;
    cpuDiv = cpu;
    busDiv = bus;
    busQuot = bus / cpu ? bus / cpu : 1;
    // Rounded up so that exact multiples survive the shift in coreToBus. For bus 6 this is
    // 715827883, and 6 times it shifted right by 32 gives 1; rounded down it would give 0.
    busRecip = ((uint64_t{1} << 32) + bus - 1) / bus;
}

uint32_t mcf5372::coreToBus(uint32_t cycles)
{
    // At 2:6, three calls of 10 cycles give v = 20, 22 and 24, hence 3, 3 and 4 ticks with carries
    // 2, 4 and 0: 30 cycles make exactly 10 ticks.
    const uint64_t v = uint64_t{cycles} * cpuDiv + busCarry;
    // Below 2^28 the rounded-up reciprocal adds less than 1/16 to the quotient. busDiv is at most
    // 15, so that cannot reach the next whole tick; larger values take the real division.
    const uint64_t ticks = v < (uint64_t{1} << 28) ? (v * busRecip) >> 32 : v / busDiv;
    busCarry = static_cast<uint32_t>(v - ticks * busDiv);
    return static_cast<uint32_t>(ticks);
}

uint32_t mcf5372::execute()
{
    const uint32_t ticks = runInstruction();
    finishStep(ticks);
    return ticks;
}

void mcf5372::finishStep(uint32_t ticks)
{
    // The modules are clocked before the sources are refreshed, so an event falling within these
    // ticks can interrupt at the end of the same step.
    clockModules(ticks);
    refreshSources();
    if (intc[0].ipr[0] | intc[0].ipr[1] | intc[1].ipr[0] | intc[1].ipr[1])
        raiseHighestInterrupt();
    inCore = false;
    lineMode = 0;
}

void mcf5372::clockModules(uint32_t ticks)
{
    busClock += ticks;
    for (int n = 0; n < 4; ++n)
        if (pit[static_cast<size_t>(n)].pcsr & 1)
            clockPit(n, ticks);
    for (int n = 0; n < 3; ++n)
        if (uart5372[static_cast<size_t>(n)].activity)
            clockUart(n, ticks);
    if (i2c.running)
        clockI2c(ticks);
    if (ssi.ticksToEvent > 0)
        clockSsi(ticks);
}

void mcf5372::syncOnIoWrite()
{
    if (lazyRunning)
        catchUpPeripheralClock();
    // Tested after the catch-up, so ticks that it leaves in lazyTicks are run too.
    if (lazyTicks)
        runPendingPeripheralCycles();
    ++eventCount;
    stopFlag = 1;
}

// ---- interrupt controllers -------------------------------------------------------------------------------

namespace {
constexpr uint32_t kIntc0Refreshed = (7u << 26) | (1u << 30);
// Bit 17 of the high half is source 49, which on the second controller gives vector 128 + 49 =
// 177, the one requestInterrupt looks for.
constexpr uint32_t kIntc1Refreshed = 1u << 17;
} // namespace

void mcf5372::refreshSources()
{
    // The UART and I2C bits are rebuilt from scratch, so a condition that has gone away drops its
    // request; other bits are kept.
    uint32_t low = intc[0].ipr[1] & ~kIntc0Refreshed;
    for (uint32_t n = 0; n < 3; ++n)
        if (uart5372[n].uisr & uart5372[n].uimr)
            low |= 1u << (26 + n);
    if ((i2c.i2cr & 0x40) && (i2c.i2sr & 0x02))
        low |= 1u << 30;
    intc[0].ipr[1] = low;
    intc[1].ipr[0] = (intc[1].ipr[0] & ~kIntc1Refreshed) | (ssiInterruptCondition() ? kIntc1Refreshed : 0);
}

// Repeats the conditions of refreshSources without writing, so a source added to one must be added
// to the other.
bool mcf5372::interruptSourcesSettled() const
{
    uint32_t want = (i2c.i2cr & 0x40) && (i2c.i2sr & 0x02) ? 1u << 30 : 0;
    for (uint32_t n = 0; n < 3; ++n)
        if (uart5372[n].uisr & uart5372[n].uimr)
            want |= 1u << (26 + n);
    return (intc[0].ipr[1] & kIntc0Refreshed) == want &&
           ((intc[1].ipr[0] & kIntc1Refreshed) != 0) == ssiInterruptCondition();
}

namespace {

// The highest candidate: level in the high byte, vector in the low; 0 when none.
uint32_t highestCandidate(const mcf5372::Intc (&intc)[2])
{
    // Only the pending and unmasked sources are visited, highest source first.
    uint32_t bestLevel = 0, bestVector = 0;
    for (int c = 0; c < 2; ++c) {
        const auto& ic = intc[c];
        for (int half = 0; half < 2; ++half) {
            uint32_t bits = ic.ipr[half] & ~ic.imr[half];
            while (bits) {
                // __builtin_clz is undefined for 0; the loop condition rules that out.
                const int bit = 31 - __builtin_clz(bits);
                bits &= ~(1u << bit);
                const int source = bit + (half == 0 ? 32 : 0);
                const uint32_t level = ic.icr[static_cast<size_t>(source)];
                // The strict comparison lets the first one visited win a tie: controller 0 before
                // 1, then the higher source number.
                if (level > bestLevel) {
                    bestLevel = level;
                    bestVector = static_cast<uint32_t>((c ? 128 : 64) + source);
                }
            }
        }
    }
    return bestLevel << 8 | bestVector;
}

} // namespace

void mcf5372::raiseHighestInterrupt()
{
    const uint32_t best = highestCandidate(intc);
    if (best >> 8)
        requestInterrupt(best >> 8, best & 0xFF);
}

bool mcf5372::interruptPendingAboveMask() const
{
    const uint32_t level = highestCandidate(intc) >> 8;
    // An icr entry is a full byte, so the level is bounded before it is used as a shift count.
    return level && level < 8 && ((kAccept5372[m68k_cpu.int_mask & 7] >> level) & 1);
}

uint32_t mcf5372::ticksToNextEvent() const
{
    if (interruptPendingAboveMask())
        return 0;
    uint64_t best = UINT64_MAX;
    for (const auto& p : pit) {
        if (!(p.pcsr & 1))
            continue;
        // With pcntr 3, pre 2 and acc 1 this gives (3 << 2) - 1 = 11 ticks; a result of zero or
        // less counts as due now.
        const int64_t t = (int64_t{p.pcntr} << p.pre) - int64_t{p.acc};
        best = std::min<uint64_t>(best, t > 0 ? static_cast<uint64_t>(t) : 0);
    }
    for (const auto& u : uart5372) {
        if (!u.activity)
            continue;
        if (u.txLeft > 0)
            best = std::min<uint64_t>(best, static_cast<uint64_t>(u.txLeft));
        else if (u.txEn && !(u.usr & 4))
            best = 0;
        if (u.feedLeft > 0)
            best = std::min<uint64_t>(best, static_cast<uint64_t>(u.feedLeft));
    }
    if (ssi.ticksToEvent > 0)
        best = std::min<uint64_t>(best, static_cast<uint64_t>(ssi.ticksToEvent));
    if (i2c.running)
        best = std::min<uint64_t>(best, i2c.timer > 0 ? static_cast<uint64_t>(i2c.timer) : 0);
    if (best == UINT64_MAX)
        return kIdleTicks;
    // Clamped before narrowing, since a larger 64-bit value would wrap to a short wait.
    return static_cast<uint32_t>(std::min<uint64_t>(best, 0xFFFFFFFF));
}

bool mcf5372::requestInterrupt(uint32_t level, uint32_t vector)
{
    level &= 7;
    // Bit n of the entry for the current mask admits level n: mask 3 selects 240, so levels 4 to 7
    // pass. True tells the caller that the request was not taken.
    if (!((kAccept5372[m68k_cpu.int_mask & 7] >> level) & 1))
        return true;
    takeException(vector);
    // Raised only after takeException, which therefore still sees the old mask.
    m68k_cpu.int_mask = level;
    if (vector == 177) {
        gSsiTakenAt.store(coreClock, std::memory_order_relaxed);
        ssiIsrTakenAt = coreClock;
    }
    return false;
}

void mcf5372::exception(uint32_t vector)
{
    // Vectors from 64 up, where highestCandidate places its interrupts, are not recorded as
    // exceptions.
    if (vector < 64) {
        ++excCount;
        excVector = vector;
        excPc = m68k_cpu.ppc;
    }
    mcf5206e::exception(vector);
}

void mcf5372::movec()
{
    auto& r = m68k_cpu;
    if (lazyRunning)
        catchUpPeripheralClock();
    if (!r.s_flag) {
        exception(8);
        return;
    }
    const uint32_t ext = fetchImmediate16();
    num_clks += 9;
    // Bit 15 picks An or Dn, bits 14-12 the number and the low 12 bits the control register:
    // 0x9801 writes A1 to VBR.
    const uint32_t rn = (ext & 0x8000) ? r.ar[(ext >> 12) & 7] : r.dr[(ext >> 12) & 7];
    switch (ext & 0xFFF) {
    case 0x002: {
        static vorn::DiagSwitch ssiIsr("MPU6_SSIISR", vorn::EnvMeaning::Set);
        static std::atomic<uint32_t> lastLogged{0xFFFFFFFF};
        if (!(r.mode & 0x7C)) {
            exception(4);
            return;
        }
        r.cacr = rn;
        // Bit 24 costs 256 cycles and is counted even without the cache model; tags are emptied
        // only in cached mode.
        if (rn & (1u << 24)) {
            num_clks += 256;
            if (cachedMode()) {
                cache.line.fill(0);
                flushLineTables();
            }
            gCacheInvalidations.fetch_add(1, std::memory_order_relaxed);
        }
        if (ssiIsr.on() && lastLogged.exchange(rn, std::memory_order_relaxed) != rn)
            std::fprintf(stderr, "[cacr] t %.6f pc %08X cacr %08X sr %04X\n",
                         static_cast<double>(busClock) / 80000000.0, r.ppc, rn, statusRegister());
        break;
    }
    // These registers are accepted but their value is dropped; the flushes below still happen.
    case 0x003:
    case 0x006:
    case 0x007:
    case 0x008:
    case 0x80F: break;
    case 0x004: acr0 = rn; break;
    case 0x005: acr1 = rn; break;
    // Drops the low 20 bits: 0x40012345 becomes 0x40000000.
    case 0x801: r.vbr = rn & 0xFFF00000; break;
    case 0xC05: rambar = rn; break;
    default: exception(4); return;
    }
    // The new value may change decoding or cache modes, so entries worked out earlier cannot be
    // kept. The exception paths return before this point.
    flushLineTables();
    flushPageTable();
    stopFlag = 1;
}
