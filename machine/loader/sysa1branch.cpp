// The ASTRASYSA1 platform's branch: builds TSYSA1 with the layout's FPGA variant, lamp multiplexing,
// identity, link position and SEC options, fits its six reels, hands the host its lamps, LEDs,
// both displays' rings, the link, the YMZ280B samples and its sound, and its status lines.
#include "machine/loader/branches.h"

#include "drivers/tsysa1.h"
#include "layout/layout.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/romhelpers.h"
#include "sound/core/sample.h"

#include <array>
#include <cstdio>
#include <memory>

namespace {

constexpr int kSysa1Reels = 6;
constexpr int kSysa1CoinRow = 2;
constexpr int kSysa1CoinPulseMs = 120;
constexpr int kSysa1CoinGapMs = 5;
// 31 is 0x1F, the low five bits set.
constexpr uint32_t kSysa1KeypadMask = 31;

} // namespace

std::string sysa1StatusLine(const TSYSA1& d)
{
    const SYSA1& b = d.board;
    // Falls back to 1.0 so that a clock rate of zero does not divide by zero. The time field then
    // shows raw cycles: 5000 cycles print as t=5000.00s.
    const double divisor = b.sim40.cpu_hz > 0 ? b.sim40.cpu_hz : 1.0;
    const auto& r = d.reels.r;
    // May be null, in which case both matrix fields print 0.
    const uint8_t* m = b.switchMatrix();
    char text[700];
    const int n = std::snprintf(
        text, sizeof text,
        "t=%.2fs PC=%06X | variant=%d mux=%d id=%d link=%d sec=%d | xdr=%02X xcrb=%X strobe=%02X | out %02X "
        "%02X "
        "%02X %02X %02X %02X | snd play=%d rate=%d | reels %d %d %d %d optos=%X fitted=%d | ymz r/w=%u/%u "
        "unmapped r/w=%u/%u | alpha chg=%u dot chg=%u | lamp/led chg=%u/%u secchg=%u secEn=%d secId=%02X "
        "wdog=%u reset=%u matrix=%u/%u rsr=%02X",
        static_cast<double>(d.cycles64) / divisor, b.m68k_cpu.pc & 0xFFFFFF, d.fpgaVariant, d.muxLamps,
        d.idMode, d.linkId, d.secFitted, d.xdr, d.xcrb, static_cast<unsigned>(d.strobe), d.outDone[0],
        d.outDone[1], d.outDone[2], d.outDone[3], d.outDone[4], d.outDone[5], d.sndPlaying, d.sndRate,
        r[0].pos, r[1].pos, r[2].pos, r[3].pos, d.reels.optos, d.reels.fitted, d.ymzReads, d.ymzWrites,
        d.unmappedReads, d.unmappedWrites, d.alpha.changes, d.dotAlpha.changes, d.lampChanges, d.ledChanges,
        d.secChanges, d.sec.enabled, d.sec.lastId, d.watchdogResets, d.cpuResets, m ? m[0] : 0u,
        m ? m[1] : 0u, b.sim40.reg8(0x07));
    // snprintf returns the length the full text would have had, not what fitted. A result of 750
    // is therefore clamped to 699, the characters actually in the buffer, and a negative error
    // result gives an empty string.
    return std::string(text, static_cast<size_t>(n > 0 ? std::min<int>(n, sizeof text - 1) : 0));
}

// Configures the board from the layout tags first, then fits the reels, link and sound on the
// driver itself, and attaches it last. The dot display hook, coin mech and keypad mask go straight
// to the host after the attachment.
bool loadSysa1(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TSYSA1>(load.fileStem, load.basePath, &host.romList, host.globals);
    TSYSA1* d = driver.get();

    Sysa1Options options;
    const tamb::Layout* layout = load.layout;
    if (layout)
        options.layoutTag = [layout](int tag, int fallback) {
            return tamb::tagValue(*layout, tag, fallback);
        };
    BoardWiring w = configureSysa1(*d, options);

    // Without a layout the table keeps its initial entries, and configureReels still runs for all
    // six reels.
    std::array<ReelEntry, kSysa1Reels> table{};
    if (layout)
        reelsFromLayout(*layout, table.data(), kSysa1Reels);
    std::array<TSYSA1::ReelSetup, kSysa1Reels> reels{};
    std::array<int32_t, kSysa1Reels> positions{};
    // Copies the layout's reel entry field by field into the driver's own struct; the start
    // position comes from the game's reel options, not from the layout.
    for (int i = 0; i < kSysa1Reels; ++i) {
        const ReelEntry& e = table[static_cast<size_t>(i)];
        TSYSA1::ReelSetup& s = reels[static_cast<size_t>(i)];
        s.present = e.present;
        s.optoType = e.opto;
        s.steps = e.steps;
        s.stops = e.stops;
        s.f20 = e.stepsPerStop;
        s.f88 = e.bounce;
        s.invert = e.inverted;
        s.kind = e.kind;
        positions[static_cast<size_t>(i)] = load.game.reelOptions[static_cast<size_t>(i)];
    }
    d->configureReels(reels.data(), kSysa1Reels, positions.data());

    // The link: the driver's sends go out through the machine's link with a fourth value 0.
    LinkSender3 send;
    // The host is captured by reference and its hook is tested at each send, so a hook installed
    // or replaced after loading takes effect. With none installed, the send is dropped.
    wrapLinkSender(send, [&host](int kind, int data, int param, int target) {
        if (host.linkSendHook)
            host.linkSendHook(kind, data, param, target);
    });
    // Holds its own copy of send, because the local one ends with this function. The driver gets 0
    // back whether or not anything was sent.
    d->linkHook = [send](int port, int byte, int baud) {
        if (send)
            send(port, byte, baud);
        return 0;
    };

    if (!load.game.soundRomFiles.empty()) {
        const int panMode = layout ? tamb::tagValue(*layout, 162, 0) : 0;
        // The samples need the host's sample engine. Without one the load is skipped, but the
        // message below is still printed.
        if (Sample* engine = host.sampleEngine()) {
            loadYmz280bSamples(engine->ymz, load.game.soundRomFiles, panMode);
            // The flag is reached through a pointer that may be null, hence the test before
            // writing.
            if (host.globals.flags[0])
                *host.globals.flags[0] = 1;
        }
        std::fprintf(stderr, "  sound: YMZ280B sample memory from %d Sound file(s), pan mode %d\n",
                     static_cast<int>(load.game.soundRomFiles.size()), panMode);
    }
    d->setSampleRate(host.sampleRate());

    // This board is batched by frameStep, where the other branches batch step.
    w.run.batch = batchOf(host, [d] { d->frameStep(); });
    w.run.minHold = [](int) { return kSysa1CoinPulseMs - kCoinBitLeadMs; };
    w.status.line = [d] { return formatM68kRegisters(d->board); };
    w.status.debug = [d] { return sysa1StatusLine(*d); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    // Set on the host rather than in w, which has been moved from by now. The driver fills the
    // value and the dots of the row entry separately, each with its own flag.
    host.displays.dotRowHook[0] = [d](DotRowEntry& e) {
        return popDotAlphaRecord(*d, e.value, e.dots.data(), e.hasValue, e.hasDots);
    };
    initCoinMech(host, kSysa1CoinRow, kSysa1CoinPulseMs, kSysa1CoinGapMs, 0);
    host.keypadMask = kSysa1KeypadMask;
    return true;
}
