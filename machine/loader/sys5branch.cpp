// The SYS5 and SYS5VIDEO platforms' branches: build TSYS5 (or TSYS5V with its video board)
// with the layout's sound fitting, coin interface, rotary switch and reels and the game's speech
// ROMs, and wire its NVRAM, lamps, LEDs, alpha display, reels, coin mech, sound, picture, touch
// screen and status lines into the machine object.
#include "machine/loader/branches.h"

#include "devices/reels.h"
#include "drivers/tsys5.h"
#include "drivers/tsys5v.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <type_traits>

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

unsigned sys5PendingLevel(const TSYS5V& d)
{
    if ((d.acia1.sr & 0x80) || (d.acia2.sr & 0x80))
        return 4;
    const unsigned board = sys5PendingLevel(static_cast<const TSYS5&>(d));
    return board ? board : d.tms.irqLine ? 2 : 0;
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

namespace {

// What both machines take from the layout and the game.
Sys5Options sys5Options(LoadContext& load)
{
    MachineHost& host = load.host;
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
    return options;
}

// The hooks both machines share, then the attachment and the coin mech.
template <class Driver> void attachSys5(LoadContext& load, std::unique_ptr<Driver> driver, BoardWiring w)
{
    MachineHost& host = load.host;
    Driver* d = driver.get();
    w.run.batch = batchOf(host, [d] { d->step(); });
    installReelBankHooks(w, d->reels);
    w.run.minHold = [](int) { return kSys5CoinPulseMs - kCoinBitLeadMs; };
    w.status.line = [d] { return formatM68kRegisters(d->board, sys5PendingLevel(*d)); };
    w.status.debug = [d] {
        if constexpr (std::is_same_v<Driver, TSYS5V>)
            return sys5VideoStatusLine(*d);
        else
            return sys5StatusLine(*d);
    };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    initCoinMech(host, kSys5CoinByte, kSys5CoinPulseMs, kSys5CoinGapMs, 0);
}

} // namespace

std::string sys5VideoStatusLine(const TSYS5V& d)
{
    const auto& regs = d.tms.regs;
    const uint16_t ctl1 = regs[Tms34061::Control1];
    char line[700];
    std::snprintf(
        line, sizeof line,
        "t=%.2fs PC=%06X I%u page=%u | frames=%u blank=%d dispstart=%05X ctl1=%04X ctl2=%04X verint=%04X | "
        "tms r/w=%u/%u ramdac=%u(even %u) pages=%u acia12 w=%u a1 cr=%02X sr=%02X a2 cr=%02X sr=%02X | "
        "touches=%u | snd phrase=%u ym=%u/%u | unmapped r/w=%u/%u | meters=%04X",
        static_cast<double>(d.cycles64) / TSYS5::kClock, d.board.m68k_cpu.pc & 0xFFFFFF,
        d.board.m68k_cpu.int_mask & 7, d.romPage, d.frames, (ctl1 & 0x2000) ? 0 : 1,
        static_cast<unsigned>(regs[Tms34061::DisplayStart]), ctl1, regs[Tms34061::Control2],
        regs[Tms34061::VerticalInterrupt], d.tmsReads, d.tmsWrites, d.ramdacWrites, d.ramdacByteEven,
        d.pageWrites, d.acia12Writes, d.acia1.cr, d.acia1.sr, d.acia2.cr, d.acia2.sr, d.touches, d.sndWrites,
        d.ymWrites, d.ymChanges, d.unmappedReads, d.unmappedWrites, d.meterBank.last);
    return line;
}

bool loadSys5(LoadContext& load)
{
    auto driver = std::make_unique<TSYS5>(load.fileStem, load.basePath, &load.host.romList);
    BoardWiring w = configureSys5(*driver, sys5Options(load));
    attachSys5(load, std::move(driver), std::move(w));
    return true;
}

bool loadSys5Video(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TSYS5V>(load.fileStem, load.basePath, &host.romList);
    TSYS5V* d = driver.get();
    BoardWiring w = configureSys5Video(*d, sys5Options(load));
    // The touch screen: each slice hands the driver the host's touch word when it changed.
    w.run.sliceStart = [d, &host, last = uint32_t{0}, previous = w.run.sliceStart](int32_t cycles) mutable {
        if (previous)
            previous(cycles);
        const uint32_t word = host.analogWord;
        if (word == last)
            return;
        last = word;
        d->touchPress((word >> 31) != 0, (word & 0xFFFF) / 65535.0, ((word >> 16) & 0x7FFF) / 32767.0);
    };
    attachSys5(load, std::move(driver), std::move(w));
    host.analogInput = true;
    return true;
}
