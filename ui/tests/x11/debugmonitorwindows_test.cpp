// The debugger window of the Debug menu and the I/O monitor on the X server: each window as the
// screen shows it against its own drawing, and the monitor's cells and bit boxes against a
// reference picture the test paints from the monitor's geometry (lamp 3 and triac bits 0 and 15
// lit on the test machine). The pictures are kept beside the test's working folder for a look.
#include "x11server.h"

#include "debugger/core/debugger.h"
#include "debugger/ui/iomonitor.h"
#include "debugger/ui/vorndebugger.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/testrig.h"

#include "base/testsupport/tempdir.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

namespace {

QImage debugMonitorScreenOf(QWidget* w)
{
    return w->screen()
        ->grabWindow(w->winId(), 0, 0, w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The cells and bit boxes the monitor's geometry promises, painted here without the monitor.
QImage debugMonitorReference(QSize size, int litLamp, uint32_t triacs)
{
    QImage ref(size, QImage::Format_RGB32);
    ref.fill(QColor(28, 28, 32));
    QPainter p(&ref);
    const QColor unlit(52, 52, 58);
    for (int i = 0; i < 320; ++i)
        p.fillRect(10 + 11 * (i % 40), 29 + 11 * (i / 40), 9, 9, i == litLamp ? QColor(80, 255, 120) : unlit);
    for (int i = 0; i < 128; ++i)
        p.fillRect(10 + 11 * (i % 16), 142 + 11 * (i / 16), 9, 9, unlit);
    for (int i = 0; i < 8; ++i)
        p.fillRect(10 + 11 * i, 255, 9, 9, unlit);
    for (int i = 0; i < 16; ++i) {
        p.fillRect(10 + 22 * i, 291, 20, 13, (triacs >> i) & 1 ? QColor(120, 180, 255) : unlit);
        p.fillRect(10 + 22 * i, 333, 20, 13, unlit);
    }
    return ref;
}

} // namespace

TEST(DebugMonitorWindows, IoMonitorCellsAndBitBoxesOnTheScreen)
{
    testsupport::TempDir dir;
    MachineHost& host = defaultMachine();
    installGameLoader();
    installTestRig();
    std::ofstream(dir.file("rig.gam")) << "System TESTRIG\n";
    ASSERT_TRUE(host.loadGame(dir.file("rig.gam"))) << host.lastLoadError();
    TTestRig* rig = testRigOf(host);
    ASSERT_NE(rig, nullptr);
    rig->setLamp(3, true);
    uint16_t triacs = 0x8001;
    host.board.outputs.triacPort = &triacs;
    host.board.outputs.aux1 = nullptr;
    {
        debugui::IoMonitor monitor;
        monitor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&monitor));
        monitor.repaint();
        QTest::qWait(150);
        const QImage screen = debugMonitorScreenOf(&monitor);
        const QImage own = monitor.grab().toImage().convertToFormat(QImage::Format_RGB32);
        screen.save(QDir::current().filePath(QStringLiteral("iomonitor_screen.png")));
        ASSERT_EQ(screen.size(), QSize(470, 760));
        EXPECT_LE(x11test::differingPixels(screen, own), screen.width() * screen.height() / 1000);
        const QImage ref = debugMonitorReference(screen.size(), 3, triacs);
        // Cell grids: every pixel of their regions; bit boxes: the pixels clear of their numbers.
        const QRect grids[] = {{10, 29, 440, 86}, {10, 142, 176, 86}, {10, 255, 86, 9}};
        for (const QRect& r : grids) {
            const QImage a = screen.copy(r), b = ref.copy(r);
            QPoint first;
            EXPECT_EQ(x11test::differingPixels(a, b, &first), 0)
                << "grid at " << r.y() << ", first at " << first.x() << "," << first.y();
        }
        for (int row : {291, 333})
            for (int i = 0; i < 16; ++i)
                for (const QPoint pt : {QPoint(10 + 22 * i + 1, row + 1), QPoint(10 + 22 * i + 18, row + 1)})
                    EXPECT_EQ(QColor(screen.pixel(pt)), QColor(ref.pixel(pt)))
                        << "box " << i << " of row " << row;
        monitor.close();
    }
    host.closeGame();
}

TEST(DebugMonitorWindows, DebuggerWindowOnTheScreen)
{
    debugger::reset();
    debugger::DebugTarget t;
    t.read = [](uint32_t a, int, int) { return a < 0x100 ? int(a) : -1; };
    t.spaceSize = [](int) -> uint64_t { return 0x100; };
    debugger::attachTarget(0, std::move(t));
    {
        debugui::VornDebugger dbg;
        dbg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dbg));
        dbg.syncCpus(true);
        dbg.repaint();
        QTest::qWait(150);
        const QImage screen = debugMonitorScreenOf(&dbg);
        const QImage own = dbg.grab().toImage().convertToFormat(QImage::Format_RGB32);
        screen.save(QDir::current().filePath(QStringLiteral("vorndebugger_screen.png")));
        ASSERT_EQ(screen.size(), own.size());
        EXPECT_LE(x11test::differingPixels(screen, own), screen.width() * screen.height() / 100);
        EXPECT_EQ(dbg.status->text(), QStringLiteral("stopped"));
        dbg.close();
    }
    debugger::reset();
}
