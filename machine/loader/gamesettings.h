#pragma once
// The per-game settings lines a loaded game keeps in its ".gam": reading, setting and removing
// one key's lines, the batch that writes every settings line back at once, the DIP, reel and
// ccTalk key writers, the stake, jackpot and percentage choices and the clearing of a game's
// statistics. The machine object lives below the loader, so what the loader keeps per machine
// beyond the object's own fields sits in a GameSettingsState that the loader owns per machine.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/loader/gamefile.h"

class MachineHost;

// The keys of the four ccTalk devices (0 note validator, 1 coin mech, 2 and 3 the hoppers).
struct CcTalkKeys {
    std::array<std::array<std::uint8_t, 6>, 4> serial{};
    std::array<std::array<std::uint8_t, 8>, 4> des{};
};

// What the loader keeps for one machine besides the machine object's own fields. Created on
// first use, kept as long as the machine; every game load starts it afresh (resetForLoad).
struct GameSettingsState {
    // The game file's edit state; its path follows the machine's game file path.
    GameFileEditState edit;
    // Configuration values the game file's keys set (stake, jackpot, percentage, DIP banks).
    GameFileConfig config;
    // Called after the stake, jackpot or percentage choice changed config, so that the machine's
    // own copy of the values follows.
    std::function<void(const GameFileConfig&)> configChanged;
    // Platform number of the game's System (aliases resolved); -1: the machine's own look-up.
    std::int32_t platformNumber = -1;
    bool settingsDirty = false;
    bool linkedSet = false;
    std::string linkedSetName;

    // Ticket printer: (count out, progress out); empty when the machine has none.
    std::function<void(std::uint32_t& count, double& progress)> ticketPrinterHook;
    std::uint32_t ticketNumber = 1;
    std::uint32_t ticketCountSeen = 0;
    bool ticketNumberDirty = false;
    std::chrono::steady_clock::time_point ticketNumberChangedAt{};

    // The machine's ccTalk device block: current keys and the devices' built-in defaults; empty
    // (or false) when the machine has no ccTalk devices.
    std::function<bool(CcTalkKeys& current, CcTalkKeys& defaults)> ccTalkKeysHook;

    // Clock of the ticket number's two-second quiet time; steady_clock::now unless a test sets it.
    std::function<std::chrono::steady_clock::time_point()> clock;

    // Back to the state of a machine without a game, keeping nothing of the last one.
    void resetForLoad();
};

// The state of one machine; the same object for the machine's whole life. It is kept in the
// machine's flushGameSettingsHook, which it installs on first use (that hook then runs
// flushGameSettings): leave the hook in place. Used by the thread that runs the machine.
GameSettingsState& gameSettingsState(MachineHost& host);

// The game file's edit state, its path following the machine's game file (a batch of another
// game's file is dropped).
GameFileEditState& gameEditState(MachineHost& host);

// The platform number the settings rules use for the machine's game.
int settingsPlatformNumber(MachineHost& host);

// ---- one key

// Value of the first line whose first word is the key; empty without a game or such a line.
std::string gameSetting(MachineHost& host, std::string_view key);
// Replaces the key's lines by one line (removes them for an empty value). False when nothing
// could be written, the key or value holds CR, LF or NUL, or the key is not one word.
bool setGameSetting(MachineHost& host, std::string_view key, std::string_view value);
// Replaces the key's lines by one line per value; an empty list removes them.
bool setGameSettingLines(MachineHost& host, std::string_view key, const std::vector<std::string>& values);

// ---- the settings batch

// Writes every per-game settings line in one batch, so the file is written once. False, with
// why the file could not be written in reason when given, when it was not.
bool saveGameSettings(MachineHost& host, std::string* reason = nullptr);
// When the settings changed since the last flush and writing is allowed: saves the VTP counter
// and the settings lines. The loader runs this before loading another game. They count as
// changed until a write succeeds; false, with why in reason when given, when the write failed.
bool flushGameSettings(MachineHost& host, std::string* reason = nullptr);
// Save Game on the game's own file: the settings written now, changed or not, as a flush writes
// them (nothing in a run that saves nothing). False with why when the file was not written.
bool writeGameSettings(MachineHost& host, std::string& reason);
void saveDipLines(MachineHost& host);
void saveReelLines(MachineHost& host);
void saveCcTalkKeyLines(MachineHost& host);

// ---- choices of the configuration form (0 = not set)

void setStake(MachineHost& host, int choice);
void setJackpot(MachineHost& host, int choice);
void setPercentage(MachineHost& host, int choice);
// Codes the choices stand for, as the game file reader and the loader apply them.
int stakeCodeOf(int choice);
int jackpotCodeOf(int choice);

void clearGameStatistics(MachineHost& host);
void setLinkedSet(MachineHost& host, bool linked, std::string_view setName);
