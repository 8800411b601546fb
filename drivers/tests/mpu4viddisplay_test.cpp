/*
 * Checks the display chip model and the picture builder directly, through their ports and public
 * fields. The chip tests write command bytes or advance row time, then compare registers. The
 * drawing tests load a palette through colourWrite, put a row table, one map row and tile bits
 * into a VidRam, call buildFrame and compare single pixels. Palette and memories have to be filled
 * before buildFrame, which finds the row table through the chip's registers and leaves the table's
 * top bits in IR14.
 */
#include "drivers/mpu4viddisplay.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Z20Scn2674, Commands)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> commands;
        uint8_t irPtr, irqMask, maskChanged, status, displayOn, delayed;
    };
    // The mask commands carry their bits in the low five: 0x7F enables 0x1F, then 0x81 disables
    // 0x01, leaving 0x1E. maskChanged holds just what the last of them altered, so 0x73 after 0x71
    // gives 0x02. A delayed command takes status bit 0x20 away.
    const Case cases[] = {
        {"IR pointer", {0x1B}, 11, 0, 0, 0x20, 0, 0},
        {"IR pointer at most 14", {0x1F}, 14, 0, 0, 0x20, 0, 0},
        {"display on", {0x29}, 0, 0, 0, 0x20, 1, 0},
        {"display off", {0x29, 0x28}, 0, 0, 0, 0x20, 0, 0},
        {"enable interrupts", {0x71}, 0, 0x11, 0x11, 0x20, 0, 0},
        {"enable again: only new bits changed", {0x71, 0x73}, 0, 0x13, 0x02, 0x20, 0, 0},
        {"disable", {0x7F, 0x81}, 0, 0x1E, 0x01, 0x20, 0, 0},
        {"delayed command", {0xA4}, 0, 0, 0, 0x00, 0, 1},
        {"master reset", {0x1B, 0x71, 0x29, 0xA4, 0x00}, 0, 0, 0x11, 0x20, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Z20Scn2674 s;
        for (uint8_t v : c.commands)
            s.write(1, v);
        EXPECT_EQ(s.irPtr, c.irPtr);
        EXPECT_EQ(s.irqMask, c.irqMask);
        EXPECT_EQ(s.maskChanged, c.maskChanged);
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(s.displayOn, c.displayOn);
        EXPECT_EQ(s.delayedCmd, c.delayed);
    }
}

TEST(Z20Scn2674, RegistersAndInitialisation)
{
    Z20Scn2674 s;
    // Values 1 to 14 fill IR0 to IR13. The pointer then stops at 14, so 15 to 20 overwrite one
    // another there and 20 remains.
    for (int i = 0; i < 20; ++i)
        s.write(0, static_cast<uint8_t>(i + 1));
    EXPECT_EQ(s.ir[0], 1);
    EXPECT_EQ(s.ir[13], 14);
    EXPECT_EQ(s.ir[14], 20) << "writes past the fifteenth keep landing in IR14";
    EXPECT_EQ(s.irPtr, 14);
    s.write(6, 0x12);
    s.write(7, 0x34);
    EXPECT_EQ(s.read(6), 0x12);
    EXPECT_EQ(s.read(7), 0x34);
    EXPECT_EQ(s.read(1), 0x20);
    s.write(9, 0x55); // no such register
    // Register n is kept at reg[n - 2]: registers 6 and 7 are the last two entries, and the write
    // to 9 changes none.
    EXPECT_EQ(s.reg, (std::array<uint8_t, 6>{0, 0, 0, 0, 0x12, 0x34}));
}

TEST(Z20Scn2674, RowTimingAndInterrupts)
{
    Z20Scn2674 s;
    // Both split rows must lie within the frame's rows, or their interrupts would not be counted.
    s.ir[12] = 10;
    s.ir[13] = 20;
    s.write(1, 0x70 | 0x04 | 0x01); // frame start, split 1 and split 2 interrupts
    const int32_t frame = Z20Scn2674::kRows * Z20Scn2674::kRowCycles;
    int frameIrqs = 0, split1 = 0, split2 = 0;
    // A step of 100 cycles is far shorter than a row, so no call can skip one. Ten frames are
    // 2,053,500 cycles, exactly 20,535 steps.
    for (int32_t t = 0; t < 10 * frame; t += 100) {
        s.tickRows(100);
        frameIrqs += (s.irqReg & 0x10) != 0;
        split1 += (s.irqReg & 0x04) != 0;
        split2 += (s.irqReg & 0x01) != 0;
        // Without this the request bits would stay set and be counted again on each later step.
        s.write(1, 0x5F); // acknowledge everything
    }
    EXPECT_EQ(frameIrqs, 10) << "one frame interrupt every 205,350 cycles";
    EXPECT_EQ(split1, 10);
    EXPECT_EQ(split2, 10);
    EXPECT_EQ(s.frames, 10);
    EXPECT_EQ(s.renderReq, 1);
    EXPECT_FALSE(s.interrupt());

    Z20Scn2674 d;
    // Enables interrupt bit 0x02, which is expected once the delayed command 0xAB has been carried
    // out.
    d.write(1, 0x62);
    d.write(1, 0xAB);
    d.tickRows(Z20Scn2674::kRowCycles * 35); // rows 1-36: the first comes at once
    EXPECT_EQ(d.delayedCmd, 1) << "waits for the frame start";
    d.tickRows(Z20Scn2674::kRowCycles);
    EXPECT_EQ(d.delayedCmd, 0);
    EXPECT_EQ(d.status & 0x20, 0x20);
    EXPECT_EQ(d.irqReg, 0x02);
}

namespace {

// A board's two memories with one row table, one map row and tile graphics.
struct VidRam {
    std::vector<uint8_t> work = std::vector<uint8_t>(0x20000, 0);
    std::vector<uint8_t> chars = std::vector<uint8_t>(0x20000, 0);
    // The filler matches no expected colour, so a pixel that buildFrame leaves undrawn fails its
    // comparison.
    std::vector<uint32_t> frame =
        std::vector<uint32_t>(Z20Mpu4VidDisplay::kWidth * Z20Mpu4VidDisplay::kHeight, 0xDEAD);
    Z20Scn2674 scn;
    // Every row's entry points at the map at byte 0x1000 with hi's own flags.
    explicit VidRam(uint8_t hiFlags = 0)
    {
        scn.reg[4] = 0x00; // screen start 2: word 0x0100, byte 0x200
        scn.reg[5] = 0x01;
        for (int r = 0; r < Z20Scn2674::kRows; ++r) {
            // An entry is two 16-bit words with its data in their odd bytes: row 5 has lo at 0x215
            // and hi at 0x217.
            const uint32_t p = 0x200 + 4 * static_cast<uint32_t>(r) + 1;
            work[p] = 0x00;                                     // lo
            work[p + 2] = static_cast<uint8_t>(0x08 | hiFlags); // hi: map at byte 2 * 0x800 = 0x1000
        }
    }
    // Stores the cell high byte first. All rows share this map row, so a tile set here shows in
    // its column on every row.
    void tile(int column, uint16_t word)
    {
        work[0x1000 + 2 * static_cast<size_t>(column)] = static_cast<uint8_t>(word >> 8);
        work[0x1000 + 2 * static_cast<size_t>(column) + 1] = static_cast<uint8_t>(word);
    }
    uint32_t pixel(int x, int y) const
    {
        return frame[static_cast<size_t>(y) * Z20Mpu4VidDisplay::kWidth + x];
    }
};

// Loads sixteen consecutive 12-bit colours, two bytes each, low byte first. Base 0x100 makes entry
// 3 0x103, sent as 0x03 then 0x01. The index is set once and advances by itself.
void writeRowPalette(Z20Mpu4VidDisplay& d, int row, uint32_t base12)
{
    d.colourWrite(0xA00003, 0, row); // index 0
    for (int i = 0; i < 16; ++i) {
        const uint32_t c = (base12 + static_cast<uint32_t>(i)) & 0xFFF;
        d.colourWrite(0xA00001, static_cast<uint8_t>(c), row);      // green and blue
        d.colourWrite(0xA00001, static_cast<uint8_t>(c >> 8), row); // red
    }
}

} // namespace

TEST(Z20Mpu4VidDisplay, ColourTable)
{
    struct Case {
        uint32_t rgb12, colour;
    };
    // The last case shows that the levels are not linear: 8, A and 3 become C0, DC and 57, where
    // multiplying by 17 would give 88, AA and 33.
    for (const Case& c : {Case{0x000, 0xFF000000}, Case{0xF00, 0xFFFF0000}, Case{0x0F0, 0xFF00FF00},
                          Case{0x00F, 0xFF0000FF}, Case{0x8A3, 0xFFC0DC57}}) {
        SCOPED_TRACE(c.rgb12);
        EXPECT_EQ(Z20Mpu4VidDisplay::colour12(c.rgb12), c.colour);
    }
}

TEST(Z20Mpu4VidDisplay, RowPalettesFallBackToTheLastWrittenRow)
{
    Z20Mpu4VidDisplay d;
    writeRowPalette(d, 5, 0x100);
    EXPECT_EQ(d.rowDirty[5], 1);
    EXPECT_EQ(d.rowDirty[4], 0);
    EXPECT_EQ(d.rowPal[5][3], Z20Mpu4VidDisplay::colour12(0x103));
    // Falling back copies nothing: row 6's own palette stays black, and buildFrame picks row 5's
    // instead.
    EXPECT_EQ(d.rowPal[6][3], 0xFF000000u);
    // Reading back: the odd byte's low nibble only.
    d.colourWrite(0xA00003, 6, 5);
    // The index counts bytes here, so 6 is the first byte of entry 3 (2 x 3), and each read moves
    // on by one.
    EXPECT_EQ(d.colourRead(0xA00001, 5), 0x03);
    EXPECT_EQ(d.colourRead(0xA00001, 5), 0x01);
    EXPECT_EQ(d.colourRead(0xA00003, 5), 0);

    VidRam ram;
    for (int c = 0; c < Z20Mpu4VidDisplay::kColumns; ++c)
        ram.tile(c, 0xF001); // all four planes, tile 1
    for (int b = 0; b < 32; ++b)
        ram.chars[32 + static_cast<size_t>(b)] = 0xFF; // tile 1 solid: colour 15
    d.buildFrame(ram.frame.data(), ram.work.data(), ram.chars.data(), ram.scn);
    struct Probe {
        const char* name;
        int x, y;
        uint32_t colour;
    };
    // Pixels carry no top byte, hence the masks. Row 4 expects 0 because row 0's palette was never
    // loaded.
    const Probe probes[] = {
        {"rows before 5 keep row 0's palette", 3, 8 * 4 + 2, 0},
        {"row 5", 100, 8 * 5, Z20Mpu4VidDisplay::colour12(0x10F) & 0xFFFFFF},
        {"row 6 falls back to row 5", 7, 8 * 6 + 7, Z20Mpu4VidDisplay::colour12(0x10F) & 0xFFFFFF},
        {"last row", 503, 295, Z20Mpu4VidDisplay::colour12(0x10F) & 0xFFFFFF},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(ram.pixel(p.x, p.y), p.colour);
    }
    // Index 0 written on row 0 clears every row's flag.
    d.colourWrite(0xA00003, 0, 0);
    EXPECT_EQ(d.rowDirty[5], 0);
}

TEST(Z20Mpu4VidDisplay, PlanesTilesAndDoubleHeight)
{
    Z20Mpu4VidDisplay d;
    // Sixteen different colours, 0x200 to 0x20F, let a pixel's colour tell which index was drawn.
    writeRowPalette(d, 0, 0x200);
    struct Case {
        const char* name;
        uint8_t hiFlags;
        uint16_t word;
        // Expected colour index of pixels (0, 0), (1, 0), (0, 1) of cell 0.
        int i00, i10, i01;
    };
    // The word's top four bits choose the planes that count. 0x8002 keeps plane 3 alone, so pixel
    // (1, 0), set only in plane 2, falls from 0b0100 to 0.
    const Case cases[] = {
        {"all planes", 0x00, 0xF002, 0b1000, 0b0100, 0b0001},
        {"plane 3 only", 0x00, 0x8002, 0b1000, 0b0000, 0b0000},
        {"no planes: colour 0", 0x00, 0x0002, 0, 0, 0},
        // Double height: both lines of a pair from the 4 bytes at 4k, from byte 16 of the tile.
        {"double height", 0x40, 0xF002, 0b0010, 0b0010, 0b0010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New memories for each case, so neither tile bits nor row flags carry over.
        VidRam ram(c.hiFlags);
        ram.tile(0, c.word);
        uint8_t* t = &ram.chars[2 * 32];
        t[0] = 0x80;      // line 0: plane 3, pixel 0
        t[1] = 0x40;      //         plane 2, pixel 1
        t[7] = 0x80;      // line 1 (bytes 4-7): plane 0, pixel 0
        t[16 + 2] = 0xC0; // double-height half: plane 1, pixels 0 and 1
        d.buildFrame(ram.frame.data(), ram.work.data(), ram.chars.data(), ram.scn);
        const auto col = [&d](int i) { return d.rowPal[0][static_cast<size_t>(i)] & 0xFFFFFF; };
        EXPECT_EQ(ram.pixel(0, 0), col(c.i00));
        EXPECT_EQ(ram.pixel(1, 0), col(c.i10));
        EXPECT_EQ(ram.pixel(0, 1), col(c.i01));
        EXPECT_EQ(ram.scn.ir[14] & 0xC0, c.hiFlags) << "the row table's top bits reach IR14";
    }
}

TEST(Z20Mpu4VidDisplay, RamdacPalette)
{
    Z20Mpu4VidDisplay d;
    d.paletteType = 1;
    d.videoLevel = 0xFF80FFFF;        // red at half
    d.colourWrite(0xA00009, 0x10, 0); // port 4: index 16
    for (uint8_t v : {0x3F, 0x20, 0x01})
        d.colourWrite(0xA00003, v, 0); // port 1: R, G, B
    EXPECT_EQ(d.btIndex, 17);
    // Each part is 4 x value x level >> 8: red 0xFC x 0x80 gives 0x7E, green 0x80 x 0xFF gives
    // 0x7F, blue 0x04 x 0xFF gives 0x03.
    EXPECT_EQ(d.btPal[16], (0xFEu << 24) | (0x7Eu << 16) | (0x7Fu << 8) | 0x03u);
    d.colourWrite(0xA00005, 0x5A, 0); // port 2: mask
    EXPECT_EQ(d.colourRead(0xA00005, 0), 0x5A);
    EXPECT_EQ(d.colourRead(0xA00003, 0), 0);

    VidRam ram;
    // With this palette type the word's top four bits select a group of sixteen colours rather
    // than planes: 1 x 16 + index 0 is entry 16.
    ram.tile(0, 0x1003); // colours 16-31, tile 3
    ram.chars[3 * 32] = 0x00;
    d.buildFrame(ram.frame.data(), ram.work.data(), ram.chars.data(), ram.scn);
    EXPECT_EQ(ram.pixel(0, 0), d.btPal[16] & 0xFFFFFF) << "index 0 of the cell's sixteen";
}
