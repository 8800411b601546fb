// The MACH2000A and MACH2000E branches: builds the driver of the System (MACH2000E with its sub
// board's SLAVEROM files), wires its lamps, reels, NVRAM, coin mech, sound and status lines, and
// prints the ROM sizes once they are loaded. Only the processors and memory are emulated, which
// the load says in one warning.
#include "machine/loader/branches.h"

#include "base/errorlog.h"
#include "base/files.h"
#include "drivers/mach2000.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/machineclock.h"

#include <cstdio>
#include <memory>

// Works in a fixed order: make the driver, configure its wiring from the options, complete that
// wiring, then hand both to the host. Whatever goes into w has to be set before attachBoard,
// because w is moved away there. The only failure is a System name for which makeMach2000 yields
// no driver.
bool loadMach2000(LoadContext& load)
{
    MachineHost& host = load.host;
    const std::string_view system = load.entry.system;
    std::unique_ptr<TMach2000> driver =
        makeMach2000(system, load.fileStem, load.basePath, &host.romList, load.game.slaveRomFiles);
    if (!driver)
        return false;
    TMach2000* d = driver.get();
    // e is null for a driver of another class, so below it serves both as the MACH2000E pointer
    // and as the test for which board this is.
    auto* e = dynamic_cast<TMACH2000E20*>(d);
    if (e) {
        // An override of 0 is a valid start time; only a negative one selects machineClockSeconds.
        e->clockStartSeconds = host.clockOverride >= 0 ? host.clockOverride : machineClockSeconds();
        // Reads rtcOffset when the driver asks for it, not now, so a value the host gets later is
        // still seen.
        e->restoredOffset = [&host] { return host.rtcOffset; };
    }

    Mach2000Options o;
    // Without a layout the reel records keep their defaults, while the saved reel options are
    // passed on either way.
    if (load.layout)
        o.reels = layoutReels(*load.layout, TMach2000::kReelRecords);
    o.reelOptions.assign(load.game.reelOptions.begin(), load.game.reelOptions.end());
    o.outputRate = host.sampleRate();
    o.soundManager = host.soundManager();
    BoardWiring w = configureMach2000(*d, o);
    d->sampleEngine =
        bindSampleEngine(host, system, e ? SampleEngineKind::Mach2000E : SampleEngineKind::Mach2000A);
    installReelBankHooks(w, d->reels);
    w.run.batch = batchOf(host, [d] { d->step(); });
    for (const std::string& m : w.messages)
        branchWarning(host, m);
    if (e && load.game.slaveRomFiles.empty())
        branchWarning(host, kMach2000NoSlaveRom);
    const auto& steps = d->reels.r;
    if (e) {
        std::fprintf(stderr, "  z20 MACH2000E: SLAVEROM files %d, reels fitted %d (steps %d %d %d %d)\n",
                     static_cast<int>(load.game.slaveRomFiles.size()), d->fittedReels(), steps[0].steps,
                     steps[1].steps, steps[2].steps, steps[3].steps);
        // The lambda keeps a raw pointer. Moving the unique_ptr into the host changes the owner
        // but not the object's address, so e stays usable for as long as the host keeps the
        // driver.
        w.run.romsLoaded = [e] {
            std::fprintf(stderr, "  z20 MACH2000E: ROM %d bytes, SLAVEROM %d bytes\n",
                         static_cast<int>(e->romBytes), static_cast<int>(e->subRomBytes));
        };
    } else {
        std::fprintf(stderr, "  z20 MACH2000A: reels fitted %d (steps %d %d %d %d)\n", d->fittedReels(),
                     steps[0].steps, steps[1].steps, steps[2].steps, steps[3].steps);
        w.run.romsLoaded = [d] {
            std::fprintf(stderr, "  z20 MACH2000A: ROM %d bytes\n", static_cast<int>(d->romBytes));
        };
    }
    // Both flags are copied out of w here because the next statement moves from it.
    load.ramFileTail = w.persistence.ramFileTail;
    load.clearNvramOnFreshStart = w.persistence.clearNvramOnFreshStart;
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    initCoinMech(host, 2, 100, 5, 0);
    return true;
}

namespace {

// The bytes of the files that can be read; the others are told as missing files.
uint64_t readableBytes(const std::vector<std::string>& files)
{
    uint64_t total = 0;
    for (const std::string& path : files) {
        vorn::RegularFile f = vorn::openRegularFile(path);
        if (!f.ok())
            continue;
        std::fclose(f.file);
        total += f.size;
    }
    return total;
}

std::string tooLarge(const char* what, uint64_t total, const Hd6303BoardMap& map, const char* board)
{
    return "the " + std::string(what) + " images hold " + std::to_string(total) + " bytes, more than the " +
           std::to_string(map.romSize) + " bytes of the " + board + " board's ROM area";
}

} // namespace

// An empty result means no objection. Entries of other branches pass at once, and the first area
// that overflows decides the text.
std::string mach2000Refusal(const DriverEntry& entry, const GameFileInfo& game)
{
    if (entry.branch != kMach2000Branch)
        return {};
    const bool e = entry.system == "MACH2000E";
    const Hd6303BoardMap& map = e ? kMach2000EMainMap : kMach2000AMap;
    // The sum of the files counts, not each one: for a romSize of 65536, two files of 32768 bytes
    // pass, and one byte more is refused. A file that can't be opened adds 0, so it never causes a
    // refusal here.
    if (const uint64_t total = readableBytes(game.romFiles); total > map.romSize)
        return tooLarge("ROM", total, map, map.system);
    if (!e)
        return {};
    if (const uint64_t total = readableBytes(game.slaveRomFiles); total > kMach2000ESubMap.romSize)
        return tooLarge("SLAVEROM", total, kMach2000ESubMap, "MACH2000E sub");
    return {};
}
