// The branch of the PHOENIX family (PHOENIX, PHOENIX2, OXO) on the Z180 board: builds the
// driver, fits its eight reels from the layout, fills the OKI ROM of PHOENIX2 and OXO from the
// game's Sound files, sets up PHOENIX's two streams and wires lamps, displays, sound, coin mech
// and status lines into the machine object. Only the processor and memory are emulated, which
// the load says in one warning.
#include "machine/loader/branches.h"

#include "base/errorlog.h"
#include "base/files.h"
#include "drivers/romcrc.h"
#include "drivers/tphoenix.h"
#include "machine/host/machinehost.h"
#include "machine/loader/gamefile.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/romhelpers.h"

#include <cstdio>
#include <memory>

namespace {

// An OKI ROM is at most the player's 16 MiB of address space.
constexpr uint64_t kOkiRomCap = uint64_t{1} << 24;

} // namespace

bool loadPhoenix(LoadContext& load)
{
    MachineHost& host = load.host;
    const std::string_view system = load.entry.system;
    std::unique_ptr<TPHOENIXBASE20> driver = makePhoenix(system, load.fileStem, load.basePath, &host.romList);
    if (!driver)
        return false;
    TPHOENIXBASE20* d = driver.get();

    PhoenixOptions options;
    if (load.layout)
        options.reels = layoutReels(*load.layout, TPHOENIXBASE20::kReels);
    options.reelOptions.assign(load.game.reelOptions.begin(), load.game.reelOptions.end());
    options.protocol = load.game.protocol;
    options.secCounters = host.globals.SEC_Counters;
    options.secTexts = reinterpret_cast<uint8_t*>(host.globals.SEC_Strings);
    BoardWiring w = configurePhoenix(*d, options);
    w.run.batch = batchOf(host, [d] { d->step(); });
    installReelBankHooks(w, d->reels);
    for (const std::string& m : w.messages)
        branchWarning(host, m);

    if (auto* p2 = dynamic_cast<TPHOENIX2_20*>(d)) {
        p2->loadOkiRom(readRomImages(load.game.soundRomFiles, kOkiRomCap));
        std::fprintf(stderr, "  z20 %s: OKI sound ROM %u bytes from %d file(s)\n",
                     dynamic_cast<TOXO*>(d) ? "OXO" : "PHOENIX2", static_cast<unsigned>(p2->okiRom.size()),
                     static_cast<int>(load.game.soundRomFiles.size()));
    } else if (auto* p = dynamic_cast<TPHOENIX20*>(d)) {
        // PHOENIX plays its streams only; its Sound files stay where they are.
        if (!load.game.soundRomFiles.empty())
            std::fprintf(stderr,
                         "  z20 PHOENIX: the .gam's Sound files are not used (this board loads none)\n");
        initSoundStream(p->ayStream, host.sampleRate(), 6144000);
        initSoundStream(p->ymStream, host.sampleRate(), 6144000);
        p->ayStream.core.smVol = host.soundManager();
        p->ymStream.core.smVol = host.soundManager();
    }
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    initCoinMech(host, 0, 100, 5, 0);
    return true;
}
