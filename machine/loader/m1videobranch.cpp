// The M1VIDEO platform's branch: builds TM1VIDEO with its SLAVEROM reel board program, the
// layout's four reels and video screens, and the game's speech ROM pages, and wires its NVRAM,
// lamps, picture, reels, coin mech, sound and status lines into the machine object.
#include "machine/loader/branches.h"

#include "devices/reels.h"
#include "drivers/tm1video.h"
#include "layout/layout.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"

#include <cstdio>
#include <memory>

namespace {

// The host's coin mech on switch byte 5: a 100 ms pulse, cleared after 5 ms.
constexpr int kM1vCoinByte = 5;
constexpr int kM1vCoinPulseMs = 100;
constexpr int kM1vCoinGapMs = 5;

} // namespace

bool loadM1Video(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver =
        std::make_unique<TM1VIDEO>(load.fileStem, load.basePath, &host.romList, load.game.slaveRomFiles);
    TM1VIDEO* d = driver.get();

    M1VideoOptions options;
    options.protocol = load.game.protocol;
    options.soundFiles = load.game.soundRomFiles;
    if (load.layout) {
        options.reels = layoutReels(*load.layout, TM1VIDEO::kReels);
        options.savedReelPositions.assign(load.game.reelOptions.begin(), load.game.reelOptions.end());
        for (const tamb::LayoutVideoScreen& v : load.layout->maygayVideos) {
            std::fprintf(stderr, "    class 40 video %d,%d %dx%d filter %d rotate %d foreground %zu bytes\n",
                         v.x, v.y, v.width, v.height, v.quality, v.vertical, v.picture.size());
            ++options.videoComponents;
        }
    }
    options.switchMatrix = host.matrix();
    options.outputRate = host.sampleRate();
    const uint8_t* dips = loadDipBanks(load);
    d->dips = dips;
    BoardWiring w = configureM1Video(*d, options);
    w.run.batch = batchOf(host, [d] { d->step(); });
    installReelBankHooks(w, d->reels);
    w.inputs.coinSwitches = MachineHost::kCoinSwitchesPlain.data();
    // The level the board holds pending: the vertical blank (3) under the DUART (5).
    w.status.line = [d] {
        return formatM68kRegisters(d->cpu, d->duart.interruptPending() ? 5 : d->vblankPending ? 3 : 0);
    };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    host.displays.plasmaFlag = &d->renderOn;
    initCoinMech(host, kM1vCoinByte, kM1vCoinPulseMs, kM1vCoinGapMs, 0);
    return true;
}
