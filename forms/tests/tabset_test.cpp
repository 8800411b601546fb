/*
 * Checks the tab strip widget VclTabSet from colour parsing and font conversion up to painted
 * pixels, then the form builder that creates such widgets from form text. The strip lays out its
 * tabs into tabPositions, whose entries count from firstIndex, and pastes prepared edge images
 * between them. Painting and hit testing both rely on that layout, so tests render or lay out
 * before they read positions. The tests reach into the widget's fields directly, and compare
 * pixels after dropping the alpha byte.
 */
#include "forms/form.h"
#include "forms/imgview.h"
#include "forms/inputs.h"
#include "forms/panels.h"
#include "forms/rocker.h"
#include "forms/tabs.h"
#include "forms/tabset.h"
#include "render/gdicanvas.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

// Pixel colours here are 0xRRGGBB, whereas the widget's colour properties hold red in the low
// byte: 0x0000FF set as a background appears as 0xFF0000 in the image. Olive is the key colour
// that marks edge pixels not to be pasted.
constexpr std::uint32_t kShadow = 0xA0A0A0, kFrame = 0x646464, kFace = 0xF0F0F0, kWhite = 0xFFFFFF,
                        kOlive = 0x808000;

std::uint32_t rgb(const Img32& img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFF;
}

// Pixels of text drawn in black: darker than every line colour of the strip.
bool hasInk(const Img32& img, int x0, int y0, int x1, int y1)
{
    // The box is half open and is clamped to the image, so callers may pass coordinates beyond the
    // border.
    for (int y = std::max(y0, 0); y < std::min(y1, img.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, img.width); ++x) {
            // All three channels must be dark. The frame grey has 0x64 in each, above the limit of
            // 0x40, and a saturated red fails on its one bright channel.
            const std::uint32_t p = img.pixel(x, y);
            if ((p >> 16 & 0xFF) < 0x40 && (p >> 8 & 0xFF) < 0x40 && (p & 0xFF) < 0x40)
                return true;
        }
    return false;
}

// A tab set that exists as a window, so that it lays itself out.
struct Strip {
    dfm::VclTabSet set;
    explicit Strip(QStringList tabs = {}, int w = 300, int h = 21)
    {
        set.resize(w, h);
        // Qt then treats the widget as shown without putting a window on the screen.
        set.setAttribute(Qt::WA_DontShowOnScreen);
        set.show();
        for (const QString& t : tabs)
            set.addTab(t);
    }
};

} // namespace

TEST(VclColour, Names)
{
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    // Differs from each expected colour below, so a fallback cannot pass for a parsed value.
    const std::int32_t def = 0x123456;
    // Names are case-sensitive and may have blanks around them. System colours have 0xFF in the
    // top byte and an index in the low one, so -16777201 equals clBtnFace. A decimal number is
    // read up to the first non-digit and clamped to the int range. Hex with a dollar sign and
    // blank text give the default.
    const Case cases[] = {
        {"clRed", 0x0000FF},
        {"clSkyBlue", 0xF0CAA6},
        {"  \tclBtnFace \t\r", static_cast<std::int32_t>(0xFF00000Fu)},
        {"clHotLight", static_cast<std::int32_t>(0xFF00001Au)},
        {"clMenuBar", static_cast<std::int32_t>(0xFF00001Eu)},
        {"clNone", 0x1FFFFFFF},
        {"clDefault", 0x20000000},
        {"65280", 0x00FF00},
        {"-16777201", static_cast<std::int32_t>(0xFF00000Fu)},
        {"+12abc", 12},
        {"99999999999999", INT_MAX},
        {"-99999999999999", INT_MIN},
        {"clred", def},
        {"$00FF00", def},
        {"garbage", def},
        {"", def},
        {"\r\n", def},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dfm::parseVclColour(c.text, def), c.expected);
    }
}

TEST(VclTabSet, FontFromForm)
{
    // The size is the height times -72/96, rounded: -11 gives 8.25 and so 8, -13 gives 9.75 and so
    // 10. A positive height gives a negative size.
    const int heights[][2] = {{-11, 8}, {-13, 10}, {-12, 9}, {-16, 12}, {0, 0}, {11, -8}};
    for (const auto& h : heights) {
        SCOPED_TRACE(h[0]);
        const FontRecord f = dfm::tabSetFontFromForm("Arial", h[0], 0, 0xFF, 3);
        EXPECT_TRUE(f.set);
        EXPECT_EQ(f.size, h[1]);
        EXPECT_EQ(f.face, "Arial");
        EXPECT_EQ(f.charset, 0);
        EXPECT_EQ(f.style, 3);
    }
}

TEST(VclTabSet, Defaults)
{
    dfm::VclTabSet t;
    EXPECT_EQ(t.size(), QSize(185, 21));
    EXPECT_EQ(t.tabIndex, -1);
    EXPECT_EQ(t.style, 0);
    EXPECT_EQ(t.tabPosition, 1);
    EXPECT_EQ(t.tabFont.face, "Tahoma");
    EXPECT_EQ(t.tabFont.size, 8);
    EXPECT_EQ(t.edgeHeight, t.textSize("T").height() + 4);
    EXPECT_TRUE(t.edgePartsValid);
    EXPECT_EQ(t.edgeParts[0].width, 9);
    EXPECT_EQ(t.edgeParts[0].height, t.edgeHeight);
    // Qt does not clear the background for such a widget, so its painting has to cover the whole
    // area.
    EXPECT_TRUE(t.testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST(VclTabSet, SelectionSignals)
{
    Strip s({"One", "Two", "Three"});
    auto& t = s.set;
    QSignalSpy changing(&t, &dfm::VclTabSet::tabChanging), changed(&t, &dfm::VclTabSet::currentChanged),
        clicked(&t, &dfm::VclTabSet::clicked);
    // One accepted change emits each of the three signals once.
    t.setTabIndex(1);
    EXPECT_EQ(t.tabIndex, 1);
    EXPECT_EQ(changing.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toInt(), 1);
    EXPECT_EQ(clicked.count(), 1);

    // 1 is already selected, -2 lies below the "no tab" value of -1, and 3 and 100 lie past the
    // last of three tabs. None of them may even ask for permission.
    for (int ignored : {1, -2, 3, 100}) {
        SCOPED_TRACE(ignored);
        t.setTabIndex(ignored);
        EXPECT_EQ(t.tabIndex, 1);
    }
    EXPECT_EQ(changing.count(), 1);
    EXPECT_EQ(clicked.count(), 1);

    bool veto = true;
    // The slot runs directly during the signal, so its write through allow is in place before
    // setTabIndex decides.
    auto c = QObject::connect(&t, &dfm::VclTabSet::tabChanging, [&](int, bool* allow) {
        if (veto)
            *allow = false;
    });
    t.setTabIndex(2);
    EXPECT_EQ(t.tabIndex, 1);
    // Zero because takeFirst() above removed the one earlier record; a vetoed change adds none.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(clicked.count(), 1);
    veto = false;
    QObject::disconnect(c);

    t.setTabIndex(-1);
    EXPECT_EQ(t.tabIndex, -1);
    // The requests were for 1, the vetoed 2 and -1. Clearing the selection counts as a normal
    // change and can be vetoed like one.
    ASSERT_EQ(changing.count(), 3);
    EXPECT_EQ(changing.last().at(0).toInt(), -1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toInt(), -1);
    EXPECT_EQ(clicked.count(), 2);
}

TEST(VclTabSet, SetTabs)
{
    Strip s;
    auto& t = s.set;
    QSignalSpy changing(&t, &dfm::VclTabSet::tabChanging), changed(&t, &dfm::VclTabSet::currentChanged),
        clicked(&t, &dfm::VclTabSet::clicked);
    // Nothing was selected and nothing can be, so no signal is due.
    t.setTabs({});
    EXPECT_EQ(t.tabIndex, -1);
    EXPECT_EQ(changing.count() + changed.count() + clicked.count(), 0);
    // Filling an empty set selects its first tab, with the same signals as a selection by code.
    t.setTabs({"A", "B"});
    EXPECT_EQ(t.tabIndex, 0);
    EXPECT_EQ(changing.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(t.addTab("C"), 2);
    EXPECT_EQ(t.tabs, (QStringList{"A", "B", "C"}));
}

TEST(VclTabSet, StyleTurnsSoftTopOn)
{
    dfm::VclTabSet t;
    t.setStyle(2);
    EXPECT_TRUE(t.softTop);
    // Going back to style 0 does not undo the soft top that style 2 turned on.
    t.setStyle(0);
    EXPECT_TRUE(t.softTop);
    EXPECT_EQ(t.style, 0);
    t.setStyle(1);
    // Under style 1 the given tab height replaces the one derived from the text, and the edge
    // images are redrawn to match.
    t.setTabHeight(30);
    EXPECT_EQ(t.edgeHeight, 30);
    EXPECT_EQ(t.edgeParts[2].height, 30);
}

TEST(VclTabSet, EdgePartPixels)
{
    dfm::VclTabSet t;
    // F is the last row of an edge image.
    const int H = t.edgeHeight, F = H - 1;
    const Img32& lead = t.edgeParts[0];
    EXPECT_EQ(rgb(lead, 0, 0), kShadow);
    EXPECT_EQ(rgb(lead, 3, 0), kShadow);
    EXPECT_EQ(rgb(lead, 1, 1), kFrame);
    EXPECT_EQ(rgb(lead, 0, F), kOlive);
    EXPECT_EQ(rgb(lead, 8, 2), kFace);
    const Img32& unselected = t.edgeParts[1];
    EXPECT_EQ(rgb(unselected, 6, 0), kShadow);
    EXPECT_EQ(rgb(unselected, 6, 1), kFrame);
    EXPECT_EQ(rgb(unselected, 8, 5), kWhite);
    EXPECT_EQ(rgb(unselected, 0, F), kOlive);
    const Img32& trailing = t.edgeParts[3];
    EXPECT_EQ(rgb(trailing, 0, 0), kShadow);
    EXPECT_EQ(rgb(trailing, 8, F), kOlive);

    // Soft tops keep the background colour on the row below the strip line.
    t.setBackgroundColor(0x0000FF);
    t.setSoftTop(true);
    // With hard tops this pixel was the frame grey.
    EXPECT_EQ(rgb(t.edgeParts[1], 6, 1), 0xFF0000u);

    // Pasting leaves the key colour out and clips at the target.
    Img32 target;
    target.setSize(20, H, 0xFF123456);
    // At x = -3 the first three columns of the image fall off the left side and the other six land
    // on columns 0 to 5. The bottom-left pixel is key colour and column 19 is out of reach, so
    // both keep the fill.
    t.pasteEdge(target, dfm::VclTabSet::FirstSelected, -3, 0);
    EXPECT_EQ(rgb(target, 0, F), 0x123456u);
    EXPECT_EQ(rgb(target, 19, 0), 0x123456u);
}

TEST(VclTabSet, SideAndModernLooksDrawOnlyTheBackground)
{
    struct Case {
        const char* name;
        int style, position;
    };
    const Case cases[] = {{"modern tabs", 3, 1}, {"modern popout", 4, 1}, {"left", 0, 2}, {"right", 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Strip s({"One", "Two"}, 120, 30);
        s.set.setBackgroundColor(0x0000FF);
        s.set.setStyle(c.style);
        s.set.setTabPosition(c.position);
        s.set.setTabIndex(1);
        // These looks have no edge images, so the flag has to be off after the last setter.
        EXPECT_FALSE(s.set.edgePartsValid);
        const Img32 img = s.set.render();
        ASSERT_EQ(img.width, 120);
        ASSERT_EQ(img.height, 30);
        bool plain = true;
        // The dither alternates like a chessboard: white where x + y is even, the background
        // colour where it is odd. One tab line or letter would break the pattern.
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                plain = plain && rgb(img, x, y) == (((x + y) & 1) ? 0xFF0000u : kWhite);
        EXPECT_TRUE(plain);
    }
}

TEST(VclTabSet, PaintsTabsTextAndLines)
{
    Strip s({"Alpha", "Beta"});
    auto& t = s.set;
    // Without the dither the sampled pixels have one predictable colour.
    t.setDitherBackground(false);
    t.setTabIndex(1);
    const Img32 img = t.render();
    ASSERT_EQ(t.tabPositions.size(), 2u);
    EXPECT_EQ(t.visibleTabs, 2);
    EXPECT_EQ(t.tabPositions[0].start, 14); // start margin plus one edge
    // The sample box for tab 0 begins one pixel before its start and that for tab 1 at its start;
    // both are one wider than the text.
    const int x0 = t.tabPositions[0].start - 1, b0 = t.tabPositions[0].width + 1;
    const int x1 = t.tabPositions[1].start + 1 - 1, b1 = t.tabPositions[1].width + 1;
    const int H = t.edgeHeight;
    // Strip line at the top; the unselected tab keeps it, the selected one opens into the content.
    EXPECT_EQ(rgb(img, 2, 0), kShadow);
    EXPECT_EQ(rgb(img, x0 + 2, 0), kShadow);
    EXPECT_EQ(rgb(img, x1 + 2, 0), kFace);
    EXPECT_EQ(rgb(img, x0 + 2, H - 1), kFrame);
    EXPECT_TRUE(hasInk(img, x0 + 1, 2, x0 + b0 + 1, H));
    EXPECT_TRUE(hasInk(img, x1 + 1, 2, x1 + b1 + 1, H));
    // The 12 pixels skip the trailing edge, which is 9 wide.
    EXPECT_FALSE(hasInk(img, x1 + b1 + 12, 0, img.width, img.height));

    t.setStyle(1); // owner-drawn tabs carry no text
    EXPECT_FALSE(hasInk(t.render(), 0, 0, img.width, img.height));
}

TEST(VclTabSet, TextIsCutWithAnEllipsisOrLeftOut)
{
    // The canvas cuts the line at the box and ends it with an ellipsis.
    GdiCanvas c;
    ASSERT_TRUE(c.create(300, 20));
    Img32 white;
    white.setSize(300, 20, 0xFFFFFFFF);
    c.writePixels(white);
    FontRecord f;
    f.face = "Tahoma";
    f.size = 8;
    c.setFont(f);
    c.setBrush(0xFFFFFF, false);
    const std::u16string longText = u"A caption far too long for its box";
    int l = 0, tp = 0, r = 50, bt = 20;
    // NoClip is set in both calls, so what keeps the ink inside the box here is the ellipsis and
    // not clipping.
    c.drawText(longText, l, tp, r, bt, textfmt::EndEllipsis | textfmt::NoClip);
    Img32 out;
    c.readPixels(out);
    EXPECT_TRUE(hasInk(out, 0, 0, 50, 20));
    // Starts two pixels past the box to leave room for glyph edges.
    EXPECT_FALSE(hasInk(out, 52, 0, 300, 20));
    c.writePixels(white);
    // The box is set again so that both calls start from the same one, whatever the first left in
    // the variables.
    l = 0, tp = 0, r = 50, bt = 20;
    // The counter-check: without the ellipsis flag the same text runs past the box.
    c.drawText(longText, l, tp, r, bt, textfmt::NoClip);
    c.readPixels(out);
    EXPECT_TRUE(hasInk(out, 52, 0, 300, 20));

    // Tabs shrunk below the width of "X..." show no text at all.
    Strip s({"A caption far too long", "Another caption too long", "Third long caption", "Fourth one"}, 60,
            21);
    s.set.setShrinkToFit(true);
    s.set.setDitherBackground(false);
    const Img32 img = s.set.render();
    // An empty layout would let the loop below pass without checking anything.
    ASSERT_FALSE(s.set.tabPositions.empty());
    for (const auto& p : s.set.tabPositions)
        EXPECT_LT(p.width + 1, s.set.textSize("X...").width());
    EXPECT_FALSE(hasInk(img, 0, 0, img.width, img.height));
}

TEST(VclTabSet, ShrinkToFitWidths)
{
    const QStringList tabs{"General settings", "Lamps", "Reels and bands", "Sound", "Displays"};
    Strip s(tabs, 200, 21);
    auto& t = s.set;
    t.setShrinkToFit(true);
    // Tabs may use the strip from the start margin plus one edge up to the end margin.
    const int limit = t.width() - t.endMargin;
    const int laid = t.layoutTabs(t.startMargin + t.edgeWidth, limit, 0, true);
    ASSERT_GT(laid, 1);
    EXPECT_EQ(laid, static_cast<int>(t.tabPositions.size()));
    // The front of the shrink list holds the common width limit after shrinking.
    const int cap = t.shrinkList.front().width;
    int widest = 0;
    for (const QString& tab : tabs)
        widest = std::max(widest, t.textSize(tab).width());
    // Proves that shrinking really took place.
    EXPECT_LT(cap, widest);
    int expectedStart = t.startMargin + t.edgeWidth;
    // Tabs follow each other with one edge between them: a tab 40 wide at 14 puts the next at 14 +
    // 40 + 9 = 63. Widths are cut to the cap, while shorter tabs keep their text width. Even the
    // edge after the last laid tab must end within the limit.
    for (int i = 0; i < laid; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.tabPositions[i].start, expectedStart);
        EXPECT_EQ(t.tabPositions[i].width, std::min(cap, t.textSize(tabs[i]).width()));
        expectedStart += t.tabPositions[i].width + t.edgeWidth;
        EXPECT_LE(expectedStart, limit);
    }

    // One tab too many is enough to shrink them all into the strip.
    const QStringList three{"General settings", "Lamps", "Reels and bands"};
    Strip probe(three, 600, 21);
    // Adds up the exact room three unshrunk tabs need. The probe strip serves for measuring alone.
    int total = probe.set.startMargin + probe.set.edgeWidth + probe.set.endMargin;
    for (const QString& tab : three)
        total += probe.set.textSize(tab).width() + probe.set.edgeWidth;
    // Ten pixels too few: the longest tab gives way, "Lamps" keeps its width, and no scroller is
    // needed.
    Strip tight(three, total - 10, 21);
    tight.set.setShrinkToFit(true);
    tight.set.layoutForPaint();
    EXPECT_EQ(tight.set.visibleTabs, 3);
    EXPECT_LT(tight.set.tabPositions[0].width, tight.set.textSize(three[0]).width());
    EXPECT_EQ(tight.set.tabPositions[1].width, tight.set.textSize(three[1]).width());
    EXPECT_FALSE(tight.set.scrollerShown);

    // Without shrinking, tabs keep their text widths.
    t.setShrinkToFit(false);
    Strip wide(tabs, 600, 21);
    // 14 is the start margin of 5 plus one edge of 9, and 595 leaves 5 pixels free at the right.
    EXPECT_EQ(wide.set.layoutTabs(14, 595, 0, true), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(wide.set.tabPositions[i].width, wide.set.textSize(tabs[i]).width());
}

TEST(VclTabSet, ScrollerAndSelectedTabVisible)
{
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << QStringLiteral("Tab number %1").arg(i);
    Strip s(many, 250, 21);
    auto& t = s.set;
    t.layoutForPaint();
    EXPECT_TRUE(t.scrollerShown);
    EXPECT_LT(t.visibleTabs, 12);
    EXPECT_EQ(t.scrollerMin, 0);
    EXPECT_GT(t.scrollerMax, 0);
    t.setTabIndex(11);
    // Selecting a hidden tab scrolls at once, before any painting.
    EXPECT_GT(t.firstIndex, 0);
    t.layoutForPaint();
    // The index of the last visible tab, which must have reached the selected one.
    EXPECT_GE(t.firstIndex + t.visibleTabs - 1, 11);
    t.setTabIndex(0);
    EXPECT_EQ(t.firstIndex, 0);
    t.setAutoScroll(false);
    t.layoutForPaint();
    EXPECT_FALSE(t.scrollerShown);

    // Growing until every tab fits brings the first tab back; the next layout fixes the selection.
    t.setAutoScroll(true);
    t.firstIndex = 5;
    // Cleared by hand so that the check after the resize shows who set it.
    t.pendingFix = false;
    t.resize(2000, 21);
    EXPECT_EQ(t.firstIndex, 0);
    EXPECT_TRUE(t.pendingFix);
    // Rendering runs the layout that settles the pending selection fix.
    t.render();
    EXPECT_FALSE(t.pendingFix);
    EXPECT_EQ(t.visibleTabs, 12);
    // Shrunk tab sets and single tabs keep their first tab on a resize.
    t.firstIndex = 5;
    t.setShrinkToFit(true);
    t.resize(1900, 21);
    EXPECT_EQ(t.firstIndex, 5);
}

TEST(VclTabSet, HitTestSlack)
{
    Strip s({"One"}, 200, 30);
    auto& t = s.set;
    // Replaces the real layout with one tab from 20 to 50, so the cases do not depend on font
    // widths.
    t.tabPositions = {{20, 30}};
    const int H = t.edgeHeight, nearRow = 1, farRow = H - 1;
    struct Case {
        int x, y, tab;
    };
    // An edge is 9 wide, so a tab also catches clicks 3 pixels to each side on the near row and 4
    // on the far row: 17 to 53 and 16 to 54, ends included. The last three points lie below the
    // tab, left of the widget and under it.
    const Case cases[] = {
        {17, nearRow, 0}, {16, nearRow, -1}, {53, nearRow, 0}, {54, nearRow, -1}, // edgeWidth / 3
        {16, farRow, 0},  {15, farRow, -1},  {54, farRow, 0},  {55, farRow, -1},  // edgeWidth / 2
        {30, H + 1, -1},  {-1, 5, -1},       {30, 31, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(t.tabAt(c.x, c.y), c.tab);
    }
    // Positions belong to visible tabs, so the first entry now stands for tab 4.
    t.firstIndex = 4;
    EXPECT_EQ(t.tabAt(30, 2), 4);
    // Tabs on top lie at the bottom of the widget.
    t.setTabPosition(0);
    EXPECT_EQ(t.tabAt(30, 2), -1);
    EXPECT_EQ(t.tabAt(30, 30 - t.edgeHeight + 1), 4);
}

TEST(VclTabSet, ClickSelects)
{
    Strip s({"One", "Two", "Three"});
    // Fills tabPositions, which the clicks below read.
    s.set.render();
    QSignalSpy changed(&s.set, &dfm::VclTabSet::currentChanged);
    const auto& p = s.set.tabPositions.at(2);
    QTest::mouseClick(&s.set, Qt::LeftButton, {}, QPoint(p.start + p.width / 2, 5));
    EXPECT_EQ(s.set.tabIndex, 2);
    EXPECT_EQ(changed.count(), 1);
    // The right button must leave the selection alone, even on another tab.
    QTest::mouseClick(&s.set, Qt::RightButton, {}, QPoint(s.set.tabPositions.at(0).start + 2, 5));
    EXPECT_EQ(s.set.tabIndex, 2);
}

TEST(VclTabSet, DegenerateSizesAndValues)
{
    Strip s({"One", "Two"}, 0, 0);
    EXPECT_TRUE(s.set.render().isEmpty());
    s.set.resize(1, 1);
    const Img32 tiny = s.set.render();
    EXPECT_EQ(tiny.width, 1);
    // A negative height together with style 1 leaves no edge images, yet rendering must still
    // work.
    s.set.setTabHeight(-5);
    s.set.setStyle(1);
    EXPECT_FALSE(s.set.edgePartsValid);
    s.set.resize(100, 20);
    EXPECT_EQ(s.set.render().width, 100);
    s.set.setStartMargin(-50);
    s.set.setEndMargin(100000);
    EXPECT_EQ(s.set.render().height, 20);
    s.set.setTabIndex(1);
    s.set.setShrinkToFit(true);
    // Adding an edge to INT_MAX or subtracting INT_MIN from a width leaves the int range, so the
    // layout has to cope with such margins.
    for (int margin : {INT_MAX, INT_MIN}) {
        SCOPED_TRACE(margin);
        s.set.setStartMargin(margin);
        s.set.setEndMargin(margin);
        EXPECT_EQ(s.set.render().width, s.set.width());
        s.set.resize(s.set.width() + 20, 20);
        s.set.setShrinkToFit(false);
        // Going to 0 and back to 1 makes both calls real changes in each round, since selecting
        // the current tab is ignored.
        s.set.setTabIndex(0);
        s.set.setTabIndex(1);
        s.set.render();
        // With two tabs the first visible one can be 0 or 1, however odd the margins are.
        EXPECT_GE(s.set.firstIndex, 0);
        EXPECT_LE(s.set.firstIndex, 1);
    }
}

namespace {

// Owns a built form together with its window. The destructor fetches the window pointer first,
// because the form that holds it goes before the window does. Handlers may write to lines until
// then, as members outlive the destructor's body.
struct Built {
    std::unique_ptr<dfm::Form> form;
    QStringList lines;
    explicit Built(const char* cls) : form(std::make_unique<dfm::Form>(cls, nullptr, true)) {}
    ~Built()
    {
        QWidget* w = form->window;
        form.reset();
        delete w;
    }
    // Gives null both for an unknown name and for an object of another type.
    template <typename T> T* get(const char* name) const
    {
        return qobject_cast<T*>(form->find(QString::fromUtf8(name)));
    }
};

} // namespace

TEST(FormBuilder, TabSetsFromFormText)
{
    Built b("TTabSets");
    auto* strip = b.get<dfm::VclTabSet>("Strip");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->geometry(), QRect(0, 10, 300, 21));
    EXPECT_FALSE(strip->autoScroll);
    EXPECT_EQ(strip->backgroundColor, 0x0000FF);
    EXPECT_FALSE(strip->ditherBackground);
    EXPECT_EQ(strip->endMargin, 7);
    EXPECT_EQ(strip->tabFont.face, "Courier New");
    EXPECT_EQ(strip->tabFont.size, 12);
    EXPECT_EQ(strip->tabFont.charset, 0);
    EXPECT_EQ(strip->tabFont.colour, 0xFF0000);
    // Style is a set of bits; 5 is 1 + 4.
    EXPECT_EQ(strip->tabFont.style, 5);
    EXPECT_EQ(strip->selectedColor, 65280);
    EXPECT_TRUE(strip->shrinkToFit);
    EXPECT_TRUE(strip->softTop);
    EXPECT_EQ(strip->startMargin, 3);
    EXPECT_EQ(strip->style, 1);
    EXPECT_EQ(strip->tabHeight, 24);
    // Follows from style 1 with a tab height of 24.
    EXPECT_EQ(strip->edgeHeight, 24);
    EXPECT_EQ(strip->tabPosition, 0);
    EXPECT_EQ(strip->tabs, (QStringList{"General", "Lamps", "Reels"}));
    EXPECT_EQ(strip->tabIndex, 1);
    EXPECT_EQ(strip->unselectedColor, 0x00FFFF);

    // A strip with nothing set keeps the values of a newly constructed one.
    auto* bare = b.get<dfm::VclTabSet>("Bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->tabs.isEmpty());
    EXPECT_EQ(bare->tabIndex, -1);
    EXPECT_EQ(bare->style, 0);
    EXPECT_EQ(bare->tabPosition, 1);
    EXPECT_EQ(bare->backgroundColor, dfm::kVclBtnFace);
    EXPECT_EQ(bare->startMargin, 5);
    EXPECT_TRUE(bare->autoScroll);

    auto* sides = b.get<dfm::VclTabSet>("Sides");
    ASSERT_NE(sides, nullptr);
    EXPECT_EQ(sides->style, 4);
    EXPECT_EQ(sides->tabPosition, 3);
    EXPECT_EQ(sides->tabFont.charset, 77);
    EXPECT_EQ(sides->tabFont.size, 8);
    EXPECT_EQ(sides->tabFont.colour, dfm::kVclWindowText);
}

TEST(FormEvents, TabSetChangeReachesItsHandler)
{
    Built b("TTabSets");
    b.form->bindEvent("StripChange", [&](const dfm::Event& e) {
        b.lines << e.event + " " + (e.sender ? e.sender->objectName() : QStringLiteral("-"));
    });
    auto* strip = b.get<dfm::VclTabSet>("Strip");
    // The form starts on tab 1, so this is a change. The repeat is not, and clearing the selection
    // is: two lines in all.
    strip->setTabIndex(2);
    strip->setTabIndex(2);
    strip->setTabIndex(-1);
    EXPECT_EQ(b.lines, (QStringList{"OnChange Strip", "OnChange Strip"}));
}

TEST(FormBuilder, ImageLabelBecomesImageView)
{
    Built b("TTabSets");
    QStringList downs;
    // Bound before the label is replaced, so the click further down shows that the event reaches
    // the new view as well.
    b.form->bindEvent("PictureDown", [&](const dfm::Event& e) { downs << e.sender->objectName(); });
    // Read now, because the call below puts another widget in the label's place.
    QWidget* parent = b.get<QWidget>("Picture")->parentWidget();
    dfm::Gr32ImgView* view = dfm::replaceImageLabel(*b.form, "Picture");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(b.form->find("Picture"), view);
    EXPECT_EQ(view->parentWidget(), parent);
    EXPECT_EQ(view->geometry(), QRect(10, 100, 120, 90));
    EXPECT_EQ(view->property("Tag").toInt(), 7);
    // 7 is left, top and right: 1 + 2 + 4.
    EXPECT_EQ(view->property("vclAnchors").toInt(), 7);
    EXPECT_EQ(view->scaleMode, dfm::Gr32ImgView::Optimal);
    EXPECT_TRUE(view->centered);
    EXPECT_TRUE(view->checkerboard);
    EXPECT_EQ(view->checkerSize, 6);
    EXPECT_EQ(view->checkerColor1, 0x0000FF);
    EXPECT_EQ(view->checkerColor2, 0xFFFFFF);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(downs, QStringList{"Picture"});

    dfm::Gr32ImgView* plain = dfm::replaceImageLabel(*b.form, "Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->centered);
    EXPECT_EQ(plain->scaleMode, dfm::Gr32ImgView::Normal);
    EXPECT_FALSE(plain->checkerboard);
    // A name that is no image label and a name that does not exist both give null.
    EXPECT_EQ(dfm::replaceImageLabel(*b.form, "NotAPicture"), nullptr);
    EXPECT_EQ(dfm::replaceImageLabel(*b.form, "Nothing"), nullptr);
}

TEST(FormBuilder, ContainerAndLightDefaults)
{
    Built b("TTabSets");
    auto* bevelless = b.get<dfm::VclPanel>("Bevelless");
    ASSERT_NE(bevelless, nullptr);
    EXPECT_EQ(bevelless->caption, "bevel");
    // Bevelless has 0, while Captionless shows 1, so a 0 must not be taken for a missing value.
    EXPECT_EQ(bevelless->bevelOuter, 0);
    EXPECT_EQ(b.get<dfm::VclPanel>("Captionless")->caption, "");
    EXPECT_EQ(b.get<dfm::VclPanel>("Captionless")->bevelOuter, 1);
    auto* unpicked = b.get<dfm::VclRadioGroup>("Unpicked");
    ASSERT_NE(unpicked, nullptr);
    EXPECT_EQ(unpicked->group.buttons().size(), 2);
    // Two buttons exist, but none is chosen on the user's behalf.
    EXPECT_EQ(unpicked->group.checkedButton(), nullptr);
    auto* sheets = b.get<dfm::VclPageControl>("Sheets");
    ASSERT_NE(sheets, nullptr);
    EXPECT_EQ(sheets->count(), 2);
    EXPECT_EQ(sheets->currentIndex(), 0);
    EXPECT_TRUE(dfm::isLightOn(b.get<dfm::ZcLightOnOff>("CheckedLight")));
    EXPECT_FALSE(dfm::isLightOn(b.get<dfm::ZcLightOnOff>("DarkLight")));
}
