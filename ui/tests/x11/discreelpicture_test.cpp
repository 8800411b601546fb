// The disc reel editor on the X server after Draw Band: what the screen shows of the dialog is the
// dialog as it draws itself (the reference picture, made by the test from the same widgets), and
// its disc view shows the drawn disc. Both pictures are kept in the working folder for a look.
#include "ui/tests/layoutfixture.h"
#include "x11server.h"

#include "editors/discreel/discreeleditor.h"

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

TEST(DiscReelHost, TheEditorAfterDrawBandIsTheEditorAsItDrawsItself)
{
    layouttest::LayoutWindow l;
    MainWindow& w = l.w();
    l.cab().newLayout(400, 300);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage band(20, 120, QImage::Format_ARGB32);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 20; ++x)
            band.setPixelColor(x, y, QColor::fromHsv(30 * (y / 10), 200, 230));
    const QString bandPath = dir.filePath(QStringLiteral("band.png"));
    ASSERT_TRUE(band.save(bandPath, "PNG"));
    l.asked.files.push_back(bandPath);
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    tooldisc::DiscReelEditor* editor = w.discReelEditor();
    auto* dialog = qobject_cast<QDialog*>(editor->widget());
    ASSERT_NE(dialog, nullptr);
    editor->setupComponent(200, 200, 12, true);
    const QString shotPath = QDir::current().filePath(QStringLiteral("discreel_screen.png"));
    const QString referencePath = QDir::current().filePath(QStringLiteral("discreel_reference.png"));
    bool looked = false;
    QTimer::singleShot(0, dialog, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        dialog->findChild<QPushButton*>(QStringLiteral("LoadReelBand"))->click();
        dialog->findChild<QPushButton*>(QStringLiteral("DrawBand"))->click();
        EXPECT_TRUE(l.asked.boxes.empty());
        dialog->repaint();
        QTest::qWait(100);
        const QImage screen =
            dialog->screen()->grabWindow(dialog->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage reference = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        screen.save(shotPath);
        reference.save(referencePath);
        ASSERT_EQ(screen.size(), QSize(579, 376));
        ASSERT_EQ(reference.size(), screen.size());
        QPoint first(-1, -1);
        const int differ = x11test::differingPixels(screen, reference, &first);
        EXPECT_LE(differ, screen.width() * screen.height() / 1000)
            << differ << " pixels differ, the first at " << first.x() << ", " << first.y();
        // Start At Top is off: the disc view's bottom piece is the band's first, drawn on the
        // screen, and the top one its seventh.
        auto* view = dialog->findChild<QLabel*>(QStringLiteral("Image"));
        ASSERT_NE(view, nullptr);
        const QPoint centre = view->geometry().topLeft() + QPoint(62, 62);
        EXPECT_EQ(screen.pixel(centre + QPoint(0, 50)) & 0xFFFFFFu, band.pixel(0, 0) & 0xFFFFFFu);
        EXPECT_EQ(screen.pixel(centre - QPoint(0, 50)) & 0xFFFFFFu, band.pixel(0, 60) & 0xFFFFFFu);
        looked = true;
        dialog->done(0);
    });
    editor->showModal();
    EXPECT_TRUE(looked);
}
