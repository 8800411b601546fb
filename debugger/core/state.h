#pragma once
// The core's process-wide state, shared by its source files only.
#include <array>
#include <functional>

#include "debugger/core/debugger.h"

namespace debugger {

struct State {
    std::array<Slot, kSlots> slots;
    std::function<void(int)> stopNotifier;
    bool active = false;
    bool driverGated = false;
    int accessDepth = 0;
    double sliceMs = 0;
    double gapMs = 0;
    bool timingValid = false;
    std::function<void(SliceStats&)> activityCounters;
    HostGate hostGate;
};

State& state();
// The slot when the number is 0 or 1 and it has a target, else null.
Slot* validSlot(int n);

} // namespace debugger
