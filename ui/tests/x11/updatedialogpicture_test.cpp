// The update dialog on the X server: the screen shows the dialog as it draws itself, with the
// offered build's change log, the reason "Update now" is off and the download page as the default
// button. The screenshot and the reference are kept beside the test's working folder for a look.
#include "x11server.h"

#include "base/buildinfo.h"
#include "base/testsupport/scopedenv.h"
#include "online/updatecheck.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

TEST(UpdateDialogPicture, TheDialogOnTheScreenShowsTheOfferedBuild)
{
    testsupport::ScopedEnv url("VORN_UPDATE_URL");
    url.set("https://updates.example/");
    updatecheck::Manifest m;
    m.ok = true;
    m.version = QStringLiteral("9.8.7");
    // One above the running build's own number, so the manifest offers a newer build whatever
    // number this one carries.
    m.build = vorn::buildInfo().buildNumber + 1;
    m.date = QStringLiteral("2026-12-01");
    m.size = 12345678;
    m.file = "VORN-Desktop-9.8.7-" + updatecheck::systemName() + ".zip";
    m.sha256 = QByteArray(32, '\x22');
    m.notes = QStringLiteral("Faster reels.\nA brighter glass.");

    // An ASSERT inside the callback returns from the callback alone, so this flag, set near its
    // end, tells the test body that the checks before it were reached.
    bool looked = false;
    QImage screen, reference;
    // Queued before the dialog opens: showUpdateDialog does not return until the dialog is closed,
    // so the zero timer fires from the dialog's own event loop, when it is the active modal
    // widget.
    QTimer::singleShot(0, qApp, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("vornUpdateDialog"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        dialog->move(60, 60);
        // The server carries out the move later, so wait before repainting and grabbing.
        QTest::qWait(150);
        dialog->repaint();
        QTest::qWait(100);
        // grabWindow takes the pixels from the window system, while grab() has the widget paint
        // itself again; both become RGB32 so that they compare in one format.
        screen =
            dialog->screen()->grabWindow(dialog->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        reference = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        auto* page = dialog->findChild<QPushButton*>(QStringLiteral("vornUpdatePage"));
        auto* now = dialog->findChild<QPushButton*>(QStringLiteral("vornUpdateNow"));
        EXPECT_TRUE(page && page->isDefault());
        EXPECT_TRUE(now && !now->isEnabled());
        EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("vornUpdateSay"))
                        ->text()
                        .endsWith(QStringLiteral(" <b>Download page</b> opens it in your browser.")));
        EXPECT_EQ(dialog->findChild<QPlainTextEdit*>(QStringLiteral("vornUpdateNotes"))->toPlainText(),
                  m.notes);
        looked = true;
        // Closing the dialog ends its modal loop and lets showUpdateDialog below return.
        dialog->findChild<QPushButton*>(QStringLiteral("vornUpdateLater"))->click();
    });
    updatecheck::showUpdateDialog(nullptr, {}, m);
    ASSERT_TRUE(looked);
    screen.save(QDir::current().filePath(QStringLiteral("update_dialog_screen.png")));
    reference.save(QDir::current().filePath(QStringLiteral("update_dialog_reference.png")));
    ASSERT_EQ(screen.size(), QSize(640, 520));
    ASSERT_EQ(screen.size(), reference.size());
    QPoint first(-1, -1);
    const int differ = x11test::differingPixels(screen, reference, &first);
    // At the 640 x 520 checked above this is 332800 / 1000, so up to 332 pixels may differ.
    EXPECT_LE(differ, screen.width() * screen.height() / 1000)
        << differ << " pixels differ, the first at " << first.x() << ", " << first.y();
}
