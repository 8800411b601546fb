/*
 * Checks that a layout becomes the right bytes, and that the bytes become the same layout again.
 * Some tests call buildExportStream directly and compare its output with written-out hex or with
 * the tag lists that recordsOf decodes. Others go through files: writeTemplate makes a container,
 * exportLayout puts the layout's stream into a new file based on it, and readLayout loads that
 * file. The template must therefore exist before an export can succeed. The last test makes
 * exports fail and checks that what stood at the target is unchanged.
 */
#include "layout/layoutexport.h"

#include "base/testsupport/tempdir.h"
#include "layout/container.h"
#include "layout/layout.h"
#include "layout/readlayout.h"
#include "layout/tests/builders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>

namespace {

using tamb::Bytes;
using testsupport::TempDir;
using testz20::fromHex;

// One record taken out of a stream: props holds its bytes without the 8-byte type and length head,
// and tags holds the same bytes decoded into the base and type lists.
struct Record {
    std::uint32_t type = 0;
    Bytes props;
    tamb::RecTags tags;
};

// The records after the header's end marker, each decoded into its tag lists.
std::vector<Record> recordsOf(const Bytes& stream)
{
    // Header entries are a key, a length and a value, and this length does not count the 8 bytes
    // before the value. Stepping over whole entries keeps a value of -1 from passing for the end
    // marker, since only the key position is compared. With two 4-byte entries the marker is found
    // at 24 and the records start at 32.
    std::size_t at = 0;
    while (at + 8 <= stream.size() && tamb::readLe32(stream.data() + at) != 0xFFFFFFFFu)
        at += 8 + tamb::readLe32(stream.data() + at + 4);
    at += 8;
    std::vector<Record> out;
    while (at + 8 <= stream.size()) {
        Record r;
        r.type = tamb::readLe32(stream.data() + at);
        // Unlike in the header, a record's length includes its own 8-byte head, so 8 is the least
        // it can be and props gets length - 8 bytes.
        const std::uint32_t length = tamb::readLe32(stream.data() + at + 4);
        EXPECT_GE(length, 8u);
        EXPECT_LE(at + length, stream.size());
        r.props.assign(stream.begin() + static_cast<long>(at + 8),
                       stream.begin() + static_cast<long>(at + length));
        // The extra parentheses are needed: the macro would otherwise split its argument at the
        // comma inside the braces.
        EXPECT_TRUE((tamb::LayoutRecord{r.type, r.props}.decode(r.tags))) << "record of type " << r.type;
        out.push_back(std::move(r));
        at += length;
    }
    // The walk must land exactly on the end, so a few stray bytes too short for another head are
    // also noticed.
    EXPECT_EQ(at, stream.size());
    return out;
}

// Keeps the stored order and any repeats, so comparing the result checks the order of the tags as
// well as which are present.
std::vector<int> tagsOf(const tamb::TagList& list)
{
    std::vector<int> out;
    for (const auto& e : list)
        out.push_back(e.tag);
    return out;
}

// Reads the value as consecutive 4-byte little-endian integers. A remainder of fewer than four
// bytes is ignored, and an empty value gives an empty list.
std::vector<std::int32_t> intsOf(const Bytes& value)
{
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i + 4 <= value.size(); i += 4)
        out.push_back(tamb::readLeI32(value.data() + i));
    return out;
}

// The base tags of a record that has nothing special to say, in the order they are written. In the
// hex strings of these tests they appear as 3d, 01, 02, 03, 04, 05, 07 and 3b. Tag 3 is the height
// and tag 4 the width, in that order.
const std::vector<int> kBaseBlock = {61, 1, 2, 3, 4, 5, 7, 59};

TEST(LayoutExport, EmptyLayoutIsHeaderEndMarkerAndBackground)
{
    tamb::Layout L;
    L.width = 640;
    L.height = 480;
    L.backgroundColour = 0x102030;
    // The keys are given out of order on purpose: the expected stream has 3 before 9. The value -1
    // looks like the end marker, which makes it a useful entry for a reader that must step by
    // lengths.
    L.headerIntMap = {{9, -1}, {3, 7}};
    // The record length 0x34 is 52: 8 for the head, 37 for the base tags, 1 for the zero that
    // closes them, 5 for the colour tag and 1 for the closing zero. The colour 0x102030 is stored
    // blue first, as 30 20 10 00.
    const Bytes expected = fromHex("03000000 04000000 07000000"
                                   "09000000 04000000 ffffffff"
                                   "ffffffff 00000000"
                                   "01000000 34000000"
                                   "3d00000000 0100000000 0200000000 03e0010000 0480020000 0500000000 0701 "
                                   "3b00000000 00"
                                   "0130201000 00");
    EXPECT_EQ(tamb::buildExportStream(L), expected);

    // A background picture replaces the colour.
    L.hasBackgroundPicture = true;
    L.backgroundPicture = testz20::bmp(2, 2, 24);
    const auto records = recordsOf(tamb::buildExportStream(L));
    // The background remains a single record; its type list now has tag 3 with the picture bytes
    // instead of tag 1 with the colour.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(tagsOf(records[0].tags.typeTags), std::vector<int>{3});
    EXPECT_EQ(tamb::RecTags::bytes(records[0].tags.typeTags, 3), L.backgroundPicture);
}

// Compares the record each case adds with exact bytes. A record is its type, its length, the base
// tags, a zero, the type tags and a zero. Colour order depends on the record: a label's font
// colour and the picture-font alpha's colour are stored red first, while lamps, buttons and the
// matrix alpha are stored blue first. A change that treats them alike breaks some of these cases.
TEST(LayoutExport, GoldenRecords)
{
    struct Case {
        const char* name;
        std::function<void(tamb::Layout&)> fill;
        const char* hex;
    };
    const Case cases[] = {
        {"label",
         [](tamb::Layout& L) {
             tamb::LayoutLabel l;
             // The text is base tag 0x28, as a length and the bytes 47 6f. Tag 0x27 packs the
             // font: name length, name, height 12, the bold byte and the colour 11 22 33 00. No
             // font name is set here, so the expected "Arial" comes from the entry's default.
             l.x = 1, l.y = 2, l.width = 30, l.height = 10, l.caption = "Go", l.fontHeight = 12;
             l.fontColour = 0x112233, l.fontBold = true, l.alignment = 1;
             L.labels.push_back(l);
         },
         "0a000000 4c000000"
         "3d00000000 0101000000 0202000000 030a000000 041e000000 0500000000 0701 3b00000000"
         "2802000000 476f"
         "2705000000 417269616c 0c000000 01 11223300 01"
         "00 0201 00"},
        {"shape lamp",
         [](tamb::Layout& L) {
             tamb::LayoutLamp l;
             // The number 5 is written twice, in base tag 5 and again as a list of one lamp: tag
             // 0x38 holds the count 1 and tag 0x39 the lamp. The two colours have no alpha in the
             // entry but are written with ff as the fourth byte.
             l.number = 5, l.x = 3, l.y = 4, l.width = 8, l.height = 9, l.onColour = 0x00FF00;
             l.offColour = 0x123456, l.shape = 4, l.roundPercent = 30;
             L.lamps.push_back(l);
         },
         "04000000 52000000"
         "3d00000000 0103000000 0204000000 0309000000 0408000000 0505000000 0701 3b00000000"
         "1c01000000 3801000000 3905000000"
         "00 0400ff00ff 06563412ff 0a04000000 0c1e000000 00"},
        {"button",
         [](tamb::Layout& L) {
             tamb::LayoutButton b;
             // The switch number 12 takes base tag 5, the place where a lamp has its lamp number.
             // The key 65 follows as 41 under tag 0x16. A lamp of -1 leaves nothing in the
             // expected bytes.
             b.switchNumber = 12, b.key = 65, b.x = 1, b.y = 1, b.width = 2, b.height = 2, b.lamp = -1;
             b.onColour = 0xAABBCC, b.coin = true, b.coinType = 3;
             L.buttons.push_back(b);
         },
         "05000000 42000000"
         "3d00000000 0101000000 0201000000 0302000000 0402000000 050c000000 0701 3b00000000"
         "1501 1641000000 1901 4903000000"
         "00 02ccbbaa00 00"},
        {"video 47",
         [](tamb::Layout& L) {
             tamb::LayoutVideo47 v;
             // The two settings have different widths: setting1 is a 4-byte integer under tag 1,
             // setting2 a single byte under tag 2.
             v.number = 2, v.x = 0, v.y = 0, v.width = 1, v.height = 1, v.setting1 = 9, v.setting2 = 1;
             L.videos47.push_back(v);
         },
         "2f000000 36000000"
         "3d00000000 0100000000 0200000000 0301000000 0401000000 0502000000 0701 3b00000000"
         "00 0109000000 0201 00"},
        {"matrix alpha",
         [](tamb::Layout& L) {
             tamb::LayoutDotAlpha d;
             // componentType is itself the record type, 26 = 0x1a. Tags 5 and 6 hold colours that
             // are not set here, so these two are written even at the entry's defaults, while type
             // tags 2 and 3 are absent.
             d.componentType = 26, d.dotSizeX = 3, d.onColour = 0xFF010203, d.dotSpacing = 2;
             L.dotAlphas.push_back(d);
         },
         "1a000000 48000000"
         "3d00000000 0100000000 0200000000 0300000000 0400000000 0500000000 0701 3b00000000"
         "00 0103000000 04030201ff 052c2c00ff 06000000ff 0702000000 00"},
        {"picture-font alpha",
         [](tamb::Layout& L) {
             // This alpha has no list of its own: hasAlpha switches the record on and the members
             // of the layout fill it. Type tag 3, the column count, precedes tag 1, the colour, so
             // the tags do not run in numeric order.
             L.hasAlpha = true;
             L.alphaX = 1, L.alphaY = 2, L.alphaWidth = 3, L.alphaHeight = 4, L.alphaColumns = 8;
             L.alphaColour = 0x00FF80, L.alphaReversed = true;
         },
         "07000000 3b000000"
         "3d00000000 0101000000 0202000000 0304000000 0403000000 0500000000 0701 3b00000000"
         "00 0308000000 0100ff8000 0501 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::Layout L;
        c.fill(L);
        const Bytes stream = tamb::buildExportStream(L);
        tamb::Layout background;
        // A default layout gives the header and background record alone. The cases leave both
        // untouched, so its size is the offset at which the added record starts. A case that set a
        // header integer or a background picture would shift that offset.
        const std::size_t skip = tamb::buildExportStream(background).size();
        ASSERT_GE(stream.size(), skip);
        const Bytes record(stream.begin() + static_cast<long>(skip), stream.end());
        // Comparing as hex text makes a failure print both records in the notation of the table.
        EXPECT_EQ(testz20::toHex(record.data(), record.size()),
                  testz20::toHex(fromHex(c.hex).data(), fromHex(c.hex).size()));
        recordsOf(stream); // every record walks as a well-formed tag list
    }
}

// Shows which tags disappear when a member has the value a reader would assume anyway, and which
// are written regardless. The records come out as the background, the seven-segment digit, the two
// blocks and the alpha, in that order.
TEST(LayoutExport, ValuesAtTheReaderDefaultsAreLeftOut)
{
    tamb::Layout L;
    tamb::LayoutSevenSeg s;
    s.number = 3;
    L.sevenSegs.push_back(s);
    tamb::LayoutSevenSegBlock unassigned;
    L.sevenSegBlocks.push_back(unassigned);
    tamb::LayoutSevenSegBlock slot40;
    // The highest assigned slot sets the length of the lamp list: with slot 40 in use the list has
    // 41 entries. Slots in between that have no lamp, such as 39, are stored as -1 so that later
    // ones keep their position.
    slot40.digitLamps[40] = 77;
    slot40.digitLamps[2] = 5;
    slot40.visible = false;
    L.sevenSegBlocks.push_back(slot40);
    tamb::LayoutAlpha a;
    a.style = 25;
    a.width = 160;
    a.count = 16;
    // A pitch of 0 is not written as 0: the test expects 160 / 16 = 10 in tag 13, the width shared
    // among the characters. An offset of 0 is still written, in tag 14.
    a.pitch = 0;
    a.offset = 0;
    L.alphas.push_back(a);
    L.hasAlpha = true; // a segment alpha was written: no picture-font record

    const auto records = recordsOf(tamb::buildExportStream(L));
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[1].type, 14u);
    EXPECT_EQ(tagsOf(records[1].tags.base), kBaseBlock);
    EXPECT_TRUE(records[1].tags.typeTags.empty());

    // A block without a single lamp has no count or list tag in its base part, but type tags 25
    // and 26 are present even so.
    EXPECT_EQ(tagsOf(records[2].tags.base), kBaseBlock);
    EXPECT_EQ(tagsOf(records[2].tags.typeTags), (std::vector<int>{25, 26}));

    const tamb::RecTags& block = records[3].tags;
    EXPECT_EQ(tamb::tagInt(block.base, 56, 0), 41);
    const auto slots = intsOf(tamb::RecTags::bytes(block.base, 57));
    ASSERT_EQ(slots.size(), 41u);
    EXPECT_EQ(slots[2], 5);
    EXPECT_EQ(slots[39], -1);
    EXPECT_EQ(slots[40], 77);
    EXPECT_EQ(tamb::RecTags::bytes(block.base, 7), Bytes{0});

    const tamb::RecTags& alpha = records[4].tags;
    EXPECT_EQ(records[4].type, 25u);
    EXPECT_EQ(tagsOf(alpha.typeTags), (std::vector<int>{1, 2, 3, 4, 12, 13, 14}));
    EXPECT_EQ(tamb::tagInt(alpha.typeTags, 13, -1), 10);
    EXPECT_EQ(tamb::tagInt(alpha.typeTags, 14, -1), 0);
}

// A reel's lamps are stored as a list of four with a leading -2, so lamp1 is entry 1 and not entry
// 0. Negative numbers mean no lamp, and when the three are negative the list is dropped
// altogether. Once one lamp is set, the others keep their own negative value: -1, 7, -2 becomes
// -2, -1, 7, -2. Zero is a real lamp number.
TEST(LayoutExport, ReelLampsAndPictures)
{
    struct Case {
        const char* name;
        std::int32_t lamp1, lamp2, lamp3;
        std::vector<std::int32_t> list; // base 57, empty when 56/57 are absent
    };
    const Case cases[] = {
        {"no lamps", -1, -2, -7, {}},
        {"lamp 2 only", -1, 7, -2, {-2, -1, 7, -2}},
        {"all three", 0, 1, 2, {-2, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::Layout L;
        tamb::LayoutReel r;
        r.lamp1 = c.lamp1, r.lamp2 = c.lamp2, r.lamp3 = c.lamp3;
        r.bandPicture = {'N', 'O', 'T', 'B', 'M', 'P', 0};
        r.lampMask = testz20::bmp(1, 1, 24);
        L.reels.push_back(r);
        const auto records = recordsOf(tamb::buildExportStream(L));
        ASSERT_EQ(records.size(), 2u);
        const tamb::RecTags& t = records[1].tags;
        EXPECT_EQ(tamb::findTag(t.base, 56) != nullptr, !c.list.empty());
        if (!c.list.empty()) {
            EXPECT_EQ(tamb::tagInt(t.base, 56, 0), 4);
            EXPECT_EQ(intsOf(tamb::RecTags::bytes(t.base, 57)), c.list);
        }
        // The band that is no BMP is left out; the rest of the record is written.
        EXPECT_EQ(tagsOf(t.typeTags), (std::vector<int>{4, 6, 15}));
    }
}

// The two kinds get different file names, so both can live in one folder. The check is an EXPECT
// because an ASSERT can only be used in a function that returns nothing.
std::string writeTemplate(const TempDir& dir, bool enciphered)
{
    const std::string path = dir.file(enciphered ? "cipher.kpw" : "plain.kpw");
    EXPECT_TRUE(tamb::writeContainerTemplate(path, enciphered, 77));
    return path;
}

// A layout with one or two entries in every list the export writes, none at reader defaults.
tamb::Layout fullLayout()
{
    tamb::Layout L;
    L.width = 1024;
    L.height = 768;
    L.backgroundColour = 0x405060;
    L.headerIntMap = {{2, 5}, {40, 1}};
    tamb::LayoutBitmap bm;
    bm.x = 4, bm.y = 5, bm.width = 6, bm.height = 7, bm.picture = testz20::bmp(2, 3, 24, 0, 0x11);
    L.bitmaps.push_back(bm);
    tamb::LayoutVideo v;
    v.number = 1, v.x = 10, v.y = 11, v.width = 300, v.height = 200;
    L.videos.push_back(v);
    tamb::LayoutVideo47 v47;
    v47.number = 2, v47.x = 1, v47.y = 2, v47.width = 3, v47.height = 4, v47.setting1 = 5, v47.setting2 = 6;
    L.videos47.push_back(v47);
    tamb::LayoutLabel lb;
    lb.x = 20, lb.y = 21, lb.width = 80, lb.height = 14, lb.caption = "Hold", lb.alignment = 0;
    lb.fontHeight = 10, lb.fontBold = true, lb.fontColour = 0x0000FF, lb.fontName = "Tahoma";
    L.labels.push_back(lb);
    tamb::LayoutLampImage li;
    li.number = 17, li.x = 30, li.y = 31, li.width = 16, li.height = 17;
    li.onPicture = testz20::bmp(1, 1, 24, 0, 0x22), li.offPicture = testz20::bmp(1, 1, 24, 0, 0x33);
    L.lampImages.push_back(li);
    tamb::LayoutLamp lp;
    lp.number = 18, lp.x = 40, lp.y = 41, lp.width = 12, lp.height = 13, lp.shape = 5, lp.roundPercent = 40;
    lp.onColour = 0xFF8000, lp.offColour = 0x203040, lp.caption = "Win", lp.fontHeight = 9;
    lp.fontColour = 0x00FF00, lp.fontName = "Arial";
    L.lamps.push_back(lp);
    tamb::LayoutSevenSeg s;
    s.number = 4, s.x = 50, s.y = 51, s.width = 20, s.height = 30, s.thickness = 4, s.spacing = 2;
    s.horizontalSpacing = 11, s.verticalSpacing = 7, s.backgroundColour = 0xFF010101, s.onColour = 0xFF00FF00;
    s.offColour = 0xFF101010, s.pointRight = false, s.pointOn = true, s.sixteenSegments = true;
    s.programmable = true, s.slope = 8, s.zeroOn = true, s.chop = 60, s.centre = 40, s.style = 2;
    s.rotation = 90, s.shift = 3, s.digitAlpha = true, s.pointOff = true;
    L.sevenSegs.push_back(s);
    tamb::LayoutSevenSegBlock b;
    b.x = 60, b.y = 61, b.width = 200, b.height = 50, b.visible = false, b.thickness = 5, b.spacing = 2;
    b.horizontalSpacing = 60, b.verticalSpacing = 70, b.backgroundColour = 0xFF020202,
    b.onColour = 0xFFFFFF00;
    b.offColour = 0xFF202020, b.pointRight = false, b.fourteenSegments = true, b.slant = 9, b.chop = 70;
    b.centre = 45, b.blockStyle = 1, b.angle = 15, b.rows = 2, b.columns = 8, b.rowSpacing = 3;
    b.columnSpacing = 4, b.digitWidth = 25, b.digitHeight = 22, b.offset = 6;
    // A different position is changed in each of the six tables, so two tables exchanged on the
    // way would be noticed. The first five are marked with a 1 and the last with a 0.
    for (int k = 0; k < 6; ++k)
        b.digitTables[k][static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k == 5 ? 0 : 1);
    b.digitEntries[3][4] = 99;
    b.digitLamps[5] = 123;
    L.sevenSegBlocks.push_back(b);
    tamb::LayoutButton bt;
    bt.switchNumber = 33, bt.key = 66, bt.x = 70, bt.y = 71, bt.width = 40, bt.height = 20, bt.lamp = 19;
    bt.onColour = 0x00FFAA, bt.coin = true, bt.coinType = 4, bt.caption = "Start", bt.fontName = "Verdana";
    bt.fontHeight = 11, bt.fontColour = 0x101010, bt.onPicture = testz20::bmp(1, 1, 24, 0, 0x44);
    bt.offPicture = testz20::bmp(1, 1, 24, 0, 0x55);
    L.buttons.push_back(bt);
    tamb::LayoutReel r;
    r.number = 2, r.x = 80, r.y = 81, r.width = 70, r.height = 140, r.lamp1 = 20, r.lamp2 = 21, r.lamp3 = 22;
    r.lampsShown = true, r.stops = 16, r.machineStops = 20, r.machineSteps = 200, r.reelHeight = 150;
    r.winLines = 3, r.bandOffset = 4, r.optoFlag = 1, r.machineInverted = true, r.reversed = true;
    r.steps = 200;
    r.bandPicture = testz20::bmp(1, 4, 24, 0, 0x66), r.lampMask = testz20::bmp(1, 1, 24, 0, 0x77);
    r.extraPicture = testz20::bmp(1, 1, 24, 0, 0x88);
    L.reels.push_back(r);
    tamb::LayoutDotAlpha d;
    d.componentType = 19, d.number = 1, d.x = 90, d.y = 91, d.width = 100, d.height = 20, d.dotSizeX = 3;
    d.dotSizeY = 4, d.setting3 = 20, d.digitSpacing = 5, d.dotSpacing = 2, d.onColour = 0xFF123456;
    d.offColour = 0xFF654321, d.backgroundColour = 0xFF000001;
    L.dotAlphas.push_back(d);
    // push_back stored a copy, so these changes affect only the second entry. It has the other
    // component type and keeps the remaining values of the first.
    d.componentType = 26, d.digitSpacing = 0, d.number = 2;
    L.dotAlphas.push_back(d);
    tamb::LayoutAlpha a;
    a.style = 25, a.number = 0, a.x = 100, a.y = 101, a.width = 320, a.height = 40, a.count = 16;
    a.reversed = true, a.onColour = 0xFF00FF01, a.dimColour = 0xFF002001, a.background = 0xFF000002;
    a.thickness = 2.5f, a.gap = 1.0f, a.marginX = 6.0f, a.marginY = 3.0f, a.slant = 7.5f,
    a.centreRatio = 50.0f;
    a.font = 2, a.pitch = 18, a.offset = 7, a.sixteenSegment = false;
    L.alphas.push_back(a);
    return L;
}

// Runs a full layout through a file with both kinds of template. Comparing the two streams alone
// would not be enough: a member that the export never writes is missing from both and goes
// unnoticed. The checks on single members below close that gap, and a new exported member needs
// one as well.
TEST(LayoutExport, ExportThenReadGivesTheSameEntries)
{
    TempDir dir;
    const tamb::Layout L = fullLayout();
    for (bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered template" : "plain template");
        const std::string out = dir.file(enciphered ? "c.kpw" : "p.kpw");
        ASSERT_TRUE(tamb::exportLayout(L, writeTemplate(dir, enciphered), out));
        tamb::Layout B;
        ASSERT_TRUE(tamb::readLayout(out, B));
        // Exporting what was read gives the same stream: nothing is lost or changed on the way.
        EXPECT_EQ(tamb::buildExportStream(B), tamb::buildExportStream(L));

        EXPECT_EQ(B.width, 1024);
        EXPECT_EQ(B.height, 768);
        EXPECT_EQ(B.backgroundColour, 0x405060u);
        EXPECT_EQ(B.headerInt(2, 0), 5);
        // The list sizes are asserted before an element is used, because indexing an empty vector
        // would be undefined behaviour instead of a plain failure.
        ASSERT_EQ(B.bitmaps.size(), 1u);
        EXPECT_EQ(B.bitmaps[0].picture, L.bitmaps[0].picture);
        EXPECT_EQ(B.bitmaps[0].height, 7);
        ASSERT_EQ(B.videos.size(), 1u);
        EXPECT_EQ(B.videos[0].width, 300);
        ASSERT_EQ(B.videos47.size(), 1u);
        EXPECT_EQ(B.videos47[0].setting2, 6);
        ASSERT_EQ(B.labels.size(), 1u);
        EXPECT_EQ(B.labels[0].caption, "Hold");
        EXPECT_EQ(B.labels[0].alignment, 0);
        EXPECT_EQ(B.labels[0].fontColour, 0x0000FFu);
        EXPECT_EQ(B.labels[0].fontName, "Tahoma");
        EXPECT_TRUE(B.labels[0].fontBold);
        ASSERT_EQ(B.lampImages.size(), 1u);
        EXPECT_EQ(B.lampImages[0].number, 17);
        EXPECT_EQ(B.lampImages[0].offPicture, L.lampImages[0].offPicture);
        ASSERT_EQ(B.lamps.size(), 1u);
        EXPECT_EQ(B.lamps[0].onColour, 0xFF8000u);
        EXPECT_EQ(B.lamps[0].offColour, 0x203040u);
        EXPECT_EQ(B.lamps[0].shape, 5);
        EXPECT_EQ(B.lamps[0].roundPercent, 40);
        EXPECT_EQ(B.lamps[0].caption, "Win");
        ASSERT_EQ(B.sevenSegs.size(), 1u);
        const tamb::LayoutSevenSeg &s = B.sevenSegs[0], &s0 = L.sevenSegs[0];
        EXPECT_EQ(std::tie(s.number, s.thickness, s.spacing, s.horizontalSpacing, s.verticalSpacing, s.slope,
                           s.chop, s.centre, s.style, s.rotation, s.shift),
                  std::tie(s0.number, s0.thickness, s0.spacing, s0.horizontalSpacing, s0.verticalSpacing,
                           s0.slope, s0.chop, s0.centre, s0.style, s0.rotation, s0.shift));
        EXPECT_EQ(std::tie(s.backgroundColour, s.onColour, s.offColour),
                  std::tie(s0.backgroundColour, s0.onColour, s0.offColour));
        EXPECT_EQ(std::tie(s.pointRight, s.pointOn, s.sixteenSegments, s.programmable, s.zeroOn, s.digitAlpha,
                           s.pointOff),
                  std::tie(s0.pointRight, s0.pointOn, s0.sixteenSegments, s0.programmable, s0.zeroOn,
                           s0.digitAlpha, s0.pointOff));
        ASSERT_EQ(B.sevenSegBlocks.size(), 1u);
        const tamb::LayoutSevenSegBlock &b = B.sevenSegBlocks[0], &b0 = L.sevenSegBlocks[0];
        EXPECT_EQ(std::tie(b.visible, b.pointRight, b.fourteenSegments),
                  std::tie(b0.visible, b0.pointRight, b0.fourteenSegments));
        EXPECT_EQ(std::tie(b.thickness, b.slant, b.chop, b.centre, b.blockStyle, b.angle, b.rows, b.columns,
                           b.rowSpacing, b.columnSpacing, b.digitWidth, b.digitHeight, b.offset),
                  std::tie(b0.thickness, b0.slant, b0.chop, b0.centre, b0.blockStyle, b0.angle, b0.rows,
                           b0.columns, b0.rowSpacing, b0.columnSpacing, b0.digitWidth, b0.digitHeight,
                           b0.offset));
        EXPECT_EQ(b.digitTables, b0.digitTables);
        EXPECT_EQ(b.digitEntries, b0.digitEntries);
        EXPECT_EQ(b.digitLamps, b0.digitLamps);
        // A lamp's button would come first; this layout has none.
        ASSERT_EQ(B.buttons.size(), 1u);
        const tamb::LayoutButton &t = B.buttons[0], &t0 = L.buttons[0];
        EXPECT_EQ(std::tie(t.switchNumber, t.key, t.lamp, t.onColour, t.coin, t.coinType, t.caption),
                  std::tie(t0.switchNumber, t0.key, t0.lamp, t0.onColour, t0.coin, t0.coinType, t0.caption));
        EXPECT_EQ(t.offPicture, t0.offPicture);
        ASSERT_EQ(B.reels.size(), 1u);
        const tamb::LayoutReel &r = B.reels[0], &r0 = L.reels[0];
        EXPECT_EQ(std::tie(r.lamp1, r.lamp2, r.lamp3, r.lampsShown, r.machineStops, r.machineSteps,
                           r.reelHeight, r.winLines, r.bandOffset, r.optoFlag, r.machineInverted),
                  std::tie(r0.lamp1, r0.lamp2, r0.lamp3, r0.lampsShown, r0.machineStops, r0.machineSteps,
                           r0.reelHeight, r0.winLines, r0.bandOffset, r0.optoFlag, r0.machineInverted));
        EXPECT_EQ(std::tie(r.reversed, r.steps), std::tie(r0.reversed, r0.steps)) << "the band's direction";
        EXPECT_EQ(std::tie(r.bandPicture, r.lampMask, r.extraPicture),
                  std::tie(r0.bandPicture, r0.lampMask, r0.extraPicture));
        ASSERT_EQ(B.dotAlphas.size(), 2u);
        // The order within the list must survive too: type 19 comes first and type 26 second, as
        // they were added.
        for (std::size_t i = 0; i < 2; ++i) {
            const tamb::LayoutDotAlpha &d = B.dotAlphas[i], &d0 = L.dotAlphas[i];
            EXPECT_EQ(std::tie(d.componentType, d.number, d.dotSizeX, d.dotSizeY, d.setting3, d.digitSpacing,
                               d.dotSpacing, d.onColour, d.offColour, d.backgroundColour),
                      std::tie(d0.componentType, d0.number, d0.dotSizeX, d0.dotSizeY, d0.setting3,
                               d0.digitSpacing, d0.dotSpacing, d0.onColour, d0.offColour,
                               d0.backgroundColour));
        }
        ASSERT_EQ(B.alphas.size(), 1u);
        const tamb::LayoutAlpha &a = B.alphas[0], &a0 = L.alphas[0];
        EXPECT_EQ(std::tie(a.style, a.count, a.reversed, a.onColour, a.dimColour, a.background, a.font,
                           a.pitch, a.offset, a.sixteenSegment),
                  std::tie(a0.style, a0.count, a0.reversed, a0.onColour, a0.dimColour, a0.background, a0.font,
                           a0.pitch, a0.offset, a0.sixteenSegment));
        // Exact comparison of floats works here because values such as 2.5, 7.5 and 50 have an
        // exact binary form. A value like 0.1 would need more thought if it were stored at another
        // precision.
        EXPECT_EQ(std::tie(a.thickness, a.gap, a.marginX, a.marginY, a.slant, a.centreRatio),
                  std::tie(a0.thickness, a0.gap, a0.marginX, a0.marginY, a0.slant, a0.centreRatio));
    }
}

TEST(LayoutExport, CaptionsAndLampColoursSurviveTheReader)
{
    TempDir dir;
    const std::string tpl = writeTemplate(dir, false);
    struct Case {
        const char* name;
        std::string caption; // as held in the entry
        std::string readBack;
        std::uint32_t colour;
    };
    // The literals are split after a hex escape because the escape would otherwise take the
    // following "1" as another digit. The bytes E4 B8 begin a three-byte UTF-8 character that
    // never ends, so that caption is not valid UTF-8 and must still come back byte for byte.
    const Case cases[] = {
        {"plain", "Hold", "Hold", 0x123456},
        {"UTF-8",
         "\xC2\xA3"
         "1",
         "\xC2\xA3"
         "1",
         0x0000FF},
        {"8-bit text of a stored form",
         "\xA3"
         "1",
         "\xA3"
         "1",
         0x000000},
        {"not one encoding", "a\xE4\xB8", "a\xE4\xB8", 0x0000FE},
        {"darkest green", "", "", 0x000100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::Layout L;
        tamb::LayoutLabel label;
        label.caption = c.caption;
        L.labels.push_back(label);
        tamb::LayoutLamp lamp;
        lamp.caption = c.caption;
        // The same colour goes into both members, so near-black values such as 0x000100 are tried
        // as an on colour and as an off colour. Neither may be taken for unset or rounded to
        // black.
        lamp.onColour = c.colour;
        lamp.offColour = c.colour;
        L.lamps.push_back(lamp);
        const std::string out = dir.file("captions.kpw");
        ASSERT_TRUE(tamb::exportLayout(L, tpl, out));
        tamb::Layout B;
        ASSERT_TRUE(tamb::readLayout(out, B));
        ASSERT_EQ(B.labels.size(), 1u);
        EXPECT_EQ(B.labels[0].caption, c.readBack);
        ASSERT_EQ(B.lamps.size(), 1u);
        EXPECT_EQ(B.lamps[0].caption, c.readBack);
        EXPECT_EQ(B.lamps[0].onColour, c.colour);
        EXPECT_EQ(B.lamps[0].offColour, c.colour);
    }
}

TEST(LayoutExport, UnusableTemplatesWriteNothing)
{
    TempDir dir;
    const tamb::Layout L = fullLayout();
    const std::string target = dir.file("out.kpw");
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is complete when the export opens it.
    auto write = [](const std::string& path, const Bytes& b) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    };
    Bytes notContainer(200, 'x');
    write(dir.file("junk.kpw"), notContainer);
    write(dir.file("short.kpw"), {'A', 'A', 'C', 'S', 0});
    struct Case {
        const char* name;
        std::string templatePath;
    };
    const Case cases[] = {
        {"missing", dir.file("absent.kpw")},
        {"not a container", dir.file("junk.kpw")},
        {"shorter than a header", dir.file("short.kpw")},
    };
    const Bytes old = {'o', 'l', 'd'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is written afresh for each case, so leftovers of one case cannot hide damage
        // done by the next.
        write(target, old);
        EXPECT_FALSE(tamb::exportLayout(L, c.templatePath, target));
        std::ifstream in(target, std::ios::binary);
        EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), old);
    }
    // A good template, but a target that cannot be replaced (a folder with a file in it).
    const std::string folder = dir.file("folder.kpw");
    // A folder that is not empty can be neither overwritten as a file nor replaced by a rename.
    // The export must report failure and leave the file inside alone.
    std::filesystem::create_directory(folder);
    write(folder + "/keep", old);
    EXPECT_FALSE(tamb::exportLayout(L, writeTemplate(dir, false), folder));
    std::ifstream kept(folder + "/keep", std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), old);
}

} // namespace
