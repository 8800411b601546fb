// The bezel in a top-level window of its own on the X server. With no window manager the window
// sits exactly where it is moved, so screen positions are known to the pixel.
#include "shell/bezel.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The mean difference of the colour channels of two pictures of one size, 0 to 255.
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

struct BezelOnScreen : ::testing::Test {
    QWidget window;
    vorn::Bezel* bezel = new vorn::Bezel(&window);
    QWidget* machine = new QWidget;

    void SetUp() override
    {
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(100, 50, 844, 644);
        bezel->setGeometry(0, 0, 844, 644);
        machine->setAutoFillBackground(true);
        QPalette p = machine->palette();
        p.setColor(QPalette::Window, QColor(0, 160, 60));
        machine->setPalette(p);
        bezel->setMachineWidget(machine);
    }
};

TEST_F(BezelOnScreen, MachineViewLandsWhereTheScreenRectSays)
{
    bezel->setMachineRects(QRect(0, 0, 1600, 600), QRect(800, 0, 800, 600), false);
    bezel->placeMachine();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.geometry().topLeft() == QPoint(100, 50); }));
    const QRect global = bezel->screenRectFor(QRect(800, 0, 800, 600));
    EXPECT_EQ(global, QRect(522, 222, 400, 300));
    // The view's own colour fills exactly that rectangle of the screen.
    QApplication::processEvents();
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_FALSE(shot.isNull());
    const QRgb green = qRgb(0, 160, 60);
    EXPECT_EQ(shot.pixel(global.topLeft()), green);
    EXPECT_EQ(shot.pixel(global.bottomRight()), green);
    EXPECT_NE(shot.pixel(global.topLeft() - QPoint(1, 1)), green);
    EXPECT_NE(shot.pixel(global.bottomRight() + QPoint(1, 1)), green);
}

TEST_F(BezelOnScreen, TheServerShowsWhatTheBezelPaints)
{
    struct Case {
        const char* name;
        bool face;
        bool edgeToEdge;
    };
    const Case cases[] = {
        {"framed, machine showing", false, false},
        {"framed, face with a message", true, false},
        {"edge to edge", false, true},
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QImage previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bezel->setEdgeToEdge(c.edgeToEdge);
        bezel->setMessage(QStringLiteral("Insert coin"));
        bezel->setBezelActive(c.face);
        bezel->placeMachine();
        bezel->repaint();
        QApplication::processEvents();
        const QImage painted = window.grab().toImage();
        QImage shown;
        // The server has the picture once the window's last paint is flushed to it.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QApplication::processEvents();
            shown = QGuiApplication::primaryScreen()->grabWindow(0, 100, 50, 844, 644).toImage();
            return shown.size() == painted.size() && meanDifference(shown, painted) < 1.0;
        }));
        // The frame is drawn, not left black: the top left corner of a framed bezel has metal.
        if (!c.edgeToEdge)
            EXPECT_NE(shown.pixel(5, 5), qRgb(0, 0, 0));
        // Each state shows a picture of its own.
        if (!previous.isNull())
            EXPECT_GT(meanDifference(previous, shown), 2.0);
        previous = shown;
    }
}

} // namespace
