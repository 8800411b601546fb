/*
 * Sends the machine's game operations through one table of function pointers, so a call lands in
 * whichever loader filled that table. Every operation tests its pointer before calling and, while
 * it is null, gives a neutral result: false, 0, an empty string or no action. Only loading and
 * writing the settings also leave a message in that case. Stake, jackpot and percentage share one
 * pair of entries and are told apart by a GameChoice value.
 */
#include "machine/host/gameloader.h"

#include "machine/host/machinehost.h"

GameLoaderOps& gameLoaderOps()
{
    // Being local to the function, the table is built at the first call, so even an installer that
    // runs during static initialisation finds it ready. Later changes to the entries take no lock.
    static GameLoaderOps ops;
    return ops;
}

bool MachineHost::loadGame(const std::string& path)
{
    if (!gameLoaderOps().loadGame) {
        lastLoadError_ = "no game loader is installed";
        return false;
    }
    return gameLoaderOps().loadGame(*this, path);
}

void MachineHost::flushGameSettings()
{
    if (gameLoaderOps().flushGameSettings)
        gameLoaderOps().flushGameSettings(*this);
}

bool MachineHost::writeGameSettings(std::string& reason)
{
    if (!gameLoaderOps().writeGameSettings) {
        reason = "no game loader is installed";
        return false;
    }
    return gameLoaderOps().writeGameSettings(*this, reason);
}

// The loader sees key as a view of the caller's string and must copy it to keep it after the call.
std::string MachineHost::gameSetting(const std::string& key)
{
    return gameLoaderOps().gameSetting ? gameLoaderOps().gameSetting(*this, key) : std::string();
}

bool MachineHost::setGameSetting(const std::string& key, const std::string& value)
{
    // False covers both a missing entry and a refusal by the loader; the caller cannot tell them
    // apart.
    return gameLoaderOps().setGameSetting && gameLoaderOps().setGameSetting(*this, key, value);
}

bool MachineHost::setGameSettingLines(const std::string& key, const std::vector<std::string>& values)
{
    return gameLoaderOps().setGameSettingLines && gameLoaderOps().setGameSettingLines(*this, key, values);
}

void MachineHost::writeGameMeters()
{
    if (gameLoaderOps().writeGameMeters)
        gameLoaderOps().writeGameMeters(*this);
}

void MachineHost::applyDips()
{
    if (gameLoaderOps().applyDips)
        gameLoaderOps().applyDips(*this);
}

bool MachineHost::readsDipBank(int bank)
{
    return gameLoaderOps().readsDipBank && gameLoaderOps().readsDipBank(*this, bank);
}

int MachineHost::dipSwitchBank(int bank)
{
    return gameLoaderOps().dipSwitchBank ? gameLoaderOps().dipSwitchBank(*this, bank) : 0;
}

void MachineHost::setDipBank(int bank, int value)
{
    if (gameLoaderOps().setDipBank)
        gameLoaderOps().setDipBank(*this, bank, value);
}

void MachineHost::saveDipSwitches()
{
    if (gameLoaderOps().saveDipSwitches)
        gameLoaderOps().saveDipSwitches(*this);
}

int MachineHost::volumeType()
{
    return gameLoaderOps().volumeType ? gameLoaderOps().volumeType(*this) : 0;
}

void MachineHost::setVolumeType(int value)
{
    if (gameLoaderOps().setVolumeType)
        gameLoaderOps().setVolumeType(*this, value);
}

int MachineHost::gameAttribute(int index)
{
    return gameLoaderOps().gameAttribute ? gameLoaderOps().gameAttribute(*this, index) : 0;
}

namespace {
// setStake(2), for example, arrives at the loader as setChoice(host, GameChoice::Stake, 2).
void setChoice(MachineHost& host, GameChoice which, int value)
{
    if (gameLoaderOps().setChoice)
        gameLoaderOps().setChoice(host, which, value);
}
int choiceOf(MachineHost& host, GameChoice which)
{
    return gameLoaderOps().choice ? gameLoaderOps().choice(host, which) : 0;
}
} // namespace

void MachineHost::setStake(int index)
{
    setChoice(*this, GameChoice::Stake, index);
}
void MachineHost::setJackpot(int index)
{
    setChoice(*this, GameChoice::Jackpot, index);
}
void MachineHost::setPercentage(int value)
{
    setChoice(*this, GameChoice::Percentage, value);
}
int MachineHost::stakeIndex()
{
    return choiceOf(*this, GameChoice::Stake);
}
int MachineHost::jackpotIndex()
{
    return choiceOf(*this, GameChoice::Jackpot);
}
int MachineHost::percentage()
{
    return choiceOf(*this, GameChoice::Percentage);
}
