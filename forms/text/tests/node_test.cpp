/*
 * Checks the form text parser and its readers, mostly by parsing short literal texts and looking
 * at the resulting tree. The parse helper serves tests that expect success, while others call
 * parseFormText directly to look at failures, compare two texts or nest deeply. kDialog is shared
 * by the tree test and the line ending test, so a change to its shape affects the indexes used in
 * both. Many expectations pin down lenient behaviour, such as ignored lines, missing ends and
 * values never closed, which a parser change could alter without any crash.
 */
#include "forms/text/node.h"

#include <gtest/gtest.h>

using dfm::Node;

namespace {

// Uses EXPECT because the ASSERT macros of GoogleTest work only in functions returning void. After
// a failure the calling test therefore goes on with whatever tree was built.
Node parse(const char* text)
{
    Node root;
    QString error;
    EXPECT_TRUE(dfm::parseFormText(QString::fromUtf8(text), root, &error)) << error.toStdString();
    return root;
}

// Holds all three header keywords, a header without a colon, a quoted value containing " = " and a
// line with no blanks around its equals sign.
const char* kDialog = "object InfoForm: TInfoForm\n"
                      "  Caption = 'Info'\n"
                      "  ClientWidth = 427\n"
                      "  object Panel1: TPanel\n"
                      "    Left = 8\n"
                      "    object OkButton: TButton\n"
                      "      Caption = 'a = b'\n"
                      "    end\n"
                      "  end\n"
                      "  inherited Second: TLabel\n"
                      "    Broken=1\n"
                      "    Top = 4\n"
                      "  end\n"
                      "  inline NoColon\n"
                      "  end\n"
                      "end\n";

} // namespace

TEST(FormText, BuildsTheTreeInTextOrder)
{
    Node root = parse(kDialog);
    EXPECT_EQ(root.name, "InfoForm");
    EXPECT_EQ(root.className, "TInfoForm");
    // An ASSERT, because the lines below index into children and would read out of range if the
    // count were wrong.
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[0].children[0].name, "OkButton");
    EXPECT_EQ(root.children[1].className, "TLabel");
    EXPECT_EQ(root.children[2].name, "NoColon");
    EXPECT_EQ(root.children[2].className, "");
    // A line whose equals sign lacks a blank on either side is not a property.
    ASSERT_EQ(root.children[1].properties.size(), 1u);
    EXPECT_EQ(root.children[1].properties[0].first, "Top");
    // Split at the first " = " only; the quoted value keeps the rest.
    const Node* ok = root.findNode("OkButton");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->stringProp("Caption"), "a = b");
    // The search begins with the node it is called on, so the root finds itself.
    EXPECT_EQ(root.findNode("InfoForm"), &root);
    EXPECT_EQ(root.findNode("Missing"), nullptr);
}

TEST(FormText, CrLfAndIndentationDoNotMatter)
{
    QString lf = QString::fromUtf8(kDialog);
    QString crlf = lf;
    // Turns each pair of blanks into a tab as well. The value 'a = b' has only single blanks and
    // so stays the same in both texts.
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"))
        .replace(QStringLiteral("  "), QStringLiteral("\t"));
    Node a, b;
    ASSERT_TRUE(dfm::parseFormText(lf, a));
    ASSERT_TRUE(dfm::parseFormText(crlf, b));
    // Compares names and raw values of OkButton, two levels down; a CR left on a line would show
    // up here as a longer value.
    EXPECT_EQ(a.children[0].children[0].properties, b.children[0].children[0].properties);
    EXPECT_EQ(a.children.size(), b.children.size());
}

TEST(FormText, FailuresNameTheReason)
{
    // Pairs ahead of the first header have no object to join, so a text of properties alone fails
    // just as an empty one does.
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"empty", "", "no object"},
        {"only properties", "Caption = 'x'\nWidth = 3\n", "no object"},
        {"garbage", "\x01\x02 ??? \n=\n", "no object"},
        {"two roots", "object A: TForm\nend\nobject B: TForm\nend\n", "second root object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node root;
        QString error;
        EXPECT_FALSE(dfm::parseFormText(QString::fromUtf8(c.text), root, &error));
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        // Leaving out the error pointer must not change the result.
        EXPECT_FALSE(dfm::parseFormText(QString::fromUtf8(c.text), root, nullptr));
    }
    // The second header is rejected before its node is stored, so the first object survives the
    // failed call.
    Node root;
    dfm::parseFormText("object A: TForm\nend\nobject B: TForm\nend\n", root);
    EXPECT_EQ(root.name, "A");
}

// The leading "end" arrives with nothing open and is ignored. Both objects are still open when the
// text runs out, which counts as success.
TEST(FormText, ToleratesMissingEndsAndSurplusEnds)
{
    Node root = parse("end\nobject A: TForm\n  object B: TPanel\n    Left = 1\n");
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].intProp("Left", 0), 1);
}

TEST(FormText, Collections)
{
    Node root = parse("object A: TListView\n"
                      "  Columns = <\n"
                      "    Caption = 'before any item'\n"
                      "    item\n"
                      "      Caption = 'One'\n"
                      "      Width = 40\n"
                      "    end\n"
                      "    item\n"
                      "      Caption = 'Two'>\n"
                      "  Bitmaps = <\n"
                      "  >\n"
                      "  Empty = <>\n"
                      "  Panels = <\n"
                      "    item\n"
                      "      Text = 'never closed'\n"
                      "  end\n"
                      "  Left = 9\n");
    // Columns, Bitmaps and Panels; "Empty = <>" is not among them.
    ASSERT_EQ(root.collections.size(), 3u);
    const auto& cols = root.collections[0];
    EXPECT_EQ(cols.name, "Columns");
    ASSERT_EQ(cols.items.size(), 2u);
    // Caption and Width of the first item. The pair ahead of it was dropped, as there was no item
    // to hold it.
    EXPECT_EQ(cols.items[0].size(), 2u);
    ASSERT_EQ(cols.items[1].size(), 1u);
    EXPECT_EQ(cols.items[1][0].second, "'Two'");
    EXPECT_TRUE(root.collections[1].items.empty());
    // "<>" is an ordinary value, and an unclosed collection swallows the rest of the text.
    EXPECT_EQ(*root.findProp("Empty"), "<>");
    EXPECT_EQ(root.findProp("Left"), nullptr);
    // Text and Left: "end" closes nothing inside a collection, so "Left = 9" joins the item that
    // is still current.
    EXPECT_EQ(root.collections[2].items[0].size(), 2u);
}

// Backslashes in raw are doubled so that unquote, not the C++ compiler, decodes the escapes. In
// "\x41B" only two digits belong to the escape, which gives "A" followed by a plain "B".
TEST(FormText, QuotedText)
{
    struct Case {
        const char* raw;
        const char* text;
    };
    const Case cases[] = {
        {"'caf\\u00e9'", "caf\xc3\xa9"},
        {"'\\x41B'", "AB"},
        {"'\\U0001F600'", "\xf0\x9f\x98\x80"},
        {"'\\u00zz!'", "\x00!"},
        {"'\\x4'", "\x04"},
        {"'tab\\tline\\nret\\r'", "tab\tline\nret\r"},
        {"'\\\\ and \\''", "\\ and '"},
        {"'no closing", "no closing"},
        {"'it''s'", "it"},
        {"\"double\" tail", "double"},
        {"'ends in backslash\\", "ends in backslash\\"},
        {"  plain text  ", "plain text"},
        {"'\xc3\xa9t\xc3\xa9'", "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        // A length of -1 makes fromUtf8 measure up to the first NUL. The expected text that starts
        // with U+0000 would come out empty that way, so its two bytes are counted explicitly.
        QString expected = QString::fromUtf8(c.text, c.text[0] == 0 ? 2 : -1);
        EXPECT_EQ(dfm::propertyText(c.raw), expected);
    }
    // Index 2 is the opening quote and index 5 the closing one, so pos must end at 6.
    std::size_t pos = 2;
    EXPECT_EQ(dfm::unquote("x 'ab' y", pos), "ab");
    EXPECT_EQ(pos, 6u);
}

TEST(FormText, Readers)
{
    Node root = parse("object A: TForm\n"
                      "  Yes = True\n"
                      "  No = False\n"
                      "  Lower = true\n"
                      "  One = 1\n"
                      "  Neg = -11\n"
                      "  Lead =   +42px\n"
                      "  Letters = abc\n"
                      "  Huge = 99999999999\n"
                      "  Design = (385 357)\n"
                      "  Mixed = ('a b' bare \"c\" '')\n"
                      "  Anchors = [akLeft, akBottom]\n"
                      "  NoAnchors = []\n"
                      "  Blank = [a, ,b,,]\n"
                      "  Dup = first\n"
                      "  Dup = second\n"
                      "end\n");
    EXPECT_TRUE(root.boolProp("Yes", false));
    EXPECT_FALSE(root.boolProp("No", true));
    // The default is true here on purpose: a false result shows that a present but unrecognised
    // value does not fall back to it.
    EXPECT_FALSE(root.boolProp("Lower", true));
    EXPECT_FALSE(root.boolProp("One", true));
    EXPECT_TRUE(root.boolProp("Absent", true));
    EXPECT_EQ(root.intProp("Neg", 0), -11);
    // The raw value is "  +42px", since only one blank after the equals sign belongs to the
    // separator. The blanks, the sign and the trailing letters must all be coped with.
    EXPECT_EQ(root.intProp("Lead", 0), 42);
    EXPECT_EQ(root.intProp("Letters", 7), 7);
    EXPECT_EQ(root.intProp("Absent", 7), 7);
    // Too large for an int, so the reader saturates instead of wrapping or using the default.
    EXPECT_EQ(root.intProp("Huge", 0), INT_MAX);
    EXPECT_EQ(root.listProp("Design"), (QStringList{"385", "357"}));
    // Quoted items keep their inner blanks, and '' counts as an empty item instead of vanishing.
    EXPECT_EQ(root.listProp("Mixed"), (QStringList{"a b", "bare", "c", ""}));
    EXPECT_TRUE(root.listProp("Absent").isEmpty());
    EXPECT_EQ(root.setProp("Anchors"), (QStringList{"akLeft", "akBottom"}));
    EXPECT_TRUE(root.setProp("NoAnchors").isEmpty());
    EXPECT_EQ(root.setProp("Blank"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(root.stringProp("Dup"), "first");
    EXPECT_EQ(root.stringProp("Absent", "dflt"), "dflt");
}

// With no "end" lines each object nests in the one before, 50000 levels deep. The failed search
// visits the whole chain and root is destroyed on leaving the test; one call per level in either
// would use stack in proportion to the depth.
TEST(FormText, DeepNestingNeitherCrashesNorRecurses)
{
    QString text;
    for (int i = 0; i < 50000; ++i)
        text += QStringLiteral("object N%1: TPanel\n").arg(i);
    Node root;
    ASSERT_TRUE(dfm::parseFormText(text, root));
    EXPECT_EQ(root.findNode("Missing"), nullptr);
}

// Three shapes of list: the parenthesis alone on its line, the first item beside it, and one never
// closed. The ")" inside a quoted item must not end the first list early.
TEST(FormText, ListsWrittenOverSeveralLines)
{
    Node root = parse("object A: TForm\n"
                      "  object Types: TRadioGroup\n"
                      "    Items.Strings = (\n"
                      "      'Standard S'\n"
                      "      'with ) inside'\n"
                      "      'Casino Z')\n"
                      "    ItemIndex = 1\n"
                      "  end\n"
                      "  object Direction: TComboBox\n"
                      "    Items.Strings = ('CW'\n"
                      "      'CCW')\n"
                      "  end\n"
                      "  object Broken: TListBox\n"
                      "    Items.Strings = (\n"
                      "      'never closed'\n"
                      "  end\n"
                      "  Left = 9\n"
                      "end\n");
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[0].listProp("Items.Strings"),
              (QStringList{"Standard S", "with ) inside", "Casino Z"}));
    // The property after the list is still its object's own.
    EXPECT_EQ(root.children[0].intProp("ItemIndex", -1), 1);
    EXPECT_EQ(root.children[1].listProp("Items.Strings"), (QStringList{"CW", "CCW"}));
    // A list never closed ends at its object's "end": what follows belongs to the form again.
    EXPECT_EQ(root.children[2].listProp("Items.Strings"), QStringList{"never closed"});
    EXPECT_EQ(root.intProp("Left", 0), 9);
}
