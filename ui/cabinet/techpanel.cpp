/*
 * Supplies a fixed table of technician panels, one row per platform, and finds a row by platform
 * name. Each row is written as short brace lists for display, buttons and keys, which panelRow
 * copies field by field into a public Panel. The finished vector sits in a function-local static
 * that is filled on first use, and the lookup scans it and returns a pointer into it. Because the
 * vector is const and does not grow afterwards, those pointers stay valid.
 */
#include "ui/cabinet/techpanel.h"

#include <utility>

namespace {

using techpanel::Panel;
using techpanel::PanelButton;

// A short name for the marker 255, so that a key list can skip a place: {kNoPanelKey, 38} leaves
// out the door key and puts the cash door key on switch 38.
constexpr int kNoPanelKey = Panel::kNoSwitch;

// The display part of a row, filled by position: type, width, height, number, reversed. Trailing
// values may be left out, so {19, 323, 27, 0} is a display that is not reversed, and {} has type
// 0, which means no display. The first four are all ints, so swapping two of them here would
// compile and quietly change the rows below.
struct PanelDisplay {
    int type = 0, width = 0, height = 0, number = 0;
    bool reversed = false;
};

// The key switches of a row, also by position. {20, 13, kNoPanelKey, 14} gives door 20, cash door
// 13, no refill key and test 14; places left off the end keep the marker for no key.
struct PanelKeys {
    int door = kNoPanelKey, cashDoor = kNoPanelKey, refill = kNoPanelKey, test = kNoPanelKey;
};

// Turns the positional lists of one row into a Panel with named fields. A row that passes no keys
// gets the default {}, which leaves all four switches at kNoSwitch.
Panel panelRow(const char* system, PanelDisplay display, std::vector<PanelButton> buttons,
               PanelKeys keys = {})
{
    Panel p;
    p.name = system;
    // The list was taken by value, so its strings can be moved into the row instead of being
    // copied again.
    p.buttons = std::move(buttons);
    p.displayType = display.type;
    p.displayWidth = display.width;
    p.displayHeight = display.height;
    p.displayNumber = display.number;
    p.displayReversed = display.reversed;
    p.doorSwitch = keys.door;
    p.cashDoorSwitch = keys.cashDoor;
    p.refillSwitch = keys.refill;
    p.testSwitch = keys.test;
    return p;
}

// Makes the whole table afresh at each call, so it is meant to be reached through
// platformPanelTable, which calls it once. The order of the rows is also the search order: if a
// name were entered twice, the lookup would find the upper row and the lower one would be dead.
std::vector<Panel> buildPlatformPanels()
{
    // Two displays shared by several rows, alike except for the reversed flag. MPU5 and SYS85
    // write theirs out because they have display number 1 instead of 0.
    const PanelDisplay alpha{25, 272, 30, 0, false}, alphaReversed{25, 272, 30, 0, true};
    const PanelDisplay none{};
    return {
        panelRow("MPU4", alpha,
                 {{24, "Cancel"},
                  {25, "Hold 25"},
                  {26, "Hold 26"},
                  {27, "Hold 27"},
                  {28, ""},
                  {29, ""},
                  {30, ""},
                  {31, "Start"},
                  {47, ""}},
                 {kNoPanelKey, 38}),
        panelRow("SCORPION4", {19, 323, 27, 0},
                 {{8, "Cancel"}, {9, ""}, {10, ""}, {11, ""}, {12, ""}, {16, "Exchange"}, {18, "Start"}}),
        panelRow("MPU5", {25, 272, 30, 1, true},
                 {{32, "Start"},
                  {33, ""},
                  {34, ""},
                  {35, ""},
                  {36, "Hold 36"},
                  {37, "Hold 37"},
                  {38, ""},
                  {39, "Cancel"}}),
        panelRow("SCORPION5", {26, 323, 27, 0},
                 {{8, "Cancel"},
                  {9, "Hold 9"},
                  {10, "Hold 10"},
                  {11, "Hold 11"},
                  {12, "Collect"},
                  {16, ""},
                  {17, "Transfer"},
                  {18, "Start"},
                  {40, "Lo 40"},
                  {41, "Lo 41"},
                  {42, "Lo 42"}}),
        panelRow(
            "IMPACT", alphaReversed,
            {{40, "Start"}, {41, "Exchange"}, {42, ""}, {43, ""}, {44, ""}, {45, "Hold"}, {46, "Cancel"}}),
        panelRow("MPS2", none,
                 {{3, "Start"},
                  {4, "Hold 4"},
                  {5, "Hold 5"},
                  {6, "Hold 6"},
                  {8, "Cancel"},
                  {9, ""},
                  {10, "Gamble"},
                  {24, ""},
                  {25, ""},
                  {26, ""},
                  {27, ""}},
                 {kNoPanelKey, 38}),
        panelRow("M1AB", alphaReversed,
                 {{3, ""},
                  {27, ""},
                  {40, "Cancel"},
                  {41, "Hold"},
                  {42, ""},
                  {43, ""},
                  {45, "Collect"},
                  {46, "Exchange"},
                  {47, "Start"}},
                 {39, 38}),
        panelRow("ASTRASYSA1", none, {{11, ""}, {52, "Start"}, {53, ""}, {54, "Hold 54"}, {55, "Hold 55"}},
                 {kNoPanelKey, 22, 23}),
        panelRow("EPOCH", {22, 323, 27, 0},
                 {{1, "Hold 1"},
                  {2, "Hold 2"},
                  {3, "Hold 3"},
                  {4, "Collect"},
                  {5, "Exchange"},
                  {6, "Start"},
                  {8, ""},
                  {9, ""},
                  {10, ""}}),
        panelRow("MPU3", alpha,
                 {{0, "Cancel"}, {1, ""}, {2, "Hold 2"}, {3, "Hold 3"}, {4, "Hold 4"}, {10, ""}, {11, ""}},
                 {kNoPanelKey, 38}),
        panelRow("PROCONN", none,
                 {{17, "Start"},
                  {19, "Cancel"},
                  {20, ""},
                  {24, "Hold 24"},
                  {25, "Hold 25"},
                  {26, "Hold 26"},
                  {37, ""}}),
        panelRow("SCORPION1", alphaReversed,
                 {{8, "Cancel"}, {9, "Hold"}, {10, ""}, {11, ""}, {12, ""}, {13, ""}, {17, "Start"}},
                 {20, 18, 19}),
        panelRow("SCORPION2", alphaReversed,
                 {{8, ""},
                  {9, "Hold"},
                  {10, ""},
                  {11, ""},
                  {12, ""},
                  {16, "Exchange"},
                  {18, "Start"},
                  {32, ""},
                  {33, ""},
                  {34, ""}}),
        panelRow("SYS5", alphaReversed,
                 {{16, "Start"},
                  {17, ""},
                  {18, ""},
                  {19, ""},
                  {20, ""},
                  {21, "Hold"},
                  {43, ""},
                  {44, ""},
                  {48, ""},
                  {49, ""},
                  {50, ""}},
                 {kNoPanelKey, kNoPanelKey, 31, 28}),
        panelRow("ELECTROCOIN", none,
                 {{12, "Start"}, {21, "Transfer"}, {24, ""}, {25, ""}, {26, ""}, {28, "Cancel"}},
                 {20, 13, kNoPanelKey, 14}),
        panelRow("SYSTEM80", none,
                 {{5, ""}, {8, "Hold 8"}, {9, "Hold 9"}, {10, "Hold 10"}, {11, ""}, {12, "Cancel"}, {13, ""}},
                 {kNoPanelKey, 38}),
        panelRow("ADDER5", {31, 600, 800, 0},
                 {{8, ""}, {9, ""}, {12, ""}, {16, ""}, {17, "Transfer"}, {18, "Start"}}),
        panelRow("spACE", {16, 422, 149, 0},
                 {{8, "Start"},
                  {10, ""},
                  {11, "Hold 11"},
                  {12, "Hold 12"},
                  {13, "Hold 13"},
                  {14, ""},
                  {26, ""},
                  {27, ""}}),
        panelRow("SYS1", none,
                 {{8, "Hold 8"},
                  {9, "Hold 9"},
                  {10, "Hold 10"},
                  {11, "Collect"},
                  {12, ""},
                  {14, ""},
                  {19, "Start"},
                  {24, ""}},
                 {5, 49, 40}),
        panelRow("MPU4VIDEO", {15, 504, 296, 0},
                 {{20, ""},
                  {24, "Collect"},
                  {25, "Hold 25"},
                  {26, "Hold 26"},
                  {27, "Hold 27"},
                  {28, ""},
                  {29, "Lo"},
                  {30, "Exchange"},
                  {31, "Start"}}),
        // The captions "Hold 1" to "Hold 3" sit on inputs 8 to 10, as the platform's panel has them.
        panelRow("SRU", none,
                 {{7, ""},
                  {8, "Hold 1"},
                  {9, "Hold 2"},
                  {10, "Hold 3"},
                  {13, ""},
                  {14, "Start"},
                  {15, "Cancel"},
                  {16, ""},
                  {17, ""},
                  {20, ""}},
                 {18, kNoPanelKey, 19}),
        panelRow("SYS85", {25, 272, 30, 1, true},
                 {{8, ""},
                  {9, "Hold 9"},
                  {10, "Hold 10"},
                  {11, "Hold 11"},
                  {12, ""},
                  {13, ""},
                  {14, ""},
                  {18, ""},
                  {19, ""},
                  {20, ""},
                  {21, ""},
                  {29, ""},
                  {30, ""}}),
    };
}

} // namespace

const std::vector<techpanel::Panel>& platformPanelTable()
{
    // The language initialises a local static once, even when several threads arrive together; the
    // later ones wait until the vector is complete. No lock is needed after that, since nobody can
    // change it.
    static const std::vector<techpanel::Panel> table = buildPlatformPanels();
    return table;
}

const techpanel::Panel* findPlatformPanels(const std::string& system)
{
    // The loop variable must stay a reference: with a copy, the address returned below would point
    // at an object that is gone when the loop ends.
    for (const techpanel::Panel& row : platformPanelTable())
        if (row.name == system)
            return &row;
    // An unknown name is an ordinary result, so callers have to test the pointer before they use
    // it.
    return nullptr;
}
