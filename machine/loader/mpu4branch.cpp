// The MPU4 platform's branch: builds TMPU4_20, configures it from the layout and the game, and
// wires it into the machine object.
#include "machine/loader/branches.h"

#include "drivers/tmpu4.h"
#include "machine/host/machinehost.h"
#include "machine/loader/layouttags.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/romhelpers.h"

#include <array>
#include <memory>

namespace {

// The platform reel type whose opto windows the MPU4 reels take.
constexpr int kMpu4ReelPlatform = 2;

} // namespace

bool loadMpu4(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TMPU4_20>(load.fileStem, load.basePath, &host.romList);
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

    BoardWiring w = configureMpu4(*d, options);
    bindMeterHooks(host, d->board.meterBank, d->board.triacBank);
    w.run.batch = batchOf(host, [d] { d->board.step(); });
    load.ramFileTail = w.persistence.ramFileTail;
    load.clearNvramOnFreshStart = w.persistence.clearNvramOnFreshStart;
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    return true;
}
