// The SYS83 platform's branch: builds TSYS83_20 with the layout's reels, and wires its NVRAM,
// alpha and LED displays, reels, coin mech, sound and status line into the machine object.
#include "machine/loader/branches.h"

#include "devices/reels.h"
#include "drivers/tsys83_20.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"

#include <cstdio>
#include <memory>
#include <span>

namespace {

// The host's coin mech on the board: input byte 3, a 100 ms pulse, 50 ms released.
constexpr int kSys83CoinByte = 3;
constexpr int kSys83CoinPulseMs = 100;
constexpr int kSys83CoinGapMs = 50;
constexpr int kSys83LayoutReels = 4;

} // namespace

// Keeps the low eight bits of a cell and passes printable ASCII through; other codes become a
// space, so the text has one character per cell and columns stay in place. A cell of 0x141 gives
// 0x41, 'A', while 0x7F gives a space. The SYS85 status line uses it too, so it stays outside the
// unnamed namespace.
std::string alphaText(std::span<const std::int32_t> cells)
{
    std::string text;
    for (const std::int32_t cell : cells) {
        const int c = cell & 0xFF;
        text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
    }
    return text;
}

std::string sys83StatusLine(const TSYS83_20& d)
{
    const auto& r = d.board.regs;
    const auto& c = d.meterBank.counted;
    char line[700];
    // snprintf cuts the text to fit the buffer and still terminates it. The temporary string from
    // alphaText lives until the call ends, so its c_str() is valid here.
    std::snprintf(
        line, sizeof line,
        "t=%.2fs PC=%04X A=%02X B=%02X X=%04X S=%04X CC=%02X | nmi=%ld irq=%ld | alpha '%s' bytes=%u | "
        "reels %d %d %d %d optos=%02X fitted=%d | meters=%02X counted %u %u %u %u %u %u %u %u | "
        "triac=%04X | E=%02X resets=%u | ptm st=%02X | snd ay=%u tone=%u | unmapped r/w=%u/%u",
        static_cast<double>(d.cycles64) / TSYS83_20::kClock, r.pc & 0xFFFF, d.board.a(), d.board.b(),
        r.x & 0xFFFF, r.s & 0xFFFF, r.cc, static_cast<long>(d.board.nmis), static_cast<long>(d.board.irqs),
        alphaText(d.alpha.shown).c_str(), d.alphaBytes, d.reels.r[0].pos, d.reels.r[1].pos, d.reels.r[2].pos,
        d.reels.r[3].pos, d.reels.optos & 0xFF, d.reels.fitted, d.meterBank.last & 0xFF, c[0], c[1], c[2],
        c[3], c[4], c[5], c[6], c[7], d.triac.value, d.latchE, d.timerResets, d.ptm.status & 0xFF, d.ayWrites,
        d.toneEdges, d.unmappedReads, d.unmappedWrites);
    return line;
}

bool loadSys83(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TSYS83_20>(load.fileStem, load.basePath, &host.romList);
    // The raw pointer is taken before the unique_ptr is moved into the host. The move hands over
    // ownership but leaves the object where it is, so the hooks below can keep using d while the
    // driver lives.
    TSYS83_20* d = driver.get();

    Sys83Options options;
    if (load.layout) {
        options.reels = layoutReels(*load.layout, kSys83LayoutReels);
        options.reelPositions.assign(load.game.reelOptions.begin(), load.game.reelOptions.end());
    }
    std::uint8_t* dips = loadDipBanks(load);
    options.dips = dips;
    options.switchMatrix = host.matrix();
    options.effects = host.cabinetEffects();
    options.outputRate = host.sampleRate();
    options.roms = host.romList;
    // Reads the finished options, so everything above must be filled in first.
    BoardWiring w = configureSys83(*d, options);
    w.run.batch = batchOf(host, [d] { d->step(); });
    d->sampleEngine = bindSampleEngine(host, load.entry.system, SampleEngineKind::Sys83);
    bindMeterHooks(host, d->meterBank, d->triacBank);
    load.ramFileTail = true;
    load.clearNvramOnFreshStart = true;

    installReelBankHooks(w, d->reels);
    // The argument is ignored, so the hold is the same whatever is passed: the coin pulse less the
    // lead time.
    w.run.minHold = [](int) { return kSys83CoinPulseMs - kCoinBitLeadMs; };
    w.status.debug = [d] { return sys83StatusLine(*d); };
    // Both driver and w are moved from here, so hooks put into w after this line would not reach
    // the host.
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    initCoinMech(host, kSys83CoinByte, kSys83CoinPulseMs, kSys83CoinGapMs, 0);
    return true;
}
