// The main window playing the demo on the X server, at the size it picks itself and as tall as
// the 1920 x 1080 screen allows: every menu of the menu bar shows (none behind its chevron), no toolbar
// button is narrower than its label, the machine front sits in the middle of the width, and the
// front on the screen is the front drawn off the window at the scale that fits. The screenshots
// and the fronts drawn for them are kept beside the test's working folder for a look.
#include "ui/tests/windowfixture.h"
#include "x11server.h"

#include "machine/loader/loadgame.h"
#include "ui/cabinet/cabinet.h"

#include "forms/form.h"
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

void checkNothingCut(MainWindow& w, const QString& shot)
{
    QMenuBar* bar = w.menuBar();
    ASSERT_NE(bar, nullptr);
    const auto* chevron = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    EXPECT_TRUE(!chevron || !chevron->isVisible()) << "menus behind the menu bar's chevron";
    for (QAction* a : bar->actions()) {
        if (!a->isVisible() || a->isSeparator())
            continue;
        const QRect r = bar->actionGeometry(a);
        EXPECT_TRUE(!r.isEmpty() && bar->rect().contains(r))
            << "menu " << qPrintable(a->text()) << " not shown";
    }
    ASSERT_NE(w.meterToolBar, nullptr);
    const auto* more = w.meterToolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    EXPECT_TRUE(!more || !more->isVisible()) << "toolbar buttons behind the toolbar's chevron";
    // The panel's check boxes and labels: none narrower than its text, none past the panel's edge
    // or over the status lamp.
    int checked = 0;
    for (QWidget* b : w.meterToolBar->findChildren<QWidget*>()) {
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(b))
            text = button->text().trimmed();
        else if (auto* label = qobject_cast<QLabel*>(b))
            text = label->text().trimmed();
        if (!b->isVisible() || text.isEmpty() || b->objectName().startsWith(QLatin1String("qt_")))
            continue;
        ++checked;
        // A check box needs its box and text; a label its text.
        const int need =
            qobject_cast<QLabel*>(b) ? b->fontMetrics().horizontalAdvance(text) : b->sizeHint().width();
        EXPECT_GE(b->width(), need) << "label cut: " << qPrintable(text);
        const QRect onBar(b->mapTo(w.meterToolBar, QPoint(0, 0)), b->size());
        EXPECT_LE(onBar.right(), w.meterToolBar->width()) << "past the edge: " << qPrintable(text);
        if (QWidget* lamp =
                w.mainForm ? qobject_cast<QWidget*>(w.mainForm->find(QStringLiteral("Status"))) : nullptr)
            EXPECT_FALSE(QRect(lamp->mapTo(w.meterToolBar, QPoint(0, 0)), lamp->size()).intersects(onBar))
                << "under the status lamp: " << qPrintable(text);
    }
    EXPECT_GE(checked, 8) << "the meter panel's labels were not found";
    // The front in the middle of the width the window has over it.
    const Cabinet& c = *w.mainCabinet;
    const ViewMapping m = c.viewMapping();
    const double left = m.offsetX, right = c.width() - (m.offsetX + c.layoutWidth * m.scaleX);
    EXPECT_NEAR(left, right, 1.5) << "front not centred";
    EXPECT_GE(left, -0.5);
    const QImage picture = w.grab().toImage();
    EXPECT_EQ(picture.size(), w.size());
    picture.save(shot);
}

// The front as the screen shows it against the front drawn off the window, at the scale that fits
// the Cabinet and centred in it: a front cut by the window's bars, moved or scaled otherwise
// differs. The machine stands still for both pictures.
void checkFrontPicture(MainWindow& w, const QString& reference)
{
    Cabinet& c = *w.mainCabinet;
    ASSERT_GT(c.layoutWidth, 0);
    ASSERT_GT(c.layoutHeight, 0);
    const double s = std::min(static_cast<double>(c.width()) / c.layoutWidth,
                              static_cast<double>(c.height()) / c.layoutHeight);
    const double ox = (c.width() - c.layoutWidth * s) / 2, oy = (c.height() - c.layoutHeight * s) / 2;
    const int fw = static_cast<int>(c.layoutWidth * s), fh = static_cast<int>(c.layoutHeight * s);
    const QPoint corner =
        c.mapTo(&w, QPoint(static_cast<int>(std::floor(ox)), static_cast<int>(std::floor(oy))));
    c.repaint();
    const QImage screen = w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.size(), w.size());
    QImage front(fw + 2, fh + 2, QImage::Format_RGB32);
    front.fill(Qt::black);
    {
        QPainter p(&front);
        p.translate(ox - std::floor(ox), oy - std::floor(oy));
        p.scale(s, s);
        c.drawLayout(p);
    }
    front.save(reference);
    // The edge pixels the front shares with what lies around it are left out.
    int compared = 0, differ = 0;
    QPoint first(-1, -1);
    for (int y = 1; y < fh - 1; ++y)
        for (int x = 1; x < fw - 1; ++x) {
            ++compared;
            const QPoint at = corner + QPoint(x, y);
            const QRgb a = screen.rect().contains(at) ? screen.pixel(at) : 0u, b = front.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 3 || std::abs(qGreen(a) - qGreen(b)) > 3 ||
                std::abs(qBlue(a) - qBlue(b)) > 3) {
                if (differ++ == 0)
                    first = QPoint(x, y);
            }
        }
    EXPECT_GT(compared, 100000) << fw << " x " << fh;
    EXPECT_LE(differ, compared / 1000) << differ << " of " << compared << " pixels differ, the first at "
                                       << first.x() << ", " << first.y() << " of the front";
}

} // namespace

TEST(WindowSize, TheDefaultSizeShowsEveryMenuAndLabelAndSoDoesTheWholeScreen)
{
    installGameLoader();
    QTemporaryDir folder;
    const QFileInfo demo(QStringLiteral(ZENDRY_DEMO_GAME));
    for (const QFileInfo& f : QDir(demo.absolutePath()).entryInfoList(QDir::Files))
        ASSERT_TRUE(QFile::copy(f.absoluteFilePath(), folder.filePath(f.fileName())));
    const QByteArray game = folder.filePath(demo.fileName()).toLocal8Bit();
    windowtest::Boxes boxes;
    {
        MainWindow w(game.constData(), nullptr, boxes.neighbours());
        ASSERT_TRUE(w.mainCabinet->gameLoaded) << defaultMachine().lastLoadError();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        windowtest::settle(300);
        SCOPED_TRACE("default size");
        EXPECT_GE(w.width(), w.menuBar()->sizeHint().width());
        checkNothingCut(w, QDir::current().filePath(QStringLiteral("windowsize_default.png")));
        // The front past its start-up, standing still.
        ASSERT_TRUE(x11test::waitFor([&] { return !w.mainCabinet->clock.turbo; }, 10000));
        w.mainCabinet->clock.held = true;
        windowtest::settle(300);
        checkFrontPicture(w, QDir::current().filePath(QStringLiteral("windowsize_default_front.png")));

        // As tall as the 1920 x 1080 screen's available area: the width follows the front.
        const int tall = x11test::workArea().height() - (w.frameGeometry().height() - w.height());
        w.resize(w.width(), tall);
        ASSERT_TRUE(x11test::waitFor([&] { return w.height() == tall; })) << w.width() << " x " << w.height();
        windowtest::settle(300);
        EXPECT_GT(w.width(), 1000);
        EXPECT_LE(w.frameGeometry().width(), x11test::kScreenWidth);
        SCOPED_TRACE("the height of the 1920 x 1080 screen");
        checkNothingCut(w, QDir::current().filePath(QStringLiteral("windowsize_1920x1080.png")));
        checkFrontPicture(w, QDir::current().filePath(QStringLiteral("windowsize_1920x1080_front.png")));
    }
    defaultMachine().closeGame();
}
