#pragma once
// A platform's technician panel: the buttons, the display and the cabinet key switches that one
// step places on a bare layout. The built-in table holds one row per platform, made once and
// read-only after; rows are handed out by reference and live as long as the process.
#include <string>
#include <vector>

namespace techpanel {

struct PanelButton {
    int switchNumber = 0;
    std::string label; // empty: "SW " and the switch number
};

struct Panel {
    static constexpr int kNoSwitch = 255;
    std::string name; // Latin-1
    std::vector<PanelButton> buttons;
    int displayType = 0; // component type of the display, 0 none, 25 Alpha
    int displayWidth = 0, displayHeight = 0;
    int displayNumber = 0;
    bool displayReversed = false;
    // Switches of the "S Door", "C Door", "Refill" and "Test" keys, kNoSwitch for none.
    int doorSwitch = kNoSwitch, cashDoorSwitch = kNoSwitch, refillSwitch = kNoSwitch, testSwitch = kNoSwitch;
};

} // namespace techpanel

// The button's label, or "SW " followed by its switch number when it has none.
std::string platformPanelButtonLabel(const techpanel::PanelButton& button);
// Every platform's row, in table order; built on the first call, from any thread.
const std::vector<techpanel::Panel>& platformPanelTable();
// The first row whose System name is these very bytes (case matters); null for none.
const techpanel::Panel* findPlatformPanels(const std::string& system);
