// The reel band editor on the X server with three reels of coloured bands: what the screen shows
// is the window as it draws itself, each strip shows its band where the editor places it, and the
// preview view shows its checkerboard. The screenshot and the reference are kept beside the
// test's working folder for a look.
#include "ui/tests/layoutfixture.h"
#include "x11server.h"

#include "editors/reel/reeleditorimpl.h"
#include "editors/reelband/reelband.h"

#include <QLabel>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Three distinct colours, none of them silver or white, so a strip showing its neighbour's band or
// the checkerboard fails the comparison.
constexpr std::uint32_t kReelColours[] = {0xFFC02020u, 0xFF20A040u, 0xFF2040C0u};

// The 8 in tag 4, the band height of 8 * 30 = 240 and the strip height of 21 * 8 expected in the
// test belong together and must change together. The band is one flat colour, so scaling it onto
// the strip leaves the colour exact.
tamb::LayoutRecord pictureReel(int number, std::uint32_t colour)
{
    tamb::RecTags t = tamb::RecTags::make(3, 20 + 60 * number, 20, 40, 120, number);
    tamb::setTagInt(t.typeTags, 4, 8);
    Img32 band;
    band.setSize(40, 8 * 30, colour);
    const std::vector<std::uint8_t> bmp = toolreel::encodeBmp(band);
    tamb::setTag(t.typeTags, 14, tamb::Bytes(bmp.begin(), bmp.end()));
    return layouttest::recordOf(t);
}

} // namespace

TEST(ReelEditorPicture, ThreeReelsOnTheScreenShowTheirBandsInTheirStrips)
{
    testsupport::TempDir dir;
    tamb::Layout l;
    l.makeBlank(400, 300, 0x101010);
    for (int n = 0; n < 3; ++n)
        l.records.push_back(pictureReel(n, kReelColours[n]));
    const std::string path = dir.file("reels.kpw");
    ASSERT_TRUE(layouttest::writeKpw(path, l));
    layouttest::LayoutWindow lw(path);
    MainWindow& w = lw.w();
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.setEditMode(true);
    w.reelEditorClick();
    ASSERT_NE(w.reelEditor, nullptr);
    QWidget* window = w.reelEditor->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const x11test::ScreenAndSelf shot =
        x11test::grabScreenAndSelf(window, QStringLiteral("reel_editor"), 150);
    const QImage& screen = shot.screen;
    EXPECT_GE(screen.width(), 718);
    // A fatal failure inside a helper only returns from that helper; this macro ends the test as
    // well, so no pixels are read from a picture already known to be wrong.
    ASSERT_NO_FATAL_FAILURE(x11test::expectScreenIsSelf(shot));

    toolreel::ReelEditor::Impl& d = w.reelEditor->impl();
    ASSERT_EQ(d.reels.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        QLabel* strip = d.reels[k]->strip;
        // The strips start at x = 30, 62 and 94, each 30 wide, with two pixels between them.
        EXPECT_EQ(strip->geometry(), QRect(30 + 32 * static_cast<int>(k), 26, 30, 21 * 8));
        // Near the top left corner, in the middle, and near the bottom right corner of the 30 x
        // 168 strip, each at least two pixels in from the edge.
        for (const QPoint p : {QPoint(2, 2), QPoint(15, 80), QPoint(27, 165)}) {
            const QPoint at = strip->mapTo(window, p);
            EXPECT_EQ(QColor(screen.pixel(at)), QColor(QRgb(kReelColours[k])))
                << k << ": " << p.x() << "," << p.y();
        }
    }
    // The empty preview: the view's checkerboard of 7-pixel squares in silver and white.
    QLabel* big = d.bigReelLabel();
    // On one row, x = 1 lies in the first square (0 to 6) and x = 8 in the second (7 to 13), so
    // the two must differ.
    const QColor corner(screen.pixel(big->mapTo(window, QPoint(1, 1))));
    const QColor next(screen.pixel(big->mapTo(window, QPoint(8, 1))));
    EXPECT_NE(corner, next);
    for (const QColor& c : {corner, next})
        EXPECT_TRUE(c == QColor(0xC0, 0xC0, 0xC0) || c == QColor(0xFF, 0xFF, 0xFF)) << c.name().toStdString();
    // Answers the editor's closing question in code, since nobody is there to click a message box.
    w.reelEditor->impl().confirmClose = [] { return int(QMessageBox::No); };
    window->close();
}

namespace {

// Indexed by cell number modulo 4, so cell 5 is expected in yellow.
constexpr QRgb kDefaultNumberColours[4] = {qRgb(255, 0, 0), qRgb(255, 255, 0), qRgb(0, 128, 0),
                                           qRgb(0, 0, 255)};

// How far the picture strays from white in each channel, summed over the rectangle.
std::array<long, 3> whiteDeviation(const QImage& image, const QRect& r)
{
    // A white pixel adds nothing and a pure red one adds 0, 255, 255. QRect's right and bottom are
    // the last pixels inside it, hence the <= in both loops.
    std::array<long, 3> d{};
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            d[0] += 255 - qRed(p);
            d[1] += 255 - qGreen(p);
            d[2] += 255 - qBlue(p);
        }
    return d;
}

} // namespace

TEST(ReelEditorPicture, DefaultAllShowsWhiteCellsWithTheirNumbersInTheirColours)
{
    testsupport::TempDir dir;
    tamb::Layout l;
    l.makeBlank(400, 300, 0x101010);
    for (int n = 0; n < 2; ++n) {
        tamb::RecTags t = tamb::RecTags::make(3, 20 + 60 * n, 20, 40, 120, n);
        // Twenty cells and no picture tag: the bands examined below come from the Default command.
        tamb::setTagInt(t.typeTags, 4, 20);
        l.records.push_back(layouttest::recordOf(t));
    }
    const std::string path = dir.file("reels.kpw");
    ASSERT_TRUE(layouttest::writeKpw(path, l));
    layouttest::LayoutWindow lw(path);
    MainWindow& w = lw.w();
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.setEditMode(true);
    w.reelEditorClick();
    ASSERT_NE(w.reelEditor, nullptr);
    QWidget* window = w.reelEditor->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Has to run before the grab, which would otherwise show the reels without their default
    // bands.
    EXPECT_TRUE(w.reelEditor->test(QStringLiteral("menu:Default")).startsWith(QStringLiteral("done")));
    const x11test::ScreenAndSelf shot =
        x11test::grabScreenAndSelf(window, QStringLiteral("reel_editor_default"), 150);
    const QImage& screen = shot.screen;
    ASSERT_NO_FATAL_FAILURE(x11test::expectScreenIsSelf(shot));

    // The reference: every cell white, its number's pixels masked out. The mask of a cell is the
    // box of the band's own number pixels, scaled onto the strip and widened by two pixels for the stretch
    // filter.
    toolreel::ReelEditor::Impl& d = w.reelEditor->impl();
    ASSERT_EQ(d.reels.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const toolreel::ReelEntry& e = *d.reels[k];
        // 1120 is 20 cells of 56 rows. The scan below relies on that cell height and on the width
        // of 80.
        ASSERT_EQ(e.band.width, 80);
        ASSERT_EQ(e.band.height, 1120);
        QLabel* strip = e.strip;
        ASSERT_EQ(strip->size(), QSize(30, 21 * 20));
        // Both come to 0.375, so a cell of 56 band rows takes 21 rows of the strip.
        const double sx = 30.0 / 80, sy = 21.0 * 20 / 1120;
        QImage reference(strip->size(), QImage::Format_RGB32);
        reference.fill(Qt::white);
        QImage mask(strip->size(), QImage::Format_Mono);
        mask.fill(0);
        std::vector<QRect> numbers;
        for (int i = 0; i < 20; ++i) {
            // The box starts inside out. A cell with nothing but white leaves right at -1 and left
            // at 80, which the assertion after the scan catches.
            int left = 80, top = 56, right = -1, bottom = -1;
            for (int y = 0; y < 56; ++y)
                for (int x = 0; x < 80; ++x)
                    if (e.band.pixel(x, 56 * i + y) != 0xFFFFFFFFu) {
                        left = std::min(left, x), top = std::min(top, y);
                        right = std::max(right, x), bottom = std::max(bottom, y);
                    }
            ASSERT_GE(right, left) << "cell " << i << " has no number";
            // If the number in cell 1 covers x 20 to 59 and y 10 to 45, the box runs from x = 7 -
            // 2 = 5 to 22 + 2 = 24, and from y = 24 - 2 = 22 to 37 + 2 = 39.
            const QRect onStrip(
                QPoint(static_cast<int>(left * sx) - 2, static_cast<int>((56 * i + top) * sy) - 2),
                QPoint(static_cast<int>(right * sx) + 2, static_cast<int>((56 * i + bottom) * sy) + 2));
            // Widening can push the box past the strip's edge, where there are no pixels to mask
            // or read, so it is cut back to the strip.
            numbers.push_back(onStrip & QRect(QPoint(0, 0), strip->size()));
            for (int y = numbers.back().top(); y <= numbers.back().bottom(); ++y)
                for (int x = numbers.back().left(); x <= numbers.back().right(); ++x)
                    mask.setPixel(x, y, 1);
        }
        const QPoint origin = strip->mapTo(window, QPoint(0, 0));
        const QImage shown = screen.copy(QRect(origin, strip->size()));
        int differ = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (mask.pixelIndex(x, y) == 0 && QColor(shown.pixel(x, y)) != QColor(reference.pixel(x, y)))
                    ++differ;
        EXPECT_EQ(differ, 0) << "pixels outside the numbers that are not white";
        // Inside its mask each number leans towards its own colour: the channels its colour has
        // stray from white less than those it lacks.
        for (int i = 0; i < 20; ++i) {
            SCOPED_TRACE(i);
            const std::array<long, 3> dev = whiteDeviation(shown, numbers[static_cast<std::size_t>(i)]);
            const QRgb c = kDefaultNumberColours[i % 4];
            const int full[3] = {qRed(c), qGreen(c), qBlue(c)};
            // Most is the largest stray among the channels the colour has, least the smallest
            // among those it lacks. Each of the four colours has at least one of both kinds, so
            // both starting values get replaced. A solid pixel of the green (0, 128, 0) strays
            // 255, 127, 255, giving most 127 and least 255.
            long most = 0, least = 1L << 40;
            for (int ch = 0; ch < 3; ++ch) {
                const long v = dev[static_cast<std::size_t>(ch)];
                if (full[ch] > 0)
                    most = std::max(most, v);
                else
                    least = std::min(least, v);
            }
            // Zero here would mean that a channel the colour lacks is still fully white, as when
            // no number was drawn.
            EXPECT_GT(least, 0);
            EXPECT_LT(most, least);
        }
    }
    w.reelEditor->impl().confirmClose = [] { return int(QMessageBox::No); };
    window->close();
}
