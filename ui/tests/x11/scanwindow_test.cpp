// The game library's scan window on the X server, over the main window: it stands centred on the
// window, its title bar has no close button, what the screen shows is the window as it draws
// itself (the reference picture, made by the test from the same widgets), and the window
// system's close request is refused while the scan runs and accepted once it has finished. The
// screenshot and the reference are kept beside the test's working folder for a look.
#include "x11server.h"

#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "library/manager.h"
#include "machine/host/machinehost.h"
#include "ui/mainwindow.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QSemaphore>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "closerequest.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QDialog* scanWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w);
            d && d->isVisible() && d->objectName() == QLatin1String("ScanWindow"))
            return d;
    return nullptr;
}

} // namespace

TEST(ScanWindow, OnTheScreenOverTheMainWindow)
{
    testsupport::TempDir dir;
    testsupport::ScopedEnv env;
    const QString root = QString::fromStdString(dir.path());
    const QString games = root + QStringLiteral("/games");
    env.set("VORN_USER_DATA_DIR", (root + QStringLiteral("/user/")).toStdString());
    env.set("TAMB_MANAGER_FOLDER", games.toStdString());
    for (int i = 0; i < 6; ++i)
        writeFile(games + QStringLiteral("/g%1.gam").arg(i), "System MPU4\nGame G\n");
    gamemgr::Manager manager;
    QSemaphore gate;
    std::atomic<int> steps{0};
    manager.scanStep = [&] {
        if (++steps == 3)
            gate.acquire();
    };

    MainWindow w(nullptr, nullptr);
    w.resize(900, 700);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(x11test::waitFor([&] { return QApplication::activeWindow() == &w; }));

    const QString shotPath = QDir::current().filePath(QStringLiteral("scan_screen.png"));
    const QString referencePath = QDir::current().filePath(QStringLiteral("scan_reference.png"));
    bool looked = false;
    QTimer::singleShot(0, &w, [&] {
        ASSERT_TRUE(x11test::waitFor([] { return scanWindow() != nullptr; }));
        QDialog* dialog = scanWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        ASSERT_TRUE(x11test::waitFor([&] { return steps.load() >= 3; }));
        QTest::qWait(100);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Scanning - ") + games);
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(dialog->windowFlags() & Qt::WindowTitleHint);
        const QPoint mid = w.frameGeometry().center(), own = dialog->frameGeometry().center();
        EXPECT_LE(std::abs(mid.x() - own.x()), 2) << own.x() << " against " << mid.x();
        EXPECT_LE(std::abs(mid.y() - own.y()), 2) << own.y() << " against " << mid.y();

        const QImage screen =
            dialog->screen()->grabWindow(dialog->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage reference = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        screen.save(shotPath);
        reference.save(referencePath);
        EXPECT_EQ(screen.size(), QSize(392, 124));
        ASSERT_EQ(reference.size(), screen.size());
        const int differ = x11test::differingPixels(screen, reference);
        EXPECT_LE(differ, screen.width() * screen.height() / 1000) << differ << " pixels differ";
        auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("Cancel"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("Cancel"));
        // The two files read before the walk was held show.
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Files"))->text(), QStringLiteral("2 Files"));

        // Refused while the scan runs, accepted once it has finished.
        EXPECT_TRUE(x11test::sendCloseRequest(dialog));
        QTest::qWait(200);
        EXPECT_TRUE(dialog->isVisible());
        gate.release();
        EXPECT_TRUE(x11test::waitFor([&] { return button->text() == QLatin1String("Close - 5"); }));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Found"))->text(), QStringLiteral("6"));
        EXPECT_TRUE(x11test::sendCloseRequest(dialog));
        EXPECT_TRUE(x11test::waitFor([&] { return !dialog->isVisible(); }));
        looked = true;
    });
    EXPECT_TRUE(manager.runCommand(QString(), QStringLiteral("ScanDirectoryClick")));
    EXPECT_TRUE(looked);
    EXPECT_EQ(manager.games().size(), 6);
    EXPECT_EQ(manager.lastScan().found, 6);
}
