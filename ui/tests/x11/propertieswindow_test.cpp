// The component properties window on the X server, showing a lit graphic lamp: what the screen shows
// of its "Combined" preview is the lamp as a picture Cabinet draws it at the preview's scale, and
// its "OnImage1" field shows the lamp's picture over the checkerboard. The screenshot is kept
// beside the test's working folder for a look.
#include "ui/tests/layoutfixture.h"
#include "x11server.h"

#include "render/recimages.h"
#include "ui/designer/zidproperties.h"

#include "forms/form.h"

#include <QLabel>
#include <QScreen>
#include <QWindow>

namespace {

constexpr QRgb kLampRed = 0xFFD02020u;

// 24 x 12: the left half see-through, the right half red. Wider than high, so that the square
// picture field shows its checkerboard above and below it.
QImage lampPicture()
{
    QImage p(24, 12, QImage::Format_ARGB32);
    p.fill(Qt::transparent);
    for (int y = 0; y < 12; ++y)
        for (int x = 12; x < 24; ++x)
            p.setPixel(x, y, kLampRed);
    return p;
}

tamb::RecTags graphicLamp()
{
    tamb::RecTags t = tamb::RecTags::make(4, 250, 120, 24, 24, 3);
    t.setLampSlots(std::vector<int>(12, -2));
    tamb::setTagByte(t.typeTags, 7, 1);
    tamb::setTag(t.typeTags, 1, imageToBmp32Bytes(lampPicture()));
    return t;
}

} // namespace

TEST(PropertiesWindowPicture, ThePreviewOnTheScreenIsTheRecordAsACabinetDrawsIt)
{
    testsupport::TempDir dir;
    tamb::Layout l;
    l.makeBlank(400, 300, 0x204060);
    l.records.push_back(*tamb::encodeRecord(graphicLamp()));
    const std::string path = dir.file("lamp.kpw");
    ASSERT_TRUE(layouttest::writeKpw(path, l));
    layouttest::LayoutWindow lw(path);
    MainWindow& w = lw.w();
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    lw.cab().setEditMode(true);
    lw.cab().rebuildComponentIndex();
    ASSERT_TRUE(lw.cab().highlightItem(9, 1));
    w.showProperties();
    ZidProperties& p = *w.propertiesHost;
    QWidget* window = p.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_EQ(p.shownIndex, 1);
    ASSERT_TRUE(p.wheelZoom(-120)) << "one step toward the user";
    ASSERT_EQ(p.previewCabinet->pictureScale, 2.0);
    // Lit, as its first test button lights it.
    p.forceLamp(0, true, 255);
    QTest::qWait(150);
    window->repaint();
    QTest::qWait(100);

    const QImage screen =
        window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    screen.save(QDir::current().filePath(QStringLiteral("properties_lamp_screen.png")));
    ASSERT_GE(screen.width(), window->width());

    // The lamp alone, at the origin and at the preview's scale, through a picture Cabinet.
    Cabinet reference(static_cast<void*>(nullptr));
    reference.machineFeedOff = true;
    reference.layout.makeBlank(24, 24, tamb::buttonFaceColour() & 0xFFFFFFu);
    tamb::RecTags atOrigin = graphicLamp();
    tamb::setTagInt(atOrigin.base, 1, 0);
    tamb::setTagInt(atOrigin.base, 2, 0);
    reference.layout.records.push_back(*tamb::encodeRecord(atOrigin));
    reference.layout.rebuild();
    reference.hasLayout = true;
    reference.pictureScale = 2.0;
    reference.buildComponentRenderers(reference.layout);
    reference.rebuildComponentIndex();
    reference.forceLampState(0, true, 255);
    reference.resize(48, 48);
    QImage drawn(48, 48, QImage::Format_RGB32);
    drawn.fill(0);
    reference.render(&drawn, QPoint(), QRegion(0, 0, 48, 48), QWidget::DrawChildren);
    drawn.save(QDir::current().filePath(QStringLiteral("properties_lamp_reference.png")));

    const QPoint origin = p.previewCabinet->mapTo(window, QPoint(0, 0));
    const QImage combined = screen.copy(QRect(origin, QSize(48, 48)));
    QPoint first(-1, -1);
    const int differ = x11test::differingPixels(combined, drawn, &first);
    EXPECT_LE(differ, 48 * 48 / 100) << differ << " pixels differ, the first at " << first.x() << ", "
                                     << first.y();
    int lit = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            lit += (combined.pixel(x, y) | 0xFF000000u) == kLampRed ? 1 : 0;
    EXPECT_GT(lit, 48 * 48 / 10) << "the lit picture, doubled";

    // The picture field: the picture drawn opaque, red on the right, and the checkerboard where the
    // picture does not cover the field.
    auto* field = qobject_cast<QLabel*>(p.form->find(QStringLiteral("OnImage1")));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    const QPoint fieldAt = field->mapTo(window, QPoint(0, 0));
    const QImage shown = screen.copy(QRect(fieldAt, field->size()));
    int red = 0, checker = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb c = shown.pixel(x, y) | 0xFF000000u;
            red += c == kLampRed ? 1 : 0;
            checker += c == 0xFFC0C0C0u || c == 0xFFFFFFFFu ? 1 : 0;
        }
    EXPECT_GT(red, shown.width() * shown.height() / 5) << "the picture's red half";
    EXPECT_GT(checker, shown.width() * shown.height() / 5) << "the checkerboard behind its clear half";
    window->close();
}
