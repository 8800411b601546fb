// The MPU4 plasma machine: the interleave of the 6809 and the plasma 68000 and the debugger's gate
// around it, the plasma board's map, its frame receiver and queue, the ROM pairs, and our own two
// programs: the 6809 sends bytes over the link, the 68000 answers each with a frame on channel B.
#include "drivers/tmpu4plasma.h"

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "testprogram.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the two-processor plasma machine in parts and as a whole: the interleave through step, the
// plasma board through direct bus and receiver calls, and both together with real programs.
// PlasmaRig wires a machine but leaves the ROMs to loadPrograms or idlePlasma, which place them
// and then reset. Refuse stands in for a debugger that holds one processor. Tests that call the
// plasma board directly need no program, and they read its counters and queue as they go, so the
// order of their calls matters.
struct PlasmaRig {
    std::unique_ptr<TMPU4PLASMA> d;
    BoardWiring w;
    explicit PlasmaRig(std::vector<std::string> plasmaRoms = {})
    {
        d = std::make_unique<TMPU4PLASMA>("game.", "", nullptr, std::move(plasmaRoms));
        Mpu4Options o;
        o.printTags = false;
        o.outputRate = 48000;
        w = configureMpu4Plasma(*d, o);
    }
    // Our two programs: the 68000's as one image, the 6809's top-aligned.
    bool loadPrograms()
    {
        // Both images are checked before either is placed, so a false return leaves the machine as
        // it was built.
        const std::vector<uint8_t> main = assembledTestProgram("plasmamain.bin");
        const std::vector<uint8_t> plasma = assembledTestProgram("plasmaprog.bin");
        if (main.empty() || plasma.empty())
            return false;
        d->placePlasmaRoms({plasma}, false);
        d->master.loadRomImages({main});
        d->hard_reset();
        return true;
    }
    // A program of NOPs and a branch back for the 68000, for the interleave cases.
    void idlePlasma()
    {
        std::vector<uint8_t> rom(0x1000, 0);
        // The 68000's reset vectors: the stack pointer 0x00480000, inside the RAM at 0x400000, and
        // the start address 0x400, where the loop is copied.
        const uint8_t head[] = {0x00, 0x48, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00};
        std::copy(std::begin(head), std::end(head), rom.begin());
        // Two NOPs and a branch of -6: counted from 0x406, just past the branch, it lands on 0x400
        // again.
        const uint8_t loop[] = {0x4E, 0x71, 0x4E, 0x71, 0x60, 0xFA};
        std::copy(std::begin(loop), std::end(loop), rom.begin() + 0x400);
        d->placePlasmaRoms({rom}, false);
        // The 16 KiB image fills 0xC000 to 0xFFFF. The branch at 0xFFFC goes back 128 bytes from
        // 0xFFFE to 0xFF7E, so the 6809 never runs into its reset vector, which holds 0xC000.
        std::vector<uint8_t> main(0x4000, 0x12); // 6809 NOPs, a BRA back at the end
        main[0x3FFC] = 0x20;
        main[0x3FFD] = 0x80;
        main[0x3FFE] = 0xC0;
        main[0x3FFF] = 0x00;
        d->master.loadRomImages({main});
        d->hard_reset();
    }
};

// A gate that refuses one processor.
class Refuse final : public Z20DebugGate {
public:
    explicit Refuse(int cpu) : cpu_(cpu) {}
    // Returning false holds the processor for this turn. afterStep is then expected not to be
    // called for it, so its entry in ran stays 0.
    bool beforeStep(int cpu) override { return cpu != cpu_; }
    void afterStep(int cpu, uint32_t cycles) override { ran[static_cast<size_t>(cpu)] += cycles; }
    // Cycles run by each processor, the 6809 at index 0 and the 68000 at index 1.
    std::array<uint64_t, 2> ran{};

private:
    int cpu_;
};

} // namespace

TEST(Mpu4Plasma, InterleavePeriods)
{
    PlasmaRig r;
    r.idlePlasma();
    // The units are the other processor's cycles in a period divided by 16: 98,304 / 16 and 17,200
    // / 16. A full period then weighs the same on both sides, 17,200 * 6,144 = 98,304 * 1,075.
    EXPECT_EQ(TMPU4PLASMA::kInterleave.unitA(), 6144);
    EXPECT_EQ(TMPU4PLASMA::kInterleave.unitB(), 1075);
    // One 10 ms period spends both budgets: 17,200 MPU4 and 98,304 plasma cycles.
    int64_t main = 0;
    // The first step opens a period, so the budget is already filled when the loop below tests it.
    r.d->step();
    EXPECT_GT(r.d->budgetM, 0);
    do
        main += r.d->step();
    while (r.d->budgetM > 0 || r.d->budgetP > 0);
    // An instruction is never cut short, so a budget may end a little below 0 and not exactly on
    // it.
    EXPECT_LE(r.d->budgetM, 0);
    EXPECT_LE(r.d->budgetP, 0);
    EXPECT_GE(main + 17200 - r.d->budgetM, 17200);
    // The two clocks may drift apart by an instruction or so; the margin is 20 cycles of the 6809
    // in the weighted unit.
    EXPECT_NEAR(static_cast<double>(r.d->timeM), static_cast<double>(r.d->timeP), 6144.0 * 20);

    struct Case {
        const char* name;
        int refused;
        bool mainRuns, plasmaRuns;
    };
    // The refused number is the gate's processor index, so each case expects just the other
    // processor to move its program counter and gather cycles.
    const Case cases[] = {{"the 6809 held", 0, false, true}, {"the 68000 held", 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlasmaRig g;
        g.idlePlasma();
        Refuse gate(c.refused);
        g.d->dbgGate = &gate;
        const uint16_t pc = g.d->master.pc & 0xFFFF;
        const uint32_t ppc = g.d->plasma.m68k_cpu.pc;
        const uint32_t total = g.d->Total_cycles;
        int32_t mainCycles = 0;
        for (int i = 0; i < 200; ++i)
            mainCycles += g.d->step();
        EXPECT_EQ((g.d->master.pc & 0xFFFF) != pc, c.mainRuns);
        EXPECT_EQ(g.d->plasma.m68k_cpu.pc != ppc, c.plasmaRuns);
        EXPECT_EQ(gate.ran[0] > 0, c.mainRuns);
        EXPECT_EQ(gate.ran[1] > 0, c.plasmaRuns);
        if (!c.mainRuns) {
            EXPECT_GT(mainCycles, 0) << "a held 6809 counts one cycle a step";
            // The held 6809 still spends its budget, one cycle a step, which lets the period go on
            // and gives the 68000 its turns. The machine's total must follow the same count.
            EXPECT_EQ(g.d->Total_cycles - total, static_cast<uint32_t>(mainCycles));
        }
    }
}

TEST(Mpu4Plasma, PlasmaBoardMap)
{
    PlasmaRig r;
    PLASMA68K& p = r.d->plasma;
    p.rom[0x10] = 0xAB;
    p.rom[0x11] = 0xCD;
    struct Case {
        const char* name;
        uint32_t address;
        int width;
        uint32_t expect;
        uint32_t unmapped;
    };
    // RAM covers 0x400000 to 0x4FFFFF, so 0x500000 is the first address past it, and a long read
    // there counts once, not once a byte. At 0x3FFFFF a byte read gives 0 without being counted,
    // unlike its even neighbour.
    const Case cases[] = {
        {"ROM word", 0x10, 2, 0xABCD, 0},
        {"byte at 0x3FFFFF quiet", 0x3FFFFF, 1, 0, 0},
        {"byte at 0x3FFFFE counts", 0x3FFFFE, 1, 0, 1},
        {"word at 0x3FFFFE counts", 0x3FFFFE, 2, 0, 1},
        {"long past RAM", 0x500000, 4, 0, 1},
        {"serial controller RR0 of B", 0xFFFFFF00, 1, 0x04, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one board and its counter runs on, so each compares the difference.
        const uint32_t before = p.unmappedReads;
        uint32_t v = c.width == 1   ? p.busReadData8(c.address, 0)
                     : c.width == 2 ? p.busReadData16(c.address, 0)
                                    : p.busReadData32(c.address, 0);
        EXPECT_EQ(v, c.expect);
        EXPECT_EQ(p.unmappedReads - before, c.unmapped);
    }
    p.busWrite16(0x4FFFFF, 0xABCD, 0);
    EXPECT_EQ(p.ram[0xFFFFF], 0xCD) << "the word's low byte at the last RAM byte";
    // The upper half of the long fills the last two bytes of RAM; 0x33 and 0x44 would belong at
    // 0x500000 and beyond.
    p.busWrite32(0x4FFFFE, 0x11223344, 0);
    EXPECT_EQ(p.ram[0xFFFFE], 0x11);
    EXPECT_EQ(p.ram[0xFFFFF], 0x22);
    EXPECT_EQ(p.busReadData16(0x4FFFFF, 0), 0x2200) << "bytes past RAM read 0";
    // Taken after the writes at the edge of RAM, so that the difference covers just the two below.
    const uint32_t writes = p.unmappedWrites;
    p.busWrite8(0x000010, 0x55, 0);
    p.busWrite16(0xFFFFFF00, 0x1234, 0);
    EXPECT_EQ(p.unmappedWrites - writes, 2u) << "ROM writes and word writes to the controller";
    EXPECT_EQ(p.rom[0x10], 0xAB);
    // A byte write reaches the controller: point channel A's register 9 high.
    p.busWrite8(0xFFFFFF04, 0x09, 0);
    EXPECT_EQ(p.scc.ch[0].ptr, 9);
    EXPECT_EQ(p.peek8(0xFFFFFF06), 0) << "the debugger's read leaves the controller alone";
}

TEST(Mpu4Plasma, FrameReceiverAndQueue)
{
    PlasmaRig r;
    PLASMA68K& p = r.d->plasma;
    // The blank frame has to be popped first, or it would be taken for the first frame sent below.
    p.reset(); // queues the blank frame
    std::array<uint8_t, 512> out{};
    ASSERT_TRUE(p.popFrame(out.data()));
    EXPECT_FALSE(p.popFrame(out.data()));
    // Stands in for the signals that begin a frame and a row by setting the counters directly.
    // Positions run down from 511, and 32 rows of 16 bytes fill the 512.
    auto sendFrame = [&](auto byteOf, int rowLength = 16) {
        p.framePos = 511;
        for (int row = 0; row < 32; ++row) {
            p.rowCount = 0;
            for (int i = 0; i < rowLength; ++i)
                p.receiveDisplayByte(byteOf(row * 16 + i));
        }
    };
    // Rows of 20 bytes: the 17th on are dropped; byte k of the frame lands at 511 - k.
    sendFrame([](int k) { return static_cast<uint8_t>(k * 3); }, 20);
    ASSERT_TRUE(p.popFrame(out.data()));
    for (int k = 0; k < 512; ++k)
        ASSERT_EQ(out[static_cast<size_t>(511 - k)], static_cast<uint8_t>(k * 3)) << k;
    // The same frame again is not queued; one byte different is.
    sendFrame([](int k) { return static_cast<uint8_t>(k * 3); });
    EXPECT_FALSE(p.popFrame(out.data()));
    // Byte 100 was 300 - 256 = 44 and is now 1.
    sendFrame([](int k) { return static_cast<uint8_t>(k == 100 ? 1 : k * 3); });
    EXPECT_TRUE(p.popFrame(out.data()));

    // Queue lap: the 16th unread frame drops the oldest, the fifteen newest stay readable.
    for (int f = 0; f < 16; ++f)
        sendFrame([f](int k) { return static_cast<uint8_t>(k == 0 ? f + 10 : 0); });
    EXPECT_EQ(p.queueFull, 1u);
    std::vector<int> firstBytes;
    while (p.popFrame(out.data()))
        firstBytes.push_back(out[511]);
    ASSERT_EQ(firstBytes.size(), 15u);
    EXPECT_EQ(firstBytes.front(), 11);
    EXPECT_EQ(firstBytes.back(), 25);
}

TEST(Mpu4Plasma, PlasmaRomPairsAndMessages)
{
    testsupport::TempDir dir;
    // Writes the file and returns its full path; the temporary stream has closed it by then.
    auto file = [&](const std::string& name, std::vector<uint8_t> bytes) {
        std::ofstream(dir.file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return dir.file(name);
    };
    const std::string even = file("p.ev", {0x11, 0x33, 0x55}), odd = file("p.od", {0x22, 0x44, 0x66});
    const std::string shortOdd = file("p.sh", {0x22});
    struct Case {
        const char* name;
        std::vector<std::string> files;
        bool ok;
        std::vector<int> head; // the first bytes of the ROM
        const char* told;
    };
    // A lone file is laid down byte after byte, while a pair is interleaved with the first file on
    // the even addresses. The next pair starts right behind, at byte 6 here. Bytes nobody supplies
    // stay 0xFF: a short partner still loads with a message, a missing one makes the load fail but
    // leaves the other file's bytes in place.
    const Case cases[] = {
        {"one file", {even}, true, {0x11, 0x33, 0x55, 0xFF}, nullptr},
        {"a pair", {even, odd}, true, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xFF}, nullptr},
        {"two pairs",
         {even, odd, odd, even},
         true,
         {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x22, 0x11},
         nullptr},
        {"mismatched pair",
         {even, shortOdd},
         true,
         {0x11, 0x22, 0x33, 0xFF, 0x55, 0xFF},
         "holds 1 bytes, its pair 3"},
        {"missing file", {even, dir.file("absent")}, false, {0x11, 0xFF, 0x33, 0xFF}, "its bytes stay 0xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlasmaRig r(c.files);
        EXPECT_EQ(r.d->loadRoms({}), c.ok);
        for (size_t i = 0; i < c.head.size(); ++i)
            EXPECT_EQ(r.d->plasma.rom[i], c.head[i]) << i;
        std::string all;
        // The messages are joined so that the search does not depend on which of them carries the
        // text.
        for (const std::string& m : r.d->messages)
            all += m + "\n";
        if (c.told)
            EXPECT_NE(all.find(c.told), std::string::npos) << all;
    }
}

TEST(Mpu4Plasma, OwnProgramsSendFramesOverTheLink)
{
    PlasmaRig r;
    // The programs come from an assembler that may not be installed, so their absence is an error
    // only under CI.
    if (!r.loadPrograms()) {
        if (testsupport::underCi())
            FAIL() << "the plasma test programs were not assembled";
        GTEST_SKIP() << "the plasma test programs were not assembled";
    }
    // Half a machine second: three link bytes, three frames of 512 bytes.
    int64_t cycles = 0;
    // 860,000 cycles of the 6809, or 50 interleave periods; step returns the 6809's share, not the
    // sum of both processors.
    while (cycles < MPU4_20::kClock / 2)
        cycles += r.d->step();
    EXPECT_EQ(r.d->master.memory[0x10], 3) << "the 6809 sent its three bytes";
    const PLASMA68K& p = r.d->plasma;
    EXPECT_EQ(p.ram[3], 3) << "the 68000 sent three frames";
    // The last byte received over the link, which is also the seed of the third frame.
    EXPECT_EQ(p.ram[4], 0xA0);
    std::array<uint8_t, 512> out{};
    std::vector<std::array<uint8_t, 512>> frames;
    // Frames are collected only after the run. They must fit the queue's fifteen places, which the
    // check of queueFull below confirms.
    while (r.d->popFrame(out.data()))
        frames.push_back(out);
    ASSERT_GE(frames.size(), 4u) << "blank frames of the resets, then the three";
    const uint8_t seeds[3] = {0x10, 0x55, 0xA0};
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        // Counted from the end, because the number of blank frames in front is left open. Byte k
        // is the seed plus k modulo 256, so with seed 0xA0 byte 0x60 is 0.
        const auto& got = frames[frames.size() - 3 + static_cast<size_t>(f)];
        for (int k = 0; k < 512; ++k)
            ASSERT_EQ(got[static_cast<size_t>(511 - k)], static_cast<uint8_t>(seeds[f] + k)) << k;
    }
    for (const auto& blank : std::vector<std::array<uint8_t, 512>>(frames.begin(), frames.end() - 3))
        EXPECT_TRUE(std::all_of(blank.begin(), blank.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(p.queueFull, 0u);
    EXPECT_EQ(p.unmappedReads, 0u);
}

TEST(Mpu4Plasma, ReelsTakeThePlasmaOptoWindows)
{
    struct Case {
        int optoType;
        int32_t start, end;
    };
    const Case cases[] = {{1, 4, 12}, {2, 92, 3}, {3, 93, 2}, {4, 95, 1}, {5, 0, 5}, {6, 94, 2}, {9, 92, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.optoType);
        PlasmaRig r;
        // Just the middle reel is given steps, so the bank must fit one reel, keep it at index 1
        // and set no other bit in the mask.
        std::vector<Mpu4ReelSpec> specs(3);
        specs[1].steps = 96;
        specs[1].stops = 12;
        specs[1].optoType = c.optoType;
        specs[1].bounce = -1;
        specs[1].position = 10;
        r.d->configureReels(specs);
        const Z20Reels& bank = r.d->master.reels;
        EXPECT_EQ(bank.fitted, 1);
        EXPECT_EQ(bank.fittedMask, bank.r[1].bit);
        EXPECT_EQ(bank.r[1].optoStart, c.start);
        EXPECT_EQ(bank.r[1].optoEnd, c.end);
        EXPECT_EQ(bank.r[1].pos, 10);
        EXPECT_EQ(bank.r[1].phase, 2);
        // The displayed position counts the other way round: 96 - 10 = 86.
        EXPECT_EQ(bank.r[1].dispPos, 86);
        EXPECT_GE(bank.r[1].f88, 0) << "a negative bounce leaves the reel's own";
    }
}

TEST(Mpu4Plasma, StatusLineEndsWithTheSoundChips)
{
    // The line's last part: the AY's mixer and three channel volumes, its output level and the
    // board's sound type, then the YM2413's key-on, block and F-number high registers 0x20-0x28
    // and its last sample; a board without the YM shows them as nothing written.
    struct Case {
        const char* name;
        int soundType;
        std::array<uint8_t, 4> ay; // registers 7, 8, 9 and 10
        int32_t ayLevel;
        bool ymWritten;
        int16_t ymOut;
        const char* tail;
    };
    const Case cases[] = {
        {"the AY alone",
         0,
         {0x38, 0x0F, 0x10, 0x05},
         1234,
         false,
         0,
         " | ay r7=38 v=0F 10 05 lvl=1234 snd=0 ym 20-28 00 00 00 00 00 00 00 00 00 out 0"},
        {"the YM beside it",
         4,
         {0x3F, 0x00, 0x0A, 0x1F},
         0,
         true,
         -321,
         " | ay r7=3F v=00 0A 1F lvl=0 snd=4 ym 20-28 10 11 12 13 14 15 16 17 18 out -321"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built without PlasmaRig because the layout's answers must be in the options before
        // configureMpu4Plasma reads them.
        auto d = std::make_unique<TMPU4PLASMA>("game.", "", nullptr, std::vector<std::string>{});
        Mpu4Options o;
        o.printTags = false;
        o.outputRate = 48000;
        // Answers tag 14 with the case's sound type and leaves the other tags at their defaults.
        o.layoutTag = [&c](int tag, int fallback) { return tag == 14 ? c.soundType : fallback; };
        configureMpu4Plasma(*d, o);
        d->hard_reset();
        MPU4_20& b = d->master;
        ASSERT_EQ(b.soundType, c.soundType);
        for (int i = 0; i < 4; ++i)
            b.ay.writeRegister(i == 0 ? 7 : 7 + i, c.ay[static_cast<size_t>(i)]);
        // Set directly and after the register writes, so the line shows a known level whatever the
        // chip worked out itself.
        b.ay.level = c.ayLevel;
        if (c.ymWritten) {
            // Through the board's bus: the register number at 0x0880, its value at 0x0881.
            for (int r = 0x20; r <= 0x28; ++r) {
                b.write(0x0880, static_cast<uint8_t>(r));
                // Registers 0x20 to 0x28 get 0x10 to 0x18, all different, so a register shown in
                // the wrong place would be noticed.
                b.write(0x0881, static_cast<uint8_t>(r - 0x10));
            }
        }
        b.ym.out = c.ymOut;
        const std::string line = d->statusLine();
        const size_t at = line.find(" | ay r7=");
        ASSERT_NE(at, std::string::npos) << line;
        // The text is taken to the end of the line, so anything printed after the sample fails
        // too.
        EXPECT_EQ(line.substr(at), c.tail);
        // The zero counters also show that the writes to 0x0880 and 0x0881 were decoded when the
        // YM is fitted.
        EXPECT_NE(line.find("| unmapped 6809 0/0 68K 0/0 | ay r7="), std::string::npos) << line;
    }
}
