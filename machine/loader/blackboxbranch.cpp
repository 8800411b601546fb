// The BLACKBOX platform's branch: builds TBLACKBOX20 with the layout's board options and reels,
// and wires its NVRAM, LED digits, reels, coin mech, sound and status line into the machine
// object.
#include "machine/loader/branches.h"

#include "devices/reels.h"
#include "drivers/tblackbox20.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The host's coin mech on the board: input byte 0, a 100 ms pulse, 5 ms released.
constexpr int kBbCoinByte = 0;
constexpr int kBbCoinPulseMs = 100;
constexpr int kBbCoinGapMs = 5;
constexpr int kBbLayoutReels = 5;
// NVRAM type, reel type, sound type, motor type, relay type, test-run type.
constexpr std::array<int, 6> kBbBoardOptionTags = {100, 101, 104, 121, 122, 123};

} // namespace

std::string blackboxStatusLine(const TBLACKBOX20& d)
{
    const auto& r = d.board.regs;
    const auto& c = d.meterBank.counted;
    char line[700];
    std::snprintf(
        line, sizeof line,
        "t=%.2fs PC=%04X A=%02X B=%02X X=%04X S=%04X CC=%02X | irq=%u nmi=%u resets=%u | reels %d %d %d "
        "%d optos=%02X fitted=%d | latches t1=%02X t2=%02X m=%02X l0=%02X l8=%02X misc=%02X reel=%02X | "
        "tone=%d chg=%u | meters=%02X counted %u %u %u %u %u %u %u %u | triac=%04X | lamp chg=%u | "
        "digits %X%X%X%X%X | nv@%02X w=%u | unmapped r/w=%u/%u",
        static_cast<double>(d.cycles64) / TBLACKBOX20::kClock, r.pc & 0xFFFF, d.board.a(), d.board.b(),
        r.x & 0xFFFF, r.s & 0xFFFF, r.cc, d.board.irqs, d.board.nmis, d.resets, d.reels.r[0].pos,
        d.reels.r[1].pos, d.reels.r[2].pos, d.reels.r[3].pos, d.reels.optos & 0xFF, d.reels.fitted, d.triac1,
        d.triac2, d.meterLatch, d.lampLatch0, d.lampLatch8, d.misc, d.reelLatch, d.tonePeriod, d.toneChanges,
        d.meterBank.last & 0xFF, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], d.triac.value, d.lampWrites,
        d.digit[0] & 0xF, d.digit[1] & 0xF, d.digit[2] & 0xF, d.digit[3] & 0xF, d.digit[4] & 0xF, d.nvAddr,
        d.nvWrites, d.unmappedReads, d.unmappedWrites);
    return line;
}

bool loadBlackbox(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TBLACKBOX20>(load.fileStem, load.basePath, &host.romList);
    TBLACKBOX20* d = driver.get();

    BlackboxOptions options;
    if (load.layout) {
        for (int tag : kBbBoardOptionTags)
            options.boardOptions.emplace_back(tag, tamb::tagValue(*load.layout, tag, 0));
        options.reels = layoutReels(*load.layout, kBbLayoutReels);
        options.reelPositions.assign(load.game.reelOptions.begin(), load.game.reelOptions.end());
    }
    options.switchMatrix = host.matrix();
    options.effects = host.cabinetEffects();
    options.outputRate = host.sampleRate();
    options.roms = host.romList;
    BoardWiring w = configureBlackbox(*d, options);
    w.run.batch = batchOf(host, [d] { d->step(); });
    d->sampleEngine = bindSampleEngine(host, load.entry.system, SampleEngineKind::Blackbox);
    bindMeterHooks(host, d->meterBank, d->triacBank);
    for (const std::string& line : w.messages)
        std::fputs(line.c_str(), stderr);
    load.ramFileTail = true;
    load.clearNvramOnFreshStart = true;

    installReelBankHooks(w, d->reels);
    w.run.minHold = [](int) { return kBbCoinPulseMs - kCoinBitLeadMs; };
    w.status.debug = [d] { return blackboxStatusLine(*d); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    // The configuration form's board options act on the running board; the board ignores tags
    // that are not its options.
    host.displays.setBlackboxOption = [d](int tag, int value) { d->setBoardOption(tag, value); };
    initCoinMech(host, kBbCoinByte, kBbCoinPulseMs, kBbCoinGapMs, 0);
    return true;
}
