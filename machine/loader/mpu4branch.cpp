// The MPU4 platform's branch: builds TMPU4_20 (or, for the Dealem cabinets, TMPU4DEALEM with its
// video extension and VIDROM files), configures it from the layout and the game, and wires it into
// the machine object.
#include "machine/loader/branches.h"

#include "base/files.h"
#include "drivers/tmpu4.h"
#include "drivers/tmpu4dealem.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/romhelpers.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <memory>

namespace {

// The platform reel type whose opto windows the MPU4 reels take.
constexpr int kMpu4ReelPlatform = 2;

// Each VIDROM file of a Dealem game: a file of 512 bytes or less is the colour PROM, a larger one
// the tile ROM; what a file holds beyond its target is told, not loaded.
void loadDealemVideoRoms(TMPU4DEALEM& d, const std::vector<std::string>& files)
{
    for (const std::string& path : files) {
        vorn::RegularFile f = vorn::openRegularFile(path);
        if (!f.ok()) {
            std::fprintf(stderr, "  DEALEM: %s not found\n", path.c_str());
            continue;
        }
        std::fclose(f.file);
        const bool prom = static_cast<int64_t>(f.size) <= TMPU4DEALEM::kPromLimit;
        const bool ok = prom ? d.loadColourProm(path) : d.loadTiles(path);
        std::fprintf(stderr, "  DEALEM: %s, %ld bytes (%s)%s\n", path.c_str(), static_cast<long>(f.size),
                     prom ? "colour PROM" : "tiles", ok ? "" : " - load failed");
        const uint64_t holds = prom ? TMPU4DEALEM::kPromRead : TMPU4DEALEM::kTileRomSize;
        if (f.size > holds)
            std::fprintf(stderr,
                         "  DEALEM: %s: the %" PRIu64 " bytes after the first %" PRIu64 " are not used\n",
                         path.c_str(), f.size - holds, holds);
    }
}

} // namespace

bool loadMpu4(LoadContext& load)
{
    MachineHost& host = load.host;
    const bool dealem = load.entry.system == "MPU4DEALEM";
    std::unique_ptr<TMPU4_20> driver;
    TMPU4DEALEM* video = nullptr;
    if (dealem) {
        auto v = std::make_unique<TMPU4DEALEM>(load.fileStem, load.basePath, &host.romList);
        video = v.get();
        driver = std::move(v);
    } else {
        driver = std::make_unique<TMPU4_20>(load.fileStem, load.basePath, &host.romList);
    }
    TMPU4_20* d = driver.get();

    // The board keeps a pointer to the DIP banks: they live with the machine, not this load.
    std::uint8_t* dips = loadDipBanks(load);

    Mpu4Options options;
    std::array<ReelEntry, 10> table{};
    if (load.layout) {
        const tamb::Layout* layout = load.layout;
        options.layoutTag = [layout](int tag, int fallback) {
            return tamb::tagValue(*layout, tag, fallback);
        };
        reelsFromLayout(*layout, table.data(), static_cast<int>(table.size()));
        const std::array<std::int32_t, 10>* positions = &load.game.reelOptions;
        options.reelSetup = [d, &table, positions](Z20Reels& reels) {
            // The opto windows are the MPU4 platform's; the layout's reel type only says how
            // the board reads the optos.
            setupReelBank(reels, table.data(), static_cast<int>(table.size()), kMpu4ReelPlatform, 0,
                          positions);
        };
    }
    options.protocol = load.game.protocol;
    options.soundRoms = load.game.soundRomFiles;
    options.outputRate = host.sampleRate();
    options.switchMatrix = host.matrix();
    options.dips = dips;
    // The board times and drives the machine's coin mech itself, so the run slice leaves it alone.
    host.mechActive = false;
    host.mechTimedByBoard = true;
    options.coinMech = &host.hostMech;

    BoardWiring w = video ? configureMpu4Dealem(*video, options) : configureMpu4(*d, options);
    bindMeterHooks(host, d->board.meterBank, d->board.triacBank);
    if (video) {
        loadDealemVideoRoms(*video, load.game.videoRomFiles);
        w.run.batch = batchOf(host, [video] { video->step(); });
    } else {
        w.run.batch = batchOf(host, [d] { d->board.step(); });
    }
    load.ramFileTail = w.persistence.ramFileTail;
    load.clearNvramOnFreshStart = w.persistence.clearNvramOnFreshStart;
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    return true;
}
