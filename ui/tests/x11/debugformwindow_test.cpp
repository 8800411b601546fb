// The classic debugger window on the X server, stopped on the demo machine: the screenshot of the
// window against a picture of it kept here in 24 x 24 cells (debugformthumb.inc), the pc row of
// the code list in its highlight colour and the memory panel's address strip as the memory view
// draws it. The pictures are kept beside the test's working folder for a look.
#include "x11server.h"

#include "debugger/core/debugger.h"
#include "debugger/core/hosttargets.h"
#include "debugger/ui/debugform.h"
#include "debugger/ui/memview.h"
#include "forms/form.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The window stopped on the demo machine as the server showed it, in 24 x 24 cells (see
// x11test::cellsOffTheKept for how it is made).
constexpr int kThumbSide = 24;
const unsigned kDebugFormThumb[kThumbSide * kThumbSide] = {
#include "debugformthumb.inc"
};

QImage grabOfScreen(QWidget* w, const QRect& inWindow)
{
    return w->screen()
        ->grabWindow(w->window()->winId(), inWindow.x(), inWindow.y(), inWindow.width(), inWindow.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(DebugFormScreen, StoppedOnTheDemoMachine)
{
    QTemporaryDir dir;
    const QFileInfo demo(QStringLiteral(ZENDRY_DEMO_GAME));
    for (const QFileInfo& f : QDir(demo.absolutePath()).entryInfoList(QDir::Files))
        QFile::copy(f.absoluteFilePath(), dir.filePath(f.fileName()));
    installGameLoader();
    debugger::installHostLink();
    debugger::reset();
    MachineHost& host = defaultMachine();
    ASSERT_TRUE(host.loadGame(dir.filePath(demo.fileName()).toStdString())) << host.lastLoadError();
    {
        debugui::DebugForm form(nullptr, 0, {});
        form.open();
        debugger::setRunMode(0, debugger::kSingleStep);
        host.runSlice(1000);
        form.stopNotice();
        ASSERT_EQ(debugger::runMode(0), debugger::kStopped);
        QWidget* window = form.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->repaint();
        QTest::qWait(100);
        const QImage shot = grabOfScreen(window, window->rect());
        shot.save(QDir::current().filePath(QStringLiteral("debugform_screen.png")));
        EXPECT_EQ(shot.size(), window->size());
        int worst = 0;
        EXPECT_LE(x11test::cellsOffTheKept(x11test::thumbnail(shot, kThumbSide, kThumbSide), kDebugFormThumb,
                                           &worst),
                  4)
            << "cells of the kept picture that differ; the worst by " << worst;

        // The pc row: beyond its text the whole row is the highlight colour.
        auto* code = qobject_cast<QListWidget*>(form.form()->find(QStringLiteral("Code")));
        ASSERT_TRUE(code && code->count() > 1);
        const QRect row = code->visualItemRect(code->item(0));
        const QPoint rowAt = code->viewport()->mapTo(window, row.topLeft());
        const QRect band(rowAt.x() + row.width() - 200, rowAt.y(), 180, row.height());
        QImage highlight(band.size(), QImage::Format_RGB32);
        highlight.fill(QColor(255, 255, 192));
        const QImage rowOnScreen = grabOfScreen(window, band);
        rowOnScreen.save(QDir::current().filePath(QStringLiteral("debugform_pcrow.png")));
        EXPECT_EQ(x11test::differingPixels(rowOnScreen, highlight), 0);
        // The next row is not highlighted.
        const QImage next = grabOfScreen(window, band.translated(0, row.height()));
        EXPECT_EQ(x11test::differingPixels(next, highlight), next.width() * next.height());

        // The memory panel's address strip as the view draws it, in the strip's colour.
        debugui::MemView* view = form.impl().memView;
        const QRect strip(0, 0, debugui::MemView::kStripWidth, view->rows * debugui::MemView::kRowHeight);
        ASSERT_GT(strip.height(), 0);
        const QImage reference = view->grab(strip).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage stripOnScreen =
            grabOfScreen(window, strip.translated(view->mapTo(window, QPoint(0, 0))));
        stripOnScreen.save(QDir::current().filePath(QStringLiteral("debugform_strip.png")));
        ASSERT_EQ(stripOnScreen.size(), reference.size());
        EXPECT_LE(x11test::differingPixels(stripOnScreen, reference), strip.width() * strip.height() / 1000);
        EXPECT_EQ(QColor(stripOnScreen.pixel(1, 1)), QColor(210, 252, 180));
        EXPECT_EQ(QColor(stripOnScreen.pixel(strip.width() - 2, strip.height() - 2)), QColor(210, 252, 180));
    }
    host.closeGame();
    debugger::reset();
}
