#include "machine/host/gameloader.h"

#include "machine/host/machinehost.h"

GameLoaderOps& gameLoaderOps()
{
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
