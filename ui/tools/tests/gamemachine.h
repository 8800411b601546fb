#pragma once
// A machine of its own for the tool windows' tests: a machine of an in-process set (with its
// lock) whose game file, with the text given, sits in a temporary folder, under a System name.
#include "base/testsupport/tempdir.h"
#include "machine/host/machinecalls.h"
#include "machine/host/machinecontext.h"
#include "machine/host/ticketmutex.h"
#include "machine/loader/loadgame.h"

#include <fstream>
#include <string>

namespace toolstest {

struct GameMachine {
    testsupport::TempDir dir;
    MachineContext ctx;
    TicketMutex lock;
    std::string path;
    struct Calls final : MachineCalls {
        using MachineCalls::MachineCalls;
    } calls{&ctx, &lock};

    GameMachine(const char* system, const std::string& text)
    {
        installGameLoader();
        path = dir.file("game.gam");
        std::ofstream(path, std::ios::binary) << text;
        MachineHost& h = ctx.host();
        h.systemName_ = system;
        h.gameFilePath_ = path;
        h.persistent = true;
        // The loader keeps its state per machine address; a machine of an earlier test may have
        // had this one's.
        loaderState(h).dips.fill(0);
        loaderState(h).config = MachineConfig{};
    }
    MachineHost& host() { return ctx.host(); }
};

} // namespace toolstest
