// The SCORPION5 platform's branch (ADDER5 is the same board with its video board fitted): builds
// TSCORPION5_20, reads the board's options from the layout header, and wires its lamps, LEDs, the
// video chips' frames, the clock's time, the EEPROM files and the status lines into the machine.
#include "machine/loader/branches.h"

#include "base/diagswitch.h"
#include "drivers/tscorpion5.h"
#include "layout/layout.h"
#include "layout/rectags.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/machineclock.h"
#include "machine/loader/reelentry.h"
#include "machine/loader/romhelpers.h"
#include "sound/core/cabineteffects.h"
#include "sound/core/sample.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// The frame the host shows: the newest taken from the queue, kept until a newer one comes.
struct Scorpion5Screen {
    std::vector<uint32_t> pixels;
    int chip = 0, width = 0, height = 0;
};

} // namespace

bool loadScorpion5(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TSCORPION5_20>(load.fileStem, load.basePath, &host.romList, host.globals);
    TSCORPION5_20* d = driver.get();
    SCORPION5_20& b = d->board;
    d->adder5 = load.entry.system == std::string_view("ADDER5");

    const tamb::Layout* layout = load.layout;
    auto tag = [&](int t, int fallback) { return layout ? tamb::tagValue(*layout, t, fallback) : fallback; };
    auto tagArray = [&](int t, int i, int fallback) {
        return layout ? tamb::tagArrayValue(*layout, t, i, fallback) : fallback;
    };
    b.ledMode = tag(56, 0);
    b.i2c.ledMode = b.ledMode;
    b.alphaType = tag(165, 0);
    b.desBits = tag(95, 0);
    for (int i = 0; i < 4; ++i)
        b.ygvSize[static_cast<size_t>(i)] =
            Z20Ygv::clampSize(tagArray(157, i, b.ygvSize[static_cast<size_t>(i)]));
    // The video board's screens are the layout's screens 0 and 1: their headers give the chips'
    // sizes (a later header of the same screen wins).
    if (d->adder5 && layout) {
        for (const tamb::LayoutRecord& r : layout->records) {
            tamb::ScreenHeader h;
            if (r.type != tamb::kScreenHeaderType || !r.toScreenHeader(h) || h.number < 0 || h.number > 1)
                continue;
            const auto at = static_cast<size_t>(2 * h.number);
            b.ygvSize[at] = Z20Ygv::clampSize(h.width);
            b.ygvSize[at + 1] = Z20Ygv::clampSize(h.height);
        }
    }
    b.protocol = load.game.protocol;
    b.coinTable = tag(93, b.coinTable);
    if (layout) {
        if (tamb::hasTag(*layout, 94))
            b.hopperType[0] = tag(94, 0) + 1;
        if (tamb::hasTag(*layout, 97))
            b.hopperType[1] = tag(97, 0) + 1;
        if (tamb::hasArrayTag(*layout, 144)) {
            b.hopperType[0] = tagArray(144, 0, b.hopperType[0]);
            b.hopperType[1] = tagArray(144, 1, b.hopperType[1]);
        }
        if (tamb::hasArrayTag(*layout, 145)) {
            b.coinType = tagArray(145, 0, b.coinType);
            b.noteType = tagArray(145, 1, b.noteType);
        }
    }
    b.noteTable = tag(98, b.noteTable);
    // The responder draws from the ccTalk line's generator, as the hoppers do.
    b.rng.rng = &b.bus.seed;
    b.bus.effects = &host.cabinetSounds;
    host.ccTalkBus = &b.bus;
    host.noteValidator = b.note.get();
    host.setCcTalkDesMask(b.desBits);
    if (!load.game.soundRomFiles.empty()) {
        if (Sample* engine = host.sampleEngine()) {
            loadYmz280bSamples(engine->ymz, load.game.soundRomFiles, tag(162, 0));
            if (host.globals.flags[0])
                *host.globals.flags[0] = 1;
        }
    }
    if (layout) {
        std::array<ReelEntry, 10> table{};
        reelsFromLayout(*layout, table.data(), static_cast<int>(table.size()));
        setupReelBank(b.reels, table.data(), static_cast<int>(table.size()), 27, 5, &load.game.reelOptions);
    }
    std::fprintf(stderr, "  Scorpion 5: LEDS %d, alpha type %d, DES %d, YGV %dx%d / %dx%d\n", b.ledMode,
                 b.alphaType, b.desBits, b.ygvSize[0], b.ygvSize[1], b.ygvSize[2], b.ygvSize[3]);
    b.fx = host.cabinetEffects();
    if (b.fx)
        b.reelBounce = b.fx->reelBounce ? 1 : 0;

    // The clock follows machine time from the moment of loading.
    const int64_t start = machineClockSeconds();
    b.i2c.timeSource = [d, start] {
        const auto t =
            static_cast<std::time_t>(start + static_cast<int64_t>(d->runCycles / TSCORPION5_20::kClock));
        std::tm out{};
        gmtime_r(&t, &out);
        return out;
    };

    std::uint8_t* dips = loadDipBanks(load);
    BoardWiring w;
    w.run.clockRate = static_cast<int32_t>(TSCORPION5_20::kClock);
    w.run.step = [d] { d->step(); };
    // Quiet windows unless the single steps are asked for (they behave the same, slower).
    if (vorn::environmentSet("TAMB_SC5_NOQUIET"))
        w.run.batch = batchOf(host, [d] { d->step(); });
    else
        w.run.batch = [d](uint32_t start, int32_t cycles, int32_t& steps) {
            d->board.runBatched(start, cycles, steps);
        };
    w.run.sliceStart = [d, dips](int32_t) {
        d->board.dip1 = dips[0];
        d->board.dip2 = dips[1];
    };
    w.displays.lamps = &b.lamps;
    w.displays.lampCount = SCORPION5_20::kHostLamps;
    w.displays.ledDigits = b.led.segs.data();
    w.displays.ledOn = b.led.segOn.data();
    w.displays.ledValue = b.led.segLev.data();
    w.displays.alphaChar = [d](int position) -> int {
        const Z20BfmAlpha& a = d->board.alpha;
        if (position < 0 || position >= Z20BfmAlpha::kCells)
            return -1;
        return a.cells[static_cast<size_t>(position)] & 0x3F;
    };
    w.reels.device = [d]() -> Z20Reels* { return &d->board.reels; };
    w.reels.position = [d](int n) {
        return n >= 0 && n < Z20Reels::kReels ? d->board.reels.r[static_cast<size_t>(n)].pos : 0;
    };
    auto screen = std::make_shared<Scorpion5Screen>();
    w.displays.dualVideo = [d, screen](int& index, const uint32_t*& pixels, int& width, int& height) {
        int chip = 0, fw = 0, fh = 0;
        const uint32_t* px = nullptr;
        // Take everything waiting: the queue hands out the newest when several are.
        while (d->board.takeFrame(chip, px, fw, fh)) {
            screen->pixels.assign(px, px + static_cast<size_t>(fw) * static_cast<size_t>(fh));
            screen->chip = chip;
            screen->width = fw;
            screen->height = fh;
        }
        if (screen->pixels.empty())
            return false;
        index = screen->chip;
        pixels = screen->pixels.data();
        width = screen->width;
        height = screen->height;
        return true;
    };
    // Coins and notes go to the board's own ccTalk acceptor and validator.
    w.inputs.coinInsert = [d](int coin) {
        const int entry = acceptorCoinOf(d->board.coin->coinTable(), coin);
        return entry != 0 && d->board.insertCoin(entry);
    };
    w.inputs.coin = [d](int coin) { d->board.insertCoin(coin); };
    w.inputs.noteValidator = [d](int note) { d->board.insertNote(note); };
    w.persistence.nvram = b.ram.data();
    w.persistence.nvramLength = static_cast<int32_t>(SCORPION5_20::kRamBytes);
    w.persistence.machineSeconds = [d] { return static_cast<int64_t>(d->runCycles / TSCORPION5_20::kClock); };
    load.loadCompanionFiles = [d](const std::string& base) { d->loadEeproms(base); };
    load.saveCompanionFiles = [d](const std::string& base) {
        std::string problem;
        if (!d->saveEeproms(base, &problem))
            std::fprintf(stderr, "  Scorpion 5: %s\n", problem.c_str());
    };
    w.status.line = [d] { return formatM68kRegisters(d->board); };
    w.status.debug = [d] { return d->board.statusText(); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    return true;
}
