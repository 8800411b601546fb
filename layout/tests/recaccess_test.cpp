// The editors' record accessors on hand-made tag lists.
#include "layout/layout.h"
#include "layout/rectags.h"
#include "layout/tests/builders.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tamb::Bytes;
using testz20::le32s;

// Reduces a list to its tag numbers in stored order, duplicates included, so a test can check
// where an insertion landed and which entries were dropped.
std::vector<int> tagsOf(const tamb::TagList& list)
{
    std::vector<int> out;
    for (const auto& e : list)
        out.push_back(e.tag);
    return out;
}

// Reads the value as little-endian 32-bit integers. The bound i + 4 <= size leaves one to three
// trailing bytes unread, so a 6-byte value gives one integer.
std::vector<std::int32_t> intsOf(const Bytes& value)
{
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i + 4 <= value.size(); i += 4)
        out.push_back(tamb::readLeI32(value.data() + i));
    return out;
}

// Builds a wide text value: a length word counting UTF-16 units, not bytes, then each unit low
// byte first. "Hi" becomes 2 0 0 0 'H' 0 'i' 0.
Bytes wide(const std::u16string& text)
{
    Bytes b = le32s({static_cast<std::int32_t>(text.size())});
    for (char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c & 0xFF));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return b;
}

// The one-byte counterpart of wide(): the length word counts bytes and no terminator follows. An
// empty text is therefore four zero bytes, the same as le32s({0}).
Bytes narrow(const std::string& text)
{
    Bytes b = le32s({static_cast<std::int32_t>(text.size())});
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// The same slot number leads to different tags depending on the type: slot 17 gives 17 for type 4,
// 11 for type 5 and 4 for type 41. A result of 0 means the slot has no picture tag, which also
// covers gaps inside a type's range, such as slots 14 to 16 of type 4.
TEST(RecordAccessors, ImageTags)
{
    struct Case {
        int type, slot;
        int tag;
    };
    const Case cases[] = {
        {4, 1, 3},   {4, 2, 1},   {4, 5, 16}, {4, 6, 54},  {4, 13, 73}, {4, 17, 17}, {4, 24, 61},
        {4, 28, 77}, {4, 31, 90}, {4, 14, 0}, {4, 15, 0},  {4, 16, 0},  {4, 29, 0},  {4, 30, 0},
        {4, 32, 0},  {4, 0, 0},   {5, 1, 6},  {5, 2, 5},   {5, 3, 7},   {5, 17, 11}, {5, 18, 12},
        {5, 4, 0},   {41, 1, 3},  {41, 2, 1}, {41, 3, 2},  {41, 17, 4}, {41, 18, 5}, {41, 19, 0},
        {3, 1, 0},   {3, 2, 0},   {10, 1, 0}, {10, 17, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " slot " + std::to_string(c.slot));
        EXPECT_EQ(tamb::imageTagFor(c.type, c.slot), c.tag);
    }
}

// Covers reading a caption from tags 63 (wide) and 40 (Latin-1), then the two ways of writing one.
// updateCaption() follows the form already in the record, while setCaption() writes tag 63 even
// where there was none.
TEST(RecordAccessors, Captions)
{
    struct Case {
        const char* name;
        Bytes tag63, tag40; // empty: absent
        QString text;
    };
    // The presence of tag 63 decides, not its content: a zero-length one gives an empty caption
    // although tag 40 says "narrow". A tag 40 of three bytes is too short for its length word and
    // also reads as empty.
    const Case cases[] = {
        {"both: the wide one", wide(u"W\u00e9\u4e2d"), narrow("narrow"),
         QString::fromUtf16(u"W\u00e9\u4e2d")},
        {"wide of 4 bytes", le32s({0}), narrow("narrow"), QString()},
        {"Latin-1", {}, narrow("Caf\xe9"), QString::fromUtf16(u"Caf\u00e9")},
        {"short tag 40", {}, {1, 0, 0}, QString()},
        {"neither", {}, {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::RecTags t = tamb::RecTags::make(10, 0, 0, 1, 1, 0);
        // An empty vector leaves the tag out altogether. A tag that is present with an empty text
        // has to be given as its four-byte zero length.
        if (!c.tag63.empty())
            tamb::setTag(t.base, 63, c.tag63);
        if (!c.tag40.empty())
            tamb::setTag(t.base, 40, c.tag40);
        EXPECT_EQ(t.caption(), c.text);
    }

    tamb::RecTags t = tamb::RecTags::make(10, 0, 0, 1, 1, 0);
    const tamb::RecTags blank = t;
    t.updateCaption(QString());
    // Clearing a caption that was never there must not add a tag.
    EXPECT_EQ(t, blank);
    t.updateCaption(QString::fromUtf16(u"A\u4e2d\u00e9"));
    // Without tag 63 the text goes to tag 40 as Latin-1. U+4E2D has no Latin-1 code and becomes
    // '?', while U+00E9 is kept as the byte E9.
    EXPECT_EQ(tamb::RecTags::bytes(t.base, 40), narrow("A?\xe9"));
    EXPECT_FALSE(tamb::findTag(t.base, 63));
    t.updateCaption(QString());
    // An existing tag 40 is emptied, not removed, so the record keeps its tag order.
    EXPECT_EQ(tamb::RecTags::bytes(t.base, 40), le32s({0}));

    t.setCaption(QStringLiteral("Hi"));
    EXPECT_EQ(tamb::RecTags::bytes(t.base, 63), wide(u"Hi"));
    EXPECT_EQ(tamb::RecTags::bytes(t.base, 40), le32s({0}));
    // Now that tag 63 exists, updateCaption() writes there. Writing tag 40 instead would have no
    // visible effect, because caption() prefers tag 63.
    t.updateCaption(QStringLiteral("Yo"));
    EXPECT_EQ(tamb::RecTags::bytes(t.base, 63), wide(u"Yo"));
    EXPECT_EQ(t.caption(), QStringLiteral("Yo"));
    // Base and type tags are separate number spaces, so the caption must not end up under 63 in
    // the type list.
    EXPECT_TRUE(tamb::RecTags::bytes(t.typeTags, 63).empty());
}

// Position 0 is the caption, held in the base list; for type 4, positions 1 to 8 are further texts
// held as wide type tags. Type 10 takes only the caption and type 3 no text at all. A position
// that the type lacks is ignored without changing the record.
TEST(RecordAccessors, TextPositions)
{
    struct Case {
        const char* name;
        int type, position;
        QString text;
        int tag;   // the type tag written, 0 for the caption or none
        bool kept; // the record changes
    };
    const Case cases[] = {
        {"lamp caption", 4, 0, QStringLiteral("Win"), 0, true},
        {"lamp first text", 4, 1, QStringLiteral("one"), 38, true},
        {"lamp ninth text", 4, 8, QStringLiteral("nine"), 85, true},
        {"label caption", 10, 0, QStringLiteral("L"), 0, true},
        {"label has no further texts", 10, 3, QStringLiteral("x"), 0, false},
        {"a reel takes no text", 3, 0, QStringLiteral("x"), 0, false},
        {"past the last position", 4, 9, QStringLiteral("x"), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::RecTags t = tamb::RecTags::make(c.type, 0, 0, 1, 1, 0);
        const tamb::RecTags before = t;
        tamb::setText(t, c.position, c.text);
        // Comparing the whole record, not just the text, also catches a stray tag left by a
        // refused write.
        EXPECT_EQ(!(t == before), c.kept);
        if (!c.kept)
            continue;
        EXPECT_EQ(tamb::text(t, c.position), c.text);
        if (c.tag != 0)
            EXPECT_EQ(tamb::RecTags::bytes(t.typeTags, c.tag), wide(c.text.toStdU16String()));
        else
            EXPECT_EQ(t.caption(), c.text);
    }
    // An empty text removes a lamp text's tag.
    tamb::RecTags t = tamb::RecTags::make(4, 0, 0, 1, 1, 0);
    tamb::setText(t, 5, QStringLiteral("five"));
    ASSERT_TRUE(tamb::findTag(t.typeTags, 82));
    // Unlike updateCaption(), which leaves a zero-length tag 40 behind, clearing a further text
    // takes its tag out.
    tamb::setText(t, 5, QString());
    EXPECT_FALSE(tamb::findTag(t.typeTags, 82));
    EXPECT_EQ(tamb::text(t, 5), QString());
}

// Tag 56 is the lamp count, 57 the lamp numbers and 58 the slot of each number. lampSlots()
// returns exactly as many entries as asked for, with -2 in the unused ones; lampNumbers() returns
// the plain list without slots.
TEST(RecordAccessors, LampLists)
{
    struct SlotCase {
        const char* name;
        Bytes t56, t57, t58;
        std::vector<int> slots;
    };
    // In the first case 58 sends lamp 7 to slot 3 and lamp 9 to slot 0. A 58 that starts with -1
    // is ignored and the list order counts. Without 56 the number of slots asked for is the limit,
    // so four of five numbers are taken. With four slots, position 4 is out of range and drops
    // lamp 7, while 9 still reaches slot 1.
    const SlotCase slotCases[] = {
        {"placed by 58", le32s({2}), le32s({7, 9}), le32s({3, 0}), {9, -2, -2, 7}},
        {"58 starting with -1", le32s({2}), le32s({7, 9}), le32s({-1, 0}), {7, 9, -2, -2}},
        {"no 58", le32s({2}), le32s({7, 9}), {}, {7, 9, -2, -2}},
        {"no 56: counted by the slots", {}, le32s({1, 2, 3, 4, 5}), {}, {1, 2, 3, 4}},
        {"short 57", le32s({3}), le32s({6}), {}, {6, -2, -2, -2}},
        {"count 0", le32s({0}), le32s({6}), {}, {-2, -2, -2, -2}},
        {"slot out of range", le32s({2}), le32s({7, 9}), le32s({4, 1}), {-2, 9, -2, -2}},
    };
    for (const SlotCase& c : slotCases) {
        SCOPED_TRACE(c.name);
        tamb::RecTags t = tamb::RecTags::make(4, 0, 0, 1, 1, 0);
        if (!c.t56.empty())
            tamb::setTag(t.base, 56, c.t56);
        tamb::setTag(t.base, 57, c.t57);
        if (!c.t58.empty())
            tamb::setTag(t.base, 58, c.t58);
        EXPECT_EQ(t.lampSlots(4), c.slots);
    }

    struct NumberCase {
        const char* name;
        Bytes t56, t57;
        std::vector<int> numbers;
    };
    // Here a missing count gives no numbers, unlike lampSlots(). A count above what 57 holds is
    // cut to the whole integers present: the six bytes of "cut short" hold just one.
    const NumberCase numberCases[] = {
        {"two of three", le32s({2}), le32s({4, 5, 6}), {4, 5}},
        {"count as one byte", {3}, le32s({4, 5, 6}), {4, 5, 6}},
        {"cut short", le32s({3}), {1, 0, 0, 0, 2, 0}, {1}},
        {"no count", {}, le32s({4}), {}},
        {"negative count", le32s({-1}), le32s({4}), {}},
    };
    for (const NumberCase& c : numberCases) {
        SCOPED_TRACE(c.name);
        tamb::RecTags t = tamb::RecTags::make(4, 0, 0, 1, 1, 0);
        if (!c.t56.empty())
            tamb::setTag(t.base, 56, c.t56);
        tamb::setTag(t.base, 57, c.t57);
        EXPECT_EQ(t.lampNumbers(), c.numbers);
    }

    // The compact form replaces slot positions and the older per-slot tags.
    tamb::RecTags t = tamb::RecTags::make(4, 0, 0, 1, 1, 0);
    tamb::setTag(t.base, 57, le32s({1}));
    tamb::setTagInt(t.base, 58, 0);
    tamb::setTagInt(t.base, 29, 3);
    tamb::setTagInt(t.base, 53, 3);
    tamb::setTagInt(t.base, 28, 9);
    // Tag 56 counts all three slots, the empty one included. Tag 28 counts the entries other than
    // -2, so 5 and -1 make 2 and the old value 9 is replaced.
    t.setLampSlots({5, -2, -1});
    EXPECT_EQ(tamb::tagInt(t.base, 56, 0), 3);
    EXPECT_EQ(intsOf(tamb::RecTags::bytes(t.base, 57)), (std::vector<int>{5, -2, -1}));
    EXPECT_EQ(tamb::tagInt(t.base, 28, 0), 2);
    // Tag 56 has to stand before 57, because a decoder sizes 57 from the count it has already
    // read. So 57, which was set before 28, now comes last, and 58, 29 and 53 are gone.
    EXPECT_EQ(tagsOf(t.base), (std::vector<int>{61, 1, 2, 3, 4, 5, 7, 28, 56, 57}));
    EXPECT_EQ(t.lampSlots(3), (std::vector<int>{5, -2, -1}));
    // With no lamp left, tag 28 is removed instead of being set to 0.
    t.setLampSlots({-2, -2});
    EXPECT_FALSE(tamb::findTag(t.base, 28));
    // What the accessors leave encodes and reads back as the same tags.
    tamb::LayoutRecord record;
    ASSERT_TRUE(record.fromRecTags(t));
    tamb::RecTags back;
    ASSERT_TRUE(record.decode(back));
    EXPECT_EQ(back, t);

    // On a record without lamp tags all three are appended, again with the count 56 ahead of the
    // list 57.
    tamb::RecTags none = tamb::RecTags::make(4, 0, 0, 1, 1, 0);
    none.setSingleLamp(12);
    EXPECT_EQ(tagsOf(none.base), (std::vector<int>{61, 1, 2, 3, 4, 5, 7, 56, 28, 57}));
    EXPECT_EQ(none.lampNumbers(), std::vector<int>{12});
    // Tags 56 and 28 are already present and are overwritten in place, but 57 moves to the end,
    // behind the unrelated tag 40.
    tamb::RecTags all = tamb::RecTags::make(4, 0, 0, 1, 1, 0);
    tamb::setTagInt(all.base, 56, 2);
    tamb::setTag(all.base, 57, le32s({1, 2}));
    tamb::setTagInt(all.base, 28, 2);
    tamb::setTagInt(all.base, 40, 0);
    all.setSingleLamp(12);
    EXPECT_EQ(tagsOf(all.base), (std::vector<int>{61, 1, 2, 3, 4, 5, 7, 56, 28, 40, 57}));
    EXPECT_EQ(tamb::tagInt(all.base, 56, 0), 1);
    EXPECT_EQ(tamb::tagInt(all.base, 28, 0), 1);
    EXPECT_EQ(all.lampNumbers(), std::vector<int>{12});
}

// A stored colour is returned as it stands, with no alpha added; an absent tag gives the type's
// default. Slots that the type does not have give kNoColourSlot.
TEST(RecordAccessors, SlotColours)
{
    // The button face default is compared with its top byte set to FF, like the other defaults in
    // the table.
    const std::uint32_t face = tamb::buttonFaceColour() | 0xFF000000u;
    struct Case {
        const char* name;
        int type, slot;
        int tag; // set to value when not 0
        Bytes value;
        std::uint32_t colour;
    };
    // Slot and tag numbers differ: lamp slot 2 reads tag 4 and slot 13 reads tag 69, where a
    // one-byte value is accepted too. Led slot 0 answers FF000000 even though tag 1 is set,
    // because tag 1 belongs to slot 2.
    const Case cases[] = {
        {"lamp off, absent", 4, 1, 0, {}, face},
        {"lamp off", 4, 1, 6, le32s({0x00112233}), 0x00112233},
        {"lamp colour 1", 4, 2, 4, le32s({-1}), 0xFFFFFFFF},
        {"lamp colour 12 absent", 4, 13, 0, {}, 0xFFFFFF00},
        {"lamp colour 12", 4, 13, 69, {7}, 7},
        {"lamp slot 0", 4, 0, 0, {}, tamb::kNoColourSlot},
        {"lamp slot 14", 4, 14, 0, {}, tamb::kNoColourSlot},
        {"button off", 5, 1, 0, {}, face},
        {"button lamp 1", 5, 2, 2, le32s({0x0000FF}), 0xFF},
        {"button lamp 2 absent", 5, 3, 0, {}, 0xFFFFFF00},
        {"led slot 0", 18, 0, 1, le32s({5}), 0xFF000000},
        {"led off", 18, 1, 0, {}, 0xFF800000},
        {"led on", 18, 2, 1, le32s({0x12345678}), 0x12345678},
        {"rgb led 1", 38, 1, 0, {}, 0xFFC0C0C0},
        {"rgb led 5", 38, 5, 0, {}, 0xFF0000FF},
        {"rgb led 8", 38, 8, 15, le32s({3}), 3},
        {"rgb led 9", 38, 9, 0, {}, tamb::kNoColourSlot},
        {"reel", 3, 1, 0, {}, tamb::kNoColourSlot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::RecTags t = tamb::RecTags::make(c.type, 0, 0, 1, 1, 0);
        if (c.tag)
            tamb::setTag(t.typeTags, c.tag, c.value);
        EXPECT_EQ(t.slotColour(c.slot), c.colour);
    }
}

} // namespace
