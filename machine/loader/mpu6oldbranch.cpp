// The MPU6 bring-up branch (TAMB_MPU6_OLD): builds TMPU6, the ColdFire game code on the
// 68000-family core, with its 512 KB battery-backed RAM as the machine's RAM file, the first
// Barbus display, the reels of the Barbus reel node, the LCD as the text display and the
// processor's register line.
#include "machine/loader/branches.h"

#include "drivers/tmpu6.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadersupport.h"
#include "machine/loader/loadgame.h"

#include <cstdio>
#include <memory>

std::string mpu6OldStatusLine(const TMPU6& d)
{
    const MPU6& b = d.board;
    char text[300];
    char lcd[17];
    b.textDisplay(lcd);
    std::snprintf(text, sizeof text,
                  "t=%.2fs PC=%08X | uart0 rx=%d tx=%d loop=%d | barbus frames=%d | unhandled=%u | lcd |%s|",
                  static_cast<double>(b.cycles()) / TMPU6::kClock, b.m68k_cpu.pc, b.uart0Rx.count(),
                  b.txEnabled[0], b.loopback, b.displayMessages, b.unhandled, lcd);
    return text;
}

bool loadMpu6Old(LoadContext& load)
{
    MachineHost& host = load.host;
    auto driver = std::make_unique<TMPU6>(load.fileStem, load.basePath, &host.romList, host.globals);
    TMPU6* d = driver.get();
    BoardWiring w = configureMpu6(*d);
    w.run.batch = batchOf(host, [d] { d->step(); });
    w.status.line = [d] { return formatM68kRegisters(d->board); };
    w.status.debug = [d] { return mpu6OldStatusLine(*d); };
    // The classic lamp array and alpha cells, from the board's lamp record and first Barbus display.
    w.run.sliceStart = [mirror = offerClassicDisplays(host, w, d->board.lamp, d->board.display[0])](int32_t) {
        mirror();
    };
    // The LCD's 16 characters are the machine's text display.
    host.displays.textDisplayChar = [d](int position) -> int {
        if (position < 0 || position > 15)
            return -1;
        char text[17];
        d->board.textDisplay(text);
        return static_cast<unsigned char>(text[position]);
    };
    load.previousDriver = host.attachBoard(std::move(driver), std::move(w));
    return true;
}
