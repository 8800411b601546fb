// The IMPACT video board: the Bt477, the 68000's view of the board (second program ROM, question
// ROM, the GSP's host port and the addresses it takes over from the IMPACT board), the GSP's share
// of the 68000's cycles, the touch screen, the ROM loader's variants and a small GSP program
// loaded through the host port that draws through the RAMDAC.
#include "drivers/timpactv.h"

#include "base/testsupport/tempdir.h"
#include "drivers/tests/impactvgsp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

using impactvgsp::gspProgram;
using impactvgsp::loadThroughHostPort;

namespace {

// A board with default options, configured first and reset after, so the reset acts on a wired
// board. The wiring is declared after the board and is therefore destroyed before it.
struct VideoRig {
    std::unique_ptr<TIMPACTV> d = std::make_unique<TIMPACTV>("game.", "", nullptr);
    BoardWiring w;
    VideoRig()
    {
        w = configureImpactVideo(*d, ImpactOptions{});
        d->hard_reset();
    }
};

} // namespace

TEST(ImpactVideo, Bt477Registers)
{
    Bt477 b;
    EXPECT_EQ(b.pen[0], 0u) << "transparent black until programmed";
    // Register 0 sets the address and three writes to register 1 fill one pen: 0x3F, 0x20 and 0x01
    // shifted up two become 0xFC, 0x80 and 0x04.
    b.write(0, 255);
    for (uint8_t c : {0x3F, 0x20, 0x01})
        b.write(1, c);
    EXPECT_EQ(b.pen[255], 0xFFFC8004u) << "6-bit components shifted up two";
    EXPECT_EQ(b.address, 0) << "the address wraps after the blue of 255";
    // Setting 0x02 in register 6 turns the shift off. The address set through register 3 serves
    // data writes too, so the three components land in pen 7.
    b.write(6, 0x02);
    b.write(3, 7);
    for (uint8_t c : {0x3F, 0x3F, 0x3F})
        b.write(1, c);
    EXPECT_EQ(b.pen[7], 0xFF3F3F3Fu) << "8-bit components as written";
    // The overlay pens follow the 256 main ones: 0x13 AND 15 is 3, giving index 259.
    b.write(4, 0x13);
    for (uint8_t c : {1, 2, 3})
        b.write(5, c);
    EXPECT_EQ(b.pen[256 + 3], 0xFF010203u) << "overlay 3 (address AND 15)";
    // One read moves the component counter to 1 and leaves the address at 7; reading the address
    // back through register 7 returns the counter to 0.
    b.write(0, 7);
    EXPECT_EQ(b.read(1), 0x3F);
    EXPECT_EQ(b.addressRgb, 1);
    EXPECT_EQ(b.read(7), 7);
    EXPECT_EQ(b.addressRgb, 0);
    b.write(2, 0x0F);
    EXPECT_EQ(b.read(2), 0x0F);
    EXPECT_EQ(b.read(6), 0x02);
}

TEST(ImpactVideo, BoardAddresses)
{
    VideoRig r;
    TIMPACTV& d = *r.d;
    d.prog2[0] = 0x12;
    d.prog2[1] = 0x34;
    d.qrom[0x3FFFFF] = 0x77;
    d.dsp.hostWrite(0, 0xBEEF, 0xFFFF);
    // An expected value of -1 means that the board does not answer the address.
    struct Case {
        const char* name;
        uint32_t address;
        int width;
        int expect;
    };
    const Case cases[] = {
        {"prog2 word", 0x100000, 2, 0x1234},
        {"qrom last byte", 0xFFFFFF, 1, 0x77},
        {"host register 0 word", 0x800000, 2, 0xBEEF},
        {"host register 0 low byte", 0x800001, 1, 0xEF},
        {"host register 0 high byte", 0x800000, 1, 0xBE},
        {"optos word", 0x480040, 2, 0},
        {"optos low byte", 0x480041, 1, 0},
        {"switch row", 0x4800A4, 2, 0xFFFF},
        {"switch row byte", 0x4801DF, 1, 0xFF},
        {"not the board's", 0x300000, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.width == 1 ? d.read8(c.address) : d.read16(c.address), c.expect);
    }
    // The return value tells whether the board claims the address, not whether anything was
    // stored. The optos at 0x480040 answer reads but do not claim writes.
    EXPECT_TRUE(d.write8(0x100000, 0x55));
    EXPECT_EQ(d.prog2[0], 0x12) << "ROM writes are taken and dropped";
    EXPECT_TRUE(d.write16(0x4800E0, 1));
    EXPECT_FALSE(d.write16(0x480040, 1));
    // A byte write changes only its half of the host register: 0xBEEF becomes 0xBEAD through the
    // odd address, then 0x12AD through the even one.
    EXPECT_TRUE(d.write8(0x800001, 0xAD));
    EXPECT_EQ(d.dsp.hostRead(0), 0xBEAD);
    EXPECT_TRUE(d.write8(0x800000, 0x12));
    EXPECT_EQ(d.dsp.hostRead(0), 0x12AD);
}

TEST(ImpactVideo, GspBudgetAndScreen)
{
    VideoRig r;
    TIMPACTV& d = *r.d;
    // The odd cycle stays in the budget for the next call, so short advances lose no time; after
    // five more cycles the total is six and what remains is even.
    d.advance(1);
    EXPECT_EQ(d.dspBudget, 1) << "one 68000 cycle gives the GSP none";
    d.advance(5);
    EXPECT_EQ(d.dspBudget % 2, 0);
    int w = 0, h = 0;
    const uint32_t* px = d.videoFrame(w, h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    // An unusable visible area gives the last frame at 400 x 300.
    d.dsp.m_screenState.visarea = {10, 5, 0, 299};
    // The marked pixel shows that the buffer comes back as it stood: drawing a new frame would
    // have replaced it.
    d.frame[0] = 0x12345678;
    px = d.videoFrame(w, h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(px[0], 0x12345678u);
}

TEST(ImpactVideo, TouchSendsThreeBytes)
{
    struct Case {
        int x, y;
        const char* bytes;
    };
    // The cases fit a star, then the row digit counted from the bottom, then the column digit, on
    // a grid of 32-unit cells. For (100, 100), 100 / 32 is 3, so the row is 7 - 3 = 4 and the
    // column 3: "*43".
    const Case cases[] = {{255, 0, "*77"}, {0, 255, "*00"}, {100, 100, "*43"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        VideoRig r;
        Z20Duart68681& u = r.d->board.duart2;
        u.s.rxEnabled[1] = 1;
        // The write index is taken before the touch because the queue is a ring. Channel 1's part
        // starts at kQueue in the shared array, and the modulo keeps a wrapped index inside it.
        const int32_t wr = u.s.queueWr[1];
        r.d->touch(c.x, c.y);
        EXPECT_EQ(r.d->touches, 1u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(
                u.s.queue[static_cast<size_t>(Z20Duart68681::kQueue + (wr + i) % Z20Duart68681::kQueue)],
                static_cast<uint8_t>(c.bytes[i]));
        r.d->touch(c.x, c.y);
        EXPECT_EQ(r.d->touches, 1u) << "a press while the last is on its way is dropped";
    }
    VideoRig off;
    off.d->touch(10, 10);
    EXPECT_EQ(off.d->touches, 1u) << "counted with the receiver off";
    EXPECT_FALSE(off.d->board.duart2.queueBusy(1));
}

TEST(ImpactVideo, RomVariants)
{
    testsupport::TempDir dir;
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before its name is handed to the loader.
    auto file = [&](const std::string& name, std::vector<uint8_t> bytes) {
        std::ofstream(dir.file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return dir.file(name);
    };
    const std::string lo = file("g.lo", {0x11, 0x22}), hi = file("g.hi", {0xA1, 0xA2});
    const std::string q1 = file("q.1", {1, 2}), q2 = file("q.2", {3, 4}), q3 = file("q.3", {5});
    struct Case {
        const char* variant;
        size_t word;
        uint16_t value;
        size_t mirrorWord;
        uint16_t mirror;
    };
    // Each case checks one word and the same word in the other half. The low file gives the low
    // byte, so 0x11 and 0xA1 make 0xA111; a half that is not loaded stays 0xFFFF.
    const Case cases[] = {
        {"tqst", 0x80000, 0xA111, 0, 0xFFFF},
        {"tqstp", 0x80001, 0xA222, 1, 0xFFFF},
        {"tqstx", 0, 0xA111, 0x80000, 0xFFFF},
        {"cluedo2", 1, 0xA222, 0x80001, 0xA222},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        VideoRig r;
        EXPECT_TRUE(r.d->loadRoms({}, {lo, hi, q1, q2, q3}, c.variant));
        EXPECT_EQ(r.d->gfx[c.word], c.value);
        EXPECT_EQ(r.d->gfx[c.mirrorWord], c.mirror);
        // Question files interleave in pairs: q.1 fills the even bytes and q.2 the odd ones,
        // giving 1, 3, 2.
        EXPECT_EQ(r.d->qrom[0], 1);
        EXPECT_EQ(r.d->qrom[1], 3);
        EXPECT_EQ(r.d->qrom[2], 2);
        EXPECT_EQ(r.d->qrom[0x100000], 5) << "the second pair's first file";
    }
    // A graphics file longer than the upper half it goes to: what fits is loaded, the rest told.
    {
        VideoRig r;
        // The upper half takes 0x80000 low bytes, so the last of these 0x80001 has no place. With
        // no high file, the high bytes stay 0xFF.
        const std::string big = file("g.big", std::vector<uint8_t>(0x80001, 0x5A));
        EXPECT_TRUE(r.d->loadRoms({}, {big}, "tqst"));
        EXPECT_EQ(r.d->gfx[0xFFFFF], 0xFF5A);
        EXPECT_EQ(r.d->gfx[0], 0xFFFF);
        ASSERT_EQ(r.d->messages.size(), 1u);
        EXPECT_NE(r.d->messages[0].find("the rest is not loaded"), std::string::npos);
    }
    VideoRig r;
    // A missing file makes the result false but does not stop the load: files listed after it are
    // still placed.
    EXPECT_FALSE(r.d->loadRoms({lo, lo, q1, dir.file("absent")}, {dir.file("absent"), hi}, ""));
    EXPECT_EQ(r.d->prog2[0], 1);
    EXPECT_EQ(r.d->prog2[1], 0xFF) << "the missing odd file leaves its bytes";
    EXPECT_EQ(r.d->gfx[0], 0xA1FF) << "the missing low file leaves its bytes";
    EXPECT_FALSE(r.d->messages.empty());
}

TEST(ImpactVideo, GspProgramDrawsThroughTheRamdac)
{
    VideoRig r;
    TIMPACTV& d = *r.d;
    const uint32_t origin = 0xFF800000u; // the start of the GSP's program RAM
    const std::vector<uint16_t> program = gspProgram(origin);
    loadThroughHostPort(d, origin, program);
    EXPECT_EQ(d.dspRam[0], program[0]);
    EXPECT_EQ(d.dspRam[0x3FFFE], static_cast<uint16_t>(origin)) << "the reset vector at the top of the RAM";
    // Six frames of machine time (a frame is 624 x 328 ticks): the program, the frame in which its
    // timing takes over, and whole frames drawn by it.
    for (int i = 0; i < 6 * 624 * 328 / 8; ++i)
        d.advance(8);
    int w = 0, h = 0;
    const uint32_t* px = d.videoFrame(w, h);
    ASSERT_EQ(w, 400);
    ASSERT_EQ(h, 300);
    EXPECT_EQ(px[0], 0xFFFC0000u) << "pen 1";
    EXPECT_EQ(px[299 * 400 + 399], 0xFFFC0000u);
    // The rectangle covers columns 40 to 119 and rows 30 to 49, so row 29 and column 120 are the
    // first pixels outside it.
    EXPECT_EQ(px[35 * 400 + 50], 0xFF008000u) << "pen 2 inside the rectangle";
    EXPECT_EQ(px[29 * 400 + 50], 0xFFFC0000u) << "above it";
    EXPECT_EQ(px[35 * 400 + 120], 0xFFFC0000u) << "right of it";
}
