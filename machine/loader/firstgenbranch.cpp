// The branches of the first-generation 6809 drivers that the TAMB_MPU4_2005 and TAMB_SC2_2005
// switches pick: TMPU4 and TSCORPION2. Both keep their lamps in the classic record, which the
// machine reads through the classic lamp array refreshed at every slice start.
#include "machine/loader/branches.h"
#include "machine/loader/loadersupport.h"

#include "devices/alpha.h"
#include "drivers/romcrc.h"
#include "drivers/tmpu4classic.h"
#include "drivers/tscorpion2classic.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadgame.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A coin stays on its input for 120,000 cycles: 60 ms on the 2 MHz SCORPION2, 70 ms on the MPU4.
constexpr int32_t kFirstGenCoinCycles = 120000;
constexpr int kMpu4CoinMatrixByte = 5;
constexpr int kDm01DefaultSwitch = 64;
constexpr int kTagDm01Switch = 52;
constexpr int kTagAuxInvert = 23;

int coinBits(const MachineHost& host, int coin)
{
    if (coin < 0 || coin >= static_cast<int>(host.coinTable.size()))
        return 0;
    return host.coinTable[static_cast<std::size_t>(coin)] & 0xFF;
}

// A coin ORs its bits into the board's coin byte for 120,000 cycles. The host has one deferred
// action, so a second coin before it runs replaces it: the action lets go of the bits of every
// coin still held, not only the last one's.
void holdCoinBits(MachineHost& host, std::function<uint8_t&()> coinByte)
{
    auto held = std::make_shared<uint8_t>(0);
    host.board.inputs.coinInsert = [&host, coinByte, held](int coin) {
        const int bits = coinBits(host, coin);
        if (bits == 0)
            return false;
        *held = static_cast<uint8_t>(*held | bits);
        uint8_t& byte = coinByte();
        byte = static_cast<uint8_t>(byte | bits);
        host.deferredCountdown = kFirstGenCoinCycles;
        host.board.run.deferred = [coinByte, held] {
            uint8_t& byte = coinByte();
            byte = static_cast<uint8_t>(byte & ~*held);
            *held = 0;
        };
        return true;
    };
    host.board.inputs.coin = [&host](int coin) { host.board.inputs.coinInsert(coin); };
}

// What the loader adds around a first-generation board's own wiring: the machine reads its lamps
// through the classic lamp array, refreshed at every slice start, runs it in batches and shows its
// registers; its meter pulses count into the machine's money meters.
template <class Driver> void attachFirstGen(LoadContext& load, std::unique_ptr<Driver> driver, BoardWiring w)
{
    MachineHost& host = load.host;
    Driver* d = driver.get();
    ClassicLampArray* lampArray = &loaderState(host).classicLamps;
    *lampArray = {};
    w.displays.classicLamps = lampArray;
    w.run.sliceStart = [d, lampArray](int32_t) { mirrorClassicLamps(d->board.lampRecord, *lampArray); };
    w.run.batch = batchOf(host, [d] { d->board.step(); });
    w.status.line = [d] { return formatM6809Registers(d->board); };
    load.clearNvramOnFreshStart = true;
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    d->board.meterBank.hooks = host.globals.statusHooks;
}

} // namespace

void mirrorClassicLamps(const lamps& from, ClassicLampArray& to)
{
    for (std::size_t n = 0; n < to.on.size(); ++n) {
        const bool lit = from.lamp[n] != 0;
        to.on[n] = lit ? 1 : 0;
        if (lit && to.onTime[n] < 0xFFFF)
            ++to.onTime[n];
    }
}

std::function<void()> offerClassicDisplays(MachineHost& host, BoardWiring& w, const lamps& lamp,
                                           const alpha& display)
{
    ClassicLampArray* lampArray = &loaderState(host).classicLamps;
    *lampArray = {};
    auto cells = std::make_shared<ClassicAlpha>();
    w.displays.classicLamps = lampArray;
    w.displays.classicAlpha = cells.get();
    return [lampArray, cells, &lamp, &display] {
        mirrorClassicLamps(lamp, *lampArray);
        for (std::size_t i = 0; i < cells->chars.size(); ++i)
            cells->chars[i] = static_cast<std::uint8_t>(display.chs[i] & 63);
    };
}

bool loadMpu4Classic(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TMPU4>(load.fileStem, load.basePath, &host.romList);
    TMPU4* d = driver.get();

    std::uint8_t* dips = loadDipBanks(load);
    Mpu4ClassicConfig config;
    config.hopperType = load.config.hopperType;
    config.extenderType = load.config.extenderType;
    config.reelType = load.config.reelType;
    config.ledType = load.config.ledType;
    config.soundType = load.config.soundType;
    config.dip1 = dips[0];
    config.dip2 = dips[1];
    config.dip3 = dips[2];
    config.serialLink = load.config.serialLink;
    config.mainsSenseInhibit = load.config.mainsSenseInhibit;
    // The key bytes are the machine's DIP bytes 3-5 and the column-2 mask its door inversion,
    // which the second-generation board reads in the same switch columns.
    config.k3 = dips[3];
    config.k4 = dips[4];
    config.k5 = dips[5];
    config.column2Mask = static_cast<uint8_t>(load.config.doorInvert);
    // The reel-lamp window is the machine's, so the driver and the host agree on it.
    config.r0 = host.globals.intEntry(39);
    config.c0 = host.globals.intEntry(40);
    config.b = host.globals.intEntry(41);
    // The switch inversion of the AUX inputs is the layout's, as on the second-generation board.
    if (load.layout)
        config.inversion = static_cast<uint8_t>(tamb::tagValue(*load.layout, kTagAuxInvert, 0) & 3);
    config.engine = host.sampleEngine();
    config.sampledFlag = host.globals.flags[0];
    BoardWiring w = configureMpu4Classic(*d, config, host.matrix());
    if (host.globals.classicMpu4)
        *host.globals.classicMpu4 = d;
    attachFirstGen(load, std::move(driver), std::move(w));
    // A coin closes its bit in the coin byte of the switch matrix.
    holdCoinBits(host, [&host]() -> uint8_t& { return host.matrix()[kMpu4CoinMatrixByte]; });
    // A voice of the sampled-sound engine that ends goes to the phrase player's voice-ended
    // handler. The hook outlives this driver, so it asks the machine which driver runs now.
    host.audio.sampleEventHook = [&host](int voice) {
        if (auto* t = dynamic_cast<TMPU4*>(host.driver()))
            t->timerHook(voice);
    };
    return true;
}

bool loadScorpion2Classic(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TSCORPION2>(load.fileStem, load.basePath, &host.romList);
    TSCORPION2* d = driver.get();

    std::uint8_t* dips = loadDipBanks(load);
    Scorpion2ClassicConfig config;
    config.dip1 = dips[0];
    config.dip2 = dips[1];
    config.engine = host.sampleEngine();
    config.sampledSound = load.config.soundDecoded;
    if (load.layout)
        config.dm01SwitchTag = tamb::tagValue(*load.layout, kTagDm01Switch, 255);
    BoardWiring w = configureScorpion2Classic(
        *d, config, host.matrix(),
        load.game.slaveRomFiles.empty() ? std::vector<std::vector<uint8_t>>{}
                                        : readRomImages(load.game.slaveRomFiles, d->board.dm01.rom.size()));
    const Z20BfmDm01& dm = d->board.dm01;
    if (dm.loaded)
        std::fprintf(stderr, "  display board: SLAVEROM %zu file(s), handshake switch %d\n",
                     load.game.slaveRomFiles.size(), dm.switchTag == 255 ? kDm01DefaultSwitch : dm.switchTag);

    attachFirstGen(load, std::move(driver), std::move(w));
    holdCoinBits(host, [d]() -> uint8_t& { return d->board.coinByte; });
    return true;
}
