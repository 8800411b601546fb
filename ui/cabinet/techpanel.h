#pragma once
// A platform's technician panel as the ROM loader hands it to the designer: the buttons, the
// display and the cabinet key switches that one step places on a layout. A plain record.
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
