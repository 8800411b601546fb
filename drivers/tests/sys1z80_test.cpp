// The second-generation SYS1 and PROCONN drivers, COINMASTER and ELECTROCOIN: their register and
// status lines, the PROCONN speech pages, the ELECTROCOIN sound board's cycle credit and the SEC
// unit's switch.
#include "base/statushooks.h"
#include "base/testsupport/scopedenv.h"
#include "drivers/acez80.h"
#include "drivers/tcoinmaster20.h"
#include "drivers/tecoin20.h"
#include "drivers/tsys1_20.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Gives each register pair its own value, so a formatter that swaps or drops one changes the
// expected text. IFF1 and IM are set to 1 because zero could not be told from a register nobody
// wrote.
void setRegisters(z80cpu& cpu)
{
    cpu.regs.AF = 0x12A5;
    cpu.regs.BC = 0x3456;
    cpu.regs.DE = 0x789A;
    cpu.regs.HL = 0xBCDE;
    cpu.regs.IX = 0x1111;
    cpu.regs.IY = 0x2222;
    cpu.regs.SP = 0x87F0;
    cpu.regs.PC = 0x0123;
    cpu.regs.IFF1 = 1;
    cpu.regs.IM = 1;
}

// Nothing is loaded or stepped here: the lines are formatted from freshly built drivers plus the
// few fields written below. A change to a line's layout, or to a field's starting value, therefore
// shows up as a string mismatch.
TEST(Sys1Z80Lines, RegisterAndStatusLines)
{
    TSYS1_20 sys1("", "", nullptr);
    setRegisters(sys1.board);
    sys1.Sys1ReelType = 2;
    sys1.SYS1Stepper = 1;
    sys1.reels.r[1].pos = 17;
    sys1.triac = 0x1234;
    // The line divides cycles by the clock: 6000000 cycles printed as 1.50 s means 4000000 cycles
    // a second.
    sys1.cycles64 = 6000000;
    // Hex case is part of the format: A, F, BC and DE print in lower case, HL and the rest in
    // upper case, so DE gives 789a but HL gives BCDE.
    EXPECT_EQ(formatZ80Registers(sys1.board), "12 a5 3456 789a BCDE 1111 2222 87F0");
    EXPECT_EQ(sys1StatusLine(sys1),
              "t=1.50s PC=0123 SP=87F0 IFF=1 IM=1 | irq=0 nmi=0 io=0 | strobe=0 reels 0 17 0 0 "
              "optos=00 steps=0 | meters=00 triac=1234 | dp=0 romw=0 unmapped=0 | type 2 "
              "stepper 1");

    TPROCONN20 pro("", "", nullptr);
    setRegisters(pro.board);
    pro.reels.r[4].pos = 9;
    EXPECT_EQ(proconnStatusLine(pro, std::nullopt),
              "t=0.00s PC=0123 SP=87F0 IFF=1 IM=1 | irq=0 ctc 00/00/00/00 vec=00 | strobe=0 reels 0 0 0 0 9 "
              "optos=00 | snd starts=0 stops=0 busy=0 | meters=00 triac=0000 | term=0 | hi reads=0 writes=0 "
              "unmapped r/w=0/0 neg=0 | pio modes 00 00 00 00 00 dir3A 00");

    TCOINMASTER20 cm("", "", nullptr, nullptr, nullptr);
    setRegisters(cm.board);
    cm.frames = 3;
    // This board's register line leaves out IX and IY, going from HL straight to SP.
    EXPECT_EQ(formatAceVideoRegisters(cm.board), "12 a5 3456 789a BCDE 87F0");
    EXPECT_EQ(
        coinmasterStatusLine(cm),
        "t=0.00s PC=0123 SP=87F0 IFF=1 IM=1 | generic frame=64814 368x256 | irq=0 frames=3 video=0 | "
        "strobe=0 | quest A=00000 reads=0 | meters=00 triac=0000 | pia1 00/00 00/00 pia2 00/00 00/00 pia3 "
        "00/00 00/00 | crtc R1=0 R6=0 R9=0 R12/13=0000 | rom w=0 unmapped r/w=0/0 | loaded 0 0 0 gal 0");

    // Two CPUs share this line, with main before sound in the IFF=1/0 and IM=1/2 pairs. Read
    // counters and lamps are listed by decimal index and zeros are skipped: reads[0x10] = 3 prints
    // as 16:3, and a lamp at level 9 counts as on just like one at level 1.
    TECOIN20 ec("", "", nullptr, nullptr);
    setRegisters(ec.main);
    ec.snd.regs.PC = 0x0042;
    ec.snd.regs.IM = 2;
    ec.leds[2] = 0xBEEF;
    ec.main.reads[0x10] = 3;
    ec.main.reads[0xFF] = 1;
    ec.lampLevels[0] = 1;
    ec.lampLevels[100] = 9;
    EXPECT_EQ(
        ecoinStatusLine(ec),
        "t=0.00s PC=0123 snd PC=0042 IFF=1/0 IM=1/2 | uart mode=00 cmd=00 st=00 tx=0 rx=0 | leds 0000 0000 "
        "BEEF 0000 | lamp w=0 reel w=0 | snd w=0/0 | latch 8=00 10=00 | reels 0 0 0 optos=0 | reads 16:3 "
        "255:1 | lamps on: 0 100");
}

// Fills every counter and lamp so the line reaches its longest lists. The 256 read entries alone
// take 10 x 13 + 90 x 14 + 156 x 15 = 3730 characters and the 192 lamps another 658, hence the
// bound of 4000. The tail check proves the last lamps survive.
TEST(Sys1Z80Lines, ElectrocoinLineIsNeverCut)
{
    TECOIN20 ec("", "", nullptr, nullptr);
    // Ten digits, and above the signed 32-bit range, so a signed format would print it negative.
    ec.main.reads.fill(4000000000u);
    ec.lampLevels.fill(1);
    const std::string line = ecoinStatusLine(ec);
    EXPECT_GT(line.size(), 4000u);
    EXPECT_NE(line.find(" 255:4000000000 | lamps on: 0 1 2"), std::string::npos);
    EXPECT_EQ(line.substr(line.size() - 8), " 190 191");
}

TEST(Sys1Z80Speech, PagesAreLaidOutByTheirHeaders)
{
    // Builds a page of one repeated byte, with the four header bytes at offsets 1 to 4. Byte 0 and
    // everything from offset 5 keep the fill, which lets the checks at offset 0x10 tell which page
    // landed where.
    auto page = [](bool header, size_t size, uint8_t fill) {
        std::vector<uint8_t> p(size, fill);
        if (header && size >= 5) {
            p[1] = 0x5A;
            p[2] = 0xA5;
            p[3] = 0x69;
            p[4] = 0x55;
        }
        return p;
    };
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // The first four members are the input. The rest are expected results: the page count
    // returned, the slot step written back, and the size and contents of the ROM.
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        int files, tag84;
        int pages, step;
        size_t romSize;
        uint32_t secondAt; // where the second page's fill byte lands, 0: none
    };
    // A slot is 0x20000 bytes. With step 4 the second page starts at 4 x 0x20000 = 0x80000 and the
    // ROM ends at 0xA0000; with step 1 it starts at 0x20000. The step is reported even when no
    // page is copied, as the headerless first page shows with 0 pages and step 4.
    const Case cases[] = {
        {"two 64 KiB files make one page", join({page(true, 0x10000, 1), page(false, 0x10000, 2)}), 2, 0, 1,
         1, 0x20000, 0},
        {"two pages, tag 84 = 0: page 1 at slot 4", join({page(true, 0x20000, 1), page(true, 0x20000, 2)}), 2,
         0, 2, 4, 0xA0000, 0x80000},
        {"two pages, tag 84 = 2: page 1 follows", join({page(true, 0x20000, 1), page(true, 0x20000, 2)}), 2,
         2, 2, 1, 0x40000, 0x20000},
        {"two pages from one file: step 1", join({page(true, 0x20000, 1), page(true, 0x20000, 2)}), 1, 0, 2,
         1, 0x40000, 0x20000},
        {"a headerless first page copies nothing", join({page(false, 0x20000, 1), page(true, 0x20000, 2)}), 2,
         0, 0, 4, 0, 0},
        {"the copy stops at a headerless page", join({page(true, 0x20000, 1), page(false, 0x20000, 2)}), 1, 0,
         1, 1, 0x20000, 0},
        {"a short last page", join({page(true, 0x20000, 1), page(true, 0x100, 2)}), 1, 0, 2, 1, 0x20100,
         0x20000},
        {"four bytes are no page", page(false, 4, 0), 1, 0, 0, 1, 0, 0},
        {"no image", {}, 0, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rom;
        int step = 0;
        EXPECT_EQ(placeProconnSpeech(c.image, c.files, c.tag84, rom, step), c.pages);
        EXPECT_EQ(step, c.step);
        EXPECT_EQ(rom.size(), c.romSize);
        if (!rom.empty())
            EXPECT_EQ(rom[0x10], 1);
        if (c.secondAt != 0) {
            EXPECT_EQ(rom[c.secondAt + 0x10], 2);
            if (c.secondAt > 0x20000)
                EXPECT_EQ(rom[0x20000], 0xFF) << "the slots between are erased";
        }
    }
}

TEST(Sys1Z80Sound, ElectrocoinSoundBoardRunsOnTheMainBoardsCycles)
{
    TECOIN20 ec("", "", nullptr, nullptr);
    // Main: NOP forever (4 cycles each). Sound: INC (HL) at 6000h in a loop (LD HL,6000h; INC
    // (HL); JR back): 11 cycles an increment.
    ASSERT_TRUE(ec.loadRomImages({std::vector<uint8_t>(0x1000, 0x00)}));
    ASSERT_TRUE(ec.loadSoundImages({{0x21, 0x00, 0x60, 0x34, 0x18, 0xFD}}));
    ec.hard_reset();
    uint64_t sound = 0;
    while (ec.cycles64 < 4000) {
        ec.step();
    }
    // Credit is zero or negative after a step, and its negation is how far the sound board has run
    // past the main one. A positive credit would wrap here and put the sum below cycles64, which
    // the next check catches.
    sound = ec.cycles64 + static_cast<uint64_t>(-ec.credit); // the sound board may run a little ahead
    EXPECT_GE(sound, ec.cycles64);
    EXPECT_LT(sound - ec.cycles64, 23u);
    // 10 cycles for LD HL, then 11 + 12 = 23 a round.
    EXPECT_EQ(ec.snd.ram[0], static_cast<uint8_t>((sound - 10 + 22) / 23));
    // Each NOP moves PC by one, so 4000 cycles leave it at 1000, still inside the 0x1000-byte
    // image.
    EXPECT_EQ(ec.main.regs.PC, ec.cycles64 / 4 & 0xFFFF);
}

// The counts lie on and around 4096, and 10000 needs more than two blocks of that size. The buffer
// starts as 0x7777 with one extra element: a marker left inside the count is a skipped sample, and
// a changed last element is an overrun.
TEST(Sys1Z80Sound, ElectrocoinFillWritesEverySampleAsked)
{
    TECOIN20 ec("", "", nullptr, nullptr);
    const BoardWiring w = configureEcoin(ec, {});
    for (Z20CoreStream& s : ec.streams)
        s.core.init(48000, TECOIN20::kClock);
    for (int count : {1, 4096, 4097, 10000}) {
        SCOPED_TRACE(count);
        std::vector<int16_t> out(static_cast<size_t>(count) + 1, 0x7777);
        w.sound.fill(out.data(), count);
        EXPECT_EQ(std::count(out.begin(), out.end() - 1, int16_t{0x7777}), 0);
        EXPECT_EQ(out.back(), 0x7777) << "nothing past the count";
    }
}

// One sequence of switch calls and the state expected after the last. Switching off calls secShow
// even on a unit that was never on, but only a real change from on to off logs a reset and sets
// the mark.
struct SecCase {
    const char* name;
    std::vector<bool> switches;
    const char* logged; // with SEC_LOG set
    uint8_t enabled, mark;
    int shows;
};
const SecCase kSecCases[] = {
    {"on twice logs once", {true, true}, "[SEC enabled]\n", 1, 0, 0},
    {"off on a never-on unit logs nothing", {false}, "", 0, 0, 1},
    {"on then off", {true, false}, "[SEC enabled]\n[SEC reset]\n", 0, 1, 1},
    {"off, then on again clears the mark",
     {true, false, true},
     "[SEC enabled]\n[SEC reset]\n[SEC enabled]\n",
     1,
     0,
     1},
};

// The log of one case in a process of its own, where SEC_LOG is read for the first time: exits 0
// when the lines are those expected.
void secLogOf(const SecCase& c)
{
    testsupport::ScopedEnv env("SEC_LOG", "1");
    Z20Sec sec;
    StatusHooks hooks;
    sec.hooks = &hooks;
    // The log is compared inside the child, because the parent's empty pattern matches any output.
    // The result travels back as the exit code.
    testing::internal::CaptureStderr();
    for (bool on : c.switches)
        sec.setEnabled(on);
    const std::string logged = testing::internal::GetCapturedStderr();
    // Returning instead would fail the death test, which needs the process to end.
    std::exit(logged == c.logged ? 0 : 1);
}

// All cases share one set of hooks and counters, so these are cleared for each case while the unit
// is built anew.
TEST(Sys1Z80Sec, SwitchingTheUnitOnAndOff)
{
    int shows = 0, entries = 0;
    int lastName = -1, lastValue = -1;
    StatusHooks hooks;
    hooks.secShow = [&](int name, int value) {
        ++shows;
        lastName = name;
        lastValue = value;
    };
    hooks.secEntry = [&](int) { ++entries; };
    for (const SecCase& c : kSecCases) {
        SCOPED_TRACE(c.name);
        Z20Sec sec;
        sec.hooks = &hooks;
        shows = entries = 0;
        lastName = lastValue = -1;
        // A value other than the power-on 0x20, so the check below can see that switching off
        // rewrote it. In the last case the unit is on again and still holds 0x20, so switching on
        // leaves the status alone.
        sec.status = 0x33;
        for (bool on : c.switches)
            sec.setEnabled(on);
        EXPECT_EQ(sec.enabled, c.enabled);
        EXPECT_EQ(sec.resetMark, c.mark);
        EXPECT_EQ(shows, c.shows);
        EXPECT_EQ(entries, 0) << "a switch books no money";
        if (c.shows) {
            EXPECT_EQ(lastName, 0);
            EXPECT_EQ(lastValue, 1);
            EXPECT_EQ(sec.status, 0x20) << "off returns the unit to power-on";
        }
    }
}

TEST(Sys1Z80Sec, SwitchingLogsOnlyWhatChanged)
{
    // The threadsafe style starts the test binary afresh for each case. A plain fork would inherit
    // a SEC_LOG setting already read in the parent, for instance by the test above.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const SecCase& c : kSecCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(secLogOf(c), testing::ExitedWithCode(0), "");
    }
}

} // namespace
