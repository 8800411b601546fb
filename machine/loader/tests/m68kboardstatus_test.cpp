// The status lines of the GUAB, MAYGAYM2, SYS5 and SYS5VIDEO boards from a fixed state: each board as built
// and reset, with a few fields set so that every group of the line shows.
#include "drivers/tguab.h"
#include "drivers/tmaygaym2.h"
#include "drivers/tsys5.h"
#include "drivers/tsys5v.h"
#include "machine/loader/branches.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

TEST(M68kBoardStatusLines, GoldenLinesOfAFixedState)
{
    // The line is held as a function, so its text is built inside the loop, after every field
    // below has been set and under that board's trace.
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
    // 12,000,000 cycles print as t=1.50s, so this line counts 8,000,000 cycles to the second. The
    // fields are set after hard_reset so that the reset state lies underneath them.
    guab->cycles64 = 12000000;
    guab->board.m68k_cpu.pc = 0x40123;
    guab->tms.regs[Tms34061::Control1] = 0x2000;
    guab->fdc.track = 5;
    guab->sndWrites = 7;
    // This address answers to nothing on the board, so the write shows up as unmapped r/w=0/1 with
    // 300001 as the last write.
    guab->write8(0x300001, 0);
    sys5->cycles64 = 4000000;
    // The written word comes back as ctrl=003C in the SYS5 line.
    sys5->write16(0x48006, 0x003C);
    sys5->reels.optos = 3;
    sys5->write8(0x4C105, 2);
    // The value 5 appears as page=5, and the press on the next line as touches=1.
    sys5v->write8(0x1FFFF, 5);
    sys5v->touchPress(true, 1.0, 0.0);
    auto m2 = std::make_unique<TMAYGAYM2>("game.", ".", nullptr);
    m2->hard_reset();
    // 24,000,000 cycles print as t=1.500s: 16,000,000 to the second here, twice the rate of the
    // GUAB and SYS5 lines, and with three decimals.
    m2->cycles64 = 24000000;
    m2->board.m68k_cpu.pc = 0x1234;
    m2->write16(0xFFFFC2, 0xE6EE); // CS0 off the rest of the map
    m2->read8(0xC00001);           // unmapped
    // Ports 3C4 and 3C5 work as a pair, the index first and then its value, so the order of the
    // four writes matters. They give vga io w=4 and sr07=31. The first element names the pair
    // type, which lets the others be plain braces.
    for (const auto& [port, value] :
         {std::pair{0x2F03C4u, 0x06}, {0x2F03C5u, 0x12}, {0x2F03C4u, 0x07}, {0x2F03C5u, 0x31}})
        m2->write8(port, static_cast<uint8_t>(value)); // unlocked, 8-bit mode, the window at 0x300000
    // The single write is counted as mem w=2 and vram!=0:2, but as one vram byte write.
    m2->write8(0x300010, 0x5A);                        // two video memory bytes
    m2->dram[TMAYGAYM2::kReportOffset] = 0xAB;
    m2->vol.volume = {0x7F, 0x1F};
    m2->sndCmds = 3;
    // Byte 1 of the matrix is the second pair of digits in mtx 008000.
    m2->matrix[1] = 0x80;
    const Case cases[] = {
        {"GUAB", [&] { return guabStatusLine(*guab); },
         "t=1.50s PC=040123 I7 | frames=0 blank=0 ctl1=2000 | fdc cmd=03 st=01 trk=5 sec=1 cyl=0 side=0 "
         "cmds=0 "
         "sectors=0 lost=0 drq=0 | snd w=7 | unmapped r/w=0/1 last 000000/300001"},
        {"MAYGAYM2", [&] { return m2->statusText(); },
         "t=1.500s PC=001234 I7 | "
         "frames=0 | "
         "vga io w/r=4/0 mem w/r=2/0 unk io=0 (last 0000) misc=00 | "
         "cs2 w/r=0/0 last 00 cs3 w/r=0/0 | "
         "unmapped r/w=1/0 last C00001@000000 / 000000@000000 | "
         "icr=007F sys=04 pb=FF/00 | "
         "pic pc=000 cyc=0 int=0 intcon=00 pir1=00 pie1=00 trise=07 rc=00/FF psp r/w/ov=0/0/0 | "
         "report AB0000000000000000000000000000000000000000 mtx 008000 | "
         "io w/r=0/0 | "
         "snd pc=1FF cmds=3 irqs=0 status reads=0 full=0 | "
         "oki phrases=0 last=-1 stops=0 cmds=0 unported=0 busy=0 | "
         "m62405 vol=7F/1F tone=99 sur=0 w=0 | "
         "vram byte writes=1 | "
         "vga rgb8=1 sr07=31 cr17=00 start=00000 pitch=0 dacmask=FF dac!=0:0 vram!=0:2 unported=0 (last 0) "
         "clk=25227269"},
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
        // The golden text is matched character for character, so a change of spacing or digit
        // count in a status line fails here too.
        EXPECT_EQ(c.line(), c.golden);
    }
}

} // namespace
