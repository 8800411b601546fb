// The MCF5372's block runner: the lazy peripheral clock, which lets a batch run instructions back to
// back while nothing needs the modules and hands them the owed bus ticks in one piece, and the table of
// recorded traces, which replays a path the program took before without fetching or decoding.
#include "cpu/mcf5372.h"

#include "base/diagswitch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>

namespace {

// usableTrace refuses a replay once steps plus the trace's length would reach this count, so the
// last stretch of a long batch is stepped singly, where runBlocks tests kStepLimit after each
// instruction. replayTrace itself has no such test.
constexpr uint32_t kTraceStepMargin = 3999999;
constexpr uint64_t kBusHz = 80000000;

// Indexed by the reason runBlocks gives: 0 the batch is not quiet, 1 the stop address was reached,
// 2 stopFlag, 3 the processor stopped, 4 an interrupt became possible after a mask change, 5 the
// tick limit hz. A run can count under 1 and then under a later reason too, because the stop
// address branch falls through to the same ending code.
std::array<std::atomic<uint64_t>, 16> gEndReasons{};
std::atomic<uint64_t> gExaminedFetches{0};

bool noBlocksSwitch()
{
    static const vorn::DiagSwitch s("MPU6_NOBLOCKS", vorn::EnvMeaning::Set);
    return s.on();
}
std::atomic<bool> gNoTraceMemoryLogged{false};

void countEnd(bool on, int reason)
{
    if (on)
        gEndReasons[static_cast<size_t>(reason)].fetch_add(1, std::memory_order_relaxed);
}

// The instructions that change what a trace may assume (the status register, the stopped state) are
// always run one at a time.
bool neverTraced(uint16_t op)
{
    // The patterns are MOVE to SR from a data register (46C0 to 46C7, hence the mask on the low
    // three bits), MOVE to SR immediate, RTE and STOP.
    return (op & 0xFFF8) == 0x46C0 || op == 0x46FC || op == 0x4E73 || op == 0x4E72;
}

uint16_t opcodeAt(const uint8_t* p)
{
    // ColdFire code is big-endian, so the bytes 4E 73 give 0x4E73 whatever the host's own byte
    // order.
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Where the stores of the pc touch histogram go: a diagnostic, shared by every core of the process.
struct TouchHistogram {
    std::mutex lock;
    // Each slot pairs an instruction address with its count; only the first `used` slots mean
    // anything.
    std::array<std::pair<uint32_t, uint32_t>, 64> slots{};
    uint32_t used = 0;
    uint64_t lastSecond = 0;
};
TouchHistogram& touchHistogram()
{
    static TouchHistogram h;
    return h;
}

} // namespace

void mcf5372::readRunnerDiagnostics()
{
    static const vorn::DiagSwitch check("MPU6_BLKCHECK", vorn::EnvMeaning::Set);
    static const vorn::DiagSwitch speed("MPU6_SPEEDLOG", vorn::EnvMeaning::Set);
    static const vorn::DiagSwitch touch("MPU6_TOUCHPC", vorn::EnvMeaning::Set);
    // The switches are copied into members so that the runner's inner loops test a plain bool.
    blockCheck = check.on();
    speedLog = speed.on();
    touchPc = touch.on();
}

uint64_t mcf5372::blockEndReason(int reason)
{
    // The mask keeps the index inside the sixteen counters for whatever value the caller passes.
    return gEndReasons[static_cast<size_t>(reason & 15)].load(std::memory_order_relaxed);
}

void mcf5372::clearBlockEndReasons()
{
    for (auto& c : gEndReasons)
        c.store(0, std::memory_order_relaxed);
}

uint64_t mcf5372::examinedFetches()
{
    return gExaminedFetches.load(std::memory_order_relaxed);
}

// ---- the lazy clock ---------------------------------------------------------------------------------------

uint64_t mcf5372::quietDeadline() const
{
    const int64_t a = int64_t{hz} - int64_t{lazyTicks};
    // The ticks used so far are a difference of 32-bit counters, taken before widening, so it
    // stays right when the counter wraps.
    const int64_t b =
        int64_t{batchBudgetTicks} - int64_t{static_cast<uint32_t>(*boardTicks - batchStartTicks)};
    const int64_t m = std::min(a, b);
    // Returning syncCycle makes the deadline already reached, so the next instruction ends the
    // run. Without this test a negative m would turn into a huge unsigned number below, and a
    // large carry could push the subtraction under zero.
    if (m <= 0 || busCarry >= busDiv)
        return syncCycle;
    const uint64_t scaled = static_cast<uint64_t>(m) * busDiv - busCarry;
    // Rounded up, so the deadline is the first cycle at which the ticks are complete. With cpuDiv
    // 1, busDiv 3, m 10 and a carry of 2, scaled is 28; 28 cycles plus the carry make 30, which is
    // exactly 10 ticks.
    return syncCycle + (scaled + cpuDiv - 1) / cpuDiv;
}

// Turns the core cycles run since syncCycle into whole bus ticks, adds them to the board's
// counters and to lazyTicks, and keeps the remainder in busCarry. The modules are not clocked
// here; that is left to runPendingPeripheralCycles.
void mcf5372::catchUpPeripheralClock()
{
    // kNoCycles means no instruction has finished since the last synchronisation, so nothing is
    // owed. This makes a second call in a row harmless.
    if (lastCycles != kNoCycles) {
        const uint64_t d = coreClock - syncCycle;
        const uint64_t v = d * cpuDiv + busCarry;
        const auto h = static_cast<uint32_t>(v / busDiv);
        // The old carry is still needed below to place the start of the last instruction. With
        // cpuDiv 1, busDiv 3, no carry, 10 cycles run and the last instruction taking 4, h is 3
        // with 1 carried, and that instruction began (10 - 4) / 3 = 2 ticks after the old
        // *boardTicks. That is also why *boardTicks is advanced after *boardInstrStart is set.
        const uint32_t oldCarry = busCarry;
        busCarry = static_cast<uint32_t>(v % busDiv);
        lazyTicks += h;
        *boardTotal += h;
        *boardInstrStart =
            static_cast<uint32_t>(((coreClock - lastCycles - syncCycle) * cpuDiv + oldCarry) / busDiv) +
            *boardTicks;
        *boardCounter[0] += h;
        *boardCounter[1] += h;
        *boardTicks += h;
        lastCycles = kNoCycles;
        ++syncs;
    }
    syncCycle = coreClock;
    deadline = quietDeadline();
}

// Hands the modules and devices everything they are owed. When called from inside an instruction
// of a quiet run, coreClock does not yet include that instruction, so they are brought up to its
// start.
void mcf5372::runPendingPeripheralCycles()
{
    if (lazyRunning)
        catchUpPeripheralClock();
    if (!lazyTicks)
        return;
    const uint32_t n = lazyTicks;
    // The ticks handed over no longer count against the limit, which stops at zero rather than
    // wrapping.
    hz = hz > n ? hz - n : 0;
    ++lazyFlushes;
    // Cleared before the modules run, so that a nested call finds nothing owed and does not hand
    // out the same ticks twice.
    lazyTicks = 0;
    clockModules(n);
    advanceDevices(n);
    // Both hz and lazyTicks feed the deadline and have just changed, so the old value cannot be
    // kept.
    if (lazyRunning)
        deadline = quietDeadline();
}

// ---- batches ----------------------------------------------------------------------------------------------

void mcf5372::beginBatch()
{
    runnerLineMode = 1;
    // With no wait loop the stop address is 1. Instructions lie on even addresses, so the program
    // counter never matches it.
    stopAddress = fastWait.head ? fastWait.head : 1;
    fastWaitStepping = fastWait.head && cacheModel && !zidClock;
    lazyTicks = 0;
    quiet = 0;
    stopFlag = 0;
    setClockRatio();
    flushPageTable();
    flushLineTables();
    blocksOn = 0;
    // Without blocks the quiet runs still happen; only the recording and replaying of traces is
    // left out.
    if (noBlocks || noBlocksSwitch() || !cacheModel || zidClock)
        return;
    if (!traces) {
        if (tracesUnavailable)
            return;
        // The nothrow form returns null when memory is short. The failure is remembered in
        // tracesUnavailable, so later batches do not try again, and it is logged once for the
        // whole process.
        traces.reset(new (std::nothrow) Trace[kTraceSlots]);
        if (!traces) {
            tracesUnavailable = true;
            if (!gNoTraceMemoryLogged.exchange(true, std::memory_order_relaxed))
                std::fprintf(stderr, "mcf5372: no memory for the trace table, running without traces\n");
            return;
        }
        tracesStop = 1;
    }
    blocksOn = 1;
    // Recording leaves out the stop address and the instruction six bytes after it. When the stop
    // address moves, an old trace may run straight through the new one, so every trace is dropped,
    // as is the one being built. The odd start address 1 marks a slot as empty.
    if (stopAddress != tracesStop) {
        for (uint32_t i = 0; i < kTraceSlots; ++i)
            traces[i].start = 1;
        tracesStop = stopAddress;
        building.entries = building.lines = 0;
        building.start = 1;
        buildingNext = 1;
    }
}

void mcf5372::endBatch()
{
    // Ticks still owed must reach the modules before the batch ends, because beginBatch sets
    // lazyTicks to zero.
    runPendingPeripheralCycles();
    runnerLineMode = 0;
    lineMode = 0;
    quiet = 0;
}

// Ends the lazy run around its final instruction, whose cycles are already in coreClock.
// Everything before it is synchronised; its own ticks go to lastTicks, uncounted, so the caller
// can absorb them or finish the step with them.
void mcf5372::synchroniseAfter(uint32_t cycles, uint32_t& lastTicks)
{
    // Taking the cycles out for the duration of the call makes syncCycle the start of the final
    // instruction.
    coreClock -= cycles;
    catchUpPeripheralClock();
    coreClock += cycles;
    lazyRunning = 0;
    // With cpuDiv 1, busDiv 3, a carry of 2 and 4 cycles, v is 6, which gives 2 ticks and leaves
    // no carry.
    const uint64_t v = uint64_t{cycles} * cpuDiv + busCarry;
    lastTicks = static_cast<uint32_t>(v / busDiv);
    busCarry = static_cast<uint32_t>(v - uint64_t{lastTicks} * busDiv);
}

// Runs instructions until something needs the board, the batch is used up or, with `single`, one
// instruction is done. On kBlocksFinishStep the ticks of the final instruction are in lastTicks
// and not yet in `ticks`; the caller must add them after clocking the modules.
int mcf5372::runBlocks(uint32_t startTicks, uint32_t budget, uint32_t& steps, uint32_t& ticks,
                       uint32_t& lastTicks, bool single)
{
    auto& r = m68k_cpu;
    if (!quiet) {
        countEnd(speedLog, 0);
        inCore = false;
        lineMode = 0;
        return kBlocksNotQuiet;
    }
    inCore = true;
    lineMode = runnerLineMode;
    boardTicks = &ticks;
    batchStartTicks = startTicks;
    batchBudgetTicks = budget;
    lastCycles = kNoCycles;
    syncCycle = coreClock;
    lazyRunning = 1;
    deadline = quietDeadline();
    const bool traceable = blocksOn && !single && traces;
    const bool check = blockCheck;
    // boardTicks points at the caller's variable, so every way out after this point sends it back
    // to spareTicks before that variable can go out of scope.
    const auto leave = [&](int result) {
        boardTicks = &spareTicks;
        return result;
    };
    for (;;) {
        stopFlag = 0;
        const uint32_t u = r.pc;
        if (u == stopAddress) {
            catchUpPeripheralClock();
            // Cleared before the owed ticks are handed over, so that the instruction at the stop
            // address runs outside the lazy clock, with the modules up to date.
            lazyRunning = 0;
            inCore = false;
            lineMode = 0;
            runPendingPeripheralCycles();
            lastTicks = runInstruction();
            countEnd(speedLog, 1);
        } else {
            bool replayed = false, endRun = false;
            uint32_t endCycles = 0;
            // A replay starts its entries from zero cycles, so cycles waiting in int_cycles need a
            // stepped instruction to take them. A trace under construction is finished first,
            // since a replay in the middle would break its sequence.
            if (traceable && r.int_cycles == 0 && building.entries == 0) {
                if (Trace* tr = usableTrace(u, steps)) {
                    replayed = true;
                    endRun = replayTrace(*tr, steps, endCycles, check);
                }
            }
            // A replay that found its first opcode changed has run nothing, but it has emptied the
            // slot, so the next pass steps the instruction and the loop cannot spin.
            if (replayed && !endRun)
                continue;
            if (!replayed) {
                if (fastWaitStepping)
                    countWaitLoopStep(u);
                const uint32_t super = r.s_flag;
                num_clks = r.int_cycles;
                r.int_cycles = 0;
                r.ppc = u;
                r.ir = fetchOpcode();
                const uint16_t op = static_cast<uint16_t>(r.ir);
                opcode_table[op](*this);
                const uint32_t t = num_clks;
                coreClock += t;
                const bool goOn =
                    !stopFlag && !r.stopped && coreClock < deadline && r.int_mask == maskSnapshot && !single;
                // Recorded after the instruction has run, because the trace needs the address it
                // led to. A run that ends here also closes the trace.
                if (traceable)
                    recordTraceStep(u, super, !goOn, op);
                if (goOn) {
                    lastCycles = t;
                    ++quietSteps;
                    if (++steps >= kStepLimit) {
                        catchUpPeripheralClock();
                        lazyRunning = 0;
                        inCore = false;
                        lineMode = 0;
                        return leave(kBlocksBatchOver);
                    }
                    continue;
                }
                endCycles = t;
            }
            synchroniseAfter(endCycles, lastTicks);
        }
        // The instruction that ended the run is known: absorb it lazily if nothing needs the board.
        if (!stopFlag && !r.stopped && uint64_t{lazyTicks} + lastTicks < hz) {
            // The instruction changed the interrupt mask. If that lets a pending interrupt
            // through, the step has to be finished by the caller; otherwise the new mask becomes
            // the one the run is compared with.
            if (r.int_mask != maskSnapshot) {
                if (interruptPendingAboveMask()) {
                    countEnd(speedLog, 4);
                    return leave(kBlocksFinishStep);
                }
                maskSnapshot = r.int_mask;
            }
            // synchroniseAfter left this instruction out of the counters, so it is added here,
            // with its start taken from `ticks` before the addition.
            lazyTicks += lastTicks;
            *boardTotal += lastTicks;
            *boardCounter[0] += lastTicks;
            *boardCounter[1] += lastTicks;
            *boardInstrStart = ticks;
            ticks += lastTicks;
            if (single) {
                inCore = false;
                lineMode = 0;
                return leave(kBlocksSingle);
            }
            if (ticks - startTicks < budget && ++steps < kStepLimit) {
                // A fresh lazy run starts at the current cycle. syncCycle has to be set before
                // quietDeadline, which counts from it.
                lastCycles = kNoCycles;
                syncCycle = coreClock;
                deadline = quietDeadline();
                lazyRunning = 1;
                continue;
            }
            inCore = false;
            lineMode = 0;
            return leave(kBlocksBatchOver);
        }
        countEnd(speedLog, stopFlag ? 2 : r.stopped ? 3 : 5);
        if (stopFlag && touchPc)
            recordTouch(r.ppc);
        return leave(kBlocksFinishStep);
    }
}

// Runs whole instructions until at least `budget` ticks have passed, so the result may exceed the
// budget by part of the last one. With blocks, kStepLimit can end it earlier.
uint32_t mcf5372::runBatchTicks(uint32_t budget, bool blocks, uint32_t* stepsOut)
{
    uint32_t ticks = 0, steps = 0;
    if (!blocks) {
        while (ticks < budget) {
            const uint32_t t = execute();
            advanceDevices(t);
            ticks += t;
            ++steps;
        }
        if (stepsOut)
            *stepsOut = steps;
        return ticks;
    }
    beginBatch();
    while (ticks < budget && steps < kStepLimit) {
        quiet = 0;
        if (!m68k_cpu.stopped && interruptSourcesSettled()) {
            const uint32_t n = ticksToNextEvent(), m = idleBudget();
            // A quiet run is allowed only when both limits are above zero, and the nearer of the
            // two becomes its length in hz.
            if (n && m) {
                quiet = 1;
                hz = std::min(n, m);
                maskSnapshot = m68k_cpu.int_mask;
            }
        }
        uint32_t last = 0;
        const int result = runBlocks(0, budget, steps, ticks, last, false);
        if (result == kBlocksBatchOver)
            break;
        if (result == kBlocksNotQuiet) {
            const uint32_t t = execute();
            advanceDevices(t);
            ticks += t;
            ++steps;
            continue;
        }
        // The owed ticks come before the final instruction, so they are handed over before
        // finishStep and advanceDevices see that instruction's own ticks.
        runPendingPeripheralCycles();
        finishStep(last);
        advanceDevices(last);
        ticks += last;
        ++steps;
    }
    endBatch();
    if (stepsOut)
        *stepsOut = steps;
    return ticks;
}

// ---- traces -----------------------------------------------------------------------------------------------

// The wait loop's bookkeeping for an instruction the runner steps itself: the time from the loop's head
// to its second instruction, and the count of instructions since the head.
void mcf5372::countWaitLoopStep(uint32_t u)
{
    auto& fw = fastWait;
    // ppc still holds the previous instruction here, because the runner calls this before updating
    // it; the test therefore holds only when the head ran immediately before. A time that differs
    // from the stored one resets conf.
    if (u == fw.head + 6 && fw.steps == 1 && m68k_cpu.ppc == fw.head) {
        const uint64_t d = coreClock - fw.tHead;
        if (fw.c1ok && d != fw.c1)
            fw.conf = 0;
        else
            fw.c1ok = true;
        fw.c1 = d;
    }
    ++fw.steps;
}

// The trace stored for `u`, brought up to date, if it may be replayed now.
mcf5372::Trace* mcf5372::usableTrace(uint32_t u, uint32_t steps)
{
    // The table is direct-mapped and its size must be a power of two for the mask to work.
    // Addresses that share a slot displace each other, so the start address and the supervisor
    // flag are both compared.
    Trace& tr = traces[(u >> 1) & (kTraceSlots - 1)];
    if (tr.start != u || tr.super != m68k_cpu.s_flag)
        return nullptr;
    bool current = tr.generation == generation;
    // A trace stays valid while the global generation and that of each cache set it uses are
    // unchanged. Lines are 16 bytes and there are 256 sets, so address 0x12345 falls in set 0x34.
    for (uint32_t i = 0; current && i < tr.lines; ++i)
        current = tr.lineGeneration[i] == setGeneration[(tr.lineAddress[i] >> 4) & 0xFF];
    if (!current)
        revalidateTrace(tr);
    if (!tr.usable || uint64_t{steps} + tr.usable >= kTraceStepMargin)
        return nullptr;
    return &tr;
}

// Runs a trace's entries while nothing happens that the trace cannot reproduce. True when the last
// instruction run must end the quiet run (its cycles in `endCycles`); false when the runner goes on.
bool mcf5372::replayTrace(Trace& tr, uint32_t& steps, uint32_t& endCycles, bool check)
{
    auto& r = m68k_cpu;
    // The replay compares this snapshot after each instruction; a change means the conditions the
    // trace was validated under may no longer hold.
    const uint32_t events = eventCount;
    // `consumed` includes the instruction that ends the run, `executed` does not, as its step is
    // counted when the run is closed. If the third entry ends the run, they are 3 and 2.
    uint32_t executed = 0, consumed = 0;
    bool endRun = false;
    for (uint32_t k = 0; k < tr.usable; ++k) {
        const TraceEntry& en = tr.entry[k];
        // Read from memory each time, so code overwritten since recording is noticed before the
        // stale handler is called. The program counter already stands at this entry, and the
        // runner carries on from there.
        if (opcodeAt(en.host) != en.opcode) {
            tr.start = 1; // the code changed under the trace
            break;
        }
        if (check)
            checkTraceEntry(en);
        ++consumed;
        num_clks = 0;
        r.ppc = en.address;
        // The handler expects the program counter just past the opcode, as after a normal fetch.
        r.pc = en.address + 2;
        // No fetch takes place, so the cache hit it would have scored is added by hand.
        cache.hits += en.counted;
        r.ir = en.opcode;
        en.handler(*this);
        coreClock += num_clks;
        const bool calm = coreClock < deadline && !r.stopped && r.int_mask == maskSnapshot;
        if (calm && eventCount == events) {
            lastCycles = num_clks;
            ++executed;
            // A branch that went another way than when recorded ends the replay without ending the
            // quiet run.
            if (k + 1 == tr.usable || r.pc != en.next)
                break;
            continue;
        }
        if (calm && !stopFlag) {
            // Something the trace rests on changed (a line, the tables): stop replaying, run on.
            lastCycles = num_clks;
            ++executed;
            break;
        }
        endRun = true;
        endCycles = num_clks;
        break;
    }
    steps += executed;
    if (fastWaitStepping)
        fastWait.steps += static_cast<int32_t>(consumed);
    ops += consumed;
    ++runs;
    return endRun;
}

// Finds host memory for the 16-byte line holding `address`, without filling the cache. In mode 2
// the line must already be cached, and `counted` then tells the replay to score a hit; mode 1 is
// refused. Callers add the low four address bits themselves.
bool mcf5372::lookupCodeLine(uint32_t address, const uint8_t*& pointer, bool& counted)
{
    auto& e = pageFor(address);
    counted = false;
    if (!e.read || e.mode == 1)
        return false;
    if (e.mode == 2) {
        if ((m68k_cpu.s_flag ? e.cacheSuper : e.cacheUser) >= 2 || cacheWay(address) < 0)
            return false;
        counted = true;
    }
    // Keeps the offset in a 32 KB page and drops the position in the line: 0x12345 gives 0x2340.
    pointer = e.read + (address & 0x7FF0);
    return true;
}

void mcf5372::revalidateTrace(Trace& tr)
{
    ++checks;
    std::array<const uint8_t*, kTraceLines> pointer{};
    std::array<bool, kTraceLines> usable{}, counted{};
    for (uint32_t i = 0; i < tr.lines; ++i) {
        bool c = false;
        usable[i] = lookupCodeLine(tr.lineAddress[i], pointer[i], c);
        counted[i] = c;
        // Stored even for a line that was not found, so the trace is not checked again until that
        // set or the global generation changes.
        tr.lineGeneration[i] = setGeneration[(tr.lineAddress[i] >> 4) & 0xFF];
    }
    tr.generation = generation;
    uint32_t k = 0;
    // Only the run of entries before the first missing line may be replayed. If the entries lie in
    // lines A, A, B, A and B is missing, usable becomes 2.
    for (; k < tr.entries; ++k) {
        auto& en = tr.entry[k];
        if (!usable[en.line])
            break;
        en.host = pointer[en.line] + (en.address & 0xF);
        en.counted = counted[en.line] ? 1 : 0;
    }
    tr.usable = static_cast<uint8_t>(k);
}

void mcf5372::commitTrace()
{
    if (!building.entries)
        return;
    // A generation that differs from the current one forces usableTrace to revalidate the trace
    // before its first replay, which fills in the host pointers left null by the recorder.
    building.generation = generation - 1;
    building.usable = 0;
    traces[(building.start >> 1) & (kTraceSlots - 1)] = building;
    building.entries = building.lines = 0;
    building.start = 1;
    buildingNext = 1;
    ++made;
}

void mcf5372::recordTraceStep(uint32_t u, uint32_t super, bool end, uint16_t op)
{
    auto& b = building;
    // The recording is only good for an unbroken path, so a jump away from the expected address or
    // a change of mode closes it and the current instruction may start another.
    if (b.entries && (u != buildingNext || super != b.super))
        commitTrace();
    if (neverTraced(op) || u == stopAddress || u == stopAddress + 6) {
        commitTrace();
        return;
    }
    const uint32_t line = u & ~0xFu;
    int li = -1;
    if (b.entries) {
        for (uint32_t i = 0; i < b.lines; ++i)
            if (b.lineAddress[i] == line)
                li = static_cast<int>(i);
        // No room for another line: the trace is stored, and with entries back at zero this
        // instruction starts the next one below.
        if (li < 0 && b.lines == kTraceLines)
            commitTrace();
    }
    if (!b.entries) {
        const Trace& slot = traces[(u >> 1) & (kTraceSlots - 1)];
        // The slot already holds a trace from here in this mode, so it is not recorded again.
        if (slot.start == u && slot.super == super)
            return;
        b.start = u;
        b.super = super;
        b.lines = 0;
        li = -1;
    }
    if (li < 0) {
        li = b.lines;
        b.lineAddress[b.lines++] = line;
    }
    auto& en = b.entry[b.entries++];
    en.handler = opcode_table[op];
    en.host = nullptr;
    en.address = u;
    en.next = m68k_cpu.pc;
    en.opcode = op;
    en.counted = 0;
    en.line = static_cast<uint8_t>(li);
    buildingNext = m68k_cpu.pc;
    // After a change of the supervisor flag the following instructions belong to a trace for the
    // other mode.
    if (end || b.entries == kTraceEntries || super != m68k_cpu.s_flag)
        commitTrace();
}

// MPU6_BLKCHECK: the entry about to be replayed, against a fresh look at its line.
void mcf5372::checkTraceEntry(const TraceEntry& en)
{
    gExaminedFetches.fetch_add(1, std::memory_order_relaxed);
    const uint8_t* p = nullptr;
    bool hit = false;
    const bool usable = lookupCodeLine(en.address, p, hit);
    // All ones cannot equal a 16-bit opcode, so a line that is not usable shows up clearly in the
    // message.
    const uint32_t fresh = usable ? opcodeAt(p + (en.address & 0xF)) : 0xFFFFFFFF;
    const bool mismatch = !usable || p + (en.address & 0xF) != en.host || hit != (en.counted != 0) ||
                          fresh != en.opcode || opcode_table[en.opcode] != en.handler ||
                          m68k_cpu.pc != en.address || m68k_cpu.int_cycles != 0;
    if (mismatch)
        std::fprintf(stderr,
                     "[blkcheck] MISMATCH pc %08X line %d hit %d/%d ir %04X/%04X cpu pc %08X int %u\n",
                     en.address, usable ? 1 : 0, hit ? 1 : 0, en.counted, fresh, en.opcode, m68k_cpu.pc,
                     m68k_cpu.int_cycles);
}

// MPU6_TOUCHPC: which instructions end quiet runs by touching the board, printed once a second of
// machine time.
void mcf5372::recordTouch(uint32_t pc)
{
    auto& h = touchHistogram();
    const std::lock_guard<std::mutex> guard(h.lock);
    uint32_t i = 0;
    while (i < h.used && h.slots[i].first != pc)
        ++i;
    // Once all 64 slots are taken, new addresses go uncounted until the next printout empties the
    // table.
    if (i < h.used) {
        ++h.slots[i].second;
    } else if (h.used < h.slots.size()) {
        h.slots[h.used++] = {pc, 1};
    }
    const uint64_t second = busClock / kBusHz;
    if (second == h.lastSecond)
        return;
    h.lastSecond = second;
    std::fprintf(stderr, "[touchpc %llu s]", static_cast<unsigned long long>(second));
    // Prints up to eight addresses in falling order of count by picking the largest and zeroing
    // it. On equal counts the address recorded first wins.
    for (int n = 0; n < 8; ++n) {
        uint32_t best = h.used;
        for (uint32_t k = 0; k < h.used; ++k)
            if (h.slots[k].second && (best == h.used || h.slots[k].second > h.slots[best].second))
                best = k;
        if (best == h.used)
            break;
        std::fprintf(stderr, " %06X:%u", h.slots[best].first, h.slots[best].second);
        h.slots[best].second = 0;
    }
    std::fprintf(stderr, "\n");
    h.used = 0;
}
