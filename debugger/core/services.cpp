/*
 * Serves memory, stack, disassembly and reset requests for a processor slot through the hooks of
 * its attached target, and keeps the slot's annotations and cycle mark. A call first looks the
 * slot up with validSlot; when the slot or the hook is absent it gives a neutral answer such as
 * -1, 0 or an empty string. Memory and disassembly hooks run under an AccessGuard, which raises a
 * depth counter in the shared state for as long as they last.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "debugger/core/debugger.h"
#include "debugger/core/state.h"

namespace debugger {

AccessGuard::AccessGuard()
{
    ++state().accessDepth;
}

AccessGuard::~AccessGuard()
{
    --state().accessDepth;
}

int accessDepth()
{
    return state().accessDepth;
}

int readMemory(int slot, uint32_t address, int space, int page)
{
    const Slot* s = validSlot(slot);
    if (!s || !s->target.read)
        return -1;
    AccessGuard guard;
    return s->target.read(address, space, page);
}

// Without a readable slot the whole buffer is set to -1 and the result is 0, so out never keeps
// stale values. A negative count is treated as 0.
int readMemoryBlock(int slot, uint32_t address, int space, int page, int* out, int count)
{
    const Slot* s = validSlot(slot);
    if (!s || !s->target.read) {
        std::fill(out, out + std::max(count, 0), -1);
        return 0;
    }
    AccessGuard guard;
    const auto& read = s->target.read;
    for (int i = 0; i < count; ++i)
        out[i] = read(address + uint32_t(i), space, page);
    return std::max(count, 0);
}

void writeMemory(int slot, uint32_t address, int value, int space)
{
    const Slot* s = validSlot(slot);
    if (!s || !s->target.write)
        return;
    AccessGuard guard;
    s->target.write(address, static_cast<uint8_t>(value), space);
}

uint64_t memorySize(int slot, int space)
{
    const Slot* s = validSlot(slot);
    return s && s->target.spaceSize ? s->target.spaceSize(space) : 0;
}

bool stackRange(int slot, uint32_t* from, uint32_t* to)
{
    const Slot* s = validSlot(slot);
    if (!s || !s->target.stackRange)
        return false;
    // Filled locally first, so the caller's variables stay untouched when the hook declines.
    uint32_t a = 0, b = 0;
    if (!s->target.stackRange(a, b))
        return false;
    if (from)
        *from = a;
    if (to)
        *to = b;
    return true;
}

int disassemble(int slot, uint32_t address, char* out, int size)
{
    // Terminated before the slot check, so the caller gets an empty string even when there is
    // nothing to disassemble.
    if (out && size > 0)
        out[0] = 0;
    const Slot* s = validSlot(slot);
    if (!s || !s->target.disassemble)
        return 1;
    std::string text;
    int length = 0;
    {
        AccessGuard guard;
        length = s->target.disassemble(address, text);
    }
    if (text.size() > kDisassemblyMax)
        text.resize(kDisassemblyMax);
    if (out && size > 0) {
        const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
        std::memcpy(out, text.data(), n);
        out[n] = 0;
    }
    // At least 1, so a caller that adds the length to its address always moves on.
    return length > 0 ? length : 1;
}

// Only the low byte of the page is shown: page 0x11F gives "1F:". The length passes through
// unchanged, because the prefix adds text but no instruction bytes.
int prefixPage(uint32_t page, int length, std::string& text)
{
    char head[8];
    std::snprintf(head, sizeof head, "%02X:", page & 0xFFu);
    text.insert(0, head);
    if (text.size() > kDisassemblyMax)
        text.resize(kDisassemblyMax);
    return length;
}

void resetCpu(int slot)
{
    const Slot* s = validSlot(slot);
    if (s && s->target.reset)
        s->target.reset();
}

std::string annotation(int slot, uint32_t address)
{
    const Slot* s = validSlot(slot);
    if (!s)
        return {};
    const auto it = s->annotations.find(address);
    return it == s->annotations.end() ? std::string{} : it->second;
}

int annotations(int slot, std::vector<std::pair<uint32_t, std::string>>& out)
{
    out.clear();
    const Slot* s = validSlot(slot);
    if (!s)
        return 0;
    for (const auto& [address, text] : s->annotations)
        out.emplace_back(address, text);
    return static_cast<int>(out.size());
}

void setAnnotation(int slot, uint32_t address, const std::string& text)
{
    Slot* s = validSlot(slot);
    if (!s)
        return;
    // An empty text removes the entry, so the listing from annotations() holds no blank ones set
    // here.
    if (text.empty())
        s->annotations.erase(address);
    else
        s->annotations[address] = text;
}

void markCycles(int slot)
{
    Slot* s = validSlot(slot);
    if (s)
        s->cycleMark = s->totalCycles;
}

uint32_t cycleMark(int slot)
{
    const Slot* s = validSlot(slot);
    return s ? s->cycleMark : 0;
}

void setSliceTiming(double executeMs, double freeMs)
{
    State& st = state();
    st.sliceMs = executeMs;
    st.gapMs = freeMs;
    st.timingValid = true;
}

void sliceTiming(SliceStats* out)
{
    if (!out)
        return;
    *out = SliceStats{};
    const State& st = state();
    // The callback runs before the timing fields are stored, so whatever it writes to those three
    // is overwritten.
    if (st.activityCounters)
        st.activityCounters(*out);
    out->executeMs = st.sliceMs;
    out->freeMs = st.gapMs;
    out->valid = st.timingValid;
}

void setActivityCounters(std::function<void(SliceStats&)> counters)
{
    state().activityCounters = std::move(counters);
}

} // namespace debugger
