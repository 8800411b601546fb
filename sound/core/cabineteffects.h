#pragma once
// The game's mechanical-effect settings and players: which effect groups are on, the triac and
// meter assignments from the layout, the cabinet style, and where each effect sample's file is
// found (the game's folder, then a custom folder per platform and style, then the defaults).
// Owned by the machine host, one per loaded game; boards and devices call it on the machine's
// thread.
#include "base/statemarks.h"
#include <array>
#include <cstdint>
#include <functional>
#include <string>

class Z20SoundManager;

struct Z20CabinetEffects {
    enum Group { kReels = 1, kMeters = 2, kTriacs = 4, kButtons = 8, kCoinsNotes = 16 };

    ZSTATE_WIRED Z20SoundManager* sm = nullptr;
    // The settings below are the host's, applied to every machine it runs; only the running mask
    // and the autoplay state belong to the machine.
    ZSTATE_NOT_SAVED bool reelEffects = true;
    ZSTATE_NOT_SAVED bool buttonEffects = true;
    ZSTATE_NOT_SAVED bool coinNoteEffects = true;
    ZSTATE_NOT_SAVED bool meterTriacEffects = true;
    ZSTATE_NOT_SAVED bool reelBounce = true;
    ZSTATE_NOT_SAVED bool ignoreLocal = false;
    std::int32_t mask = 0;
    bool autoplay = false;
    std::int32_t autoplayNoFx = 0;
    ZSTATE_NOT_SAVED std::array<std::array<std::int32_t, 2>, 16> triacFx{};
    ZSTATE_NOT_SAVED std::array<std::array<std::int32_t, 2>, 16> meterFx{};
    ZSTATE_NOT_SAVED std::int32_t cabinetStyle = 0;
    ZSTATE_NOT_SAVED std::int32_t tech = 0;
    ZSTATE_NOT_SAVED std::string soundFolder;
    ZSTATE_NOT_SAVED std::string gameFolder;
    // Kept for the record's shape; nothing in the sound code sets or calls it.
    ZSTATE_NOT_SAVED std::function<void()> callback;

    // Links the effects to their manager, which then finds its files through samplePath.
    void attach(Z20SoundManager* manager);
    // The group's flag is set, the game allows it, and autoplay does not silence it.
    bool groupActive(int group) const;
    std::string samplePath(const std::string& name) const;
    // Triacs (bit t = triac t) that turned on and off since the last call.
    void triacEffects(std::uint32_t on, std::uint32_t off);
    // A counted click of meter 0-15.
    void meterPulse(int meter);

    static const char* platformName(int tech);
    static const char* styleFolder(int style);
};

// What a game's set-up reads besides the settings store: the game file's "Effects" mask, the
// layout's header tags 135 and 143 and its tag arrays 106 and 109, the platform, the data folder
// and the game's folder.
struct Z20EffectsSetup {
    std::int32_t effectsMask = 0;
    std::int32_t tag135 = 0;
    std::int32_t tag143 = 0;
    std::array<std::int32_t, 32> tag106{};
    std::array<std::int32_t, 32> tag109{};
    std::int32_t tech = 0;
    std::string dataFolder;
    std::string gameFolder;
};

// Reads a setting as text; false when it is absent.
using Z20SettingReader = std::function<bool(const std::string& name, std::string& value)>;

// A setting as an integer: "True"/"true" 1, "False"/"false" 0, otherwise the text's number;
// absent or empty gives the default.
int effectSettingInt(const Z20SettingReader& read, const char* name, int fallback);

// Loads the effect settings, the environment switches and the game's values into fx and its
// manager (which must be attached), and prints the summary line.
void loadEffectSettings(Z20CabinetEffects& fx, const Z20SettingReader& read, const Z20EffectsSetup& setup);
