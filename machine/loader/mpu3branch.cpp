// The MPU3 platform's branch: builds TMPU3 with the layout's reels and opto freeze, and wires its
// NVRAM, displays, reels, coin mech, sound and status lines into the machine object.
#include "machine/loader/branches.h"

#include "devices/reels.h"
#include "drivers/mpu3.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"

#include <cstdio>
#include <memory>

namespace {

// The host's coin mech on the board: coins are switch numbers, a 100 ms pulse, 50 ms released.
constexpr int kMpu3CoinByte = -1;
constexpr int kMpu3CoinPulseMs = 100;
constexpr int kMpu3CoinGapMs = 50;
// Sets how many reels are asked of the layout; the status line prints the same five.
constexpr int kMpu3LayoutReels = 5;

} // namespace

// Reads the board's live state without changing it. The fitted field is the reel bank's mask in
// hex, with bit n standing for reel n, so five fitted reels show as 1F. Time is total cycles over
// the board clock, in seconds.
std::string mpu3StatusLine(const TMPU3& d)
{
    const MPU3& b = d.board;
    const auto& r = b.regs;
    char line[700];
    std::snprintf(
        line, sizeof line,
        "t=%.2fs PC=%04X A=%02X B=%02X X=%04X S=%04X CC=%02X | irqs=%ld | strobe=%d drive=%d | pia cr "
        "%02X/%02X "
        "%02X/%02X %02X/%02X %02X/%02X | ptm=%02X | reels %d %d %d %d %d optos=%02X fitted=%X | meters=%02X "
        "triacs=%04X | alpha en=%d chg=%u | led chg=%u | aux=%d | unmapped w=%u",
        static_cast<double>(d.Total_cycles) / MPU3::kClock, r.pc & 0xFFFF, b.a(), b.b(), r.x & 0xFFFF,
        r.s & 0xFFFF, r.cc, static_cast<long>(b.irqs), b.strobe.bits, b.strobe.enable, b.ic3.cra, b.ic3.crb,
        b.ic4.cra, b.ic4.crb, b.ic5.cra, b.ic5.crb, b.ic6.cra, b.ic6.crb, b.ptm.status & 0xFF,
        b.reels.r[0].pos, b.reels.r[1].pos, b.reels.r[2].pos, b.reels.r[3].pos, b.reels.r[4].pos,
        b.reels.optos & 0xFF, b.reels.fittedMask, b.z20meters.last & 0xFF, b.triac.value, b.alpha.enabled,
        b.alpha.changes, b.led.changes, b.aux, b.unmappedWrites);
    return line;
}

// Fills the options from the layout, the configuration and the host, lets configureMpu3 build the
// wiring, then adds the hooks that need the host or the driver pointer. With no layout, the reels,
// saved positions and opto freeze stay at their option defaults.
bool loadMpu3(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TMPU3>(load.fileStem, load.basePath, &host.romList);
    TMPU3* d = driver.get();

    Mpu3Options options;
    if (load.layout) {
        options.reels = layoutReels(*load.layout, kMpu3LayoutReels);
        options.reelPositions.assign(load.game.reelOptions.begin(), load.game.reelOptions.end());
        // A layout that lacks tag 6 gives 0.
        options.optoFreeze = tamb::tagValue(*load.layout, 6, 0);
    }
    // The banks must be loaded before configureMpu3 runs, since their address is handed over in
    // the options.
    std::uint8_t* dips = loadDipBanks(load);
    options.dips = dips;
    options.switchMatrix = host.matrix();
    options.aux = load.config.aux;
    options.meterSense = load.config.meterSense;
    options.meterMask = load.config.meterMask;
    options.effects = host.cabinetEffects();
    options.outputRate = host.sampleRate();
    options.roms = host.romList;
    BoardWiring w = configureMpu3(*d, options);
    // The board holds its two DIP values as its own fields, so a later change in the banks has to
    // be copied across by this callback. It reads the first two banks only.
    copyDipBanksOnChange(load, d, [d](const std::uint8_t* banks) {
        d->board.dip1 = banks[0];
        d->board.dip2 = banks[1];
    });
    // The batch steps the board itself, where the MPU1 and MPU2 branches step the driver object.
    w.run.batch = batchOf(host, [d] { d->board.step(); });
    d->sampleEngine = bindSampleEngine(host, load.entry.system, SampleEngineKind::Mpu3);
    bindMeterHooks(host, d->board.z20meters, d->board.z20triacs);
    // Only a request left in the load context; nothing is cleared at this point.
    load.clearNvramOnFreshStart = true;

    w.displays.alphaBrightness = [d] { return static_cast<int>(d->board.alpha.brightness); };
    installReelBankHooks(w, d->board.reels);
    w.run.minHold = [](int) { return kMpu3CoinPulseMs - kCoinBitLeadMs; };
    w.status.debug = [d] { return mpu3StatusLine(*d); };
    // The hooks above captured d, not the unique_ptr, so they stay valid after ownership moves to
    // the host.
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    initCoinMech(host, kMpu3CoinByte, kMpu3CoinPulseMs, kMpu3CoinGapMs, 0);
    return true;
}
