// The branch of the IGT S+ machine (TIGTSPLUS_20) on its 8051 board: builds the driver with its
// SLAVEROM list, gives it the machine's door switch, fits its five reels from the layout, keeps
// its EEPROM in the ".eep" file beside the RAM file and wires lamps, displays, sound, coin mech
// and the status line into the machine object. Only the processor and memory are emulated,
// which the load says in one warning.
#include "machine/loader/branches.h"

#include "base/errorlog.h"
#include "base/files.h"
#include "drivers/tigtsplus.h"
#include "machine/host/machinehost.h"
#include "machine/loader/gamefile.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/romhelpers.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

// The ".eep" beside the RAM file: a whole 512-byte image loads; none leaves the EEPROM erased, and
// so does a file of another size or one that cannot be read, which is told.
void loadIgtsPlusEeprom(TIGTSPLUS_20& driver, const std::string& base)
{
    const std::string path = base + ".eep";
    driver.eeprom.erase();
    std::vector<uint8_t> head;
    std::uint64_t size = 0;
    std::string problem;
    std::string text;
    if (!vorn::readFileHead(path, Z20Eeprom24::kSize + 1, head, size, &problem)) {
        std::error_code ec;
        if (!std::filesystem::exists(vorn::toHostPath(path), ec))
            return;
        text = "the EEPROM file " + vorn::fileNameOf(path) + " " + problem + ": the EEPROM starts erased";
    } else if (size != Z20Eeprom24::kSize || !driver.eeprom.load(head)) {
        text = "the EEPROM file " + vorn::fileNameOf(path) + " holds " + std::to_string(size) +
               " bytes, not 512: the EEPROM starts erased";
    }
    if (text.empty())
        return;
    std::fprintf(stderr, "  IGTS+: %s\n", vorn::printable(text).c_str());
    vorn::logError(text);
}

} // namespace

bool loadIgtsPlus(LoadContext& load)
{
    MachineHost& host = load.host;
    std::vector<std::string>* slaves = &loaderState(host).slaveRomList;
    *slaves = load.game.slaveRomFiles;
    auto driver = std::make_unique<TIGTSPLUS_20>(load.fileStem, load.basePath, &host.romList, slaves);
    TIGTSPLUS_20* d = driver.get();

    IgtsPlusOptions options;
    if (load.layout)
        options.reels = layoutReels(*load.layout, TIGTSPLUS_20::kReels);
    options.reelOptions.assign(load.game.reelOptions.begin(), load.game.reelOptions.end());
    options.door = &host.doorOpen;
    BoardWiring w = configureIgtsPlus(*d, options);
    w.run.batch = batchOf(host, [d] { d->step(); });
    installReelBankHooks(w, d->reels);
    d->moneyIn = [&host] { return host.meterTotalIn; };
    d->moneyOut = [&host] { return host.meterTotalOut; };
    for (const std::string& m : w.messages)
        branchWarning(host, m);
    std::fprintf(stderr, "  z20 IGT S+: ROM %zu file(s), SLAVEROM %zu file(s), reels fitted %d\n",
                 load.game.romFiles.size(), load.game.slaveRomFiles.size(), d->reels.fitted);

    load.loadCompanionFiles = [d](const std::string& base) { loadIgtsPlusEeprom(*d, base); };
    load.saveCompanionFiles = [d](const std::string& base) {
        writeCompanionFile(base, "eep", d->eeprom.mem.data(), d->eeprom.mem.size());
    };
    // The stream starts afresh for this machine's rate and the board's clock.
    d->ayStream = Z20CoreStream{};
    initSoundStream(d->ayStream, host.sampleRate(), TIGTSPLUS_20::kClock);
    d->ayStream.core.smVol = host.soundManager();
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    initCoinMech(host, -1, 100, 5, 0);
    return true;
}
