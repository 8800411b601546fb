#pragma once
// The PLUTO6 games the loader knows: the board cannot be configured from a layout's header, so
// which buttons feed which inputs, which reels, hoppers, ticket mechanisms and ccTalk devices are
// fitted and how the machine links to others come from this built-in table, selected by the game
// file's "Pluto6Game" line. Constant data; nothing here changes at run time.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

class PLUTO6;

// One button of a game's map: the layout switch that presses it and the input line it drives.
struct Pluto6Button {
    const char* name; // upper case, as on the cabinet
    int32_t sw;       // layout switch 0-127
    int32_t group;    // -1 the main input word (bits 32-39: the second input byte), else a group
    int32_t bit;
    int32_t lamp;          // -1 none
    char key;              // keyboard character, 0 none
    bool inverted = false; // active while the switch is open (door switches)
};

struct Pluto6ForcedInput {
    int32_t group, bit;
};

using Pluto6Six = std::array<int32_t, 6>;
inline constexpr Pluto6Six kPluto6None6{-1, -1, -1, -1, -1, -1};

struct Pluto6GameInfo {
    const char* key;
    const char* displayName;
    int32_t family = 1;
    int32_t reelsFitted = 0;
    uint8_t optoActiveHigh = 0;
    int32_t optoWinStart = -1, optoWinEnd = -1;
    uint8_t secFitted = 0, e2romFitted = 0;
    std::span<const Pluto6Button> buttons{};
    // LED digit map, pairs {column, byte lane}.
    std::span<const std::array<uint8_t, 2>> segMap{};
    int32_t ccTalkPort = -1;
    Pluto6Six coinChannels{0, 0, 0, 0, 0, 0};
    Pluto6Six coinRecord = kPluto6None6, hopperRecord = kPluto6None6, noteRecord = kPluto6None6;
    int32_t ccTalkEncryption = 0;
    int32_t noteType = 0;
    const char* coinMaker = nullptr;
    const char* coinProduct = nullptr;
    const char* noteMaker = nullptr;
    const char* noteProduct = nullptr;
    int32_t inputPulseMs = 0;
    Pluto6Six pulseInputs = kPluto6None6; // input line pulsed for coin codes 7-11
    int32_t pulseHopperOut = -1, pulseHopperSense = -1;
    int32_t datapakPort = -1;
    int32_t linkPort = -1; // 8: the community DUART
    int32_t ticketMotorOut = -1, ticketPowerOut = -1, ticketNotchLine = -1;
    int32_t ticketPitchMs = 0;
    int32_t hopperType = 1;
    uint8_t dramGame = 0;
    // Parallel link: per peer four output numbers and four input lines.
    std::array<std::array<int32_t, 4>, 3> wireOutputs{}, wireInputs{};
    int32_t peers = 0;
    // Alternative coin pulses: per coin code a mask over pulseMaskLines.
    std::array<int32_t, 5> pulseMasks{};
    std::array<int32_t, 5> pulseMaskLines{};
    int32_t pulseMaskCount = 0;
    std::span<const Pluto6ForcedInput> forcedInputs{};
    bool idLinks = false; // the terminal number comes from ID-link input pairs
    int32_t dilShift = -1;
};

struct BetcomGameInfo {
    const char* key;
    uint8_t csd65 = 1, csd75 = 12;
    std::array<int32_t, 6> reelHalfSteps{};
    int32_t linkRole = 0; // 0 none, 1 station, 2 top box, 3 the RS-485 echo variant
};

std::span<const Pluto6GameInfo> pluto6Games();
std::span<const BetcomGameInfo> betcomGames();

// The row of a "Pluto6Game" value (exact); an empty value gives the first row; null when none.
const Pluto6GameInfo* findPluto6Game(std::string_view key);
const BetcomGameInfo* findBetcomGame(std::string_view key);
// The family 7 and 8 board settings (the Gamesoft protocol games).
void applyGamesoftQuirks(PLUTO6& board, std::string_view key);
int32_t reflexRngPortFor(std::string_view key);
uint8_t reflexFpgaIdFor(std::string_view key);
// The switch of the first button named one of names, in the order given; 255 when none.
int32_t pluto6KeyValue(const Pluto6GameInfo& row, std::span<const std::string_view> names);
