/*
 * Controls and observes up to two processor slots: the host asks beforeStep whether a slot may
 * run, executes a step, then reports its cycles to afterStep. During the step busAccess matches
 * read, write and port breakpoints; afterStep matches execute breakpoints against the address
 * reached. A breaking match only puts its cause in the slot's runMode, and the next beforeStep, or
 * a single step finishing in afterStep, turns that into a stop. All of this shares one State,
 * where a target must be attached before its slot can be enabled or given breakpoints, and reset
 * empties both slots.
 */
#include "debugger/core/debugger.h"

#include <algorithm>

#include "base/buswatch.h"
#include "debugger/core/hosttargets.h"
#include "debugger/core/state.h"
#include "machine/host/hostlinks.h"

namespace debugger {

State& state()
{
    // Built on the first call, so code running during static initialisation elsewhere can use it
    // without depending on link order.
    static State s;
    return s;
}

// Gives null for an empty slot as well as for a bad number, which is how the public calls below
// turn into harmless no-ops, false or 0 before a target is attached.
Slot* validSlot(int n)
{
    if (n < 0 || n >= kSlots)
        return nullptr;
    Slot& s = state().slots[static_cast<size_t>(n)];
    return s.present ? &s : nullptr;
}

namespace {

// Slot by number for the gate, which callers give 0 or 1; any other number lets the processor
// run, as an empty slot does, instead of reaching past the two slots.
Slot* gateSlot(int n)
{
    if (n < 0 || n >= kSlots)
        return nullptr;
    Slot& s = state().slots[static_cast<size_t>(n)];
    return s.enabled ? &s : nullptr;
}

// The ring is allocated on first need and kept by reset, which only rewinds traceHead and
// traceCount.
void ensureRing(Slot& s)
{
    if (!s.traceRing)
        s.traceRing = std::make_unique<std::array<TraceEntry, kTraceSize>>();
}

// The notifier receives just the slot number; to learn the cause it has to read runMode, so
// runMode must be set before this is called.
void notify(int slot)
{
    if (state().stopNotifier)
        state().stopNotifier(slot);
}

// The stop every breakpoint or single step ends in: the notifier sees the cause, then 7.
void stopWithNotice(Slot& s, int slot)
{
    notify(slot);
    s.runMode = kStopped;
    notify(slot);
}

void checkExecute(Slot& s)
{
    std::vector<Breakpoint>& list = s.breakpoints[kExecute];
    if (list.empty() || !s.target.pc)
        return;
    // The step has already finished, so this is the address of the next instruction, and a break
    // here stops the slot before that instruction executes.
    const uint32_t pc = s.target.pc();
    const int page = s.target.page ? s.target.page() : 0;
    for (size_t i = 0; i < list.size(); ++i) {
        Breakpoint& bp = list[i];
        // A negative page in the breakpoint matches every page; a target without a page callback
        // counts as page 0.
        if (bp.address != pc || (bp.page >= 0 && bp.page != page))
            continue;
        ++bp.hits;
        // The first hit stays latched: until breakHit goes back to -1, through clearBreakHits for
        // example, further execute hits are counted and logged but do not stop the slot.
        if (bp.breaks && s.breakHit[kExecute] < 0) {
            s.runMode = kExecuteBreak;
            s.breakHit[kExecute] = static_cast<int>(i);
        }
        if (bp.logs) {
            // The number printed is the list index plus one. With totalCycles 1000, the last
            // report at 400 and this entry's last hit at 700, it prints "cycles 1000(600) last
            // 300".
            reportf("**** Execute BP %d(%u) @ %02x:%x cycles %u(%u) last %u ****", static_cast<int>(i) + 1,
                    bp.hits, static_cast<unsigned>(page), pc, s.totalCycles,
                    s.totalCycles - s.lastReportCycles, s.totalCycles - bp.lastHitCycles);
            s.lastReportCycles = s.totalCycles;
        }
        // Updated after the report, which needs the previous hit's value to show the distance.
        bp.lastHitCycles = s.totalCycles;
    }
}

bool validKind(int kind)
{
    return kind >= 0 && kind < 3;
}

} // namespace

// ---- core and run gate

bool HostGate::beforeStep(int cpu)
{
    // The qualification matters: a plain beforeStep(cpu) would find this member first and recurse
    // forever.
    return debugger::beforeStep(cpu);
}

void HostGate::afterStep(int cpu, uint32_t cycles)
{
    debugger::afterStep(cpu, cycles);
}

// Returns both slots to empty and closes the gate. The stop notifier, the allocated trace rings
// and each slot's traceRegisters setting are left as they were.
void reset()
{
    State& st = state();
    for (Slot& s : st.slots) {
        s.present = false;
        s.target = DebugTarget{};
        s.enabled = false;
        s.runMode = kRunning;
        s.stepPending = false;
        for (auto& list : s.breakpoints)
            list.clear();
        s.breakHit = {-1, -1, -1};
        s.traceHead = 0;
        s.traceCount = 0;
        s.totalCycles = s.lastStepCycles = s.cycleMark = s.lastReportCycles = s.stepCycles = 0;
        s.annotations.clear();
    }
    st.hostGate.following.fill(false);
    st.driverGated = false;
    vorn::busWatch.callback = busAccess;
    st.active = false;
    // Has to come after the slots are cleared, since it derives the watch flags from present,
    // enabled and the breakpoint lists.
    updateBusWatch();
}

void attachTarget(int slot, DebugTarget&& target)
{
    if (slot < 0 || slot >= kSlots) {
        // Moving into a local takes over the target here too, so a bad slot number consumes the
        // argument just as a good one does, and it is destroyed on return.
        DebugTarget dropped(std::move(target));
        return;
    }
    Slot& s = state().slots[static_cast<size_t>(slot)];
    s.target = std::move(target);
    s.present = true;
}

void setDriverGated(bool on)
{
    state().driverGated = on;
}

Z20DebugGate* gate()
{
    return &state().hostGate;
}

void setEnabled(int slot, bool on)
{
    Slot* s = validSlot(slot);
    if (!s)
        return;
    s->enabled = on;
    if (on)
        ensureRing(*s);
    State& st = state();
    st.hostGate.following[static_cast<size_t>(slot)] = on;
    // Recomputed from both slots, so disabling one leaves the debugger active while the other is
    // still enabled.
    st.active = st.slots[0].enabled || st.slots[1].enabled;
    updateBusWatch();
}

bool enabled(int slot)
{
    const Slot* s = validSlot(slot);
    return s && s->enabled;
}

bool active()
{
    return state().active;
}

// Looks at slot 0 alone: with only slot 1 enabled, active() is true but this stays false.
bool sliceGates()
{
    const State& st = state();
    return st.active && st.slots[0].enabled && !st.driverGated;
}

// Returns whether the processor may run now. When it may and a new instruction begins, it also
// opens the trace entry that afterStep fills in.
bool beforeStep(int slot)
{
    Slot* s = gateSlot(slot);
    if (!s)
        return true;
    // In the middle of an instruction the slot must go on: a stop waits for the next boundary, and
    // no second trace entry is opened.
    if (s->target.instructionDone && !s->target.instructionDone())
        return true;
    switch (s->runMode) {
    case kRunning: s->stepPending = false; break;
    // runMode stays kSingleStep during the instruction, so that the notifier can see it as the
    // cause when afterStep stops the slot.
    case kSingleStep: s->stepPending = true; break;
    case kReadBreak:
    case kWriteBreak:
    case kExecuteBreak: stopWithNotice(*s, slot); return false;
    default: return false;
    }
    s->stepCycles = 0;
    ensureRing(*s);
    // The mask wraps the index only if kTraceSize is a power of two; with 8 entries, 7 would be
    // followed by 0. The head moves before writing, so it always names the newest entry.
    s->traceHead = (s->traceHead + 1) & (kTraceSize - 1);
    if (s->traceCount < kTraceSize)
        ++s->traceCount;
    TraceEntry& e = (*s->traceRing)[static_cast<size_t>(s->traceHead)];
    e.pc = s->target.pc ? s->target.pc() : 0;
    e.page = s->target.page ? static_cast<uint32_t>(s->target.page()) : 0;
    return true;
}

void afterStep(int slot, uint32_t cycles)
{
    Slot* s = gateSlot(slot);
    if (!s)
        return;
    s->totalCycles += cycles;
    // An instruction may take several steps: parts of 4 and 11 cycles add up to 15, and
    // lastStepCycles changes only once the instruction is complete.
    s->stepCycles += cycles;
    const bool complete = !s->target.instructionDone || s->target.instructionDone();
    if (complete)
        s->lastStepCycles = s->stepCycles;
    // Each part of an instruction overwrites the same entry, so it ends with the address from
    // before the instruction and the registers and cycles from after it.
    if (s->traceRing) {
        TraceEntry& e = (*s->traceRing)[static_cast<size_t>(s->traceHead)];
        e.stepCycles = s->stepCycles;
        e.totalCycles = s->totalCycles;
        if (s->traceRegisters && s->target.getRegister) {
            const size_t n = std::min<size_t>(kTraceRegisters, s->target.traceRegisters.size());
            for (size_t i = 0; i < n; ++i)
                e.registers[i] = s->target.getRegister(s->target.traceRegisters[i]);
        }
    }
    if (!complete)
        return;
    // Runs before the single-step stop, so if the step lands on a breaking entry the notifier sees
    // kExecuteBreak rather than kSingleStep.
    checkExecute(*s);
    if (s->stepPending) {
        s->stepPending = false;
        stopWithNotice(*s, slot);
    }
}

void setRunMode(int slot, int mode)
{
    Slot* s = validSlot(slot);
    if (!s)
        return;
    s->runMode = mode;
    // Any other mode cancels a step already under way, which would otherwise still stop the slot
    // when its instruction completes.
    if (mode != kSingleStep)
        s->stepPending = false;
}

int runMode(int slot)
{
    const Slot* s = validSlot(slot);
    return s ? s->runMode : 0;
}

void setStopNotifier(std::function<void(int)> notifier)
{
    state().stopNotifier = std::move(notifier);
}

int presentCount()
{
    const State& st = state();
    return (st.slots[0].present ? 1 : 0) + (st.slots[1].present ? 1 : 0);
}

uint32_t pc(int slot)
{
    const Slot* s = validSlot(slot);
    return s && s->target.pc ? s->target.pc() : 0;
}

int page(int slot)
{
    const Slot* s = validSlot(slot);
    return s && s->target.page ? s->target.page() : 0;
}

uint32_t totalCycles(int slot)
{
    const Slot* s = validSlot(slot);
    return s ? s->totalCycles : 0;
}

uint32_t lastStepCycles(int slot)
{
    const Slot* s = validSlot(slot);
    return s ? s->lastStepCycles : 0;
}

// Unlike validSlot, this also returns a slot with no target, so callers must check present
// themselves.
const Slot* slot(int n)
{
    if (n < 0 || n >= kSlots)
        return nullptr;
    return &state().slots[static_cast<size_t>(n)];
}

void installHostLink()
{
    DebuggerGate& g = debuggerGate();
    g.gateEnabled = sliceGates;
    g.active = active;
    g.beforeStep = beforeStep;
    g.afterStep = afterStep;
    g.noteSliceTiming = setSliceTiming;
    g.detachGame = reset;
    g.attachGame = attachMachine;
    // Keeps a callback that is already installed; reset, by contrast, always sets busAccess.
    if (!vorn::busWatch.callback)
        vorn::busWatch.callback = busAccess;
}

// ---- breakpoints

bool addBreakpoint(int slot, const Breakpoint& bp)
{
    Slot* s = validSlot(slot);
    if (!s || !validKind(bp.kind))
        return false;
    s->breakpoints[static_cast<size_t>(bp.kind)].push_back(bp);
    // The first read or write entry has to switch on the slot's watch flag, without which the new
    // breakpoint may see no accesses.
    updateBusWatch();
    return true;
}

bool clearBreakpoints(int slot, int kind)
{
    Slot* s = validSlot(slot);
    if (!s || !validKind(kind))
        return false;
    s->breakpoints[static_cast<size_t>(kind)].clear();
    s->breakHit[static_cast<size_t>(kind)] = -1;
    updateBusWatch();
    return true;
}

namespace {

// The pointer goes into the vector, so it is good only until an entry is added to or removed from
// that list.
Breakpoint* entry(int slot, int kind, int index)
{
    Slot* s = validSlot(slot);
    if (!s || !validKind(kind))
        return nullptr;
    std::vector<Breakpoint>& list = s->breakpoints[static_cast<size_t>(kind)];
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return nullptr;
    return &list[static_cast<size_t>(index)];
}

} // namespace

bool deleteBreakpoint(int slot, int kind, int index)
{
    if (!entry(slot, kind, index))
        return false;
    Slot& s = *validSlot(slot);
    std::vector<Breakpoint>& list = s.breakpoints[static_cast<size_t>(kind)];
    list.erase(list.begin() + index);
    // The recorded hit is an index and must follow its entry: with hit 3, deleting entry 1 makes
    // it 2, and deleting entry 3 itself makes it -1.
    int& hit = s.breakHit[static_cast<size_t>(kind)];
    if (hit == index)
        hit = -1;
    else if (hit > index)
        --hit;
    updateBusWatch();
    return true;
}

// A null out just tests whether the entry exists; when it does not, out is left untouched.
bool getBreakpoint(int slot, int kind, int index, Breakpoint* out)
{
    const Breakpoint* bp = entry(slot, kind, index);
    if (bp && out)
        *out = *bp;
    return bp != nullptr;
}

bool updateBreakpoint(int slot, int kind, int index, const Breakpoint& bp)
{
    Breakpoint* e = entry(slot, kind, index);
    if (!e)
        return false;
    // Only the settings are copied. The hit count and last-access data survive an edit, and so
    // does the kind, because it decides which list holds the entry.
    e->page = bp.page;
    e->address = bp.address;
    e->addressMask = bp.addressMask;
    e->value = bp.value;
    e->valueMask = bp.valueMask;
    e->breaks = bp.breaks;
    e->logs = bp.logs;
    e->negate = bp.negate;
    e->onChange = bp.onChange;
    e->port = bp.port;
    return true;
}

bool resetBreakpointHits(int slot, int kind, int index)
{
    Breakpoint* e = entry(slot, kind, index);
    if (!e)
        return false;
    e->hits = 0;
    return true;
}

bool setAllBreakpointFlags(int slot, bool on)
{
    Slot* s = validSlot(slot);
    if (!s)
        return false;
    for (auto& list : s->breakpoints) {
        for (Breakpoint& bp : list)
            bp.breaks = bp.logs = on;
    }
    return true;
}

int breakpointCount(int slot, int kind)
{
    const Slot* s = validSlot(slot);
    if (!s || !validKind(kind))
        return 0;
    return static_cast<int>(s->breakpoints[static_cast<size_t>(kind)].size());
}

bool breakHit(int slot, int kind, int* index)
{
    const Slot* s = validSlot(slot);
    if (!s || !validKind(kind))
        return false;
    const int hit = s->breakHit[static_cast<size_t>(kind)];
    // Written even when there is no hit, in which case the caller gets -1.
    if (index)
        *index = hit;
    return hit >= 0;
}

bool clearBreakHits(int slot)
{
    Slot* s = validSlot(slot);
    if (!s)
        return false;
    s->breakHit = {-1, -1, -1};
    return true;
}

// Matches one bus access against the slot's read or write list. Nothing halts here: the
// instruction making the access finishes, and the stop follows at the instruction boundary. While
// accessDepth is above zero accesses leave no trace at all, not even in the hit counts.
void busAccess(int cpu, bool write, int size, uint32_t address, uint32_t value, uint32_t pc, bool port)
{
    // A negative processor number would index before the slots as surely as one above 1.
    if (cpu < 0 || cpu >= kSlots || state().accessDepth > 0)
        return;
    Slot* s = validSlot(cpu);
    if (!s || !s->enabled)
        return;
    const int kind = write ? kWrite : kRead;
    std::vector<Breakpoint>& list = s->breakpoints[static_cast<size_t>(kind)];
    for (size_t i = 0; i < list.size(); ++i) {
        Breakpoint& bp = list[i];
        if (bp.port != port)
            continue;
        const uint32_t masked = address & bp.addressMask;
        // Wider accesses match if the breakpoint lies on any byte they cover. For a 4-byte access
        // at 0x1000, address 0x1003 gives 3 and matches; 0x0FFF wraps to 0xFFFFFFFF and does not.
        // Ports and single bytes need equality. Only the access address is masked, so bp.address
        // must have no bits outside addressMask.
        const bool at =
            port || size <= 1 ? masked == bp.address : bp.address - masked < static_cast<uint32_t>(size);
        // With onChange the value is compared only with the one at this entry's last hit, and
        // value, valueMask and negate are ignored.
        const bool condition =
            bp.onChange ? value != bp.lastValue : ((value & bp.valueMask) == bp.value) != bp.negate;
        if (!at || !condition)
            continue;
        bp.lastValue = value;
        bp.lastAddress = address;
        bp.lastSize = port ? 2 : size;
        ++bp.hits;
        if (bp.logs) {
            const char* format = port ? "**** %s BP Port %d(%u) %02x %04x @ %08x cycles %u last %u ****"
                                 : size == 4 ? "**** %s BP %d(%u) %08x %08x @ %08x cycles %u last %u ****"
                                 : size == 2 ? "**** %s BP %d(%u) %04x %08x @ %08x cycles %u last %u ****"
                                             : "**** %s BP %d(%u) %02x %08x @ %08x cycles %u last %u ****";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            // All the formats take these arguments in the same order. The compiler cannot check a
            // format chosen at run time, so a change to one must be made to each of them and here.
            reportf(format, write ? "Write" : "Read", static_cast<int>(i) + 1, bp.hits, value, address, pc,
                    s->totalCycles, s->totalCycles - bp.lastHitCycles);
#pragma GCC diagnostic pop
        }
        if (bp.breaks) {
            s->runMode = write ? kWriteBreak : kReadBreak;
            s->breakHit[static_cast<size_t>(kind)] = static_cast<int>(i);
            // The first breaking entry ends the scan, so entries after it neither count nor log
            // this access.
            return;
        }
        bp.lastHitCycles = s->totalCycles;
    }
}

// ---- trace ring and bus watch

bool setTraceRegisters(int slot, bool on)
{
    Slot* s = validSlot(slot);
    if (!s)
        return false;
    s->traceRegisters = on;
    return true;
}

int traceCount(int slot)
{
    const Slot* s = validSlot(slot);
    return s && s->traceRing ? s->traceCount : 0;
}

// Must be called after any change to present, enabled or whether a read or write list is empty.
// Execute breakpoints need no flag because afterStep checks them, and port entries share the read
// and write flags.
void updateBusWatch()
{
    for (int n = 0; n < kSlots; ++n) {
        const Slot& s = state().slots[static_cast<size_t>(n)];
        const bool on = s.present && s.enabled;
        vorn::busWatch.readWatch[static_cast<size_t>(n)] = on && !s.breakpoints[kRead].empty() ? 1 : 0;
        vorn::busWatch.writeWatch[static_cast<size_t>(n)] = on && !s.breakpoints[kWrite].empty() ? 1 : 0;
    }
}

} // namespace debugger
