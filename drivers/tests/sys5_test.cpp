/*
 * Builds a TSYS5 machine around a small program and checks it from the outside: the tests write or
 * read device addresses and compare the board state that results, and one runs an assembled
 * program until it leaves a flag in RAM. makeMachine hands back a configured machine that has
 * already been reset, and runCycles moves it on when a timer or a sound stream needs time to pass.
 * Latches, counters and lamps persist inside a machine, so the table-driven tests build a fresh
 * one per case. The ROM-file test at the end builds its own machine because it needs the loader,
 * not a ready image.
 */
#include "drivers/tsys5.h"

#include "base/testsupport/tempdir.h"
#include "base/testsupport/tools.h"
#include "drivers/tests/testprogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// A uPD7759 ROM whose phrase 0 (at 0x41) plays four nibbles, a stretch of silence, and ends.
std::vector<uint8_t> speechRom()
{
    std::vector<uint8_t> rom(0x100, 0);
    // The phrase table holds a word address: 0x20 doubled is 0x40, and the phrase starts one byte
    // later, at 0x41. Moving the phrase means changing both numbers.
    rom[6] = 0x20;
    const uint8_t phrase[] = {0x84, 0x03, 0x77, 0x80, 0x00, 0x00};
    std::copy(std::begin(phrase), std::end(phrase), rom.begin() + 0x41);
    return rom;
}

// soundType 1 fits the YM2413 and 0 the SAA1099. fittedReels also changes how the reel window
// reads back, so tests that read it must pass the count they expect.
std::unique_ptr<TSYS5> makeMachine(const std::vector<uint8_t>& program, int fittedReels = 1,
                                   int coinInterface = 0, int soundType = 1)
{
    auto d = std::make_unique<TSYS5>("", "", nullptr);
    Sys5Options o;
    o.print = false;
    o.soundType = soundType;
    o.coinInterface = coinInterface;
    o.reels.assign(static_cast<size_t>(fittedReels), Z20LayoutReel{true, 1, 96, 12});
    o.speechRoms = {speechRom()};
    configureSys5(*d, o);
    d->placeRomImages({program});
    // The reset comes last because the processor loads its stack pointer and start address from
    // the first eight ROM bytes, which must be in place by then.
    d->hard_reset();
    return d;
}

// An idle loop: vectors, then BRA.S to itself at 0x400.
std::vector<uint8_t> idleProgram()
{
    std::vector<uint8_t> p(0x402, 0);
    // Vectors are big-endian longs: bytes 00 04 40 00 give the stack 0x00044000, and bytes 4 to 7
    // give the start 0x00000400.
    p[1] = 0x04; // stack 0x00040000 + ...
    p[2] = 0x40;
    p[6] = 0x04; // start 0x400
    p[0x400] = 0x60;
    // The displacement 0xFE is -2, counted from the address after the opcode word: 0x402 - 2 =
    // 0x400.
    p[0x401] = 0xFE;
    return p;
}

// Stops at the first step that reaches the target, so it may overshoot by part of a step but never
// falls short.
void runCycles(TSYS5& d, uint64_t cycles)
{
    const uint64_t end = d.cycles64 + cycles;
    while (d.cycles64 < end)
        d.step();
}

// Reads a big-endian long at an offset into board.ram, not at a bus address. The casts matter: a
// byte of 0x80 or more shifted left by 24 as a plain int would run into the sign bit.
uint32_t ram32(const TSYS5& d, uint32_t at)
{
    const auto& r = d.board.ram;
    return uint32_t(r[at]) << 24 | uint32_t(r[at + 1]) << 16 | uint32_t(r[at + 2]) << 8 | r[at + 3];
}

TEST(Sys5, ProgramDrivesLampsTriacReelAlphaSpeechAndTimer)
{
    const auto program = assembledTestProgram("sys5prog.bin");
    // An empty image means the assembler was not available. That is tolerated on a developer's
    // machine but fails under CI, where a silent skip would hide the loss of this test.
    if (program.empty()) {
        if (testsupport::underCi())
            FAIL() << "sys5prog.bin was not assembled (m68k-linux-gnu-as missing)";
        GTEST_SKIP() << "m68k-linux-gnu-as not installed";
    }
    auto d = makeMachine(program);
    // The program writes 0xA5 to the last byte checked here when its set-up is done. The step
    // limit turns a hang into the failed assertion below.
    for (int i = 0; i < 2000000 && d->board.ram[0x3FFF] != 0xA5; ++i)
        d->step();
    ASSERT_EQ(d->board.ram[0x3FFF], 0xA5) << "the set-up did not finish, PC " << std::hex << d->getPC();

    for (int lamp = 16; lamp < 24; ++lamp)
        EXPECT_EQ(d->lamps.lamp[static_cast<size_t>(lamp)].state, 1) << lamp;
    for (int lamp : {24, 31})
        EXPECT_EQ(d->lamps.lamp[static_cast<size_t>(lamp)].state, 1) << lamp;
    // Dark neighbours on both sides of the lit lamps show up a byte that landed one bit or one
    // group of eight away.
    for (int lamp : {15, 25, 30, 32})
        EXPECT_EQ(d->lamps.lamp[static_cast<size_t>(lamp)].state, 0) << lamp;
    EXPECT_EQ(d->triacBank.value, 1u << 3);
    EXPECT_EQ(d->triac.value, 1u << 3);

    // The reel stepped through the coil patterns to its opto.
    const uint32_t steps = ram32(*d, 0);
    EXPECT_GT(steps, 1u);
    EXPECT_LT(steps, 1000u) << "the opto never showed";
    EXPECT_TRUE(d->reels.optos & 1);

    const char* hello = "HELLO";
    // Only the low six bits are compared, so 'H' (0x48) matches a display code of 0x08.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d->alpha.shown[static_cast<size_t>(i)] & 0x3F, hello[i] & 0x3F) << i;

    EXPECT_EQ(d->board.ram[8], 0x14) << "busy once the phrase started";
    EXPECT_GT(ram32(*d, 4), 10u) << "the phrase played for a while";
    EXPECT_EQ(d->board.ram[9], 0x15) << "idle after it ended";
    EXPECT_FALSE(d->upd.busy());

    // Timer 1 interrupts every 8,000 cycles: 20 in 160,000.
    const int before = d->board.ram[0x10] << 8 | d->board.ram[0x11];
    runCycles(*d, 160000);
    const int after = d->board.ram[0x10] << 8 | d->board.ram[0x11];
    // The window opens at an arbitrary point between two interrupts, hence the tolerance of one.
    EXPECT_NEAR(after - before, 20, 1);
}

TEST(Sys5, ControlWordTriacsAndInhibits)
{
    struct Case {
        const char* name;
        int coinInterface;
        uint16_t word;
        uint16_t triacs;
        uint8_t inhibits;
    };
    // A low nibble of 12 enables a triac and the number sits above it: 0x7C has 7 in bits 4-6,
    // which is triac 3 when two bits count and triac 7 when three do. For the inhibits, 0xF83C >>
    // 11 is 0x1F and 0xFC0C >> 10 is 0x3F.
    const Case cases[] = {
        {"triac 3", 0, 0x003C, 1u << 3, 0},
        {"low nibble not 12: all off", 0, 0x000D, 0, 0},
        {"two bits of triac number", 0, 0x007C, 1u << 3, 0},
        {"inhibits from bits 11-15", 0, 0xF83C, 1u << 3, 0x1F},
        {"parallel: three bits of triac number", 1, 0x007C, 1u << 7, 0},
        {"parallel: inhibits from bits 10-15", 1, 0xFC0C, 1u << 0, 0x3F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = makeMachine(idleProgram(), 1, c.coinInterface);
        d->write16(0x48006, c.word);
        EXPECT_EQ(d->triacBank.value, c.triacs);
        EXPECT_EQ(d->inhibits, c.inhibits);
        EXPECT_EQ(d->ctrl, c.word);
        EXPECT_EQ(d->board.sh48[6], c.word >> 8);
    }
    auto d = makeMachine(idleProgram());
    d->write16(0x48006, 0xF800);
    // The five inhibit bits are also shown as lamps 288 to 292.
    for (int lamp = 288; lamp < 293; ++lamp)
        EXPECT_EQ(d->lamps.lamp[static_cast<size_t>(lamp)].state, 1) << lamp;
}

TEST(Sys5, ReelWindowReadsFollowTheFittedReels)
{
    struct Case {
        int fitted;
        int optoShift;
        int rotate;
    };
    // With n reels fitted, reel 0's opto appears at bit 8 - n and the long read is rotated right
    // by 4n bits, where 32 is no rotation. One reel turns 0x12345678 into 0x81234567, four turn it
    // into 0x56781234.
    const Case cases[] = {{1, 7, 4}, {4, 4, 16}, {8, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fitted);
        auto d = makeMachine(idleProgram(), c.fitted);
        d->reels.optos = 1;
        EXPECT_EQ(d->read8(0x48013), static_cast<uint8_t>(1 << c.optoShift));
        d->write8(0x4800C, 0x12); // stored as it is beside its lamp group
        d->board.sh48[12] = 0x12;
        d->board.sh48[13] = 0x34;
        d->board.sh48[14] = 0x56;
        d->board.sh48[15] = 0x78;
        const uint32_t v = 0x12345678u;
        // Rotation 0 is handled apart because shifting a 32-bit value by 32 is undefined.
        const uint32_t want = c.rotate ? (v >> c.rotate | v << (32 - c.rotate)) : v;
        EXPECT_EQ(d->read32(0x48000), want);
        // Word reads give the stored bytes unrotated, whatever the number of reels.
        EXPECT_EQ(d->read16(0x48000), 0x1234);
        EXPECT_EQ(d->read16(0x48002), 0x5678);
    }
}

TEST(Sys5, ReelNibblesTakeThePhasePatterns)
{
    auto d = makeMachine(idleProgram(), 8);
    // Reel 2 in the low nibble of 0x48008, reel 3 in the high one: each code steps its reel on.
    d->write8(0x48008, 0);
    const int start2 = d->reels.r[2].pos;
    const int start3 = d->reels.r[3].pos;
    // The codes stay below 16, so the high nibble is 0 throughout and reel 3 sees no change of
    // phase.
    for (int code : {1, 2, 3, 0, 1, 2, 3, 0})
        d->write8(0x48008, static_cast<uint8_t>(code));
    EXPECT_NE(d->reels.r[2].pos, start2);
    EXPECT_EQ(d->reels.r[3].pos, start3) << "a constant nibble holds its reel";
}

TEST(Sys5, StrobesLampsAndLedDigits)
{
    auto d = makeMachine(idleProgram());
    d->write16(0x4C010, 0x00A5); // strobe 2, register 0 (word form)
    EXPECT_EQ(d->lamps.lamp[32].state, 1);
    EXPECT_EQ(d->lamps.lamp[33].state, 0);
    EXPECT_EQ(d->lamps.lamp[39].state, 1);
    // A long write lands byte by byte in address order: 0x01 lights lamp 48, and 0x80 at offset
    // 0x19 lights lamp 63.
    d->write32(0x4C018, 0x0180FF00); // strobe 3: lamps 48 and 63, LED digit 3
    EXPECT_EQ(d->lamps.lamp[48].state, 1);
    EXPECT_EQ(d->lamps.lamp[63].state, 1);
    EXPECT_EQ(d->board.sh4c[0x19], 0x80);
    d->write8(0x4C02C, 0x7F); // strobe 5, register 2: LED digit 5
    EXPECT_EQ(d->seg7.digits[5], 0x7F);
    EXPECT_EQ(d->read8(0x4C02C), 0x7F);
    // Reel-lamp group 0 through the byte at 0x4800D.
    d->write8(0x4800D, 0x44);
    EXPECT_EQ(d->lamps.lamp[256].state, 1);
    EXPECT_EQ(d->lamps.lamp[257].state, 1);
    EXPECT_EQ(d->lamps.lamp[264].state, 0);
    int reel = 0, row = 0;
    EXPECT_TRUE(d->reelLampCell(265, reel, row));
    EXPECT_EQ(reel, 1);
    EXPECT_EQ(row, 1);
    EXPECT_FALSE(d->reelLampCell(280, reel, row));
}

TEST(Sys5, InputsAndUnmappedAccesses)
{
    auto d = makeMachine(idleProgram());
    d->dip1 = 0x0F;
    d->rotary = 3;
    d->matrix[0] = 0x81;
    d->matrix[6] = 0x01;
    d->matrix[7] = 0x02;
    // Switches, DIPs and the rotary read inverted: 0x0F gives 0xF0, 3 gives 0xFC and 0x81 gives
    // 0x7E.
    EXPECT_EQ(d->read8(0x4C081), 0xF0);
    EXPECT_EQ(d->read8(0x4C085), 0xFC);
    EXPECT_EQ(d->read8(0x4C086), 0x7E);
    EXPECT_EQ(d->read8(0x4C0A0), 0xFF);
    // One word carries two matrix rows, row 7 in the high byte and row 6 in the low.
    EXPECT_EQ(d->read16(0x48004), 0xFDFE);
    EXPECT_EQ(d->unmappedReads, 0u);
    EXPECT_EQ(d->read8(0x600000), 0);
    EXPECT_EQ(d->unmappedReads, 1u);
    d->write8(0x000100, 1);
    d->write16(0x46020, 0x1234); // the serial port answers byte accesses only
    EXPECT_EQ(d->unmappedWrites, 2u);
    EXPECT_EQ(d->peekByte(0x46023), 0) << "a peek never reads a device";
}

// One sound chip is fitted: the YM2413 takes register then data, the SAA1099 data at A1 = 0 and
// its register select at A1 = 1; the fitted one's tone reaches the samples.
TEST(Sys5, SoundChipFittings)
{
    {
        SCOPED_TRACE("YM2413");
        auto d = makeMachine(idleProgram(), 1, 0, 1);
        // The key-on bit is in register 0x20, so it is written last, once pitch, instrument and
        // volume are set.
        const uint8_t regs[][2] = {{0x10, 0x80}, {0x30, 0x10}, {0x20, 0x1C}};
        for (const auto& r : regs) {
            d->write8(0x460A1, r[0]);
            d->write8(0x460A3, r[1]);
        }
        EXPECT_EQ(d->ymWrites, 3u);
        runCycles(*d, 400000);
        EXPECT_GT(d->ymChanges, 10u);
        EXPECT_EQ(d->saaChanges, 0u);
        // The stream's queue starts with a frame of silence; the tone follows it.
        std::vector<int16_t> out(3840);
        d->renderSound(out.data(), static_cast<int>(out.size()));
        EXPECT_GT(*std::max_element(out.begin(), out.end()), 1000);
    }
    {
        SCOPED_TRACE("SAA1099");
        auto d = makeMachine(idleProgram(), 1, 0, 0);
        const uint8_t regs[][2] = {{0x00, 0xFF}, {0x08, 0x80}, {0x10, 0x03}, {0x14, 0x01}, {0x1C, 0x01}};
        for (const auto& r : regs) {
            d->write8(0x460A3, r[0]);
            d->write8(0x460A1, r[1]);
        }
        EXPECT_TRUE(d->saa.ch[0].ampLeft != 0 || d->saa.ch[0].ampRight != 0);
        EXPECT_EQ(d->ymWrites, 0u);
        runCycles(*d, 400000);
        EXPECT_GT(d->saaChanges, 10u);
        std::vector<int16_t> out(3840);
        d->renderSound(out.data(), static_cast<int>(out.size()));
        EXPECT_GT(*std::max_element(out.begin(), out.end()), 1000);
    }
}

TEST(Sys5, SoundFillFillsEverySampleAskedFor)
{
    auto d = makeMachine(idleProgram());
    // The fill value marks samples that were not written. No cycles have run since the reset, so
    // the request exceeds any sound made so far and must still be filled to the end.
    std::vector<int16_t> out(10000, 0x1234);
    d->renderSound(out.data(), static_cast<int>(out.size()));
    for (size_t i = 0; i < out.size(); i += 997)
        EXPECT_NE(out[i], 0x1234) << i;
    EXPECT_NE(out.back(), 0x1234);
}

} // namespace

namespace {

// A missing ROM file keeps its place among the byte lanes: the file after it is still the odd
// lane, and the load names the missing one.
TEST(Sys5, MissingRomFileKeepsTheLanesOfTheOthers)
{
    testsupport::TempDir dir;
    const std::string odd = dir.path() + "/s5.p2";
    // The temporary stream closes at the end of the statement, so both bytes are on disk before
    // the load.
    std::ofstream(odd, std::ios::binary) << std::string("\x12\x34");
    std::vector<std::string> roms{dir.path() + "/s5.p1", odd};
    TSYS5 d("", "", &roms);
    testing::internal::CaptureStderr();
    d.load_intelhex();
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines, "  SYS5: ROM " + roms[0] + " not found\n  SYS5: " + odd + ", 2 bytes\n");
    EXPECT_EQ(d.board.rom[1], 0x12);
    EXPECT_EQ(d.board.rom[3], 0x34);
    EXPECT_EQ(d.board.rom[0], 0x00);
    EXPECT_EQ(d.board.rom[2], 0x00);
}

} // namespace
