// The branches of the first-generation 6809 drivers that the TAMB_MPU4_2005 and TAMB_SC2_2005
// switches pick: TMPU4 and TSCORPION2. Both keep their lamps in the classic record, which the
// machine reads through the classic lamp array refreshed at every slice start.
#include "machine/loader/branches.h"
#include "machine/loader/loadersupport.h"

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
constexpr int32_t kMpu4ClassicNvram = 2048;
constexpr int kDm01Scorpion2Type = 7;
constexpr int kDm01DefaultSwitch = 64;
constexpr int kTagDm01Switch = 52;
constexpr int kTagAuxInvert = 23;

// A display cell as the machine draws it: codes 1-31 are the letters of the 6-bit set.
int classicAlphaChar(int32_t cell)
{
    const int code = cell & 0xFF;
    return code > 0 && code < 32 ? code + 64 : code;
}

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

// The pods' reset: the board's page and counters, the reels back at their start with a step size
// of 8, and the display, lamps and strobe cleared.
void resetMpu4ClassicPods(MPU4& b)
{
    b.page = 0;
    b.instrCount = 0;
    b.acSense = 0;
    b.reelOpto = 0;
    b.reelRecord.step_size.fill(8);
    b.reelRecord.changed.fill(0);
    b.reelRecord.old.fill(0);
    b.alphaRecord.clear();
    b.lampRecord = {};
    b.strobe = {};
    b.strobeBits = 0;
    b.lampDrive = 0;
    b.lampDriveLeft = 0;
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

std::string scorpion2ClassicStatusLine(const TSCORPION2& d)
{
    const Z20BfmDm01& dm = d.board.dm01;
    char line[200];
    std::snprintf(line, sizeof line, "dm push=%ld irq=%ld bad=%ld pc=%04X sw64=%d | main pc=%04X",
                  static_cast<long>(dm.pushes), static_cast<long>(dm.irqs), static_cast<long>(dm.badAccess),
                  dm.pc & 0xFFFF, d.board.matrix[8] & 1, d.board.pc & 0xFFFF);
    return line;
}

std::string mpu4ClassicStatusLine(const TMPU4& d)
{
    const MPU4& b = d.board;
    char line[300];
    std::snprintf(line, sizeof line,
                  "t=%.2fs PC=%04X CC=%02X page=%d | strobe=%d drive=%d | reels %d %d %d %d optos=%02X | "
                  "meters=%02X triac=%04X | alpha en=%d",
                  static_cast<double>(d.Total_cycles) / TMPU4::kClock, b.pc & 0xFFFF, b.cc, b.page,
                  b.strobe.column, b.lampDrive, b.reelRecord.pos[0], b.reelRecord.pos[1], b.reelRecord.pos[2],
                  b.reelRecord.pos[3], b.reelOpto, b.meterLevel.level & 0xFF, b.triac.value,
                  b.alphaRecord.enabled);
    return line;
}

bool loadMpu4Classic(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TMPU4>(load.fileStem, load.basePath, &host.romList);
    TMPU4* d = driver.get();

    LoaderMachineState& state = loaderState(host);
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
    configureMpu4Classic(*d, config, host.matrix());
    if (host.globals.classicMpu4)
        *host.globals.classicMpu4 = d;
    host.cyclesPerSecond = TMPU4::kClock;
    load.clearNvramOnFreshStart = true;

    ClassicLampArray* lampArray = &state.classicLamps;
    *lampArray = {};
    BoardWiring w;
    w.displays.classicLamps = lampArray;
    w.displays.ledBlock = d->board.ledRecord.digits.data();
    w.outputs.bytes = reinterpret_cast<const uint8_t*>(&d->board.meterLines);
    w.outputs.triacPort = &d->board.triac.value;
    w.persistence.nvram = d->board.memory.data();
    w.persistence.nvramLength = kMpu4ClassicNvram;
    w.reels.position = [d](int reel) {
        return reel >= 0 && reel < reels::kReels ? d->board.reelRecord.pos[static_cast<std::size_t>(reel)]
                                                 : 0;
    };
    w.run.step = [d] { d->board.step(); };
    w.run.batch = batchOf(host, [d] { d->board.step(); });
    w.run.reset = [d] { resetMpu4ClassicPods(d->board); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    // Meter pulses count into the machine's money meters.
    d->board.meterBank.hooks = host.globals.statusHooks;
    host.board.displays.lamps = &d->board.z20lamps;
    host.board.displays.lampCount = MPU4::kTimedLamps;
    // The AUX ports are ic5's output bits.
    host.board.outputs.aux1 = [d] { return static_cast<uint32_t>(d->board.ic5.ora & d->board.ic5.ddra); };
    host.board.outputs.aux2 = [d] { return static_cast<uint32_t>(d->board.ic5.orb & d->board.ic5.ddrb); };
    host.board.run.sliceStart = [d, lampArray](int32_t) {
        mirrorClassicLamps(d->board.lampRecord, *lampArray);
    };
    host.board.displays.alphaChar = [d](int position) {
        const alpha& a = d->board.alphaRecord;
        if (!a.enabled || position < 0 || position >= alpha::kCells)
            return -1;
        return classicAlphaChar(a.chs[static_cast<std::size_t>(position)]);
    };
    // A coin closes its bit in the coin byte of the switch matrix.
    holdCoinBits(host, [&host]() -> uint8_t& { return host.matrix()[kMpu4CoinMatrixByte]; });
    host.board.status.line = [d] { return formatM6809Registers(d->board); };
    host.board.status.debug = [d] { return mpu4ClassicStatusLine(*d); };
    host.board.persistence.powerDown = [d] { return mpu4ClassicPowerFail(*d); };
    // The AY, and the YM2413 of sound type 4, render at the machine's own rate.
    host.board.sound.mix = [d, scratch = std::vector<int16_t>()](float* out, int count, int) mutable {
        if (count <= 0)
            return;
        scratch.resize(static_cast<std::size_t>(count));
        d->board.ay.update(scratch.data(), count);
        for (int i = 0; i < count; ++i)
            out[i] += scratch[static_cast<std::size_t>(i)];
        if (d->board.config.soundType != 4)
            return;
        d->board.ym.fill(scratch.data(), count);
        for (int i = 0; i < count; ++i)
            out[i] += scratch[static_cast<std::size_t>(i)];
    };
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

    LoaderMachineState& state = loaderState(host);
    std::uint8_t* dips = loadDipBanks(load);
    Scorpion2ClassicConfig config;
    config.dip1 = dips[0];
    config.dip2 = dips[1];
    config.engine = host.sampleEngine();
    config.sampledSound = load.config.soundDecoded;
    configureScorpion2Classic(*d, config, host.matrix());
    host.cyclesPerSecond = TSCORPION2::kClock;
    load.clearNvramOnFreshStart = true;

    Z20BfmDm01& dm = d->board.dm01;
    dm.type = kDm01Scorpion2Type;
    if (load.layout)
        dm.switchTag = tamb::tagValue(*load.layout, kTagDm01Switch, 255);
    if (!load.game.slaveRomFiles.empty())
        dm.loadRomImages(readRomImages(load.game.slaveRomFiles, dm.rom.size()));

    ClassicLampArray* lampArray = &state.classicLamps;
    *lampArray = {};
    BoardWiring w;
    w.displays.classicLamps = lampArray;
    w.displays.ledBlock = d->board.ledRecord.digits.data();
    w.outputs.bytes = reinterpret_cast<const uint8_t*>(&d->board.meterRecord);
    w.outputs.triacPort = &d->board.triac.value;
    w.persistence.nvram = d->board.ram.data();
    w.persistence.nvramLength = TSCORPION2::kRamSize;
    w.reels.position = [d](int reel) {
        return reel >= 0 && reel < 6 ? d->board.reelRecord.reels[static_cast<std::size_t>(reel)].pos : 0;
    };
    w.run.step = [d] { d->board.step(); };
    w.run.batch = batchOf(host, [d] { d->board.step(); });
    w.run.reset = [d] { d->board.clearLatches(); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    d->board.meterBank.hooks = host.globals.statusHooks;
    if (dm.loaded) {
        host.board.displays.dotMatrix = [d](uint8_t* frame) { return d->board.dm01.nextFrame(frame); };
        std::printf("  display board: SLAVEROM %zu file(s), handshake switch %d\n",
                    load.game.slaveRomFiles.size(), dm.switchTag == 255 ? kDm01DefaultSwitch : dm.switchTag);
    }
    host.board.run.sliceStart = [d, lampArray](int32_t) {
        mirrorClassicLamps(d->board.lampRecord, *lampArray);
    };
    host.board.displays.alphaChar = [d](int position) {
        const BFMalpha& a = d->board.display;
        if (!a.enabled || position < 0 || position >= BFMalpha::kCells)
            return -1;
        return static_cast<int>(a.chs[static_cast<std::size_t>(position)] & 0xFF);
    };
    host.board.reels.configure = [d](int reel, int steps, int adjust, bool inverted, int optoType) {
        if (reel < 0 || reel >= 6)
            return;
        auto& r = d->board.reelRecord.reels[static_cast<std::size_t>(reel)];
        r.steps = steps > 0 ? steps : 96;
        r.adjust = adjust;
        r.inverted = inverted;
        r.flag = optoType;
        r.present = true;
        switch (optoType) {
        case 1: r.startopto = 4, r.endopto = 6; break;
        case 2: r.startopto = 1, r.endopto = 4; break;
        case 3: r.startopto = 0, r.endopto = 4; break;
        default: r.startopto = 6, r.endopto = 8; break;
        }
    };
    holdCoinBits(host, [d]() -> uint8_t& { return d->board.coinByte; });
    host.board.status.line = [d] { return formatM6809Registers(d->board); };
    host.board.status.debug = [d] { return scorpion2ClassicStatusLine(*d); };
    // The YM2413 renders at the machine's own rate.
    host.board.sound.fill = [d](int16_t* out, int count) { d->board.ym.fill(out, count); };
    return true;
}
