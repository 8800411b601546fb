// The SCORPION1 platform's branch: builds TSCORPION1_20 with the layout's display-board switch,
// ROM scrambling, sound choice, sense switches and reels, and wires its NVRAM, displays, display
// board frames, reels, coin mech, sound and status lines into the machine object.
#include "machine/loader/branches.h"

#include "cpu/mc6809.h"
#include "devices/reels.h"
#include "drivers/tscorpion1.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"

#include <cstdio>
#include <memory>

namespace {

// The host's coin mech on the board: input byte 0, a 100 ms pulse, 5 ms released.
constexpr int kSc1CoinByte = 0;
constexpr int kSc1CoinPulseMs = 100;
constexpr int kSc1CoinGapMs = 5;
constexpr int kSc1LayoutReels = 6;
constexpr int kSc1SenseSwitches = 10;
constexpr int kSenseTag = 99;

} // namespace

bool loadScorpion1(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TSCORPION1_20>(load.fileStem, load.basePath, &host.romList);
    TSCORPION1_20* d = driver.get();

    Scorpion1Options options;
    options.protocol = load.game.protocol;
    if (load.layout) {
        const tamb::Layout* layout = load.layout;
        options.layoutTag = [layout](int tag, int fallback) {
            return tamb::tagValue(*layout, tag, fallback);
        };
        for (int i = 0; i < kSc1SenseSwitches; ++i)
            options.senseList.push_back(tamb::tagArrayValue(*layout, kSenseTag, i, 255));
        options.reels = layoutReels(*layout, kSc1LayoutReels);
        options.reelPositions.assign(load.game.reelOptions.begin(), load.game.reelOptions.end());
    }
    options.slaveRoms = load.game.slaveRomFiles;
    options.soundRoms = load.game.soundRomFiles;
    options.switchMatrix = host.matrix();
    options.outputRate = host.sampleRate();
    BoardWiring w = configureScorpion1(*d, options);
    bindMeterHooks(host, d->meterBank, d->triacBank);
    w.run.batch = batchOf(host, [d] { d->step(); });
    load.ramFileTail = true;
    load.clearNvramOnFreshStart = true;

    installReelBankHooks(w, d->reels);
    w.run.minHold = [](int) { return kSc1CoinPulseMs - kCoinBitLeadMs; };
    w.status.line = [d] { return formatM6809Registers(d->board); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    initCoinMech(host, kSc1CoinByte, kSc1CoinPulseMs, kSc1CoinGapMs, 0);
    return true;
}
