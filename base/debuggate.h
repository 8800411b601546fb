#pragma once
// The gate a processor's step loop asks around each instruction while a debugger may hold that
// processor. Drivers that step a second processor are handed one; a driver without a gate runs
// its processor unchecked.
#include <cstdint>

class Z20DebugGate {
public:
    virtual ~Z20DebugGate() = default;
    // True: execute the next instruction of processor cpu (0 main, 1 second). False: hold it;
    // the caller counts one cycle as passed without executing.
    virtual bool beforeStep(int cpu) = 0;
    // The instruction just executed took cycles.
    virtual void afterStep(int cpu, uint32_t cycles) = 0;
};
