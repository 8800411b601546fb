// The branch of the seven early Z80 machines: builds the driver of the System, wires its lamps,
// reels, displays, video, sound, coin mech, money and status lines into the machine object. Only
// their processor and memory are emulated, which the load says in one warning.
#include "machine/loader/branches.h"

#include "base/errorlog.h"
#include "base/files.h"
#include "drivers/leastz80.h"
#include "machine/host/machinehost.h"
#include "machine/loader/gamefile.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/romhelpers.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

std::string leastZ80Refusal(const DriverEntry& entry, const GameFileInfo& game)
{
    // The boards of processor and memory only (the Z80 ones, PHOENIX and IGTS+), whose program
    // ROMs (DOTROM files never among them) must fit their ROM area.
    static constexpr DriverBranch kBranches[] = {kLeastZ80Branch, kAceZ80Branch, kPhoenixBranch,
                                                 kIgtsPlusBranch, kSys1Z80Branch};
    if (std::find(std::begin(kBranches), std::end(kBranches), entry.branch) == std::end(kBranches) ||
        entry.programSpace == 0)
        return {};
    uint64_t total = 0;
    for (const std::string& path : programRomFiles(game)) {
        vorn::RegularFile f = vorn::openRegularFile(path);
        if (!f.ok())
            continue; // told as a missing file
        std::fclose(f.file);
        total += f.size;
    }
    if (total <= entry.programSpace)
        return {};
    return "the ROM images hold " + std::to_string(total) + " bytes, more than the " +
           std::to_string(entry.programSpace) + " bytes of the " + std::string(entry.system) +
           " board's ROM area";
}

bool loadLeastZ80(LoadContext& load)
{
    MachineHost& host = load.host;
    const std::string_view system = load.entry.system;
    // The speech ROMs travel behind the program ROMs.
    if (system == "CLEARTONE")
        host.romList.insert(host.romList.end(), load.game.soundRomFiles.begin(),
                            load.game.soundRomFiles.end());
    std::unique_ptr<TLeastZ80> driver = makeLeastZ80(system, load.fileStem, load.basePath, &host.romList);
    if (!driver)
        return false;
    TLeastZ80* d = driver.get();

    LeastZ80Options options;
    if (load.layout && system == "MMM")
        options.reels = layoutReels(*load.layout, 4);
    options.reelOptions.assign(load.game.reelOptions.begin(), load.game.reelOptions.end());
    options.variant = load.game.variant;
    options.romFileCount = static_cast<int32_t>(load.game.romFiles.size());
    options.outputRate = host.sampleRate();
    options.soundManager = host.soundManager();
    options.money = [&host](int32_t in, int32_t out) { host.addMoney(in, out); };
    BoardWiring w = configureLeastZ80(*d, options);
    w.run.batch = batchOf(host, [d] { d->step(); });
    for (const std::string& m : w.messages)
        branchWarning(host, m);

    int coinRow = 0, coinClosed = 0, coinOpen = 0;
    if (auto* mmm = dynamic_cast<TMMM20*>(d)) {
        mmm->sampleEngine = bindSampleEngine(host, system, SampleEngineKind::Mmm);
        installReelBankHooks(w, mmm->reels);
        w.run.romsLoaded = [&host, mmm] {
            host.board.persistence.nvram = mmm->nvramWindow();
            host.board.persistence.nvramLength = mmm->nvramWindowSize();
        };
        coinRow = -1, coinClosed = 100, coinOpen = 5;
    } else if (auto* inder = dynamic_cast<TINDER20*>(d)) {
        inder->sampleEngine = bindSampleEngine(host, system, SampleEngineKind::Inder);
    } else if (dynamic_cast<TWHITTAKER*>(d)) {
        w.inputs.coinSwitches = MachineHost::kCoinSwitchesFirst.data();
    } else if (dynamic_cast<TSUMMITVID*>(d)) {
        w.inputs.coinBitMask = 52;
        coinRow = 3, coinClosed = 180, coinOpen = 50;
    } else if (dynamic_cast<TMARIANVID*>(d)) {
        w.inputs.coinBitMask = 11;
        coinRow = 1, coinClosed = 130, coinOpen = 50;
    }
    if (Z80LeastSound* sound = leastZ80Sound(*d)) {
        initSoundStream(sound->stream, host.sampleRate(), d->map->clock);
        sound->stream.core.smVol = host.soundManager();
    }
    load.ramFileTail = w.persistence.ramFileTail;
    load.clearNvramOnFreshStart = w.persistence.clearNvramOnFreshStart;
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    if (coinClosed > 0)
        initCoinMech(host, coinRow, coinClosed, coinOpen, 0);
    return true;
}
