#pragma once
// The game loader lives above the machine object in the library order. It installs its entry
// points here once at start-up, so that the machine's game operations reach it without the host
// depending on it. Empty until installed: loading then fails with a message.
#include <string>

class MachineHost;

struct GameLoaderOps {
    bool (*loadGame)(MachineHost& host, const std::string& path) = nullptr;
    void (*flushGameSettings)(MachineHost& host) = nullptr;
};

// The process-wide entry points; every machine, default or in a context, goes through them.
GameLoaderOps& gameLoaderOps();
