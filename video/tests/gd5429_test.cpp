/*
 * Drives a CirrusGD5429 through its ports, memory windows and beam clock, and checks registers,
 * video memory, rendered pixels and counters after each step. Small helpers write an index and
 * then its data, gdSetUpMode programs a 640 x 480 display, and gdStartBlt loads a whole blit
 * before starting it. Tests build their own device, so state carries over only between the steps
 * of one test or case, where order matters: index phases, DAC read counts and the start address
 * build on earlier accesses. Case tables hold inputs beside expected results. The blitter tests
 * mostly compare memory before and after, so a stray write fails as surely as a missing one.
 */
#include "video/gd5429.h"

#include "base/diagswitch.h"
#include "base/testsupport/scopedenv.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<CirrusGD5429> makeGd()
{
    auto g = std::make_unique<CirrusGD5429>();
    g->reset();
    return g;
}

// The write leaves the index selected at 0x3C4, so a later access to 0x3C5 alone reaches the same
// register.
void gdSeq(CirrusGD5429& g, uint8_t index, uint8_t value)
{
    g.ioWrite(0x3C4, index);
    g.ioWrite(0x3C5, value);
}

uint8_t gdSeqRead(CirrusGD5429& g, uint8_t index)
{
    g.ioWrite(0x3C4, index);
    return g.ioRead(0x3C5);
}

// Goes through the colour block at 0x3D4, which takes the place of the mono one at 0x3B4 once
// miscOutput bit 0 is set. Write 0x01 to 0x3C2 before the first call, as gdSetUpMode does.
void gdCrtc(CirrusGD5429& g, uint8_t index, uint8_t value)
{
    g.ioWrite(0x3D4, index);
    g.ioWrite(0x3D5, value);
}

void gdGc(CirrusGD5429& g, uint8_t index, uint8_t value)
{
    g.ioWrite(0x3CE, index);
    g.ioWrite(0x3CF, value);
}

// Splits a 16-bit value over two neighbouring registers, low byte first: 0x1234 at index 0x34 puts
// 0x34 in GR34 and 0x12 in GR35. Bits above 15 are dropped.
void gdGcWord(CirrusGD5429& g, uint8_t index, uint32_t value)
{
    gdGc(g, index, uint8_t(value));
    gdGc(g, uint8_t(index + 1), uint8_t(value >> 8));
}

// Adds a third byte for 24-bit addresses: 0x0ABCDE at index 0x28 becomes 0xDE, 0xBC and 0x0A in
// GR28 to GR2A.
void gdGcAddress(CirrusGD5429& g, uint8_t index, uint32_t value)
{
    gdGcWord(g, index, value);
    gdGc(g, uint8_t(index + 2), uint8_t(value >> 16));
}

// Unlocked, colour port block, extended 8-bit mode with the window at aperture 1, a 640 x 480
// display of pitch 640.
void gdSetUpMode(CirrusGD5429& g)
{
    // Has to precede the gdCrtc calls below, which use the colour ports.
    g.ioWrite(0x3C2, 0x01);
    // The key that opens the extension registers; while locked, dotClock() uses the fixed clocks
    // instead of the synthesiser.
    gdSeq(g, 0x06, 0x12);
    // Bit 0 selects the extended 8-bit mode and the high nibble, 1, places the memory window at
    // aperture 1.
    gdSeq(g, 0x07, 0x11);
    gdSeq(g, 0x04, 0x08);
    // The register counts characters of 8 dots less five: (95 + 5) x 8 = 800.
    gdCrtc(g, 0x00, 95);   // 800 dots a line
    gdCrtc(g, 0x01, 79);   // 640 shown
    // The frame has two lines more than this value, 525. The low byte is here and bit 9 comes from
    // CR7.
    gdCrtc(g, 0x06, 0x0B); // vertical total 523 (0x20B)
    gdCrtc(g, 0x07, 0x3E); // VT bit 9, VDE bit 8, VRS bit 8, LC bit 8, VT bit 8
    gdCrtc(g, 0x09, 0x40); // LC bit 9: no split inside the frame
    gdCrtc(g, 0x10, 0xEA); // retrace at 490
    // The low nibble ends the retrace: (0x0C - 490) & 0xF gives 2 lines. Bit 7 must stay clear, or
    // CR0 to CR7 become write-protected and the tests could no longer change them.
    gdCrtc(g, 0x11, 0x0C);
    gdCrtc(g, 0x12, 0xDF); // VDE 479
    // Counted in units of 8 bytes in this mode: 80 x 8 = 640.
    gdCrtc(g, 0x13, 80);   // 640 bytes a line
    // Bit 7 switches the display on; with 0x43 instead, render() gives a black frame.
    gdCrtc(g, 0x17, 0xC3);
    // With bits 8 and 9 from CR7 and CR9 the line compare is 0x3FF, far below the last shown line.
    gdCrtc(g, 0x18, 0xFF);
}

// Blit parameters as the registers hold them: width and height are one less than the bytes and
// lines moved, so {3, 1, ...} is 4 x 2. The cases fill it by position, so reordering the fields
// would silently change them. The default raster code 0x0D copies the source.
struct BltSetup {
    uint32_t width = 0, height = 0;
    uint32_t src = 0, dst = 0;
    uint32_t srcPitch = 0, dstPitch = 0;
    uint8_t mode = 0, rop = 0x0D;
};

// Writes the start bit last, because a screen-to-screen blit runs to its end inside that write and
// would miss anything loaded later. Colours and transparency keys are not set here, so callers
// load them first.
void gdStartBlt(CirrusGD5429& g, const BltSetup& s)
{
    gdGcWord(g, 0x20, s.width);
    gdGcWord(g, 0x22, s.height);
    gdGcWord(g, 0x24, s.dstPitch);
    gdGcWord(g, 0x26, s.srcPitch);
    gdGcAddress(g, 0x28, s.dst);
    gdGcAddress(g, 0x2C, s.src);
    gdGc(g, 0x30, s.mode);
    gdGc(g, 0x32, s.rop);
    gdGc(g, 0x31, 0x02);
}

// Addresses whose byte differs from the copy taken before: the diff an operation leaves.
std::vector<std::pair<uint32_t, uint8_t>> gdDiff(const std::vector<uint8_t>& before,
                                                 const std::vector<uint8_t>& after)
{
    std::vector<std::pair<uint32_t, uint8_t>> changes;
    // Walks upwards, so expected lists must be in ascending address order even for backward blits.
    // A byte rewritten with its old value does not appear, which is why the cases seed their
    // memory with distinct values. Both copies must have the same size.
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i]) {
            changes.emplace_back(uint32_t(i), after[i]);
        }
    }
    return changes;
}

using GdChanges = std::vector<std::pair<uint32_t, uint8_t>>;

} // namespace

TEST(CirrusGD5429, ExtensionLock)
{
    struct LockCase {
        const char* name;
        uint8_t written;
        uint8_t readBack;
        bool locked;
    };
    // Only the bits in 0x17 are kept and compared with 0x12: 0x32 & 0x17 = 0x12 unlocks, while
    // 0x13 keeps its bit 0 and locks. A locked device reads back 0x0F, whatever was written.
    const LockCase cases[] = {
        {"key unlocks", 0x12, 0x12, false},
        {"key under the mask unlocks", 0x32, 0x12, false},
        {"another value locks", 0x13, 0x0F, true},
        {"zero locks", 0x00, 0x0F, true},
    };
    auto g = makeGd();
    // The state straight after reset is locked, before any key has been written.
    EXPECT_EQ(gdSeqRead(*g, 0x06), 0x0F);
    EXPECT_TRUE(g->gcLocked);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gdSeq(*g, 0x06, c.written);
        EXPECT_EQ(gdSeqRead(*g, 0x06), c.readBack);
        EXPECT_EQ(g->gcLocked, c.locked);
        EXPECT_EQ(g->lockReg, c.written & 0x17);
    }
}

TEST(CirrusGD5429, PortReadsAndBlocks)
{
    auto g = makeGd();
    gdSeq(*g, 0x0F, 0x00);
    EXPECT_EQ(gdSeqRead(*g, 0x0F), 0x18) << "SR0F reads bits 3 and 4 set";
    EXPECT_EQ(gdSeqRead(*g, 0x0B), 0x4A);
    EXPECT_EQ(gdSeqRead(*g, 0x1C), 0x2F);
    // Sequencer indices 0x0B to 0x0E map to clock numerators 0 to 3, so 0x0E lands in entry 3.
    gdSeq(*g, 0x0E, 0x33);
    EXPECT_EQ(g->vclkNum[3], 0x33);
    EXPECT_EQ(g->seq.data[0x0E], 0) << "clock registers live beside the sequencer";
    EXPECT_EQ(g->ioRead(0x3C2), 0x60);

    // Mono block until miscOutput bit 0 is set.
    const uint32_t unknownBefore = g->unknownIo;
    EXPECT_EQ(g->ioRead(0x3D4), 0xFF);
    EXPECT_EQ(g->unknownIo, unknownBefore + 1);
    EXPECT_EQ(g->lastUnknownPort, 0x3D4u);
    // The index written through the mono port is still selected when the block moves to 0x3D4
    // below: both blocks share one CRTC index.
    g->ioWrite(0x3B4, 0x27);
    EXPECT_EQ(g->ioRead(0x3B4), 0x27);
    g->ioWrite(0x3B5, 0x55);
    EXPECT_EQ(g->ioRead(0x3B5), 0x9C) << "CR27 is the chip id whatever was written";
    g->ioWrite(0x3C2, 0x01);
    EXPECT_EQ(g->ioRead(0x3D4), 0x27);
    EXPECT_EQ(g->ioRead(0x3B4), 0xFF);

    // Ports decoded on their low 10 bits, the setup and enable ports on 16.
    EXPECT_EQ(g->ioRead(0x2F03D4), 0x27);
    // Keeps 0x46E8 from its low 16 bits. Ten bits would leave 0x2E8, so this port needs the wider
    // decode.
    g->ioWrite(0x2F46E8, 0x18);
    g->ioWrite(0x102, 0x01);
    EXPECT_EQ(g->setupMode, 0x18);
    EXPECT_EQ(g->vgaEnable, 0x01);
    EXPECT_EQ(g->ioRead(0x46E8), 0x18);
    // An access to an unknown port still counts as a read.
    const uint32_t reads = g->ioReads;
    g->ioRead(0x3C3);
    EXPECT_EQ(g->ioReads, reads + 1);
    EXPECT_EQ(g->lastUnknownPort, 0x3C3u);
}

TEST(CirrusGD5429, CrtcWriteProtection)
{
    auto g = makeGd();
    g->ioWrite(0x3C2, 0x01);
    gdCrtc(*g, 0x00, 0x11);
    // CR7 starts from 0 so that the one bit getting through the protection can be seen later.
    gdCrtc(*g, 0x07, 0x00);
    // Bit 7 of CR11 protects CR0 to CR7. CR8 lies outside that range and still takes its value; in
    // CR7 bit 4 stays writable, so 0xFF leaves 0x10.
    gdCrtc(*g, 0x11, 0x80);
    gdCrtc(*g, 0x00, 0x22);
    gdCrtc(*g, 0x06, 0x22);
    gdCrtc(*g, 0x07, 0xFF);
    gdCrtc(*g, 0x08, 0x44);
    EXPECT_EQ(g->crtc.data[0x00], 0x11);
    EXPECT_EQ(g->crtc.data[0x06], 0x00);
    EXPECT_EQ(g->crtc.data[0x07], 0x10) << "only bit 4 of CR7 is written";
    EXPECT_EQ(g->crtc.data[0x08], 0x44);
}

TEST(CirrusGD5429, AttributeFlipFlop)
{
    auto g = makeGd();
    g->ioWrite(0x3C2, 0x01);
    // The first write is taken as an index and the second as its data, then the phase turns back
    // to index.
    g->ioWrite(0x3C0, 0x12);
    g->ioWrite(0x3C0, 0x30);
    EXPECT_EQ(g->attr.data[0x12], 0x30);
    // Leaves the flip-flop waiting for data, so that the status read which follows has something
    // to undo. Without that read, 0x14 would be stored in register 0x11 instead of becoming the
    // index.
    g->ioWrite(0x3C0, 0x11);
    g->ioRead(0x3DA); // back to the index phase
    // 0x3C1 shares the flip-flop with 0x3C0: this write is an index and the next one to the same
    // port is data.
    g->ioWrite(0x3C1, 0x14);
    EXPECT_EQ(g->ioRead(0x3C0), 0x14);
    g->ioWrite(0x3C1, 0x77);
    EXPECT_EQ(g->attr.data[0x14], 0x77);
    EXPECT_EQ(g->ioRead(0x3C1), 0x77);
    g->ioWrite(0x3C0, 0x1F); // index past the 21 registers
    g->ioWrite(0x3C0, 0x99);
    EXPECT_EQ(g->ioRead(0x3C1), 0);
    g->ioWrite(0x3C0, 0x34); // index 0x14 under the 5-bit mask
    EXPECT_EQ(g->ioRead(0x3C1), 0x77);
}

TEST(CirrusGD5429, HiddenDac)
{
    // Reads of 0x3C6 are counted: three return the mask, the fourth returns the hidden register,
    // and a write after that fourth read goes to the hidden register. That write sets the count
    // back to 0, so the next one reaches the mask again.
    auto g = makeGd();
    g->hiddenDac = 0xE1;
    g->ioWrite(0x3C6, 0x7F);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g->ioRead(0x3C6), 0x7F);
    }
    // Without this restart the next read would already be the fourth.
    g->ioWrite(0x3C8, 0); // restarts the count
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g->ioRead(0x3C6), 0x7F);
    }
    EXPECT_EQ(g->ioRead(0x3C6), 0xE1) << "the fourth read";
    g->ioWrite(0x3C6, 0x06);
    EXPECT_EQ(g->hiddenDac, 0x06);
    EXPECT_EQ(g->dac.mask, 0x7F);
    EXPECT_EQ(g->hiddenDacPhase, 0);
    g->ioWrite(0x3C6, 0xFF);
    EXPECT_EQ(g->dac.mask, 0xFF) << "after a hidden write the mask is reached again";

    // A hidden value with bit 7 is a mode the model does not display.
    for (int i = 0; i < 4; ++i) {
        g->ioRead(0x3C6);
    }
    const uint32_t unported = g->unported;
    g->ioWrite(0x3C6, 0x80);
    EXPECT_EQ(g->hiddenDac, 0x80);
    EXPECT_EQ(g->unported, unported + 1);
    EXPECT_EQ(g->lastUnported, 0x3C6u);
}

TEST(CirrusGD5429, DacWriteAndRead)
{
    auto g = makeGd();
    // Entry n occupies color[3n] to color[3n + 2], so entry 5 starts at 15. The components are
    // held back until the third arrives; then all three are stored and the index moves to 6.
    g->ioWrite(0x3C8, 5);
    g->ioWrite(0x3C9, 0x3F);
    g->ioWrite(0x3C9, 0x20);
    EXPECT_EQ(g->dac.color[15], 0) << "colour changes only after the third component";
    g->ioWrite(0x3C9, 0x01);
    EXPECT_EQ(g->dac.color[15], 0x3F);
    EXPECT_EQ(g->dac.color[16], 0x20);
    EXPECT_EQ(g->dac.color[17], 0x01);
    EXPECT_EQ(g->dac.writeIndex, 6);
    EXPECT_EQ(g->ioRead(0x3C8), 6);
    EXPECT_EQ(g->ioRead(0x3C7), 0);
    EXPECT_EQ(g->ioRead(0x3C9), 0xFF) << "write mode reads 0xFF";
    // Selecting an entry for reading changes the mode: 0x3C7 now reads 3 instead of 0, and 0x3C9
    // returns the stored components instead of 0xFF.
    g->ioWrite(0x3C7, 5);
    EXPECT_EQ(g->ioRead(0x3C7), 3);
    EXPECT_EQ(g->ioRead(0x3C9), 0x3F);
    EXPECT_EQ(g->ioRead(0x3C9), 0x20);
    EXPECT_EQ(g->ioRead(0x3C9), 0x01);
    EXPECT_EQ(g->dac.readIndex, 6);
    g->ioWrite(0x3C9, 0x11);
    EXPECT_EQ(g->dac.color[18], 0) << "writes in read mode are ignored";
    // The write index wraps at 8 bits.
    g->ioWrite(0x3C8, 255);
    for (int i = 0; i < 3; ++i) {
        g->ioWrite(0x3C9, 0x02);
    }
    // After entry 255, stored at 765 to 767, the index returns to 0 instead of running past the
    // table.
    EXPECT_EQ(g->dac.writeIndex, 0);
    EXPECT_EQ(g->dac.color[765], 0x02);
}

TEST(CirrusGD5429, DotClock)
{
    struct ClockCase {
        const char* name;
        bool unlock;
        uint8_t misc, sr1, sr7;
        uint8_t num, denom; // entry 2 when non-zero
        uint32_t hz;
    };
    // Bits 2 and 3 of misc pick the clock entry. The synthesised rates fit 14,318,180 Hz x
    // numerator / (denominator >> 1), halved again when denominator bit 0 is set: 0x40 and 0x05
    // give 14,318,180 x 64 / 2 / 2 = 229,090,880. A denominator of 0x01 shifts to 0 and yields 0
    // Hz rather than a division by zero. Fractions are cut off, as in 25,056,815 / 2 = 12,528,407.
    const ClockCase cases[] = {
        {"locked, clock 0", false, 0x00, 0x00, 0x00, 0, 0, 25'056'815},
        {"locked, clock 0, SR1 bit 3 halves", false, 0x00, 0x08, 0x00, 0, 0, 12'528'407},
        {"locked, clock 1", false, 0x04, 0x00, 0x00, 0, 0, 28'636'360},
        {"unlocked from the synthesiser", true, 0x00, 0x00, 0x00, 0, 0, 25'227'269},
        {"unlocked, SR7 halves", true, 0x00, 0x00, 0x02, 0, 0, 12'613'634},
        {"unlocked, SR7 divides by 3", true, 0x00, 0x00, 0x04, 0, 0, 8'409'089},
        {"unlocked, entry 2 empty falls back", true, 0x08, 0x00, 0x00, 0, 0, 28'636'360},
        {"denominator 0 after the shift", true, 0x08, 0x00, 0x00, 0x40, 0x01, 0},
        {"post-divide by 2", true, 0x08, 0x00, 0x00, 0x40, 0x05, 229'090'880},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = makeGd();
        if (c.unlock) {
            gdSeq(*g, 0x06, 0x12);
        }
        g->ioWrite(0x3C2, c.misc);
        gdSeq(*g, 0x01, c.sr1);
        gdSeq(*g, 0x07, c.sr7);
        // Entry 2 is loaded only when the case has a numerator; left empty, it has to fall back to
        // the fixed 28,636,360 Hz.
        if (c.num != 0) {
            gdSeq(*g, 0x0D, c.num);
            gdSeq(*g, 0x1D, c.denom);
        }
        EXPECT_EQ(g->dotClock(), c.hz);
    }
}

TEST(CirrusGD5429, MemoryWindow)
{
    auto g = makeGd();
    uint8_t value = 0;
    gdSeq(*g, 0x07, 0x01);
    EXPECT_FALSE(g->memRead(0, 0x10, value)) << "no window while SR7's high nibble is 0";
    EXPECT_EQ(value, 0xFF);
    EXPECT_EQ(g->unported, 1u);
    EXPECT_EQ(g->lastUnported, 0x10000u);
    gdSeq(*g, 0x07, 0x11);
    // 0x1000FF keeps its low 20 bits, 0xFF.
    EXPECT_TRUE(g->memWrite(1, 0x1000FF, 0xAB)) << "offsets wrap to 1 MiB";
    EXPECT_EQ(g->vram[0xFF], 0xAB);
    EXPECT_TRUE(g->memRead(1, 0xFF, value));
    EXPECT_EQ(value, 0xAB);
    EXPECT_FALSE(g->memWrite(2, 0x10, 0x01));
    EXPECT_EQ(g->lastUnported, 0x20002u);
    EXPECT_EQ(g->vram[0x10], 0);
    // Refused accesses count too: one refused and one accepted in each direction.
    EXPECT_EQ(g->memReads, 2u);
    EXPECT_EQ(g->memWrites, 2u);
}

TEST(CirrusGD5429, ResetKeepsMemoryPaletteAndCounters)
{
    auto g = makeGd();
    gdSetUpMode(*g);
    g->vram[3] = 9;
    g->dac.color[4] = 7;
    // An unknown port, read only to raise unknownIo to 1, so that its survival over the reset can
    // be checked.
    g->ioRead(0x3FF);
    g->reset();
    EXPECT_EQ(g->vram[3], 9);
    EXPECT_EQ(g->dac.color[4], 7);
    EXPECT_EQ(g->unknownIo, 1u);
    EXPECT_TRUE(g->gcLocked);
    EXPECT_EQ(g->crtc.data[0x01], 0);
    EXPECT_EQ(g->dac.mask, 0xFF);
    EXPECT_EQ(g->vclkNum[1], 0x5B);
}

TEST(CirrusGD5429, BeamFramesAndInputStatus)
{
    auto g = makeGd();
    gdSetUpMode(*g);
    gdCrtc(*g, 0x0C, 0x01); // start address 0x100, latched times 4
    // Locked, clock 0 falls back to the fixed 25,056,815 Hz.
    gdSeq(*g, 0x06, 0x00);
    EXPECT_EQ(g->dotClock(), 25'056'815u);
    gdSeq(*g, 0x06, 0x12);
    // 0x01 >> 1 is 0, so dotClock() returns 0 and advance() must leave the beam where it is.
    gdSeq(*g, 0x1B, 0x01); // a denominator of 0 after its shift stops the clock
    EXPECT_EQ(g->dotClock(), 0u);
    g->advance(1000, 16'000'000);
    EXPECT_EQ(g->beamDot, 0u) << "no clock, no beam";
    gdSeq(*g, 0x0B, 0x4A);
    gdSeq(*g, 0x1B, 0x2B);
    const uint64_t clock = g->dotClock();
    // Frame of 800 x 525 dots; retrace at line 490.
    const uint64_t frameDots = 800 * 525;
    uint64_t cycles = 0;
    uint64_t dots = 0;
    bool sawRetrace = false, sawDisplay = false;
    g->ioWrite(0x3C0, 0x12);
    g->ioWrite(0x3C0, 0x00);
    g->ioWrite(0x3C0, 0x11);
    g->ioWrite(0x3C0, 0x05); // AR11 bits 0 and 2 appear as status bits 4 and 5
    while (!g->frameDone) {
        // 16 cycles at 16 MHz are one microsecond, about 25 dots. Steps this small sample every
        // line, and the last one overshoots the frame by far less than a line, which the check on
        // beamDot after the loop relies on.
        g->advance(16, 16'000'000);
        cycles += 16;
        const uint8_t status = g->ioRead(0x3DA);
        EXPECT_EQ(status & 0x30, 0x30);
        const uint32_t line = g->beamDot / 800;
        if (status & 0x08) {
            sawRetrace = true;
            EXPECT_GE(line, 490u);
            EXPECT_LT(line, 492u) << "retrace width (0x0C - 490) & 0xF = 2 lines";
        }
        // Status bit 0 is clear only inside the shown area, so both the line and the dot within it
        // must be in range.
        if (!(status & 0x01)) {
            sawDisplay = true;
            EXPECT_LE(line, 479u);
            EXPECT_LT(g->beamDot % 800, 640u);
        }
        // Ends the test if the frame never completes. A frame of 420,000 dots takes about 266,000
        // cycles, so the limit is generous.
        ASSERT_LT(cycles, 100'000'000u);
    }
    dots = cycles * clock / 16'000'000;
    EXPECT_TRUE(sawRetrace);
    EXPECT_TRUE(sawDisplay);
    EXPECT_EQ(g->frames, 1u);
    EXPECT_EQ(dots / frameDots, 1u);
    EXPECT_LT(g->beamDot, 800u) << "the beam starts the next frame";
    EXPECT_EQ(g->startAddr, 0x400u) << "latched at the retrace, times 4 in extended mode";
}

TEST(CirrusGD5429, BeamSteps)
{
    // 800 dots a line, 525 lines: frame 420,000 dots, retrace at dot 392,000. The processor clock
    // equals the dot clock, so a cycle is a dot.
    struct BeamCase {
        const char* name;
        uint32_t start;
        uint64_t dots;
        uint32_t end;
        bool latched, frame;
    };
    // A step may cross several events. In the last case 419,000 + 393,000 = 812,000 dots, which
    // less one frame of 420,000 leaves 392,000: the frame ends and the next retrace is reached,
    // both in one call. The latch fires on arriving at 392,000, not when starting from it.
    const BeamCase cases[] = {
        {"inside the display", 0, 1000, 1000, false, false},
        {"reaching the retrace latches the start", 391'999, 1, 392'000, true, false},
        {"already past the retrace", 392'000, 5, 392'005, false, false},
        {"end of frame", 419'999, 1, 0, false, true},
        {"past the end and the next retrace", 419'000, 1000 + 392'000, 392'000, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = makeGd();
        gdSetUpMode(*g);
        gdCrtc(*g, 0x0C, 0x01);
        g->beamDot = c.start;
        g->advance(c.dots, g->dotClock());
        EXPECT_EQ(g->beamDot, c.end);
        EXPECT_EQ(g->startAddr, c.latched ? 0x400u : 0u);
        EXPECT_EQ(g->frameDone, c.frame);
        EXPECT_EQ(g->frames, c.frame ? 1u : 0u);
    }

    struct StillCase {
        const char* name;
        uint8_t crtcIndex, crtcValue;
        uint64_t cpuHz;
    };
    const StillCase still[] = {
        {"CR1 of 0", 0x01, 0x00, 16'000'000},
        {"display end of 0", 0x12, 0x00, 16'000'000},
        {"no processor clock", 0x13, 80, 0},
    };
    for (const auto& c : still) {
        SCOPED_TRACE(c.name);
        auto g = makeGd();
        gdSetUpMode(*g);
        // Clears the upper bits of the display end, so that a CR12 of 0 really makes it 0. The
        // third case rewrites CR13 with the value it already has and depends on the processor
        // clock alone.
        gdCrtc(*g, 0x07, 0x00);
        gdCrtc(*g, c.crtcIndex, c.crtcValue);
        g->advance(1'000'000, c.cpuHz);
        EXPECT_EQ(g->beamDot, 0u);
        EXPECT_EQ(g->dotAcc, 0u);
    }

    // The fraction of a dot is kept for the next step.
    auto g = makeGd();
    gdSetUpMode(*g);
    const uint64_t clock = g->dotClock();
    // At twice the dot clock a cycle is half a dot: the accumulator holds clock out of clock x 2,
    // and the second cycle completes the dot and empties it.
    g->advance(1, clock * 2);
    EXPECT_EQ(g->beamDot, 0u);
    EXPECT_EQ(g->dotAcc, clock);
    g->advance(1, clock * 2);
    EXPECT_EQ(g->beamDot, 1u);
    EXPECT_EQ(g->dotAcc, 0u);
}

TEST(CirrusGD5429, RenderPackedFrame)
{
    auto g = makeGd();
    gdSetUpMode(*g);
    g->ioWrite(0x3C8, 1);
    // Six-bit components widen to eight by repeating their top bits: 0x20 becomes 0x82 and 0x01
    // becomes 0x04, hence the pixel 0xFFFF8204.
    for (const uint8_t c : {0x3F, 0x20, 0x01}) {
        g->ioWrite(0x3C9, c);
    }
    g->vram[0] = 1;
    g->vram[640 + 3] = 1;
    std::vector<uint32_t> picture;
    int w = 0, h = 0;
    g->render(picture, w, h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    ASSERT_EQ(picture.size(), 640u * 480u);
    EXPECT_EQ(picture[0], 0xFFFF8204u);
    EXPECT_EQ(picture[1], 0xFF000000u);
    EXPECT_EQ(picture[640 + 3], 0xFFFF8204u);

    // A DAC register holds six bits: the top two of a written byte are not seen.
    g->ioWrite(0x3C8, 2);
    // The low six bits are 0x00, 0x3F and 0x3F, which widen to 0x00, 0xFF and 0xFF.
    for (const uint8_t c : {0x40, 0xFF, 0x7F}) {
        g->ioWrite(0x3C9, c);
    }
    g->vram[1] = 2;
    g->render(picture, w, h);
    EXPECT_EQ(picture[1], 0xFF00FFFFu);
    g->vram[1] = 0;

    // The DAC mask picks the entry.
    g->ioWrite(0x3C6, 0xFE);
    g->render(picture, w, h);
    EXPECT_EQ(picture[0], 0xFF000000u);
    g->ioWrite(0x3C6, 0xFF);

    // Character rows of two scan lines repeat each memory line.
    gdCrtc(*g, 0x09, 0x41);
    g->render(picture, w, h);
    EXPECT_EQ(picture[0], 0xFFFF8204u);
    EXPECT_EQ(picture[640], 0xFFFF8204u);
    EXPECT_EQ(picture[2 * 640 + 3], 0xFFFF8204u);

    // The line compare restarts at address 0.
    gdCrtc(*g, 0x09, 0x00);
    gdCrtc(*g, 0x07, 0x2E); // LC bit 8 clear
    gdCrtc(*g, 0x18, 100);
    g->startAddr = 640 * 2;
    g->render(picture, w, h);
    EXPECT_EQ(picture[0], 0xFF000000u);
    EXPECT_EQ(picture[100 * 640], 0xFFFF8204u);
    EXPECT_EQ(picture[101 * 640 + 3], 0xFFFF8204u);

    // A start near the end of memory leaves the rest of the line black.
    gdCrtc(*g, 0x18, 0xFF);
    // CR9 is still 0, so the compare becomes 0x1FF = 511, which is past the 480 lines shown.
    gdCrtc(*g, 0x07, 0x3E);
    g->vram[0xFFFFF] = 1;
    g->startAddr = 0xFFFFF;
    g->render(picture, w, h);
    EXPECT_EQ(picture[0], 0xFFFF8204u);
    // Address 0 still holds colour 1, so a line that wrapped in its middle would show it here.
    EXPECT_EQ(picture[1], 0xFF000000u);
    EXPECT_EQ(picture[640], 0xFF000000u) << "the next line wraps to 0x27F, which is black";
}

TEST(CirrusGD5429, RenderBlackFrames)
{
    struct FrameCase {
        const char* name;
        uint8_t cr1, vdeLow, cr7, cr17;
        bool extended;
        int w, h;
        bool countedMode;
    };
    // Sizes come from the registers even when nothing is drawn: CR1 of 255 gives 256 x 8 = 2048,
    // and CR7 of 0x42 supplies display end bits 8 and 9, so 0x3FF + 1 = 1024. A height of 1 is
    // replaced by 480.
    const FrameCase cases[] = {
        {"display disabled", 79, 0xDF, 0x3E, 0x43, true, 640, 480, false},
        {"not extended", 79, 0xDF, 0x3E, 0xC3, false, 640, 480, true},
        {"height 1 replaced", 79, 0x00, 0x00, 0xC3, true, 640, 480, false},
        {"widest frame kept", 255, 0xDF, 0x3E, 0x43, true, 2048, 480, false},
        {"tallest frame kept", 79, 0xFF, 0x42, 0x43, true, 640, 1024, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = makeGd();
        gdSetUpMode(*g);
        if (!c.extended) {
            gdSeq(*g, 0x07, 0x10);
        }
        gdCrtc(*g, 0x01, c.cr1);
        gdCrtc(*g, 0x12, c.vdeLow);
        gdCrtc(*g, 0x07, c.cr7);
        gdCrtc(*g, 0x17, c.cr17);
        // Fills the memory with colour 1 and makes that colour red, so that a pixel drawn by
        // mistake would not be black.
        std::fill(g->vram.begin(), g->vram.begin() + 0x1000, uint8_t(1));
        g->dac.color[3] = 0x3F;
        // Starts with the wrong size and contents, so render() has to resize the picture and
        // overwrite each pixel.
        std::vector<uint32_t> picture(3, 0x12345678);
        int w = 0, h = 0;
        const uint32_t unported = g->unported;
        g->render(picture, w, h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        ASSERT_EQ(picture.size(), size_t(c.w) * size_t(c.h));
        for (const uint32_t p : picture) {
            ASSERT_EQ(p, 0xFF000000u);
        }
        EXPECT_EQ(g->unported, unported + (c.countedMode ? 1 : 0));
        if (c.countedMode) {
            EXPECT_EQ(g->lastUnported, 0x30000u);
        }
    }
}

TEST(CirrusGD5429, PitchForDiagnostics)
{
    auto g = makeGd();
    g->ioWrite(0x3C2, 0x01);
    gdCrtc(*g, 0x13, 10);
    // The offset of 10 is scaled by 4 here, by 2 once CR17 bit 6 is set, and by 8 with CR14 bit 6,
    // which wins although CR17 bit 6 is still set. In extended mode CR1B bit 4 adds 256 to the
    // offset and the scale is 8.
    EXPECT_EQ(g->pitchBytes(), 40u);
    gdCrtc(*g, 0x17, 0x40);
    EXPECT_EQ(g->pitchBytes(), 20u);
    gdCrtc(*g, 0x14, 0x40);
    EXPECT_EQ(g->pitchBytes(), 80u);
    gdCrtc(*g, 0x14, 0x00);
    gdCrtc(*g, 0x1B, 0x10);
    gdSeq(*g, 0x06, 0x12);
    gdSeq(*g, 0x07, 0x01);
    EXPECT_EQ(g->pitchBytes(), (256u + 10u) * 8u);
}

// --- BitBLT ---

TEST(CirrusGD5429Blt, ScreenToScreenCopies)
{
    struct CopyCase {
        const char* name;
        BltSetup setup;
        GdChanges changes;
    };
    // A backward blit (mode bit 0) starts at the last byte and subtracts the pitches: 0x1101 goes
    // to 0x2041 first and 0x1000 to 0x2000 last. The clearing case lists one change for two bytes,
    // because 0x3001 was already 0.
    const CopyCase cases[] = {
        {"forwards, 4 x 2 with pitches",
         {3, 1, 0x1000, 0x2000, 0x100, 0x40, 0x00, 0x0D},
         {{0x2000, 0x10},
          {0x2001, 0x11},
          {0x2002, 0x12},
          {0x2003, 0x13},
          {0x2040, 0x20},
          {0x2041, 0x21},
          {0x2042, 0x22},
          {0x2043, 0x23}}},
        {"backwards, 2 x 2 from the last byte",
         {1, 1, 0x1101, 0x2041, 0x100, 0x40, 0x01, 0x0D},
         {{0x2000, 0x10}, {0x2001, 0x11}, {0x2040, 0x20}, {0x2041, 0x21}}},
        {"rop 0x0B inverts the destination whatever the source",
         {1, 0, 0x1000, 0x3000, 0, 0, 0x00, 0x0B},
         {{0x3000, 0xA5}, {0x3001, 0xFF}}},
        {"rop 0x59 xors", {0, 0, 0x1001, 0x3000, 0, 0, 0x00, 0x59}, {{0x3000, 0x5A ^ 0x11}}},
        {"rop 0x00 clears", {1, 0, 0x1000, 0x3000, 0, 0, 0x00, 0x00}, {{0x3000, 0x00}}},
        {"rop 0x0E fills", {1, 0, 0x1000, 0x3000, 0, 0, 0x00, 0x0E}, {{0x3000, 0xFF}, {0x3001, 0xFF}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = makeGd();
        for (uint32_t i = 0; i < 4; ++i) {
            g->vram[0x1000 + i] = uint8_t(0x10 + i);
            g->vram[0x1100 + i] = uint8_t(0x20 + i);
        }
        g->vram[0x3000] = 0x5A;
        g->vram[0x3001] = 0x00;
        const auto before = g->vram;
        gdStartBlt(*g, c.setup);
        EXPECT_EQ(gdDiff(before, g->vram), c.changes);
        EXPECT_EQ(g->blits, 1u);
        EXPECT_EQ(g->bltStatus & 0x09, 0) << "screen to screen ends inside the start write";
        EXPECT_EQ(g->lastRop, c.setup.rop);
        EXPECT_EQ(g->lastMode, c.setup.mode);
        EXPECT_EQ(g->unsupportedRop, 0u);
    }
}

TEST(CirrusGD5429Blt, EveryRasterCode)
{
    struct RopCase {
        uint8_t code;
        uint8_t result; // of S = 0xCA, D = 0x6C
    };
    // Between them the bits of these two values cover the four pairings of source and destination,
    // so the sixteen logic functions each give a different result and no code can pass for
    // another.
    constexpr uint8_t s = 0xCA, d = 0x6C;
    const RopCase cases[] = {
        {0x00, 0x00},
        {0x05, s & d},
        {0x06, d},
        {0x09, uint8_t(s & ~d)},
        {0x0B, uint8_t(~d)},
        {0x0D, s},
        {0x0E, 0xFF},
        {0x50, uint8_t(~s & d)},
        {0x59, uint8_t(s ^ d)},
        {0x6D, uint8_t(s | d)},
        {0x90, uint8_t(~(s & d))},
        {0x95, uint8_t(~(s ^ d))},
        {0xAD, uint8_t(s | ~d)},
        {0xD0, uint8_t(~s)},
        {0xD6, uint8_t(~s | d)},
        {0xDA, uint8_t(~(s | d))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.code));
        auto g = makeGd();
        g->vram[0x10] = s;
        g->vram[0x20] = d;
        gdStartBlt(*g, {0, 0, 0x10, 0x20, 0, 0, 0x00, c.code});
        EXPECT_EQ(g->vram[0x20], c.result);
        EXPECT_EQ(g->unsupportedRop, 0u);
    }
}

TEST(CirrusGD5429Blt, UnknownRasterCodeCopiesAndCounts)
{
    auto g = makeGd();
    for (uint32_t i = 0; i < 6; ++i) {
        g->vram[0x10 + i] = uint8_t(i + 1);
    }
    // A source pitch of 3 makes the two lines contiguous in memory. The code is counted once per
    // byte, 3 x 2 = 6, and its value appears in the low byte of lastUnported.
    gdStartBlt(*g, {2, 1, 0x10, 0x40, 3, 0x10, 0x00, 0x12});
    const GdChanges expected = {{0x40, 1}, {0x41, 2}, {0x42, 3}, {0x50, 4}, {0x51, 5}, {0x52, 6}};
    GdChanges got;
    for (uint32_t a = 0x40; a < 0x60; ++a) {
        if (g->vram[a] != 0) {
            got.emplace_back(a, g->vram[a]);
        }
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(g->unsupportedRop, 6u);
    EXPECT_EQ(g->unported, 6u);
    EXPECT_EQ(g->lastUnported, 0x40012u);
}

TEST(CirrusGD5429Blt, Transparency)
{
    struct KeyCase {
        const char* name;
        uint8_t colour, mask;
        GdChanges changes;
    };
    // Source 0x05 0x06 0x15 0x07 over zeros.
    const KeyCase cases[] = {
        {"exact key skips 0x05 only", 0x05, 0x00, {{0x201, 0x06}, {0x202, 0x15}, {0x203, 0x07}}},
        {"mask 0x10 also skips 0x15", 0x05, 0x10, {{0x201, 0x06}, {0x203, 0x07}}},
        {"mask 0x03 skips 0x05, 0x06 and 0x07", 0x04, 0x03, {{0x202, 0x15}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = makeGd();
        const uint8_t src[] = {0x05, 0x06, 0x15, 0x07};
        std::copy(std::begin(src), std::end(src), g->vram.begin() + 0x100);
        gdGcWord(*g, 0x34, c.colour);
        gdGcWord(*g, 0x36, c.mask);
        const auto before = g->vram;
        gdStartBlt(*g, {3, 0, 0x100, 0x200, 0, 0, 0x08, 0x0D});
        EXPECT_EQ(gdDiff(before, g->vram), c.changes);
    }
}

TEST(CirrusGD5429Blt, ColourExpansion)
{
    struct ExpandCase {
        const char* name;
        BltSetup setup;
        uint8_t sourceByte;
        GdChanges changes;
    };
    // Colours: background 0xB0, foreground 0xF0, high background 0xB1, high foreground 0xF1.
    const ExpandCase cases[] = {
        {"8-bit, 0xA0 over 8 bytes",
         {7, 0, 0x10, 0x200, 0, 0x100, 0x80, 0x0D},
         0xA0,
         {{0x200, 0xF0},
          {0x201, 0xB0},
          {0x202, 0xF0},
          {0x203, 0xB0},
          {0x204, 0xB0},
          {0x205, 0xB0},
          {0x206, 0xB0},
          {0x207, 0xB0}}},
        {"8-bit backwards, 0xA0 from the last byte",
         {7, 0, 0x10, 0x20F, 0, 0x100, 0x81, 0x0D},
         0xA0,
         {{0x208, 0xB0},
          {0x209, 0xB0},
          {0x20A, 0xB0},
          {0x20B, 0xB0},
          {0x20C, 0xB0},
          {0x20D, 0xF0},
          {0x20E, 0xB0},
          {0x20F, 0xF0}}},
        {"16-bit, bit set at 0x100 and 0x101",
         {1, 0, 0x10, 0x100, 0, 0, 0x90, 0x0D},
         0x80,
         {{0x100, 0xF0}, {0x101, 0xF1}}},
        {"16-bit, bit clear at an odd start",
         {1, 0, 0x10, 0x101, 0, 0, 0x90, 0x0D},
         0x00,
         {{0x101, 0xB1}, {0x102, 0xB0}}},
        {"8-bit, two lines of 10 take two source bytes each",
         {9, 1, 0x10, 0x300, 0, 0x20, 0x80, 0x0D},
         0xFF,
         {{0x300, 0xF0},        {0x301, 0xF0}, {0x302, 0xF0}, {0x303, 0xF0},        {0x304, 0xF0},
          {0x305, 0xF0},        {0x306, 0xF0}, {0x307, 0xF0}, {0x308, 0x00 + 0xB0}, {0x309, 0xB0},
          {0x320, 0x00 + 0xF0}, {0x321, 0xB0}, {0x322, 0xF0}, {0x323, 0xB0},        {0x324, 0xF0},
          {0x325, 0xB0},        {0x326, 0xF0}, {0x327, 0xB0}, {0x328, 0xF0},        {0x329, 0xF0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = makeGd();
        gdGc(*g, 0x00, 0xB0);
        gdGc(*g, 0x01, 0xF0);
        gdGc(*g, 0x10, 0xB1);
        gdGc(*g, 0x11, 0xF1);
        g->vram[0x10] = c.sourceByte;
        // Line 0 of the two-line case: 0xFF then 0x3F; line 1: 0xAA then 0xC0.
        g->vram[0x11] = 0x3F;
        g->vram[0x12] = 0xAA;
        g->vram[0x13] = 0xC0;
        const auto before = g->vram;
        gdStartBlt(*g, c.setup);
        EXPECT_EQ(gdDiff(before, g->vram), c.changes);
    }
}

TEST(CirrusGD5429Blt, PatternFill)
{
    auto g = makeGd();
    for (uint32_t row = 0; row < 8; ++row) {
        for (uint32_t b = 0; b < 8; ++b) {
            // Each byte encodes its own position, so row 1 byte 2 is 0x8A. Bit 7 keeps them all
            // non-zero, or the fill over cleared memory would miss byte 0 of row 0 in the diff.
            g->vram[0x100 + row * 8 + b] = uint8_t(0x80 | row << 3 | b);
        }
    }
    const auto before = g->vram;
    gdStartBlt(*g, {15, 9, 0x100, 0x1000, 0, 0x40, 0x40, 0x0D});
    EXPECT_EQ(gdDiff(before, g->vram).size(), 16u * 10u) << "nothing outside the rectangle";
    for (uint32_t n = 0; n <= 9; ++n) {
        for (uint32_t i = 0; i < 16; ++i) {
            SCOPED_TRACE(testing::Message() << "line " << n << " byte " << i);
            ASSERT_EQ(g->vram[0x1000 + n * 0x40 + i], uint8_t(0x80 | (n % 8) << 3 | (i % 8)));
        }
        EXPECT_EQ(g->vram[0x1000 + n * 0x40 + 16], 0);
    }
    // An expanded pattern takes one byte a row.
    auto e = makeGd();
    gdGc(*e, 0x00, 0x01);
    gdGc(*e, 0x01, 0x02);
    e->vram[0x100] = 0x80;
    e->vram[0x101] = 0x01;
    // Pixels 8 and 9 go back to the top bits of the same row byte: 0x80 gives the foreground at 0
    // and 8.
    gdStartBlt(*e, {9, 1, 0x100, 0x1000, 0, 0x40, 0xC0, 0x0D});
    const uint8_t line0[] = {2, 1, 1, 1, 1, 1, 1, 1, 2, 1};
    const uint8_t line1[] = {1, 1, 1, 1, 1, 1, 1, 2, 1, 1};
    for (uint32_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e->vram[0x1000 + i], line0[i]);
        EXPECT_EQ(e->vram[0x1040 + i], line1[i]);
    }
}

TEST(CirrusGD5429Blt, HostTransfers)
{
    struct HostCase {
        const char* name;
        BltSetup setup;
        std::vector<uint8_t> data;
        GdChanges changes;
        size_t bytesToEnd; // host bytes after which the operation has ended
    };
    // Plain host data is taken in groups of four per line, so six bytes need eight and the last
    // two are discarded. Expanded data takes whole bytes per line: ten pixels need two. Unlike the
    // screen source without mode bit 0x10, the host path picks the high colours at odd addresses
    // even in 8-bit mode, which gives 0xB1 at 0x401.
    const HostCase cases[] = {
        {"W 5: two groups of four, two dropped",
         {5, 0, 0, 0x400, 0, 0x20, 0x04, 0x0D},
         {1, 2, 3, 4, 5, 6, 7, 8},
         {{0x400, 1}, {0x401, 2}, {0x402, 3}, {0x403, 4}, {0x404, 5}, {0x405, 6}},
         8},
        {"W 3, two lines",
         {3, 1, 0, 0x400, 0, 0x20, 0x04, 0x0D},
         {1, 2, 3, 4, 5, 6, 7, 8},
         {{0x400, 1}, {0x401, 2}, {0x402, 3}, {0x403, 4}, {0x420, 5}, {0x421, 6}, {0x422, 7}, {0x423, 8}},
         8},
        {"W 9 expanded: two host bytes a line",
         {9, 0, 0, 0x400, 0, 0x20, 0x84, 0x0D},
         {0xA5, 0xC0},
         {{0x400, 0xF0},
          {0x401, 0xB1},
          {0x402, 0xF0},
          {0x403, 0xB1},
          {0x404, 0xB0},
          {0x405, 0xF1},
          {0x406, 0xB0},
          {0x407, 0xF1},
          {0x408, 0xF0},
          {0x409, 0xF1}},
         2},
        {"expanded through a raster code",
         {7, 0, 0, 0x401, 0, 0x20, 0x84, 0x59},
         {0x80},
         {{0x401, 0xF1 ^ 0x33},
          {0x402, 0xB0},
          {0x403, 0xB1},
          {0x404, 0xB0},
          {0x405, 0xB1},
          {0x406, 0xB0},
          {0x407, 0xB1},
          {0x408, 0xB0}},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = makeGd();
        gdGc(*g, 0x00, 0xB0);
        gdGc(*g, 0x01, 0xF0);
        gdGc(*g, 0x10, 0xB1);
        gdGc(*g, 0x11, 0xF1);
        g->vram[0x401] = 0x33;
        const auto before = g->vram;
        gdStartBlt(*g, c.setup);
        EXPECT_TRUE(g->bltSystemTransfer);
        g->ioWrite(0x3CE, 0x31);
        EXPECT_EQ(g->ioRead(0x3CF) & 0x09, 0x09) << "busy while the host feeds it";
        for (size_t i = 0; i < c.data.size(); ++i) {
            // Checked before each byte, so a transfer that ends too early is caught at the byte
            // concerned.
            EXPECT_TRUE(g->bltSystemTransfer) << "byte " << i;
            // Whatever the window, the writes feed the engine.
            EXPECT_TRUE(g->memWrite(7, 0x123, c.data[i]));
        }
        EXPECT_FALSE(g->bltSystemTransfer);
        EXPECT_EQ(c.data.size(), c.bytesToEnd);
        // The mask adds the start bit, 0x02, to the two busy bits: all three must be clear at the
        // end.
        EXPECT_EQ(g->ioRead(0x3CF) & 0x0B, 0);
        EXPECT_EQ(g->bltSystemCount, 0);
        EXPECT_EQ(gdDiff(before, g->vram), c.changes);
        EXPECT_EQ(g->unported, 0u);
    }
}

TEST(CirrusGD5429Blt, StartRegisterStatusBits)
{
    auto g = makeGd();
    // Bit 2 resets the status yet reads back as written.
    gdGc(*g, 0x31, 0x04);
    g->ioWrite(0x3CE, 0x31);
    EXPECT_EQ(g->ioRead(0x3CF), 0x04);
    EXPECT_EQ(g->gc.data[0x31], 0x04);
    gdGc(*g, 0x31, 0x09);
    EXPECT_EQ(g->ioRead(0x3CF), 0x09) << "no start: bits kept as written";
    EXPECT_EQ(g->blits, 0u);
    // A reset during a host transfer clears the status but not the transfer.
    gdStartBlt(*g, {3, 0, 0, 0x10, 0, 0, 0x04, 0x0D});
    // The engine still waits for its four bytes after this. Until they arrive, memory writes go on
    // feeding the blit, and the last one lands at 0x13.
    gdGc(*g, 0x31, 0x04);
    EXPECT_EQ(g->ioRead(0x3CF), 0x04);
    EXPECT_TRUE(g->bltSystemTransfer);
    for (const uint8_t b : {1, 2, 3, 4}) {
        g->memWrite(1, 0, b);
    }
    EXPECT_FALSE(g->bltSystemTransfer);
    EXPECT_EQ(g->vram[0x13], 4);
}

TEST(CirrusGD5429Blt, DiagnosticLine)
{
    testsupport::ScopedEnv env;
    env.set("TAMB_M2BLT", "");
    // The switch is refreshed after each change of the environment, here and after the unset, so
    // that the log follows the variable.
    CirrusGD5429::bltLog().refresh();
    auto g = makeGd();
    gdGcWord(*g, 0x34, 0x1234);
    gdGcWord(*g, 0x36, 0x00FF);
    gdGc(*g, 0x00, 0x0A);
    gdGc(*g, 0x01, 0x0B);
    gdGc(*g, 0x10, 0x1A);
    gdGc(*g, 0x11, 0x1B);
    gdGc(*g, 0x33, 0x5C);
    testing::internal::CaptureStdout();
    gdStartBlt(*g, {3, 1, 0x012345, 0x0ABCDE, 0x100, 0x40, 0x00, 0x0D});
    const std::string out = testing::internal::GetCapturedStdout();
    env.unset("TAMB_M2BLT");
    CirrusGD5429::bltLog().refresh();
    // Pitches are printed in decimal, 0x100 as 256 and 0x40 as 64, while addresses, colours and
    // keys are in hexadecimal. Width and height appear as the raw register values, one less than
    // the size.
    EXPECT_EQ(out, "[blt] mode=00 rop=0D w=3 h=1 src=012345/256 dst=0ABCDE/64 key=1234/00FF gr0/1=0A/0B "
                   "gr10/11=1A/1B gr33=5C\n");
    testing::internal::CaptureStdout();
    gdStartBlt(*g, {3, 1, 0x012345, 0x0ABCDE, 0x100, 0x40, 0x00, 0x0D});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "silent without the variable";
}
