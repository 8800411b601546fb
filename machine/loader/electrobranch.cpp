// The ELECTRO platform's branch: builds TELECTRO20 around the game's node list, points the
// circuit's messages at the debugger's report line and wires the machine's outputs.
#include "machine/loader/branches.h"

#include "base/debugreport.h"
#include "base/files.h"
#include "drivers/telectro20.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"

#include <memory>

namespace {

// Node lists are a few hundred kilobytes; anything far beyond is not one.
constexpr std::uint64_t kMaxNodeListBytes = 64ull << 20;

std::string fileNameOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

std::string electroNodeListProblem(const GameFileInfo& game)
{
    if (game.romFiles.empty())
        return "the game file (.gam) names no node list";
    const std::string& path = game.romFiles.front();
    std::string text, problem;
    if (!vorn::readWholeFile(path, text, kMaxNodeListBytes, &problem))
        return "the node list " + vorn::printable(fileNameOf(path)) + " " + problem;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return "the node list " + vorn::printable(fileNameOf(path)) + " is empty";
    return {};
}

std::string branchRefusal(const DriverEntry& entry, const GameFileInfo& game)
{
    if (entry.branch != kElectroBranch)
        return {};
    std::string problem = electroNodeListProblem(game);
    if (!problem.empty())
        debugger::report(debugger::kReportCode, problem);
    return problem;
}

bool loadElectro(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TELECTRO20>(load.fileStem, load.basePath, &host.romList);
    TELECTRO20* d = driver.get();
    // The circuit's messages (short circuits, blown fuses, list errors) go to the debugger's
    // report line, which drops them while nobody listens.
    d->model.reporter = [](const char* text) { debugger::report(debugger::kReportCode, text); };
    // Meter pulses count on this machine's meters, not the process's.
    bindMeterHooks(host, d->meterBank);
    ElectroOptions options;
    options.switchMatrix = host.matrix();
    options.soundManager = host.soundManager();
    options.effects = host.cabinetEffects();
    BoardWiring w = configureElectro(*d, options);
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    host.displays.emDescription = [d] { return d->description(); };
    // The circuit editor changes the model on the GUI thread without a lock: only the default
    // machine, which runs there, lends it out.
    host.displays.emModel = host.isProcess ? &d->model : nullptr;
    return true;
}
