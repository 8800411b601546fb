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

bool loadScorpion5(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TSCORPION5_20>(load.fileStem, load.basePath, &host.romList, host.globals);
    TSCORPION5_20* d = driver.get();
    SCORPION5_20& b = d->board;
    d->adder5 = load.entry.system == std::string_view("ADDER5");

    const tamb::Layout* layout = load.layout;
    Scorpion5Options options;
    if (layout) {
        options.layoutTag = [layout](int tag, int fallback) {
            return tamb::tagValue(*layout, tag, fallback);
        };
        options.layoutTagArray = [layout](int tag, int index, int fallback) {
            return tamb::hasArrayTag(*layout, tag) ? tamb::tagArrayValue(*layout, tag, index, fallback)
                                                   : fallback;
        };
        for (const tamb::LayoutRecord& r : layout->records) {
            tamb::ScreenHeader h;
            if (r.type == tamb::kScreenHeaderType && r.toScreenHeader(h))
                options.screens.push_back({h.number, h.width, h.height});
        }
    }
    options.protocol = load.game.protocol;
    if (const Z20CabinetEffects* fx = host.cabinetEffects())
        options.reelBounce = fx->reelBounce;
    options.singleSteps = vorn::environmentSet("TAMB_SC5_NOQUIET");
    BoardWiring w = configureScorpion5(*d, options);
    for (const std::string& m : w.messages)
        std::fprintf(stderr, "%s\n", m.c_str());
    w.messages.clear();
    // Single steps go through the host's own step loop, which serves the cabinet between them.
    if (options.singleSteps)
        w.run.batch = batchOf(host, [d] { d->step(); });

    // The board's own ccTalk line is the machine's.
    b.bus.effects = &host.cabinetSounds;
    host.ccTalkBus = &b.bus;
    host.noteValidator = b.note.get();
    host.setCcTalkDesMask(b.desBits);
    Sample* const engine = bindSampleEngine(
        host, load.entry.system, d->adder5 ? SampleEngineKind::Adder5 : SampleEngineKind::Scorpion5);
    if (!load.game.soundRomFiles.empty()) {
        if (engine) {
            loadYmz280bSamples(engine->ymz, load.game.soundRomFiles,
                               layout ? tamb::tagValue(*layout, 162, 0) : 0);
            if (host.globals.flags[0])
                *host.globals.flags[0] = 1;
        }
    }
    if (layout) {
        std::array<ReelEntry, 10> table{};
        reelsFromLayout(*layout, table.data(), static_cast<int>(table.size()));
        setupReelBank(b.reels, table.data(), static_cast<int>(table.size()), 27, 5, &load.game.reelOptions);
    }
    b.fx = host.cabinetEffects();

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
    w.run.sliceStart = [d, dips](int32_t) {
        d->board.dip1 = dips[0];
        d->board.dip2 = dips[1];
    };
    load.loadCompanionFiles = [d](const std::string& base) { d->loadEeproms(base); };
    load.saveCompanionFiles = [d](const std::string& base) {
        std::string problem;
        if (!d->saveEeproms(base, &problem))
            std::fprintf(stderr, "  Scorpion 5: %s\n", problem.c_str());
    };
    w.status.line = [d] { return formatM68kRegisters(d->board); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    // The dot VFDs' frames: the first line's display (the Betcom display for alpha type 1), then
    // the second's.
    if (b.alphaType == 1) {
        auto read = std::make_shared<int32_t>(b.betcom.historyHead);
        host.displays.dotRowHook[0] = [d, read](DotRowEntry& e) {
            const Z20BetcomVfd& v = d->board.betcom;
            if (*read == v.historyHead)
                return false;
            const Z20BetcomVfd::HistoryEntry& h = v.history[static_cast<size_t>(*read)];
            *read = *read + 1 == Z20BetcomVfd::kHistory ? 0 : *read + 1;
            e.value = h.brightness;
            e.hasValue = true;
            e.hasDots = h.changed != 0;
            // The display's rows run from bit 7; the host's from bit 0.
            for (size_t cell = 0; cell < h.cells.size(); ++cell)
                for (size_t c = 0; c < h.cells[cell].size(); ++c) {
                    uint8_t v8 = h.cells[cell][c], r = 0;
                    for (int bit = 0; bit < 8; ++bit)
                        r = static_cast<uint8_t>(r | ((v8 >> bit) & 1) << (7 - bit));
                    e.dots[cell * 6 + c] = r;
                }
            return true;
        };
    } else {
        host.displays.dotRowHook[0] = [d](DotRowEntry& e) { return popDotVfdFrame(d->board.vfd1, e); };
    }
    host.displays.dotRowHook[1] = [d](DotRowEntry& e) { return popDotVfdFrame(d->board.vfd2, e); };
    return true;
}
