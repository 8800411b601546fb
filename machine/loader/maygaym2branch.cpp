// The MAYGAYM2 platform's branch: builds TMAYGAYM2, hands it the game's data ROMs, its two PIC
// programs and the speech ROMs, and wires its NVRAM, lamps, picture, coin mech, sound and status
// lines into the machine object.
#include "machine/loader/branches.h"

#include "drivers/tmaygaym2.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/machinesetup.h"

#include <cstdio>
#include <memory>

namespace {

// The host's coin mech on the board: input byte 11, a 100 ms pulse, 50 ms released.
constexpr int kM2CoinByte = 11;
constexpr int kM2CoinPulseMs = 100;
constexpr int kM2CoinGapMs = 50;
constexpr uint32_t kM2KeypadMask = 63;
// The door and cash-door switches a game finds closed at power-on unless it names its own.
constexpr int kM2DoorSwitch = 14;
constexpr int kM2CashDoorSwitch = 15;

// The level of the highest interrupt the board asserts (0 none).
unsigned m2PendingLevel(const TMAYGAYM2& d)
{
    if ((d.sim.icr & 0x8000) && (d.duart.s.isr & 0x08))
        return 7;
    const unsigned duart = (d.sim.system & 7) && d.duart.interruptPending() ? d.sim.system & 7u : 0;
    const unsigned sound = d.sndLoaded && d.sndFull && (d.sim.icr & 0x0101) == 0x0101 ? 1 : 0;
    return std::max(duart, sound);
}

} // namespace

bool loadMaygayM2(LoadContext& load)
{
    MachineHost& host = load.host;
    const GameFileInfo& game = load.game;
    auto driver = std::make_unique<TMAYGAYM2>(load.fileStem, load.basePath, &host.romList);
    TMAYGAYM2* d = driver.get();

    MaygayM2Options options;
    options.switchMatrix = host.matrix();
    options.protocol = game.protocol;
    options.outputRate = host.sampleRate();
    BoardWiring w = configureMaygayM2(*d, options);

    const bool dataOk = d->loadDataRoms(game.videoRomFiles);
    std::fprintf(stderr, "  MAYGAYM2: %d data ROM file(s)%s\n", static_cast<int>(game.videoRomFiles.size()),
                 dataOk ? "" : " - a file did not load");
    if (game.slaveRomFiles.empty()) {
        std::fputs("  MAYGAYM2: no SLAVEROM line - the I/O PIC is not fitted and the program waits on it\n",
                   stderr);
    } else {
        d->loadIoPic(game.slaveRomFiles[0]);
        if (game.slaveRomFiles.size() >= 2 && !game.soundRomFiles.empty()) {
            d->loadSoundPic(game.slaveRomFiles[1]);
            d->loadSoundRoms(game.soundRomFiles);
        }
    }
    if (host.defaultSwitches.empty()) {
        host.defaultSwitches = {kM2DoorSwitch, kM2CashDoorSwitch};
        applyDefaultSwitches(host);
    }
    host.doorInverted = true;

    w.run.batch = batchOf(host, [d] { d->step(); });
    w.run.minHold = [](int) { return kM2CoinPulseMs - kCoinBitLeadMs; };
    w.status.line = [d] { return formatM68kRegisters(d->board, m2PendingLevel(*d)); };
    w.status.debug = [d] { return d->statusText(); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    initCoinMech(host, kM2CoinByte, kM2CoinPulseMs, kM2CoinGapMs, 0);
    host.keypadMask = kM2KeypadMask;
    return true;
}
