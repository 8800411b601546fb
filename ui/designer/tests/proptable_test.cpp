// The property table against a transcription of its own, its invariants, and the read and
// store rules the properties window and the merge commands share.
#include "ui/designer/proptable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using designer::PropertyDescriptor;

namespace {

// Cuts at every comma and knows no quoting, so a cell of the fixture must not contain one. An
// empty cell in the middle is kept, but one at the end of the line is lost: "a,b," gives two
// cells. The fixture therefore has to write "-" in an empty last column to reach its 12 cells.
std::vector<std::string> splitCsv(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ','))
        cells.push_back(cell);
    return cells;
}

// Base 0 lets a cell be decimal or hexadecimal with 0x. Reading into 64 bits first matters for
// colours: 0xFFFFFF00 is 4294967040, too large for std::stoi, and the cast brings it to -256, the
// same 32 bits as a signed value.
std::int32_t parseNumber(const std::string& s)
{
    return static_cast<std::int32_t>(std::stoll(s, nullptr, 0));
}

// Builds a four-byte tag value with the low byte first, so 11 becomes 11, 0, 0, 0. The cast to
// unsigned keeps the bit pattern of a negative value.
tamb::Bytes le32(std::int32_t v)
{
    tamb::Bytes b;
    tamb::appendLe32(b, static_cast<std::uint32_t>(v));
    return b;
}

// Fetches a row that must exist. A function that returns a value cannot use ASSERT, so a failed
// lookup is recorded and a default descriptor goes back to the caller.
PropertyDescriptor row(int type, const char* control)
{
    PropertyDescriptor d;
    EXPECT_TRUE(designer::findDescriptor(type, control, d)) << control;
    return d;
}

} // namespace

// Reads the fixture and the table in step, so the order of the rows counts as well as their
// content. Adding, moving or changing a row in the table needs the same change in the CSV file,
// and a new row also needs both totals at the end raised.
TEST(PropertyTable, MatchesTheTranscriptionRowByRow)
{
    std::ifstream in(DESIGNER_FIXTURES "/property_table.csv");
    ASSERT_TRUE(in) << "fixture missing";
    std::string line;
    std::getline(in, line); // header
    const std::vector<PropertyDescriptor>& table = designer::propertyDescriptors();
    std::size_t i = 0;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        const std::vector<std::string> c = splitCsv(line);
        ASSERT_EQ(c.size(), 12u) << line;
        // Guards table[i] below. It catches a fixture longer than the table, while the counts
        // after the loop catch one that is shorter.
        ASSERT_LT(i, table.size()) << "table ends before row " << line;
        const PropertyDescriptor& d = table[i];
        SCOPED_TRACE("row " + std::to_string(i) + ": " + line);
        EXPECT_EQ(d.type, std::stoi(c[0]));
        EXPECT_STREQ(d.control, c[1].c_str());
        EXPECT_EQ(d.index, std::stoi(c[2]));
        EXPECT_EQ(d.store, c[3][0]);
        EXPECT_EQ(d.pageTags[0], std::stoi(c[4]));
        EXPECT_EQ(d.pageTags[1], std::stoi(c[5]));
        EXPECT_EQ(d.pageTags[2], std::stoi(c[6]));
        EXPECT_EQ(d.fallbackTag, std::stoi(c[7]));
        EXPECT_EQ(d.width, c[8][0]);
        EXPECT_EQ(d.kind, c[9][0]);
        EXPECT_EQ(d.hasDefault, c[10] != "-");
        // "-" stands for no default, and the value must then be 0, not merely ignored. A default
        // of 0 written out as a number differs from this only in hasDefault.
        EXPECT_EQ(d.defaultValue, c[10] == "-" ? 0 : parseNumber(c[10]));
        // The element is compared only where the fixture gives one. A row of kind 'n' must give
        // one, so leaving the cell at "-" for that kind is a failure.
        if (c[11] != "-")
            EXPECT_EQ(d.element, std::stoi(c[11]));
        else
            EXPECT_NE(d.kind, 'n');
        ++i;
    }
    EXPECT_EQ(i, 458u);
    EXPECT_EQ(table.size(), 458u);
}

// Checks rules that hold across the table, whatever its rows contain, so they also cover rows that
// were added to the table and the fixture alike.
TEST(PropertyTable, KeepsItsInvariants)
{
    std::set<std::pair<int, std::string>> controls;
    std::set<std::pair<int, int>> colours;
    std::set<int> typesSeen;
    int lastType = -1;
    for (const PropertyDescriptor& d : designer::propertyDescriptors()) {
        SCOPED_TRACE(std::string(d.control));
        // Rows of one type stay together.
        if (d.type != lastType) {
            // insert reports false for a type seen before. With rows of types 3, 4, 3 the third
            // row starts a new run, finds 3 already in the set and fails.
            EXPECT_TRUE(typesSeen.insert(d.type).second) << "type " << d.type << " split";
            lastType = d.type;
        }
        // Rows are looked up by type and control name, so a second row with the same pair would be
        // ambiguous.
        EXPECT_TRUE(controls.insert({d.type, d.control}).second) << "two rows for one control";
        // colourField finds a colour by type and index alone and takes the first match, so a
        // second colour with that index could never be reached.
        if (d.kind == 'c')
            EXPECT_TRUE(colours.insert({d.type, d.index}).second) << "two colours with one index";
        if (d.pageTags[0] != d.pageTags[1] || d.pageTags[0] != d.pageTags[2])
            EXPECT_EQ(d.type, 4) << "page tags differ outside the lamp";
        // A fallback tag of 0 means that there is none. The fallback is read from the base list
        // after the type's own tag, so it makes sense only for a row with store 'p'. A 'b' row
        // reads the base list to begin with.
        if (d.fallbackTag != 0) {
            EXPECT_EQ(d.store, 'p');
            EXPECT_TRUE(d.fallbackTag == 60 || d.fallbackTag == 64 || d.fallbackTag == 76);
        }
        EXPECT_TRUE(d.store == 'p' || d.store == 'b');
        // These are the nine letters that the form test maps to control classes. A new kind has to
        // be added in both places.
        EXPECT_NE(std::string("kKifncbrx").find(d.kind), std::string::npos);
        EXPECT_NE(std::string("14BF").find(d.width), std::string::npos);
    }
    // The same rows come back every time: one table for the process.
    EXPECT_EQ(&designer::propertyDescriptors(), &designer::propertyDescriptors());
}

// Types 0, 1 and 7 answer 1 and not 0, so a caller may count on at least one slot for them.
TEST(PropertyTable, LampSlotCounts)
{
    const std::map<int, int> counts = {{3, 15},  {4, 12}, {5, 2},  {41, 2},  {6, 64}, {8, 40}, {14, 16},
                                       {28, 48}, {38, 4}, {39, 4}, {45, 24}, {1, 1},  {7, 1},  {0, 1}};
    for (auto [type, n] : counts)
        EXPECT_EQ(designer::lampSlotCount(type), n) << "type " << type;
}

TEST(PropertyTable, ColourFieldFindsTheColourRowByIndex)
{
    struct Case {
        int type, index;
        bool found;
        char store;
        int tag;
        bool hasDefault;
        std::int32_t def;
    };
    const Case cases[] = {
        {1, 0, true, 'p', 1, true, static_cast<std::int32_t>(0xFFF0F0F0u)},
        {1, 23, true, 'p', 7, false, 0},
        // A lamp's per-page colour gives its page-1 tag.
        {4, 3, true, 'p', 5, true, static_cast<std::int32_t>(0xFFFFFF00u)},
        {4, 1, true, 'p', 6, true, static_cast<std::int32_t>(0xFFF0F0F0u)},
        // Index 14 of a background is an edit, not a colour.
        {1, 14, false, 0, 0, false, 0},
        {999, 0, false, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        char store = 0;
        int tag = 0;
        bool hasDefault = false;
        std::int32_t def = 0;
        ASSERT_EQ(designer::colourField(c.type, c.index, store, tag, hasDefault, def), c.found)
            << c.type << "/" << c.index;
        // For a row that is not found only the return value is checked. What the call leaves in
        // its output arguments is not fixed by this test.
        if (!c.found)
            continue;
        EXPECT_EQ(store, c.store);
        EXPECT_EQ(tag, c.tag);
        EXPECT_EQ(hasDefault, c.hasDefault);
        EXPECT_EQ(def, c.def);
    }
    // Whatever the type, the answer is the first colour row with the index in table order.
    for (const PropertyDescriptor& d : designer::propertyDescriptors()) {
        if (d.kind != 'c')
            continue;
        char store = 0;
        int tag = 0;
        bool hasDefault = false;
        std::int32_t def = 0;
        ASSERT_TRUE(designer::colourField(d.type, d.index, store, tag, hasDefault, def));
        for (const PropertyDescriptor& e : designer::propertyDescriptors()) {
            // Repeats the search in the plainest way and stops at the first match, as a reference
            // for colourField. The tag compared is that of page 1, since colourField takes no
            // page.
            if (e.type == d.type && e.kind == 'c' && e.index == d.index) {
                EXPECT_EQ(tag, e.pageTags[0]) << d.control;
                break;
            }
        }
    }
}

// Fixes the order in which a field is looked for: the page's tag in the row's own list, then the
// fallback tag in the base list, then the default. Only when all three are missing is the field
// not found, and the value is then 0.
TEST(PropertyTable, ReadRule)
{
    struct Case {
        const char* what;
        int type;
        const char* control;
        tamb::TagList base;
        tamb::TagList typeTags;
        int firstLamp;
        bool found;
        std::int32_t value;
    };
    const std::int32_t yellow = static_cast<std::int32_t>(0xFFFFFF00u);
    // The page is firstLamp / 4, taken modulo 3, so 0, 4 and 8 pick tags 5, 51 and 67, and 12 is
    // back at 5. A missing page tag does not borrow the value of page 1. One byte reads as
    // unsigned, two or three count as present but give 0, and from five bytes the first four are
    // used: 1, 1, 0, 0 is 1 + 256 = 257.
    const Case cases[] = {
        {"lamp colour 2, page 1",
         4,
         "LampColour2",
         {},
         {{5, le32(11)}, {51, le32(22)}, {67, le32(33)}},
         0,
         true,
         11},
        {"lamp colour 2, page 2",
         4,
         "LampColour2",
         {},
         {{5, le32(11)}, {51, le32(22)}, {67, le32(33)}},
         4,
         true,
         22},
        {"lamp colour 2, page 3",
         4,
         "LampColour2",
         {},
         {{5, le32(11)}, {51, le32(22)}, {67, le32(33)}},
         8,
         true,
         33},
        {"pages wrap after three",
         4,
         "LampColour2",
         {},
         {{5, le32(11)}, {51, le32(22)}, {67, le32(33)}},
         12,
         true,
         11},
        {"page 2 without its tag takes the default", 4, "LampColour2", {}, {{5, le32(11)}}, 4, true, yellow},
        {"off colour, page 1", 4, "LampColourOff", {}, {{6, le32(44)}, {51, le32(22)}}, 0, true, 44},
        {"off colour, page 2", 4, "LampColourOff", {}, {{6, le32(44)}, {51, le32(22)}}, 4, true, 44},
        {"off colour, page 3", 4, "LampColourOff", {}, {{6, le32(44)}, {51, le32(22)}}, 8, true, 44},
        {"reversed from base 64 alone", 3, "ReelReversed", {{64, {1}}}, {}, 0, true, 1},
        {"reversed: the type tag wins", 3, "ReelReversed", {{64, {1}}}, {{19, {0}}}, 0, true, 0},
        {"reversed: neither", 3, "ReelReversed", {}, {}, 0, false, 0},
        {"empty value is absent", 3, "ReelReversed", {{64, {1}}}, {{19, {}}}, 0, true, 1},
        {"empty value without fallback or default", 3, "ReelHeight", {}, {{17, {}}}, 0, false, 0},
        {"two bytes are present, 0", 3, "ReelHeight", {}, {{17, {7, 7}}}, 0, true, 0},
        {"three bytes are present, 0", 3, "ReelStops", {}, {{4, {7, 7, 7}}}, 0, true, 0},
        {"one byte", 3, "ReelHeight", {}, {{17, {200}}}, 0, true, 200},
        {"more than four bytes read the first four",
         3,
         "ReelHeight",
         {},
         {{17, {1, 1, 0, 0, 9}}},
         0,
         true,
         257},
        {"negative int32", 3, "ReelHeight", {}, {{17, le32(-5)}}, 0, true, -5},
        {"default when absent", 3, "ReelStops", {}, {}, 0, true, 16},
        {"no outline default 1", 4, "NoOutline", {}, {}, 0, true, 1},
        {"base store", 3, "ReelNumber", {{5, le32(9)}}, {{5, le32(1)}}, 0, true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tamb::RecTags rec;
        rec.type = c.type;
        rec.base = c.base;
        rec.typeTags = c.typeTags;
        const PropertyDescriptor d = row(c.type, c.control);
        // A value that no case expects, so the comparison below also proves that readField writes
        // its output when it finds nothing.
        std::int32_t value = -12345;
        EXPECT_EQ(designer::readField(rec, d, c.firstLamp, value), c.found);
        EXPECT_EQ(value, c.value);
    }
}

TEST(PropertyTable, LookupIsByTypeAndExactName)
{
    PropertyDescriptor d;
    // Another type's control is not found, nor a name in another case.
    EXPECT_FALSE(designer::findDescriptor(3, "DotOnColour", d));
    EXPECT_TRUE(designer::findDescriptor(13, "DotOnColour", d));
    EXPECT_EQ(d.type, 13);
    EXPECT_FALSE(designer::findDescriptor(3, "reelstops", d));
    EXPECT_FALSE(designer::findDescriptor(3, "", d));
    ASSERT_TRUE(designer::findDescriptor(3, "ReelLamp15", d));
    // ReelLamp15 is the last of the 15 lamp slots of type 3. The element counts from 0, hence 14,
    // and it is a different number from the index, which is the control's Tag.
    EXPECT_EQ(d.index, 30);
    EXPECT_EQ(d.element, 14);
}

// Uses the lookup that also takes the result of decoding. The same controls are asked of a whole
// record and of a damaged copy, and only the whole one may find them.
TEST(PropertyTable, UndecodableRecordFindsNothing)
{
    tamb::RecTags reel = tamb::RecTags::make(3, 10, 10, 40, 120, 1);
    const std::optional<tamb::LayoutRecord> whole = tamb::encodeRecord(reel);
    ASSERT_TRUE(whole.has_value());
    tamb::LayoutRecord good = *whole;
    // Cut into its last value: the walk runs out inside it.
    tamb::LayoutRecord cut = good;
    cut.props = tamb::Bytes(good.props.data(), good.props.data() + good.props.size() - 3);
    for (const tamb::LayoutRecord* r : {&good, &cut}) {
        tamb::RecTags shown;
        const bool decoded = r->decode(shown);
        // The type is set by hand after decoding, so that it is right for both records. The lookup
        // can then fail only because of the decoded flag, not because of a wrong type.
        shown.type = static_cast<int>(r->type);
        PropertyDescriptor d;
        for (const char* control : {"ReelStops", "ReelReversed", "ReelLamp1", "ReelBand"})
            EXPECT_EQ(designer::findDescriptor(shown, decoded, control, d), r == &good) << control;
    }
}

// Stores through the three kinds of row, with a fallback, with a tag per page and in the base
// list, and reads two of them back. A value must be written where readField looks first, or the
// old one would still be shown.
TEST(PropertyTable, StoreRuleMirrorsTheReadRule)
{
    // Through a fallback: the base tag always, the type tag only when the record has it.
    tamb::RecTags reel;
    reel.type = 3;
    const PropertyDescriptor reversed = row(3, "ReelReversed");
    designer::storeField(reel, reversed, 0, 1);
    ASSERT_NE(tamb::findTag(reel.base, 64), nullptr);
    EXPECT_EQ(tamb::findTag(reel.base, 64)->value, tamb::Bytes{1});
    EXPECT_EQ(tamb::findTag(reel.typeTags, 19), nullptr);
    // The type tag is now present and holds 0. It wins over the base tag when read, so a store
    // that wrote only base tag 64 would still read back as 0.
    tamb::setTagByte(reel.typeTags, 19, 0);
    designer::storeField(reel, reversed, 0, 1);
    EXPECT_EQ(tamb::findTag(reel.typeTags, 19)->value, tamb::Bytes{1});
    std::int32_t v = 0;
    EXPECT_TRUE(designer::readField(reel, reversed, 0, v));
    EXPECT_EQ(v, 1);

    // The width follows the tag's kind, and the page picks the tag.
    tamb::RecTags lamp;
    lamp.type = 4;
    // First lamp 8 is the third page, so the value goes to tag 67, and tag 5 of the first page
    // must stay absent.
    designer::storeField(lamp, row(4, "LampColour2"), 8, 0x123456);
    ASSERT_NE(tamb::findTag(lamp.typeTags, 67), nullptr);
    EXPECT_EQ(tamb::findTag(lamp.typeTags, 67)->value.size(),
              static_cast<std::size_t>(tamb::scalarTagWidth(4, 67, false) == 1 ? 1 : 4));
    EXPECT_EQ(tamb::findTag(lamp.typeTags, 5), nullptr);
    EXPECT_TRUE(designer::readField(lamp, row(4, "LampColour2"), 8, v));
    EXPECT_EQ(v, 0x123456);

    // The value 0 differs from this row's default of 1, so it has to be written out. If the tag
    // were left absent, the field would read as 1 again.
    designer::storeField(lamp, row(4, "NoOutline"), 0, 0);
    EXPECT_EQ(tamb::findTag(lamp.typeTags, 8)->value.size(),
              static_cast<std::size_t>(tamb::scalarTagWidth(4, 8, false) == 1 ? 1 : 4));

    // A base-store row writes the base list only.
    designer::storeField(reel, row(3, "ReelNumber"), 0, 7);
    // The -1 is what tagInt returns for a missing tag, so it cannot be mistaken for the stored 7.
    EXPECT_EQ(tamb::tagInt(reel.base, 5, -1), 7);
    EXPECT_EQ(tamb::findTag(reel.typeTags, 5), nullptr);
}

// The last argument is the default. Storing the default into an absent tag adds nothing, so a
// record is not filled with tags that say what their absence already says. Once the tag exists,
// each value is written, the default included, and the tag is not removed again.
TEST(PropertyTable, SetBaseFieldLeavesAnAbsentDefaultAbsent)
{
    tamb::RecTags rec;
    rec.type = 4;
    designer::setBaseField(rec, 70, 0, 0);
    EXPECT_EQ(tamb::findTag(rec.base, 70), nullptr);
    designer::setBaseField(rec, 70, 3, 0);
    ASSERT_NE(tamb::findTag(rec.base, 70), nullptr);
    std::int32_t v = -1;
    EXPECT_TRUE(designer::tagIntValue(rec.base, 70, v));
    EXPECT_EQ(v, 3);
    // Present, it takes the default too.
    designer::setBaseField(rec, 70, 0, 0);
    EXPECT_TRUE(designer::tagIntValue(rec.base, 70, v));
    EXPECT_EQ(v, 0);
    EXPECT_EQ(tamb::findTag(rec.base, 70)->value.size(),
              static_cast<std::size_t>(tamb::scalarTagWidth(4, 70, true) == 1 ? 1 : 4));
}
