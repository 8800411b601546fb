#pragma once
// Process-wide slots through which device code reaches real cabinet hardware (output boards and
// hoppers driven by the cabinet hardware I/O). All slots are empty until cabinet output starts;
// devices call a slot only when it is set (a mapped/set pair only when both are set). The slots are
// atomic because the main window fills them while machines may run on worker threads.
#include <atomic>

using CabinetMappedHook = bool (*)(int n);
using CabinetSetHook = void (*)(int n, bool on);
using HopperOpticHook = void (*)(int hopper, int coinInOptic);

extern std::atomic<HopperOpticHook> hopperOpticHook;
extern std::atomic<CabinetMappedHook> cabinetLampMapped;
extern std::atomic<CabinetSetHook> cabinetSetLamp;
extern std::atomic<CabinetSetHook> cabinetSetLed;
extern std::atomic<CabinetMappedHook> cabinetOutputMapped;
extern std::atomic<CabinetSetHook> cabinetSetOutput;
extern std::atomic<CabinetSetHook> cabinetHopperCoin;

// Empties every slot (cabinet output stopped).
void clearCabinetHooks();
