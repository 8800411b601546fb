#pragma once
// Setting up boot assistance at game load, for the platform branches that need it (EPOCH).
#include <string>

class MachineHost;
namespace tamb {
class Layout;
}

// On for the System "EPOCH" when no non-empty RAM file is there to load and "TAMB_NO_BOOTASSIST"
// is not set.
bool bootAssistWanted(const std::string& system, const std::string& ramPath);
// Restarts the machine's assistance with the keys from the layout's buttons (switches 6 and 5
// without a layout or "start" button); with "TAMB_KEYS" set, prints the keys.
void setupBootAssist(MachineHost& host, const tamb::Layout* layout, bool on);
