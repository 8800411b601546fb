// The Calypso card's own side: the fast renderer against the reference on random states, crafted
// layers with known pixels, the timing and status edges, and the display-list engine.
#include "devices/calypsobus.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

constexpr uint32_t kWindow = 0x1000000;
constexpr uint32_t kHost = 0xFC0000, kDisp = 0xFD0000, kDraw = 0xFF0000;

std::unique_ptr<CalypsoCard> card(uint32_t memory = 0x10000)
{
    auto c = std::make_unique<CalypsoCard>();
    c->build(kWindow, memory);
    return c;
}

void put16(CalypsoCard& c, uint32_t address, uint32_t v)
{
    c.write8(address, static_cast<uint8_t>(v));
    c.write8(address + 1, static_cast<uint8_t>(v >> 8));
}
void put32(CalypsoCard& c, uint32_t address, uint32_t v)
{
    put16(c, address, v & 0xFFFF);
    put16(c, address + 2, v >> 16);
}

// A width x height picture with the given layers on.
void geometry(CalypsoCard& c, int width, int height, uint32_t layers)
{
    put16(c, kDisp + 0x08, static_cast<uint32_t>(width - 1));
    put16(c, kDisp + 0x16, static_cast<uint32_t>(height - 1));
    put16(c, kDisp + 0x0A, 0xFFF); // no split
    put32(c, kDisp + 0x00, 0x80000000u | layers);
}

// A layer descriptor: 8-bit or 16-bit pixels, stride in 64-byte units, buffer height.
void layer(CalypsoCard& c, uint32_t offset, bool wide, uint32_t strideUnits, uint32_t height, uint32_t base)
{
    put32(c, kDisp + offset, (wide ? 0x80000000u : 0) | strideUnits << 16 | (height - 1));
    put32(c, kDisp + offset + 4, base);
}

} // namespace

TEST(CalypsoCard, FastRendererEqualsTheReferenceOnRandomStates)
{
    auto c = card();
    std::mt19937 rng(81);
    auto r = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    CalypsoCard::Frame fast, ref;
    for (int state = 0; state < 10000; ++state) {
        if (state % 200 == 0)
            for (auto& b : c->gmem)
                b = static_cast<uint8_t>(rng() & (rng() % 3 == 0 ? 0x0F : 0xFF));
        for (uint32_t p = 0; p < 256; ++p) {
            put32(*c, kDisp + 0x400 + 4 * p, rng());
            put32(*c, kDisp + 0x800 + 4 * p, rng());
        }
        const int width = 1 + static_cast<int>(r(40)), height = 1 + static_cast<int>(r(12));
        put16(*c, kDisp + 0x08, static_cast<uint32_t>(width - 1));
        put16(*c, kDisp + 0x16, static_cast<uint32_t>(height - 1));
        put16(*c, kDisp + 0x0A, r(4) == 0 ? 0xFFF : r(static_cast<uint32_t>(width + 2)));
        for (uint32_t off : {0x40u, 0x58u, 0x70u, 0x88u, 0x20u}) {
            put32(*c, kDisp + off, (r(2) << 31) | (r(4) << 29) | (r(4) << 16) | r(40));
            put32(*c, kDisp + off + 4, rng());
            if (off != 0x20) {
                put32(*c, kDisp + off + 12, rng());
                put16(*c, kDisp + off + 20, rng() & 0xFFFF);
                put16(*c, kDisp + off + 22, rng() & 0xFFFF);
            }
        }
        put16(*c, kDisp + 0x2C, rng() & 0xFFFF);
        put16(*c, kDisp + 0x2E, rng() & 0xFFFF);
        for (uint32_t off : {0x18u, 0x1Au, 0x1Cu, 0x1Eu})
            put16(*c, kDisp + off, r(48));
        c->write8(kDisp + 0x32, static_cast<uint8_t>(rng()));
        put32(*c, kDisp + 0x38, rng());
        put16(*c, kDisp + 0xB4, rng() & 0xFFFF);
        c->write8(kDisp + 0xB6, static_cast<uint8_t>(rng()));
        for (uint32_t off : {0xBCu, 0xC0u, 0xC2u})
            put16(*c, kDisp + off, r(3) == 0 ? 0 : (rng() & (r(2) ? 0x80FF : 0xFFFF)));
        c->frameCount = rng();
        put32(*c, kDisp + 0x00, (r(8) ? 0x80000000u : 0) | (r(16) << 16));
        c->renderFast(fast);
        c->renderReference(ref);
        ASSERT_EQ(fast.ok, ref.ok) << "state " << state;
        ASSERT_EQ(fast.width, ref.width);
        ASSERT_EQ(fast.height, ref.height);
        ASSERT_EQ(fast.pixels, ref.pixels) << "state " << state;
    }
}

TEST(CalypsoCard, CraftedLayersGiveKnownPixels)
{
    auto c = card();
    geometry(*c, 4, 2, (1u << 16) | (1u << 18) | (1u << 19));
    // Bottom: 8-bit, palette entry 1 = red 63.
    layer(*c, 0x70, false, 1, 2, 0x0000);
    put32(*c, kDisp + 0x800 + 4, 63u << 18);
    for (int i = 0; i < 128; ++i)
        c->write8(static_cast<uint32_t>(i), 1);
    // Middle: 16-bit; a pixel of value 0 is see-through under a key with bit 15.
    layer(*c, 0x40, true, 1, 2, 0x1000);
    put16(*c, kDisp + 0xC2, 0x8000);
    put16(*c, 0x1000 + 2, 0x001F); // x 1: blue 31
    // Top: 16-bit with the blend flag on x 2, weight 8 of 16.
    put32(*c, kDisp + 0x20, 0x80000000u | 1u << 16 | 1);
    put32(*c, kDisp + 0x24, 0x2000);
    put16(*c, kDisp + 0xBC, 0x8000);
    put16(*c, 0x2000 + 4, 0x8000 | 0x7C00); // x 2: red 31, blended
    put16(*c, 0x2000 + 6, 0x03E0);          // x 3: green 31, opaque
    put16(*c, kDisp + 0xB4, 8 << 4);
    c->write8(kDisp + 0xB6, 1);
    CalypsoCard::Frame f;
    c->renderReference(f);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.pixels[0], 0xFF0000u) << "bottom through a see-through middle";
    EXPECT_EQ(f.pixels[1], 0x0000FFu) << "middle";
    EXPECT_EQ(f.pixels[2], 0xFF0000u) << "red blended over red";
    EXPECT_EQ(f.pixels[3], 0x00FF00u) << "top, opaque";
    put16(*c, 0x2000 + 4, 0x8000 | 0x001F); // blue over red, half and half
    c->renderReference(f);
    EXPECT_EQ(f.pixels[2], 0x7F007Fu);
}

TEST(CalypsoCard, StatusTimingAndRenderEdges)
{
    auto c = card();
    CalypsoCard::Frame f;
    // Display enable off: zeros of the right size, not ok; the timing stands still.
    put16(*c, kDisp + 0x08, 9);
    put16(*c, kDisp + 0x16, 4);
    c->renderReference(f);
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.pixels, std::vector<uint32_t>(50, 0));
    c->tickVsync(1.0);
    EXPECT_EQ(c->vsyncs, 0u);
    EXPECT_EQ(c->host[0x20], 0);
    // Writing 0xFB to the status clears only bit 2 and counts no change.
    c->host[0x20] = 0x06;
    const uint64_t changes = c->changes;
    c->write8(kHost + 0x20, 0xFB);
    EXPECT_EQ(c->host[0x20], 0x02);
    EXPECT_EQ(c->changes, changes);
    // Stride 0 gives value 0: transparent only under a key with bit 15.
    geometry(*c, 1, 1, (1u << 18) | (1u << 19));
    put32(*c, kDisp + 0x70, 1u << 16);
    put32(*c, kDisp + 0x70 + 4, 0x100);
    c->gmem[0x100] = 2;
    put32(*c, kDisp + 0x800 + 8, 63u << 10); // entry 2 green
    put32(*c, kDisp + 0x40, 0);              // middle, stride 0
    put16(*c, kDisp + 0xC2, 0);
    c->renderReference(f);
    EXPECT_EQ(f.pixels[0], 0u) << "value 0, palette entry 0, opaque";
    put16(*c, kDisp + 0xC2, 0x8000);
    c->renderReference(f);
    EXPECT_EQ(f.pixels[0], 0x00FF00u);
    // Buffer select 2 alternates at every vertical sync; renderFrame draws again without writes.
    put32(*c, kDisp + 0x70, 2u << 29 | 1u << 16);
    put32(*c, kDisp + 0x70 + 12, 0x200);
    c->gmem[0x200] = 2;
    c->gmem[0x100] = 0;
    put16(*c, kDisp + 0x06, 9);
    put16(*c, kDisp + 0x12, 9);
    uint64_t s1 = 0, s2 = 0, s3 = 0;
    const uint32_t first = c->renderFrame(s1).pixels[0];
    c->renderFrame(s2);
    EXPECT_EQ(s1, s2) << "nothing moved";
    c->tickVsync(1e-3);
    EXPECT_EQ(c->vsyncs, 1u);
    EXPECT_NE(c->host[0x20] & 4, 0);
    EXPECT_NE(c->renderFrame(s3).pixels[0], first);
    EXPECT_NE(s3, s2);
}

namespace {

// A display list of words at 0x1000 started through the host registers.
void runList(CalypsoCard& c, const std::vector<uint32_t>& words, uint32_t length = 0)
{
    for (size_t i = 0; i < words.size(); ++i)
        put32(c, 0x1000 + static_cast<uint32_t>(4 * i), words[i]);
    put32(c, kHost + 0x40, 0x1000);
    put32(c, kHost + 0x44, length ? length : static_cast<uint32_t>(words.size()));
    c.write8(kHost + 0x48, 1);
}

// An 8-bit surface of stride 64 at 0x8000.
void surface(CalypsoCard& c, uint32_t rop = 0)
{
    put32(c, kDraw + 0x440, 0x8000);
    put16(c, kDraw + 0x444, 64);
    c.write8(kDraw + 0x421, 0);
    put16(c, kDraw + 0x430, rop);
    put16(c, kDraw + 0x480, 0xAB);
    put16(c, kDraw + 0x484, 0x0C);
}

uint8_t px(const CalypsoCard& c, int x, int y)
{
    return c.gmem[0x8000 + y * 64 + x];
}

} // namespace

TEST(CremsonDisplayList, CommandsAndTheirEdges)
{
    {
        auto c = card();
        surface(*c);
        runList(*c, {0x09410000, 0x00010002, 0x00020003, 0xFD000000});
        EXPECT_EQ(px(*c, 2, 1), 0xAB);
        EXPECT_EQ(px(*c, 4, 2), 0xAB);
        EXPECT_EQ(px(*c, 5, 2), 0);
        EXPECT_EQ(px(*c, 2, 3), 0);
        EXPECT_EQ(c->host[0x20] & 2, 2) << "the list's end";
        EXPECT_EQ(c->host[0x48], 0);
    }
    {
        // A length of 0 is the longest list, 16,777,216 words: walked through the memory in
        // place, wrapping, it draws and reaches its end.
        auto c = card();
        surface(*c);
        runList(*c, {0x09410000, 0x00010002, 0x00020003, 0xFD000000});
        c->host[0x20] = 0;
        put16(*c, kDraw + 0x480, 0x5C);
        put32(*c, kHost + 0x44, 0);
        c->write8(kHost + 0x48, 1);
        EXPECT_EQ(px(*c, 2, 1), 0x5C);
        EXPECT_EQ(c->host[0x20] & 2, 2);
        EXPECT_EQ(c->host[0x48], 0);
    }
    {
        // A bitmap command promising more words than the list holds ends the run before it.
        auto c = card();
        surface(*c);
        runList(*c, {0x0B430008, 0x00000000, 0x00010008, 0xFF000000});
        EXPECT_EQ(px(*c, 0, 0), 0);
    }
    {
        // Bitmap data running out mid-row stops at that pixel; 0 bits take the background.
        auto c = card();
        surface(*c);
        runList(*c, {0x0B430003, 0x00000000, 0x00020028, 0xA0000000});
        EXPECT_EQ(px(*c, 0, 0), 0xAB);
        EXPECT_EQ(px(*c, 1, 0), 0x0C);
        EXPECT_EQ(px(*c, 2, 0), 0xAB);
        EXPECT_EQ(px(*c, 31, 0), 0x0C);
        EXPECT_EQ(px(*c, 32, 0), 0) << "the row's second word is missing";
        EXPECT_EQ(px(*c, 0, 1), 0);
    }
    {
        // A register block of n words writes n registers from (w0 AND 0x3FFF) x 4, wrapping.
        auto c = card();
        runList(*c, {0xF1023FFF, 0x11223344, 0x55667788});
        EXPECT_EQ(c->draw[0xFFFC], 0x44);
        EXPECT_EQ(c->draw[0xFFFF], 0x11);
        EXPECT_EQ(c->draw[0x0000], 0x88);
        EXPECT_EQ(c->draw[0x0003], 0x55);
    }
    {
        // Clip windows are inclusive.
        auto c = card();
        surface(*c);
        c->write8(kDraw + 0x421, 3);
        put32(*c, kDraw + 0x454, 1);
        put32(*c, kDraw + 0x458, 2);
        put32(*c, kDraw + 0x45C, 0);
        put32(*c, kDraw + 0x460, 0);
        runList(*c, {0x09410000, 0x00000000, 0x00020004});
        EXPECT_EQ(px(*c, 0, 0), 0);
        EXPECT_EQ(px(*c, 1, 0), 0xAB);
        EXPECT_EQ(px(*c, 2, 0), 0xAB);
        EXPECT_EQ(px(*c, 3, 0), 0);
        EXPECT_EQ(px(*c, 1, 1), 0);
    }
    {
        // A copy that overlaps reads pixels it already wrote.
        auto c = card();
        surface(*c);
        c->gmem[0x8000] = 7;
        runList(*c, {0x0D440000, 0x00000000, 0x00000001, 0x00010003});
        EXPECT_EQ(px(*c, 1, 0), 7);
        EXPECT_EQ(px(*c, 3, 0), 7);
    }
    {
        // A 16-bit pixel whose bytes would pass the end of video memory is not drawn.
        auto c = card();
        surface(*c);
        c->write8(kDraw + 0x421, 0x80);
        put32(*c, kDraw + 0x440, 0xFFFD);
        runList(*c, {0x09410000, 0x00000000, 0x00010002});
        EXPECT_EQ(c->gmem[0xFFFD], 0xAB);
        EXPECT_EQ(c->gmem[0xFFFE], 0x00);
        EXPECT_EQ(c->gmem[0xFFFF], 0x00);
        EXPECT_EQ(c->gmem[0x0000], 0x00);
    }
    {
        // Words from 0xF2000000 are one-word commands that do nothing.
        auto c = card();
        surface(*c);
        runList(*c, {0xF2410000, 0x09410000, 0x00000000, 0x00010001});
        EXPECT_EQ(px(*c, 0, 0), 0xAB);
    }
}

TEST(CremsonDisplayList, RasterOperations)
{
    struct Case {
        uint32_t code;
        uint8_t want; // S = 0xAB over D = 0x5C
    };
    const Case cases[] = {
        {0, 0x00},
        {1, 0xAB & 0x5C},
        {2, 0xAB & ~0x5C & 0xFF},
        {3, 0xAB},
        {4, ~0xAB & 0x5C},
        {5, 0x5C},
        {6, 0xAB ^ 0x5C},
        {7, 0xAB | 0x5C},
        {8, ~(0xAB | 0x5C) & 0xFF},
        {9, ~(0xAB ^ 0x5C) & 0xFF},
        {10, ~0x5C & 0xFF},
        {11, (0xAB | ~0x5C) & 0xFF},
        {12, ~0xAB & 0xFF},
        {13, (~0xAB | 0x5C) & 0xFF},
        {14, ~(0xAB & 0x5C) & 0xFF},
        {15, 0xFF},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        auto c = card();
        surface(*c, 0x100 | k.code << 9);
        c->gmem[0x8000] = 0x5C;
        runList(*c, {0x09410000, 0x00000000, 0x00010001});
        EXPECT_EQ(px(*c, 0, 0), k.want);
    }
    // Without the enable pattern the colour is written as it is.
    auto c = card();
    surface(*c, 0x180 | 6 << 9);
    c->gmem[0x8000] = 0x5C;
    runList(*c, {0x09410000, 0x00000000, 0x00010001});
    EXPECT_EQ(px(*c, 0, 0), 0xAB);
}

TEST(CalypsoCard, LargestGeometryRenders)
{
    // 4096 x 4096, the registers' limit: an 8-bit bottom layer of 4096 lines of 4 KB, the whole
    // of video memory.
    auto c = card(0x1000000);
    geometry(*c, 4096, 4096, 1u << 19);
    layer(*c, 0x70, false, 64, 4096, 0);
    put32(*c, kDisp + 0x800 + 4, 63u << 2); // entry 1: blue
    c->gmem[4095u * 4096 + 4095u] = 1;      // at the bottom-right corner
    CalypsoCard::Frame f;
    c->renderFast(f);
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.width, 4096);
    ASSERT_EQ(f.height, 4096);
    EXPECT_EQ(f.pixels.back(), 0x0000FFu);
    EXPECT_EQ(f.pixels.front(), 0u);
}
