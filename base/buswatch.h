#pragma once
// The process-wide bus watch: every board reports its processors' memory and port accesses
// through it to whoever watches them (the debugger's read and write breakpoints). A board tests
// the flag of its direction first, so an unwatched access costs one load. The debugger sets the
// flags on the GUI thread while the machine worker reads them: every field is atomic on its own.
#include "base/atomicfield.h"

#include <array>
#include <cstdint>

struct BusWatch {
    using Callback = void (*)(int cpu, bool write, int size, uint32_t address, uint32_t value, uint32_t pc,
                              bool port);

    std::array<vorn::AtomicField<int>, 2> readWatch{};  // non-zero: report reads of processor 0 / 1
    std::array<vorn::AtomicField<int>, 2> writeWatch{}; // non-zero: report writes of processor 0 / 1
    vorn::AtomicField<Callback> callback = nullptr;
};

namespace vorn {

// The one record of the process: the debugger watches the process's own machine only.
inline BusWatch busWatch;

// Whether the accesses this thread makes reach the record's callback. A machine of an in-process
// set runs its slices with it off (MachineHost::runSlice), so its accesses never stop or count on
// the debugged machine; read only once the record is armed, so an unwatched access costs nothing
// more.
inline constinit thread_local bool busWatchReports = true;

// Sets the thread's reporting for a scope and puts it back after.
class BusWatchScope {
public:
    explicit BusWatchScope(bool reports) : saved_(busWatchReports) { busWatchReports = reports; }
    ~BusWatchScope() { busWatchReports = saved_; }
    BusWatchScope(const BusWatchScope&) = delete;
    BusWatchScope& operator=(const BusWatchScope&) = delete;

private:
    bool saved_;
};

// The board side: cpu is 0 (main) or 1 (second processor).
inline void busWatchRead(int cpu, int size, uint32_t address, uint32_t value, uint32_t pc, bool port = false)
{
    if (busWatch.readWatch[static_cast<size_t>(cpu)] != 0 && busWatchReports) [[unlikely]] {
        // Read once: the debugger may take the callback away meanwhile.
        if (const BusWatch::Callback report = busWatch.callback)
            report(cpu, false, size, address, value, pc, port);
    }
}
inline void busWatchWrite(int cpu, int size, uint32_t address, uint32_t value, uint32_t pc, bool port = false)
{
    if (busWatch.writeWatch[static_cast<size_t>(cpu)] != 0 && busWatchReports) [[unlikely]] {
        // Read once: the debugger may take the callback away meanwhile.
        if (const BusWatch::Callback report = busWatch.callback)
            report(cpu, true, size, address, value, pc, port);
    }
}

} // namespace vorn
