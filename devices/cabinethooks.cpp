/*
 * Defines the process-wide hook slots, each starting out null, and the function that empties them
 * again.
 */
#include "devices/cabinethooks.h"

std::atomic<HopperOpticHook> hopperOpticHook{nullptr};
std::atomic<CabinetMappedHook> cabinetLampMapped{nullptr};
std::atomic<CabinetSetHook> cabinetSetLamp{nullptr};
std::atomic<CabinetSetHook> cabinetSetLed{nullptr};
std::atomic<CabinetMappedHook> cabinetOutputMapped{nullptr};
std::atomic<CabinetSetHook> cabinetSetOutput{nullptr};
std::atomic<CabinetSetHook> cabinetHopperCoin{nullptr};

void clearCabinetHooks()
{
    // Each store is atomic by itself, so another thread may see some slots empty and others still
    // set.
    hopperOpticHook = nullptr;
    cabinetLampMapped = nullptr;
    cabinetSetLamp = nullptr;
    cabinetSetLed = nullptr;
    cabinetOutputMapped = nullptr;
    cabinetSetOutput = nullptr;
    cabinetHopperCoin = nullptr;
}
