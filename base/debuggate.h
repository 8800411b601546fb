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
    // False while the gate would let processor cpu run without looking: a step loop may then
    // leave out both calls for the steps it runs before it asks again.
    bool follows(int cpu) const { return followed_ == nullptr || followed_[cpu]; }

protected:
    // Set by a gate that knows which processors it follows (two entries); null: every one.
    const bool* followed_ = nullptr;
};
