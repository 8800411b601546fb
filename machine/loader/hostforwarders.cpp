// The machine's game-file operations that the machine object cannot reach itself (the loader
// sits above it), installed with the loader's entry points.
#include "machine/loader/hostforwarders.h"

#include "machine/host/gameloader.h"
#include "machine/host/machinehost.h"
#include "machine/loader/gamefile.h"
#include "machine/loader/gamesettings.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/meters.h"

void writeGameMeters(MachineHost& host)
{
    GameFileEditState& edit = gameEditState(host);
    if (edit.gamePath.empty())
        return;
    GameFileBatch batch(edit);
    setGameSetting(host, "TotalIn", std::to_string(host.meterTotalIn));
    setGameSetting(host, "TotalOut", std::to_string(host.meterTotalOut));
    setGameSetting(host, "Played", std::to_string(host.timesPlayed));
    for (int n = 1; n <= 31; ++n)
        setGameSetting(host, "SEC" + std::to_string(n), secLineValue(host, n - 1));
    batch.close();
}

bool applyDips(MachineHost& host)
{
    if (host.gameFilePath_.empty())
        return false;
    GameFileInfo info;
    GameFileConfig config;
    if (!readGameFile(host.gameFilePath_, info, config))
        return false;
    GameSettingsState& st = gameSettingsState(host);
    st.config.dip = config.dip;
    LoaderMachineState& state = loaderState(host);
    for (std::size_t i = 0; i < config.dip.size() && i < state.dips.size(); ++i)
        state.dips[i] = config.dip[i];
    return true;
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
    ops.applyDips = [](MachineHost& host) { (void)applyDips(host); };
    ops.setChoice = [](MachineHost& host, GameChoice which, int value) {
        switch (which) {
        case GameChoice::Stake: setStake(host, value); break;
        case GameChoice::Jackpot: setJackpot(host, value); break;
        case GameChoice::Percentage: setPercentage(host, value); break;
        }
    };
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
