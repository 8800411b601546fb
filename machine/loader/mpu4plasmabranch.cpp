// The MPU4 plasma platform's branch: builds TMPU4PLASMA with the game's SLAVEROM files as the
// plasma board's program, configures the MPU4 board from the layout's master tags, its reels and
// the game, and wires the interleaved step and the plasma picture into the machine object.
#include "machine/loader/branches.h"

#include "drivers/tmpu4plasma.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/reelentry.h"

#include <array>
#include <cstdio>
#include <memory>

// Builds the driver, turns layout and game values into MPU4 options and hands the configured
// wiring to the host. It sets no run batch of its own, so the one in use is whatever
// configureMpu4Plasma returned.
bool loadMpu4Plasma(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver =
        std::make_unique<TMPU4PLASMA>(load.fileStem, load.basePath, &host.romList, load.game.slaveRomFiles);
    TMPU4PLASMA* d = driver.get();
    std::uint8_t* dips = loadDipBanks(load);

    Mpu4Options options;
    if (load.layout) {
        const tamb::Layout* layout = load.layout;
        options.layoutTag = [layout](int tag, int fallback) {
            return tamb::tagValue(*layout, tag, fallback);
        };
        std::array<ReelEntry, 10> table{};
        reelsFromLayout(*layout, table.data(), static_cast<int>(table.size()));
        // Sized to the full table at once, so an absent reel skipped below keeps a default entry
        // and later reels keep their numbers.
        options.reels.resize(table.size());
        for (size_t i = 0; i < table.size(); ++i) {
            const ReelEntry& e = table[i];
            Mpu4ReelSpec& s = options.reels[i];
            if (!e.present)
                continue;
            s.steps = e.steps;
            s.stops = e.stops;
            s.optoType = e.opto;
            s.invert = e.inverted;
            s.kind = e.kind;
            s.bounce = e.bounce;
            // The table and the game's saved positions both have ten entries, so one index serves
            // both.
            const int32_t saved = load.game.reelOptions[i];
            // A saved position of 0 is valid, so -1 marks "none". A saved 12 on a 48-step reel
            // gives 12, while the same value on a reel with 0 steps gives -1.
            s.position = saved >= 0 && e.steps > 0 ? saved : -1;
        }
    }
    options.protocol = load.game.protocol;
    options.soundRoms = load.game.soundRomFiles;
    options.outputRate = host.sampleRate();
    options.switchMatrix = host.matrix();
    options.dips = dips;
    host.mechActive = false;
    host.mechTimedByBoard = true;
    options.coinMech = &host.hostMech;

    BoardWiring w = configureMpu4Plasma(*d, options);
    bindMeterHooks(host, d->master.meterBank, d->master.triacBank);
    host.displays.plasmaPicture = [d](std::uint8_t* picture512) { return d->popFrame(picture512); };
    // The messages are read when this hook runs, not when it is set, so those added in between are
    // printed too.
    w.run.romsLoaded = [d] {
        for (const std::string& m : d->messages)
            std::fprintf(stderr, "  PLASMA: %s\n", m.c_str());
    };
    w.status.line = [d] { return formatM6809Registers(d->master); };
    // These two values must be copied out before w is moved into attachBoard.
    load.ramFileTail = w.persistence.ramFileTail;
    load.clearNvramOnFreshStart = w.persistence.clearNvramOnFreshStart;
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    return true;
}
