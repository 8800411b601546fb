/*
 * Drives the TSYS5V video machine through its bus while an idle loop keeps the processor busy,
 * covering ROM paging, the palette and picture, the touch panel and the serial ports. Most checks
 * follow a write at once, but a picture is only produced as cycles pass, and touch bytes reach the
 * second serial port on a timer. For those, the tests step the machine and then read the result as
 * a program or the display would. Machines are rebuilt per table row because page, touch and
 * counter state persists.
 */
#include "drivers/tsys5v.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A machine whose video ROM starts with an idle loop and carries each page's number in the
// page's first byte.
std::unique_ptr<TSYS5V> makeMachine()
{
    auto d = std::make_unique<TSYS5V>("", "", nullptr);
    Sys5Options o;
    o.print = false;
    configureSys5Video(*d, o);
    std::vector<uint8_t> image(0x402, 0);
    image[1] = 0x04; // stack 0x00043F00
    image[2] = 0x3F;
    image[6] = 0x04; // start 0x400
    image[0x400] = 0x60;
    image[0x401] = 0xFE;
    d->placeVideoRomImages({image});
    // The marks make a page recognisable from one byte: page 5 starts with 0xA5 and page 32 with
    // 0xC0. Page 0 is left alone because its first bytes are the reset vectors.
    for (uint32_t page = 1; page < 33; ++page)
        d->vrom[page * TSYS5V::kPageSize] = static_cast<uint8_t>(0xA0 + page);
    d->hard_reset();
    return d;
}

void runCycles(TSYS5V& d, uint64_t cycles)
{
    const uint64_t end = d.cycles64 + cycles;
    while (d.cycles64 < end)
        d.step();
}

TEST(Sys5Video, PageSelectMapsTheVideoRomAt0x20000)
{
    struct Case {
        const char* name;
        uint32_t address;
        bool word;
        uint16_t value;
        uint32_t vromOffset;
    };
    // The window skips the first page, which stays mapped below it, so selection n shows offset (n
    // + 1) * 0x20000: 5 gives 0xC0000. 0x3F is cut to 31 and gives 0x400000, the last page marked.
    const Case cases[] = {
        {"byte write at 0x1FFFF", 0x1FFFF, false, 5, 0xC0000},
        {"word write at 0x1FFFE", 0x1FFFE, true, 0x0003, 0x80000},
        {"page number is five bits", 0x1FFFF, false, 0x3F, 0x400000},
        {"byte write at 0x1FFFE selects page 0", 0x1FFFE, false, 7, 0x20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = makeMachine();
        if (c.word)
            d->write16(c.address, c.value);
        else
            d->write8(c.address, static_cast<uint8_t>(c.value));
        EXPECT_EQ(d->read8(0x20000), d->vrom[c.vromOffset]);
        // Program fetches take a separate path from data reads and must follow the same page.
        EXPECT_EQ(d->board.busReadProgram8(0x20000, 0), d->vrom[c.vromOffset]);
        EXPECT_EQ(d->pageWrites, 1u);
        EXPECT_EQ(d->read8(0x1FFFF), d->vrom[0x1FFFF]) << "below 0x20000 the first page stays";
    }
    auto d = makeMachine();
    d->write8(0x1FFFF, 9);
    d->hard_reset();
    EXPECT_EQ(d->romPage, 0) << "reset selects page 0";
}

TEST(Sys5Video, PictureWithItsPalette)
{
    auto d = makeMachine();
    // Entry 1 red, entry 2 green through the RAMDAC (6-bit components, odd bytes).
    d->write8(0x460E1, 1);
    // The index moves on after three components, so six bytes fill entries 1 and 2 from a single
    // index write. The 6-bit maximum 0x3F widens to 0xFF.
    for (uint8_t c : {0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00})
        d->write8(0x460E3, c);
    EXPECT_EQ(d->pal[1], 0xFFFF0000u);
    EXPECT_EQ(d->pal[2], 0xFF00FF00u);
    d->write8(0x460E2, 0x3F); // the even byte: the RAMDAC sees 0
    EXPECT_EQ(d->ramdacByteEven, 1u);
    // Two bytes of video memory through the direct access, then the display bit.
    d->write16(0xB80000, 0x1221);
    d->write16(0xB80100, 0x2112);
    EXPECT_EQ(d->tms.vram[0], 0x12);
    EXPECT_EQ(d->tms.vram[0x101], 0x12);
    d->write8(0x80005C, 0x20);
    const uint32_t before = d->frames;
    runCycles(*d, 140000);
    EXPECT_EQ(d->frames, before + 1);
    int w = 0, h = 0;
    const uint32_t* px = d->picture(w, h);
    ASSERT_EQ(w, 508);
    ASSERT_EQ(h, 254);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[1], 0xFF00FF00u);
    EXPECT_EQ(px[2], 0xFF00FF00u);
    EXPECT_EQ(px[3], 0xFFFF0000u);
    // Index 508 is the first pixel of the second row. Its data is at 0x100 in video memory, so a
    // row takes up 512 pixels there although 508 are shown.
    EXPECT_EQ(px[508], 0xFF00FF00u);
    EXPECT_EQ(px[4], 0xFF000000u) << "entry 0 is black";
    // With the display bit off the next picture is black.
    d->write8(0x80005C, 0x00);
    // The old picture stays until another frame is made, so the machine has to run before the
    // change can be seen.
    runCycles(*d, 140000);
    px = d->picture(w, h);
    EXPECT_EQ(px[0], 0xFF000000u);
}

TEST(Sys5Video, TouchCellsAndTheirBytes)
{
    struct Case {
        double x, y;
        uint8_t row, column;
    };
    // Columns count from the left and rows from the bottom, eight of each: x 0.5 is column 4, and
    // y 0.25 is 7 - 2 = row 5. Positions at or beyond an edge are held to the outermost cell, so
    // 1.0 gives 7 and not 8.
    const Case cases[] = {
        {1.0, 0.0, '7', '7'}, {0.0, 1.0, '0', '0'}, {0.5, 0.25, '5', '4'}, {-1.0, 2.0, '0', '0'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        auto d = makeMachine();
        d->touchPress(true, c.x, c.y);
        d->touchPress(true, 0.9, 0.9); // held: not a new press
        EXPECT_EQ(d->touches, 1u);
        EXPECT_EQ(d->touchData, (std::array<uint8_t, 3>{0x2A, c.row, c.column}));
        EXPECT_EQ(d->touchCount, 0);
        EXPECT_EQ(d->touchDue, d->cycles64 + 128000u);
    }
}

TEST(Sys5Video, TouchBytesArriveAtTheSecondSerialPort)
{
    auto d = makeMachine();
    d->touchPress(true, 1.0, 0.0);
    std::vector<uint8_t> got;
    std::vector<uint64_t> at;
    for (int i = 0; i < 3; ++i) {
        // Status bit 0 says a byte has been received, and reading the data register clears it, so
        // the next round waits for a new byte. The cycle limit ends the wait if none comes.
        while (!(d->acia2.read(0) & 0x01) && d->cycles64 < 1000000)
            d->step();
        at.push_back(d->cycles64);
        got.push_back(d->acia2.read(1));
    }
    EXPECT_EQ(got, (std::vector<uint8_t>{0x2A, '7', '7'}));
    EXPECT_GE(at[0], 128000u);
    // Three bytes have two gaps between them, of at least 140,800 cycles each.
    EXPECT_GE(at[2] - at[0], 2 * 140800u);
    EXPECT_EQ(d->touchCount, 3);
    d->touchPress(false, 0, 0);
    d->touchPress(true, 0, 0);
    EXPECT_EQ(d->touches, 2u) << "a release and a press are a new touch";
}

TEST(Sys5Video, SerialPortsOnTheOddBytes)
{
    auto d = makeMachine();
    d->acia1.receive(0x41);
    d->acia2.receive(0x42);
    EXPECT_EQ(d->read8(0x46083), 0x41);
    EXPECT_EQ(d->read8(0x4608F), 0x42);
    // The ports sit on the odd bytes only; the even byte beside them reads as 0xFF.
    EXPECT_EQ(d->read8(0x46082), 0xFF);
    d->write8(0x46081, 0x03); // master reset of the first port
    EXPECT_EQ(d->acia12Writes, 1u);
    EXPECT_EQ(d->unmappedWrites, 0u);
}

} // namespace
