#include "layout/formstream.h"

#include "layout/tests/formfixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<FormObject> readAll(const tamb::Bytes& stream, std::size_t* endPos = nullptr)
{
    std::vector<FormObject> out;
    BinaryFormReader reader(stream.data(), stream.size(), 4);
    reader.read(out);
    if (endPos)
        *endPos = reader.position();
    return out;
}

const FormValue& prop(const FormObject& o, const char* name)
{
    static const FormValue kMissing;
    const FormValue* v = tamb::findFormProp(o.props, name);
    EXPECT_NE(v, nullptr) << name;
    return v ? *v : kMissing;
}

TEST(FormStream, FreePascalValuesAndTree)
{
    LOAD_FORM_OR_SKIP(stream, "values.bin");
    ASSERT_EQ(std::memcmp(stream.data(), "TPF0", 4), 0);
    std::size_t end = 0;
    const std::vector<FormObject> objects = readAll(stream, &end);
    EXPECT_EQ(end, stream.size());

    // Pre-order: the root, its first child, that child's child, the second child.
    ASSERT_EQ(objects.size(), 4u);
    const char* names[] = {"Root", "First", "Inner", "Second"};
    const char* classes[] = {"TRoot", "TFirst", "TInner", "TSecond"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(objects[i].objectName, names[i]);
        EXPECT_EQ(objects[i].className, classes[i]);
        if (i > 0)
            EXPECT_EQ(prop(objects[i], "Left").integer, static_cast<int>(i));
    }

    const FormObject& root = objects[0];
    struct IntCase {
        const char* name;
        std::int32_t value;
    };
    // -1 and -32768 come as 8- and 16-bit values; a 64-bit one reads as integer 0; a property
    // given twice keeps its last value; what follows the skipped values still reads.
    const IntCase ints[] = {{"Int8", -1}, {"Int16", -32768}, {"Int32", 100000},
                            {"Big", 0},   {"Dup", 2},        {"After", 7}};
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prop(root, c.name).kind, FormValue::Integer);
        EXPECT_EQ(prop(root, c.name).integer, c.value);
    }
    struct KindCase {
        const char* name;
        FormValue::Kind kind;
        const char* text;
    };
    const KindCase kinds[] = {
        {"Extended", FormValue::None, ""},
        {"Str", FormValue::String, "abc"},
        {"Ident", FormValue::Identifier, "clRed"},
        {"Nothing", FormValue::None, ""},
        {"Items", FormValue::None, ""},
        {"Wide", FormValue::String, ""},
        {"List", FormValue::None, ""},
    };
    for (const KindCase& c : kinds) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prop(root, c.name).kind, c.kind);
        EXPECT_EQ(prop(root, c.name).text, c.text);
    }
    EXPECT_EQ(prop(root, "No").kind, FormValue::Boolean);
    EXPECT_FALSE(prop(root, "No").boolean);
    EXPECT_TRUE(prop(root, "Yes").boolean);
    EXPECT_EQ(prop(root, "Bin").kind, FormValue::Binary);
    EXPECT_EQ(prop(root, "Bin").bytes, (tamb::Bytes{1, 2, 'B', 'M', 3, 4}));
    EXPECT_EQ(prop(root, "Style").kind, FormValue::StringList);
    EXPECT_EQ(prop(root, "Style").list, (std::vector<std::string>{"fsBold", "fsItalic"}));
    EXPECT_EQ(prop(root, "Empty").kind, FormValue::StringList);
    EXPECT_TRUE(prop(root, "Empty").list.empty());
    EXPECT_EQ(prop(root, "Long").kind, FormValue::String);
    EXPECT_EQ(prop(root, "Long").text, std::string(300, 'x'));
    EXPECT_EQ(tamb::findFormProp(root.props, "dup"), nullptr); // names are case-sensitive
}

TEST(FormStream, FreePascalFloatsAreSkippedWhole)
{
    LOAD_FORM_OR_SKIP(stream, "floats.bin");
    const std::vector<FormObject> objects = readAll(stream);
    ASSERT_EQ(objects.size(), 1u);
    const FormObject& o = objects[0];
    for (const char* name : {"Single", "Currency", "Date"})
        EXPECT_EQ(prop(o, name).kind, FormValue::None) << name;
    EXPECT_EQ(prop(o, "AfterSingle").integer, 15);
    EXPECT_EQ(prop(o, "AfterCurrency").integer, 16);
    EXPECT_EQ(prop(o, "AfterDate").integer, 17);
}

// Every value type, each followed by a true value that must read next: the types the Pascal
// writer has no text for are written here as the older program's streams hold them.
TEST(FormStream, EveryValueType)
{
    struct Case {
        const char* name;
        tamb::Bytes value;
        FormValue::Kind kind;
        std::int32_t integer;
    };
    const Case cases[] = {
        {"0 null", {0}, FormValue::None, 0},
        {"1 list", {1, 2, 5, 6, 1, 'a', 1, 2, 7, 0, 0}, FormValue::None, 0},
        {"2 int8", {2, 0xFF}, FormValue::Integer, -1},
        {"3 int16", {3, 0x00, 0x80}, FormValue::Integer, -32768},
        {"4 int32", {4, 0x78, 0x56, 0x34, 0x12}, FormValue::Integer, 0x12345678},
        {"5 extended", {5, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F}, FormValue::None, 0},
        {"6 string", {6, 2, 'h', 'i'}, FormValue::String, 0},
        {"7 identifier", {7, 2, 'c', 'l'}, FormValue::Identifier, 0},
        {"8 false", {8}, FormValue::Boolean, 0},
        {"10 binary", {10, 2, 0, 0, 0, 'B', 'M'}, FormValue::Binary, 0},
        {"11 set", {11, 1, 'a', 2, 'b', 'c', 0}, FormValue::StringList, 0},
        {"12 long string", {12, 1, 0, 0, 0, 'z'}, FormValue::String, 0},
        {"13 nil", {13}, FormValue::None, 0},
        {"14 collection", {14, 2, 0, 1, 1, 'X', 2, 1, 0, 1, 1, 'Y', 14, 1, 0, 0, 0, 0}, FormValue::None, 0},
        {"15 single", {15, 0, 0, 0xC0, 0x3F}, FormValue::None, 0},
        {"16 currency", {16, 1, 2, 3, 4, 5, 6, 7, 8}, FormValue::None, 0},
        {"17 date", {17, 1, 2, 3, 4, 5, 6, 7, 8}, FormValue::None, 0},
        {"18 wide string", {18, 2, 0, 0, 0, 'a', 0, 'b', 0}, FormValue::String, 0},
        {"19 int64", {19, 1, 2, 3, 4, 5, 6, 7, 8}, FormValue::Integer, 0},
        {"20 utf-8 string", {20, 3, 0, 0, 0, 0xE2, 0x82, 0xAC}, FormValue::None, 0},
        {"21 double", {21, 1, 2, 3, 4, 5, 6, 7, 8}, FormValue::None, 0},
        {"22 unknown", {22}, FormValue::None, 0},
        {"255 unknown", {255}, FormValue::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tamb::Bytes b = c.value;
        b.push_back(9);
        BinaryFormReader r(b.data(), b.size());
        const FormValue v = r.readValue();
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.integer, c.integer);
        EXPECT_EQ(r.position(), c.value.size());
        const FormValue next = r.readValue();
        EXPECT_EQ(next.kind, FormValue::Boolean);
        EXPECT_TRUE(next.boolean);
    }
    // Type 2 as the very last byte reads as 0; a type byte past the end as nothing.
    const tamb::Bytes last = {2};
    BinaryFormReader atEnd(last.data(), last.size());
    const FormValue zero = atEnd.readValue();
    EXPECT_EQ(zero.kind, FormValue::Integer);
    EXPECT_EQ(zero.integer, 0);
    EXPECT_EQ(atEnd.readValue().kind, FormValue::None);
}

TEST(FormStream, LengthsAndNestingAreBounded)
{
    // Lengths beyond the data are cut to it.
    const tamb::Bytes huge = {10, 0xFF, 0xFF, 0xFF, 0xFF, 'B', 'M'};
    BinaryFormReader r(huge.data(), huge.size());
    const FormValue v = r.readValue();
    EXPECT_EQ(v.bytes, (tamb::Bytes{'B', 'M'}));
    EXPECT_EQ(r.position(), huge.size());
    const tamb::Bytes wide = {18, 0xFF, 0xFF, 0xFF, 0x7F, 'a'};
    BinaryFormReader w(wide.data(), wide.size());
    w.readValue();
    EXPECT_EQ(w.position(), wide.size());

    // Objects nested far deeper than any form: the read stops, the stack survives.
    tamb::Bytes deep = {'T', 'P', 'F', '0'};
    for (int i = 0; i < 100000; ++i)
        deep.insert(deep.end(), {1, 'T', 1, 'n', 0});
    std::vector<FormObject> objects;
    BinaryFormReader d(deep.data(), deep.size(), 4);
    d.read(objects);
    EXPECT_LE(objects.size(), static_cast<std::size_t>(BinaryFormReader::kMaxDepth) + 1);
    EXPECT_EQ(d.position(), deep.size());
    tamb::Bytes lists(100000, 1);
    BinaryFormReader l(lists.data(), lists.size());
    EXPECT_EQ(l.readValue().kind, FormValue::None);
    EXPECT_EQ(l.position(), lists.size());
}

// Every cut of a real stream: nothing is read past the cut (each copy is a heap block of exactly
// that size, so the sanitizer build sees any overrun) and the objects are a prefix of the whole.
TEST(FormStream, TruncationAtEveryOffset)
{
    for (const char* name : {"values.bin", "layout.bin"}) {
        SCOPED_TRACE(name);
        LOAD_FORM_OR_SKIP(stream, name);
        const std::size_t whole = readAll(stream).size();
        for (std::size_t n = 4; n < stream.size(); ++n) {
            const tamb::Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n));
            std::size_t end = 0;
            const std::vector<FormObject> objects = readAll(cut, &end);
            ASSERT_LE(end, n);
            ASSERT_LE(objects.size(), whole);
        }
    }
}

TEST(FormStream, ShapeNumbers)
{
    struct Case {
        const char* value; // null: absent
        FormValue::Kind kind;
        bool lampTable;
        int shape;
    };
    const Case cases[] = {
        {"stRectangle", FormValue::Identifier, true, 0},
        {"stSquare", FormValue::Identifier, true, 1},
        {"stRoundRect", FormValue::Identifier, true, 2},
        {"stRoundSquare", FormValue::Identifier, true, 3},
        {"stEllipse", FormValue::Identifier, true, 4},
        {"stCircle", FormValue::Identifier, true, 5},
        {"gstStar", FormValue::Identifier, true, 0},
        {"gstRectangle", FormValue::Identifier, false, 0},
        {"gstSquare", FormValue::Identifier, false, 1},
        {"gstRoundRect", FormValue::Identifier, false, 2},
        {"gstRoundSquare", FormValue::Identifier, false, 3},
        {"gstEllipse", FormValue::Identifier, false, 4},
        {"gstCircle", FormValue::Identifier, false, 5},
        {"gstDiamond", FormValue::Identifier, false, 6},
        {"gstStar", FormValue::Identifier, false, 7},
        {"gstPolyGon", FormValue::Identifier, false, 8},
        {"gstTriangleLeft", FormValue::Identifier, false, 9},
        {"gstTriangleRight", FormValue::Identifier, false, 10},
        {"gstTriangleUp", FormValue::Identifier, false, 11},
        {"gstTriangleDown", FormValue::Identifier, false, 12},
        {"stCircle", FormValue::Identifier, false, 2},
        {"gststar", FormValue::Identifier, false, 2},
        {"gstStar", FormValue::String, false, 2},
        {"stCircle", FormValue::String, true, 0},
        {nullptr, FormValue::None, true, 0},
        {nullptr, FormValue::None, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "(absent)") + (c.lampTable ? " lamp" : " extended"));
        FormProps props;
        if (c.value) {
            FormValue v;
            v.kind = c.kind;
            v.text = c.value;
            props["Shape"] = v;
        }
        EXPECT_EQ(tamb::shapeNumber(props, "Shape", c.lampTable), c.shape);
        EXPECT_EQ(tamb::formShape(props, "Shape", c.lampTable), c.shape);
    }
}

} // namespace
