// The GUAB platform's branch: builds TGUAB, hands it the game's disk image, and wires its NVRAM,
// lamps, picture, coin mech, tone chip and status lines into the machine object.
#include "machine/loader/branches.h"

#include "drivers/tguab.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"

#include <cstdio>
#include <memory>

namespace {

// The host's coin mech on the board: input byte 3, a 100 ms pulse, 50 ms released.
constexpr int kGuabCoinByte = 3;
constexpr int kGuabCoinPulseMs = 100;
constexpr int kGuabCoinGapMs = 50;
constexpr uint32_t kGuabKeypadMask = 15;

// The level of the highest interrupt line the board asserts (0 none): the board raises its lines
// again every step, so a refused one waits there.
unsigned guabPendingLevel(const TGUAB& d)
{
    if (d.fdc.drq)
        return 6;
    if (d.tms.irqLine)
        return 5;
    if (d.acia1.sr & 0x80)
        return 4;
    if (d.ptm.status & 0x80)
        return 3;
    return 0;
}

} // namespace

std::string guabStatusLine(const TGUAB& d)
{
    const auto& r = d.board.m68k_cpu;
    const auto& f = d.fdc;
    const uint16_t ctl1 = d.tms.regs[Tms34061::Control1];
    char line[600];
    std::snprintf(
        line, sizeof line,
        "t=%.2fs PC=%06X I%u | frames=%u blank=%d ctl1=%04X | fdc cmd=%02X st=%02X trk=%u sec=%u cyl=%d "
        "side=%u cmds=%u sectors=%u lost=%u drq=%d | snd w=%u | unmapped r/w=%u/%u last %06X/%06X",
        static_cast<double>(d.cycles64) / TGUAB::kClock, r.pc & 0xFFFFFF, r.int_mask & 7, d.frames,
        (ctl1 & 0x2000) ? 0 : 1, ctl1, f.command, f.status, f.track, f.sector, f.cyl,
        static_cast<unsigned>(f.side), f.commands, f.sectorsRead, f.lostData, f.drq ? 1 : 0, d.sndWrites,
        d.unmappedReads, d.unmappedWrites, d.lastUnR & 0xFFFFFF, d.lastUnW & 0xFFFFFF);
    return line;
}

bool loadGuab(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TGUAB>(load.fileStem, load.basePath, &host.romList);
    TGUAB* d = driver.get();

    GuabOptions options;
    options.switchMatrix = host.matrix();
    options.protocol = load.game.protocol;
    options.outputRate = host.sampleRate();
    BoardWiring w = configureGuab(*d, options);
    if (load.game.diskFiles.empty()) {
        std::fputs("  GUAB: no Disk line in the .gam - the game loads from floppy\n", stderr);
    } else {
        std::string line;
        d->loadDisk(load.game.diskFiles.front(), line);
        std::fputs(line.c_str(), stderr);
    }
    w.run.batch = batchOf(host, [d] { d->step(); });
    w.run.minHold = [](int) { return kGuabCoinPulseMs - kCoinBitLeadMs; };
    w.status.line = [d] { return formatM68kRegisters(d->board, guabPendingLevel(*d)); };
    w.status.debug = [d] { return guabStatusLine(*d); };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    initCoinMech(host, kGuabCoinByte, kGuabCoinPulseMs, kGuabCoinGapMs, 0);
    host.keypadMask = kGuabKeypadMask;
    return true;
}
