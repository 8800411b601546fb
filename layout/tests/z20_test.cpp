/*
 * Reads Z20 byte streams into a Layout and checks that the header, records, typed lists and tail
 * come out as expected and that writing them back gives the same bytes. Streams come from hex text
 * or the builder helpers and pass through parseZ20. The header and record bytes are the source,
 * while sizes, maps and component lists are derived from them, so a test that edits record
 * properties calls rebuild() before it looks at derived values. The diagnostic test captures the
 * standard error stream, which dumpOf must put back afterwards.
 */
#include "layout/layout.h"

#include "base/testsupport/scopedenv.h"
#include "builders.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace testz20;
using tamb::Layout;

namespace {

// Header: tag 10 = 7; tag 11 = {1, 2, -2}; tag 12 two bytes; tag 69 four blocks (3, 0, 5, 1
// bytes); tag 132 = 9.
const char* const kHeaderHex = "0a000000 04000000 07000000"
                               "0b000000 0c000000 01000000 02000000 feffffff"
                               "0c000000 02000000 abcd"
                               "45000000 03000000 616263 00000000 05000000 6869206869 01000000 7a"
                               "84000000 04000000 09000000";
// Background 640 x 480 in 0xC0C0C0, then a Label "Hello" at 10,20 size 64 x 16, left-aligned.
const char* const kRecordsHex = "01000000 2f000000"
                                " 3d00000000 0100000000 0200000000 03e0010000 0480020000 0500000000 0701 00"
                                " 01c0c0c000 00"
                                "0a000000 34000000"
                                " 3d00000000 010a000000 0214000000 0310000000 0440000000 0500000000"
                                " 280500000048656c6c6f 00 0200 00";
// A record of length 8 ends the walk; it and what follows are the tail.
const char* const kTailHex = "03000000 08000000 deadbeef";

// Joins header, end marker, two records and tail in stream order. The marker is 0xFFFFFFFF, and
// zeroWord chooses whether a zero word follows it, so both forms are read with the same records
// behind them.
Bytes fixture(bool zeroWord)
{
    Bytes s = fromHex(kHeaderHex);
    Bytes marker = fromHex(zeroWord ? "ffffffff 00000000" : "ffffffff");
    s.insert(s.end(), marker.begin(), marker.end());
    Bytes r = fromHex(kRecordsHex), t = fromHex(kTailHex);
    s.insert(s.end(), r.begin(), r.end());
    s.insert(s.end(), t.begin(), t.end());
    return s;
}

TEST(Z20Stream, HexFixtureReadsToItsHeaderRecordsAndTail)
{
    for (bool zeroWord : {true, false}) {
        SCOPED_TRACE(zeroWord ? "with the zero word" : "without the zero word");
        const Bytes stream = fixture(zeroWord);
        Layout L;
        ASSERT_TRUE(tamb::parseZ20(stream, L));
        // The length decides where a header value goes: 4 bytes give an int (tags 10 and 132), 12
        // bytes a list of three (tag 11). The 2 bytes of tag 12 make no int, so it is in neither
        // map and is read with headerBytes below.
        EXPECT_EQ(L.headerIntMap, (std::map<std::int32_t, std::int32_t>{{10, 7}, {132, 9}}));
        EXPECT_EQ(L.headerIntListMap, (std::map<std::int32_t, std::vector<std::int32_t>>{{11, {1, 2, -2}}}));
        EXPECT_EQ(L.headerTag132, 9);
        EXPECT_EQ(L.headerTag40, -1);
        // headerRaw runs through the end marker, so it is 4 bytes longer than the header hex, or 8
        // with the zero word. Keeping the word as found lets encode() reproduce either form.
        EXPECT_EQ(L.headerRaw.size(), fromHex(kHeaderHex).size() + (zeroWord ? 8 : 4));
        ASSERT_EQ(L.records.size(), 2u);
        EXPECT_EQ(L.records[0].type, 1u);
        EXPECT_EQ(L.records[1].type, 10u);
        EXPECT_EQ(L.tail, fromHex(kTailHex));
        // Base tag 4 is the width and tag 3 the height: 80 02 00 00 is 0x280 = 640, and e0 01 00
        // 00 is 0x1E0 = 480.
        EXPECT_EQ(L.width, 640);
        EXPECT_EQ(L.height, 480);
        EXPECT_EQ(L.fillColour, 0xC0C0C0u);
        EXPECT_FALSE(L.hasBackgroundPicture);
        ASSERT_EQ(L.labels.size(), 1u);
        EXPECT_EQ(L.labels[0].caption, "Hello");
        EXPECT_EQ(L.labels[0].x, 10);
        EXPECT_EQ(L.labels[0].y, 20);
        EXPECT_EQ(L.labels[0].width, 64);
        EXPECT_EQ(L.labels[0].height, 16);
        EXPECT_EQ(L.labels[0].alignment, 0);
        EXPECT_FALSE(L.labels[0].transparent);
        // The index counts all records, not labels: the background is record 0.
        EXPECT_EQ(L.labels[0].common.recordIndex, 1);
        EXPECT_EQ(L.encode(), stream) << "re-encoding is byte-identical";
        EXPECT_EQ(L.headerStrings(69), (std::vector<std::string>{"abc", "", "hi hi", "z"}));
        // The blocks come back with their length words: 4 words of 4 bytes plus 3 + 0 + 5 + 1 = 9
        // bytes of text, 25 in all.
        EXPECT_EQ(L.headerBytes(69).size(), 4u * 4 + 9);
        EXPECT_EQ(L.headerBytes(12), (Bytes{0xab, 0xcd}));
    }
}

TEST(Z20Stream, HeaderEdgeCases)
{
    {
        Layout L;
        // A header without records makes the parse return false, yet the header is still stored,
        // so false does not mean that the Layout was left untouched.
        EXPECT_FALSE(tamb::parseZ20(fromHex("ffffffff 00000000"), L));
        EXPECT_EQ(L.headerRaw.size(), 8u);
        EXPECT_TRUE(L.records.empty());
        EXPECT_TRUE(L.tail.empty());
    }
    {
        // The record follows the marker directly.
        Bytes s = Stream().endHeader(false).record(10, baseOf(1, 2, 3, 4, 0).end().end()).bytes();
        Layout L;
        EXPECT_TRUE(tamb::parseZ20(s, L));
        EXPECT_EQ(L.headerRaw, fromHex("ffffffff"));
        EXPECT_EQ(L.labels.size(), 1u);
        EXPECT_EQ(L.encode(), s);
    }
    {
        // Lengths 2 and 132 stay only in the raw bytes; a 72-byte tag 5 is the switch block.
        Bytes s = Stream()
                      .header(20, Bytes(2, 1))
                      .header(21, Bytes(132, 1))
                      .header(22, Bytes(128, 0))
                      .header(5, Bytes(72, 3))
                      .endHeader()
                      .bytes();
        Layout L;
        // False again for want of a record, though the header has been read. The 128 bytes of tag
        // 22 still become a list, of 32 ints.
        EXPECT_FALSE(tamb::parseZ20(s, L));
        EXPECT_TRUE(L.headerIntMap.empty());
        EXPECT_EQ(L.headerIntListMap.size(), 1u);
        EXPECT_EQ(L.headerIntListMap.count(22), 1u);
        EXPECT_EQ(L.switchBlock, Bytes(72, 3));
        EXPECT_EQ(L.headerRaw, s);
    }
}

TEST(Z20Stream, DamagedHeadersAreRefusedWithoutCrashing)
{
    const Bytes good = fixture(true);
    const std::size_t headerEnd = fromHex(kHeaderHex).size() + 8;
    // Tries each prefix shorter than the full header. A cut before the end of the marker leaves
    // the header open, and a later one leaves no record, so both give false. The buffer itself
    // goes on past the cut, so the parser has to go by the length it is given.
    for (std::size_t cut = 0; cut < headerEnd; ++cut) {
        SCOPED_TRACE(cut);
        Layout L;
        EXPECT_FALSE(tamb::parseZ20(good.data(), cut, L));
    }
    // In the second entry the value starts at position 8, and 8 + 0xFFFFFFF8 is 2^32: in 32 bits
    // that would wrap to 0 and seem to lie inside the buffer.
    const Bytes hostile[] = {
        fromHex("0a000000 ffffffff 00000000 ffffffff 00000000"), // length near 2^32
        fromHex("0a000000 f8ffffff ffffffff 00000000"),          // length wraps a 32-bit position
        fromHex("43000000 ffffff7f ffffffff 00000000"),          // block length past the end
        fromHex("45000000 01000000 00 02000000"),                // blocks then nothing
    };
    for (const auto& h : hostile) {
        Layout L;
        EXPECT_FALSE(tamb::parseZ20(h, L));
    }
}

TEST(Z20Stream, DamagedRecordsBecomeTheTail)
{
    const Bytes label = baseOf(0, 0, 10, 10, 0).end().end().bytes();
    // Used under two types below: as type 4 the leading tag 2 ends the walk, as type 48 the same
    // bytes are kept as a record.
    const Bytes lampStartingWithTag2 = Props().i(2, 0).i(1, 0).end().end().bytes();
    // A record's length counts its own 8 bytes of type and length, so 8 means no properties and 7
    // cannot even cover those two words. The records column includes the good label placed in
    // front, so 1 means that the bytes in question went to the tail.
    struct Case {
        const char* name;
        Bytes after; // bytes after one good label record
        std::size_t records;
    } cases[] = {
        {"length 8", Stream().record(4, Bytes{}).record(10, label).bytes(), 1},
        {"length below 8", fromHex("04000000 07000000 0102030405060708"), 1},
        {"length past the end", fromHex("04000000 00010000 3d00000000"), 1},
        {"length near 2^32", fromHex("04000000 ffffffff 3d00000000 00"), 1},
        {"type above 4096", Stream().record(4097, label).bytes(), 1},
        {"end record", Stream().record(0xFFFFFFFF, label).bytes(), 1},
        {"first tag neither 61 nor 1", Stream().record(4, lampStartingWithTag2).bytes(), 1},
        {"unwalked type with the same bytes", Stream().record(48, lampStartingWithTag2).bytes(), 2},
        {"fewer than 8 bytes", fromHex("010203"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stream s;
        s.endHeader().record(10, label).raw(c.after);
        Layout L;
        EXPECT_TRUE(tamb::parseZ20(s.bytes(), L));
        EXPECT_EQ(L.records.size(), c.records);
        // Stays 1 even in the cases where an intact label follows the damage: the walk does not
        // look for a place to resume.
        EXPECT_EQ(L.labels.size(), 1u);
        EXPECT_EQ(L.encode(), s.bytes()) << "writing back reproduces the bytes";
    }
}

TEST(Z20Stream, RecordsThatDoNotWalkAreKeptWithoutTypedEntries)
{
    // Each block below breaks in its own way inside a record whose outer length is right. This one
    // has a picture that does not begin with the letters BM.
    Bytes noBm = baseOf(0, 0, 5, 5, 0).end().raw({2, 'X', 'M', 70, 0, 0, 0}).end().bytes();
    Bytes hugeBmp = bmp(1, 1, 32);
    // Bytes 18 to 21 of a BMP file are its width, low byte first, so INT_MIN is written as 00 00
    // 00 80.
    for (int k = 0; k < 4; ++k)
        hugeBmp[18 + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(INT_MIN) >> (8 * k));
    Bytes intMin = baseOf(0, 0, 5, 5, 0).end().blob(2, hugeBmp).end().bytes();
    Bytes font = baseOf(0, 0, 5, 5, 0).raw({39, 0xF5, 0xFF, 0xFF, 0xFF, 'A', 'r'}).end().end().bytes();
    Bytes bigText = baseOf(0, 0, 5, 5, 0).raw({40, 0xFF, 0xFF, 0xFF, 0xFF}).end().end().bytes();
    Bytes wide = baseOf(0, 0, 5, 5, 0).raw({63, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}).end().end().bytes();
    // Tag 56 gives the number of ints in tag 57; here it claims 2147483647, but 4 value bytes are
    // written.
    Bytes lamps = baseOf(0, 0, 5, 5, 0).i(56, 0x7FFFFFFF).raw({57, 1, 2, 3, 4}).end().end().bytes();
    // Since the outer length holds, the reader can step over the damaged record to the label
    // behind it. The record keeps its bytes, which is why encode() still matches, but adds nothing
    // to the bitmaps.
    for (const Bytes* props : {&noBm, &intMin, &font, &bigText, &wide, &lamps}) {
        Bytes s =
            Stream().endHeader().record(11, *props).record(10, baseOf(0, 0, 1, 1, 0).end().end()).bytes();
        Layout L;
        EXPECT_TRUE(tamb::parseZ20(s, L));
        EXPECT_EQ(L.records.size(), 2u);
        EXPECT_TRUE(L.bitmaps.empty());
        EXPECT_EQ(L.labels.size(), 1u);
        EXPECT_EQ(L.labels[0].common.recordIndex, 1) << "indices count undecoded records too";
        EXPECT_EQ(L.encode(), s);
    }
}

TEST(Z20Stream, LaterTagWinsAndGroupsFilter)
{
    // Tag 1, the x position, is there twice, and the later 9 replaces the 5.
    Bytes twice = Props().i(61, 0).i(1, 5).i(1, 9).end().end().bytes();
    Bytes otherGroup = baseOf(3, 3, 3, 3, 0, 1).end().end().bytes();
    Bytes s = Stream().endHeader().record(10, twice).record(10, otherGroup).bytes();
    Layout L;
    ASSERT_TRUE(tamb::parseZ20(s, L));
    ASSERT_EQ(L.labels.size(), 1u);
    EXPECT_EQ(L.labels[0].x, 9);
    EXPECT_EQ(L.records.size(), 2u);

    // The group filters the derived lists, not the records. A new value takes effect at rebuild(),
    // which swaps the label at x 9 for the one at x 3.
    L.group = 1;
    ASSERT_TRUE(L.rebuild());
    EXPECT_EQ(L.group, 1);
    ASSERT_EQ(L.labels.size(), 1u);
    EXPECT_EQ(L.labels[0].x, 3);
    EXPECT_EQ(L.labels[0].common.recordIndex, 1);
}

TEST(LayoutDocument, MakeBlankReadsBack)
{
    Layout L;
    L.makeBlank(640, 480, 0xC0C0C0);
    EXPECT_EQ(L.width, 640);
    EXPECT_EQ(L.height, 480);
    ASSERT_EQ(L.records.size(), 1u);
    EXPECT_EQ(L.fillColour, 0xC0C0C0u);
    EXPECT_EQ(L.backgroundColour, 0xC0C0C0u);
    EXPECT_FALSE(L.hasBackgroundPicture);
    const Bytes s = L.encode();
    // Besides the properties the stream holds 24 bytes, 8 of them the record's type and length.
    EXPECT_EQ(s.size(), 8 + 8 + L.records[0].props.size() + 8);
    Layout back;
    ASSERT_TRUE(tamb::parseZ20(s, back));
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.height, 480);
    EXPECT_EQ(back.fillColour, 0xC0C0C0u);
    EXPECT_EQ(back.encode(), s);
    tamb::RecTags t;
    ASSERT_TRUE(back.records[0].decode(t));
    // The order matters as well as the values: a walked record has to start with tag 61 or 1.
    // Height (3) is written before width (4).
    const int order[] = {61, 1, 2, 3, 4, 5, 7};
    ASSERT_EQ(t.base.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(t.base[i].tag, order[i]);
}

TEST(LayoutDocument, BackgroundRules)
{
    Bytes zeroWidth = baseOf(0, 0, 0, 300, 0).end().i(10, 4).i(11, 5).end().bytes();
    Layout L;
    ASSERT_TRUE(tamb::parseZ20(Stream().endHeader().record(1, zeroWidth).bytes(), L));
    EXPECT_EQ(L.width, 800) << "a width of 0 leaves the width";
    EXPECT_EQ(L.height, 300);
    EXPECT_EQ(L.backgroundOffsetX, 4);
    EXPECT_EQ(L.backgroundOffsetY, 5);
    EXPECT_EQ(L.backgroundColour, tamb::buttonFaceColour()) << "no colour tag: the button face";

    const Bytes picture = bmp(2, 2, 24);
    Bytes withPicture = baseOf(0, 0, 10, 10, 0).end().i(1, 0x123456).blob(3, picture).end().bytes();
    Layout P;
    ASSERT_TRUE(tamb::parseZ20(Stream().endHeader().record(1, withPicture).bytes(), P));
    EXPECT_TRUE(P.hasBackgroundPicture);
    EXPECT_EQ(P.backgroundPicture, picture);
    EXPECT_EQ(P.backgroundColour, 0x123456u);
    // Tag 1 gives 0x123456, which reaches backgroundColour but not the fill colour.
    EXPECT_EQ(P.fillColour, 0xC0C0C0u) << "the fill colour is only for glass without a picture";
}

TEST(LayoutDocument, FailedRebuildKeepsRecordsAndIds)
{
    Layout L;
    L.makeBlank(640, 480, 0);
    L.setHeaderInt(50, 1);
    // These two are set on the record itself and not through its properties, so the checks below
    // show that rebuild() carries them over.
    L.records[0].id = 77;
    L.records[0].inBorder = 1;
    // The only record now starts with tag 2: the stream still reads, but no component decodes.
    L.records[0].props = Props().i(2, 0).end().end().bytes();
    const Bytes header = L.headerRaw;
    // True although no component decodes. Only derived values are reset: the size goes to 800 x
    // 600 and the int map is emptied, even though headerRaw still holds tag 50.
    EXPECT_TRUE(L.rebuild());
    ASSERT_EQ(L.records.size(), 1u);
    EXPECT_EQ(L.records[0].id, 77u);
    EXPECT_EQ(L.records[0].inBorder, 1);
    EXPECT_EQ(L.headerRaw, header);
    EXPECT_EQ(L.width, 800);
    EXPECT_EQ(L.height, 600);
    EXPECT_TRUE(L.headerIntMap.empty());

    // Repaired, the ids survive a successful rebuild too.
    L.records[0].props = baseOf(0, 0, 320, 200, 0).end().end().bytes();
    EXPECT_TRUE(L.rebuild());
    EXPECT_EQ(L.records[0].id, 77u);
    EXPECT_EQ(L.width, 320);
    // Derived afresh from headerRaw, which kept tag 50 through the rebuild before.
    EXPECT_EQ(L.headerIntMap.at(50), 1);

    Layout empty;
    // Without any record there is nothing to rebuild from, and the result is false.
    EXPECT_FALSE(empty.rebuild());
}

TEST(LayoutDocument, HeaderOperations)
{
    Layout L;
    // Built without the zero word, so that the first setHeaderInt has to add it.
    L.headerRaw = Stream().header(7, Bytes{1, 2}).header(8, le32s({1, 2})).endHeader(false).bytes();
    EXPECT_EQ(L.headerInt(7, -5), -5) << "2 bytes are no int";
    // Tag 8 holds 8 bytes, enough for two ints. Asking for three gives an empty list, not the two
    // that are there.
    EXPECT_TRUE(L.headerInts(8, 3).empty());
    EXPECT_EQ(L.headerInts(8, 2), (std::vector<std::int32_t>{1, 2}));

    L.setHeaderInt(9, 42);
    const Bytes end = fromHex("ffffffff 00000000");
    ASSERT_GE(L.headerRaw.size(), 8u);
    EXPECT_TRUE(std::equal(end.begin(), end.end(), L.headerRaw.end() - 8))
        << "always ends with the zero word";
    std::vector<std::pair<std::uint32_t, Bytes>> entries;
    ASSERT_TRUE(tamb::splitHeader(L.headerRaw, entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.back().first, 9u) << "a new tag goes just before the end marker";
    EXPECT_EQ(L.headerIntMap.at(9), 42);
    EXPECT_EQ(L.headerInt(9, 0), 42);

    L.setHeaderInts(8, {5, 6, 7});
    EXPECT_EQ(L.headerIntListMap.at(8), (std::vector<std::int32_t>{5, 6, 7}));
    L.setHeaderStrings(67, {"a", "bb", "", "d", "e", "f", "g", "h"});
    L.setHeaderStrings(69, {"w", "x", "y", "z"});
    EXPECT_EQ(L.headerStrings(67), (std::vector<std::string>{"a", "bb", "", "d", "e", "f", "g", "h"}));
    EXPECT_EQ(L.headerStrings(69), (std::vector<std::string>{"w", "x", "y", "z"}));
    // The label tags hold their fixed number of entries whatever the list: a short one is filled
    // up, a long one cut, and the tags after them stay readable.
    L.setHeaderStrings(68, {"p"});
    L.setHeaderStrings(69, {"1", "2", "3", "4", "5"});
    EXPECT_EQ(L.headerStrings(68), (std::vector<std::string>{"p", "", "", "", "", "", "", ""}));
    EXPECT_EQ(L.headerStrings(69), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(L.headerInt(9, 0), 42);
    ASSERT_TRUE(tamb::splitHeader(L.headerRaw, entries));
    // Tags 7, 8, 9, 67, 69 and 68: setting a tag again replaces its value and adds no entry.
    EXPECT_EQ(entries.size(), 6u);
    // The string ends at the first zero byte, so the x behind it is dropped.
    L.setHeaderBytes(12, Bytes{'T', 'i', 0, 'x'});
    EXPECT_EQ(L.headerString(12), "Ti");

    // The rewritten header reads back the same through a parse.
    L.records.push_back(*tamb::encodeRecord(tamb::RecTags::make(10, 0, 0, 1, 1, 0)));
    Layout back;
    ASSERT_TRUE(tamb::parseZ20(L.encode(), back));
    EXPECT_EQ(back.headerStrings(67), L.headerStrings(67));
    EXPECT_EQ(back.headerInt(9, 0), 42);

    // A tag twice: both removed, and the maps forget it.
    L.headerRaw =
        Stream().header(9, le32s({1})).header(3, le32s({2})).header(9, le32s({3})).endHeader().bytes();
    // Assigning headerRaw directly does not touch the maps, so the entry that removeHeaderTag must
    // forget is put in by hand.
    L.headerIntMap[9] = 1;
    L.removeHeaderTag(9);
    ASSERT_TRUE(tamb::splitHeader(L.headerRaw, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, 3u);
    EXPECT_EQ(L.headerIntMap.count(9), 0u);
}

TEST(LayoutDocument, CheckedSwitchesAndNames)
{
    Layout L;
    // Base tag 24 is the switch number and type tag 1 the checked state. Both boxes are checked,
    // but only switch 0 is listed; 128 is left out, though its checkbox entry remains.
    Bytes at128 = baseOf(0, 0, 1, 1, 0).i(24, 128).end().u8(1, 1).end().bytes();
    Bytes at0 = baseOf(0, 0, 1, 1, 0).i(24, 0).end().u8(1, 1).end().bytes();
    ASSERT_TRUE(tamb::parseZ20(Stream().endHeader().record(20, at128).record(20, at0).bytes(), L));
    EXPECT_EQ(L.checkedSwitches, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(L.checkboxes.size(), 2u);

    EXPECT_TRUE(tamb::isZendryLayoutName("a.tzk"));
    EXPECT_TRUE(tamb::isZendryLayoutName("GAME.TZK"));
    EXPECT_TRUE(tamb::isZendryLayoutName("a.Tzk"));
    // The extension alone is no layout name: something must stand before the dot. Upper and lower
    // case count the same.
    EXPECT_FALSE(tamb::isZendryLayoutName(".tzk"));
    EXPECT_FALSE(tamb::isZendryLayoutName("a.kpw"));
}

TEST(LayoutDocument, EncodeReportsProgress)
{
    Layout L;
    L.makeBlank(100, 100, 0);
    L.records.push_back(L.records[0]);
    std::vector<int> done;
    // Called once per record with a count that starts at 1; the copied record makes the total 2.
    tamb::encodeProgress() = [&](int d, int total, std::uint64_t bytes) {
        done.push_back(d);
        EXPECT_EQ(total, 2);
        EXPECT_GT(bytes, 8u);
    };
    L.encode();
    // The callback outlives this test and refers to the local list, so it must be cleared before
    // returning, or a later encode() would write to a dead variable.
    tamb::encodeProgress() = nullptr;
    EXPECT_EQ(done, (std::vector<int>{1, 2}));
}

} // namespace

namespace {

// Runs a parse with the dump switches on and returns what went to the standard error stream.
std::string dumpOf(const Bytes& stream)
{
    testsupport::ScopedEnv env;
    // Text still buffered must reach the real stream before the switch, or it would turn up in the
    // captured dump.
    std::fflush(stderr);
    std::FILE* tmp = std::tmpfile();
    // dup2 closes the old target of the descriptor, so this duplicate is the only way back to it.
    const int saved = dup(fileno(stderr));
    dup2(fileno(tmp), fileno(stderr));
    env.set("TAMB_Z20_DUMP", "1");
    env.set("TAMB_Z20_RECDUMP", "1");
    Layout L;
    tamb::parseZ20(stream, L);
    env.unset("TAMB_Z20_DUMP");
    env.unset("TAMB_Z20_RECDUMP");
    // Must come before the switch back, so that buffered lines land in the temporary file.
    std::fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    std::string text;
    // After dup2 both descriptors share one file position, which the dump has moved to the end.
    std::rewind(tmp);
    for (int c; (c = std::fgetc(tmp)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(tmp);
    return text;
}

TEST(Z20Stream, DiagnosticLines)
{
    // The first record starts at 20: 12 bytes for tag 10, then marker and zero word. Its
    // properties are 39 bytes (six base tags of 5, an end byte, 7 raw bytes, an end byte), 47 with
    // type and length. The walk stops at 32, just past the tag byte at 31.
    Bytes badBitmap = baseOf(0, 0, 5, 5, 0).end().raw({2, 'X', 'M', 70, 0, 0, 0}).end().bytes();
    Bytes unknownKind = baseOf(0, 0, 5, 5, 0).end().u8(1, 1).end().bytes();
    // Tag 56 announces one int in tag 57, the 9, which the dump shows as lamp 0=9.
    Bytes disc = baseOf(0, 0, 5, 5, 2).i(56, 1).ints(57, {9}).end().end().bytes();
    Bytes s = Stream()
                  .header(10, le32s({7}))
                  .endHeader()
                  .record(11, badBitmap)
                  .record(0, unknownKind)
                  .record(6, disc)
                  .record(8, baseOf(1, 2, 3, 4, 5).end().end())
                  .record(3, baseOf(1, 2, 3, 4, 6).end().end())
                  .record(4, Props().i(2, 0).end().end())
                  .bytes();
    const std::string text = dumpOf(s);
    // Each line is looked for anywhere in the text, so their order is not checked. The last one
    // comes from the type 4 record that starts with tag 2 and so becomes the tail.
    for (const char* line : {
             "[Z20-HDR] tag=10 len=4 val=7\n",
             "[Z20] cid=11 record at 20 (47 bytes) not parsed (property walk stopped at 32, ",
             "size/format at tag 0x0)\n  @8: 00",
             "[Z20] cid=0 record at",
             "class tag 0x1)",
             "[disc num=2] N=12 steps=96 r=0/0/0/0 s=53/53 lamps: 0=9\n",
             "[band num=5] 1,2 3x4 cls0A=absent base4C=absent horiz=1\n",
             "[reel num=6] base: 01=1 02=2 03=4 04=3 05=6 3d=0 | cls: | 39[0]={} 3a={}\n",
             "(unparsed record follows)\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
    }
}

} // namespace
