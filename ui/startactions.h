#pragma once
// The start-up actions that developer switches time: switch presses and clicks on layout points
// at given seconds after start, read from one line of text each.
#include <QString>

#include <vector>

struct SwitchScriptItem {
    int ms = 0;
    int sw = 0;
    // Held closed, not opened again 300 ms later.
    bool hold = false;
};
struct ClickScriptItem {
    int ms = 0;
    double x = 0.0, y = 0.0;
};

// "seconds:switch[+]" items separated by ","; malformed items and switches outside 0-127 are
// dropped.
std::vector<SwitchScriptItem> parseSwitchScript(const QString& text);
// "seconds:x,y" items separated by ";"; malformed items are dropped.
std::vector<ClickScriptItem> parseClickScript(const QString& text);
// Seconds as a decimal number (a fraction allowed; not a number reads as 0) in whole milliseconds.
int scriptDelayMs(const QString& seconds);

// The switches read at the end of the menus' build; the environment's when not given.
struct StartActionSwitches {
    QString switchScript, clickScript, cabinetMaker, cabinetMakerPhoto, parityFile;
    bool designer = false;
    static StartActionSwitches fromEnvironment();
};

inline constexpr int kSwitchPulseMs = 300;
inline constexpr int kClickHoldMs = 200;
