#pragma once
// What a load takes from the machine object's set-up: the platform number a System name stands
// for, which machines may run as one among several in a process, and the switches a machine
// needs closed at power-on.
#include <string_view>

class MachineHost;

// The platform number (1-47) of a System name, taking the aliases of the older names; 0 for any
// other name. Exact and case-sensitive.
int platformNumber(std::string_view system);
// The Systems whose drivers keep no state in process-wide places. The first-generation drivers
// a developer switch selects for some of them (TAMB_MPU4_2005, TAMB_SC2_2005, TAMB_SPACE_2005)
// still do, and the loader refuses them in a set by their driver row.
bool canRunInProcessSet(std::string_view system);
// Closes (close) or opens every switch 0-127 a list text names; items are separated by ",", ";"
// or " ". A null text does nothing.
void applySwitchList(MachineHost& host, const char* text, bool close);
// Closes the machine's default switches, then applies "TAMB_SETSW" and "TAMB_CLRSW".
void applyDefaultSwitches(MachineHost& host);
