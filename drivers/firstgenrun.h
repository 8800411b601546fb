#pragma once
// The debugger's run states and bus watches of the first-generation 6809 drivers. The driver's
// `state` word is the debugger's handle: 0 runs, 1 steps one instruction and then parks in the
// driver's own stopped-after-step state, 2-4 hold (read watch, write watch, breakpoint or
// stop), 5 resets and resumes, 6 resumes, and anything above 6 marks the machine Stopped.
#include <cstdint>

#include "base/tsystem.h"

namespace firstgen {

constexpr int32_t kRun = 0;
constexpr int32_t kStepOne = 1;
constexpr int32_t kReadHit = 2;
constexpr int32_t kWriteHit = 3;
constexpr int32_t kHalt = 4;
constexpr int32_t kResetResume = 5;
constexpr int32_t kResume = 6;

// One call of the host's step hook. `run` runs one instruction in the running state, `step`
// one instruction in the single-step state; both return its cycles. `reset` is the driver's
// hard reset. A driver whose held states park (heldParks) moves them on to its stopped-after-step
// state at the next call, so that the machine then stops; otherwise they hold. Returns the cycles
// used, 0 when no instruction ran.
template <class Run, class Step, class Reset>
int32_t runState(TSystem& sys, int32_t stoppedAfterStep, Run&& run, Step&& step, Reset&& reset,
                 bool heldParks = false)
{
    switch (sys.state) {
    case kRun: sys.Stopped = false; return run();
    case kStepOne: {
        const int32_t c = step();
        // Inside an interrupt entry the debugger's one step goes on until the handler runs.
        if (!sys.in_int && sys.state == kStepOne)
            sys.state = stoppedAfterStep;
        return c;
    }
    case kReadHit:
    case kWriteHit:
    case kHalt:
        if (heldParks)
            sys.state = stoppedAfterStep;
        return 0;
    case kResetResume:
        reset();
        sys.state = kRun;
        return 0;
    case kResume: sys.state = kRun; return 0;
    default:
        if (sys.state > kResume)
            sys.Stopped = true;
        return 0;
    }
}

// The states of a 68340 board's step in which no instruction runs: a watch hit or a breakpoint
// parks the machine in the stopped-after-step state 10, a reset request resets and resumes, a
// resume resumes. Returns the cycles used: none.
inline uint32_t heldStep68340(TSystem& sys)
{
    switch (sys.state) {
    case kReadHit:
    case kWriteHit:
    case kHalt: sys.state = 10; return 0;
    case kResetResume: sys.hard_reset(); [[fallthrough]];
    case kResume: sys.state = kRun; return 0;
    default: return 0;
    }
}

inline void watchRead(TSystem& sys, uint32_t address, uint32_t value)
{
    if ((address & sys.read_mask) == sys.read_bp && (value & sys.read_value_mask) == sys.read_value_bp) {
        sys.read_addr = static_cast<int32_t>(address);
        sys.read_value = static_cast<int32_t>(value);
        if (sys.readbp)
            sys.state = kReadHit;
    }
}

inline void watchWrite(TSystem& sys, uint32_t address, uint32_t value)
{
    if ((address & sys.write_mask) == sys.write_bp && (value & sys.write_value_mask) == sys.write_value_bp) {
        sys.write_addr = static_cast<int32_t>(address);
        sys.write_value = static_cast<int32_t>(value);
        if (sys.writebp)
            sys.state = kWriteHit;
    }
}

} // namespace firstgen
