// The helpers the tools build on the layout record host, over a host of plain records: storing
// tags back, the current group's records, a lamp's description, pictures keyed into bitmaps and
// the shape setter.
#include "editors/layoutrec.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tags must be encodable: the optional is dereferenced without a check.
tamb::LayoutRecord recordOf(const tamb::RecTags& t)
{
    return *tamb::encodeRecord(t);
}

// The arguments after the 4 are x, y, width, height and number. Base tag 61 holds the group, and x
// serves to tell the records apart.
tamb::RecTags lamp(int x, int group)
{
    tamb::RecTags t = tamb::RecTags::make(4, x, 5, 20, 10, 3);
    tamb::setTagInt(t.base, 61, group);
    return t;
}

// The host's functions capture this, so a copy of the struct would still work on the original's
// records. Keep it as a named local and do not copy it.
struct PlainHost {
    std::vector<tamb::LayoutRecord> records;
    int group = 0;
    layoutrec::Host host;
    PlainHost()
    {
        // The reference return type has to be spelled out. Without it the lambda would return a
        // copy, and storeRecord's changes would not reach the list.
        host.records = [this]() -> std::vector<tamb::LayoutRecord>& { return records; };
        // Read at each call, so a test can switch groups by assigning to the member.
        host.currentGroup = [this] { return group; };
    }
};

// The results are positions in the whole list, not in the group. The screen header at index 2 is
// left out although its number is also 2, which gives 1, 3, 5.
TEST(LayoutRecordHost, GroupRecordIndices)
{
    PlainHost h;
    tamb::ScreenHeader screen;
    screen.number = 2;
    screen.width = 100;
    screen.height = 100;
    h.records = {recordOf(lamp(1, 0)), recordOf(lamp(2, 2)), tamb::LayoutRecord::fromScreenHeader(screen),
                 recordOf(lamp(3, 2)), recordOf(lamp(4, 1)), recordOf(lamp(5, 2))};
    h.group = 2;
    EXPECT_EQ(layoutrec::groupRecordIndices(h.host), (std::vector<int>{1, 3, 5}));
    h.group = 0;
    EXPECT_EQ(layoutrec::groupRecordIndices(h.host), (std::vector<int>{0}));
    h.host.currentGroup = nullptr; // an empty member reads as the main screen
    EXPECT_EQ(layoutrec::groupRecordIndices(h.host), (std::vector<int>{0}));
}

TEST(LayoutRecordHost, StoreRecordKeepsRunTimeState)
{
    PlainHost h;
    h.records = {recordOf(lamp(1, 0)), recordOf(lamp(2, 0))};
    // Neither value is set through the tags, so replacing the record with a newly encoded one
    // would lose both.
    h.records[1].id = 77;
    h.records[1].inBorder = 1;
    tamb::RecTags t;
    ASSERT_TRUE(h.records[1].decode(t));
    tamb::setTagInt(t.base, 1, 321);
    EXPECT_TRUE(layoutrec::storeRecord(h.host, 1, t));
    EXPECT_EQ(h.records[1].id, 77u);
    EXPECT_EQ(h.records[1].inBorder, 1);
    tamb::RecTags back;
    ASSERT_TRUE(h.records[1].decode(back));
    EXPECT_EQ(tamb::tagInt(back.base, 1, 0), 321);

    // Outside the list, or tags the reader would not take back: refused, nothing changed.
    const auto before = h.records[0].props;
    // The list holds two records, so 2 is the first index past its end.
    EXPECT_FALSE(layoutrec::storeRecord(h.host, 2, t));
    EXPECT_FALSE(layoutrec::storeRecord(h.host, -1, t));
    tamb::RecTags bad = t;
    // Tag 1 is already in the list from the edit above; the malformed entry goes in front of it,
    // where a reader meets it first.
    bad.base.insert(bad.base.begin(), tamb::RecTagEntry{1, {1, 2}}); // an int tag of two bytes
    EXPECT_FALSE(layoutrec::storeRecord(h.host, 0, bad));
    EXPECT_EQ(h.records[0].props, before);
}

TEST(LayoutRecordHost, LampInfo)
{
    tamb::RecTags t = tamb::RecTags::make(4, 11, 12, 13, 14, 99);
    tamb::setTagInt(t.base, 28, 2);
    tamb::setTagByte(t.typeTags, 7, 1);
    // Present but zero: the flag has to come from the value, not from the tag being there. Tag 7
    // is 1, so mixing the two up would also fail.
    tamb::setTagByte(t.typeTags, 9, 0);
    const tamb::LayoutRecord r = recordOf(t);
    const layoutrec::LampInfo info = layoutrec::lampInfo(r, t);
    EXPECT_EQ(info.x, 11);
    EXPECT_EQ(info.y, 12);
    EXPECT_EQ(info.width, 13);
    EXPECT_EQ(info.height, 14);
    EXPECT_EQ(info.bounds, QRect(11, 12, 13, 14));
    EXPECT_EQ(info.number, 99);
    EXPECT_EQ(info.assigned, 2);
    EXPECT_TRUE(info.graphic);
    EXPECT_FALSE(info.transparent);
    // A record that does not decode: the bounds come from the tags handed in.
    tamb::LayoutRecord broken;
    // Only the type is set, so there are no properties to decode.
    broken.type = 4;
    const layoutrec::LampInfo fromTags = layoutrec::lampInfo(broken, t);
    EXPECT_EQ(fromTags.bounds, QRect(11, 12, 13, 14));
}

TEST(LayoutRecordHost, PictureToBmp)
{
    // A null image gives an empty bitmap, still with full master alpha.
    EXPECT_TRUE(layoutrec::pictureToBmp(QImage(), true).isEmpty());
    EXPECT_EQ(layoutrec::pictureToBmp(QImage(), true).masterAlpha, 255);

    QImage green(3, 2, QImage::Format_ARGB32);
    green.fill(0xFF00FF00);
    green.setPixel(1, 0, 0xFFFF0000);
    // Half alpha does not count as a hole either, or the keying below would be skipped.
    green.setPixel(2, 0, 0x8000FF00); // green at half alpha is keyed too
    // Pixels run row by row, so the red one at (1, 0) is index 1. Keyed pixels lose their alpha
    // but keep their colour: 0xFF00FF00 becomes 0x0000FF00.
    const devtool::Bmp32 keyed = layoutrec::pictureToBmp(green, true);
    EXPECT_EQ(keyed.pixels, (std::vector<std::uint32_t>{0x0000FF00, 0xFFFF0000, 0x0000FF00, 0x0000FF00,
                                                        0x0000FF00, 0x0000FF00}));
    EXPECT_EQ(
        layoutrec::pictureToBmp(green, false).pixels,
        (std::vector<std::uint32_t>{0xFF00FF00, 0xFFFF0000, 0x8000FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00}));

    // Already holding a hole: left as it is.
    QImage holed = green;
    // A single pixel with alpha 0 is enough to turn the keying off, so the result must equal the
    // plain conversion.
    holed.setPixel(1, 1, 0x00123456);
    const devtool::Bmp32 kept = layoutrec::pictureToBmp(holed, true);
    EXPECT_EQ(kept.pixels, devtool::fromQImage(holed).pixels);
}

// A real change rewrites several tags together. Going from no shape to 7 sets tag 10 to 7, moves
// tag 14 from 33 to 50 and tag 11 from 5 to 10, keeps base tag 62, and removes tags 33 and 34.
TEST(LayoutRecordHost, SetLampFlags)
{
    struct Case {
        const char* name;
        int start; // type tag 10 before, -1 absent
        int value;
        int tag10, tag14, tag11, base62; // -1 absent
        // False means the call must change nothing at all; the tag columns of such a row are then
        // not read.
        bool offsetsGone;
    };
    const Case cases[] = {
        {"0 on a lamp without a shape: nothing", -1, 0, -1, -1, 5, -1, false},
        {"1: outlined", -1, 1, 1, -1, 5, 1, true},
        {"7: the glow shape", -1, 7, 7, 50, 10, 1, true},
        {"17: outlined", -1, 17, 17, -1, 5, 1, true},
        {"2: no outline", 7, 2, 2, -1, 5, -1, true},
        {"0 from 7: all gone", 7, 0, -1, -1, 5, -1, true},
        {"the same shape: nothing at all", 3, 3, 3, 33, 5, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::RecTags t = tamb::RecTags::make(4, 0, 0, 10, 10, 1);
        // A negative start leaves tag 10 absent, which is not the same as storing a 0.
        if (c.start >= 0)
            tamb::setTagInt(t.typeTags, 10, c.start);
        // Every tag the setter may touch gets a value first, so a removal or a rewrite can be told
        // from a tag that was never there.
        tamb::setTagInt(t.typeTags, 11, 5);
        tamb::setTagInt(t.typeTags, 14, 33);
        tamb::setTagByte(t.base, 62, 1);
        tamb::setTagInt(t.typeTags, 33, 4);
        tamb::setTagInt(t.typeTags, 34, 6);
        const tamb::RecTags before = t;
        layoutrec::setLampFlags(t, c.value);
        if (!c.offsetsGone) {
            EXPECT_EQ(t, before);
            continue;
        }
        // A negative want demands that the tag is absent. Otherwise it must exist and match; the
        // fallback -9 equals no expected value, so an unreadable tag fails.
        const auto has = [](const tamb::TagList& l, int tag, int want) {
            if (want < 0)
                return tamb::findTag(l, tag) == nullptr;
            return tamb::findTag(l, tag) && tamb::tagInt(l, tag, -9) == want;
        };
        EXPECT_TRUE(has(t.typeTags, 10, c.tag10));
        EXPECT_TRUE(has(t.typeTags, 14, c.tag14));
        EXPECT_TRUE(has(t.typeTags, 11, c.tag11));
        EXPECT_TRUE(has(t.base, 62, c.base62));
        EXPECT_EQ(tamb::findTag(t.typeTags, 33), nullptr);
        EXPECT_EQ(tamb::findTag(t.typeTags, 34), nullptr);
        // tagInt alone would not reveal the stored width, so the size is checked apart.
        if (c.base62 > 0)
            EXPECT_EQ(tamb::findTag(t.base, 62)->value.size(), 1u) << "a byte";
        // The edited tags must still form a record that can be written.
        EXPECT_TRUE(tamb::encodeRecord(t).has_value());
    }
}

} // namespace
