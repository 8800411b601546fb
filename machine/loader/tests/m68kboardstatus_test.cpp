// The status lines of the GUAB, SYS5 and SYS5VIDEO boards from a fixed state: each board as built
// and reset, with a few fields set so that every group of the line shows.
#include "drivers/tguab.h"
#include "drivers/tsys5.h"
#include "drivers/tsys5v.h"
#include "machine/loader/branches.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(M68kBoardStatusLines, GoldenLinesOfAFixedState)
{
    struct Case {
        const char* board;
        std::function<std::string()> line;
        const char* golden;
    };
    auto guab = std::make_unique<TGUAB>("game.", ".", nullptr);
    auto sys5 = std::make_unique<TSYS5>("game.", ".", nullptr);
    auto sys5v = std::make_unique<TSYS5V>("game.", ".", nullptr);
    guab->hard_reset();
    sys5->hard_reset();
    sys5v->hard_reset();
    guab->cycles64 = 12000000;
    guab->board.m68k_cpu.pc = 0x40123;
    guab->tms.regs[Tms34061::Control1] = 0x2000;
    guab->fdc.track = 5;
    guab->sndWrites = 7;
    guab->write8(0x300001, 0);
    sys5->cycles64 = 4000000;
    sys5->write16(0x48006, 0x003C);
    sys5->reels.optos = 3;
    sys5->write8(0x4C105, 2);
    sys5v->write8(0x1FFFF, 5);
    sys5v->touchPress(true, 1.0, 0.0);
    const Case cases[] = {
        {"GUAB", [&] { return guabStatusLine(*guab); },
         "t=1.50s PC=040123 I7 | frames=0 blank=0 ctl1=2000 | fdc cmd=03 st=01 trk=5 sec=1 cyl=0 side=0 "
         "cmds=0 "
         "sectors=0 lost=0 drq=0 | snd w=7 | unmapped r/w=0/1 last 000000/300001"},
        {"SYS5", [&] { return sys5StatusLine(*sys5); },
         "t=0.50s PC=000000 I7 | ctrl=003C inh=00 status=0 | reels 0 0 0 0 optos=3 fitted=0 | snd phrase=0 "
         "ctl=1(last 02) busy=0 ym=0/0 | alpha w=0 chg=0 | unmapped r/w=0/0 | meters=0000 triac=0008"},
        {"SYS5VIDEO", [&] { return sys5VideoStatusLine(*sys5v); },
         "t=0.00s PC=000000 I7 page=5 | frames=0 blank=1 dispstart=00000 ctl1=0000 ctl2=0000 verint=0000 | "
         "tms "
         "r/w=0/0 ramdac=0(even 0) pages=1 acia12 w=0 a1 cr=00 sr=02 a2 cr=00 sr=02 | touches=1 | snd "
         "phrase=0 "
         "ym=0/0 | unmapped r/w=0/0 | meters=0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        EXPECT_EQ(c.line(), c.golden);
    }
}

} // namespace
