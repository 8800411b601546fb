// The IMPACT platform's branch: builds TIMPACT with the layout's reels and SEC unit, its sound ROM
// from the Sound files, and wires its NVRAM, lamps, digits, VFD, reels, coin mech, notes, sound
// and status lines into the machine object.
#include "machine/loader/branches.h"

#include "devices/reels.h"
#include "drivers/timpact.h"
#include "drivers/timpactv.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/romhelpers.h"

#include "layout/layout.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

constexpr int kImpactCoinByte = 9;
constexpr int kImpactCoinPulseMs = 100;
constexpr int kImpactCoinGapMs = 5;
constexpr int kImpactCoinTimer = 80; // board housekeeping periods the coin pattern is held
constexpr int kImpactLayoutReels = 10;
constexpr int kImpactReelPlatform = 3;
constexpr int kImpactReelDrawOffset = 7;
constexpr int kTagSecFitted = 30;

// The note a cabinet note button gives: the aux code of its channel.
int impactNoteChannel(int code)
{
    // 0 means the code is no note button; the noteCode hook relies on that to ignore it.
    switch (code) {
    case 0x20: return 3;
    case 0x40: return 2;
    case 0x80: return 1;
    default: return 0;
    }
}

} // namespace

std::string impactStatusLine(const TIMPACT& d)
{
    const IMPACT& b = d.board;
    // Adds up the bounce counters of the first six reels, so the line shows one total instead of
    // six figures.
    uint32_t bounce = 0;
    for (int i = 0; i < 6; ++i)
        bounce += b.z20reels.r[static_cast<size_t>(i)].bounceSeq;
    // snprintf cuts the text at 399 characters plus the terminator, so a longer line is shortened
    // rather than overrunning the buffer.
    char line[400];
    std::snprintf(
        line, sizeof line,
        "t=%.2fs PC=%06X | strobe=%d level=%d inhibits=%02X triacs=%X payen=%d | ssp frames=%u "
        "replies=%u enabled=%d inh=%04X note=%d baudB=%d | alpha chg=%u bright=%d | led chg=%u | hop %d "
        "%d | bounce %u",
        static_cast<double>(b.cycles64) / TIMPACT::kClock, b.m68k_cpu.pc & 0xFFFFFF, b.source, b.lampLevel,
        b.inhibits, b.triacValue, b.payenA6, b.ssp.frames, b.ssp.replies, b.ssp.enabled, b.ssp.inhibits,
        b.ssp.noteState, b.duart.s.baud[1], b.z20alpha.changes, b.z20alpha.brightness, b.z20led.changes,
        b.z20hop[0].motor, b.z20hop[1].motor, bounce);
    return line;
}

// Builds the driver, configures it into a BoardWiring, adds this platform's own hooks to that
// wiring, and attaches both to the host at the end. The hooks capture raw pointers and references
// into the driver, which stay good after the move because only its ownership changes hands. They
// must not be called once that driver is destroyed.
bool loadImpact(LoadContext& load)
{
    MachineHost& host = load.host;
    const bool withVideo = load.entry.system == "IMPACTVIDEO";
    std::unique_ptr<TIMPACT> driver;
    // Stays null for the plain board; the code below tests it to tell the two variants apart.
    TIMPACTV* video = nullptr;
    if (withVideo) {
        auto v = std::make_unique<TIMPACTV>(load.fileStem, load.basePath, &host.romList);
        // Taken before the owner is converted to the base type, since video-only calls such as
        // touch and loadRoms need the derived pointer.
        video = v.get();
        driver = std::move(v);
    } else {
        driver = std::make_unique<TIMPACT>(load.fileStem, load.basePath, &host.romList);
    }
    TIMPACT* d = driver.get();
    IMPACT& b = d->board;

    ImpactOptions options;
    options.protocol = load.game.protocol;
    options.switchMatrix = host.matrix();
    options.effects = host.cabinetEffects();
    // The board is given the same timer and tag that the coinInsert hook below tests and sets.
    options.coinTimer = host.globals.cointimer;
    options.coinTag = host.globals.coinTag;
    if (load.layout)
        options.secFitted = tamb::tagValue(*load.layout, kTagSecFitted, 0) != 0;
    BoardWiring w = video ? configureImpactVideo(*video, options) : configureImpact(*d, options);
    if (video) {
        // A failed ROM only changes the printed line; the load goes on and still returns true.
        const bool ok = video->loadRoms(load.game.romFiles, load.game.videoRomFiles, load.game.variant);
        for (const std::string& m : video->messages)
            std::fprintf(stderr, "  %s\n", m.c_str());
        std::fprintf(stderr,
                     "  IMPACT VIDEO: program %d file(s), VIDROM %d file(s) (graphics, then questions)%s\n",
                     static_cast<int>(load.game.romFiles.size()),
                     static_cast<int>(load.game.videoRomFiles.size()), ok ? "" : " - a file did not load");
        // The touch screen takes the press edge of the cabinet's touch word: bit 31 down, x in
        // bits 0-15 of 65535, y in bits 16-30 of 32767. The host hands the word over as it
        // changes, once it takes analog input.
        host.analogInput = true;
        // Shared ownership lets the press state outlive this function and stay one value across
        // copies of the hook.
        auto pressed = std::make_shared<bool>(false);
        w.inputs.touch = [video, pressed](uint32_t word) {
            const bool down = (word & 0x80000000u) != 0;
            if (down && !*pressed) {
                // Both axes are scaled to 0-255 and rounded by adding 0.5: x = 32768 gives 127.502
                // and becomes 128. For y the mask 0x7FFF keeps the press bit out of the
                // coordinate.
                const double x = (word & 0xFFFF) * 255.0 / 65535.0;
                const double y = ((word >> 16) & 0x7FFF) * 255.0 / 32767.0;
                video->touch(static_cast<int>(x + 0.5), static_cast<int>(y + 0.5));
            }
            *pressed = down;
        };
    }
    if (load.layout) {
        // Zero-initialised, because reelsFromLayout writes only the slots of reels the layout has.
        std::array<ReelEntry, kImpactLayoutReels> table{};
        reelsFromLayout(*load.layout, table.data(), static_cast<int>(table.size()));
        setupReelBank(b.z20reels, table.data(), static_cast<int>(table.size()), kImpactReelPlatform,
                      kImpactReelDrawOffset, &load.game.reelOptions);
    }
    installReelBankHooks(w, b.z20reels);

    // The speech ROM: the Sound files in path order, end to end.
    std::vector<std::string> sounds = load.game.soundRomFiles;
    // The order is by characters, not by number: "s10.bin" comes before "s2.bin". It decides where
    // each file lands in the speech ROM.
    std::sort(sounds.begin(), sounds.end());
    b.updRom.clear();
    for (const std::string& path : sounds) {
        std::ifstream in(path, std::ios::binary);
        b.updRom.insert(b.updRom.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::fprintf(stderr, "  sound: uPD7759 speech ROM %u bytes from %d file(s)\n",
                 static_cast<unsigned>(b.updRom.size()), static_cast<int>(sounds.size()));

    w.run.batch = batchOf(host, [d] { d->step(); });
    w.run.minHold = [](int) { return kImpactCoinPulseMs - kCoinBitLeadMs; };
    w.inputs.button = [](int code, int, int) {
        return (code >= 47 && code <= 49) || (code >= 59 && code <= 61);
    };
    // Gives 3 only while the SSP is enabled and its inhibit word is not zero, otherwise 0.
    w.inputs.buttonEnabled = [&b] { return b.ssp.enabled && b.ssp.inhibits ? 3 : 0; };
    w.inputs.noteCode = [&b](int code) {
        const int channel = impactNoteChannel(code);
        // A note is taken only when the code has a channel, the note state is 0 and no note is
        // pending; otherwise the press is dropped. Code 0x20 inserts on channel 3.
        if (channel && b.ssp.noteState == 0 && !b.ssp.notePending)
            b.ssp.insertNote(channel);
    };
    // The cabinet key is DUART 1 input 5, closed low.
    w.inputs.keySwitch = [&b](bool down) {
        // Only bit 5 changes: inputs of 0xFF become 0xDF with the key down, and the bit is set
        // again when it is released.
        b.setDuartInputs(static_cast<uint8_t>(down ? b.duart.s.ip & ~0x20 : b.duart.s.ip | 0x20));
    };
    MachineHost* h = &host;
    // Returns true only when the coin was accepted. A coin is refused while the timer of the
    // previous one is running, when its index lies outside the table, or when its entry has no
    // bits in the low byte.
    w.inputs.coinInsert = [h, &b](int coin) {
        int32_t& timer = *h->globals.cointimer;
        if (timer != 0 || coin < 0 || coin >= static_cast<int>(h->coinTable.size()))
            return false;
        const int bits = h->coinTable[static_cast<size_t>(coin)] & 0xFF;
        if (bits == 0)
            return false;
        // The coin's bits are ORed in so that other switches in the same byte stay as they are.
        b.matrix[kImpactCoinByte] = static_cast<uint8_t>(b.matrix[kImpactCoinByte] | bits);
        // The nonzero timer is also what blocks the next coin until the count is back at 0.
        timer = kImpactCoinTimer;
        *h->globals.coinTag = bits;
        return true;
    };
    w.status.line = [d] { return formatM68kRegisters(d->board); };
    if (video)
        w.status.debug = [video] { return video->statusLine(); };
    else
        w.status.debug = [d] { return impactStatusLine(*d); };
    // Both the driver and the wiring are moved from here, so anything still to be hooked up
    // through w has to come before this call.
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    initCoinMech(host, kImpactCoinByte, kImpactCoinPulseMs, kImpactCoinGapMs, 0);
    return true;
}
