// The graphic editor's drawing tools and selections, driven by presses and drags on the view.
#include "editors/graphic/tests/editorwindow.h"

#include <QMenu>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

using namespace grapheditor;
using graphictest::picture;

namespace {

// Colours are 32-bit ARGB with the alpha in the top byte, so white and ink are both fully opaque.
// Comparisons with them are exact, alpha included.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kInk = 0xFF000000u;

using Pixels = std::set<std::pair<int, int>>;

// A 20 x 20 white page drawn on in black.
struct Page : graphictest::Window {
    devtool::Bmp32 target = picture(20, 20, kWhite);
    // The start picture is copied into the page's own target before edit receives that target's
    // address. A null start leaves the white page.
    explicit Page(const devtool::Bmp32* start = nullptr)
    {
        if (start)
            target = *start;
        editor->edit(&target, {}, true, {}, {});
        // Pending show and layout events are handled before a test sends presses, whose positions
        // depend on where the view has placed the picture.
        QApplication::processEvents();
        d().setDrawColour(kInk);
    }
    // The pixels that are no longer white.
    Pixels inked() const
    {
        // This reads the layer's editable bitmap, not the target or the composite, so a figure or
        // selection that is merely shown does not count. A pixel that differs from white only in
        // its alpha does count, and the set makes comparisons independent of drawing order.
        Pixels out;
        const devtool::Bmp32& e = editable();
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x)
                if (e.pixel(x, y) != kWhite)
                    out.insert({x, y});
        return out;
    }
};

// Both corners are inclusive: (5, 5, 5, 9) gives one column of five pixels. The corners must be
// ordered, since a right edge left of l or a bottom above t yields an empty set.
Pixels rectPixels(int l, int t, int r, int b)
{
    Pixels out;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            out.insert({x, y});
    return out;
}

// A filled disc clipped to the 20 x 20 page. The test is on squared distance with the rim
// included: for radius 5, the offset (3, 4) gives 9 + 16 = 25 and is inside.
Pixels discPixels(int cx, int cy, int r)
{
    Pixels out;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                out.insert({x, y});
    return out;
}

TEST(GraphicEditorTools, FiguresDrawnByADrag)
{
    struct Case {
        const char* tool;
        int x0, y0, x1, y1;
        Pixels want;
    };
    // The cases sit on the edges of the geometry. A one-column Box has no interior to leave out,
    // and BlockFill is dragged up and left, so its corners arrive reversed. Circle takes its
    // radius from the drag distance, 5 for the offset (3, 4). An Ellipse of zero width leaves no
    // pixels at all.
    const Case cases[] = {
        {"Box", 5, 5, 5, 9, rectPixels(5, 5, 5, 9)},
        {"BlockFill", 2, 2, 0, 0, rectPixels(0, 0, 2, 2)},
        {"Circle", 10, 10, 13, 14, discPixels(10, 10, 5)},
        {"Ellipse", 10, 10, 10, 17, {}},
        {"Line", 1, 1, 6, 1, rectPixels(1, 1, 6, 1)},
        {"Box", 2, 3, 5, 6,
         [] {
             // A 4 x 4 square without its 2 x 2 middle: the twelve border pixels that an outlined
             // Box should leave.
             Pixels p = rectPixels(2, 3, 5, 6);
             for (const auto& inner : rectPixels(3, 4, 4, 5))
                 p.erase(inner);
             return p;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        Page w;
        w.click(c.tool);
        w.press(c.x0, c.y0);
        ASSERT_TRUE(w.d().shape);
        // A figure is drawn anew from the start at every move: an earlier point leaves nothing.
        w.move(c.x0 + 1, c.y0 + 2);
        w.move(c.x1, c.y1);
        w.release(c.x1, c.y1);
        EXPECT_EQ(w.inked(), c.want);
        EXPECT_FALSE(w.d().shape);
        // One drag is one undo step, however many moves it had. This holds for the empty Ellipse
        // too, because the release bakes without looking at what was drawn.
        EXPECT_EQ(w.undoIndex(), 1);
        // Baking makes the base equal to the edited picture, so that later adjustments start with
        // the figure in it.
        EXPECT_EQ(w.d().current->base.pixels, w.editable().pixels);
        EXPECT_TRUE(w.d().controlEnabled("Apply"));
        EXPECT_EQ(w.d().scene.composite.pixel(c.x1, c.y1), w.editable().pixel(c.x1, c.y1));
    }
}

// Consecutive points are joined by a line: the jump from (2, 2) to (8, 2) must fill the five
// pixels between them. The step from (8, 6) to (9, 7) goes to a direct neighbour and adds just
// that one pixel.
TEST(GraphicEditorTools, FreehandConnectsFastMovesAndDotsSlowOnes)
{
    Page w;
    w.click("Draw");
    w.press(2, 2);
    w.move(8, 2);
    w.move(8, 6);
    w.move(9, 7);
    w.release(9, 7);
    Pixels want = rectPixels(2, 2, 8, 2);
    for (const auto& p : rectPixels(8, 2, 8, 6))
        want.insert(p);
    want.insert({9, 7});
    EXPECT_EQ(w.inked(), want);
    // The press colour takes its alpha from the colour-transparency slider.
    w.d().setSliderValue("PerColourTransparency", 0x80);
    // A drag that ends where it began leaves a single dot. Black at slider value 0x80 is stored as
    // 0x80000000, so the half-transparent colour replaces the white instead of being blended with
    // it.
    w.drag(15, 15, 15, 15);
    EXPECT_EQ(w.editable().pixel(15, 15), 0x80000000u);
}

TEST(GraphicEditorTools, APressOffEveryLayerDoesNothing)
{
    for (const char* tool : {"BlockFill", "Draw", "Select", "FloodFill", "Dropper"}) {
        SCOPED_TRACE(tool);
        Page w;
        // The layer covers only the top-left quarter; the rest shows the background.
        auto* layer = static_cast<LayerComp*>(w.d().current->comp);
        // The layer now covers 0 to 9 in both directions, so the press at (15, 15) is inside the
        // document but on no layer.
        layer->setGeometry(0, 0, 10, 10);
        w.click(tool);
        // The mode is read after the tool's click and must survive the drag. Dropper is the
        // telling case, as a press that counted would have switched it to Draw.
        const int mode = w.d().toolMode;
        w.drag(15, 15, 18, 18);
        EXPECT_FALSE(w.d().shape);
        EXPECT_TRUE(w.inked().empty());
        EXPECT_EQ(w.undoIndex(), 0);
        EXPECT_EQ(w.d().toolMode, mode);
    }
}

// Selections include both end points, so a press and release on one pixel gives width and height
// 1, not an empty selection that would be dropped.
TEST(GraphicEditorTools, ASelectionReleasedWhereItBeganIsOnePixel)
{
    for (const char* tool : {"Select", "Lasso"}) {
        SCOPED_TRACE(tool);
        Page w;
        w.click(tool);
        w.press(4, 6);
        w.release(4, 6);
        ASSERT_TRUE(w.d().shape);
        EXPECT_EQ(w.d().shape->width, 1);
        EXPECT_EQ(w.d().shape->height, 1);
        EXPECT_EQ(QPoint(w.d().shape->x, w.d().shape->y), QPoint(4, 6));
        // A finished selection gives the tool back: the mode returns to 0 and the button pops up,
        // so the next press grabs or drops the selection instead of starting another.
        EXPECT_EQ(w.d().toolMode, 0);
        auto* button = qobject_cast<QAbstractButton*>(w.d().form->find(QLatin1String(tool)));
        EXPECT_FALSE(button->isChecked());
        EXPECT_TRUE(w.d().controlEnabled("SaveSelection"));
        // Making a selection leaves the layer's pixels alone, so there is nothing to undo.
        EXPECT_EQ(w.undoIndex(), 0);
    }
}

TEST(GraphicEditorTools, APressInsideGrabsTheSelectionAndOneOutsideDropsIt)
{
    devtool::Bmp32 start = picture(20, 20, kWhite);
    // One blue pixel in the selected area makes it possible to follow where the selection's
    // contents go.
    start.pixel(3, 3) = 0xFF0000FFu;
    Page w(&start);
    w.click("Select");
    w.drag(2, 2, 4, 4);
    ASSERT_TRUE(w.d().shape);
    ASSERT_EQ(w.d().shape->width, 3);
    // The grab at (3, 3) and the move to (13, 13) shift the selection by (10, 10). Its corner goes
    // from (2, 2) to (12, 12), and the blue pixel is shown at (13, 13).
    w.press(3, 3);
    EXPECT_TRUE(w.d().shape->moving);
    w.move(13, 13);
    w.release(13, 13);
    EXPECT_FALSE(w.d().shape->moving);
    EXPECT_TRUE(w.d().shape->moved);
    EXPECT_EQ(QPoint(w.d().shape->x, w.d().shape->y), QPoint(12, 12));
    EXPECT_EQ(w.d().scene.composite.pixel(13, 13), 0xFF0000FFu); // shown, not yet written
    EXPECT_EQ(w.editable().pixel(13, 13), kWhite);
    EXPECT_EQ(w.undoIndex(), 0);
    // The press outside is what writes a moved selection into the layer, as one undo step. The
    // original pixel at (3, 3) stays, because moving copies the area and does not cut it out.
    w.press(0, 19);
    EXPECT_FALSE(w.d().shape);
    EXPECT_EQ(w.editable().pixel(13, 13), 0xFF0000FFu);
    EXPECT_EQ(w.editable().pixel(3, 3), 0xFF0000FFu);
    EXPECT_EQ(w.undoIndex(), 1);
    EXPECT_FALSE(w.d().controlEnabled("SaveSelection"));
    // Dropping the moved selection also set the mode to 0, so this press and release must not have
    // begun a new one: just the two blue pixels differ from white.
    w.release(0, 19);
    EXPECT_EQ(w.inked(), (Pixels{{3, 3}, {13, 13}}));

    // Not moved: the press outside only drops it.
    w.click("Select");
    w.drag(5, 5, 6, 6);
    w.press(0, 19);
    w.release(0, 19);
    EXPECT_FALSE(w.d().shape);
    EXPECT_EQ(w.undoIndex(), 1);
}

TEST(GraphicEditorTools, FillOutlineFillsExactlyTheEnclosedArea)
{
    devtool::Bmp32 start = picture(20, 20, kWhite);
    // A closed ring, one pixel thick, of the 7 x 7 square from (4, 4) to (10, 10). It encloses 25
    // pixels.
    const Pixels outline = [] {
        Pixels p = rectPixels(4, 4, 10, 10);
        for (const auto& inner : rectPixels(5, 5, 9, 9))
            p.erase(inner);
        return p;
    }();
    for (const auto& [x, y] : outline)
        start.pixel(x, y) = kInk;
    start.pixel(7, 7) = 0xFF00FF00u; // the inside need not be one colour
    Page w(&start);
    // The fill spreads until it meets the drawing colour, which is also the ring's colour here. A
    // fill that followed the colour under the press would stop around the green pixel at (7, 7).
    w.click("FloodFillOutline");
    w.press(6, 6);
    w.release(6, 6);
    EXPECT_EQ(w.inked(), rectPixels(4, 4, 10, 10));
    EXPECT_EQ(w.editable().pixel(7, 7), kInk);
    EXPECT_EQ(w.undoIndex(), 1);
}

// The colour 9 serves as both wall and fill. A seed on row 1 lies on the wall, so the fill begins
// at row 2 and runs to the wall at row 4. A seed at row 0 is shut in by row 1 and fills itself
// alone, and a seed outside the bitmap changes nothing.
TEST(GraphicEditorTools, BoundaryFillStartsBelowASeedOnTheColour)
{
    struct Case {
        const char* name;
        int seedY;
        std::vector<std::uint32_t> want;
    };
    // One column: the colour 9 at rows 1 and 4.
    const std::vector<std::uint32_t> column = {0, 9, 0, 0, 9, 0};
    for (const Case& c :
         {Case{"on the colour", 1, {0, 9, 9, 9, 9, 0}}, Case{"below it", 3, {0, 9, 9, 9, 9, 0}},
          Case{"above it", 0, {9, 9, 0, 0, 9, 0}}, Case{"off the bitmap", 7, column}}) {
        SCOPED_TRACE(c.name);
        devtool::Bmp32 b;
        b.setSize(1, 6);
        b.pixels = column;
        boundaryFill(b, 0, c.seedY, 9);
        EXPECT_EQ(b.pixels, c.want);
    }
    // A comb whose teeth each need a seed of their own: every gap between the walls is filled.
    devtool::Bmp32 comb;
    // The walls stand on even columns from row 1 down, which leaves 200 one-pixel gaps joined only
    // by the open row 0. The fill has to enter every gap from that row, and the count shows that
    // none was missed.
    comb.setSize(401, 40);
    for (int x = 0; x < comb.width; x += 2)
        for (int y = 1; y < comb.height; ++y)
            comb.pixel(x, y) = 9;
    boundaryFill(comb, 1, 0, 9);
    EXPECT_EQ(std::count(comb.pixels.begin(), comb.pixels.end(), 9u), static_cast<long>(comb.pixels.size()));
}

TEST(GraphicEditorTools, TheDropperTakesTheColourAndSwitchesToDraw)
{
    devtool::Bmp32 start = picture(20, 20, kWhite);
    start.pixel(3, 3) = 0xFF123456u;
    Page w(&start);
    w.click("Dropper");
    w.press(3, 3);
    w.release(3, 3);
    // The colour is taken with its alpha, exactly as the pixel stores it.
    EXPECT_EQ(w.d().current->drawColour, 0xFF123456u);
    EXPECT_EQ(w.d().toolMode, 1);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(w.d().form->find("Draw"))->isChecked());
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(w.d().form->find("Dropper"))->isChecked());
    // The press that picks a colour does not draw with it, although the mode is Draw afterwards.
    // Drawing begins with the next press.
    EXPECT_EQ(w.inked(), (Pixels{{3, 3}}));
}

// A page whose every pixel is its own colour.
devtool::Bmp32 numbered()
{
    // Row and column are packed into the low bytes, so (3, 2) is 0xFF000203. Any shifted pixel can
    // then be traced to where it came from.
    devtool::Bmp32 b = picture(20, 20, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            b.pixel(x, y) = 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x);
    return b;
}

TEST(GraphicEditorTools, ScrollingASelectionDoublesItsEdge)
{
    const devtool::Bmp32 start = numbered();
    Page w(&start);
    w.click("Select");
    w.drag(2, 2, 7, 5);
    ASSERT_TRUE(w.d().shape && w.d().shape->selection);
    // This has to be a copy, not a reference, because the scrolling clicks change the selection.
    const devtool::Bmp32 before = *w.d().shape->selection;
    // Each click moves the contents right by one and keeps the leftmost column in place. After
    // three clicks columns 0 to 3 hold the old column 0, and column 4 holds the old column 1.
    for (int i = 0; i < 3; ++i)
        w.click("ScrollRight");
    const devtool::Bmp32& s = *w.d().shape->selection;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(s.pixel(x, y), before.pixel(0, y)) << x << "," << y;
        EXPECT_EQ(s.pixel(4, y), before.pixel(1, y));
    }
    // Scrolling counts as a move, so a press outside would write the scrolled pixels into the
    // layer. Until then nothing is written and no undo step exists.
    EXPECT_TRUE(w.d().shape->moved);
    EXPECT_EQ(w.undoIndex(), 0);
    EXPECT_EQ(w.editable().pixels, start.pixels); // the layer is not scrolled
    // Undo Stretch/Scroll puts the selection back as it was made.
    w.click("UndoStretchScroll1");
    EXPECT_EQ(w.d().shape->selection->pixels, before.pixels);
    // Stretching out by one keeps the base's centre and pushes its edge out.
    w.click("StretchOutH");
    EXPECT_EQ(w.d().shape->stretchH, 1);
    EXPECT_NE(w.d().shape->selection->pixels, before.pixels);
    w.click("UndoStretchScroll1");
    EXPECT_EQ(w.d().shape->stretchH, 0);
    EXPECT_EQ(w.d().shape->selection->pixels, before.pixels);
}

// The drag from (1, 1) to (12, 3) gives a 12 x 3 overlay. Key-coloured overlay pixels are the ones
// that let the selection show through.
TEST(GraphicEditorTools, TheSelectionOutlineIsDashed)
{
    Page w;
    w.click("Select");
    w.drag(1, 1, 12, 3);
    ASSERT_TRUE(w.d().shape && w.d().shape->overlay);
    const devtool::Bmp32& o = *w.d().shape->overlay;
    ASSERT_EQ(o.width, 12);
    const std::uint32_t b = 0xFF000000u, wh = 0xFFFFFFFFu;
    // The last pixel belongs to the right side too, which starts again with black.
    const std::vector<std::uint32_t> top = {b, b, wh, wh, b, b, wh, wh, kKeyColour, b, b, b};
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(o.pixel(x, 0), top[static_cast<std::size_t>(x)]) << x;
    // Each side starts the pattern afresh: the columns go on black below their black start, and
    // the bottom row runs from black again.
    for (int x : {0, 11})
        EXPECT_EQ(o.pixel(x, 1), b) << x;
    EXPECT_EQ(o.pixel(0, 2), b);
    EXPECT_EQ(o.pixel(2, 2), wh);
    EXPECT_EQ(o.pixel(8, 2), kKeyColour);
    EXPECT_EQ(o.pixel(5, 1), kKeyColour); // the inside is left to the selection
    // The shape shows the outline over the selection, the selection through the gap.
    EXPECT_EQ(w.d().shape->bitmap.pixel(8, 0), kWhite);
    // The selection starts at (1, 1) on the page, so overlay column 2 appears at composite column
    // 3.
    EXPECT_EQ(w.d().scene.composite.pixel(1 + 2, 1), wh);
    EXPECT_EQ(w.d().scene.composite.pixel(1 + 4, 1), b);

    // The direct pattern: off-bitmap steps advance it without being written.
    devtool::Bmp32 line = keyedBitmap(4, 1);
    line.fill(kKeyColour);
    // Starting at -2, the two black steps fall off the bitmap, so columns 0 and 1 get white and
    // columns 2 and 3 the next black pair.
    drawDashedHLine(line, -2, 3, 0);
    EXPECT_EQ(line.pixels, (std::vector<std::uint32_t>{wh, wh, b, b}));
    line.fill(kKeyColour);
    // Run from right to left, the pattern starts at column 3: black on 3 and 2, then white on 1
    // and 0.
    drawDashedHLine(line, 3, 0, 0);
    EXPECT_EQ(line.pixels, (std::vector<std::uint32_t>{wh, wh, b, b}));
}

TEST(GraphicEditorTools, ShapeMenuItemsChangeTheLayerOrTheSelection)
{
    struct Case {
        const char* item;
        std::uint32_t inside, outside; // editable (3, 3) and (10, 10) afterwards
        bool shapeLeft;
        int undo;
    };
    const std::uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;
    // Blue is the drawing colour: Fill1 puts it inside the selection, MaskBackground1 everywhere
    // outside it. Cut1 leaves transparent black. Delete1 and Copy2 leave the layer alone and so
    // make no undo step.
    for (const Case& c : {Case{"Cut1", 0x00000000u, red, true, 1},
                          Case{"MaskBackground1", red, blue, false, 1}, Case{"Fill1", blue, red, true, 1},
                          Case{"Delete1", red, red, false, 0}, Case{"Copy2", red, red, true, 0}}) {
        SCOPED_TRACE(c.item);
        const devtool::Bmp32 start = picture(20, 20, red);
        Page w(&start);
        devtool::Bmp32 copied;
        w.d().host.copyBitmap = [&](const devtool::Bmp32& b) { copied = b; };
        w.d().setDrawColour(blue);
        w.click("Select");
        w.drag(2, 2, 4, 4);
        ASSERT_TRUE(w.d().shape);
        w.click(c.item);
        EXPECT_EQ(w.editable().pixel(3, 3), c.inside);
        EXPECT_EQ(w.editable().pixel(10, 10), c.outside);
        EXPECT_EQ(static_cast<bool>(w.d().shape), c.shapeLeft);
        EXPECT_EQ(w.undoIndex(), c.undo);
        if (std::string(c.item) == "Copy2") {
            EXPECT_EQ(copied.width, 3);
            // The copy is relative to the selection's corner at (2, 2), so its pixel (1, 1) is the
            // page's (3, 3). It must have the page's red, not a dash of the outline.
            EXPECT_EQ(copied.pixel(1, 1), red);
        }
    }
}

TEST(GraphicEditorTools, LassoCutClearsOnlyTheInside)
{
    const devtool::Bmp32 start = picture(20, 20, 0xFFFF0000u);
    Page w(&start);
    w.click("Lasso");
    w.press(2, 2);
    w.move(12, 2);
    w.move(12, 12);
    w.move(2, 12);
    // The path ends at (2, 12), and the loop is closed back to the press point (2, 2). Columns 2
    // to 12 inclusive give the width 11.
    w.release(2, 12);
    ASSERT_TRUE(w.d().shape);
    EXPECT_EQ(w.d().shape->width, 11);
    // The shape's hit test takes view positions and maps them to the document itself, so the
    // picture's offset in the view has to be added first.
    const QPoint origin = w.d().view->imageRect().topLeft();
    EXPECT_TRUE(w.d().shape->hit(origin.x() + 7, origin.y() + 7));
    EXPECT_FALSE(w.d().shape->hit(origin.x() + 15, origin.y() + 15));
    w.click("Cut1");
    EXPECT_EQ(w.editable().pixel(7, 7), 0x00000000u);
    EXPECT_EQ(w.editable().pixel(2, 2), 0x00000000u); // the outline is inside
    EXPECT_EQ(w.editable().pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(w.editable().pixel(15, 15), 0xFFFF0000u);
    EXPECT_EQ(w.undoIndex(), 1);
}

TEST(GraphicEditorTools, RightPressOnASelectionPopsTheMenuAndUndoMoveReturnsIt)
{
    Page w;
    w.click("Select");
    w.drag(2, 2, 4, 4);
    w.press(3, 3);
    // The grab moves the selection by (6, 6), to (8, 8) through (10, 10), so the right press at
    // (9, 9) lands on it.
    w.move(9, 9);
    w.release(9, 9);
    ASSERT_TRUE(w.d().shape && w.d().shape->moved);
    QMenu* menu = w.d().form->findMenu("ShapeMenu");
    ASSERT_NE(menu, nullptr);
    w.press(9, 9, Qt::RightButton);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(w.d().panning);
    // A moved selection cannot be cut or filled, but its move can be undone. The items are
    // switched when the menu pops up.
    EXPECT_FALSE(w.d().controlEnabled("Cut1"));
    EXPECT_FALSE(w.d().controlEnabled("Fill1"));
    EXPECT_TRUE(w.d().controlEnabled("UndoMove1"));
    menu->hide();
    w.release(9, 9, Qt::RightButton);
    w.click("UndoMove1");
    // The selection returns to where the drag began. The layer was not written during the move, so
    // there is no undo step to take back.
    EXPECT_EQ(QPoint(w.d().shape->x, w.d().shape->y), QPoint(2, 2));
    EXPECT_FALSE(w.d().shape->moved);
    EXPECT_TRUE(w.inked().empty());
    EXPECT_EQ(w.undoIndex(), 0);
    // Off the selection the right button pans.
    w.press(15, 15, Qt::RightButton);
    EXPECT_TRUE(w.d().panning);
    w.release(15, 15, Qt::RightButton);
}

} // namespace
