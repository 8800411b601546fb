/*
 * Turns one entry of a slot's trace ring into a text line: a cycle offset, the disassembly and,
 * with register tracing on, the register columns. Entry k counts from the oldest, 0, to the
 * newest, traceCount - 1. The disassembly is made when the line is asked for, from the recorded
 * pc.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "debugger/core/debugger.h"
#include "debugger/core/state.h"

namespace debugger {

namespace {

// Register columns start here on every line, so that they line up under each other.
constexpr size_t kRegisterColumn = 44;

} // namespace

bool traceLine(int slot, int k, char* out, int size, uint32_t* pc, uint32_t* page)
{
    if (out && size > 0)
        out[0] = 0;
    const Slot* s = validSlot(slot);
    if (!s || !s->traceRing || k < 0 || k >= s->traceCount || !out || size < 2)
        return false;
    // traceHead is the newest entry. The mask wraps negative results, which needs kTraceSize to be
    // a power of two: head 2, count 5 and k 0 give -2, which becomes kTraceSize - 2.
    const int index = (s->traceHead - s->traceCount + 1 + k) & (kTraceSize - 1);
    const TraceEntry& e = (*s->traceRing)[static_cast<size_t>(index)];

    std::string text;
    if (s->target.disassemble) {
        // The disassembler may read through the bus; the guard keeps those reads from triggering
        // breakpoints.
        AccessGuard guard;
        s->target.disassemble(e.pc, text);
        if (text.size() > kDisassemblyMax)
            text.resize(kDisassemblyMax);
    }
    char offset[24];
    // Taken as signed because past entries come out negative: 90 - 4 - 100 is shown as -14.
    const auto delta = static_cast<int32_t>(e.totalCycles - s->lastStepCycles - s->totalCycles);
    std::snprintf(offset, sizeof offset, "%-8d ", delta);
    std::string line = offset;
    line += text;
    if (s->traceRegisters && s->target.formatTrace && !s->target.traceRegisters.empty()) {
        if (line.size() < kRegisterColumn)
            line.resize(kRegisterColumn, ' ');
        std::string columns;
        s->target.formatTrace(e.registers.data(), columns);
        line += columns;
    }
    // One byte is kept for the terminator; a longer line is cut.
    const size_t n = std::min(line.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, line.data(), n);
    out[n] = 0;
    if (pc)
        *pc = e.pc;
    if (page)
        *page = e.page;
    return true;
}

} // namespace debugger
