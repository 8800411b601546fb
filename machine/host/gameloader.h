#pragma once
// The game loader lives above the machine object in the library order. It installs its entry
// points here once at start-up, so that the machine's game operations reach it without the host
// depending on it. Empty until installed: loading then fails with a message.
#include <string>
#include <string_view>
#include <vector>

class MachineHost;

// Which configuration choice a choice operation means.
enum class GameChoice { Stake, Jackpot, Percentage };

struct GameLoaderOps {
    bool (*loadGame)(MachineHost& host, const std::string& path) = nullptr;
    void (*flushGameSettings)(MachineHost& host) = nullptr;
    // The settings written now, changed or not; false with why when the file was not written.
    bool (*writeGameSettings)(MachineHost& host, std::string& reason) = nullptr;
    std::string (*gameSetting)(MachineHost& host, std::string_view key) = nullptr;
    bool (*setGameSetting)(MachineHost& host, std::string_view key, std::string_view value) = nullptr;
    // Every line of the key replaced by one line per value (none for an empty list).
    bool (*setGameSettingLines)(MachineHost& host, std::string_view key,
                                const std::vector<std::string>& values) = nullptr;
    void (*writeGameMeters)(MachineHost& host) = nullptr;
    void (*applyDips)(MachineHost& host) = nullptr;
    // The DIP switch banks 1-3 of the running machine; the board of its platform reads some.
    bool (*readsDipBank)(MachineHost& host, int bank) = nullptr;
    int (*dipSwitchBank)(MachineHost& host, int bank) = nullptr;
    void (*setDipBank)(MachineHost& host, int bank, int value) = nullptr;
    // The game file's "DIP" lines written from the machine's banks.
    void (*saveDipSwitches)(MachineHost& host) = nullptr;
    int (*volumeType)(MachineHost& host) = nullptr;
    void (*setVolumeType)(MachineHost& host, int value) = nullptr;
    int (*gameAttribute)(MachineHost& host, int index) = nullptr;
    void (*setChoice)(MachineHost& host, GameChoice which, int value) = nullptr;
    int (*choice)(MachineHost& host, GameChoice which) = nullptr;
};

// The process-wide entry points; every machine, default or in a context, goes through them.
GameLoaderOps& gameLoaderOps();
