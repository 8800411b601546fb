// The SYS5 platform's branch: builds TSYS5 with the layout's sound fitting, coin interface,
// rotary switch and reels and the game's speech ROMs, and wires its NVRAM, lamps, LEDs, alpha
// display, reels, coin mech, sound and status lines into the machine object.
#include "machine/loader/branches.h"

#include "devices/reels.h"
#include "drivers/tsys5.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// The host's coin mech on the board: input byte 7, a 100 ms pulse, 5 ms released.
constexpr int kSys5CoinByte = 7;
constexpr int kSys5CoinPulseMs = 100;
constexpr int kSys5CoinGapMs = 5;
constexpr int kSys5LayoutReels = 8;

// The level of the interrupt the board asserts (0 none).
unsigned sys5PendingLevel(const TSYS5& d)
{
    if (d.acia.sr & 0x80)
        return 4;
    if (d.ptm.status & 0x80)
        return 3;
    return 0;
}

} // namespace

std::string sys5StatusLine(const TSYS5& d)
{
    const auto& r = d.reels.r;
    char line[600];
    std::snprintf(
        line, sizeof line,
        "t=%.2fs PC=%06X I%u | ctrl=%04X inh=%02X status=%X | reels %d %d %d %d optos=%X fitted=%d | snd "
        "phrase=%u ctl=%u(last %02X) busy=%d ym=%u/%u | alpha w=%u chg=%u | unmapped r/w=%u/%u | "
        "meters=%04X triac=%04X",
        static_cast<double>(d.cycles64) / TSYS5::kClock, d.board.m68k_cpu.pc & 0xFFFFFF,
        d.board.m68k_cpu.int_mask & 7, d.ctrl, d.inhibits, d.status, r[0].pos, r[1].pos, r[2].pos, r[3].pos,
        d.reels.optos, d.reels.fitted, d.sndWrites, d.sndCtl, d.lastSndCtl, d.upd.busy() ? 1 : 0, d.ymWrites,
        d.ymChanges, d.alphaWrites, d.alpha.changes, d.unmappedReads, d.unmappedWrites, d.meterBank.last,
        d.triacBank.value);
    return line;
}

bool loadSys5(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TSYS5>(load.fileStem, load.basePath, &host.romList);
    TSYS5* d = driver.get();

    Sys5Options options;
    if (load.layout) {
        const tamb::Layout& layout = *load.layout;
        options.soundType = tamb::tagValue(layout, 38, 0);
        options.coinInterface = tamb::tagValue(layout, 161, 0);
        options.rotary = tamb::tagValue(layout, 36, 0);
        options.reels = layoutReels(layout, kSys5LayoutReels);
        options.reelPositions.assign(load.game.reelOptions.begin(),
                                     load.game.reelOptions.begin() + kSys5LayoutReels);
    } else {
        options.soundType = 0;
    }
    options.protocol = load.game.protocol;
    options.dip1 = load.gameConfig.dip[0];
    options.dip2 = load.gameConfig.dip[1];
    // The speech ROM files in the order of their paths; an unreadable one is skipped.
    std::vector<std::string> speech = load.game.soundRomFiles;
    std::sort(speech.begin(), speech.end());
    for (const auto& path : speech) {
        std::ifstream in(path, std::ios::binary);
        if (in)
            options.speechRoms.emplace_back(std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>());
    }
    options.switchMatrix = host.matrix();
    options.outputRate = host.sampleRate();
    BoardWiring w = configureSys5(*d, options);
    w.run.batch = batchOf(host, [d] { d->step(); });
    installReelBankHooks(w, d->reels);
    w.run.minHold = [](int) { return kSys5CoinPulseMs - kCoinBitLeadMs; };
    w.status.line = [d] { return formatM68kRegisters(d->board, sys5PendingLevel(*d)); };
    w.status.debug = [d] { return sys5StatusLine(*d); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    initCoinMech(host, kSys5CoinByte, kSys5CoinPulseMs, kSys5CoinGapMs, 0);
    return true;
}
