/*
 * Checks how form property texts become Qt colours, fonts and glyph pixmaps, mostly through tables
 * of input and expected result. Colours go through parseColour with a fallback, fonts through
 * fontFromNode with a parent font, and pictures through glyphFromBlob with a glyph count. The
 * palette and pixmap cases need a running QGuiApplication. One test replaces the application
 * palette, which the whole process shares, and puts it back at its end.
 */
#include "forms/colours.h"

#include "blobs.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <gtest/gtest.h>

TEST(FormColours, NamesNumbersAndFallbacks)
{
    const QColor fallback(1, 2, 3);
    struct Case {
        const char* value;
        QColor expected;
    };
    // Names are case-sensitive, though surrounding blanks are dropped. Numbers hold red in the low
    // byte: 16711680 is 0xFF0000 and so blue, 32768 is 0x8000 and so green 128. Digits count up to
    // the first other character, as in "255px". -16777201 is the word 0xFF00000F, a system colour
    // and not an RGB value, so it gives the fallback, as does "$" notation.
    const Case cases[] = {
        {"clSkyBlue", QColor(0xA6, 0xCA, 0xF0)},
        {"clMaroon", QColor(0x80, 0, 0)},
        {"cl3DDkShadow", QColor(0x69, 0x69, 0x69)},
        {"clMenuHighlight", QColor(0x33, 0x99, 0xFF)},
        {"  clCream\t", QColor(0xFF, 0xFB, 0xF0)},
        {"clskyblue", fallback},
        {"clNone", fallback},
        {"clDefault", fallback},
        {"", fallback},
        {"16711680", QColor(0, 0, 255)},
        {"255px", QColor(255, 0, 0)},
        {"32768", QColor(0, 128, 0)},
        {"-16777201", fallback},
        {"$00FF00", fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const QColor got = dfm::parseColour(c.value, fallback);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(got.alpha(), 255);
    }
}

TEST(FormColours, SystemNamesFollowThePalette)
{
    // The EXPECT checks below do not end the test when they fail, so the restoring call is still
    // reached and later tests see the old palette.
    const QPalette saved = QGuiApplication::palette();
    QPalette pal = saved;
    pal.setColor(QPalette::Base, QColor(10, 20, 30));
    pal.setColor(QPalette::Button, QColor(40, 50, 60));
    pal.setColor(QPalette::Dark, QColor(70, 80, 90));
    pal.setColor(QPalette::HighlightedText, QColor(1, 99, 1));
    QGuiApplication::setPalette(pal);
    // An invalid QColor as fallback equals none of the expected colours, so a name that is not
    // recognised fails its check.
    const QColor none;
    EXPECT_EQ(dfm::parseColour("clWindow", none), QColor(10, 20, 30));
    EXPECT_EQ(dfm::parseColour("clBtnFace", none), QColor(40, 50, 60));
    EXPECT_EQ(dfm::parseColour("clMenu", none), QColor(40, 50, 60));
    EXPECT_EQ(dfm::parseColour("clBtnShadow", none), QColor(70, 80, 90));
    EXPECT_EQ(dfm::parseColour("clHighlightText", none), QColor(1, 99, 1));
    // Names outside the ten keep their fixed value.
    EXPECT_EQ(dfm::parseColour("clInfoBk", none), QColor(0xFF, 0xFF, 0xE1));
    QGuiApplication::setPalette(saved);
}

TEST(FormFonts, NameHeightAndStyle)
{
    // The parent's family and size differ from every table result, so a font taken from it by
    // mistake would show.
    const QFont parent(QStringLiteral("Parent Family"), 20);
    struct Case {
        const char* name;
        std::vector<dfm::Pair> props;
        int pixelSize; // -1: the default size is kept
    };
    // A negative height is the pixel size itself, while a positive one is a cell height and gives
    // a smaller font: 13 becomes 10, but 1 stays 1. Absent and unreadable heights both give 11.
    // QFont reports a pixelSize of -1 when its size is set in points.
    const Case cases[] = {
        {"negative height", {{"Font.Name", "'Tahoma'"}, {"Font.Height", "-11"}}, 11},
        {"cell height 13", {{"Font.Name", "'Tahoma'"}, {"Font.Height", "13"}}, 10},
        {"cell height 1", {{"Font.Name", "'Tahoma'"}, {"Font.Height", "1"}}, 1},
        {"absent height", {{"Font.Name", "'Tahoma'"}}, 11},
        {"unreadable height", {{"Font.Name", "'Tahoma'"}, {"Font.Height", "big"}}, 11},
        {"zero height", {{"Font.Name", "'Tahoma'"}, {"Font.Height", "0"}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dfm::Node n;
        n.properties = c.props;
        const QFont f = dfm::fontFromNode(n, parent);
        EXPECT_EQ(f.family(), "Tahoma");
        EXPECT_EQ(f.pixelSize(), c.pixelSize);
        EXPECT_FALSE(f.bold());
    }

    dfm::Node styled;
    // The lower-case family shows that the name mapping ignores case.
    styled.properties = {{"Font.Name", "'ms sans serif'"},
                         {"Font.Style", "[fsBold, fsItalic, fsUnderline, fsStrikeOut]"}};
    QFont f = dfm::fontFromNode(styled, parent);
    EXPECT_EQ(f.family(), "Microsoft Sans Serif");
    EXPECT_EQ(f.weight(), QFont::Bold);
    EXPECT_TRUE(f.italic() && f.underline() && f.strikeOut());

    // Without Font.Name the style and height are ignored and the parent font comes back unchanged.
    dfm::Node nameless;
    nameless.properties = {{"Font.Style", "[fsBold]"}, {"Font.Height", "-30"}};
    EXPECT_EQ(dfm::fontFromNode(nameless, parent), parent);
    // ParentFont wins even when the node names a font of its own.
    dfm::Node parentFont;
    parentFont.properties = {{"ParentFont", "True"}, {"Font.Name", "'Tahoma'"}};
    EXPECT_EQ(dfm::fontFromNode(parentFont, parent), parent);
    EXPECT_EQ(dfm::mapFontFamily("MS SANS SERIF"), "Microsoft Sans Serif");
    EXPECT_EQ(dfm::mapFontFamily("Arial"), "Arial");
}

TEST(FormGlyphs, FirstGlyphWithTheBottomLeftColourTransparent)
{
    // The count divides the strip's width: 32 x 16 pixels with 2 glyphs gives 16 x 16, and with 1
    // the whole strip stays.
    const QPixmap pm = dfm::glyphFromBlob(kStripBlob, 2);
    // Stops the test here, since the pixel reads below need a real image.
    ASSERT_FALSE(pm.isNull());
    EXPECT_EQ(pm.size(), QSize(16, 16));
    // A fixed ARGB format makes the values comparable: 0 is fully transparent, while qRgb sets
    // alpha to 255.
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(img.pixel(0, 15), 0u);
    EXPECT_EQ(img.pixel(0, 0), 0u);
    EXPECT_EQ(img.pixel(5, 5), qRgb(255, 0, 0));
    // Key-coloured pixels inside the picture are transparent too.
    EXPECT_EQ(img.pixel(8, 8), 0u);

    EXPECT_EQ(dfm::glyphFromBlob(kStripBlob, 1).size(), QSize(32, 16));
}

TEST(FormGlyphs, BadBlobsGiveNoPicture)
{
    // Each malformed or unresolvable text must give a null pixmap, including one whose sha value
    // is a relative path.
    const char* cases[] = {
        kShortBlob, kGarbageBlob,      "{binary 20 bytes sha=ffffffffffff}", "{binary 20 bytes}", "sha", "",
        "sha=",     "sha=../../../etc"};
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(dfm::glyphFromBlob(c, 1).isNull());
    }
}
