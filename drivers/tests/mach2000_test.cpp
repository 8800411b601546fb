// The MACH2000A and MACH2000E least boards: our own HD6303 programs run through the drivers'
// wiring, the two MACH2000E processors meet in the shared RAM, the RTC time is checked against
// Python's datetime, and the status lines against goldens.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/debuggate.h"
#include "base/testsupport/tools.h"
#include "drivers/mach2000.h"

namespace {

// A file that can't be opened gives an empty vector, not an error, so tests that need a program
// first assert its size of 0x8000 bytes.
std::vector<uint8_t> mach2000Program(const std::string& name)
{
    std::ifstream in(std::string(ZENDRY_TEST_PROGRAMS) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Joins two bytes high byte first, the HD6303's order: 0x12 at a and 0x34 at a + 1 give 0x1234.
uint16_t word(TMach2000& d, uint16_t a)
{
    return static_cast<uint16_t>(d.peekByte(a) << 8 | d.peekByte(a + 1u));
}

// Runs at least the given cycles, as the last step may go past the end. The wiring must be the one
// configured for this same machine: the loop watches d.cycles64 but steps through w.
void run(TMach2000& d, BoardWiring& w, uint64_t cycles)
{
    const uint64_t from = d.cycles64;
    while (d.cycles64 - from < cycles)
        w.run.step();
}

// The wiring keeps pointers into the machine, such as the lamps' address, so the machine sits on
// the heap, where its address stays put, and is declared first so that it outlives the wiring.
struct ERig {
    std::unique_ptr<TMACH2000E20> d =
        std::make_unique<TMACH2000E20>("game.", ".", nullptr, std::vector<std::string>{});
    BoardWiring w;
    ERig()
    {
        w = configureMach2000(*d, {});
        d->loadRomImages({mach2000Program("mach2000e_main")});
        d->loadSubRomImages({mach2000Program("mach2000e_sub")});
        // The reset follows both loads, so that the two processors take their start addresses from
        // the loaded images.
        d->hard_reset();
    }
};

// A gate that holds the sub board for a number of its turns, and counts what it let through.
struct HoldingGate final : Z20DebugGate {
    int hold = 0;
    int let = 0;
    uint32_t cycles = 0;
    // Processor 1 is the sub board. Turns of any other processor pass at once and touch neither
    // count.
    bool beforeStep(int cpu) override
    {
        if (cpu != 1)
            return true;
        if (hold > 0) {
            --hold;
            // A refused turn uses up one hold and isn't counted in let, so let starts to rise only
            // when hold has reached 0.
            return false;
        }
        ++let;
        return true;
    }
    // The processor number is ignored, so the sum isn't limited to the sub board.
    void afterStep(int, uint32_t c) override { cycles += c; }
};

} // namespace

TEST(Mach2000Board, BranchTable)
{
    struct Case {
        const char* system;
        int32_t clock;
        int32_t ram;   // the RAM file's image
        int32_t nvram; // the board's NVRAM
        bool tail;
        int32_t older;
        int boardType;
    };
    // The MACH2000E's RAM file is longer than its NVRAM: 2368 bytes are the 2048 shared ones and
    // 320 more for the sub's own RAM behind them. The older length of 2048 is the shared part
    // alone.
    const Case cases[] = {{"MACH2000A", 2000000, 8192, 8192, true, 0, 22},
                          {"MACH2000E", 1000000, 2368, 2048, false, 2048, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        std::unique_ptr<TMach2000> d = makeMach2000(c.system, "game.", ".", nullptr);
        ASSERT_NE(d, nullptr);
        BoardWiring w = configureMach2000(*d, {});
        EXPECT_EQ(w.run.clockRate, c.clock);
        EXPECT_EQ(w.displays.lampCount, 128);
        EXPECT_EQ(w.displays.lamps, &d->lamps);
        EXPECT_TRUE(w.displays.lampRoute);
        EXPECT_EQ(w.persistence.nvramLength, c.ram);
        EXPECT_EQ(d->nvramSize(), c.nvram);
        EXPECT_EQ(w.persistence.ramFileTail, c.tail);
        EXPECT_TRUE(w.persistence.clearNvramOnFreshStart);
        EXPECT_EQ(w.persistence.ramFileOlderLength, c.older);
        // Asserted, not expected, because the next line calls it; the same goes for aceMatrix
        // below.
        ASSERT_TRUE(w.run.minHold);
        EXPECT_EQ(w.run.minHold(0), 70);
        ASSERT_TRUE(w.displays.aceMatrix);
        uint8_t record[256];
        EXPECT_FALSE(w.displays.aceMatrix(record));
        EXPECT_EQ(w.outputs.bytes, d->meterBits.data());
        EXPECT_TRUE(w.outputs.aux1);
        EXPECT_TRUE(w.sound.fill);
        EXPECT_EQ(d->board_type, c.boardType);
        // Only the MACH2000E hands out machine seconds; on the MACH2000A the callback must stay
        // empty.
        EXPECT_EQ(w.persistence.machineSeconds != nullptr, std::string(c.system) == "MACH2000E");
        ASSERT_EQ(w.messages.size(), 1u);
        EXPECT_EQ(w.messages[0],
                  std::string("the ") + c.system +
                      " board runs its processor and memory only; its I/O is not emulated in this "
                      "version");
    }
    // An unknown system name gives a null pointer, which callers must check before wiring the
    // board.
    EXPECT_EQ(makeMach2000("MACH2000B", "", "", nullptr), nullptr);
}

TEST(Mach2000Board, MachineARunsItsProgram)
{
    const std::vector<uint8_t> prog = mach2000Program("mach2000a");
    ASSERT_EQ(prog.size(), 0x8000u) << "the MACH2000A test program was not assembled";
    TMACH2000A20 d("game.", ".", nullptr);
    BoardWiring w = configureMach2000(d, {});
    ASSERT_TRUE(d.loadRomImages({prog}));
    EXPECT_EQ(d.romBytes, 0x8000u);
    d.hard_reset();
    // rfind with position 0 matches only at the start of the text, so this is a prefix test.
    // PC=8000 shows that the reset took its start address from the ROM image.
    EXPECT_EQ(w.status.debug().rfind("t=0.00s PC=8000 ", 0), 0u) << w.status.debug();
    // One machine second at this board's 2 MHz, hence the t=1.00s expected in the status line
    // below.
    run(d, w, 2000000);
    EXPECT_EQ(d.peekByte(0x4000), 0xA5);
    EXPECT_EQ(word(d, 0x4002), 1);
    EXPECT_GT(word(d, 0x4004), 1000);
    EXPECT_EQ(word(d, 0x4006), word(d, 0x4004)); // XGDX ran as the HD6303's
    const std::string line = w.status.debug();
    EXPECT_EQ(line.rfind("t=1.00s PC=", 0), 0u) << line;
    EXPECT_NE(line.find("| unmapped w=0"), std::string::npos) << line;
    EXPECT_EQ(w.status.line(), formatHd6303Registers(d.board));
    // A second boot keeps the NVRAM and counts on.
    d.hard_reset();
    run(d, w, 1000);
    EXPECT_EQ(word(d, 0x4002), 2);
}

TEST(Mach2000Board, RomImagesThatDoNotFitAreRefused)
{
    TMACH2000A20 d("game.", ".", nullptr);
    // Images are laid end to end: two of 0x4000 bytes fill 0x8000-0xFFFF exactly, the first from
    // 0x8000 and the second up to 0xFFFF.
    ASSERT_TRUE(d.loadRomImages({std::vector<uint8_t>(0x4000, 0x11), std::vector<uint8_t>(0x4000, 0x22)}));
    EXPECT_EQ(d.peekByte(0x8000), 0x11);
    EXPECT_EQ(d.peekByte(0xFFFF), 0x22);
    // 0x8001 is 32769, one byte over the ROM area, so this checks the limit itself.
    EXPECT_FALSE(d.loadRomImages({std::vector<uint8_t>(0x8001, 0x33)}));
    EXPECT_EQ(
        d.romError,
        "the ROM images hold 32769 bytes, more than the 32768 bytes of the MACH2000A_20 board's ROM area");
    EXPECT_EQ(d.peekByte(0x8000), 0x11); // untouched
    TMACH2000E20 e("game.", ".", nullptr, {});
    EXPECT_FALSE(e.loadSubRomImages({std::vector<uint8_t>(0x9000, 0)}));
    EXPECT_EQ(e.subRomError, "the SLAVEROM images hold 36864 bytes, more than the 32768 bytes of the "
                             "MACH2000E_SUB board's ROM area");
}

TEST(Mach2000Board, BothProcessorsMeetInTheSharedRam)
{
    ASSERT_EQ(mach2000Program("mach2000e_sub").size(), 0x8000u)
        << "the MACH2000E programs were not assembled";
    ERig r;
    // One machine second at the MACH2000E's 1 MHz, half the cycles the MACH2000A needs.
    run(*r.d, r.w, 1000000);
    const uint16_t rounds = word(*r.d, 0x4102);
    EXPECT_GT(rounds, 1000);
    // The sub's own counts: its internal RAM byte and the word of external bytes.
    const uint8_t* sub = r.d->sub.subRam;
    // The internal byte counts along with the word but holds only its low half: with the word at
    // 0x0412 it must be 0x12.
    EXPECT_EQ(sub[0x80], static_cast<uint8_t>(sub[0x30] << 8 | sub[0x31]));
    const int answers = sub[0x30] << 8 | sub[0x31];
    // The run can stop after the sub has answered a round and before the main program has counted
    // it, so the sub may be one ahead but not behind.
    EXPECT_GE(answers, rounds);
    EXPECT_LE(answers, rounds + 1);
    // The sub's RAM is the image's tail, behind the shared 2 KiB.
    EXPECT_EQ(sub, r.d->ram.data() + 2048);
    EXPECT_EQ(word(*r.d, 0x4002), 1);
    const std::string line = r.w.status.debug();
    EXPECT_EQ(line.rfind("t=1.00s main PC=", 0), 0u) << line;
    EXPECT_NE(line.find("| sub PC="), std::string::npos) << line;
}

TEST(Mach2000Board, SubPortsReadTheSharedRamAndItsRamNeedsTheEnableBit)
{
    TMACH2000E20 d("game.", ".", nullptr, {});
    // Each byte holds 0xC0 plus its own offset, so a value read back tells which shared byte, if
    // any, answered.
    for (uint16_t a = 0; a < 0x20; ++a)
        d.ram[a] = static_cast<uint8_t>(0xC0 + a);
    struct Case {
        uint16_t address;
        int shared; // -1: not the shared RAM
    };
    const Case cases[] = {{0x00, 0xC0}, {0x01, -1}, {0x02, 0xC2}, {0x03, -1}, {0x04, 0xC4},
                          {0x07, 0xC7}, {0x08, -1}, {0x18, 0xD8}, {0x17, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        if (c.shared >= 0)
            EXPECT_EQ(d.sub.read(c.address), c.shared);
        else
            EXPECT_NE(d.sub.read(c.address), 0xC0 + c.address);
    }
    d.sub.write(0x0090, 0x42);
    EXPECT_EQ(d.sub.subRam[0x90], 0x42);
    EXPECT_EQ(d.sub.read(0x0090), 0x42);
    d.sub.onChip[0x14] = 0; // internal RAM off: the address is the bus's, unmapped
    EXPECT_EQ(d.sub.read(0x0090), 0xFF);
    // With the internal RAM off this write must be lost, so the 0x42 stored earlier is still
    // there.
    d.sub.write(0x0090, 0x17);
    EXPECT_EQ(d.sub.subRam[0x90], 0x42);
    d.sub.write(0x0031, 0x99); // the external bytes below stay reachable
    EXPECT_EQ(d.sub.subRam[0x31], 0x99);
    // The sub sees the shared RAM from 0x4000, so 0x4005 lands on offset 5.
    d.sub.write(0x4005, 0x5E);
    EXPECT_EQ(d.ram[5], 0x5E);
}

TEST(Mach2000Board, TheSubStepsThroughItsGate)
{
    ASSERT_EQ(mach2000Program("mach2000e_sub").size(), 0x8000u);
    ERig r;
    HoldingGate gate;
    // The hold must outlast the ten steps below. If they gave the sub more than 50 turns, it would
    // run and both checks after the loop would fail.
    gate.hold = 50;
    r.d->gate = &gate;
    const uint32_t pc = r.d->sub.regs.pc;
    for (int i = 0; i < 10; ++i)
        r.w.run.step();
    EXPECT_EQ(r.d->sub.regs.pc, pc); // held: no instruction ran
    EXPECT_EQ(gate.let, 0);
    // Long enough to use up the holds that are left and then let the sub run more than 100 turns.
    run(*r.d, r.w, 5000);
    EXPECT_EQ(gate.hold, 0);
    EXPECT_GT(gate.let, 100);
    EXPECT_GT(gate.cycles, 0u);
    EXPECT_NE(r.d->sub.regs.pc, pc);
}

TEST(Mach2000Board, RtcTimeMatchesPythonDatetime)
{
    ZENDRY_REQUIRE_TOOLS("python3");
    struct Case {
        int64_t start, offset;
        uint64_t micros;
    };
    // The third case starts at 2000-02-29 00:00:00; an hour of offset and 86399.999 s of running
    // lead to 2000-03-01 00:59:59.999.
    const Case cases[] = {{0, 0, 0},
                          {1700000000, 0, 1234567},
                          {951782400, 3600, 86399999000}, // a leap day, crossing midnight
                          {4102444799, -7200, 999999},
                          {1234567890, 86400 * 400, 5000001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        TMACH2000E20 d("game.", ".", nullptr, {});
        BoardWiring w = configureMach2000(d, {});
        d.clockStartSeconds = c.start;
        d.restoredOffset = [&c] { return c.offset; };
        // At 1 MHz one cycle is one microsecond, so the microseconds can be set as the cycle count
        // directly.
        d.cycles64 = c.micros;
        ASSERT_TRUE(d.rtc);
        const Z20Rtc7170::Time t = d.rtc();
        // The division drops what is below a millisecond: 1234567 microseconds count as 1234 ms.
        const int64_t ms = c.start * 1000 + c.offset * 1000 + static_cast<int64_t>(c.micros / 1000);
        // Python counts weekdays from Monday as 0, the RTC from Sunday as 0, hence the shift by
        // one modulo 7.
        const std::string cmd =
            "python3 -c \"import datetime as d;t=d.datetime(1970,1,1)+d.timedelta(milliseconds=" +
            std::to_string(ms) +
            ");print(t.year,t.month,t.day,t.hour,t.minute,t.second,t.microsecond//1000,"
            "(t.weekday()+1)%7)\"";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        int v[8] = {};
        const int got =
            std::fscanf(p, "%d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
        // The pipe is closed before the assertion, which would otherwise leave the test with it
        // still open.
        pclose(p);
        ASSERT_EQ(got, 8);
        EXPECT_EQ(t.year, v[0]);
        EXPECT_EQ(t.month, v[1]);
        EXPECT_EQ(t.day, v[2]);
        EXPECT_EQ(t.hour, v[3]);
        EXPECT_EQ(t.minute, v[4]);
        EXPECT_EQ(t.second, v[5]);
        EXPECT_EQ(t.millisecond, v[6]);
        EXPECT_EQ(t.weekday, v[7]);
        // Machine seconds count emulated time alone, without the start time or the offset:
        // 86399999000 microseconds give 86399.
        EXPECT_EQ(w.persistence.machineSeconds(), static_cast<int64_t>(c.micros / 1000000));
    }
}

TEST(Mach2000Board, StatusAndRegisterLineGoldens)
{
    TMACH2000A20 a("game.", ".", nullptr);
    BoardWiring wa = configureMach2000(a, {});
    a.board.regs.pc = 0x8123;
    // D is the pair A and B, so 0x1AB2 must show as A=1A B=B2, and as "1a b2" in the register
    // line.
    a.board.regs.d = 0x1AB2;
    a.board.regs.x = 0xC0DE;
    a.board.regs.s = 0x013A;
    a.board.regs.cc = 0xD1;
    a.board.unmappedWrites = 3;
    a.meterBits[1] = 0x5;
    // 5,000,000 cycles at 2 MHz are the 2.50 s of the golden line.
    a.cycles64 = 5000000;
    EXPECT_EQ(wa.status.line(), "1a b2 C0DE 013A");
    EXPECT_EQ(
        wa.status.debug(),
        "t=2.50s PC=8123 A=1A B=B2 X=C0DE S=013A CC=D1 wai=0 | irq nmi/oci/cmi/irq2/sci=0/0/0/0/0 | reels 0 "
        "0 "
        "0 0 left 0 0 0 0 msgs=0 bad=0 | frames=0 | meters=05 counted 0 0 0 0 0 0 0 0 | triac=0000 inh=00 | "
        "lamp writes=0 col=0 | dp bytes=0 bad=0 | unmapped w=3");

    TMACH2000E20 e("game.", ".", nullptr, {});
    BoardWiring we = configureMach2000(e, {});
    e.board.regs.pc = 0x9000;
    e.board.regs.s = 0x0100;
    e.board.regs.cc = 0xC0;
    e.board.regs.d = 0x0102;
    e.sub.regs.pc = 0x8004;
    e.sub.regs.s = 0x013F;
    e.sub.regs.cc = 0xC4;
    // These three on-chip bytes come out at the end of the golden line: 0x15 as p5in, 0x16 and
    // 0x17 as the p6 pair.
    e.board.onChip[0x15] = 0x21;
    e.board.onChip[0x16] = 0xF0;
    e.board.onChip[0x17] = 0x0F;
    // 1.005 s at 1 MHz, shown with two decimals as t=1.00s.
    e.cycles64 = 1005000;
    EXPECT_EQ(we.status.line(), "01 02 0000 0100");
    EXPECT_EQ(
        we.status.debug(),
        "t=1.00s main PC=9000 S=0100 CC=C0 irq1/oci/cmi/tof/irq2/sci=0/0/0/0/0/0 | sub PC=8004 S=013F CC=C4 "
        "nmi/irq1/oci/cmi=0/0/0/0 | reels 0 0 0 0 left 0 0 0 0 msgs=0 bad=0 | frames=0 | meters=00 counted 0 "
        "0 "
        "0 0 0 0 0 0 | triac=0000 | lamp writes=0 | dp bytes=0 | p6 F0/0F p5in 21");
}

TEST(Mach2000Board, ReelRecordsAndStartPositions)
{
    TMACH2000A20 d("game.", ".", nullptr);
    std::vector<Z20LayoutReel> records(4);
    for (auto& rec : records) {
        rec.present = true;
        rec.steps = 96;
    }
    records[3].present = false;
    Mach2000Options o;
    o.reels = records;
    // Start positions for the first three reels: -1 leaves a reel at 0, and 95 is the last
    // position of a 96-step reel.
    o.reelOptions = {5, -1, 95};
    configureMach2000(d, o);
    // Only records marked present count, so the fourth is left out.
    EXPECT_EQ(d.fittedReels(), 3);
    EXPECT_EQ(d.reels.r[0].pos, 5);
    EXPECT_EQ(d.reels.r[1].pos, 0);
    EXPECT_EQ(d.reels.r[2].pos, 95);
}
