// The ASTRASYSA1 board on a tiny program of its own: the FPGA's register map, latches, lamp and LED
// multiplexing and coin routing, the dot-matrix display, the DMA-paced ADPCM voice, the volume
// ramp, the resets and the ROM placement.
#include "drivers/tsysa1.h"

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/tests/testprogram.h"
#include "sound/core/sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The machine with a program of one looping branch at 0x400 and its stack in RAM.
struct Rig {
    MachineGlobalsStore store{false};
    MachineGlobals table;
    std::vector<std::string> roms;
    std::unique_ptr<TSYSA1> d;

    Rig()
    {
        MachineGlobals::bindContext(table, store);
        d = std::make_unique<TSYSA1>("game.", ".", &roms, table);
        auto& rom = d->board.rom;
        const uint8_t vectors[8] = {0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x04, 0x00};
        std::copy(std::begin(vectors), std::end(vectors), rom.begin());
        rom[0x400] = 0x60; // bra.s *
        rom[0x401] = 0xFE;
        d->hard_reset();
    }
    SYSA1& b() { return d->board; }
};

TEST(Sysa1Fpga, VariantMapPlacesRegisters)
{
    Rig r;
    struct Case {
        int variant;
        uint32_t offset;
        bool write;
        int code;
    } const cases[] = {
        {0, 0x17, true, 0x17},  {1, 0x17, true, 0x07}, {1, 0x17, false, 0x07},
        {1, 0x31, false, 0x21}, {1, 0x33, true, 0x23}, {1, 0x37, true, 0x2E},
        {1, 0x30, false, 0x30}, {0, 0x3C, true, 0x3C}, {3, 0x3F, true, -1},
    };
    for (const Case& c : cases) {
        r.d->fpgaVariant = c.variant;
        EXPECT_EQ(r.b().fpgaCode(c.offset, c.write), c.code) << c.variant << " " << c.offset;
    }
    // Variant 1: a byte write to 0x17 reaches latch 3, whose bits light lamps 200-207.
    r.d->fpgaVariant = 1;
    r.b().fpgaWrite8(0x17, 0x05);
    EXPECT_EQ(r.d->outDone[3], 0x05);
    EXPECT_EQ(r.d->lamps.lamp[200].level, 255);
    EXPECT_EQ(r.d->lamps.lamp[201].level, 0);
    EXPECT_EQ(r.d->lamps.lamp[202].level, 255);
}

TEST(Sysa1Fpga, UnmappedAccessesAreCountedAndAnswered)
{
    Rig r;
    EXPECT_EQ(r.b().fpgaRead8(0x20), 0xFF);
    EXPECT_EQ(r.b().fpgaRead16(0x30), 3);
    EXPECT_EQ(r.b().fpgaRead32(0x24), 0xFFFFFFFCu);
    EXPECT_EQ(r.d->unmappedReads, 3u);
    r.b().fpgaWrite8(0x02, 0x11); // even latch codes take no bytes
    r.b().fpgaWrite8(0x3F, 0x11);
    EXPECT_EQ(r.d->unmappedWrites, 2u);
    EXPECT_EQ(r.d->outDone[1], 0);
}

TEST(Sysa1Fpga, MultiplexedLampsTakeBothPhases)
{
    Rig r;
    r.b().fpgaWrite8(0x25, 0x04);
    r.b().fpgaWrite8(0x26, 5);
    ASSERT_EQ(r.d->pwm, 5);
    // Column 0 with offset bit 1 set: lamps 0-7 from the low bytes, 64-71 from the high ones.
    r.b().fpgaWrite16(0x82, 0x1234);
    EXPECT_EQ(r.d->lamps.lamp[2].level, 0); // staged only
    r.b().fpgaWrite16(0x86, 0x00FF);
    // Low bytes 0x34 then 0xFF: full level where both phases are set, table[15 - 5] elsewhere.
    for (int i = 0; i < 8; ++i) {
        const bool p1 = (0x34 >> i) & 1;
        EXPECT_EQ(r.d->lamps.lamp[static_cast<size_t>(i)].level, p1 ? 255 : 220) << i;
    }
    // High bytes 0x12 then 0x00: phase 1 only gives level 160.
    for (int i = 0; i < 8; ++i) {
        const bool p1 = (0x12 >> i) & 1;
        EXPECT_EQ(r.d->lamps.lamp[static_cast<size_t>(64 + i)].level, p1 ? 160 : 0) << i;
    }
    EXPECT_GT(r.d->lampChanges, 0u);
}

// The key bytes reach the input groups by name: the stake key (K0) and the jackpot key (K1)
// bit-reversed in groups 0, 2, 4 and 6, the further keys K3-K5 in group 7 by strobe. The bytes
// next to them are set too, so that a neighbour read in their place shows.
TEST(Sysa1Fpga, KeyBytesReachTheirInputGroups)
{
    Rig r;
    for (int entry = 1; entry <= 14; ++entry)
        r.d->globals().byteEntry(entry) = 0xFF;
    r.d->stakeKey() = 0x12;   // reversed 0x48
    r.d->jackpotKey() = 0x81; // reversed 0x81
    r.d->keyByte(3) = 0x05;
    r.d->keyByte(4) = 0x07;
    r.d->keyByte(5) = 0x01;
    struct Case {
        const char* name;
        int group, strobe;
        uint8_t value;
    } const cases[] = {
        {"stake low", 0, -1, 0x08},     {"stake high", 2, -1, 0x04},        {"jackpot low", 4, -1, 0x01},
        {"jackpot high", 6, -1, 0x08},  {"K3 on strobe 0", 7, 0, 0x50},     {"K5 on strobe 1", 7, 1, 0x80},
        {"K4 on strobe 2", 7, 2, 0xD0}, {"no strobe, no key", 7, -1, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.d->strobeIdx = c.strobe;
        EXPECT_EQ(r.b().inputGroup(c.group), c.value);
    }
}

// Latch 5 with the SEC fitted: bit 5 low enables the unit and clears its data output, bit 5 high
// sets the output and disables and resets it; without the SEC the bits drive the meters.
TEST(Sysa1Fpga, Latch5DrivesTheSecOrTheMeters)
{
    Rig r;
    r.d->secFitted = 1;
    struct Step {
        uint8_t value;
        uint8_t enabled, dataOut;
    } const steps[] = {{0x20, 0, 1}, {0x00, 1, 0}, {0x10, 1, 0}, {0x30, 0, 1}, {0x00, 1, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(int(s.value));
        r.b().fpgaWrite8(0x0B, s.value); // latch 5
        EXPECT_EQ(r.d->sec.enabled, s.enabled);
        EXPECT_EQ(r.d->sec.dataOut & 1, s.dataOut);
    }
    EXPECT_EQ(r.d->meterBank.last, 0u) << "the meters stay off while the SEC is fitted";

    Rig m;
    m.b().fpgaWrite8(0x0B, 0x18); // meter drive (8 x 2) | (0x18 >> 4) = 0x11
    EXPECT_EQ(m.d->meter, 0x11);
    EXPECT_EQ(m.d->meterBank.last, 0x11u);
    m.b().fpgaWrite8(0x0B, 0x1F); // bits 0-2 all set: hopper 1 runs
    EXPECT_EQ(m.d->hopper[0].motor, 1);
    EXPECT_EQ(m.d->hopper[1].motor, 0);
    m.b().fpgaWrite8(0x0B, 0x1E); // 6: hopper 2 runs
    EXPECT_EQ(m.d->hopper[0].motor, 0);
    EXPECT_EQ(m.d->hopper[1].motor, 1);
}

TEST(Sysa1Fpga, CoinRouteReadsRouteAndCoinBit)
{
    Rig r;
    r.d->switchMatrix()[2] = 0x08;
    r.b().fpgaWrite8(0x2A, 2); // coinRoute[2]
    EXPECT_EQ(r.b().fpgaRead8(0x22), 0x00) << "routing off without xcrb bit 3";
    r.b().fpgaWrite8(0x25, 0x08);
    EXPECT_EQ(r.b().fpgaRead8(0x22), 0x44);
    EXPECT_EQ(r.d->routedCoin, 2);
}

TEST(Sysa1Fpga, LampFramesRecordOnlyChanges)
{
    Rig r;
    for (int frame = 0; frame < 2; ++frame) {
        for (int i = 0; i < 50; ++i)
            r.b().fpgaWrite8(0x38, static_cast<uint8_t>(i));
        r.b().fpgaWrite8(0x3C, 15);
    }
    EXPECT_EQ(r.d->mxRecs, 1u);
    EXPECT_EQ(r.d->mxOverrun, 4u);
    EXPECT_EQ(r.d->mxW, 1);
    EXPECT_EQ(r.d->mxRing[0][47], 47);
}

TEST(Sysa1DotAlpha, Commands)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int cell;
        std::array<uint8_t, 6> cols;
        uint32_t changes;
    } const cases[] = {
        {"A lands in cell 1",
         {0x41},
         1,
         {reverseBits8(0x7C), reverseBits8(0x12), reverseBits8(0x11), reverseBits8(0x12), reverseBits8(0x7C),
          0},
         1},
        {"user glyph 0x83",
         {0xB1, 0x03, 1, 2, 3, 4, 5, 6, 0x83},
         1,
         {reverseBits8(1), reverseBits8(2), reverseBits8(3), reverseBits8(4), reverseBits8(5),
          reverseBits8(6)},
         1},
        {"sixteen wrap to cell 0",
         std::vector<uint8_t>(16, 0x30),
         0,
         {reverseBits8(0x3E), reverseBits8(0x51), reverseBits8(0x49), reverseBits8(0x45), reverseBits8(0x3E),
          0},
         16},
        {"point adds its dot",
         {0x30, '.'},
         1,
         {reverseBits8(0x3E), reverseBits8(0x51), reverseBits8(0x49), reverseBits8(0x45), reverseBits8(0x3E),
          0x01},
         1},
    };
    for (const Case& c : cases) {
        Z20AstraDotAlpha d;
        d.enabled = 1;
        for (uint8_t b : c.bytes)
            d.command(b);
        std::array<uint8_t, 6> got{};
        std::copy_n(d.cols.begin() + c.cell * 6, 6, got.begin());
        EXPECT_EQ(got, c.cols) << c.name;
        EXPECT_EQ(d.changes, c.changes) << c.name;
    }
}

TEST(Sysa1DotAlpha, ScrollBrightnessAndRing)
{
    Z20AstraDotAlpha d;
    d.enabled = 1;
    d.command(0x41);
    const auto before = d.cols;
    d.command(0xB5);
    d.command(0xFF);
    EXPECT_EQ(d.cols[95], 0xFF);
    EXPECT_EQ(d.cols[5], before[6]);
    EXPECT_EQ(d.changes, 2u);
    d.command(0xE5);
    d.command(0xE5);
    EXPECT_EQ(d.changes, 3u);
    EXPECT_EQ(d.ring[2].fBright, 1);
    EXPECT_EQ(d.ring[2].fData, 0);
    EXPECT_EQ(d.ring[2].bright, 5);
    // The 1,000th record wraps the write position to 0.
    for (int i = 0; d.ringW != 0 && i < 2000; ++i)
        d.command(static_cast<uint8_t>(0xE0 | (i & 1)));
    EXPECT_EQ(d.ringW, 0);
    EXPECT_EQ(d.changes, 1000u);
    // Disabled, nothing is taken.
    d.enabled = 0;
    EXPECT_FALSE(d.command(0x41));
}

TEST(Sysa1Voice, DmaPacesNibblesAndClamps)
{
    Rig r;
    r.d->sndRate = 2;
    r.b().dmaChannelStarted(1, 0, 16, 0);
    EXPECT_EQ(r.d->sndPeriod, 1041);
    EXPECT_EQ(r.b().dmaRequestPending(1), 1);
    EXPECT_EQ(r.b().dmaCyclesToRequest(1), 0x7FFFFFFF);
    r.d->dacData = 0x77;
    r.d->clockDevices(1041);
    EXPECT_EQ(r.d->sndNibble, 1);
    EXPECT_EQ(r.d->dreq0, 0) << "no request after the first nibble";
    r.d->clockDevices(1041);
    EXPECT_EQ(r.d->sndNibble, 0);
    EXPECT_EQ(r.d->dreq0, 1);
    EXPECT_EQ(r.b().dmaCyclesToRequest(1), 0);
    // A signal at 2040 with a positive difference stays at 2048.
    r.d->adpcm.signal = 2040;
    r.d->adpcm.step = 0;
    r.d->dacData = 0x70;
    r.d->clockDevices(1041);
    EXPECT_EQ(r.d->adpcm.signal, 2048);
    r.b().dmaChannelStopped(1);
    EXPECT_EQ(r.d->sndPlaying, 0);
    const int16_t held = r.d->adpcm.signal;
    r.d->clockDevices(5000);
    EXPECT_EQ(r.d->adpcm.signal, held);
}

// Sound comes in chunks of a fiftieth of a second of machine time; a reader that falls behind
// finds at most three chunks waiting, and a dry reader repeats the last sample.
TEST(Sysa1Voice, SoundChunksOfAFiftiethAndAReaderThatFallsBehind)
{
    Rig r;
    r.d->setSampleRate(48000);
    constexpr size_t kChunk = 960;
    ASSERT_EQ(r.d->sndOut.size(), kChunk) << "the output starts with one silent chunk";
    auto runFor = [&](uint64_t cycles) {
        const uint64_t end = r.d->cycles64 + cycles;
        while (r.d->cycles64 < end)
            r.d->frameStep();
    };
    runFor(TSYSA1::kClock / 100 + 100);
    EXPECT_EQ(r.d->sndOut.size(), kChunk) << "a hundredth makes no chunk yet";
    runFor(TSYSA1::kClock / 100);
    EXPECT_EQ(r.d->sndOut.size(), 2 * kChunk);
    runFor(TSYSA1::kClock / 5); // ten more chunks, none read
    EXPECT_EQ(r.d->sndOut.size() - r.d->sndRead, 3 * kChunk);
    std::vector<int16_t> out(4 * kChunk, 99);
    r.d->pullSamples(out.data(), static_cast<int32_t>(out.size()));
    EXPECT_EQ(r.d->sndRead, r.d->sndOut.size());
    EXPECT_EQ(out.back(), out[3 * kChunk - 1]) << "dry: the last sample again";
}

TEST(Sysa1Voice, VolumeRampsToTimerDuty)
{
    Rig r;
    timer_module& t = r.b().timer;
    t.setReg(1, timer_module::kPrel1, 300);
    t.setReg(1, timer_module::kPrel2, 100);
    t.setReg(1, timer_module::kCr, 0x8200);
    std::vector<int32_t> seen;
    std::vector<int> at; // the 1,000-cycle call at which each new level came
    for (int i = 0; i < 200; ++i) {
        r.d->clockDevices(1000);
        if (seen.empty() || seen.back() != r.d->volume) {
            seen.push_back(r.d->volume);
            at.push_back(i);
        }
    }
    EXPECT_EQ(r.d->volTarget, 63);
    ASSERT_EQ(seen.size(), 14u);
    for (size_t k = 1; k < 13; ++k)
        EXPECT_EQ(seen[k], static_cast<int32_t>(5 * k));
    EXPECT_EQ(seen.back(), 63);
    for (size_t k = 2; k < at.size(); ++k)
        EXPECT_EQ(at[k] - at[k - 1], 10) << "a step every 10,000 cycles, level " << seen[k];
}

// The YMZ280B's interrupt reaches the 68340 at level 6 with vector 30 while the chip holds it,
// and the board's reset quiets the chip.
TEST(Sysa1Voice, YmzInterruptAtLevelSixAndTheChipResetsWithTheBoard)
{
    // The machine's sampled-sound engine, as the machine host installs one.
    struct Engine final : SamplePlayer {
        Sample sample;
        void reset() override {}
        void request(int, int) override {}
        void silence() override {}
        uint32_t triggers() const override { return 0; }
        SampleVoiceState voice(int) const override { return {}; }
        Sample* engine() override { return &sample; }
    } engine;
    MachineGlobalsStore store{false};
    MachineGlobals table;
    MachineGlobals::bindContext(table, store);
    store.samplePlayer = &engine;
    std::vector<std::string> roms;
    TSYSA1 d("game.", ".", &roms, table);
    Sample* s = d.sampleEngine();
    ASSERT_NE(s, nullptr) << "the machine's own sample engine";
    auto& rom = d.board.rom;
    const uint8_t vectors[8] = {0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x04, 0x00};
    std::copy(std::begin(vectors), std::end(vectors), rom.begin());
    rom[0x400] = rom[0x500] = 0x60; // bra.s *
    rom[0x401] = rom[0x501] = 0xFE;
    rom[30 * 4 + 2] = 0x05; // vector 30: 0x500
    d.hard_reset();
    d.board.m68k_cpu.int_mask = 0;
    d.step();
    EXPECT_EQ(d.board.m68k_cpu.pc, 0x400u) << "nothing pending";
    s->ymz.irqPending = 1;
    d.step();
    EXPECT_EQ(d.board.m68k_cpu.pc, 0x500u);
    EXPECT_EQ(d.board.m68k_cpu.int_mask, 6u);

    s->ymz.irqEnable = 0x01;
    s->ymz.keyEnable = 1;
    d.hard_reset();
    EXPECT_EQ(s->ymz.irqPending, 0);
    EXPECT_EQ(s->ymz.irqEnable, 0);
    EXPECT_EQ(s->ymz.keyEnable, 0);
}

TEST(Sysa1Resets, WatchdogAndPortBResetBeforeTheNextInstruction)
{
    Rig r;
    for (int i = 0; i < 10; ++i)
        r.d->step();
    r.b().m68k_cpu.pc = 0x402; // somewhere the reset must leave
    r.b().sim40.swFired = true;
    r.d->step();
    EXPECT_EQ(r.d->resetRequest, 1);
    EXPECT_EQ(r.d->watchdogResets, 1u);
    r.d->step();
    EXPECT_EQ(r.d->resetRequest, 0);
    EXPECT_EQ(r.b().m68k_cpu.pc, 0x400u);
    // Port B bit 0 driven low as an output.
    r.b().sim40.writeByte(95 - 0x1F, 0x00); // PPARB: all I/O
    r.b().sim40.writeByte(95 - 0x1D, 0x01); // DDRB: bit 0 out
    r.b().sim40.writeByte(95 - 0x19, 0x00); // PORTB low
    EXPECT_EQ(r.d->resetRequest, 1);
}

// The debugger's states of the board's step: held states run nothing and park, a reset request
// resets and resumes, a breakpoint holds the next step.
TEST(Sysa1Resets, DebuggerStatesOfTheStep)
{
    struct Case {
        const char* name;
        int32_t state;
        int32_t after;
        bool ran;
        bool reset;
    } const cases[] = {
        {"running", 0, 0, true, false},          {"one step", 1, 10, true, false},
        {"read watch", 2, 10, false, false},     {"breakpoint", 4, 10, false, false},
        {"reset and resume", 5, 0, false, true}, {"resume", 6, 0, false, false},
        {"stopped", 10, 10, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.b().execute();
        r.b().m68k_cpu.pc = 0x402; // where a reset must leave
        const uint32_t resets = r.d->cpuResets;
        r.d->state = c.state;
        const uint32_t cycles = r.b().execute();
        EXPECT_EQ(r.d->state, c.after);
        EXPECT_EQ(cycles > 0, c.ran);
        EXPECT_EQ(r.b().m68k_cpu.pc == 0x400u, c.reset);
        EXPECT_EQ(r.d->cpuResets, resets);
    }
    Rig r;
    r.d->bp = 0x400;
    r.b().execute();
    EXPECT_EQ(r.d->state, 4) << "the breakpoint at the loop holds the machine";
}

// The loader's reel table: only present reels with steps are fitted, each opto type has its
// window, kind 3 counts from offset 0, and a saved position places the reel and its drawing.
TEST(Sysa1Reels, ConfigureFitsWindowsAndSavedPositions)
{
    struct Case {
        int32_t optoType;
        int32_t start, end;
    } const windows[] = {{1, 4, 6}, {2, 1, 4},  {3, 0, 4}, {4, 6, 10}, {5, 0, 2}, {6, 118, 2},
                         {7, 2, 4}, {8, 2, 14}, {9, 4, 8}, {10, 0, 7}, {0, 6, 8}, {11, 6, 8}};
    for (const Case& c : windows) {
        SCOPED_TRACE(c.optoType);
        Rig r;
        TSYSA1::ReelSetup reel;
        reel.present = 1;
        reel.optoType = c.optoType;
        reel.steps = 96;
        r.d->configureReels(&reel, 1, nullptr);
        EXPECT_EQ(r.d->reels.r[0].optoStart, c.start);
        EXPECT_EQ(r.d->reels.r[0].optoEnd, c.end);
    }

    Rig r;
    std::array<TSYSA1::ReelSetup, 12> table{};
    for (auto& e : table) {
        e.present = 1;
        e.optoType = 1;
        e.steps = 96;
        e.f20 = -1;
    }
    table[1].present = 0;
    table[2].steps = 0;
    table[3].kind = 3;
    table[4].invert = 7;
    std::array<int32_t, 12> positions{};
    positions.fill(-1);
    positions[0] = 13;
    positions[3] = 13;
    r.d->reels.r[5].f20 = 42;
    r.d->configureReels(table.data(), static_cast<int>(table.size()), positions.data());
    EXPECT_EQ(r.d->reels.fitted, 8) << "ten at most, less the absent one and the one without steps";
    EXPECT_EQ(r.d->reels.fittedMask, 0x3F9u);
    const auto& reel0 = r.d->reels.r[0];
    EXPECT_EQ(reel0.offset, -1);
    EXPECT_EQ(reel0.pos, 13);
    EXPECT_EQ(reel0.phase, 13 & 7);
    EXPECT_EQ(reel0.dispPos, (2 * 96 - 1 - 13) % 96);
    EXPECT_EQ(r.d->reels.r[3].offset, 0);
    EXPECT_EQ(r.d->reels.r[3].dispPos, (2 * 96 - 13) % 96);
    EXPECT_EQ(r.d->reels.r[4].invert, 1);
    EXPECT_EQ(r.d->reels.r[5].f20, 42) << "a negative f20 leaves the reel's own";
}

TEST(Sysa1Rom, PairsSplitBetweenTheHalves)
{
    testsupport::TempDir dir;
    writeFile(dir.file("a"), {1, 2, 3, 4, 5});
    writeFile(dir.file("b"), {6, 7, 8, 9});
    Rig r;
    const uint32_t top = r.d->loadRomFiles({dir.file("a"), dir.file("missing"), dir.file("b")});
    const auto& rom = r.b().rom;
    // a (file 0): pairs (1,2),(3,4),(5) at 0,2,4 and 5+0,5+2; b is file 2, even too.
    EXPECT_EQ(rom[0], 6);
    EXPECT_EQ(rom[2], 8);
    EXPECT_EQ(rom[4], 5);
    EXPECT_EQ(rom[5], 7);
    EXPECT_EQ(rom[7], 9);
    EXPECT_EQ(rom[9], 0) << "the odd file's missing second byte is not stored";
    EXPECT_EQ(top, 8u);
    EXPECT_EQ(r.d->loadProblems.size(), 1u);
    // One file: linear, at most 8 MB.
    std::vector<uint8_t> big(SYSA1::kRomSize + 16, 0xAB);
    writeFile(dir.file("big"), big);
    EXPECT_EQ(r.d->loadRomFiles({dir.file("big")}), SYSA1::kRomSize);
    // Two 5 MB halves: the second bytes of the upper half run past 8 MB and are dropped there.
    std::vector<uint8_t> even(0x500000), odd(0x500000);
    for (size_t i = 0; i < even.size(); ++i) {
        even[i] = static_cast<uint8_t>(i * 7 + 1);
        odd[i] = static_cast<uint8_t>(i * 11 + 3);
    }
    writeFile(dir.file("even"), even);
    writeFile(dir.file("odd"), odd);
    EXPECT_EQ(r.d->loadRomFiles({dir.file("even"), dir.file("odd")}), SYSA1::kRomSize);
    EXPECT_EQ(rom.size(), SYSA1::kRomSize);
    EXPECT_EQ(rom[0x4FFFFE], even[0x4FFFFE]);
    EXPECT_EQ(rom[0x4FFFFF], odd[0x4FFFFE]);
    EXPECT_EQ(rom[0x7FFFFE], even[0x2FFFFF]) << "the last second byte that fits";
    EXPECT_EQ(rom[0x7FFFFF], odd[0x2FFFFF]);
}

} // namespace

namespace {

constexpr uint32_t kSel = 0x10000, kVoice = 0x11000;

// The whole machine around the assembled program, loaded from a file the way the loader loads it
// and driven through the driver's calling interface only.
struct ProgramRig {
    MachineGlobalsStore store{false};
    MachineGlobals table;
    testsupport::TempDir dir;
    std::vector<std::string> roms;
    std::unique_ptr<TSYSA1> d;

    explicit ProgramRig(uint8_t selector)
    {
        MachineGlobals::bindContext(table, store);
        std::vector<uint8_t> rom = assembledTestProgram("sysa1prog.bin");
        if (rom.empty())
            return;
        rom.resize(0x12000, 0);
        rom[kSel] = selector;
        for (uint32_t i = 0; i < 0x400; ++i)
            rom[kVoice + i] = static_cast<uint8_t>(0x17 + i * 13);
        writeFile(dir.file("prog.bin"), rom);
        roms = {dir.file("prog.bin")};
        d = std::make_unique<TSYSA1>(dir.path() + "/game.", dir.path(), &roms, table);
        TSYSA1::ReelSetup reels[2];
        for (auto& r : reels) {
            r.present = 1;
            r.optoType = 1;
            r.steps = 96;
        }
        d->configureReels(reels, 2, nullptr);
        d->setSampleRate(48000);
        d->load_intelhex();
        d->hard_reset();
    }
    bool ready() const { return d != nullptr; }
    uint32_t ram32(uint32_t a) const
    {
        const auto& r = d->board.ram;
        return static_cast<uint32_t>(r[a] << 24 | r[a + 1] << 16 | r[a + 2] << 8 | r[a + 3]);
    }
    void run(uint64_t cycles)
    {
        const uint64_t end = d->cycles64 + cycles;
        while (d->cycles64 < end)
            d->frameStep();
    }
};

#define NEED_PROGRAM(rig)                                                                                    \
    if (!(rig).ready()) {                                                                                    \
        if (testsupport::underCi())                                                                          \
            FAIL() << "the cpu32 test program was not assembled";                                            \
        GTEST_SKIP() << "no m68k assembler";                                                                 \
    }

TEST(Sysa1Program, PeriodicInterruptsAtTheProgrammedRate)
{
    ProgramRig r(0);
    NEED_PROGRAM(r);
    r.run(200000);
    // 8 counts of 1,024 cycles a period: 24 periods in 200,000 cycles, less the boot.
    const uint32_t ticks = r.ram32(4);
    EXPECT_GE(ticks, 23u);
    EXPECT_LE(ticks, 24u);
    EXPECT_EQ(r.ram32(0), 1u) << "booted once";
}

TEST(Sysa1Program, PanelDevicesAnswerTheProgram)
{
    ProgramRig r(1);
    NEED_PROGRAM(r);
    r.d->switchMatrix()[2] = 0x08; // a coin on column 2 bit 3
    r.d->switchMatrix()[2] |= 0x20;
    r.run(700000);
    ASSERT_EQ(r.ram32(16), 1u) << "the panel part finished";
    EXPECT_EQ(r.d->board.ram[8], 0x44) << "coin route 2 with coin bit 4";
    EXPECT_EQ(r.d->board.ram[9], static_cast<uint8_t>(~0x28));
    // Reels stepped until reel 0's opto showed.
    EXPECT_GT(r.ram32(12), 1u);
    EXPECT_LT(r.ram32(12), 400u);
    EXPECT_TRUE(r.d->reels.optos & 1);
    EXPECT_NE(r.d->reels.r[0].pos, 0);
    // Multiplexed lamps: both phases full, phase 1 alone 160, phase 2 alone 220.
    EXPECT_EQ(r.d->lamps.lamp[2].level, 255);
    EXPECT_EQ(r.d->lamps.lamp[0].level, 220);
    EXPECT_EQ(r.d->lamps.lamp[65].level, 160);
    EXPECT_EQ(r.d->lamps.lamp[64].level, 0);
    // The meter counted its pulse; hopper 1 runs.
    EXPECT_EQ(r.d->meterBank.counted[0], 1u);
    EXPECT_EQ(r.d->hopper[0].motor, 1);
    EXPECT_EQ(r.d->hopper[1].motor, 0);
    // Both displays took text.
    EXPECT_EQ(r.d->alpha.chars[0] & 0xFF, '1' & 63);
    EXPECT_EQ(r.d->alpha.chars[1] & 0xFF, '2' & 63);
    EXPECT_EQ(r.d->dotAlpha.digits, 13);
    EXPECT_EQ(r.d->dotAlpha.cellCode[1], 'A');
    EXPECT_EQ(r.d->dotAlpha.cellCode[2], 'B');
    // The hopper pays within its start time.
    r.run(2500000);
    EXPECT_GE(r.d->hopper[0].coinsOut, 1u);
}

TEST(Sysa1Program, VoicePlaysByDmaAndVolumeRamps)
{
    ProgramRig r(2);
    NEED_PROGRAM(r);
    std::vector<uint64_t> at;
    r.d->levelHook = [&](uint64_t cycle, int16_t) { at.push_back(cycle); };
    r.run(50000);
    ASSERT_EQ(r.d->sndRate, 2);
    ASSERT_EQ(r.d->sndPeriod, 1041);
    ASSERT_EQ(r.d->sndPlaying, 1);
    const uint32_t btc0 = r.d->board.dma.reg32(1, dma_module::kBtc);
    r.run(1041 * 200);
    const uint32_t btc1 = r.d->board.dma.reg32(1, dma_module::kBtc);
    // A byte (two nibbles) a request: 100 bytes in 200 nibble periods.
    EXPECT_GE(btc0 - btc1, 99u);
    EXPECT_LE(btc0 - btc1, 101u);
    EXPECT_EQ(r.d->volTarget, 63);
    EXPECT_EQ(r.d->volume, 63);
    // Levels change on nibble boundaries: a multiple of the period apart.
    ASSERT_GT(at.size(), 10u);
    for (size_t i = 1; i < at.size(); ++i) {
        const uint64_t m = (at[i] - at[i - 1]) % 1041;
        EXPECT_LE(std::min<uint64_t>(m, 1041 - m), 40u) << i;
    }
    // Samples came out.
    std::vector<int16_t> out(3 * 960);
    r.d->pullSamples(out.data(), static_cast<int32_t>(out.size()));
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](int16_t s) { return s != 0; }));
}

TEST(Sysa1Program, WatchdogAndPortBResetTheMachine)
{
    struct Case {
        uint8_t selector;
        uint64_t cycles;
        uint32_t watchdogResets;
    } const cases[] = {{3, 200000, 1}, {4, 20000, 0}};
    for (const Case& c : cases) {
        ProgramRig r(c.selector);
        NEED_PROGRAM(r);
        r.run(c.cycles);
        EXPECT_GE(r.ram32(0), 2u) << int(c.selector);
        EXPECT_GE(r.d->watchdogResets, c.watchdogResets) << int(c.selector);
        if (c.selector == 4)
            EXPECT_EQ(r.ram32(16), 2u);
    }
}

} // namespace

namespace {

// Two machines on two threads, each with its own shared-state table: each keeps its own switches,
// coin routing and interrupt count.
TEST(Sysa1Program, TwoMachinesOnTwoThreadsKeepTheirOwnResults)
{
    ProgramRig a(1), b(1);
    NEED_PROGRAM(a);
    a.d->switchMatrix()[2] = 0x08; // a coin on route 2
    b.d->switchMatrix()[2] = 0x01; // a coin on route 0
    b.d->switchMatrix()[2] |= 0x40;
    std::thread ta([&] { a.run(700000); });
    std::thread tb([&] { b.run(700000); });
    ta.join();
    tb.join();
    EXPECT_EQ(a.d->board.ram[8], 0x44);
    EXPECT_EQ(b.d->board.ram[8], 0x81) << "route 0 keeps its reset value, 3";
    EXPECT_EQ(a.ram32(16), 1u);
    EXPECT_EQ(b.ram32(16), 1u);
    EXPECT_EQ(a.d->board.ram[9], static_cast<uint8_t>(~0x08));
    EXPECT_EQ(b.d->board.ram[9], static_cast<uint8_t>(~0x41));
}

} // namespace

namespace {

// A datapak frame whose length byte asks for more than the collector holds is dropped at its
// second byte; the bytes after it start frames of their own.
TEST(Sysa1Datapak, OverlongFramesAreDropped)
{
    Rig r;
    r.d->datapakByte(0x70);
    r.d->datapakByte(0xFD); // 253 + 3 bytes: past the 256-byte collector
    EXPECT_EQ(r.d->datapak.count, 0);
    for (int i = 0; i < 600; ++i)
        r.d->datapakByte(0x71);
    // Frames of kind 0x71 with length byte 0x71 end at 116 bytes, one after the other.
    EXPECT_LT(r.d->datapak.count, 0x71 + 3) << "no frame grows past its length byte";
    EXPECT_EQ(r.d->datapak.count, 600 % (0x71 + 3)) << "every frame completed in turn";
}

} // namespace
