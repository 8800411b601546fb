// The M1AB platform's branch: builds TM1A with its dot-matrix board program, the layout's reels
// and opto freeze, and the game's sound ROMs, and wires its NVRAM, displays, dot-matrix frames,
// reels, coin mech, sound and status lines into the machine object.
#include "machine/loader/branches.h"

#include "devices/reels.h"
#include "drivers/tm1a.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"

#include <cstdio>
#include <memory>

namespace {

// The host's coin mech on the board: input byte 0, a 100 ms pulse, 5 ms released.
constexpr int kM1aCoinByte = 0;
constexpr int kM1aCoinPulseMs = 100;
constexpr int kM1aCoinGapMs = 5;
constexpr int kM1aLayoutReels = 10;

} // namespace

bool loadM1ab(LoadContext& load)
{
    MachineHost& host = load.host;
    host.romList = programRomFiles(load.game);
    auto driver = std::make_unique<TM1A>(load.fileStem, load.basePath, &host.romList);
    TM1A* d = driver.get();

    M1AOptions options;
    options.protocol = load.game.protocol;
    options.dotRoms = load.game.extraRomFiles;
    options.soundRoms = load.game.soundRomFiles;
    if (load.layout) {
        options.optoFreeze = tamb::tagValue(*load.layout, 6, 0);
        options.reels = layoutReels(*load.layout, kM1aLayoutReels);
        options.savedReelPositions.assign(load.game.reelOptions.begin(), load.game.reelOptions.end());
    }
    options.switchMatrix = host.matrix();
    options.effects = host.cabinetEffects();
    options.outputRate = host.sampleRate();
    BoardWiring w = configureM1A(*d, options);
    w.run.batch = batchOf(host, [d] { d->stepMachine(); });
    d->setSampleEngine(bindSampleEngine(host, load.entry.system, SampleEngineKind::M1a));
    bindMeterHooks(host, d->board.z20meters, d->board.z20triacs);
    load.ramFileTail = true;
    load.clearNvramOnFreshStart = true;

    installReelBankHooks(w, d->board.z20reels);
    w.inputs.coinSwitches = MachineHost::kCoinSwitchesPlain.data();
    w.inputs.coinBitMask = 0;
    w.run.minHold = [](int) { return kM1aCoinPulseMs - kCoinBitLeadMs; };
    w.status.line = [d] { return formatM6809Registers(d->board); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    initCoinMech(host, kM1aCoinByte, kM1aCoinPulseMs, kM1aCoinGapMs, 0);
    // The coin mech's own button handler is replaced: the board wires its coin lines in another
    // order.
    host.board.inputs.button = [&host](int code, int switchOrKey, int) {
        return host.hostMech.insertCoin(m1abCoinPattern(code, switchOrKey), switchOrKey);
    };
    return true;
}
