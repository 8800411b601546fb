// A blended lamp of three lamps unpacked on the X server: with the lamps lit, what the screen
// shows of the main Cabinet is the reference the test paints itself (the layout's background
// with each lamp's colour on the box its mask lit, the window around the layout black). Both
// pictures are kept beside the test's working folder for a look.
#include "render/recimages.h"
#include "ui/tests/layoutfixture.h"
#include "x11server.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

constexpr int kUnpackShotX = 100, kUnpackShotY = 60, kUnpackShotSize = 60;

QImage unpackShotImage(QRgb colour)
{
    QImage i(kUnpackShotSize, kUnpackShotSize, QImage::Format_ARGB32);
    i.fill(colour);
    i.setPixel(0, kUnpackShotSize - 1, 0xFF000000u);
    return i;
}

QImage unpackShotMask(const QRect& lit)
{
    QImage m(kUnpackShotSize, kUnpackShotSize, QImage::Format_ARGB32);
    m.fill(0xFF000000u);
    for (int y = lit.top(); y <= lit.bottom(); ++y)
        for (int x = lit.left(); x <= lit.right(); ++x)
            m.setPixel(x, y, 0xFFFFFFFFu);
    return m;
}

QImage unpackShotScreen(MainWindow& w, Cabinet& c)
{
    c.repaint();
    QTest::qWait(100);
    const QPoint at = c.mapTo(&w, QPoint(0, 0));
    return c.screen()
        ->grabWindow(w.winId(), at.x(), at.y(), c.width(), c.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

void unpackShotLight(Cabinet& c)
{
    c.machineFeedOff = true;
    for (int lamp : {10, 11, 12})
        c.forceLampState(lamp, true, 255);
}

} // namespace

TEST(UnpackPicture, ThreeLitLampsStandOnTheBoxesTheirMasksLit)
{
    const QRect lit[] = {QRect(4, 4, 20, 16), QRect(32, 6, 22, 22), QRect(8, 34, 40, 20)};
    const QRgb colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    tamb::RecTags blended =
        tamb::RecTags::make(4, kUnpackShotX, kUnpackShotY, kUnpackShotSize, kUnpackShotSize, 10);
    blended.setLampSlots({10, 11, 12, -2, -2, -2, -2, -2, -2, -2, -2, -2});
    tamb::setTagByte(blended.typeTags, 7, 1);
    tamb::setTagByte(blended.typeTags, 23, 1);
    tamb::setTagByte(blended.typeTags, 8, 1);
    for (int i = 0; i < 3; ++i) {
        tamb::setImage(blended, i + 2, unpackShotImage(colours[i]), true);
        tamb::setImage(blended, i + 17, unpackShotMask(lit[i]), true);
    }
    tamb::Layout layout;
    layout.makeBlank(300, 200, 0x204060);
    layout.records.push_back(layouttest::recordOf(blended));
    testsupport::TempDir dir;
    const std::string path = dir.file("blended.kpw");
    ASSERT_TRUE(layouttest::writeKpw(path, layout));
    layouttest::LayoutWindow l(path);
    MainWindow& w = l.w();
    Cabinet& c = l.cab();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    w.setEditMode(true);
    QAction* unpack = nullptr;
    if (QMenu* menu = w.mainForm ? w.mainForm->findMenu(QStringLiteral("NewMenu")) : nullptr)
        for (QAction* a : menu->findChildren<QAction*>())
            if (a->text() == QLatin1String("Unpack Blended Lamps"))
                unpack = a;
    ASSERT_NE(unpack, nullptr);
    unpack->trigger();
    ASSERT_EQ(l.asked.boxes.size(), 1u);
    EXPECT_EQ(l.asked.boxes[0].text, QStringLiteral("1 Lamp(s) Unpacked"));
    ASSERT_EQ(c.layout.records.size(), 1u + 3u);
    w.setEditMode(false);
    unpackShotLight(c);
    const QImage screen = unpackShotScreen(w, c);

    // The widget rectangle of a layout rectangle, from the Cabinet's own mapping the other way
    // (a scale and an offset).
    const QPointF o = c.windowToLayout(QPointF(0, 0)), far = c.windowToLayout(QPointF(100, 100));
    const double sx = (far.x() - o.x()) / 100.0, sy = (far.y() - o.y()) / 100.0;
    ASSERT_GT(sx, 0.0);
    ASSERT_GT(sy, 0.0);
    auto toWidget = [&](const QRectF& r) {
        return QRectF((r.x() - o.x()) / sx, (r.y() - o.y()) / sy, r.width() / sx, r.height() / sy);
    };
    QImage reference(screen.size(), QImage::Format_RGB32);
    reference.fill(Qt::black);
    {
        QPainter p(&reference);
        p.fillRect(toWidget(QRectF(0, 0, 300, 200)), QColor(0x20, 0x40, 0x60));
        for (int i = 0; i < 3; ++i)
            p.fillRect(toWidget(QRectF(lit[i].translated(kUnpackShotX, kUnpackShotY))), QColor(colours[i]));
    }
    reference.save(QDir::current().filePath(QStringLiteral("unpack_reference.png")));
    screen.save(QDir::current().filePath(QStringLiteral("unpack_screen.png")));
    ASSERT_EQ(screen.size(), reference.size());
    QPoint first(-1, -1);
    const int differ = x11test::differingPixels(screen, reference, &first);
    // Only the edges of the boxes may blend, when the Cabinet scales the layout.
    EXPECT_LE(differ, 2 * (20 + 16 + 22 + 22 + 40 + 20) * 2)
        << differ << " pixels differ, the first at " << first.x() << ", " << first.y();
}
