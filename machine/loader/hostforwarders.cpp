// The machine's game-file operations that the machine object cannot reach itself (the loader
// sits above it), installed with the loader's entry points.
#include "machine/loader/hostforwarders.h"

#include "machine/host/gameloader.h"
#include "machine/host/machinehost.h"
#include "machine/loader/gamefile.h"
#include "machine/loader/gamesettings.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/meters.h"

#include <algorithm>
#include <array>
#include <string_view>

// The host's running counters go out as decimal text, and each SEC line gets whatever text
// secLineValue gives for it.
void writeGameMeters(MachineHost& host)
{
    GameFileEditState& edit = gameEditState(host);
    // An empty path means no game file is loaded, so there is nothing to write the meters into.
    if (edit.gamePath.empty())
        return;
    GameFileBatch batch(edit);
    setGameSetting(host, "TotalIn", std::to_string(host.meterTotalIn));
    setGameSetting(host, "TotalOut", std::to_string(host.meterTotalOut));
    setGameSetting(host, "Played", std::to_string(host.timesPlayed));
    // The file numbers its SEC lines from 1 while secLineValue counts from 0: SEC1 takes index 0
    // and SEC31 index 30.
    for (int n = 1; n <= 31; ++n)
        setGameSetting(host, "SEC" + std::to_string(n), secLineValue(host, n - 1));
    batch.close();
}

// The values land in two places: the settings config, which saveDipSwitches refills before saving,
// and the live banks that dipSwitchBank reads.
bool applyDips(MachineHost& host)
{
    if (host.gameFilePath_.empty())
        return false;
    GameFileInfo info;
    GameFileConfig config;
    // Parsing goes into locals, so a failed read returns before either copy of the banks has been
    // touched.
    if (!readGameFile(host.gameFilePath_, info, config))
        return false;
    GameSettingsState& st = gameSettingsState(host);
    st.config.dip = config.dip;
    LoaderMachineState& state = loaderState(host);
    // The copy stops at the shorter of the two arrays; a bank beyond it keeps its value.
    for (std::size_t i = 0; i < config.dip.size() && i < state.dips.size(); ++i)
        state.dips[i] = config.dip[i];
    return true;
}

namespace {
// The DIP banks each System's board is handed by its branch, one bit per bank (bit 0 bank 1).
struct DipReader {
    std::string_view system;
    // A bit mask, not a count: 3 is binary 11, so banks 1 and 2 are read and bank 3 is not.
    int banks;
};
constexpr std::array<DipReader, 12> kDipReaders{{
    {"MPU3", 3},
    {"MPU4", 3},
    {"MPU4VIDEO", 3},
    {"spACE", 3},
    {"SCORPION2", 3},
    {"SCORPION2VIDEO", 3},
    {"SYS83", 3},
    {"M1VIDEO", 3},
    {"PLUTO5", 3},
    {"SCORPION4", 3},
    {"SCORPION5", 3},
    {"ADDER5", 3},
}};

// Guards the "bank - 1" used below as a shift and as an array index; bank 0 would turn into -1.
bool validBank(int bank)
{
    return bank >= 1 && bank <= 3;
}
} // namespace

bool readsDipBank(MachineHost& host, int bank)
{
    if (!validBank(bank))
        return false;
    // With a mask of 3, bank 2 gives (3 >> 1) & 1 = 1 and bank 3 gives (3 >> 2) & 1 = 0. A System
    // that is not in the table reads no bank.
    for (const DipReader& r : kDipReaders)
        if (r.system == host.systemName())
            return (r.banks >> (bank - 1)) & 1;
    return false;
}

// A bank outside 1-3 reads as 0, the same as a bank with all its switches off.
int dipSwitchBank(MachineHost& host, int bank)
{
    return validBank(bank) ? loaderState(host).dips[static_cast<std::size_t>(bank - 1)] : 0;
}

void setDipBank(MachineHost& host, int bank, int value)
{
    if (!validBank(bank))
        return;
    LoaderMachineState& state = loaderState(host);
    state.dips[static_cast<std::size_t>(bank - 1)] = static_cast<std::uint8_t>(value & 0xFF);
    // The new value is stored first, so the callback finds it in place. The owner check keeps a
    // callback registered for an earlier driver from running once another one is attached.
    if (state.dipsChanged && state.dipsOwner && state.dipsOwner == host.driver())
        state.dipsChanged();
}

void saveDipSwitches(MachineHost& host)
{
    if (host.gameFilePath_.empty())
        return;
    GameSettingsState& st = gameSettingsState(host);
    const LoaderMachineState& state = loaderState(host);
    // The live banks must be in the settings config before saveDipLines runs, since that call is
    // handed only the host.
    for (std::size_t i = 0; i < st.config.dip.size(); ++i)
        st.config.dip[i] = state.dips[i];
    saveDipLines(host);
}

int volumeType(MachineHost& host)
{
    return std::clamp(static_cast<int>(loaderState(host).config.volumeType), 0, 2);
}

void setVolumeType(MachineHost& host, int value)
{
    // Clamping comes before the comparison, so 5 counts as 2, and asking for the type already
    // stored returns without touching the game file.
    value = std::clamp(value, 0, 2);
    MachineConfig& config = loaderState(host).config;
    if (config.volumeType == value)
        return;
    config.volumeType = value;
    // The sound ROMs are decoded at this level when the game loads, so the choice must outlive
    // this run: the game file's own line carries it to the next load.
    setGameSetting(host, "Volume", std::to_string(value));
}

int gameAttribute(MachineHost& host, int index)
{
    const MachineConfig& c = loaderState(host).config;
    switch (index) {
    case 0: return c.reelType;
    case 1: return c.hopperType;
    case 2: return c.ledType;
    case 4: return c.extenderType;
    case 5: return c.soundType;
    // Index 3 has no attribute and gives 0 like an unknown index; 0 can also be a real type.
    default: return 0;
    }
}

void installHostForwarders()
{
    GameLoaderOps& ops = gameLoaderOps();
    ops.gameSetting = [](MachineHost& host, std::string_view key) { return gameSetting(host, key); };
    ops.setGameSetting = [](MachineHost& host, std::string_view key, std::string_view value) {
        return setGameSetting(host, key, value);
    };
    ops.setGameSettingLines = [](MachineHost& host, std::string_view key,
                                 const std::vector<std::string>& values) {
        return setGameSettingLines(host, key, values);
    };
    ops.writeGameMeters = [](MachineHost& host) { writeGameMeters(host); };
    // The result is dropped, so a caller coming through this table is not told when the file could
    // not be read.
    ops.applyDips = [](MachineHost& host) { (void)applyDips(host); };
    ops.readsDipBank = readsDipBank;
    ops.dipSwitchBank = dipSwitchBank;
    ops.setDipBank = setDipBank;
    ops.saveDipSwitches = saveDipSwitches;
    ops.volumeType = volumeType;
    ops.setVolumeType = setVolumeType;
    ops.gameAttribute = gameAttribute;
    ops.setChoice = [](MachineHost& host, GameChoice which, int value) {
        switch (which) {
        case GameChoice::Stake: setStake(host, value); break;
        case GameChoice::Jackpot: setJackpot(host, value); break;
        case GameChoice::Percentage: setPercentage(host, value); break;
        }
    };
    // Gives back the chosen indexes held in the settings config, not amounts or percentages.
    ops.choice = [](MachineHost& host, GameChoice which) {
        const GameFileConfig& c = gameSettingsState(host).config;
        switch (which) {
        case GameChoice::Stake: return static_cast<int>(c.stakeIndex);
        case GameChoice::Jackpot: return static_cast<int>(c.jackpotIndex);
        case GameChoice::Percentage: return static_cast<int>(c.percentageIndex);
        }
        return 0;
    };
}
