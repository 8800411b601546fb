#pragma once
// The debugger's gate on the default machine's steps. The debugger lives above the machine
// object in the library order, so it installs its entry points here; empty until it does.
#include <cstdint>

class MachineHost;

struct DebuggerGate {
    bool (*gateEnabled)() = nullptr;
    bool (*active)() = nullptr;
    bool (*beforeStep)(int slot) = nullptr;
    void (*afterStep)(int slot, uint32_t cycles) = nullptr;
    void (*noteSliceTiming)(double sliceMs, double gapMs) = nullptr;
    void (*detachGame)() = nullptr;
    // Builds the debug targets of the host's driver after a load.
    void (*attachGame)(MachineHost& host) = nullptr;
};
DebuggerGate& debuggerGate();
