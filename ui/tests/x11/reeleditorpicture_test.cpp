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

namespace {

constexpr std::uint32_t kReelColours[] = {0xFFC02020u, 0xFF20A040u, 0xFF2040C0u};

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
    QTest::qWait(150);
    window->repaint();
    QTest::qWait(100);

    const QImage screen =
        window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage reference = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    screen.save(QDir::current().filePath(QStringLiteral("reel_editor_screen.png")));
    reference.save(QDir::current().filePath(QStringLiteral("reel_editor_reference.png")));
    ASSERT_EQ(screen.size(), reference.size());
    EXPECT_GE(screen.width(), 718);
    QPoint first(-1, -1);
    const int differ = x11test::differingPixels(screen, reference, &first);
    EXPECT_LE(differ, screen.width() * screen.height() / 1000)
        << differ << " pixels differ, the first at " << first.x() << ", " << first.y();

    toolreel::ReelEditor::Impl& d = w.reelEditor->impl();
    ASSERT_EQ(d.reels.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        QLabel* strip = d.reels[k]->strip;
        EXPECT_EQ(strip->geometry(), QRect(30 + 32 * static_cast<int>(k), 26, 30, 21 * 8));
        for (const QPoint p : {QPoint(2, 2), QPoint(15, 80), QPoint(27, 165)}) {
            const QPoint at = strip->mapTo(window, p);
            EXPECT_EQ(QColor(screen.pixel(at)), QColor(QRgb(kReelColours[k])))
                << k << ": " << p.x() << "," << p.y();
        }
    }
    // The empty preview: the view's checkerboard of 7-pixel squares in silver and white.
    QLabel* big = d.bigReelLabel();
    const QColor corner(screen.pixel(big->mapTo(window, QPoint(1, 1))));
    const QColor next(screen.pixel(big->mapTo(window, QPoint(8, 1))));
    EXPECT_NE(corner, next);
    for (const QColor& c : {corner, next})
        EXPECT_TRUE(c == QColor(0xC0, 0xC0, 0xC0) || c == QColor(0xFF, 0xFF, 0xFF)) << c.name().toStdString();
    w.reelEditor->impl().confirmClose = [] { return int(QMessageBox::No); };
    window->close();
}
