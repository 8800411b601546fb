// The SYS85 platform's branch: builds TSYS85_20 with the layout's interrupt option and reels, and
// wires its NVRAM, two alpha displays, reels, coin mech, sound and status lines into the machine
// object.
#include "machine/loader/branches.h"

#include "devices/reels.h"
#include "drivers/tsys85.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"

#include <cstdio>
#include <memory>

namespace {

// The host's coin mech on the board: input byte 0, a 100 ms pulse, 50 ms released.
constexpr int kSys85CoinByte = 0;
constexpr int kSys85CoinPulseMs = 100;
constexpr int kSys85CoinGapMs = 50;
constexpr int kSys85LayoutReels = 10;

} // namespace

// Prints the positions of the first six reels, though the loader asks the layout for ten. The
// first display appears as text through alphaText, the second just by its change count.
std::string sys85StatusLine(const TSYS85_20& d)
{
    const auto& r = d.reels.r;
    const auto& c = d.meterBank.counted;
    char line[700];
    std::snprintf(
        line, sizeof line,
        "t=%.2fs PC=%04X CC=%02X | irq=%u firq=%u wdog=%d/%u | alpha '%s' rec=%u vfd2 rec=%u | reels %d %d "
        "%d %d %d %d optos=%02X fitted=%d | meters=%02X counted %u %u %u %u %u %u %u %u | triac=%04X en=%d "
        "| 8279 reads=%u lamps=%u | inh=%02X | ay=%u | unmapped r/w=%u/%u",
        static_cast<double>(d.cycles64) / TSYS85_20::kClock, d.board.pc & 0xFFFF, d.board.cc, d.irqTaken,
        d.firqTaken, d.watchdog, d.watchdogResets, alphaText(d.alpha.shown).c_str(), d.alpha.changes,
        d.alpha2.changes, r[0].pos, r[1].pos, r[2].pos, r[3].pos, r[4].pos, r[5].pos, d.reels.optos & 0xFF,
        d.reels.fitted, d.meterBank.last & 0xFF, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7],
        d.triac.value, d.triacEnable, d.kdcReads, d.lampWrites, d.inhibits, d.ayWrites, d.unmappedReads,
        d.unmappedWrites);
    return line;
}

// Fills the options, lets configureSys85 produce the wiring, then adds the run, display, reel and
// status hooks before attachBoard takes the driver and the wiring. The second display's character
// hook is copied out of w into the host, so that has to happen before w is moved.
bool loadSys85(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TSYS85_20>(load.fileStem, load.basePath, &host.romList);
    TSYS85_20* d = driver.get();

    Sys85Options options;
    if (load.layout) {
        // The lambda captures this pointer by value and so does not depend on load. The layout
        // itself is not copied and must still exist whenever layoutTag is called.
        const tamb::Layout* layout = load.layout;
        options.layoutTag = [layout](int tag, int fallback) {
            return tamb::tagValue(*layout, tag, fallback);
        };
        options.reels = layoutReels(*layout, kSys85LayoutReels);
        options.reelPositions.assign(load.game.reelOptions.begin(), load.game.reelOptions.end());
    }
    options.dip1 = load.gameConfig.dip[0];
    options.dip2 = load.gameConfig.dip[1];
    options.switchMatrix = host.matrix();
    options.effects = host.cabinetEffects();
    options.outputRate = host.sampleRate();
    // From here on w is added to, so a hook assigned below replaces whatever configureSys85 put in
    // the same slot.
    BoardWiring w = configureSys85(*d, options);
    w.run.batch = batchOf(host, [d] { d->step(); });
    d->sampleEngine = bindSampleEngine(host, load.entry.system, SampleEngineKind::Sys85);
    bindMeterHooks(host, d->meterBank, d->triacBank);
    load.ramFileTail = true;
    load.clearNvramOnFreshStart = true;

    // Reads the driver's field at call time, so a later brightness change shows without wiring the
    // hook again.
    w.displays.alphaBrightness = [d] { return static_cast<int>(d->alpha.bright); };
    // The second display shows as display 1.
    host.displays.secondSetChar = w.displays.secondAlphaChar;
    host.displays.secondSetBrightness = [d] { return static_cast<int>(d->alpha2.brightness); };
    installReelBankHooks(w, d->reels);
    w.run.minHold = [](int) { return kSys85CoinPulseMs - kCoinBitLeadMs; };
    // The two status hooks differ: this one formats the processor's registers, the next one gives
    // the machine counters and device states.
    w.status.line = [d] { return formatM6809Registers(d->board); };
    w.status.debug = [d] { return sys85StatusLine(*d); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    // As in the other branches, the coin mech is set up after the board is attached, with the same
    // pulse length that minHold is based on.
    initCoinMech(host, kSys85CoinByte, kSys85CoinPulseMs, kSys85CoinGapMs, 0);
    return true;
}
