// The second-generation SCORPION2 branch: builds TSCORPION2_20, or TSCORPION2V with the Adder 2
// video board for SCORPION2VIDEO, and wires NVRAM, displays, display-board frames, reels, coin
// mech, sound and status lines into the machine object. The display board runs inside the main
// board's step, so no slice hook runs it again.
#include "machine/loader/branches.h"

#include "devices/reels.h"
#include "drivers/tscorpion2.h"
#include "drivers/tscorpion2v.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/romhelpers.h"

#include <array>
#include <cstdio>
#include <memory>

namespace {

// The host's coin mech on the board: input byte 10, a 100 ms pulse, 5 ms released.
constexpr int kSc2CoinByte = 10;
// Also sets the minimum hold given to the run loop, so the two stay in step when this changes.
constexpr int kSc2CoinPulseMs = 100;
constexpr int kSc2CoinGapMs = 5;
constexpr int kSc2LayoutReels = 6;

} // namespace

// Shows the main board, then the video board's part when the driver has one. Reading it changes
// nothing in the machine.
std::string scorpion2StatusLine(const TSCORPION2_20& d)
{
    const auto& r = d.reels.r;
    char line[700];
    int n = std::snprintf(line, sizeof line,
                          "t=%.2fs PC=%04X bank=%d CC=%02X | irq=%u firq=%u en=%02X ctl=%02X blank=%d | "
                          "reels %d %d %d %d %d %d "
                          "optos=%02X fitted=%d | snd phrase=%u busy=%d vol=%d ymz=%u | meters=%02X "
                          "triac=%04X inh=%02X | dm push=%ld "
                          "| unmapped r/w=%u/%u",
                          static_cast<double>(d.cycles64) / TSCORPION2_20::kClock, d.board.pc & 0xFFFF,
                          d.bank, d.board.cc, d.irqTaken, d.firqTaken, d.irqEnable, d.r2328, d.blank,
                          r[0].pos, r[1].pos, r[2].pos, r[3].pos, r[4].pos, r[5].pos, d.reels.optos & 0xFF,
                          d.reels.fitted, d.sndWrites, d.upd.busy() ? 1 : 0, d.vol, d.ymzAccess,
                          d.meterBank.last & 0xFF, d.triac.value, d.inhibits,
                          static_cast<long>(d.dm01.pushes), d.unmappedReads, d.unmappedWrites);
    // snprintf returns the length the full text needed, not what it stored. Without the check
    // against the buffer size, a truncated first part would put line + n past the end and wrap the
    // remaining size.
    if (const auto* v = dynamic_cast<const TSCORPION2V*>(&d);
        v && n > 0 && n < static_cast<int>(sizeof line)) {
        const ADDER2_CPU& a = v->adder;
        std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n),
                      " | adder PC=%04X frames=%u page=%02X c101=%02X in/out=%u/%u hop=%d e2st=%d",
                      a.pc & 0xFFFF, a.frames, a.screenPage, a.c101, a.bytesIn, a.bytesOut,
                      v->hopperRunning ? 1 : 0, v->e2state);
    }
    return line;
}

// The order matters: the driver is built, its options gathered, configureScorpion2 produces the
// wiring, and the hooks are then added or replaced before the board is attached. Both board types
// are handled through the base pointer, with a cast where the video board differs.
bool loadScorpion2(LoadContext& load)
{
    MachineHost& host = load.host;
    const bool withVideo = load.game.system == "SCORPION2VIDEO";
    std::unique_ptr<TSCORPION2_20> driver;
    if (withVideo)
        driver = std::make_unique<TSCORPION2V>(load.fileStem, load.basePath, &host.romList);
    else
        driver = std::make_unique<TSCORPION2_20>(load.fileStem, load.basePath, &host.romList);
    // Stays usable in the lambdas after the unique_ptr is moved to the host, since the move hands
    // over ownership without moving the object.
    TSCORPION2_20* d = driver.get();

    Scorpion2Options options;
    options.protocol = load.game.protocol;
    if (load.layout) {
        const tamb::Layout* layout = load.layout;
        options.layoutTag = [layout](int tag, int fallback) {
            return tamb::tagValue(*layout, tag, fallback);
        };
        std::array<ReelEntry, kSc2LayoutReels> table{};
        reelsFromLayout(*layout, table.data(), static_cast<int>(table.size()));
        // Absent reels are passed on with 0 steps instead of being skipped, so each row's place
        // still equals its reel number.
        for (const ReelEntry& e : table)
            options.reels.push_back({e.present ? e.steps : 0, e.stops, e.opto, e.inverted});
    }
    // The same banks serve twice: as the starting switches in the options, and through the change
    // callback below, which copies banks 0 and 1 into the driver.
    std::uint8_t* dips = loadDipBanks(load);
    options.dips = dips;
    options.slaveRoms = load.game.slaveRomFiles;
    options.soundRoms = load.game.soundRomFiles;
    options.vidRoms = load.game.videoRomFiles;
    options.variant = load.game.variant;
    options.switchMatrix = host.matrix();
    options.engine = host.sampleEngine();
    options.outputRate = host.sampleRate();
    BoardWiring w = configureScorpion2(*d, options);
    copyDipBanksOnChange(load, d, [d](const std::uint8_t* banks) {
        d->dip1 = banks[0];
        d->dip2 = banks[1];
    });
    bindMeterHooks(host, d->meterBank, d->triacBank);
    // The video driver has to be run through stepAll, called on its own type; the plain board uses
    // step.
    if (auto* video = dynamic_cast<TSCORPION2V*>(d))
        w.run.batch = batchOf(host, [video] { video->stepAll(); });
    else
        w.run.batch = batchOf(host, [d] { d->step(); });
    // The speech ROM joins the Sound files by name; the sample player takes them as the game file
    // lists them.
    if (!load.game.soundRomFiles.empty()) {
        // Layout tag 162 supplies the pan mode; it is 0 when the tag or the whole layout is
        // absent.
        const int panMode = load.layout ? tamb::tagValue(*load.layout, 162, 0) : 0;
        loadYmz280bSamples(d->ymz(), load.game.soundRomFiles, panMode);
        if (host.sampleEngine() && host.globals.flags[0])
            *host.globals.flags[0] = 1;
    }
    load.ramFileTail = true;
    load.clearNvramOnFreshStart = true;

    // Set aside before installReelBankHooks and put back after it, so the position hook from
    // configureScorpion2 is the one that stays.
    auto reelPosition = std::move(w.reels.position); // the video board's machine reports every reel at 0
    installReelBankHooks(w, d->reels);
    w.reels.position = std::move(reelPosition);
    // The pulse length less the lead time, whatever the argument.
    w.run.minHold = [](int) { return kSc2CoinPulseMs - kCoinBitLeadMs; };
    // With no display board loaded the hook is removed, so the host has no dot matrix to ask for.
    if (!d->dm01.loaded)
        w.displays.dotMatrix = nullptr;
    w.status.line = [d] { return formatM6809Registers(d->board); };
    w.status.debug = [d] { return scorpion2StatusLine(*d); };
    // driver and w are moved from here, so every hook must be in place before this call.
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    // Set up after the board is attached, with the same pulse length that minHold uses.
    initCoinMech(host, kSc2CoinByte, kSc2CoinPulseMs, kSc2CoinGapMs, 0);
    return true;
}
