/*
 * Checks the way between a record's raw property bytes and its two tag lists, and the functions
 * that build on it. decode() walks the base list and then the type list; encodeRecord() and
 * fromRecTags() write the lists back and refuse tags that would not read back the same. Later
 * tests take bounds and group from encoded records. Screen headers use a keyed format of their
 * own, and orderRecords() arranges records by group around those headers.
 */
#include "layout/layout.h"
#include "layout/rectags.h"

#include "builders.h"

#include <gtest/gtest.h>

using namespace testz20;
using tamb::LayoutRecord;
using tamb::RecTags;

namespace {

// Sets the property bytes directly instead of going through encodeRecord(), which would refuse the
// malformed input that many cases need.
LayoutRecord rec(std::uint32_t type, const Bytes& props)
{
    LayoutRecord r;
    r.type = type;
    r.props = props;
    return r;
}

// The two counts apply to failed decodes as well: tags read before the failure stay in the lists.
struct DecodeCase {
    const char* name;
    std::uint32_t type;
    Bytes props;
    bool ok;
    std::size_t baseCount, typeCount;
};

// A 0 ends the base list and another ends the type list. The input may also stop at a tag boundary
// without its 0, but bytes left after the second 0 make the decode fail.
TEST(RecordDecode, WalksBothListsAndNeedsExactConsumption)
{
    // The size field claims 9999 bytes, far more than the 24 pixel bytes of a 2 by 3 picture at 32
    // bits. Decoding can succeed only if the size comes from width and height.
    const Bytes bmp32Lying = bmp(2, 3, 32, 9999);
    const Bytes bmp24 = bmp(3, 2, 24);
    // Tag 56 sets the length of later integer lists: 3 gives tag 57 twelve bytes, while a 57
    // standing before 56, or after a negative count, takes none. The font length 0xFFFFFFF5 is
    // chosen because adding 11 to it in 32 bits wraps to 0, so a careless bounds test would pass.
    const DecodeCase cases[] = {
        {"two lists", 4, Props().i(1, 5).end().i(10, 2).end().bytes(), true, 1, 1},
        {"no type-list terminator", 4, Props().i(1, 5).end().i(10, 2).bytes(), true, 1, 1},
        {"ends after the base list's 0", 4, Props().i(1, 5).end().bytes(), true, 1, 0},
        {"base list without its 0", 4, Props().i(1, 5).bytes(), true, 1, 0},
        {"bytes after the type list's 0", 4, Props().i(1, 5).end().end().raw({7}).bytes(), false, 1, 0},
        {"int cut short", 4, Props().raw({1, 0, 0}).bytes(), false, 0, 0},
        {"flag tags take no value", 4, Props().flag(13).flag(27).i(1, 2).end().end().bytes(), true, 3, 0},
        {"32-bit bitmap sized from its pixels", 11, Props().i(1, 0).end().blob(2, bmp32Lying).end().bytes(),
         true, 1, 1},
        {"24-bit bitmap sized by its size field", 11, Props().i(1, 0).end().blob(2, bmp24).end().bytes(),
         true, 1, 1},
        {"bitmap without BM", 11, Props().i(1, 0).end().raw({2, 'X', 'M', 60, 0, 0, 0}).end().bytes(), false,
         1, 0},
        {"bitmap shorter than its header", 11, Props().i(1, 0).end().raw({2, 'B', 'M', 1}).bytes(), false, 1,
         0},
        {"text length past the end", 10, Props().i(1, 0).raw({40, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}).bytes(),
         false, 1, 0},
        {"font length 0xFFFFFFF5", 10, Props().i(1, 0).raw({39, 0xF5, 0xFF, 0xFF, 0xFF, 1, 2, 3}).bytes(),
         false, 1, 0},
        {"int list sized by tag 56", 4, Props().i(56, 3).ints(57, {1, 2, 3}).end().end().bytes(), true, 2, 0},
        {"int list before tag 56 is empty", 4, Props().flag(57).i(56, 1).ints(58, {9}).end().end().bytes(),
         true, 3, 0},
        {"negative lamp count sizes nothing", 4, Props().i(56, -4).flag(57).end().end().bytes(), true, 2, 0},
        {"type tag of a type without table", 2, Props().i(1, 0).end().u8(1, 1).end().bytes(), false, 1, 0},
        {"type 0 has no type tags", 0, Props().i(1, 0).end().end().bytes(), true, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecTags t;
        EXPECT_EQ(rec(c.type, c.props).decode(t), c.ok);
        EXPECT_EQ(t.base.size(), c.baseCount);
        EXPECT_EQ(t.typeTags.size(), c.typeCount);
        // The type is set even when the properties fail to decode.
        EXPECT_EQ(t.type, static_cast<int>(c.type));
    }
}

TEST(RecordDecode, BitmapSizeRules)
{
    // A 32-bit picture whose size field lies is measured from width and height (negative
    // height included); a huge width never wraps into a small size.
    struct Case {
        const char* name;
        Bytes picture;
        bool ok;
    } cases[] = {
        {"32-bit, wrong size field", bmp(4, 2, 32, 12), true},
        {"32-bit, top-down", bmp(4, -2, 32, 12), true},
        {"24-bit", bmp(5, 3, 24), true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecTags t;
        // The 0 after the picture shows a wrong measurement: a picture taken too short or too long
        // would leave the walk out of step and fail the exact consumption.
        ASSERT_EQ(rec(11, Props().i(1, 0).end().blob(2, c.picture).end().bytes()).decode(t), c.ok);
        ASSERT_EQ(t.typeTags.size(), 1u);
        // The bytes are kept as stored, including a size field that lies.
        EXPECT_EQ(t.typeTags[0].value, c.picture);
    }
    // The value goes into both width and height of a picture that holds one pixel, or 4 bytes.
    // INT32_MAX squared times 4 is 4 modulo 2^32, so 32-bit arithmetic would accept it; INT32_MIN
    // gives 2^64, which wraps to 0 even in 64 bits. -1 by -1 is measured as 1 by 1, matches and
    // decodes.
    for (std::int32_t w : {INT32_MIN, INT32_MAX, -1}) {
        SCOPED_TRACE(w);
        Bytes p = bmp(1, 1, 32);
        // Bytes 18 to 21 of a BMP file are the width and 22 to 25 the height, both little-endian.
        // The cast to unsigned comes before the shift so that negative values split cleanly into
        // bytes.
        for (int k = 0; k < 4; ++k)
            p[18 + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(w) >> (8 * k));
        for (int k = 0; k < 4; ++k)
            p[22 + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(w) >> (8 * k));
        RecTags t;
        EXPECT_EQ(rec(11, Props().i(1, 0).end().blob(2, p).end().bytes()).decode(t), w == -1);
    }
}

TEST(RecordEncode, RoundTripsAndRefusesTagsThatWouldNotReadBack)
{
    RecTags t = RecTags::make(4, 10, 20, 30, 40, 7);
    tamb::setTagInt(t.typeTags, 4, 0x00FF00);
    tamb::setTag(t.typeTags, 38, Bytes{2, 0, 0, 0, 'h', 0, 'i', 0});
    auto r = tamb::encodeRecord(t);
    ASSERT_TRUE(r);
    // Tag lists carry no id, so a newly encoded record has 0 and the caller must assign one.
    EXPECT_EQ(r->id, 0u);
    RecTags back;
    ASSERT_TRUE(r->decode(back));
    EXPECT_EQ(back, t);
    EXPECT_EQ(r->props.back(), 0);

    // Each case adds one bad tag to an otherwise good record. Tag 0 would read back as the end of
    // the list. The four bytes for tag 57 are refused because the record has no tag 56, so a
    // decoder would take the list as empty.
    struct Bad {
        const char* name;
        bool base;
        std::uint8_t tag;
        Bytes value;
    } bad[] = {
        {"int of 2 bytes", true, 1, {1, 2}},
        {"byte of 4 bytes", true, 7, {1, 0, 0, 0}},
        {"flag with a value", true, 13, {1}},
        {"text whose length word lies", false, 27, {9, 0, 0, 0, 'a'}},
        {"bitmap without BM", false, 1, {'P', 'K', 0, 0, 0, 0}},
        {"tag 0", false, 0, {}},
        {"int list longer than the lamp count", true, 57, {1, 0, 0, 0}},
    };
    // Here the single tags are fine but the record as a whole is refused, because of its type or
    // the way its base list starts.
    struct Walk {
        const char* name;
        RecTags tags;
    } walkEnders[] = {
        {"type above 4096",
         [&] {
             RecTags x = t;
             x.type = 4097;
             return x;
         }()},
        {"negative type",
         [&] {
             RecTags x = t;
             x.type = -1;
             return x;
         }()},
        {"base list not starting with 61 or 1",
         [&] {
             RecTags x = t;
             // make() puts 61 and 1 first, so removing two entries leaves tag 2 at the front.
             x.base.erase(x.base.begin(), x.base.begin() + 2);
             return x;
         }()},
        {"empty base list",
         [&] {
             RecTags x = t;
             x.base.clear();
             return x;
         }()},
    };
    for (const auto& w : walkEnders) {
        SCOPED_TRACE(w.name);
        std::string why;
        EXPECT_FALSE(tamb::encodeRecord(w.tags, &why));
        EXPECT_FALSE(why.empty());
    }
    // Type 48 is exempt from the rule on the first tag. The type tags are cleared because they
    // were set for type 4.
    RecTags screenless = t;
    screenless.type = 48;
    screenless.base.erase(screenless.base.begin(), screenless.base.begin() + 2);
    screenless.typeTags.clear();
    EXPECT_TRUE(tamb::encodeRecord(screenless)) << "types the walk skips may start with any tag";
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        RecTags x = t;
        (b.base ? x.base : x.typeTags).push_back({b.tag, b.value});
        std::string why;
        EXPECT_FALSE(tamb::encodeRecord(x, &why));
        EXPECT_FALSE(why.empty());
        LayoutRecord kept = *r;
        // An id other than the 0 of a fresh encoding shows whether a failed fromRecTags() has
        // already overwritten the record.
        kept.id = 42;
        EXPECT_FALSE(kept.fromRecTags(x));
        EXPECT_EQ(kept.props, r->props) << "a refused edit leaves the record alone";
        EXPECT_EQ(kept.id, 42u);
    }
}

TEST(TagList, Operations)
{
    tamb::TagList l;
    tamb::setTagInt(l, 5, -3);
    tamb::setTagByte(l, 7, 0xFF);
    tamb::setTag(l, 9, Bytes{1, 2});
    tamb::setTagInt(l, 5, 8); // replaces in place
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].tag, 5);
    EXPECT_EQ(tamb::tagInt(l, 5, 0), 8);
    EXPECT_EQ(tamb::tagInt(l, 7, 0), 255) << "one byte reads unsigned";
    EXPECT_EQ(tamb::tagInt(l, 9, -1), -1) << "two bytes give the default";
    EXPECT_EQ(tamb::tagInt(l, 99, 4), 4);
    // setTag() would replace the existing entry, so the duplicate is pushed directly.
    l.push_back({5, {1, 0, 0, 0}});
    tamb::removeTag(l, 5);
    EXPECT_EQ(tamb::tagInt(l, 5, 0), 1) << "only the first entry is removed";
    // The last argument selects the base list. A width of 0 means the tag is no fixed-size scalar:
    // base tag 39 is a font block of variable length.
    EXPECT_EQ(tamb::scalarTagWidth(4, 10, false), 4);
    EXPECT_EQ(tamb::scalarTagWidth(4, 7, false), 1);
    EXPECT_EQ(tamb::scalarTagWidth(4, 7, true), 1);
    EXPECT_EQ(tamb::scalarTagWidth(4, 39, true), 0);
}

// make() lays down its seven base tags in a fixed order with 61 in front, which encodeRecord()
// relies on. Setting the group later replaces 61 in place, so it stays first.
TEST(RecordProps, MakeBoundsAndGroup)
{
    RecTags t = RecTags::make(10, 1, 2, 30, 40, 5);
    const int order[] = {61, 1, 2, 3, 4, 5, 7};
    ASSERT_EQ(t.base.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(t.base[i].tag, order[i]);
    tamb::setTagInt(t.base, 61, 3);
    auto r = tamb::encodeRecord(t);
    ASSERT_TRUE(r);
    int x, y, w, h;
    ASSERT_TRUE(r->bounds(x, y, w, h));
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{1, 2, 30, 40}));
    EXPECT_EQ(r->group(), 3);
    // The properties hold tag 1 and a single byte of its four-byte value. bounds() reports the
    // failure, but group() falls back to 0.
    LayoutRecord broken = rec(10, {1, 0});
    EXPECT_FALSE(broken.bounds(x, y, w, h));
    EXPECT_EQ(broken.group(), 0);
    // Type 42 is a screen header and belongs to no group; -1 keeps it apart from group 0.
    EXPECT_EQ(rec(42, {}).group(), -1);
}

TEST(ScreenHeader, RoundTripAndKeyRules)
{
    tamb::ScreenHeader h{3, 640, 480, 10, 20, u"Top box", true};
    LayoutRecord r = LayoutRecord::fromScreenHeader(h);
    EXPECT_EQ(r.type, 42u);
    EXPECT_EQ(r.props.back(), 0);
    tamb::ScreenHeader back;
    ASSERT_TRUE(r.toScreenHeader(back));
    EXPECT_EQ(back, h);

    // An unknown key byte between 'B' and 'C' is passed over alone.
    Bytes p;
    tamb::appendKeyedInt(p, 'A', 2);
    tamb::appendKeyedInt(p, 'B', 100);
    // If the unknown key were skipped together with a four-byte value, the 'C' and most of its
    // number would be lost: the next byte read would be a 0, ending the header without a height.
    p.push_back('Z');
    tamb::appendKeyedInt(p, 'C', 50);
    p.push_back(0);
    tamb::ScreenHeader s;
    ASSERT_TRUE(rec(42, p).toScreenHeader(s));
    EXPECT_EQ(s.number, 2);
    EXPECT_EQ(s.width, 100);
    EXPECT_EQ(s.height, 50);

    tamb::ScreenHeader x;
    EXPECT_FALSE(rec(42, {'A', 1, 2}).toScreenHeader(x)) << "value cut short";
    EXPECT_FALSE(rec(42, {'F', 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}).toScreenHeader(x)) << "title past the end";
    // These bytes are a valid header, so the type alone causes the refusal.
    EXPECT_FALSE(rec(10, r.props).toScreenHeader(x)) << "other types";
}

// Encodes a small record in the given group. The dereference relies on encodeRecord() succeeding,
// which needs tag 61 to stay at the front; tagValue merely fills the first position argument of
// make().
LayoutRecord member(int type, int group, int tagValue)
{
    RecTags t = RecTags::make(type, tagValue, 0, 1, 1, 0);
    tamb::setTagInt(t.base, 61, group);
    return *tamb::encodeRecord(t);
}

TEST(OrderRecords, ScreensInOrderAndNothingLost)
{
    tamb::Layout L;
    auto header = [](int number) { return LayoutRecord::fromScreenHeader({number, 1, 1, 0, 0, u"", false}); };
    L.records = {
        member(4, 3, 1),   // 0: group 3
        header(5 - 2),     // 1: screen 3
        member(4, 0, 2),   // 2: main screen, after a header
        member(4, 5, 3),   // 3: group 5 without header
        header(1),         // 4: screen 1
        member(4, 1, 4),   // 5: group 1
        rec(42, {'A', 1}), // 6: header that does not decode
        member(4, -2, 5),  // 7: negative group
        member(4, 3, 6),   // 8: group 3
        rec(4, {1, 2}),    // 9: undecodable (group 0)
        header(3),         // 10: second header of screen 3
    };
    // The ids record the starting positions, so the expected list below can be read as indexes
    // into the table above.
    for (std::size_t i = 0; i < L.records.size(); ++i)
        L.records[i].id = static_cast<std::uint32_t>(i);
    L.orderRecords();
    std::vector<std::uint32_t> ids;
    for (const auto& r : L.records)
        ids.push_back(r.id);
    // Group 0 comes first (2, and 9, which cannot be decoded), then the screens by number: header
    // 4 with member 5, then header 1 with members 0 and 8 and the repeated header 10. Records with
    // no usable screen follow in their old order: 3, 6 and 7.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{2, 9, 4, 5, 1, 0, 8, 10, 3, 6, 7}));
}

} // namespace
