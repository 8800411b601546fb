// The first-generation spACE branch (System "spACE" with TAMB_SPACE_2005): builds TSPACE and wires
// its RAM, lamps, displays in RAM, reels, coins, both AY chips and the DIP key into the machine
// object. The board has no status line of its own; the register line is the HD6303's.
#include "machine/loader/branches.h"
#include "machine/loader/loadersupport.h"

#include "drivers/space.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"

#include <memory>

namespace {

// The host's RAM file keeps the first 2 KB of the board's RAM; the board's own 8 KB file is its
// game folder's "game.ram".
constexpr int kSpaceHostNvram = 2048;
// The board's lamps decay every 1,000 steps; the host's lamp bytes follow at the same pace.
constexpr int kSpaceLampMirrorSteps = 1000;
constexpr uint8_t kSpaceDoorBit = 0x80;

// What the host reads of the board's lamps: the board keeps ticks left per lamp, the host wants
// on bytes and on-time counts.
struct SpaceLampMirror {
    ClassicLampArray array;
    int steps = 0;
};

} // namespace

bool loadSpace(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TSPACE>(load.fileStem, load.basePath, &host.romList);
    TSPACE* d = driver.get();

    // The board keeps a pointer to the DIP banks: they live with the machine, not this load.
    std::uint8_t* dips = loadDipBanks(load);
    SpaceOptions options;
    options.switchMatrix = host.matrix();
    options.dips = dips;
    options.loadNow = false; // the loader's own steps load the ROMs and reset the board
    BoardWiring w = configureSpace(*d, options);

    // The cabinet key is bit 7 of DIP bank 2: each change of the key flips it.
    std::uint8_t* bank2 = &dips[1];
    host.doorOpen = false;
    w.inputs.keySwitch = [bank2](bool) { *bank2 ^= kSpaceDoorBit; };

    auto mirror = std::make_shared<SpaceLampMirror>();
    SPACE* board = &d->board;
    w.displays.classicLamps = &mirror->array;
    w.displays.ledBlock = board->led.digits.data();
    w.persistence.nvramLength = kSpaceHostNvram;
    auto step = [mirror, board] {
        board->step();
        if (++mirror->steps >= kSpaceLampMirrorSteps) {
            mirror->steps = 0;
            mirrorClassicLamps(board->lamps, mirror->array);
        }
    };
    w.run.step = step;
    w.run.batch = batchOf(host, step);
    w.inputs.coinSwitches = MachineHost::kCoinSwitchesSpace.data();
    w.status.line = [board] { return formatM6800Registers(*board); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    return true;
}
