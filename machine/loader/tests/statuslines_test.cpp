// The status lines of the early boards from a fixed state: each board as built, before its
// program has run, with a few fields set so that every group of the line shows.
#include "drivers/mpu3.h"
#include "drivers/tblackbox20.h"
#include "drivers/tmpu1.h"
#include "drivers/tmpu2.h"
#include "drivers/tscorpion2.h"
#include "drivers/tsys83_20.h"
#include "drivers/tsys85.h"
#include "machine/loader/branches.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The comparison covers the whole text, so a changed digit width, separator or group order in a
// status line function fails here. A wanted change of format needs the golden text changed with
// it.
TEST(EarlyBoardStatusLines, GoldenLinesOfAFixedState)
{
    // The line is held as a callable, so it is formatted only in the loop at the end, after the
    // fields have been set.
    struct Case {
        const char* board;
        std::function<std::string()> line;
        const char* golden;
    };
    // The lambdas in the table hold these pointers by reference, so the boards must live until the
    // loop is done.
    auto mpu1 = std::make_unique<TMPU1>("game.", ".", nullptr);
    auto mpu2 = std::make_unique<TMPU2_20>("game.", ".", nullptr);
    auto mpu3 = std::make_unique<TMPU3>("game.", ".", nullptr);
    auto sys83 = std::make_unique<TSYS83_20>("game.", ".", nullptr);
    auto sys85 = std::make_unique<TSYS85_20>("game.", ".", nullptr);
    auto bb = std::make_unique<TBLACKBOX20>("game.", ".", nullptr);
    auto sc2 = std::make_unique<TSCORPION2_20>("game.", ".", nullptr);
    // Three different program counters, so a line that read the wrong board would show it: 0x2345
    // must come out as PC=2345 in the MPU2 line.
    mpu1->board.regs.pc = 0x1234;
    mpu2->board.regs.pc = 0x2345;
    mpu3->board.regs.pc = 0x3456;
    // The MPU3 line counts 1000000 cycles to the second, so 1500000 cycles print as t=1.50s. The
    // other boards keep the cycle count they were built with and print t=0.00s.
    mpu3->Total_cycles = 1500000;
    // Neighbouring string pieces join into one line, so a space at the end of a piece belongs to
    // the golden text: "0s 0s 0s " and "0s sel=0/0" together give the four reels of MPU1.
    const Case cases[] = {
        {"MPU1", [&] { return mpu1StatusLine(*mpu1); },
         "t=0.00s PC=1234 S=0000 CC=00 | nmi=0 irq=0 | pia cr 00/00 00/00 ddr 00/00 00/00 | reels 0s 0s 0s "
         "0s sel=0/0 bit7=80 | triac=0000 lamps11/12=00 meters=00 pay=0/0 lock=0 | coins=0 spk=0 | unmatched "
         "mpu1 | unmapped r/w=0/0"},
        {"MPU2", [&] { return mpu2StatusLine(*mpu2); },
         "t=0.00s PC=2345 S=0000 CC=C0 | nmi=0 irq=0 | pia cr 00/00 00/00 00/00 00/00 | triac=0000 ticks=0 "
         "relay=0 sw=0 | reels 0 0 0 optos=00 sel=0 dir=0 | coin acc=0 on=0 | spk=0 | unmapped r/w=0/0"},
        {"MPU3", [&] { return mpu3StatusLine(*mpu3); },
         "t=1.50s PC=3456 A=00 B=00 X=0000 S=0000 CC=C0 | irqs=0 | strobe=0 drive=0 | pia cr 00/00 00/00 "
         "00/00 00/00 | ptm=00 | reels 0 0 0 0 0 optos=00 fitted=FF | meters=00 triacs=0000 | alpha en=0 "
         "chg=0 | led chg=0 | aux=0 | unmapped w=0"},
        {"SYS83", [&] { return sys83StatusLine(*sys83); },
         "t=0.00s PC=0000 A=00 B=00 X=0000 S=0000 CC=C0 | nmi=0 irq=0 | alpha '                ' bytes=0 | "
         "reels 0 0 0 0 optos=00 fitted=0 | meters=00 counted 0 0 0 0 0 0 0 0 | triac=0000 | E=00 resets=0 | "
         "ptm st=00 | snd ay=0 tone=0 | unmapped r/w=0/0"},
        {"SYS85", [&] { return sys85StatusLine(*sys85); },
         "t=0.00s PC=0000 CC=00 | irq=0 firq=0 wdog=0/0 | alpha '                ' rec=0 vfd2 rec=0 | reels "
         "0 0 0 0 0 0 optos=00 fitted=0 | meters=00 counted 0 0 0 0 0 0 0 0 | triac=0000 en=0 | 8279 reads=0 "
         "lamps=0 | inh=00 | ay=0 | unmapped r/w=0/0"},
        {"BLACKBOX", [&] { return blackboxStatusLine(*bb); },
         "t=0.00s PC=0000 A=00 B=00 X=0000 S=0000 CC=C0 | irq=0 nmi=0 resets=0 | reels 0 0 0 0 optos=00 "
         "fitted=0 | latches t1=00 t2=00 m=00 l0=00 l8=00 misc=00 reel=00 | tone=0 chg=0 | meters=00 counted "
         "0 0 0 0 0 0 0 0 | triac=0000 | lamp chg=0 | digits 00000 | nv@00 w=0 | unmapped r/w=0/0"},
        {"SCORPION2", [&] { return scorpion2StatusLine(*sc2); },
         "t=0.00s PC=0000 bank=0 CC=00 | irq=0 firq=0 en=00 ctl=00 blank=1 | reels 0 0 0 0 0 0 optos=00 "
         "fitted=0 | snd phrase=0 busy=0 vol=31 ymz=0 | meters=00 triac=0000 inh=00 | dm push=0 | unmapped "
         "r/w=0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        // EXPECT rather than ASSERT lets the remaining boards be compared after a mismatch.
        EXPECT_EQ(c.line(), c.golden);
    }
}

} // namespace
