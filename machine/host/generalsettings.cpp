/*
 * Reads and writes named settings as integers over a store that holds text, and turns decibels
 * into an amplitude factor. A flag is looked up in the store first and in the built-in table when
 * the store has nothing to offer. The output gain uses the same store under one key per system,
 * and its range is applied on reading, not on writing.
 */
#include "machine/host/generalsettings.h"

#include "machine/host/settingsstore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vorn {

namespace {

constexpr std::array<GeneralSetting, 45> kGeneralSettings{{
    {"DragReels", 0},
    {"DragMove", 1},
    {"DragOffscreen", 0},
    {"AboutBoxShown", 0},
    {"StartInManager", 0},
    {"MeterPanelOff", 0},
    {"LongTermMeters", 1},
    {"UseFileNames", 0},
    {"EscQuitsProgram", 0},
    {"ScreenMode", 0},
    {"TrackBallResolution", 1},
    {"SlideShowTimeout", 1},
    {"BmpToJpg", 1},
    {"MagnifierEnabled", 0},
    {"ClickProperties", 0},
    {"DefaultMonitor", 0},
    {"DefaultAudio", 0},
    {"XGrid", 5},
    {"YGrid", 5},
    {"SnapToGrid", 0},
    {"ShowGrid", 0},
    {"ReelBounce", 1},
    {"HideCursor", 0},
    {"Muted", 0},
    {"MagnifierScale2", 10},
    {"EffectsVolume", 127},
    {"ReelEffects", 1},
    {"ButtonEffects", 1},
    {"CoinNoteEffects", 1},
    {"MeterTriacEffects", 1},
    {"UseWholeDesktop", 0},
    {"DisplayClock", 1},
    {"DisplayBrightness", 7},
    {"IgnoreLayoutSizePosition", 0},
    {"RandomTiles", 0},
    {"RandomBackDrops", 0},
    {"IgnoreLayoutBackgrounds", 0},
    {"UnpackBlendedLamps", 0},
    {"LoadCropped", 0},
    {"IgnoreLocalEffects", 0},
    {"DisableScreenSaver", 0},
    {"CheckUpdateOnStartUp", 1},
    {"SnapShotReminders", 0},
    {"AddToGameDB", 1},
    {"LimitDrag", 0},
}};

int defaultOf(std::string_view name)
{
    for (const GeneralSetting& s : kGeneralSettings)
        if (name == s.name)
            return s.defaultValue;
    return 0;
}

} // namespace

std::span<const GeneralSetting> generalSettings()
{
    return kGeneralSettings;
}

int readSettingFlag(std::string_view name)
{
    std::string text;
    // Text stored empty counts as absent, so an empty "DisplayBrightness" reads as 7 and not as
    // the 0 that atoi would give.
    if (!settingsGet(name, text) || text.empty())
        return defaultOf(name);
    if (text == "true" || text == "True")
        return 1;
    if (text == "false" || text == "False")
        return 0;
    return std::atoi(text.c_str());
}

bool writeSettingInt(std::string_view name, int value)
{
    return settingsSet(name, std::to_string(value));
}

std::string outputGainSetting(std::string_view system)
{
    return "outputGainDb/" + std::string(system);
}

int storedOutputGainDb(std::string_view system)
{
    std::string text;
    // The empty name is turned away first, so the bare prefix is never looked up as a key.
    if (system.empty() || !settingsGet(outputGainSetting(system), text))
        return 0;
    char* end = nullptr;
    const long db = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        return 0;
    // Clamping as long comes before the cast, so a huge number cannot wrap in int: "60" gives 48
    // and "-30" gives -24.
    return static_cast<int>(std::clamp<long>(db, kMinOutputGainDb, kMaxOutputGainDb));
}

bool storeOutputGainDb(std::string_view system, int db)
{
    // The value is stored as given: 60 is written as "60" and reads back as 48.
    return !system.empty() && writeSettingInt(outputGainSetting(system), db);
}

float outputGainFactor(int db)
{
    // Dividing by 20 makes this an amplitude ratio: 0 dB gives 1, 20 dB gives 10 and -20 dB gives
    // 0.1.
    return static_cast<float>(std::pow(10.0, static_cast<double>(db) / 20.0));
}

} // namespace vorn
