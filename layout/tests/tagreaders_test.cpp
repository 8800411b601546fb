/*
 * Checks the readers that take typed values out of indexed property bytes, from single scalars to
 * fonts, captions and lamp slots. Most inputs are built with Props and indexed by a fixture that
 * walks the base list and then the type list into one map each. The maps point into the property
 * bytes, so those bytes must outlive each read. Two values that are cut short are put into a map
 * by hand instead.
 */
#include "layout/tagreaders.h"

#include "builders.h"

#include <gtest/gtest.h>

using namespace testz20;

namespace {

// Indexes the base list of the given property bytes (kept alive by the fixture).
struct Indexed {
    // Owns the buffer that both maps point into. A copied Indexed would still point into the
    // buffer of the original.
    Bytes bytes;
    tamb::TagMap base, type;
    explicit Indexed(Bytes b, std::uint32_t recordType = 4) : bytes(std::move(b))
    {
        // Position and lamp count carry over from the first call to the second, so the type list
        // starts right after the 0 of the base list. If the base list fails, the type list is not
        // walked.
        std::size_t pos = 0;
        std::int32_t lamps = 0;
        ok = tamb::indexTagList(bytes.data(), bytes.size(), pos, recordType, true, base, lamps) &&
             tamb::indexTagList(bytes.data(), bytes.size(), pos, recordType, false, type, lamps);
    }
    bool ok = false;
};

TEST(TagReaders, ScalarsTextsAndDefaults)
{
    // Type 4 tags: 27 text, 38 wide text, 23 byte, 10 int. A text of declared length 10 holding 6
    // bytes cannot be walked, so the reader is tried on a hand-made view as the renderer's callers
    // would meet it in a map.
    tamb::TagMap m;
    const Bytes shortText = {10, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f'};
    m.values[27] = {shortText.data(), static_cast<std::uint32_t>(shortText.size()), true};
    // The declared length is limited to what is there: ten bytes less the four of the length word
    // leave six characters.
    EXPECT_EQ(tamb::tagLatin1Text(m, 27), "abcdef");

    // The base list is empty, so these tags all land in the type map. 0x3F800000 is the bit
    // pattern of the float 1.0, which lets one stored value serve both the integer and the float
    // reader.
    Indexed ix(Props().end().wide(38, u"A\u00e9\u20ac").u8(23, 0xFE).i(10, 0x3F800000).end().bytes());
    ASSERT_TRUE(ix.ok);
    const auto& t = ix.type;
    EXPECT_EQ(tamb::tagWideTextUtf8(t, 38), "A\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(tamb::tagByteOr(t, 23, 0), 0xFE);
    EXPECT_EQ(tamb::tagIntOr(t, 23, -7), -7) << "a 1-byte value is no int";
    EXPECT_EQ(tamb::tagIntOr(t, 10, 0), 0x3F800000);
    EXPECT_FLOAT_EQ(tamb::tagFloatOr(t, 10, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(tamb::tagFloatOr(t, 11, 2.5f), 2.5f);
    // Tag 10 holds a single integer, so index 1 lies past its end and gives the default.
    EXPECT_EQ(tamb::tagIntAt(t, 10, 1, 99), 99);
    EXPECT_TRUE(tamb::hasTag(t, 38));
    EXPECT_FALSE(tamb::hasTag(t, 39));
    EXPECT_TRUE(tamb::tagBytes(t, 39).empty());
    tamb::TagText wide = tamb::tagText(t, 38, 0);
    EXPECT_EQ(wide.kind, 0);
    EXPECT_EQ(wide.wide, u"A\u00e9\u20ac");
    EXPECT_TRUE(wide.narrow.empty());
}

// readFontInto() converts for drawing: it drops the sign of the height and swaps the red and blue
// bytes, so 0x112233 becomes 0x332211. The system colour is not swapped but gives C0C0C0.
// tagFontBlock() returns the stored numbers unchanged.
TEST(TagReaders, FontBlocks)
{
    struct Case {
        const char* name;
        std::int32_t height;
        std::int32_t colour;
        std::uint8_t style;
        std::int32_t wantHeight;
        std::uint32_t wantColour;
        bool wantBold;
    } cases[] = {
        {"pixel height", -12, 0x000000FF, 1, 12, 0xFF0000, true},
        {"zero height keeps the default", 0, 0x00112233, 0, 99, 0x332211, false},
        {"system colour", 9, static_cast<std::int32_t>(0x8000000F), 0, 9, 0xC0C0C0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Indexed ix(Props().font(39, "Arial", c.height, c.colour, c.style).end().end().bytes());
        ASSERT_TRUE(ix.ok);
        // These starting values act as the caller's defaults; a stored height of 0 leaves the 99
        // in place.
        std::int32_t h = 99;
        bool bold = false;
        std::uint32_t colour = 7;
        std::string name;
        tamb::readFontInto(ix.base, 39, h, bold, colour, name);
        EXPECT_EQ(name, "Arial");
        EXPECT_EQ(h, c.wantHeight);
        EXPECT_EQ(colour, c.wantColour);
        EXPECT_EQ(bold, c.wantBold);
        tamb::FontBlock f = tamb::tagFontBlock(ix.base, 39);
        EXPECT_EQ(f.present, 1);
        EXPECT_EQ(f.height, c.height) << "kept as stored";
        EXPECT_EQ(f.colour, c.colour);
    }
    // A block cut after its name gives the name only; the other outputs keep the caller's.
    tamb::TagMap m;
    // The name is complete, but only two bytes follow where the four-byte height should be.
    // readFontInto() still delivers the name, whereas tagFontBlock() reports the whole block as
    // absent.
    const Bytes cut = {3, 0, 0, 0, 'M', 'S', 'S', 1, 2};
    m.values[39] = {cut.data(), static_cast<std::uint32_t>(cut.size()), true};
    std::int32_t h = 5;
    bool bold = true;
    std::uint32_t colour = 1;
    std::string name;
    tamb::readFontInto(m, 39, h, bold, colour, name);
    EXPECT_EQ(name, "MSS");
    EXPECT_EQ(h, 5);
    EXPECT_TRUE(bold);
    EXPECT_EQ(tamb::tagFontBlock(m, 39).present, 0);
}

TEST(TagReaders, CommonProps)
{
    Indexed ix(Props()
                   .i(56, 3)
                   .ints(57, {10, 11, 12})
                   .ints(58, {1, 5, 0})
                   .u8(7, 0)
                   .wide(63, u"Hold")
                   .text(40, "ignored")
                   .end()
                   .end()
                   .bytes());
    ASSERT_TRUE(ix.ok);
    tamb::CommonProps c;
    // Two lamp slots are asked for. Positions 1, 5 and 0 send lamp 10 to the second slot and lamp
    // 12 to the first; lamp 11 falls outside and is dropped.
    tamb::fillCommonProps(ix.base, 4, 2, c);
    EXPECT_EQ(c.present, 1);
    EXPECT_EQ(c.recordIndex, 4);
    EXPECT_EQ(c.visible, 0);
    EXPECT_EQ(c.lamp1, 12);
    EXPECT_EQ(c.lamp2, 10);
    EXPECT_EQ(c.captionWide, 1);
    EXPECT_EQ(c.captionW, u"Hold");
    // The wide caption wins, and the narrow one is not filled in beside it.
    EXPECT_TRUE(c.caption.empty());

    Indexed plain(Props().text(40, "Start").ints(57, {}).end().end().bytes());
    tamb::CommonProps p;
    tamb::fillCommonProps(plain.base, 0, 0, p);
    EXPECT_EQ(p.visible, 1) << "no tag 7 means visible";
    EXPECT_EQ(p.caption, "Start");
    EXPECT_EQ(p.lamp1, -2);
    EXPECT_EQ(p.lamp2, -2);
}

// Older records name a lamp per slot: tag 29 fills slot 0 and tag 44 slot 5. With tag 34 set to 2,
// lamp 4 moves to slot 2 and the lamp of tag 44 no longer appears. Newer lists follow the same 56,
// 57 and 58 rules as above, and the fallback fills whatever is left, -1 as well as -2.
TEST(TagReaders, LampSlots)
{
    struct Case {
        const char* name;
        Bytes base;
        int count;
        std::int32_t fallback;
        std::vector<std::int32_t> want; // only the slots listed; the rest must be -2 (or fallback)
    } cases[] = {
        {"older per-slot numbers",
         Props().i(29, 4).i(44, 9).end().bytes(),
         12,
         -2,
         {4, -2, -2, -2, -2, 9, -2, -2, -2, -2, -2, -2}},
        {"older position moves slot 0's lamp",
         Props().i(29, 4).i(44, 9).i(34, 2).end().bytes(),
         12,
         -2,
         {-2, -2, 4, -2, -2, -2, -2, -2, -2, -2, -2, -2}},
        {"no lamp tags", Props().end().bytes(), 48, -1, std::vector<std::int32_t>(48, -1)},
        {"list remapped",
         Props().i(56, 2).ints(57, {7, 8}).ints(58, {3, 0}).end().bytes(),
         4,
         -2,
         {8, -2, -2, 7}},
        {"first position -1 keeps order",
         Props().i(56, 2).ints(57, {7, 8}).ints(58, {-1, 0}).end().bytes(),
         4,
         -2,
         {7, 8, -2, -2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Indexed ix(c.base);
        ASSERT_TRUE(ix.ok);
        // The odd starting value shows up any slot that readLampSlots() fails to write.
        std::vector<std::int32_t> out(static_cast<std::size_t>(c.count), 1234);
        tamb::readLampSlots(ix.base, c.count, out.data(), c.fallback);
        EXPECT_EQ(out, c.want);
    }
}

} // namespace
