// The symbol tools of the Reel Editor, checked as geometry on a white preview rather than as glyph
// pixels: the box's pen and inset, the badge's disc and its outline, the word's box, the font and
// colour choices through the tools' dialogs, and numbered default bands for every reel or one.
#include "editors/lookalike/vclctl.h"
#include "editors/reel/tests/reelbandrig.h"
#include "forms/colours.h"
#include "machine/desktop/tooldialogs.h"
#include "render/dibcanvas.h"

#include <QPalette>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace reelrig;

namespace {

constexpr std::uint32_t kDecorWhite = 0xFFFFFFFFu;

// The smallest box (right and bottom exclusive) holding every pixel that is not `background`.
struct PixelBox {
    // The bounds start inside out, so the first pixel found sets all four; if none is found, right
    // stays -1 and marks the box empty.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

PixelBox boxOfOthers(const Img32& image, std::uint32_t background, int x0 = 0, int y0 = 0, int x1 = -1,
                     int y1 = -1)
{
    PixelBox b;
    // A negative end means the image's own edge, so the defaults search the whole image.
    x1 = x1 < 0 ? image.width : x1;
    y1 = y1 < 0 ? image.height : y1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (image.pixel(x, y) != background) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
            }
    return b;
}

// The run of pixels of one colour along a line: its first index and its length.
std::pair<int, int> runOf(const Img32& image, bool column, int fixed, std::uint32_t colour)
{
    const int n = column ? image.height : image.width;
    int first = -1, length = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = column ? image.pixel(fixed, i) : image.pixel(i, fixed);
        if (p == colour) {
            if (first < 0)
                first = i;
            // The run grows only while pixels follow one another: hits at 3, 4, 5 and 9 give {3,
            // 3}. With no hit at all the result is {-1, 0}.
            if (first + length == i)
                ++length;
        }
    }
    return {first, length};
}

void whitePreview(BandRig& rig, int w, int h)
{
    // The decorations draw on the preview, so a plain white one of known size lets boxOfOthers()
    // find just what a tool has added. Calling this again wipes earlier drawing but keeps the
    // editor's pen and fonts.
    rig.d().preview.setSize(w, h);
    rig.d().preview.fill(kDecorWhite);
}

// The pixel size of the bold badge face whose "W" measures that many pixels high.
int pixelSizeMeasuring(int height)
{
    // The canvas needs some bitmap to stand on; one pixel is enough, since text is only measured
    // and not drawn.
    Img32 scratch;
    scratch.setSize(1, 1, 0);
    DibCanvas c(scratch);
    c.faceName = dfm::mapFontFamily(QStringLiteral("MS Sans Serif")).toStdU16String();
    c.bold = true;
    for (int p = 8; p < 60; ++p) {
        // The size is given as a negative height, the same form the test then stores in
        // symbolFont. The first size from 8 to 59 that fits wins, and -1 tells the caller that
        // none does.
        c.fontHeight = -p;
        if (c.textExtent(u"W").y == height)
            return p;
    }
    return -1;
}

// The tools' dialogs answered by the test, and Qt's own again afterwards.
struct AnsweredDialogs {
    // The dialog table is shared by the whole process. Hooks left in it would refer to the locals
    // of a finished test when the next one opens a dialog.
    ~AnsweredDialogs() { tooldialogs::dialogs() = {}; }
};

} // namespace

TEST(ReelDecorations, TheBoxIsDrawnWithThePenAndInsetOfItsEdits)
{
    struct Case {
        const char* thickness;
        const char* offset;
        int pen, inset;
    };
    // Edits that are not numbers fall back to a pen of 10 and an inset of 6: "ab", the empty text
    // and "x" each show this for one of the two fields.
    for (const Case& c : {Case{"ab", "", 10, 6}, Case{"8", "10", 8, 10}, Case{"3", "x", 3, 6}}) {
        SCOPED_TRACE(std::string(c.thickness) + "/" + c.offset);
        const Img32 band = rowPicture(80, 896);
        BandRig rig({reelRecord(0, 16, &band)});
        whitePreview(rig, 100, 80);
        rig.answer(QStringLiteral("text:Thickness=") + QLatin1String(c.thickness));
        rig.answer(QStringLiteral("text:Offset=") + QLatin1String(c.offset));
        EXPECT_EQ(rig.answer(QStringLiteral("click:AddBox")), QStringLiteral("clicked"));
        const Img32& p = rig.d().preview;
        // The pen is centred on the box's line, so half of it lies outside the inset. For pen 8
        // and inset 10 the edge starts at pixel 6 and is 8 thick; for pen 3 the half rounds down
        // to 1.
        const int half = c.pen / 2;
        // Top edge along the middle column, then the left edge along the middle row.
        EXPECT_EQ(runOf(p, true, 50, 0xFF000000u), std::make_pair(c.inset - half, c.pen));
        EXPECT_EQ(runOf(p, false, 40, 0xFF000000u), std::make_pair(c.inset - half, c.pen));
        const PixelBox b = boxOfOthers(p, kDecorWhite);
        EXPECT_EQ(b.left, c.inset - half);
        // The closing line runs one pixel past the start, and its pen with it.
        EXPECT_EQ(b.top, c.inset - half - 1);
        // Far edges are exclusive. With pen 8 and inset 10 on the 100 by 80 preview, right is 100
        // - 10 - 1 - 4 + 8 = 93 and bottom is 73 by the same sum.
        EXPECT_EQ(b.right, 100 - c.inset - 1 - half + c.pen);
        EXPECT_EQ(b.bottom, 80 - c.inset - 1 - half + c.pen);
        // The pen stays in drawStyle after the box is drawn, which is what the badge test builds
        // on.
        EXPECT_EQ(rig.d().drawStyle.penWidth, c.pen);
        EXPECT_EQ(rig.d().drawStyle.penColour, 0);
        EXPECT_FALSE(rig.applyOn()) << "the decorations change only the preview";
    }
}

TEST(ReelDecorations, TheBadgeDiscSitsInTheCornerAndTakesTheBoxPen)
{
    // The disc's size follows from the text height, so the test looks up a font size that measures
    // exactly 29 on this machine and can then expect fixed disc edges whatever font is installed.
    const int size29 = pixelSizeMeasuring(29);
    ASSERT_GT(size29, 0) << "no size of the badge face measures 29 pixels";
    const Img32 band = rowPicture(80, 896);
    BandRig rig({reelRecord(0, 16, &band)});
    rig.d().symbolFont.height = -size29;
    // These colour values hold red in the lowest byte, so 0x0000FF here becomes 0xFFFF0000 in the
    // preview's pixels.
    vclctl::setColourRef(rig.d().control(QStringLiteral("SymFont")), 0x0000FF); // red
    const int W = 120, H = 100;
    whitePreview(rig, W, H);
    EXPECT_EQ(rig.answer(QStringLiteral("click:AddNumber")), QStringLiteral("clicked"));
    const PixelBox disc = boxOfOthers(rig.d().preview, kDecorWhite);
    // On the 120 by 100 preview the disc spans 76 to 115 across and 56 to 95 down. That is 39
    // pixels, 10 more than the text height, with a margin of 5 to the right and bottom.
    EXPECT_EQ(disc.left, W - 44);
    EXPECT_EQ(disc.top, H - 44);
    EXPECT_EQ(disc.right, W - 5);
    EXPECT_EQ(disc.bottom, H - 5);
    EXPECT_EQ(rig.d().preview.pixel(W - 25, H - 25), 0xFFFF0000u) << "an empty symbol still fills the disc";

    // With a number, the text shows in the font's colour (white) inside the disc.
    whitePreview(rig, W, H);
    rig.answer(QStringLiteral("text:Symbol=7"));
    rig.answer(QStringLiteral("click:AddNumber"));
    const PixelBox text = boxOfOthers(rig.d().preview, 0xFFFF0000u, W - 40, H - 40, W - 9, H - 9);
    EXPECT_FALSE(text.empty());

    // After a box of 8 the disc's outline is 8 wide in the fill colour: the disc grows by the pen.
    rig.answer(QStringLiteral("text:Symbol="));
    // Typing the thickness is not enough: AddBox has to run for the pen to change. The preview is
    // then whitened again so that the box itself does not enter the disc's measure.
    rig.answer(QStringLiteral("text:Thickness=8"));
    whitePreview(rig, W, H);
    rig.answer(QStringLiteral("click:AddBox"));
    whitePreview(rig, W, H);
    rig.answer(QStringLiteral("click:AddNumber"));
    const PixelBox wide = boxOfOthers(rig.d().preview, kDecorWhite);
    // The outline is centred on the disc's edge and its growth splits unevenly, 4 pixels at the
    // left and top and 3 at the right and bottom, so the disc goes from 39 to 46 across.
    EXPECT_EQ(disc.left - wide.left, 4);
    EXPECT_EQ(disc.top - wide.top, 4);
    EXPECT_EQ(wide.right - disc.right, 3);
    EXPECT_EQ(wide.bottom - disc.bottom, 3);
}

TEST(ReelDecorations, AnEmptyWordDrawsABoxTenWideAtTheBottom)
{
    const Img32 band = rowPicture(80, 896);
    BandRig rig({reelRecord(0, 16, &band)});
    // A colour other than white, so that the box can be told from the preview around it.
    vclctl::setColourRef(rig.d().control(QStringLiteral("TextFont")), 0x00FF00);
    const int W = 100, H = 90;
    whitePreview(rig, W, H);
    Img32 scratch;
    scratch.setSize(1, 1, 0);
    DibCanvas measure(scratch);
    // The measuring canvas gets the editor's own text font, so the expected sizes hold for
    // whichever face the machine maps it to.
    measure.faceName = dfm::mapFontFamily(rig.d().textFont.family).toStdU16String();
    measure.fontHeight = rig.d().textFont.height;
    measure.bold = true;
    // The box is 10 pixels higher than a line of text. "W" stands in for the empty word, which has
    // no height of its own to measure.
    const int d = measure.textExtent(u"W").y + 10;
    EXPECT_EQ(rig.answer(QStringLiteral("click:AddText")), QStringLiteral("clicked"));
    const PixelBox box = boxOfOthers(rig.d().preview, kDecorWhite);
    // With no text only the padding of 10 is left as width, centred: 45 to 55 on a preview 100
    // wide.
    EXPECT_EQ(box.left, W / 2 - 5);
    EXPECT_EQ(box.right, W / 2 + 5);
    EXPECT_EQ(box.top, H - d - 5);
    EXPECT_EQ(box.bottom, H - 5);
    // A word widens the box by its width.
    whitePreview(rig, W, H);
    rig.answer(QStringLiteral("text:Word=BAR"));
    rig.answer(QStringLiteral("click:AddText"));
    const PixelBox worded = boxOfOthers(rig.d().preview, kDecorWhite);
    const int w = measure.textExtent(u"BAR").x + 10;
    // Each side gets half the width in whole pixels, so an odd width loses one: w = 47 would give
    // 27 to 73, which is 46 across.
    EXPECT_EQ(worded.left, W / 2 - w / 2);
    EXPECT_EQ(worded.right, W / 2 + w / 2);

    // An empty preview takes no decoration.
    rig.d().preview = devtool::Bmp32();
    // All three tools are run on a preview without pixels, which must be neither drawn on nor
    // given a size.
    for (const char* button : {"AddBox", "AddNumber", "AddText"})
        rig.answer(QStringLiteral("click:") + QLatin1String(button));
    EXPECT_TRUE(rig.d().preview.isEmpty());
}

TEST(ReelDecorations, FontsAndColoursAreChosenThroughTheToolsDialogs)
{
    // Declared before the hooks are set, so Qt's dialogs come back however the test ends, a failed
    // assertion included.
    AnsweredDialogs answered;
    const Img32 band = rowPicture(80, 896);
    BandRig rig({reelRecord(0, 16, &band)});
    QStringList asked;
    bool acceptFont = true;
    tooldialogs::dialogs().font = [&](QWidget* parent, QFont& font, const QString& title) {
        // Notes what the dialog was opened with. The two "Font 24 1" entries expected below show
        // that both tools offer their current font, 24 pixels and bold.
        asked << QStringLiteral("%1 %2 %3").arg(title).arg(font.pixelSize()).arg(font.bold());
        EXPECT_EQ(parent, rig.editor->window());
        if (!acceptFont)
            return false;
        font = QFont(QStringLiteral("DejaVu Serif"));
        // The size is given in points on purpose: the editor has to turn it into its own pixel
        // height. At 96 dots per inch 12 points are 12 * 96 / 72 = 16 pixels, stored as -16.
        font.setPointSize(12);
        font.setItalic(true);
        font.setUnderline(true);
        return true;
    };
    EXPECT_EQ(rig.answer(QStringLiteral("click:SymbolFont")), QStringLiteral("clicked"));
    const toolreel::FontSpec& chosen = rig.d().symbolFont;
    EXPECT_EQ(chosen.family, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(chosen.height, -16) << "12 points";
    // Bit 2 is italic and bit 4 underline. The bold bit, 1, is gone because the chosen font
    // replaces the old style as a whole.
    EXPECT_EQ(chosen.style, 2 | 4);
    // The font dialog gives no colour, so the white the tool had before must survive.
    EXPECT_EQ(chosen.colour, 0xFFFFFF);
    EXPECT_EQ(rig.d().control(QStringLiteral("SymFont"))->font().pixelSize(), 16);
    acceptFont = false;
    rig.answer(QStringLiteral("click:TxtFont"));
    EXPECT_EQ(rig.d().textFont.height, -24) << "a cancel keeps the font";
    EXPECT_EQ(asked, QStringList({QStringLiteral("Font 24 1"), QStringLiteral("Font 24 1")}));

    // An invalid colour makes the hook below answer as a cancelled dialog.
    QColor answer(1, 2, 3);
    tooldialogs::dialogs().colour = [&](QWidget*, QColor& colour, const QString& title) {
        asked << QStringLiteral("colour '%1' %2").arg(title, colour.name());
        if (!answer.isValid())
            return false;
        colour = answer;
        return true;
    };
    asked.clear();
    QWidget* swatch = rig.d().control(QStringLiteral("TextFont"));
    QTest::mouseClick(swatch, Qt::LeftButton);
    // Red sits in the lowest byte, so the colour (1, 2, 3) reads back as 0x030201.
    EXPECT_EQ(vclctl::colourRef(swatch), 0x030201u);
    QWidget* background = rig.d().control(QStringLiteral("DefaultBGColour"));
    answer = QColor(0x10, 0x20, 0x30);
    QTest::mouseClick(background, Qt::LeftButton);
    EXPECT_EQ(vclctl::colourRef(background), 0x302010u);
    answer = QColor();
    // The popup item leads to the same dialog and the same swatch as the mouse click on the
    // background colour.
    EXPECT_EQ(rig.answer(QStringLiteral("colourpopup:SetColour1")), QStringLiteral("SetColour1 done"));
    EXPECT_EQ(vclctl::colourRef(background), 0x302010u) << "a cancel keeps the colour";
    // Each name is the colour the dialog was opened with. The last one, #102030, is the background
    // chosen a step earlier, so the dialog starts from the current colour and not from a default.
    EXPECT_EQ(asked, QStringList({QStringLiteral("colour '' #000000"), QStringLiteral("colour '' #ffffff"),
                                  QStringLiteral("colour '' #102030")}));
}

TEST(ReelDecorations, FontFromSpecTurnsHeightsIntoPixelSizes)
{
    struct Case {
        std::int32_t height, style;
        int pixels; // -1: the default size
        bool bold, italic, underline, strikeOut;
    };
    // A negative height is the pixel size without its sign, while a positive one is converted: 60
    // gives 48 and 1 stays at 1. Height 0 sets no pixel size, which QFont reports as -1. The style
    // bits are 1 bold, 2 italic, 4 underline and 8 strike-out, so 12 means the last two.
    const Case cases[] = {
        {-24, 1, 24, true, false, false, false},
        {60, 0, 48, false, false, false, false},
        {1, 2, 1, false, true, false, false},
        {0, 12, -1, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        toolreel::FontSpec spec;
        spec.height = c.height;
        spec.style = c.style;
        const QFont f = toolreel::fontFromSpec(spec);
        // The spec's family was left at its default, so this also checks which face that default
        // maps to.
        EXPECT_EQ(f.family(), QStringLiteral("Microsoft Sans Serif"));
        EXPECT_EQ(f.pixelSize(), c.pixels);
        EXPECT_EQ(f.weight(), c.bold ? QFont::Bold : QFont::Normal);
        EXPECT_EQ(f.italic(), c.italic);
        EXPECT_EQ(f.underline(), c.underline);
        EXPECT_EQ(f.strikeOut(), c.strikeOut);
    }
    toolreel::CanvasStyle style;
    toolreel::FontSpec system;
    // With the top byte set the value is negative as a signed number. setFont() has to resolve it
    // to a real colour, which the test sees as a value of 0 or more.
    system.colour = static_cast<std::int32_t>(0xFF000008u); // the window text colour
    style.setFont(system);
    EXPECT_GE(style.fontColour, 0);
}

namespace {

// The numbers take these colours in turn, index % 4: cells 0, 4 and 8 are red, cells 1, 5 and 9
// yellow.
constexpr std::uint32_t kPaletteArgb[4] = {0xFFFF0000u, 0xFFFFFF00u, 0xFF008000u, 0xFF0000FFu};

// A cell of a default band: its number in the palette colour of its index on the background,
// roughly centred; the width of the number's pixels.
int expectNumberedCell(const Img32& band, int x0, int y0, int w, int h, int index, std::uint32_t background)
{
    SCOPED_TRACE(index);
    // Only exact palette colours are counted, so blended pixels at the edges of the digits fall in
    // neither count. A pixel in another cell's colour means a wrong colour or a number spilling
    // over from its neighbour.
    int own = 0, others = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            for (int k = 0; k < 4; ++k)
                if (band.pixel(x, y) == kPaletteArgb[k])
                    (k == index % 4 ? own : others) += 1;
    EXPECT_GT(own, 20);
    EXPECT_EQ(others, 0);
    const PixelBox b = boxOfOthers(band, background, x0, y0, x0 + w, y0 + h);
    EXPECT_FALSE(b.empty());
    // The centre may be off by 4 pixels across and 8 down, because digits do not fill their text
    // box evenly, least of all in height.
    EXPECT_NEAR((b.left + b.right) / 2.0, x0 + w / 2.0, 4.0);
    EXPECT_NEAR((b.top + b.bottom) / 2.0, y0 + h / 2.0, 8.0);
    // Handed back so that a caller can tell one digit from two without reading the glyphs.
    return b.right - b.left;
}

} // namespace

TEST(ReelDecorations, DefaultAllNumbersEveryReel)
{
    // The stored band is 896 high, which is not 20 symbols of 56. The height of 1120 checked below
    // can therefore come only from a newly made band.
    const Img32 band = rowPicture(80, 896);
    BandRig rig({reelRecord(0, 20, &band), reelRecord(1, 20, &band), reelRecord(2, 20, &band)});
    // Reel 1 goes to symbol mode 1 and reel 2 to mode 2, while reel 0 keeps its own, so one menu
    // command is checked over three kinds of reel.
    rig.answer(QStringLiteral("mode:1:1"));
    rig.answer(QStringLiteral("mode:2:2"));
    EXPECT_EQ(rig.answer(QStringLiteral("menu:Default")), QStringLiteral("done"));
    EXPECT_TRUE(rig.applyOn());
    struct Case {
        int reel, cellHeight, cells;
    };
    // Only mode 2 gets double cells here: 10 of 112 make the same 1120 as 20 of 56, and
    // symbolHeight stays 56 for all three.
    for (const Case& c : {Case{0, 56, 20}, Case{1, 56, 20}, Case{2, 112, 10}}) {
        SCOPED_TRACE(c.reel);
        const toolreel::ReelEntry& e = rig.reel(c.reel);
        ASSERT_EQ(e.band.width, 80);
        ASSERT_EQ(e.band.height, 1120);
        EXPECT_EQ(e.symbolWidth, 80);
        EXPECT_EQ(e.symbolHeight, 56);
        EXPECT_FALSE(e.horizontal);
        // Collected per cell so that the first nine can be compared with the rest. For the reel of
        // 10 cells the rest is the number 10 alone.
        std::vector<int> widths;
        for (int i = 0; i < c.cells; ++i)
            widths.push_back(
                expectNumberedCell(e.band, 0, i * c.cellHeight, 80, c.cellHeight, i, kDecorWhite));
        // 1 to 9 have one digit, 10 and up two: the numbers count up the band.
        EXPECT_LT(*std::max_element(widths.begin(), widths.begin() + 9),
                  *std::min_element(widths.begin() + 9, widths.end()));
    }
}

TEST(ReelDecorations, DefaultVerticalAndHorizontalNumberThePopupReel)
{
    const Img32 band = rowPicture(80, 896);
    BandRig rig({reelRecord(0, 20, &band)});
    // Grey has equal bytes, so its value reads the same in either byte order. Being neither white
    // nor a palette colour, it also proves that the band takes the chosen background.
    vclctl::setColourRef(rig.d().control(QStringLiteral("DefaultBGColour")), 0xC0C0C0);
    const std::uint32_t grey = 0xFFC0C0C0u;
    EXPECT_EQ(rig.answer(QStringLiteral("popup:0:DefaultVert1")), QStringLiteral("DefaultVert1 done"));
    toolreel::ReelEntry& e = rig.reel(0);
    EXPECT_TRUE(e.horizontal);
    // A horizontal reel's band is still held upright in the editor, 80 by 1120. Only the flag and
    // the caption's colour, red instead of black, tell it from a vertical one.
    EXPECT_EQ(e.band.width, 80);
    EXPECT_EQ(e.band.height, 1120);
    EXPECT_EQ(e.caption->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(rig.applyOn());
    // The numbers can be checked upright only in the stored form, where the band lies on its side
    // and its cells run from left to right, 56 wide and 80 high.
    const devtool::Bmp32 wide = toolreel::bandAsStored(e);
    ASSERT_EQ(wide.width, 1120);
    ASSERT_EQ(wide.height, 80);
    for (int m = 0; m < 20; ++m)
        expectNumberedCell(wide, 56 * m, 0, 56, 80, m, grey);

    // The plain default on the same reel has to undo the horizontal state as well as the pixels,
    // caption colour included.
    EXPECT_EQ(rig.answer(QStringLiteral("popup:0:Default1")), QStringLiteral("Default1 done"));
    EXPECT_FALSE(e.horizontal);
    EXPECT_EQ(e.band.width, 80);
    EXPECT_EQ(e.band.height, 1120);
    EXPECT_EQ(e.caption->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    for (int m = 0; m < 20; ++m)
        expectNumberedCell(e.band, 0, 56 * m, 80, 56, m, grey);

    // Symbol mode 1 or 2: half as many double cells; without a reel under the menu nothing.
    rig.answer(QStringLiteral("mode:0:2"));
    rig.answer(QStringLiteral("popup:0:Default1"));
    // Ten double cells of 112 cover the same 1120 pixels of height as the twenty before.
    for (int m = 0; m < 10; ++m)
        expectNumberedCell(e.band, 0, 112 * m, 80, 112, m, grey);
    // Copied as a plain Img32, and compared as one, so what counts is the picture and not the
    // bitmap settings of Bmp32. Reel 5 does not exist, so neither command may touch reel 0.
    const Img32 before = e.band;
    rig.answer(QStringLiteral("popup:5:Default1"));
    rig.answer(QStringLiteral("popup:5:DefaultVert1"));
    EXPECT_EQ(static_cast<const Img32&>(e.band), before);
}
