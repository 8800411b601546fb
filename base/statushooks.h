#pragma once
// The host's status hooks: callbacks through which devices and drivers report meter pulses, status
// bytes and SEC events to their machine. Each is empty until the game loader installs the host's
// handlers; an empty hook is skipped by the caller.
#include <cstdint>
#include <functional>

struct StatusHooks {
    std::function<void(int meter)> meterPulseA;
    std::function<void(int meter)> meterPulseB;
    std::function<void(int meter, int count)> meterCount;
    std::function<void(int status)> statusByte;
    std::function<void(int counter)> secEntry;
    std::function<void(int stringNumber, int counterNumber)> secShow;
};

// The process's own hooks (those of the default machine), built on first call.
StatusHooks& processStatusHooks();
