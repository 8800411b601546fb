// The default spACE branch (System "spACE" without TAMB_SPACE_2005): checks the game's files for
// the "Carry On" program and its reel controller, builds TSPACE20 with the layout's tags and
// reels, loads its sound objects into the board's own manager and wires its lamps, displays,
// reels, coins, DIP key, sound and status lines into the machine object.
#include "machine/loader/branches.h"

#include "base/errorlog.h"
#include "base/files.h"
#include "drivers/tspace20.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"

#include <cstdio>
#include <memory>

namespace {

constexpr int kTagAceExtender = 66, kTagOkiRate = 163, kTagSoundType = 14;

} // namespace

void loadSpaceSoundRoms(Z20SoundManager& manager, const std::vector<std::string>& soundFiles, int soundType,
                        int okiRate)
{
    manager.clearMachineSamples();
    manager.level = 255;
    manager.loadSoundRoms(soundFiles, soundType, okiRate / 8);
    manager.master = TSPACE20::kObjectVolume;
}

bool loadSpace20(LoadContext& load)
{
    MachineHost& host = load.host;
    const SpaceReelControllerCheck check = checkSpaceReelController(load.game.romFiles, load.basePath);
    if (!check.found.empty()) {
        host.romList.push_back(check.found);
        std::fprintf(stderr,
                     "  spACE: Carry On without its reel controller in the .gam - found %s in the folder "
                     "(CRC 1C8019BF)\n",
                     vorn::printable(check.found).c_str());
    } else if (check.missing) {
        host.missingFiles_.push_back(kSpaceMissingController);
        std::fprintf(stderr, "  MISSING FILE: %s\n", kSpaceMissingController);
    }

    auto driver = std::make_unique<TSPACE20>(load.fileStem, load.basePath, &host.romList);
    TSPACE20* d = driver.get();
    Space20Options o;
    o.switchMatrix = host.matrix();
    o.dips = loadDipBanks(load);
    o.reelOptions.assign(load.game.reelOptions.begin(), load.game.reelOptions.end());
    o.protocol = load.game.protocol;
    if (load.layout) {
        o.aceExtender = tamb::tagValue(*load.layout, kTagAceExtender, 0);
        o.okiRate = tamb::tagValue(*load.layout, kTagOkiRate, TSPACE20::kDefaultOkiRate);
        o.soundType = tamb::tagValue(*load.layout, kTagSoundType, 0);
        o.reels = layoutReels(*load.layout, TSPACE20::kReelRecords);
    }
    o.outputRate = host.sampleRate();
    o.loadNow = false; // the loader's own steps load the ROMs and reset the board
    BoardWiring w = configureSpace20(*d, o);
    loadSpaceSoundRoms(d->sound, load.game.soundRomFiles, d->soundType, d->okiRate);
    std::fprintf(stderr,
                 "  z20 spACE tags: AceExtender(66)=%d oki_rate(163)=%d Sound_Type(14)=%d protocol=%d "
                 "sound objects=%d oki banks=%d\n",
                 d->aceExtender, d->okiRate, d->soundType, d->protocol, d->sound.count, d->sound.okiBanks);
    if (check.controller)
        branchWarning(host, kSpaceControllerNotEmulated);

    host.doorOpen = false;
    w.run.batch = batchOf(host, [d] { d->step(); });
    load.ramFileTail = w.persistence.ramFileTail;
    load.clearNvramOnFreshStart = w.persistence.clearNvramOnFreshStart;
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    initCoinMech(host, -1, 100, 5, 0);
    return true;
}
